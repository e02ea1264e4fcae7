/*
 * Tests the selection object TZEPHReportDiag_DM: it opens a report class, fills its default
 * ranges, turns ranges, filter rows and sort rows into a target query and a count query, refuses
 * bad rows, and saves filters and sorts. The fixture seeds classes, assets, revaluations and two
 * years through other(), then builds the object on globals(). Each test calls open() before it
 * touches rows or calls BuildParams, and reads the built SQL back on globals().SQLConnection() to
 * check the rows on the engine of the run. The hook tests drive the modal TZEPHReportDiag_Frm
 * through whenShown and callReportForm, with a ReportDataSeam or the real report data receiving
 * the two queries.
 */
#include "platform/data/DataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/Procedures.h"
#include "platform/db/Query.h"
#include "reports/data/ReportDiagDM.h"
#include "reports/data/ReportDiagHook.h"
#include "reports/data/ZEPHReportDiagFrm.h"
#include "tests/accounting/RecordsTestSupport.h"
#include "tests/support/StoppingWorkHandler.h"
#include "tests/support/ThrowsWithMessage.h"
#include "tests/support/WhenShown.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

using rz::DataSet;
using rz::DateTime;
using rz::Query;
using rz::SqlPart;

/// A folder with the classes the tests select from, a few assets (one whose
/// code holds an apostrophe), a revaluation and two years.
class ReportSelectionTest : public rz::test::RecordsTest
{
public:
    void SetUp() override
    {
        // The base fixture runs first because the seeds below write into the folder it sets up; on
        // a fatal failure there is no folder to write into, so SetUp stops.
        RecordsTest::SetUp();
        if (HasFatalFailure())
            return;
        // Seed rows go in through other(), while the selection and the run()/count() helpers read
        // through globals().SQLConnection().
        rz::Connection &c = other();
        // The classes and help lists the test states, not the delivered ones.
        Query::run(c, QStringLiteral("DELETE FROM IM_SysReportHLists"));
        // Classes are cleared after the help lists, whose rows name a class by Id_ReportClass, so
        // every class the tests see is one of the five inserted below.
        Query::run(c, QStringLiteral("DELETE FROM IM_SysReportClass"));
        // One statement serves the five classes, with ids 1, 2, 3, 5 and 6. No class 4 is
        // inserted, which AMissingClassIsRefused relies on. DefaultSort becomes the ORDER BY when
        // no sort row is typed, so class 3's "Code, DateReval DESC" is why the class-3 case ends
        // its target with " DESC".
        const QString cls = QStringLiteral(
            "INSERT INTO IM_SysReportClass (Id_ReportClass, Code, ViewName, DefaultSort) VALUES (?, ?, ?, ?)");
        Query::run(c, cls, {1, QStringLiteral("Biens"), QStringLiteral("IMV_ReportBiens"), QStringLiteral("Code")});
        Query::run(c, cls,
                   {2, QStringLiteral("Annuites"), QStringLiteral("IMV_ReportAnnuités"), QStringLiteral("Code")});
        Query::run(c, cls,
                   {3, QStringLiteral("Revals"), QStringLiteral("IMV_ReportRevalorisations"),
                    QStringLiteral("Code, DateReval DESC")});
        // Class 6 reads the same view as class 1 under another id.
        // RangeDefaultsTakeTheFirstYearNotClosed opens it.
        Query::run(c, cls, {6, QStringLiteral("Biens"), QStringLiteral("IMV_ReportBiens"), QStringLiteral("Code")});
        Query::run(
            c, cls,
            {5, QStringLiteral("Ecritures"), QStringLiteral("IMV_ReportEcritures"), QStringLiteral("DateEffet")});
        // The assets set up the expected rows. Only A1 has Dérogatoire = 1. Only A2 has type 1002.
        // B5 (type 1003) is acquired on 2021-06-01, after every other asset. No asset gets a
        // DateCession, so a "Renseigné" filter on that column finds nothing.
        const QString asset = QStringLiteral("INSERT INTO IM_Biens (Id_Bien, Code, Intitulé, Id_TypeRiza, "
                                             "DateAcquisition, Dérogatoire) VALUES (?, ?, ?, ?, ?, ?)");
        Query::run(c, asset, {1, QStringLiteral("A1"), QStringLiteral("Ordinateur"), 1001, day(2020, 1, 1), 1});
        Query::run(c, asset, {2, QStringLiteral("B5"), QStringLiteral("Bureau"), 1003, day(2021, 6, 1), 0});
        Query::run(c, asset, {3, QStringLiteral("C1"), QStringLiteral("Camion"), 1001, day(2020, 1, 1), 0});
        // This is the apostrophe code. Its label "Atelier" sorts first by Intitulé, ahead of
        // Bureau, Camion, Composée and Ordinateur, which is why the sort cases expect it at the
        // head.
        Query::run(c, asset, {4, QStringLiteral("L'atelier"), QStringLiteral("Atelier"), 1001, day(2019, 1, 1), 0});
        Query::run(c, asset, {5, QStringLiteral("A2"), QStringLiteral("Composée"), 1002, day(2020, 1, 1), 0});
        // B5 is acquired after the presence date of the tests.
        Query::run(c,
                   QStringLiteral("INSERT INTO IM_Revalorisations (Id_Revalorisation, Id_Bien, DateReval, Montant) "
                                  "VALUES (?, ?, ?, ?)"),
                   {1, 1, day(2021, 3, 15), 100});
        // Both revaluations belong to A1, one in 2021 and one in 2022. A date range on class 3
        // decides which of them is read.
        Query::run(c,
                   QStringLiteral("INSERT INTO IM_Revalorisations (Id_Revalorisation, Id_Bien, DateReval, Montant) "
                                  "VALUES (?, ?, ?, ?)"),
                   {2, 1, day(2022, 3, 15), 100});
        // 2021 is stored as closed (Clos = 1) and 2022 as open, so the default year the ranges
        // take is 2022.
        Query::run(c, QStringLiteral("DELETE FROM IM_Exercices"));
        for (int year : {2021, 2022})
            Query::run(c,
                       QStringLiteral("INSERT INTO IM_Exercices (Id_Exercice, Début, Fin, Clos) VALUES (?, ?, ?, ?)"),
                       {year, day(year, 1, 1), day(year, 12, 31), year == 2021 ? 1 : 0});
        // The selection object is built only after the seeds. The Builders test replaces it once
        // per case, so the choices of one case never reach the next.
        dm = std::make_unique<TZEPHReportDiag_DM>(globals());
        dm->SetShowErrors(false);
    }

    void TearDown() override
    {
        // The selection object is released before the base fixture tears down the folder and
        // globals it was built on.
        dm.reset();
        RecordsTest::TearDown();
    }

    // This user name is the UserName saved filters and sorts carry. AnUnknownSavedColumnIsRefused
    // writes its rows under another name.
    static QString user() { return QStringLiteral("alice"); }

    // The date is wrapped in a QVariant so it can be passed as a bound parameter, or written by
    // dialect.literal().
    static QVariant day(int y, int m, int d) { return QVariant::fromValue(DateTime::encodeDate(y, m, d)); }

