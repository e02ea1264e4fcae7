#include "platform/db/SqliteServerAdmin.h"

#include "platform/core/FrenchCollation.h"
#include "platform/db/BackupFile.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Dialect.h"
#include "platform/db/FolderKind.h"
#include "platform/db/FolderName.h"
#include "platform/db/HeldFile.h"
#include "platform/db/PasswordHash.h"
#include "platform/db/Query.h"
#include "platform/db/SessionRegistry.h"
#include "platform/db/SqliteExtensions.h"
#include "platform/db/Transaction.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLockFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include <algorithm>
#include <filesystem>

namespace rz {

namespace {

const QString FolderSuffix = QStringLiteral(".sqlite");

/// The key under which the catalogue keeps a login: upper-cased, as the
/// system compares its user names.
QString loginKey(const QString &login)
{
    return login.trimmed().toUpper();
}

QStringList filesOf(const QString &databaseFile)
{
    return {databaseFile, databaseFile + QStringLiteral("-wal"), databaseFile + QStringLiteral("-shm"),
            databaseFile + QStringLiteral("-journal")};
}

/// The registered file of \a name (compared without case), with the name as
/// the catalogue spells it; empty when the folder is not registered.
std::pair<QString, QString> registered(Connection &catalogue, const QString &name)
{
    Query query(catalogue, QStringLiteral("SELECT name, path FROM sys_databases WHERE UPPER(name) = UPPER(?)"));
    query.bind(0, name.trimmed());
    query.exec();
    if (!query.next())
        return {};
    return {query.text(0), query.text(1)};
}

/// Removes a folder from the catalogue with its users' logins: they open
/// that folder only, and a new folder of the same name must not find them.
void unregister(Connection &catalogue, const QString &spelling)
{
    Query::run(catalogue, QStringLiteral("DELETE FROM sys_databases WHERE UPPER(name) = UPPER(?)"), {spelling});
    Query::run(catalogue, QStringLiteral("DELETE FROM sys_logins WHERE UPPER(folder) = UPPER(?) AND is_admin = 0"),
               {spelling});
}

/// The text of SQLite's quick check of a database file: "ok" when it is sound.
QString quickCheck(Connection &file)
{
    Query query(file, QStringLiteral("PRAGMA quick_check"));
    query.exec();
    QStringList lines;
    while (query.next() && lines.size() < 5)
        lines.append(query.text(0));
    return lines.join(u'\n');
}

/// A database file that SQLite cannot read soundly is refused, with what
/// SQLite found.
void requireSound(Connection &file, const QString &path)
{
    QString result;
    try {
        result = quickCheck(file);
    } catch (const DbError &error) {
        result = error.message();
    }
    if (result != u"ok")
        throw DbError(QStringLiteral("Le fichier '%1' n'est pas une base de données valide :\n%2").arg(path, result));
}

/// Removes a database file with its companions; true when none is left.
bool removeFiles(const QString &file)
{
    bool removed = true;
    for (const QString &part : filesOf(file)) {
        if (QFileInfo::exists(part) && !QFile::remove(part))
            removed = false;
    }
    return removed;
}

const QString CopyMark = QStringLiteral(".restauration-");
const QString ReplacedMark = QStringLiteral(".remplace-");

/// The name under which a restore under way registers its session, so that
/// the settling of another program leaves its files alone.
QString restoreSession(const QString &token)
{
    return QStringLiteral("restauration-") + token;
}

/// Removes a restore's copy with everything named after it (its
/// companions, the half-written file of an extraction cut short).
void removeCopy(const QString &copy)
{
    const QFileInfo info(copy);
    const QDir dir = info.absoluteDir();
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
        if (name.startsWith(info.fileName()))
            QFile::remove(dir.filePath(name));
    }
}

/// Puts everything the log of a database file holds into the file and
/// removes its companions, so that a file renamed over it meets no log of
/// another database (which SQLite would apply to it) and the file loses
/// nothing meanwhile.
void emptyCompanions(const QString &databaseFile)
{
    {
        auto database = Connection::sqliteFile(databaseFile);
        database->open();
        database->execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        database->close();
    }
    for (const QString &part : filesOf(databaseFile).mid(1)) {
        if (QFileInfo::exists(part) && !QFile::remove(part))
            throw DbError(QStringLiteral("Le fichier '%1' ne peut pas être remplacé").arg(part));
    }
}

/// Holds \a path open while it is replaced or removed, so that the file
/// system frees its space not on the spot but once it is let go, on a
/// thread of its own: a restore does not wait for a large folder's old file
/// to be dropped.
std::unique_ptr<HeldFile> freedLater(const QString &path)
{
    auto held = std::make_unique<HeldFile>(path);
    held->closeOnItsOwnThread();
    return held;
}

/// Renames \a from to \a to in one step, replacing a file there.
void replaceFile(const QString &from, const QString &to)
{
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()), std::filesystem::path(to.toStdU16String()),
                            error);
    if (error)
        throw DbError(QStringLiteral("Le fichier '%1' ne peut pas être écrit : %2")
                          .arg(to, QString::fromLocal8Bit(error.message().c_str())));
}

