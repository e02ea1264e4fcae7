#include "AssetModuleTestSupport.h"

#include "platform/core/MessageBox.h"
#include "platform/db/Procedures.h"
#include "shell/RowGuard.h"
#include "tests/support/db/OtherUser.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <ostream>
#include <tuple>
#include <utility>

namespace rz::test {
namespace {

int currentId(const TVazor_DM &dm)
{
    return int(dm.cldsMain.fieldByName(U("Id_Bien")).asInteger());
}

/// A composite C10 acquired on 1 March 2023 (nature 102) with its components
/// C11 (split) and C12 (attached), and simple assets around it.
class FamilyMembersTest : public AssetModuleTest
{
protected:
    void SetUp() override
    {
        AssetModuleTest::SetUp();
        Query::run(db(), QStringLiteral("DELETE FROM IM_Exercices"));
        addYears(2022, 3);
        addAsset({.id = 10, .code = U("C10"), .type = 1002, .acquisition = D(2023, 3, 1)});
        addAsset({.id = 11, .code = U("C11"), .type = 1004, .parent = 10, .acquisition = D(2023, 3, 1)});
        addAsset({.id = 12, .code = U("C12"), .type = 1003, .parent = 10, .acquisition = D(2023, 6, 1)});
        addAsset({.id = 20, .code = U("S20"), .acquisition = D(2023, 4, 1)});
        addAsset({.id = 21, .code = U("S'21"), .acquisition = D(2023, 5, 1)});
        addAsset({.id = 22, .code = U("S22"), .acquisition = D(2023, 3, 1)}); // same day as the composite
        addAsset({.id = 23, .code = U("S23"), .acquisition = D(2023, 7, 1), .nature = 103});
        addAsset({.id = 24, .code = U("S24"), .acquisition = D(2022, 7, 1)});
        StoredProc(db(), QStringLiteral("IM_spCheckIDs")).execProc();
    }

    /// A member of the family of C10 by default.
    std::unique_ptr<TVazor_DM> cardOn(int id, int parent = 10) { return AssetModuleTest::cardOn(id, parent); }

    /// The codes the candidates' query gives, in code order.
    QStringList candidates(const TVazor_DM &dm)
    {
        Query q(db(), dm.GetComponentListSQLText());
        const QVariantMap values = dm.GetComponentListParams();
        for (auto it = values.begin(); it != values.end(); ++it)
            q.bind(it.key(), it.value());
        q.exec();
        QStringList codes;
        while (q.next())
            codes << q.text(q.columnIndex(U("Code")));
        codes.sort();
        return codes;
    }

    QStringList componentCodes(const TVazor_DM &dm)
    {
        QStringList codes;
        const DataSet &list = dm.cldsComponent;
        for (int row = 0; row < list.recordCount(); ++row)
            codes << list.valueAt(row, list.fieldByName(U("Code")).index()).toString();
        codes.sort();
        return codes;
    }
};

TEST_F(FamilyMembersTest, PlaceInTheFamily)
{
    const struct
    {
        int id;
        bool composite, component, navigates;
    } cases[] = {
        {10, true, false, true},
        {11, false, true, true},
        {12, false, true, true},
        {20, false, false, false},
    };
    for (const auto &c : cases) {
        auto dm = cardOn(c.id, c.id == 20 ? 0 : 10);
        EXPECT_EQ(dm->IsComposite(), c.composite) << c.id;
        EXPECT_EQ(dm->IsComponent(), c.component) << c.id;
        EXPECT_EQ(dm->CanNavigateOnComponent(), c.navigates) << c.id;
    }
}

TEST_F(FamilyMembersTest, CandidatesAreLaterSimpleAssetsOfTheNatureAndTheDetachedComponents)
{
    auto dm = cardOn(10);
    // Another nature, the same day and an earlier day are not candidates; a
    // code holding a quote is one like any other.
    EXPECT_EQ(candidates(*dm), (QStringList{U("S'21"), U("S20")}));

    ASSERT_TRUE(dm->cldsComponent.locate(U("Id_BienComponent"), 12));
    dm->UnLinkComponent();
    EXPECT_EQ(candidates(*dm), (QStringList{U("C12"), U("S'21"), U("S20")}));
}

TEST_F(FamilyMembersTest, AttachingAndDetachingKeepThePendingLists)
{
    ScriptedMessageBoxes boxes;
    auto dm = cardOn(10);
    EXPECT_FALSE(dm->UpdateComponentsNeeded());

    // Attached then detached before the save: nothing to share.
    dm->LinkComponent(U("S'21"));
    EXPECT_EQ(componentCodes(*dm), (QStringList{U("C11"), U("C12"), U("S'21")}));
    ASSERT_TRUE(dm->cldsComponent.locate(U("Code"), U("S'21")));
    EXPECT_EQ(dm->cldsComponent.fieldByName(U("Id_TypeRiza")).asInteger(), 1003);
    EXPECT_EQ(dm->cldsComponent.fieldByName(U("Id_BienComponent")).asInteger(), 21);
    EXPECT_EQ(dm->cldsComponent.fieldByName(U("Id_Bien")).asInteger(), 10);
    EXPECT_FALSE(dm->cldsComponent.fieldByName(U("CpntListStatus")).asString().isEmpty());
    EXPECT_FALSE(dm->UpdateComponentsNeeded());
    dm->UnLinkComponent();
    EXPECT_EQ(componentCodes(*dm), (QStringList{U("C11"), U("C12")}));
    EXPECT_FALSE(dm->UpdateComponentsNeeded());
    EXPECT_FALSE(dm->AgregatePlansNeeded());

    // Detached then attached again: the family changed, shared at once.
    ASSERT_TRUE(dm->cldsComponent.locate(U("Id_BienComponent"), 12));
    dm->UnLinkComponent();
    EXPECT_FALSE(dm->UpdateComponentsNeeded()) << "consumed by the sharing";
    EXPECT_TRUE(dm->AgregatePlansNeeded());
    dm->LinkComponent(U("C12"));
    EXPECT_EQ(componentCodes(*dm), (QStringList{U("C11"), U("C12")}));
    EXPECT_EQ(candidates(*dm), (QStringList{U("S'21"), U("S20")})) << "no longer detached";

    // An unknown code does nothing; a listed one only says so.
    dm->LinkComponent(U("XX"));
    EXPECT_TRUE(boxes.texts().isEmpty());
    dm->LinkComponent(U("C11"));
    EXPECT_EQ(boxes.texts(), QStringList{U("Le composant 'C11' est déja attaché!")});
    EXPECT_EQ(componentCodes(*dm), (QStringList{U("C11"), U("C12")}));
}

TEST_F(FamilyMembersTest, AnAttachedAssetIsLinkedByTheSave)
{
    auto dm = cardOn(10);
    dm->LinkComponent(U("S'21"));
    ASSERT_TRUE(dm->ApplyPost(nullptr));
    EXPECT_EQ(Query::scalar(db(), U("SELECT Id_TypeRiza FROM IM_Biens WHERE Id_Bien = 21")).toLongLong(), 1003);
    EXPECT_EQ(Query::scalar(db(), U("SELECT Id_Parent FROM IM_Biens WHERE Id_Bien = 21")).toLongLong(), 10);
}

TEST_F(FamilyMembersTest, NavigationWalksTheMembersRound)
{
    // The family's order: C10 and C11 (1 March), C12 (1 June), then S20 attached.
    addAsset({.id = 13, .code = U("C13"), .type = 1003, .parent = 10, .acquisition = D(2023, 8, 1)});
    auto dm = cardOn(11);
    const struct
    {
        bool forward;
        int expected;
    } steps[] = {
        {true, 12},  {true, 13},  {true, 11}, // round, past the composite
        {false, 13}, {false, 12}, {false, 11}, {false, 13},
    };
    for (const auto &s : steps) {
        s.forward ? dm->PosOnNextComponent() : dm->PosOnPrevComponent();
        EXPECT_EQ(currentId(*dm), s.expected);
    }
    // A component detached since the last save is passed over.
    ASSERT_TRUE(dm->PosMainOn(10));
    ASSERT_TRUE(dm->cldsComponent.locate(U("Id_BienComponent"), 12));
    dm->UnLinkComponent();
    ASSERT_TRUE(dm->PosMainOn(11));
    dm->PosOnNextComponent();
    EXPECT_EQ(currentId(*dm), 13);
    dm->PosOnPrevComponent();
    EXPECT_EQ(currentId(*dm), 11);
    EXPECT_FALSE(dm->PosMainOn(20)) << "not a member";
}

constexpr int LinearRule = 1;

/// A composite C30 of 1000 acquired on 1 April 2023, split into C31 (600)
/// and C32 (400), each depreciated over five years on both plans.
class PropagationTest : public FamilyMembersTest
{
protected:
    void SetUp() override
    {
        FamilyMembersTest::SetUp();
        const DateTime bought = D(2023, 4, 1);
        addAsset({.id = 30, .code = U("C30"), .type = 1002, .acquisition = bought, .service = bought});
        addAsset({.id = 31,
                  .code = U("C31"),
                  .type = 1004,
                  .parent = 30,
                  .acquisition = bought,
                  .service = bought,
                  .valeurHT = C("600")});
        addAsset({.id = 32,
                  .code = U("C32"),
                  .type = 1004,
                  .parent = 30,
                  .acquisition = bought,
                  .service = bought,
                  .valeurHT = C("400")});
        setPlans(30, "1000", LinearRule, 60, LinearRule, 60);
        setPlans(31, "600", LinearRule, 60, LinearRule, 60);
        setPlans(32, "400", LinearRule, 60, LinearRule, 60);
        StoredProc(db(), QStringLiteral("IM_spCheckIDs")).execProc();
    }

