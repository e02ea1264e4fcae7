#pragma once

#include <QtCore/QString>

#include <memory>

class QLockFile;

namespace rz {

/// Who is connected to the databases of an SQLite server: one lock file per
/// open connection in the ".sessions" folder of the data directory, naming
/// the database, the process and the program. A lock file whose process is
/// gone (a program that crashed), or whose process id has come back to this
/// run, is stale: it is not counted and the count removes it. A lock of another machine is counted while its file
/// exists.
class SessionRegistry
{
public:
    explicit SessionRegistry(const QString &dataDirectory);

    /// Registers one session on \a database (compared without case); the
    /// session lasts as long as the returned lock. Raises DbError when the
    /// lock file cannot be written.
    std::unique_ptr<QLockFile> enter(const QString &database) const;
    /// Live sessions on \a database (compared without case).
    int count(const QString &database) const;
    /// Live sessions of the program whose file name is \a program (compared
    /// without case), on any database of the server.
    int countProgram(const QString &program) const;

    /// The folder of the lock files.
    const QString &folder() const { return m_folder; }
    /// Creates the sessions folder \a folder when it is missing, with the
    /// permissions of the data directory that holds it (whatever the umask):
    /// every account that may work in the data directory may register its
    /// sessions and announce its writes there. False when it cannot be made.
    static bool makeFolder(const QString &folder);
    /// The file in which the sessions waiting to write \a database announce
    /// themselves (WaitingWriters); it is not a session's lock file.
    QString writersFile(const QString &database) const;

private:
    template <typename Accept> int countLive(Accept accept) const;

    QString m_folder;
};

} // namespace rz
