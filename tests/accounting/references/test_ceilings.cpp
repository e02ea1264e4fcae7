// The ceilings: how an update error names one, the category a new one takes,
// and the amount in the folder's format.
#include "accounting/references/PlafondsDM.h"
#include "tests/accounting/RecordsTestSupport.h"

namespace rz::test {
namespace {

// Has no members of its own: the folder, the other user's connection, the message boxes and the
// lookups all come from RecordsTest.
class Ceilings : public RecordsTest
{
};

TEST_F(Ceilings, AnUpdateErrorNamesTheCategoryAndTheDate)
{
    TPlafonds_DM module(globals());
    DataSet &ds = module.cldsMain();
    // The other user removes ceiling 3 after the module has read it, so the local deletion, which
    // is saved at once, hits a row that is already gone.
    Query::run(other(), QStringLiteral("DELETE FROM IM_Plafonds WHERE Id_Plafond = 3"));
    ASSERT_TRUE(ds.locate(QStringLiteral("Id_Plafond"), 3));
    ds.deleteRecord();
    // The refusal names the ceiling by its category's label and its start date, not by its key.
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral(
                                 "Impossible de supprimer le plafond Véhicule de tourisme polluant (01/01/2006).")});
}

TEST_F(Ceilings, ANewCeilingTakesTheCategoryShown)
{
    TPlafonds_DM module(globals());
    DataSet &ds = module.cldsMain();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Plafond")).displayFormat(), globals().MtMaskFormat());
    // While ceiling 5 is current, a new row takes that row's category, 803.
    ASSERT_TRUE(ds.locate(QStringLiteral("Id_Plafond"), 5));
    ds.append();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Id_Catégorie")).asInteger(), 803);
    ds.cancel();

    // With the table emptied and read again, no row is shown, so the new row falls back to 801.
    Query::run(other(), QStringLiteral("DELETE FROM IM_Plafonds"));
    ds.refresh();
    ds.append();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Id_Catégorie")).asInteger(), 801) << "the first type";
    ds.fieldByName(QStringLiteral("DateDébut")).setAsDateTime(DateTime::encodeDate(2024, 1, 1));
    // Typed with a decimal comma. It is stored as 250005000 ticks, which is 25000.5 at ten
    // thousand ticks per unit.
    ds.fieldByName(QStringLiteral("Plafond")).setAsString(QStringLiteral("25000,5"));
    ASSERT_TRUE(module.ApplyUpdates());
    EXPECT_EQ(Query::scalar(other(), QStringLiteral("SELECT Plafond FROM IM_Plafonds")).value<Currency>(),
              Currency::fromTicks(250005000));
    // The successful save broadcasts exactly one lookup, with code 13.
    ASSERT_EQ(lookups.size(), 1);
    EXPECT_EQ(lookups[0].code, 13);
}

} // namespace
} // namespace rz::test