int administratorCount(Connection &catalogue)
{
    return int(
        Query::scalar(catalogue, QStringLiteral("SELECT COUNT(*) FROM sys_logins WHERE is_admin = 1")).toLongLong());
}

} // namespace

SqliteServerAdmin::SqliteServerAdmin(Connection &connection) : ServerAdmin(connection) {}

std::unique_ptr<Connection> SqliteServerAdmin::openCatalogue() const
{
    return openClone(Connection::MasterDatabase);
}

QString SqliteServerAdmin::defaultLocation() const
{
    return connection().sqliteDirectory();
}

QList<ServerDatabase> SqliteServerAdmin::databases()
{
    auto catalogue = openCatalogue();
    QList<ServerDatabase> result;
    result.append({Connection::MasterDatabase, DateTime(), catalogue->sqliteFilePath()});
    Query query(*catalogue, QStringLiteral("SELECT name, create_date, path FROM sys_databases"));
    query.exec();
    while (query.next())
        result.append({query.text(0), query.dateTime(1), query.text(2)});
    std::stable_sort(result.begin(), result.end(), [](const ServerDatabase &a, const ServerDatabase &b) {
        return FrenchCollation::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
    });
    return result;
}

void SqliteServerAdmin::createDatabase(const QString &name, const QString &location)
{
    FolderName::check(name);
    const QDir data(connection().sqliteDirectory());
    const QString folder =
        QDir::cleanPath(location.trimmed().isEmpty() ? data.absolutePath() : data.absoluteFilePath(location.trimmed()));
    if (!QFileInfo(folder).isDir())
        throw DbError(QStringLiteral("Le répertoire '%1' n'existe pas").arg(folder));
    const QString file = QDir(folder).absoluteFilePath(name + FolderSuffix);

    auto catalogue = openCatalogue();
    // The catalogue's write lock makes the check and the registration one
    // step: two programs cannot create the same folder at once.
    Transaction transaction(*catalogue);
    if (!registered(*catalogue, name).first.isEmpty())
        throw DbError(QStringLiteral("Le dossier '%1' existe déjà sur ce serveur").arg(name));
    for (const QString &part : filesOf(file)) {
        if (QFileInfo::exists(part))
            throw DbError(QStringLiteral("Le fichier '%1' existe déjà").arg(part));
    }
    sqliteCreateDatabaseFile(file);
    try {
        Query::run(*catalogue, QStringLiteral("INSERT INTO sys_databases (name, path, create_date) VALUES (?, ?, ?)"),
                   {name, file, QVariant::fromValue(DateTime::now())});
        transaction.commit();
    } catch (...) {
        for (const QString &part : filesOf(file))
            QFile::remove(part);
        throw;
    }
}

