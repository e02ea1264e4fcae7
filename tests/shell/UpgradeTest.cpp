// The upgrade engine on a real folder: one transaction over every step.
#include "ShellTestSupport.h"

#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/Query.h"
#include "tests/support/ThrowsWithMessage.h"

#include <gtest/gtest.h>

namespace rz::test {
namespace {

// The helpers read and write the single Version column of IM_SysAppInfo and ask the connection's
// dialect whether a table or column exists, so the checks below do not depend on the engine's
// catalogue queries.
class UpgradeTest : public ShellDatabaseTest
{
protected:
    QString folderVersion()
    {
        return Query::scalar(db(), QStringLiteral("SELECT Version FROM IM_SysAppInfo")).toString();
    }
    void setFolderVersion(const QString &version)
    {
        // The UPDATE has no WHERE clause, so it sets the version on every row of IM_SysAppInfo.
        Query::run(db(), QStringLiteral("UPDATE IM_SysAppInfo SET Version = ?"), {version});
    }
    bool hasTable(const QString &name) { return db().dialect().tableExists(db(), name); }
    bool hasColumn(const QString &table, const QString &column)
    {
        return db().dialect().columnExists(db(), table, column);
    }
};

TEST_F(UpgradeTest, FailureInALaterStepUndoesTheSchemaChangesOfEarlierSteps)
{
    ASSERT_TRUE(layFolder()) << layLog().toStdString();
    // Steps 2.2 and 2.4 change the schema; step 4.0 then fails (a statement
    // the server refuses in one case, a file missing in the other).
    ScriptsCopy scripts;
    scripts.append(QStringLiteral("2.2/Create/CreateViews.sql"),
                   QStringLiteral("CREATE TABLE RzEtape22 (A INTEGER)\nGO\n"));
    scripts.append(QStringLiteral("2.4/Create/CreateTables.sql"),
                   QStringLiteral("ALTER TABLE IM_Biens ADD COLUMN RzEtape24 INTEGER\nGO\n"));
    // With the folder at 2.1, the conversion runs the later steps, including 2.2 and 2.4. The
    // success case at the end shows it reaching 6.2.
    setFolderVersion(QStringLiteral("2.1"));

    const QString fourZero = QStringLiteral("4.0/Create/ValidId.sql");
    const QString badStatement = QStringLiteral("SELECT RzColonneAbsente FROM IM_Biens\nGO\n");
    // The same admin serves all three conversions below. Each one sees the script tree as it
    // stands at that call, so appending or removing the 4.0 file between calls changes only the
    // step that fails.
    TAdmin_DM admin(db(), scripts.tree());
    LogLines log;
    admin.SetResultLogMemo(&log);

    // A batch the server refuses: logged, the upgrade reports its failure.
    scripts.append(fourZero, badStatement);
    // A refused batch does not throw. ConvertDataBase returns false, writes a line starting with
    // three spaces and "Erreur: ", and ends the titles with the not-converted message.
    EXPECT_FALSE(admin.ConvertDataBase(QStringLiteral("2.1"), false, false));
    EXPECT_TRUE(std::any_of(log.lines().cbegin(), log.lines().cend(), [](const QString &line) {
        return line.startsWith(QStringLiteral("   Erreur: "));
    })) << log.text().toStdString();
    EXPECT_EQ(log.titles().constLast(),
              QStringLiteral("Le dossier '%1' n'a pas pu être converti ").arg(db().databaseName()));
    // The table from step 2.2 and the column from step 2.4 are both gone after step 4.0 fails.
    // This shows the failure undid steps that had already succeeded.
    EXPECT_FALSE(hasTable(QStringLiteral("RzEtape22")));
    EXPECT_FALSE(hasColumn(QStringLiteral("IM_Biens"), QStringLiteral("RzEtape24")));

    // A missing file: the rollback comes first, then the message.
    scripts.remove(fourZero);
    // throwsWithMessage passes only when an EAdmin_DM is thrown whose text names the full path of
    // the missing script inside the copied tree.
    ASSERT_TRUE(throwsWithMessage<EAdmin_DM>([&] { admin.ConvertDataBase(QStringLiteral("2.1"), false, false); },
                                             QStringLiteral("Script '%1' non trouvé.").arg(scripts.path(fourZero))))
        << "missing script accepted";

    // No transaction is left open after the exception, so the rollback ran before the message
    // escaped.
    EXPECT_FALSE(db().inTrans());
    EXPECT_FALSE(hasTable(QStringLiteral("RzEtape22")));
    EXPECT_FALSE(hasColumn(QStringLiteral("IM_Biens"), QStringLiteral("RzEtape24")));
    // The version row is rolled back with the schema, so the folder still reads 2.1 and can be
    // converted again.
    EXPECT_EQ(folderVersion(), QStringLiteral("2.1"));

    // The same steps without the failure keep their changes: the rollbacks
    // above are what removed them.
    scripts.append(fourZero, QStringLiteral("EXEC IM_spCheckIDs\nGO\n"));
    // Clearing the log makes the failure output of the next assertion show only this run.
    log.clearLog();
    ASSERT_TRUE(admin.ConvertDataBase(QStringLiteral("2.1"), false, false)) << log.text().toStdString();
    EXPECT_TRUE(hasTable(QStringLiteral("RzEtape22")));
    EXPECT_TRUE(hasColumn(QStringLiteral("IM_Biens"), QStringLiteral("RzEtape24")));
    // 6.2 is the version reached after the last delivered step.
    EXPECT_EQ(folderVersion(), QStringLiteral("6.2"));
}

TEST_F(UpgradeTest, UpgradeInsideTheCallersTransactionLeavesItToTheCaller)
{
    ASSERT_TRUE(layFolder()) << layLog().toStdString();
    setFolderVersion(QStringLiteral("6.0"));
    TAdmin_DM admin(db(), deliveredScripts());
    LogLines log;
    admin.SetResultLogMemo(&log);

    // The caller opens the transaction, so ConvertDataBase must work inside it without committing
    // or ending it.
    db().beginTrans();
    ASSERT_TRUE(admin.ConvertDataBase(QStringLiteral("6.0"), false, false)) << log.text().toStdString();
    EXPECT_TRUE(db().inTrans());
    // No "a été converti" title is logged while the caller still holds the transaction.
    EXPECT_FALSE(std::any_of(log.titles().cbegin(), log.titles().cend(),
                             [](const QString &t) { return t.contains(QStringLiteral("a été converti")); }));
    // Aborting the caller's transaction brings the version back to 6.0. This proves the whole
    // upgrade ran inside that transaction.
    db().abortTrans();
    EXPECT_EQ(folderVersion(), QStringLiteral("6.0"));
}

TEST_F(UpgradeTest, DialogEntryEmptiesTheLogFirst)
{
    ASSERT_TRUE(layFolder()) << layLog().toStdString();
    setFolderVersion(QStringLiteral("6.1"));
    TAdmin_DM admin(db(), deliveredScripts());
    LogLines log;
    // This line is already in the log before the dialog entry starts. The check below expects it
    // to be gone.
    log.addLog(QStringLiteral("ligne d'avant"), true);
    admin.SetResultLogMemo(&log);
    // UpdateDataBaseVersion empties the log first, so its first title is the conversion header
    // naming the folder and the server, not the earlier line.
    ASSERT_TRUE(admin.UpdateDataBaseVersion(QStringLiteral("6.1"), false)) << log.text().toStdString();
    EXPECT_EQ(
        log.titles().constFirst(),
        QStringLiteral("Conversion du dossier '%1' sur le serveur '%2'").arg(db().databaseName(), db().hostName()));
    EXPECT_EQ(folderVersion(), QStringLiteral("6.2"));
}

} // namespace
} // namespace rz::test
