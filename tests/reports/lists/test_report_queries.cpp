// The queries written inside a layout, on both engines: a master query and a
// detail query whose parameter is bound from the master's row, read once per
// master row although the report is prepared twice; amounts kept exact; a
// parameter whose expression does not compile is named.
#include "platform/core/Currency.h"
#include "platform/core/Exception.h"
#include "platform/db/NameDictionary.h"
#include "platform/db/Query.h"
#include "platform/report/ReportBuilder.h"
#include "platform/report/ReportPreparer.h"
#include "reports/lists/QueryReportSource.h"
#include "reports/lists/ReportEvalExpressions.h"
#include "tests/support/ThrowsWithMessage.h"
#include "tests/support/db/TestDatabase.h"

#include <gtest/gtest.h>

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

} // namespace
