#include "platform/db/PostgresServerAdmin.h"

#include "platform/core/FrenchCollation.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Dialect.h"
#include "platform/db/FolderName.h"
#include "platform/db/PasswordHash.h"
#include "platform/db/Query.h"
#include "platform/db/ScramVerifier.h"
#include "platform/db/Transaction.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>

#include <algorithm>

namespace rz {

namespace {

const QString ServerDatabaseName = QStringLiteral("postgres");

// Every database of ours takes the French ICU collation, whatever the
// server's own locale (template0 carries no setting of its own).
const QString DatabaseOptions =
    QStringLiteral(" ENCODING 'UTF8' TEMPLATE template0 LOCALE_PROVIDER icu ICU_LOCALE 'fr-FR' LOCALE 'C.UTF-8'");

const QStringList &catalogueSchema()
{
    static const QStringList statements{
        QStringLiteral("CREATE TABLE IF NOT EXISTS sys_databases (name VARCHAR(128) NOT NULL PRIMARY KEY, "
                       "path VARCHAR(1024), create_date TIMESTAMP(3))"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS sys_backup_history (database_name VARCHAR(128) NOT NULL, "
                       "server_name VARCHAR(128), physical_device_name VARCHAR(1024) NOT NULL, "
                       "backup_start_date TIMESTAMP(3) NOT NULL, position INT NOT NULL)"),
        // Every administrator records the folders that it creates.
        QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON sys_databases, sys_backup_history TO PUBLIC"),
    };
    return statements;
}

bool databaseExists(Connection &server, const QString &name)
{
    return Query::scalar(server, QStringLiteral("SELECT COUNT(*) FROM pg_database WHERE datname = ?"), {name})
               .toLongLong() > 0;
}

bool roleExists(Connection &server, const QString &name)
{
    return Query::scalar(server, QStringLiteral("SELECT COUNT(*) FROM pg_roles WHERE rolname = ?"), {name})
               .toLongLong() > 0;
}

/// The database of that name as the server spells it: the exact name first,
/// else the only one equal without case; empty when there is none.
QString serverSpelling(Connection &server, const QString &name)
{
    if (databaseExists(server, name))
        return name;
    Query query(server, QStringLiteral("SELECT datname FROM pg_database WHERE UPPER(CAST(datname AS VARCHAR(128))) = "
                                       "UPPER(?)"));
    query.bind(0, name);
    query.exec();
    QStringList found;
    while (query.next())
        found.append(query.text(0));
    return found.size() == 1 ? found.constFirst() : QString();
}

const QString CopyPrefix = QStringLiteral("rz_restauration_");
const QString ReplacedPrefix = QStringLiteral("rz_remplace_");

/// The key of the advisory lock that a restore holds while it runs: its
/// token (16 hexadecimal digits) read as a number.
qint64 restoreLockKey(const QString &token)
{
    return qint64(token.toULongLong(nullptr, 16));
}

/// The advisory lock that a restore holds on its session while it runs,
/// released when this object goes.
class RestoreLock
{
public:
    /// Waits for the lock with \a wait; else takes it only when it is free
    /// (held() says whether it was).
    RestoreLock(Connection &server, qint64 key, bool wait) : m_server(server), m_key(key)
    {
        if (wait) {
            Query::scalar(m_server, QStringLiteral("SELECT COUNT(*) FROM (SELECT pg_advisory_lock(?)) AS held"),
                          {QVariant::fromValue(m_key)});
            m_held = true;
        } else {
            m_held =
                Query::scalar(m_server, QStringLiteral("SELECT pg_try_advisory_lock(?)"), {QVariant::fromValue(m_key)})
                    .toBool();
        }
    }
    ~RestoreLock()
    {
        if (!m_held)
            return;
        try {
            Query::scalar(m_server, QStringLiteral("SELECT pg_advisory_unlock(?)"), {QVariant::fromValue(m_key)});
        } catch (...) {
            // The end of the session releases it.
        }
    }
    RestoreLock(const RestoreLock &) = delete;
    RestoreLock &operator=(const RestoreLock &) = delete;
    bool held() const { return m_held; }

private:
    Connection &m_server;
    qint64 m_key;
    bool m_held = false;
};

/// Any number of ours: the key of the lock under which a catalogue's
/// tables are laid.
constexpr qint64 CatalogueLayingLock = 0x527a436174;

/// True when the catalogue's tables are there (the last statement of their
/// laying, its grant, is).
bool catalogueLaid(Connection &catalogue)
{
    return Query::scalar(catalogue, QStringLiteral("SELECT COUNT(*) FROM information_schema.table_privileges WHERE "
                                                   "grantee = 'PUBLIC' AND table_name = 'sys_backup_history' AND "
                                                   "privilege_type = 'INSERT'"))
               .toLongLong() > 0;
}

/// Runs a statement whose failure for "already there" (a concurrent creator
/// was first) changes nothing.
void executeTolerant(Connection &connection, const QString &sql, const QStringList &alreadyThere)
{
    try {
        connection.execute(sql);
    } catch (const DbError &e) {
        if (!alreadyThere.contains(e.code()))
            throw;
    }
}

} // namespace

PostgresServerAdmin::PostgresServerAdmin(Connection &connection) : ServerAdmin(connection) {}

QString PostgresServerAdmin::groupRole(const QString &folder)
{
    return QStringLiteral("RZ_") + folder;
}

QString PostgresServerAdmin::unavailableReason(Operation operation) const
{
    switch (operation) {
    case Operation::ChooseLocation:
        return QStringLiteral("Sur un serveur PostgreSQL, le serveur range lui-même les dossiers : leur emplacement ne "
                              "se choisit pas.");
    case Operation::AttachDetach:
        return QStringLiteral(
            "Sur un serveur PostgreSQL, un dossier se déplace par une sauvegarde et une restauration : "
            "il ne s'attache ni ne se détache.");
    case Operation::BackupRestore:
        // Told once connected: the programs must match the server's version.
        if (!connection().isConnected())
            return {};
        try {
            return clientPrograms().missingReason();
        } catch (const DbError &) {
            return {}; // the operation itself will say what is wrong
        }
    default:
        return {};
    }
}

PostgresClientPrograms PostgresServerAdmin::clientPrograms() const
{
    Connection &own = connection();
    const QString server = own.hostName().trimmed();
    if (!m_serverMajor || m_majorServer != server) {
        qint64 version = 0;
        if (own.isConnected()) {
            StatementGuard guard(own);
            version = Query::scalar(own, QStringLiteral("SELECT current_setting('server_version_num')")).toLongLong();
            guard.release();
        } else {
            auto master = openClone(Connection::MasterDatabase);
            version =
                Query::scalar(*master, QStringLiteral("SELECT current_setting('server_version_num')")).toLongLong();
        }
        m_serverMajor = int(version / 10000);
        m_majorServer = server;
    }
    // Looked for once per version and folder: each candidate is run to tell
    // its version.
    static QMutex lock;
    static QHash<QString, PostgresClientPrograms> found;
    const QString key = QString::number(*m_serverMajor) + u'|' + own.clientProgramsFolder();
    const QMutexLocker locker(&lock);
    auto it = found.find(key);
    if (it == found.end())
        it = found.insert(key, PostgresClientPrograms::find(*m_serverMajor, own.clientProgramsFolder()));
    return *it;
}

std::unique_ptr<Connection> PostgresServerAdmin::openServer() const
{
    return openClone(ServerDatabaseName);
}

std::unique_ptr<Connection> PostgresServerAdmin::openCatalogue(Connection &server) const
{
    const QString name = connection().catalogueDatabase();
    if (!databaseExists(server, name)) {
        // Another program created it meanwhile: 42P04 when its creation was
        // seen, 23505 when both ran at once and it won.
        executeTolerant(server, QStringLiteral("CREATE DATABASE ") + FolderName::quoted(name) + DatabaseOptions,
                        {QStringLiteral("42P04"), QStringLiteral("23505")});
    }
    auto catalogue = openClone(name);
    if (catalogueLaid(*catalogue))
        return catalogue;
    // One program lays the tables while the others wait for it, then find
    // them laid: statements on the same tables at once would fail.
    Transaction transaction(*catalogue);
    Query::scalar(*catalogue, QStringLiteral("SELECT COUNT(*) FROM (SELECT pg_advisory_xact_lock(?)) AS laying"),
                  {QVariant::fromValue(CatalogueLayingLock)});
    if (!catalogueLaid(*catalogue)) {
        for (const QString &statement : catalogueSchema())
            catalogue->execute(statement);
    }
    transaction.commit();
    return catalogue;
}

QList<ServerDatabase> PostgresServerAdmin::databases()
{
    auto master = openClone(Connection::MasterDatabase); // the catalogue, or the server's own database
    QHash<QString, DateTime> dates;
    if (master->dialect().tableExists(*master, QStringLiteral("sys_databases"))) {
        Query query(*master, QStringLiteral("SELECT name, create_date FROM sys_databases"));
        query.exec();
        while (query.next())
            dates.insert(query.text(0), query.dateTime(1));
    }
    QList<ServerDatabase> result = serverDatabases(*master);
    for (ServerDatabase &database : result)
        database.createDate = dates.value(database.name);
    std::stable_sort(result.begin(), result.end(), [](const ServerDatabase &a, const ServerDatabase &b) {
        return FrenchCollation::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
    });
    return result;
}

QList<ServerDatabase> PostgresServerAdmin::serverDatabases(Connection &server)
{
    // The right is asked by the database's identifier: by name, the server
    // raises an error for a database that another session dropped after the
    // list was read, where by identifier it answers NULL.
    QList<ServerDatabase> result;
    Query query(server, QStringLiteral("SELECT datname, has_database_privilege(oid, 'CONNECT') FROM pg_database "
                                       "WHERE NOT datistemplate AND datallowconn"));
    query.exec();
    while (query.next()) {
        if (!query.isNull(1))
            result.append({query.text(0), DateTime(), QString(), query.value(1).toBool()});
    }
    return result;
}

void PostgresServerAdmin::createFolderDatabase(Connection &server, const QString &database, const QString &role)
{
    server.execute(QStringLiteral("CREATE DATABASE %1 OWNER %2")
                       .arg(Dialect::quoteCatalogueName(database), Dialect::quoteCatalogueName(role)) +
                   DatabaseOptions);
    server.execute(QStringLiteral("REVOKE CONNECT, TEMPORARY ON DATABASE %1 FROM PUBLIC")
                       .arg(Dialect::quoteCatalogueName(database)));
}

void PostgresServerAdmin::takeGroupRole(Connection &server, const QString &role)
{
    // Already a member: the server says so in a notice, which is no error.
    server.execute(QStringLiteral("GRANT %1 TO CURRENT_USER").arg(Dialect::quoteCatalogueName(role)));
}

void PostgresServerAdmin::createDatabase(const QString &name, const QString &location)
{
    FolderName::check(name);
    if (!location.trimmed().isEmpty())
        throw DbError(unavailableReason(Operation::ChooseLocation));
    const QString database = FolderName::quoted(name);
    const QString role = Dialect::quoteCatalogueName(groupRole(name));
    auto server = openServer();
    if (!serverSpelling(*server, name).isEmpty())
        throw DbError(QStringLiteral("Le dossier '%1' existe déjà sur ce serveur").arg(name));

    bool roleCreated = false;
    bool databaseCreated = false;
    try {
        server->execute(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(role));
        roleCreated = true;
        // The creator must be able to act as the owner it names, and to lay
        // the folder's schema under that role afterwards.
        takeGroupRole(*server, groupRole(name));
        createFolderDatabase(*server, name, groupRole(name));
        databaseCreated = true;
        recordFolder(*server, name);
    } catch (...) {
        // Nothing of a failed creation stays on the server.
        try {
            if (databaseCreated)
                server->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database));
            if (roleCreated)
                server->execute(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
        } catch (...) {
            // The first failure is the one to report.
        }
        throw;
    }
}

void PostgresServerAdmin::recordFolder(Connection &server, const QString &name)
{
    auto catalogue = openCatalogue(server);
    Transaction transaction(*catalogue);
    Query::run(*catalogue, QStringLiteral("DELETE FROM sys_databases WHERE name = ?"), {name});
    Query::run(*catalogue, QStringLiteral("INSERT INTO sys_databases (name, path, create_date) VALUES (?, NULL, ?)"),
               {name, QVariant::fromValue(DateTime::now())});
    transaction.commit();
}

void PostgresServerAdmin::dropDatabase(const QString &name, DropMode mode)
{
    auto server = openServer();
    const QString spelling = serverSpelling(*server, name.trimmed());
    if (spelling.isEmpty() || spelling == connection().catalogueDatabase() || spelling == ServerDatabaseName)
        throw DbError(QStringLiteral("Le dossier '%1' n'existe pas sur ce serveur").arg(name.trimmed()));
    const QString database = Dialect::quoteCatalogueName(spelling);
    // The users' logins open this folder only: they go with it.
    const QStringList users = folderLogins(spelling);
    if (mode == DropMode::RefuseWhileInUse) {
        // The server refuses while a session is open on it, after giving the
        // sessions that are ending a moment to go.
        try {
            server->execute(QStringLiteral("DROP DATABASE %1").arg(database));
        } catch (const DbError &error) {
            if (error.code() != QStringLiteral("55006"))
                throw;
            throw DbError(
                inUse(spelling, std::max(1, sessionsOnDatabase(spelling)), QStringLiteral("supprimé")).message(),
                error.code());
        }
    } else {
        server->execute(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(database));
    }
    for (const QString &user : users)
        server->execute(QStringLiteral("DROP ROLE IF EXISTS %1").arg(Dialect::quoteCatalogueName(user)));
    const QString role = groupRole(spelling);
    if (roleExists(*server, role))
        server->execute(QStringLiteral("DROP ROLE %1").arg(Dialect::quoteCatalogueName(role)));
    // The catalogue's row of the folder may stay: the listing reads the dates
    // of the databases that exist only, and a new folder of that name
    // replaces the row.
}

std::unique_ptr<Connection> PostgresServerAdmin::openCatalogueDatabase()
{
    auto server = openServer();
    return openCatalogue(*server);
}

QString PostgresServerAdmin::existingSpelling(const QString &name)
{
    auto server = openServer();
    const QString spelling = serverSpelling(*server, name.trimmed());
    if (spelling.isEmpty() || spelling == connection().catalogueDatabase() || spelling == ServerDatabaseName)
        throw DbError(QStringLiteral("Le dossier '%1' n'existe pas sur ce serveur").arg(name.trimmed()));
    return spelling;
}

void PostgresServerAdmin::readImage(const QString &name, const QString &image,
                                    const std::function<void(QIODevice &image)> &read)
{
    const PostgresClientPrograms programs = clientPrograms();
    if (!programs.found())
        throw DbError(programs.missingReason());
    const QString role = groupRole(name);
    {
        auto server = openServer();
        if (roleExists(*server, role))
            takeGroupRole(*server, role);
    }
    // As the folder's role, which owns everything in it; the archive names
    // no owner, so that a restore gives it to the target's role. Compressed
    // at the fastest level: pg_dump's default level takes more than half of
    // the backup's time for an archive hardly smaller (the restore reads
    // every level).
    QStringList arguments{QStringLiteral("--format=custom"), QStringLiteral("--compress=1"), QStringLiteral("--file"),
                          image};
    arguments << PostgresClientPrograms::connectionArguments(connection());
    arguments << QStringLiteral("--role") << role << QStringLiteral("--dbname") << name;
    PostgresClientPrograms::run(programs.pgDump(), arguments, connection());
    QFile archive(image);
    if (!archive.open(QIODevice::ReadOnly))
        throw DbError(
            QStringLiteral("L'image du dossier '%1' ne peut pas être lue : %2").arg(name, archive.errorString()));
    read(archive);
}

void PostgresServerAdmin::restoreDatabase(const QString &file, int position, const QString &target,
                                          const QString &location)
{
    if (!location.trimmed().isEmpty())
        throw DbError(unavailableReason(Operation::ChooseLocation));
    const QString backupFile = QFileInfo(file.trimmed()).absoluteFilePath();
    setToRestore(backupFile, position);
    const PostgresClientPrograms programs = clientPrograms();
    if (!programs.found())
        throw DbError(programs.missingReason());
    settleInterruptedRestores();
    const bool exists = checkRestoreTarget(target);
    auto server = openServer();
    const QString spelling = exists ? serverSpelling(*server, target.trimmed()) : target.trimmed();
    if (spelling.isEmpty())
        throw DbError(QStringLiteral("Le dossier '%1' n'existe pas sur ce serveur").arg(target.trimmed()));
    const QString role = groupRole(spelling);
    const QString token = QString::fromLatin1(PasswordHash::randomSalt(8).toHex());
    const QString temporary = CopyPrefix + token;
    const QString replaced = ReplacedPrefix + token;

    const QTemporaryDir work;
    if (!work.isValid())
        throw DbError(QStringLiteral("Répertoire temporaire impossible : %1").arg(work.errorString()));
    const QString image = work.filePath(QStringLiteral("image"));
    BackupFile::extract(backupFile, position, image);

    // The image is restored into a new database laid as the target's, which
    // takes the target's place only once it is complete and proved a folder.
    // This session holds the restore's lock until it ends or the program
    // dies, so that the settling of another program leaves it alone.
    // Released as soon as the restore ends, whichever way: the server
    // would release it only once the session is gone, a moment later.
    const RestoreLock running(*server, restoreLockKey(token), true);
    bool roleCreated = false;
    bool temporaryCreated = false;
    try {
        if (!roleExists(*server, role)) {
            server->execute(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(Dialect::quoteCatalogueName(role)));
            roleCreated = true;
        }
        takeGroupRole(*server, role);
        createFolderDatabase(*server, temporary, role);
        temporaryCreated = true;
        QStringList arguments{QStringLiteral("--no-owner"),      QStringLiteral("--no-privileges"),
                              QStringLiteral("--exit-on-error"), QStringLiteral("--single-transaction"),
                              QStringLiteral("--role"),          role};
        arguments << PostgresClientPrograms::connectionArguments(connection());
        arguments << QStringLiteral("--dbname") << temporary << image;
        PostgresClientPrograms::run(programs.pgRestore(), arguments, connection());
        if (databaseKind(temporary) != tbIMM)
            throw DbError(QStringLiteral("La sauvegarde ne contient pas un dossier d'immobilisations indépendant"));
        reachRestoreStep(RestoreStep::CopyReady);

        // Both renames in one transaction (the server allows it for a
        // rename): the folder's name holds the old database or the new one,
        // never nothing.
        Transaction transaction(*server);
        if (exists) {
            try {
                server->execute(QStringLiteral("ALTER DATABASE %1 RENAME TO %2")
                                    .arg(Dialect::quoteCatalogueName(spelling), Dialect::quoteCatalogueName(replaced)));
            } catch (const DbError &error) {
                if (error.code() != QStringLiteral("55006"))
                    throw;
                throw DbError(
                    inUse(spelling, std::max(1, sessionsOnDatabase(spelling)), QStringLiteral("restauré")).message(),
                    error.code());
            }
        }
        reachRestoreStep(RestoreStep::Swapping);
        server->execute(QStringLiteral("ALTER DATABASE %1 RENAME TO %2")
                            .arg(Dialect::quoteCatalogueName(temporary), Dialect::quoteCatalogueName(spelling)));
        reachRestoreStep(RestoreStep::Swapped);
        transaction.commit();
    } catch (const std::exception &) {
        // The renames were rolled back with their transaction.
        try {
            if (temporaryCreated)
                server->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)")
                                    .arg(Dialect::quoteCatalogueName(temporary)));
            if (roleCreated)
                server->execute(QStringLiteral("DROP ROLE IF EXISTS %1").arg(Dialect::quoteCatalogueName(role)));
        } catch (...) {
            // The first failure is the one to report; the settling removes
            // what stays.
        }
        throw;
    }
    reachRestoreStep(RestoreStep::Committed);
    // The restore is done: what follows cannot undo it.
    try {
        if (exists)
            server->execute(
                QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(Dialect::quoteCatalogueName(replaced)));
        else
            recordFolder(*server, spelling);
    } catch (const DbError &) {
        // A replaced database left behind (the settling removes it), or a
        // folder without its creation date: neither changes the restored
        // folder.
    }
}

