#pragma once

#include "platform/core/Exception.h"
#include "platform/core/LogSink.h"
#include "shell/AdminDM.h"
#include "shell/FolderProcedures.h"
#include "shell/ScriptsTree.h"
#include "tests/support/db/TestDatabase.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

namespace rz::test {

/// A copy of the delivered Scripts tree in a temporary directory, for a test
/// that changes, breaks or removes one of its files.
class ScriptsCopy
{
public:
    ScriptsCopy()
    {
        const QString source = QStringLiteral(RIZA_TEST_SCRIPTS_DIR);
        m_root = m_dir.path() + QStringLiteral("/Scripts");
        QDirIterator files(source, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString from = files.next();
            const QString to = m_root + from.mid(source.size());
            QDir().mkpath(QFileInfo(to).absolutePath());
            if (!QFile::copy(from, to))
                ADD_FAILURE() << "copie impossible: " << to.toStdString();
        }
    }

    ScriptsTree tree() const { return ScriptsTree(m_root); }
    QString path(const QString &relative) const { return m_root + u'/' + relative; }
    /// Adds lines at the end of a file of the tree.
    void append(const QString &relative, const QString &text) const
    {
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(text.toUtf8());
    }
    void remove(const QString &relative) const { ASSERT_TRUE(QFile::remove(path(relative))); }

private:
    QTemporaryDir m_dir;
    QString m_root;
};

/// A fresh database per test, with the folder's procedures registered before
/// the connection opens (SQLite takes the scalar functions as it opens).
class ShellDatabaseTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        installFolderProcedures();
        DatabaseTest::SetUp();
    }

    static ScriptsTree deliveredScripts() { return ScriptsTree(QStringLiteral(RIZA_TEST_SCRIPTS_DIR)); }
    static QString fixture(const QString &relative)
    {
        return qEnvironmentVariable("RIZA_FIXTURES") + QStringLiteral("/") + relative;
    }

    /// Lays a folder from the delivered Scripts tree; the log is kept for the
    /// failure message.
    bool layFolder(bool integrated = false) { return layFolderSchema(db(), integrated, m_layLog); }
    /// SetUp() on a copy of a folder laid once per test program from the
    /// delivered Scripts tree (integrated with the accounting stand-in or
    /// not): each test starts from the same fresh folder without laying one.
    void SetUpOnLaidFolder(bool integrated = false)
    {
        installFolderProcedures();
        SetUpOnCopy(integrated ? QStringLiteral("dossier intégré") : QStringLiteral("dossier"),
                    [integrated](const TestDatabase &, Connection &connection) {
                        LogLines log;
                        if (!layFolderSchema(connection, integrated, log))
                            throw Exception(log.text());
                    });
    }
    QString layLog() const { return m_layLog.text(); }

    static bool layFolderSchema(Connection &connection, bool integrated, LogLines &log)
    {
        TAdmin_DM admin(connection, deliveredScripts());
        admin.SetResultLogMemo(&log);
        if (integrated) {
            for (const char *file : {"accounting/accounting.sql", "accounting/accounting-data.sql"}) {
                if (!admin.ExecuteScript(readTextLines(fixture(QString::fromUtf8(file)))))
                    return false;
            }
        }
        return admin.CreateFolderSchema(integrated);
    }

private:
    LogLines m_layLog;
};

/// A fresh folder from the delivered Scripts tree for each test.
class LaidFolderTest : public ShellDatabaseTest
{
protected:
    void SetUp() override { SetUpOnLaidFolder(); }
};

} // namespace rz::test
