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
