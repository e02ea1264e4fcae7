#include "platform/db/ServerAdmin.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Dialect.h"
#include "platform/db/FolderName.h"
#include "platform/db/PostgresServerAdmin.h"
#include "platform/db/Query.h"
#include "platform/db/SqliteServerAdmin.h"

#include <QtCore/QDateTime>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLockFile>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <algorithm>
#include <chrono>

namespace rz {

namespace {

/// How long a session that is ending may stay listed by the server.
constexpr std::chrono::milliseconds SessionEndingGrace{2000};

std::function<void(ServerAdmin::RestoreStep)> &restoreStepHook()
{
    static std::function<void(ServerAdmin::RestoreStep)> hook;
    return hook;
}

const QString BackupWorkPrefix = QStringLiteral(".rz-sauvegarde-");
/// The lock that a backup holds in its working folder while it runs.
const QString BackupWorkLock = QStringLiteral("verrou");

/// Removes the working folders that earlier backups left in \a directory
/// when they were cut short: each holds a full image of a folder. A folder
/// whose lock is held belongs to a backup under way; one without a lock is
/// left alone for a while, the time for its backup to take the lock.
void removeAbandonedBackupWork(const QDir &directory)
{
    const QStringList names =
        directory.entryList({BackupWorkPrefix + u'*'}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QString path = directory.filePath(name);
        const QString lockPath = QDir(path).filePath(BackupWorkLock);
        if (QFileInfo::exists(lockPath)) {
            QLockFile probe(lockPath);
            // Only a dead process makes the lock stale, never its age.
            probe.setStaleLockTime(0);
            if (!probe.tryLock(0))
                continue;
            probe.unlock();
        } else if (QFileInfo(path).lastModified().secsTo(QDateTime::currentDateTime()) < 600) {
            continue;
        }
        QDir(path).removeRecursively();
    }
}

} // namespace

void ServerAdmin::setRestoreStepHook(std::function<void(RestoreStep)> hook)
{
    restoreStepHook() = std::move(hook);
}

void ServerAdmin::reachRestoreStep(RestoreStep step)
{
    // A copy: the hook may remove itself.
    const auto hook = restoreStepHook();
    if (hook)
        hook(step);
}

std::unique_ptr<ServerAdmin> ServerAdmin::forConnection(Connection &connection)
{
    if (connection.engine() == Engine::SQLite)
        return std::make_unique<SqliteServerAdmin>(connection);
    return std::make_unique<PostgresServerAdmin>(connection);
}

ServerAdmin::ServerAdmin(Connection &connection) : m_connection(connection) {}

ServerAdmin::~ServerAdmin() = default;

Engine ServerAdmin::engine() const
{
    return m_connection.engine();
}

QString ServerAdmin::unavailableReason(Operation) const
{
    return {};
}

std::unique_ptr<Connection> ServerAdmin::openClone(const QString &database) const
{
    auto clone = m_connection.clone(database);
    clone->open();
    return clone;
}

QStringList ServerAdmin::tables(const QString &database)
{
    auto clone = openClone(database.trimmed());
    return clone->dialect().tables(*clone);
}

QStringList ServerAdmin::views(const QString &database)
{
    auto clone = openClone(database.trimmed());
    return clone->dialect().views(*clone);
}

TTypBase ServerAdmin::databaseKind(const QString &database)
{
    try {
        return folderKindOfTables(tables(database));
    } catch (const std::exception &) {
        // A database that cannot be read is no folder of ours.
        return tbNoIMM;
    }
}

int ServerAdmin::otherSessionsOnDatabase(const QString &database, int own)
{
    const QDeadlineTimer grace(SessionEndingGrace);
    int others = sessionsOnDatabase(database) - own;
    while (others > 0 && !grace.hasExpired()) {
        QThread::msleep(50);
        others = sessionsOnDatabase(database) - own;
    }
    return std::max(0, others);
}

bool ServerAdmin::nameInUse(const QString &name)
{
    const QString wanted = name.trimmed().toUpper();
    const QList<ServerDatabase> all = databases();
    return std::any_of(all.cbegin(), all.cend(),
                       [&wanted](const ServerDatabase &d) { return d.name.trimmed().toUpper() == wanted; });
}

int ServerAdmin::backupDatabase(const QString &name, const QString &file, BackupSet header)
{
    const QString spelling = existingSpelling(name.trimmed());
    const QFileInfo target(file.trimmed());
    if (file.trimmed().isEmpty() || target.isDir())
        throw DbError(QStringLiteral("Le nom du fichier de sauvegarde n'est pas valide"));
    const QString path = target.absoluteFilePath();
    if (!target.absoluteDir().exists())
        throw DbError(QStringLiteral("Le répertoire '%1' n'existe pas").arg(target.absolutePath()));

    header.databaseName = spelling;
    header.engine = engine();
    header.serverName = engine() == Engine::SQLite ? connection().sqliteDirectory() : connection().hostName().trimmed();
    header.backupDate = DateTime::now();
    for (const ServerDatabase &database : databases()) {
        if (database.name == spelling)
            header.databaseCreateDate = database.createDate;
    }
    // The image is written beside the backup file (the same disk, which
    // must hold it anyway), in a folder only this user may read, removed
    // whatever happens; what a backup cut short left there goes first.
    removeAbandonedBackupWork(target.absoluteDir());
    QTemporaryDir work(target.absoluteDir().filePath(BackupWorkPrefix + QStringLiteral("XXXXXX")));
    if (!work.isValid())
        throw DbError(QStringLiteral("Le répertoire '%1' n'est pas accessible en écriture : %2")
                          .arg(target.absolutePath(), work.errorString()));
    // Held while the backup runs, so that another backup leaves the folder
    // alone; released (and removed) before the folder goes.
    QLockFile busy(work.filePath(BackupWorkLock));
    busy.setStaleLockTime(0);
    if (!busy.tryLock(0))
        throw DbError(QStringLiteral("Le répertoire '%1' n'est pas accessible en écriture").arg(work.path()));
    int position = 0;
    readImage(spelling, work.filePath(QStringLiteral("image")),
              [&](QIODevice &image) { position = BackupFile::append(path, header, image); });
    try {
        auto catalogue = openCatalogueDatabase();
        Query::run(*catalogue,
                   QStringLiteral("INSERT INTO sys_backup_history (database_name, server_name, physical_device_name, "
                                  "backup_start_date, position) VALUES (?, ?, ?, ?, ?)"),
                   {spelling, header.serverName, path, QVariant::fromValue(header.backupDate), position});
    } catch (const DbError &error) {
        throw DbError(QStringLiteral("La sauvegarde du dossier '%1' a été écrite dans le fichier '%2', mais "
                                     "l'historique des sauvegardes n'a pas pu être mis à jour :\n%3")
                          .arg(spelling, path, error.message()),
                      error.code());
    }
    return position;
}

QString ServerAdmin::lastBackupFile(const QString &database)
{
    auto catalogue = openCatalogueDatabase();
    return Query::scalar(*catalogue,
                         QStringLiteral("SELECT physical_device_name FROM sys_backup_history WHERE "
                                        "UPPER(database_name) = UPPER(?) ORDER BY backup_start_date DESC, "
                                        "position DESC LIMIT 1"),
                         {database.trimmed()})
        .toString();
}

BackupSet ServerAdmin::setToRestore(const QString &file, int position)
{
    const BackupSet set = BackupFile::set(QFileInfo(file.trimmed()).absoluteFilePath(), position);
    if (set.engine != engine())
        throw DbError(QStringLiteral("La sauvegarde du dossier '%1' a été faite sur un serveur %2 : elle ne peut être "
                                     "restaurée que sur un serveur %2")
                          .arg(set.databaseName, BackupFile::engineName(set.engine)));
    return set;
}

bool ServerAdmin::checkRestoreTarget(const QString &target)
{
    FolderName::check(target.trimmed());
    if (!nameInUse(target))
        return false;
    // Never an accounting company or anything else: only an independent
    // folder may be replaced.
    if (databaseKind(target.trimmed()) != tbIMM)
        throw DbError(QStringLiteral("Le dossier '%1' n'est pas un dossier d'immobilisations indépendant : il ne peut "
                                     "pas être remplacé par une restauration")
                          .arg(target.trimmed()));
    return true;
}

DbError ServerAdmin::inUse(const QString &name, int sessions, const QString &participle)
{
    return DbError(QStringLiteral("Le dossier '%1' est ouvert par %2 connexion(s) : il ne peut pas être %3")
                       .arg(name, QString::number(sessions), participle));
}

void ServerAdmin::attachDatabase(const QString &, const QString &)
{
    throw DbError(unavailableReason(Operation::AttachDetach));
}

void ServerAdmin::detachDatabase(const QString &)
{
    throw DbError(unavailableReason(Operation::AttachDetach));
}

const QString ServerAdmin::InvalidLoginMessage = QStringLiteral("Le nom de l'utilisateur n'est pas valide");

void ServerAdmin::checkLoginName(const QString &login)
{
    if (!FolderName::isPlainName(login))
        throw DbError(InvalidLoginMessage);
}

QStringList ServerAdmin::reservedUserNames(const QString &folder)
{
    const QString suffix = u'_' + folder.trimmed().toUpper();
    QSet<QString> own;
    for (const QString &login : folderLogins(folder))
        own.insert(login.toUpper());
    QStringList reserved;
    for (const QString &account : accountNames()) {
        const QString name = account.toUpper();
        if (name.size() > suffix.size() && name.endsWith(suffix) && !own.contains(name))
            reserved.append(name.left(name.size() - suffix.size()));
    }
    return reserved;
}

void ServerAdmin::checkLogin(Connection &connection, const ConfirmFirstAdministrator &confirm)
{
    if (connection.engine() == Engine::SQLite)
        SqliteServerAdmin::checkLogin(connection, confirm);
    else
        PostgresServerAdmin::checkLogin(connection);
}

void ServerAdmin::installLoginCheck(Connection &connection, ConfirmFirstAdministrator confirm)
{
    connection.setLoginCheck(
        [confirm = std::move(confirm)](Connection &opening) { ServerAdmin::checkLogin(opening, confirm); });
}

} // namespace rz
