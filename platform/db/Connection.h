#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlQuery>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QLockFile;

namespace rz {

class CancellableScope;
class Dialect;
class EngineStatement;
class NameDictionary;
class PostgresSession;
class Query;
class ProcedureRegistry;
class SqliteLockWait;
class SqliteStatement;
class WaitingWriters;
struct StatementClock;

namespace bench {
class BareAccess;
}

/// The two database engines. SQLite is the embedded default (a "server" is a
/// local data directory, a folder one database file in it); PostgreSQL serves
/// several users (a folder is a database).
enum class Engine { SQLite, PostgreSQL };

/// The engine that a "HostName" designates: empty or a directory path gives
/// SQLite, `host[:port]` gives PostgreSQL.
Engine engineForHostName(const QString &hostName);

/// One connection to a database of either engine, with the system's four
/// parameters "HostName", "Database", "USER_NAME" and "PASSWORD", and its
/// transaction rules: one transaction at a time, a begin while one is active
/// does nothing, the first commit or rollback ends it.
///
/// Values reach the server only as bound parameters (Query, StoredProc): the
/// layer has no call that splices a value into SQL text, because a typed code
/// or label holding a quote would then change the statement. Identifiers
/// that come from data go through Dialect's checked quoting.
///
/// Queries and procedure objects refer to their connection and must not
/// outlive it. A connection belongs to the thread that opened it (QtSql's
/// rule). Not copyable; use clone() for a second connection.
class Connection
{
public:
    static const QString HostNameParam;  ///< "HostName"
    static const QString DatabaseParam;  ///< "Database"
    static const QString UserNameParam;  ///< "USER_NAME"
    static const QString PasswordParam;  ///< "PASSWORD"
    /// The database name that means "the server itself, no folder".
    static const QString MasterDatabase; ///< "master"
    /// How long a statement waits for a lock that another session holds.
    static constexpr std::chrono::milliseconds DefaultLockTimeout{10000};
    /// The administrators' login names, separated by ";" (the setting's default).
    static const QString DefaultAdministrators; ///< "sa;QKZ"

    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    /// One of the four parameters by its name (compared without case); an
    /// unknown name reads as empty.
    QString param(const QString &name) const;
    /// Sets one of the four parameters; takes effect at the next open().
    /// An unknown name raises rz::Exception (a programming error).
    void setParam(const QString &name, const QString &value);

    QString hostName() const { return m_hostName; }
    QString databaseName() const { return m_database; }
    QString userName() const { return m_userName; }
    QString password() const { return m_password; }
    void setHostName(const QString &value) { m_hostName = value; }
    void setDatabaseName(const QString &value) { m_database = value; }
    void setUserName(const QString &value) { m_userName = value; }
    void setPassword(const QString &value) { m_password = value; }

    /// The engine set explicitly, else the one "HostName" designates (while
    /// connected: the engine of the open session). The explicit choice lets a
    /// socket directory name a PostgreSQL server.
    Engine engine() const;
    void setEngine(std::optional<Engine> engine) { m_engine = engine; }
    std::optional<Engine> explicitEngine() const { return m_engine; }

    /// PostgreSQL: the host and port of a "HostName": "host", "host:port",
    /// "[v6]:port", or a socket directory (an absolute path); port -1 when
    /// none is given.
    static void splitHostName(const QString &hostName, QString &host, int &port);

    /// PostgreSQL: the folder of the client programs pg_dump and pg_restore
    /// (a setting; empty: looked for, see PostgresClientPrograms).
    QString clientProgramsFolder() const { return m_clientPrograms; }
    void setClientProgramsFolder(const QString &folder) { m_clientPrograms = folder; }

    /// PostgreSQL: the catalogue database that "master" opens (a setting,
    /// default "riza_master"); while it does not exist, "postgres" is opened.
    QString catalogueDatabase() const { return m_catalogue; }
    void setCatalogueDatabase(const QString &name) { m_catalogue = name; }

    /// The login names of the server's administrators (a setting, default
    /// DefaultAdministrators): they reach every folder and initialise a new
    /// SQLite server. Compared without case.
    const QStringList &administratorNames() const { return m_administrators; }
    void setAdministratorNames(const QStringList &names);
    /// The names of a setting's text, split on ";" and trimmed; empty parts dropped.
    static QStringList parseAdministratorNames(const QString &setting);
    /// True when \a login is one of administratorNames().
    bool isAdministratorName(const QString &login) const;
    /// The spelling of that name in administratorNames(), empty when it is none.
    QString administratorName(const QString &login) const;

