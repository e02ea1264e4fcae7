// The queries written inside a layout, on both engines: a master query and a
// detail query whose parameter is bound from the master's row, read once per
// master row although the report is prepared twice; amounts kept exact; a
// parameter whose expression does not compile is named; a query that would
// change the folder, or reach beyond it, is refused and changes nothing; a
// query the engine refuses says the engine's reason.
#include "platform/core/Currency.h"
#include "platform/core/Exception.h"
#include "platform/db/Dialect.h"
#include "platform/db/NameDictionary.h"
#include "platform/db/PostgresServerAdmin.h"
#include "platform/db/Query.h"
#include "platform/db/ServerAdmin.h"
#include "platform/db/Transaction.h"
#include "platform/report/ReportBuilder.h"
#include "platform/report/ReportPreparer.h"
#include "reports/binding/QueryReportSource.h"
#include "reports/binding/ReportEvalExpressions.h"
#include "tests/support/ThrowsWithMessage.h"
#include "tests/support/db/TestDatabase.h"

#include <gtest/gtest.h>

#include <optional>

using namespace rz;
using namespace rz::report;

namespace {

class ReportQueriesTest : public test::DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (HasFatalFailure())
            return;
        const QString masters =
            QStringLiteral("CREATE TABLE IM_EssaiMaitres (Id_Maitre INTEGER NOT NULL PRIMARY KEY, Nom VARCHAR(20))");
        const QString lines = QStringLiteral("CREATE TABLE IM_EssaiLignes (Id_Ligne INTEGER NOT NULL PRIMARY KEY, "
                                             "Id_Maitre INTEGER, Libellé VARCHAR(20), Montant NUMERIC(13,3))");
        for (const QString &create : {masters, lines}) {
            db().names().addIdentifiersFrom(create);
            db().execute(create);
        }
        Query::run(db(), QStringLiteral("INSERT INTO IM_EssaiMaitres (Id_Maitre, Nom) VALUES (1, 'Atelier'), "
                                        "(2, 'Bureau'), (3, 'Vide')"));
        Query insert(db(), QStringLiteral("INSERT INTO IM_EssaiLignes VALUES (?, ?, ?, ?)"));
        const auto amount = [](const char *text) {
            return QVariant::fromValue(Currency::parse(QString::fromLatin1(text)));
        };
        const QVariantList rows[] = {
            {1, 1, QStringLiteral("Tour"), amount("1234.105")},
            {2, 1, QStringLiteral("Fraiseuse"), amount("0.205")},
            {3, 2, QStringLiteral("Armoire"), amount("2.335")},
        };
        for (const QVariantList &row : rows) {
            insert.bindAll(row);
            insert.exec();
        }
    }

    /// What the query \a sql of a layout, named "Intruse", gives on \a connection
    /// when its source is walked (its parameters \a values, by their names
    /// \a names): the message of its failure, empty when it ran.
    static QString failureOf(Connection &connection, const QString &sql, const QStringList &names = {},
                             const QVariantList &values = {})
    {
        QueryReportSource source(connection, sql, QStringLiteral("Intruse"));
        if (!names.isEmpty())
            source.setParameters(names, [values] { return values; });
        try {
            source.first();
        } catch (const Exception &e) {
            return e.message();
        }
        return {};
    }

    /// Masters and their lines, the lines totalled per master, "Page x/y" below.
    static Report layout(const QString &parameter)
    {
        Report r;
        r.queries = {
            {QStringLiteral("Maitres"),
             QStringLiteral("SELECT Id_Maitre, Nom FROM IM_EssaiMaitres ORDER BY Id_Maitre"),
             {}},
            {QStringLiteral("Lignes"),
             QStringLiteral("SELECT Libellé, Montant FROM IM_EssaiLignes WHERE Id_Maitre = :Maitre ORDER BY Id_Ligne"),
             {{QStringLiteral("Maitre"), parameter}}},
        };
        ReportBuilder b(r);
        const int master = b.addBand(BandKind::MasterData, 5, QStringLiteral("Master"));
        b.bindSource(master, QStringLiteral("Maitres"));
        b.addText(master, {0, 0, 60, 5}, QStringLiteral("[<Maitres.\"Nom\">]"));
        const int detail = b.addBand(BandKind::DetailData, 5, QStringLiteral("Detail"));
        b.bindSource(detail, QStringLiteral("Lignes"));
        b.addText(detail, {0, 0, 60, 5}, QStringLiteral("[<Lignes.\"Libellé\">] [<Lignes.\"Montant\">]")).format =
            QStringLiteral("#,##0.000");
        const int footer = b.addBand(BandKind::PageFooter, 5, QStringLiteral("Footer"));
        b.addText(footer, {0, 0, 60, 5}, QStringLiteral("Page [Page]/[TotalPages]"));
        return r;
    }
};

