#include "platform/core/TextFile.h"

#include "platform/core/Windows1252.h"

#include <QtCore/QFile>
#include <QtCore/QStringDecoder>

namespace rz {

QString decodeTextBytes(const QByteArray &bytes, TextFallback fallback)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder decoder(QStringDecoder::Utf16LE);
        return decoder.decode(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(QStringDecoder::Utf16BE);
        return decoder.decode(bytes.mid(2));
    }
    if (fallback == TextFallback::Utf8)
        return QString::fromUtf8(bytes);
    if (fallback == TextFallback::Utf8OrWindows1252) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8.decode(bytes);
        if (!utf8.hasError())
            return text;
    }
    return fromWindows1252(bytes);
}

QStringList splitTextLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines << text.mid(start, i - start);
        if (c == u'\r' && i + 1 < size && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines << text.mid(start);
    return lines;
}

namespace {

template <typename Decode> bool readLines(const QString &path, QStringList &lines, Decode decode)
{
    lines.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    lines = splitTextLines(decode(file.readAll()));
    return true;
}

} // namespace

bool readTextFileLines(const QString &path, QStringList &lines, TextFallback fallback)
{
    return readLines(path, lines, [fallback](const QByteArray &bytes) { return decodeTextBytes(bytes, fallback); });
}

bool readTextFileLines(const QString &path, QStringList &lines, WrittenIn /* Windows1252, the only one */)
{
    return readLines(path, lines, [](const QByteArray &bytes) { return fromWindows1252(bytes); });
}

} // namespace rz
