#pragma once

#include "platform/report/PreparedReport.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>

namespace rz::report {

/// The exports of prepared pages. Each one writes its file whole or not at all:
/// a file that cannot be written raises rz::Exception with a French message and
/// leaves nothing behind.

/// Every page painted through the renderer into a PDF, its fonts embedded.
/// progress gets each 1-based page; returning false stops with rz::Abort.
void exportPdf(const PreparedReport &document, const QString &path, const std::function<bool(int)> &progress = {});

/// Absolutely positioned pages of a fixed width; pictures as JPEG files beside the
/// page, named after it ("name_1.jpg", ...).
void exportHtml(const PreparedReport &document, const QString &path);

/// The data exports (spreadsheet and CSV) write the report's data, not its pages:
/// the items of the page headers and footers and of the column footers are left
/// out, and a column header is written the first time it prints and again only
/// where another column header band prints (a page's titles again are not data,
/// even where a text of theirs follows the page). The items kept, in page order.
QList<const PreparedItem *> dataItems(const PreparedReport &document);

/// One sheet: the data in a grid of the texts' rows and columns, fills and empty
/// lines kept. A cell holding one number or date (PreparedItem::value) is written
/// as a number in the item's format, a date as a date.
void exportXlsx(const PreparedReport &document, const QString &path);

/// The same grid as CSV: ";" between values, quotes only where a value needs them,
/// UTF-8 with a byte-order mark, lines ended by CR LF. Empty lines are left out.
QByteArray csvBytes(const PreparedReport &document);
void exportCsv(const PreparedReport &document, const QString &path);

/// The grid of the data exports: a row per line of data (an empty row for a band
/// line without text), a column per left edge of a text.
struct TextGrid
{
    struct Cell
    {
        QString text;
        const PreparedItem *item = nullptr; // the first text of the cell
        int texts = 0;                      // how many texts the cell joins
    };
    QList<QList<Cell>> rows;
    QList<double> columnLeftsMm; // millimetres
    QList<double> columnWidthsMm;
};
TextGrid textGrid(const PreparedReport &document);

/// The spreadsheet's number format of the system's picture format ("#,##0.00"), or of
/// its date format for a date; empty for the spreadsheet's general format.
QString spreadsheetNumberFormat(const QString &format);
QString spreadsheetDateFormat(const QString &format);

} // namespace rz::report
