/*
 * Maps band kinds to and from their names through one table, copies a page setup, and handles
 * style collections. usedStyleNames collects the style names the objects use, and applyStyles
 * copies each found style's font, fill and frame onto its objects. applyActiveSheet checks the
 * used names against a sheet before replaceStyles assigns that sheet and reapplies it.
 */
#include "platform/report/ReportModel.h"

#include <array>

namespace rz::report {

namespace {
struct KindName
{
    BandKind kind;
    const char *name;
};
// The one table both lookups scan, linearly. A kind missing from it gives an empty name, and a
// name missing from it gives false with kind left untouched. Names compare case-sensitively.
constexpr std::array<KindName, 11> kindNames{{
    {BandKind::ReportTitle, "ReportTitle"},
    {BandKind::PageHeader, "PageHeader"},
    {BandKind::ColumnHeader, "ColumnHeader"},
    {BandKind::GroupHeader, "GroupHeader"},
    {BandKind::MasterData, "MasterData"},
    {BandKind::DetailData, "DetailData"},
    {BandKind::DataFooter, "DataFooter"},
    {BandKind::GroupFooter, "GroupFooter"},
    {BandKind::ColumnFooter, "ColumnFooter"},
    {BandKind::Summary, "Summary"},
    {BandKind::PageFooter, "PageFooter"},
}};
} // namespace

void copyPageSetup(Page &page, const Page &setup)
{
    // Only the paper, orientation and margins are copied; page.bands is left as it was.
    page.paperWidthMm = setup.paperWidthMm;
    page.paperHeightMm = setup.paperHeightMm;
    page.orientation = setup.orientation;
    page.leftMarginMm = setup.leftMarginMm;
    page.topMarginMm = setup.topMarginMm;
    page.rightMarginMm = setup.rightMarginMm;
    page.bottomMarginMm = setup.bottomMarginMm;
}

QString bandKindName(BandKind kind)
{
    for (const KindName &k : kindNames) {
        if (k.kind == kind)
            return QString::fromLatin1(k.name);
    }
    return {};
}

bool bandKindFromName(const QString &name, BandKind &kind)
{
    for (const KindName &k : kindNames) {
        if (name == QLatin1String(k.name)) {
            kind = k.kind;
            return true;
        }
    }
    return false;
}

} // namespace rz::report

namespace rz::report {

QStringList usedStyleNames(const Report &report)
{
    QStringList names;
    for (const Page &page : report.pages) {
        for (const Band &band : page.bands) {
            for (const ReportObject &object : band.objects) {
                // The duplicate test ignores case, so the first spelling met is kept: "Titre" then
                // "titre" gives just "Titre".
                if (!object.style.isEmpty() && !names.contains(object.style, Qt::CaseInsensitive))
                    names.append(object.style);
            }
        }
    }
    return names;
}

void applyStyles(Report &report)
{
    for (Page &page : report.pages) {
        for (Band &band : page.bands) {
            for (ReportObject &object : band.objects) {
                if (object.style.isEmpty())
                    continue;
                // An object whose style is not in the collection keeps its own font, fill and
                // frame.
                if (const Style *style = report.styles.find(object.style)) {
                    object.font = style->font;
                    object.fill = style->fill;
                    object.frame = style->frame;
                }
            }
        }
    }
}

void replaceStyles(Report &report, const StyleSheet &sheet)
{
    report.styles = sheet;
    applyStyles(report);
}

bool applyActiveSheet(Report &report, const StyleSheet &active)
{
    if (active.isEmpty())
        return false;
    // A report with an empty collection takes any non-empty sheet without checking the names it
    // uses; otherwise every used name must be defined by the sheet.
    if (!report.styles.isEmpty() && !active.definesAll(usedStyleNames(report)))
        return false;
    replaceStyles(report, active);
    return true;
}

} // namespace rz::report
