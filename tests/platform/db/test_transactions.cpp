// The one-transaction rules, the scoped guards and statement guards.
#include "platform/core/Exception.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/SessionRegistry.h"
#include "platform/db/Transaction.h"
#include "tests/support/db/OtherUser.h"
#include "tests/support/db/TestDatabase.h"

#include <QtCore/QDir>

#include <gtest/gtest.h>

#include <functional>

using namespace rz;
using namespace std::chrono_literals;

namespace {

class TransactionTest : public test::DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (HasFatalFailure())
            return;
        db().execute(QStringLiteral("CREATE TABLE T (Id INTEGER NOT NULL PRIMARY KEY, Libellé VARCHAR(20))"));
        m_other = connectAgain();
    }
    void TearDown() override
    {
        m_other.reset();
        DatabaseTest::TearDown();
    }

    void insert(int id) { Query::run(db(), QStringLiteral("INSERT INTO T (Id) VALUES (?)"), {id}); }
    // Counted from a second connection: only committed rows.
    int committedRows() { return Query::scalar(*m_other, QStringLiteral("SELECT COUNT(*) FROM T")).toInt(); }
    /// SQLite: this session holds the write lock (row 1 written), \a meanwhile
    /// runs, then another user's save waits for the lock: this session sees
    /// it wait, and once the lock is let go it writes.
    void expectASaveWaitingSeen(const std::function<void()> &meanwhile)
    {
        db().beginTrans();
        insert(1);
        EXPECT_EQ(db().othersWaitingToWrite(), false);
        if (meanwhile)
            meanwhile();
        test::OtherUser other(database(), [](Connection &connection) {
            Transaction save(connection);
            Query::run(connection, QStringLiteral("INSERT INTO T (Id) VALUES (2)"));
            save.commit();
        });
        EXPECT_TRUE(other.waitUntilBlocked(*m_other));
        EXPECT_EQ(db().othersWaitingToWrite(), true);
        db().endTrans();
        EXPECT_EQ(other.join(), QString());
        EXPECT_EQ(db().othersWaitingToWrite(), false) << "it got the lock and wrote";
        EXPECT_EQ(committedRows(), 2);
    }

    std::unique_ptr<Connection> m_other;
};

TEST_F(TransactionTest, NestedBeginAndOneEndCommitsEverything)
{
    EXPECT_FALSE(db().inTrans());
    db().beginTrans();
    insert(1);
    db().beginTrans(); // does nothing: one transaction at a time
    insert(2);
    EXPECT_TRUE(db().inTrans());
    db().endTrans(); // the first end ends the whole transaction
    EXPECT_FALSE(db().inTrans());
    EXPECT_EQ(committedRows(), 2);
    db().endTrans(); // nothing left: silent
    db().abortTrans();
    EXPECT_EQ(committedRows(), 2);
}

TEST_F(TransactionTest, AbortUndoesEverythingSinceTheBegin)
{
    insert(1);
    db().beginTrans();
    insert(2);
    db().beginTrans();
    insert(3);
    db().abortTrans();
    EXPECT_FALSE(db().inTrans());
    EXPECT_EQ(committedRows(), 1);
}

TEST_F(TransactionTest, ScopedTransactionCommitsOnlyWhatItBegan)
{
    {
        Transaction outer(db());
        EXPECT_TRUE(outer.owns());
        insert(1);
        {
            Transaction inner(db());
            EXPECT_FALSE(inner.owns());
            insert(2);
            inner.commit(); // not the outermost writer: nothing happens
        }
        EXPECT_TRUE(db().inTrans());
        // leaving without commit: rolled back
    }
    EXPECT_FALSE(db().inTrans());
    EXPECT_EQ(committedRows(), 0);

    Transaction t(db());
    insert(3);
    t.commit();
    EXPECT_EQ(committedRows(), 1);
}

TEST_F(TransactionTest, TheIsolationSaysWhetherWhatOthersCommitMeanwhileIsSeen)
{
    using Isolation = Connection::Isolation;
    const struct
    {
        Isolation isolation;
        const char *name;
        bool writes;
        bool seesLaterCommits;
    } cases[] = {
        {Isolation::ReadCommitted, "ReadCommitted", true, true},
        {Isolation::RepeatableRead, "RepeatableRead", true, false},
        {Isolation::Snapshot, "Snapshot", false, false},
    };
    int id = 0;
    for (const auto &c : cases) {
        // SQLite's writing transaction holds the write lock: nobody commits
        // while it runs.
        if (c.writes && db().engine() == Engine::SQLite)
            continue;
        SCOPED_TRACE(c.name);
        Transaction reading(*m_other, c.isolation);
        EXPECT_TRUE(reading.owns());
        const int before = committedRows();
        insert(++id); // committed by another session
        EXPECT_EQ(committedRows(), before + (c.seesLaterCommits ? 1 : 0));
        reading.rollback();
        EXPECT_FALSE(m_other->inTrans());
        EXPECT_EQ(committedRows(), id);
    }
}

