// Queries on both engines: bound values, exact types, names, French order.
#include "platform/core/Currency.h"
#include "platform/core/FrenchCollation.h"
#include "platform/db/DbError.h"
#include "platform/db/Dialect.h"
#include "platform/db/NameDictionary.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "tests/support/ThrowsWithMessage.h"
#include "tests/support/db/TestDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace rz;

namespace {

// Fixture for the engine under test: it creates one table, IM_Essais, with one column of each kind
// the tests read back. Those are an integer key, text, an exact amount, a float, a millisecond
// time stamp, a date, a small integer flag and binary data. Its helpers insert a labelled row
// through bound values and read the labels back in the engine's French order.
class QueryTest : public test::DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // If the base setup already failed fatally, there is no connection to use, so the table is
        // not created and gtest skips the test body.
        if (HasFatalFailure())
            return;
        // The binary column's type comes from the dialect because the engines spell it
        // differently. NUMERIC(13,4) holds nine integer digits and four decimals, and the amount
        // test pushes both limits. TIMESTAMP(3) keeps milliseconds.
        db().execute(QStringLiteral("CREATE TABLE IM_Essais (Id_Essai INTEGER NOT NULL PRIMARY KEY, "
                                    "Libellé VARCHAR(60), Montant NUMERIC(13,4), Taux DOUBLE PRECISION, "
                                    "DateModif TIMESTAMP(3), DateAcq DATE, Clos SMALLINT, Image %1)")
                         .arg(db().dialect().blobType()));
    }

    void insert(int id, const QString &label)
    {
        // Only the key and the label are set, so every other column stays NULL. Query::run binds
        // the list, in order, to the two question marks and runs the statement in one call.
        Query::run(db(), QStringLiteral("INSERT INTO IM_Essais (Id_Essai, Libellé) VALUES (?, ?)"), {id, label});
    }

    QStringList labelsInFrenchOrder()
    {
        // collateFrench wraps the column so that the engine does the sorting. The French-order
        // tests compare this list with an expected one, and nothing is sorted on the client.
        Query q(db(), QStringLiteral("SELECT Libellé FROM IM_Essais ORDER BY ")
                          + db().dialect().collateFrench(QStringLiteral("Libellé")));
        q.exec();
        QStringList out;
        // Reads every row; an empty table gives an empty list.
        while (q.next())
            out.append(q.text(0));
        return out;
    }
};

TEST_F(QueryTest, NamedParametersWithAccentsBindByName)
{
    Query insert(db(), QStringLiteral("INSERT INTO IM_Essais (Id_Essai, Libellé, Clos) VALUES (:Id_Essai, :Libellé, "
                                      ":Clôturé)"));
    // Three named markers, whose accented names are kept whole as parameter names.
    ASSERT_EQ(insert.paramCount(), 3);
    // Binding by name ignores the case of every letter, accented ones included: "libellé" finds
    // :Libellé and "CLÔTURÉ" finds :Clôturé. The binding order need not follow the order of the
    // markers.
    insert.bind(QStringLiteral("libellé"), QStringLiteral("Véhicule"));
    insert.bind(QStringLiteral("Id_Essai"), 1);
    insert.bind(QStringLiteral("CLÔTURÉ"), true);
    insert.exec();
    EXPECT_EQ(insert.rowsAffected(), 1);
    // Case is folded but accents are not, so "Libelle" names no marker and bind throws DbError,
    // even after the statement has run.
    EXPECT_THROW(insert.bind(QStringLiteral("Libelle"), 1), DbError);

    Query select(db(), QStringLiteral("SELECT Libellé, Clos FROM IM_Essais WHERE Id_Essai = :Id"));
    select.bind(QStringLiteral("Id"), 1);
    select.exec();
    ASSERT_TRUE(select.next());
    EXPECT_EQ(select.text(0), QStringLiteral("Véhicule"));
    // The bool bound to the SMALLINT column comes back as the integer 1 in a qlonglong, not as a
    // bool.
    EXPECT_EQ(select.value(1), QVariant(qlonglong(1))); // flags are 0/1
}

TEST_F(QueryTest, AValueWithQuotesAndSemicolonStaysAValue)
{
    // The value holds a closing quote and parenthesis, a semicolon, a second statement, a comment
    // marker, double quotes and both marker forms, ":y" and "?".
    const QString nasty = QStringLiteral("O'Brien'); DROP TABLE IM_Essais; -- \"x\" :y ?");
    insert(1, nasty);
    // Read back through a bound equality, the value must equal itself exactly. If its markers were
    // taken as parameters, or its text as SQL, the lookup would fail.
    EXPECT_EQ(Query::scalar(db(), QStringLiteral("SELECT Libellé FROM IM_Essais WHERE Libellé = ?"), {nasty}).toString(),
              nasty);
    // The DROP written inside the value must not have run.
    EXPECT_TRUE(db().dialect().tableExists(db(), QStringLiteral("IM_Essais")));
}