    // The order matters. Open loads the class for the user, with the layout's own filter SQL.
    // InitRanges then sets the defaults, and NewFilter and NewSort start with empty row sets.
    // Every test that edits rows or calls BuildParams goes through this sequence first.
    void open(int cls, const QString &filterSql = {})
    {
        dm->Open(cls, user(), filterSql);
        dm->InitRanges();
        dm->NewFilter();
        dm->NewSort();
    }

    // Each call appends one filter row and posts it. A row the selection refuses throws before
    // this helper returns, and the row stays pending for the caller to cancel. Pass -1 as logic
    // for the last row; the default Et is meant for a row that is followed by another.
    void addFilterRow(const QString &field, int op, const QString &value, int logic = rz::ListFilterRow::Et)
    {
        DataSet &rows = dm->cldsFilterRows();
        rows.append();
        rows.fieldByName(QStringLiteral("FieldName")).setAsString(field);
        rows.fieldByName(QStringLiteral("Operateur")).setAsInteger(op);
        rows.fieldByName(QStringLiteral("Valeur")).setAsString(value);
        rows.fieldByName(QStringLiteral("Logique")).setAsInteger(logic);
        rows.post();
    }

    // Break and new-page flags are stored as 0 or 1 integers. After three rows, the next append is
    // refused with rz::Abort.
    void addSortRow(const QString &field, bool rupture = false, bool newPage = false)
    {
        DataSet &rows = dm->cldsSortRows();
        rows.append();
        rows.fieldByName(QStringLiteral("FieldName")).setAsString(field);
        rows.fieldByName(QStringLiteral("Rupture")).setAsInteger(rupture ? 1 : 0);
        rows.fieldByName(QStringLiteral("NewPage")).setAsInteger(newPage ? 1 : 0);
        rows.post();
    }

    /// The values of \a column of the rows \a sql reads on the user's connection.
    QStringList run(const SqlPart &sql, const QString &column = QStringLiteral("Code"))
    {
        // Every named parameter of the SqlPart is bound before exec. The values come back in query
        // order, so tests can check the ORDER BY as well as the set of rows.
        Query query(globals().SQLConnection(), sql.text);
        for (const rz::Parameter &p : sql.params)
            query.bind(p.name, p.value);
        query.exec();
        QStringList out;
        while (query.next())
            out << query.value(column).toString();
        query.finish();
        return out;
    }

    qint64 count(const SqlPart &sql)
    {
        Query query(globals().SQLConnection(), sql.text);
        for (const rz::Parameter &p : sql.params)
            query.bind(p.name, p.value);
        query.exec();
        // The count query gives a single number in its first column. -1 means no row came back,
        // which cannot be confused with a count of 0.
        const qint64 n = query.next() ? query.integer(0) : -1;
        query.finish();
        return n;
    }

    // Returns the value of the first parameter with that name. An absent name gives an invalid
    // QVariant, so an EXPECT_EQ against QVariant(1) fails visibly rather than passing by default.
    static QVariant param(const SqlPart &sql, const QString &name)
    {
        for (const rz::Parameter &p : sql.params)
            if (p.name == name)
                return p.value;
        return {};
    }

    // Holds the TZEPHReportDiag_DM under test, built in SetUp and rebuilt per case in Builders.
    std::unique_ptr<TZEPHReportDiag_DM> dm;
};

TEST_F(ReportSelectionTest, AMissingClassIsRefused)
{
    // Class 4 is not among the classes SetUp inserts, so Open finds no row and throws with the
    // class number in brackets.
    EXPECT_TRUE(rz::test::throwsWithMessage<EZEPHReportDiag_DM>([&] { dm->Open(4, user(), QString()); },
                                                                QStringLiteral("La classe d'état [4] n'existe pas")));
}

TEST_F(ReportSelectionTest, RangeDefaultsTakeTheFirstYearNotClosed)
{
    // The default year is 2022 because 2021 is stored as closed. Its bounds come from
    // IM_Exercices, and DateRef starts at DateDeb.
    open(6);
    const rz::ReportRanges &r = dm->Ranges();
    EXPECT_EQ(r.Id_Exercice, 2022);
    EXPECT_EQ(r.DateDeb, DateTime::encodeDate(2022, 1, 1));
    EXPECT_EQ(r.DateFin, DateTime::encodeDate(2022, 12, 31));
    EXPECT_EQ(r.DateRef, r.DateDeb);
    EXPECT_EQ(r.DateForks, 1); // class 6 chooses a period
    EXPECT_EQ(r.TypImmForks, 1);
    EXPECT_TRUE(r.Present);
}

