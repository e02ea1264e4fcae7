/*
 * Prepared reports are exported to CSV, PDF, XLSX and HTML here, and each output is read back and
 * checked. Two helpers build the reports: table() makes a small one-page table, and list() makes a
 * multi-page list with page headers, footers and optional page-dependent bands. Each helper goes
 * through ReportBuilder, a TableSource registered in a DataSourceRegistry, and ReportPreparer. The
 * shared expectTitlesThenTheRows checks that CSV and workbook both keep one title row and every
 * data row. Further tests cover the spreadsheet format translation, HTML pictures and escaping,
 * and the failure raised for an unwritable path, which leaves no file behind.
 */
#include "TestExpressions.h"

#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"
#include "platform/report/ReportBuilder.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportPreparer.h"
#include "tests/support/ThrowsWithMessage.h"
#include "tests/support/XlsxSheet.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace rz;
using namespace rz::report;
using rz::test::XlsxCell;
using rz::test::XlsxSheet;

namespace {

/// A column header and a 3 × 3 table: the values carry a ";", a quote and an accent.
PreparedReport table(int rowsRepeat = 1)
{
    // rowsRepeat copies the three rows that many times; 40 gives 120 rows, enough to spread over
    // three pages.
    Report report;
    report.fileName = QStringLiteral("Tableau");
    ReportBuilder b(report);
    const int header = b.addBand(BandKind::ColumnHeader, 6, QStringLiteral("Cols"));
    const int data = b.addBand(BandKind::MasterData, 6, QStringLiteral("Data"));
    b.bindSource(data, QStringLiteral("Rows"));
    const QStringList fields{QStringLiteral("Code"), QStringLiteral("Libellé"), QStringLiteral("Montant")};
    for (int c = 0; c < 3; ++c) {
        // Titles and data cells share the same x positions, 40 mm apart, so each title lines up
        // over its column. The fill 220, 230, 240 shows up in the workbook styles as FFDCE6F0 (hex
        // DC, E6, F0).
        ReportObject &title = b.addText(header, {c * 40.0, 0, 40, 6}, fields[c]);
        title.font.family = QStringLiteral("DejaVu Sans");
        title.fill = QColor(220, 230, 240);
        b.addText(data, {c * 40.0, 0, 40, 6}, QStringLiteral("[<Rows.\"%1\">]").arg(fields[c])).font.family =
            QStringLiteral("DejaVu Sans");
    }
    // A line without text (an empty row in a workbook), then the end.
    const int rule = b.addBand(BandKind::DataFooter, 6, QStringLiteral("Rule"));
    // A line of zero height with no text. It prints on the page, but it adds no CSV line and
    // leaves an empty workbook row.
    b.addObject(rule, ObjectKind::Line, {0, 3, 120, 0});
    // The summary's single text only fills the first column; the CSV pads it with empty fields to
    // three, giving "Fin;;".
    b.addText(b.addBand(BandKind::Summary, 6, QStringLiteral("End")), {0, 0, 40, 6}, QStringLiteral("Fin"));
    QList<QVariantList> rows;
    for (int i = 0; i < rowsRepeat; ++i) {
        // The first row's values need CSV quoting: one holds the separator and one holds quotes.
        // The third row's empty Libellé exports as an empty field.
        rows.append({QStringLiteral("A;1"), QStringLiteral("Dit \"le grand\""), QStringLiteral("1 234,50")});
        rows.append({QStringLiteral("B"), QStringLiteral("Crédit-bail"), QStringLiteral("0,00")});
        rows.append({QStringLiteral("C"), QString(), QStringLiteral("-3,10")});
    }
    TableSource source({{fields[0]}, {fields[1]}, {fields[2]}}, rows);
    DataSourceRegistry sources;
    sources.add(QStringLiteral("Rows"), &source);
    test::TestExpressions expressions;
    return ReportPreparer(report, sources, expressions).prepare();
}

// Returns empty bytes when the file cannot be opened, so a missing file fails the comparison
// instead of throwing.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(Export, CsvIsExactBytes)
{
    // The UTF-8 byte order mark comes first. The separator is ";" and lines end in CRLF. Fields
    // holding ";" or a quote are quoted, with inner quotes doubled. The string literal is split
    // after \xA9 because a hex escape would also swallow the following "d", itself a hex digit.
    const QByteArray expected = "\xEF\xBB\xBF"
                                "Code;Libell\xC3\xA9;Montant\r\n"
                                "\"A;1\";\"Dit \"\"le grand\"\"\";1 234,50\r\n"
                                "B;Cr\xC3\xA9"
                                "dit-bail;0,00\r\n"
                                "C;;-3,10\r\n"
                                "Fin;;\r\n";
    // The in-memory bytes and the written file must match exactly, so exportCsv adds nothing of
    // its own.
    EXPECT_EQ(csvBytes(table()), expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.csv"));
    exportCsv(table(), path);
    EXPECT_EQ(readAll(path), expected);
}

TEST(Export, PdfHasEveryPage)
{
    const PreparedReport report = table(40); // 120 rows of 6 mm: three pages
    ASSERT_EQ(report.pages.size(), 3);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.pdf"));
    exportPdf(report, path);
    const QByteArray pdf = readAll(path);
    ASSERT_TRUE(pdf.startsWith("%PDF-"));
    // "[^s]" keeps the page-tree node "/Pages" from being counted as a page.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    EXPECT_EQ(QString::fromLatin1(pdf).count(page), 3);
    // Fonts are embedded.
    EXPECT_TRUE(pdf.contains("/FontFile2") || pdf.contains("/FontFile3") || pdf.contains("/FontFile"));
    // pdftotext is optional. Without it the test is skipped after the byte checks above have
    // already run.
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext is missing: the last page's text is not read back";
    QProcess process;
    // -f 3 -l 3 limits extraction to page 3, and "-" sends the text to standard output.
    process.start(pdftotext, {QStringLiteral("-f"), QStringLiteral("3"), QStringLiteral("-l"), QStringLiteral("3"),
                              path, QStringLiteral("-")});
    ASSERT_TRUE(process.waitForFinished());
    const QString last = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_TRUE(last.contains(QStringLiteral("Crédit-bail"))) << last.toStdString();
    // "Libellé" on page 3 shows the column titles repeat on every page and that accented text
    // survives the embedded font.
    EXPECT_TRUE(last.contains(QStringLiteral("Libellé"))) << last.toStdString();
}

TEST(Export, XlsxHasOneSheetWithTheTexts)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.xlsx"));
    exportXlsx(table(), path);
    // test::unzip maps each entry name in the archive to its bytes.
    const QMap<QString, QByteArray> files = test::unzip(readAll(path));
    QStringList sheets;
    for (const QString &name : files.keys()) {
        if (name.startsWith(QLatin1String("xl/worksheets/sheet")))
            sheets.append(name);
    }
    // The exported report must give exactly one worksheet entry.
    ASSERT_EQ(sheets, QStringList{QStringLiteral("xl/worksheets/sheet1.xml")});
    const QString strings = QString::fromUtf8(files.value(QStringLiteral("xl/sharedStrings.xml")));
    for (const char *t : {"Code", "Libellé", "A;1", "Dit \"le grand\"", "Crédit-bail", "-3,10"})
        EXPECT_TRUE(strings.contains(QString::fromUtf8(t))) << t;
    const QString sheet = QString::fromUtf8(files.value(sheets.first()));
    // The titles' fill; rows 1 to 4 hold the table, row 5 (the rule) stays empty before "Fin".
    EXPECT_TRUE(QString::fromUtf8(files.value(QStringLiteral("xl/styles.xml"))).contains(QStringLiteral("FFDCE6F0")));
    // Row 1 holds the titles and rows 2 to 4 the data. The rule's empty band takes row 5 without
    // writing it, so "Fin" lands in row 6.
    EXPECT_TRUE(sheet.contains(QStringLiteral("<row r=\"4\"")));
    EXPECT_FALSE(sheet.contains(QStringLiteral("<row r=\"5\"")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("<row r=\"6\"")));
}

namespace {

// 100 rows of 6 mm need at least three pages in list().
constexpr int ListRows = 100;

/// What the list adds to its pages beside its data.
struct ListExtras
{
    bool titleOfThePage = false; ///< the last column's title gives the page's number
    bool columnFooter = false;   ///< "A reporter" and the page's number under the rows of each page
};

/// A list of several pages: a page header (title, date and page number apart from
/// the columns), the column titles, a row per line (a code, an amount, a date, a
/// count and a text holding a number) and a page footer.
PreparedReport list(ListExtras extras = {})
{
    Report report;
    report.fileName = QStringLiteral("Liste");
    ReportBuilder b(report);
    const int header = b.addBand(BandKind::PageHeader, 12, QStringLiteral("Header"));
    b.addText(header, {0, 0, 120, 6}, QStringLiteral("Liste des biens"));
    b.addText(header, {0, 6, 90, 6}, QStringLiteral("Le 31/12/2024"));
    // Gives each page its own text, so a data export that kept page headers would show them as
    // extra lines and columns.
    b.addText(header, {150, 6, 40, 6}, QStringLiteral("Page [Page]/[TotalPages]"));
    const int titles = b.addBand(BandKind::ColumnHeader, 6, QStringLiteral("Titles"));
    const int data = b.addBand(BandKind::MasterData, 6, QStringLiteral("Data"));
    b.bindSource(data, QStringLiteral("Rows"));
    const QStringList names{QStringLiteral("Code"), QStringLiteral("Montant"), QStringLiteral("Date"),
                            QStringLiteral("Nombre"), QStringLiteral("Libellé")};
    const QStringList cells{QStringLiteral("[<Rows.\"Code\">]"), QStringLiteral("[<Rows.\"Montant\">]"),
                            QStringLiteral("[<Rows.\"Date\">]"), QStringLiteral("[<Rows.\"Nombre\">]"),
                            QStringLiteral("N° [<Rows.\"Nombre\">]")};
    for (int c = 0; c < names.size(); ++c) {
        const bool paged = extras.titleOfThePage && c == names.size() - 1;
        // When titleOfThePage is set, the last title's text differs on each page, e.g. "Libellé
        // (page 1)", "Libellé (page 2)".
        b.addText(titles, {c * 38.0, 0, 38, 6}, paged ? names[c] + QStringLiteral(" (page [Page])") : names[c]);
        b.addText(data, {c * 38.0, 0, 38, 6}, cells[c]);
    }
    // objects[1] is the Montant cell, the second text added to the data band by the loop above.
    // This depends on the order of those addText calls.
    b.page().bands[data].objects[1].format = QStringLiteral("#,##0.00");
    if (extras.columnFooter) {
        const int carried = b.addBand(BandKind::ColumnFooter, 6, QStringLiteral("Carried"));
        b.addText(carried, {0, 0, 38, 6}, QStringLiteral("A reporter"));
        // Placed at 3 × 38 mm, under the Nombre column, so a column footer exported as data would
        // fill that column with page numbers.
        b.addText(carried, {3 * 38.0, 0, 38, 6}, QStringLiteral("[Page]"));
    }
    b.addText(b.addBand(BandKind::PageFooter, 6, QStringLiteral("Footer")), {100, 0, 90, 6},
              QStringLiteral("Page [Page]"));
    QList<QVariantList> rows;
    for (int i = 1; i <= ListRows; ++i) {
        // Codes are zero-padded to three digits: 1 gives B001. Ticks of i × 1234567 read back as i
        // × 123.4567, so row 1 prints 123,46 and row 100 prints 12 345,67. The dates give
        // 02/02/2024 for row 1 (month 1 + 1, day 1 + 1). For row 100 they give 17/05/2024 (month 1
        // + 100 % 12 = 5, day 1 + 100 % 28 = 17).
        rows.append({QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0')),
                     QVariant::fromValue(Currency::fromTicks(i * 1234567)),
                     QVariant::fromValue(DateTime::encodeDate(2024, 1 + i % 12, 1 + i % 28)), i, QString()});
    }
    // Typed fields let the workbook store numbers and dates as values; Code and Libellé stay
    // untyped texts.
    TableSource source({{names[0]},
                        {names[1], FieldType::Amount},
                        {names[2], FieldType::Date},
                        {names[3], FieldType::Integer},
                        {names[4]}},
                       rows);
    DataSourceRegistry sources;
    sources.add(QStringLiteral("Rows"), &source);
    test::TestExpressions expressions;
    return ReportPreparer(report, sources, expressions).prepare();
}

/// The CSV and the workbook of the list: the \a titles, then every row.
void expectTitlesThenTheRows(const PreparedReport &report, const QStringList &titles)
{
    // mid(3) drops the byte order mark. Because every line ends in CRLF, the split gives one empty
    // string after the last row: the title line, plus 100 rows, plus that empty string makes 102.
    const QStringList lines = QString::fromUtf8(csvBytes(report).mid(3)).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), ListRows + 2); // the titles, the rows, and the end of the last line
    EXPECT_EQ(lines.first(), titles.join(QLatin1Char(';')));
    EXPECT_EQ(lines[1], QStringLiteral("B001;123,46;02/02/2024;1;N° 1"));
    EXPECT_EQ(lines[ListRows], QStringLiteral("B100;12 345,67;17/05/2024;100;N° 100"));
    EXPECT_TRUE(lines.last().isEmpty());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("liste.xlsx"));
    exportXlsx(report, path);
    const XlsxSheet sheet = XlsxSheet::read(path);
    // One title row and 100 data rows: page headers, footers and repeated titles add no rows.
    ASSERT_EQ(sheet.rows.size(), ListRows + 1);
    QStringList header;
    for (const XlsxCell &cell : sheet.rows.value(0))
        header.append(cell.text);
    EXPECT_EQ(header, titles);
    // The last header cell is column index 4, the fifth title. Page-header texts lying beyond the
    // titles' columns, such as the one at 150 mm, add no column.
    EXPECT_EQ(sheet.rows.value(0).lastKey(), titles.size() - 1); // no empty column
    for (int r = 1; r <= ListRows; ++r) {
        const QMap<int, XlsxCell> row = sheet.rows.value(r);
        SCOPED_TRACE(r);
        ASSERT_EQ(row.keys(), (QList<int>{0, 1, 2, 3, 4}));
        EXPECT_FALSE(row[0].number);
        EXPECT_TRUE(row[1].number);
        // Compared as doubles, since the amount is stored as a number; the cell keeps the object's
        // "#,##0.00" format.
        EXPECT_DOUBLE_EQ(row[1].value, r * 123.4567);
        EXPECT_EQ(row[1].format, QStringLiteral("#,##0.00"));
        EXPECT_TRUE(row[2].number);
        EXPECT_EQ(row[2].value, DateTime::encodeDate(2024, 1 + r % 12, 1 + r % 28).serial());
        EXPECT_EQ(row[2].format, QStringLiteral("dd/mm/yyyy"));
        EXPECT_TRUE(row[3].number);
        EXPECT_EQ(row[3].value, r);
        EXPECT_FALSE(row[4].number); // a text around a number stays a text
        EXPECT_EQ(row[4].text, QStringLiteral("N° %1").arg(r));
    }
}

