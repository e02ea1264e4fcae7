#include "platform/ui/DeskArea.h"

#include <QtGui/QPainter>
#include <QtGui/QPaintEvent>

namespace rz {

DeskArea::DeskArea(QWidget *parent) : QMdiArea(parent), m_color(0x80, 0x80, 0x80)
{
    setBackground(m_color);
}

void DeskArea::setDeskColor(const QColor &color)
{
    m_color = color;
    setBackground(color);
    viewport()->update();
}

void DeskArea::setPicture(const QPixmap &picture, bool stretched)
{
    m_picture = picture;
    m_stretched = stretched;
    viewport()->update();
}

void DeskArea::clearPicture() { setPicture(QPixmap(), false); }

void DeskArea::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), m_color);
    if (m_picture.isNull())
        return;
    const QRect area = viewport()->rect();
    if (m_stretched) {
        painter.drawPixmap(area, m_picture);
    } else {
        QRect target(QPoint(0, 0), m_picture.deviceIndependentSize().toSize());
        target.moveCenter(area.center());
        painter.drawPixmap(target, m_picture);
    }
}

} // namespace rz