/// The builders, one case a line: the choices, then what the two queries
/// hold and the rows the target query reads on the engine of the run.
TEST_F(ReportSelectionTest, Builders)
{
    // A case may leave choose empty, as the blank-filter case does, to build with the defaults
    // only. check always receives the target and count queries of that case.
    struct Case
    {
        const char *name;
        int cls;
        QString filterSql;
        std::function<void(ReportSelectionTest &)> choose;
        std::function<void(ReportSelectionTest &, const SqlPart &target, const SqlPart &count)> check;
    };
    // The dialect keeps the expected text true on each engine. collateFrench gives the exact Code
    // comparison the builder writes, and literal writes a date as the engine reads it.
    const rz::Dialect &dialect = globals().SQLConnection().dialect();
    // With no sort row, the target selects every view column plus three NULL criterion columns, so
    // a report always finds Critère1 to Critère3.
    const QString nullCriteria = QStringLiteral("*, CAST(NULL AS VARCHAR(255)) AS \"Critère1\", CAST(NULL AS "
                                                "VARCHAR(255)) AS \"Critère2\", CAST(NULL AS VARCHAR(255)) AS "
                                                "\"Critère3\"");
    const Case cases[] = {
        {"the class-3 example: codes A1 to B9, simple and components, present, default sort", 3, QString(),
         [](ReportSelectionTest &t) {
             rz::ReportRanges &r = t.dm->Ranges();
             r.CodeForks = 2;
             r.CodeDeb = QStringLiteral("A1");
             r.CodeFin = QStringLiteral("B9");
             r.TypImmForks = 1;
             r.Present = true;
             r.DateRef = DateTime::encodeDate(2021, 1, 1);
             r.DateForks = 0;
         },
         [&](ReportSelectionTest &t, const SqlPart &target, const SqlPart &count) {
             // Traced on the seeds: A1 is in the code range A1–B9, has type 1001 from the list,
             // and is present at 2021-01-01. A2 is in range but has type 1002. B5 has type 1003
             // but is acquired after DateRef. C1 is past B9. So only A1's two revaluations remain.
             EXPECT_TRUE(target.text.startsWith(QStringLiteral("SELECT ") + nullCriteria + QStringLiteral(" FROM ")))
                 << target.text.toStdString();
             const QString code = dialect.collateFrench(QStringLiteral("Code"));
             EXPECT_TRUE(target.text.contains(
                 QStringLiteral(" WHERE (%1 >= :CodeDeb AND %1 <= :CodeFin AND Id_TypeRiza IN (1001, 1003, 1004) "
                                "AND (IM_BienPresent(:DateRef, DateAcquisition, DateCession) = 1)) ORDER BY ")
                     .arg(code)))
                 << target.text.toStdString();
             // The trailing DESC comes from class 3's DefaultSort, since no sort row is typed.
             EXPECT_TRUE(target.text.endsWith(QStringLiteral(" DESC"))) << target.text.toStdString();
             EXPECT_EQ(t.dm->WhereGenDescript(),
                       QStringLiteral("Les immobilisations dont le code est compris entre A1 et B9\n"
                                      "Divavuzoduduviz simples et composantes\n"
                                      "Uniquement les immobilisations présentes au 01/01/2021\n"
                                      "Toutes les revalorisations"));
             // A1's two revaluations, the latest first; B5 came after the date.
             EXPECT_EQ(t.run(target, QStringLiteral("DateReval")).size(), 2);
             // The count query applies the same WHERE as the target, so it gives the two
             // revaluation rows the target read.
             EXPECT_EQ(t.count(count), 2);
         }},
        {"a blank FiltreSQL and nothing chosen give no WHERE",
         5,
         QStringLiteral("  "),
         {},
         [](ReportSelectionTest &t, const SqlPart &target, const SqlPart &count) {
             // A FiltreSQL made of blanks counts as no filter. Class 5 with untouched ranges adds
             // no condition, so neither query gets a WHERE.
             EXPECT_FALSE(target.text.contains(QStringLiteral("WHERE"))) << target.text.toStdString();
             EXPECT_FALSE(count.text.contains(QStringLiteral("WHERE"))) << count.text.toStdString();
             EXPECT_EQ(t.dm->WhereGenDescript(), QStringLiteral("Tous les journaux\nToutes les écritures"));
             // The class-5 view has no row in this folder, so the count without a WHERE is 0.
             EXPECT_EQ(t.count(count), 0);
         }},
        {"the layout's filter opens the WHERE", 1, QStringLiteral("Id_TypeRiza = 1002"),
         [](ReportSelectionTest &t) {
             t.dm->Ranges().TypImmForks = 2;
             t.dm->Ranges().Present = false;
         },
         [](ReportSelectionTest &t, const SqlPart &target, const SqlPart &) {
             // The layout's filter is the first term of the WHERE, in its own parentheses. Here it
             // leaves A2, the one asset of type 1002.
             EXPECT_TRUE(target.text.contains(QStringLiteral(" WHERE ((Id_TypeRiza = 1002))")))
                 << target.text.toStdString();
             EXPECT_EQ(t.run(target), QStringList{QStringLiteral("A2")});
         }},
        {"a stored filter holds its date as the dialect writes it", 1,
         QStringLiteral("DateAcquisition >= ") + dialect.literal(day(2020, 6, 1)),
         [](ReportSelectionTest &t) {
             t.dm->Ranges().TypImmForks = 2;
             t.dm->Ranges().Present = false;
         },
         [](ReportSelectionTest &t, const SqlPart &target, const SqlPart &) {
             // The filter keeps assets acquired on or after 2020-06-01. A1, C1 and A2 (2020-01-01)
             // and L'atelier (2019) fall before it, leaving B5 (2021-06-01).
             EXPECT_EQ(t.run(target), QStringList{QStringLiteral("B5")});
         }},
        {"a boolean oui with Egale compares the flag with 1", 1, QString(),
         [](ReportSelectionTest &t) {
             t.dm->Ranges().TypImmForks = 2;
             // A boolean column takes "oui" and is bound as 1 in Filtre1, so only A1, the one
             // asset with Dérogatoire = 1, matches.
             t.addFilterRow(QStringLiteral("Dérogatoire"), rz::ListFilterRow::Egale, QStringLiteral("oui"), -1);
         },
         [](ReportSelectionTest &t, const SqlPart &target, const SqlPart &) {
             EXPECT_TRUE(target.text.contains(QStringLiteral(" = :Filtre1)"))) << target.text.toStdString();
             EXPECT_EQ(param(target, QStringLiteral("Filtre1")), QVariant(1));
             EXPECT_EQ(t.dm->WhereAdvDescript(), QStringLiteral("Dérogatoire Egale 'oui'"));
             EXPECT_EQ(t.run(target), QStringList{QStringLiteral("A1")});
         }},
        {"Renseigné without a value tests that the column is not NULL", 1, QString(),
         [](ReportSelectionTest &t) {
             t.dm->Ranges().TypImmForks = 2;
             t.addFilterRow(QStringLiteral("DateCession"), rz::ListFilterRow::Renseigne, QString(), -1);
         },
         [](ReportSelectionTest &t, const SqlPart &target, const SqlPart &) {
             EXPECT_TRUE(target.text.contains(QStringLiteral(" IS NOT NULL)"))) << target.text.toStdString();
             // Renseigné becomes IS NOT NULL with no parameter. No seeded asset has a DateCession,
             // so nothing is read.
             EXPECT_TRUE(t.run(target).isEmpty());
         }},
        {"two rows joined by OR, the description ending its first line with Ou", 1, QString(),
         [](ReportSelectionTest &t) {
             t.dm->Ranges().TypImmForks = 2;
             t.addFilterRow(QStringLiteral("Code"), rz::ListFilterRow::Egale, QStringLiteral("C1"),
                            rz::ListFilterRow::Ou);
             t.addFilterRow(QStringLiteral("Intitulé"), rz::ListFilterRow::Contient, QStringLiteral("ORDI"), -1);
         },
         [](ReportSelectionTest &t, const SqlPart &target, const SqlPart &) {
             EXPECT_TRUE(target.text.contains(QStringLiteral(") OR ("))) << target.text.toStdString();
             // The first row's logic Ou joins the two conditions and ends the first line of the
             // description. The second row's -1 ends the list. Code = C1 finds C1, and "ORDI"
             // found in "Ordinateur" adds A1.
             EXPECT_EQ(t.dm->WhereAdvDescript(), QStringLiteral("Code Egale 'C1' Ou\nIntitulé Contient 'ORDI'"));
             // "Contient" ignores case on both engines.
             EXPECT_EQ(t.run(target), (QStringList{QStringLiteral("A1"), QStringLiteral("C1")}));
         }},
        {"an integer is bound as a number, an amount exactly", 1, QString(),
         [](ReportSelectionTest &t) {
             t.dm->Ranges().TypImmForks = 2;
             // The blanks around the value are trimmed. The number is bound as a qlonglong, and
             // the description shows it as '1003'. Its row's default Et joins the ValeurHT
             // condition.
             t.addFilterRow(QStringLiteral("Id_TypeRiza"), rz::ListFilterRow::Egale, QStringLiteral(" 1003 "));
             t.addFilterRow(QStringLiteral("ValeurHT"), rz::ListFilterRow::Renseigne, QString(), -1);
         },
         [](ReportSelectionTest &t, const SqlPart &target, const SqlPart &) {
             // Type 1003 leaves B5 alone, and B5 has no ValeurHT, so the AND of the two rows reads
             // nothing.
             EXPECT_EQ(param(target, QStringLiteral("Filtre1")).metaType(), QMetaType::fromType<qlonglong>());
             EXPECT_TRUE(t.run(target).isEmpty()); // B5 has no value
             EXPECT_EQ(t.dm->WhereAdvDescript(), QStringLiteral("Id_TypeRiza Egale '1003' Et\nValeurHT Renseigné"));
         }},
        {"a break on criterion 3 gives breaks 1 to 3; the count has no ORDER BY", 1, QString(),
         [](ReportSelectionTest &t) {
             // Three criteria: Intitulé, Id_TypeRiza with a new page, and Code with a break. A
             // break on the third criterion makes every criterion before it a break too.
             // NewPageOnCrit counts criteria from 1, giving 2.
             t.dm->Ranges().TypImmForks = 2;
             t.addSortRow(QStringLiteral("Intitulé"));
             t.addSortRow(QStringLiteral("Id_TypeRiza"), false, true);
             t.addSortRow(QStringLiteral("Code"), true);
         },
         [&](ReportSelectionTest &t, const SqlPart &target, const SqlPart &count) {
             for (int i = 0; i < 3; ++i)
                 EXPECT_TRUE(t.dm->SortCriterion(i).rupture) << i;
             EXPECT_EQ(t.dm->SortCriterion(0).fieldName, QStringLiteral("Intitulé"));
             EXPECT_EQ(t.dm->NewPageOnCrit(), 2);
             EXPECT_TRUE(target.text.contains(QStringLiteral(" ORDER BY ")));
             EXPECT_FALSE(count.text.contains(QStringLiteral("ORDER BY"))) << count.text.toStdString();
             EXPECT_EQ(t.dm->OrderDescript(), QStringLiteral(" Intitulé, Id_TypeRiza, Code,"));
             // Sorted by Intitulé, "Atelier" comes first. Critère3 carries the third criterion's
             // value, the Code, so it also reads L'atelier. The count has no filter and takes all
             // five assets.
             EXPECT_EQ(t.run(target).first(), QStringLiteral("L'atelier"));
             EXPECT_EQ(t.run(target, QStringLiteral("Critère3")).first(), QStringLiteral("L'atelier"));
             EXPECT_EQ(t.count(count), 5);
         }},
        {"a code holding an apostrophe is bound and finds its asset", 1, QString(),
         [](ReportSelectionTest &t) {
             rz::ReportRanges &r = t.dm->Ranges();
             // With one code chosen, the typed "l'Atelier" must find the stored "L'atelier", and
             // its apostrophe must not break the SQL. Present stays at the InitRanges default, and
             // L'atelier, acquired in 2019, is present at 2024-01-01.
             r.CodeForks = 1;
             r.Code = QStringLiteral("l'Atelier");
             r.TypImmForks = 0;
             r.DateRef = DateTime::encodeDate(2024, 1, 1);
         },
         [](ReportSelectionTest &t, const SqlPart &target, const SqlPart &count) {
             // The code is a parameter, never part of the SQL text, so neither the apostrophe nor
             // the word appears in target.text.
             EXPECT_FALSE(target.text.contains(QStringLiteral("Atelier")));
             EXPECT_EQ(t.run(target), QStringList{QStringLiteral("L'atelier")});
             EXPECT_EQ(t.count(count), 1);
             EXPECT_TRUE(t.dm->WhereGenDescript().startsWith(
                 QStringLiteral("Uniquement l'immobilisation de code l'Atelier\n")));
         }},
        {"revaluations between two bound dates", 3, QString(),
         [](ReportSelectionTest &t) {
             // A period on class 3 is inclusive at both ends. The 2021-03-15 revaluation falls on
             // DateDeb and is read, and the 2022 one falls after DateFin.
             rz::ReportRanges &r = t.dm->Ranges();
             r.Present = false;
             r.DateForks = 1;
             r.DateDeb = DateTime::encodeDate(2021, 3, 15);
             r.DateFin = DateTime::encodeDate(2021, 12, 31);
         },
         [](ReportSelectionTest &t, const SqlPart &target, const SqlPart &) {
             EXPECT_EQ(t.run(target, QStringLiteral("DateReval")).size(), 1);
             EXPECT_TRUE(t.dm->WhereGenDescript().endsWith(
                 QStringLiteral("Les revalorisations effectuées entre le 15/03/2021 et le 31/12/2021")));
         }},
        {"class 2 takes the chosen year's bounds", 2, QString(),
         [](ReportSelectionTest &t) { t.dm->Ranges().Id_Exercice = 2021; },
         [](ReportSelectionTest &t, const SqlPart &target, const SqlPart &) {
             // BuildParams takes the chosen year's bounds from IM_Exercices into the ranges and
             // binds the year itself as Id_Exercice. The class-2 view reads no row for it here.
             EXPECT_EQ(t.dm->Ranges().DateDeb, DateTime::encodeDate(2021, 1, 1));
             EXPECT_EQ(t.dm->Ranges().DateFin, DateTime::encodeDate(2021, 12, 31));
             EXPECT_EQ(param(target, QStringLiteral("Id_Exercice")), QVariant(2021));
             EXPECT_TRUE(t.dm->WhereGenDescript().endsWith(
                 QStringLiteral("Les dotations de l' exercice 01/01/2021 - 31/12/2021")));
             EXPECT_TRUE(t.run(target).isEmpty());
         }},
    };
    // Each case follows the same order: a fresh selection object, open(), the case's choices,
    // BuildParams, then the check on SQLTarget and SQLTargetRecCount.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dm = std::make_unique<TZEPHReportDiag_DM>(globals());
        open(c.cls, c.filterSql);
        if (c.choose)
            c.choose(*this);
        dm->BuildParams();
        c.check(*this, dm->SQLTarget(), dm->SQLTargetRecCount());
    }
}

