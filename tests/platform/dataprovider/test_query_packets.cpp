// A dataset reading a query a packet at a time on both engines: the rows
// between packets may see other statements run on the same connection, and
// still every row comes once, in the query's order, with its values.
#include "tests/platform/dataprovider/ProviderTestSupport.h"

#include <gtest/gtest.h>

using namespace rz;
using namespace rz::test;

namespace {

constexpr int RowCount = 40;

class QueryPackets : public ProviderTest
{
protected:
    void SetUp() override
    {
        ProviderTest::SetUp();
        if (HasFatalFailure())
            return;
        Query insert(db(), QStringLiteral("INSERT INTO IM_Essais (Id_Essai, Code, Libellé, Montant, Id_Categorie) "
                                          "VALUES (?, ?, ?, ?, ?)"));
        for (int i = 4; i <= RowCount; ++i) {
            insert.bindAll({i, QStringLiteral("C%1").arg(i), QStringLiteral("Essai %1").arg(i),
                            QVariant::fromValue(Currency::fromUnits(100 * i)), i % 2 == 0 ? QVariant(1) : QVariant()});
            insert.exec();
        }
    }

    /// A dataset reading \a sql through a cursor of the engine, 5 rows a packet.
    struct CursorRead
    {
        CursorRead(Connection &connection, const QString &sql) : source(connection, sql)
        {
            source.setServerCursor(true);
            ds.setRowSource(&source);
            ds.setPacketRecords(5);
        }
        QueryRowSource source;
        DataSet ds;
    };

    static QList<qint64> everyKey()
    {
        QList<qint64> out;
        for (int i = 1; i <= RowCount; ++i)
            out << i;
        return out;
    }

    static QList<qint64> keys(const DataSet &ds)
    {
        QList<qint64> out;
        for (int r = 0; r < ds.recordCount(); ++r)
            out << ds.valueAt(r, 0).toLongLong();
        return out;
    }
};

TEST_F(QueryPackets, EveryRowComesOnceWhileOtherStatementsRunBetweenPackets)
{
    QueryRowSource source(db(), QStringLiteral("SELECT * FROM IMV_Essais ORDER BY Id_Essai DESC"));
    DataSet ds;
    ds.setRowSource(&source);
    ds.setPacketRecords(7);
    ds.open();
    EXPECT_EQ(ds.recordCount(), 7);
    EXPECT_FALSE(ds.allRowsRead());

    int round = 0;
    while (ds.fetchPacket()) {
        // A read and a write on the same connection between two packets.
        EXPECT_EQ(count(QStringLiteral("IM_Essais")), RowCount);
        Query::run(db(), QStringLiteral("INSERT INTO IM_Categories VALUES (?, ?)"),
                   {100 + round, QStringLiteral("Cat %1").arg(round)});
        ++round;
    }
    EXPECT_GT(round, 2);
    QList<qint64> expected;
    for (int i = RowCount; i >= 1; --i)
        expected << i;
    EXPECT_EQ(keys(ds), expected);
    ASSERT_TRUE(ds.locate(QStringLiteral("Id_Essai"), 10));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Libellé")).asString(), QStringLiteral("Essai 10"));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Intitulé")).asString(), QStringLiteral("Véhicules"));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Montant")).asCurrency(), Currency::fromUnits(1000));
}

// Read through a cursor of the engine, a packet per fetch, the dataset holds
// the rows, order, values and packets of a plain read.
TEST_F(QueryPackets, ACursorReadsTheRowsAndPacketsOfAPlainRead)
{
    const QString sql = QStringLiteral("SELECT * FROM IMV_Essais ORDER BY Code DESC, Id_Essai");
    const auto read = [&](bool cursor, int packet, QList<int> &packets) {
        QueryRowSource source(db(), sql);
        source.setServerCursor(cursor);
        DataSet ds;
        ds.setRowSource(&source);
        ds.setPacketRecords(packet);
        ds.open();
        packets << ds.recordCount();
        while (ds.fetchPacket())
            packets << ds.recordCount();
        packets << ds.recordCount();
        QList<RowValues> rows;
        for (int r = 0; r < ds.recordCount(); ++r) {
            RowValues row;
            for (int c = 0; c < ds.fieldCount(); ++c)
                row.push_back(ds.valueAt(r, c));
            rows << row;
        }
        return rows;
    };
    for (const int packet : {1, 7, RowCount, RowCount + 1, 0}) {
        SCOPED_TRACE(packet);
        QList<int> plainPackets;
        QList<int> cursorPackets;
        const QList<RowValues> plain = read(false, packet, plainPackets);
        ASSERT_EQ(plain.size(), RowCount);
        EXPECT_EQ(read(true, packet, cursorPackets), plain);
        EXPECT_EQ(cursorPackets, plainPackets);
    }
}

