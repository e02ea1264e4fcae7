// Statements that never end, stopped by the user while they run (a timer
// standing for "Annuler"), on both engines, run as a cursor or not: the
// statement fails as interrupted soon after the stop, what begins after it in
// the scope is refused, the connection works once the scope ends and
// PostgreSQL's session is idle (the server's statement ended too). While the
// user is served nothing else runs on the connection; without a work the
// scope changes nothing.
#include "platform/core/StoppableWork.h"
#include "platform/db/CancellableScope.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "tests/support/StoppingWorkHandler.h"
#include "tests/support/db/TestDatabase.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <optional>

using namespace rz;

namespace {

const QString EndlessRecursion =
    QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT n FROM r");

class CancellableScopeTest : public test::DatabaseTest
{
protected:
    /// The statements that never end on this engine.
    QStringList endlessStatements() const
    {
        QStringList statements{EndlessRecursion};
        if (engine() == Engine::PostgreSQL)
            statements << QStringLiteral("SELECT pg_sleep(3600)");
        return statements;
    }

    /// Runs \a sql in a scope of a work that a timer stops after 300 ms, as
    /// "Annuler" would, reading its rows; the error it ended with (nullopt
    /// when it ended by itself), and in \a afterStop how long it ran once the
    /// stop was asked (ms).
    std::optional<DbError> runUntilStopped(const QString &sql, bool cursor, qint64 &afterStop)
    {
        StoppableWork work(QStringLiteral("Essai"));
        QElapsedTimer sinceStop;
        QObject context;
        QTimer::singleShot(300, &context, [&] {
            work.requestStop();
            sinceStop.start();
        });
        std::optional<DbError> failure;
        try {
            const CancellableScope scope(db());
            Query query(db(), sql);
            cursor ? query.execCursor(200) : query.exec();
            while (query.next()) {
            }
        } catch (const DbError &error) {
            failure = error;
        }
        afterStop = sinceStop.isValid() ? sinceStop.elapsed() : -1;
        return failure;
    }

    /// Serves the events at each serve; the tests stop the works themselves.
    test::StoppingWorkHandler handler{-1};
};

TEST_F(CancellableScopeTest, AStatementThatNeverEndsStopsWhenTheUserAsksAndTheConnectionGoesOn)
{
    const qint64 backend = engine() == Engine::PostgreSQL
                               ? Query::scalar(db(), QStringLiteral("SELECT pg_backend_pid()")).toLongLong()
                               : 0;
    const std::unique_ptr<Connection> observer = engine() == Engine::PostgreSQL ? connectAgain() : nullptr;
    for (const QString &sql : endlessStatements()) {
        for (const bool cursor : {true, false}) {
            SCOPED_TRACE(sql.toStdString() + (cursor ? " (cursor)" : ""));
            qint64 afterStop = -1;
            const std::optional<DbError> failure = runUntilStopped(sql, cursor, afterStop);
            ASSERT_TRUE(failure.has_value());
            EXPECT_TRUE(failure->isInterrupted()) << failure->message().toStdString();
            EXPECT_EQ(failure->message(),
                      QStringLiteral("La requête a été interrompue à la demande de l'utilisateur."));
            // Within a second is the aim; the bound only tells "soon" from "never".
            EXPECT_GE(afterStop, 0);
            EXPECT_LT(afterStop, 10000);
            EXPECT_FALSE(db().isBusy());
            EXPECT_EQ(Query::scalar(db(), QStringLiteral("SELECT 1 + 1")).toInt(), 2);
            if (observer) {
                // The server's statement ended with the program's: nothing runs there.
                EXPECT_EQ(Query::scalar(*observer, QStringLiteral("SELECT state FROM pg_stat_activity WHERE pid = ?"),
                                        {backend})
                              .toString(),
                          QStringLiteral("idle"));
            }
        }
    }
}

TEST_F(CancellableScopeTest, AfterTheStopNothingBeginsInTheScopeAndAllRunsOnceItEnds)
{
    StoppableWork work(QStringLiteral("Essai"));
    {
        const CancellableScope scope(db());
        EXPECT_EQ(Query::scalar(db(), QStringLiteral("SELECT 3")).toInt(), 3);
        work.requestStop();
        EXPECT_TRUE(scope.stopRequested());
        try {
            Query::scalar(db(), QStringLiteral("SELECT 4"));
            ADD_FAILURE() << "a statement began after the stop";
        } catch (const DbError &error) {
            EXPECT_TRUE(error.isInterrupted());
        }
    }
    EXPECT_EQ(Query::scalar(db(), QStringLiteral("SELECT 5")).toInt(), 5);
}

TEST_F(CancellableScopeTest, WhileTheUserIsServedNothingElseRunsOnTheConnection)
{
    QStringList refusals;
    bool busy = false;
    StoppableWork work(QStringLiteral("Essai"));
    handler.onServe = [&] {
        if (work.stopRequested())
            return;
        busy = db().isBusy();
        // What an event would run meanwhile (a list fetching its rows).
        for (const auto &run :
             std::initializer_list<std::function<void()>>{[this] { Query::scalar(db(), QStringLiteral("SELECT 1")); },
                                                          [this] { db().execute(QStringLiteral("SELECT 1")); }}) {
            try {
                run();
            } catch (const DbError &error) {
                refusals << error.message();
            }
        }
        work.requestStop();
    };
    try {
        const CancellableScope scope(db());
        Query endless(db(), EndlessRecursion);
        endless.execCursor(200);
        while (endless.next()) {
        }
        ADD_FAILURE() << "the endless statement ended";
    } catch (const DbError &error) {
        EXPECT_TRUE(error.isInterrupted()) << error.message().toStdString();
    }
    handler.onServe = nullptr;
    EXPECT_TRUE(busy);
    const QString refused = QStringLiteral("La connexion au dossier est occupée par une requête en cours : l'opération "
                                           "n'a pas pu être faite.");
    EXPECT_EQ(refusals, (QStringList{refused, refused}));
    EXPECT_EQ(Query::scalar(db(), QStringLiteral("SELECT 7")).toInt(), 7);
}

TEST_F(CancellableScopeTest, WithoutAWorkTheScopeChangesNothing)
{
    {
        const CancellableScope scope(db());
        EXPECT_EQ(Query::scalar(db(), QStringLiteral("SELECT 6")).toInt(), 6);
    }
    EXPECT_EQ(handler.works, 0);
    EXPECT_EQ(handler.serves, 0);
}

} // namespace
