#include "platform/ui/RichTextDocument.h"

#include "platform/core/RichText.h"
#include "platform/core/RtfReader.h"
#include "platform/core/Windows1252.h"

#include <QtCore/QHash>
#include <QtGui/QColor>
#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>

#include <algorithm>
#include <cmath>
#include <vector>

namespace rz {

namespace {

// ---------------------------------------------------------------- reading

/// Character properties of a group.
struct CharState
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int font = -1;      // index in the font table, -1: the document's
    int halfPoints = 0; // 0: the document's size
    int color = 0;      // index in the colour table, 0: automatic
    bool operator==(const CharState &) const = default;
};

enum class Destination { Text, Hidden, FontTable, ColorTable };

class RtfDocumentReader : public RtfReader
{
public:
    RtfDocumentReader(const QString &text, QTextDocument &document)
        : RtfReader(text), m_document(document), m_cursor(&document)
    {
    }

    void read()
    {
        m_document.clear();
        m_cursor = QTextCursor(&m_document);
        m_cursor.beginEditBlock();
        readAll();
        flushRun();
        if (!m_pendingParagraph) // a last paragraph without its mark
            applyAlignment();
        m_cursor.endEditBlock();
    }

protected:
    void character(QChar c) override
    {
        switch (m_group.destination) {
        case Destination::Text:
            text(c);
            break;
        case Destination::FontTable:
            if (c == u';')
                flushFontName();
            else
                m_fontName.append(c);
            break;
        case Destination::ColorTable:
            if (c == u';') {
                m_colors.append(m_colorSet ? QColor(m_red, m_green, m_blue) : QColor());
                m_red = m_green = m_blue = 0;
                m_colorSet = false;
            }
            break;
        case Destination::Hidden:
            break;
        }
    }

    /// Ends the paragraph: its properties are those in force at its mark.
    void paragraph() override
    {
        if (m_group.destination != Destination::Text)
            return;
        openPendingBlock();
        flushRun();
        applyAlignment();
        m_pendingParagraph = true;
    }

    void lineBreak() override { character(QChar::LineSeparator); }

    void destination(const QString &word) override
    {
        if (word == u"fonttbl")
            m_group.destination = Destination::FontTable;
        else if (word == u"colortbl")
            m_group.destination = Destination::ColorTable;
        else if (word == u"*" || isHiddenDestination(word))
            m_group.destination = Destination::Hidden;
    }

    void groupOpened() override { m_stack.push_back(m_group); }

    void groupClosed() override
    {
        flushFontName();
        if (!m_stack.empty()) {
            m_group = m_stack.back();
            m_stack.pop_back();
        }
    }

    /// What a control word of the text or of a table does.
    void controlWord(const QString &word, bool hasParam, int param) override
    {
        CharState &s = m_group.chars;
        const bool on = !hasParam || param != 0;
        if (m_group.destination == Destination::FontTable) {
            if (word == u"f" && hasParam) {
                flushFontName();
                m_fontNumber = param;
            }
            return;
        }
        if (m_group.destination == Destination::ColorTable) {
            int *component = word == u"red"     ? &m_red
                             : word == u"green" ? &m_green
                             : word == u"blue"  ? &m_blue
                                                : nullptr;
            if (component) {
                *component = std::clamp(param, 0, 255);
                m_colorSet = true;
            }
            return;
        }
        if (word == u"b")
            s.bold = on;
        else if (word == u"i")
            s.italic = on;
        else if (word == u"ul")
            s.underline = on;
        else if (word == u"ulnone")
            s.underline = false;
        else if (word == u"strike")
            s.strike = on;
        else if (word == u"f" && hasParam)
            s.font = param;
        else if (word == u"fs" && hasParam)
            s.halfPoints = std::clamp(param, 0, 3276);
        else if (word == u"cf" && hasParam)
            s.color = std::max(0, param);
        else if (word == u"plain")
            s = CharState{};
        else if (word == u"pard")
            setAlignment(Qt::AlignLeft);
        else if (word == u"ql")
            setAlignment(Qt::AlignLeft);
        else if (word == u"qc")
            setAlignment(Qt::AlignHCenter);
        else if (word == u"qr")
            setAlignment(Qt::AlignRight);
        else if (word == u"qj")
            setAlignment(Qt::AlignJustify);
    }

private:
    struct Group
    {
        CharState chars;
        Destination destination = Destination::Text;
    };

    /// The paragraph mark of the last paragraph ends the document: the next
    /// block opens only once something follows the mark.
    void openPendingBlock()
    {
        if (!m_pendingParagraph)
            return;
        flushRun();
        m_cursor.insertBlock();
        m_pendingParagraph = false;
    }

    void text(QChar c)
    {
        openPendingBlock();
        if (!m_run.isEmpty() && !(m_runState == m_group.chars))
            flushRun();
        if (m_run.isEmpty())
            m_runState = m_group.chars;
        m_run.append(c);
    }

    void flushRun()
    {
        if (m_run.isEmpty())
            return;
        m_cursor.insertText(m_run, format(m_runState));
        m_run.clear();
    }

