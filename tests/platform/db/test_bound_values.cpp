// Values bound on the server: texts of every kind, markers that are not
// parameters, values the engines cannot hold, French errors, and the life of
// prepared statements on PostgreSQL.
#include "platform/db/DbError.h"
#include "platform/db/Dialect.h"
#include "platform/db/PostgresSession.h"
#include "platform/db/Query.h"
#include "platform/db/SchemaChecks.h"
#include "platform/db/Transaction.h"
#include "tests/support/db/TestDatabase.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

using namespace rz;

namespace {

class BoundValueTest : public test::DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (HasFatalFailure())
            return;
        db().execute(QStringLiteral("CREATE TABLE IM_Valeurs (Id INTEGER NOT NULL PRIMARY KEY, Code VARCHAR(10) NOT "
                                    "NULL DEFAULT 'X', Libellé VARCHAR(200000), Duree INTEGER, Clos SMALLINT, "
                                    "Montant NUMERIC(13,4), Taux DOUBLE PRECISION, DateAcq DATE, "
                                    "DateModif TIMESTAMP(3), Image %1)")
                         .arg(db().dialect().blobType()));
    }

    int count(const QString &where = QStringLiteral("1 = 1"))
    {
        return Query::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM IM_Valeurs WHERE ") + where).toInt();
    }

    // Statements this session holds prepared on the server (PostgreSQL).
    int preparedStatements()
    {
        return Query::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM pg_prepared_statements")).toInt();
    }
};

TEST_F(BoundValueTest, TextsComeBackAsTheyWereBound)
{
    const QString texts[] = {
        QString(),
        QStringLiteral(""),
        QStringLiteral("Véhicule utilitaire"),
        QString::fromUtf8("\xF0\x9F\x9A\x97 \xE2\x82\xAC \xC5\x93uvre"), // outside the BMP, euro, ligature
        QStringLiteral("C:\\Riza\\Data\\x00 \\' \\\\"),                   // backslashes stay backslashes
        QStringLiteral("O'Brien \"guillemets\" $$ dollar $1 ? :Nom"),
        QStringLiteral("ligne 1\r\nligne 2\ttab \x01\x1F"),
        QString(150000, u'é'),
    };
    Query insert(db(), QStringLiteral("INSERT INTO IM_Valeurs (Id, Libellé) VALUES (?, ?)"));
    int id = 0;
    for (const QString &text : texts) {
        insert.bindAll({++id, text});
        insert.exec();
    }
    Query select(db(), QStringLiteral("SELECT Libellé, Libellé IS NULL FROM IM_Valeurs ORDER BY Id"));
    select.exec();
    for (const QString &text : texts) {
        ASSERT_TRUE(select.next());
        EXPECT_EQ(select.text(0), text) << text.left(40).toStdString();
        // A null text binds NULL; an empty one stays an empty text.
        EXPECT_EQ(select.integer(1), text.isNull() ? 1 : 0) << text.left(40).toStdString();
        EXPECT_EQ(select.isNull(0), text.isNull());
    }
}

