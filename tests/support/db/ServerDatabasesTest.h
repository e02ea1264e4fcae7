#pragma once

#include "platform/db/ServerAdmin.h"
#include "tests/support/db/TestDatabase.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

namespace rz::test {

/// A fresh database per test and the server administration over it, for the
/// tests that create, restore or attach databases of their own beside it:
/// the names they take (owned(), or m_created) are dropped after the test,
/// with their sessions, whatever the test left of them.
class ServerDatabasesTest : public DatabaseTest
{
protected:
    /// \a prefix starts the names of the test's own databases, with the
    /// process id (the PostgreSQL server is shared by the tests running at
    /// the same time).
    explicit ServerDatabasesTest(const char *prefix)
        : m_base(QStringLiteral("%1%2_").arg(QString::fromLatin1(prefix)).arg(QCoreApplication::applicationPid()))
    {
    }

    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (HasFatalFailure())
            return;
        m_admin = ServerAdmin::forConnection(db());
    }
    void TearDown() override
    {
        for (const QString &name : std::as_const(m_created)) {
            try {
                m_admin->dropDatabase(name, ServerAdmin::DropMode::CloseSessions);
            } catch (const std::exception &) {
                // dropped, detached or never made by the test
            }
        }
        m_admin.reset();
        DatabaseTest::TearDown();
    }

    ServerAdmin &admin() { return *m_admin; }
    /// A name of this test's own.
    QString own(const char *suffix) const { return m_base + QString::fromUtf8(suffix); }
    /// A name of this test's own that it makes (or restores onto): dropped
    /// after it.
    QString owned(const char *suffix)
    {
        m_created.append(own(suffix));
        return m_created.constLast();
    }

    QStringList m_created;

private:
    std::unique_ptr<ServerAdmin> m_admin;
    QString m_base;
};

} // namespace rz::test