const QStringList ListTitles{QStringLiteral("Code"), QStringLiteral("Montant"), QStringLiteral("Date"),
                             QStringLiteral("Nombre"), QStringLiteral("Libellé")};

} // namespace

// A data export writes the column titles once and every row, without the page
// headers and footers and without the columns their texts would add.
TEST(Export, DataExportsWriteOneHeaderRowThenTheRows)
{
    // At least three pages, so titles repeated on later pages and page bands are really in play.
    const PreparedReport report = list();
    ASSERT_GE(report.pages.size(), 3);
    expectTitlesThenTheRows(report, ListTitles);
}

// The column titles of a page are written once even where a text of theirs
// follows the page (the first page's), and what a column footer prints under
// each page's rows (an amount carried over) is not a row of data.
TEST(Export, DataExportsWriteTheTitlesOnceAndNoColumnFooter)
{
    // Only the first page's wording of the title is exported: "Libellé (page 1)".
    QStringList pagedTitles = ListTitles;
    pagedTitles.last() += QStringLiteral(" (page 1)");
    // band names a band printed on every page, and onPage2 is one of its texts on page two. For
    // the column footer that text is the page number "2".
    const struct
    {
        const char *name;
        ListExtras extras;
        const char *band, *onPage2; ///< a band that prints on every page, and a text of it on page 2
        QStringList titles;
    } cases[] = {
        {"titles that give the page", {.titleOfThePage = true}, "Titles", "Libellé (page 2)", pagedTitles},
        {"a column footer", {.columnFooter = true}, "Carried", "2", ListTitles},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const PreparedReport report = list(c.extras);
        ASSERT_GE(report.pages.size(), 3);
        // Proves the band did print on page 2, so its absence from the export comes from the
        // exporter and not from the preparation.
        EXPECT_TRUE(
            report.texts(QString::fromLatin1(c.band)).contains(QString::fromUtf8(c.onPage2))); // the pages show it
        expectTitlesThenTheRows(report, c.titles);
    }
}