// Each refused row throws its message from addFilterRow. Going case by case: "Renseigné" with a
// value is refused, then a blank column, then a column outside the class. A boolean only takes
// Egale and Différent de. "1001'" is not an integer, and an ISO date lacks the '/' separator.
TEST_F(ReportSelectionTest, RowChecksRefuseWhatTheColumnDoesNotTake)
{
    open(1);
    struct Case
    {
        QString field;
        int op;
        QString value;
        QString message;
    };
    const Case cases[] = {
        {QStringLiteral("DateCession"), rz::ListFilterRow::Renseigne, QStringLiteral("x"),
         QStringLiteral("L'opérateur 'Renseigné' n'accepte pas de valeur!")},
        {QString(), rz::ListFilterRow::Egale, QStringLiteral("x"),
         QStringLiteral("Veuillez renseigner la colonne à filtrer!")},
        {QStringLiteral("Inconnue"), rz::ListFilterRow::Egale, QStringLiteral("x"),
         QStringLiteral("La colonne à filtrer n'est pas valide!")},
        {QStringLiteral("Dérogatoire"), rz::ListFilterRow::Contient, QStringLiteral("oui"),
         QStringLiteral("Pour un booléen, seuls les opérateurs 'Egale' et 'Différent de' sont valides")},
        {QStringLiteral("Id_TypeRiza"), rz::ListFilterRow::Egale, QStringLiteral("1001'"),
         QStringLiteral("La valeur doit être de type entier!")},
        {QStringLiteral("DateAcquisition"), rz::ListFilterRow::Egale, QStringLiteral("2021-01-01"),
         QStringLiteral("La valeur doit être de type date (avec séparateur '/')!")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        EXPECT_TRUE(
            rz::test::throwsWithMessage<EZEPHReportDiag_DM>([&] { addFilterRow(c.field, c.op, c.value); }, c.message));
        // The refused row stays pending after the throw. Cancelling it lets the next case append
        // into a clean row set.
        dm->cldsFilterRows().cancel();
    }
}

TEST_F(ReportSelectionTest, AFourthSortRowIsRefusedSilently)
{
    open(1);
    addSortRow(QStringLiteral("Code"));
    addSortRow(QStringLiteral("Intitulé"));
    addSortRow(QStringLiteral("DateAcquisition"));
    // The fourth row is refused with rz::Abort, which carries no message for the user, and the
    // three saved rows stay.
    EXPECT_THROW(dm->cldsSortRows().append(), rz::Abort);
    EXPECT_EQ(dm->cldsSortRows().recordCount(), 3);
    // NewSort empties the rows, so the blank-column check on a new row can be reached.
    dm->NewSort();
    EXPECT_TRUE(rz::test::throwsWithMessage<EZEPHReportDiag_DM>(
        [&] { addSortRow(QString()); }, QStringLiteral("Veuillez renseigner la colonne à classer!")));
}

/// Anyone may write a public row: a column the view lacks never reaches the SQL.
TEST_F(ReportSelectionTest, AnUnknownSavedColumnIsRefused)
{
    // The saved sort and filter belong to another user, with Scope 0. Their FieldName values hold
    // SQL text rather than a column of the view.
    Query::run(other(), QStringLiteral("INSERT INTO IM_SysReportSorts (Id_ReportSort, Code, Id_ReportClass, Scope, "
                                       "UserName) VALUES (10, 'S', 1, 0, 'autre')"));
    Query::run(other(), QStringLiteral("INSERT INTO IM_SysReportSortRows (Id_ReportSortRow, Id_ReportSort, RowNum, "
                                       "FieldName) VALUES (11, 10, 1, 'Code; DELETE FROM IM_Biens')"));
    Query::run(other(), QStringLiteral("INSERT INTO IM_SysReportFilters (Id_ReportFilter, Code, Id_ReportClass, "
                                       "Scope, UserName) VALUES (20, 'F', 1, 0, 'autre')"));
    Query::run(other(), QStringLiteral("INSERT INTO IM_SysReportFilterRows (Id_ReportFilterRow, Id_ReportFilter, "
                                       "RowNum, FieldName, Operateur, Valeur, Logique) VALUES (21, 20, 1, "
                                       "'1=1 OR Code', 0, 'x', -1)"));
    open(1);
    // The code lookup ignores case: "s" finds the sort saved as 'S'.
    dm->SearchSort(QStringLiteral("s"));
    EXPECT_TRUE(rz::test::throwsWithMessage<EZEPHReportDiag_DM>(
        [&] { dm->BuildOrder(); }, QStringLiteral("La colonne à classer n'est pas valide!")));
    dm->NewSort();
    dm->SearchFilter(QStringLiteral("F"));
    // Both builders check the saved column names against the class and throw before any SQL is
    // run. The unchanged count of IM_Biens shows that the DELETE held in the name never ran.
    EXPECT_TRUE(rz::test::throwsWithMessage<EZEPHReportDiag_DM>(
        [&] { dm->BuildWhereAdvanced(); }, QStringLiteral("La colonne à filtrer n'est pas valide!")));
    EXPECT_EQ(countRows(QStringLiteral("SELECT COUNT(*) FROM IM_Biens")), 5);
}

// Of the five help lists, only the class-1 "Code" list and the Id_Regroupement_2 list are usable
// here. The others are refused for being integrated, having no CommandText, or belonging to class
// 2.
TEST_F(ReportSelectionTest, HelpListsOfTheClassAndTheFolder)
{
    const QString list =
        QStringLiteral("INSERT INTO IM_SysReportHLists (Id_ReportHList, Id_ReportClass, FieldName, "
                       "CommandText, ReturnFieldName, Title, Integrated) VALUES (?, ?, ?, ?, ?, ?, ?)");
    const QString sql = QStringLiteral("SELECT Code FROM IM_Biens");
    Query::run(other(), list, {1, 1, QStringLiteral("Code"), sql, QStringLiteral("Code"), QStringLiteral("Biens"), 0});
    Query::run(other(), list, {2, 1, QStringLiteral("JournCode"), sql, QStringLiteral("Code"), QString(), 1});
    Query::run(other(), list, {3, 1, QStringLiteral("Intitulé"), QString(), QStringLiteral("Code"), QString(), 0});
    Query::run(other(), list,
               {4, 1, QStringLiteral("Id_Regroupement_2"), sql, QStringLiteral("Code"), QStringLiteral("x"), 0});
    Query::run(other(), list, {5, 2, QStringLiteral("DateDeb"), sql, QStringLiteral("Code"), QString(), 0});
    // The caption of grouping 2 drives both checks below. In the title, " : [" and the closing "]"
    // of "Site : [usine]" give four spaces and nothing, and in the field list the same four
    // characters become underscores.
    globals().SetRgForms(2, QStringLiteral("Site : [usine]"));
    open(1);
    // FindHelpList matches the field name without regard to case.
    EXPECT_TRUE(dm->FindHelpList(QStringLiteral("code")));
    EXPECT_FALSE(dm->FindHelpList(QStringLiteral("JournCode"))); // the accounting's, the folder is not integrated
    EXPECT_FALSE(dm->FindHelpList(QStringLiteral("Intitulé")));  // no query
    EXPECT_FALSE(dm->FindHelpList(QStringLiteral("DateDeb")));   // another class
    ASSERT_TRUE(dm->FindHelpList(QStringLiteral("Id_Regroupement_2")));
    EXPECT_EQ(dm->HelpListTitle(*dm->HelpListOf(QStringLiteral("Id_Regroupement_2"))),
              QStringLiteral("Sélectionner un regroupement 'Site    usine'"));
    QStringList items;
    QStringList values;
    dm->GetFieldNames(items, values);
    const qsizetype at = values.indexOf(QStringLiteral("LibRegr_2"));
    ASSERT_GE(at, 0);
    EXPECT_EQ(items[at], QStringLiteral("Site____usine"));
    // Grouping 1 has no caption set, so its field keeps its own name in the list.
    EXPECT_EQ(items[values.indexOf(QStringLiteral("Id_Regroupement_1"))],
              QStringLiteral("Id_Regroupement_1")); // the default caption
}

// ---------------------------------------------------------------- saving a filter

class SavingFilterTest : public ReportSelectionTest
{
protected:
    // Every test here starts on class 1, opened the same way as in the base tests.
    void SetUp() override
    {
        ReportSelectionTest::SetUp();
        if (HasFatalFailure())
            return;
        open(1);
    }

    // Looks up a code, then types two rows joined by Ou. Under a code not yet saved, the header
    // gets a negative provisional identifier until ApplyUpdateFilters.
    void typeFilter(const QString &code)
    {
        dm->SearchFilter(code);
        addFilterRow(QStringLiteral("Code"), rz::ListFilterRow::Egale, QStringLiteral("A1"), rz::ListFilterRow::Ou);
        addFilterRow(QStringLiteral("Intitulé"), rz::ListFilterRow::Contient, QStringLiteral("bur"), -1);
    }

    // The highest header id saved under that code. COALESCE turns "none saved" into 0, so a test
    // can check > 0.
    int headerId(const QString &code)
    {
        return countRows(QStringLiteral("SELECT COALESCE(MAX(Id_ReportFilter), 0) FROM IM_SysReportFilters WHERE "
                                        "Code = ?"),
                         {code});
    }
};

TEST_F(SavingFilterTest, ProvisionalIdentifiersAreReplacedAndRowsCarryTheHeaders)
{
    typeFilter(QStringLiteral("F1"));
    EXPECT_LT(dm->cldsFilters().fieldByName(QStringLiteral("Id_ReportFilter")).asInteger(), 0);
    // The join of LastErrors is shown only when saving fails.
    ASSERT_TRUE(dm->ApplyUpdateFilters()) << dm->LastErrors().join(u'\n').toStdString();

    // After the save, the header has a positive id and carries Scope 1, class 1 and the user. Both
    // rows carry the header's id and positive row ids of their own.
    const int id = headerId(QStringLiteral("F1"));
    EXPECT_GT(id, 0);
    EXPECT_EQ(countRows(QStringLiteral("SELECT COUNT(*) FROM IM_SysReportFilters WHERE Id_ReportFilter = ? AND "
                                       "Scope = 1 AND Id_ReportClass = 1 AND UserName = ?"),
                        {id, user()}),
              1);
    EXPECT_EQ(countRows(QStringLiteral("SELECT COUNT(*) FROM IM_SysReportFilterRows WHERE Id_ReportFilter = ? AND "
                                       "Id_ReportFilterRow > 0"),
                        {id}),
              2);
    EXPECT_EQ(countRows(QStringLiteral("SELECT COUNT(*) FROM IM_SysReportFilterRows")), 2);
    EXPECT_EQ(dm->FilterCodes(), QStringList{QStringLiteral("F1")});
    // The in-memory header takes the saved id, and the modified flag is cleared, so the next save
    // has nothing left to write.
    EXPECT_EQ(dm->cldsFilters().fieldByName(QStringLiteral("Id_ReportFilter")).asInteger(), id);
    EXPECT_EQ(dm->cldsFilterRows().recordCount(), 2);
    EXPECT_FALSE(dm->DataFiltersModified());
}

TEST_F(SavingFilterTest, AFailedRowRollsTheHeaderBack)
{
    // The identifier the first row will take is already used.
    const qint64 next = rz::IdentCounters::reserve(other(), QStringLiteral("IM_SysReportFilterRows"), 1) + 1;
    // Filter 999 has no header. The row only occupies the identifier the save will take next.
    Query::run(other(),
               QStringLiteral("INSERT INTO IM_SysReportFilterRows (Id_ReportFilterRow, Id_ReportFilter, RowNum) "
                              "VALUES (?, 999, 1)"),
               {next});
    typeFilter(QStringLiteral("F2"));
    EXPECT_FALSE(dm->ApplyUpdateFilters());
    EXPECT_FALSE(dm->LastErrors().isEmpty());
    // The save is all or nothing: no header is left behind, and the only row is the one inserted
    // above.
    EXPECT_EQ(countRows(QStringLiteral("SELECT COUNT(*) FROM IM_SysReportFilters")), 0);
    EXPECT_EQ(countRows(QStringLiteral("SELECT COUNT(*) FROM IM_SysReportFilterRows")), 1);
    // Nothing typed is lost: saved again once the row is gone.
    EXPECT_TRUE(dm->DataFiltersModified());
    EXPECT_EQ(dm->cldsFilterRows().recordCount(), 2);
    // The typed data keeps its provisional id and its modified flag, so the next
    // ApplyUpdateFilters writes everything again. It succeeds once the blocking row is deleted.
    EXPECT_LT(dm->cldsFilters().fieldByName(QStringLiteral("Id_ReportFilter")).asInteger(), 0);
    Query::run(other(), QStringLiteral("DELETE FROM IM_SysReportFilterRows"));
    ASSERT_TRUE(dm->ApplyUpdateFilters()) << dm->LastErrors().join(u'\n').toStdString();
    const int id = headerId(QStringLiteral("F2"));
    EXPECT_EQ(countRows(QStringLiteral("SELECT COUNT(*) FROM IM_SysReportFilterRows WHERE Id_ReportFilter = ?"), {id}),
              2);
}

TEST_F(SavingFilterTest, AnExistingCodeSelectsItANewOneTakesTheRowsOnScreen)
{
    typeFilter(QStringLiteral("F1"));
    ASSERT_TRUE(dm->ApplyUpdateFilters());
    const int id = headerId(QStringLiteral("F1"));

    // A code that is not saved keeps the rows on screen under a new provisional header, instead of
    // clearing them.
    dm->SearchFilter(QStringLiteral("autre"));
    EXPECT_EQ(dm->cldsFilterRows().recordCount(), 2); // the rows on screen
    EXPECT_LT(dm->cldsFilters().fieldByName(QStringLiteral("Id_ReportFilter")).asInteger(), 0);
    dm->cldsFilterRows().first();
    dm->cldsFilterRows().deleteRecord();

    // The lookup trims and ignores case, so " f1 " loads the saved F1 with its two stored rows,
    // not the one left on screen.
    dm->SearchFilter(QStringLiteral(" f1 "));
    EXPECT_EQ(dm->cldsFilters().fieldByName(QStringLiteral("Id_ReportFilter")).asInteger(), id);
    EXPECT_EQ(dm->cldsFilterRows().recordCount(), 2);

    // F3 is new and takes the rows on screen, F1's two, and saves them under its own header.
    dm->SearchFilter(QStringLiteral("F3"));
    ASSERT_TRUE(dm->ApplyUpdateFilters());
    EXPECT_EQ(dm->FilterCodes(), (QStringList{QStringLiteral("F1"), QStringLiteral("F3")}));
    EXPECT_EQ(countRows(QStringLiteral("SELECT COUNT(*) FROM IM_SysReportFilterRows WHERE Id_ReportFilter = ?"),
                        {headerId(QStringLiteral("F3"))}),
              2);
}

TEST_F(SavingFilterTest, ARenamedFilterIsSavedAsANewOne)
{
    typeFilter(QStringLiteral("F1"));
    ASSERT_TRUE(dm->ApplyUpdateFilters());
    DataSet &headers = dm->cldsFilters();
    // Renaming the saved header does not move it. The save writes a new header F4 with its own
    // copies of the rows, and F1 keeps its two, for four in all.
    headers.edit();
    headers.fieldByName(QStringLiteral("Code")).setAsString(QStringLiteral("F4"));
    ASSERT_TRUE(dm->ApplyUpdateFilters()) << dm->LastErrors().join(u'\n').toStdString();
    EXPECT_GT(headerId(QStringLiteral("F1")), 0);
    EXPECT_NE(headerId(QStringLiteral("F4")), headerId(QStringLiteral("F1")));
    EXPECT_EQ(countRows(QStringLiteral("SELECT COUNT(*) FROM IM_SysReportFilterRows")), 4);
}

TEST_F(SavingFilterTest, DeletingRemovesTheFilterAndItsRows)
{
    typeFilter(QStringLiteral("F1"));
    ASSERT_TRUE(dm->ApplyUpdateFilters());
    // DeleteFilter removes the current header with its rows, and FilterCodes no longer lists it.
    dm->DeleteFilter();
    EXPECT_EQ(countRows(QStringLiteral("SELECT COUNT(*) FROM IM_SysReportFilters")), 0);
    EXPECT_EQ(countRows(QStringLiteral("SELECT COUNT(*) FROM IM_SysReportFilterRows")), 0);
    EXPECT_TRUE(dm->FilterCodes().isEmpty());
}

TEST_F(SavingFilterTest, SortsAreSavedTheSameWay)
{
    dm->SearchSort(QStringLiteral("S1"));
    addSortRow(QStringLiteral("Code"), true);
    addSortRow(QStringLiteral("Intitulé"));
    ASSERT_TRUE(dm->ApplyUpdateSorts()) << dm->LastErrors().join(u'\n').toStdString();
    // No COALESCE here: MAX reads the S1 header just saved.
    const int id = countRows(QStringLiteral("SELECT MAX(Id_ReportSort) FROM IM_SysReportSorts WHERE Code = 'S1'"));
    EXPECT_GT(id, 0);
    EXPECT_EQ(countRows(QStringLiteral("SELECT COUNT(*) FROM IM_SysReportSortRows WHERE Id_ReportSort = ? AND "
                                       "Rupture = 1"),
                        {id}),
              1);
    EXPECT_EQ(dm->SortCodes(), QStringList{QStringLiteral("S1")});
    // A blank sort code is accepted by SearchSort and refused only when ApplyUpdateSorts saves.
    EXPECT_TRUE(rz::test::throwsWithMessage<EZEPHReportDiag_DM>(
        [&] {
            dm->SearchSort(QString());
            dm->ApplyUpdateSorts();
        },
        QStringLiteral("Code classement non renseigné!")));
}

TEST_F(SavingFilterTest, ABlankCodeIsRefused)
{
    dm->SearchFilter(QString());
    // As with sorts, the blank code is refused when the filter is saved, not when the row is
    // typed.
    addFilterRow(QStringLiteral("Code"), rz::ListFilterRow::Egale, QStringLiteral("A1"), -1);
    EXPECT_TRUE(rz::test::throwsWithMessage<EZEPHReportDiag_DM>([&] { dm->ApplyUpdateFilters(); },
                                                                QStringLiteral("Code filtre non renseigné!")));
}

// ---------------------------------------------------------------- the hook and the window

/// The hook opens the dialog of the layout's class; OK first corrects a
/// misplaced logic value and stays, then hands the report data the two queries.
TEST_F(ReportSelectionTest, TheHookOpensTheClassPageAndHandsTheQueriesOnOK)
{
    int okClicks = 0;
    bool stayedOpen = false;
    QStringList visible;
    // The callback runs when callReportForm shows the dialog. It records the visible tabs, then
    // types a single row whose logic keeps the default Et.
    rz::test::whenShown<TZEPHReportDiag_Frm>([&](TZEPHReportDiag_Frm *dialog) {
        auto *tabs = dialog->findChild<QTabWidget *>(QStringLiteral("pcMain"));
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->isTabVisible(i))
                visible << tabs->tabText(i);
        TZEPHReportDiag_DM &selection = dialog->DM();
        DataSet &rows = selection.cldsFilterRows();
        rows.append();
        rows.fieldByName(QStringLiteral("FieldName")).setAsString(QStringLiteral("Code"));
        rows.fieldByName(QStringLiteral("Valeur")).setAsString(QStringLiteral("A1"));
        rows.post(); // logic "Et" on the last row: misplaced
        auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("bbOK"));
        // The first OK finds Et on the last row and resets it to NoConnector, and the dialog stays
        // visible. The second OK is accepted.
        ok->click();
        ++okClicks;
        stayedOpen = dialog->isVisible();
        EXPECT_EQ(rows.fieldByName(QStringLiteral("Logique")).asInteger(), rz::ListFilterRow::NoConnector);
        ok->click();
        ++okClicks;
    });
    QString seen;
    rz::ReportDataSeam seam;
    // The seam receives the selection and its two queries in place of the report data. The Code =
    // A1 row makes both read one asset, and returning true reports the selection as accepted.
    seam.openSelection = [&](TZEPHReportDiag_DM &selection, const SqlPart &target, const SqlPart &count) {
        EXPECT_EQ(selection.ClassReport(), 1);
        seen = run(target).join(u',');
        EXPECT_EQ(this->count(count), 1);
        return true;
    };
    // The result is true only after the dialog was accepted and the seam returned true.
    EXPECT_TRUE(rz::callReportForm(globals(), nullptr, QStringLiteral("Registre"), QString(), 1, seam));
    EXPECT_EQ(okClicks, 2);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(visible, (QStringList{QStringLiteral("Divavuzoduduviz"), QStringLiteral("Sélection"),
                                    QStringLiteral("Classement")}));
    EXPECT_EQ(seen, QStringLiteral("A1"));
}

