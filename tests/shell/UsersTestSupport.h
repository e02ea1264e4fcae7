#pragma once

// The fixture of the tests of a folder's users: a folder and another one on
// the server of the run, the global data module connected to the first as
// its administrator, and its users read.
#include "tests/shell/ShellTestSupport.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Dialect.h"
#include "platform/db/Query.h"
#include "platform/db/ServerAdmin.h"
#include "platform/db/SqliteServerAdmin.h"
#include "shell/GlobalDM.h"
#include "shell/UsersDM.h"

#include <QtCore/QCoreApplication>
#include <gtest/gtest.h>

#include <memory>

namespace rz::test {

/// The program's derivation stands apart (framework/connect): here any
/// function that differs from the typed password shows which one was sent.
inline QString derived(const QString &, const QString &typed, bool administrator)
{
    return administrator ? typed : QStringLiteral("dérivé:") + typed;
}

class UsersTest : public ShellDatabaseTest
{
protected:
    void SetUp() override
    {
        ShellDatabaseTest::SetUp();
        if (HasFatalFailure())
            return;
        const QString pid = QString::number(QCoreApplication::applicationPid());
        m_folder = QStringLiteral("usr%1_ventes").arg(pid);
        m_other = QStringLiteral("usr%1_achats").arg(pid);
        auto server = ServerAdmin::forConnection(db());
        server->createDatabase(m_folder);
        server->createDatabase(m_other);

        Connection &connection = m_globals.SQLConnection();
        database().configure(connection);
        if (engine() == Engine::SQLite) {
            // The test server's first login makes its administrator.
            connection.setUserName(QStringLiteral("sa"));
            connection.setPassword(QStringLiteral("secret"));
        }
        ServerAdmin::installLoginCheck(connection, [](const QString &) { return true; });
        connection.setDatabaseName(m_folder);
        connection.open();
        m_admin = std::make_unique<TAdmin_DM>(connection);
        m_users = std::make_unique<TUsers_DM>(m_globals, *m_admin, derived);
        m_users->LoadUsers();
    }
    void TearDown() override
    {
        m_users.reset();
        m_admin.reset();
        m_globals.SQLConnection().close();
        auto server = ServerAdmin::forConnection(db());
        for (const QString &name : {m_folder, m_other}) {
            try {
                server->dropDatabase(name, ServerAdmin::DropMode::CloseSessions);
            } catch (const std::exception &) {
            }
        }
        if (engine() == Engine::PostgreSQL) {
            for (const QString &role : std::as_const(m_roles))
                db().execute(QStringLiteral("DROP ROLE IF EXISTS %1").arg(Dialect::quoteCatalogueName(role)));
        }
        ShellDatabaseTest::TearDown();
    }

    QString login(const char *user) const { return m_globals.AddBaseNameToUser(QString::fromUtf8(user)); }
    DataSet &users() { return m_users->jvmUsers(); }

    void add(const QString &name, const QString &password)
    {
        users().append();
        users().fieldByName(QStringLiteral("UserName")).setAsString(name);
        users().fieldByName(QStringLiteral("PassWord")).setAsString(password);
        users().post();
    }

    /// Opens \a folder as \a user with \a password the way the login
    /// dialog does; true when the server let it in.
    bool connects(const QString &user, const QString &password, const QString &folder)
    {
        Connection connection;
        database().configure(connection);
        connection.setUserName(user);
        connection.setPassword(password);
        connection.setDatabaseName(folder);
        ServerAdmin::installLoginCheck(connection, {});
        try {
            connection.open();
        } catch (const DbError &) {
            return false;
        }
        return true;
    }

    /// A login under \a name that is no user of the folder (PostgreSQL: a
    /// role of the server; SQLite: a login of another folder).
    void blockLogin(const QString &name)
    {
        if (engine() == Engine::PostgreSQL) {
            m_roles.append(name);
            db().execute(QStringLiteral("CREATE ROLE %1 LOGIN").arg(Dialect::quoteCatalogueName(name)));
            return;
        }
        auto catalogue = db().clone(Connection::MasterDatabase);
        catalogue->open();
        SqliteServerAdmin::addLogin(*catalogue, name, QStringLiteral("x"), m_other, false);
    }
    void unblockLogin(const QString &name)
    {
        if (engine() == Engine::PostgreSQL) {
            db().execute(QStringLiteral("DROP ROLE %1").arg(Dialect::quoteCatalogueName(name)));
            return;
        }
        auto catalogue = db().clone(Connection::MasterDatabase);
        catalogue->open();
        Query::run(*catalogue, QStringLiteral("DELETE FROM sys_logins WHERE UPPER(login) = UPPER(?)"), {name});
    }

    QStringList folderLogins() { return m_admin->ServerAdministration().folderLogins(m_folder); }

    TGlobalDataModule m_globals;
    std::unique_ptr<TAdmin_DM> m_admin;
    std::unique_ptr<TUsers_DM> m_users;
    QString m_folder;
    QString m_other;
    QStringList m_roles;
};

} // namespace rz::test
