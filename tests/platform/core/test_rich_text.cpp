// The plain text of the rich text that memo editors store.
#include "platform/core/RichText.h"

#include <gtest/gtest.h>

using namespace rz;

namespace {

TEST(RichText, PlainTextOfADocument)
{
    const struct
    {
        const char *name;
        QString rtf;
        QString plain;
    } cases[] = {
        {"notRichText", QStringLiteral("Texte simple {avec} \\par"), QStringLiteral("Texte simple {avec} \\par")},
        {"paragraphsAndTables",
         QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl ;\\red255\\green0\\blue0;}\n"
                        "\\viewkind4\\uc1\\pard\\f0\\fs20 Premi\\'e8re ligne\\par\n\\cf1 Seconde\\tab ligne\\par\n}"),
         QStringLiteral("Première ligne\nSeconde\tligne\n")},
        {"hiddenGroupsAndEscapes",
         QStringLiteral("{\\rtf1{\\*\\generator Msftedit 5.41;}{\\info{\\title x}}a\\{b\\}c\\\\d}"),
         QStringLiteral("a{b}c\\d")},
        {"unicodeWithReplacement", QStringLiteral("{\\rtf1\\uc1 Prix 10\\u8364?\\par}"), QStringLiteral("Prix 10€\n")},
        {"negativeUnicode", QStringLiteral("{\\rtf1 \\u-4064?}"), QString(QChar(0xF020))},
        {"controlWordEndsAtItsSpace", QStringLiteral("{\\rtf1\\b gras\\b0  normal}"), QStringLiteral("gras normal")},
        {"pictureLeftOut", QStringLiteral("{\\rtf1 avant{\\pict\\wmetafile8 0102ff}apr\\'e8s}"),
         QStringLiteral("avantaprès")},
        // Control characters other than tab and line feed, and the stand-in
        // of an object, are no text, however they are written.
        {"controlCharactersDropped",
         QStringLiteral("{\\rtf1 a\\u0?b\\'00c\\'01d\\u1?e\\u13?f\\u127?g\\u144?h\\u9?i\\u10?j\x02\x1f}"),
         QStringLiteral("abcdefgh\ti\nj")},
        {"objectReplacementDropped", QStringLiteral("{\\rtf1 a\\u-4?b\\u65532?c}"), QStringLiteral("abc")},
        {"unicodeOutOfRangeDropped",
         QStringLiteral("{\\rtf1 a\\u65536?b\\u-32769?c\\u70000?d\\u99999999999?e\\u-99999999999?f}"),
         QStringLiteral("abcdef")},
        {"unicodeAtItsBounds", QStringLiteral("{\\rtf1 \\u-32768?\\u65533?\\u32767?}"),
         QString(QChar(0x8000)) + QChar(0xFFFD) + QChar(0x7FFF)},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(richTextToPlain(c.rtf), c.plain) << c.name;
        EXPECT_EQ(isRichText(c.rtf), std::string(c.name) != "notRichText") << c.name;
    }
}

} // namespace
