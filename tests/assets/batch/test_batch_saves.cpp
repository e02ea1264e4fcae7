// The blocks in which a batch run commits its assets' saves, on the folder's
// connection: what each asset wrote, and what its log says. The blocks are
// asked for on both engines (PostgreSQL runs without them by default).
#include "BatchTestSupport.h"

#include "assets/batch/BatchAssetModule.h"
#include "platform/core/Exception.h"
#include "platform/db/Transaction.h"
#include "tests/support/db/OtherUser.h"

namespace rz::test {
namespace {

/// The folder's transactions, except that every commit is refused (a full
/// disk, a lost server): the transaction is rolled back and the error raised.
class RefusingCommits : public TransactionOwner
{
public:
    explicit RefusingCommits(Connection &connection) : m_connection(connection) {}
    Connection &transactionConnection() override { return m_connection; }
    void beginTransaction() override { m_connection.beginTrans(); }
    void commitTransaction() override
    {
        m_connection.abortTrans();
        throw Exception(QStringLiteral("Disque plein"));
    }
    void rollbackTransaction() override { m_connection.abortTrans(); }

private:
    Connection &m_connection;
};

class BatchSavesTest : public AssetModuleTest
{
protected:
    void SetUp() override
    {
        AssetModuleTest::SetUp();
        for (int id = 1; id <= 3; ++id)
            addAsset({.id = id, .code = QStringLiteral("B0%1").arg(id)});
    }

    enum class Failure {
        None,
        Raises,
        /// A statement fails and the work goes on without it (on PostgreSQL
        /// the whole transaction would be lost with it).
        StatementSwallowed,
    };