TEST_F(BoundValueTest, ATextHoldingANulOrHalfACharacterIsRefusedAndNamesItsParameter)
{
    const QString withNul = QStringLiteral("avant") + QChar(0) + QStringLiteral("après");
    // Half of a surrogate pair: stored, it would turn the character after it
    // into another one, or fail on the server with an encoding message.
    const struct
    {
        QString text;
        QString said; // what the message says of the character
    } texts[] = {
        {withNul, QStringLiteral("caractère nul (code 0)")},
        {QStringLiteral("bad") + QChar(0xD800) + QStringLiteral("utf"),
         QStringLiteral("caractère Unicode incomplet (code D800 sans sa seconde moitié)")},
        {QStringLiteral("fin") + QChar(0xDBFF), QStringLiteral("code DBFF sans sa seconde moitié")},
        {QChar(0xDC75) + QStringLiteral("début"), QStringLiteral("code DC75 sans sa première moitié")},
        {QStringLiteral("à l'envers ") + QChar(0xDE97) + QChar(0xD83D),
         QStringLiteral("code DE97 sans sa première moitié")},
        {QString::fromUtf8("\xF0\x9F\x9A\x97") + QChar(0xD83D), QStringLiteral("code D83D sans sa seconde moitié")},
    };
    struct Case
    {
        QString sql;
        QString named; // what the message must name
    };
    const Case cases[] = {
        {QStringLiteral("INSERT INTO IM_Valeurs (Id, Libellé) VALUES (:Id, :Libellé)"), QStringLiteral("'Libellé'")},
        {QStringLiteral("INSERT INTO IM_Valeurs (Id, Libellé) VALUES (?, ?)"), QStringLiteral("n° 2")},
    };
    for (const auto &t : texts) {
        for (const Case &c : cases) {
            Query insert(db(), c.sql);
            insert.bindAll({1, t.text});
            try {
                insert.exec();
                ADD_FAILURE() << "the text reached the database: " << t.said.toStdString();
            } catch (const DbError &e) {
                EXPECT_TRUE(e.message().contains(c.named)) << e.what();
                EXPECT_TRUE(e.message().contains(t.said)) << e.what();
                EXPECT_TRUE(e.message().contains(QStringLiteral("la valeur n'a pas été enregistrée"))) << e.what();
            }
            EXPECT_EQ(count(), 0);
        }
    }

    // Inside a save, the refused row fails the whole save.
    db().beginTrans();
    Query::run(db(), QStringLiteral("INSERT INTO IM_Valeurs (Id, Libellé) VALUES (?, ?)"), {1, QStringLiteral("a")});
    EXPECT_THROW(Query::run(db(), QStringLiteral("INSERT INTO IM_Valeurs (Id, Libellé) VALUES (?, ?)"), {2, withNul}),
                 DbError);
    EXPECT_THROW(db().endTrans(), DbError);
    EXPECT_EQ(count(), 0);

    // Under a guard, only that row is lost and the save goes on.
    db().beginTrans();
    Query guarded(db(), QStringLiteral("INSERT INTO IM_Valeurs (Id, Libellé) VALUES (?, ?)"));
    guarded.bindAll({1, withNul});
    EXPECT_FALSE(guarded.execGuarded());
    EXPECT_TRUE(guarded.lastError().contains(QStringLiteral("caractère nul")));
    guarded.bindAll({2, QStringLiteral("sans")});
    EXPECT_TRUE(guarded.execGuarded());
    db().endTrans();
    EXPECT_EQ(count(), 1);
}

TEST_F(BoundValueTest, ADateOutsideTheYearsOneTo9999IsRefusedAndNamesItsParameter)
{
    const struct
    {
        QVariant value;
        QString said; // what the message says of the value
    } dates[] = {
        {QVariant::fromValue(DateTime::fromSerial(1e300)), QStringLiteral("'1E300' n'est pas une date")},
        {QVariant::fromValue(DateTime::fromSerial(-693594.5)), QStringLiteral("'-693594,5' n'est pas une date")},
        {QVariant(QDate(10000, 1, 1)), QStringLiteral("'2958466' n'est pas une date")},
        {QVariant(QDateTime(QDate(-5, 6, 1), QTime(12, 0))), QStringLiteral("n'est pas une date et heure correcte")},
    };
    Query insert(db(), QStringLiteral("INSERT INTO IM_Valeurs (Id, DateAcq) VALUES (:Id, :DateAcq)"));
    for (const auto &d : dates) {
        insert.bindAll({1, d.value});
        try {
            insert.exec();
            ADD_FAILURE() << "the date reached the database: " << d.said.toStdString();
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Le paramètre 'DateAcq' porte une date hors des années "
                                                              "1 à 9999")))
                << e.what();
            EXPECT_TRUE(e.message().contains(d.said)) << e.what();
        }
        EXPECT_EQ(count(), 0);
    }

    // Under a guard the row is refused as any other failure, and the save goes on.
    db().beginTrans();
    insert.bindAll({1, QVariant::fromValue(DateTime::fromSerial(1e300))});
    EXPECT_FALSE(insert.execGuarded());
    insert.bindAll({2, QVariant::fromValue(DateTime::encodeDate(9999, 12, 31))});
    EXPECT_TRUE(insert.execGuarded());
    db().endTrans();
    EXPECT_EQ(count(), 1);
}

