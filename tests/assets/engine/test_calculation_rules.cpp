// The rules dataset's behaviour and the operations that read it, on the
// delivered rules.
#include "assets/engine/AssetValues.h"
#include "assets/engine/CalculationRules.h"
#include "assets/engine/EVazor_DM.h"
#include "assets/engine/ExpressionPlanFormulas.h"
#include "framework/expressions/ZEPHEval.h"
#include "platform/data/ClientIndex.h"
#include "platform/data/DataSet.h"
#include "tests/assets/TestSupport.h"
#include "tests/assets/engine/DeliveredRules.h"
#include "tests/support/ThrowsWithMessage.h"

#include <gtest/gtest.h>

namespace {

using namespace rz;
using namespace testsupport;

// Builds an in-memory rules dataset with a unique label index and loads the delivered rules into
// it. It also builds a one-row asset dataset and empty revaluation and provision datasets for the
// formula evaluators. CalculationRules is wired to the fixture through id and administrator
// callbacks.
class RulesDataSet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const struct
        {
            const char16_t *name;
            FieldType type;
        } columns[] = {
            {u"Id_RègleCalcul", FieldType::Integer},
            {u"Libellé", FieldType::String},
            {u"Id_Type", FieldType::Integer},
            {u"Id_DateRef", FieldType::Integer},
            {u"ExerciceProratisé", FieldType::Boolean},
            {u"DérogatoireInterdit", FieldType::Boolean},
            {u"DuréeMinimale", FieldType::Integer},
            {u"DuréeMinAn", FieldType::Integer},
            {u"DuréeMinMois", FieldType::Integer},
            {u"FormuleVO", FieldType::Memo},
            {u"FormuleDOTAcqu", FieldType::Memo},
            {u"FormuleDOTValRés", FieldType::Memo},
            {u"FormuleDOTRééval", FieldType::Memo},
            {u"FormuleDOTProv", FieldType::Memo},
            {u"Note", FieldType::Memo},
            {u"ReadOnly", FieldType::Boolean},
        };
        // appendLoadedRow below takes values by position, so this column order must match the
        // order in which row values are built.
        for (const auto &c : columns)
            rules.addField(QString::fromUtf16(c.name), c.type);
        IndexDef label;
        label.name = QStringLiteral("Libellé");
        label.fields = QStringLiteral("Libellé");
        label.unique = true;
        // This unique index is what makes a second "Linéaire comptable" fail with a key violation
        // in OnlyADuplicateLabelReadsAsOne.
        rules.addIndex(label);
        // Both callbacks read fixture members at call time: new rules get 101, 102 and so on, and
        // a test can switch administrator between posts.
        calculation.SetNextId([this] { return ++lastId; });
        calculation.SetIsAdministrator([this] { return administrator; });
        calculation.Attach();
        rules.open();
        for (const DeliveredRule &r : deliveredRules()) {
            // The minimum life in months is also stored split into years and months, e.g. 30
            // becomes 2 and 6.
            RowValues row{qint64(r.id),
                          r.label,
                          qint64(r.type),
                          qint64(r.dateRef),
                          r.prorata,
                          r.derogatoryForbidden,
                          qint64(r.minimumLife),
                          qint64(r.minimumLife / 12),
                          qint64(r.minimumLife % 12)};
            // Formulas are appended in array order after the first nine values, and an empty text
            // is stored as null rather than as an empty string.
            for (const QString &f : r.formulas)
                row.push_back(f.isEmpty() ? QVariant() : QVariant(f));
            row.push_back(r.note);
            row.push_back(r.readOnly);
            rules.appendLoadedRow(row);
        }
        rules.first();

        for (const char16_t *name :
             {u"Id_RègleCalculComptable", u"Id_RègleCalculFiscale", u"DuréeVieComptable", u"DuréeVieFiscale"})
            asset.addField(QString::fromUtf16(name), FieldType::Integer);
        for (const char16_t *name : {u"DateAcquisition", u"DateMiseEnService", u"DateCession"})
            asset.addField(QString::fromUtf16(name), FieldType::DateTime);
        asset.addField(QStringLiteral("BaseComptable"), FieldType::Currency);
        asset.addField(QStringLiteral("BaseFiscale"), FieldType::Currency);
        asset.open();
        // Values follow the addField order: integers (accounting rule 1, tax rule 4, lives of 60
        // and 84 months), then the acquisition, entry-into-service and empty disposal dates, then
        // both bases. The acquisition date comes earlier than entry into service, which tells the
        // two reference dates apart in the loading test.
        asset.appendLoadedRow({qint64(1), qint64(4), qint64(60), qint64(84), QVariant::fromValue(D(2021, 4, 15)),
                               QVariant::fromValue(D(2021, 5, 3)), QVariant(), QVariant::fromValue(C("1000")),
                               QVariant::fromValue(C("1000"))});
        asset.first();
        // Each detail dataset gets its own date column plus an amount, and is opened empty.
        for (DataSet *details : {&reval, &prov}) {
            details->addField(details == &reval ? QStringLiteral("DateReval") : QStringLiteral("DateProvision"),
                              FieldType::DateTime);
            details->addField(QStringLiteral("Montant"), FieldType::Currency);
            details->open();
        }
        // The evaluators compute their formulas over these datasets.
        formulas.SetDataSets(asset, reval, prov);
    }

    Field &field(const char16_t *name) { return rules.fieldByName(QString::fromUtf16(name)); }
    /// The rule of plan \a type of the asset row, its formulas loaded.
    std::optional<PlanRule> loadRule(TDotType type)
    {
        // The lookup reads the current asset row by column name and gives a null QVariant for a
        // column the asset lacks.
        return calculation.LoadRuleFormulas(planAssetOf([this](const QString &column) {
                                                const Field *f = asset.findField(column);
                                                return f ? f->value() : QVariant();
                                            }),
                                            type);
    }

    DataSet rules;
    DataSet asset;
    DataSet reval;
    DataSet prov;
    ExpressionPlanFormulas formulas;
    CalculationRules calculation{rules, formulas};
    // Starts at 100 so the first appended rule gets id 101.
    int lastId = 100;
    bool administrator = false;
};

