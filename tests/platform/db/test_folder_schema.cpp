// A folder laid from the delivered scripts gives the same values, NULLs, types
// and refusals on both engines.
#include "platform/core/FrenchCollation.h"
#include "platform/db/DbError.h"
#include "platform/db/Dialect.h"
#include "platform/db/NameDictionary.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "tests/platform/db/FolderScripts.h"
#include "tests/support/db/TestDatabase.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

using namespace rz;

namespace {

// Parses a decimal text into a Currency wrapped for binding to an amount column.
QVariant amount(const char *text)
{
    return QVariant::fromValue(Currency::parse(QString::fromUtf8(text)));
}
// Builds a date with no time part, as bound to the day columns.
QVariant day(int y, int m, int d)
{
    return QVariant::fromValue(DateTime::encodeDate(y, m, d));
}

// Gives the name of a column type for the view listing. A value outside the enumeration yields
// "?".
const char *typeName(ColumnType type)
{
    switch (type) {
    case ColumnType::Integer:
        return "Integer";
    case ColumnType::Float:
        return "Float";
    case ColumnType::Currency:
        return "Currency";
    case ColumnType::DateTime:
        return "DateTime";
    case ColumnType::Text:
        return "Text";
    case ColumnType::Blob:
        return "Blob";
    }
    return "?";
}

class FolderSchemaTest : public test::DatabaseTest
{
protected:
    // Lays the folder schema from the scripts. A thrown Exception becomes a fatal failure, but
    // FAIL() only leaves this helper, so callers must check HasFatalFailure themselves.
    void lay(bool integrated = false)
    {
        try {
            test::layFolderSchema(db(), integrated);
        } catch (const Exception &e) {
            FAIL() << "Schéma du dossier: " << e.what();
        }
    }

    // Shorthands for running a statement or reading one value on the fixture's database.
    int run(const QString &sql, const QVariantList &values = {}) { return Query::run(db(), sql, values); }
    QVariant scalar(const QString &sql, const QVariantList &values = {}) { return Query::scalar(db(), sql, values); }

    // Inserts a minimal asset whose code is also used as its title.
    void insertAsset(int id, const QString &code)
    {
        run(QStringLiteral("INSERT INTO IM_Biens (Id_Bien, Code, Intitulé) VALUES (?, ?, ?)"), {id, code, code});
    }

    // One row in each table that a view reads, with whole amounts: SQLite
    // typing a column by its first value would call them integers.
    void fillFolder(int journal)
    {
        // Rows are inserted in the order that later rows refer to them: the regroupement, journal,
        // exercice and rule come before the asset, and the asset comes before its annuity,
        // revaluation, provision and entry.
        run(QStringLiteral("INSERT INTO IM_Enums (Id_Enum, Libellé) VALUES (102, 'Corporelle'), (402, 'Dotation'), "
                           "(1001, 'Immobilisation'), (1201, 'Crédit-bail')"));
        run(QStringLiteral("INSERT INTO IM_Regroupements (Id_Regroupement, Id_Type, Libellé) VALUES (1, 1, ?)"),
            {QStringLiteral("Atelier")});
        run(QStringLiteral("INSERT INTO IM_Journaux (Id_Journal, Code, Intitulé) VALUES (11, 'ACH', 'Achats')"));
        run(QStringLiteral("INSERT INTO IM_Exercices (Id_Exercice, Début, Fin, Clos) VALUES (1, ?, ?, 0)"),
            {day(2024, 1, 1), day(2024, 12, 31)});
        run(QStringLiteral("INSERT INTO IM_RèglesCalcul (Id_RègleCalcul, Libellé) VALUES (1, 'Linéaire')"));
        run(QStringLiteral("INSERT INTO IM_Biens (Id_Bien, Code, Intitulé, Id_Regroupement_1, DateAcquisition, "
                           "DateMiseEnService, ValeurHT, MontantTVA, DuréeVieComptable, DuréeVieFiscale, "
                           "Id_RègleCalculComptable) VALUES (1, 'TOUR', 'Tour à bois', 1, ?, ?, ?, ?, 60, 60, 1)"),
            {day(2023, 7, 1), day(2023, 7, 1), amount("12000"), amount("2400")});
        run(QStringLiteral("INSERT INTO IM_Annuités (Id_Annuité, Id_Bien, Id_Exercice, DébutEx, FinEx, DuréeComptable, "
                           "DuréeFiscale, VNCDébutComptable, VNCDébutFiscale, DotCptAcquisition, DotFiscAcquisition) "
                           "VALUES (1, 1, 1, ?, ?, 12, 12, ?, ?, ?, ?)"),
            {day(2024, 1, 1), day(2024, 12, 31), amount("12000"), amount("12000"), amount("2400"), amount("3000")});
        run(QStringLiteral("INSERT INTO IM_Revalorisations (Id_Revalorisation, Id_Bien, DateReval, Montant) "
                           "VALUES (1, 1, ?, ?)"),
            {day(2024, 6, 30), amount("100")});
        run(QStringLiteral("INSERT INTO IM_Provisions (Id_Provision, Id_Bien, DateProvision, Montant) "
                           "VALUES (1, 1, ?, ?)"),
            {day(2024, 6, 30), amount("50")});
        // The journal parameter becomes Id_Journal. The test passes 11, the journal inserted
        // above.
        run(QStringLiteral("INSERT INTO IM_Ecritures (Id_Ecriture, Id_Type, Id_Journal, Id_Bien, DateEffet, Compte, "
                           "Débit, ATransferer) VALUES (1, 402, ?, 1, ?, '68112', ?, 1)"),
            {journal, day(2024, 12, 31), amount("2400")});
        run(QStringLiteral("INSERT INTO IM_CreditsBails (Id_CreditBail, Code, Intitulé, ValeurHT, MontantTVA, "
                           "DébutContrat, FinContrat) VALUES (1, 'CB1', 'Véhicule', ?, ?, ?, ?)"),
            {amount("30000"), amount("6000"), day(2024, 1, 1), day(2027, 12, 31)});
        run(QStringLiteral("INSERT INTO IM_Profils (Id_Profil, Code, Intitulé) VALUES (1, 'P1', 'Profil')"));
    }