    Currency stored(const char *column, int id)
    {
        return Query::scalar(db(), U("SELECT %1 FROM IM_Biens WHERE Id_Bien = ?").arg(U(column)), {id})
            .value<Currency>();
    }

    /// C34 of 500, attached to C30, in service from \a from, depreciated
    /// over \a months on both plans.
    void attach34(DateTime from, int months)
    {
        addAsset({.id = 34,
                  .code = U("C34"),
                  .type = 1003,
                  .parent = 30,
                  .acquisition = from,
                  .service = from,
                  .valeurHT = C("500")});
        setPlans(34, "500", LinearRule, months, LinearRule, months);
        StoredProc(db(), QStringLiteral("IM_spCheckIDs")).execProc();
    }

    /// Every member's plans computed and saved from the composite's card.
    void computeFamilyPlans()
    {
        auto dm = cardOn(30, 30);
        dm->ReinitPlan({dtComptable, dtFiscale}, false, false);
        TZEPHDBXErrors errors;
        ASSERT_TRUE(dm->ApplyPost(&errors)) << longTexts(errors).join(U("; ")).toStdString();
    }

    /// \a dm, a module of the test's own kind owned by the card \a owner,
    /// opened on the composite C30.
    void openOnComposite(TVazor_DM &dm, RecordingOwner &owner)
    {
        owner.module = &dm;
        dm.OpenDataSets(true);
        ASSERT_TRUE(dm.LoadCldsMain(30, 30));
    }

