#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace rz {

/// A salted PBKDF2 (HMAC-SHA-256) hash of a password, as the SQLite server's
/// catalogue keeps it: the password itself is never stored. The iteration
/// count is kept with each hash, so that a later program may raise it for new
/// passwords and still check the old ones.
struct PasswordHash
{
    static constexpr int DefaultIterations = 100000;

    QByteArray hash; ///< the derived key (32 bytes)
    QByteArray salt; ///< 16 random bytes
    int iterations = DefaultIterations;

    /// \a bytes random bytes from the system's source (a multiple of 4).
    static QByteArray randomSalt(int bytes);
    /// A new hash of \a password with a fresh random salt.
    static PasswordHash make(const QString &password, int iterations = DefaultIterations);
    /// True when \a password gives this hash (compared in constant time).
    bool matches(const QString &password) const;
};

} // namespace rz
