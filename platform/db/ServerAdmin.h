#pragma once

#include "platform/core/DateTime.h"
#include "platform/db/BackupFile.h"
#include "platform/db/FolderKind.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

namespace rz {

class Connection;
class DbError;
enum class Engine;

/// A database of a server, as its catalogue lists it.
struct ServerDatabase
{
    QString name;
    /// Null when the server does not know it.
    DateTime createDate;
    /// SQLite: the database's file. PostgreSQL: empty (the server places its files).
    QString path;
    /// The login may connect to it (PostgreSQL: the CONNECT right).
    bool connectable = true;
};

/// The administration of the server that a connection designates: its
/// databases (the folders and the rest), their kinds, tables and views, who
/// is connected, the creation, removal, backup, restore, attachment and
/// detachment of a folder's database, the logins of its users and the check
/// of a login. One implementation per engine:
///
/// - SQLite: the "server" is a data directory. Its catalogue ("master", the
///   file master.sqlite) lists the folders with their files and creation
///   dates and holds the logins with a salted hash of their password; a
///   session registry of lock files tells who is connected. The logins are a
///   gate of the program only: the files are protected by the system's rights.
/// - PostgreSQL: a folder is a database owned by a group role of its own
///   ("RZ_" and the folder's name), whose members are the folder's users; the
///   server checks the logins. A catalogue database of ours (its name a
///   setting of the connection) keeps the creation dates.
///
/// An operation that an engine cannot offer has a French reason
/// (unavailableReason()); the command that would run it is disabled and says
/// why.
///
/// Works through connections of its own to the same server with the same
/// login (clones of the given one), so that the caller's connection and its
/// transaction are left alone; the session counts on PostgreSQL run on the
/// given connection while it is open, so that it counts once.
/// Does NOT take ownership of the connection and must not outlive it.
class ServerAdmin
{
public:
    enum class Operation {
        ListDatabases,  ///< databases(), tables(), views(), databaseKind(), nameInUse()
        CountSessions,  ///< sessionsOnDatabase(), sessionsOfProgram()
        CreateDatabase, ///< createDatabase(), dropDatabase()
        ChooseLocation, ///< a location given to createDatabase() or restoreDatabase()
        BackupRestore,  ///< backupDatabase(), restoreDatabase()
        AttachDetach,   ///< attachDatabase(), detachDatabase()
    };
    enum class DropMode {
        /// Refused while any session is open on the database.
        RefuseWhileInUse,
        /// Other sessions are closed with it (the removal of a folder whose
        /// creation just failed).
        CloseSessions,
    };
    /// Asked before the first administrator of an SQLite server is created:
    /// receives the question for a Oui/Non box, returns true to go on.
    using ConfirmFirstAdministrator = std::function<bool(const QString &question)>;

    /// The implementation for the engine of \a connection (open or not).
    static std::unique_ptr<ServerAdmin> forConnection(Connection &connection);
    virtual ~ServerAdmin();
    ServerAdmin(const ServerAdmin &) = delete;
    ServerAdmin &operator=(const ServerAdmin &) = delete;

    Engine engine() const;
    /// Why \a operation is not offered on this engine; empty when it is.
    virtual QString unavailableReason(Operation operation) const;
    bool offers(Operation operation) const { return unavailableReason(operation).isEmpty(); }

    /// Every database of the server, the catalogue included, in French order
    /// of their names. Raises DbError when the server cannot be read.
    virtual QList<ServerDatabase> databases() = 0;
    /// Tables and views of a database, in the system's spelling; DbError when
    /// the database cannot be read (missing, not a database, no right).
    QStringList tables(const QString &database);
    QStringList views(const QString &database);
    /// Kind of a database from its tables; one that cannot be read is tbNoIMM.
    TTypBase databaseKind(const QString &database);
    /// True when a database of the server has that name (trimmed, without case).
    bool nameInUse(const QString &name);

