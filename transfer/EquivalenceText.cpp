/*
 * Turns the bytes of an equivalence file into its lines. The encoding is picked first, and then
 * the text is split on any of the three line ends, with blank lines in the middle kept.
 */
#include "transfer/EquivalenceText.h"

#include "platform/core/Windows1252.h"

#include <QtCore/QFile>
#include <QtCore/QStringDecoder>

namespace rz {

namespace {

// Each byte-order mark is dropped before decoding. Only bytes that fail as UTF-8 fall back to
// Windows-1252, so a plain-ASCII file decodes the same either way.
QString decode(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder decoder(QStringDecoder::Utf16LE);
        return decoder(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(QStringDecoder::Utf16BE);
        return decoder(bytes.mid(2));
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return fromWindows1252(bytes);
}

} // namespace

QStringList equivalenceTextLines(const QByteArray &bytes)
{
    const QString text = decode(bytes);
    QStringList lines;
    qsizetype start = 0;
    // For example "a\r\nb\rc\n" gives "a", "b", "c". The CR LF pair counts once, and the final
    // terminator opens no empty last line.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // Text after the last line end, with no terminator of its own, is still a line.
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

bool readEquivalenceFile(const QString &path, QStringList &lines)
{
    // Cleared first, so a failed open leaves the caller no lines from an earlier read.
    lines.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    lines = equivalenceTextLines(file.readAll());
    return true;
}

} // namespace rz
