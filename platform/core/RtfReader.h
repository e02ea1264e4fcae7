#pragma once

#include <QtCore/QString>

#include <vector>

namespace rz {

/// Reads a rich-text document once from start to end and hands what it
/// finds to the class deriving from it: text characters, paragraph and line
/// marks, the control words it does not handle itself, and the groups'
/// boundaries. It handles the syntax the text readers share: groups, the
/// space ending a control word, "\'hh" read in Windows-1252, "\uN" with the
/// replacement characters that follow it skipped ("\ucN"), the escaped and
/// special symbols (non-breaking space, non-breaking hyphen, dashes, quotes,
/// bullet), and the destination word that starts a group.
///
/// Characters a memo does not keep are dropped as they are read, wherever
/// they come from ("\u0", "\'01", the source itself): control characters
/// other than tab and line feed, which a database text may refuse (NUL) and
/// an editor shows as nothing, and the object replacement character, which
/// stands for a picture a memo does not keep. So is a "\uN" outside a
/// signed or unsigned 16-bit number (its replacement characters still
/// skipped).
class RtfReader
{
public:
    explicit RtfReader(const QString &text) : m_text(text) {}
    virtual ~RtfReader() = default;
    RtfReader(const RtfReader &) = delete;
    RtfReader &operator=(const RtfReader &) = delete;

    /// Reads the whole text.
    void readAll();

    /// Whether a character is text a memo keeps. A writer of rich text
    /// drops what this refuses, so that what it writes reads back the same.
    static bool keeps(QChar c)
    {
        if (c == QChar::ObjectReplacementCharacter)
            return false;
        return c.category() != QChar::Other_Control || c == u'\t' || c == u'\n';
    }

protected:
    /// A character of the text (the replacement characters of "\uN" are
    /// never handed over).
    virtual void character(QChar c) = 0;
    /// "\par", "\sect", "\page", "\row" and a backslash before a line end.
    virtual void paragraph() = 0;
    /// "\line"; the default is a paragraph.
    virtual void lineBreak() { paragraph(); }
    /// The first control word of a group (\a word), or "*" for an optional
    /// destination: the deriving reader decides what the group holds.
    virtual void destination(const QString &word) = 0;
    /// A control word the reader does not handle itself (formatting, tables).
    virtual void controlWord(const QString &word, bool hasParam, int param)
    {
        (void)word;
        (void)hasParam;
        (void)param;
    }
    /// A group opens or closes (after the deriving reader's own state is kept).
    virtual void groupOpened() {}
    virtual void groupClosed() {}

    /// Whether replacement characters of a "\uN" are still being skipped.
    bool skipping() const { return m_skipChars > 0; }
    /// A destination whose group holds no text of the document (properties,
    /// pictures, headers, bookmarks...); the font and colour tables are not
    /// among them: a reader that does not read them hides them itself.
    static bool isHiddenDestination(const QString &word);

private:
    qsizetype control(qsizetype i);
    qsizetype symbol(qsizetype i, QChar d);
    void put(QChar c);
    void mark(bool line);

    const QString &m_text;
    std::vector<int> m_unicodeSkips; // per open group
    int m_unicodeSkip = 1;           // characters standing in for each \uN
    int m_skipChars = 0;
    bool m_groupStart = false;
};

} // namespace rz