// nullptr means that conversion is not checked for that format. An empty format yields an empty
// number format, and a full date and time for dates. "0,.0" becomes "#,0.0". An empty negative
// section is filled as "-0.00". Quoted text and "€" become backslash-escaped characters. "ddddd"
// becomes dd/mm/yyyy, "nn" minutes become "mm", and am/pm is upper-cased.
TEST(Export, SpreadsheetFormatsOfTheSystemsFormats)
{
    const struct
    {
        const char *format;
        const char *number;
        const char *date;
    } cases[] = {
        {"", "", "dd/mm/yyyy hh:mm:ss"},
        {"#,##0.00", "#,##0.00", nullptr},
        {"#########0.00", "#########0.00", nullptr},
        {"0,000.00", "0,000.00", nullptr},
        {"0,.0", "#,0.0", nullptr},
        {"0.00;(0.00)", "0.00;(0.00)", nullptr},
        {"0.00;;'zéro'", "0.00;-0.00;\\z\\é\\r\\o", nullptr},
        {"#,##0.00 €", "#,##0.00 \\€", nullptr},
        {"0.00E+00", "0.00E+00", nullptr},
        {"dd/mm/yyyy", nullptr, "dd/mm/yyyy"},
        {"ddddd", nullptr, "dd/mm/yyyy"},
        {"d mmmm yy", nullptr, "d mmmm yy"},
        {"'le' dd/mm", nullptr, "\\l\\e dd/mm"},
        {"hh:nn:ss", nullptr, "hh:mm:ss"},
        {"h:mm am/pm", nullptr, "h:mm AM/PM"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        if (c.number) {
            EXPECT_EQ(spreadsheetNumberFormat(QString::fromUtf8(c.format)), QString::fromUtf8(c.number));
        }
        if (c.date) {
            EXPECT_EQ(spreadsheetDateFormat(QString::fromUtf8(c.format)), QString::fromUtf8(c.date));
        }
    }
}

TEST(Export, HtmlNamesItsPictures)
{
    Report report;
    ReportBuilder b(report);
    const int band = b.addBand(BandKind::ReportTitle, 20, QStringLiteral("Title"));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The picture is stored as PNG bytes; the HTML export must still write it as a JPEG that
    // loads.
    b.addObject(band, ObjectKind::Picture, {0, 0, 20, 20}).picture = png;
    b.addText(band, {30, 0, 50, 10}, QStringLiteral("Société <Test> & fils"));
    DataSourceRegistry sources;
    test::TestExpressions expressions;
    const PreparedReport prepared = ReportPreparer(report, sources, expressions).prepare();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("etat.html"));
    exportHtml(prepared, path);
    const QString html = QString::fromUtf8(readAll(path));
    EXPECT_TRUE(html.contains(QStringLiteral("<img src=\"etat_1.jpg\"")));
    // "<", ">" and "&" in a text are escaped in the HTML so they cannot read as markup.
    EXPECT_TRUE(html.contains(QStringLiteral("Société &lt;Test&gt; &amp; fils")));
    QImage read;
    EXPECT_TRUE(read.load(dir.filePath(QStringLiteral("etat_1.jpg")), "JPEG"));
}

