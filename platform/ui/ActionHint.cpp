#include "platform/ui/ActionHint.h"

#include <QtCore/QBuffer>
#include <QtGui/QAction>

namespace rz {

namespace {
const char *const kHintProperty = "rzHint";
const char *const kPictureProperty = "rzPicture";
} // namespace

QString shortHint(const QString &hint)
{
    const qsizetype bar = hint.indexOf(u'|');
    return bar < 0 ? hint : hint.left(bar);
}

QString longHint(const QString &hint)
{
    const qsizetype bar = hint.indexOf(u'|');
    return bar < 0 ? hint : hint.mid(bar + 1);
}

void setActionHint(QAction *action, const QString &hint)
{
    if (!action)
        return;
    action->setProperty(kHintProperty, hint);
    action->setToolTip(shortHint(hint));
    action->setStatusTip(longHint(hint));
}

QString actionHint(const QAction *action)
{
    return action ? action->property(kHintProperty).toString() : QString();
}

QString plainCaption(const QString &caption)
{
    QString text;
    text.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == u'&') {
            if (i + 1 < caption.size() && caption.at(i + 1) == u'&') {
                text += u'&';
                ++i;
            }
            continue;
        }
        text += caption.at(i);
    }
    return text;
}

QString escapeMnemonic(const QString &text)
{
    QString escaped = text;
    escaped.replace(u'&', QStringLiteral("&&"));
    return escaped;
}

QString richToolTip(const QString &caption, const QString &hint, const QImage &picture)
{
    const QString title = plainCaption(caption).toHtmlEscaped();
    const QString text = longHint(hint).toHtmlEscaped();
    QString tip = text.isEmpty() || text == title ? QStringLiteral("<b>%1</b>").arg(title)
                                                  : QStringLiteral("<b>%1</b><br/>%2").arg(title, text);
    if (!picture.isNull()) {
        // Carried in the text itself: a tooltip has no resources of its own.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        tip += QStringLiteral("<br/><img src=\"data:image/png;base64,%1\"/>").arg(QString::fromLatin1(png.toBase64()));
    }
    return tip;
}

void setActionPicture(QAction *action, const QImage &picture)
{
    if (!action)
        return;
    action->setProperty(kPictureProperty, picture.isNull() ? QVariant() : QVariant(picture));
}

QImage actionPicture(const QAction *action)
{
    return action ? action->property(kPictureProperty).value<QImage>() : QImage();
}

} // namespace rz