    /// Where a new folder goes when no location is given: the data directory
    /// on SQLite; empty on PostgreSQL, where the server chooses.
    virtual QString defaultLocation() const = 0;
    /// Creates the database of a new folder, empty. \a name must follow
    /// FolderName; \a location (SQLite only) is the directory of its file,
    /// relative paths and an empty one being taken from the data directory;
    /// it must exist. A name in use, an existing file or any failure raises
    /// DbError and leaves nothing behind.
    virtual void createDatabase(const QString &name, const QString &location = {}) = 0;
    /// Removes a folder's database, its file or its group role, and its entry
    /// in the catalogue. The caller's own connection must not be on it.
    virtual void dropDatabase(const QString &name, DropMode mode = DropMode::RefuseWhileInUse) = 0;

    /// Open sessions on a database (the caller's included), and open sessions
    /// of the program whose file name is \a program on the whole server.
    virtual int sessionsOnDatabase(const QString &database) = 0;
    virtual int sessionsOfProgram(const QString &program) = 0;
    /// The sessions on \a database beyond the caller's \a own ones, once
    /// those that are ending had a moment to go: a PostgreSQL server lists a
    /// session a moment after its client closed it.
    int otherSessionsOnDatabase(const QString &database, int own = 1);

    // ---- backup and restore --------------------------------------------------
    /// Backs up the folder \a name into the backup file \a file (created, or
    /// a set appended), while others may go on working in it, and records the
    /// backup in the server's history. \a header gives what the caller knows
    /// (description, user, workstation, schema version); the rest is filled
    /// here. Returns the new set's position. On failure nothing is appended
    /// and a file created for it is removed; DbError says why.
    int backupDatabase(const QString &name, const QString &file, BackupSet header);
    /// Restores the set at \a position of \a file onto the folder \a target,
    /// which is created when it does not exist; an existing target must be an
    /// independent folder (tbIMM) that nobody has open. The image is first
    /// restored into a temporary copy, checked, and only then takes the
    /// target's place: a failure leaves the target as it was and no copy
    /// behind. A set made on the other engine is refused. \a location (SQLite
    /// only): the target's file, empty for restoreLocation().
    virtual void restoreDatabase(const QString &file, int position, const QString &target,
                                 const QString &location = {}) = 0;
    /// Settles what a restore cut short (a crash, a kill) left on the server:
    /// a copy of a folder that never took its place is removed, the folder
    /// that a restore of an earlier version had moved aside is brought back
    /// under its name, a replaced folder kept aside is removed. A restore
    /// under way in another program is left alone. Runs at the start of
    /// every restore; the program runs it when an administrator connects.
    virtual void settleInterruptedRestores() = 0;
    /// The steps of a restore at which a test stops it as a kill would (see
    /// setRestoreStepHook()).
    enum class RestoreStep {
        CopyReady, ///< the copy restored and checked, nothing swapped yet
        Swapping,  ///< midway through the swap, nothing committed
        Swapped,   ///< the copy in the folder's place, not yet committed
        Committed, ///< committed, the replaced folder not yet removed
    };
    /// For tests: \a hook is called at each step of a restore. An exception
    /// that is not a std::exception thrown from it leaves everything as a
    /// kill at that step would (nothing is cleaned up), for
    /// settleInterruptedRestores() to find. Empty to remove it.
    static void setRestoreStepHook(std::function<void(RestoreStep)> hook);
    /// Where a restore onto \a target puts it: on SQLite the target's
    /// registered file, or where a new folder of that name would go; empty on
    /// PostgreSQL, where the server chooses.
    virtual QString restoreLocation(const QString &target) = 0;
    /// The backup file of the last backup of \a database recorded on this
    /// server, empty when there is none.
    QString lastBackupFile(const QString &database);

    // ---- attach and detach (SQLite) --------------------------------------------
    /// Registers the database file \a file as the folder \a name, once SQLite
    /// found it sound. DbError when the name is taken or the file is missing,
    /// already registered or damaged.
    virtual void attachDatabase(const QString &name, const QString &file);
    /// Leaves the file of the folder \a name where it is, standing alone (its
    /// write-ahead log checkpointed into it), and removes the folder and its
    /// users' logins from the server. Refused while anyone has it open.
    virtual void detachDatabase(const QString &name);