std::pair<QString, QString> SqliteServerAdmin::folderFile(Connection &catalogue, const QString &name)
{
    auto [spelling, file] = registered(catalogue, name);
    if (spelling.isEmpty()) {
        // A folder file beside the catalogue that was never registered (the
        // default place of a folder) is still a database of this server.
        spelling = name.trimmed();
        const QString unregistered = catalogue.clone(spelling)->sqliteFilePath();
        if (QFileInfo::exists(unregistered))
            file = unregistered;
    }
    if (file.isEmpty())
        throw DbError(QStringLiteral("Le dossier '%1' n'existe pas sur ce serveur").arg(name.trimmed()));
    return {spelling, file};
}

QString SqliteServerAdmin::existingSpelling(const QString &name)
{
    if (name.trimmed().isEmpty() || name.trimmed().compare(Connection::MasterDatabase, Qt::CaseInsensitive) == 0)
        throw DbError(FolderName::InvalidMessage);
    auto catalogue = openCatalogue();
    return folderFile(*catalogue, name).first;
}

void SqliteServerAdmin::dropDatabase(const QString &name, DropMode mode)
{
    if (name.trimmed().isEmpty() || name.trimmed().compare(Connection::MasterDatabase, Qt::CaseInsensitive) == 0)
        throw DbError(FolderName::InvalidMessage);
    auto catalogue = openCatalogue();
    Transaction transaction(*catalogue);
    const auto [spelling, file] = folderFile(*catalogue, name);
    if (mode == DropMode::RefuseWhileInUse) {
        const int sessions = sessionsOnDatabase(spelling);
        if (sessions > 0)
            throw inUse(spelling, sessions, QStringLiteral("supprimé"));
    }
    unregister(*catalogue, spelling);
    for (const QString &part : filesOf(file)) {
        if (QFileInfo::exists(part) && !QFile::remove(part))
            throw DbError(QStringLiteral("Le fichier '%1' ne peut pas être supprimé").arg(part));
    }
    transaction.commit();
}

int SqliteServerAdmin::sessionsOnDatabase(const QString &database)
{
    if (database.trimmed().isEmpty())
        return 0;
    return SessionRegistry(connection().sqliteDirectory()).count(database);
}

int SqliteServerAdmin::sessionsOfProgram(const QString &program)
{
    return SessionRegistry(connection().sqliteDirectory()).countProgram(program);
}

void SqliteServerAdmin::readImage(const QString &name, const QString &work,
                                  const std::function<void(QIODevice &image)> &read)
{
    auto catalogue = openCatalogue();
    const QString file = folderFile(*catalogue, name).second;
    catalogue->close();
    sqliteReadDatabaseImage(file, work, int(connection().lockTimeout().count()), read);
}

QString SqliteServerAdmin::restoreLocation(const QString &target)
{
    if (target.trimmed().isEmpty())
        return {};
    return connection().clone(target.trimmed())->sqliteFilePath();
}

