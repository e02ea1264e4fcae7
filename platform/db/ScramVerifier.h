#pragma once

#include <QtCore/QString>

namespace rz {

/// The SCRAM-SHA-256 verifier of a password, in the form PostgreSQL stores
/// (RFC 5802, RFC 7677): "SCRAM-SHA-256$<iterations>:<salt>$<StoredKey>:<ServerKey>",
/// each part in base64. Given to the server in place of the password, it
/// lets the server check the password without ever receiving it: no
/// password is sent in a statement nor written in the server's log.
class ScramVerifier
{
public:
    static constexpr int DefaultIterations = 4096; ///< the server's own default

    /// The verifier of \a password with a fresh random salt.
    static QString make(const QString &password, int iterations = DefaultIterations);
    /// The verifier with a given salt (tests compare it with the server's).
    static QString make(const QString &password, const QByteArray &salt, int iterations);
    /// True when \a text has the verifier's form and nothing else: what may
    /// be written between quotes in a statement.
    static bool isWellFormed(const QString &text);

    /// The password as PostgreSQL prepares it before hashing (SASLprep,
    /// RFC 4013, as the server and libpq apply it): ASCII as it is;
    /// otherwise spaces mapped, invisible characters dropped and NFKC
    /// normalised, and the password as typed when the result holds a
    /// character that SASLprep prohibits.
    static QByteArray prepared(const QString &password);
};

} // namespace rz
