#pragma once

#include <QtCore/QList>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtCore/QStringList>

class QPainter;
class QPrinter;
class TZEPHFullList_Frm;

namespace rz {

class Field;

/// Prints the rows of a list window as they show: a page header with the
/// list's title framed, the folder, the date, the selected branch, the sort
/// and the filter in words, and "Page: x/y"; the titles of the shown columns
/// in grid order; one line per row, each text aligned as its column. The
/// pages are laid out first (so that the page count is known), then painted
/// by one painter for the preview, the printer and PDF files.
///
/// Lengths are in points (1/72 inch) unless said otherwise. Does NOT take
/// ownership of the window, which must outlive the printer.
class ListPrinter
{
public:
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

    /// Shows the print preview (print, page setup and "Exporter en PDF...").
    void Preview();
    /// Writes the list into a PDF file; false when the file cannot be written.
    bool ExportPdf(const QString &fileName);
    /// Lays the list out for \a printer and paints every page; returns the page count.
    int Print(QPrinter &printer);

private:
    struct Column
    {
        QString title;
        const Field *field;
        double left = 0;  // points from the page's left margin
        double width = 0; // points
        Qt::Alignment alignment;
    };
    void PrepareColumns(double pageWidth);
    double HeaderHeight(QPainter &painter, double pageWidth) const;
    double RowHeight(QPainter &painter, int row) const;
    void Paginate(QPainter &painter, const QRectF &page);
    void PaintPage(QPainter &painter, const QRectF &page, int index) const;
    double PaintHeader(QPainter &painter, const QRectF &page, int index) const;

    TZEPHFullList_Frm &m_list;
    QList<Column> m_columns;
    QList<QPair<int, int>> m_pages; // first and last row of each page
    QString m_printedAt;
};

} // namespace rz
