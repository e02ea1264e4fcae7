// The calculation rules as the module writes them back to the folder.
#include "AssetModuleTestSupport.h"

#include "framework/expressions/ZEPHEval.h"
#include "platform/core/Exception.h"
#include "platform/core/MessageBox.h"

namespace rz::test {
namespace {

/// Rule 4 ("Dégressif fiscal", delivered read-only) is the tax rule of asset
/// 1; rule 40 is one of the folder's own, used by no asset.
class RulesTest : public AssetModuleTest
{
protected:
    void SetUp() override
    {
        AssetModuleTest::SetUp();
        addYears(2023, 2);
        addAsset({.id = 1, .code = U("P01")});
        setPlans(1, "1000", 3, 60, 4, 60);
        addRule(40, "Règle maison");
    }

    std::unique_ptr<TVazor_DM> open(AssetModuleOwner *owner = nullptr)
    {
        auto dm = std::make_unique<TVazor_DM>(global(), owner);
        dm->OpenDataSets(true);
        return dm;
    }

    int storedRules(int id)
    {
        return global().RecordsCount(QStringLiteral("IM_RèglesCalcul"), U("Id_RègleCalcul"), id);
    }

    /// Who is logged in, and whether that user administers the server.
    void logIn(bool administrator)
    {
        Connection &c = global().SQLConnection();
        c.setUserName(QStringLiteral("dupont"));
        c.setAdministratorNames(administrator ? QStringList{QStringLiteral("dupont")}
                                              : QStringList{QStringLiteral("sa")});
    }

