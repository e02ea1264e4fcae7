// The queries written inside a layout, on both engines: a master query and a
// detail query whose parameter is bound from the master's row, read once per
// master row although the report is prepared twice; amounts kept exact; a
// parameter whose expression does not compile is named; a query that would
// change the folder is refused and changes nothing.
#include "platform/core/Currency.h"
#include "platform/core/Exception.h"
#include "platform/db/NameDictionary.h"
#include "platform/db/Query.h"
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