// While a cursor is open with rows left, another user's save goes through
// (the cursor holds no lock that it waits for), and the rows still all come once.
TEST_F(QueryPackets, AnotherUsersSaveGoesThroughWhileACursorIsOpen)
{
    CursorRead cursor(db(), essais());
    DataSet &ds = cursor.ds;
    ds.open();
    ASSERT_FALSE(ds.allRowsRead());

    auto other = connectAgain();
    other->setLockTimeout(std::chrono::milliseconds(2000));
    EXPECT_EQ(Query::run(*other, QStringLiteral("UPDATE IM_Essais SET Libellé = ? WHERE Id_Essai = ?"),
                         {QStringLiteral("Autre utilisateur"), 30}),
              1);
    ds.fetchAll();
    EXPECT_EQ(keys(ds), everyKey());
    EXPECT_EQ(labelOf(30), QStringLiteral("Autre utilisateur"));
}

// A save of another window on the same connection, between two packets of a
// cursor, runs in its own transaction and is committed by it; the rows still
// all come once.
TEST_F(QueryPackets, ASaveOnTheSameConnectionIsCommittedBetweenTwoPackets)
{
    CursorRead cursor(db(), essais());
    DataSet &ds = cursor.ds;
    ds.open();
    ASSERT_TRUE(ds.fetchPacket());

    db().beginTrans();
    Query::run(db(), QStringLiteral("UPDATE IM_Essais SET Libellé = ? WHERE Id_Essai = ?"),
               {QStringLiteral("Même connexion"), 35});
    db().endTrans();
    auto other = connectAgain();
    EXPECT_EQ(Query::scalar(*other, QStringLiteral("SELECT Libellé FROM IM_Essais WHERE Id_Essai = 35")).toString(),
              QStringLiteral("Même connexion"));

    ds.fetchAll();
    EXPECT_EQ(keys(ds), everyKey());
}

// A cursor opened inside the connection's transaction lives in it: the
// transaction's commit between two packets loses no row.
TEST_F(QueryPackets, ACursorInTheConnectionsTransactionOutlivesItsCommit)
{
    CursorRead cursor(db(), essais());
    DataSet &ds = cursor.ds;
    db().beginTrans();
    ds.open();
    db().endTrans();
    ds.fetchAll();
    EXPECT_EQ(ds.recordCount(), RowCount);
    EXPECT_FALSE(db().inTrans());
}

// On a server, a cursor holds a transaction open while rows are left: closing
// the dataset, reading it again or reading its last row ends it.
TEST_F(QueryPackets, ClosingTheDatasetEndsItsCursor)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite has no server session";
    const qint64 pid = Query::scalar(db(), QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
    auto other = connectAgain();
    const auto state = [&] {
        return Query::scalar(*other, QStringLiteral("SELECT state FROM pg_stat_activity WHERE pid = ?"), {pid})
            .toString();
    };
    CursorRead cursor(db(), essais());
    DataSet &ds = cursor.ds;
    ds.open();
    EXPECT_EQ(state(), QStringLiteral("idle in transaction"));
    ds.close();
    EXPECT_EQ(state(), QStringLiteral("idle"));

    ds.open();
    EXPECT_EQ(state(), QStringLiteral("idle in transaction"));
    ds.refresh();
    EXPECT_EQ(state(), QStringLiteral("idle in transaction"));
    EXPECT_EQ(ds.recordCount(), 5);
    ds.fetchAll();
    EXPECT_EQ(state(), QStringLiteral("idle"));
    EXPECT_EQ(ds.recordCount(), RowCount);
}

// Closing (or reading again) with rows still to come leaves the connection
// free for what follows.
TEST_F(QueryPackets, ClosingWithRowsToComeLeavesTheConnectionFree)
{
    QueryRowSource source(db(), essais());
    DataSet ds;
    ds.setRowSource(&source);
    ds.setPacketRecords(5);
    ds.open();
    ds.refresh();
    EXPECT_EQ(ds.recordCount(), 5);
    ds.close();
    EXPECT_EQ(count(QStringLiteral("IM_Essais")), RowCount);
    ds.open();
    ds.fetchAll();
    EXPECT_EQ(ds.recordCount(), RowCount);
}

} // namespace