void SqliteServerAdmin::restoreDatabase(const QString &file, int position, const QString &target,
                                        const QString &location)
{
    const QString backupFile = QFileInfo(file.trimmed()).absoluteFilePath();
    setToRestore(backupFile, position);
    settleInterruptedRestores();
    const bool exists = checkRestoreTarget(target);
    auto catalogue = openCatalogue();
    const auto [spelling, current] =
        exists ? folderFile(*catalogue, target) : std::pair<QString, QString>{target.trimmed(), QString()};
    if (exists) {
        const int sessions = sessionsOnDatabase(spelling);
        if (sessions > 0)
            throw inUse(spelling, sessions, QStringLiteral("restauré"));
    }
    const QFileInfo place(location.trimmed().isEmpty() ? restoreLocation(spelling) : location.trimmed());
    const QString destination =
        QDir::cleanPath(QDir(connection().sqliteDirectory()).absoluteFilePath(place.filePath()));
    if (!QFileInfo(destination).absoluteDir().exists())
        throw DbError(QStringLiteral("Le répertoire '%1' n'existe pas").arg(QFileInfo(destination).absolutePath()));
    if (destination != current) {
        for (const QString &part : filesOf(destination)) {
            if (QFileInfo::exists(part))
                throw DbError(QStringLiteral("Le fichier '%1' existe déjà").arg(part));
        }
    }

    // The image goes into a copy beside its place, which takes the target's
    // place once it proved sound: until then the target is left alone. The
    // restore is recorded first, and marked as this program's while it
    // runs, so that what a kill leaves is found and settled.
    const QString token = QString::fromLatin1(PasswordHash::randomSalt(8).toHex());
    const QString copy = destination + QStringLiteral(".restauration-") + token;
    const auto running = SessionRegistry(connection().sqliteDirectory()).enter(restoreSession(token));
    Query::run(*catalogue,
               QStringLiteral("INSERT INTO sys_restores (token, name, copy_path, old_path, new_path, state) VALUES "
                              "(?, ?, ?, ?, ?, 0)"),
               {token, spelling, copy, current.isEmpty() ? QVariant() : QVariant(current), destination});
    bool inPlace = false;
    try {
        BackupFile::extract(backupFile, position, copy);
        {
            auto image = Connection::sqliteFile(copy);
            image->open();
            // The check reads every page: mapped, they are not copied in.
            image->execute(QStringLiteral("PRAGMA mmap_size = 1073741824"));
            requireSound(*image, backupFile);
            if (folderKindOfTables(image->dialect().tables(*image)) != tbIMM)
                throw DbError(QStringLiteral("La sauvegarde ne contient pas un dossier d'immobilisations indépendant"));
            // Readers and the writer of a local folder do not wait on each other.
            image->execute(QStringLiteral("PRAGMA journal_mode=WAL"));
            image->close();
        }
        reachRestoreStep(RestoreStep::CopyReady);

        // The catalogue's write lock holds the registrations while the file
        // takes its place; a session opened meanwhile refuses the swap.
        Transaction transaction(*catalogue);
        if (exists) {
            const int sessions = sessionsOnDatabase(spelling);
            if (sessions > 0)
                throw inUse(spelling, sessions, QStringLiteral("restauré"));
            if (destination == current)
                emptyCompanions(current);
            Query::run(*catalogue, QStringLiteral("DELETE FROM sys_databases WHERE UPPER(name) = UPPER(?)"),
                       {spelling});
        }
        Query::run(*catalogue, QStringLiteral("INSERT INTO sys_databases (name, path, create_date) VALUES (?, ?, ?)"),
                   {spelling, destination, QVariant::fromValue(DateTime::now())});
        Query::run(*catalogue, QStringLiteral("UPDATE sys_restores SET state = 1 WHERE token = ?"), {token});
        reachRestoreStep(RestoreStep::Swapping);
        // One rename: the folder's file is the old one or the new one,
        // never missing.
        const auto replaced = freedLater(destination);
        replaceFile(copy, destination);
        inPlace = true;
        reachRestoreStep(RestoreStep::Swapped);
        transaction.commit();
    } catch (const std::exception &) {
        // A replaced file is gone for good; a new place is given up.
        if (inPlace && destination != current)
            QFile::rename(destination, copy);
        removeCopy(copy);
        try {
            Query::run(*catalogue, QStringLiteral("DELETE FROM sys_restores WHERE token = ?"), {token});
        } catch (const DbError &) {
            // The settling removes the record.
        }
        throw;
    }
    reachRestoreStep(RestoreStep::Committed);
    try {
        if (exists && destination != current) {
            const auto moved = freedLater(current);
            removeFiles(current);
        }
        Query::run(*catalogue, QStringLiteral("DELETE FROM sys_restores WHERE token = ?"), {token});
    } catch (const DbError &) {
        // The restore is done; the settling finishes the rest.
    }
}

