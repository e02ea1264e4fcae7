// Moving in a dataset: cursor, bookmarks, locate, filters, client indexes,
// aggregates, disabled controls, calculated and lookup fields.
#include "tests/support/data/DataSetTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace rz;
using namespace rz::test;

namespace {

class Browsing : public GroupingsTest
{
protected:
    qint64 key() const { return ds.fieldByName(QStringLiteral("Id_Regroupement")).asInteger(); }
    QList<qint64> keys()
    {
        QList<qint64> out;
        for (ds.first(); !ds.eof(); ds.next())
            out << key();
        return out;
    }
};

TEST_F(Browsing, CursorBofEofAndRecordNumbers)
{
    EXPECT_TRUE(ds.bof());
    EXPECT_EQ(ds.recNo(), 1);
    ds.prior();
    EXPECT_TRUE(ds.bof());
    EXPECT_EQ(ds.moveBy(2), 2);
    EXPECT_EQ(ds.recNo(), 3);
    ds.last();
    EXPECT_TRUE(ds.eof());
    ds.next();
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(key(), 4);
    ds.setRecNo(2);
    EXPECT_EQ(key(), 2);
    EXPECT_EQ(keys(), (QList<qint64>{1, 2, 3, 4}));
}

// Listeners read the beginning and end flags when told of a move, and hear of
// a move that bumps into an end without moving.
TEST_F(Browsing, MovesNotifyOnceTheFlagsAreSettled)
{
    QStringList heard;
    const auto record = [&](const char *what) {
        heard << QStringLiteral("%1 r%2%3%4")
                     .arg(QString::fromLatin1(what))
                     .arg(ds.recNo())
                     .arg(ds.bof() ? QStringLiteral(" bof") : QString())
                     .arg(ds.eof() ? QStringLiteral(" eof") : QString());
    };
    QObject::connect(&ds, &DataSet::currentChanged, [&] { record("move"); });
    QObject::connect(&ds, &DataSet::stateChanged, [&] { record("state"); });

    const struct
    {
        std::function<void()> action;
        QStringList expected;
    } cases[] = {
        {[&] { ds.last(); }, {QStringLiteral("move r4 eof")}},
        {[&] { ds.next(); }, {QStringLiteral("state r4 eof")}},
        {[&] { ds.prior(); }, {QStringLiteral("move r3")}},
        {[&] { ds.first(); }, {QStringLiteral("move r1 bof")}},
        {[&] { ds.prior(); }, {QStringLiteral("state r1 bof")}},
        {[&] { ds.moveBy(10); }, {QStringLiteral("move r4 eof")}},
        {[&] { ds.moveBy(-10); }, {QStringLiteral("move r1 bof")}},
        {[&] { ds.next(); }, {QStringLiteral("move r2")}},
        {[&] { ds.last(); ds.first(); }, {QStringLiteral("move r4 eof"), QStringLiteral("move r1 bof")}},
    };
    for (const auto &c : cases) {
        heard.clear();
        c.action();
        EXPECT_EQ(heard, c.expected);
    }

    // An empty dataset at either end tells too.
    ds.setFilter([](DataSet &) { return false; });
    ds.setFiltered(true);
    heard.clear();
    ds.next();
    EXPECT_EQ(heard, QStringList{QStringLiteral("state r0 bof eof")});
}

TEST_F(Browsing, BookmarksSurviveSortingAndFailOnceTheRowIsGone)
{
    ds.setRecNo(3);
    const Bookmark b = ds.bookmark();
    ds.setIndexFieldNames(QStringLiteral("Libellé"));
    ds.first();
    ds.gotoBookmark(b);
    EXPECT_EQ(key(), 3);
    ds.deleteRecord();
    EXPECT_FALSE(ds.bookmarkValid(b));
    EXPECT_THROW(ds.gotoBookmark(b), DataSetError);
}

struct LocateCase
{
    const char *name;
    QString fields;
    QVariantList values;
    LocateOptions options;
    qint64 expected; // 0: not found
};

class Locate : public Browsing, public ::testing::WithParamInterface<LocateCase>
{
};

TEST_P(Locate, FindsTheFirstMatchingRow)
{
    const LocateCase &c = GetParam();
    ds.last();
    const bool found = ds.locate(c.fields, c.values, c.options);
    EXPECT_EQ(found, c.expected != 0);
    EXPECT_EQ(key(), c.expected != 0 ? c.expected : 4) << "a failed locate does not move";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Locate,
    ::testing::Values(
        LocateCase{"key", QStringLiteral("Id_Regroupement"), {id(2)}, 0, 2},
        LocateCase{"keyAsText", QStringLiteral("Id_Regroupement"), {text("3")}, 0, 3},
        LocateCase{"twoFields", QStringLiteral("Id_Type;Libellé"), {id(2), text("Bureaux")}, 0, 4},
        LocateCase{"nullMatchesNull", QStringLiteral("Montant"), {QVariant()}, 0, 4},
        LocateCase{"nullDateMatchesNull", QStringLiteral("Id_Type;DateDébut"), {id(1), QVariant()}, 0, 2},
        LocateCase{"nullMatchesNoValue", QStringLiteral("Libellé"), {QVariant()}, 0, 0},
        LocateCase{"caseSensitiveByDefault", QStringLiteral("Libellé"), {text("ATELIER")}, 0, 0},
        LocateCase{"caseInsensitive", QStringLiteral("Libellé"), {text("BÂTIMENTS")}, CaseInsensitive, 1},
        LocateCase{"partial", QStringLiteral("Libellé"), {text("Mat")}, PartialKey, 2},
        LocateCase{"partialCaseInsensitive", QStringLiteral("Libellé"), {text("bur")}, PartialKey | CaseInsensitive, 4},
        LocateCase{"amount", QStringLiteral("Montant"), {money("0,3")}, 0, 3},
        LocateCase{"date", QStringLiteral("DateDébut"), {day(2023, 6, 30)}, 0, 3},
        LocateCase{"wrongType", QStringLiteral("Id_Type"), {text("abc")}, 0, 0}),
    [](const auto &param) { return std::string(param.param.name); });

TEST_F(Browsing, LocateOnTheCurrentIndexFindsTheFirstOfEqualKeys)
{
    ds.setIndexFieldNames(QStringLiteral("Id_Type;Libellé"));
    EXPECT_TRUE(ds.locate(QStringLiteral("Id_Type"), id(2)));
    EXPECT_EQ(key(), 3); // "atelier" sorts before "Bureaux" in French order
    EXPECT_FALSE(ds.locate(QStringLiteral("Id_Type"), id(5)));
    EXPECT_EQ(ds.lookup(QStringLiteral("Id_Type;Libellé"), {id(1), text("Matériel")}, QStringLiteral("Montant"))
                  .value<Currency>(),
              Currency::parse(QStringLiteral("200.20")));
}

TEST_F(Browsing, IndexesSortAndKeepThePosition)
{
    ds.setRecNo(2);
    ds.setIndexFieldNames(QStringLiteral("Libellé"));
    EXPECT_EQ(key(), 2) << "the current row stays current";
    EXPECT_EQ(keys(), (QList<qint64>{3, 1, 4, 2})); // atelier, Bâtiments, Bureaux, Matériel
    ds.addIndex({QStringLiteral("ByTypeDesc"), QStringLiteral("Id_Type;Montant"), QStringLiteral("Id_Type;Montant"), {},
                 false});
    ds.setIndexName(QStringLiteral("ByTypeDesc"));
    EXPECT_EQ(keys(), (QList<qint64>{3, 4, 2, 1})); // type 2 first; null amount last when descending
    EXPECT_THROW(ds.setIndexName(QStringLiteral("Absent")), DataSetError);
    ds.setIndexFieldNames(QString());
    EXPECT_EQ(keys(), (QList<qint64>{1, 2, 3, 4}));
}

TEST_F(Browsing, AnIndexOfAnUnknownFieldChangesNothing)
{
    ds.addIndex({QStringLiteral("ByLabel"), QStringLiteral("Libellé"), {}, {}, false});
    ds.setIndexName(QStringLiteral("ByLabel"));
    EXPECT_THROW(ds.setIndexFieldNames(QStringLiteral("Absent")), DataSetError);
    EXPECT_EQ(ds.indexName(), QStringLiteral("ByLabel"));
    EXPECT_EQ(ds.indexFieldNames(), QStringLiteral("Libellé"));
    ds.append();
    ds.fieldByName(QStringLiteral("Id_Regroupement")).setAsInteger(5);
    ds.fieldByName(QStringLiteral("Libellé")).setAsString(QStringLiteral("Agencements"));
    ds.post();
    EXPECT_EQ(keys(), (QList<qint64>{5, 3, 1, 4, 2})) << "a new row still takes its place in the order";
}

TEST_F(Browsing, APostedRowMovesToItsPlaceInTheIndex)
{
    ds.setIndexFieldNames(QStringLiteral("Libellé"));
    ds.append();
    ds.fieldByName(QStringLiteral("Id_Regroupement")).setAsInteger(5);
    ds.fieldByName(QStringLiteral("Libellé")).setAsString(QStringLiteral("Agencements"));
    ds.post();
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_EQ(key(), 5);
    ds.edit();
    ds.fieldByName(QStringLiteral("Libellé")).setAsString(QStringLiteral("Terrains"));
    ds.post();
    EXPECT_EQ(ds.recNo(), 5);
    EXPECT_EQ(key(), 5);
}

TEST_F(Browsing, FiltersSwitchOnAndOffKeepingThePosition)
{
    ds.setFilter([](DataSet &d) { return d.fieldByName(QStringLiteral("Id_Type")).asInteger() == 2; });
    ds.setRecNo(4);
    ds.setFiltered(true);
    EXPECT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(key(), 4);
    EXPECT_EQ(keys(), (QList<qint64>{3, 4}));
    ds.setFiltered(false);
    EXPECT_EQ(ds.recordCount(), 4);
    EXPECT_EQ(key(), 4);
    ds.setFiltered(true);
    ds.first();
    ds.edit();
    ds.fieldByName(QStringLiteral("Id_Type")).setAsInteger(1);
    ds.post();
    EXPECT_EQ(ds.recordCount(), 1) << "a row leaving the filter disappears";
    EXPECT_EQ(ds.changeCount(), 1);
}

TEST_F(Browsing, AggregatesAreExactAndFollowTheIndexLevel)
{
    EXPECT_EQ(ds.aggregate(AggregateKind::Sum, QStringLiteral("Montant")).value<Currency>(),
              Currency::parse(QStringLiteral("300.60")));
    EXPECT_EQ(ds.aggregate(AggregateKind::Min, QStringLiteral("DateDébut")).value<DateTime>(),
              DateTime::encodeDate(2022, 3, 15));
    EXPECT_EQ(ds.aggregate(AggregateKind::Max, QStringLiteral("DateDébut")).value<DateTime>(),
              DateTime::encodeDate(2024, 1, 1));
    EXPECT_EQ(ds.aggregate(AggregateKind::Count, QStringLiteral("Montant")).toLongLong(), 3);
    ds.setIndexFieldNames(QStringLiteral("Id_Type;Libellé"));
    ds.locate(QStringLiteral("Id_Regroupement"), id(3));
    EXPECT_EQ(ds.aggregate(AggregateKind::Sum, QStringLiteral("Montant"), 1).value<Currency>(),
              Currency::parse(QStringLiteral("0.30")));
    EXPECT_EQ(ds.aggregate(AggregateKind::Max, QStringLiteral("Id_Regroupement"), 1).toLongLong(), 4);
    ds.setFilter([](DataSet &) { return false; });
    ds.setFiltered(true);
    EXPECT_FALSE(ds.aggregate(AggregateKind::Max, QStringLiteral("DateDébut")).isValid());
    EXPECT_THROW(ds.aggregate(AggregateKind::Sum, QStringLiteral("Libellé")), DataSetError);
}

TEST_F(Browsing, DisabledControlsNestAndSendOneResetAtTheEnd)
{
    int resets = 0, moves = 0;
    QObject::connect(&ds, &DataSet::dataReset, [&resets] { ++resets; });
    QObject::connect(&ds, &DataSet::currentChanged, [&moves] { ++moves; });
    {
        ControlsDisabler outer(ds, true);
        ds.disableControls();
        ds.last();
        ds.edit();
        ds.fieldByName(QStringLiteral("Libellé")).setAsString(QStringLiteral("Z"));
        ds.post();
        ds.enableControls();
        EXPECT_EQ(resets, 0);
        EXPECT_EQ(moves, 0);
    }
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(key(), 1) << "the position was kept";
}

// The groupings with a lookup field (the type's label) and a calculated one
// (twice the amount), over a table of two types.
struct ComputedGroupings
{
    explicit ComputedGroupings(MemoryRowSource &source)
    {
        typeSource.addRow({id(1), text("Regroupement 1")});
        typeSource.addRow({id(2), text("Regroupement 2")});
        types.setRowSource(&typeSource);
        types.open();

        groups.setRowSource(&source);
        groups.addField(QStringLiteral("Id_Regroupement"), FieldType::Integer);
        groups.addField(QStringLiteral("Id_Type"), FieldType::Integer);
        groups.addField(QStringLiteral("Montant"), FieldType::Currency);
        Field &label = groups.addField(QStringLiteral("LibType"), FieldType::String, 40, FieldKind::Lookup);
        label.setLookup(&types, QStringLiteral("Id_Type"), QStringLiteral("Id_Enum"), QStringLiteral("Libellé"));
        groups.addField(QStringLiteral("Double"), FieldType::Currency, 0, FieldKind::Calculated);
        groups.onCalcFields = [](DataSet &d) {
            const Field &amount = d.fieldByName(QStringLiteral("Montant"));
            if (!amount.isNull())
                d.fieldByName(QStringLiteral("Double")).setAsCurrency(amount.asCurrency() * 2);
        };
        groups.open();
    }