    // ---- logins of the users of a folder -------------------------------------------
    /// The rule of a login's name before it names a role or a key: letters,
    /// digits, "_" and "-", at most 63 bytes in UTF-8. DbError with
    /// InvalidLoginMessage otherwise.
    static void checkLoginName(const QString &login);
    /// "Le nom de l'utilisateur n'est pas valide"
    static const QString InvalidLoginMessage;
    /// The logins of the users of \a folder (not the administrators), as the
    /// server spells them.
    virtual QStringList folderLogins(const QString &folder) = 0;
    /// The administrators' logins that exist on the server.
    virtual QStringList administratorLogins() = 0;
    /// The user names that a new user of \a folder may not take, upper-cased:
    /// their login ("_" and the folder's name after them, without case) is
    /// already a login that is not one of the folder's users (another
    /// folder's, an administrator's) or, on PostgreSQL, any role of the server.
    QStringList reservedUserNames(const QString &folder);
    /// Creates the login of a user of \a folder with the SQL password
    /// \a password, in one step: a login that already exists fails and is
    /// given nothing. The login may open that folder only and is given no
    /// right on the server.
    virtual void createLogin(const QString &folder, const QString &login, const QString &password) = 0;
    /// Sets the SQL password of a login of \a folder's users or of an
    /// administrator. DbError when the login is neither.
    virtual void changeLoginPassword(const QString &folder, const QString &login, const QString &password) = 0;
    /// Removes a login of \a folder's users. DbError when it is not one.
    virtual void dropLogin(const QString &folder, const QString &login) = 0;

    /// Checks the login of \a connection before its session is used: on
    /// SQLite against the catalogue (the login and the password the program
    /// sends, and the folder the login may open); on PostgreSQL the server
    /// already did. A directory whose catalogue holds no administrator yet is
    /// initialised by the first login of an administrator name (the
    /// connection's setting), whose password becomes that administrator's,
    /// once \a confirm agreed. Raises DbError when the login is refused.
    static void checkLogin(Connection &connection, const ConfirmFirstAdministrator &confirm);
    /// Makes checkLogin() the login check of \a connection.
    static void installLoginCheck(Connection &connection, ConfirmFirstAdministrator confirm);

protected:
    explicit ServerAdmin(Connection &connection);
    Connection &connection() const { return m_connection; }
    /// A new open connection to \a database of the same server.
    std::unique_ptr<Connection> openClone(const QString &database) const;
    /// An open connection to the server's catalogue (its backup history).
    virtual std::unique_ptr<Connection> openCatalogueDatabase() = 0;
    /// The database \a name as the server spells it; DbError when there is none.
    virtual QString existingSpelling(const QString &name) = 0;
    /// Hands \a read the image of the folder \a name, to read from its start;
    /// \a work is a file the image may be written to first (the caller removes
    /// it).
    virtual void readImage(const QString &name, const QString &work,
                           const std::function<void(QIODevice &image)> &read) = 0;
    /// Every login of the server (PostgreSQL: every role).
    virtual QStringList accountNames() = 0;
    /// Refuses a restore onto \a target when its name breaks the folder-name
    /// rule, or when it exists and is not an independent folder. True when it
    /// exists.
    bool checkRestoreTarget(const QString &target);
    /// "Le dossier '%1' est ouvert par %2 connexion(s) : il ne peut pas être %3"
    static DbError inUse(const QString &name, int sessions, const QString &participle);
    /// Calls the hook of setRestoreStepHook(), if any.
    static void reachRestoreStep(RestoreStep step);
    /// The header of the set to restore, refused when another engine made it.
    BackupSet setToRestore(const QString &file, int position);

private:
    Connection &m_connection;
};

} // namespace rz
