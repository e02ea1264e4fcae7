/*
 * Tests the prepared-report file format. Saving and then loading a report with every kind of item
 * must give back equal pages, items, texts and value types, and writing the loaded report again
 * must give the same bytes. Empty, cut, extended, altered, foreign and newer-version files must be
 * refused with a message naming the file, as must a missing one. A save into a directory that does
 * not exist must throw and leave nothing behind.
 */
#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"
#include "platform/report/PreparedReportFile.h"
#include "platform/report/ReportXml.h"
#include "tests/support/ThrowsWithMessage.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace rz;
using namespace rz::report;

namespace {

/// Two pages of other sizes holding every kind of item, each attribute away from its
/// default, values of every type the preparation keeps, and texts XML cannot hold as
/// they are: one lost or changed on the way shows.
PreparedReport everyKindOfItem()
{
    PreparedReport report;
    // The name ends with a carriage return, a line feed and a vertical tab, so line ends and a
    // control character must survive in the report name as well as in item texts.
    report.name = QStringLiteral("2055 « Amortissements »\r\n\x0b");
    PreparedPage first;
    first.widthMm = 297;
    first.heightMm = 210;
    PreparedItem text;
    text.bandKind = BandKind::GroupHeader;
    text.band = QStringLiteral("Total_Ligne_CadreA");
    text.name = QStringLiteral("L_Fin");
    // 0.1 + 0.2 is not exactly 0.3 as a double, so the position must come back bit for bit, not as
    // a rounded decimal.
    text.rectMm = QRectF(12.345678901234, 0.1 + 0.2, 33.3, 4.4);
    text.style = QStringLiteral("Col_Montant");
    text.text = QStringLiteral("53 425,00");
    text.font = Font{QStringLiteral("Liberation Sans"), 7.5, true, true, true, true, QColor(10, 20, 30)};
    text.fill = QColor(1, 2, 3, 4);
    text.frame = Frame{LeftSide | BottomSide, 0.25, Qt::red, LineStyle::DashDot};
    text.hAlign = HAlign::Right;
    text.vAlign = VAlign::Bottom;
    text.wordWrap = true;
    text.value = QVariant::fromValue(Currency::fromTicks(534250000));
    text.format = QStringLiteral("# ##0.00");
    first.items.append(text);
    // Every type of value a text alone may keep, with the texts that XML alters.
    const QVariant values[] = {
        QVariant::fromValue(DateTime::encodeDateTime(2024, 12, 31, 23, 59, 59, 999)),
        QVariant(int(-7)),
        QVariant(qlonglong(-9007199254740993LL)),
        QVariant(uint(4000000000U)),
        QVariant(qulonglong(18446744073709551615ULL)),
        QVariant::fromValue(short(-12)),
        QVariant(0.1 + 0.2),
        QVariant(1.1f),
    };
    // texts[i] goes with values[i]. Both arrays hold eight entries and the loop counts values, so
    // they must stay the same length.
    const QString texts[] = {QStringLiteral("Ligne 1\r\nLigne 2"),
                             QStringLiteral("tab\tet saut\n"),
                             QStringLiteral("\x01\x1f contrôle"),
                             QString(QChar(0xD800)) + QStringLiteral(" demi-paire"),
                             QStringLiteral("\U0001F600 entière"),
                             QStringLiteral("  espaces  "),
                             QStringLiteral("<&>\"'"),
                             QString()};
    // The items are named V0 to V7 and stacked 5 mm apart, so V3 starts at y = 25.
    for (int i = 0; i < int(std::size(values)); ++i) {
        PreparedItem item;
        item.name = QStringLiteral("V%1").arg(i);
        item.rectMm = QRectF(10, 10 + i * 5, 40, 5);
        item.value = values[i];
        item.text = texts[i];
        first.items.append(item);
    }
    PreparedPage second;
    second.widthMm = 148;
    // A height with a fraction checks that page sizes are not rounded to whole millimetres.
    second.heightMm = 210.5;
    PreparedItem rich;
    rich.kind = ObjectKind::RichText;
    rich.name = QStringLiteral("Memo");
    rich.text = QStringLiteral("{\\rtf1\\ansi {\\b Gras} et \\'e9t\\'e9\\par}");
    rich.rectMm = QRectF(0, 0, 100, 20);
    PreparedItem line;
    line.kind = ObjectKind::Line;
    line.name = QStringLiteral("Trait");
    line.rectMm = QRectF(0, 25, 100, 0);
    PreparedItem box;
    box.kind = ObjectKind::Rectangle;
    box.name = QStringLiteral("Cadre");
    box.frame.sides = AllSides;
    PreparedItem picture;
    picture.kind = ObjectKind::Picture;
    picture.name = QStringLiteral("Logo");
    // The length is given because the bytes contain a zero, which would otherwise end the array
    // early.
    picture.picture = QByteArray("\x89PNG\r\n\x1a\n\0\1\2\xff", 12);
    PreparedItem check;
    check.kind = ObjectKind::CheckBox;
    check.name = QStringLiteral("Cede");
    check.checked = true;
    PreparedItem barcode;
    barcode.kind = ObjectKind::Barcode;
    barcode.name = QStringLiteral("CodeBarre");
    barcode.barcode = BarcodeType::Code39;
    barcode.text = QStringLiteral("MACH-001");
    // Each item gets its band before it is appended, because append stores a copy.
    for (PreparedItem *item : {&rich, &line, &box, &picture, &check, &barcode}) {
        item->bandKind = BandKind::Summary;
        item->band = QStringLiteral("Fin");
        second.items.append(*item);
    }
    // The third, default page checks that a page with no items and default sizes also survives.
    report.pages = {first, second, PreparedPage()};
    return report;
}

// A file that cannot be opened gives an empty array, so the byte comparison fails instead of
// stopping the test.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An ASSERT here returns only from writeAll, so the calling test goes on to the load after a
// failed write.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QString damagedMessage(const QString &path)
{
    return QStringLiteral("Le fichier « %1 » est endommagé ou incomplet : il ne peut pas être ouvert.").arg(path);
}

QString foreignMessage(const QString &path)
{
    return QStringLiteral("Le fichier « %1 » n'est pas un état préparé : il ne peut pas être ouvert.").arg(path);
}

} // namespace