    Field &typeLabel() { return groups.fieldByName(QStringLiteral("LibType")); }
    Field &doubled() { return groups.fieldByName(QStringLiteral("Double")); }

    MemoryRowSource typeSource{
        {{QStringLiteral("Id_Enum"), FieldType::Integer}, {QStringLiteral("Libellé"), FieldType::String}}};
    DataSet types;
    DataSet groups;
};

TEST_F(Browsing, CalculatedAndLookupFieldsFollowTheRow)
{
    ComputedGroupings computed(source);
    DataSet &groups = computed.groups;
    Field &typeLabel = computed.typeLabel();
    EXPECT_EQ(groups.fieldCount(), 5) << "persistent fields only";
    groups.setRecNo(3);
    EXPECT_EQ(typeLabel.asString(), QStringLiteral("Regroupement 2"));
    EXPECT_EQ(groups.fieldByName(QStringLiteral("Double")).asCurrency(), Currency::parse(QStringLiteral("0.6")));
    groups.edit();
    groups.fieldByName(QStringLiteral("Montant")).setText(QStringLiteral("1,25"));
    groups.fieldByName(QStringLiteral("Id_Type")).setAsInteger(1);
    EXPECT_EQ(groups.fieldByName(QStringLiteral("Double")).asCurrency(), Currency::parse(QStringLiteral("2.5")));
    EXPECT_EQ(typeLabel.asString(), QStringLiteral("Regroupement 1"));
    EXPECT_THROW(typeLabel.setAsString(QStringLiteral("x")), DataSetError);
    groups.post();
    groups.setRecNo(4);
    EXPECT_TRUE(groups.fieldByName(QStringLiteral("Double")).isNull());
}

// Changed while controls are disabled (a plan writing its rows), a row's
// calculated and lookup fields read as the change makes them, whichever way
// they are read, and the posted row keeps them.
TEST_F(Browsing, ComputedFieldsOfARowChangedWhileControlsAreDisabledReadCurrent)
{
    const struct
    {
        const char *reader;
        std::function<QVariant(DataSet &, Field &)> read;
    } readers[] = {
        {"field", [](DataSet &, Field &f) { return f.value(); }},
        {"valueAt", [](DataSet &d, Field &f) { return d.valueAt(d.recNo() - 1, f.index()); }},
        {"aggregate", [](DataSet &d, Field &f) { return d.aggregate(AggregateKind::Min, f.fieldName()); }},
        {"lookup",
         [](DataSet &d, Field &f) {
             // The edited row is the only one of its group with these values.
             const QVariant wanted = f.fieldName() == u"Double" ? QVariant::fromValue(Currency::fromUnits(84))
                                                                : QVariant(QStringLiteral("Regroupement 1"));
             const QVariant found =
                 d.lookup(f.fieldName() + QStringLiteral(";Montant"),
                          {wanted, QVariant::fromValue(Currency::fromUnits(42))}, QStringLiteral("Id_Regroupement"));
             return found.toInt() == 3 ? wanted : QVariant();
         }},
        {"enableControls",
         [](DataSet &d, Field &f) {
             d.enableControls();
             return f.value();
         }},
        {"post",
         [](DataSet &d, Field &f) {
             d.post();
             return f.value();
         }},
    };
    for (const auto &r : readers) {
        SCOPED_TRACE(r.reader);
        ComputedGroupings computed(source);
        DataSet &groups = computed.groups;
        groups.setRecNo(3);
        groups.disableControls();
        groups.edit();
        groups.fieldByName(QStringLiteral("Montant")).setAsCurrency(Currency::fromUnits(42));
        groups.fieldByName(QStringLiteral("Id_Type")).setAsInteger(1);
        EXPECT_EQ(r.read(groups, computed.doubled()).value<Currency>(), Currency::fromUnits(84));
        EXPECT_EQ(r.read(groups, computed.typeLabel()).toString(), QStringLiteral("Regroupement 1"));
        if (groups.state() != DataSetState::Browse)
            groups.post();
        EXPECT_EQ(computed.doubled().asCurrency(), Currency::fromUnits(84));
        EXPECT_EQ(computed.typeLabel().asString(), QStringLiteral("Regroupement 1"));
    }
}

TEST_F(Browsing, CalculatedFieldsAreComputedAgainOnRequest)
{
    // A calculated field reading a state outside its row: it keeps the value
    // computed when the row was read until the dataset is asked again.
    int factor = 2;
    ds.close();
    ds.addField(QStringLiteral("Scaled"), FieldType::Currency, 0, FieldKind::Calculated);
    ds.onCalcFields = [&factor](DataSet &d) {
        const Field &amount = d.fieldByName(QStringLiteral("Montant"));
        if (!amount.isNull())
            d.fieldByName(QStringLiteral("Scaled")).setAsCurrency(amount.asCurrency() * factor);
    };
    ds.open();
    Field &scaled = ds.fieldByName(QStringLiteral("Scaled"));
    EXPECT_EQ(scaled.asCurrency(), Currency::parse(QStringLiteral("200.2")));

    int resets = 0;
    QObject::connect(&ds, &DataSet::dataReset, [&resets] { ++resets; });
    factor = 3;
    ds.setRecNo(2);
    ds.edit();
    ds.fieldByName(QStringLiteral("Montant")).setAsCurrency(Currency::fromUnits(10));
    EXPECT_EQ(scaled.asCurrency(), Currency::fromUnits(30)) << "a typed value computes the row at once";
    factor = 4;
    ds.recalculateFields();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(scaled.asCurrency(), Currency::fromUnits(40)) << "the row being edited";
    EXPECT_EQ(ds.state(), DataSetState::Edit);
    EXPECT_TRUE(ds.isModified());
    ds.cancel();
    EXPECT_EQ(scaled.asCurrency(), Currency::parse(QStringLiteral("800.8"))) << "the stored row, as it was read";
    ds.setRecNo(1);
    EXPECT_EQ(scaled.asCurrency(), Currency::parse(QStringLiteral("400.4")));
    EXPECT_EQ(ds.changeCount(), 0) << "computing logs no change";
}

TEST_F(Browsing, DisplayAndEditTextsFollowTheFormats)
{
    Field &amount = ds.fieldByName(QStringLiteral("Montant"));
    Field &start = ds.fieldByName(QStringLiteral("DateDébut"));
    amount.setDisplayFormat(QStringLiteral("#,##0.00"));
    start.setDisplayFormat(QStringLiteral("dd mmmm yyyy"));
    EXPECT_EQ(amount.displayText(), QStringLiteral("100,10"));
    EXPECT_EQ(amount.editText(), QStringLiteral("100,1"));
    EXPECT_EQ(start.displayText(), QStringLiteral("01 janvier 2024"));
    EXPECT_EQ(start.editText(), QStringLiteral("01/01/2024"));
    ds.setRecNo(4);
    EXPECT_EQ(amount.displayText(), QString());
}

} // namespace
