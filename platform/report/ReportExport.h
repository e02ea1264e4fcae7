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

/// One sheet: the text items in a grid of the texts' rows and columns, fills and
/// empty lines kept.
void exportXlsx(const PreparedReport &document, const QString &path);

/// The same grid as CSV: ";" between values, quotes only where a value needs them,
/// UTF-8 with a byte-order mark, lines ended by CR LF. Empty lines are left out.
QByteArray csvBytes(const PreparedReport &document);
void exportCsv(const PreparedReport &document, const QString &path);

/// The grid of the text exports: a row per line of texts (an empty row for a band
/// line without text), a column per left edge of a text.
struct TextGrid
{
    struct Cell
    {
        QString text;
        const PreparedItem *item = nullptr;
    };
    QList<QList<Cell>> rows;
    QList<double> columnLeftsMm; // millimetres
    QList<double> columnWidthsMm;
};
TextGrid textGrid(const PreparedReport &document);

} // namespace rz::report
