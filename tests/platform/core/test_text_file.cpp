// The reading of text files written by other programs: the byte-order mark
// and the code page, and the three line ends.
#include "platform/core/TextFile.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace rz {
namespace {

TEST(TextFile, MarkOrCodePageReadAlike)
{
    const QString expected = QString::fromUtf8("Bât é €");
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"cp1252 without a mark", QByteArray("B\xE2t \xE9 \x80")},
        {"UTF-8 mark", QByteArray("\xEF\xBB\xBF") + expected.toUtf8()},
        {"UTF-16LE mark",
         QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char *>(expected.utf16()), expected.size() * 2)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decodeTextBytes(c.bytes), expected) << c.name;
}

// The equivalence files: ours are UTF-8 without a mark, the older
// program's Windows-1252; the same bytes cannot be both.
TEST(TextFile, ValidUtf8FirstThenTheCodePage)
{
    const QString expected = QString::fromUtf8("Bât é €");
    EXPECT_EQ(decodeTextBytes(expected.toUtf8(), TextFallback::Utf8OrWindows1252), expected);
    EXPECT_EQ(decodeTextBytes(QByteArray("B\xE2t \xE9 \x80"), TextFallback::Utf8OrWindows1252), expected);
    EXPECT_EQ(decodeTextBytes(QByteArray("\xEF\xBB\xBF") + expected.toUtf8(), TextFallback::Utf8OrWindows1252),
              expected);
}

TEST(TextFile, ThreeLineEndsInOneFile)
{
    EXPECT_EQ(splitTextLines(QStringLiteral("a\r\nb\nc\rd")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
    EXPECT_EQ(splitTextLines(QStringLiteral("a\r\n\r\nb\r\n")),
              (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}));
    EXPECT_TRUE(splitTextLines(QString()).isEmpty());
}

TEST(TextFile, MissingAndEmptyFiles)
{
    QTemporaryDir dir;
    QStringList lines{QStringLiteral("old")};
    EXPECT_FALSE(readTextFileLines(dir.filePath(QStringLiteral("absent.txt")), lines));
    EXPECT_TRUE(lines.isEmpty());
    QFile empty(dir.filePath(QStringLiteral("empty.txt")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    EXPECT_TRUE(readTextFileLines(empty.fileName(), lines));
    EXPECT_TRUE(lines.isEmpty());
}

} // namespace
} // namespace rz