TEST_F(RulesDataSet, ANewRuleAndItsProrataBox)
{
    EXPECT_TRUE(field(u"Libellé").isRequired());
    EXPECT_TRUE(field(u"Id_Type").isRequired());
    EXPECT_TRUE(field(u"Id_DateRef").isRequired());

    // A new rule takes the next id from the callback and type 503 by default, with its prorata box
    // free.
    rules.append();
    EXPECT_EQ(field(u"Id_RègleCalcul").asInteger(), 101);
    EXPECT_EQ(field(u"Id_Type").asInteger(), 503);
    EXPECT_FALSE(field(u"ExerciceProratisé").asBoolean());
    EXPECT_FALSE(field(u"ExerciceProratisé").isReadOnly());
    const struct
    {
        int type;
        bool prorata;
        bool locked;
    } cases[] = {{501, true, true}, {502, false, true}, {503, false, false}, {501, true, true}};
    for (const auto &c : cases) {
        field(u"Id_Type").setValue(c.type);
        EXPECT_EQ(field(u"ExerciceProratisé").asBoolean(), c.prorata) << c.type;
        EXPECT_EQ(field(u"ExerciceProratisé").isReadOnly(), c.locked) << c.type;
    }
    field(u"Libellé").setValue(QStringLiteral("Linéaire sur 30 mois minimum"));
    field(u"Id_DateRef").setValue(602);
    field(u"DuréeMinAn").setValue(2);
    field(u"DuréeMinMois").setValue(6);
    rules.post();
    // The post rebuilds the minimum life from years and months: 2 × 12 + 6 = 30.
    EXPECT_EQ(field(u"DuréeMinimale").asInteger(), 30);
    // A declining rule read back keeps its box locked.
    ASSERT_TRUE(rules.locate(QStringLiteral("Libellé"), QStringLiteral("Dégressif fiscal")));
    // The lock follows the stored type of a row that is read back, not only a type being typed.
    EXPECT_TRUE(field(u"ExerciceProratisé").isReadOnly());
}

TEST_F(RulesDataSet, OnlyADuplicateLabelReadsAsOne)
{
    // Only the KeyViolation code becomes the duplicate-label text; any other code passes its
    // message through unchanged.
    EXPECT_EQ(CalculationRules::PostErrorText(QStringLiteral("Violation de clé"), DataSetError::KeyViolation),
              QStringLiteral("Libellé dupliqué (Error N° : 9729)"));
    EXPECT_EQ(CalculationRules::PostErrorText(QStringLiteral("Le champ 'Libellé' doit avoir une valeur"), 0),
              QStringLiteral("Le champ 'Libellé' doit avoir une valeur"));

    rules.append();
    field(u"Id_DateRef").setValue(602);
    // A missing label is refused for being required, before uniqueness is checked.
    EXPECT_TRUE(rz::test::throwsWithMessage<DataSetError>([&] { rules.post(); },
                                                          QStringLiteral("Le champ 'Libellé' doit avoir une valeur")));
    field(u"Libellé").setValue(QStringLiteral("Linéaire comptable"));
    EXPECT_TRUE(rz::test::throwsWithMessage<DataSetError>([&] { rules.post(); },
                                                          QStringLiteral("Libellé dupliqué (Error N° : 9729)")));
    rules.cancel();
}