TEST(PreparedReportFile, TheSavedPagesReadBackEqual)
{
    const PreparedReport report = everyKindOfItem();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("2055.rzp"));
    savePreparedReportFile(path, report);
    const PreparedReport read = loadPreparedReportFile(path);
    EXPECT_EQ(read.name, report.name);
    ASSERT_EQ(read.pages.size(), report.pages.size());
    for (qsizetype p = 0; p < report.pages.size(); ++p) {
        EXPECT_EQ(read.pages[p].widthMm, report.pages[p].widthMm);
        EXPECT_EQ(read.pages[p].heightMm, report.pages[p].heightMm);
        ASSERT_EQ(read.pages[p].items.size(), report.pages[p].items.size());
        for (qsizetype i = 0; i < report.pages[p].items.size(); ++i) {
            const PreparedItem &was = report.pages[p].items[i];
            const PreparedItem &is = read.pages[p].items[i];
            // Each item is compared on its own first, with the page and the item name streamed, so
            // a failure says which one differs before the whole report is compared.
            EXPECT_TRUE(is == was) << "page " << p + 1 << ", " << was.name.toStdString();
            EXPECT_EQ(is.text, was.text) << was.name.toStdString();
            // A value keeps its type: the data exports write it as a number or a date by it.
            EXPECT_EQ(is.value.metaType(), was.value.metaType()) << was.name.toStdString();
        }
    }
    EXPECT_TRUE(read == report);
    // Written again, the same bytes: nothing drifts from one save to the next.
    EXPECT_EQ(preparedReportFileBytes(read), readAll(path));
}