TEST_F(BoundValueTest, MarkersInsideQuotesAreNoParameters)
{
    struct Case
    {
        QString sql;
        QVariantList values;
        QString expected;
        bool postgresOnly;
    };
    const Case cases[] = {
        {QStringLiteral("SELECT '?' || ?"), {QStringLiteral("a")}, QStringLiteral("?a"), false},
        {QStringLiteral("SELECT ':Nom' || :Nom"), {QStringLiteral("b")}, QStringLiteral(":Nomb"), false},
        {QStringLiteral("SELECT ? || '-' || ? -- deux ? ici"), {QStringLiteral("a"), QStringLiteral("b")},
         QStringLiteral("a-b"), false},
        {QStringLiteral("SELECT $$a?b$$ || ?"), {QStringLiteral("c")}, QStringLiteral("a?bc"), true},
        {QStringLiteral("SELECT $corps$ :x ? $corps$ || :y || ?"), {QStringLiteral("y"), QStringLiteral("z")},
         QStringLiteral(" :x ? yz"), true},
    };
    for (const Case &c : cases) {
        if (c.postgresOnly && engine() != Engine::PostgreSQL)
            continue;
        EXPECT_EQ(Query::scalar(db(), c.sql, c.values).toString(), c.expected) << c.sql.toStdString();
    }
}

TEST_F(BoundValueTest, ARepeatedNameIsOneValue)
{
    Query q(db(), QStringLiteral("SELECT :Code || '/' || :Libellé || '/' || :code"));
    ASSERT_EQ(q.paramCount(), 2);
    q.bind(QStringLiteral("CODE"), QStringLiteral("A"));
    q.bind(QStringLiteral("Libellé"), QStringLiteral("B"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(0), QStringLiteral("A/B/A"));
}

// The server reads each value in the type that its place in the statement
// gives it, as it reads a quoted literal there.
TEST_F(BoundValueTest, TheStatementGivesEachValueItsType)
{
    Query::run(db(), QStringLiteral("INSERT INTO IM_Valeurs (Id, Duree, Clos, Montant, Taux, DateAcq, DateModif) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?)"),
               {QStringLiteral("1"), QStringLiteral("60"), true, 12.5, QVariant::fromValue(Currency::fromTicks(1)),
                QVariant::fromValue(DateTime::encodeDate(2024, 2, 29)), QDate(2024, 3, 1)});
    Query q(db(), QStringLiteral("SELECT Id, Duree, Clos, Montant, Taux, DateAcq, DateModif FROM IM_Valeurs"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0), QVariant(qlonglong(1)));
    EXPECT_EQ(q.value(1), QVariant(qlonglong(60)));
    EXPECT_EQ(q.value(2), QVariant(qlonglong(1)));
    EXPECT_EQ(q.currency(3), Currency::parse(QStringLiteral("12.5")));
    EXPECT_DOUBLE_EQ(q.number(4), 0.0001);
    EXPECT_EQ(q.dateTime(5), DateTime::encodeDate(2024, 2, 29));
    EXPECT_EQ(q.dateTime(6), DateTime::encodeDate(2024, 3, 1));
    q.finish();

    // A value whose place gives no type reads as text; a comparison reads it
    // in the column's type.
    EXPECT_EQ(Query::scalar(db(), QStringLiteral("SELECT ?"), {QStringLiteral("seul")}).toString(),
              QStringLiteral("seul"));
    EXPECT_EQ(Query::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM IM_Valeurs WHERE DateAcq = ? AND Duree = ? "
                                                 "AND Montant = ?"),
                            {QVariant::fromValue(DateTime::encodeDate(2024, 2, 29)), qlonglong(60),
                             QVariant::fromValue(Currency::parse(QStringLiteral("12.5")))})
                  .toInt(),
              1);
    EXPECT_EQ(Query::scalar(db(), QStringLiteral("SELECT Duree + ? FROM IM_Valeurs"), {2}).toInt(), 62);

    // Comparisons of the server come back as 0/1 integers, as flags do.
    Query flags(db(), QStringLiteral("SELECT 1 = 1, 1 = 0"));
    flags.exec();
    ASSERT_TRUE(flags.next());
    EXPECT_EQ(flags.value(0), QVariant(qlonglong(1)));
    EXPECT_EQ(flags.value(1), QVariant(qlonglong(0)));
}

TEST_F(BoundValueTest, BlobsOfAnyBytesAndEmptyBlobsStayApartFromNull)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    const QByteArray blobs[] = {all, QByteArray("\0\0\\x00", 6), QByteArray(""), QByteArray(300000, '\xFF')};
    Query insert(db(), QStringLiteral("INSERT INTO IM_Valeurs (Id, Image) VALUES (?, ?)"));
    int id = 0;
    for (const QByteArray &blob : blobs) {
        insert.bindAll({++id, blob});
        insert.exec();
    }
    insert.bindAll({++id, QVariant()});
    insert.exec();
    Query select(db(), QStringLiteral("SELECT Image FROM IM_Valeurs ORDER BY Id"));
    select.exec();
    for (const QByteArray &blob : blobs) {
        ASSERT_TRUE(select.next());
        EXPECT_FALSE(select.isNull(0)) << blob.size();
        EXPECT_EQ(select.blob(0), blob) << blob.size();
        EXPECT_EQ(select.value(0).toByteArray(), blob) << blob.size();
    }
    ASSERT_TRUE(select.next());
    EXPECT_TRUE(select.isNull(0));
}