    /// The composite's value, both bases, typed on its card.
    static void retype(TVazor_DM &dm, const char *value)
    {
        dm.cldsMain.edit();
        for (const char *column : {"ValeurHT", "BaseComptable", "BaseFiscale"})
            dm.cldsMain.fieldByName(U(column)).setAsCurrency(C(value));
        dm.cldsMain.post();
    }
};

TEST_F(PropagationTest, TheCompositesValueIsSharedAndItsPlanAggregated)
{
    auto dm = cardOn(30, 30);
    retype(*dm, "1200");
    TZEPHDBXErrors errors;
    ASSERT_TRUE(dm->ApplyPost(&errors)) << errors.Count();

    EXPECT_EQ(stored("ValeurHT", 31), C("720"));
    EXPECT_EQ(stored("ValeurHT", 32), C("480"));
    EXPECT_EQ(stored("BaseComptable", 31), C("720"));
    EXPECT_EQ(stored("BaseFiscale", 32), C("480"));
    EXPECT_EQ(stored("ValHTInduite", 31), C("720"));
    EXPECT_EQ(stored("ValeurHT", 30), C("1200"));

    const auto first = annuities(31), second = annuities(32), composite = annuities(30);
    ASSERT_FALSE(first.empty());
    std::map<int, Currency> summed = first;
    for (const auto &[year, amount] : second)
        summed[year] += amount;
    EXPECT_EQ(composite, summed);
    Currency total;
    for (const auto &[year, amount] : first)
        total += amount;
    EXPECT_EQ(total, C("720"));
}

TEST_F(PropagationTest, AComponentChangedByAnotherUserStopsTheSave)
{
    auto dm = cardOn(30, 30);
    retype(*dm, "1200");
    Query::run(db(), U("UPDATE IM_Biens SET DateModif = ? WHERE Id_Bien = 32"), {QVariant::fromValue(DateTime::now())});
    TZEPHDBXErrors errors;
    EXPECT_FALSE(dm->ApplyPost(&errors));
    ASSERT_EQ(errors.Count(), 1);
    EXPECT_EQ(errors.getError(0)->LongDescript(), U("Le composant vient d'être modifié par un autre utilisateur"));
    EXPECT_EQ(stored("ValeurHT", 31), C("600"));
    EXPECT_EQ(stored("ValeurHT", 30), C("1000"));
    EXPECT_TRUE(annuities(30).empty());
}

TEST_F(PropagationTest, TheSecondOfTwoUsersChangingOneFamilyGetsTheConflict)
{
    // Both start typing on the family; the first saves, which rewrites every
    // member: the second's save is refused as another user's change.
    for (const int secondOn : {32, 31}) {
        auto first = cardOn(31, 30);
        RecordingOwner owner(AssetOwnerKind::Card);
        TVazor_DM second(otherGlobal(), &owner);
        second.OpenDataSets(true);
        ASSERT_TRUE(second.LoadCldsMain(secondOn, 30));
        for (TVazor_DM *dm : {first.get(), &second})
            dm->cldsMain.edit();
        first->cldsMain.fieldByName(U("ValeurHT")).setAsCurrency(C("650"));
        second.cldsMain.fieldByName(U("MontantTVA")).setAsCurrency(C("90"));
        TZEPHDBXErrors errors;
        ASSERT_TRUE(first->ApplyPost(&errors)) << longTexts(errors).join(U("; ")).toStdString();
        EXPECT_FALSE(second.ApplyPost(&errors)) << secondOn;
        EXPECT_EQ(longTexts(errors), QStringList{U("L'immobilisation vient d'être modifiée par un autre utilisateur")})
            << secondOn;
        EXPECT_NE(stored("MontantTVA", secondOn), C("90")) << secondOn;
    }
}

TEST_F(PropagationTest, AStaleFamilyIsRefusedAsAnotherUsersChangeBeforeItIsShared)
{
    // The second user types on the composite as read, after the first saved
    // it: sharing the value typed over that stale family gives C32 an empty
    // part (0,01 over 600 and 400), whose refusal must not hide the true
    // reason the save cannot be made. The card shows the conflict and reads
    // the family again.
    for (const bool card : {false, true}) {
        auto first = cardOn(30, 30);
        RecordingOwner owner(AssetOwnerKind::Card);
        TVazor_DM second(otherGlobal(), &owner);
        second.OpenDataSets(true);
        ASSERT_TRUE(second.LoadCldsMain(30, 30));
        for (TVazor_DM *dm : {first.get(), &second})
            dm->cldsMain.edit();
        first->cldsMain.fieldByName(U("Intitulé")).setAsString(U("Poste %1").arg(card));
        TZEPHDBXErrors errors;
        ASSERT_TRUE(first->ApplyPost(&errors)) << longTexts(errors).join(U("; ")).toStdString();
        retype(second, "0.01");
        ScriptedMessageBoxes boxes;
        bool saved = true;
        try {
            saved = card ? second.ApplyPost(nullptr) : second.ApplyPost(&errors);
        } catch (const std::exception &e) {
            ADD_FAILURE() << card << ": " << e.what();
        }
        EXPECT_FALSE(saved) << card;
        const TZEPHDBXErrors &refusal = card ? second.DbxErrors() : errors;
        EXPECT_EQ(longTexts(refusal), QStringList{U("L'immobilisation vient d'être modifiée par un autre utilisateur")})
            << card;
        EXPECT_EQ(stored("ValeurHT", 30), C("1000")) << card;
        EXPECT_EQ(stored("ValeurHT", 32), C("400")) << card;
        if (card) { // the family as the first user saved it
            EXPECT_EQ(second.cldsMain.fieldByName(U("ValeurHT")).asCurrency(), C("1000"));
            EXPECT_EQ(second.cldsMain.fieldByName(U("Intitulé")).asString(), U("Poste 1"));
        }
    }
}

/// A module whose rebuild lets another user save the composite first.
class OvertakenModule : public TVazor_DM
{
public:
    using TVazor_DM::TVazor_DM;
    std::function<void()> otherSave;
    void CheckEcrs(bool bToDelete) override
    {
        if (otherSave)
            std::exchange(otherSave, nullptr)();
        TVazor_DM::CheckEcrs(bToDelete);
    }
};

TEST_F(PropagationTest, AFamilySavedByAnotherUserWhileItIsSharedGivesTheConflict)
{
    // The other user's save comes after this save checked the family, while
    // the value typed is shared: the empty part the stale family gives C32
    // stops the sharing, and the refusal given is the conflict.
    RecordingOwner owner(AssetOwnerKind::Card);
    OvertakenModule dm(global(), &owner);
    ASSERT_NO_FATAL_FAILURE(openOnComposite(dm, owner));
    retype(dm, "0.01");
    bool stamped = false;
    dm.otherSave = [&] {
        Query::run(db(), U("UPDATE IM_Biens SET Intitulé = 'Autre poste', DateModif = ? WHERE Id_Bien = 30"),
                   {QVariant::fromValue(DateTime::now())});
        stamped = true;
    };
    TZEPHDBXErrors errors;
    bool saved = true;
    try {
        saved = dm.ApplyPost(&errors);
    } catch (const std::exception &e) {
        ADD_FAILURE() << e.what();
    }
    EXPECT_TRUE(stamped);
    EXPECT_FALSE(saved);
    EXPECT_EQ(longTexts(errors), QStringList{U("L'immobilisation vient d'être modifiée par un autre utilisateur")});
    EXPECT_EQ(stored("ValeurHT", 30), C("1000"));
    EXPECT_EQ(stored("ValeurHT", 32), C("400"));
}

TEST_F(PropagationTest, TwoSavesOfOneFamilyQueueAndTheSecondIsRefused)
{
    // Another user saves the family (the composite's row held first, as
    // every family save holds it) and writes C32, then C31 once this save
    // waits. This save of C31 writes the whole family too: it must queue
    // behind the other and then be refused, never cross it.
    auto dm = cardOn(31, 30);
    dm->cldsMain.edit();
    dm->cldsMain.fieldByName(U("ValeurHT")).setAsCurrency(C("650"));
    dm->cldsMain.post();
    const WatchedSession mine(global().SQLConnection());
    std::atomic<bool> holding{false};
    OtherUser other(database(), [&](Connection &connection) {
        const auto stamp = [&connection](int id) {
            Query::run(connection, U("UPDATE IM_Biens SET Intitulé = 'Autre poste', DateModif = ? WHERE Id_Bien = ?"),
                       {QVariant::fromValue(DateTime::now()), id});
        };
        auto observer = database().connect();
        connection.beginTrans();
        RowGuard(connection, U("IM_Biens"), U("Id_Bien")).lock(30);
        stamp(32);
        holding = true;
        mine.waitUntilBlocked(*observer, std::chrono::seconds(30));
        stamp(31);
        connection.endTrans();
    });
    ASSERT_TRUE(waitFor(holding));

    TZEPHDBXErrors errors;
    EXPECT_FALSE(dm->ApplyPost(&errors));
    const QString failure = other.join();
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(longTexts(errors), QStringList{U("L'immobilisation vient d'être modifiée par un autre utilisateur")});
    EXPECT_EQ(stored("ValeurHT", 31), C("600"));
    EXPECT_EQ(Query::scalar(db(), U("SELECT Intitulé FROM IM_Biens WHERE Id_Bien = 31")).toString(), U("Autre poste"));
}

TEST_F(PropagationTest, AFamilyRefusalKeepsWhatWasTyped)
{
    setDisposal(31, 301, D(2024, 6, 30), "100");
    setDisposal(32, 301, D(2024, 6, 30), "100");
    auto dm = cardOn(30, 30);
    retype(*dm, "1200");
    EXPECT_TRUE(throwsWithMessage<EVazor_DM>(
        [&] { dm->CheckEcrs(false); },
        U("La cession d'une immobilisation composée ne peut être le résultat de la cession de tout ses composants. "
          "Veuillez saisir les informations de cession au niveau du composé!")));
    EXPECT_EQ(dm->cldsMain.fieldByName(U("ValeurHT")).asCurrency(), C("1200")) << "the typed value is kept";
    EXPECT_TRUE(dm->DataModified());
}

TEST_F(PropagationTest, AComponentWhoseShareOfTheValueComesToNothingIsRefusedByName)
{
    // C32 holds a few cents of the composite's 1,000. A value typed on C31,
    // or on the composite, leaves C32 no part of it: the save is refused
    // there, naming C32 and why, before any member is written; what was
    // typed stays on the card and nothing reaches the folder.
    for (const int id : {31, 32})
        Query::run(db(), U("UPDATE IM_Biens SET ValeurHT = ?, BaseComptable = ?, BaseFiscale = ? WHERE Id_Bien = ?"),
                   {QVariant::fromValue(C(id == 31 ? "999.97" : "0.03")),
                    QVariant::fromValue(C(id == 31 ? "999.97" : "0.03")),
                    QVariant::fromValue(C(id == 31 ? "999.97" : "0.03")), id});
    const struct
    {
        int typedOn;
        const char *value;
        const char *message;
    } cases[] = {
        {31, "100000",
         "Le composant [C32] [Bien C32] n'aurait plus de montant HT : le montant du composé (1 000,00) réparti au "
         "prorata des composants (cumul 100 000,03) ne lui laisse rien de ses 0,03 - Veuillez revoir les montants des "
         "composants!"},
        {30, "0.01",
         "Le composant [C32] [Bien C32] n'aurait plus de montant HT : le montant du composé (0,01) réparti au "
         "prorata des composants (cumul 1 000,00) ne lui laisse rien de ses 0,03 - Veuillez revoir les montants des "
         "composants!"},
    };
    for (const auto &c : cases) {
        auto dm = cardOn(c.typedOn, 30);
        retype(*dm, c.value);
        TZEPHDBXErrors errors;
        EXPECT_TRUE(throwsWithMessage<EVazor_DM>([&] { dm->ApplyPost(&errors); }, U(c.message))) << c.typedOn;
        EXPECT_TRUE(dm->DataModified()) << c.typedOn;
        EXPECT_EQ(dm->cldsMain.fieldByName(U("Id_Bien")).asInteger(), c.typedOn);
        EXPECT_EQ(dm->cldsMain.fieldByName(U("ValeurHT")).asCurrency(), C(c.value)) << "the typed value is kept";
        for (const auto &[id, value] : {std::pair{30, "1000"}, std::pair{31, "999.97"}, std::pair{32, "0.03"}})
            EXPECT_EQ(stored("ValeurHT", id), C(value)) << c.typedOn << " " << id;
        EXPECT_TRUE(annuities(31).empty()) << c.typedOn;
    }
}

TEST_F(PropagationTest, TheSharedPlanOfAFamilyWithAnAttachedComponentIsItsSplitComponentsOwn)
{
    // C34, attached, counts in the composite's stored plan but not in the
    // plan its split components share: their closed year stays as it was
    // saved after save.
    attach34(D(2023, 4, 1), 60);
    ASSERT_NO_FATAL_FAILURE(computeFamilyPlans());
    TZEPHDBXErrors errors;
    closeYear(2023);
    const std::map<int, Currency> closed = {{30, C("225")}, {31, C("90")}, {32, C("60")}, {34, C("75")}};
    for (const auto &[id, amount] : closed)
        ASSERT_EQ(annuities(id).at(2023), amount) << id;

    for (const DateTime date : {D(2024, 6, 30), D(2024, 9, 30)}) {
        auto dm = cardOn(30, 30);
        dm->cldsProv.append();
        dm->cldsProv.fieldByName(U("DateProvision")).setAsDateTime(date);
        dm->cldsProv.fieldByName(U("Montant")).setAsCurrency(C("50"));
        dm->cldsProv.post();
        ASSERT_TRUE(dm->ApplyPost(&errors)) << longTexts(errors).join(U("; ")).toStdString();
        for (const auto &[id, amount] : closed)
            EXPECT_EQ(annuities(id).at(2023), amount) << id << " after the provision of " << date.year();
    }
}

TEST_F(PropagationTest, AnAttachedComponentKeepsWhatIsItsOwn)
{
    // C34, attached after the composite, has its own dates and plan (three
    // years), its own residual value and its own disposal account: the
    // composite's sale shares its price over the three components and
    // copies its account to those without one; its residual value is shared
    // over all three.
    attach34(D(2023, 7, 1), 36);
    Query::run(db(), U("UPDATE IM_Biens SET ValeurRésiduelle = 50, CompteCession = '775100' WHERE Id_Bien = 34"));
    Query::run(db(), U("UPDATE IM_Biens SET ValeurRésiduelle = 50, CompteCession = '775000' WHERE Id_Bien = 30"));
    ASSERT_NO_FATAL_FAILURE(computeFamilyPlans());
    TZEPHDBXErrors errors;
    const std::map<int, Currency> ownPlan = annuities(34);
    ASSERT_EQ(ownPlan.at(2023), C("83.33")) << "six months of its three years";

    auto dm = cardOn(30, 30);
    dm->cldsMain.edit();
    dm->cldsMain.fieldByName(U("Id_TypeCession")).setAsInteger(301);
    dm->cldsMain.fieldByName(U("DateCession")).setAsDateTime(D(2024, 6, 30));
    dm->cldsMain.fieldByName(U("MontantCession")).setAsCurrency(C("750"));
    dm->cldsMain.fieldByName(U("CompteCession")).setAsString(U("775000"));
    dm->cldsMain.fieldByName(U("ValeurRésiduelle")).setAsCurrency(C("100"));
    dm->cldsMain.post();
    ASSERT_TRUE(dm->ApplyPost(&errors)) << longTexts(errors).join(U("; ")).toStdString();

    const struct
    {
        int id;
        const char *price, *account;
        std::optional<const char *> residual;
        DateTime acquisition;
    } cases[] = {
        {31, "300", "775000", std::nullopt, D(2023, 4, 1)},
        {32, "200", "775000", std::nullopt, D(2023, 4, 1)},
        {34, "250", "775100", "100", D(2023, 7, 1)}, // the last component takes the residual value's rest
    };
    for (const auto &c : cases) {
        EXPECT_EQ(stored("MontantCession", c.id), C(c.price)) << c.id;
        EXPECT_EQ(stored("CessionInduite", c.id), C(c.price)) << c.id;
        EXPECT_EQ(Query::scalar(db(), U("SELECT CompteCession FROM IM_Biens WHERE Id_Bien = ?"), {c.id}).toString(),
                  U(c.account))
            << c.id;
        const QVariant residual =
            Query::scalar(db(), U("SELECT ValeurRésiduelle FROM IM_Biens WHERE Id_Bien = ?"), {c.id});
        EXPECT_EQ(residual.isValid() && !residual.value<Currency>().isZero(), c.residual.has_value()) << c.id;
        if (c.residual) {
            EXPECT_EQ(residual.value<Currency>(), C(*c.residual)) << c.id;
        }
        EXPECT_EQ(
            Query::scalar(db(), U("SELECT DateAcquisition FROM IM_Biens WHERE Id_Bien = ?"), {c.id}).value<DateTime>(),
            c.acquisition)
            << c.id;
    }
    const std::map<int, Currency> after = annuities(34);
    EXPECT_EQ(after.at(2023), ownPlan.at(2023)) << "its own plan, not a share of the composite's";
}

// The composite's amounts are the totals of its components': an asset
// attached adds its own (they stay its own, noted as induced on the
// composite, whose acquisition books its own part only), a value typed on the
// composite goes to its split components, a detach takes the component's
// back. A composite typed before any component is attached takes the totals.
TEST_F(PropagationTest, TheCompositesAmountsAreItsComponentsTotals)
{
    const auto amounts = [this](int id) {
        std::vector<Currency> values;
        for (const char *column : {"ValeurHT", "MontantTVA", "BaseComptable", "BaseFiscale", "ValHTInduite"})
            values.push_back(stored(column, id));
        return values;
    };
    const auto save = [](TVazor_DM &dm) {
        TZEPHDBXErrors errors;
        ASSERT_TRUE(dm.ApplyPost(&errors)) << longTexts(errors).join(U("; ")).toStdString();
    };
    Query::run(db(), U("UPDATE IM_Biens SET MontantTVA = 120 WHERE Id_Bien = 31"));
    Query::run(db(), U("UPDATE IM_Biens SET MontantTVA = 80 WHERE Id_Bien = 32"));
    setPlans(20, "1000", LinearRule, 60, LinearRule, 60); // S20: 1000 and 200 of VAT, from 1 April 2023

    auto dm = cardOn(30, 30);
    dm->LinkComponent(U("S20"));
    save(*dm);
    EXPECT_EQ(amounts(30), (std::vector{C("2000"), C("400"), C("2000"), C("2000"), C("1000")})) << "attached";
    EXPECT_EQ(stored("ValeurHT", 31), C("600"));
    EXPECT_EQ(amounts(20), (std::vector{C("1000"), C("200"), C("1000"), C("1000"), C("0")}));

    dm = cardOn(30, 30);
    retype(*dm, "2200");
    save(*dm);
    EXPECT_EQ(stored("ValeurHT", 30), C("2200")) << "typed";
    EXPECT_EQ(stored("ValeurHT", 31), C("720"));
    EXPECT_EQ(stored("ValeurHT", 32), C("480"));
    EXPECT_EQ(stored("ValeurHT", 20), C("1000"));

    dm = cardOn(30, 30);
    ASSERT_TRUE(dm->cldsComponent.locate(U("Id_BienComponent"), 20));
    dm->UnLinkComponent();
    save(*dm);
    EXPECT_EQ(amounts(30), (std::vector{C("1200"), C("200"), C("1200"), C("1200"), C("0")})) << "detached";
    EXPECT_EQ(stored("ValeurHT", 31), C("720"));
    EXPECT_EQ(stored("ValeurHT", 20), C("1000"));

    // A composite of attached components only, typed before they came.
    addAsset({.id = 50, .code = U("K50"), .type = 1002, .acquisition = D(2023, 3, 1), .valeurHT = C("80000")});
    setPlans(50, "80000", LinearRule, 60, LinearRule, 60);
    StoredProc(db(), QStringLiteral("IM_spCheckIDs")).execProc();
    dm = cardOn(50, 50);
    dm->LinkComponent(U("S20"));
    dm->LinkComponent(U("S'21"));
    save(*dm);
    EXPECT_EQ(amounts(50), (std::vector{C("2000"), C("400"), C("1000"), C("1000"), C("2000")}));
}

/// The revaluations (provisions) of \a id: date, amount and induced part.
struct DetailAmounts
{
    DateTime date;
    Currency montant;
    std::optional<Currency> induit;
    bool operator==(const DetailAmounts &) const = default;
};

std::vector<DetailAmounts> storedDetails(Connection &db, const char *table, const char *dateColumn, int id)
{
    Query q(db,
            U("SELECT %1, Montant, MontantInduit FROM %2 WHERE Id_Bien = ? ORDER BY %1").arg(U(dateColumn), U(table)));
    q.bindAll({id});
    q.exec();
    std::vector<DetailAmounts> rows;
    while (q.next())
        rows.push_back(
            {q.dateTime(0), q.currency(1), q.isNull(2) ? std::nullopt : std::optional<Currency>(q.currency(2))});
    return rows;
}

TEST_F(PropagationTest, ARevaluationOfTheCompositeGoesToTheComponentsInServiceAtItsDate)
{
    // Three split components of equal value, and one attached after the date.
    Query::run(db(), U("UPDATE IM_Biens SET ValeurHT = ? WHERE Id_Bien = 31"), {QVariant::fromValue(C("333.33"))});
    Query::run(db(), U("UPDATE IM_Biens SET ValeurHT = ? WHERE Id_Bien = 32"), {QVariant::fromValue(C("333.33"))});
    addAsset({.id = 33,
              .code = U("C33"),
              .type = 1004,
              .parent = 30,
              .acquisition = D(2023, 4, 1),
              .service = D(2023, 4, 1),
              .valeurHT = C("333.34")});
    addAsset({.id = 34,
              .code = U("C34"),
              .type = 1003,
              .parent = 30,
              .acquisition = D(2024, 9, 1),
              .service = D(2024, 9, 1),
              .valeurHT = C("500")});
    setPlans(31, "333.33", LinearRule, 60, LinearRule, 60);
    setPlans(32, "333.33", LinearRule, 60, LinearRule, 60);
    setPlans(33, "333.34", LinearRule, 60, LinearRule, 60);
    setPlans(34, "500", LinearRule, 60, LinearRule, 60);
    StoredProc(db(), QStringLiteral("IM_spCheckIDs")).execProc();

    auto dm = cardOn(30, 30);
    dm->cldsReval.append();
    dm->cldsReval.fieldByName(U("DateReval")).setAsDateTime(D(2024, 6, 30));
    dm->cldsReval.fieldByName(U("Montant")).setAsCurrency(C("100"));
    dm->cldsReval.post();
    TZEPHDBXErrors errors;
    ASSERT_TRUE(dm->ApplyPost(&errors)) << errors.Count();

    const struct
    {
        int id;
        const char *share;
    } cases[] = {{31, "33.33"}, {32, "33.33"}, {33, "33.34"}, {34, nullptr}};
    for (const auto &c : cases) {
        const auto rows = storedDetails(db(), "IM_Revalorisations", "DateReval", c.id);
        if (!c.share) {
            EXPECT_TRUE(rows.empty()) << c.id;
            continue;
        }
        EXPECT_EQ(rows, (std::vector<DetailAmounts>{{D(2024, 6, 30), C(c.share), C(c.share)}})) << c.id;
    }
    EXPECT_EQ(storedDetails(db(), "IM_Revalorisations", "DateReval", 30),
              (std::vector<DetailAmounts>{{D(2024, 6, 30), C("100"), std::nullopt}}));
}

TEST_F(PropagationTest, ASaleOfTheCompositeIsSharedOverItsComponents)
{
    auto dm = cardOn(30, 30);
    dm->cldsMain.edit();
    dm->cldsMain.fieldByName(U("Id_TypeCession")).setAsInteger(301);
    dm->cldsMain.fieldByName(U("DateCession")).setAsDateTime(D(2024, 6, 30));
    dm->cldsMain.fieldByName(U("MontantCession")).setAsCurrency(C("333.33"));
    dm->cldsMain.post();
    TZEPHDBXErrors errors;
    ASSERT_TRUE(dm->ApplyPost(&errors)) << errors.Count();

    const struct
    {
        int id;
        const char *price;
    } cases[] = {{31, "200"}, {32, "133.33"}};
    for (const auto &c : cases) {
        EXPECT_EQ(Query::scalar(db(), U("SELECT Id_TypeCession FROM IM_Biens WHERE Id_Bien = ?"), {c.id}).toInt(), 301)
            << c.id;
        EXPECT_EQ(stored("MontantCession", c.id), C(c.price)) << c.id;
        EXPECT_EQ(stored("CessionInduite", c.id), C(c.price)) << c.id;
    }
    EXPECT_EQ(stored("MontantCession", 30), C("333.33"));
}

TEST_F(FamilyMembersTest, ADetachedComponentGivesBackWhatTheCompositeInducedInIt)
{
    addProvision(60, 12, D(2023, 12, 31), "70", "50");
    addProvision(61, 12, D(2024, 6, 30), "30", "30");
    StoredProc(db(), QStringLiteral("IM_spCheckIDs")).execProc();
    auto dm = cardOn(10);
    ASSERT_TRUE(dm->cldsComponent.locate(U("Id_BienComponent"), 12));
    dm->UnLinkComponent();
    TZEPHDBXErrors errors;
    ASSERT_TRUE(dm->ApplyPost(&errors)) << errors.Count();

    EXPECT_EQ(storedDetails(db(), "IM_Provisions", "DateProvision", 12),
              (std::vector<DetailAmounts>{{D(2023, 12, 31), C("20"), std::nullopt}}));
    EXPECT_EQ(Query::scalar(db(), U("SELECT Id_TypeRiza FROM IM_Biens WHERE Id_Bien = 12")).toInt(), 1001);
    EXPECT_FALSE(Query::scalar(db(), U("SELECT Id_Parent FROM IM_Biens WHERE Id_Bien = 12")).isValid());
}

/// A module whose rebuild of one member fails, or loses another member of
/// the family read, as a write-back failing halfway.
class FailingModule : public TVazor_DM
{
public:
    using TVazor_DM::TVazor_DM;
    int failOn = 0;
    int lost = 0; ///< the member the rebuild of failOn hides instead of failing
    void CheckEcrs(bool bToDelete) override
    {
        if (failOn && cldsMain.fieldByName(U("Id_Bien")).asInteger() == failOn) {
            if (!lost)
                throw EVazor_DM(U("Echec simulé"));
            const int gone = std::exchange(lost, 0);
            cldsMain.setFilter([gone](DataSet &d) { return d.fieldByName(U("Id_Bien")).asInteger() != gone; });
            cldsMain.setFiltered(true);
            cldsMain.locate(U("Id_Bien"), std::exchange(failOn, 0));
        }
        TVazor_DM::CheckEcrs(bToDelete);
    }
};

TEST_F(PropagationTest, AWriteBackFailingHalfwayKeepsWhatWasTypedAndUndoesTheRest)
{
    // The failure comes once C31 took its share: that share is undone, the
    // value typed on the composite stays pending with the need to share it,
    // and the save made once the cause is gone shares it as usual.
    const struct
    {
        int failOn, lost;
        const char *message;
    } cases[] = {
        {32, 0, "Echec simulé"},                                // C31 is written first, then C32 fails
        {31, 32, "Le composite n'a pas été trouvé - Anormal!"}, // C32 is missing once C31 is written
    };
    for (const auto &c : cases) {
        Query::run(db(), U("UPDATE IM_Biens SET ValeurHT = 1000 WHERE Id_Bien = 30"));
        Query::run(db(), U("UPDATE IM_Biens SET ValeurHT = 600 WHERE Id_Bien = 31"));
        Query::run(db(), U("UPDATE IM_Biens SET ValeurHT = 400 WHERE Id_Bien = 32"));
        RecordingOwner owner(AssetOwnerKind::Card);
        FailingModule dm(global(), &owner);
        ASSERT_NO_FATAL_FAILURE(openOnComposite(dm, owner));
        retype(dm, "1200");
        dm.failOn = c.failOn;
        dm.lost = c.lost;
        EXPECT_TRUE(throwsWithMessage<EVazor_DM>([&] { dm.CheckPlans(); }, U(c.message))) << c.message;
        dm.failOn = 0;
        dm.cldsMain.setFiltered(false);

        EXPECT_EQ(dm.cldsMain.fieldByName(U("Id_Bien")).asInteger(), 30) << c.message;
        EXPECT_TRUE(dm.DataModified()) << c.message;
        EXPECT_TRUE(dm.UpdateComponentsNeeded()) << c.message;
        // Read in place: a move to another member would start it afresh.
        const DataSet &family = dm.cldsMain;
        std::map<int, Currency> values;
        for (int row = 0; row < family.recordCount(); ++row)
            values[int(family.valueAt(row, family.fieldByName(U("Id_Bien")).index()).toLongLong())] =
                family.valueAt(row, family.fieldByName(U("ValeurHT")).index()).value<Currency>();
        EXPECT_EQ(values, (std::map<int, Currency>{{30, C("1200")}, {31, C("600")}, {32, C("400")}})) << c.message;
        EXPECT_EQ(dm.cldsAnnuite.changeCount(), 0) << c.message;

        TZEPHDBXErrors errors;
        EXPECT_TRUE(dm.ApplyPost(&errors)) << c.message << longTexts(errors).join(U("; ")).toStdString();
        for (const auto &[id, value] : {std::pair{30, "1200"}, std::pair{31, "720"}, std::pair{32, "480"}})
            EXPECT_EQ(stored("ValeurHT", id), C(value)) << id << c.message;
    }
}

TEST_F(FamilyMembersTest, AComponentCannotTypeWhatItInheritsFromItsComposite)
{
    const struct
    {
        int id, parent;
        bool nature, dates;
    } cases[] = {
        {11, 10, true, true},   // split: nature, derogatory flag, dates and retrospective flag
        {12, 10, true, false},  // attached: nature and derogatory flag
        {10, 10, false, false}, // the composite
        {20, 0, false, false},  // a simple asset
    };
    for (const auto &c : cases) {
        auto dm = cardOn(c.id, c.parent);
        for (const char *column : {"Id_Nature", "Dérogatoire"})
            EXPECT_EQ(dm->cldsMain.fieldByName(U(column)).isReadOnly(), c.nature) << c.id << column;
        for (const char *column : {"DateAcquisition", "DateMiseEnService", "CalculRetrospectif"})
            EXPECT_EQ(dm->cldsMain.fieldByName(U(column)).isReadOnly(), c.dates) << c.id << column;
    }
}

TEST_F(PropagationTest, ReinitialisingTheCompositeRecomputesItsComponentsAndSumsThem)
{
    auto dm = cardOn(30, 30);
    dm->ReinitPlan({dtComptable, dtFiscale}, false, false);
    TZEPHDBXErrors errors;
    ASSERT_TRUE(dm->ApplyPost(&errors)) << errors.Count();

    const auto first = annuities(31), second = annuities(32);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    std::map<int, Currency> summed = first;
    for (const auto &[year, amount] : second)
        summed[year] += amount;
    EXPECT_EQ(annuities(30), summed);
}

/// The family of C30 with its depreciation entries generated: journals,
/// accounts and the generation flag on every member.
class FamilyEntriesTest : public PropagationTest
{
protected:
    void SetUp() override
    {
        PropagationTest::SetUp();
        setOneJournal();
        Query::run(db(), U("UPDATE IM_Biens SET CompteAmortissement = '2818', CompteDotation = '6811', "
                           "GénérerDotation = 1 WHERE Id_Bien IN (30, 31, 32)"));
    }

