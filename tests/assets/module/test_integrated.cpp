/*
 * Runs the asset module against an integrated accounting folder. The module reads the accounting's
 * journals and establishments, and it creates an analytic module only for some owner kinds. A fake
 * analytic module records the distribution dataset it is handed, each analytic type it is given
 * and each load. It answers model and section lookups from fixed data. With it, the tests can see
 * which calls the module makes as the asset's analytic fields are loaded, edited or replaced by a
 * new asset.
 */
#include "AssetModuleTestSupport.h"

#include <map>

namespace rz::test {
namespace {

/// The analytic module as the accounting would answer it: one model and
/// three sections.
class FakeAnalytics : public AssetAnalytics
{
public:
    void SetAnaVazorDataSet(DataSet *dataSet) override { distribution = dataSet; }
    void SetCurrentAnaType(int anaType) override { types.push_back(anaType); }
    void LoadFromCurrentRiza() override { ++loads; }
    bool DataModified() const override { return modified; }
    std::optional<QString> TemplateLabel(int idModele) const override
    {
        // Only model 7 has a label, and SetUp points asset 20 at that model.
        return idModele == 7 ? std::optional<QString>(U("Répartition ateliers")) : std::nullopt;
    }
    std::optional<Section> FindSection(int idSection) const override
    {
        const auto found = sections.find(idSection);
        return found == sections.end() ? std::nullopt : std::optional<Section>(found->second);
    }

