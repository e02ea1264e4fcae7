/*
 * Renders prepared pages as text lines for comparison, and picks out their text items. dump writes
 * one tab-separated line per item, page by page. It uses tenths to turn millimetres into whole
 * tenths and itemText to keep any item on one line. texts filters textItems by band name.
 */
#include "platform/report/PreparedReport.h"

#include <cmath>

namespace rz::report {

namespace {
// llround rounds halves away from zero: 12.34 mm gives "123", and 7.25 mm gives 73.
QString tenths(double mm)
{
    return QString::number(std::llround(mm * 10));
}

QString itemText(const PreparedItem &item)
{
    switch (item.kind) {
    case ObjectKind::Text:
    case ObjectKind::RichText: {
        QString text = item.text;
        // Backslashes are escaped first, otherwise the backslashes added for newlines and tabs
        // would be doubled. A literal backslash followed by "n" becomes "\\n", which stays
        // distinct from a newline's "\n".
        text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
        text.replace(QLatin1Char('\r'), QLatin1String("\\r"));
        text.replace(QLatin1Char('\t'), QLatin1String("\\t"));
        return text;
    }
    case ObjectKind::Line:
        return QStringLiteral("<line>");
    case ObjectKind::Rectangle:
        return QStringLiteral("<rectangle>");
    case ObjectKind::Picture:
        return QStringLiteral("<picture %1 bytes>").arg(item.picture.size());
    case ObjectKind::Barcode:
        return QStringLiteral("<barcode %1 %2>").arg(barcodeTypeName(item.barcode), item.text);
    case ObjectKind::CheckBox:
        return item.checked ? QStringLiteral("[x]") : QStringLiteral("[ ]");
    }
    return {};
}
} // namespace

QString PreparedReport::dump() const
{
    QString out;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        for (const PreparedItem &item : pages[p].items) {
            // Page numbers in the dump start at 1.
            out += QString::number(p + 1) + QLatin1Char('\t') + item.band + QLatin1Char('\t') +
                   tenths(item.rectMm.x()) + QLatin1Char(',') + tenths(item.rectMm.y()) + QLatin1Char(',') +
                   tenths(item.rectMm.width()) + QLatin1Char(',') + tenths(item.rectMm.height()) + QLatin1Char('\t') +
                   item.style + QLatin1Char('\t') + itemText(item) + QLatin1Char('\n');
        }
    }
    return out;
}

// The pointers point into this report's own page lists. They are valid only while the report lives
// and its pages and items are not changed.
QList<const PreparedItem *> PreparedReport::textItems() const
{
    QList<const PreparedItem *> items;
    for (const PreparedPage &page : pages) {
        for (const PreparedItem &item : page.items) {
            if (item.kind == ObjectKind::Text || item.kind == ObjectKind::RichText)
                items.append(&item);
        }
    }
    return items;
}

QStringList PreparedReport::texts(const QString &band) const
{
    QStringList out;
    for (const PreparedItem *item : textItems()) {
        // Band names are compared exactly and case-sensitively.
        if (item->band == band)
            out.append(item->text);
    }
    return out;
}

} // namespace rz::report
