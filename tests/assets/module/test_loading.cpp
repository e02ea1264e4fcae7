/*
 * Covers how the asset module loads and positions assets. LoadCldsMain fills cldsMain with one
 * asset or with a whole composite family, and the detail datasets follow cldsMain's current row.
 * The open-year bounds are read from the year table and move only when that table is refreshed.
 * The browse list drives loading and drops rows that can no longer be loaded. A pending edit is
 * saved before the current asset changes, or the change is refused. Fixtures seed the database
 * through the shared support helpers, and the ids and currentId helpers read the results back as
 * plain numbers.
 */
#include "AssetModuleTestSupport.h"

#include "platform/core/Exception.h"

namespace rz::test {
namespace {

// Reads one field down every row by index through a const dataset, so the cursor and the details
// hanging on it are left where they are. A null value reads as 0 through toLongLong.
QList<int> ids(const DataSet &dataSet, const QString &field)
{
    QList<int> out;
    const int column = dataSet.fieldByName(field).index();
    for (int row = 0; row < dataSet.recordCount(); ++row)
        out << int(dataSet.valueAt(row, column).toLongLong());
    return out;
}

// The asset the module currently stands on, taken from cldsMain's current row.
int currentId(const TVazor_DM &dm)
{
    return int(dm.cldsMain.fieldByName(QStringLiteral("Id_Bien")).asInteger());
}

/// A composite (3) with two components (5, 6) and a simple asset (7), with
/// details on component 5.
class FamilyTest : public AssetModuleTest
{
protected:
    void SetUp() override
    {
        AssetModuleTest::SetUp();
        addYears(2022, 3);
        addAsset({.id = 3, .code = U("C03"), .type = 1002, .compteRiza = U("2154")});
        addAsset({.id = 5, .code = U("C05"), .type = 1003, .parent = 3});
        addAsset({.id = 6, .code = U("C06"), .type = 1003, .parent = 3, .acquisition = D(2022, 6, 1)});
        addAsset({.id = 7, .code = U("C07")});
        // Annuity 52 belongs to the composite, while 51 and 50 belong to component 5 in 2022 and
        // 2023. The details can then be checked in order and seen to switch when the composite
        // becomes current.
        addAnnuity(50, 5, 2023, "100");
        addAnnuity(51, 5, 2022, "80");
        addAnnuity(52, 3, 2023, "999");
        // Provision 60 carries an induced amount of 15 and provision 61 carries none; the
        // MtInduitStr checks rely on this.
        addProvision(60, 5, D(2023, 6, 30), "40", "15");
        addProvision(61, 5, D(2022, 3, 31), "10");
        addRevaluation(70, 5, D(2023, 9, 1), "25");
        addEntry(80, 5, D(2023, 1, 1), false);
        // Both entries have the same date; only entry 81 has the flag set, and it is the one the
        // filter on cldsEcr hides.
        addEntry(81, 5, D(2023, 1, 1), true);
    }
};

TEST_F(FamilyTest, AFamilyOrAnAssetAloneIsLoadedAndPositioned)
{
    TVazor_DM dm(global());
    dm.OpenDataSets(true);
    const struct
    {
        int id, parent;
        bool found;
        QList<int> family;
    } cases[] = {
        {5, 0, true, {5}},                            // a component alone
        {5, 3, true, {6, 3, 5}},                      // its family, by acquisition date then code
        {3, 0, true, {6, 3, 5}},                      // the composite's own family
        {7, 0, true, {7}},        {99, 0, false, {}}, // gone
        {99, 3, false, {6, 3, 5}}                     // not in the family
    };
    for (const auto &c : cases) {
        // LoadCldsMain returns whether the asked id was found. When a parent id is given, the
        // parent's family is loaded even if the asked id is missing from it, as the 99/3 case
        // shows with {6, 3, 5} still loaded.
        EXPECT_EQ(dm.LoadCldsMain(c.id, c.parent), c.found) << c.id << "/" << c.parent;
        EXPECT_EQ(ids(dm.cldsMain, QStringLiteral("Id_Bien")), c.family) << c.id << "/" << c.parent;
        if (c.found) {
            EXPECT_EQ(currentId(dm), c.id);
        }
    }

    // A component alone does not know its composite; in its family it does.
    ASSERT_TRUE(dm.LoadCldsMain(5, 0));
    EXPECT_EQ(dm.GetRizaTypeDescript(), QString());
    EXPECT_EQ(dm.cldsMain.fieldByName(QStringLiteral("RizaTypeDescript")).asString(), QString());
    ASSERT_TRUE(dm.LoadCldsMain(5, 3));
    EXPECT_EQ(dm.GetRizaTypeDescript(), U("Composant de [C03] [Bien C03]"));
    EXPECT_EQ(dm.cldsMain.fieldByName(QStringLiteral("RizaTypeDescript")).asString(),
              U("Composant de [C03] [Bien C03]"));
    ASSERT_TRUE(dm.cldsMain.locate(QStringLiteral("Id_Bien"), 3));
    // The description is computed for each row, so on the composite's own row it reads as the
    // composite and not as a component.
    EXPECT_EQ(dm.cldsMain.fieldByName(QStringLiteral("RizaTypeDescript")).asString(), U("Immobilisation composée"));
    // cldsComponent lists the composite's components in the same order as the family, 6 before 5.
    EXPECT_EQ(ids(dm.cldsComponent, QStringLiteral("Id_BienComponent")), (QList<int>{6, 5}));
    EXPECT_EQ(dm.cldsComponent.aggregate(AggregateKind::Sum, QStringLiteral("BaseVBA")).value<Currency>(), C("2000"))
        << "the gross value of the components in service";
}

TEST_F(FamilyTest, TheDetailsFollowTheAssetInTheirOrder)
{
    TVazor_DM dm(global());
    dm.OpenDataSets(true);
    ASSERT_TRUE(dm.LoadCldsMain(5, 3));

    EXPECT_EQ(ids(dm.cldsAnnuite, QStringLiteral("Id_Annuité")), (QList<int>{51, 50})) << "by start of period";
    EXPECT_EQ(ids(dm.cldsProv, QStringLiteral("Id_Provision")), (QList<int>{61, 60}));
    EXPECT_EQ(ids(dm.cldsReval, QStringLiteral("Id_Revalorisation")), QList<int>{70});
    EXPECT_EQ(ids(dm.cldsEcr, QStringLiteral("Id_Ecriture")), QList<int>{80}) << "a reversed entry is not shown";
    // Turning the filter off shows the reversed entry 81 after 80. It is turned back on so that
    // what follows sees cldsEcr as loaded.
    dm.cldsEcr.setFiltered(false);
    EXPECT_EQ(ids(dm.cldsEcr, QStringLiteral("Id_Ecriture")), (QList<int>{80, 81}));
    dm.cldsEcr.setFiltered(true);
    // DateMin and DateMax scan the dates of the dataset they are given: the provisions run from
    // 31/03/2022 to 30/06/2023, and the single revaluation gives 01/09/2023.
    EXPECT_EQ(dm.DateMin(dm.cldsProv).value<DateTime>(), D(2022, 3, 31));
    EXPECT_EQ(dm.DateMax(dm.cldsProv).value<DateTime>(), D(2023, 6, 30));
    EXPECT_EQ(dm.DateMax(dm.cldsReval).value<DateTime>(), D(2023, 9, 1));

    // The induced part of a provision, for a component.
    ASSERT_TRUE(dm.cldsProv.locate(QStringLiteral("Id_Provision"), 60));
    // The text appears only when a provision has an induced amount, which is 15 for provision 60.
    // For provision 61, with none, it is empty.
    EXPECT_EQ(dm.cldsProv.fieldByName(QStringLiteral("MtInduitStr")).asString(), U("Dont 15,00 induit par le composé"));
    ASSERT_TRUE(dm.cldsProv.locate(QStringLiteral("Id_Provision"), 61));
    EXPECT_EQ(dm.cldsProv.fieldByName(QStringLiteral("MtInduitStr")).asString(), QString());

    // The annuity's display columns.
    dm.cldsAnnuite.first();
    EXPECT_EQ(dm.cldsAnnuite.fieldByName(QStringLiteral("Annuité")).asString(), U("01/01/2022 - 31/12/2022"));
    // CumulDCCalc accumulates from one annuity row to the next, so the second row reads twice the
    // first row's 12. With no tax plan, CumulDFCalc stays null.
    EXPECT_DOUBLE_EQ(dm.cldsAnnuite.fieldByName(QStringLiteral("CumulDCCalc")).asFloat(), 12.0);
    EXPECT_TRUE(dm.cldsAnnuite.fieldByName(QStringLiteral("CumulDFCalc")).isNull()) << "no tax plan";
    dm.cldsAnnuite.next();
    EXPECT_DOUBLE_EQ(dm.cldsAnnuite.fieldByName(QStringLiteral("CumulDCCalc")).asFloat(), 24.0);
    EXPECT_EQ(dm.cldsAnnuite.fieldByName(QStringLiteral("DotationComptable")).asCurrency(), C("100"));
    EXPECT_EQ(dm.cldsAnnuite.fieldByName(QStringLiteral("VNCFinComptable")).asCurrency(), C("900"));

    // The composite shows its own details.
    ASSERT_TRUE(dm.cldsMain.locate(QStringLiteral("Id_Bien"), 3));
    // Moving cldsMain to the composite reloads every detail dataset for asset 3: its single
    // annuity 52, and no provisions, since both provisions belong to component 5.
    EXPECT_EQ(ids(dm.cldsAnnuite, QStringLiteral("Id_Annuité")), QList<int>{52});
    EXPECT_TRUE(dm.cldsProv.isEmpty());
}

TEST_F(FamilyTest, FieldsCarryTheirTagsFlagsAndFormats)
{
    TVazor_DM dm(global());
    dm.OpenDataSets(true);
    ASSERT_TRUE(dm.LoadCldsMain(5, 3));
    // Each case gives the tag, provider flags and read-only state that a field carries once the
    // datasets are open. Fields with no provider flags are not sent to the database.
    const struct
    {
        const DataSet *dataSet;
        const char *field;
        int tag;
        ProviderFlags flags;
        bool readOnly;
    } cases[] = {
        {&dm.cldsMain, "Id_Bien", 0, InUpdate | InWhere | InKey, false},
        {&dm.cldsMain, "ValeurHT", TagAchat, InUpdate | InWhere, false},
        {&dm.cldsMain, "DateCession", TagCession, InUpdate | InWhere, true}, // no disposal type yet
        {&dm.cldsMain, "DuréeVieComptableAn", TagCession, 0, false},
        {&dm.cldsMain, "LibRegr_2", 0, 0, false},
        {&dm.cldsProv, "Montant", TagProvision, InUpdate | InWhere, false},
        {&dm.cldsReval, "DateReval", TagReval, InUpdate | InWhere, false},
        {&dm.cldsAnnuite, "Id_Annuité", 0, InUpdate | InWhere | InKey, false},
        {&dm.cldsAnnuite, "VNCFinComptable", TagComputedAn, 0, true},
        {&dm.cldsAnnuite, "SoldeAmortDérogatoire", TagComputedAn, 0, true},
        {&dm.cldsAnnuite, "DotationComptable", TagDotation, 0, false},
        {&dm.cldsAnnuite, "DotFiscProv", TagDotation, InUpdate | InWhere, false},
    };
    for (const auto &c : cases) {
        const Field &field = c.dataSet->fieldByName(U(c.field));
        EXPECT_EQ(field.tag(), c.tag) << c.field;
        EXPECT_EQ(field.providerFlags(), c.flags) << c.field;
        EXPECT_EQ(field.isReadOnly(), c.readOnly) << c.field;
    }
    // These cldsMain fields are required, so posting an asset without them fails the required
    // check.
    for (const char *field :
         {"Code", "Intitulé", "Id_Nature", "ValeurHT", "DateAcquisition", "DateMiseEnService", "Id_TypeAnnée"})
        EXPECT_TRUE(dm.cldsMain.fieldByName(U(field)).isRequired()) << field;
    EXPECT_TRUE(dm.cldsProv.fieldByName(QStringLiteral("DateProvision")).isRequired());
    EXPECT_TRUE(dm.cldsReval.fieldByName(QStringLiteral("Montant")).isRequired());
    EXPECT_EQ(dm.cldsMain.fieldByName(QStringLiteral("ValeurHT")).displayFormat(), QStringLiteral("#########0.00"));
    EXPECT_EQ(dm.cldsAnnuite.fieldByName(QStringLiteral("DotCptAcquisition")).displayFormat(),
              QStringLiteral("#########0.00"));
    EXPECT_EQ(dm.cldsMain.fieldByName(QStringLiteral("ValeurTTC")).asCurrency(), C("1200"));
}

// ---- the open financial years -------------------------------------------------------

TEST_F(AssetModuleTest, BoundsOfTheOpenYearsFollowTheFolder)
{
    const struct
    {
        // addYears marks that many of the three years as closed, starting from the first.
        int closed; // of the three years 2022-2024; -1: no year at all
        DateTime firstNotClosed, lastNotClosed;
    } cases[] = {
        {0, D(2022, 1, 1), D(2024, 12, 31)},
        {1, D(2023, 1, 1), D(2024, 12, 31)},
        {3, D(2025, 1, 1), DateTime()},
        {-1, DateTime(), DateTime()},
    };
    // The year table is rebuilt from empty and a fresh module is opened in each case, because the
    // bounds are read when the datasets open.
    for (const auto &c : cases) {
        Query::run(db(), QStringLiteral("DELETE FROM IM_Exercices"));
        // With all three years closed, the first bound falls on the day after the last year ends,
        // 01/01/2025, and the last bound is null.
        if (c.closed >= 0)
            addYears(2022, 3, c.closed);
        TVazor_DM dm(global());
        // With no year defined at all, opening fails with the module's own exception and its
        // message, and the case stops there.
        if (c.closed < 0) {
            EXPECT_TRUE(throwsWithMessage<EVazor_DM>([&] { dm.OpenDataSets(true); }, U("Aucun exercice n'est défini")));
            continue;
        }
        dm.OpenDataSets(true);
        EXPECT_EQ(dm.FirstNotClosedEx(), c.firstNotClosed) << c.closed;
        EXPECT_EQ(dm.LastNotClosedEx(), c.lastNotClosed) << c.closed;
    }
}

TEST_F(FamilyTest, ClosingAYearMovesTheBoundOnItsLookupCode)
{
    TVazor_DM dm(global());
    dm.OpenDataSets(true);
    ASSERT_TRUE(dm.LoadCldsMain(5, 0));
    Field &closed = dm.cldsAnnuite.fieldByName(QStringLiteral("AnClos"));
    dm.cldsAnnuite.first();
    EXPECT_EQ(dm.FirstNotClosedEx(), D(2022, 1, 1));
    EXPECT_FALSE(closed.asBoolean());

    // The year is closed in the database only; the module keeps its bounds until the years are
    // reread.
    closeYear(2022);
    dm.RefreshLookupSources(9); // the journals: the years stay as read
    EXPECT_EQ(dm.FirstNotClosedEx(), D(2022, 1, 1));
    // A refresh with 8 rereads the years, so the first bound moves to 2023. The AnClos field of
    // the annuity rows follows at once, with no reload of the asset.
    dm.RefreshLookupSources(8);
    EXPECT_EQ(dm.FirstNotClosedEx(), D(2023, 1, 1));
    EXPECT_EQ(dm.LastNotClosedEx(), D(2024, 12, 31));
    // The cursor is still on the first annuity, 51 of 2022, as first() placed it before the
    // refresh.
    EXPECT_EQ(dm.cldsAnnuite.fieldByName(QStringLiteral("Id_Annuité")).asInteger(), 51);
    EXPECT_TRUE(closed.asBoolean()) << "the annuity of 2022 now lies in a closed year";
    dm.cldsAnnuite.next();
    EXPECT_FALSE(closed.asBoolean());

    closeYear(2023);
    // A refresh with 0 also rereads the years, moving the bound past the newly closed 2023.
    dm.RefreshLookupSources(0);
    EXPECT_EQ(dm.FirstNotClosedEx(), D(2024, 1, 1));
}

// ---- navigation ---------------------------------------------------------------------

class NavigationTest : public AssetModuleTest
{
protected:
    void SetUp() override
    {
        AssetModuleTest::SetUp();
        addYears(2022, 3);
        // Asset 11 is a component of 12. Codes A10 to A13 give the list order, whatever the ids.
        addAsset({.id = 10, .code = U("A10")});
        addAsset({.id = 11, .code = U("A11"), .type = 1003, .parent = 12});
        addAsset({.id = 12, .code = U("A12"), .type = 1002});
        addAsset({.id = 13, .code = U("A13")});
    }
    // Deletes in the database directly, behind the module, to make rows that can no longer be
    // loaded.
    void removeAsset(int id) { Query::run(db(), QStringLiteral("DELETE FROM IM_Biens WHERE Id_Bien = ?"), {id}); }
};

TEST_F(NavigationTest, TheListLoadsEachAssetItStandsOn)
{
    RecordingOwner card(AssetOwnerKind::Card);
    TVazor_DM dm(global(), &card);
    card.module = &dm;
    // With false, the browse list opens and its first row, asset 10, is loaded into cldsMain. Both
    // owner notices fire during this.
    dm.OpenDataSets(false);
    EXPECT_EQ(ids(dm.cldsRizaBrowse, QStringLiteral("Id_Bien")), (QList<int>{10, 11, 12, 13})) << "by code";
    EXPECT_EQ(currentId(dm), 10);
    EXPECT_GE(card.recordChanges, 1);
    EXPECT_GE(card.optionChanges, 1) << "the annuities opened, the entry states were computed";

    // Moving the list's cursor loads the asset under it. A component brings its composite along.
    dm.cldsRizaBrowse.next();
    EXPECT_EQ(currentId(dm), 11);
    EXPECT_EQ(ids(dm.cldsMain, QStringLiteral("Id_Bien")), (QList<int>{11, 12})) << "a component comes with its family";

    const int changes = card.recordChanges;
    // SelectRizaById ignores 0 without notifying the owner. An id that no longer exists throws
    // error 1001 and leaves the current asset unchanged.
    dm.SelectRizaById(0);
    EXPECT_EQ(card.recordChanges, changes) << "0 does nothing";
    dm.SelectRizaById(13);
    EXPECT_EQ(currentId(dm), 13);
    EXPECT_EQ(card.recordChanges, changes + 1);
    EXPECT_TRUE(throwsWithMessage<EVazor_DM>([&] { dm.SelectRizaById(99); }, U("L'immobilisation n'existe plus!"),
                                             [](const EVazor_DM &e) { EXPECT_EQ(e.ErrorIndex(), 1001); }));
    EXPECT_EQ(currentId(dm), 13);
}

TEST_F(NavigationTest, RowsThatCannotBeLoadedLeaveTheList)
{
    RecordingOwner card(AssetOwnerKind::Card);
    TVazor_DM dm(global(), &card);
    dm.OpenDataSets(false);

    // Behind the module's back: 13 is deleted, 11 detached from its composite.
    removeAsset(13);
    Query::run(db(), QStringLiteral("UPDATE IM_Biens SET Id_Parent = NULL, Id_TypeRiza = 1001 WHERE Id_Bien = 11"));

    // Locating 13 tries to load it. The load fails, so the row leaves the list and the list ends
    // up standing on 12.
    ASSERT_TRUE(dm.cldsRizaBrowse.locate(QStringLiteral("Id_Bien"), 13));
    EXPECT_EQ(ids(dm.cldsRizaBrowse, QStringLiteral("Id_Bien")), (QList<int>{10, 11, 12}));
    EXPECT_EQ(currentId(dm), 12) << "the next loadable asset";

    // Asset 11 now has no parent in the database. Loading it refreshes the list row's Id_Parent to
    // null without logging a change there.
    ASSERT_TRUE(dm.cldsRizaBrowse.locate(QStringLiteral("Id_Bien"), 11));
    EXPECT_EQ(currentId(dm), 11);
    EXPECT_EQ(ids(dm.cldsMain, QStringLiteral("Id_Bien")), QList<int>{11}) << "loaded alone once its parent is dropped";
    EXPECT_TRUE(dm.cldsRizaBrowse.fieldByName(QStringLiteral("Id_Parent")).isNull());
    EXPECT_EQ(dm.cldsRizaBrowse.changeCount(), 0) << "the list is never saved";

    // The asset under the list's cursor goes: the first load fails.
    removeAsset(11);
    // SynchroMain returns false when the asset under the list's cursor fails to load, and drops
    // that row. The next call loads whatever row now lies under the cursor.
    EXPECT_FALSE(dm.SynchroMain());
    EXPECT_EQ(ids(dm.cldsRizaBrowse, QStringLiteral("Id_Bien")), (QList<int>{10, 12}));
    EXPECT_TRUE(dm.SynchroMain());

    // Nothing left: the list empties and the card has no current asset.
    removeAsset(10);
    removeAsset(12);
    // first() tries each row in turn. As none loads, every row is dropped, and cldsMain stays open
    // but empty.
    dm.cldsRizaBrowse.first();
    EXPECT_TRUE(dm.cldsRizaBrowse.isEmpty());
    EXPECT_TRUE(dm.cldsMain.isActive());
    EXPECT_TRUE(dm.cldsMain.isEmpty());
}

TEST_F(NavigationTest, SynchroBrowseTakesTheSavedFamilyIntoTheList)
{
    TVazor_DM dm(global());
    dm.OpenDataSets(false);
    ASSERT_TRUE(dm.cldsRizaBrowse.locate(QStringLiteral("Id_Bien"), 11));
    // Saved: the composite renamed, two components added; one of them is
    // deleted by another user before the list takes the family in.
    Query::run(db(), QStringLiteral("UPDATE IM_Biens SET Code = 'A00', Intitulé = 'Renommé' WHERE Id_Bien = 12"));
    // Both new components are saved before the family is loaded, so LoadCldsMain(11, 12) reads 14
    // and 16 into cldsMain.
    addAsset({.id = 14, .code = U("A14"), .type = 1003, .parent = 12});
    addAsset({.id = 16, .code = U("A16"), .type = 1003, .parent = 12});
    ASSERT_TRUE(dm.LoadCldsMain(11, 12));
    removeAsset(14);

    // SynchroBrowse merges the loaded family into the list. Composite 12 moves to the front under
    // its new code A00, 16 is added by its code, 14 is left out because it is gone from the
    // database, and the cursor stays on 11.
    EXPECT_TRUE(dm.SynchroBrowse());
    EXPECT_EQ(ids(dm.cldsRizaBrowse, QStringLiteral("Id_Bien")), (QList<int>{12, 10, 11, 13, 16}))
        << "the renamed composite by its new code; the deleted member left out";
    EXPECT_EQ(currentId(dm), 11);
    ASSERT_TRUE(dm.cldsRizaBrowse.locate(QStringLiteral("Id_Bien"), 12));
    EXPECT_EQ(dm.cldsRizaBrowse.fieldByName(QStringLiteral("Intitulé")).asString(), U("Renommé"));
    EXPECT_EQ(dm.cldsRizaBrowse.changeCount(), 0);
}

// ---- pending changes ------------------------------------------------------------------

/// A module whose save always fails, as one refused by its checks does.
class RefusingModule : public TVazor_DM
{
public:
    using TVazor_DM::TVazor_DM;
    // ApplyPost is the save the module asks for before changing asset. The expectations check that
    // it comes with no error sink and not as a recursive call; counting it shows when a save was
    // attempted.
    bool ApplyPost(TZEPHDBXErrors *errors, bool bRecursiveCall) override
    {
        EXPECT_EQ(errors, nullptr) << "the card's save shows its own errors";
        EXPECT_FALSE(bRecursiveCall);
        ++saves;
        return false;
    }
    int saves = 0;
};

TEST_F(NavigationTest, ChangesThatCannotBeSavedStopNewAssetAndMoveSilently)
{
    RecordingOwner card(AssetOwnerKind::Card);
    RefusingModule dm(global(), &card);
    dm.OpenDataSets(false);
    dm.cldsMain.edit();
    dm.cldsMain.fieldByName(QStringLiteral("Intitulé")).setAsString(U("Modifié"));

    // NewRiza tries to save the pending edit first. When the save is refused, no new row is opened
    // and asset 10 stays in Edit.
    dm.NewRiza();
    EXPECT_EQ(dm.saves, 1);
    EXPECT_EQ(dm.cldsMain.state(), DataSetState::Edit) << "the typed change stays";
    EXPECT_EQ(currentId(dm), 10);
    EXPECT_EQ(dm.cldsMain.fieldByName(QStringLiteral("Intitulé")).asString(), U("Modifié"));

    EXPECT_THROW(dm.cldsRizaBrowse.next(), Abort) << "the move is abandoned without a message";
    EXPECT_EQ(dm.saves, 2);
    EXPECT_EQ(dm.cldsRizaBrowse.fieldByName(QStringLiteral("Id_Bien")).asInteger(), 10);
    EXPECT_EQ(dm.cldsMain.fieldByName(QStringLiteral("Intitulé")).asString(), U("Modifié"));

    // Nothing pending: no save is asked for.
    dm.cldsMain.cancel();
    dm.cldsRizaBrowse.next();
    EXPECT_EQ(dm.saves, 2);
    EXPECT_EQ(currentId(dm), 11);
}

TEST_F(NavigationTest, PendingChangesAreSavedBeforeANewAsset)
{
    TVazor_DM dm(global());
    dm.OpenDataSets(false);
    const int id = currentId(dm);
    dm.cldsMain.edit();
    dm.cldsMain.fieldByName(QStringLiteral("Intitulé")).setAsString(U("Modifié"));
    // Once the save succeeds, the edit reaches the database and NewRiza goes on to open the
    // insert.
    dm.NewRiza();
    EXPECT_EQ(dm.cldsMain.state(), DataSetState::Insert);
    EXPECT_EQ(Query::scalar(db(), U("SELECT Intitulé FROM IM_Biens WHERE Id_Bien = ?"), {id}).toString(), U("Modifié"));
}

// ---- the owner ----------------------------------------------------------------------

TEST_F(NavigationTest, OnlyTheOwnersThatShowTheAssetAreTold)
{
    const struct
    {
        AssetOwnerKind kind;
        bool inhibit;
        bool recordChanges, optionChanges;
    } cases[] = {
        {AssetOwnerKind::Card, false, true, true},         {AssetOwnerKind::Card, true, true, false},
        {AssetOwnerKind::RulesEditor, false, false, true}, {AssetOwnerKind::Reports, false, false, false},
        {AssetOwnerKind::Batch, false, false, false},
    };
    // Every owner kind runs the same load, code synchro and options notice. Card hears both,
    // RulesEditor only the options, and Reports and Batch neither. Inhibiting option notices
    // silences only those.
    for (const auto &c : cases) {
        RecordingOwner owner(c.kind);
        TVazor_DM dm(global(), &owner);
        dm.SetInhibNotifyOptChange(c.inhibit);
        dm.OpenDataSets(true);
        ASSERT_TRUE(dm.LoadCldsMain(10, 0));
        dm.SynchroFrmCode();
        dm.NotifyOwnerOptions();
        EXPECT_EQ(owner.recordChanges > 0, c.recordChanges) << int(c.kind);
        EXPECT_EQ(owner.optionChanges > 0, c.optionChanges) << int(c.kind);
        EXPECT_FALSE(owner.lastAnalytic) << "no analytic module in an independent folder";
    }
    TVazor_DM alone(global());
    alone.OpenDataSets(false);
    EXPECT_EQ(currentId(alone), 10) << "a module without owner works the same";
}

} // namespace
} // namespace rz::test