    /// The work of asset \a id: renames it, then fails as \a failure says;
    /// its outcome adds "B0<id>" and why it was undone to \a outcomes.
    std::function<BatchSaves::Outcome()> rename(int id, QStringList &outcomes, Failure failure = Failure::None)
    {
        return [this, id, &outcomes, failure]() -> BatchSaves::Outcome {
            Connection &connection = global().SQLConnection();
            Query::run(connection, U("UPDATE IM_Biens SET Intitulé = 'Recalculé' WHERE Id_Bien = ?"), {id});
            if (failure == Failure::Raises)
                throw Exception(QStringLiteral("Calcul impossible"));
            if (failure == Failure::StatementSwallowed) {
                try {
                    Query::run(connection, U("INSERT INTO IM_Biens (Id_Bien, Code) VALUES (1, 'B01')"));
                } catch (const std::exception &) {
                    // The caller's check went on without it.
                }
            }
            return
                [id, &outcomes](const QString &undone) { outcomes << QStringLiteral("B0%1 %2").arg(id).arg(undone); };
        };
    }
    /// Blocks of BlockMilliseconds whatever the engine under test.
    static void useBlocks(BatchSaves &saves) { saves.setBlockMilliseconds(BatchSaves::BlockMilliseconds); }
    QString intitule(int id)
    {
        return Query::scalar(db(), U("SELECT Intitulé FROM IM_Biens WHERE Id_Bien = ?"), {id}).toString();
    }
};

TEST_F(BatchSavesTest, AnAssetThatRaisesIsUndoneAloneAndTheBlockKeepsTheOthers)
{
    QStringList outcomes;
    BatchSaves saves(global(), [] { return qint64(0); });
    useBlocks(saves);
    saves.process(rename(1, outcomes));
    EXPECT_THROW(saves.process(rename(2, outcomes, Failure::Raises)), Exception);
    saves.process(rename(3, outcomes));
    EXPECT_TRUE(outcomes.isEmpty()) << "the lines wait for the block's commit";
    EXPECT_TRUE(global().InTrans());
    saves.commit();
    EXPECT_FALSE(global().InTrans());
    EXPECT_EQ(outcomes, (QStringList{U("B01 "), U("B03 ")}));
    EXPECT_EQ(intitule(1), U("Recalculé"));
    EXPECT_EQ(intitule(2), U("Bien B02"));
    EXPECT_EQ(intitule(3), U("Recalculé"));
}

TEST_F(BatchSavesTest, AStatementFailingInAnAssetsWorkUndoesThatAssetAloneAndSaysSo)
{
    QStringList outcomes;
    BatchSaves saves(global(), [] { return qint64(0); });
    useBlocks(saves);
    saves.process(rename(1, outcomes));
    saves.process(rename(2, outcomes, Failure::StatementSwallowed));
    saves.process(rename(3, outcomes));
    saves.commit();
    EXPECT_EQ(outcomes, (QStringList{U("B01 "), U("B02 ") + BatchSaves::StatementFailedText, U("B03 ")}));
    EXPECT_EQ(intitule(1), U("Recalculé"));
    EXPECT_EQ(intitule(2), U("Bien B02"));
    EXPECT_EQ(intitule(3), U("Recalculé"));
}

TEST_F(BatchSavesTest, ABlockIsCommittedOnceItLastedASecond)
{
    QStringList outcomes;
    qint64 now = 0;
    BatchSaves saves(global(), [&now] { return now; });
    useBlocks(saves);
    // Between two blocks the lock stays free past a waiting session's next
    // try: the pause comes once the block is committed.
    QList<qint64> pauses;
    saves.setPause([&](qint64 milliseconds) {
        EXPECT_FALSE(global().InTrans());
        pauses << milliseconds;
    });
    saves.process(rename(1, outcomes));
    now = BatchSaves::BlockMilliseconds - 1;
    saves.process(rename(2, outcomes));
    EXPECT_TRUE(outcomes.isEmpty());
    EXPECT_TRUE(pauses.isEmpty());
    now = BatchSaves::BlockMilliseconds;
    saves.process(rename(3, outcomes));
    EXPECT_FALSE(global().InTrans());
    EXPECT_EQ(outcomes, (QStringList{U("B01 "), U("B02 "), U("B03 ")}));
    EXPECT_EQ(intitule(3), U("Recalculé"));
    if (global().SQLConnection().othersWaitingToWrite().has_value()) {
        EXPECT_TRUE(pauses.isEmpty()) << "nobody waits: the next block may begin at once";
    } else {
        // Nobody can tell that they wait: the lock stays free past a waiting session's next try.
        ASSERT_EQ(pauses.size(), 1);
        EXPECT_GT(pauses.first(), qint64(Connection::LockRetryMilliseconds));
    }
}

// Another user's save that waits behind a block (SQLite's write lock) does
// not wait for the block's end: the block is committed with the asset under
// way, and the save takes the lock before the run goes on.
TEST_F(BatchSavesTest, ASaveWaitingBehindABlockTakesTheLockOnceTheAssetUnderWayIsDone)
{
    if (engine() == Engine::PostgreSQL)
        GTEST_SKIP() << "the server queues the sessions waiting for a row; a run there commits each asset alone";
    QStringList outcomes;
    BatchSaves saves(global(), [] { return qint64(0); }); // the block never lasts its time
    useBlocks(saves);
    saves.process(rename(1, outcomes));
    ASSERT_TRUE(global().InTrans());
    OtherUser other(database(), [](Connection &connection) {
        Transaction save(connection);
        Query::run(connection, U("UPDATE IM_Biens SET Code = 'AUTRE' WHERE Id_Bien = 3"));
        save.commit();
    });
    auto observer = connectAgain();
    ASSERT_TRUE(other.waitUntilBlocked(*observer));

    saves.process(rename(2, outcomes));
    EXPECT_EQ(outcomes, (QStringList{U("B01 "), U("B02 ")})) << "the block ended after the asset under way";
    EXPECT_EQ(other.join(), QString());
    EXPECT_EQ(Query::scalar(db(), U("SELECT Code FROM IM_Biens WHERE Id_Bien = 3")).toString(), U("AUTRE"));
    saves.process(rename(3, outcomes));
    saves.commit();
    EXPECT_EQ(intitule(3), U("Recalculé"));
}

TEST_F(BatchSavesTest, ARefusedCommitLogsItsAssetsAsUndoneAndRaises)
{
    RefusingCommits owner(global().SQLConnection());
    QStringList outcomes;
    BatchSaves saves(owner, [] { return qint64(0); });
    useBlocks(saves);
    saves.process(rename(1, outcomes));
    saves.process(rename(2, outcomes));
    EXPECT_THROW(saves.commit(), Exception);
    EXPECT_FALSE(global().InTrans());
    EXPECT_EQ(outcomes, (QStringList{U("B01 Disque plein"), U("B02 Disque plein")}));
    EXPECT_EQ(intitule(1), U("Bien B01"));
    EXPECT_EQ(intitule(2), U("Bien B02"));
}

// However a run over assets ends, its last block is committed before its
// ending, which hears whether every asset was processed and the first
// exception met.
TEST_F(BatchSavesTest, ARunEndsAfterItsLastCommitWithTheFirstCause)
{
    const struct
    {
        const char *name;
        Failure failure; // of the second asset
        bool commitRefused;
        bool complete;
        QString cause;
        QStringList outcomes;
    } cases[] = {
        {"complete", Failure::None, false, true, QString(), {U("B01 "), U("B02 ")}},
        {"an asset raises", Failure::Raises, false, false, U("Calcul impossible"), {U("B01 ")}},
        {"the commit refused",
         Failure::None,
         true,
         false,
         U("Disque plein"),
         {U("B01 Disque plein"), U("B02 Disque plein")}},
    };
    for (const auto &c : cases) {
        RefusingCommits refusing(global().SQLConnection());
        TransactionOwner &owner = c.commitRefused ? static_cast<TransactionOwner &>(refusing) : global();
        HeadlessRun headless;
        headless.setClockStep(0);
        QStringList outcomes;
        int endings = 0;
        runAssetBatch(
            headless.run, owner,
            [&](BatchSaves &saves) {
                useBlocks(saves);
                saves.process(rename(1, outcomes));
                saves.process(rename(2, outcomes, c.failure));
                return true;
            },
            [&](bool complete, std::exception_ptr cause) {
                ++endings;
                EXPECT_FALSE(global().InTrans()) << c.name;
                EXPECT_EQ(outcomes, c.outcomes) << c.name;
                EXPECT_EQ(complete, c.complete) << c.name;
                EXPECT_EQ(BatchRun::messageOf(cause), c.cause) << c.name;
            });
        EXPECT_EQ(endings, 1) << c.name;
    }
}

} // namespace
} // namespace rz::test