    /// The program's name as the server's sessions carry it (its file name,
    /// without folder): what counting the program's sessions looks for.
    static QString programName();
    /// A program's name as a PostgreSQL session carries it (its
    /// application_name): the ASCII letters and digits, "_" and "-" of it.
    static QString applicationNameOf(const QString &program);

    /// How long a statement waits for a lock that another session holds (a
    /// row or, on SQLite, the whole folder being written) before it fails
    /// with DbError::isLockTimeout(): the same bounded wait on both engines
    /// (SQLite's busy handler, PostgreSQL's lock_timeout). A setting, default
    /// DefaultLockTimeout; it takes effect at once when connected (set it
    /// outside a transaction: PostgreSQL undoes it with a rollback).
    std::chrono::milliseconds lockTimeout() const { return m_lockTimeout; }
    void setLockTimeout(std::chrono::milliseconds timeout);
    /// SQLite: the longest a statement waiting for the lock sleeps between
    /// two tries. A writer that lets go of the lock for longer than this
    /// lets every waiting session take it.
    static constexpr int LockRetryMilliseconds = 100;
    /// SQLite: times a statement of this connection found the folder locked
    /// by another session and waited. May be read from any thread. Always 0
    /// on PostgreSQL, where the server does the waiting.
    quint64 lockWaits() const;
    /// SQLite: whether another session, of this program or another, waits
    /// for the folder's write lock now (each session waiting announces
    /// itself: WaitingWriters). For a session that holds the lock for long
    /// stretches, to let go of it when someone waits. Nothing when it cannot
    /// be known: on PostgreSQL, whose server queues the sessions itself, and
    /// for a file outside a server.
    std::optional<bool> othersWaitingToWrite();

    /// True when no folder is named: the database is empty or "master".
    bool isMaster() const;
    /// SQLite: the data directory that "HostName" designates (the default one
    /// under the user's data location when empty).
    QString sqliteDirectory() const;
    /// SQLite: the file of the named folder (as the server catalogue lists it,
    /// else "<directory>/<name>.sqlite"), or the catalogue file for "master".
    QString sqliteFilePath() const;

    /// Opens with the current parameters (closing first). Raises DbError with
    /// the server's message when the server, the login or the database is
    /// refused; the connection is then closed. A missing SQLite folder file is
    /// refused, never created; "master" creates the catalogue when missing.
    void open();
    /// Runs the before-disconnect hooks, rolls back an open transaction, closes.
    void close();
    bool isConnected() const;

    using Hook = std::function<void(Connection &)>;
    /// Runs after every successful open (in the order added).
    void addAfterConnect(Hook hook) { m_afterConnect.push_back(std::move(hook)); }
    /// Runs before every close of an open connection (in the order added).
    void addBeforeDisconnect(Hook hook) { m_beforeDisconnect.push_back(std::move(hook)); }
    /// The login check (server administration): raising refuses the
    /// connection, which is then closed. On PostgreSQL it runs once the server
    /// accepted the login, before the after-connect hooks; on SQLite, whose
    /// engine checks nothing, before the file is opened, so that a refused
    /// login leaves nothing behind (the connection is not open yet).
    void setLoginCheck(Hook check) { m_loginCheck = std::move(check); }

    /// A new, closed connection to the same server with another database: same
    /// parameters, engine, server settings, name dictionary and procedures; no
    /// hooks and no login check.
    std::unique_ptr<Connection> clone(const QString &databaseName) const;

    /// SQLite: a closed connection to the database file \a path alone, outside
    /// any server (a backup file, a folder's file being attached, restored or
    /// detached): no catalogue, no session registry, no login check, the
    /// layer's collation and functions installed as on any connection. A
    /// missing file is created when \a create, refused otherwise.
    static std::unique_ptr<Connection> sqliteFile(const QString &path, bool create = false);
    /// The file of a connection made by sqliteFile(); empty otherwise.
    const QString &standaloneFile() const { return m_standaloneFile; }

    const Dialect &dialect() const;
    NameDictionary &names() { return *m_names; }
    const NameDictionary &names() const { return *m_names; }
    /// Shares a dictionary between connections (clones share their source's).
    void setNames(std::shared_ptr<NameDictionary> names);
    std::shared_ptr<NameDictionary> sharedNames() const { return m_names; }
    const ProcedureRegistry &procedures() const { return *m_procedures; }
    void setProcedures(std::shared_ptr<const ProcedureRegistry> registry);
    std::shared_ptr<const ProcedureRegistry> sharedProcedures() const { return m_procedures; }

    /// Executes one statement that takes no values (DDL, catalogue commands).
    /// Anything with a value goes through Query and its parameters.
    void execute(const QString &sql);

