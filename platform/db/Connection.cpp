#include "platform/db/Connection.h"

#include "platform/db/CancellableScope.h"
#include "platform/db/DbError.h"
#include "platform/db/Dialect.h"
#include "platform/db/EngineStatement.h"
#include "platform/db/NameDictionary.h"
#include "platform/db/PostgresSession.h"
#include "platform/db/Procedures.h"
#include "platform/db/Query.h"
#include "platform/db/SessionRegistry.h"
#include "platform/db/SqliteCatalogue.h"
#include "platform/db/SqliteExtensions.h"
#include "platform/db/SqliteStatement.h"
#include "platform/db/StatementClock.h"
#include "platform/db/WaitingWriters.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLockFile>
#include <QtCore/QStandardPaths>
#include <QtSql/QSqlDriver>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include <algorithm>
#include <atomic>

namespace rz {

const QString Connection::HostNameParam = QStringLiteral("HostName");
const QString Connection::DatabaseParam = QStringLiteral("Database");
const QString Connection::UserNameParam = QStringLiteral("USER_NAME");
const QString Connection::PasswordParam = QStringLiteral("PASSWORD");
const QString Connection::MasterDatabase = QStringLiteral("master");
const QString Connection::DefaultAdministrators = QStringLiteral("sa;QKZ");

namespace {

const QString SqliteDriver = QStringLiteral("QSQLITE");
const QString PostgresDriver = QStringLiteral("QPSQL");
const QString CatalogueFile = QStringLiteral("master.sqlite");
const QString FolderSuffix = QStringLiteral(".sqlite");

QString newConnectionName()
{
    static std::atomic<quint64> counter{0};
    return QStringLiteral("rz_connection_%1").arg(++counter);
}

} // namespace

// "host", "host:port", "[v6]:port", or a socket directory (absolute path).
void Connection::splitHostName(const QString &hostName, QString &host, int &port)
{
    host = hostName.trimmed();
    port = -1;
    if (host.startsWith(u'/'))
        return;
    if (host.startsWith(u'[')) {
        const qsizetype close = host.indexOf(u']');
        if (close > 0) {
            const QString rest = host.mid(close + 1);
            if (rest.startsWith(u':'))
                port = rest.mid(1).toInt();
            host = host.mid(1, close - 1);
        }
        return;
    }
    const qsizetype colon = host.lastIndexOf(u':');
    if (colon > 0 && host.indexOf(u':') == colon) {
        bool ok = false;
        const int p = host.mid(colon + 1).toInt(&ok);
        if (ok) {
            port = p;
            host = host.left(colon);
        }
    }
}

Engine engineForHostName(const QString &hostName)
{
    const QString host = hostName.trimmed();
    if (host.isEmpty() || host.contains(u'/') || host.contains(u'\\') || host.startsWith(u'.'))
        return Engine::SQLite;
    return QFileInfo(host).isDir() ? Engine::SQLite : Engine::PostgreSQL;
}

Connection::Connection()
    : m_connectionName(newConnectionName()),
      m_lockWait(std::make_unique<SqliteLockWait>()),
      m_names(std::make_shared<NameDictionary>()),
      m_procedures(ProcedureRegistry::standard())
{
    m_lockWait->setTimeout(m_lockTimeout);
    m_administrators = parseAdministratorNames(DefaultAdministrators);
}

Connection::~Connection()
{
    try {
        close();
    } catch (...) {
        // A destructor must not throw; the session ends with the handle.
    }
    m_cachedQueries.clear();
    m_db = QSqlDatabase();
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
}

Query &Connection::cachedQuery(const QString &sql)
{
    std::unique_ptr<Query> &query = m_cachedQueries[sql];
    if (!query)
        query = std::make_unique<Query>(*this, sql);
    return *query;
}

QString Connection::param(const QString &name) const
{
    if (name.compare(HostNameParam, Qt::CaseInsensitive) == 0)
        return m_hostName;
    if (name.compare(DatabaseParam, Qt::CaseInsensitive) == 0)
        return m_database;
    if (name.compare(UserNameParam, Qt::CaseInsensitive) == 0)
        return m_userName;
    if (name.compare(PasswordParam, Qt::CaseInsensitive) == 0)
        return m_password;
    return {};
}

void Connection::setParam(const QString &name, const QString &value)
{
    if (name.compare(HostNameParam, Qt::CaseInsensitive) == 0)
        m_hostName = value;
    else if (name.compare(DatabaseParam, Qt::CaseInsensitive) == 0)
        m_database = value;
    else if (name.compare(UserNameParam, Qt::CaseInsensitive) == 0)
        m_userName = value;
    else if (name.compare(PasswordParam, Qt::CaseInsensitive) == 0)
        m_password = value;
    else
        throw Exception(QStringLiteral("Paramètre de connexion inconnu: '%1'").arg(name));
}

void Connection::setAdministratorNames(const QStringList &names)
{
    m_administrators.clear();
    for (const QString &name : names) {
        if (!name.trimmed().isEmpty())
            m_administrators.append(name.trimmed());
    }
}

QStringList Connection::parseAdministratorNames(const QString &setting)
{
    QStringList names;
    for (const QString &part : setting.split(u';')) {
        if (!part.trimmed().isEmpty())
            names.append(part.trimmed());
    }
    return names;
}

QString Connection::administratorName(const QString &login) const
{
    // Upper-cased on both sides, as the system compares its user names.
    const QString wanted = login.trimmed().toUpper();
    for (const QString &name : m_administrators) {
        if (name.toUpper() == wanted)
            return name;
    }
    return {};
}

bool Connection::isAdministratorName(const QString &login) const
{
    return !administratorName(login).isEmpty();
}

QString Connection::programName()
{
    const QString path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? QStringLiteral("Riza") : name;
}

QString Connection::applicationNameOf(const QString &program)
{
    QString name = program;
    name.removeIf([](QChar c) { return !(c.isLetterOrNumber() && c.unicode() < 128) && c != u'_' && c != u'-'; });
    return name.isEmpty() ? QStringLiteral("Riza") : name;
}

Engine Connection::engine() const
{
    if (isConnected())
        return m_sessionEngine;
    return m_engine ? *m_engine : engineForHostName(m_hostName);
}

bool Connection::isMaster() const
{
    const QString db = m_database.trimmed();
    return db.isEmpty() || db.compare(MasterDatabase, Qt::CaseInsensitive) == 0;
}

QString Connection::sqliteDirectory() const
{
    const QString host = m_hostName.trimmed();
    if (!host.isEmpty())
        return QDir::cleanPath(host);
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Data");
}

QString Connection::sqliteFilePath() const
{
    if (!m_standaloneFile.isEmpty())
        return m_standaloneFile;
    const QString dir = sqliteDirectory();
    const QString catalogue = dir + u'/' + CatalogueFile;
    if (isMaster())
        return catalogue;
    const QString folder = m_database.trimmed();
    if (QFileInfo::exists(catalogue)) {
        const QString registered = sqliteRegisteredFolderPath(catalogue, folder);
        if (!registered.isEmpty())
            return registered;
    }
    return dir + u'/' + folder + FolderSuffix;
}

const Dialect &Connection::dialect() const { return Dialect::forEngine(engine()); }

void Connection::setNames(std::shared_ptr<NameDictionary> names)
{
    m_names = names ? std::move(names) : std::make_shared<NameDictionary>();
}

void Connection::setProcedures(std::shared_ptr<const ProcedureRegistry> registry)
{
    m_procedures = registry ? std::move(registry) : ProcedureRegistry::standard();
}

bool Connection::isConnected() const { return m_db.isValid() && m_db.isOpen(); }

PostgresSession *Connection::postgresSession()
{
    if (m_sessionEngine != Engine::PostgreSQL || !isConnected())
        return nullptr;
    if (!m_pgSession) {
        const QVariant handle = m_db.driver()->handle();
        if (handle.isValid()
            && (qstrcmp(handle.typeName(), "PGconn*") == 0 || qstrcmp(handle.typeName(), "pg_conn*") == 0)) {
            auto session = std::make_unique<PostgresSession>(*static_cast<pg_conn *const *>(handle.constData()));
            session->configure();
            m_pgSession = std::move(session);
        }
    }
    return m_pgSession.get();
}

void Connection::open()
{
    close();
    m_sessionEngine = engine();
    const QString driver = m_sessionEngine == Engine::SQLite ? SqliteDriver : PostgresDriver;
    if (m_db.isValid() && m_db.driverName() != driver) {
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    if (!m_db.isValid()) {
        m_db = QSqlDatabase::addDatabase(driver, m_connectionName);
        if (!m_db.isValid())
            throw DbError(QStringLiteral("Le pilote de base de données %1 n'est pas disponible").arg(driver));
    }
    if (m_sessionEngine == Engine::SQLite) {
        // The engine checks no login: the check runs before the file is
        // opened, so that a refused login creates nothing.
        if (m_loginCheck)
            m_loginCheck(*this);
        openSqlite();
        finishOpen(false);
    } else {
        openPostgres();
        finishOpen(true);
    }
}

void Connection::openSqlite()
{
    const QString path = sqliteFilePath();
    if (!m_standaloneFile.isEmpty()) {
        if (!m_createStandalone && !QFileInfo::exists(path))
            throw DbError(QStringLiteral("Le fichier '%1' est introuvable").arg(path));
    } else if (isMaster()) {
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            throw DbError(QStringLiteral("Impossible de créer le répertoire de données '%1'").arg(sqliteDirectory()));
    } else if (!QFileInfo::exists(path)) {
        // Opening must never create an empty folder in place of a missing one.
        throw DbError(QStringLiteral("Le dossier '%1' est introuvable (%2)").arg(m_database.trimmed(), path));
    }
    m_db.setDatabaseName(path);
    // The catalogue is written at each open: never read-only.
    m_db.setConnectOptions(m_readOnly && !isMaster() ? QStringLiteral("QSQLITE_OPEN_READONLY") : QString());
    if (!m_db.open()) {
        const DbError error = DbError::fromSqlError(m_db.lastError());
        m_db.close();
        throw error;
    }
    try {
        installSqliteLockWait(m_db, *m_lockWait);
        installSqliteExtensions(m_db, *m_procedures);
        runControl(QStringLiteral("PRAGMA foreign_keys = ON"));
        // Sorts too large for the page cache (the lists' collated ORDER BY)
        // and the statement journals of savepoints stay in memory instead of
        // going through temporary files: they live only as long as one
        // statement or one transaction, and a folder's sorts fit in memory.
        runControl(QStringLiteral("PRAGMA temp_store = MEMORY"));
        if (!m_standaloneFile.isEmpty())
            return;
        if (isMaster()) {
            for (const QString &statement : sqliteCatalogueSchema())
                runControl(statement);
        }
        // Who is connected to which database of this server, and who waits to write it.
        const SessionRegistry registry(sqliteDirectory());
        const QString database = isMaster() ? MasterDatabase : m_database.trimmed();
        m_sessionLock = registry.enter(database);
        m_waitingWriters = std::make_unique<WaitingWriters>(registry.writersFile(database));
        m_lockWait->setWriters(m_waitingWriters.get());
    } catch (...) {
        endSession();
        throw;
    }
}

void Connection::openPostgres()
{
    QString host;
    int port = -1;
    splitHostName(m_hostName, host, port);
    m_db.setHostName(host);
    m_db.setPort(port);
    m_db.setUserName(m_userName);
    m_db.setPassword(m_password);
    // The program's name lets the server list who is connected to a folder.
    m_db.setConnectOptions(
        QStringLiteral("application_name=%1;connect_timeout=10").arg(applicationNameOf(programName())));

    const QString database = isMaster() ? m_catalogue : m_database.trimmed();
    m_db.setDatabaseName(database);
    if (m_db.open()) {
        try {
            // Notices ("table does not exist, skipping") are no errors: keep
            // them out of the program's output.
            runControl(QStringLiteral("SET client_min_messages TO warning"));
            if (m_readOnly && !isMaster())
                runControl(QStringLiteral("SET default_transaction_read_only = on"));
        } catch (...) {
            endSession();
            throw;
        }
        return;
    }
    DbError error = DbError::fromFailedLogin(m_db.lastError(), m_userName);
    m_db.close();
    if (isMaster()) {
        // Until the administration creates the catalogue database, the
        // server's own default database stands for it.
        m_db.setDatabaseName(QStringLiteral("postgres"));
        if (m_db.open()) {
            runControl(QStringLiteral("SET client_min_messages TO warning"));
            return;
        }
        error = DbError::fromFailedLogin(m_db.lastError(), m_userName);
        m_db.close();
    }
    throw error;
}

void Connection::finishOpen(bool checkLogin)
{
    ++m_session;
    m_inTrans = false;
    m_transFailed = false;
    m_guards.clear();
    transactionOver(false); // a transaction of an earlier session is gone
    try {
        applyLockTimeout();
        if (checkLogin && m_loginCheck)
            m_loginCheck(*this);
        for (const Hook &hook : m_afterConnect)
            hook(*this);
    } catch (...) {
        if (m_inTrans)
            abortTrans();
        endSession();
        throw;
    }
}

void Connection::close()
{
    if (!isConnected())
        return;
    std::exception_ptr failure;
    for (const Hook &hook : m_beforeDisconnect) {
        try {
            hook(*this);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (m_inTrans) {
        try {
            abortTrans();
        } catch (...) {
            // Closing ends the server session, which rolls back anyway.
        }
    }
    endSession();
    m_inTrans = false;
    m_guards.clear();
    if (failure)
        std::rethrow_exception(failure);
}

void Connection::endSession()
{
    // Statements belong to the server session: freed before it ends.
    for (Query *query : m_queries)
        query->releaseStatement();
    m_disposed.clear();
    m_pgSession.reset();
    m_db.close();
    m_lockWait->setWriters(nullptr);
    m_waitingWriters.reset();
    m_sessionLock.reset(); // out of the server's registry of sessions
}

void Connection::setLockTimeout(std::chrono::milliseconds timeout)
{
    m_lockTimeout = std::max(timeout, std::chrono::milliseconds(0));
    if (isConnected())
        applyLockTimeout();
    else
        m_lockWait->setTimeout(m_lockTimeout);
}

quint64 Connection::lockWaits() const { return m_lockWait->waits(); }

std::optional<bool> Connection::othersWaitingToWrite()
{
    if (m_sessionEngine != Engine::SQLite || !isConnected() || !m_waitingWriters)
        return std::nullopt;
    return m_waitingWriters->othersWaiting();
}

void Connection::applyLockTimeout()
{
    m_lockWait->setTimeout(m_lockTimeout);
    if (m_sessionEngine != Engine::PostgreSQL)
        return;
    // lock_timeout rather than statement_timeout: a long report must not be
    // cut, only a wait for another session's lock. 0 would mean no limit.
    Query query(*this, QStringLiteral("SELECT set_config('lock_timeout', ?, false)"));
    query.bind(0, QString::number(std::max<qint64>(1, m_lockTimeout.count())));
    query.exec();
}

std::unique_ptr<Connection> Connection::clone(const QString &databaseName) const
{
    auto copy = std::make_unique<Connection>();
    copy->m_hostName = m_hostName;
    copy->m_database = databaseName;
    copy->m_userName = m_userName;
    copy->m_password = m_password;
    copy->m_catalogue = m_catalogue;
    copy->m_clientPrograms = m_clientPrograms;
    copy->m_administrators = m_administrators;
    copy->m_lockTimeout = m_lockTimeout;
    copy->m_lockWait->setTimeout(m_lockTimeout);
    copy->m_engine = m_engine;
    copy->m_readOnly = m_readOnly;
    copy->m_names = m_names;
    copy->m_procedures = m_procedures;
    return copy;
}

std::unique_ptr<Connection> Connection::sqliteFile(const QString &path, bool create)
{
    auto connection = std::make_unique<Connection>();
    connection->m_engine = Engine::SQLite;
    connection->m_standaloneFile = QFileInfo(path).absoluteFilePath();
    connection->m_createStandalone = create;
    // Not "master": a standalone file is never the catalogue.
    connection->m_database = QFileInfo(path).fileName();
    return connection;
}

void Connection::refuseStatement(const QString &sql) const
{
    if (m_busy)
        throw DbError(QStringLiteral("La connexion au dossier est occupée par une requête en cours : l'opération n'a "
                                     "pas pu être faite."),
                      QString(), sql);
    if (m_cancellable && m_cancellable->stopRequested())
        throw DbError::interrupted(sql);
}

QByteArray Connection::runControl(const QString &sql)
{
    if (m_busy)
        refuseStatement(sql);
    if (!isConnected())
        throw DbError(QStringLiteral("La connexion à la base de données n'est pas ouverte"), QString(), sql);
    if (m_sessionEngine == Engine::PostgreSQL) {
        // The session of the statements (see Query), so that both see the
        // same transaction.
        PostgresSession *session = postgresSession();
        if (!session)
            throw DbError(QStringLiteral("Le pilote PostgreSQL ne donne pas accès à sa connexion"), QString(), sql);
        return session->command(sql);
    }
    QSqlQuery query(m_db);
    const bool done = query.exec(sql);
    m_lockWait->settled();
    if (!done)
        throw DbError::fromSqlError(query.lastError(), sql);
    return {};
}

void Connection::execute(const QString &sql)
{
    try {
        const StatementTimer timer(m_statementClock);
        runControl(sql);
    } catch (const DbError &) {
        noteStatementFailure();
        throw;
    }
}

void Connection::settleSqliteReaders()
{
    // Each one forgets itself as it settles.
    while (!m_sqliteReaders.empty())
        m_sqliteReaders.back()->takeRemainingRows();
}

namespace {

QString beginStatement(Engine engine, Connection::Isolation isolation)
{
    using Isolation = Connection::Isolation;
    if (engine == Engine::SQLite)
        return isolation == Isolation::Snapshot ? QStringLiteral("BEGIN DEFERRED") : QStringLiteral("BEGIN IMMEDIATE");
    switch (isolation) {
    case Isolation::RepeatableRead:
        return QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ");
    case Isolation::Snapshot:
        return QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    case Isolation::ReadCommitted:
        break;
    }
    return QStringLiteral("BEGIN ISOLATION LEVEL READ COMMITTED");
}

} // namespace

void Connection::beginTrans(Isolation isolation)
{
    if (m_inTrans)
        return;
    const StatementTimer timer(m_statementClock);
    // A statement still reading would keep the view of the folder it began
    // with: SQLite lets no write start from it once another session
    // committed, and a snapshot would be that view rather than the folder
    // as it is now.
    if (engine() == Engine::SQLite)
        settleSqliteReaders();
    runControl(beginStatement(engine(), isolation));
    m_inTrans = true;
    m_transFailed = false;
    m_guards.clear();
    if (isolation != Isolation::Snapshot)
        return;
    try {
        // Both engines take the snapshot at the transaction's first read:
        // read now, so that what commits after this call stays unseen.
        runControl(engine() == Engine::SQLite ? QStringLiteral("SELECT COUNT(*) FROM sqlite_master")
                                              : QStringLiteral("SELECT 1"));
    } catch (...) {
        try {
            abortTrans();
        } catch (...) {
        }
        throw;
    }
}

void Connection::endTrans()
{
    if (!m_inTrans)
        return;
    if (m_transFailed) {
        abortTrans();
        throw DbError(QStringLiteral("La transaction a été annulée: une instruction a échoué en cours de transaction."));
    }
    try {
        // PostgreSQL answers the COMMIT of a transaction it aborted with a
        // ROLLBACK and no error: that must not pass for a saved transaction.
        const StatementTimer timer(m_statementClock);
        if (runControl(QStringLiteral("COMMIT")) == "ROLLBACK")
            throw DbError(QStringLiteral("La transaction a été annulée par le serveur: rien n'a été enregistré."),
                          QStringLiteral("25P02"), QStringLiteral("COMMIT"));
    } catch (const DbError &) {
        // SQLite keeps the transaction open after a failed commit; end it so
        // that a failed save changes nothing.
        try {
            abortTrans();
        } catch (...) {
        }
        m_inTrans = false;
        transactionOver(false);
        throw;
    }
    endTransaction();
    transactionOver(true);
}

void Connection::endTransaction()
{
    m_inTrans = false;
    m_transFailed = false;
    m_guards.clear();
    m_disposed.clear();
}

void Connection::abortTrans()
{
    if (!m_inTrans)
        return;
    // SQLite ends a transaction by itself on some errors: nothing left to undo.
    const bool active = engine() != Engine::SQLite || sqliteInTransaction(m_db);
    m_inTrans = false;
    m_transFailed = false;
    m_guards.clear();
    if (active) {
        try {
            runControl(QStringLiteral("ROLLBACK"));
        } catch (...) {
            // The server drops the transaction with the session anyway: what
            // waited for its end hears that it is over.
            m_disposed.clear();
            transactionOver(false);
            throw;
        }
    }
    m_disposed.clear();
    transactionOver(false);
}

namespace {

// Registers \a callback under \a owner, replacing what the owner registered before.
template <typename Callback>
void registerUnder(std::vector<std::pair<const void *, Callback>> &entries, const void *owner, Callback callback)
{
    for (auto &entry : entries)
        if (entry.first == owner) {
            entry.second = std::move(callback);
            return;
        }
    entries.emplace_back(owner, std::move(callback));
}

} // namespace

void Connection::afterTransaction(const void *owner, std::function<void(bool committed)> done)
{
    if (!m_inTrans)
        throw Exception(QStringLiteral("Aucune transaction en cours"));
    registerUnder(m_afterTransaction, owner, std::move(done));
}

void Connection::forgetAfterTransaction(const void *owner)
{
    std::erase_if(m_afterTransaction, [owner](const auto &entry) { return entry.first == owner; });
}

void Connection::onSavepointRollback(const void *owner, std::function<void(quint64 guard)> undone)
{
    registerUnder(m_savepointRollback, owner, std::move(undone));
}

void Connection::forgetSavepointRollback(const void *owner)
{
    std::erase_if(m_savepointRollback, [owner](const auto &entry) { return entry.first == owner; });
}

void Connection::transactionOver(bool committed)
{
    // Taken first: a callback may begin the next transaction and register again.
    const auto callbacks = std::exchange(m_afterTransaction, {});
    std::exception_ptr failure;
    for (const auto &entry : callbacks) {
        try {
            entry.second(committed);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

void Connection::attach(Query *query) { m_queries.push_back(query); }

void Connection::detach(Query *query) { std::erase(m_queries, query); }

void Connection::disposeAfterTransaction(std::unique_ptr<EngineStatement> statement)
{
    if (statement)
        m_disposed.push_back(std::move(statement));
}

void Connection::noteStatementFailure()
{
    if (!m_guards.empty())
        m_guards.back().failed = true;
    else if (m_inTrans)
        m_transFailed = true;
}

quint64 Connection::pushGuard()
{
    const quint64 id = m_nextGuardId++;
    const bool savepoint = m_inTrans;
    if (savepoint)
        runControl(QStringLiteral("SAVEPOINT rz_guard_%1").arg(id));
    m_guards.push_back(Guard{id, savepoint, false});
    return id;
}

bool Connection::popGuard(quint64 id, bool keep)
{
    auto it = std::find_if(m_guards.begin(), m_guards.end(), [id](const Guard &g) { return g.id == id; });
    if (it == m_guards.end())
        return true; // the transaction ended meanwhile
    const Guard guard = *it;
    // Guards opened after this one and not yet ended are undone with it.
    bool failed = guard.failed;
    for (auto inner = it + 1; inner != m_guards.end(); ++inner)
        failed = failed || inner->failed;
    m_guards.erase(it, m_guards.end());
    if (guard.savepoint && m_inTrans) {
        const QString name = QStringLiteral("rz_guard_%1").arg(id);
        try {
            if (!keep || failed) {
                runControl(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name);
                const auto listeners = m_savepointRollback; // a listener may register or forget
                for (const auto &entry : listeners)
                    entry.second(id);
            }
            runControl(QStringLiteral("RELEASE SAVEPOINT ") + name);
        } catch (const DbError &) {
            noteStatementFailure();
            throw;
        }
    }
    return !failed;
}

} // namespace rz