TEST_F(QueryTest, AmountsDatesBlobsAndNullsRoundTripExactly)
{
    // The six amounts are a plain value, the smallest negative tick, zero, and the largest and
    // smallest values NUMERIC(13,4) holds: 9999999999999 ticks, which is 999999999.9999. The last
    // is a sum of two amounts parsed from text written with a decimal comma.
    const Currency amounts[] = {Currency::fromTicks(1234567), Currency::fromTicks(-1), Currency::fromUnits(0),
                                Currency::fromTicks(9999999999999), Currency::fromTicks(-9999999999999),
                                Currency::parse(QStringLiteral("0,1")) + Currency::parse(QStringLiteral("0,2"))};
    // The last millisecond of a year, so all three decimals of TIMESTAMP(3) must survive.
    const DateTime stamp = DateTime::encodeDateTime(2023, 12, 31, 23, 59, 59, 999);
    const DateTime day = DateTime::encodeDate(1999, 1, 1);
    QByteArray bytes;
    // Every byte value from 0 to 255, NUL included, so no byte may act as a terminator or an
    // escape.
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));

    Query insert(db(), QStringLiteral("INSERT INTO IM_Essais (Id_Essai, Montant, Taux, DateModif, DateAcq, Image) "
                                      "VALUES (?, ?, ?, ?, ?, ?)"));
    int id = 0;
    for (const Currency &amount : amounts) {
        // bindAll replaces all six values by position, and the ids run from 1 to 6 as the loop
        // counts the amounts.
        insert.bindAll({++id, QVariant::fromValue(amount), 0.1, QVariant::fromValue(stamp), QVariant::fromValue(day),
                        bytes});
        // Each amount is run in turn through the one statement prepared before the loop.
        insert.exec(); // prepared once, executed again with new values
    }
    // A seventh row, id 7, with NULL in every other column; an invalid QVariant binds as NULL.
    insert.bindAll({++id, QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
    insert.exec();

    Query select(db(), QStringLiteral("SELECT Id_Essai, Montant, Taux, DateModif, DateAcq, Image FROM IM_Essais "
                                      "ORDER BY Id_Essai"));
    select.exec();
    // Column types follow the declared types, not the values, and the DATE column reads as
    // ColumnType::DateTime just as the time stamp does.
    ASSERT_EQ(select.columnCount(), 6);
    EXPECT_EQ(select.columnType(0), ColumnType::Integer);
    EXPECT_EQ(select.columnType(1), ColumnType::Currency);
    EXPECT_EQ(select.columnType(2), ColumnType::Float);
    EXPECT_EQ(select.columnType(3), ColumnType::DateTime);
    EXPECT_EQ(select.columnType(4), ColumnType::DateTime);
    EXPECT_EQ(select.columnType(5), ColumnType::Blob);
    for (const Currency &amount : amounts) {
        ASSERT_TRUE(select.next());
        const QVariant v = select.value(1);
        // The amount comes back as a Currency inside the QVariant, not as a double or a string, so
        // no rounding can slip in.
        ASSERT_EQ(v.metaType(), QMetaType::fromType<Currency>());
        EXPECT_EQ(v.value<Currency>(), amount) << qPrintable(amount.toString());
        EXPECT_DOUBLE_EQ(select.number(2), 0.1);
        // Compared as SQL text so that all three millisecond digits are checked.
        EXPECT_EQ(dateTimeToSqlText(select.dateTime(3)), QStringLiteral("2023-12-31 23:59:59.999"));
        EXPECT_EQ(select.value(4).value<DateTime>(), day);
        EXPECT_EQ(select.blob(5), bytes);
    }
    // The NULL row follows the six amount rows.
    ASSERT_TRUE(select.next());
    for (int c = 1; c < 6; ++c) {
        EXPECT_TRUE(select.isNull(c)) << c;
        // A NULL reads as an invalid QVariant, not as a default value of the column's type.
        EXPECT_FALSE(select.value(c).isValid()) << c;
    }
    // The typed getters give defaults on NULL: an empty Currency and a null DateTime.
    EXPECT_EQ(select.currency(1), Currency());
    EXPECT_TRUE(select.dateTime(3).isNull());
    // Exactly seven rows in all.
    EXPECT_FALSE(select.next());
}

// Read through a cursor, whatever its packets, a statement gives the rows,
// columns and values (types and NULLs included) that a plain run gives.
TEST_F(QueryTest, ACursorReadsWhatARunReads)
{
    // Three bytes, including NUL and 0xff, given with an explicit length so that the NUL is kept.
    QByteArray bytes("\x00\x01\xff", 3);
    Query insert(db(), QStringLiteral("INSERT INTO IM_Essais (Id_Essai, Libellé, Montant, Taux, DateModif, DateAcq, "
                                      "Clos, Image) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    for (int id = 1; id <= 9; ++id) {
        // Rows 4 and 8 have NULL in every column but the key, so NULLs fall in the middle of the
        // cursor's packets.
        const bool null = id % 4 == 0;
        // Each column varies with the id. Id 9 gives −12345678901 × 9 + 1 = −111111110108 ticks.
        // id / 3.0 gives repeating fractions such as 1/3, and the stamp falls on a leap day with
        // id milliseconds. The date years run from 1901 to 1909, and Clos alternates between 1 and
        // 0.
        insert.bindAll({id, null ? QVariant() : QVariant(QStringLiteral("Bien n° %1").arg(id)),
                        null ? QVariant() : QVariant::fromValue(Currency::fromTicks(-12345678901LL * id + 1)),
                        null ? QVariant() : QVariant(id / 3.0),
                        null ? QVariant() : QVariant::fromValue(DateTime::encodeDateTime(2024, 2, 29, 23, 59, 59, id)),
                        null ? QVariant() : QVariant::fromValue(DateTime::encodeDate(1900 + id, 1, 1)),
                        null ? QVariant() : QVariant(id % 2), null ? QVariant() : QVariant(bytes)});
        insert.exec();
    }
    const QString sql = QStringLiteral("SELECT * FROM IM_Essais WHERE Id_Essai > ? ORDER BY Id_Essai DESC");
    // Reads the statement once, with a cursor of the given packet size or, for nullopt, with a
    // plain exec. The first entry describes the columns (name, type and memo flag). Each later
    // entry holds, for every column, the value, its meta type id, its null flag and its text, so
    // any difference in typing or NULL handling shows up.
    const auto read = [&](std::optional<int> packet) {
        Query q(db(), sql);
        // The single marker gets 1, which leaves ids 9 down to 2.
        q.bindAll({1});
        if (packet)
            q.execCursor(*packet);
        else
            q.exec();
        QList<QVariantList> rows;
        QVariantList columns;
        for (int c = 0; c < q.columnCount(); ++c)
            columns << q.columnName(c) << int(q.columnType(c)) << q.columnIsMemo(c);
        rows << columns;
        while (q.next()) {
            QVariantList row;
            for (int c = 0; c < q.columnCount(); ++c)
                row << q.value(c) << q.value(c).metaType().id() << q.isNull(c) << q.text(c);
            rows << row;
        }
        return rows;
    };
    const QList<QVariantList> plain = read(std::nullopt);
    // Ids 2 to 9 pass the filter, giving 8 rows after the column entry.
    ASSERT_EQ(plain.size(), 9); // the columns, then 8 rows
    // Packet sizes below, equal to and above the eight rows, and 0. Each cursor read must equal
    // the plain read, entry for entry.
    for (const int packet : {1, 3, 8, 9, 0}) {
        SCOPED_TRACE(packet);
        EXPECT_EQ(read(packet), plain);
    }
}

// SQLite stores any value in any column: whatever a column of each type
// holds, the value read is the driver's value converted as fromDriverValue()
// converts it, of the same type.
TEST_F(QueryTest, EveryStoredValueReadsAsItsConversion)
{
    if (engine() != Engine::SQLite)
        GTEST_SKIP() << "PostgreSQL checks each value against its column's type";
    db().execute(QStringLiteral("CREATE TABLE IM_Melanges (Id INTEGER, Entier INTEGER, Reel DOUBLE PRECISION, "
                                "Montant NUMERIC(13,4), Quand TIMESTAMP(3), Texte VARCHAR(20), Image BLOB)"));
    // NULL, an integer, floats with and without a fraction, a float with many digits, an inexact
    // sum, plain and numeric-looking text, time-stamp text, empty text and bytes holding a NUL.
    const QVariant stored[] = {QVariant(),
                               QVariant(qlonglong(12)),
                               QVariant(-12.5),
                               QVariant(12.0),
                               QVariant(123456789.0123),
                               QVariant(0.1 + 0.2),
                               QVariant(QStringLiteral("abc")),
                               QVariant(QStringLiteral("12.25")),
                               QVariant(QStringLiteral("2024-02-29 23:59:59.999")),
                               QVariant(QStringLiteral("")),
                               QVariant(QByteArray("\x00\x01", 2))};
    Query insert(db(), QStringLiteral("INSERT INTO IM_Melanges VALUES (?, ?, ?, ?, ?, ?, ?)"));
    int id = 0;
    for (const QVariant &v : stored) {
        // The same value goes into all six typed columns, so each column type meets each kind of
        // value; the ids run from 1 to 11.
        insert.bindAll({++id, v, v, v, v, v, v});
        insert.exec();
    }
    Query select(db(), QStringLiteral("SELECT * FROM IM_Melanges ORDER BY Id"));
    select.exec();
    int rows = 0;
    while (select.next()) {
        ++rows;
        for (int c = 1; c < select.columnCount(); ++c) {
            SCOPED_TRACE(QStringLiteral("ligne %1, colonne %2").arg(rows).arg(c).toStdString());
            // The expected value is built from the raw value the driver returned and the column's
            // declared type. So value() must apply exactly this conversion, whatever SQLite
            // stored.
            const QVariant expected = fromDriverValue(select.storedValue(c), select.columnType(c));
            const QVariant read = select.value(c);
            // The meta type is checked on its own, so a value of another type that still compares
            // equal fails.
            EXPECT_EQ(read.metaType(), expected.metaType());
            EXPECT_EQ(read, expected);
        }
    }
    // All 11 stored rows are read back.
    EXPECT_EQ(rows, int(std::size(stored)));
}

TEST_F(QueryTest, DatesKeepTheirWallClockWhateverTheTimeZone)
{
    // A summer time and the hour that a spring change of time skips in
    // Europe: stored dates are wall-clock values, never shifted.
    const DateTime stamps[] = {DateTime::encodeDateTime(2024, 7, 14, 12, 34, 56, 789),
                               DateTime::encodeDateTime(2024, 3, 31, 2, 30, 0, 1),
                               DateTime::encodeDateTime(1899, 12, 30, 0, 0, 0, 0),
                               DateTime::encodeDateTime(1850, 6, 1, 18, 0, 0, 500)};
    // The four stamps get ids 1 to 4 and are read back in that order.
    Query insert(db(), QStringLiteral("INSERT INTO IM_Essais (Id_Essai, DateModif) VALUES (?, ?)"));
    int id = 0;
    for (const DateTime &stamp : stamps) {
        insert.bindAll({++id, QVariant::fromValue(stamp)});
        insert.exec();
    }
    Query select(db(), QStringLiteral("SELECT DateModif FROM IM_Essais ORDER BY Id_Essai"));
    select.exec();
    for (const DateTime &stamp : stamps) {
        ASSERT_TRUE(select.next());
        // Compared as SQL text, so a shift by any hour or millisecond shows.
        EXPECT_EQ(dateTimeToSqlText(select.dateTime(0)), dateTimeToSqlText(stamp));
    }
}

TEST_F(QueryTest, ColumnNamesComeBackInTheSystemsSpelling)
{
    // Registering the spellings lets the query map whatever case the SQL used back to these names.
    db().names().add(QStringList{QStringLiteral("IM_Essais"), QStringLiteral("Id_Essai"), QStringLiteral("Libellé"),
                                 QStringLiteral("DateModif")});
    insert(1, QStringLiteral("A"));
    // Both engines ignore the case of ASCII letters only in unquoted names:
    // an accented letter keeps its case in SQL text.
    Query q(db(), QStringLiteral("SELECT id_essai, LIBELLé, DateModif AS datemodif FROM im_essais"));
    q.exec();
    // The lowercase name, the mixed-case name and the alias all come back in the registered
    // spelling.
    EXPECT_EQ(q.columnName(0), QStringLiteral("Id_Essai"));
    EXPECT_EQ(q.columnName(1), QStringLiteral("Libellé"));
    EXPECT_EQ(q.columnName(2), QStringLiteral("DateModif"));
    // columnIndex matches whatever the case, accented letters included, and gives −1 for an
    // unknown name.
    EXPECT_EQ(q.columnIndex(QStringLiteral("libellé")), 1);
    EXPECT_EQ(q.columnIndex(QStringLiteral("Inconnu")), -1);
    ASSERT_TRUE(q.next());
    // Reading by name ignores case too, accented capitals included.
    EXPECT_EQ(q.value(QStringLiteral("LIBELLÉ")).toString(), QStringLiteral("A"));

    db().execute(QStringLiteral("CREATE VIEW IMV_Essais AS SELECT Id_Essai, Libellé FROM IM_Essais"));
    // The view is registered in the dictionary just as the table is.
    db().names().add(QStringLiteral("IMV_Essais"));
    // tables() lists tables only; the view shows up in views() alone.
    EXPECT_TRUE(db().dialect().tables(db()).contains(QStringLiteral("IM_Essais")));
    EXPECT_FALSE(db().dialect().tables(db()).contains(QStringLiteral("IMV_Essais")));
    EXPECT_EQ(db().dialect().views(db()), QStringList{QStringLiteral("IMV_Essais")});
    // columns() finds the table from a lowercase name and returns the registered spelling.
    EXPECT_TRUE(db().dialect().columns(db(), QStringLiteral("im_essais")).contains(QStringLiteral("Libellé")));
}

TEST_F(QueryTest, FrenchOrderAndCaseInsensitiveEquality)
{
    int id = 0;
    // Two labels differ only by accent and case, and two by their letters.
    for (const char *label : {"zèbre", "Zoo", "école", "Ecole"})
        insert(++id, QString::fromUtf8(label));
    // The letters decide first: "zèbre" comes before "Zoo" because e comes before o. Between
    // "Ecole" and "école", the form without the accent comes first.
    EXPECT_EQ(labelsInFrenchOrder(),
              (QStringList{QStringLiteral("Ecole"), QStringLiteral("école"), QStringLiteral("zèbre"),
                           QStringLiteral("Zoo")}));

    const QString sql = QStringLiteral("SELECT COUNT(*) FROM IM_Essais WHERE ")
                        + db().dialect().equalsIgnoreCase(QStringLiteral("Libellé"), QStringLiteral("?"));
    // Case is ignored but the accent is not: "ÉCOLE" matches "école" and not "Ecole", so the count
    // is 1, and "ZÈBRE" likewise finds only "zèbre".
    EXPECT_EQ(Query::scalar(db(), sql, {QStringLiteral("ÉCOLE")}).toInt(), 1);
    EXPECT_EQ(Query::scalar(db(), sql, {QStringLiteral("ZÈBRE")}).toInt(), 1);
}

// Sorted by the engine, texts of every kind (accents, ligatures, case,
// characters beyond the basic plane, texts longer than a short buffer) come
// in the order the program sorts them in.
TEST_F(QueryTest, TheEnginesFrenchOrderIsTheProgramsOrder)
{
    const QString longText = QStringLiteral("€").repeated(50); // 150 bytes in UTF-8
    // Two long labels that are equal up to their last character, so their order is settled only
    // past the first 150 bytes.
    QStringList labels{longText + QStringLiteral("b"), longText + QStringLiteral("a")};
    // Accents on different letters, ligatures against their spelled-out forms, case pairs, digits,
    // a space against none, a character beyond the basic plane, ß against ss, and empty text.
    for (const char *label :
         {"côte",    "coté",   "côté",    "cote",   "Œuvre", "oeuvre", "œuvres", "Zoo",
          "zèbre",   "école",  "Ecole",   "10 ans", "9 ans", "a b",    "ab",     "\xf0\x9f\x9a\x97 voiture",
          "voiture", "Straße", "strasse", "Ärger",  "ange",  ""})
        labels << QString::fromUtf8(label);
    int id = 0;
    for (const QString &label : labels)
        insert(++id, label);
    QStringList expected = labels;
    // The expected order is the program's own French comparison applied to the same labels.
    std::sort(expected.begin(), expected.end(),
              [](const QString &a, const QString &b) { return FrenchCollation::compare(a, b) < 0; });
    EXPECT_EQ(labelsInFrenchOrder(), expected);
}

// The list filters "Contient" and "Commence par": case ignored for every
// letter, accents kept as typed, the typed text matched literally.
TEST_F(QueryTest, ContainsAndStartsWithIgnoreCaseOnBothEngines)
{
    int id = 0;
    // Labels with accents in both cases, the LIKE wildcards % and _, a backslash, a ligature and
    // ß.
    for (const char *label : {"Élément chauffant", "élément", "ELEMENT", "Taux 100% _net_", "C:\\Dossier",
                              "Œuvre d'art", "Straße", "Ordinateur"})
        insert(++id, QString::fromUtf8(label));
    // One filter: the typed text, whether it must start the label, and the labels it should find,
    // in French order.
    struct Case
    {
        const char *typed;
        bool startsWith;
        QStringList found;
    };
    // "%" and "_" typed at the start find nothing, so they are matched as characters rather than
    // as wildcards. "STRASSE" finds nothing because ß is not folded to ss, while "straße" finds
    // "Straße".
    const Case cases[] = {
        {"ÉLÉ", false, {QStringLiteral("élément"), QStringLiteral("Élément chauffant")}},
        {"ele", false, {QStringLiteral("ELEMENT")}}, // "é" is not "e"
        {"MENT", true, {}},
        {"élé", true, {QStringLiteral("élément"), QStringLiteral("Élément chauffant")}},
        {"100%", false, {QStringLiteral("Taux 100% _net_")}},
        {"%", true, {}},
        {"_net_", false, {QStringLiteral("Taux 100% _net_")}},
        {"_", true, {}},
        {"c:\\dos", true, {QStringLiteral("C:\\Dossier")}},
        {"œUVRE D'", true, {QStringLiteral("Œuvre d'art")}},
        {"STRASSE", false, {}},
        {"straße", false, {QStringLiteral("Straße")}},
        {"", false, {}}, // every row: checked below
    };
    const Dialect &d = db().dialect();
    // The pattern goes in through one named marker. likeIgnoreCase builds the case-insensitive
    // match, and the French order fixes the order of each expected list.
    const QString sql = QStringLiteral("SELECT Libellé FROM IM_Essais WHERE ")
                        + d.likeIgnoreCase(QStringLiteral("Libellé"), QStringLiteral(":Motif"))
                        + QStringLiteral(" ORDER BY ") + d.collateFrench(QStringLiteral("Libellé"));
    for (const Case &c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        Query q(db(), sql);
        // startsWithPattern and containsPattern turn the typed text into a pattern; the cases
        // above need them to escape %, _ and the backslash.
        q.bind(QStringLiteral("Motif"),
               c.startsWith ? Dialect::startsWithPattern(typed) : Dialect::containsPattern(typed));
        q.exec();
        QStringList found;
        while (q.next())
            found.append(q.text(0));
        if (typed.isEmpty()) {
            // An empty pattern matches every row: the 8 counted by id.
            EXPECT_EQ(found.size(), id);
        } else {
            EXPECT_EQ(found, c.found) << c.typed;
        }
    }
}

// A filter stored as text (a layout's) holds its values as literals: each
// selects the row it names on both engines, whatever its quotes or type.
TEST_F(QueryTest, LiteralsSelectTheValueTheyWrite)
{
    // Row 1 gets, through bound values, a label with two apostrophes and a ligature, an amount
    // with four decimals, a float, a millisecond time stamp and a date, with Clos 1.
    Query::run(db(),
               QStringLiteral("INSERT INTO IM_Essais (Id_Essai, Libellé, Montant, Taux, DateModif, DateAcq, Clos) "
                              "VALUES (1, ?, ?, ?, ?, ?, 1)"),
               {QStringLiteral("L'atelier d'Œ"), QVariant::fromValue(Currency::parse(QStringLiteral("12.3456"))), 0.5,
                QVariant::fromValue(DateTime::encodeDateTime(2024, 2, 29, 13, 45, 10, 123)),
                QVariant::fromValue(DateTime::encodeDate(2024, 2, 29))});
    // Row 2 differs in every compared column, so a literal that matched any value would count 2.
    Query::run(db(), QStringLiteral("INSERT INTO IM_Essais (Id_Essai, Libellé, Clos) VALUES (2, 'x', 0)"));
    const Dialect &d = db().dialect();
    struct Case
    {
        const char *column;
        QVariant value;
    };
    const Case cases[] = {
        {"Libellé", QStringLiteral("L'atelier d'Œ")},
        {"Montant", QVariant::fromValue(Currency::parse(QStringLiteral("12.3456")))},
        {"Taux", 0.5},
        {"DateModif", QVariant::fromValue(DateTime::encodeDateTime(2024, 2, 29, 13, 45, 10, 123))},
        {"DateAcq", QVariant::fromValue(DateTime::encodeDate(2024, 2, 29))},
        {"Clos", true},
        {"Id_Essai", 1},
    };
    for (const Case &c : cases) {
        // The dialect writes the value into the SQL text instead of binding it, and each condition
        // must select row 1 alone. For example, true must compare equal to the stored 1.
        const QString condition = QStringLiteral("%1 = %2").arg(QString::fromUtf8(c.column), d.literal(c.value));
        EXPECT_EQ(Query::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM IM_Essais WHERE ") + condition).toInt(), 1)
            << condition.toStdString();
    }
    EXPECT_EQ(d.literal(QVariant()), QStringLiteral("NULL"));
    // A quote is doubled inside the single quotes.
    EXPECT_EQ(d.literal(QStringLiteral("a'b")), QStringLiteral("'a''b'"));
}

TEST_F(QueryTest, CatalogueListsComeInOneOrderOnBothEngines)
{
    // IM_Essais, made in SetUp, is registered alongside the new tables so that all eight names are
    // listed.
    db().names().add(QStringLiteral("IM_Essais"));
    for (const char *name :
         {"IMV_Zèbre", "IM_Zèbre", "IMkv_Exercices", "IM_Annuités", "IMV_Annuités", "IM_Écoles", "IM_Ecole"}) {
        // Each table is created from its name unquoted.
        db().execute(QStringLiteral("CREATE TABLE %1 (Id INTEGER)").arg(QString::fromUtf8(name)));
        db().names().add(QString::fromUtf8(name));
    }
    // One expected order for both engines: accented and unaccented names interleave, as in
    // IM_Ecole and IM_Écoles, and IMkv_Exercices falls between the IM_ and IMV_ names.
    EXPECT_EQ(db().dialect().tables(db()),
              (QStringList{QStringLiteral("IM_Annuités"), QStringLiteral("IM_Ecole"), QStringLiteral("IM_Écoles"),
                           QStringLiteral("IM_Essais"), QStringLiteral("IM_Zèbre"), QStringLiteral("IMkv_Exercices"),
                           QStringLiteral("IMV_Annuités"), QStringLiteral("IMV_Zèbre")}));
}

TEST_F(QueryTest, ServerErrorsKeepTheirCodeAndMessage)
{
    // Row 1 now exists, so the second insert with id 1 breaks the primary key.
    insert(1, QStringLiteral("A"));
    // The message is the server's own text: only its presence is ours to check.
    ASSERT_TRUE(test::throwsAs<DbError>([&] { insert(1, QStringLiteral("B")); },
                                        [this](const DbError &e) {
                                            // Every engine must give some code and some message.
                                            EXPECT_FALSE(e.code().isEmpty());
                                            EXPECT_FALSE(e.message().isEmpty());
                                            if (engine() == Engine::PostgreSQL) {
                                                // 23505 is PostgreSQL's SQLSTATE for a unique
                                                // violation.
                                                EXPECT_EQ(e.code(), QStringLiteral("23505"));
                                            }
                                            // The error carries the statement that failed.
                                            EXPECT_TRUE(
                                                e.statement().startsWith(QStringLiteral("INSERT INTO IM_Essais")));
                                        }))
        << "duplicate key accepted";
    // A missing table also raises DbError.
    EXPECT_THROW(Query::run(db(), QStringLiteral("SELECT * FROM TableAbsente")), DbError);
}

TEST_F(QueryTest, DialectDateParts)
{
    // A leap day, and a time stamp one millisecond past eight in November.
    Query::run(db(), QStringLiteral("INSERT INTO IM_Essais (Id_Essai, DateAcq, DateModif) VALUES (1, ?, ?)"),
               {QVariant::fromValue(DateTime::encodeDate(2024, 2, 29)),
                QVariant::fromValue(DateTime::encodeDateTime(2025, 11, 3, 8, 0, 0, 1))});
    const Dialect &d = db().dialect();
    Query q(db(), QStringLiteral("SELECT %1, %2, %3, %4 FROM IM_Essais")
                      .arg(d.datePart(Dialect::DatePart::Year, QStringLiteral("DateAcq")),
                           d.datePart(Dialect::DatePart::Month, QStringLiteral("DateAcq")),
                           d.datePart(Dialect::DatePart::Day, QStringLiteral("DateAcq")),
                           d.datePart(Dialect::DatePart::Month, QStringLiteral("DateModif"))));
    q.exec();
    ASSERT_TRUE(q.next());
    // The year, month and day of the date, then the month of the time stamp.
    EXPECT_EQ(q.integer(0), 2024);
    EXPECT_EQ(q.integer(1), 2);
    EXPECT_EQ(q.integer(2), 29);
    EXPECT_EQ(q.integer(3), 11);
}

TEST_F(QueryTest, DialectIsoWeeksOnBothEngines)
{
    // Week 1 holds the year's first Thursday; a week runs Monday to Sunday.
    const struct
    {
        int year, month, day, week;
    } cases[] = {
        {2024, 1, 1, 1},    // a Monday opening the year
        {2023, 1, 1, 52},   // a Sunday still in the last week of 2022
        {2020, 12, 31, 53}, // a Thursday of a 53-week year
        {2021, 1, 3, 53},   // the Sunday after it
        {2024, 12, 30, 1},  // a Monday already in the first week of 2025
        {2025, 6, 15, 24},
    };
    // Each date goes in both as a date and as a time stamp at 23:59, so the time of day must not
    // move the week.
    int id = 0;
    for (const auto &c : cases)
        Query::run(db(), QStringLiteral("INSERT INTO IM_Essais (Id_Essai, DateAcq, DateModif) VALUES (?, ?, ?)"),
                   {++id, QVariant::fromValue(DateTime::encodeDate(c.year, c.month, c.day)),
                    QVariant::fromValue(DateTime::encodeDateTime(c.year, c.month, c.day, 23, 59, 0, 0))});
    // Row 7 has no dates, and the week of a NULL must be NULL.
    Query::run(db(), QStringLiteral("INSERT INTO IM_Essais (Id_Essai) VALUES (?)"), {++id});
    const Dialect &d = db().dialect();
    Query q(db(), QStringLiteral("SELECT %1, %2 FROM IM_Essais ORDER BY Id_Essai")
                      .arg(d.datePart(Dialect::DatePart::Week, QStringLiteral("DateAcq")),
                           d.datePart(Dialect::DatePart::Week, QStringLiteral("DateModif"))));
    q.exec();
    for (const auto &c : cases) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.integer(0), c.week) << c.year << '-' << c.month << '-' << c.day;
        EXPECT_EQ(q.integer(1), c.week) << c.year << '-' << c.month << '-' << c.day << " (time stamp)";
    }
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(q.isNull(0));
}

TEST_F(QueryTest, DialectSubstringAndFloorDivision)
{
    // Row 1 has Clos −15 and 12345670 ticks, which the comments below read as 1234.567.
    Query::run(db(), QStringLiteral("INSERT INTO IM_Essais (Id_Essai, Libellé, Montant, Clos) VALUES (?, ?, ?, ?)"),
               {1, QStringLiteral("Éléphant d'Asie"), QVariant::fromValue(Currency::fromTicks(12345670)), -15});
    // Row 2 has Clos 120 and −5000 ticks, which is −0.5.
    Query::run(db(), QStringLiteral("INSERT INTO IM_Essais (Id_Essai, Libellé, Montant, Clos) VALUES (?, ?, ?, ?)"),
               {2, QStringLiteral("ab"), QVariant::fromValue(Currency::fromTicks(-5000)), 120});
    // Row 3 holds only its key, so every expression on it must give NULL.
    Query::run(db(), QStringLiteral("INSERT INTO IM_Essais (Id_Essai) VALUES (?)"), {3});
    const Dialect &d = db().dialect();
    // substring(…, 1, 3) counts characters, not bytes: it gives "Élé" even though É takes two
    // bytes in UTF-8.
    Query q(db(),
            QStringLiteral("SELECT %1, %2, %3, %4, %5 FROM IM_Essais ORDER BY Id_Essai")
                .arg(d.substring(QStringLiteral("Libellé"), 1, 3), d.floorDivision(QStringLiteral("Clos"), 10),
                     d.floorDivision(QStringLiteral("Montant"), 100), d.floorDivision(QStringLiteral("Montant"), 1),
                     d.substring(QStringLiteral("Libellé"), 2, 64)));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(0), QStringLiteral("Élé"));
    EXPECT_EQ(q.integer(1), -2); // -15 / 10, rounded down
    EXPECT_EQ(q.integer(2), 12); // 1234.567 / 100
    // Division by 1 floors the amount: 1234.567 gives 1234.
    EXPECT_EQ(q.integer(3), 1234);
    // Starting at 2 with a length of 64, past the text's end, gives the rest of the text.
    EXPECT_EQ(q.text(4), QStringLiteral("léphant d'Asie"));
    ASSERT_TRUE(q.next());
    // "ab", shorter than three characters, comes back whole.
    EXPECT_EQ(q.text(0), QStringLiteral("ab"));
    // 120 / 10 is 12 exactly.
    EXPECT_EQ(q.integer(1), 12);
    EXPECT_EQ(q.integer(2), -1); // -0.5 / 100
    // −0.5 floored is −1, not 0: the result rounds down, not toward zero.
    EXPECT_EQ(q.integer(3), -1);
    ASSERT_TRUE(q.next());
    for (int column = 0; column < 5; ++column)
        EXPECT_TRUE(q.isNull(column)) << column;
}

