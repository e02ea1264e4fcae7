#include "platform/core/Windows1252.h"

#include "platform/core/Exception.h"

#include <QtCore/QStringDecoder>
#include <QtCore/QStringEncoder>

namespace rz {

namespace {

void requireCodec()
{
    if (!windows1252Available())
        throw Exception(QStringLiteral("Le jeu de caractères windows-1252 n'est pas disponible"));
}

} // namespace

bool windows1252Available()
{
    static const bool available = QStringDecoder("windows-1252").isValid() && QStringEncoder("windows-1252").isValid();
    return available;
}

QString fromWindows1252(const QByteArray &bytes)
{
    requireCodec();
    QStringDecoder decoder("windows-1252");
    return decoder.decode(bytes);
}

QByteArray toWindows1252(const QString &text)
{
    requireCodec();
    QStringEncoder encoder("windows-1252");
    QByteArray bytes = encoder.encode(text);
    if (!bytes.contains('\x1A'))
        return bytes;
    // The codec writes the control character SUB for a character it lacks:
    // "?" stands for it, as files of this code page say it.
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() == 0x1A) {
            out += '\x1A';
            continue;
        }
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += '?';
            ++i;
            continue;
        }
        QStringEncoder one("windows-1252");
        const QByteArray b = one.encode(QStringView(&c, 1));
        out += b.size() == 1 && b.at(0) != '\x1A' ? b : QByteArray("?");
    }
    return out;
}

} // namespace rz