void PostgresServerAdmin::settleInterruptedRestores()
{
    auto server = openServer();
    // The databases of restores, with the group role that owns them: the
    // role of the folder that they were restored for. Those of a restore
    // that moved its folder aside come first, so that the folder is back
    // before its copies are judged.
    struct Leftover
    {
        QString database, owner;
    };
    QList<Leftover> leftovers;
    {
        Query query(*server,
                    QStringLiteral("SELECT d.datname, r.rolname FROM pg_database d JOIN pg_roles r ON r.oid = "
                                   "d.datdba WHERE d.datname LIKE 'rz!_remplace!_%' ESCAPE '!' OR d.datname LIKE "
                                   "'rz!_restauration!_%' ESCAPE '!' ORDER BY d.datname"));
        query.exec();
        while (query.next())
            leftovers.append({query.text(0), query.text(1)});
    }
    const QString folderRolePrefix = groupRole(QString());
    for (const Leftover &leftover : leftovers) {
        const bool replaced = leftover.database.startsWith(ReplacedPrefix);
        const QString token = leftover.database.mid(replaced ? ReplacedPrefix.size() : CopyPrefix.size());
        const RestoreLock settling(*server, restoreLockKey(token), false);
        if (!settling.held())
            continue; // a restore under way
        const QString folder =
            leftover.owner.startsWith(folderRolePrefix) ? leftover.owner.mid(folderRolePrefix.size()) : QString();
        const QString quoted = Dialect::quoteCatalogueName(leftover.database);
        if (replaced && !folder.isEmpty() && !databaseExists(*server, folder)) {
            server->execute(
                QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(quoted, Dialect::quoteCatalogueName(folder)));
            continue;
        }
        server->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quoted));
        // The role made for a new folder that never came.
        if (!folder.isEmpty() && !databaseExists(*server, folder)) {
            try {
                server->execute(
                    QStringLiteral("DROP ROLE IF EXISTS %1").arg(Dialect::quoteCatalogueName(leftover.owner)));
            } catch (const DbError &) {
                // Still owning something: it stays.
            }
        }
    }
}