/// The report data takes the selection's parameters and reads the rows the
/// selection chose, in its order, with its criteria.
TEST_F(ReportSelectionTest, TheReportDataReadsWhatTheSelectionChose)
{
    // The typed sort field "intitulé" is in lower case, and its label and break flag travel into
    // the report's parameters. Unchecking "present" keeps L'atelier and every other asset
    // regardless of date.
    rz::test::whenShown<TZEPHReportDiag_Frm>([](TZEPHReportDiag_Frm *dialog) {
        TZEPHReportDiag_DM &selection = dialog->DM();
        selection.Ranges().TypImmForks = 0; // simple and composite
        DataSet &rows = selection.cldsSortRows();
        rows.append();
        rows.fieldByName(QStringLiteral("FieldName")).setAsString(QStringLiteral("intitulé"));
        rows.fieldByName(QStringLiteral("FieldLabel")).setAsString(QStringLiteral("Libellé"));
        rows.fieldByName(QStringLiteral("Rupture")).setAsInteger(1);
        rows.post();
        auto *types = dialog->findChild<QComboBox *>(QStringLiteral("cbTypes0"));
        types->setCurrentIndex(0);
        auto *present = dialog->findChild<QCheckBox *>(QStringLiteral("ckPresent0"));
        present->setChecked(false);
        dialog->findChild<QPushButton *>(QStringLiteral("bbOK"))->click();
    });
    // reportDataSeam hands the queries to the report data, which Reports_DM(globals()) reads
    // below.
    ASSERT_TRUE(rz::callReportForm(globals(), nullptr, QStringLiteral("Registre"), QString(), 1,
                                   rz::reportDataSeam(globals())));
    TReports_DM &data = Reports_DM(globals());
    // Main data set 1 holds the rows of the target query, in its order.
    DataSet *assets = data.mainDataSet(1);
    ASSERT_TRUE(assets && assets->isActive());
    QStringList codes;
    QStringList criteria;
    // Traced on the seeds: by label the order is Atelier, Camion, Composée, Ordinateur, and B5
    // (Bureau) is not read. Critère1 carries the label, so the first is "Atelier".
    for (assets->first(); !assets->eof(); assets->next()) {
        codes << assets->fieldByName(QStringLiteral("Code")).asString();
        criteria << assets->fieldByName(QStringLiteral("Critère1")).asString();
    }
    // Simple and composite assets by their label; the component B5 is left out.
    EXPECT_EQ(codes, (QStringList{QStringLiteral("L'atelier"), QStringLiteral("C1"), QStringLiteral("A2"),
                                  QStringLiteral("A1")}));
    EXPECT_EQ(criteria.first(), QStringLiteral("Atelier"));
    // The parameters spell the field as the view does ("Intitulé", not the typed case), keep the
    // typed label, and write "NULL" for the unused criterion 2.
    const DataSet &params = data.EtatParams();
    EXPECT_EQ(params.fieldByName(QStringLiteral("CritChamp_1")).asString(), QStringLiteral("Intitulé"));
    EXPECT_EQ(params.fieldByName(QStringLiteral("CritDescr_1")).asString(), QStringLiteral("Libellé"));
    EXPECT_TRUE(params.fieldByName(QStringLiteral("CritRupt_1")).asBoolean());
    EXPECT_EQ(params.fieldByName(QStringLiteral("CritChamp_2")).asString(), QStringLiteral("NULL"));
    EXPECT_EQ(params.fieldByName(QStringLiteral("DescrClassement")).asString(), QStringLiteral(" Intitulé,"));
    EXPECT_EQ(params.fieldByName(QStringLiteral("DescrSelection")).asString(),
              QStringLiteral("Toutes les immobilisations\nDivavuzoduduviz simples et composées"));
    EXPECT_EQ(params.fieldByName(QStringLiteral("DonneesBase")).asString(), QStringLiteral("Biens"));
    // The report data is released so the next test starts without it.
    FreeReports_DM();
}

