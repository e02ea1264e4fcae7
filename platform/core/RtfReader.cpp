#include "platform/core/RtfReader.h"

#include "platform/core/Windows1252.h"

#include <QtCore/QSet>

#include <algorithm>

namespace rz {

namespace {

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

/// The character a control word stands for; a null character for any other word.
QChar specialCharacter(const QString &word)
{
    if (word == u"tab" || word == u"cell")
        return u'\t';
    if (word == u"emdash")
        return QChar(0x2014);
    if (word == u"endash")
        return QChar(0x2013);
    if (word == u"bullet")
        return QChar(0x2022);
    if (word == u"lquote")
        return QChar(0x2018);
    if (word == u"rquote")
        return QChar(0x2019);
    if (word == u"ldblquote")
        return QChar(0x201C);
    if (word == u"rdblquote")
        return QChar(0x201D);
    return {};
}

} // namespace

bool RtfReader::isHiddenDestination(const QString &word)
{
    static const QSet<QString> names = {
        QStringLiteral("stylesheet"),   QStringLiteral("info"),
        QStringLiteral("pict"),         QStringLiteral("object"),
        QStringLiteral("header"),       QStringLiteral("headerl"),
        QStringLiteral("headerr"),      QStringLiteral("headerf"),
        QStringLiteral("footer"),       QStringLiteral("footerl"),
        QStringLiteral("footerr"),      QStringLiteral("footerf"),
        QStringLiteral("listtable"),    QStringLiteral("listoverridetable"),
        QStringLiteral("rsidtbl"),      QStringLiteral("generator"),
        QStringLiteral("themedata"),    QStringLiteral("colorschememapping"),
        QStringLiteral("latentstyles"), QStringLiteral("datastore"),
        QStringLiteral("xmlnstbl"),     QStringLiteral("fldinst"),
        QStringLiteral("pntext"),       QStringLiteral("pntxta"),
        QStringLiteral("pntxtb"),       QStringLiteral("revtbl"),
        QStringLiteral("filetbl"),      QStringLiteral("nonshppict"),
        QStringLiteral("bkmkstart"),    QStringLiteral("bkmkend"),
    };
    return names.contains(word);
}

void RtfReader::readAll()
{
    const qsizetype n = m_text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = m_text[i];
        if (c == u'{') {
            m_unicodeSkips.push_back(m_unicodeSkip);
            m_groupStart = true;
            m_skipChars = 0;
            groupOpened();
            ++i;
        } else if (c == u'}') {
            groupClosed();
            if (!m_unicodeSkips.empty()) {
                m_unicodeSkip = m_unicodeSkips.back();
                m_unicodeSkips.pop_back();
            }
            m_groupStart = false;
            m_skipChars = 0;
            ++i;
        } else if (c == u'\\') {
            i = control(i);
        } else {
            if (c != u'\r' && c != u'\n') { // line ends of the source are not text
                m_groupStart = false;
                put(c);
            }
            ++i;
        }
    }
}

void RtfReader::put(QChar c)
{
    if (m_skipChars > 0) {
        --m_skipChars;
        return;
    }
    if (keeps(c))
        character(c);
}

void RtfReader::mark(bool line)
{
    // A mark among the replacement characters of "\uN" is one of them.
    if (m_skipChars > 0) {
        --m_skipChars;
        return;
    }
    if (line)
        lineBreak();
    else
        paragraph();
}

qsizetype RtfReader::control(qsizetype i)
{
    const qsizetype n = m_text.size();
    if (i + 1 >= n)
        return n;
    const QChar d = m_text[i + 1];
    if (!isAsciiLetter(d))
        return symbol(i, d);

    qsizetype j = i + 1;
    while (j < n && isAsciiLetter(m_text[j]))
        ++j;
    const QString word = m_text.mid(i + 1, j - i - 1);
    int param = 0;
    bool hasParam = false;
    qsizetype k = j;
    if (k < n && m_text[k] == u'-')
        ++k;
    const qsizetype digits = k;
    while (k < n && isAsciiDigit(m_text[k]))
        ++k;
    bool paramFits = false; // within an int
    if (k > digits) {
        hasParam = true;
        param = QStringView(m_text).mid(j, k - j).toInt(&paramFits);
        j = k;
    }
    if (j < n && m_text[j] == u' ')
        ++j; // the space that ends a control word is not text

    if (m_groupStart)
        destination(word);
    m_groupStart = false;
    if (word == u"par" || word == u"sect" || word == u"page" || word == u"row")
        mark(false);
    else if (word == u"line")
        mark(true);
    else if (const QChar special = specialCharacter(word); !special.isNull())
        put(special);
    else if (word == u"uc" && hasParam)
        m_unicodeSkip = std::max(0, param);
    else if (word == u"u" && hasParam) {
        // A signed 16-bit number as most writers give it, or an unsigned one;
        // any other stands for no character.
        if (paramFits && param >= -32768 && param <= 65535)
            put(QChar(char16_t(param < 0 ? param + 65536 : param)));
        m_skipChars = m_unicodeSkip;
    } else
        controlWord(word, hasParam, param);
    return j;
}

qsizetype RtfReader::symbol(qsizetype i, QChar d)
{
    if (d == u'*') { // an optional destination: hidden unless understood
        if (m_groupStart)
            destination(QStringLiteral("*"));
        return i + 2;
    }
    m_groupStart = false;
    switch (d.unicode()) {
    case u'\'': {
        bool ok = false;
        const int byte = m_text.mid(i + 2, 2).toInt(&ok, 16);
        if (ok) {
            const QString decoded = fromWindows1252(QByteArray(1, char(byte)));
            put(decoded.isEmpty() ? QChar(u'?') : decoded[0]);
        }
        return i + 4;
    }
    case u'\\':
    case u'{':
    case u'}':
        put(d);
        break;
    case u'~':
        put(QChar(0x00A0));
        break;
    case u'_':
        put(u'-');
        break;
    case u'\n':
    case u'\r':
        mark(false); // a backslash before a line end is a paragraph
        break;
    default:
        break; // \- (optional hyphen) and other symbols show nothing
    }
    return i + 2;
}

} // namespace rz