TEST_F(ReportQueriesTest, DetailRowsFollowTheirMasterAndAreReadOncePerMasterRow)
{
    const Report r = layout(QStringLiteral("<Maitres.\"Id_Maitre\">"));
    DataSourceRegistry sources;
    const ReportEvalExpressions expressions;
    const LayoutQuerySources queries(db(), r, sources, expressions);
    ReportPreparer preparer(r, sources, expressions);
    const PreparedReport prepared = preparer.prepare();
    EXPECT_EQ(preparer.passes(), 2);
    EXPECT_EQ(prepared.texts(QStringLiteral("Master")),
              (QStringList{QStringLiteral("Atelier"), QStringLiteral("Bureau"), QStringLiteral("Vide")}));
    EXPECT_EQ(prepared.texts(QStringLiteral("Detail")),
              (QStringList{QStringLiteral("Tour 1 234,105"), QStringLiteral("Fraiseuse 0,205"),
                           QStringLiteral("Armoire 2,335")}));
    EXPECT_EQ(prepared.texts(QStringLiteral("Footer")), QStringList{QStringLiteral("Page 1/1")});
    // The detail band reads the masters' rows in turn: its columns once, then each
    // master's lines once; the second pass reads the rows kept.
    EXPECT_EQ(queries.source(QStringLiteral("Maitres"))->executions(), 1);
    EXPECT_EQ(queries.source(QStringLiteral("Lignes"))->executions(), 1 + 3);
}

TEST_F(ReportQueriesTest, TheSourceOverAQueryGivesTypedValuesAndAgainFromItsFirstRow)
{
    QueryReportSource source(db(), QStringLiteral("SELECT Id_Ligne, Libellé, Montant FROM IM_EssaiLignes WHERE "
                                                  "Montant > ? ORDER BY Id_Ligne"));
    source.setParameters({QString()},
                         [] { return QVariantList{QVariant::fromValue(Currency::parse(QStringLiteral("1")))}; });
    const QList<SourceField> fields = source.fields();
    ASSERT_EQ(fields.size(), 3);
    EXPECT_EQ(fields[1].name, QStringLiteral("Libellé"));
    EXPECT_EQ(fields[2].type, FieldType::Amount);
    for (int walk = 0; walk < 2; ++walk) {
        QStringList seen;
        for (source.first(); !source.eof(); source.next()) {
            seen << source.value(QStringLiteral("LIBELLÉ")).toString() + QLatin1Char('=') +
                        source.value(QStringLiteral("montant")).value<Currency>().toString();
        }
        EXPECT_EQ(seen, (QStringList{QStringLiteral("Tour=1234.105"), QStringLiteral("Armoire=2.335")}));
    }
    EXPECT_EQ(source.executions(), 2); // the columns, then the rows once
}

TEST_F(ReportQueriesTest, ASourceToldItsFieldsStillGivesAFieldItWasNotTold)
{
    QueryReportSource source(db(), QStringLiteral("SELECT Id_Ligne, Libellé, Montant FROM IM_EssaiLignes WHERE "
                                                  "Id_Maitre = ? ORDER BY Id_Ligne"));
    source.setParameters({QString()}, [] { return QVariantList{1}; });
    source.expectFields(QStringList{QStringLiteral("libellé")});
    QStringList seen;
    for (source.first(); !source.eof(); source.next()) {
        // The row keeps the field it was told; the amount, asked on the second
        // row only, has the rows read again whole, the walk staying where it is.
        QString row = source.value(QStringLiteral("Libellé")).toString();
        if (source.recordNumber() == 2)
            row += QLatin1Char('=') + source.value(QStringLiteral("Montant")).value<Currency>().toString();
        seen << row;
    }
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Tour"), QStringLiteral("Fraiseuse=0.205")}));
    EXPECT_EQ(source.executions(), 2); // the told field, then every field
    source.first();
    EXPECT_EQ(source.value(QStringLiteral("Montant")).value<Currency>().toString(), QStringLiteral("1234.105"));
    EXPECT_EQ(source.executions(), 2);
}

