// The SQL of a list window on both engines: the classic filter with its
// values bound, the tree of the profile's levels over numbers, dates and
// texts, and the rows that a node of the tree selects again.
#include "framework/lists/ZEPHList.h"
#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"
#include "platform/db/NameDictionary.h"
#include "platform/db/Query.h"
#include "reports/selection/ListColumns.h"
#include "reports/selection/ListFilter.h"
#include "reports/selection/ListSql.h"
#include "tests/support/ThrowsWithMessage.h"
#include "tests/support/db/TestDatabase.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using rz::ListFilterRow;
using Ids = std::set<int>;

const QString CommandText = QStringLiteral("SELECT * FROM IM_ListeEssais");

// Each test gets six rows whose nulls are spread over the columns, so every operator, tree level
// and sort meets a missing value: row 4 has no code, quantity, amount-free date or date, row 3 has
// no amount and row 6 has no label.
class ListSqlTest : public rz::test::DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // Stops when the base fixture has already failed fatally, since every step below works
        // through db().
        if (HasFatalFailure())
            return;
        const QString create =
            QStringLiteral("CREATE TABLE IM_ListeEssais (Id_Essai INTEGER NOT NULL PRIMARY KEY, Code VARCHAR(20), "
                           "Libellé VARCHAR(60), Quantité INTEGER, Montant NUMERIC(13,3), DateAcq DATE)");
        // The statement's identifiers, accented ones included, go to the connection's name
        // dictionary before the table is created.
        db().names().addIdentifiersFrom(create);
        db().execute(create);
        rz::Query insert(db(), QStringLiteral("INSERT INTO IM_ListeEssais (Id_Essai, Code, Libellé, Quantité, "
                                              "Montant, DateAcq) VALUES (?, ?, ?, ?, ?, ?)"));
        // Dates and amounts are bound as the platform's DateTime and Currency values rather than
        // as texts or plain numbers.
        const auto date = [](int y, int m, int d) { return QVariant::fromValue(rz::DateTime::encodeDate(y, m, d)); };
        const auto amount = [](qint64 ticks) { return QVariant::fromValue(rz::Currency::fromTicks(ticks)); };
        const QVariant none;
        // Worked amounts: row 2's 125000 ticks is the 12,5 that the decimal filter case matches,
        // so row 1 holds 1234,5, row 4 250, row 5 99,999 and row 6 -0,5.
        const QVariantList rows[] = {
            {1, QStringLiteral("A100"), QStringLiteral("Bureau"), 5, amount(12345000), date(2023, 3, 15)},
            {2, QStringLiteral("A200"), QStringLiteral("L'atelier; ouest"), 12, amount(125000), date(2023, 11, 2)},
            {3, QStringLiteral("B100"), QStringLiteral("Écran 100%"), -3, none, date(2024, 1, 1)},
            {4, none, QStringLiteral("Sans date"), none, amount(2500000), none},
            {5, QStringLiteral("B250"), QStringLiteral("Armoire"), 150, amount(999990), date(2024, 12, 30)},
            {6, QStringLiteral("C1"), none, 0, amount(-5000), date(2023, 3, 20)},
        };
        // bindAll takes the six values in the order of the insert's placeholders, so each row
        // lists them as the column list does.
        for (const QVariantList &row : rows) {
            insert.bindAll(row);
            insert.exec();
        }
        // Described only once the table and its rows exist; sql() builds on these columns, so no
        // test can use it before SetUp has run.
        columns = rz::ListColumns::describe(db(), CommandText);
    }

    // A fresh ListSql on each call, built from the connection's dialect, the described columns and
    // the command text.
    rz::ListSql sql() { return rz::ListSql(db().dialect(), columns, CommandText); }

    // Runs a built query with its parameters bound by name and collects the Id_Essai of each row;
    // the set drops the order, so sort order is checked elsewhere.
    Ids idsOf(const rz::SqlPart &query)
    {
        rz::Query q(db(), query.text);
        for (const rz::Parameter &p : query.params)
            q.bind(p.name, p.value);
        q.exec();
        Ids ids;
        while (q.next())
            ids.insert(int(q.value(QStringLiteral("Id_Essai")).toLongLong()));
        return ids;
    }

    /// The rows a filter leaves, its rows checked as the dialog does.
    Ids filtered(QList<ListFilterRow> rows)
    {
        // The rows come by value, so the check, which takes each row by non-const reference, works
        // on copies and leaves the caller's cases as written.
        for (ListFilterRow &row : rows)
            rz::checkListFilterRow(row, columns);
        // detailQuery takes the branch condition first and the filter second; the branch is left
        // empty here.
        return idsOf(sql().detailQuery({}, sql().filterCondition(rows)));
    }

    // Runs the tree query of levels under an optional filter and keeps, for each result row, its
    // first levels.size() columns by position, one value per level, in the order the engine
    // returns them.
    std::vector<QVariantList> tree(const QList<rz::ListTreeLevelExpr> &levels, const rz::SqlPart &filter = {})
    {
        const rz::SqlPart query = sql().treeQuery(levels, filter);
        rz::Query q(db(), query.text);
        for (const rz::Parameter &p : query.params)
            q.bind(p.name, p.value);
        q.exec();
        std::vector<QVariantList> rows;
        while (q.next()) {
            QVariantList row;
            for (int c = 0; c < int(levels.size()); ++c)
                row << q.value(c);
            rows.push_back(row);
        }
        return rows;
    }

    /// The rows under the node of a tree row: its values, null ones as the
    /// node of the rows without a value.
    Ids branch(const QList<rz::ListTreeLevelExpr> &levels, const QVariantList &values)
    {
        QList<rz::ListBranchValue> branchValues;
        // A null value, or one whose text is empty, is flagged as the node of rows without a value
        // instead of being compared as a value.
        for (const QVariant &v : values)
            branchValues.append({v, v.isNull() || v.toString().isEmpty()});
        // The branch condition goes in detailQuery's first place, with no filter.
        return idsOf(sql().detailQuery(sql().branchCondition(levels, branchValues), {}));
    }

    // Filled by SetUp and read by every ListSql that sql() builds.
    rz::ListColumns columns;
};

