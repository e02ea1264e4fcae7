// Barcodes drawn by the engine's own code, checked against the symbologies'
// published tables, and data bands printed as labels in columns.
#include "TestExpressions.h"

#include "platform/core/Exception.h"
#include "platform/report/Barcode.h"
#include "platform/report/ReportBuilder.h"
#include "platform/report/ReportDataSource.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportPreparer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ThrowsWithMessage.h"

#include <QtCore/QFile>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <gtest/gtest.h>

#include <numeric>

using namespace rz;
using namespace rz::report;

namespace {

// Turns digit strings into one flat list of module widths, each character minus '0': "211214"
// gives 2,1,1,2,1,4. Patterns are appended end to end without separators, so a whole symbol is one
// list, as encodeBarcode leaves it in BarcodeSymbol::modules.
QList<int> widths(std::initializer_list<const char *> patterns)
{
    QList<int> out;
    for (const char *p : patterns) {
        for (const char *c = p; *c; ++c)
            out.append(*c - '0');
    }
    return out;
}

// One name shared by bindSource and DataSourceRegistry::add, so the band's binding finds the table
// registered under it.
const QString Rows = QStringLiteral("Rows");

} // namespace

TEST(Barcode, SymbolsFollowThePublishedTables)
{
    // One symbol to encode and the exact widths it must give; name feeds SCOPED_TRACE so a failure
    // says which case broke.
    struct Case
    {
        const char *name;
        BarcodeType type;
        QString text;
        QList<int> modules;
    };
    // The Code 39 cases carry no check character: start, each character and stop, with a narrow
    // gap of width 1 after every character but the last. The Code 128 cases end with a check
    // character before the stop.
    const Case cases[] = {
        // Start B, R (50), I (41), Z (58), A (33), the check 104+50+2*41+3*58+4*33 = 542 = 27 mod 103, stop.
        {"code 128 set B", BarcodeType::Code128, QStringLiteral("RIZA"),
         widths({"211214", "231131", "231311", "312311", "111323", "312212", "2331112"})},
        // Start C, 12, 34, 56, the check 105+12+2*34+3*56 = 353 = 44 mod 103, stop.
        {"code 128 set C", BarcodeType::Code128, QStringLiteral("123456"),
         widths({"211232", "112232", "131123", "331121", "132131", "2331112"})},
        // An odd number of digits is coded in set B: start B, 1 (17), 2 (18), 3 (19), check 104+17+36+57 = 214 = 8.
        {"code 128 odd digits", BarcodeType::Code128, QStringLiteral("123"),
         widths({"211214", "123221", "223211", "221132", "132212", "2331112"})},
        // * A 1 * (n n n w w n w n n is 000110100...), a narrow gap between characters.
        {"code 39", BarcodeType::Code39, QStringLiteral("A1"),
         widths({"131131311", "1", "311113113", "1", "311311113", "1", "131131311"})},
        {"code 39 symbols", BarcodeType::Code39, QStringLiteral("-$"),
         widths({"131131311", "1", "131111313", "1", "131313111", "1", "131131311"})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BarcodeSymbol symbol;
        QString error;
        // ASSERT stops the whole test on the first text that fails to encode, printing the error
        // the encoder filled in.
        ASSERT_TRUE(encodeBarcode(c.type, c.text, symbol, error)) << error.toStdString();
        EXPECT_EQ(symbol.modules, c.modules);
    }
}

// Each Code 39 character must have exactly three wide elements and each Code 128 value must have
// widths summing to eleven with even bar widths. Every shape must also differ from every other in
// its set, so a typing slip in a table shows up even where no published pattern is copied here.
TEST(Barcode, EveryCharacterOfTheSetsHasItsShape)
{
    // Code 39: five bars, four spaces, three of them wide; Code 128: three bars and
    // three spaces over eleven modules, the bars on an even number of them.
    const QString code39 = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%");
    QSet<QList<int>> seen;
    for (const QChar c : code39) {
        BarcodeSymbol symbol;
        QString error;
        ASSERT_TRUE(encodeBarcode(BarcodeType::Code39, QString(c), symbol, error));
        // The start character takes widths 0 to 8 and its gap width 9, so the coded character is
        // widths 10 to 18. In the expected tables a wide element is 3 and a narrow one 1, hence
        // the count of 3s.
        const QList<int> character = symbol.modules.mid(10, 9);
        EXPECT_EQ(std::count(character.begin(), character.end(), 3), 3) << QString(c).toStdString();
        // A duplicate shape would make two characters unreadable apart.
        EXPECT_TRUE(!seen.contains(character)) << QString(c).toStdString();
        seen.insert(character);
    }
    // Emptied so Code 39 shapes are not compared with Code 128 ones.
    seen.clear();
    // Values 0 to 94 are characters 32 to 126. A single character, digit or not, is coded in set
    // B, as the odd-digits case shows. Its value is the character minus 32, and it sits right
    // after the six widths of the start.
    for (int value = 0; value < 95; ++value) {
        const QString text(QChar(32 + value));
        BarcodeSymbol symbol;
        QString error;
        ASSERT_TRUE(encodeBarcode(BarcodeType::Code128, text, symbol, error));
        const QList<int> character = symbol.modules.mid(6, 6);
        EXPECT_EQ(std::accumulate(character.begin(), character.end(), 0), 11) << value;
        // Widths 0, 2 and 4 are the bars; their total must be even.
        EXPECT_EQ((character[0] + character[2] + character[4]) % 2, 0) << value;
        EXPECT_TRUE(!seen.contains(character)) << value;
        seen.insert(character);
    }
}

TEST(Barcode, WhatASymbologyCannotCodeIsNamed)
{
    struct Case
    {
        BarcodeType type;
        QString text;
        QString message;
    };
    // Lowercase letters are outside Code 39. '*' is refused although it has a shape, since it
    // serves as start and stop. 'é' is outside what Code 128 takes. The message names the first
    // bad character and the whole text: "ab" names only "a".
    const Case cases[] = {
        {BarcodeType::Code39, QStringLiteral("ab"),
         QStringLiteral("Le code-barres Code 39 ne peut pas coder le caractère « a » de « ab ».")},
        {BarcodeType::Code39, QStringLiteral("A*B"),
         QStringLiteral("Le code-barres Code 39 ne peut pas coder le caractère « * » de « A*B ».")},
        {BarcodeType::Code128, QStringLiteral("Clé"),
         QStringLiteral("Le code-barres Code 128 ne peut pas coder le caractère « é » de « Clé ».")},
    };
    for (const Case &c : cases) {
        BarcodeSymbol symbol;
        QString error;
        EXPECT_FALSE(encodeBarcode(c.type, c.text, symbol, error));
        EXPECT_EQ(error, c.message);
        // A failed encode leaves no partial symbol behind.
        EXPECT_TRUE(symbol.modules.isEmpty());
    }
}

TEST(Barcode, APreparedBarcodeCodesItsRowAndABadValueNamesItsObject)
{
    Report report;
    ReportBuilder b(report);
    // Band height 12 mm. In the dump the positions read as tenths of a millimetre: x 0 lands at
    // 100 (the 10 mm margin), and the second row's top is 100 + 120 = 220.
    const int data = b.addBand(BandKind::MasterData, 12, QStringLiteral("Data"));
    b.bindSource(data, Rows);
    ReportObject &code = b.addObject(data, ObjectKind::Barcode, {0, 0, 60, 10});
    code.barcode = BarcodeType::Code39;
    // The object's text is an expression. The prepared item holds its value for the row, so each
    // row gets its own barcode.
    code.text = QStringLiteral("[<Rows.\"Code\">]");
    TableSource rows({{QStringLiteral("Code")}}, {{QStringLiteral("MACH001")}, {QStringLiteral("BUR-2")}});
    DataSourceRegistry sources;
    sources.add(Rows, &rows);
    test::TestExpressions expressions;
    EXPECT_EQ(ReportPreparer(report, sources, expressions).prepare().dump(),
              QStringLiteral("1\tData\t100,100,600,100\t\t<barcode Code39 MACH001>\n"
                             "1\tData\t100,220,600,100\t\t<barcode Code39 BUR-2>\n"));
    // The registry keeps a pointer to rows, so replacing the rows here changes what the next
    // prepare reads without registering again. "bur2" fails on its lowercase "b" after the first
    // row prepared fine.
    rows.setRows({{QStringLiteral("MACH001")}, {QStringLiteral("bur2")}});
    // Preparation throws instead of skipping the object. The encoder's message is prefixed with
    // the object's name, taken from code.name, which the builder set.
    EXPECT_TRUE(test::throwsWithMessage<Exception>(
        [&] { ReportPreparer(report, sources, expressions).prepare(); },
        QStringLiteral("L'objet « %1 » : Le code-barres Code 39 ne peut pas coder le caractère « b » de « bur2 ».")
            .arg(code.name)));
}

TEST(Labels, ADataBandInColumnsFillsEachRowAcrossThePage)
{
    // A4 portrait, margins of 10 mm: 190 mm across in 3 columns, 277 mm down; labels 30 mm
    // high give 9 rows, 27 labels, a page, then a row of 2 after a page break, and the
    // summary under the last row.
    Report report;
    ReportBuilder b(report);
    const int data = b.addBand(BandKind::MasterData, 30, QStringLiteral("Label"));
    // Three columns across the page: rows fill left to right, so item index = row × 3 + column.
    b.band(data).columns = 3;
    b.bindSource(data, Rows);
    b.addText(data, {2, 2, 50, 6}, QStringLiteral("[<Rows.\"Name\">]"));
    const int summary = b.addBand(BandKind::Summary, 10, QStringLiteral("Summary"));
    b.addText(summary, {0, 0, 50, 6}, QStringLiteral("fin"));
    QList<QVariantList> names;
    // 29 labels: 27 fill page one (9 rows of 3), and the last 2 go to page two.
    for (int i = 1; i <= 29; ++i)
        names.append({QStringLiteral("N%1").arg(i)});
    TableSource rows({{QStringLiteral("Name")}}, names);
    DataSourceRegistry sources;
    sources.add(Rows, &rows);
    test::TestExpressions expressions;
    const PreparedReport prepared = ReportPreparer(report, sources, expressions).prepare();
    ASSERT_EQ(prepared.pages.size(), 2);
    ASSERT_EQ(prepared.pages[0].items.size(), 27);
    struct Case
    {
        int page;
        int item;
        QString text;
        QPointF topLeftMm;
    };
    // 63.33 mm per column. A label's text sits 2 mm into its cell plus the 10 mm margin, so the
    // first column is at 12 and the second at 12 + 63.33.
    const double column = 190.0 / 3;
    // N4 starts the second row at 12 + 30 = 42, and N27 ends the ninth row at 12 + 8 × 30 = 252.
    // The summary is not split into columns: it starts at the left margin (10) under page two's
    // single row, at 10 + 30 = 40.
    const Case cases[] = {
        {0, 0, QStringLiteral("N1"), {12, 12}},
        {0, 1, QStringLiteral("N2"), {12 + column, 12}},
        {0, 2, QStringLiteral("N3"), {12 + 2 * column, 12}},
        {0, 3, QStringLiteral("N4"), {12, 42}},
        {0, 26, QStringLiteral("N27"), {12 + 2 * column, 12 + 8 * 30}},
        {1, 0, QStringLiteral("N28"), {12, 12}},
        {1, 1, QStringLiteral("N29"), {12 + column, 12}},
        {1, 2, QStringLiteral("fin"), {10, 40}},
    };
    for (const Case &c : cases) {
        const PreparedItem &item = prepared.pages[c.page].items[c.item];
        EXPECT_EQ(item.text, c.text);
        EXPECT_NEAR(item.rectMm.left(), c.topLeftMm.x(), 1e-9) << c.text.toStdString();
        EXPECT_NEAR(item.rectMm.top(), c.topLeftMm.y(), 1e-9) << c.text.toStdString();
    }
}

TEST(Barcode, TheHtmlExportGivesItsPicture)
{
    // The prepared report is built by hand, so only the exporter's drawing of the barcode is
    // exercised, not the preparer.
    PreparedReport prepared;
    prepared.pages.append(PreparedPage());
    PreparedItem item;
    item.kind = ObjectKind::Barcode;
    item.barcode = BarcodeType::Code128;
    item.text = QStringLiteral("MACH001");
    item.rectMm = QRectF(10, 10, 40, 10);
    prepared.pages[0].items.append(item);
    QTemporaryDir dir;
    // The picture's file name is the page's file base name with _1 and .jpg, beside the HTML file.
    const QString path = dir.filePath(QStringLiteral("liste.html"));
    exportHtml(prepared, path);
    QFile html(path);
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(html.readAll()).contains(QStringLiteral("<img src=\"liste_1.jpg\"")));
    QImage picture(dir.filePath(QStringLiteral("liste_1.jpg")));
    ASSERT_FALSE(picture.isNull());
    // Three pixels a module: the start, 7 characters and the check of 11 modules each, the
    // stop's 13 and two quiet zones, as high as the box is for its width.
    EXPECT_EQ(picture.width(), 3 * (9 * 11 + 13 + 2 * BarcodeQuietModules));
    // The box is 40 × 10 mm, a ratio of 4, so the height is the width divided by 4, truncated by
    // integer division.
    EXPECT_EQ(picture.height(), picture.width() / 4);
}