    // "view<TAB>column<TAB>type", one line per column of every view.
    QStringList viewColumnTypes()
    {
        QStringList lines;
        const Dialect &dialect = db().dialect();
        // Each view is selected whole, so the query reports every column's name and type as the
        // engine gives them, even when the folder is empty.
        for (const QString &view : dialect.views(db())) {
            Query query(db(), QStringLiteral("SELECT * FROM ") + dialect.quoteTable(db(), view));
            query.exec();
            for (int c = 0; c < query.columnCount(); ++c)
                lines.append(QStringLiteral("%1\t%2\t%3")
                                 .arg(view, query.columnName(c), QLatin1String(typeName(query.columnType(c)))));
        }
        return lines;
    }
};

// The expected types are those PostgreSQL gives: a table column keeps its
// declared type, a computed column the type its CAST declares. Regenerate the
// file from the listing the failure prints when the views change.
TEST_F(FolderSchemaTest, EveryViewColumnHasTheSameTypeOnBothEngines)
{
    // Lays the integrated variant of the schema. The next line stops the test if lay failed,
    // because its FAIL() only returned from lay.
    lay(true);
    ASSERT_FALSE(HasFatalFailure());
    QFile golden(qEnvironmentVariable("RIZA_FIXTURES") + QStringLiteral("/db/view-column-types.tsv"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << qPrintable(golden.fileName());
    // Empty lines are skipped, so a trailing newline in the file adds no expected entry.
    QStringList expected = QString::fromUtf8(golden.readAll()).split(u'\n', Qt::SkipEmptyParts);

    // On a mismatch, the actual listing is written to the temporary directory under a name per
    // engine. Only the first differing line is reported, and value() yields an empty string past
    // the end, so a difference in length shows against ''.
    const auto check = [&](const char *when) {
        const QStringList actual = viewColumnTypes();
        if (actual == expected)
            return;
        const QString path = QDir::temp().filePath(
            QStringLiteral("view-column-types.%1.tsv")
                .arg(engine() == Engine::SQLite ? QStringLiteral("sqlite") : QStringLiteral("pg")));
        QFile out(path);
        if (out.open(QIODevice::WriteOnly))
            out.write((actual.join(u'\n') + u'\n').toUtf8());
        for (qsizetype i = 0; i < std::max(actual.size(), expected.size()); ++i) {
            if (actual.value(i) != expected.value(i)) {
                ADD_FAILURE() << when << ": line " << i + 1 << ": got '" << qPrintable(actual.value(i))
                              << "', expected '" << qPrintable(expected.value(i)) << "' (listing in "
                              << qPrintable(path) << ")";
                break;
            }
        }
    };
    // The check runs on an empty folder and again once rows are present, because types taken from
    // values could differ from types taken from declarations.
    check("empty folder");
    test::runScriptFile(db(),
                        qEnvironmentVariable("RIZA_FIXTURES") + QStringLiteral("/accounting/accounting-data.sql"));
    fillFolder(11);
    check("with rows");
}

TEST_F(FolderSchemaTest, AmountsHoldTenDigitsAndThreeDecimals)
{
    lay();
    // Each case gets its own Id_Bien and code, so an accepted row never collides with the next
    // insert.
    struct Case
    {
        const char *stored;
        const char *read; // nullptr: refused
    };
    const Case cases[] = {
        {"1500000000", "1500000000"},
        {"9999999999.999", "9999999999.999"},
        {"-9999999999.999", "-9999999999.999"},
        {"0.001", "0.001"},
        {"12.3456", "12.346"}, // a fourth decimal is rounded, half away from zero
        {"-12.3455", "-12.346"},
        {"10000000000", nullptr},
        {"9999999999.9995", nullptr}, // rounds to 10^10
    };
    int id = 0;
    for (const Case &c : cases) {
        ++id;
        const QString sql = QStringLiteral("INSERT INTO IM_Biens (Id_Bien, Code, ValeurHT) VALUES (?, ?, ?)");
        const QVariantList values{id, QStringLiteral("B%1").arg(id), amount(c.stored)};
        // A value that must be refused has to throw a DbError with OutOfRange, the field ValeurHT
        // and the French message. An insert that succeeds is itself a failure.
        if (!c.read) {
            try {
                run(sql, values);
                ADD_FAILURE() << c.stored << " accepted";
            } catch (const DbError &e) {
                EXPECT_EQ(e.valueFault(), ValueFault::OutOfRange) << c.stored << ": " << e.what();
                EXPECT_EQ(e.field(), QStringLiteral("ValeurHT")) << c.stored;
                EXPECT_EQ(e.message(), QStringLiteral("La valeur du champ 'ValeurHT' dépasse la capacité du champ."));
            }
            continue;
        }
        run(sql, values);
        // Accepted values are read back as Currency and compared exactly with the expected text,
        // which includes the rounded fourth decimal.
        EXPECT_EQ(Query::scalar(db(), QStringLiteral("SELECT ValeurHT FROM IM_Biens WHERE Id_Bien = ?"), {id})
                      .value<Currency>(),
                  Currency::parse(QString::fromUtf8(c.read)))
            << c.stored;
    }
}

TEST_F(FolderSchemaTest, ComputedAmountsAreExactAndTheirZeroIsNull)
{
    lay();
    // In binary floating point, 0.3 minus 0.1 minus 0.2 is not zero. With these parts,
    // DotationComptable must come out as an exact zero, shown as NULL.
    insertAsset(1, QStringLiteral("B1"));
    // Parts whose sum is zero in decimal but not in binary floating point.
    run(QStringLiteral(
            "INSERT INTO IM_Annuités (Id_Annuité, Id_Bien, DébutEx, VNCDébutComptable, DotCptAcquisition, "
            "DotCptValRésid, DotCptProv, DotFiscAcquisition, DotFiscValRésid) VALUES (1, 1, ?, ?, ?, ?, ?, ?, ?)"),
        {day(2024, 1, 1), amount("0.3"), amount("0.3"), amount("0.1"), amount("0.2"), amount("0.2"), amount("0.1")});
    run(QStringLiteral("UPDATE IM_Biens SET ValeurHT = ?, MontantTVA = ? WHERE Id_Bien = 1"),
        {amount("0.1"), amount("0.2")});

    Query annuity(db(), QStringLiteral("SELECT DotationComptable, DotationFiscale, VNCFinComptable, AmortDérogatoire, "
                                       "SoldeAmortDérogatoire FROM IMV_Annuités WHERE Id_Annuité = 1"));
    annuity.exec();
    ASSERT_TRUE(annuity.next());
    // The value is printed on failure, so a tiny leftover from floating point is visible.
    EXPECT_TRUE(annuity.isNull(0)) << "DotationComptable: " << qPrintable(annuity.value(0).toString());
    EXPECT_EQ(annuity.value(1).value<Currency>(), Currency::parse(QStringLiteral("0.1")));
    EXPECT_EQ(annuity.value(2).value<Currency>(), Currency::parse(QStringLiteral("0.3")));
    EXPECT_EQ(annuity.value(3).value<Currency>(), Currency::parse(QStringLiteral("0.1")));
    EXPECT_EQ(annuity.value(4).value<Currency>(), Currency::parse(QStringLiteral("0.1")));
    annuity.finish();
    // The SQL IS NULL test sees the same NULL, so the zero is NULL in the view itself and not only
    // when read through Query.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IMV_Annuités WHERE DotationComptable IS NULL")).toInt(), 1);

    // ValeurTTC adds 0.1 and 0.2. It must be typed Currency and hold exactly 0.3, and the SQL
    // comparison with a bound 0.3 must match it as well.
    Query ttc(db(), QStringLiteral("SELECT ValeurTTC FROM IMV_ReportBiens WHERE Id_Bien = 1"));
    ttc.exec();
    ASSERT_TRUE(ttc.next());
    ASSERT_EQ(ttc.columnType(0), ColumnType::Currency);
    EXPECT_EQ(ttc.value(0).metaType(), QMetaType::fromType<Currency>());
    EXPECT_EQ(ttc.value(0).value<Currency>(), Currency::parse(QStringLiteral("0.3")));
    ttc.finish();
    // Compared in SQL, as a report filter would.
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM IMV_ReportBiens WHERE ValeurTTC = ?"), {amount("0.3")}).toInt(), 1);
}

TEST_F(FolderSchemaTest, ADayColumnHoldsADay)
{
    lay();
    // A time given for Début is cut to the day: 10:30:15.250 on 2024-01-01 is found by the bare
    // date and reads back as midnight.
    const QVariant morning = QVariant::fromValue(DateTime::encodeDateTime(2024, 1, 1, 10, 30, 15, 250));
    run(QStringLiteral("INSERT INTO IM_Exercices (Id_Exercice, Début, Fin) VALUES (1, ?, ?)"),
        {morning, day(2024, 12, 31)});
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IM_Exercices WHERE Début = ?"), {day(2024, 1, 1)}).toInt(),
              1);
    EXPECT_EQ(dateTimeToSqlText(scalar(QStringLiteral("SELECT Début FROM IM_Exercices")).value<DateTime>()),
              QStringLiteral("2024-01-01 00:00:00.000"));

    // The same through an update, and inside a transaction.
    db().beginTrans();
    // An update inside a transaction drops 23:59:59.999 in the same way, so the bare day still
    // finds the row.
    run(QStringLiteral("UPDATE IM_Exercices SET Fin = ? WHERE Id_Exercice = 1"),
        {QVariant::fromValue(DateTime::encodeDateTime(2024, 12, 31, 23, 59, 59, 999))});
    db().endTrans();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IM_Exercices WHERE Fin = ?"), {day(2024, 12, 31)}).toInt(),
              1);

    // A time stamp keeps its time, in one form whatever text a script wrote.
    insertAsset(1, QStringLiteral("B1"));
    // The text forms are those a script writes. DateModif keeps 08:15, while DateAcquisition holds
    // the bare day.
    run(QStringLiteral("UPDATE IM_Biens SET DateModif = '2024-03-05 08:15', DateAcquisition = '2024-03-05' "
                       "WHERE Id_Bien = 1"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IM_Biens WHERE DateModif = ? AND DateAcquisition = ?"),
                     {QVariant::fromValue(DateTime::encodeDateTime(2024, 3, 5, 8, 15, 0, 0)), day(2024, 3, 5)})
                  .toInt(),
              1);
}

// One refused value: the column, the value, the fault the DbError must report, and the exact
// message.
struct RefusedValue
{
    const char *column;
    QVariant value;
    ValueFault fault;
    const char *message;
};

TEST_F(FolderSchemaTest, ABadValueIsRefusedAlikeWithTheFieldNamed)
{
    lay();
    // The cases exceed the 20- and 80-character limits, use a comma decimal, exceed the 32-bit
    // integer range, put 40000 where the next test stores 32767, and give an impossible day.
    const RefusedValue cases[] = {
        {"Code", QString(5000, u'x'), ValueFault::TooLong,
         "La valeur du champ 'Code' est trop longue : 20 caractères au plus."},
        {"Intitulé", QString(81, u'é'), ValueFault::TooLong,
         "La valeur du champ 'Intitulé' est trop longue : 80 caractères au plus."},
        {"ValeurHT", QStringLiteral("abc"), ValueFault::NotANumber,
         "La valeur du champ 'ValeurHT' n'est pas un nombre."},
        {"ValeurHT", QStringLiteral("12,5"), ValueFault::NotANumber,
         "La valeur du champ 'ValeurHT' n'est pas un nombre."},
        {"Quantité", QStringLiteral("deux"), ValueFault::NotAnInteger,
         "La valeur du champ 'Quantité' n'est pas un nombre entier."},
        {"Quantité", qlonglong(3000000000), ValueFault::OutOfRange,
         "La valeur du champ 'Quantité' dépasse la capacité du champ."},
        {"Dérogatoire", 40000, ValueFault::OutOfRange,
         "La valeur du champ 'Dérogatoire' dépasse la capacité du champ."},
        {"DateAcquisition", QStringLiteral("hier"), ValueFault::NotADate,
         "La valeur du champ 'DateAcquisition' n'est pas une date valide."},
        {"DateAcquisition", QStringLiteral("2024-02-30"), ValueFault::NotADate,
         "La valeur du champ 'DateAcquisition' n'est pas une date valide."},
    };
    insertAsset(1, QStringLiteral("B1"));
    // The statement must throw. The catch then checks the fault, the message, the field and the
    // SQLSTATE code.
    const auto expectRefused = [&](const RefusedValue &c, const QString &sql, const QVariantList &values) {
        try {
            run(sql, values);
            ADD_FAILURE() << c.column << " accepted " << qPrintable(c.value.toString().left(20));
        } catch (const DbError &e) {
            EXPECT_EQ(e.valueFault(), c.fault) << c.column << ": " << e.what();
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message)) << c.column;
            EXPECT_EQ(e.field(), QString::fromUtf8(c.column));
            // PostgreSQL tells an impossible day (22008) from a text that is no date (22007).
            EXPECT_TRUE(e.code() == DbError::sqlStateOf(c.fault) ||
                        (c.fault == ValueFault::NotADate && e.code() == u"22008"))
                << qPrintable(e.code());
        }
    };
    const Dialect &dialect = db().dialect();
    const auto quoted = [&](const QString &column) {
        return dialect.quoteColumn(db(), QStringLiteral("IM_Biens"), column);
    };
    for (const RefusedValue &c : cases) {
        const QString column = QString::fromUtf8(c.column);
        // Statements as the provider writes them: names quoted as the catalogue spells them.
        const bool code = column == u"Code";
        expectRefused(
            c,
            QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, ?, ?)")
                .arg(dialect.quoteTable(db(), QStringLiteral("IM_Biens")), quoted(QStringLiteral("Id_Bien")),
                     quoted(QStringLiteral("Code")), quoted(code ? QStringLiteral("Intitulé") : column)),
            {2, code ? c.value : QVariant(QStringLiteral("B2")), code ? QVariant(QStringLiteral("x")) : c.value});
        // A valid Note is set first, so the error must still name the bad column and not the first
        // column in the statement.
        expectRefused(c, QStringLiteral("UPDATE IM_Biens SET Note = ?, %1 = ? WHERE Id_Bien = ?").arg(column),
                      {QStringLiteral("note"), c.value, 1});
        // Inside a save: the transaction fails and nothing is kept.
        db().beginTrans();
        run(QStringLiteral("UPDATE IM_Biens SET Note = 'changée' WHERE Id_Bien = 1"));
        // The named placeholders :Valeur and :Id take the values in the order they appear.
        expectRefused(c, QStringLiteral("UPDATE IM_Biens SET %1 = :Valeur WHERE Id_Bien = :Id").arg(column),
                      {c.value, 1});
        EXPECT_THROW(db().endTrans(), DbError);
    }
    // One row remains, with no Note and code B1, so no refused insert or update left anything
    // behind.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IM_Biens")).toInt(), 1);
    EXPECT_TRUE(scalar(QStringLiteral("SELECT Note FROM IM_Biens")).isNull());
    EXPECT_EQ(scalar(QStringLiteral("SELECT Code FROM IM_Biens")).toString(), QStringLiteral("B1"));
}