void SqliteServerAdmin::settleInterruptedRestores()
{
    auto catalogue = openCatalogue();
    const SessionRegistry sessions(connection().sqliteDirectory());
    QSet<QString> registeredFiles;
    QSet<QString> directories{QDir::cleanPath(connection().sqliteDirectory())};
    {
        Query folders(*catalogue, QStringLiteral("SELECT path FROM sys_databases"));
        folders.exec();
        while (folders.next()) {
            registeredFiles.insert(QDir::cleanPath(folders.text(0)));
            directories.insert(QFileInfo(folders.text(0)).absolutePath());
        }
    }

    // The restores recorded: before the swap was committed (state 0) the
    // copy and a file laid at a new place go; after it (state 1) the file
    // that a moved folder left.
    struct Restore
    {
        QString token, copy, oldPath, newPath;
        qint64 state = 0;
    };
    QList<Restore> restores;
    {
        Query query(*catalogue, QStringLiteral("SELECT token, copy_path, old_path, new_path, state FROM sys_restores"));
        query.exec();
        while (query.next())
            restores.append({query.text(0), query.text(1), query.text(2), query.text(3), query.integer(4)});
    }
    for (const Restore &restore : restores) {
        if (sessions.count(restoreSession(restore.token)) > 0)
            continue;
        removeCopy(restore.copy);
        const QString gone = restore.state == 0 ? restore.newPath : restore.oldPath;
        if (!gone.isEmpty() && restore.oldPath != restore.newPath && !registeredFiles.contains(QDir::cleanPath(gone)))
            removeFiles(gone);
        Query::run(*catalogue, QStringLiteral("DELETE FROM sys_restores WHERE token = ?"), {restore.token});
    }

    // What restores that kept no record left beside the folders: a folder
    // moved aside whose place is empty comes back; every other copy goes.
    // "<file>.remplace-<token>" or "<file>.restauration-<token>", with the
    // companion's suffix or the six letters of a file half written.
    static const QRegularExpression leftover(
        QStringLiteral(R"(^(.+)\.(remplace|restauration)-([0-9a-z]+)(-wal|-shm|-journal|\.[0-9A-Za-z]{6})?$)"));
    for (const QString &directory : directories) {
        const QDir dir(directory);
        const QStringList names = dir.entryList(QDir::Files | QDir::Hidden);
        for (const QString &name : names) {
            const QRegularExpressionMatch match = leftover.match(name);
            if (!match.hasMatch() || match.captured(2) != u"remplace" || match.hasCaptured(4))
                continue;
            const QString original = dir.filePath(match.captured(1));
            if (!registeredFiles.contains(QDir::cleanPath(original)) || QFileInfo::exists(original))
                continue;
            const QString aside = dir.filePath(name);
            for (const QString &part : filesOf(original)) {
                const QString suffix = part.mid(original.size());
                if (QFileInfo::exists(aside + suffix))
                    QFile::rename(aside + suffix, part);
            }
        }
        for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
            const QRegularExpressionMatch match = leftover.match(name);
            if (match.hasMatch() && sessions.count(restoreSession(match.captured(3))) == 0)
                QFile::remove(dir.filePath(name));
        }
    }
}

void SqliteServerAdmin::attachDatabase(const QString &name, const QString &file)
{
    FolderName::check(name.trimmed());
    const QString path = QFileInfo(file.trimmed()).absoluteFilePath();
    if (file.trimmed().isEmpty() || !QFileInfo(path).isFile())
        throw DbError(QStringLiteral("Le fichier '%1' est introuvable").arg(file.trimmed()));
    auto catalogue = openCatalogue();
    if (QFileInfo(path).canonicalFilePath() == QFileInfo(catalogue->sqliteFilePath()).canonicalFilePath())
        throw DbError(QStringLiteral("Le fichier '%1' est le catalogue du serveur").arg(path));
    Transaction transaction(*catalogue);
    if (nameInUse(name) || !registered(*catalogue, name).first.isEmpty())
        throw DbError(QStringLiteral("Le dossier '%1' existe déjà sur ce serveur").arg(name.trimmed()));
    // One file, one folder: two names on one file would be two folders
    // writing the same data.
    Query folders(*catalogue, QStringLiteral("SELECT name, path FROM sys_databases"));
    folders.exec();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    while (folders.next()) {
        if (QFileInfo(folders.text(1)).canonicalFilePath() == canonical)
            throw DbError(
                QStringLiteral("Le fichier '%1' est déjà attaché au dossier '%2'").arg(path, folders.text(0)));
    }
    {
        auto database = Connection::sqliteFile(path);
        database->open();
        requireSound(*database, path);
        database->execute(QStringLiteral("PRAGMA journal_mode=WAL"));
        database->close();
    }
    Query::run(*catalogue, QStringLiteral("INSERT INTO sys_databases (name, path, create_date) VALUES (?, ?, ?)"),
               {name.trimmed(), path, QVariant::fromValue(DateTime::now())});
    transaction.commit();
}

