/*
 * Covers how the asset module creates assets and their detail rows, applies templates, builds its
 * display fields and rewords save errors. NewRiza inserts a row whose defaults do not count as a
 * change. For a Card owner, with the preference on, it asks the owner for a template.
 * ApplyTemplate copies the values that a template's flags allow through the fields' own change
 * handlers. Small subclasses reach protected setters to put the module into plan building or a
 * pending rebuild. The annuity rows and the gain text depend on these two states.
 */
#include "AssetModuleTestSupport.h"

#include "assets/engine/DotsObject.h"
#include "platform/core/Exception.h"

namespace rz::test {
namespace {

// Shorthand for a cldsMain field by name. The returned reference is the dataset's own Field.
Field &field(const TVazor_DM &dm, const char *name)
{
    return dm.cldsMain.fieldByName(U(name));
}

class NewAssetTest : public AssetModuleTest
{
protected:
    void SetUp() override
    {
        AssetModuleTest::SetUp();
        addYears(2022, 3);
        addRule(900, "Linéaire 5 ans");
        addRule(901, "Dégressif");
        // Template T1 pairs each value with an App flag. DuréeVieComptable has its flag at 0, and
        // the tests see that it is never copied. DotationComp is 0 with its flag on, so it
        // overrides the default of 1.
        Query::run(db(),
                   QStringLiteral("INSERT INTO IM_Profils (Id_Profil, Code, Intitulé, Id_Nature, AppId_Nature, "
                                  "CompteRiza, AppCompteRiza, DuréeVieComptable, AppDuréeVieComptable, "
                                  "GénérerDotation, AppGénérerDotation, DotationComp, AppDotationComp) "
                                  "VALUES (1, 'T1', 'Matériel de bureau', 101, 1, '2183', 1, 60, 0, 1, 1, 0, 1)"));
    }
};

TEST_F(NewAssetTest, ANewAssetHoldsItsDefaultsAndIsNotAChange)
{
    RecordingOwner card(AssetOwnerKind::Card);
    TVazor_DM dm(global(), &card);
    card.module = &dm;
    dm.OpenDataSets(false);
    // The rule under cldsRgCalc's cursor, 901, becomes both the accounting and the tax rule of the
    // new asset.
    ASSERT_TRUE(dm.cldsRgCalc.locate(QStringLiteral("Id_RègleCalcul"), 901));
    dm.SetDefaultCode(U("NEUF-1"));

    const int changes = card.recordChanges;
    dm.NewRiza();
    ASSERT_EQ(dm.cldsMain.state(), DataSetState::Insert);
    // NewRiza assigns an identifier at once; the defaults follow in the table below.
    EXPECT_GT(field(dm, "Id_Bien").asInteger(), 0);
    EXPECT_EQ(field(dm, "Code").asString(), U("NEUF-1"));
    const struct
    {
        const char *field;
        int value;
    } defaults[] = {{"Id_Nature", 102},
                    {"Id_TypeAnnée", 201},
                    {"Id_TypeRiza", 1001},
                    {"Quantité", 1},
                    {"Id_RègleCalculComptable", 901},
                    {"Id_RègleCalculFiscale", 901},
                    {"Dérogatoire", 0},
                    {"DotationComp", 1},
                    {"GénérerAchat", 0},
                    {"GénérerDotation", 0},
                    {"GénérerCession", 0},
                    {"GénérerRéévaluation", 0},
                    {"GénérerProvision", 0},
                    {"SoumisTaxeProf", 0},
                    {"CalculRetrospectif", 0}};
    for (const auto &d : defaults) {
        EXPECT_FALSE(field(dm, d.field).isNull()) << d.field;
        EXPECT_EQ(field(dm, d.field).asInteger(), d.value) << d.field;
    }
    EXPECT_TRUE(field(dm, "Id_Etablissement").isNull()) << "an independent folder has no establishment";
    EXPECT_FALSE(dm.cldsMain.isModified()) << "defaults are not typed values";
    EXPECT_EQ(card.templateQuestions, 1) << "asked, and answered with no template";
    EXPECT_EQ(card.recordChanges, changes + 1);

    // Leaving it untyped drops it: nothing to save.
    dm.cldsMain.checkBrowseMode();
    EXPECT_TRUE(dm.cldsMain.isEmpty());
    EXPECT_EQ(dm.cldsMain.changeCount(), 0);
    EXPECT_FALSE(dm.DataModified());

    // The next new asset takes another identifier.
    dm.SetDefaultCode(QString());
    dm.NewRiza();
    EXPECT_TRUE(field(dm, "Code").isNull()) << "no default code: the code stays empty for the required check";
}

TEST_F(NewAssetTest, TheTemplateQuestionIsTheCardsAndFollowsThePreference)
{
    const struct
    {
        AssetOwnerKind kind;
        bool ask;
        const char *answer;
        int questions;
        const char *compteRiza;
    } cases[] = {
        {AssetOwnerKind::Card, true, "T1", 1, "2183"},   {AssetOwnerKind::Card, true, "", 1, nullptr},
        {AssetOwnerKind::Card, false, "T1", 0, nullptr}, {AssetOwnerKind::Import, true, "T1", 0, nullptr},
        {AssetOwnerKind::Batch, true, "T1", 0, nullptr},
    };
    // The preference is global and is set again in each case. Only a Card owner with it on is
    // asked. An empty answer, like no question at all, leaves the defaults in place.
    for (const auto &c : cases) {
        global().SetAskTemplateOnCreate(c.ask);
        RecordingOwner owner(c.kind);
        TVazor_DM dm(global(), &owner);
        owner.module = &dm;
        // The template code the owner answers with when the module asks.
        owner.templateCode = U(c.answer);
        dm.OpenDataSets(true);
        dm.NewRiza();
        EXPECT_EQ(owner.templateQuestions, c.questions) << int(c.kind) << c.ask;
        if (c.compteRiza) {
            EXPECT_EQ(field(dm, "CompteRiza").asString(), U(c.compteRiza));
            EXPECT_EQ(field(dm, "Id_Nature").asInteger(), 101) << "the template's nature over the default";
            EXPECT_EQ(field(dm, "GénérerDotation").asInteger(), 1);
            EXPECT_EQ(field(dm, "DotationComp").asInteger(), 0) << "the template's own value over the default";
        } else {
            EXPECT_TRUE(field(dm, "CompteRiza").isNull());
            EXPECT_EQ(field(dm, "Id_Nature").asInteger(), 102);
            EXPECT_EQ(field(dm, "DotationComp").asInteger(), 1);
        }
        EXPECT_TRUE(field(dm, "DuréeVieComptable").isNull()) << "a value whose App flag is off";
        EXPECT_FALSE(dm.cldsMain.isModified()) << "a template chosen at creation is not a change either";
    }
}

TEST_F(NewAssetTest, ATemplateCopiesWhatItsFlagsSayExceptReadOnlyFields)
{
    addAsset({.id = 20, .code = U("B20"), .compteRiza = U("2154")});
    TVazor_DM dm(global());
    dm.OpenDataSets(true);
    ASSERT_TRUE(dm.LoadCldsMain(20, 0));
    ASSERT_TRUE(dm.cldsModeles.locate(QStringLiteral("Code"), U("T1")));

    // The change handlers run as for a typed value.
    int natureChanges = 0;
    Field &nature = field(dm, "Id_Nature");
    auto previous = nature.onChange;
    // Wraps the existing handler, so the count sees each change and the module's own reaction
    // still runs. That reaction is what moves cldsParCpts to the new nature.
    nature.onChange = [&](Field &f) {
        ++natureChanges;
        if (previous)
            previous(f);
    };
    // CompteRiza is made read-only so that the template's 2183 has to leave the asset's 2154
    // untouched.
    field(dm, "CompteRiza").setReadOnly(true);
    // ApplyTemplate puts the asset into Edit itself, which is why DataModified turns true with
    // nothing typed.
    dm.ApplyTemplate();
    EXPECT_EQ(dm.cldsMain.state(), DataSetState::Edit);
    EXPECT_EQ(nature.asInteger(), 101);
    EXPECT_EQ(natureChanges, 1);
    EXPECT_EQ(dm.cldsParCpts.fieldByName(QStringLiteral("Id_Nature")).asInteger(), 101)
        << "the accounts follow the new nature";
    EXPECT_EQ(field(dm, "CompteRiza").asString(), U("2154")) << "read-only: left as it is";
    EXPECT_TRUE(field(dm, "DuréeVieComptable").isNull());
    EXPECT_TRUE(dm.DataModified());
    dm.cldsMain.cancel();
    nature.onChange = previous;

    const QString readOnly = U("Impossible d'appliquer un modèle à une immobilisation en lecture seule!");
    // A read-only or a closed cldsMain gets the same message, and no edit is opened.
    dm.cldsMain.setReadOnly(true);
    EXPECT_TRUE(throwsWithMessage<EVazor_DM>([&] { dm.ApplyTemplate(); }, readOnly)) << "read-only asset";
    EXPECT_EQ(dm.cldsMain.state(), DataSetState::Browse);
    dm.cldsMain.setReadOnly(false);
    dm.cldsMain.close();
    EXPECT_TRUE(throwsWithMessage<EVazor_DM>([&] { dm.ApplyTemplate(); }, readOnly)) << "closed asset";
}

/// A module rebuilding its plans: the only time annuity rows are added.
class PlanBuildingModule : public TVazor_DM
{
public:
    using TVazor_DM::TVazor_DM;
    // Reaches the protected setter to enter plan building; nothing in these tests leaves that
    // state.
    void startPlanBuild() { SetPlansIsInBuild(true); }
};

TEST_F(NewAssetTest, NewDetailRowsTakeTheirIdentifiers)
{
    addAsset({.id = 20, .code = U("B20")});
    PlanBuildingModule dm(global());
    dm.OpenDataSets(true);
    ASSERT_TRUE(dm.LoadCldsMain(20, 0));
    dm.startPlanBuild();
    // Each detail dataset gives its appended row a positive key and the current asset's Id_Bien,
    // and these filled values leave the row unmodified.
    for (DataSet *details : {&dm.cldsProv, &dm.cldsReval, &dm.cldsAnnuite}) {
        details->append();
        // The first key field; QList::value gives index 0 when the list is empty.
        const Field &key = details->field(keyFieldIndexes(*details).value(0));
        EXPECT_GT(key.asInteger(), 0) << details->objectName().toStdString();
        EXPECT_EQ(details->fieldByName(QStringLiteral("Id_Bien")).asInteger(), 20);
        EXPECT_FALSE(details->isModified()) << details->objectName().toStdString();
        details->cancel();
    }
    EXPECT_FALSE(dm.DataModified());
}

// ---- display fields ---------------------------------------------------------------------

TEST_F(NewAssetTest, CeilingsAreReadOncePerCategoryAndDay)
{
    // Category 850 has a ceiling of 1000 from 2020 and one of 800 from 2023.
    addCeiling(100, 850, D(2020, 1, 1), "1000");
    addCeiling(101, 850, D(2023, 1, 1), "800");
    addAsset({.id = 20, .code = U("B20"), .acquisition = D(2022, 6, 1), .service = D(2023, 2, 1), .plafond = 850});
    addAsset({.id = 21, .code = U("B21"), .acquisition = D(2023, 3, 1), .service = D(2023, 3, 5), .plafond = 850});
    addAsset({.id = 22, .code = U("B22"), .acquisition = D(2019, 3, 1), .service = D(2019, 3, 5), .plafond = 850});
    addAsset({.id = 23, .code = U("B23")});
    TVazor_DM dm(global());
    dm.OpenDataSets(true);
    // Asset 20 is acquired in 2022 and put in service in 2023, so each date gets its own ceiling
    // line. Asset 21 has both dates in 2023, so one line is enough. Asset 22 is dated 2019, before
    // any ceiling. Asset 23 has no category and shows nothing.
    const struct
    {
        int id;
        const char *text;
    } cases[] = {
        {20, "En vigueur à la date d'acquisition: 1000,00    \nEn vigueur à la date de mise en service: 800,00    "},
        {21, "En vigueur: 800,00    "},
        {22, "Pas encore en vigueur"},
        {23, ""},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(dm.LoadCldsMain(c.id, 0));
        EXPECT_EQ(field(dm, "Plafonds").asString(), U(c.text)) << c.id;
    }

    ASSERT_TRUE(dm.LoadCldsMain(20, 0));
    // procedureCalls counts reads of the ceilings from the database; a cached category and day
    // adds nothing to it.
    const int calls = dm.ceilings().procedureCalls();
    dm.cldsMain.edit();
    for (const char *label : {"a", "ab", "abc"})
        field(dm, "Intitulé").setAsString(U(label)); // every typed value computes the row
    EXPECT_EQ(dm.ceilings().procedureCalls(), calls) << "the ceilings come from the cache";
    dm.cldsMain.cancel();

    // New ceilings are seen once their table is announced as changed.
    Query::run(db(), QStringLiteral("UPDATE IM_Plafonds SET Plafond = 900 WHERE Id_Plafond = 101"));
    // A refresh with 13 drops the cache. Asset 20 then costs two reads, one for each of its two
    // dates, and shows the new 900.
    dm.RefreshLookupSources(13);
    EXPECT_EQ(
        field(dm, "Plafonds").asString(),
        U("En vigueur à la date d'acquisition: 1000,00    \nEn vigueur à la date de mise en service: 900,00    "));
    EXPECT_EQ(dm.ceilings().procedureCalls(), calls + 2);
}

/// A module whose plans are waiting for their rebuild, as the field checks
/// leave it after a change.
class PendingRebuildModule : public TVazor_DM
{
public:
    using TVazor_DM::TVazor_DM;
    // Reaches the protected setter to mark the tax plan for rebuild.
    void markPlanForRebuild() { SetPlanBuildNeeded({dtFiscale}, true, {}); }
};

TEST_F(NewAssetTest, TheGainsWaitForThePlansRebuild)
{
    addAsset({.id = 20, .code = U("B20")});
    Query::run(db(),
               QStringLiteral("UPDATE IM_Biens SET Id_TypeCession = 301, DateCession = ?, "
                              "PlusOuMoinsValueCT = -120.5, PlusOuMoinsValueLT = 30 WHERE Id_Bien = 20"),
               {QVariant::fromValue(D(2024, 5, 31))});
    PendingRebuildModule dm(global());
    dm.OpenDataSets(true);
    ASSERT_TRUE(dm.LoadCldsMain(20, 0));
    EXPECT_EQ(field(dm, "BienCedeLe").asString(), U("Cédée le 31/05/2024"));
    // The negative short-term amount shows as a loss of 120,50 and the positive long-term one as a
    // gain of 30,00.
    EXPECT_EQ(field(dm, "LibPMV").asString(),
              U("Moins value à court terme : 120,50       , plus value à long terme : 30,00       "));

    dm.cldsMain.edit();
    dm.markPlanForRebuild();
    // Any change made while a plan waits for rebuild replaces the stored gains with the
    // placeholder text.
    field(dm, "MontantCession").setAsCurrency(C("500"));
    EXPECT_EQ(field(dm, "LibPMV").asString(), U("<En attente de recalcul du plan>"));
    dm.cldsMain.cancel();

    // Loading the asset again starts it afresh.
    ASSERT_TRUE(dm.LoadCldsMain(20, 0));
    // Reloading clears the pending rebuild, so the stored gains show again.
    EXPECT_FALSE(dm.PlanBuildNeeded(dtFiscale));
    EXPECT_EQ(field(dm, "LibPMV").asString(),
              U("Moins value à court terme : 120,50       , plus value à long terme : 30,00       "));
}

TEST_F(NewAssetTest, OnlyADuplicateKeyIsReworded)
{
    TVazor_DM dm(global());
    dm.OpenDataSets(true);
    // Id 0 is not found, yet cldsMain is left open and empty, which lets the rows below be
    // appended.
    ASSERT_FALSE(dm.LoadCldsMain(0, 0));
    const struct
    {
        int code;
        const char *message;
        const char *shown;
    } cases[] = {
        {DataSetError::KeyViolation, "Violation de clé", "Intitulé dupliqué (Error N° : 9729)"},
        {0, "Le champ 'Code' doit avoir une valeur", "Le champ 'Code' doit avoir une valeur"},
        {DataSetError::RecordNotFound, "Enregistrement non trouvé ou modifié par un autre utilisateur",
         "Enregistrement non trouvé ou modifié par un autre utilisateur"},
    };
    // onPostError rewords only KeyViolation, into the duplicate message; other codes keep their
    // text. The action stays Fail in every case.
    for (const auto &c : cases) {
        DataSetError error(U(c.message), c.code);
        DataAction action = DataAction::Fail;
        dm.cldsMain.onPostError(dm.cldsMain, error, action);
        EXPECT_EQ(error.message(), U(c.shown));
        EXPECT_EQ(action, DataAction::Fail);
    }

    // The dataset's own unique index refuses a second asset of the same code.
    dm.cldsMain.close();
    // A unique index on Code, added while the dataset is closed, makes the second post of DOUBLE
    // fail with the reworded message.
    dm.cldsMain.addIndex(IndexDef{QStringLiteral("UniqueCode"), QStringLiteral("Code"), {}, {}, true});
    ASSERT_FALSE(dm.LoadCldsMain(0, 0));
    for (int i = 0; i < 2; ++i) {
        dm.cldsMain.append();
        field(dm, "Code").setAsString(U("DOUBLE"));
        field(dm, "Intitulé").setAsString(U("Bien"));
        field(dm, "ValeurHT").setAsCurrency(C("10"));
        field(dm, "DateAcquisition").setAsDateTime(D(2023, 1, 1));
        field(dm, "DateMiseEnService").setAsDateTime(D(2023, 1, 1));
        // The new asset has its plans' rules: it needs their lives.
        field(dm, "DuréeVieComptable").setAsInteger(60);
        field(dm, "DuréeVieFiscale").setAsInteger(60);
        if (i == 0) {
            dm.cldsMain.post();
            continue;
        }
        EXPECT_TRUE(
            throwsWithMessage<DataSetError>([&] { dm.cldsMain.post(); }, U("Intitulé dupliqué (Error N° : 9729)")));
    }
    // Cancels the failed row, then the first row, which was posted but is still pending, so
    // nothing is left to save.
    dm.cldsMain.cancel();
    dm.CancelAllUpdates();
    EXPECT_FALSE(dm.DataModified());
}

// ---- the plan objects over the annuities ---------------------------------------------------

TEST_F(NewAssetTest, ThePlanReadsAndWritesTheAnnuitiesOfTheAsset)
{
    addAsset({.id = 20, .code = U("B20")});
    addAsset({.id = 21, .code = U("B21")});
    addAnnuity(50, 20, 2023, "200");
    addAnnuity(51, 20, 2022, "100");
    addAnnuity(52, 21, 2022, "999");
    PlanBuildingModule dm(global());
    dm.OpenDataSets(true);
    ASSERT_TRUE(dm.LoadCldsMain(20, 0));
    dm.startPlanBuild();

    // annuityRows views cldsAnnuite for the loaded asset in plan order. Annuity 52 of asset 21 is
    // absent, so locate gives -1 for it.
    AnnuityRows &rows = dm.annuityRows();
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.row(0).Id_Annuite, 51) << "in the plan's order";
    EXPECT_EQ(rows.row(0).AnClos, std::optional<bool>(false));
    EXPECT_EQ(rows.row(1).plan(dtComptable).DotAcquisition, std::optional<Currency>(C("200")));
    EXPECT_EQ(rows.row(1).plan(dtComptable).VNCFin, std::optional<Currency>(C("800")));
    // No tax plan was recorded for this asset, so its duration stays empty.
    EXPECT_FALSE(rows.row(1).plan(dtFiscale).Duree.has_value());
    EXPECT_EQ(rows.locate(50), 1);
    EXPECT_EQ(rows.locate(52), -1) << "another asset's annuity";

