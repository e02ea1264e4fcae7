#include "TestExpressions.h"

#include "platform/core/Exception.h"
#include "platform/report/ReportBuilder.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportPreparer.h"
#include "tests/support/ThrowsWithMessage.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>
#include <QtGui/QImage>

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>
#include <zlib.h>

using namespace rz;
using namespace rz::report;

namespace {

/// A column header and a 3 × 3 table: the values carry a ";", a quote and an accent.
PreparedReport table(int rowsRepeat = 1)
{
    Report report;
    report.fileName = QStringLiteral("Tableau");
    ReportBuilder b(report);
    const int header = b.addBand(BandKind::ColumnHeader, 6, QStringLiteral("Cols"));
    const int data = b.addBand(BandKind::MasterData, 6, QStringLiteral("Data"));
    b.bindSource(data, QStringLiteral("Rows"));
    const QStringList fields{QStringLiteral("Code"), QStringLiteral("Libellé"), QStringLiteral("Montant")};
    for (int c = 0; c < 3; ++c) {
        ReportObject &title = b.addText(header, {c * 40.0, 0, 40, 6}, fields[c]);
        title.font.family = QStringLiteral("DejaVu Sans");
        title.fill = QColor(220, 230, 240);
        b.addText(data, {c * 40.0, 0, 40, 6}, QStringLiteral("[<Rows.\"%1\">]").arg(fields[c])).font.family =
            QStringLiteral("DejaVu Sans");
    }
    // A line without text (an empty row in a workbook), then the end.
    const int rule = b.addBand(BandKind::DataFooter, 6, QStringLiteral("Rule"));
    b.addObject(rule, ObjectKind::Line, {0, 3, 120, 0});
    b.addText(b.addBand(BandKind::Summary, 6, QStringLiteral("End")), {0, 0, 40, 6}, QStringLiteral("Fin"));
    QList<QVariantList> rows;
    for (int i = 0; i < rowsRepeat; ++i) {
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

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// The files of a zip archive (the .xlsx), inflated.
QMap<QString, QByteArray> unzip(const QByteArray &zip)
{
    QMap<QString, QByteArray> files;
    qsizetype at = 0;
    while (at + 30 <= zip.size() && qFromLittleEndian<quint32>(zip.constData() + at) == 0x04034b50) {
        const auto u16 = [&](qsizetype o) { return qFromLittleEndian<quint16>(zip.constData() + at + o); };
        const auto u32 = [&](qsizetype o) { return qFromLittleEndian<quint32>(zip.constData() + at + o); };
        const quint16 method = u16(8);
        const quint16 flags = u16(6);
        quint32 compressed = u32(18);
        const quint32 size = u32(22);
        const quint16 nameLength = u16(26);
        const quint16 extraLength = u16(28);
        const QString name = QString::fromUtf8(zip.mid(at + 30, nameLength));
        const qsizetype data = at + 30 + nameLength + extraLength;
        QByteArray out;
        if (method == 0) {
            out = zip.mid(data, size);
        } else {
            z_stream stream{};
            inflateInit2(&stream, -MAX_WBITS);
            stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zip.constData() + data));
            stream.avail_in = static_cast<uInt>(zip.size() - data);
            QByteArray buffer(1 << 20, '\0');
            stream.next_out = reinterpret_cast<Bytef *>(buffer.data());
            stream.avail_out = static_cast<uInt>(buffer.size());
            inflate(&stream, Z_FINISH);
            out = buffer.left(static_cast<qsizetype>(stream.total_out));
            compressed = static_cast<quint32>(stream.total_in);
            inflateEnd(&stream);
        }
        files.insert(name, out);
        at = data + compressed;
        if (flags & 8) // sizes in a descriptor after the data
            at += qFromLittleEndian<quint32>(zip.constData() + at) == 0x08074b50 ? 16 : 12;
    }
    return files;
}

} // namespace