TEST_F(BoundValueTest, ServerErrorsReachTheUserInFrenchWithoutTheValues)
{
    const QString secret = QStringLiteral("Libellé confidentiel 4242");
    Query::run(db(), QStringLiteral("INSERT INTO IM_Valeurs (Id, Libellé) VALUES (?, ?)"), {1, QStringLiteral("a")});
    struct Case
    {
        QString sql;
        QVariantList values;
        QString summary;
        QString sqlState; // PostgreSQL's code
    };
    const Case cases[] = {
        {QStringLiteral("INSERT INTO IM_Valeurs (Id, Libellé) VALUES (?, ?)"), {1, secret},
         QStringLiteral("Cet enregistrement existe déjà: une valeur en double viole une clé unique."),
         QStringLiteral("23505")},
        {QStringLiteral("INSERT INTO IM_Valeurs (Id, Code, Libellé) VALUES (?, NULL, ?)"), {2, secret},
         QStringLiteral("Une valeur obligatoire est absente."), QStringLiteral("23502")},
        {QStringLiteral("SELECT Libellé FROM IM_Absente WHERE Libellé = ?"), {secret},
         QStringLiteral("L'instruction SQL est incorrecte ou désigne un objet inconnu de la base de données."),
         QStringLiteral("42P01")},
    };
    for (const Case &c : cases) {
        try {
            Query::run(db(), c.sql, c.values);
            ADD_FAILURE() << "accepted: " << c.sql.toStdString();
        } catch (const DbError &e) {
            EXPECT_EQ(e.summary(), c.summary) << e.what();
            EXPECT_FALSE(e.detail().isEmpty()) << e.what();
            EXPECT_TRUE(e.message().startsWith(c.summary)) << e.what();
            EXPECT_TRUE(e.message().contains(e.detail())) << e.what();
            EXPECT_FALSE(e.message().contains(secret)) << e.what();
            EXPECT_FALSE(e.message().contains(QStringLiteral("EXECUTE"))) << e.what();
            EXPECT_FALSE(e.message().contains(QStringLiteral("qpsql"), Qt::CaseInsensitive)) << e.what();
            EXPECT_EQ(e.statement(), c.sql);
            if (engine() == Engine::PostgreSQL)
                EXPECT_EQ(e.code(), c.sqlState);
            else
                EXPECT_FALSE(e.code().isEmpty());
        }
    }
    EXPECT_EQ(count(), 1);
}

// A value its column refuses and a lock held too long read alike on both
// engines: one French message with no engine text in it, the engine's text
// kept apart as the detail.
TEST_F(BoundValueTest, RefusedValuesAndLockWaitsReadAlikeWithTheEngineTextAsDetail)
{
    SchemaChecks::install(db()); // SQLite refuses what PostgreSQL's types refuse
    try {
        Query::run(db(), QStringLiteral("INSERT INTO IM_Valeurs (Id, Code) VALUES (?, ?)"), {1, QString(11, u'x')});
        ADD_FAILURE() << "a text longer than its column was stored";
    } catch (const DbError &e) {
        EXPECT_EQ(e.valueFault(), ValueFault::TooLong) << e.what();
        EXPECT_EQ(e.field().toLower(), QStringLiteral("code")) << e.what();
        EXPECT_EQ(e.message(), DbError::valueFaultMessage(ValueFault::TooLong, e.field(), 10));
        EXPECT_EQ(e.summary(), e.message());
        EXPECT_EQ(e.code(), QStringLiteral("22001"));
        if (engine() == Engine::PostgreSQL) {
            EXPECT_FALSE(e.detail().isEmpty()) << "the server's own text is lost";
        }
    }
    EXPECT_EQ(count(), 0);

    // The engines' codes of a lock wait that timed out and of a refused
    // value give the same texts as the errors themselves.
    const QString lockMessage = DbError::lockTimeout().message();
    EXPECT_EQ(DbError::summaryOfSqlState(QStringLiteral("55P03")), lockMessage);
    EXPECT_EQ(DbError::summaryOfSqliteCode(5, QStringLiteral("database is locked")), lockMessage);
    EXPECT_EQ(DbError::summaryOfSqliteCode(261, QStringLiteral("database is locked")), lockMessage); // BUSY_RECOVERY
    EXPECT_EQ(DbError::summaryOfSqlState(QStringLiteral("22001")),
              DbError::valueRefused(ValueFault::TooLong, {}, {}, 0).message());
    EXPECT_EQ(DbError::summaryOfSqlState(QStringLiteral("22P02")),
              DbError::valueRefused(ValueFault::NotANumber, {}, {}, 0).message());
}