    TDotsObject plan;
    // Reads both closed and open annuities into the accounting plan.
    plan.LoadFromDataSet(rows, esClosed | esNotClosed, dtComptable);
    ASSERT_EQ(plan.Count(), 2);
    EXPECT_EQ(plan.getDotObject(1)->VNC(), C("900")) << "carried from the first annuity";

    // Writing back what did not move logs nothing.
    plan.getDotObject(0)->SetComputed(true);
    plan.UpdateDataSet(rows, dtComptable, false);
    EXPECT_EQ(dm.cldsAnnuite.changeCount(), 0);

    // A changed annuity and a new one.
    plan.getDotObject(1)->SetDotVO(C("250"));
    plan.getDotObject(1)->SetComputed(true);
    // The cursor is moved to the last entry, so the added annuity ends up after the 2023 one, as
    // row 2.
    plan.Last();
    TDotObject *added = plan.AddDotObject();
    added->SetdebutPer(D(2024, 1, 1));
    added->SetfinPer(D(2024, 12, 31));
    added->SetDuree(12);
    added->SetDotVO(C("300"));
    added->SetComputed(true);
    // UpdateDataSet writes the changed annuity and appends the new one, giving it an identifier.
    plan.UpdateDataSet(rows, dtComptable, false);

    ASSERT_EQ(rows.rowCount(), 3);
    EXPECT_GT(added->IDAn(), 0) << "the new row's identifier";
    EXPECT_EQ(rows.locate(added->IDAn()), 2);
    dm.cldsAnnuite.setRecNo(2);
    const Field &dotation = dm.cldsAnnuite.fieldByName(QStringLiteral("DotationComptable"));
    const Field &vncFin = dm.cldsAnnuite.fieldByName(QStringLiteral("VNCFinComptable"));
    EXPECT_EQ(dotation.asCurrency(), C("250")) << "the view's columns follow in memory";
    // The changed allowance of 250 is taken from the 900 carried from the first annuity, which
    // leaves 650.
    EXPECT_EQ(vncFin.asCurrency(), C("650"));
    EXPECT_TRUE(vncFin.isReadOnly()) << "and stay read-only";
    dm.cldsAnnuite.setRecNo(3);
    EXPECT_EQ(dm.cldsAnnuite.fieldByName(QStringLiteral("Annuité")).asString(), U("01/01/2024 - 31/12/2024"));
    EXPECT_EQ(dm.cldsAnnuite.fieldByName(QStringLiteral("Id_Bien")).asInteger(), 20);
    // One annuity modified and one inserted: two logged changes.
    EXPECT_EQ(dm.cldsAnnuite.changeCount(), 2);
    EXPECT_TRUE(dm.DataModified());
    // CancelAllUpdates drops both, including the appended row, so the plan is back to two rows.
    dm.CancelAllUpdates();
    EXPECT_EQ(rows.rowCount(), 2);
    EXPECT_FALSE(dm.DataModified());
}

} // namespace
} // namespace rz::test