    /// The accounting depreciation of each annuity of \a id, and the debit
    /// of its active depreciation entries on the depreciation account.
    std::pair<std::map<qint64, Currency>, std::map<qint64, Currency>> dotations(int id)
    {
        std::map<qint64, Currency> annuity, booked;
        Query a(db(), U("SELECT Id_Annuité, DotCptAcquisition, DotCptValRésid, DotCptRééval, DotCptProv "
                        "FROM IM_Annuités WHERE Id_Bien = ?"));
        a.bindAll({id});
        a.exec();
        while (a.next()) {
            const Currency d = a.currency(1) - a.currency(2) + a.currency(3) - a.currency(4);
            if (!d.isZero())
                annuity[a.integer(0)] = d;
        }
        Query e(db(), U("SELECT Id_RefExt, Débit FROM IM_Ecritures WHERE Id_Bien = ? AND Id_Type = ? "
                        "AND Compte = ? AND Annulée = 0"));
        e.bindAll({id, EcrTypeId(etDotation), m_dotationAccount});
        e.exec();
        while (e.next())
            booked[e.integer(0)] += e.currency(1);
        return {annuity, booked};
    }

    QString m_dotationAccount = U("6811");
};

TEST_F(FamilyEntriesTest, TheSaveBooksTheComponentsNewDepreciation)
{
    auto dm = cardOn(30, 30);
    retype(*dm, "1200");
    TZEPHDBXErrors errors;
    ASSERT_TRUE(dm->ApplyPost(&errors)) << errors.Count();
    for (int id : {31, 32}) {
        const auto [annuity, booked] = dotations(id);
        EXPECT_FALSE(annuity.empty()) << id;
        EXPECT_EQ(booked, annuity) << id;
    }
    // The composite's depreciation is booked by its components only.
    const auto [annuity, booked] = dotations(30);
    EXPECT_FALSE(annuity.empty());
    EXPECT_TRUE(booked.empty());
}

/// A road of the family's cards, on the card it is taken from, and its
/// refusal (none: the road saves).
struct FamilyRoad
{
    const char *name;
    int card;
    std::function<void(TVazor_DM &)> road;
    const char *refusal = nullptr;
    friend void PrintTo(const FamilyRoad &road, std::ostream *os) { *os << road.name; }
};

/// The family of C30 with C34 attached since July 2023, their plans and
/// entries, 2022 and 2023 closed.
class ClosedFamilyTest : public FamilyEntriesTest, public testing::WithParamInterface<FamilyRoad>
{
protected:
    void SetUp() override
    {
        FamilyEntriesTest::SetUp();
        attach34(D(2023, 7, 1), 36);
        Query::run(db(), U("UPDATE IM_Biens SET CompteAmortissement = '2818', CompteDotation = '6811', "
                           "GénérerDotation = 1 WHERE Id_Bien = 34"));
        computeFamilyPlans();
        closeThrough(2023);
    }

