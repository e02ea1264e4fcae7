// New identifiers through the identifier procedure.
#include "framework/db/ZEPHDbxUtils.h"
#include "platform/db/Procedures.h"
#include "platform/db/Query.h"
#include "tests/support/ThrowsWithMessage.h"
#include "tests/support/db/OtherUser.h"
#include "tests/support/db/TestDatabase.h"

#include <QtCore/QSet>

#include <atomic>
#include <gtest/gtest.h>

using namespace rz;

namespace {

TEST(GetNextID, WithoutAProcedureObjectIsAProgrammingError)
{
    ASSERT_TRUE(rz::test::throwsWithMessage<EZEPHDbxUtils>(
        [] { GetNextID(nullptr, QStringLiteral("IM_Biens")); },
        QStringLiteral("Exception de type EZEPHDbxUtils: Pas d'objet 'TSQLStoredProc' transmis!"),
        [](const EZEPHDbxUtils &e) { EXPECT_EQ(e.ErrorIndex(), -99999); }));
}

class GetNextIDTest : public test::DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (!HasFatalFailure())
            db().execute(IdentCounters::createTableSql());
    }
};

TEST_F(GetNextIDTest, CountsPerTableAndKeepsTheLastTableName)
{
    StoredProc proc(db(), QStringLiteral("IM_spIncID"));
    EXPECT_EQ(GetNextID(&proc, QStringLiteral("IM_Biens")), 1);
    EXPECT_EQ(GetNextID(&proc, QStringLiteral("IM_Biens")), 2);
    EXPECT_EQ(GetNextID(&proc, QStringLiteral("IM_SysReportTree_STD")), 1);
    EXPECT_EQ(GetNextID(&proc, QString()), 2); // an empty name keeps the one set before
    EXPECT_EQ(GetNextID(&proc, QStringLiteral("IM_Biens")), 3);
}

TEST_F(GetNextIDTest, TwoInterleavedConnectionsNeverGetTheSameIdentifier)
{
    auto other = connectAgain();
    StoredProc first(db(), QStringLiteral("IM_spIncID"));
    StoredProc second(*other, QStringLiteral("IM_spIncID"));
    QSet<int> seen;
    for (int i = 0; i < 50; ++i) {
        // Each in its own save, as two users would.
        db().beginTrans();
        const int a = GetNextID(&first, QStringLiteral("IM_Biens"));
        db().endTrans();
        const int b = GetNextID(&second, QStringLiteral("IM_Biens"));
        EXPECT_FALSE(seen.contains(a)) << a;
        seen.insert(a);
        EXPECT_FALSE(seen.contains(b)) << b;
        seen.insert(b);
    }
    EXPECT_EQ(seen.size(), 100);
}

TEST_F(GetNextIDTest, ASecondUserWaitsForTheFirstSaveAndGetsTheNextIdentifier)
{
    StoredProc first(db(), QStringLiteral("IM_spIncID"));
    db().beginTrans();
    const int a = GetNextID(&first, QStringLiteral("IM_Biens"));

    // The second user's call must wait for the first save rather than fail
    // or repeat the value.
    std::atomic<int> b{0};
    test::OtherUser second(database(), [&](Connection &connection) {
        StoredProc proc(connection, QStringLiteral("IM_spIncID"));
        b = GetNextID(&proc, QStringLiteral("IM_Biens"));
    });
    auto observer = connectAgain();
    EXPECT_TRUE(second.waitUntilBlocked(*observer));
    EXPECT_EQ(b, 0); // still waiting
    db().endTrans();
    const QString failure = second.join();
    EXPECT_TRUE(failure.isEmpty()) << qPrintable(failure);
    EXPECT_EQ(b, a + 1);
}

TEST_F(GetNextIDTest, ProcedureErrorsPropagate)
{
    db().execute(QStringLiteral("DROP TABLE ") + IdentCounters::TableName);
    StoredProc proc(db(), QStringLiteral("IM_spIncID"));
    EXPECT_THROW(GetNextID(&proc, QStringLiteral("IM_Biens")), Exception);
}

} // namespace
