#pragma once

#include "platform/db/ServerAdmin.h"

namespace rz {

/// The server administration of SQLite: the "server" is a data directory, its
/// catalogue the file "master.sqlite" (see sqliteCatalogueSchema()), each
/// folder one database file registered there, and the sessions the lock files
/// of a SessionRegistry. Logins are checked by the program against the
/// catalogue: a gate of the program, not a protection of the files, which
/// the system's file rights give.
class SqliteServerAdmin final : public ServerAdmin
{
public:
    explicit SqliteServerAdmin(Connection &connection);

    QList<ServerDatabase> databases() override;
    QString defaultLocation() const override;
    void createDatabase(const QString &name, const QString &location = {}) override;
    void dropDatabase(const QString &name, DropMode mode = DropMode::RefuseWhileInUse) override;
    int sessionsOnDatabase(const QString &database) override;
    int sessionsOfProgram(const QString &program) override;
    void restoreDatabase(const QString &file, int position, const QString &target,
                         const QString &location = {}) override;
    QString restoreLocation(const QString &target) override;
    void settleInterruptedRestores() override;
    void attachDatabase(const QString &name, const QString &file) override;
    void detachDatabase(const QString &name) override;
    QStringList folderLogins(const QString &folder) override;
    QStringList administratorLogins() override;
    void createLogin(const QString &folder, const QString &login, const QString &password) override;
    void changeLoginPassword(const QString &folder, const QString &login, const QString &password) override;
    void dropLogin(const QString &folder, const QString &login) override;

    /// See ServerAdmin::checkLogin().
    static void checkLogin(Connection &connection, const ConfirmFirstAdministrator &confirm);
    /// Adds a login to the catalogue of the server of \a connection, with the
    /// hash of \a password; \a folder empty for an administrator.
    static void addLogin(Connection &catalogue, const QString &login, const QString &password, const QString &folder,
                         bool administrator);

protected:
    std::unique_ptr<Connection> openCatalogueDatabase() override { return openCatalogue(); }
    QString existingSpelling(const QString &name) override;
    void readImage(const QString &name, const QString &work,
                   const std::function<void(QIODevice &image)> &read) override;
    QStringList accountNames() override;

private:
    std::unique_ptr<Connection> openCatalogue() const;
    /// The name and file of the folder \a name: registered, or a file of that
    /// name beside the catalogue; DbError when there is neither.
    std::pair<QString, QString> folderFile(Connection &catalogue, const QString &name);
    QStringList loginsWhere(const QString &condition, const QVariantList &values);
};

} // namespace rz