// Builds one filter row; value defaults to empty for operators that take none, such as Renseigné,
// and logic to no connector, which the last case shows acting as Et.
ListFilterRow row(const char *field, int op, const char *value = "", int logic = ListFilterRow::NoConnector)
{
    ListFilterRow r;
    r.fieldName = QString::fromUtf8(field);
    r.op = op;
    r.value = QString::fromUtf8(value);
    r.logic = logic;
    return r;
}

TEST_F(ListSqlTest, ClassicFilterOperatorsAndConnectors)
{
    // Each case lists the ids it must leave. Row 4's missing values drop it from comparisons:
    // Inférieur à 5 keeps only -3 and 0, rows 3 and 6, and Différent de A100 leaves out row 4 as
    // well as row 1.
    const struct
    {
        const char *name;
        QList<ListFilterRow> rows;
        // Compared as a set, so the order of the rows is not checked here.
        Ids expected;
    } cases[] = {
        {"Egale", {row("Code", ListFilterRow::Egale, "A100")}, {1}},
        {"Egale, case of the column name", {row("code", ListFilterRow::Egale, "A100")}, {1}},
        {"Supérieur à", {row("Quantité", ListFilterRow::SuperieurA, "5")}, {2, 5}},
        {"Inférieur à", {row("Quantité", ListFilterRow::InferieurA, "5")}, {3, 6}},
        {"Supérieur ou égal", {row("Quantité", ListFilterRow::SuperieurOuEgal, "5")}, {1, 2, 5}},
        {"Inférieur ou égal", {row("Quantité", ListFilterRow::InferieurOuEgal, "5")}, {1, 3, 6}},
        {"Contient, case ignored", {row("Libellé", ListFilterRow::Contient, "BUREAU")}, {1}},
        {"Contient, % taken literally", {row("Libellé", ListFilterRow::Contient, "0%")}, {3}},
        {"Différent de (a missing value is not different)",
         {row("Code", ListFilterRow::DifferentDe, "A100")},
         {2, 3, 5, 6}},
        {"Commence par", {row("Code", ListFilterRow::CommencePar, "b")}, {3, 5}},
        {"Renseigné", {row("Code", ListFilterRow::Renseigne)}, {1, 2, 3, 5, 6}},
        {"Non renseigné", {row("Libellé", ListFilterRow::NonRenseigne)}, {6}},
        {"a value holding ' and ;", {row("Libellé", ListFilterRow::Egale, "L'atelier; ouest")}, {2}},
        {"a value holding ' in Contient", {row("Libellé", ListFilterRow::Contient, "'atelier;")}, {2}},
        {"a decimal 12,5", {row("Montant", ListFilterRow::Egale, "12,5")}, {2}},
        {"a negative decimal", {row("Montant", ListFilterRow::InferieurA, "0")}, {6}},
        {"a date", {row("DateAcq", ListFilterRow::Egale, "15/3/2023")}, {1}},
        {"dates from", {row("DateAcq", ListFilterRow::SuperieurOuEgal, "01/01/2024")}, {3, 5}},
        {"Et",
         {row("Code", ListFilterRow::CommencePar, "A", ListFilterRow::Et),
          row("Quantité", ListFilterRow::SuperieurA, "10")},
         {2}},
        {"Ou",
         {row("Code", ListFilterRow::CommencePar, "A", ListFilterRow::Ou),
          row("Quantité", ListFilterRow::InferieurA, "0")},
         {1, 2, 3}},
        {"no connector counts as Et",
         {row("Code", ListFilterRow::CommencePar, "A"), row("Quantité", ListFilterRow::SuperieurA, "10")},
         {2}},
    };
    for (const auto &c : cases) {
        // Names the failing case in the test output.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(filtered(c.rows), c.expected);
    }
}

