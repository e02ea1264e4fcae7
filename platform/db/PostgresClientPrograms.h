#pragma once

#include <QtCore/QProcessEnvironment>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

namespace rz {

class Connection;

/// PostgreSQL's client programs pg_dump and pg_restore of one major version
/// of the server (an archive is read only by a pg_restore at least as recent
/// as the pg_dump that wrote it, and pg_dump refuses a newer server), and the
/// way the program starts them.
///
/// They are looked for in the folder that a setting names, then in the
/// PATH, then in the distribution's folders per version
/// (/usr/lib/postgresql/<major>/bin); a candidate counts only when its
/// "--version" tells that major version.
///
/// A program is started without a shell, each of its arguments separate;
/// the password never goes on its command line nor in a log: it reaches the
/// program through a password file that only this user may read (PGPASSFILE),
/// created for the run and removed after it.
class PostgresClientPrograms
{
public:
    /// What a run starts: the observers see it (tests check that no
    /// password is in it).
    struct Start
    {
        QString program;
        QStringList arguments;
        QProcessEnvironment environment;
    };
    using Observer = std::function<void(const Start &)>;

    /// The programs of \a major, looked for in \a folder (empty: none), the
    /// PATH and the distribution's folders.
    static PostgresClientPrograms find(int major, const QString &folder);

    bool found() const { return m_missing.isEmpty(); }
    /// Why the programs are not there, in French; empty when they are.
    const QString &missingReason() const { return m_missing; }
    const QString &pgDump() const { return m_pgDump; }
    const QString &pgRestore() const { return m_pgRestore; }

    /// The connection arguments for the server of \a connection as its login
    /// ("--host", "--port", "--username", each followed by its value), and
    /// "--no-password": a program that the password file does not satisfy
    /// fails rather than asking.
    static QStringList connectionArguments(const Connection &connection);

    /// Runs \a program with \a arguments, the password of \a connection in a
    /// password file. Raises DbError with the program's own error text when
    /// it cannot start, fails or ends with a status other than 0. The
    /// program may run long: the caller's window is not repainted meanwhile
    /// beyond what the waiting allows.
    static void run(const QString &program, const QStringList &arguments, const Connection &connection);

    /// Sees every start from now on (null: none). For tests.
    static void setObserver(Observer observer);

private:
    QString m_pgDump;
    QString m_pgRestore;
    QString m_missing;
};

} // namespace rz