TEST_F(QueryTest, DialectQuotesTheColumnsAQueryReturns)
{
    insert(1, QStringLiteral("A"));
    const Dialect &d = db().dialect();
    // WHERE 1 = 0 gives no rows, but the result still describes its columns, and quoteResultColumn
    // reads those.
    Query columns(db(), QStringLiteral("SELECT * FROM (SELECT Id_Essai, Libellé FROM IM_Essais) V WHERE 1 = 0"));
    columns.exec();
    // The name is looked up among the result's columns whatever its case, and the quoted form then
    // selects that column from the table.
    const QString label = d.quoteResultColumn(columns, QStringLiteral("LIBELLÉ"));
    EXPECT_EQ(Query::scalar(db(), QStringLiteral("SELECT %1 FROM IM_Essais").arg(label)).toString(),
              QStringLiteral("A"));
    // A table column that the result does not return is refused, as is text that would close the
    // quotes and add SQL.
    EXPECT_THROW(d.quoteResultColumn(columns, QStringLiteral("Montant")), DbError);
    EXPECT_THROW(d.quoteResultColumn(columns, QStringLiteral("Libellé\" FROM IM_Essais --")), DbError);
}

TEST_F(QueryTest, DialectQuotesOnlyNamesTheCatalogueKnows)
{
    const Dialect &d = db().dialect();
    // columnExists ignores the case of both names, accents included, and gives false for an
    // unknown column or table.
    EXPECT_TRUE(d.columnExists(db(), QStringLiteral("IM_ESSAIS"), QStringLiteral("libellé")));
    EXPECT_FALSE(d.columnExists(db(), QStringLiteral("IM_Essais"), QStringLiteral("Absente")));
    EXPECT_FALSE(d.columnExists(db(), QStringLiteral("Absente"), QStringLiteral("Libellé")));

    // Quoting looks the name up in the catalogue and returns it between double quotes.
    const QString table = d.quoteTable(db(), QStringLiteral("im_essais"));
    const QString column = d.quoteColumn(db(), QStringLiteral("IM_Essais"), QStringLiteral("LIBELLÉ"));
    EXPECT_TRUE(table.startsWith(u'"') && table.endsWith(u'"'));
    insert(1, QStringLiteral("A"));
    EXPECT_EQ(Query::scalar(db(), QStringLiteral("SELECT %1 FROM %2").arg(column, table)).toString(),
              QStringLiteral("A"));

    // A name that the catalogue does not hold is refused rather than quoted.
    EXPECT_THROW(d.quoteTable(db(), QStringLiteral("IM_Essais; DROP TABLE IM_Essais")), DbError);
    EXPECT_THROW(d.quoteColumn(db(), QStringLiteral("IM_Essais"), QStringLiteral("x\" FROM y --")), DbError);

    // Several columns at once: the same quoting, and one unknown name refuses all.
    EXPECT_EQ(
        d.quoteColumns(db(), QStringLiteral("IM_ESSAIS"), {QStringLiteral("LIBELLÉ"), QStringLiteral("id_essai")}),
        (QStringList{column, d.quoteColumn(db(), QStringLiteral("IM_Essais"), QStringLiteral("Id_Essai"))}));
    // One bad name makes the whole list throw.
    EXPECT_THROW(
        d.quoteColumns(db(), QStringLiteral("IM_Essais"), {QStringLiteral("Libellé"), QStringLiteral("x\" --")}),
        DbError);
    // An unknown table refuses even known column names.
    EXPECT_THROW(d.quoteColumns(db(), QStringLiteral("Absente"), {QStringLiteral("Libellé")}), DbError);
}