QStringList PostgresServerAdmin::folderLogins(const QString &folder)
{
    auto server = openServer();
    const QString spelling = serverSpelling(*server, folder.trimmed());
    const QString suffix = u'_' + folder.trimmed().toUpper();
    // The logins among the members of the folder's group: the administrator
    // who created it is a member too, under a name of its own.
    QStringList logins;
    const QStringList members = Query::texts(
        *server,
        QStringLiteral("SELECT r.rolname FROM pg_roles r JOIN pg_auth_members m ON m.member = r.oid JOIN pg_roles g "
                       "ON g.oid = m.roleid WHERE g.rolname = ? AND r.rolcanlogin ORDER BY r.rolname"),
        {groupRole(spelling.isEmpty() ? folder.trimmed() : spelling)});
    for (const QString &member : members) {
        if (member.toUpper().endsWith(suffix) && !connection().isAdministratorName(member))
            logins.append(member);
    }
    return logins;
}

QStringList PostgresServerAdmin::administratorLogins()
{
    auto server = openServer();
    QStringList logins;
    for (const QString &role :
         Query::texts(*server, QStringLiteral("SELECT rolname FROM pg_roles WHERE rolcanlogin ORDER BY rolname"))) {
        if (connection().isAdministratorName(role))
            logins.append(role);
    }
    return logins;
}