    QTextCharFormat format(const CharState &s) const
    {
        QTextCharFormat f;
        f.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(s.italic);
        f.setFontUnderline(s.underline);
        f.setFontStrikeOut(s.strike);
        if (s.font >= 0 && m_fonts.contains(s.font))
            f.setFontFamilies(QStringList{m_fonts.value(s.font)});
        if (s.halfPoints > 0)
            f.setFontPointSize(s.halfPoints / 2.0);
        if (s.color > 0 && s.color < m_colors.size() && m_colors[s.color].isValid())
            f.setForeground(m_colors[s.color]);
        return f;
    }

    void applyAlignment()
    {
        QTextBlockFormat block = m_cursor.blockFormat();
        block.setAlignment(m_alignment);
        m_cursor.setBlockFormat(block);
    }

    void flushFontName()
    {
        if (m_group.destination != Destination::FontTable)
            return;
        const QString name = m_fontName.trimmed();
        if (m_fontNumber >= 0 && !name.isEmpty())
            m_fonts.insert(m_fontNumber, name);
        m_fontName.clear();
    }

    void setAlignment(Qt::Alignment alignment)
    {
        if (m_group.destination == Destination::Text)
            m_alignment = alignment;
    }

    QTextDocument &m_document;
    QTextCursor m_cursor;
    std::vector<Group> m_stack;
    Group m_group;
    QString m_run;
    CharState m_runState;
    QHash<int, QString> m_fonts;
    QList<QColor> m_colors;
    QString m_fontName;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    int m_fontNumber = -1;
    int m_red = 0, m_green = 0, m_blue = 0;
    bool m_colorSet = false;
    bool m_pendingParagraph = false;
};

// ---------------------------------------------------------------- writing

QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += u'\\';
            out += c;
        } else if (u == u'\t') {
            out += QStringLiteral("\\tab ");
        } else if (c == QChar::LineSeparator || u == u'\n') {
            out += QStringLiteral("\\line ");
        } else if (!RtfReader::keeps(c)) {
            // pictures and other objects, control characters: not read back
        } else if (u < 0x80) {
            out += c;
        } else {
            // Only a byte that reads back as the same character stands for it.
            const QByteArray ansi = toWindows1252(QString(c));
            if (ansi.size() == 1 && fromWindows1252(ansi) == QString(c)) {
                out += QStringLiteral("\\'%1").arg(uchar(ansi[0]), 2, 16, QLatin1Char('0'));
            } else {
                // \uN takes a signed 16-bit number, then the stand-in for readers without Unicode.
                out += QStringLiteral("\\u%1?").arg(int(qint16(u)));
            }
        }
    }
    return out;
}

QString familyOf(const QTextCharFormat &format, const QTextDocument &document)
{
    const QStringList families = format.fontFamilies().toStringList();
    if (!families.isEmpty() && !families.first().isEmpty())
        return families.first();
    return document.defaultFont().family();
}

} // namespace

void readRichText(const QString &text, QTextDocument &document)
{
    if (!isRichText(text)) {
        document.setPlainText(text);
        return;
    }
    RtfDocumentReader(text, document).read();
}

QString writeRichText(const QTextDocument &document)
{
    if (document.isEmpty())
        return {};

    // Tables of the fonts and colours the text uses, in order of first use.
    QStringList fonts{document.defaultFont().family()};
    QList<QColor> colors;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            const QString family = familyOf(f, document);
            if (!fonts.contains(family))
                fonts << family;
            if (f.hasProperty(QTextFormat::ForegroundBrush)) {
                const QColor c = f.foreground().color();
                if (c.isValid() && !colors.contains(c))
                    colors << c;
            }
        }
    }

    QString out = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl");
    for (int i = 0; i < fonts.size(); ++i)
        out += QStringLiteral("{\\f%1\\fnil %2;}").arg(i).arg(escaped(fonts[i]));
    out += u'}';
    if (!colors.isEmpty()) {
        out += QStringLiteral("{\\colortbl ;");
        for (const QColor &c : std::as_const(colors))
            out += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(c.red()).arg(c.green()).arg(c.blue());
        out += u'}';
    }
    out += QStringLiteral("\n\\viewkind4\\uc1");

    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        out += QStringLiteral("\\pard");
        const Qt::Alignment align = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        if (align & Qt::AlignHCenter)
            out += QStringLiteral("\\qc");
        else if (align & Qt::AlignRight)
            out += QStringLiteral("\\qr");
        else if (align & Qt::AlignJustify)
            out += QStringLiteral("\\qj");
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat f = fragment.charFormat();
            out += QStringLiteral("{\\f%1").arg(fonts.indexOf(familyOf(f, document)));
            const double points = f.fontPointSize();
            if (points > 0)
                out += QStringLiteral("\\fs%1").arg(int(std::lround(points * 2)));
            if (f.fontWeight() >= QFont::Bold)
                out += QStringLiteral("\\b");
            if (f.fontItalic())
                out += QStringLiteral("\\i");
            if (f.fontUnderline())
                out += QStringLiteral("\\ul");
            if (f.fontStrikeOut())
                out += QStringLiteral("\\strike");
            if (f.hasProperty(QTextFormat::ForegroundBrush)) {
                const int index = colors.indexOf(f.foreground().color());
                if (index >= 0)
                    out += QStringLiteral("\\cf%1").arg(index + 1);
            }
            out += u' ';
            out += escaped(fragment.text());
            out += u'}';
        }
        out += QStringLiteral("\\par\n");
    }
    out += u'}';
    return out;
}

} // namespace rz