TEST_F(BoundValueTest, AResultStaysReadableWhileOtherStatementsRun)
{
    for (int id = 1; id <= 5; ++id)
        Query::run(db(), QStringLiteral("INSERT INTO IM_Valeurs (Id, Duree) VALUES (?, ?)"), {id, id * 10});
    Transaction save(db());
    Query read(db(), QStringLiteral("SELECT Id, Duree FROM IM_Valeurs WHERE Id <= 5 ORDER BY Id"));
    read.exec();
    Query write(db(), QStringLiteral("INSERT INTO IM_Valeurs (Id, Duree) VALUES (?, ?)"));
    int rows = 0;
    while (read.next()) {
        ++rows;
        EXPECT_EQ(read.integer(1), rows * 10);
        write.bindAll({100 + read.integer(0), read.integer(1) + 1});
        write.exec();
    }
    save.commit();
    EXPECT_EQ(rows, 5);
    EXPECT_EQ(count(QStringLiteral("Id > 100")), 5);
}

// PostgreSQL sends rows as it computes them: a failure on a later row comes
// after the first rows, whether they are read at once or kept aside while
// another statement runs.
TEST_F(BoundValueTest, AFailureAmongTheRowsIsNoEndOfTheRows)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite divides by zero into NULL";
    for (int id = 1; id <= 3; ++id)
        Query::run(db(), QStringLiteral("INSERT INTO IM_Valeurs (Id, Duree) VALUES (?, ?)"), {id, id * 10});
    // The division runs above the sort, row by row as the rows go out.
    const QString sql = QStringLiteral("SELECT Id, 10 / (Duree - 30) FROM (SELECT Id, Duree FROM IM_Valeurs "
                                       "ORDER BY Id OFFSET 0) AS Triees");
    for (const bool otherStatementMeanwhile : {false, true}) {
        Query q(db(), sql);
        q.exec();
        ASSERT_TRUE(q.next());
        if (otherStatementMeanwhile) {
            EXPECT_EQ(count(), 3);
        }
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.integer(0), 2);
        EXPECT_EQ(q.integer(1), -1);
        try {
            q.next();
            ADD_FAILURE() << "the failure passed for the end of the rows";
        } catch (const DbError &e) {
            EXPECT_EQ(e.code(), QStringLiteral("22012"));
        }
        EXPECT_EQ(count(), 3); // the session works on
    }
}

// Read through a cursor a row per fetch, the failure comes with the fetch of
// its row; the cursor's transaction is rolled back, and the session works on,
// whether the cursor had one of its own or lived in the caller's.
TEST_F(BoundValueTest, AFailureAmongTheRowsOfACursorIsNoEndOfTheRows)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite divides by zero into NULL";
    for (int id = 1; id <= 3; ++id)
        Query::run(db(), QStringLiteral("INSERT INTO IM_Valeurs (Id, Duree) VALUES (?, ?)"), {id, id * 10});
    const QString sql = QStringLiteral("SELECT Id, 10 / (Duree - 30) FROM (SELECT Id, Duree FROM IM_Valeurs "
                                       "ORDER BY Id OFFSET 0) AS Triees");
    for (const bool inCallersTransaction : {false, true}) {
        if (inCallersTransaction)
            db().beginTrans();
        Query q(db(), sql);
        q.execCursor(1);
        ASSERT_TRUE(q.next());
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.integer(1), -1);
        try {
            q.next();
            ADD_FAILURE() << "the failure passed for the end of the rows";
        } catch (const DbError &e) {
            EXPECT_EQ(e.code(), QStringLiteral("22012"));
        }
        if (inCallersTransaction) {
            EXPECT_TRUE(db().transactionFailed());
            EXPECT_THROW(db().endTrans(), DbError);
        }
        EXPECT_EQ(count(), 3); // the session works on
    }
}

