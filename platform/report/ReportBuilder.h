#pragma once

#include "platform/report/ReportModel.h"

namespace rz::report {

/// Builds a layout in code: the lists and every report made by the program rather
/// than drawn in the designer. Bands and objects get unique names as they come.
class ReportBuilder
{
public:
    explicit ReportBuilder(Report &report, int page = 0);

    Page &page();
    /// Adds a band after the others; gives its index.
    int addBand(BandKind kind, double heightMm, const QString &name = {});
    Band &band(int index);
    /// Binds a data band to a registered source.
    void bindSource(int band, const QString &source);
    /// Makes a group header break on the expression, on a new page when asked.
    void setGroup(int band, const QString &condition, bool newPageOnBreak = false);

    /// Adds a text ("[...]" parts are expressions) with a style name, framed on the
    /// sides given (FrameSide flags) with a width in points; gives the object.
    ReportObject &addText(int band, const QRectF &rectMm, const QString &text, const QString &style = {},
                          int frameSides = NoSide, double frameWidthPt = 1, HAlign hAlign = HAlign::Left);
    ReportObject &addObject(int band, ObjectKind kind, const QRectF &rectMm);

    /// Adds or replaces a style of the report's collection.
    void setStyle(const Style &style);

private:
    QString uniqueName(const QString &prefix);

    Report &m_report;
    int m_page;
};

} // namespace rz::report