    /// What the closed years hold of the family, and its closed totals.
    QStringList closedYears()
    {
        return closedYearsOf(U("30, 31, 32, 34"), D(2023, 12, 31)) +
               Query::texts(db(), U("SELECT ExClosStockDotCpt, ExClosStockDotFisc, ExClosComputedDotCpt, "
                                    "ExClosComputedDotFisc FROM IM_Biens WHERE Id_Bien IN (30, 31, 32, 34) "
                                    "ORDER BY Id_Bien"));
    }
};

TEST_P(ClosedFamilyTest, NoRoadRewritesAClosedYear)
{
    const FamilyRoad &road = GetParam();
    const QStringList closed = closedYears();
    ASSERT_GT(Query::scalar(db(), U("SELECT COUNT(*) FROM IM_Ecritures WHERE Id_Type = 402 AND DateEffet <= ?"),
                            {QVariant::fromValue(D(2023, 12, 31))})
                  .toInt(),
              0)
        << "the closed year's depreciation entries";
    {
        auto dm = cardOn(road.card, 30);
        if (road.refusal) {
            EXPECT_TRUE(throwsWithMessage<Exception>([&] { road.road(*dm); }, U(road.refusal)));
        } else {
            road.road(*dm);
            TZEPHDBXErrors errors;
            EXPECT_TRUE(dm->ApplyPost(&errors)) << longTexts(errors).join(u'\n').toStdString();
        }
    }
    EXPECT_EQ(closedYears(), closed);
}

void lifeOf(TVazor_DM &dm)
{
    dm.cldsMain.edit();
    dm.cldsMain.fieldByName(U("DuréeVieComptable")).setAsInteger(36);
    dm.cldsMain.post();
}

std::function<void(TVazor_DM &)> detach(int component)
{
    return [component](TVazor_DM &dm) {
        ASSERT_TRUE(dm.cldsComponent.locate(U("Id_BienComponent"), component));
        dm.UnLinkComponent();
    };
}

INSTANTIATE_TEST_SUITE_P(
    Roads, ClosedFamilyTest,
    testing::Values(
        FamilyRoad{"PlansReset", 30,
                   [](TVazor_DM &dm) {
                       dm.ReinitPlan({dtComptable, dtFiscale}, false, true);
                   }},
        FamilyRoad{"CompositesLifeShared", 30, lifeOf}, FamilyRoad{"ComponentsLifeWrittenBack", 31, lifeOf},
        FamilyRoad{"CompositesValueShared", 30,
                   [](TVazor_DM &dm) {
                       dm.cldsMain.edit();
                       dm.cldsMain.fieldByName(U("ValeurHT")).setAsCurrency(C("1200"));
                   },
                   "Le champ 'ValeurHT' ne peut pas être modifié"},
        FamilyRoad{"SplitComponentDetached", 30, detach(32),
                   "Impossible de détacher l'immobilisation [C32] [Bien C32] des écritures ont été passées sur "
                   "des exercices clos"},
        FamilyRoad{"AttachedComponentDetached", 30, detach(34),
                   "Impossible de détacher l'immobilisation [C34] [Bien C34] des écritures ont été passées sur "
                   "des exercices clos"},
        FamilyRoad{"AssetAttached", 30, [](TVazor_DM &dm) { dm.LinkComponent(U("S20")); }},
        FamilyRoad{"CompositeDeleted", 30, [](TVazor_DM &dm) { dm.ApplyDelete(); },
                   "L'immobilisation ou l'un des ses composant ne peut être supprimée"}),
    [](const testing::TestParamInfo<FamilyRoad> &road) { return std::string(road.param.name); });

/// The same family in a folder integrated with the accounting stand-in,
/// on the depreciation accounts of its chart.
class IntegratedFamilyEntriesTest : public FamilyEntriesTest
{
protected:
    bool integratedFolder() const override { return true; }
    void SetUp() override
    {
        FamilyEntriesTest::SetUp();
        Query::run(db(), U("UPDATE IM_Biens SET CompteAmortissement = '28154', CompteDotation = '68112' "
                           "WHERE Id_Bien IN (30, 31, 32)"));
        m_dotationAccount = U("68112");
    }
};

TEST_F(IntegratedFamilyEntriesTest, AComponentsNewPlanLeavesTheCompositeNoDepreciationEntry)
{
    ASSERT_TRUE(global().KVIntegrated());
    ASSERT_NO_FATAL_FAILURE(computeFamilyPlans());
    // The depreciation the composite booked on its annuities while it was a
    // simple asset, before its split.
    {
        Query a(db(), U("SELECT Id_Annuité, FinEx, DotCptAcquisition FROM IM_Annuités WHERE Id_Bien = 30"));
        a.exec();
        std::vector<std::tuple<qint64, DateTime, Currency>> kept;
        while (a.next())
            kept.emplace_back(a.integer(0), a.dateTime(1), a.currency(2));
        int entry = 9000;
        for (const auto &[annuity, end, amount] : kept)
            for (const char *side : {"Crédit", "Débit"})
                Query::run(db(),
                           U("INSERT INTO IM_Ecritures (Id_Ecriture, Id_Type, Id_Bien, DateEffet, Compte, %1, Annulée, "
                             "LocSeq, Id_RefExt) VALUES (?, ?, 30, ?, ?, ?, 0, 1, ?)")
                               .arg(U(side)),
                           {entry++, EcrTypeId(etDotation), QVariant::fromValue(end),
                            U(side) == U("Débit") ? U("68112") : U("28154"), QVariant::fromValue(amount), annuity});
        StoredProc(db(), QStringLiteral("IM_spCheckIDs")).execProc();
    }
    ASSERT_FALSE(dotations(30).second.empty());

    auto dm = cardOn(31, 30);
    dm->cldsMain.edit();
    dm->cldsMain.fieldByName(U("DuréeVieComptable")).setAsInteger(48);
    dm->cldsMain.post();
    TZEPHDBXErrors errors;
    ASSERT_TRUE(dm->ApplyPost(&errors)) << longTexts(errors).join(U("; ")).toStdString();

    for (int id : {31, 32}) {
        const auto [annuity, booked] = dotations(id);
        EXPECT_FALSE(annuity.empty()) << id;
        EXPECT_EQ(booked, annuity) << id;
    }
    EXPECT_EQ(annuities(31).at(2023), C("112.5")) << "four years from April 2023";
    const auto [annuity, booked] = dotations(30);
    EXPECT_FALSE(annuity.empty());
    EXPECT_TRUE(booked.empty());
}

} // namespace
} // namespace rz::test