TEST_F(BoundValueTest, AStatementIsPreparedOnceAndFreedWithItsQuery)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite statements live in the client";
    const int before = preparedStatements();
    {
        Query::run(db(), QStringLiteral("INSERT INTO IM_Valeurs (Id) VALUES (?)"), {1});
        EXPECT_EQ(preparedStatements(), before); // run once: nothing kept on the server

        Query insert(db(), QStringLiteral("INSERT INTO IM_Valeurs (Id) VALUES (?)"));
        for (int id = 2; id <= 10; ++id) {
            insert.bind(0, id);
            insert.exec();
        }
        EXPECT_EQ(preparedStatements(), before + 1);
        Query other(db(), QStringLiteral("SELECT COUNT(*) FROM IM_Valeurs WHERE Id > ?"));
        for (int i = 0; i < 3; ++i) {
            other.bind(0, i);
            other.exec();
        }
        EXPECT_EQ(preparedStatements(), before + 2);
        other.prepare(QStringLiteral("SELECT 1")); // a new text frees the old statement
        EXPECT_EQ(preparedStatements(), before + 1);
    }
    EXPECT_EQ(preparedStatements(), before);
    EXPECT_EQ(count(), 10);
}

TEST_F(BoundValueTest, AStatementDyingInATransactionIsFreedAfterIt)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite statements live in the client";
    const int before = preparedStatements();
    const QString insertSql = QStringLiteral("INSERT INTO IM_Valeurs (Id) VALUES (?)");

    // A sound transaction: freed at once.
    db().beginTrans();
    Query::run(db(), insertSql, {1});
    EXPECT_EQ(preparedStatements(), before);
    db().endTrans();

    // An unguarded failure: the server refuses every command until the
    // rollback, the freeing of the statement included.
    db().beginTrans();
    {
        Query insert(db(), insertSql);
        for (int id : {2, 3}) {
            insert.bind(0, id);
            insert.exec();
        }
        insert.bind(0, 2);
        EXPECT_THROW(insert.exec(), DbError);
    }
    EXPECT_THROW(db().endTrans(), DbError);
    EXPECT_FALSE(db().inTrans());
    EXPECT_EQ(preparedStatements(), before);
    EXPECT_EQ(count(), 1);

    // A failure under a guard aborts the server's transaction as well, until
    // the guard rolls back to its savepoint.
    db().beginTrans();
    {
        StatementGuard guard(db());
        Query insert(db(), insertSql);
        for (int id : {4, 5}) {
            insert.bind(0, id);
            insert.exec();
        }
        insert.bind(0, 4);
        EXPECT_THROW(insert.exec(), DbError);
        // the query dies first, then the guard undoes its work
    }
    Query::run(db(), insertSql, {6});
    db().endTrans();
    EXPECT_EQ(preparedStatements(), before);
    EXPECT_EQ(Query::scalar(db(), QStringLiteral("SELECT MAX(Id) FROM IM_Valeurs")).toInt(), 6);
    EXPECT_EQ(count(), 2);
}

// A statement prepared in a session that the login checks then refused
// belongs to that ended session, never to the next one.
TEST_F(BoundValueTest, AStatementOfARefusedSessionIsPreparedAgain)
{
    auto connection = std::make_unique<Connection>();
    database().configure(*connection);
    Query q(*connection, QStringLiteral("SELECT COUNT(*) FROM IM_Valeurs WHERE Id > ?"));
    bool refuse = true;
    connection->addAfterConnect([&](Connection &) {
        q.bind(0, 0);
        q.exec();
        q.finish();
        if (refuse)
            throw DbError(QStringLiteral("Connexion refusée"));
    });
    EXPECT_THROW(connection->open(), DbError);
    refuse = false;
    connection->open();
    q.bind(0, 0);
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer(0), 0);
}

// Whatever aborts a transaction on the server behind the layer's back (here a
// command sent on the session directly), its COMMIT is no success.
TEST_F(BoundValueTest, ACommitThatTheServerTurnsIntoARollbackFails)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "PostgreSQL answers such a commit with a rollback";
    db().beginTrans();
    Query::run(db(), QStringLiteral("INSERT INTO IM_Valeurs (Id) VALUES (?)"), {1});
    PQclear(PQexec(db().postgresSession()->handle(), "SELECT * FROM IM_Absente"));
    try {
        db().endTrans();
        ADD_FAILURE() << "an aborted transaction passed for committed";
    } catch (const DbError &e) {
        EXPECT_EQ(e.code(), QStringLiteral("25P02"));
    }
    EXPECT_FALSE(db().inTrans());
    EXPECT_EQ(count(), 0);
}

} // namespace