TEST_F(QueryTest, RowLockClauseRunsInATransaction)
{
    insert(1, QStringLiteral("A"));
    // The clause is appended after the WHERE and run inside an open transaction; the engine must
    // accept it and return the row.
    db().beginTrans();
    Query q(db(), QStringLiteral("SELECT Libellé FROM IM_Essais WHERE Id_Essai = ?") + db().dialect().forUpdateClause());
    // Binds by position; 0 is the first marker.
    q.bind(0, 1);
    q.exec();
    ASSERT_TRUE(q.next());
    q.finish();
    db().endTrans();
}

TEST_F(QueryTest, StatementsArePreparedAgainAfterAReconnection)
{
    Query q(db(), QStringLiteral("INSERT INTO IM_Essais (Id_Essai, Libellé) VALUES (?, ?)"));
    q.bindAll({1, QStringLiteral("A")});
    q.exec();
    // Closing leaves q holding a statement prepared on the old connection, and running it then
    // throws.
    db().close();
    EXPECT_THROW(q.exec(), DbError);
    db().open();
    // After reopening, the same Query runs with new values, so it must prepare itself again on the
    // new connection.
    q.bindAll({2, QStringLiteral("B")});
    q.exec();
    // Both inserts are kept: the count is 2.
    EXPECT_EQ(Query::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM IM_Essais")).toInt(), 2);
}

} // namespace