TEST_F(ReportSelectionTest, TheHookWithoutSortPageAndCancel)
{
    QStringList visible;
    rz::test::whenShown<TZEPHReportDiag_Frm>([&](TZEPHReportDiag_Frm *dialog) {
        auto *tabs = dialog->findChild<QTabWidget *>(QStringLiteral("pcMain"));
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->isTabVisible(i))
                visible << tabs->tabText(i);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Dotations"));
        // Rejecting the dialog makes callReportForm return false without calling openSelection.
        dialog->reject();
    });
    bool opened = false;
    rz::ReportDataSeam seam;
    seam.openSelection = [&](TZEPHReportDiag_DM &, const SqlPart &, const SqlPart &) { return opened = true; };
    EXPECT_FALSE(rz::callReportForm(globals(), nullptr, QStringLiteral("Dotations"), QString(), 4, seam));
    EXPECT_FALSE(opened);
    EXPECT_EQ(visible, (QStringList{QStringLiteral("Annuités"), QStringLiteral("Sélection")}));
}

TEST_F(ReportSelectionTest, ARefusedRowKeepsThePage)
{
    // The dialog is built and shown directly, on class 1 for the user, without the hook.
    TZEPHReportDiag_Frm dialog(globals(), 1, user(), QString(), true, true);
    dialog.show();
    auto *tabs = dialog.findChild<QTabWidget *>(QStringLiteral("pcMain"));
    // Leaving the selection page posts the pending row. "mille" in an integer column is refused:
    // the page stays, the message is recorded, and the row stays in insert state.
    tabs->setCurrentWidget(dialog.findChild<QWidget *>(QStringLiteral("tsSelection")));
    DataSet &rows = dialog.DM().cldsFilterRows();
    rows.append();
    rows.fieldByName(QStringLiteral("FieldName")).setAsString(QStringLiteral("Id_TypeRiza"));
    rows.fieldByName(QStringLiteral("Valeur")).setAsString(QStringLiteral("mille"));
    tabs->setCurrentWidget(dialog.findChild<QWidget *>(QStringLiteral("tsClassement")));
    EXPECT_EQ(tabs->currentWidget()->objectName(), QStringLiteral("tsSelection"));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("La valeur doit être de type entier!")});
    EXPECT_EQ(rows.state(), rz::DataSetState::Insert); // nothing typed is lost
    // With a valid integer the same switch posts the row and moves to the sort page.
    rows.fieldByName(QStringLiteral("Valeur")).setAsString(QStringLiteral("1001"));
    tabs->setCurrentWidget(dialog.findChild<QWidget *>(QStringLiteral("tsClassement")));
    EXPECT_EQ(tabs->currentWidget()->objectName(), QStringLiteral("tsClassement"));
    EXPECT_EQ(rows.state(), rz::DataSetState::Browse);
}

