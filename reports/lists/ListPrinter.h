#pragma once

#include "platform/report/PreparedReport.h"
#include "platform/report/ReportModel.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

class QPrinter;
class TZEPHFullList_Frm;

namespace rz {

class Field;

/// Prints the rows of a list window as they show, through the report engine: a
/// report built in code (page header with the list's title framed, the folder,
/// the date, the selected branch, the sort and the filter in words, and
/// "Page: x/y"; the titles of the shown columns in grid order; one line per row,
/// each text aligned as its column), styled by the six style names the folder's
/// style sheet may define, prepared in two passes and shown in the engine's preview.
///
/// The layout's own lengths are in units of the report layouts: screen pixels at
/// 96 per inch (UnitMm millimetres each). Does NOT take ownership of the window,
/// which must outlive the printer.
class ListPrinter
{
public:
    static constexpr double UnitMm = 25.4 / 96;

    explicit ListPrinter(TZEPHFullList_Frm &list);
    ~ListPrinter();

    /// TreeLevel0 + " - " + the profile's code when the profile has a label,
    /// else the list's title.
    QString Title() const;
    /// The title + " - " + the folder's name.
    QString ReportName() const;
    /// The branch and the sort: "A/B - Tri: Code(Asc) + Libellé(Desc)".
    QString Criteria() const;
    /// "Filtre: ..." while a filter is active, else empty.
    QString FilterLine() const;
    /// The titles of the printed columns, in grid order.
    QStringList ColumnTitles() const;

    /// The report of the list on that page setup, its own styles set, before the
    /// owner's OnConfigReport.
    report::Report BuildReport(const report::Page &setup) const;
    /// Builds the report, lets the owner configure it (its style sheet), and
    /// prepares it on the rows; raises rz::Exception when it cannot be prepared.
    report::PreparedReport Prepare(const report::Page &setup);
    /// Prepare on the list's default page: A4 landscape, margins of 10 mm.
    report::PreparedReport Prepare();
    static report::Page DefaultPage();

    /// Shows the engine's preview (zoom, find, page setup, print, exports).
    void Preview();
    /// Writes the list into a PDF file; a file that cannot be written raises
    /// rz::Exception with the reason and leaves no file behind.
    bool ExportPdf(const QString &fileName);
    /// Prints every page on \a printer; returns the page count.
    int Print(QPrinter &printer);

private:
    struct Column
    {
        QString title;
        const Field *field = nullptr;
        double leftMm = 0;
        double widthMm = 0;
        report::HAlign alignment = report::HAlign::Left;
    };
    QList<Column> Columns(double pageWidthMm) const;

    TZEPHFullList_Frm &m_list;
    QString m_printedAt;
    bool m_showProgress = false;
};

} // namespace rz