TEST_F(ReportQueriesTest, AParameterThatDoesNotCompileIsNamed)
{
    const Report r = layout(QStringLiteral("<Maitres.\"Absent\">"));
    DataSourceRegistry sources;
    const ReportEvalExpressions expressions;
    EXPECT_TRUE(test::throwsWithMessage<Exception>(
        [&] { const LayoutQuerySources queries(db(), r, sources, expressions); },
        QStringLiteral("La requête « Lignes », paramètre « Maitre » : l'expression "
                       "« <Maitres.\"Absent\"> » est incorrecte : la source de données « Maitres » "
                       "n'a pas de champ « Absent »")));
}

// A layout's query runs read-only, inside or outside the caller's transaction:
// one that would write is refused with a message naming it, nothing it did
// stays, and the caller's transaction goes on and commits its own work.
TEST_F(ReportQueriesTest, AQueryThatWouldChangeTheFolderIsRefusedAndChangesNothing)
{
    if (db().engine() == Engine::PostgreSQL) {
        // A function that deletes, called by a SELECT.
        db().execute(QStringLiteral("CREATE FUNCTION IM_EssaiEfface() RETURNS INTEGER AS "
                                    "'DELETE FROM IM_EssaiLignes; SELECT 1' LANGUAGE SQL"));
    }
    const QString refused =
        QStringLiteral("La requête « Intruse » de l'état est refusée : un état ne fait que lire le dossier, sa requête "
                       "ne peut pas le modifier.");
    struct Case
    {
        const char *sql;
        bool refusedAsWrite; // else refused by the engine as it stands (a syntax SQLite lacks)
    };
    const bool pg = db().engine() == Engine::PostgreSQL;
    const Case cases[] = {
        {"DELETE FROM IM_EssaiLignes", true},
        {"UPDATE IM_EssaiLignes SET Montant = 0 RETURNING Id_Ligne", true},
        {"INSERT INTO IM_EssaiMaitres (Id_Maitre, Nom) VALUES (9, 'Intrus') RETURNING Id_Maitre", true},
        {"  /* pour voir */ delete from IM_EssaiLignes", true},
        {"WITH d AS (DELETE FROM IM_EssaiLignes RETURNING Id_Ligne) SELECT Id_Ligne FROM d", pg},
        {"SELECT * INTO IM_EssaiCopie FROM IM_EssaiLignes", false},
        {"COMMIT", true},
        {"ROLLBACK", true},
        {"CREATE TABLE IM_EssaiIntrus (Id INTEGER)", true},
        {"SELECT IM_EssaiEfface()", pg},
    };
    const auto lines = [this] {
        return Query::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM IM_EssaiLignes")).toInt();
    };
    const auto masters = [this] {
        return Query::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM IM_EssaiMaitres")).toInt();
    };
    int nextMaster = 10;
    for (const bool inTransaction : {false, true}) {
        for (const Case &c : cases) {
            const QString sql = QString::fromUtf8(c.sql);
            SCOPED_TRACE(sql.toStdString() + (inTransaction ? " (in a transaction)" : ""));
            if (!pg && sql == QLatin1String("SELECT IM_EssaiEfface()"))
                continue;
            Report r;
            r.queries = {{QStringLiteral("Intruse"), sql, {}}};
            std::optional<Transaction> transaction;
            if (inTransaction) {
                transaction.emplace(db());
                Query::run(db(), QStringLiteral("INSERT INTO IM_EssaiMaitres (Id_Maitre, Nom) VALUES (?, 'Appelant')"),
                           {nextMaster});
            }
            DataSourceRegistry sources;
            const ReportEvalExpressions expressions;
            const LayoutQuerySources queries(db(), r, sources, expressions);
            QString message;
            try {
                queries.source(QStringLiteral("Intruse"))->fields();
            } catch (const Exception &e) {
                message = e.message();
            }
            if (c.refusedAsWrite)
                EXPECT_EQ(message, refused);
            else
                EXPECT_TRUE(message.startsWith(QStringLiteral("La requête « Intruse » de l'état a échoué : ")))
                    << message.toStdString();
            if (inTransaction) {
                // The caller's transaction still writes, and commits.
                Query::run(db(), QStringLiteral("UPDATE IM_EssaiMaitres SET Nom = 'Appelé' WHERE Id_Maitre = ?"),
                           {nextMaster});
                ASSERT_NO_THROW(transaction->commit());
                ++nextMaster;
            }
            EXPECT_FALSE(db().inTrans());
            EXPECT_EQ(lines(), 3);
            EXPECT_EQ(masters(), 3 + (nextMaster - 10));
            for (const char *table : {"IM_EssaiIntrus", "IM_EssaiCopie"}) {
                Query made(db(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(table)));
                EXPECT_FALSE(made.execGuarded()) << table;
            }
            EXPECT_TRUE(Query::texts(db(), QStringLiteral("SELECT Nom FROM IM_EssaiMaitres WHERE Id_Maitre >= 10"))
                            .filter(QStringLiteral("Appelant"))
                            .isEmpty());
        }
    }
    // A query that reads runs as before once the refusals are over.
    QueryReportSource source(db(), QStringLiteral("SELECT Nom FROM IM_EssaiMaitres WHERE Id_Maitre < 10"));
    EXPECT_EQ(source.fields().size(), 1);
}

} // namespace