TEST_F(FolderSchemaTest, GoodValuesPassTheChecksUnchanged)
{
    lay();
    // Texts that the data files bring for numbers and dates, accents counted
    // as one character, the largest values of each column.
    run(QStringLiteral("INSERT INTO IM_Biens (Id_Bien, Code, Intitulé, Quantité, Dérogatoire, ValeurHT, MontantTVA, "
                       "DateAcquisition, DateModif) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {2147483647, QString(20, u'é'), QString(80, u'x'), QStringLiteral("-2147483648"), 32767,
         QStringLiteral(" 12.5 "), QStringLiteral("1e3"), QStringLiteral("2024-02-29 00:00:00.000"),
         QStringLiteral("2024-02-29 23:59:59.999")});
    Query q(db(),
            QStringLiteral("SELECT Code, Quantité, ValeurHT, MontantTVA, DateAcquisition, DateModif FROM IM_Biens"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(0), QString(20, u'é'));
    EXPECT_EQ(q.integer(1), -2147483648LL);
    EXPECT_EQ(q.currency(2), Currency::parse(QStringLiteral("12.5")));
    // The exponent text "1e3" is accepted as an amount.
    EXPECT_EQ(q.currency(3), Currency::fromUnits(1000));
    EXPECT_EQ(dateTimeToSqlText(q.dateTime(4)), QStringLiteral("2024-02-29 00:00:00.000"));
    EXPECT_EQ(dateTimeToSqlText(q.dateTime(5)), QStringLiteral("2024-02-29 23:59:59.999"));
    q.finish();
    // Rewriting Code with its own value runs the accented 20-character code through the checks
    // again, and the update must pass.
    run(QStringLiteral("UPDATE IM_Biens SET Note = 'ok', Code = Code WHERE Id_Bien = 2147483647"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Note FROM IM_Biens")).toString(), QStringLiteral("ok"));
}

// The lists open sorted on the code in French order from an index: walking
// it gives exactly the collation's order, both ways, accents and case
// included, whether the engine walks the index or sorts; and SQLite does walk
// it through the list's view.
TEST_F(FolderSchemaTest, TheCodeIndexKeepsTheFrenchOrder)
{
    lay();
    // lay fails only inside itself, so the test returns here if the schema could not be laid.
    if (HasFatalFailure())
        return;
    // The codes differ by accent, case, ligature, digits and a leading sign.
    const QStringList codes = {QStringLiteral("école"),  QStringLiteral("Ecole"), QStringLiteral("École"),
                               QStringLiteral("ecole2"), QStringLiteral("Zèbre"), QStringLiteral("zebre"),
                               QStringLiteral("a1"),     QStringLiteral("A1"),    QStringLiteral("b"),
                               QStringLiteral("côte"),   QStringLiteral("cote"),  QStringLiteral("coté"),
                               QStringLiteral("côté"),   QStringLiteral("Œuvre"), QStringLiteral("oeuvre2"),
                               QStringLiteral("10"),     QStringLiteral("9"),     QStringLiteral("-x")};
    for (int i = 0; i < codes.size(); ++i)
        insertAsset(i + 1, codes[i]);
    QStringList expected = codes;
    // The expected order comes from FrenchCollation itself. The next loop requires every pair to
    // be strictly ordered, because a tie would leave the order of two codes open.
    std::sort(expected.begin(), expected.end(),
              [](const QString &a, const QString &b) { return FrenchCollation::compare(a, b) < 0; });
    for (int i = 1; i < expected.size(); ++i)
        ASSERT_LT(FrenchCollation::compare(expected[i - 1], expected[i]), 0) << "two codes the collation ties";
    const Dialect &dialect = db().dialect();
    for (const bool descending : {false, true}) {
        SCOPED_TRACE(descending ? "descending" : "ascending");
        // The view is wrapped in a DETAILVIEW subquery and ordered through collateFrench and
        // orderDirection, which give each engine its own spelling.
        const QString sql = QStringLiteral("SELECT * FROM (SELECT * FROM IMV_ReportBiens) DETAILVIEW ORDER BY ") +
                            dialect.collateFrench(QStringLiteral("Code")) + dialect.orderDirection(descending);
        Query q(db(), sql);
        q.exec();
        QStringList read;
        while (q.next())
            read << q.value(QStringLiteral("Code")).toString();
        QStringList want = expected;
        if (descending)
            std::reverse(want.begin(), want.end());
        EXPECT_EQ(read, want);
        if (engine() == Engine::SQLite) {
            // Column 3 of EXPLAIN QUERY PLAN holds the detail text. The plan must use
            // IX_Biens_CodeFrench and contain no TEMP B-TREE, meaning SQLite did not sort
            // separately.
            Query plan(db(), QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
            plan.exec();
            QStringList steps;
            while (plan.next())
                steps << plan.text(3);
            EXPECT_TRUE(steps.join(u'\n').contains(QStringLiteral("USING INDEX IX_Biens_CodeFrench")))
                << steps.join(u'\n').toStdString();
            EXPECT_FALSE(steps.join(u'\n').contains(QStringLiteral("TEMP B-TREE"))) << steps.join(u'\n').toStdString();
        }
    }
}

} // namespace