void SqliteServerAdmin::detachDatabase(const QString &name)
{
    auto catalogue = openCatalogue();
    Transaction transaction(*catalogue);
    const auto [spelling, file] = registered(*catalogue, name);
    if (spelling.isEmpty())
        throw DbError(QStringLiteral("Le dossier '%1' n'existe pas sur ce serveur").arg(name.trimmed()));
    const int sessions = sessionsOnDatabase(spelling);
    if (sessions > 0)
        throw inUse(spelling, sessions, QStringLiteral("détaché"));
    {
        // Everything the log holds goes into the file, which then keeps a
        // plain journal: it stands alone, to be copied or moved.
        auto database = Connection::sqliteFile(file);
        database->open();
        database->execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        database->execute(QStringLiteral("PRAGMA journal_mode=DELETE"));
        database->close();
    }
    unregister(*catalogue, spelling);
    transaction.commit();
}

QStringList SqliteServerAdmin::loginsWhere(const QString &condition, const QVariantList &values)
{
    auto catalogue = openCatalogue();
    return Query::texts(*catalogue, QStringLiteral("SELECT login FROM sys_logins WHERE ") + condition, values);
}

QStringList SqliteServerAdmin::folderLogins(const QString &folder)
{
    return loginsWhere(QStringLiteral("is_admin = 0 AND UPPER(folder) = UPPER(?) ORDER BY login"), {folder.trimmed()});
}

QStringList SqliteServerAdmin::administratorLogins()
{
    return loginsWhere(QStringLiteral("is_admin = 1 ORDER BY login"), {});
}

QStringList SqliteServerAdmin::accountNames()
{
    return loginsWhere(QStringLiteral("1 = 1"), {});
}

void SqliteServerAdmin::createLogin(const QString &folder, const QString &login, const QString &password)
{
    checkLoginName(login.trimmed());
    auto catalogue = openCatalogue();
    Transaction transaction(*catalogue);
    const QString spelling = registered(*catalogue, folder).first;
    if (spelling.isEmpty())
        throw DbError(QStringLiteral("Le dossier '%1' n'existe pas sur ce serveur").arg(folder.trimmed()));
    if (Query::scalar(*catalogue, QStringLiteral("SELECT COUNT(*) FROM sys_logins WHERE login_key = ?"),
                      {loginKey(login)})
            .toLongLong() > 0)
        throw DbError(QStringLiteral("L'utilisateur '%1' existe déjà sur ce serveur").arg(login.trimmed()));
    addLogin(*catalogue, login, password, spelling, false);
    transaction.commit();
}

void SqliteServerAdmin::changeLoginPassword(const QString &folder, const QString &login, const QString &password)
{
    auto catalogue = openCatalogue();
    const PasswordHash hash = PasswordHash::make(password);
    const int changed = Query::run(
        *catalogue,
        QStringLiteral("UPDATE sys_logins SET pwd_hash = ?, salt = ?, iterations = ? WHERE login_key = ? AND "
                       "(is_admin = 1 OR UPPER(folder) = UPPER(?))"),
        {QString::fromLatin1(hash.hash.toBase64()), QString::fromLatin1(hash.salt.toBase64()), hash.iterations,
         loginKey(login), folder.trimmed()});
    if (changed == 0)
        throw DbError(QStringLiteral("L'utilisateur '%1' n'est pas un utilisateur du dossier '%2'")
                          .arg(login.trimmed(), folder.trimmed()));
}

