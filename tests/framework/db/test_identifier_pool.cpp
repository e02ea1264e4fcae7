// Identifiers drawn in blocks for the tables that take many rows per save.
#include "framework/db/IdentifierPool.h"
#include "framework/db/ZEPHDbxUtils.h"
#include "platform/core/Exception.h"
#include "platform/db/Procedures.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "tests/support/db/TestDatabase.h"

#include <QtCore/QSet>

#include <algorithm>
#include <optional>

#include <gtest/gtest.h>

using namespace rz;

namespace {

class IdentifierPoolTest : public test::DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (!HasFatalFailure())
            db().execute(IdentCounters::createTableSql());
    }

    qint64 counter(Connection &connection, const QString &key)
    {
        return Query::scalar(connection, QStringLiteral("SELECT Ident FROM IM_SysCompteurs WHERE ObjectName = ?"),
                             {key})
            .toLongLong();
    }
    qint64 counter(const QString &key) { return counter(db(), key); }
};

TEST_F(IdentifierPoolTest, BlocksGrowFromEightToTheLargestAndFollowEachOther)
{
    IdentifierPool pool(db());
    // The counter after each block: 8, then 16, 32, 64... more up to
    // LargestBlock, then LargestBlock at a time.
    const qint64 ends[] = {8, 24, 56, 120, 248, 504, 1016, 2040, 3064};
    static_assert(IdentifierPool::LargestBlock == 1024);
    int expected = 0;
    for (const qint64 end : ends) {
        SCOPED_TRACE(end);
        const int first = expected + 1;
        while (expected < end) {
            ++expected;
            ASSERT_EQ(pool.next(QStringLiteral("IM_Annuités")), expected);
            if (expected == first || expected == end) {
                EXPECT_EQ(counter(QStringLiteral("IM_Annuités")), end);
            }
        }
    }
    // Another table has its own block; another spelling of a table shares its block.
    EXPECT_EQ(pool.next(QStringLiteral("IM_Ecritures")), 1);
    EXPECT_EQ(counter(QStringLiteral("IM_Ecritures")), IdentifierPool::FirstBlock);
    EXPECT_EQ(pool.next(QStringLiteral("im_ecritures")), 2);
    EXPECT_EQ(pool.next(QStringLiteral("IM_ANNUITÉS")), 3065);
    EXPECT_EQ(counter(QStringLiteral("IM_Annuités")), 3064 + IdentifierPool::LargestBlock);
    // The procedure counts on after the blocks.
    StoredProc proc(db(), QStringLiteral("IM_spIncID"));
    EXPECT_EQ(GetNextID(&proc, QStringLiteral("IM_Ecritures")), IdentifierPool::FirstBlock + 1);
}

TEST_F(IdentifierPoolTest, TwoConnectionsNeverGetTheSameIdentifier)
{
    auto other = connectAgain();
    IdentifierPool mine(db());
    IdentifierPool theirs(*other);
    StoredProc theirProc(*other, QStringLiteral("IM_spIncID"));
    QSet<int> seen;
    auto take = [&seen](int id) {
        EXPECT_FALSE(seen.contains(id)) << id;
        seen.insert(id);
    };
    for (int i = 0; i < 100; ++i) {
        take(mine.next(QStringLiteral("IM_Annuités")));
        take(GetNextID(&theirProc, QStringLiteral("IM_Annuités")));
        // The other user's pool works inside the other user's save.
        other->beginTrans();
        take(theirs.next(QStringLiteral("IM_Annuités")));
        other->endTrans();
    }
    EXPECT_EQ(seen.size(), 300);
}

TEST_F(IdentifierPoolTest, ASaveRolledBackNeverLeadsToAnIdentifierGivenTwice)
{
    auto other = connectAgain();
    StoredProc theirProc(*other, QStringLiteral("IM_spIncID"));
    IdentifierPool pool(db());
    QSet<int> mine;
    QSet<int> theirs;

    // No block yet inside a save: the block is reserved in the save and
    // goes back to the counter with it.
    db().beginTrans();
    const int first = pool.next(QStringLiteral("IM_Ecritures"));
    EXPECT_EQ(first, 1);
    db().abortTrans();
    for (int i = 0; i < 3; ++i)
        theirs.insert(GetNextID(&theirProc, QStringLiteral("IM_Ecritures")));
    // The rows drawn after it take keys nobody else has.
    for (int i = 0; i < IdentifierPool::FirstBlock; ++i)
        mine.insert(pool.next(QStringLiteral("IM_Ecritures")));
    EXPECT_FALSE(mine.intersects(theirs)) << counter(QStringLiteral("IM_Ecritures"));

    // A block committed before the save still serves inside it; what the
    // rolled-back save took from it is a gap, never handed out again.
    const int before = pool.next(QStringLiteral("IM_Annuités"));
    db().beginTrans();
    const int inSave = pool.next(QStringLiteral("IM_Annuités"));
    db().abortTrans();
    EXPECT_EQ(inSave, before + 1);
    EXPECT_EQ(counter(QStringLiteral("IM_Annuités")), IdentifierPool::FirstBlock);
    const int theirsAfter = GetNextID(&theirProc, QStringLiteral("IM_Annuités"));
    EXPECT_EQ(theirsAfter, IdentifierPool::FirstBlock + 1);
    EXPECT_EQ(pool.next(QStringLiteral("IM_Annuités")), before + 2);
}