TEST_F(ListSqlTest, FilterTextsHoldNoValueAndOnlyKnownColumns)
{
    // The quote-laden text must reach the engine only as a bound value; Renseigné binds nothing,
    // so one parameter in all, and since no label equals that text, the filter leaves no row.
    const rz::SqlPart condition = sql().filterCondition(
        {row("Libellé", ListFilterRow::Egale, "x' OR 1=1 --"), row("Code", ListFilterRow::Renseigne)});
    EXPECT_FALSE(condition.text.contains(QStringLiteral("OR 1=1")));
    EXPECT_EQ(condition.params.size(), 1);
    EXPECT_TRUE(idsOf(sql().detailQuery({}, condition)).empty());

    // A field name that is no described column is refused with the dialog's message rather than
    // being written into the SQL.
    EXPECT_TRUE(rz::test::throwsWithMessage<EZEPHFullList>(
        [&] { sql().filterCondition({row("Code = Code OR 1", ListFilterRow::Renseigne)}); },
        QStringLiteral("La colonne à filtrer n'est pas valide!")));
}

TEST_F(ListSqlTest, TreeOverNumbersDatesAndTextsAndItsBranches)
{
    const struct
    {
        const char *name;
        QList<rz::ListTreeLevel> levels;
        // Worked example for tens: 5 and 0 fall under 0, 12 under 1, 150 under 15 and -3 under -1,
        // so a negative value goes down to the next node, as -0,5 goes to -1 among the hundreds.
        std::vector<QVariantList> nodes; // the tree query's rows, a null QVariant for no value
        // For the ISO week, 30 December 2024 lies in week 1 of 2025, so it shares node 1 with 1
        // January 2024.
        std::vector<Ids> rows;           // the rows under each node
    } cases[] = {
        {"hundreds of an amount",
         {{QStringLiteral("Montant"), QStringLiteral("Centaines")}},
         {{QVariant()}, {-1}, {0}, {2}, {12}},
         {{3}, {6}, {2, 5}, {4}, {1}}},
        {"tens of an integer",
         {{QStringLiteral("Quantité"), QStringLiteral("Dizaines")}},
         {{QVariant()}, {-1}, {0}, {1}, {15}},
         {{4}, {3}, {1, 6}, {2}, {5}}},
        {"year",
         {{QStringLiteral("DateAcq"), QStringLiteral("An")}},
         {{QVariant()}, {2023}, {2024}},
         {{4}, {1, 2, 6}, {3, 5}}},
        {"month",
         {{QStringLiteral("DateAcq"), QStringLiteral("Mois")}},
         {{QVariant()}, {1}, {3}, {11}, {12}},
         {{4}, {3}, {1, 6}, {2}, {5}}},
        {"ISO week",
         {{QStringLiteral("DateAcq"), QStringLiteral("Semaine")}},
         {{QVariant()}, {1}, {11}, {12}, {44}},
         {{4}, {3, 5}, {1}, {6}, {2}}},
        {"3 car, in French order",
         {{QStringLiteral("Libellé"), QStringLiteral("3 car")}},
         {{QVariant()},
          {QStringLiteral("Arm")},
          {QStringLiteral("Bur")},
          {QStringLiteral("Écr")},
          {QStringLiteral("L'a")},
          {QStringLiteral("San")}},
         {{6}, {5}, {1}, {3}, {2}, {4}}},
        {"two levels, a missing value below a value",
         {{QStringLiteral("Montant"), QStringLiteral("Milliers")}, {QStringLiteral("DateAcq"), QStringLiteral("An")}},
         {{QVariant(), 2024}, {-1, 2023}, {0, QVariant()}, {0, 2023}, {0, 2024}, {1, 2023}},
         {{3}, {6}, {4}, {2}, {5}, {1}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // None of these levels names an unknown column, so the ASSERT checks that treeLevels kept
        // them all.
        const QList<rz::ListTreeLevelExpr> levels = sql().treeLevels(c.levels);
        ASSERT_EQ(levels.size(), c.levels.size());
        const std::vector<QVariantList> nodes = tree(levels);
        // A count mismatch stops the case before nodes are indexed against the expected rows.
        ASSERT_EQ(nodes.size(), c.nodes.size());
        for (size_t n = 0; n < nodes.size(); ++n) {
            for (int k = 0; k < int(levels.size()); ++k) {
                const QVariant &got = nodes[n][k];
                const QVariant &want = c.nodes[n][k];
                // A null expectation only checks that the node is null; a text compares as text
                // and anything else as a 64-bit integer, so a year or a hundreds value passes
                // whatever numeric type the engine returns.
                if (want.isNull())
                    EXPECT_TRUE(got.isNull()) << "node " << n << " level " << k << ": " << got.toString().toStdString();
                else if (want.typeId() == QMetaType::QString)
                    EXPECT_EQ(got.toString(), want.toString()) << "node " << n;
                else
                    EXPECT_EQ(got.toLongLong(), want.toLongLong()) << "node " << n << " level " << k;
            }
            // Each node's values, nulls included, go back as a branch condition, so the rows a
            // node selects are checked against the values the engine gave.
            EXPECT_EQ(branch(levels, nodes[n]), c.rows[n]) << "node " << n;
        }
    }
}

TEST_F(ListSqlTest, TreeFollowsTheFilterAndLeavesOutUnknownLevels)
{
    // Of the three levels, the one naming no column is left out, which puts DateAcq at index 0 and
    // Code at index 1.
    const QList<rz::ListTreeLevelExpr> levels = sql().treeLevels({{QStringLiteral("Inconnue"), QString()},
                                                                  {QStringLiteral("DateAcq"), QStringLiteral("An")},
                                                                  {QStringLiteral("Code"), QStringLiteral("Semaine")}});
    ASSERT_EQ(levels.size(), 2);
    EXPECT_EQ(levels[1].part, QString()); // not a part of a text: the whole value
    // Quantité above 0 keeps rows 1, 2 and 5: row 3 is negative, row 6 is zero and row 4 has none,
    // so the year tree loses its null node and holds 2023 and 2024 only.
    QList<ListFilterRow> rows{row("Quantité", ListFilterRow::SuperieurA, "0")};
    rz::checkListFilterRow(rows[0], columns);
    const rz::SqlPart filter = sql().filterCondition(rows);
    // Only the year level is queried here.
    const std::vector<QVariantList> nodes = tree({levels[0]}, filter);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0][0].toInt(), 2023);
    EXPECT_EQ(nodes[1][0].toInt(), 2024);
    // A node's rows under the filter too.
    const rz::SqlPart branchCondition = sql().branchCondition({levels[0]}, {{2023, false}});
    EXPECT_EQ(idsOf(sql().detailQuery(branchCondition, filter)), (Ids{1, 2}));
    // A profile without levels has no tree query.
    EXPECT_TRUE(sql().treeQuery({}, filter).isEmpty());
}

} // namespace