    /// How a transaction sees the rows that other sessions commit while it
    /// runs. PostgreSQL takes the level as asked. SQLite has no levels beyond
    /// its locking: a writing transaction (ReadCommitted, RepeatableRead)
    /// takes the write lock at its start (BEGIN IMMEDIATE), so that no other
    /// session commits until it ends and both levels read alike there; a
    /// Snapshot is a read transaction (BEGIN DEFERRED) that the folders'
    /// write-ahead log keeps on its snapshot while writers go on.
    enum class Isolation {
        ReadCommitted,  ///< each statement sees what was committed before it
        RepeatableRead, ///< every statement sees the rows as of its first one
        /// For a transaction that only reads: every statement sees the
        /// database as it was when the transaction began, the snapshot being
        /// taken at the start, not at the first read (PostgreSQL: REPEATABLE
        /// READ READ ONLY, which refuses writes).
        Snapshot,
    };
    /// Starts a transaction of that isolation unless one is active (SQLite:
    /// a writing one takes the write lock now, so a save never meets a busy
    /// database halfway). Ended by endTrans() or abortTrans().
    void beginTrans(Isolation isolation = Isolation::ReadCommitted);

    /// A connection that may only read (a setting, taken at the next open()):
    /// SQLite opens the file read-only; PostgreSQL makes every transaction of
    /// the session read-only (default_transaction_read_only). Any write is
    /// then refused by the engine with DbError, whatever runs it.
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    /// Commits the active transaction; does nothing without one. When a
    /// statement failed inside the transaction outside a StatementGuard, the
    /// transaction is rolled back instead and DbError is raised: PostgreSQL
    /// would otherwise report the commit of an aborted transaction as a
    /// success, and SQLite would keep half of a save.
    void endTrans();
    /// Rolls back the active transaction; does nothing without one.
    void abortTrans();
    bool inTrans() const { return m_inTrans; }

    /// Runs \a done once the active transaction is over: with true after its
    /// commit, with false after a rollback (abortTrans(), a refused commit,
    /// close()). For what may only follow the outermost commit: a save made
    /// inside a caller's transaction keeps its changes pending until then.
    /// The callbacks run in the order registered; registering again under
    /// the same \a owner replaces the earlier one. \a done must not raise
    /// (an exception is passed on once every callback ran). Outside a
    /// transaction it raises rz::Exception: nothing would end.
    void afterTransaction(const void *owner, std::function<void(bool committed)> done);
    /// Drops what \a owner registered (it goes away before the transaction ends).
    void forgetAfterTransaction(const void *owner);
    /// Runs \a undone after each rollback to the savepoint of a statement
    /// guard, with that guard's id (see pushGuard()): what ran since the
    /// guard began is undone while the transaction goes on. For whoever keeps
    /// something that such work reserved (identifier blocks). Registered
    /// until forgotten, across transactions; registering again under the
    /// same \a owner replaces the earlier one. \a undone must not raise.
    void onSavepointRollback(const void *owner, std::function<void(quint64 guard)> undone);
    /// Drops what \a owner registered with onSavepointRollback().
    void forgetSavepointRollback(const void *owner);
    /// The id the next statement guard takes: what runs now is undone by a
    /// rollback to the savepoint of an open guard of a lower id.
    quint64 nextGuardId() const { return m_nextGuardId; }

    /// A statement that a procedure of the folder runs many times (a counter,
    /// the folder's years): prepared once for this connection and kept as long
    /// as it lives (prepared again after a reopen). The caller binds, runs and
    /// reads it to the end, or calls finish(), before anything else may run
    /// the same text: it serves statements that call nothing while they read.
    Query &cachedQuery(const QString &sql);

    /// True while a statement run in a CancellableScope waits for its engine
    /// and the program serves the user meanwhile: nothing else may run on
    /// the connection then (a statement or command begun fails with DbError).
    bool isBusy() const { return m_busy; }