TEST_F(IdentifierPoolTest, ABlockReservedInsideATransactionServesTheTransactionAndAfterItsCommit)
{
    IdentifierPool pool(db());
    db().beginTrans();
    EXPECT_EQ(pool.next(QStringLiteral("IM_Annuités")), 1);
    EXPECT_EQ(pool.next(QStringLiteral("IM_Annuités")), 2);
    // One reservation for the block, in the transaction.
    EXPECT_EQ(counter(QStringLiteral("IM_Annuités")), IdentifierPool::FirstBlock);
    db().endTrans();
    EXPECT_EQ(pool.next(QStringLiteral("IM_Annuités")), 3);
    EXPECT_EQ(counter(QStringLiteral("IM_Annuités")), IdentifierPool::FirstBlock);
}

TEST_F(IdentifierPoolTest, ARollbackToASavepointReusesNoIdentifier)
{
    // Each case: what the transaction does around a block reserved in it.
    // undoesBlock: the rollback reaches the reservation (a savepoint set
    // before it, or the whole transaction).
    struct Case
    {
        const char *name;
        bool guardBefore; // the savepoint is set before the block is reserved
        bool commit;      // the transaction commits at the end
        bool undoesBlock;
    };
    const Case cases[] = {
        {"savepoint before the reservation, then commit", true, true, true},
        {"savepoint before the reservation, then rollback", true, false, true},
        {"savepoint after the reservation, then commit", false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        db().execute(QStringLiteral("DELETE FROM ") + IdentCounters::TableName);
        IdentifierPool pool(db());
        QSet<int> handed;
        auto take = [&handed](int id) {
            EXPECT_FALSE(handed.contains(id)) << id;
            handed.insert(id);
        };
        db().beginTrans();
        {
            std::optional<StatementGuard> guard;
            if (c.guardBefore)
                guard.emplace(db());
            for (int i = 0; i < 3; ++i)
                take(pool.next(QStringLiteral("IM_Ecritures")));
            if (!c.guardBefore)
                guard.emplace(db());
            // The guard ends without release(): back to its savepoint.
        }
        // The rest of the transaction goes on with identifiers no one had.
        for (int i = 0; i < IdentifierPool::FirstBlock; ++i)
            take(pool.next(QStringLiteral("IM_Ecritures")));
        const qint64 inTransaction = counter(QStringLiteral("IM_Ecritures"));
        EXPECT_GE(inTransaction, *std::max_element(handed.cbegin(), handed.cend()));
        if (c.commit)
            db().endTrans();
        else
            db().abortTrans();
        if (!c.undoesBlock) {
            EXPECT_EQ(inTransaction, IdentifierPool::FirstBlock + 2 * IdentifierPool::FirstBlock)
                << "the block reserved first stays";
        }

        // The next save, and another user, get fresh identifiers still.
        auto other = connectAgain();
        StoredProc theirProc(*other, QStringLiteral("IM_spIncID"));
        db().beginTrans();
        for (int i = 0; i < 2 * IdentifierPool::LargestBlock; ++i)
            take(pool.next(QStringLiteral("IM_Ecritures")));
        db().endTrans();
        for (int i = 0; i < 3; ++i)
            take(GetNextID(&theirProc, QStringLiteral("IM_Ecritures")));
    }
}

TEST_F(IdentifierPoolTest, ErrorsOfTheCounterPropagateAndLeaveNoBlock)
{
    IdentifierPool pool(db());
    db().execute(QStringLiteral("DROP TABLE ") + IdentCounters::TableName);
    EXPECT_THROW(pool.next(QStringLiteral("IM_Annuités")), Exception);
    db().execute(IdentCounters::createTableSql());
    EXPECT_EQ(pool.next(QStringLiteral("IM_Annuités")), 1);
}

} // namespace