    DataSet *distribution = nullptr; // not owned
    std::vector<int> types;
    int loads = 0;
    bool modified = false;
    // Section 2 is the one SetUp gives asset 20 and brings the totalisation warning in the card
    // test; section 3 brings the inactive-plan warning.
    std::map<int, Section> sections{
        {1, Section{U("Atelier"), true, U("S"), U("P1"), U("Production"), true}},
        {2, Section{U("Total usines"), true, U("T"), U("P1"), U("Production"), true}},
        {3, Section{U("Ancien atelier"), false, U("S"), U("P2"), U("Ancien plan"), false}},
    };
};

class AnalyticOwner : public RecordingOwner
{
public:
    using RecordingOwner::RecordingOwner;
    std::unique_ptr<AssetAnalytics> createAnaModule(TVazor_DM &) override
    {
        ++created;
        auto fake = std::make_unique<FakeAnalytics>();
        // A raw pointer is kept so the test can still inspect the fake once the returned
        // unique_ptr has handed it to the module.
        analytics = fake.get();
        return fake;
    }
    FakeAnalytics *analytics = nullptr; // owned by the asset module
    int created = 0;
};

class IntegratedTest : public IntegratedAssetModuleTest
{
protected:
    void SetUp() override
    {
        IntegratedAssetModuleTest::SetUp();
        addAsset({.id = 20, .code = U("B20")});
        // The analytic type 1302, model 7 and section 2 set here are the values the fake is
        // checked against when the card opens.
        Query::run(db(), QStringLiteral("UPDATE IM_Biens SET Id_TypeAnalytique = 1302, Id_AnaModele = 7, "
                                        "Id_AnaSection = 2 WHERE Id_Bien = 20"));
    }
};

TEST_F(IntegratedTest, TheAccountingsJournalsAndEstablishmentsAreRead)
{
    ASSERT_TRUE(global().KVIntegrated());
    TVazor_DM dm(global());
    dm.OpenDataSets(true);
    ASSERT_TRUE(dm.cldsJournaux.locate(QStringLiteral("Code"), U("OD")));
    EXPECT_EQ(dm.cldsJournaux.fieldByName(QStringLiteral("Id_Journal")).asInteger(), 12);
    EXPECT_EQ(dm.cldsJournaux.fieldByName(QStringLiteral("Intitulé")).asString(), U("Opérations diverses"));
    ASSERT_TRUE(dm.cldsEtablissement.isActive());
    EXPECT_EQ(dm.cldsEtablissement.recordCount(), 2);

    // Placing the establishment list on row 2 before NewRiza is what gives the new asset that
    // establishment.
    ASSERT_TRUE(dm.cldsEtablissement.locate(QStringLiteral("Id_Etablissement"), 2));
    dm.NewRiza();
    EXPECT_EQ(dm.cldsMain.fieldByName(QStringLiteral("Id_Etablissement")).asInteger(), 2)
        << "the establishment the list stands on";
}

TEST_F(IntegratedTest, TheCardAndTheImportGetTheAnalyticModule)
{
    const struct
    {
        AssetOwnerKind kind;
        bool created;
    } cases[] = {
        {AssetOwnerKind::Card, true},     {AssetOwnerKind::Import, true}, {AssetOwnerKind::RulesEditor, false},
        {AssetOwnerKind::Reports, false}, {AssetOwnerKind::Batch, false},
    };
    // Each case builds a fresh owner and module. Only the Card and Import kinds get an analytic
    // module, and it receives cldsAnaParamRepart as its distribution dataset.
    for (const auto &c : cases) {
        AnalyticOwner owner(c.kind);
        TVazor_DM dm(global(), &owner);
        EXPECT_EQ(owner.created, c.created ? 1 : 0) << int(c.kind);
        EXPECT_EQ(dm.AnaModule() != nullptr, c.created) << int(c.kind);
        if (c.created) {
            EXPECT_EQ(owner.analytics->distribution, &dm.cldsAnaParamRepart);
        }
    }
}

TEST_F(IntegratedTest, TheCardFollowsTheAnalyticFieldsOfTheAsset)
{
    AnalyticOwner card(AssetOwnerKind::Card);
    TVazor_DM dm(global(), &card);
    dm.OpenDataSets(false);
    FakeAnalytics &analytics = *card.analytics;
    // Opening the datasets on a card passes the asset's analytic type to the module and loads its
    // distribution exactly once.
    ASSERT_FALSE(analytics.types.empty());
    EXPECT_EQ(analytics.types.back(), 1302);
    EXPECT_EQ(analytics.loads, 1);
    EXPECT_TRUE(card.lastAnalytic);

    Field &model = dm.cldsMain.fieldByName(QStringLiteral("LibAnaModele"));
    Field &section = dm.cldsMain.fieldByName(QStringLiteral("LibAnaSection"));
    Field &warning = dm.cldsMain.fieldByName(QStringLiteral("WarningAnaSection"));
    EXPECT_EQ(model.asString(), U("Répartition ateliers"));
    EXPECT_EQ(section.asString(), U("Total usines"));
    EXPECT_EQ(warning.asString(), U("La section choisie est une section de totalisation!\n"));

    // In edit mode each section id set below recomputes the section label and its warning at once.
    // An unknown id such as 99, or a null, clears both.
    dm.cldsMain.edit();
    const struct
    {
        QVariant section;
        const char *label;
        const char *warning;
    } cases[] = {
        {1, "Atelier", ""},
        {3, "Ancien atelier", "Le plan (P2 Ancien plan) associé à la section est inactif!"},
        {99, "", ""},
        {QVariant(), "", ""},
    };
    for (const auto &c : cases) {
        dm.cldsMain.fieldByName(QStringLiteral("Id_AnaSection")).setValue(c.section);
        EXPECT_EQ(section.asString(), U(c.label)) << c.section.toInt();
        EXPECT_EQ(warning.asString(), U(c.warning)) << c.section.toInt();
    }
    dm.cldsMain.cancel();

    // AnaDataModified reports whatever the analytic module's DataModified answers.
    EXPECT_FALSE(dm.AnaDataModified());
    analytics.modified = true;
    EXPECT_TRUE(dm.AnaDataModified());

    // A new asset gives its type to the module but has no distribution to load.
    analytics.modified = false;
    dm.NewRiza();
    EXPECT_EQ(analytics.loads, 1);
    EXPECT_EQ(analytics.types.back(), 0);
}

} // namespace
} // namespace rz::test
