// The delimited files exchanged with other programs, read from fixtures
// written byte for byte (Windows-1252, mixed line ends).
#include "framework/DelimitedFile.h"
#include "framework/ZEPHException.h"
#include "framework/ZEPHTokens.h"
#include "platform/core/TextFile.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace rz {
namespace {

QStringList fixtureLines(const char *name)
{
    QStringList lines;
    EXPECT_TRUE(readTextFileLines(qEnvironmentVariable("RIZA_FIXTURES") + QStringLiteral("/import/") +
                                      QString::fromUtf8(name) + QStringLiteral("/input.txt"),
                                  lines));
    return lines;
}

// Lines ended CR LF, LF and CR; a short line, a long one and a quoted field
// holding the separator and a doubled quote.
TEST(DelimitedTable, RowsOfUnevenLines)
{
    const DelimitedTable table = DelimitedTable::read(fixtureLines("reader"), u';', u'"', true);
    ASSERT_EQ(table.columnCount(), 3);
    ASSERT_EQ(table.rowCount(), 4);
    EXPECT_EQ(table.row(0),
              (QStringList{QStringLiteral("A1"), QString::fromUtf8("Bât \"A\"; €"), QStringLiteral("1")}));
    EXPECT_EQ(table.row(1), (QStringList{QStringLiteral("A2"), QStringLiteral("Court"), QString()}));
    EXPECT_EQ(table.row(2), (QStringList{QStringLiteral("A3"), QString(), QString()}));
    EXPECT_EQ(table.row(3), (QStringList{QStringLiteral("A4"), QStringLiteral("x"), QStringLiteral("2")}));
    EXPECT_EQ(table.lineNumber(0), 2);
    EXPECT_EQ(table.lineNumber(2), 4);
    EXPECT_EQ(table.names(),
              (QStringList{QStringLiteral("Code"), QString::fromUtf8("Intitulé"), QStringLiteral("Prix_HT")}));
}

TEST(DelimitedTable, HeaderNamesCleaned)
{
    const DelimitedTable table = DelimitedTable::read(fixtureLines("header"), u'\t', QChar(), true);
    EXPECT_EQ(table.names(), (QStringList{QStringLiteral("Prix_HT"), QStringLiteral("X"), QStringLiteral("Col_3")}));
    EXPECT_EQ(table.captions().at(1), QStringLiteral("X"));

    const DelimitedTable plain = DelimitedTable::read(fixtureLines("header"), u'\t', QChar(), false);
    EXPECT_EQ(plain.names(), (QStringList{QStringLiteral("Col_1"), QStringLiteral("Col_2"), QStringLiteral("Col_3")}));
    EXPECT_EQ(plain.rowCount(), 2);
    EXPECT_EQ(plain.lineNumber(0), 1);
}

TEST(DelimitedTable, RefusedQuoteReadsNothing)
{
    const struct
    {
        QChar quote;
        int code;
    } cases[] = {{u';', 3}, {u' ', 4}};
    for (const auto &c : cases) {
        try {
            DelimitedTable::read({QStringLiteral("a;b")}, u';', c.quote, false);
            ADD_FAILURE() << "nothing raised for " << c.code;
        } catch (const EDispatchTokens &e) {
            EXPECT_EQ(e.ErrorIndex(), c.code);
        }
    }
    EXPECT_EQ(DelimitedTable::read({}, u';', QChar(), true).columnCount(), 0);
}

// A quote written twice stands for one inside a framed field; a bare field
// keeps it as written, whatever its place.
TEST(DelimitedTable, DoubledQuotesUndoubledInFramedFieldsOnly)
{
    EXPECT_EQ(
        DelimitedTable::splitLine(QStringLiteral("\"a\"\"b\";c\"\"d;\"e\";f\""), u';', u'"'),
        (QStringList{QStringLiteral("a\"b"), QStringLiteral("c\"\"d"), QStringLiteral("e"), QStringLiteral("f\"")}));
}

// The writer: Windows-1252 ("?" for a character outside it), CR LF after
// every line, the last one included; what it writes reads back the same.
TEST(DelimitedTable, WrittenInTheFileFormat)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sortie.txt"));
    const QString label = DelimitedTable::quoteField(QString::fromUtf8("Bât \"A\"; € ✓"), u'"');
    EXPECT_EQ(label, QString::fromUtf8("\"Bât \"\"A\"\"; € ✓\""));
    DelimitedTable::write(path, {QStringLiteral("A1;") + label, QStringLiteral("A2;")});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("A1;\"B\xE2t \"\"A\"\"; \x80 ?\"\r\nA2;\r\n"));
    QStringList lines;
    ASSERT_TRUE(readTextFileLines(path, lines));
    const DelimitedTable table = DelimitedTable::read(lines, u';', u'"', false);
    EXPECT_EQ(table.row(0).at(1), QString::fromUtf8("Bât \"A\"; € ?"));
}

// What the writer writes reads back as written through the reading of the
// program's own files, a first value beginning with the characters that
// spell a byte-order mark in Windows-1252 included (the reading of files of
// other programs takes those bytes for a mark, as it should).
TEST(DelimitedTable, WhatItWritesReadsBackAsWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sortie.txt"));
    for (const char *first : {"ÿþA1", "þÿA1", "ï»¿A1", "A1"}) {
        for (const bool header : {false, true}) {
            SCOPED_TRACE(testing::Message() << first << (header ? " header" : ""));
            const QStringList written{QString::fromUtf8(first) + QStringLiteral(";Bât"), QStringLiteral("A2;€")};
            DelimitedTable::write(path, written);
            QStringList lines;
            ASSERT_TRUE(readTextFileLines(path, lines, WrittenIn::Windows1252));
            EXPECT_EQ(lines, written);
            const DelimitedTable table = DelimitedTable::read(lines, u';', QChar(), header);
            EXPECT_EQ(header ? table.captions().first() : table.row(0).first(), QString::fromUtf8(first));
        }
    }
    QStringList lines;
    EXPECT_FALSE(readTextFileLines(dir.filePath(QStringLiteral("absent.txt")), lines, WrittenIn::Windows1252));
}

// A file that cannot be written raises, with the system's reason.
TEST(DelimitedTable, AFileThatCannotBeWrittenRaises)
{
    QTemporaryDir dir;
    EXPECT_THROW(DelimitedTable::write(dir.filePath(QStringLiteral("absent/sortie.txt")), {QStringLiteral("x")}),
                 EZEPHException);
}

} // namespace
} // namespace rz
