/*
 * Checks that plans computed by evaluating text formulas give the expected annuities, and that
 * those formulas can read the annuity being computed. Each test sets the base formula (VO) and the
 * annuity formula (DotVO) through setRule, then runs the engine over five calendar years starting
 * in 2020. amounts() gathers the resulting annuity amounts in order. The last test evaluates
 * formulas directly, against a context that has no current annuity.
 */
#include "assets/engine/DotsObject.h"
#include "assets/engine/EVazor_DM.h"
#include "assets/engine/ExpressionPlanFormulas.h"
#include "assets/engine/PlanEngine.h"
#include "platform/core/Exception.h"
#include "tests/assets/TestSupport.h"
#include "tests/support/ThrowsWithMessage.h"

#include <gtest/gtest.h>

namespace {

using namespace rz;
using namespace testsupport;

class ExpressionPlan : public ::testing::Test
{
protected:
    // Both formulas are replaced on each call, so one fixture can run several rules in a row. The
    // rule is a life in months, a reference date and whether the first year is prorated.
    void setRule(const char *vo, const char *dotVO, double months, rz::DateTime ref, bool proratis)
    {
        formulas.setFormula(RuleFormula::VO, QString::fromUtf8(vo));
        formulas.setFormula(RuleFormula::DotVO, QString::fromUtf8(dotVO));
        rule = PlanRule{months, ref, proratis};
    }
    // Results go into dots. rows is the store of saved annuities and starts empty, so every
    // annuity is computed.
    void compute(PlanRequest request = {}) { engine.ComputePlan(dots, asset, rule, formulas, rows, request); }
    // The Dot amount of each annuity, in plan order, for comparing whole plans at once.
    std::vector<rz::Currency> amounts() const
    {
        std::vector<rz::Currency> list;
        for (int i = 0; i < dots.Count(); ++i)
            list.push_back(dots.getDotObject(i)->Dot());
        return list;
    }

