#pragma once

#include "platform/db/Query.h"
#include "shell/AdminDM.h"
#include "shell/FolderProcedures.h"
#include "shell/ScriptsTree.h"
#include "tests/support/db/ServerDatabasesTest.h"
#include "transfer/TrfBaseDM.h"

#include <QtCore/QTemporaryDir>

namespace rz::test {

/// Two folders on the test's one server, laid from the delivered Scripts
/// tree: an independent source and a target integrated on the stand-in
/// accounting, with the transfer module connected to both.
class TwoFoldersTest : public ServerDatabasesTest
{
protected:
    TwoFoldersTest() : ServerDatabasesTest("trf") {}

    void SetUp() override
    {
        installFolderProcedures();
        ServerDatabasesTest::SetUp();
        if (HasFatalFailure())
            return;
        m_sourceName = owned("src");
        m_targetName = owned("dst");
        ASSERT_NO_FATAL_FAILURE(lay(m_sourceName, false));
        ASSERT_NO_FATAL_FAILURE(lay(m_targetName, true));
        dm.ConnectSource(db(), m_sourceName);
        dm.ConnectTarget(db(), m_targetName);
        // The module opens the source read-only; the tests write their rows
        // into it as a user of Riza would.
        source().close();
        source().setReadOnly(false);
        source().open();
    }
    void TearDown() override
    {
        dm.SQLCxSource().close();
        dm.SQLCxTarget().close();
        ServerDatabasesTest::TearDown();
    }

public:
    Connection &source() { return dm.SQLCxSource(); }
    Connection &target() { return dm.SQLCxTarget(); }
    void onSource(const char *sql) { source().execute(QString::fromUtf8(sql)); }
    void onTarget(const char *sql) { target().execute(QString::fromUtf8(sql)); }

    /// Every journal and account of the grids mapped onto the accounting:
    /// the journals to its "OD", the accounts to its "2154".
    void mapEverything()
    {
        dm.BuildEquiJournaux();
        dm.BuildEquiComptes();
        for (dm.jvmEquiJournaux.first(); !dm.jvmEquiJournaux.eof(); dm.jvmEquiJournaux.next()) {
            dm.jvmEquiJournaux.edit();
            dm.jvmEquiJournaux.fieldByName(QStringLiteral("CodeJournTarget")).setAsString(QStringLiteral("OD"));
            dm.jvmEquiJournaux.post();
        }
        for (dm.jvmEquiComptes.first(); !dm.jvmEquiComptes.eof(); dm.jvmEquiComptes.next()) {
            dm.jvmEquiComptes.edit();
            dm.jvmEquiComptes.fieldByName(QStringLiteral("CodeCptTarget")).setAsString(QStringLiteral("2154"));
            dm.jvmEquiComptes.post();
        }
    }

    static QString fixture(const char *relative)
    {
        return qEnvironmentVariable("RIZA_FIXTURES") + u'/' + QString::fromUtf8(relative);
    }

    TTrfBase_DM dm;
    QString m_sourceName;
    QString m_targetName;

private:
    void lay(const QString &name, bool integrated)
    {
        admin().createDatabase(name);
        auto connection = db().clone(name);
        connection->open();
        LogLines log;
        TAdmin_DM laying(*connection, ScriptsTree(QStringLiteral(RIZA_TEST_SCRIPTS_DIR)));
        laying.SetResultLogMemo(&log);
        if (integrated) {
            for (const char *file : {"accounting/accounting.sql", "accounting/accounting-data.sql"})
                ASSERT_TRUE(laying.ExecuteScript(readTextLines(fixture(file)))) << log.text().toStdString();
        }
        ASSERT_TRUE(laying.CreateFolderSchema(integrated)) << log.text().toStdString();
        connection->close();
    }
};

} // namespace rz::test