TEST(Export, CsvIsExactBytes)
{
    const QByteArray expected = "\xEF\xBB\xBF"
                                "Code;Libell\xC3\xA9;Montant\r\n"
                                "\"A;1\";\"Dit \"\"le grand\"\"\";1 234,50\r\n"
                                "B;Cr\xC3\xA9"
                                "dit-bail;0,00\r\n"
                                "C;;-3,10\r\n"
                                "Fin;;\r\n";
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
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    EXPECT_EQ(QString::fromLatin1(pdf).count(page), 3);
    // Fonts are embedded.
    EXPECT_TRUE(pdf.contains("/FontFile2") || pdf.contains("/FontFile3") || pdf.contains("/FontFile"));
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext is missing: the last page's text is not read back";
    QProcess process;
    process.start(pdftotext, {QStringLiteral("-f"), QStringLiteral("3"), QStringLiteral("-l"), QStringLiteral("3"),
                              path, QStringLiteral("-")});
    ASSERT_TRUE(process.waitForFinished());
    const QString last = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_TRUE(last.contains(QStringLiteral("Crédit-bail"))) << last.toStdString();
    EXPECT_TRUE(last.contains(QStringLiteral("Libellé"))) << last.toStdString();
}

TEST(Export, XlsxHasOneSheetWithTheTexts)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.xlsx"));
    exportXlsx(table(), path);
    const QMap<QString, QByteArray> files = unzip(readAll(path));
    QStringList sheets;
    for (const QString &name : files.keys()) {
        if (name.startsWith(QLatin1String("xl/worksheets/sheet")))
            sheets.append(name);
    }
    ASSERT_EQ(sheets, QStringList{QStringLiteral("xl/worksheets/sheet1.xml")});
    const QString strings = QString::fromUtf8(files.value(QStringLiteral("xl/sharedStrings.xml")));
    for (const char *t : {"Code", "Libellé", "A;1", "Dit \"le grand\"", "Crédit-bail", "-3,10"})
        EXPECT_TRUE(strings.contains(QString::fromUtf8(t))) << t;
    const QString sheet = QString::fromUtf8(files.value(sheets.first()));
    // The titles' fill; rows 1 to 4 hold the table, row 5 (the rule) stays empty before "Fin".
    EXPECT_TRUE(QString::fromUtf8(files.value(QStringLiteral("xl/styles.xml"))).contains(QStringLiteral("FFDCE6F0")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("<row r=\"4\"")));
    EXPECT_FALSE(sheet.contains(QStringLiteral("<row r=\"5\"")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("<row r=\"6\"")));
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
    EXPECT_TRUE(html.contains(QStringLiteral("Société &lt;Test&gt; &amp; fils")));
    QImage read;
    EXPECT_TRUE(read.load(dir.filePath(QStringLiteral("etat_1.jpg")), "JPEG"));
}

TEST(Export, AFileThatCannotBeWrittenSaysSoAndLeavesNothing)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("absent"));
    const PreparedReport report = table();
    const std::pair<const char *, std::function<void(const QString &)>> exports[] = {
        {"t.csv", [&](const QString &p) { exportCsv(report, p); }},
        {"t.pdf", [&](const QString &p) { exportPdf(report, p); }},
        {"t.xlsx", [&](const QString &p) { exportXlsx(report, p); }},
        {"t.html", [&](const QString &p) { exportHtml(report, p); }},
    };
    for (const auto &[name, write] : exports) {
        const QString path = missing + QLatin1Char('/') + QString::fromLatin1(name);
        EXPECT_TRUE(test::throwsAs<Exception>(
            [&] { write(path); },
            [&](const Exception &e) {
                EXPECT_TRUE(
                    e.message().startsWith(QStringLiteral("Impossible d'enregistrer le fichier « %1 » : ").arg(path)))
                    << e.what();
            }))
            << name;
        EXPECT_FALSE(QFile::exists(path)) << name;
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}