namespace {

// The rows come from the engine in the order the grid's client index keeps
// (rows without a value first when ascending, last when descending, texts in
// French order), so that the first rows read are those the grid shows first.
TEST_F(ListSqlTest, RowsComeInTheOrderOfTheGridsSort)
{
    // Expected order, worked: code ascending puts row 4's missing code first; amount descending
    // runs 1234,5, 250, 99,999, 12,5, -0,5 and puts row 3's missing amount last; Écran sorts
    // between Bureau and L'atelier.
    const struct
    {
        const char *what;
        rz::GridSortFields sort;
        QList<int> ids;
    } cases[] = {
        {"code", {{QStringLiteral("Code"), true}}, {4, 1, 2, 3, 5, 6}},
        {"amount descending", {{QStringLiteral("Montant"), false}}, {1, 4, 5, 2, 6, 3}},
        {"label in French order", {{QStringLiteral("Libellé"), true}}, {6, 5, 1, 3, 2, 4}},
        {"date then code descending",
         {{QStringLiteral("DateAcq"), true}, {QStringLiteral("Code"), false}},
         {4, 1, 6, 2, 3, 5}},
        {"an unknown column is left out",
         {{QStringLiteral("Absente"), true}, {QStringLiteral("Quantité"), true}},
         {4, 3, 6, 1, 2, 5}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // With neither branch nor filter, only the sort shapes the query, and the query is run
        // without binding any parameter.
        const rz::SqlPart query = sql().detailQuery({}, {}, c.sort);
        rz::Query q(db(), query.text);
        q.exec();
        QList<int> ids;
        while (q.next())
            ids << int(q.value(QStringLiteral("Id_Essai")).toLongLong());
        // Compared as lists, so here the order itself is checked.
        EXPECT_EQ(ids, c.ids);
    }
}

} // namespace
