#pragma once

#include <QtCore/QString>

#include <atomic>
#include <chrono>
#include <functional>

class QIODevice;
class QSqlDatabase;
struct sqlite3;

namespace rz {

class ProcedureRegistry;
class WaitingWriters;

/// The bounded wait of an SQLite connection for a lock that another session
/// holds: SQLite's busy handler, retrying with short sleeps until the lock is
/// free or the timeout has passed (then the statement fails with SQLITE_BUSY,
/// which DbError reports as the lock timeout). It counts its calls, so that a
/// test can see from another thread that the connection is really waiting.
/// While it waits, the session announces itself to the folder's other
/// sessions (WaitingWriters), until the statement is over (settled()).
class SqliteLockWait
{
public:
    void setTimeout(std::chrono::milliseconds timeout) { m_timeoutMs = int(timeout.count()); }
    /// Times the connection found the database locked and waited (any thread).
    quint64 waits() const { return m_waits.load(); }
    /// Where the session announces that it waits; null: nowhere. Does NOT
    /// take ownership.
    void setWriters(WaitingWriters *writers) { m_writers = writers; }
    /// The statement that waited is over (it ran or gave up): the session no
    /// longer waits.
    void settled();

    /// The busy handler: \a self is the SqliteLockWait, \a attempts the
    /// number of earlier calls for the same lock.
    static int busyHandler(void *self, int attempts);

private:
    std::atomic<int> m_timeoutMs{0};
    std::atomic<quint64> m_waits{0};
    std::chrono::steady_clock::time_point m_start; // of the current wait
    WaitingWriters *m_writers = nullptr;           // not owned
};

/// The SQLite connection under QtSql's driver, for the C API; null when the
/// database is not an open SQLite one.
sqlite3 *sqliteHandle(const QSqlDatabase &db);

/// Makes \a wait the busy handler of the connection. Does NOT take ownership:
/// \a wait must outlive the open connection.
void installSqliteLockWait(const QSqlDatabase &db, SqliteLockWait &wait);

/// What every SQLite connection gets as it opens, through the C API on the
/// handle that QtSql exposes: closeSqliteLoopholes(), the "FRENCH" collation
/// (French order, ICU via QCollator), Unicode `upper` and `lower` in place of
/// SQLite's ASCII-only ones, and the folder's scalar functions. Raises
/// DbError when the handle is not available.
void installSqliteExtensions(const QSqlDatabase &db, const ProcedureRegistry &registry);

/// What no SQLite connection of the program lets its SQL do, set on each as
/// it opens: replace a tokenizer of the connection with the two-argument
/// fts3_tokenizer() (which also tells a tokenizer's address), or load an
/// extension. Returns SQLite's result code.
int closeSqliteLoopholes(sqlite3 *db);

/// True while the SQLite connection is inside a transaction (SQLite ends one
/// by itself after some errors).
bool sqliteInTransaction(const QSqlDatabase &db);

/// Creates the database file of a new folder at \a path (which must not
/// exist), in write-ahead-log mode so that readers and the writer of a local
/// folder do not wait on each other. Raises DbError on failure, leaving no
/// file behind.
void sqliteCreateDatabaseFile(const QString &path);

/// Copies the database of the file \a source into the new file \a target
/// (which must not exist) with SQLite's online backup: one read transaction
/// on the source, so the copy is consistent while other sessions go on
/// working (in write-ahead-log mode they are not even held up). The copy
/// stands alone: no write-ahead log beside it. Raises DbError on failure,
/// leaving no target behind; waits at most \a lockTimeoutMs for a lock.
void sqliteCopyDatabaseFile(const QString &source, const QString &target, int lockTimeoutMs);

/// Hands \a read the image of the database of the file \a source: its bytes
/// as they stand, read from the start, while the database holds still. The
/// write-ahead log is first merged into the file, then the database is held
/// under its write lock until \a read returns: other sessions go on reading,
/// a session that writes waits (with its lock timeout). The file is read
/// through SQLite's own handle, so that no descriptor of this program on it
/// is closed under the locks of its other connections. When readers kept
/// part of the log from the file, a consistent copy is made instead with the
/// online backup into the new file \a fallback, which \a read then reads
/// (the caller removes it). Raises DbError on failure; waits at most
/// \a lockTimeoutMs for a lock.
void sqliteReadDatabaseImage(const QString &source, const QString &fallback, int lockTimeoutMs,
                             const std::function<void(QIODevice &image)> &read);

/// The file registered for \a folder in the catalogue file of an SQLite
/// server (table sys_databases), or an empty text.
QString sqliteRegisteredFolderPath(const QString &catalogueFile, const QString &folder);

} // namespace rz