TEST_F(ReportSelectionTest, TheHookRefusesAClassTheFolderLacks)
{
    // With an empty seam, the hook throws for class 7 rather than returning false.
    EXPECT_TRUE(rz::test::throwsWithMessage<EZEPHReportDiag_DM>(
        [&] { rz::callReportForm(globals(), nullptr, QStringLiteral("Provisions"), QString(), 7, {}); },
        QStringLiteral("La classe d'état [4] n'existe pas")));
}

/// A report's own filter is SQL of its layout's row: one that never ends is
/// stopped by the user (a timer standing for "Annuler") as a layout's query
/// is, with the same message, and the folder works on.
TEST_F(ReportSelectionTest, AnEndlessFilterOfTheReportIsStoppedByTheUser)
{
    // "Annuler" fires 300 ms into the preparation.
    rz::test::StoppingWorkHandler stopping(300);
    rz::test::whenShown<TZEPHReportDiag_Frm>(
        [](TZEPHReportDiag_Frm *dialog) { dialog->findChild<QPushButton *>(QStringLiteral("bbOK"))->click(); });
    // The filter goes in as the layout's own filter. Its recursive subquery never ends, and its n
    // < 0 would never hold, so without the stop the target query would never finish.
    const QString endless =
        QStringLiteral("Id_Bien IN (WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
                       "SELECT n FROM r WHERE n < 0)");
    // Clicking OK in the dialog starts the preparation. The stop comes out of callReportForm as an
    // rz::Exception with the preparation's message.
    EXPECT_TRUE(rz::test::throwsWithMessage<rz::Exception>(
        [&] {
            rz::callReportForm(globals(), nullptr, QStringLiteral("Registre"), endless, 1,
                               rz::reportDataSeam(globals()));
        },
        QStringLiteral("La préparation de l'état a été interrompue.")));
    // The same connection still answers afterwards, and the assets are untouched.
    EXPECT_EQ(Query::scalar(globals().SQLConnection(), QStringLiteral("SELECT COUNT(*) FROM IM_Biens")).toInt(), 5);
    FreeReports_DM();
}

} // namespace
