#include "platform/db/ScramVerifier.h"

#include "platform/core/Pbkdf2.h"
#include "platform/db/PasswordHash.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QList>
#include <QtCore/QMessageAuthenticationCode>
#include <QtCore/QRegularExpression>

#include <algorithm>
#include <utility>

namespace rz {

namespace {

constexpr int SaltBytes = 16;

using Range = std::pair<char32_t, char32_t>;

bool inRanges(char32_t c, std::initializer_list<Range> ranges)
{
    return std::any_of(ranges.begin(), ranges.end(), [c](const Range &r) { return c >= r.first && c <= r.second; });
}

// RFC 3454 C.1.2: non-ASCII spaces, mapped to a space.
bool isNonAsciiSpace(char32_t c)
{
    return inRanges(
        c,
        {{0x00A0, 0x00A0}, {0x1680, 0x1680}, {0x2000, 0x200B}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000}});
}

// RFC 3454 B.1: commonly mapped to nothing.
bool isMappedToNothing(char32_t c)
{
    return inRanges(c, {{0x00AD, 0x00AD},
                        {0x034F, 0x034F},
                        {0x1806, 0x1806},
                        {0x180B, 0x180D},
                        {0x200B, 0x200D},
                        {0x2060, 0x2060},
                        {0xFE00, 0xFE0F},
                        {0xFEFF, 0xFEFF}});
}

// RFC 4013 section 2.3 (tables C.1.2 to C.9) and unassigned code points
// (Unicode 3.2, the version of stringprep).
bool isProhibited(char32_t c)
{
    if (isNonAsciiSpace(c))
        return true;
    const QChar::Category category = QChar::category(c);
    if (category == QChar::Other_Control || category == QChar::Other_PrivateUse || category == QChar::Other_Surrogate ||
        QChar::isNonCharacter(c))
        return true;
    const QChar::UnicodeVersion version = QChar::unicodeVersion(c);
    if (version == QChar::Unicode_Unassigned || version > QChar::Unicode_3_2)
        return true;
    return inRanges(c, {{0x06DD, 0x06DD}, // C.2.2 non-ASCII controls that are not Cc
                        {0x070F, 0x070F},
                        {0x180E, 0x180E},
                        {0x200C, 0x200D},
                        {0x2028, 0x2029},
                        {0x2060, 0x2063},
                        {0x206A, 0x206F},
                        {0xFEFF, 0xFEFF},
                        {0xFFF9, 0xFFFD},   // C.2.2 and C.6
                        {0x1D173, 0x1D17A}, // C.2.2
                        {0x2FF0, 0x2FFB},   // C.7
                        {0x0340, 0x0341},   // C.8
                        {0x200E, 0x200F},
                        {0x202A, 0x202E},
                        {0xE0001, 0xE0001}, // C.9
                        {0xE0020, 0xE007F}});
}

bool isRandAL(char32_t c)
{
    const QChar::Direction d = QChar::direction(c);
    return d == QChar::DirR || d == QChar::DirAL;
}

QByteArray hmac(const QByteArray &key, const QByteArray &message)
{
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
}

} // namespace

QByteArray ScramVerifier::prepared(const QString &password)
{
    const QByteArray typed = password.toUtf8();
    if (std::all_of(typed.cbegin(), typed.cend(), [](char c) { return uchar(c) < 0x80; }))
        return typed;
    // 1. Mapping.
    QList<uint> mapped;
    for (const uint c : password.toUcs4()) {
        if (isNonAsciiSpace(c))
            mapped.append(0x20);
        else if (!isMappedToNothing(c))
            mapped.append(c);
    }
    // 2. Normalisation.
    const QString normalised = QString::fromUcs4(reinterpret_cast<const char32_t *>(mapped.constData()), mapped.size())
                                   .normalized(QString::NormalizationForm_KC);
    const QList<uint> chars = normalised.toUcs4();
    // 3. Prohibited output, and 4. bidirectional text: a password that
    // breaks them is hashed as typed, as the server does.
    if (std::any_of(chars.cbegin(), chars.cend(), [](uint c) { return isProhibited(c); }))
        return typed;
    if (std::any_of(chars.cbegin(), chars.cend(), [](uint c) { return isRandAL(c); })) {
        const bool anyL =
            std::any_of(chars.cbegin(), chars.cend(), [](uint c) { return QChar::direction(c) == QChar::DirL; });
        if (anyL || !isRandAL(chars.constFirst()) || !isRandAL(chars.constLast()))
            return typed;
    }
    return normalised.toUtf8();
}

QString ScramVerifier::make(const QString &password, int iterations)
{
    return make(password, PasswordHash::randomSalt(SaltBytes), iterations);
}

QString ScramVerifier::make(const QString &password, const QByteArray &salt, int iterations)
{
    const QByteArray salted = pbkdf2Sha256(prepared(password), salt, iterations, 32);
    const QByteArray clientKey = hmac(salted, QByteArrayLiteral("Client Key"));
    const QByteArray storedKey = QCryptographicHash::hash(clientKey, QCryptographicHash::Sha256);
    const QByteArray serverKey = hmac(salted, QByteArrayLiteral("Server Key"));
    return QStringLiteral("SCRAM-SHA-256$%1:%2$%3:%4")
        .arg(QString::number(iterations), QString::fromLatin1(salt.toBase64()),
             QString::fromLatin1(storedKey.toBase64()), QString::fromLatin1(serverKey.toBase64()));
}

bool ScramVerifier::isWellFormed(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral("^SCRAM-SHA-256\\$[0-9]{1,9}:[A-Za-z0-9+/]+=*\\$[A-Za-z0-9+/]+=*:[A-Za-z0-9+/]+=*$"));
    return form.match(text).hasMatch();
}

} // namespace rz
