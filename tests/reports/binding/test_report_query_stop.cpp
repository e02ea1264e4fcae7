// A layout's query that never ends (an endless recursive WITH; pg_sleep on
// PostgreSQL), stopped by the user while the report is prepared (a timer
// standing for "Annuler"), on both engines, outside and inside the caller's
// transaction: the preparation ends with its French message and gives no
// pages, the caller's transaction goes on and commits, the connection works
// and PostgreSQL's session is idle again.
#include "platform/core/Exception.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/report/ReportBuilder.h"
#include "platform/report/ReportPreparer.h"
#include "reports/binding/QueryReportSource.h"
#include "reports/binding/ReportEvalExpressions.h"
#include "reports/binding/StoppableReportWork.h"
#include "tests/support/StoppingWorkHandler.h"
#include "tests/support/db/TestDatabase.h"

#include <QtCore/QElapsedTimer>
#include <gtest/gtest.h>

#include <optional>

using namespace rz;
using namespace rz::report;

namespace {

class ReportQueryStopTest : public test::DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (HasFatalFailure())
            return;
        const QString create =
            QStringLiteral("CREATE TABLE IM_EssaiMaitres (Id_Maitre INTEGER NOT NULL PRIMARY KEY, Nom VARCHAR(20))");
        db().names().addIdentifiersFrom(create);
        db().execute(create);
    }

    /// One band over the query "SansFin", which gives the column n.
    static Report layout(const QString &sql)
    {
        Report r;
        r.queries = {{QStringLiteral("SansFin"), sql, {}}};
        ReportBuilder b(r);
        const int band = b.addBand(BandKind::MasterData, 5, QStringLiteral("Lignes"));
        b.bindSource(band, QStringLiteral("SansFin"));
        b.addText(band, {0, 0, 60, 5}, QStringLiteral("[<SansFin.\"n\">]"));
        return r;
    }

    /// Prepares the report as the program does; the message it ended with.
    QString prepare(const Report &r, bool &prepared)
    {
        prepared = false;
        try {
            StoppableReportWork::run([&] {
                DataSourceRegistry sources;
                const ReportEvalExpressions expressions;
                const LayoutQuerySources queries(db(), r, sources, expressions);
                ReportPreparer preparer(r, sources, expressions);
                preparer.prepare();
                prepared = true;
            });
        } catch (const Exception &e) {
            return e.message();
        }
        return {};
    }
};

TEST_F(ReportQueryStopTest, AQueryThatNeverEndsStopsThePreparationWithItsMessage)
{
    QStringList endless{
        QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n+1 FROM r) SELECT n FROM r")};
    if (engine() == Engine::PostgreSQL)
        endless << QStringLiteral("SELECT pg_sleep(3600) AS n");
    const qint64 backend = engine() == Engine::PostgreSQL
                               ? Query::scalar(db(), QStringLiteral("SELECT pg_backend_pid()")).toLongLong()
                               : 0;
    const std::unique_ptr<Connection> observer = engine() == Engine::PostgreSQL ? connectAgain() : nullptr;
    int saved = 0;
    for (const QString &sql : endless) {
        for (const bool inTransaction : {false, true}) {
            SCOPED_TRACE(sql.toStdString() + (inTransaction ? " (in a transaction)" : ""));
            test::StoppingWorkHandler stopping(300); // "Annuler" after 300 ms
            std::optional<Transaction> transaction;
            if (inTransaction) {
                transaction.emplace(db());
                Query::run(db(), QStringLiteral("INSERT INTO IM_EssaiMaitres (Id_Maitre, Nom) VALUES (?, 'Appelant')"),
                           {++saved});
            }
            QElapsedTimer clock;
            clock.start();
            bool prepared = false;
            EXPECT_EQ(prepare(layout(sql), prepared), QStringLiteral("La préparation de l'état a été interrompue."));
            EXPECT_FALSE(prepared);
            // Within a second of the stop is the aim; the bound only tells "soon" from "never".
            EXPECT_LT(clock.elapsed(), 300 + 10000);
            if (inTransaction) {
                // The caller's transaction still writes, and commits.
                Query::run(db(), QStringLiteral("UPDATE IM_EssaiMaitres SET Nom = 'Appelé' WHERE Id_Maitre = ?"),
                           {saved});
                ASSERT_NO_THROW(transaction->commit());
            }
            EXPECT_FALSE(db().inTrans());
            EXPECT_EQ(Query::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM IM_EssaiMaitres WHERE Nom = 'Appelé'"))
                          .toInt(),
                      saved);
            if (observer) {
                EXPECT_EQ(Query::scalar(*observer, QStringLiteral("SELECT state FROM pg_stat_activity WHERE pid = ?"),
                                        {backend})
                              .toString(),
                          QStringLiteral("idle"));
            }
        }
    }
    // A report whose query ends is prepared as ever.
    test::StoppingWorkHandler never(-1);
    bool prepared = false;
    EXPECT_EQ(prepare(layout(QStringLiteral("SELECT Id_Maitre AS n FROM IM_EssaiMaitres")), prepared), QString());
    EXPECT_TRUE(prepared);
}

} // namespace