TEST_F(RulesDataSet, FormulasAreCheckedBeforeAPostOnEveryRuleItsUserMayChange)
{
    ASSERT_TRUE(rules.locate(QStringLiteral("Libellé"), QStringLiteral("Linéaire comptable")));
    rules.edit();
    // Clearing ReadOnly makes this delivered rule one its user may change, so the next edit's
    // formulas are checked.
    field(u"ReadOnly").setValue(false);
    rules.post();
    rules.edit();
    // The parenthesis is left unclosed; the error message starts by naming which formula failed.
    field(u"FormuleDOTAcqu").setValue(QStringLiteral("VNCVODEB * (DVA / DVR"));
    try {
        rules.post();
        ADD_FAILURE() << "a faulty formula posted";
    } catch (const EZEPHEval &e) {
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("Formule de calcul de la dotation portant sur la valeur d'origine: ")))
            << e.what();
    }
    // A refused post leaves the row in Edit so the user can correct it.
    EXPECT_EQ(rules.state(), DataSetState::Edit);
    field(u"FormuleDOTAcqu").setValue(QStringLiteral("CHAMPINCONNU"));
    // An unknown identifier is refused as well.
    EXPECT_THROW(rules.post(), EZEPHEval);
    rules.cancel();

    // A delivered rule is read-only for all but an administrator: nobody
    // else changes more than its note, and that post checks nothing. An
    // administrator's edit is checked, and its minimum life rebuilt, as any
    // other rule's.
    const struct
    {
        bool administrator;
        const char16_t *formula;
        bool refused;
        int minimumLife;
    } cases[] = {
        {false, u"CHAMPINCONNU", false, 36},
        {true, u"CHAMPINCONNU", true, 0},
        {true, u"VNCVODEB * DVA / DVR", false, 30},
    };
    // A non-administrator's post is accepted despite the faulty formula, and the minimum life
    // stays at the delivered 36 instead of becoming 30. For an administrator the faulty formula is
    // refused and a correct one rebuilds the life to 30.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.administrator);
        administrator = c.administrator;
        ASSERT_TRUE(rules.locate(QStringLiteral("Libellé"), QStringLiteral("Dégressif fiscal")));
        ASSERT_TRUE(field(u"ReadOnly").asBoolean());
        rules.edit();
        field(u"FormuleDOTAcqu").setValue(QString::fromUtf16(c.formula));
        field(u"DuréeMinAn").setValue(2);
        field(u"DuréeMinMois").setValue(6);
        if (c.refused) {
            EXPECT_THROW(rules.post(), EZEPHEval);
            EXPECT_EQ(rules.state(), DataSetState::Edit);
            rules.cancel();
            continue;
        }
        rules.post();
        EXPECT_EQ(rules.state(), DataSetState::Browse);
        EXPECT_EQ(field(u"DuréeMinimale").asInteger(), c.minimumLife);
    }
}

TEST_F(RulesDataSet, TheRuleOfEachPlanIsLoadedIntoTheEvaluators)
{
    // The life comes from the asset's accounting life (60), and this rule's reference date is the
    // asset's entry into service.
    const std::optional<PlanRule> accounting = loadRule(dtComptable);
    ASSERT_TRUE(accounting);
    EXPECT_EQ(accounting->Longevity, 60);
    EXPECT_TRUE(accounting->Proratis);
    EXPECT_EQ(accounting->DateRef, D(2021, 5, 3)); // entry into service
    EXPECT_TRUE(formulas.hasFormula(RuleFormula::DotVR));

    const std::optional<PlanRule> tax = loadRule(dtFiscale);
    ASSERT_TRUE(tax);
    EXPECT_EQ(tax->Longevity, 84);
    EXPECT_FALSE(tax->Proratis);
    EXPECT_EQ(tax->DateRef, D(2021, 4, 15)); // acquisition
    EXPECT_TRUE(formulas.hasFormula(RuleFormula::DotVO));
    // Loading the tax rule replaces the evaluators' formulas, so the accounting rule's
    // residual-value formula does not linger.
    EXPECT_FALSE(formulas.hasFormula(RuleFormula::DotVR)) << "the tax rule has no residual value part";

    asset.edit();
    // An id with no rule gives no PlanRule and clears every formula from the evaluators.
    asset.fieldByName(QStringLiteral("Id_RègleCalculFiscale")).setValue(99);
    asset.post();
    EXPECT_FALSE(loadRule(dtFiscale).has_value());
    for (int f = 0; f < RuleFormulaCount; ++f)
        EXPECT_FALSE(formulas.hasFormula(RuleFormula(f)));

    ASSERT_TRUE(rules.locate(QStringLiteral("Id_RègleCalcul"), 1));
    rules.edit();
    // A rule whose reference date is 0 makes loading throw instead of returning nothing.
    field(u"Id_DateRef").setValue(0);
    field(u"ReadOnly").setValue(true);
    rules.post();
    EXPECT_TRUE(rz::test::throwsWithMessage<EVazor_DM>(
        [&] { loadRule(dtComptable); },
        QStringLiteral("La date de référence n'est pas précisée au niveau de la règle de calcul")));
}

TEST_F(RulesDataSet, LabelAndDerogatoryOfARule)
{
    const struct
    {
        int id;
        const char16_t *label;
        bool forbidden;
    } cases[] = {{0, u"", false},
                 {1, u"Linéaire comptable", false},
                 {5, u"Linéaire fiscal majoré", true},
                 {6, u"Véhicule de tourisme plafonné", true},
                 {42, u"", false}};
    // Id 0 and an unknown id both give an empty label and false, without failing.
    for (const auto &c : cases) {
        EXPECT_EQ(calculation.GetRuleLabel(c.id), QString::fromUtf16(c.label)) << c.id;
        EXPECT_EQ(calculation.IsDerogatoryForbidden(c.id), c.forbidden) << c.id;
    }
}

} // namespace
