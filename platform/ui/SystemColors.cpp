#include "platform/ui/SystemColors.h"

#include <QtGui/QGuiApplication>

namespace rz {

QColor colorFromTColor(qint32 value, const QPalette &palette)
{
    if (value < 0) {
        switch (value) {
        case TColors::clInfoBk:
            return palette.color(QPalette::ToolTipBase);
        case TColors::clBtnFace:
            return palette.color(QPalette::Button);
        case TColors::clWindow:
            return palette.color(QPalette::Base);
        case TColors::clWindowText:
            return palette.color(QPalette::Text);
        default:
            return palette.color(QPalette::Window);
        }
    }
    const auto v = static_cast<quint32>(value);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

qint32 tColorFromColor(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return qint32(rgb.red() | (rgb.green() << 8) | (rgb.blue() << 16));
}

} // namespace rz