namespace {

const QString RefusedFunction =
    QStringLiteral("La requête « Intruse » de l'état est refusée : un état ne peut pas appeler la fonction « %1 ».");
const QString DeniedByTheServer = QStringLiteral("La requête « Intruse » de l'état a échoué : Droits insuffisants "
                                                 "pour cette opération sur la base de données.\nDétail: ");

// A layout's query reaches nothing beyond the folder, whoever runs it (on
// PostgreSQL the administrator, a superuser, and a folder's user), inside or
// outside the caller's transaction: what would end a session, read a file of
// the server, reload its settings, take a superuser's rights back or replace
// a part of the connection is refused, and nothing of it is done; a lock it
// takes for the session is free once it is over. Functions that a report
// needs, SQLite's and the folder's, still serve.
TEST_F(ReportQueriesTest, ALayoutQueryReachesNothingBeyondTheFolder)
{
    const bool pg = engine() == Engine::PostgreSQL;
    // The folder's function, as the program registers its own.
    auto registry = test::registryWithDouble();
    auto administrator = connectAgain();
    administrator->setProcedures(registry);
    administrator->open();
    registry->createFunctions(*administrator);
    // Another session, of the administrator too.
    auto other = connectAgain();

    std::vector<std::pair<QString, Connection *>> users{{QStringLiteral("administrateur"), administrator.get()}};
    std::unique_ptr<Connection> user;
    if (pg) {
        // A user of the folder, connected as the program connects one.
        auto server = db().clone(Connection::MasterDatabase);
        const QString login = QStringLiteral("U1_") + database().name().toUpper();
        ServerAdmin::forConnection(*server)->createLogin(database().name(), login, QStringLiteral("secret"));
        user = std::make_unique<Connection>();
        database().configure(*user);
        user->setUserName(login);
        user->setPassword(QStringLiteral("secret"));
        user->setProcedures(registry);
        ServerAdmin::installLoginCheck(*user, {});
        user->open();
        users.emplace_back(QStringLiteral("utilisateur"), user.get());
    }

    struct Case
    {
        QString sql;
        QString message; // "%1": the function refused
        QStringList names;
        QVariantList values;
    };
    std::vector<Case> cases;
    if (pg) {
        const qint64 pid = Query::scalar(*other, QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
        for (const QString &sql :
             {QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid),
              QStringLiteral("SELECT pg_read_file('postgresql.conf')"),
              QStringLiteral("SELECT lo_import('/etc/passwd')"), QStringLiteral("SELECT pg_reload_conf()"),
              QStringLiteral("SELECT set_config('role', 'none', true), query_to_xml('SELECT pg_reload_conf()', true, "
                             "true, '')"),
              QStringLiteral("SELECT set_config('session_authorization', session_user, true), "
                             "query_to_xml('SELECT pg_reload_conf()', true, true, '')")})
            cases.push_back({sql, DeniedByTheServer, {}, {}});
    } else {
        cases = {
            {QStringLiteral("SELECT fts3_tokenizer('simple', x'0000000000000000')"),
             RefusedFunction.arg(QStringLiteral("fts3_tokenizer")),
             {},
             {}},
            // Bound arguments, which SQLite's own switch lets through.
            {QStringLiteral("SELECT fts3_tokenizer(:Nom, :Adresse)"),
             RefusedFunction.arg(QStringLiteral("fts3_tokenizer")),
             {QStringLiteral("Nom"), QStringLiteral("Adresse")},
             {QStringLiteral("simple"), QByteArray(8, '\0')}},
            {QStringLiteral("SELECT load_extension('/tmp/rz_absente')"),
             RefusedFunction.arg(QStringLiteral("load_extension")),
             {},
             {}},
            {QStringLiteral("SELECT Nom FROM IM_EssaiMaitres WHERE sqlite_compileoption_used('THREADSAFE') = 1"),
             RefusedFunction.arg(QStringLiteral("sqlite_compileoption_used")),
             {},
             {}},
        };
    }
    const QString reads =
        QStringLiteral("SELECT M.Nom, UPPER(M.Nom) AS Haut, LOWER(SUBSTR(M.Nom, 1, 3)) AS Bas, LENGTH(M.Nom) AS Long, "
                       "COALESCE(SUM(L.Montant), 0) AS Total, ROUND(ABS(COALESCE(MIN(L.Montant), 0)), 1) AS Petit, "
                       "COUNT(L.Id_Ligne) AS Lignes, NULLIF(MAX(L.Id_Ligne), 0) AS Derniere, "
                       "CASE WHEN M.Nom LIKE 'A%' THEN 1 ELSE 0 END AS EnA, CAST(M.Id_Maitre AS VARCHAR(10)) AS Num, "
                       "ROW_NUMBER() OVER (ORDER BY M.Nom) AS Rang, RZ_Double(M.Id_Maitre) AS Double, "
                       "CURRENT_DATE AS Jour%1 "
                       "FROM IM_EssaiMaitres M LEFT JOIN IM_EssaiLignes L ON L.Id_Maitre = M.Id_Maitre "
                       "GROUP BY M.Id_Maitre, M.Nom ORDER BY M.Nom")
            .arg(pg ? QString()
                    : QStringLiteral(", STRFTIME('%Y', '2024-06-30') AS An, JULIANDAY('2024-06-30') AS JJ, "
                                     "IIF(M.Id_Maitre > 1, 'oui', 'non') AS Plus, PRINTF('%05d', M.Id_Maitre) AS Code, "
                                     "IFNULL(NULL, 1) AS Un"));

    for (const auto &[who, connection] : users) {
        const auto role = [pg, connection = connection] {
            return pg ? Query::scalar(*connection, QStringLiteral("SELECT current_user")).toString() : QString();
        };
        const QString me = role();
        for (const bool inTransaction : {false, true}) {
            for (const Case &c : cases) {
                SCOPED_TRACE(who.toStdString() + ": " + c.sql.toStdString() +
                             (inTransaction ? " (in a transaction)" : ""));
                std::optional<Transaction> transaction;
                if (inTransaction)
                    transaction.emplace(*connection);
                const QString message = failureOf(*connection, c.sql, c.names, c.values);
                EXPECT_TRUE(message.startsWith(c.message)) << message.toStdString();
                if (transaction) {
                    ASSERT_NO_THROW(transaction->commit());
                }
                // Nothing of it stays: the session is what it was, the other
                // one lives, the server's files stay out of the folder.
                EXPECT_EQ(role(), me);
                EXPECT_EQ(Query::scalar(*other, QStringLiteral("SELECT 1")).toInt(), 1);
                if (pg) {
                    EXPECT_EQ(Query::scalar(*connection, QStringLiteral("SELECT COUNT(*) FROM pg_largeobject_metadata"))
                                  .toInt(),
                              0);
                }
            }
            if (pg) {
                // A lock taken for the session is released with the scope.
                std::optional<Transaction> transaction;
                if (inTransaction)
                    transaction.emplace(*connection);
                EXPECT_EQ(failureOf(*connection, QStringLiteral("SELECT pg_advisory_lock(4242)")), QString());
                EXPECT_TRUE(Query::scalar(*other, QStringLiteral("SELECT pg_try_advisory_lock(4242)")).toBool())
                    << who.toStdString() << (inTransaction ? " (in a transaction)" : "");
                Query::scalar(*other, QStringLiteral("SELECT pg_advisory_unlock(4242)"));
                if (transaction) {
                    ASSERT_NO_THROW(transaction->commit());
                }
            }
            // What a report needs still serves.
            QueryReportSource source(*connection, reads);
            QStringList seen;
            for (source.first(); !source.eof(); source.next())
                seen << source.value(QStringLiteral("Nom")).toString() + QLatin1Char('=') +
                            source.value(QStringLiteral("Lignes")).toString() + QLatin1Char('/') +
                            source.value(QStringLiteral("Double")).toString();
            EXPECT_EQ(seen, (QStringList{QStringLiteral("Atelier=2/2"), QStringLiteral("Bureau=1/4"),
                                         QStringLiteral("Vide=0/6")}))
                << who.toStdString();
        }
    }
    EXPECT_EQ(Query::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM IM_EssaiLignes")).toInt(), 3);
    if (pg) {
        // What the scope took from the group role for its life is back.
        EXPECT_TRUE(Query::scalar(db(),
                                  QStringLiteral("SELECT has_function_privilege(?, 'pg_catalog.set_config(text, "
                                                 "text, boolean)', 'EXECUTE')"),
                                  {PostgresServerAdmin::groupRole(database().name())})
                        .toBool());
    }
}

// A layout's query on PostgreSQL runs as the folder's group role: an
// administrator's session, a superuser's, runs none on a database that no
// folder's group role holds.
TEST_F(ReportQueriesTest, AnAdministratorRunsNoLayoutQueryWhereNoFolderRoleHoldsIt)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "no roles on SQLite";
    // A database that no folder's group role holds.
    auto server = db().clone(Connection::MasterDatabase);
    server->open();
    const QString bare = database().name() + QStringLiteral("_nu");
    server->execute(QStringLiteral("CREATE DATABASE %1").arg(Dialect::quoteCatalogueName(bare)));
    {
        auto connection = db().clone(bare);
        connection->open();
        EXPECT_EQ(
            failureOf(*connection, QStringLiteral("SELECT 1 AS Un")),
            QStringLiteral("La requête « Intruse » de l'état a échoué : Cette base de données n'a pas de rôle de "
                           "groupe de dossier : sous le compte d'un administrateur du serveur, une requête qui ne "
                           "doit que lire le dossier n'y est pas exécutée."));
    }
    server->execute(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(Dialect::quoteCatalogueName(bare)));
}

// A query of two statements, or one that the engine cannot read, fails with
// the French summary and the engine's reason after it.
TEST_F(ReportQueriesTest, AQueryTheEngineRefusesSaysTheEnginesReason)
{
    const bool pg = engine() == Engine::PostgreSQL;
    const QString statementFault = QStringLiteral("La requête « Intruse » de l'état a échoué : L'instruction SQL est "
                                                  "incorrecte ou désigne un objet inconnu de la base de données.\n"
                                                  "Détail: ");
    struct Case
    {
        const char *sql;
        const char *sqliteReason;
        const char *pgWord; // that the server's reason quotes, in whatever language it speaks
    };
    const Case cases[] = {
        {"SELECT Nom FROM IM_EssaiMaitres; SELECT Nom FROM IM_EssaiMaitres",
         "Unable to execute multiple statements at a time", ""},
        {"SELECT Nom FROM IM_EssaiMaitres; DELETE FROM IM_EssaiLignes",
         "Unable to execute multiple statements at a time", ""},
        {"SELEC Nom FROM IM_EssaiMaitres", "near \"SELEC\": syntax error", "SELEC"},
        {"SELECT Nom FROM IM_EssaiMaitres WHERE", "incomplete input", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        const QString message = failureOf(db(), QString::fromUtf8(c.sql));
        ASSERT_TRUE(message.startsWith(statementFault)) << message.toStdString();
        const QString reason = message.mid(statementFault.size());
        if (pg) {
            EXPECT_FALSE(reason.trimmed().isEmpty());
            EXPECT_TRUE(reason.contains(QString::fromUtf8(c.pgWord))) << reason.toStdString();
        } else {
            EXPECT_EQ(reason, QString::fromUtf8(c.sqliteReason));
        }
    }
    EXPECT_EQ(Query::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM IM_EssaiLignes")).toInt(), 3);
}

TEST_F(ReportQueriesTest, AnEmptyQueryIsNamedInFrench)
{
    for (const char *sql : {"", "  \n ", "-- à écrire\n", "/* à écrire */ ("}) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(failureOf(db(), QString::fromUtf8(sql)),
                  QStringLiteral("La requête « Intruse » de l'état est vide : donnez-lui une instruction SELECT."));
    }
}

} // namespace