TEST(PreparedReportFile, WhatCannotBeReadIsRefusedNamingTheFile)
{
    QTemporaryDir dir;
    const QByteArray good = preparedReportFileBytes(everyKindOfItem());
    // The version is written as a big-endian 32-bit number at byte 8. The futur case expects the
    // loader to report that number.
    const auto withVersion = [&good](quint32 version) {
        QByteArray bytes = good;
        qToBigEndian(version, bytes.data() + 8);
        return bytes;
    };
    QByteArray flipped = good;
    // One bit of the middle byte is flipped, and the case expects a damaged file, so a change
    // inside the content must be caught.
    flipped[good.size() / 2] = char(flipped[good.size() / 2] ^ 0x10);
    QByteArray hugeLength = good;
    // The 32-bit field at byte 12 is set very large, and the case after this sets it to one less
    // than its stored value. Both must be reported as damaged.
    qToBigEndian(quint32(0xFFFFFFF0U), hugeLength.data() + 12);
    QByteArray shortLength = good;
    qToBigEndian(qFromBigEndian<quint32>(good.constData() + 12) - 1, shortLength.data() + 12);
    struct Case
    {
        const char *file;
        QByteArray bytes;
        const char *message; // %1: the file's path
    };
    // A null message means the damaged message, "foreign" means the not-a-prepared-report message,
    // and any other message is filled with the path.
    const Case cases[] = {
        {"vide.rzp", QByteArray(), "Le fichier « %1 » est vide."},
        {"debut.rzp", good.left(5), nullptr},
        {"entete.rzp", good.left(12), nullptr},
        {"moitie.rzp", good.left(good.size() / 2), nullptr},
        {"fin.rzp", good.left(good.size() - 1), nullptr},
        {"suite.rzp", good + QByteArray("x"), nullptr},
        {"altere.rzp", flipped, nullptr},
        {"longueur.rzp", hugeLength, nullptr},
        {"courte.rzp", shortLength, nullptr},
        {"zero.rzp", withVersion(0), nullptr},
        {"liste.rzp", QByteArray("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj"), "foreign"},
        {"etat.rzp", writeReport(Report()), "foreign"},
        {"texte.rzp", QByteArray("Code;Libellé\r\n"), "foreign"},
        {"futur.rzp", withVersion(2),
         "Le fichier « %1 » est un état préparé au format version 2, plus récente que la version 1 que ce "
         "programme sait lire."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        writeAll(path, c.bytes);
        const QString expected = !c.message                           ? damagedMessage(path)
                                 : QByteArray(c.message) == "foreign" ? foreignMessage(path)
                                                                      : QString::fromUtf8(c.message).arg(path);
        EXPECT_TRUE(test::throwsWithMessage<Exception>([&] { loadPreparedReportFile(path); }, expected));
    }
    // For a file that does not exist, only the start of the message is checked.
    const QString absent = dir.filePath(QStringLiteral("absent.rzp"));
    EXPECT_TRUE(test::throwsAs<Exception>([&] { loadPreparedReportFile(absent); },
                                          [&](const Exception &e) {
                                              EXPECT_TRUE(e.message().startsWith(
                                                  QStringLiteral("Impossible de lire le fichier « %1 »").arg(absent)));
                                          }));
}

TEST(PreparedReportFile, AFileThatCannotBeWrittenLeavesNothing)
{
    QTemporaryDir dir;
    // The folder absent does not exist, so the file cannot be opened for writing.
    const QString path = dir.filePath(QStringLiteral("absent/2055.rzp"));
    EXPECT_TRUE(test::throwsAs<Exception>(
        [&] { savePreparedReportFile(path, everyKindOfItem()); },
        [&](const Exception &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Impossible d'enregistrer le fichier « %1 »").arg(path)));
        }));
    // After the failed save, the temporary directory must hold no file or folder, so nothing
    // partly written stays behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
}
