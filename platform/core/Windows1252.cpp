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
    return encoder.encode(text);
}

} // namespace rz