    // ---- For the layer's own classes (Query, StatementGuard, dialects) ----
    /// Raises DbError when no statement may begin now: the connection is
    /// busy (isBusy()), or the user stopped the statements of the
    /// CancellableScope open on it (DbError::isInterrupted()).
    void checkStatementMayBegin(const QString &sql) const
    {
        if (m_busy || m_cancellable)
            refuseStatement(sql);
    }
    /// PostgreSQL: libpq's session under the driver, on which every statement
    /// and every transaction command of this connection runs; null on SQLite
    /// or while closed. The connection keeps ownership.
    PostgresSession *postgresSession();
    /// Changes at each open: prepared statements of an earlier session are redone.
    quint64 session() const { return m_session; }
    /// A statement failed: marks the innermost statement guard, or else the
    /// active transaction.
    void noteStatementFailure();
    /// Statement guards: a savepoint inside a transaction, a plain marker
    /// outside one. Returns an id for the two calls below.
    quint64 pushGuard();
    /// Ends the guard \a id: keeps its work when \a keep and nothing failed
    /// under it, else rolls back to its savepoint. Returns false when a
    /// statement under it failed. Guards end in reverse order of creation.
    bool popGuard(quint64 id, bool keep);
    /// Queries register so that their server-side statements are freed in
    /// the session that prepared them, before a close.
    void attach(Query *query);
    void detach(Query *query);
    /// Takes a statement whose freeing must wait for the end of the
    /// transaction (PostgreSQL refuses every command in an aborted one).
    void disposeAfterTransaction(std::unique_ptr<EngineStatement> statement);
    bool transactionFailed() const { return m_transFailed; }

    /// Benchmarks: the clock that the driver's time on this connection's
    /// statements is added to; null (the default) measures nothing. Does NOT
    /// take ownership.
    void setStatementClock(StatementClock *clock) { m_statementClock = clock; }
    StatementClock *statementClock() const { return m_statementClock; }

private:
    // The driver's handle stays inside the layer: everything else reaches the
    // database through Query, which binds every value (SQLite's statements
    // through QtSql's driver, PostgreSQL's through postgresSession()).
    friend class SqliteStatement;
    friend class BackupFile;        // a backup's chunks written and read in place
    friend class ReadOnlyScope;     // an authorizer on SQLite's session
    friend class CancellableScope;  // a progress handler on SQLite's session; the busy flag
    friend class bench::BareAccess; // the benchmarks' bare QtSql baseline
    QSqlDatabase sqlDatabase() const { return m_db; }

    void refuseStatement(const QString &sql) const;
    void applyLockTimeout();
    /// SQLite: has every statement still reading rows take them into memory
    /// (SqliteStatement::takeRemainingRows), so that the transaction about
    /// to begin starts from the folder as it is now.
    void settleSqliteReaders();
    void endTransaction();
    /// Runs and forgets the after-transaction callbacks.
    void transactionOver(bool committed);
    /// Runs a command that takes no values; returns PostgreSQL's command tag.
    QByteArray runControl(const QString &sql);
    void openSqlite();
    void openPostgres();
    void finishOpen(bool checkLogin);
    void endSession();

    struct Guard
    {
        quint64 id;
        bool savepoint;
        bool failed;
    };

    QString m_connectionName;
    QSqlDatabase m_db;
    QString m_hostName;
    QString m_database;
    QString m_userName;
    QString m_password;
    QString m_catalogue = QStringLiteral("riza_master");
    QString m_clientPrograms;
    QString m_standaloneFile; // SQLite: a file outside any server
    bool m_createStandalone = false;
    bool m_readOnly = false;
    QStringList m_administrators;
    std::unique_ptr<QLockFile> m_sessionLock; // SQLite: this session in the server's registry
    std::chrono::milliseconds m_lockTimeout = DefaultLockTimeout;
    std::unique_ptr<SqliteLockWait> m_lockWait; // SQLite's busy handler state
    std::unique_ptr<WaitingWriters> m_waitingWriters; // SQLite: while a folder of a server is open
    std::optional<Engine> m_engine;
    Engine m_sessionEngine = Engine::SQLite;
    std::vector<Hook> m_afterConnect;
    std::vector<Hook> m_beforeDisconnect;
    Hook m_loginCheck;
    std::shared_ptr<NameDictionary> m_names;
    std::shared_ptr<const ProcedureRegistry> m_procedures;
    quint64 m_session = 0;
    bool m_inTrans = false;
    bool m_transFailed = false;
    std::vector<Guard> m_guards;
    quint64 m_nextGuardId = 1;
    std::vector<std::pair<const void *, std::function<void(bool)>>> m_afterTransaction; // owners not owned
    std::vector<std::pair<const void *, std::function<void(quint64)>>> m_savepointRollback; // owners not owned
    std::vector<Query *> m_queries;                           // not owned
    std::vector<SqliteStatement *> m_sqliteReaders;           // not owned: statements with rows left
    StatementClock *m_statementClock = nullptr;               // not owned
    CancellableScope *m_cancellable = nullptr;                // not owned: the scope open on the connection
    bool m_busy = false;                                      // see isBusy()
    std::unique_ptr<PostgresSession> m_pgSession;             // while a PostgreSQL session is open
    std::vector<std::unique_ptr<EngineStatement>> m_disposed; // freed when the transaction ends (before the session)
    std::map<QString, std::unique_ptr<Query>> m_cachedQueries;
};

} // namespace rz