TEST_F(TransactionTest, AFailedGuardedStatementLetsTheNextOneRun)
{
    db().beginTrans();
    insert(1);
    Query duplicate(db(), QStringLiteral("INSERT INTO T (Id) VALUES (?)"));
    duplicate.bind(0, 1);
    EXPECT_FALSE(duplicate.execGuarded());
    EXPECT_FALSE(duplicate.lastError().isEmpty());
    insert(2); // PostgreSQL would refuse this without the savepoint
    {
        StatementGuard guard(db());
        insert(3);
        EXPECT_TRUE(guard.release());
    }
    {
        StatementGuard guard(db());
        insert(4);
        // not released: undone
    }
    db().endTrans();
    EXPECT_EQ(committedRows(), 3);
    EXPECT_EQ(Query::scalar(*m_other, QStringLiteral("SELECT COUNT(*) FROM T WHERE Id = 4")).toInt(), 0);
}

TEST_F(TransactionTest, AnUnguardedFailureMakesTheCommitFailAndChangeNothing)
{
    db().beginTrans();
    insert(1);
    EXPECT_THROW(insert(1), DbError);
    EXPECT_THROW(db().endTrans(), DbError);
    EXPECT_FALSE(db().inTrans());
    EXPECT_EQ(committedRows(), 0);
    // The connection works on.
    insert(5);
    EXPECT_EQ(committedRows(), 1);
}

TEST_F(TransactionTest, GuardOutsideATransactionReportsTheFailure)
{
    insert(1);
    Query duplicate(db(), QStringLiteral("INSERT INTO T (Id) VALUES (1)"));
    EXPECT_FALSE(duplicate.execGuarded());
    Query fine(db(), QStringLiteral("INSERT INTO T (Id) VALUES (2)"));
    EXPECT_TRUE(fine.execGuarded());
    EXPECT_EQ(committedRows(), 2);
}

// Another user's save holds the row (and, on SQLite, the whole folder): this
// save waits as long as the lock timeout and then fails, the same way on both
// engines, changing nothing.
TEST_F(TransactionTest, ASaveBlockedByAnotherSessionFailsAfterTheLockTimeout)
{
    EXPECT_EQ(Connection().lockTimeout(), Connection::DefaultLockTimeout);
    EXPECT_EQ(Connection::DefaultLockTimeout, 10000ms);
    insert(1);
    m_other->beginTrans();
    Query::run(*m_other, QStringLiteral("UPDATE T SET Libellé = 'autre' WHERE Id = 1"));

    db().setLockTimeout(200ms);
    const quint64 waitsBefore = db().lockWaits();
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            Transaction save(db());
            Query::run(db(), QStringLiteral("UPDATE T SET Libellé = 'moi' WHERE Id = 1"));
            Query::run(db(), QStringLiteral("INSERT INTO T (Id) VALUES (2)"));
            save.commit();
            ADD_FAILURE() << "the save went through another session's lock";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.isLockTimeout()) << e.what();
            EXPECT_EQ(e.code(), QStringLiteral("55P03"));
            EXPECT_EQ(e.message(),
                      QStringLiteral("Les données sont en cours de modification par un autre utilisateur : "
                                     "l'opération n'a pas pu être faite. Réessayez dans un instant."));
        }
        EXPECT_FALSE(db().inTrans());
    }
    if (engine() == Engine::SQLite) {
        EXPECT_GT(db().lockWaits(), waitsBefore);
    }

    m_other->endTrans();
    EXPECT_EQ(Query::scalar(db(), QStringLiteral("SELECT Libellé FROM T WHERE Id = 1")).toString(),
              QStringLiteral("autre"));
    EXPECT_EQ(committedRows(), 1);
    // Once the other save is over, the same change goes through.
    Transaction save(db());
    Query::run(db(), QStringLiteral("UPDATE T SET Libellé = 'moi' WHERE Id = 1"));
    save.commit();
    EXPECT_EQ(Query::scalar(*m_other, QStringLiteral("SELECT Libellé FROM T WHERE Id = 1")).toString(),
              QStringLiteral("moi"));
}