void SqliteServerAdmin::dropLogin(const QString &folder, const QString &login)
{
    auto catalogue = openCatalogue();
    const int dropped = Query::run(
        *catalogue,
        QStringLiteral("DELETE FROM sys_logins WHERE login_key = ? AND is_admin = 0 AND UPPER(folder) = UPPER(?)"),
        {loginKey(login), folder.trimmed()});
    if (dropped == 0)
        throw DbError(QStringLiteral("L'utilisateur '%1' n'est pas un utilisateur du dossier '%2'")
                          .arg(login.trimmed(), folder.trimmed()));
}

void SqliteServerAdmin::addLogin(Connection &catalogue, const QString &login, const QString &password,
                                 const QString &folder, bool administrator)
{
    const PasswordHash hash = PasswordHash::make(password);
    Query::run(catalogue,
               QStringLiteral("INSERT INTO sys_logins (login_key, login, folder, pwd_hash, salt, iterations, is_admin) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?)"),
               {loginKey(login), login.trimmed(), folder.trimmed().isEmpty() ? QVariant() : QVariant(folder.trimmed()),
                QString::fromLatin1(hash.hash.toBase64()), QString::fromLatin1(hash.salt.toBase64()), hash.iterations,
                administrator ? 1 : 0});
}

void SqliteServerAdmin::checkLogin(Connection &connection, const ConfirmFirstAdministrator &confirm)
{
    const QString login = connection.userName().trimmed();
    const QString directory = connection.sqliteDirectory();
    auto master = connection.clone(Connection::MasterDatabase);
    const bool hasCatalogue = QFileInfo::exists(master->sqliteFilePath());
    if (hasCatalogue)
        master->open();
    if (!hasCatalogue || administratorCount(*master) == 0) {
        // A server without an administrator: its first administrator's login
        // initialises it, with the password typed.
        const QString administrator = connection.administratorName(login);
        if (administrator.isEmpty())
            throw DbError(QStringLiteral("Le serveur '%1' n'a pas encore d'administrateur : la première connexion doit "
                                         "être celle d'un administrateur (%2).")
                              .arg(directory, connection.administratorNames().join(QStringLiteral(", "))));
        if (connection.password().trimmed().isEmpty())
            throw DbError(QStringLiteral("Le mot de passe de l'administrateur ne peut pas être vide."));
        const QString question = QStringLiteral("Le serveur '%1' n'a pas encore d'administrateur. Voulez-vous créer "
                                                "l'administrateur '%2' avec le mot de passe saisi?")
                                     .arg(directory, administrator);
        if (!confirm || !confirm(question))
            throw DbError(QStringLiteral("Le serveur '%1' n'a pas été initialisé : connexion refusée.").arg(directory));
        if (!master->isConnected())
            master->open(); // creates the catalogue
        Transaction transaction(*master);
        // Another program may have initialised it meanwhile: its
        // administrator then checks this login like any other.
        if (administratorCount(*master) == 0) {
            addLogin(*master, administrator, connection.password(), {}, true);
            transaction.commit();
            return;
        }
    }

    Query query(*master, QStringLiteral("SELECT folder, pwd_hash, salt, iterations, is_admin FROM sys_logins "
                                        "WHERE login_key = ?"));
    query.bind(0, loginKey(login));
    query.exec();
    if (!query.next())
        throw DbError::loginRefused(login);
    PasswordHash stored;
    stored.hash = QByteArray::fromBase64(query.text(1).toLatin1());
    stored.salt = QByteArray::fromBase64(query.text(2).toLatin1());
    stored.iterations = int(query.integer(3));
    const QString folder = query.text(0);
    const bool administrator = query.integer(4) != 0;
    query.finish();
    if (!stored.matches(connection.password()))
        throw DbError::loginRefused(login);
    if (!administrator && !connection.isMaster() &&
        folder.trimmed().toUpper() != connection.databaseName().trimmed().toUpper())
        throw DbError(QStringLiteral("L'utilisateur '%1' n'a pas accès au dossier '%2'.")
                          .arg(login, connection.databaseName().trimmed()));
}

} // namespace rz
