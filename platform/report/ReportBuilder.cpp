/*
 * Adds bands, objects and styles to one page of a Report, the page given by index. Each new band
 * and object gets a name not yet used anywhere in the report. The band index that addBand returns
 * is passed back to bindSource, setGroup and the add methods. Objects come back by reference so
 * that callers can set them further.
 */
#include "platform/report/ReportBuilder.h"

namespace rz::report {

// Missing pages are appended empty so that the page index is valid. Page 2 on a report with no
// pages leaves it with three.
ReportBuilder::ReportBuilder(Report &report, int page) : m_report(report), m_page(page)
{
    while (m_report.pages.size() <= m_page)
        m_report.pages.append(Page());
}

Page &ReportBuilder::page()
{
    return m_report.pages[m_page];
}

// Every band and object name on every page is taken, compared without case. With "Memo1" and
// "memo2" used, the prefix "Memo" gives "Memo3".
QString ReportBuilder::uniqueName(const QString &prefix)
{
    QStringList taken;
    for (const Page &p : m_report.pages) {
        for (const Band &b : p.bands) {
            taken.append(b.name);
            for (const ReportObject &o : b.objects)
                taken.append(o.name);
        }
    }
    for (int n = 1;; ++n) {
        const QString name = prefix + QString::number(n);
        if (!taken.contains(name, Qt::CaseInsensitive))
            return name;
    }
}

int ReportBuilder::addBand(BandKind kind, double heightMm, const QString &name)
{
    Band b;
    b.kind = kind;
    b.heightMm = heightMm;
    // An empty name gets a unique one built from the band kind's name.
    b.name = name.isEmpty() ? uniqueName(bandKindName(kind)) : name;
    page().bands.append(b);
    return static_cast<int>(page().bands.size()) - 1;
}

Band &ReportBuilder::band(int index)
{
    return page().bands[index];
}

void ReportBuilder::bindSource(int index, const QString &source)
{
    band(index).dataSource = source;
}

void ReportBuilder::setGroup(int index, const QString &condition, bool newPageOnBreak)
{
    band(index).condition = condition;
    band(index).newPageOnBreak = newPageOnBreak;
}

ReportObject &ReportBuilder::addObject(int index, ObjectKind kind, const QRectF &rectMm)
{
    ReportObject o;
    o.kind = kind;
    o.rectMm = rectMm;
    // Text objects are named from "Memo", every other kind from "Object".
    o.name = uniqueName(kind == ObjectKind::Text ? QStringLiteral("Memo") : QStringLiteral("Object"));
    band(index).objects.append(o);
    // The reference points into the band's object list. It stays valid only until that list
    // changes, for instance by a later addObject on the same band.
    return band(index).objects.last();
}

ReportObject &ReportBuilder::addText(int index, const QRectF &rectMm, const QString &text, const QString &style,
                                     int frameSides, double frameWidthPt, HAlign hAlign)
{
    ReportObject &o = addObject(index, ObjectKind::Text, rectMm);
    o.text = text;
    o.style = style;
    o.frame.sides = frameSides;
    o.frame.widthPt = frameWidthPt;
    o.hAlign = hAlign;
    // The style's font and fill are copied now, so a later setStyle leaves this object unchanged.
    // The style's frame is used only when no sides were given. An unknown style name keeps the
    // defaults.
    if (const Style *s = m_report.styles.find(style)) {
        o.font = s->font;
        o.fill = s->fill;
        if (frameSides == NoSide)
            o.frame = s->frame;
    }
    return o;
}

void ReportBuilder::setStyle(const Style &style)
{
    m_report.styles.set(style);
}

} // namespace rz::report