    /// Each error's short text, a line break and its cause.
    static QStringList errors(const TVazor_DM &dm)
    {
        QStringList texts;
        for (int i = 0; i < dm.RuleErrors().Count(); ++i) {
            const TZEPHDBXError *e = dm.RuleErrors().DbxError(i);
            texts << e->ShortDescript() + u'\n' + e->LongDescript();
        }
        return texts;
    }
};

TEST_F(RulesTest, ARuleInUseCannotBeDeleted)
{
    logIn(true);
    auto dm = open();
    // Used as a tax rule only, as an accounting rule only, by no asset.
    const struct
    {
        int rule;
        bool deleted;
    } cases[] = {{4, false}, {3, false}, {40, true}};
    for (const auto &c : cases) {
        ASSERT_TRUE(dm->cldsRgCalc.locate(U("Id_RègleCalcul"), c.rule));
        const int count = dm->cldsRgCalc.recordCount();
        dm->cldsRgCalc.deleteRecord(); // applied at once
        EXPECT_EQ(storedRules(c.rule), c.deleted ? 0 : 1) << c.rule;
        EXPECT_EQ(dm->cldsRgCalc.changeCount(), 0) << c.rule;
        if (c.deleted) {
            EXPECT_EQ(dm->cldsRgCalc.recordCount(), count - 1);
            continue;
        }
        // The refused deletion: the rule is back and current, the error kept.
        EXPECT_EQ(dm->cldsRgCalc.recordCount(), count) << c.rule;
        EXPECT_EQ(dm->cldsRgCalc.fieldByName(U("Id_RègleCalcul")).asInteger(), c.rule);
        ASSERT_EQ(dm->RuleErrors().Count(), 1);
        EXPECT_TRUE(errors(*dm).first().contains(U("La règle de calcul est utilisée")))
            << errors(*dm).first().toStdString();
    }
}

TEST_F(RulesTest, ARuleDeletedByAnotherUserIsReadAgain)
{
    logIn(true);
    auto dm = open();
    ASSERT_TRUE(dm->cldsRgCalc.locate(U("Id_RègleCalcul"), 40));
    dm->cldsRgCalc.edit();
    dm->cldsRgCalc.fieldByName(U("Libellé")).setAsString(U("Règle renommée"));
    Query::run(db(), U("DELETE FROM IM_RèglesCalcul WHERE Id_RègleCalcul = 40"));
    dm->cldsRgCalc.post();

    EXPECT_FALSE(dm->cldsRgCalcApplyUpdates());
    ASSERT_EQ(dm->RuleErrors().Count(), 1);
    EXPECT_TRUE(errors(*dm).first().contains(U("La règle de calcul vient d'être supprimée par un autre utilisateur")))
        << errors(*dm).first().toStdString();
    // The rows were read again: the rule is gone, nothing is pending.
    EXPECT_EQ(dm->cldsRgCalc.changeCount(), 0);
    EXPECT_FALSE(dm->cldsRgCalc.locate(U("Id_RègleCalcul"), 40));
}

TEST_F(RulesTest, TheRulesEditorRepositionsOnARuleDeletedBeforeItsEdit)
{
    logIn(true);
    RecordingOwner editor(AssetOwnerKind::RulesEditor);
    auto dm = open(&editor);
    ASSERT_TRUE(dm->cldsRgCalc.locate(U("Id_RègleCalcul"), 40));
    Query::run(db(), U("DELETE FROM IM_RèglesCalcul WHERE Id_RègleCalcul = 40"));
    ScriptedMessageBoxes boxes;
    EXPECT_THROW(dm->cldsRgCalc.edit(), Abort);
    EXPECT_EQ(boxes.texts(),
              QStringList{U("La règle de calcul vient d'être supprimée - La fiche courante va être repositionnée")});
    EXPECT_EQ(dm->cldsRgCalc.state(), DataSetState::Browse);
    EXPECT_FALSE(dm->cldsRgCalc.locate(U("Id_RègleCalcul"), 40));
}

TEST_F(RulesTest, ADeliveredRuleIsChangedOnlyByAnAdministrator)
{
    for (const bool administrator : {false, true}) {
        logIn(administrator);
        RecordingOwner editor(AssetOwnerKind::RulesEditor);
        auto dm = open(&editor);
        ScriptedMessageBoxes boxes;
        ASSERT_TRUE(dm->cldsRgCalc.locate(U("Id_RègleCalcul"), 4));
        // In the editor its fields are locked, all but the note.
        EXPECT_EQ(dm->cldsRgCalc.fieldByName(U("Libellé")).isReadOnly(), !administrator);
        EXPECT_FALSE(dm->cldsRgCalc.fieldByName(U("Note")).isReadOnly());
        ASSERT_TRUE(dm->cldsRgCalc.locate(U("Id_RègleCalcul"), 40));
        EXPECT_FALSE(dm->cldsRgCalc.fieldByName(U("Libellé")).isReadOnly()) << "the folder's own rule";

        // Whoever writes it, the folder keeps the delivered rule from anyone else.
        // The module stands on an asset, whose fields the formulas checked at
        // an administrator's post read.
        auto batch = open();
        ASSERT_TRUE(batch->LoadCldsMain(1, 0));
        ASSERT_TRUE(batch->cldsRgCalc.locate(U("Id_RègleCalcul"), 4));
        batch->cldsRgCalc.edit();
        batch->cldsRgCalc.fieldByName(U("Note")).setAsString(U("Note du cabinet"));
        batch->cldsRgCalc.post();
        EXPECT_TRUE(batch->cldsRgCalcApplyUpdates()) << "the note is anyone's";
        batch->cldsRgCalc.edit();
        batch->cldsRgCalc.fieldByName(U("Libellé")).setAsString(U("Dégressif modifié"));
        batch->cldsRgCalc.post();
        EXPECT_EQ(batch->cldsRgCalcApplyUpdates(), administrator);
        const QVariant label = Query::scalar(db(), U("SELECT Libellé FROM IM_RèglesCalcul WHERE Id_RègleCalcul = 4"));
        EXPECT_EQ(label.toString(), administrator ? U("Dégressif modifié") : U("Dégressif fiscal"));
        if (!administrator) {
            ASSERT_EQ(batch->RuleErrors().Count(), 1);
            EXPECT_TRUE(errors(*batch).first().contains(U("seul un administrateur")));
        }
    }
}

// An administrator may change a delivered rule, and the change is checked as
// any rule's: a faulty formula is refused at its post with nothing lost, and
// the minimum life typed in years and months is the one stored.
TEST_F(RulesTest, AnAdministratorsEditOfADeliveredRuleIsChecked)
{
    logIn(true);
    RecordingOwner editor(AssetOwnerKind::RulesEditor);
    auto dm = open(&editor);
    // The formulas are checked against an asset, as the editor checks them
    // against its sample asset.
    ASSERT_TRUE(dm->LoadCldsMain(1, 0));
    ASSERT_TRUE(dm->cldsRgCalc.locate(U("Id_RègleCalcul"), 4));
    dm->cldsRgCalc.edit();
    Field &formula = dm->cldsRgCalc.fieldByName(U("FormuleDOTAcqu"));
    const QString delivered = formula.asString();
    formula.setAsString(U("VNCVODEB * (TDA / 100"));
    try {
        dm->cldsRgCalc.post();
        ADD_FAILURE() << "a faulty formula posted";
    } catch (const EZEPHEval &e) {
        EXPECT_TRUE(e.message().startsWith(U("Formule de calcul de la dotation portant sur la valeur d'origine: ")))
            << e.what();
    }
    EXPECT_EQ(dm->cldsRgCalc.state(), DataSetState::Edit);
    EXPECT_EQ(formula.asString(), U("VNCVODEB * (TDA / 100"));

    formula.setAsString(delivered);
    dm->cldsRgCalc.fieldByName(U("DuréeMinAn")).setAsInteger(4);
    dm->cldsRgCalc.fieldByName(U("DuréeMinMois")).setAsInteger(6);
    dm->cldsRgCalc.post();
    ASSERT_TRUE(dm->cldsRgCalcApplyUpdates()) << errors(*dm).join(u'\n').toStdString();
    EXPECT_EQ(Query::scalar(db(), U("SELECT DuréeMinimale FROM IM_RèglesCalcul WHERE Id_RègleCalcul = 4")).toInt(), 54);
}

} // namespace
} // namespace rz::test