QStringList PostgresServerAdmin::accountNames()
{
    auto server = openServer();
    return Query::texts(*server, QStringLiteral("SELECT rolname FROM pg_roles"));
}

namespace {

/// The password clause of a role: the verifier of the SQL password, checked
/// to be nothing else before it stands between quotes.
QString passwordClause(const QString &password)
{
    const QString verifier = ScramVerifier::make(password);
    if (!ScramVerifier::isWellFormed(verifier))
        throw DbError(QStringLiteral("Le mot de passe n'a pas pu être préparé"));
    return QStringLiteral(" PASSWORD '") + verifier + u'\'';
}

} // namespace

void PostgresServerAdmin::createLogin(const QString &folder, const QString &login, const QString &password)
{
    checkLoginName(login.trimmed());
    auto server = openServer();
    const QString spelling = serverSpelling(*server, folder.trimmed());
    if (spelling.isEmpty() || !roleExists(*server, groupRole(spelling)))
        throw DbError(QStringLiteral("Le dossier '%1' n'existe pas sur ce serveur").arg(folder.trimmed()));
    // One statement: the login and its one membership, or nothing. A user
    // of a folder is given no right of its own on the server.
    try {
        server->execute(
            QStringLiteral("CREATE ROLE %1 LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION "
                           "NOBYPASSRLS INHERIT IN ROLE %2")
                .arg(Dialect::quoteCatalogueName(login.trimmed()), Dialect::quoteCatalogueName(groupRole(spelling))) +
            passwordClause(password));
    } catch (const DbError &error) {
        if (error.code() == QStringLiteral("42710"))
            throw DbError(QStringLiteral("L'utilisateur '%1' existe déjà sur ce serveur").arg(login.trimmed()),
                          error.code());
        throw;
    }
}

