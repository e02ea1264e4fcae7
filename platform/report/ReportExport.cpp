/*
 * Writes a prepared report out as PDF, CSV, HTML or a spreadsheet workbook, and converts the
 * report's number and date pictures into spreadsheet number formats. PDF and HTML draw every item
 * of every page at its place. CSV and the workbook instead go through textGrid(), which uses
 * dataItemsByPage() to drop page headers, page footers, column footers and repeated column
 * headers, then snaps the texts' left edges into columns and their tops into rows. Failures are
 * thrown as Exception with the path and a reason, and a PDF progress callback that returns false
 * throws Abort.
 */
#include "platform/report/ReportExport.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"
#include "platform/core/FloatFormat.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/RichText.h"
#include "platform/report/ReportRenderer.h"
#include "platform/report/ReportXml.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPageSize>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>

#include <xlsxwriter.h>

#include <cmath>
#include <map>

namespace rz::report {

namespace {
/// Texts whose left edges are this close (millimetres) share a column.
constexpr double ColumnSnapMm = 1.0;

// Throws an Exception naming the path and the reason; being [[noreturn]], it can end any failed
// check without a following return.
[[noreturn]] void cannotWrite(const QString &path, const QString &reason)
{
    throw Exception(QStringLiteral("Impossible d'enregistrer le fichier « %1 » : %2").arg(path, reason));
}

QString htmlEscape(const QString &text)
{
    // Escapes markup characters first, then turns each newline into <br> so that a multi-line text
    // keeps its breaks inside a div.
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"));
}

QString cssColor(const QColor &color)
{
    // Gives #rrggbb, so any alpha of the colour is dropped.
    return color.name(QColor::HexRgb);
}

QString mm(double value)
{
    // Two decimals and the unit, as CSS lengths: 5 gives "5.00mm".
    return QString::number(value, 'f', 2) + QLatin1String("mm");
}
} // namespace

void exportPdf(const PreparedReport &document, const QString &path, const std::function<bool(int)> &progress)
{
    // When writeFileAtomically reports a failure, its reason is thrown below; exceptions thrown
    // inside the callback leave through it.
    const auto failed = writeFileAtomically(path, [&](QFileDevice &file) {
        QPdfWriter writer(&file);
        writer.setTitle(document.name);
        writer.setCreator(QStringLiteral("Riza"));
        // No margins, so the page's millimetre layout maps onto the whole sheet.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter;
        PainterRenderer renderer;
        for (qsizetype i = 0; i < document.pages.size(); ++i) {
            const PreparedPage &page = document.pages[i];
            // The size is set before begin() or newPage(), so each page, the first included, takes
            // its own size; pages of one document may differ.
            writer.setPageSize(QPageSize(QSizeF(page.widthMm, page.heightMm), QPageSize::Millimeter));
            if (i == 0) {
                // The painter is begun on the first page only; later pages are opened with
                // newPage() under the same painter.
                if (!painter.begin(&writer))
                    cannotWrite(path, QStringLiteral("le document PDF ne peut pas être commencé"));
            } else {
                writer.newPage();
            }
            // progress gets the 1-based number of the page about to be drawn; false ends the
            // painter before throwing Abort.
            if (progress && !progress(static_cast<int>(i) + 1)) {
                painter.end();
                throw Abort();
            }
            RenderContext context;
            context.painter = &painter;
            // The target is the writer's whole page in its own device units, which the renderer
            // fills with the prepared page.
            context.target = QRectF(0, 0, writer.width(), writer.height());
            renderer.render(context, document, static_cast<int>(i));
        }
        // With no pages the painter was never begun, and after an Abort it was already ended,
        // hence the check.
        if (painter.isActive())
            painter.end();
        return true;
    });
    if (failed)
        cannotWrite(path, failed->reason);
}

namespace {
bool isText(const PreparedItem &item)
{
    return item.kind == ObjectKind::Text || item.kind == ObjectKind::RichText;
}

/// The items of each page that the data exports write (see dataItems()).
QList<QList<const PreparedItem *>> dataItemsByPage(const PreparedReport &document)
{
    QList<QList<const PreparedItem *>> pages;
    QString columnHeader; // the band of the column header written last
    bool headerWritten = false;
    for (const PreparedPage &page : document.pages) {
        QList<const PreparedItem *> &kept = pages.emplaceBack();
        const QList<PreparedItem> &items = page.items;
        qsizetype i = 0;
        while (i < items.size()) {
            // The items of one print of a band follow one another.
            qsizetype end = i + 1;
            // Example: items of bands A, A, B, A form three groups; the last A starts a new group
            // because it does not follow the first two.
            while (end < items.size() && items[end].bandKind == items[i].bandKind && items[end].band == items[i].band)
                ++end;
            bool keep = true;
            // Each group is kept or dropped whole.
            switch (items[i].bandKind) {
            case BandKind::PageHeader:
            case BandKind::PageFooter:
            case BandKind::ColumnFooter:
                keep = false;
                break;
            case BandKind::ColumnHeader:
                // The titles of the columns that follow: those of another band
                // head other columns, while a text of the same band that changes
                // with the page (its number, an amount carried over) heads the
                // same ones.
                keep = !headerWritten || items[i].band != columnHeader;
                // headerWritten and columnHeader carry over pages: with header band H on pages 1
                // and 2 and band K on page 3, pages 1 and 3 keep their headers and page 2 loses
                // its own.
                headerWritten = true;
                columnHeader = items[i].band;
                break;
            default:
                break;
            }
            // i stops at end, so the outer loop resumes at the next group.
            for (; i < end; ++i) {
                if (keep)
                    kept.append(&items[i]);
            }
        }
    }
    // One list per page, in page order, empty for a page that held only dropped bands.
    return pages;
}
} // namespace

QList<const PreparedItem *> dataItems(const PreparedReport &document)
{
    // Flattens the per-page lists in page order.
    QList<const PreparedItem *> items;
    for (const QList<const PreparedItem *> &page : dataItemsByPage(document))
        items.append(page);
    return items;
}

TextGrid textGrid(const PreparedReport &document)
{
    TextGrid grid;
    const QList<QList<const PreparedItem *>> pages = dataItemsByPage(document);
    // Columns: the left edges of the texts, near ones taken as one.
    std::vector<double> lefts;
    for (const QList<const PreparedItem *> &page : pages) {
        for (const PreparedItem *item : page) {
            if (isText(*item))
                lefts.push_back(item->rectMm.left());
        }
    }
    // Once sorted, an edge opens a new column only when it lies more than ColumnSnapMm right of
    // the last column kept. Example: 10.0, 10.6 and 30.0 give columns at 10.0 and 30.0; 10.0, 10.8
    // and 11.6 give 10.0 and 11.6.
    std::sort(lefts.begin(), lefts.end());
    for (double left : lefts) {
        if (grid.columnLeftsMm.isEmpty() || left - grid.columnLeftsMm.last() > ColumnSnapMm)
            grid.columnLeftsMm.append(left);
    }
    // Picks the last column whose left edge is at most ColumnSnapMm right of the item's edge, and
    // column 0 for an edge left of every column. With columns 10.0 and 30.0, a left of 10.6 gives
    // 0 and one of 29.5 gives 1.
    const auto columnOf = [&](double left) {
        qsizetype c = 0;
        while (c + 1 < grid.columnLeftsMm.size() && grid.columnLeftsMm[c + 1] <= left + ColumnSnapMm)
            ++c;
        return c;
    };
    grid.columnWidthsMm = QList<double>(grid.columnLeftsMm.size(), 0.0);
    // Rows: per page, the tops of the items; a line of lines or boxes gives an empty row.
    for (const QList<const PreparedItem *> &page : pages) {
        std::map<long long, QList<const PreparedItem *>> lines;
        for (const PreparedItem *item : page)
            lines[std::llround(item->rectMm.top() * 10)].append(item);
        for (const auto &[top, items] : lines) {
            QList<TextGrid::Cell> row(grid.columnLeftsMm.size());
            for (const PreparedItem *item : items) {
                if (!isText(*item))
                    continue;
                const qsizetype c = columnOf(item->rectMm.left());
                TextGrid::Cell &cell = row[c];
                const QString text = plainText(*item);
                // Texts landing in one cell are joined with spaces. cell.item keeps the first,
                // which gives the cell its style, and texts counts them so that exportXlsx writes
                // a joined cell as a string.
                cell.text = cell.text.isEmpty() ? text : cell.text + QLatin1Char(' ') + text;
                if (!cell.item)
                    cell.item = item;
                ++cell.texts;
                // A column is as wide as the widest text that landed in it on any page.
                grid.columnWidthsMm[c] = std::max(grid.columnWidthsMm[c], item->rectMm.width());
            }
            // Each page's rows come after those of the page before.
            grid.rows.append(row);
        }
    }
    return grid;
}

namespace {
/// A text the spreadsheet shows as it is in a number format: each character
/// escaped, but for those it shows as they are.
QString literal(QStringView text)
{
    QString out;
    for (const QChar c : text) {
        // Example: kg becomes \k\g, while a space, dash, slash, colon or parenthesis is copied
        // unescaped.
        if (!QStringView(u" -/:()").contains(c))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

/// One section of a picture: the digits' places kept, the thousands separator put
/// where the spreadsheet reads it (between the first places), the rest literal.
QString numberSection(const QString &section)
{
    QString out;
    bool thousands = false;
    bool afterPoint = false;
    qsizetype firstPlace = -1; // in out
    int integerPlaces = 0;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        // A quoted run is copied as literal text without its quotes; an unclosed quote runs to the
        // end of the section.
        if (c == u'\'' || c == u'"') {
            qsizetype end = section.indexOf(c, i + 1);
            if (end < 0)
                end = section.size();
            out += literal(QStringView(section).mid(i + 1, end - i - 1));
            i = end;
        } else if (c == u'0' || c == u'#') {
            // Only places before the point count toward firstPlace and integerPlaces, which decide
            // where the thousands separator goes.
            if (!afterPoint) {
                if (firstPlace < 0)
                    firstPlace = out.size();
                ++integerPlaces;
            }
            out += c;
        } else if (c == u'.') {
            afterPoint = true;
            out += c;
        } else if (c == u',') {
            // A comma anywhere only marks that thousands are wanted; it is not copied here but
            // inserted once at the end.
            thousands = true;
        } else if ((c == u'E' || c == u'e') && i + 1 < section.size() &&
                   (section[i + 1] == u'+' || section[i + 1] == u'-')) {
            // An exponent letter is kept as a format code together with its sign only when a sign
            // follows; otherwise it is written as a literal.
            out += c;
            out += section[++i];
        } else {
            out += literal(QStringView(&c, 1));
        }
    }
    // Example: #,##0.00 builds ###0.00 with four integer places, and the comma returns after the
    // first place to give #,##0.00. With one integer place, 0, builds 0 and gains #, in front of
    // it, giving #,0.
    if (thousands && firstPlace >= 0) {
        if (integerPlaces >= 2)
            out.insert(firstPlace + 1, QLatin1Char(','));
        else
            out.insert(firstPlace, QLatin1String("#,"));
    }
    return out;
}

// Converts a date picture to a spreadsheet date format, one run of equal letters at a time; depth
// stops the expansion of tokens that stand for the settings' own formats after two nested levels.
QString dateFormat(const QString &format, const FormatSettings &fs, int depth)
{
    QString out;
    QChar lastToken;
    qsizetype i = 0;
    const qsizetype n = format.size();
    while (i < n) {
        const QChar start = format[i];
        QChar token = start.toUpper();
        if (token.isLetter() && token.unicode() < 128) {
            // An M right after an hour letter means minutes, as in hh:mm; only letters update
            // lastToken, so a separator between them does not break the match.
            if (token == u'M' && lastToken == u'H')
                token = u'N';
            lastToken = token;
        }
        int count = 1;
        // Letters compare without regard to case, so dD counts as a run of two D's.
        while (i + count < n && format[i + count].toUpper() == start.toUpper())
            ++count;
        const auto run = [&](const char *one, const char *two) { out += QLatin1String(count <= 1 ? one : two); };
        switch (token.unicode()) {
        case '\'':
        case '"': {
            // Quoted text is copied literally without its quotes and i moves past the closing
            // quote; continue skips the i += count below.
            qsizetype end = format.indexOf(start, i + 1);
            if (end < 0)
                end = n;
            out += literal(QStringView(format).mid(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        case 'Y':
            // One or two Y's give yy, three or more give yyyy.
            run("yy", count <= 2 ? "yy" : "yyyy");
            break;
        case 'M':
            out += QLatin1String(count <= 1 ? "m" : count == 2 ? "mm" : count == 3 ? "mmm" : "mmmm");
            break;
        case 'D':
            // Up to four D's map to as many d's; five expand the short date format and six or more
            // the long one, each converted in turn.
            if (count <= 4)
                out += QString(count, u'd');
            else if (depth < 2)
                out += dateFormat(count == 5 ? fs.shortDateFormat : fs.longDateFormat, fs, depth + 1);
            break;
        case 'H':
            run("h", "hh");
            break;
        case 'N':
            run("m", "mm");
            break;
        case 'S':
            run("s", "ss");
            break;
        case 'Z':
            // One Z gives 0 and a longer run 000.
            run("0", "000");
            break;
        case 'T':
            // One T expands the short time format, a longer run the long one.
            if (depth < 2)
                out += dateFormat(count == 1 ? fs.shortTimeFormat : fs.longTimeFormat, fs, depth + 1);
            break;
        case 'C':
            // C stands for the short date and the long time, each converted, joined by a space.
            if (depth < 2) {
                out += dateFormat(fs.shortDateFormat, fs, depth + 1) + QLatin1Char(' ') +
                       dateFormat(fs.longTimeFormat, fs, depth + 1);
            }
            break;
        case 'A':
            // The am/pm markers must be spelled out in full and consume their whole spelling, ampm
            // also becoming AM/PM; any other A is written literally and consumes one character.
            if (QStringView(format).mid(i).startsWith(u"am/pm", Qt::CaseInsensitive) ||
                QStringView(format).mid(i).startsWith(u"ampm", Qt::CaseInsensitive)) {
                out += QLatin1String("AM/PM");
                count = QStringView(format).mid(i).startsWith(u"ampm", Qt::CaseInsensitive) ? 4 : 5;
            } else if (QStringView(format).mid(i).startsWith(u"a/p", Qt::CaseInsensitive)) {
                out += QLatin1String("A/P");
                count = 3;
            } else {
                out += literal(QStringView(&start, 1));
                count = 1;
            }
            break;
        case '/':
            // / and : write the settings' date and time separators in their place, each consuming
            // one character of the picture.
            out += literal(QStringView(&fs.dateSeparator, 1));
            count = 1;
            break;
        case ':':
            out += literal(QStringView(&fs.timeSeparator, 1));
            count = 1;
            break;
        case '.':
            // A dot is copied as it is, without escaping.
            out += QLatin1Char('.');
            count = 1;
            break;
        default:
            // Any other run, including a letter with no meaning here, is copied as literal text.
            out += literal(QStringView(format).mid(i, count));
            break;
        }
        i += count;
    }
    return out;
}
} // namespace

QString spreadsheetNumberFormat(const QString &format)
{
    // A blank picture gives an empty format, for which formatOf in exportXlsx sets no number
    // format.
    if (format.trimmed().isEmpty())
        return {};
    const QStringList sections = FormatSections(format);
    // An empty section for negative values or for zero stands for the first one,
    // the sign written before it.
    const QString positive = numberSection(sections[0]);
    const QString negative = sections.size() > 1 && !sections[1].isEmpty() ? numberSection(sections[1]) : QString();
    const QString zero = sections.size() > 2 && !sections[2].isEmpty() ? numberSection(sections[2]) : QString();
    // Example: 0.00;;'nil' gives 0.00;-0.00;\n\i\l, the empty negative section replaced by the
    // positive one behind a minus sign.
    if (!zero.isEmpty())
        return positive + QLatin1Char(';') + (negative.isEmpty() ? QLatin1Char('-') + positive : negative) +
               QLatin1Char(';') + zero;
    // With no zero section a negative section is kept only when it is non-empty; otherwise the
    // positive section alone is returned.
    if (!negative.isEmpty())
        return positive + QLatin1Char(';') + negative;
    return positive;
}

QString spreadsheetDateFormat(const QString &format)
{
    // An empty picture is read as c, which is the short date followed by the long time.
    return dateFormat(format.isEmpty() ? QStringLiteral("c") : format, currentFormatSettings(), 0);
}

QByteArray csvBytes(const PreparedReport &document)
{
    const TextGrid grid = textGrid(document);
    QString out;
    for (const QList<TextGrid::Cell> &row : grid.rows) {
        // Rows without text, such as those made only of lines or boxes, are left out of the file.
        if (std::all_of(row.begin(), row.end(), [](const TextGrid::Cell &c) { return c.text.isEmpty(); }))
            continue;
        QStringList values;
        for (const TextGrid::Cell &cell : row) {
            QString value = cell.text;
            // Fields are separated by semicolons, so a value holding one, a quote or a line break
            // is wrapped in quotes with its quotes doubled: a"b becomes "a""b".
            if (value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('"')) ||
                value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'))) {
                value.replace(QLatin1Char('"'), QLatin1String("\"\""));
                value = QLatin1Char('"') + value + QLatin1Char('"');
            }
            values.append(value);
        }
        // Each row, the last included, ends with CRLF and has one field per grid column, empty
        // cells included.
        out += values.join(QLatin1Char(';')) + QLatin1String("\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

void exportCsv(const PreparedReport &document, const QString &path)
{
    saveFile(path, csvBytes(document));
}

void exportHtml(const PreparedReport &document, const QString &path)
{
    // info gives the folder and base name used for the pictures, which are written beside the
    // page.
    const QFileInfo info(path);
    QList<std::pair<QString, QByteArray>> pictures; // file name, JPEG bytes
    QString html;
    // Items are placed absolutely, in millimetres, inside a relatively positioned page div that
    // clips anything overflowing it.
    html += QLatin1String("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>") +
            htmlEscape(document.name) +
            QLatin1String("</title>\n<style>\n.page{position:relative;overflow:hidden;margin:0 auto 5mm auto;}\n"
                          ".page div,.page img{position:absolute;box-sizing:border-box;overflow:hidden;"
                          "padding:0 0.5mm;}\n</style>\n</head>\n<body>\n");
    for (const PreparedPage &page : document.pages) {
        html += QStringLiteral("<div class=\"page\" style=\"width:%1;height:%2;\">\n")
                    .arg(mm(page.widthMm), mm(page.heightMm));
        for (const PreparedItem &item : page.items) {
            const QRectF &r = item.rectMm;
            QString style = QStringLiteral("left:%1;top:%2;width:%3;height:%4;")
                                .arg(mm(r.left()), mm(r.top()), mm(r.width()), mm(r.height()));
            // The frame's sides and the fill, as texts, boxes and check boxes draw them.
            const auto frameAndFill = [&] {
                // Each side set in the frame's flags gets its own border rule; the fill goes out
                // only when valid.
                static const std::pair<int, const char *> sides[] = {{LeftSide, "left"},
                                                                     {TopSide, "top"},
                                                                     {RightSide, "right"},
                                                                     {BottomSide, "bottom"}};
                for (const auto &[flag, name] : sides) {
                    if (item.frame.sides & flag) {
                        style += QStringLiteral("border-%1:%2pt solid %3;")
                                     .arg(QLatin1String(name), QString::number(item.frame.widthPt),
                                          cssColor(item.frame.color));
                    }
                }
                if (item.fill.isValid())
                    style += QStringLiteral("background:%1;").arg(cssColor(item.fill));
            };
            switch (item.kind) {
            case ObjectKind::Text:
            case ObjectKind::RichText: {
                frameAndFill();
                style += QStringLiteral("font-family:'%1';font-size:%2pt;color:%3;")
                             .arg(item.font.family, QString::number(item.font.sizePt), cssColor(item.font.color));
                if (item.font.bold)
                    style += QLatin1String("font-weight:bold;");
                if (item.font.italic)
                    style += QLatin1String("font-style:italic;");
                if (item.font.underline || item.font.strikeOut) {
                    style += QLatin1String("text-decoration:") +
                             (item.font.underline ? QLatin1String("underline ") : QLatin1String("")) +
                             (item.font.strikeOut ? QLatin1String("line-through") : QLatin1String("")) +
                             QLatin1Char(';');
                }
                // aligns is indexed by hAlign's numeric value.
                static const char *const aligns[] = {"left", "center", "right", "justify"};
                style += QStringLiteral("text-align:%1;").arg(QLatin1String(aligns[static_cast<int>(item.hAlign)]));
                // Without word wrap, white-space:pre keeps the spaces and stops the text from
                // wrapping.
                if (!item.wordWrap)
                    style += QLatin1String("white-space:pre;");
                // A memo's RTF goes out as its words; an HTML rich text as it is.
                const bool asHtml = item.kind == ObjectKind::RichText && !isRichText(item.text);
                const QString body = asHtml ? item.text : htmlEscape(plainText(item));
                html += QStringLiteral("<div style=\"%1\">%2</div>\n").arg(style, body);
                break;
            }
            case ObjectKind::Line:
                // A line is drawn as the top border of its box, with no padding.
                style += QStringLiteral("padding:0;border-top:%1pt solid %2;")
                             .arg(QString::number(item.frame.widthPt), cssColor(item.frame.color));
                html += QStringLiteral("<div style=\"%1\"></div>\n").arg(style);
                break;
            case ObjectKind::Rectangle:
            case ObjectKind::CheckBox:
                frameAndFill();
                // A checked check box shows a check mark inside its frame; an unchecked one shows
                // the frame alone.
                html += QStringLiteral("<div style=\"%1\">%2</div>\n")
                            .arg(style, item.kind == ObjectKind::CheckBox && item.checked ? QStringLiteral("&#10004;")
                                                                                          : QString());
                break;
            case ObjectKind::Barcode:
            case ObjectKind::Picture: {
                QImage image;
                if (item.kind == ObjectKind::Barcode) {
                    // Drawn at three pixels a module, as high as the box is for its width.
                    BarcodeSymbol symbol;
                    QString error;
                    // A barcode that fails to encode or a picture that fails to load leaves no img
                    // for that item.
                    if (!encodeBarcode(item.barcode, item.text, symbol, error))
                        break;
                    const int width = 3 * (symbol.totalModules() + 2 * BarcodeQuietModules);
                    // The height keeps the box's proportions: 300 pixels wide in a 60 by 15 mm box
                    // gives 75 pixels, and at least 1.
                    const int height =
                        std::max(1, static_cast<int>(std::lround(width * item.rectMm.height() / item.rectMm.width())));
                    image = QImage(width, height, QImage::Format_RGB32);
                    image.fill(Qt::white);
                    QPainter painter(&image);
                    drawBarcode(painter, QRectF(image.rect()), symbol, item.font.color);
                } else if (!image.loadFromData(item.picture)) {
                    break;
                }
                QByteArray jpeg;
                QBuffer buffer(&jpeg);
                buffer.open(QIODevice::WriteOnly);
                // Every image, barcodes included, is converted to RGB32, which drops any
                // transparency, and saved as JPEG at quality 95.
                image.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", 95);
                // Pictures are numbered from 1 across the whole document after the page's base
                // name: report.html gives report_1.jpg, report_2.jpg and so on.
                const QString name = QStringLiteral("%1_%2.jpg").arg(info.completeBaseName()).arg(pictures.size() + 1);
                pictures.append({name, jpeg});
                html += QStringLiteral("<img src=\"%1\" style=\"%2padding:0;\">\n").arg(name.toHtmlEscaped(), style);
                break;
            }
            }
        }
        html += QLatin1String("</div>\n");
    }
    html += QLatin1String("</body>\n</html>\n");
    // The pictures first, so that a page is never written without them.
    QStringList written;
    // If a picture or the page fails to save, the pictures already written are removed and the
    // error is rethrown.
    try {
        for (const auto &[name, bytes] : pictures) {
            const QString picturePath = info.dir().filePath(name);
            saveFile(picturePath, bytes);
            written.append(picturePath);
        }
        saveFile(path, html.toUtf8());
    } catch (...) {
        for (const QString &p : written)
            QFile::remove(p);
        throw;
    }
}

namespace {
/// The number a spreadsheet keeps for an item holding a number or a date, and the
/// format it shows it in; false for a text, and for a date before 1 March 1900,
/// which a spreadsheet cannot show.
bool numberOf(const PreparedItem &item, double &number, QString &format)
{
    const QVariant &v = item.value;
    // An invalid or null value is written as text.
    if (!v.isValid() || v.isNull())
        return false;
    if (v.metaType() == QMetaType::fromType<DateTime>()) {
        const DateTime date = v.value<DateTime>();
        // The date's serial is the number written; a serial below 61 falls back to text.
        if (date.serial() < 61)
            return false;
        number = date.serial();
        // As the text shows it: without a format, the short date, and the time when there is one.
        QString dateText = item.format;
        if (dateText.isEmpty())
            dateText = date.timePart().serial() == 0 ? QStringLiteral("ddddd") : QStringLiteral("c");
        format = spreadsheetDateFormat(dateText);
        return true;
    }
    // A Currency is its tick count divided by Currency::Scale, a double or float is taken as it
    // is, and any other type goes through toLongLong().
    if (v.metaType() == QMetaType::fromType<Currency>())
        number = static_cast<double>(v.value<Currency>().ticks()) / Currency::Scale;
    else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        number = v.toDouble();
    else
        number = static_cast<double>(v.toLongLong());
    // The number format comes from the item's own picture, and is empty when the picture is blank.
    format = spreadsheetNumberFormat(item.format);
    return true;
}
} // namespace

void exportXlsx(const PreparedReport &document, const QString &path)
{
    // libxlsxwriter writes to a file name: the workbook is made in a temporary folder
    // and copied in one piece, so that a failure leaves nothing at the path.
    QTemporaryDir temporary;
    if (!temporary.isValid())
        cannotWrite(path, temporary.errorString());
    const QByteArray temporaryPath = QFile::encodeName(temporary.filePath(QStringLiteral("export.xlsx")));
    const TextGrid grid = textGrid(document);
    lxw_workbook *workbook = workbook_new(temporaryPath.constData());
    if (!workbook)
        cannotWrite(path, QStringLiteral("le classeur ne peut pas être créé"));
    QString sheetName = document.name.left(31);
    for (const QChar c : QStringLiteral("[]:*?/\\"))
        sheetName.replace(c, QLatin1Char(' '));
    if (sheetName.trimmed().isEmpty())
        sheetName = QStringLiteral("Etat");
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, sheetName.toUtf8().constData());
    std::map<std::tuple<QRgb, bool, bool, QRgb, QString>, lxw_format *> formats;
    // Formats are cached by fill, bold, italic, font colour and number format, so cells styled
    // alike share one workbook format; no fill keys as 0.
    const auto formatOf = [&](const PreparedItem *item, const QString &numberFormat) -> lxw_format * {
        if (!item)
            return nullptr;
        const QRgb fill = item->fill.isValid() ? item->fill.rgb() : 0;
        const auto key =
            std::make_tuple(fill, item->font.bold, item->font.italic, item->font.color.rgb(), numberFormat);
        auto found = formats.find(key);
        if (found != formats.end())
            return found->second;
        lxw_format *format = workbook_add_format(workbook);
        if (item->fill.isValid()) {
            format_set_pattern(format, LXW_PATTERN_SOLID);
            // Colours are passed as 24-bit RGB, with the alpha masked off.
            format_set_bg_color(format, item->fill.rgb() & 0xFFFFFF);
        }
        if (item->font.bold)
            format_set_bold(format);
        if (item->font.italic)
            format_set_italic(format);
        format_set_font_color(format, item->font.color.rgb() & 0xFFFFFF);
        if (!numberFormat.isEmpty())
            format_set_num_format(format, numberFormat.toUtf8().constData());
        formats.emplace(key, format);
        return format;
    };
    // Widths are in character units: the widest text's millimetres over 1.9, at least 2, so a 38
    // mm column gets 20.
    for (qsizetype c = 0; c < grid.columnWidthsMm.size(); ++c) {
        // A column of width 1 holds about one digit: some 1.9 mm of Calibri 11.
        worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                             std::max(2.0, grid.columnWidthsMm[c] / 1.9), nullptr);
    }
    for (qsizetype r = 0; r < grid.rows.size(); ++r) {
        for (qsizetype c = 0; c < grid.rows[r].size(); ++c) {
            const TextGrid::Cell &cell = grid.rows[r][c];
            const auto row = static_cast<lxw_row_t>(r);
            const auto column = static_cast<lxw_col_t>(c);
            // An empty cell is skipped unless its first item has a fill; such a cell is written
            // blank with that item's style.
            if (cell.text.isEmpty() && !(cell.item && cell.item->fill.isValid()))
                continue;
            if (cell.text.isEmpty()) {
                worksheet_write_blank(sheet, row, column, formatOf(cell.item, {}));
                continue;
            }
            double number = 0;
            QString numberFormat;
            // Only a cell holding a single text can become a number or a date; joined texts and
            // values numberOf refuses are written as strings.
            if (cell.texts == 1 && numberOf(*cell.item, number, numberFormat)) {
                worksheet_write_number(sheet, row, column, number, formatOf(cell.item, numberFormat));
                continue;
            }
            worksheet_write_string(sheet, row, column, cell.text.toUtf8().constData(), formatOf(cell.item, {}));
        }
    }
    // workbook_close writes the file and frees the workbook; its error code is turned into the
    // reason thrown.
    const lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR)
        cannotWrite(path, QString::fromUtf8(lxw_strerror(error)));
    // The finished file is read back whole and saved at the path in one piece; the temporary
    // folder is removed along with temporary.
    QFile made(temporary.filePath(QStringLiteral("export.xlsx")));
    if (!made.open(QIODevice::ReadOnly))
        cannotWrite(path, made.errorString());
    saveFile(path, made.readAll());
}

} // namespace rz::report
