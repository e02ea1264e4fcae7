#include "platform/db/PasswordHash.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QRandomGenerator>
#include <QtNetwork/QPasswordDigestor>

namespace rz {

namespace {

constexpr int KeyLength = 32;
constexpr int SaltLength = 16;

QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              KeyLength);
}

} // namespace

QByteArray PasswordHash::randomSalt(int bytes)
{
    QByteArray salt(bytes, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), bytes / 4);
    return salt;
}

PasswordHash PasswordHash::make(const QString &password, int iterations)
{
    PasswordHash result;
    result.salt = randomSalt(SaltLength);
    result.iterations = iterations;
    result.hash = derive(password, result.salt, iterations);
    return result;
}

bool PasswordHash::matches(const QString &password) const
{
    if (iterations <= 0 || salt.isEmpty() || hash.size() != KeyLength)
        return false;
    const QByteArray candidate = derive(password, salt, iterations);
    if (candidate.size() != KeyLength)
        return false;
    // Every byte is compared whatever the first difference: the time taken
    // tells nothing about how much of a guess was right.
    unsigned char difference = 0;
    for (int i = 0; i < KeyLength; ++i)
        difference |= static_cast<unsigned char>(candidate.at(i) ^ hash.at(i));
    return difference == 0;
}

} // namespace rz