    FinancialYears years{calendarYears(2020, 5)};
    PlanEngine engine{years, 2};
    PlanAsset asset;
    PlanRule rule;
    ExpressionPlanFormulas formulas;
    AnnuityRowList rows;
    TDotsObject dots;
};

TEST_F(ExpressionPlan, LinearAndDecliningRules)
{
    struct Case
    {
        const char *dotVO;
        bool proratis;
        std::vector<rz::Currency> expected;
    };
    // A base of 1000 over 36 months from 1 July 2020. Prorated, the first year is 6 months, 1000 ×
    // 6 / 36 = 166.67, then 333.33 twice, and 166.67 for what remains. In the declining rule, TL
    // is 33.33, so 1.75 × TL is 58.33. The first year takes 583.33. On the 416.67 left, 58.33
    // still beats TLR = 50, which gives 243.06. The last annuity takes the remaining 173.61.
    const Case cases[] = {
        {"VO * TL / 100 * DVA / 12", true, {C("166.67"), C("333.33"), C("333.33"), C("166.67")}},
        // 666.67 x 12 / 24 is 333.335, a half in decimal, though the float holding it lies just below.
        {"VNCVODEB * DVA / DVR", false, {C("333.33"), C("333.34"), C("333.33")}},
        {"VNCVODEB * TLR / 100 * DVA / 12", true, {C("166.67"), C("333.33"), C("333.33"), C("166.67")}},
        // Declining with a coefficient of 1.75 until the linear rate on what remains is higher.
        {"if(TL * 1.75 > TLR, VNCVODEB * TL * 1.75 / 100 * DVA / 12, VNCVODEB * TLR / 100 * DVA / 12)",
         false,
         {C("583.33"), C("243.06"), C("173.61")}},
    };
    for (const Case &c : cases) {
        setRule("1000", c.dotVO, 36, D(2020, 7, 1), c.proratis);
        compute();
        EXPECT_EQ(amounts(), c.expected) << c.dotVO;
        // However the annuities are shaped, together they always depreciate the whole base.
        EXPECT_EQ(dots.CumsDot(), C("1000")) << c.dotVO;
    }
}

TEST_F(ExpressionPlan, FormulasSeeTheAnnuityBeingComputed)
{
    setRule("1200", "VO / DV * DVA", 24, D(2020, 1, 1), false);
    // The names multiplied by zero add nothing to the result. They only have to resolve when the
    // provision formula is evaluated.
    formulas.setFormula(RuleFormula::DotProv, QStringLiteral("PROVANT + 0 * (NBJAN + DATEEX1NC + RETRO)"));
    asset.Provisions = {DatedAmount{D(2020, 6, 1), C("30")}};
    formulas.setFormula(RuleFormula::DotReval, QStringLiteral("(FINEX - DEBUTEX + 1) + DVE"));
    compute();
    ASSERT_EQ(dots.Count(), 2);
    EXPECT_EQ(dots.getDotObject(0)->DotVO(), C("600"));
    EXPECT_EQ(dots.getDotObject(0)->DotReval(), rz::Currency()); // nothing to depreciate: truncated
    EXPECT_EQ(dots.getDotObject(1)->DotProv(), C("30"));         // the remainder
    EXPECT_EQ(dots.getDotObject(1)->ProvisionAnt(), C("30"));
}

TEST_F(ExpressionPlan, DisposalIsSeenThroughAncession)
{
    // 1000 over 60 months gives 200, then 800 × 12 / 48 = 200. In 2022 the disposal makes
    // ANCESSION 1, so 600 × 12 / 36 × (1 − 0.5) = 100.
    setRule("1000", "VNCVODEB * DVA / DVR * (1 - ANCESSION / 2)", 60, D(2020, 1, 1), false);
    asset.Id_TypeCession = 1;
    asset.DateCession = D(2022, 6, 15);
    asset.DotationComp = true;
    compute();
    EXPECT_EQ(amounts(), (std::vector<rz::Currency>{C("200"), C("200"), C("100")}));
}

TEST_F(ExpressionPlan, EmptyAndFaultyFormulas)
{
    // A formula made only of spaces counts as no formula at all.
    EXPECT_FALSE(formulas.hasFormula(RuleFormula::DotVR));
    formulas.setFormula(RuleFormula::DotVR, QStringLiteral("   "));
    EXPECT_FALSE(formulas.hasFormula(RuleFormula::DotVR));
    formulas.setFormula(RuleFormula::DotVR, QStringLiteral("VR / DV * DVA"));
    EXPECT_TRUE(formulas.hasFormula(RuleFormula::DotVR));

    // A life of 0 has no linear rate; TLRNC without open months raises its own error.
    TDotsObject plan;
    const PlanAsset a;
    // No current annuity, and a default asset with no life, so any name that divides by the life
    // fails.
    const PlanFormulaContext context{engine, a, plan, nullptr};
    formulas.setFormula(RuleFormula::DotVO, QStringLiteral("TL"));
    EXPECT_THROW(formulas.evaluate(RuleFormula::DotVO, context), rz::DivideByZero);
    formulas.setFormula(RuleFormula::DotVO, QStringLiteral("TLRNC"));
    ASSERT_TRUE(rz::test::throwsWithMessage<EVazor_DM>(
        [&] { formulas.evaluate(RuleFormula::DotVO, context); },
        QStringLiteral("Impossible de déterminer TLRNC, la durée de vie restant sur "
                       "les annuités non closes étant nulle")));
    // The VO evaluator knows only the parameters of the computation.
    formulas.setFormula(RuleFormula::VO, QStringLiteral("PARTDEC * NBDEC"));
    // The result is rounded to two decimals before comparing, because the evaluator returns a
    // number, not a currency.
    EXPECT_EQ(formulas.evaluate(RuleFormula::VO, context).rounded(2), C("200"));
}

} // namespace