void PostgresServerAdmin::changeLoginPassword(const QString &folder, const QString &login, const QString &password)
{
    checkLoginName(login.trimmed());
    const bool known =
        folderLogins(folder).contains(login.trimmed()) || administratorLogins().contains(login.trimmed());
    if (!known)
        throw DbError(QStringLiteral("L'utilisateur '%1' n'est pas un utilisateur du dossier '%2'")
                          .arg(login.trimmed(), folder.trimmed()));
    auto server = openServer();
    server->execute(QStringLiteral("ALTER ROLE %1").arg(Dialect::quoteCatalogueName(login.trimmed())) +
                    passwordClause(password));
}

void PostgresServerAdmin::dropLogin(const QString &folder, const QString &login)
{
    checkLoginName(login.trimmed());
    if (!folderLogins(folder).contains(login.trimmed()))
        throw DbError(QStringLiteral("L'utilisateur '%1' n'est pas un utilisateur du dossier '%2'")
                          .arg(login.trimmed(), folder.trimmed()));
    auto server = openServer();
    server->execute(QStringLiteral("DROP ROLE %1").arg(Dialect::quoteCatalogueName(login.trimmed())));
}

int PostgresServerAdmin::countSessions(const QString &condition, const QString &value)
{
    // The sessions of users, not the server's own workers. A session of
    // another role shows no backend_type to a role without the right to see
    // it, but it shows its user.
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE usesysid IS NOT NULL AND "
                                       "COALESCE(backend_type, 'client backend') = 'client backend' AND ") +
                        condition;
    Connection &own = connection();
    if (!own.isConnected()) {
        auto master = openClone(Connection::MasterDatabase);
        return int(Query::scalar(*master, sql, {value}).toLongLong());
    }
    // On the caller's connection, so that it counts once; under a guard, so
    // that its transaction stays usable whatever happens.
    StatementGuard guard(own);
    const int count = int(Query::scalar(own, sql, {value}).toLongLong());
    guard.release();
    return count;
}

int PostgresServerAdmin::sessionsOnDatabase(const QString &database)
{
    if (database.trimmed().isEmpty())
        return 0;
    return countSessions(QStringLiteral("UPPER(CAST(datname AS VARCHAR(128))) = UPPER(?)"), database.trimmed());
}

int PostgresServerAdmin::sessionsOfProgram(const QString &program)
{
    return countSessions(QStringLiteral("UPPER(CAST(application_name AS VARCHAR(128))) = UPPER(?)"),
                         Connection::applicationNameOf(program));
}

void PostgresServerAdmin::checkLogin(Connection &connection)
{
    if (connection.isMaster())
        return;
    const QString role = groupRole(connection.databaseName().trimmed());
    if (Query::scalar(connection,
                      QStringLiteral("SELECT COUNT(*) FROM pg_roles WHERE rolname = ? AND "
                                     "pg_has_role(current_user, oid, 'MEMBER')"),
                      {role})
            .toLongLong() > 0)
        connection.execute(QStringLiteral("SET ROLE ") + Dialect::quoteCatalogueName(role));
}

} // namespace rz
