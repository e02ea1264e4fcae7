// The rich text of the memo fields: what the editors write reads back the
// same, and a note written by a word processor reads with its formats.
#include "platform/core/RichText.h"
#include "platform/ui/RichTextDocument.h"

#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>

#include <gtest/gtest.h>

using namespace rz;

namespace {

/// One run of text with the formats the memo keeps.
struct TextRun
{
    QString text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    // An invalid color means the run sets no foreground.
    QColor color;
    // Zero means the run sets no point size.
    double points = 0;
    // Defaulted equality lets whole documents be compared as lists of blocks of runs.
    bool operator==(const TextRun &) const = default;
};

// Lets gtest print a run readably when a comparison fails.
void PrintTo(const TextRun &r, std::ostream *os)
{
    *os << '"' << r.text.toStdString() << '"' << (r.bold ? " b" : "") << (r.italic ? " i" : "")
        << (r.underline ? " u" : "") << (r.strike ? " s" : "") << " " << r.color.name().toStdString() << " "
        << r.points;
}

// Reads each block's fragments with their formats. Qt merges adjacent text of equal format into
// one fragment, so each run is a longest stretch of one format. An empty paragraph still gives an
// empty list.
QList<QList<TextRun>> runsOf(const QTextDocument &document)
{
    QList<QList<TextRun>> blocks;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QList<TextRun> runs;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            runs << TextRun{
                it.fragment().text(), f.fontWeight() >= QFont::Bold,
                f.fontItalic(),       f.fontUnderline(),
                f.fontStrikeOut(),    f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color() : QColor(),
                f.fontPointSize()};
        }
        blocks << runs;
    }
    return blocks;
}

void add(QTextCursor &cursor, const TextRun &run)
{
    QTextCharFormat f;
    // The four flags are always written, while color and size are written only when set, mirroring
    // how runsOf reads them back.
    f.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(run.italic);
    f.setFontUnderline(run.underline);
    f.setFontStrikeOut(run.strike);
    if (run.color.isValid())
        f.setForeground(run.color);
    if (run.points > 0)
        f.setFontPointSize(run.points);
    cursor.insertText(run.text, f);
}