// A batch of runs: every run written, or, at the first run refused, the runs
// before it counted, that run's error raised and nothing kept.
class QueryBatchTest : public QueryTest
{
protected:
    // Four markers, for the key, label, amount and time stamp. The function-local static gives
    // each test the same text to compare error statements with.
    static const QString &insertSql()
    {
        static const QString sql = QStringLiteral("INSERT INTO IM_Essais (Id_Essai, Libellé, Montant, DateModif) "
                                                  "VALUES (?, ?, ?, ?)");
        return sql;
    }

    // Run i gets id i + 1, a label, i × 12345 − 5000 ticks (run 0 gives −5000, run 1 gives 7345),
    // January day 1 + i % 28, kept between 1 and 28, and i % 1000 milliseconds, kept below 1000.
    static QList<QVariantList> rows(int count)
    {
        QList<QVariantList> out;
        for (int i = 0; i < count; ++i)
            out.append({i + 1, QStringLiteral("Bien n° %1").arg(i + 1),
                        QVariant::fromValue(Currency::fromTicks(qint64(i) * 12345 - 5000)),
                        QVariant::fromValue(DateTime::encodeDateTime(2024, 1, 1 + i % 28, 8, 30, 0, i % 1000))});
        return out;
    }

    qint64 rowCount() { return Query::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM IM_Essais")).toLongLong(); }
};

TEST_F(QueryBatchTest, EveryRunIsWrittenWithItsValues)
{
    // More runs than one round trip carries on PostgreSQL.
    const QList<QVariantList> runs = rows(600);
    Query insert(db(), insertSql());
    QList<int> affected;
    // execBatch runs the prepared statement once per run and fills affected with one row count per
    // run.
    insert.execBatch(runs, affected);
    ASSERT_EQ(affected.size(), runs.size());
    EXPECT_TRUE(std::all_of(affected.begin(), affected.end(), [](int rows) { return rows == 1; }));
    // rowsAffected reports the last run alone.
    EXPECT_EQ(insert.rowsAffected(), 1);

    Query read(db(), QStringLiteral("SELECT Id_Essai, Libellé, Montant, DateModif FROM IM_Essais ORDER BY Id_Essai"));
    read.exec();
    int i = 0;
    while (read.next()) {
        // Guards the index before runs[i] is read.
        ASSERT_LT(i, runs.size());
        EXPECT_EQ(read.integer(0), runs[i][0].toInt());
        EXPECT_EQ(read.text(1), runs[i][1].toString());
        EXPECT_EQ(read.currency(2), runs[i][2].value<Currency>());
        EXPECT_EQ(read.dateTime(3), runs[i][3].value<DateTime>());
        ++i;
    }
    EXPECT_EQ(i, runs.size());

    // An update batch counts the rows of each run.
    Query update(db(), QStringLiteral("UPDATE IM_Essais SET Libellé = ? WHERE Id_Essai <= ?"));
    // With the 600 rows in place, Id_Essai <= 3 touches 3 rows, <= 0 touches none, and <= 10
    // touches ten.
    update.execBatch({{QStringLiteral("a"), 3}, {QStringLiteral("b"), 0}, {QStringLiteral("c"), 10}}, affected);
    EXPECT_EQ(affected, (QList<int>{3, 0, 10}));
}

TEST_F(QueryBatchTest, ARefusedRunIsReportedAndNothingIsKept)
{
    struct Case
    {
        const char *what;
        int refused;        // index of the run refused
        bool serverRefusal; // a duplicate key, else a value no engine can store
    };
    const Case cases[] = {
        {"first run, duplicate key", 0, true},
        {"a run in the middle, duplicate key", 7, true},
        {"a run of the second round trip, duplicate key", 400, true},
        {"last run, duplicate key", 599, true},
        {"a run in the middle, text holding a NUL", 7, false},
        {"last run, text holding a NUL", 599, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a table holding only row 9999.
        db().execute(QStringLiteral("DELETE FROM IM_Essais"));
        insert(9999, QStringLiteral("déjà là"));
        QList<QVariantList> runs = rows(600);
        // A duplicate sets the refused run's key to 9999; otherwise the run's label gets an
        // embedded NUL.
        if (c.serverRefusal)
            runs[c.refused][0] = 9999;
        else
            runs[c.refused][1] = QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b");

        Query batch(db(), insertSql());
        QList<int> affected;
        ASSERT_TRUE(test::throwsAs<DbError>([&] { batch.execBatch(runs, affected); },
                                            [&](const DbError &e) {
                                                EXPECT_FALSE(e.message().isEmpty());
                                                // The error names the batch's statement.
                                                EXPECT_EQ(e.statement(), insertSql());
                                                if (c.serverRefusal && engine() == Engine::PostgreSQL) {
                                                    EXPECT_EQ(e.code(), QStringLiteral("23505"));
                                                }
                                                if (!c.serverRefusal) {
                                                    // In the NUL case the message must contain "n° 2";
                                                    // the NUL sits in the run's second value.
                                                    EXPECT_TRUE(e.message().contains(QStringLiteral("n° 2")))
                                                        << e.message().toStdString();
                                                }
                                            }));
        // affected lists only the runs before the refused one, so a refusal at index 7 leaves 7
        // entries.
        EXPECT_EQ(affected.size(), c.refused) << "the runs before the refused one";
        // With no caller's transaction, none is left open after the failure.
        EXPECT_FALSE(db().inTrans());
        // Only row 9999 remains, so the runs before the refused one are gone too.
        EXPECT_EQ(rowCount(), 1) << "outside a transaction the batch is kept whole or not at all";
    }
}

TEST_F(QueryBatchTest, ARefusedRunFailsTheCallersTransaction)
{
    // Key 3 exists, so rows(5), with keys 1 to 5, is refused at its third run.
    insert(3, QStringLiteral("déjà là"));
    db().beginTrans();
    insert(100, QStringLiteral("avant le lot"));
    Query batch(db(), insertSql());
    QList<int> affected;
    EXPECT_THROW(batch.execBatch(rows(5), affected), DbError);
    // Runs 0 and 1 went through before the refusal.
    EXPECT_EQ(affected.size(), 2);
    // The commit refuses a transaction in which a statement failed.
    EXPECT_THROW(db().endTrans(), DbError);
    // The failed commit also drops row 100; only row 3, inserted before the transaction, remains.
    EXPECT_EQ(rowCount(), 1);

    // Under a guard the refused batch is undone alone.
    db().beginTrans();
    insert(100, QStringLiteral("avant le lot"));
    {
        StatementGuard guard(db());
        EXPECT_THROW(batch.execBatch(rows(5), affected), DbError);
        // After the failed batch, release() reports false.
        EXPECT_FALSE(guard.release());
    }
    // The transaction still accepts work, and keys 1 and 2 do not clash with key 3.
    batch.execBatch(rows(2), affected);
    db().endTrans();
    // Rows 3, 100, 1 and 2 are committed.
    EXPECT_EQ(rowCount(), 4);
}
