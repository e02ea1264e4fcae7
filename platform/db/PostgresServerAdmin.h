#pragma once

#include "platform/db/PostgresClientPrograms.h"
#include "platform/db/ServerAdmin.h"

#include <optional>

namespace rz {

/// The server administration of PostgreSQL: a folder is a database owned by
/// its group role "RZ_<folder>" (NOLOGIN; the folder's users are its members,
/// nothing is granted server-wide and CONNECT is taken from PUBLIC); the
/// sessions come from pg_stat_activity, where each session of the program
/// carries its name; the creation dates live in the catalogue database of
/// ours that the connection names (created with the first folder). The
/// location of a folder is the server's business.
class PostgresServerAdmin final : public ServerAdmin
{
public:
    explicit PostgresServerAdmin(Connection &connection);

    QString unavailableReason(Operation operation) const override;
    QList<ServerDatabase> databases() override;
    QString defaultLocation() const override { return {}; }
    void createDatabase(const QString &name, const QString &location = {}) override;
    void dropDatabase(const QString &name, DropMode mode = DropMode::RefuseWhileInUse) override;
    int sessionsOnDatabase(const QString &database) override;
    int sessionsOfProgram(const QString &program) override;
    void restoreDatabase(const QString &file, int position, const QString &target,
                         const QString &location = {}) override;
    QString restoreLocation(const QString &) override { return {}; }
    void settleInterruptedRestores() override;
    QStringList folderLogins(const QString &folder) override;
    QStringList administratorLogins() override;
    void createLogin(const QString &folder, const QString &login, const QString &password) override;
    void changeLoginPassword(const QString &folder, const QString &login, const QString &password) override;
    void dropLogin(const QString &folder, const QString &login) override;

    /// The server checked the login; on a folder whose group role exists, the
    /// session takes that role, so that what it creates belongs to the folder
    /// and stays open to its other users.
    static void checkLogin(Connection &connection);

    /// The group role of a folder.
    static QString groupRole(const QString &folder);

    /// The databases that \a server can see, each with whether the caller
    /// may connect to it, unsorted and without dates. A database dropped by
    /// another session while they are read is left out rather than failing
    /// the whole list.
    static QList<ServerDatabase> serverDatabases(Connection &server);

protected:
    std::unique_ptr<Connection> openCatalogueDatabase() override;
    QString existingSpelling(const QString &name) override;
    void readImage(const QString &name, const QString &work,
                   const std::function<void(QIODevice &image)> &read) override;
    QStringList accountNames() override;

private:
    /// The client programs of the server's major version (looked for once
    /// per version and folder). Raises DbError when the server cannot say
    /// its version.
    PostgresClientPrograms clientPrograms() const;
    /// Lays a new database as a folder's: owned by \a role, French ICU
    /// collation, closed to the rest of the server.
    void createFolderDatabase(Connection &server, const QString &database, const QString &role);
    /// Grants a folder's group role to the administrator at work, so that it
    /// may act as that role (create its objects, read them, rename them).
    void takeGroupRole(Connection &server, const QString &role);
    /// Records a new folder's creation date in the catalogue.
    void recordFolder(Connection &server, const QString &name);
    /// A session on the server's own maintenance database ("postgres").
    std::unique_ptr<Connection> openServer() const;
    /// A session on the catalogue database, created with its tables when missing.
    std::unique_ptr<Connection> openCatalogue(Connection &server) const;
    int countSessions(const QString &condition, const QString &value);

    mutable std::optional<int> m_serverMajor; // of m_majorServer
    mutable QString m_majorServer;
};

} // namespace rz