TEST(RichTextDocument, WhatTheEditorWritesReadsBackTheSame)
{
    // A bold 14-point title, a block of two runs holding a tab and a line break inside a
    // paragraph, text with non-ASCII characters and RTF's special backslash and braces, an empty
    // block, and a last one.
    const QList<QList<TextRun>> blocks{
        {TextRun{QStringLiteral("Titre"), true, false, false, false, {}, 14}},
        {TextRun{QStringLiteral("Prix : 12 € – été"), false, true, false, false, QColor(200, 0, 0), 0},
         TextRun{QStringLiteral("\tsuite") + QChar(QChar::LineSeparator) + QStringLiteral("ligne"),
                 false,
                 false,
                 true,
                 false,
                 {},
                 0}},
        {TextRun{QStringLiteral("Œuvre \\ {accolades} ŝ → 漢"), false, false, false, true, {}, 0}},
        {},
        {TextRun{QStringLiteral("fin"), false, false, false, false, {}, 0}},
    };
    QTextDocument written;
    QTextCursor cursor(&written);
    for (qsizetype b = 0; b < blocks.size(); ++b) {
        // Every block after the first begins with insertBlock, so the document has exactly as many
        // blocks as the list.
        if (b > 0)
            cursor.insertBlock();
        for (const TextRun &run : blocks[b])
            add(cursor, run);
    }
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    // Only the first block is centred, so the second block must read back left-aligned.
    QTextCursor(written.begin()).setBlockFormat(centred);

    const QString rtf = writeRichText(written);
    EXPECT_TRUE(isRichText(rtf));
    // Every written character must be below 0x80, so all the rest has to be escaped.
    for (const QChar c : rtf)
        ASSERT_LT(c.unicode(), 0x80) << "an RTF text is plain ASCII: " << rtf.toStdString();

    QTextDocument read;
    readRichText(rtf, read);
    EXPECT_EQ(runsOf(read), blocks) << rtf.toStdString();
    // The lists show the same words: a line break as a line end, and the
    // end of the last paragraph too.
    EXPECT_EQ(richTextToPlain(rtf).toStdString(),
              (read.toPlainText().replace(QChar(QChar::LineSeparator), u'\n') + u'\n').toStdString());
    EXPECT_EQ(read.begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(read.begin().next().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
}

TEST(RichTextDocument, ANoteOfAWordProcessorReadsWithItsFormats)
{
    const QString rtf =
        QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1036{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
                       "{\\f1\\fnil\\fcharset2 Symbol;}}\r\n{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
                       "{\\*\\generator Msftedit 5.41.15.1515;}\\viewkind4\\uc1\\pard\\f0\\fs20 Ligne \\b gras\\b0  et "
                       "\\cf1 rouge\\cf0\\par\r\n\\pard\\qc Centr\\'e9 \\u8364?\\par\r\n}\r\n");
    QTextDocument read;
    readRichText(rtf, read);
    EXPECT_EQ(read.toPlainText(), QStringLiteral("Ligne gras et rouge\nCentré €"));
    // \fs20 reads as 10 points on every run, and colour 1 of the table turns red only the word
    // between \cf1 and \cf0.
    const QList<QList<TextRun>> expected{
        {TextRun{QStringLiteral("Ligne "), false, false, false, false, {}, 10},
         TextRun{QStringLiteral("gras"), true, false, false, false, {}, 10},
         TextRun{QStringLiteral(" et "), false, false, false, false, {}, 10},
         TextRun{QStringLiteral("rouge"), false, false, false, false, QColor(255, 0, 0), 10}},
        {TextRun{QStringLiteral("Centré €"), false, false, false, false, {}, 10}},
    };
    EXPECT_EQ(runsOf(read), expected);
    EXPECT_EQ(read.begin().next().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // The block's own character format names no font family. The Arial of font 0 is carried by the
    // text, read through a cursor placed after the first character.
    EXPECT_EQ(read.begin().charFormat().fontFamilies().toStringList().value(0), QString());
    QTextCursor c(read.begin());
    c.movePosition(QTextCursor::NextCharacter);
    EXPECT_EQ(c.charFormat().fontFamilies().toStringList().value(0), QStringLiteral("Arial"));
}

TEST(RichTextDocument, ControlCharactersAndObjectsAreNeitherReadNorWritten)
{
    // A stored note: what reads from it is what an edit then saves, so the
    // note does not change by being opened and saved.
    const QString stored = QStringLiteral("{\\rtf1\\uc1 a\\u0?b\\u-4?c\\'01d\\u65536?e\\u13?f\\tab g}");
    QTextDocument read;
    readRichText(stored, read);
    EXPECT_EQ(read.toPlainText(), QStringLiteral("abcdef\tg"));
    const QString saved = writeRichText(read);
    QTextDocument reread;
    readRichText(saved, reread);
    // Saving and rereading gives the same runs and then the same RTF, so opening and saving leave
    // the note as it was.
    EXPECT_EQ(runsOf(reread), runsOf(read)) << saved.toStdString();
    EXPECT_EQ(writeRichText(reread), saved);

    // Typed or pasted into an editor: the note keeps none of them, and its
    // RTF text holds no control character but the line ends between words.
    QTextDocument typed;
    QTextCursor(&typed).insertText(QStringLiteral("x") + QChar(0) + QStringLiteral("y\x01z") + QChar(0x1B) +
                                   QChar(QChar::ObjectReplacementCharacter) + QStringLiteral("\x7f\tw") + QChar(0x85));
    const QString written = writeRichText(typed);
    for (const QChar c : written)
        ASSERT_TRUE(c == u'\n' || (c.unicode() >= 0x20 && c.unicode() < 0x7F)) << written.toStdString();
    // read is reused here, so the check below also shows that reading replaces the earlier
    // content.
    readRichText(written, read);
    // The nul, the control characters, 0x7F, 0x85 and the object replacement character are all
    // dropped, while the tab stays.
    EXPECT_EQ(read.toPlainText(), QStringLiteral("xyz\tw"));
}

TEST(RichTextDocument, PlainAndEmptyNotes)
{
    QTextDocument read;
    // Text that does not begin as RTF is read as plain text, keeping its braces and its newline.
    readRichText(QStringLiteral("Une note {simple}\nsur deux lignes"), read);
    EXPECT_EQ(read.toPlainText(), QStringLiteral("Une note {simple}\nsur deux lignes"));

    // Reading an empty string into a document that held text leaves it empty.
    readRichText(QString(), read);
    EXPECT_TRUE(read.isEmpty());
    EXPECT_EQ(writeRichText(read), QString()); // nobody wrote anything: nothing is stored

    // Spaces before {\rtf are allowed, while the word alone, without the brace and backslash, is
    // not RTF.
    EXPECT_TRUE(isRichText(QStringLiteral("  {\\rtf1 x}")));
    EXPECT_FALSE(isRichText(QStringLiteral("rtf1")));
}

} // namespace