// What waits for the end of the transaction (a save made inside a caller's
// transaction) hears once how it ended, whichever way it ended.
TEST_F(TransactionTest, WhatWaitsForTheEndOfTheTransactionHearsHowItEnded)
{
    const struct
    {
        const char *name;
        std::function<void(Connection &)> end;
        bool committed;
    } cases[] = {
        {"commit", [](Connection &c) { c.endTrans(); }, true},
        {"rollback", [](Connection &c) { c.abortTrans(); }, false},
        {"commit refused after a failed statement",
         [](Connection &c) {
             EXPECT_THROW(Query::run(c, QStringLiteral("INSERT INTO T (Id) VALUES (1)")), DbError);
             EXPECT_THROW(c.endTrans(), DbError);
         },
         false},
        {"close", [](Connection &c) { c.close(); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (!db().isConnected())
            db().open();
        Query::run(db(), QStringLiteral("DELETE FROM T"));
        EXPECT_THROW(db().afterTransaction(this, [](bool) {}), Exception) << "outside a transaction nothing ends";

        db().beginTrans();
        insert(1);
        QList<int> heard;
        int forgotten = 0;
        const int owners[3] = {};
        db().afterTransaction(&owners[0], [&heard](bool committed) { heard << (committed ? 1 : 0); });
        db().afterTransaction(&owners[1], [&forgotten](bool) { ++forgotten; });
        db().afterTransaction(&owners[2], [&heard](bool) { heard << -1; });
        db().afterTransaction(&owners[2], [&heard](bool committed) { heard << (committed ? 11 : 10); }); // replaces
        db().forgetAfterTransaction(&owners[1]);
        EXPECT_TRUE(heard.isEmpty());
        c.end(db());
        EXPECT_FALSE(db().inTrans());
        EXPECT_EQ(heard, (QList<int>{c.committed ? 1 : 0, c.committed ? 11 : 10})) << "once, in order";
        EXPECT_EQ(forgotten, 0);

        // Heard once: the next transaction starts with nobody waiting.
        if (!db().isConnected())
            db().open();
        db().beginTrans();
        db().endTrans();
        EXPECT_EQ(heard.size(), 2);
        EXPECT_EQ(committedRows(), c.committed ? 1 : 0);
    }
}

TEST_F(TransactionTest, ClosingRollsBackAnOpenTransaction)
{
    db().beginTrans();
    insert(1);
    db().close();
    EXPECT_FALSE(db().inTrans());
    EXPECT_EQ(committedRows(), 0);
}

} // namespace

// A list still reading its rows on the connection when the user saves, after
// another program wrote the folder: the save goes through, and the list reads
// on the rows it was given, as they were when it ran (on SQLite a statement
// still reading holds its view of the folder, which no write may start from
// once another session wrote; its rows are taken into memory first).
TEST_F(TransactionTest, ASaveGoesThroughWhileAListStillReadsAndAnotherSessionWrote)
{
    for (int id = 1; id <= 5; ++id)
        Query::run(db(), QStringLiteral("INSERT INTO T (Id, Libellé) VALUES (?, ?)"),
                   {id, QStringLiteral("Bien %1").arg(id)});
    // Two lists reading at once, one of them not yet at its first row.
    Query list(db(), QStringLiteral("SELECT Id, Libellé FROM T ORDER BY Id"));
    list.exec();
    ASSERT_TRUE(list.next());
    ASSERT_TRUE(list.next());
    Query other(db(), QStringLiteral("SELECT Libellé FROM T WHERE Id > ? ORDER BY Id DESC"));
    other.bindAll({3});
    other.exec();
    Query::run(*m_other, QStringLiteral("UPDATE T SET Libellé = 'autre' WHERE Id = 4"));

    Transaction save(db());
    Query::run(db(), QStringLiteral("UPDATE T SET Libellé = 'moi' WHERE Id = 1"));
    save.commit();
    EXPECT_EQ(Query::scalar(*m_other, QStringLiteral("SELECT Libellé FROM T WHERE Id = 1")).toString(),
              QStringLiteral("moi"));

    // The current row first, then the others.
    QStringList rows{QStringLiteral("%1 %2").arg(list.integer(0)).arg(list.text(1))};
    while (list.next())
        rows << QStringLiteral("%1 %2").arg(list.integer(0)).arg(list.value(1).toString());
    EXPECT_EQ(rows, (QStringList{QStringLiteral("2 Bien 2"), QStringLiteral("3 Bien 3"), QStringLiteral("4 Bien 4"),
                                 QStringLiteral("5 Bien 5")}));
    QStringList labels;
    while (other.next())
        labels << other.text(0);
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Bien 5"), QStringLiteral("Bien 4")}));
    EXPECT_FALSE(list.next());
    // Run again, a statement reads the folder as it is now.
    list.exec();
    ASSERT_TRUE(list.next());
    EXPECT_EQ(list.text(1), QStringLiteral("moi"));
}

// On SQLite a session waiting for the folder's write lock announces itself
// to the session holding it, across connections and programs, until it got
// the lock; PostgreSQL's server queues its sessions itself.
TEST_F(TransactionTest, ASessionWaitingToWriteAnnouncesItselfUntilItGotTheLock)
{
    if (engine() == Engine::PostgreSQL) {
        EXPECT_EQ(db().othersWaitingToWrite(), std::nullopt);
        return;
    }
    EXPECT_EQ(db().othersWaitingToWrite(), false);
    expectASaveWaitingSeen({});
}

// The sessions folder removed while a session holds the write lock, and made
// again by the next session that connects: the save that then waits is seen.
TEST_F(TransactionTest, ASaveWaitingIsSeenAfterTheSessionsFolderWasRemoved)
{
    if (engine() == Engine::PostgreSQL)
        GTEST_SKIP() << "the server queues its sessions itself";
    expectASaveWaitingSeen(
        [this] { ASSERT_TRUE(QDir(SessionRegistry(db().sqliteDirectory()).folder()).removeRecursively()); });
}