TEST(Export, AFileThatCannotBeWrittenSaysSoAndLeavesNothing)
{
    QTemporaryDir dir;
    // The "absent" directory is never created, so every export target below cannot be opened.
    const QString missing = dir.filePath(QStringLiteral("absent"));
    const PreparedReport report = table();
    // Each export is wrapped in a lambda so one loop checks all four writers the same way.
    const std::pair<const char *, std::function<void(const QString &)>> exports[] = {
        {"t.csv", [&](const QString &p) { exportCsv(report, p); }},
        {"t.pdf", [&](const QString &p) { exportPdf(report, p); }},
        {"t.xlsx", [&](const QString &p) { exportXlsx(report, p); }},
        {"t.html", [&](const QString &p) { exportHtml(report, p); }},
    };
    for (const auto &[name, write] : exports) {
        const QString path = missing + QLatin1Char('/') + QString::fromLatin1(name);
        // The message must begin with the path that failed. What follows the colon comes from the
        // writer and is not checked.
        EXPECT_TRUE(test::throwsAs<Exception>(
            [&] { write(path); },
            [&](const Exception &e) {
                EXPECT_TRUE(
                    e.message().startsWith(QStringLiteral("Impossible d'enregistrer le fichier « %1 » : ").arg(path)))
                    << e.what();
            }))
            << name;
        // A failed export must leave no partial file.
        EXPECT_FALSE(QFile::exists(path)) << name;
    }
    // Nothing at all remains, not even the missing directory or an HTML picture written beside the
    // page.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}
