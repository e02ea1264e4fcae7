// The names the rule formulas know: variables read from the annuity being
// computed, functions asking the folder for ceilings and coefficients (once
// per computation), and sums over the asset's dated rows.
#include "assets/engine/DotsObject.h"
#include "assets/engine/ExpressionPlanFormulas.h"
#include "assets/engine/PlanEngine.h"
#include "framework/expressions/ZEPHEval.h"
#include "platform/data/DataSet.h"
#include "tests/assets/TestSupport.h"
#include "tests/assets/engine/DeliveredRules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace rz;
using namespace testsupport;

class FormulaNames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        riza.addField(QStringLiteral("Id_Bien"), FieldType::Integer);
        riza.addField(QStringLiteral("ValeurRésiduelle"), FieldType::Currency);
        riza.open();
        riza.appendLoadedRow({QVariant(qint64(1)), QVariant::fromValue(C("250"))});
        reval.addField(QStringLiteral("Id_Bien"), FieldType::Integer);
        reval.addField(QStringLiteral("Id_Revalorisation"), FieldType::Integer);
        reval.addField(QStringLiteral("DateReval"), FieldType::DateTime);
        reval.addField(QStringLiteral("Montant"), FieldType::Currency);
        reval.open();
        // Entered out of date order.
        const struct
        {
            int id;
            DateTime date;
            const char *amount;
        } dated[] = {{1, D(2022, 12, 31), "4"},
                     {2, D(2022, 1, 1), "1"},
                     {3, D(2021, 12, 31), "100"},
                     {4, D(2022, 6, 30), "2"},
                     {5, D(2023, 1, 1), "1000"}};
        for (const auto &r : dated)
            reval.appendLoadedRow({QVariant(qint64(1)), QVariant(qint64(r.id)), QVariant::fromValue(r.date),
                                   QVariant::fromValue(C(r.amount))});
        prov.addField(QStringLiteral("Id_Bien"), FieldType::Integer);
        prov.addField(QStringLiteral("Id_Provision"), FieldType::Integer);
        prov.addField(QStringLiteral("DateProvision"), FieldType::DateTime);
        prov.addField(QStringLiteral("Montant"), FieldType::Currency);
        prov.open();
        formulas.SetDataSets(riza, reval, prov);
        formulas.SetRates(&rates);
    }

    /// A five-year plan from 1 January 2020, not prorated, in calendar years.
    void compute()
    {
        formulas.setFormula(RuleFormula::VO, QStringLiteral("1000"));
        formulas.setFormula(RuleFormula::DotVO, QStringLiteral("VNCVODEB * DVA / DVR"));
        engine.ComputePlan(dots, asset, PlanRule{60, D(2020, 1, 1), false}, formulas, rows, PlanRequest{});
    }

    /// \a text evaluated by the DotVO evaluator with annuity \a annuity current.
    long double value(const QString &text, int annuity)
    {
        formulas.setFormula(RuleFormula::DotVO, text);
        const PlanFormulaContext context{engine, asset, dots, dots.getDotObject(annuity)};
        return formulas.evaluate(RuleFormula::DotVO, context).number();
    }

    DataSet riza;
    DataSet reval;
    DataSet prov;
    DeliveredRates rates;
    FinancialYears years{calendarYears(2020, 6)};
    PlanEngine engine{years, 2};
    PlanAsset asset;
    ExpressionPlanFormulas formulas;
    AnnuityRowList rows;
    TDotsObject dots;
};

TEST_F(FormulaNames, VariablesReadTheAnnuityBeingComputed)
{
    asset.Id_TypeCession = 301;
    asset.DateCession = D(2023, 5, 10);
    asset.DotationComp = true;
    compute();
    ASSERT_GE(dots.Count(), 4);
    const struct
    {
        const char *text;
        int annuity;
        long double expected;
    } cases[] = {
        {"TL", 2, 20},
        {"DV", 2, 60},
        {"DVA", 2, 12},
        {"DVE", 2, 24},
        {"DVR", 2, 36},
        {"TLR", 2, 100.0L / 3},
        // A life of 60 months takes 1.75 from 2010: 35 % while the linear rate on what remains is lower.
        {"CDA", 2, 1.75},
        {"TDA", 2, 35},
        {"TDA", 3, 50},
        {"ANCESSION", 2, 0},
        {"ANCESSION", 3, 1},
        {"BIENCEDE", 0, 1},
        {"DEBUTEX", 1, D(2021, 1, 1).serial()},
        {"FINEX", 1, D(2021, 12, 31).serial()},
        {"DATEREF", 1, D(2020, 1, 1).serial()},
        {"DATEEX1", 3, D(2020, 1, 1).serial()},
        {"NBJAN", 0, 360},
        {"VNCVODEB", 2, 600},
        {"DOTVOANT", 2, 400},
        {"PARTDEC", 0, 100},
        // The asset's row answers qualified or not, its name in any case.
        {"Riza.ValeurRésiduelle + VALEURRÉSIDUELLE", 0, 500},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(double(value(QString::fromUtf8(c.text), c.annuity)), double(c.expected), 1e-9)
            << c.text << " in annuity " << c.annuity;
}

TEST_F(FormulaNames, DateFunctions)
{
    compute();
    const struct
    {
        const char *text;
        long double expected;
    } cases[] = {
        {"MONTHSPAN(DEBUTEX, FINEX, 0)", 12},
        {"MONTHSPAN(FINEX, DEBUTEX, 0)", 0}, // reversed: 0, not a negative span
        {"MONTHSPAN(DEBUTEX + 14, FINEX, 0)", 11.0L + 17 * 12.0L / 360},
        {"MONTHSPAN(DEBUTEX + 14, FINEX, 1)", 12},
        {"FIRSTMONTHDAY(DEBUTEX + 40)", D(2021, 2, 1).serial()},
        {"LASTMONTHDAY(DEBUTEX + 40)", D(2021, 2, 28).serial()},
        {"EXDEBDE(DEBUTEX + 400)", D(2022, 1, 1).serial()},
        {"EXFINDE(DEBUTEX + 400)", D(2022, 12, 31).serial()},
        // Beyond the last financial year: twelve-month periods.
        {"EXFINDE(DEBUTEX + 3000)", D(2029, 12, 31).serial()},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(double(value(QString::fromUtf8(c.text), 1)), double(c.expected), 1e-9) << c.text;
}

TEST_F(FormulaNames, CeilingsAndCoefficientsAreAskedOncePerComputation)
{
    compute();
    // No ceiling category, no date: no question to the folder.
    rates.questions = 0;
    EXPECT_EQ(value(QStringLiteral("PLAFOND(DATEREF)"), 0), 0);
    EXPECT_EQ(value(QStringLiteral("COEFFDEG(0)"), 0), 1);
    EXPECT_EQ(rates.questions, 0);

    asset.Id_Plafond = 802;
    compute();
    rates.questions = 0;
    EXPECT_EQ(value(QStringLiteral("PLAFOND(DATEREF)"), 0), 9900);
    EXPECT_EQ(value(QStringLiteral("PLAFOND(DATEREF) + COEFFDEG(DATEREF)"), 1), 9901.75L);
    EXPECT_EQ(value(QStringLiteral("PLAFOND(DATEREF - 6000)"), 1), 18300);
    EXPECT_EQ(rates.questions, 3) << "one question per (category or life, date)";
    // A new computation asks again: the folder's tables may have changed.
    formulas.beginComputation();
    EXPECT_EQ(value(QStringLiteral("PLAFOND(DATEREF)"), 0), 9900);
    EXPECT_EQ(rates.questions, 4);

    // A plan asks each of its dates once, whatever its number of periods.
    rates.questions = 0;
    formulas.setFormula(RuleFormula::VO, QStringLiteral("PLAFOND(DATEREF)"));
    formulas.setFormula(RuleFormula::DotVO, QStringLiteral("VNCVODEB * MAXNUM(TL * COEFFDEG(DATEREF), TLR) / 100"));
    engine.ComputePlan(dots, asset, PlanRule{60, D(2020, 1, 1), false}, formulas, rows, PlanRequest{});
    EXPECT_EQ(rates.questions, 2);
}

TEST_F(FormulaNames, SumOfRevaluationsIncludesBothBoundsAndKeepsTheDatasetAsItWas)
{
    compute();
    reval.setIndexFieldNames(QStringLiteral("Montant"));
    reval.last();
    const int position = reval.recNo();
    // 2022: the rows of 1 January, 30 June and 31 December, walked in date
    // order; each one's own amount and date read while it is current.
    EXPECT_EQ(value(QStringLiteral("SUMREVAL(DEBUTEX, FINEX, Reval.Montant)"), 2), 7);
    EXPECT_EQ(value(QStringLiteral("SUMREVAL(DEBUTEX, FINEX, Reval.DateReval - DEBUTEX)"), 2),
              0 + (D(2022, 6, 30).serial() - D(2022, 1, 1).serial()) + 364);
    EXPECT_EQ(value(QStringLiteral("SUMREVAL(FINEX, DEBUTEX, Reval.Montant)"), 2), 0);
    EXPECT_EQ(value(QStringLiteral("SUMPROVI(DEBUTEX, FINEX, 1)"), 2), 0) << "no provision";
    EXPECT_EQ(reval.indexFieldNames(), QStringLiteral("Montant"));
    EXPECT_EQ(reval.recNo(), position);
}

TEST_F(FormulaNames, EveryVariableShowsInTheFunctionPicker)
{
    TZEPHEval &part = formulas.ZEPHEvalDOTPROV();
    const QList<TZEPHVarsItem *> variables = part.UserVars().GetVarsList(QStringLiteral("Paramètres de calcul"), false);
    EXPECT_EQ(variables.size(), 44);
    for (const TZEPHVarsItem *v : variables) {
        const TZEPHFunctionsItem *entry = part.UserFuncs().FindFunction(v->VarName());
        ASSERT_NE(entry, nullptr) << v->VarName().toStdString();
        EXPECT_EQ(entry->Category(), QStringLiteral("Amortissement"));
        EXPECT_EQ(entry->Description(), v->VarName() + u'/' + v->Description());
    }
    for (const char *name : {"PLAFOND", "COEFFDEG", "SUMREVAL", "SUMPROVI", "FIRSTMONTHDAY", "LASTMONTHDAY",
                             "MONTHSPAN", "EXDEBDE", "EXFINDE"})
        EXPECT_NE(part.UserFuncs().FindFunction(QString::fromLatin1(name)), nullptr) << name;

    // The base's evaluator knows the parameters of the computation and the ceiling only.
    TZEPHEval &base = formulas.ZEPHEvalVO();
    EXPECT_EQ(base.UserVars().GetVarsList(QStringLiteral("Paramètres de calcul"), false).size(), 3);
    EXPECT_NE(base.UserFuncs().FindFunction(QStringLiteral("PLAFOND")), nullptr);
    EXPECT_EQ(base.UserFuncs().FindFunction(QStringLiteral("COEFFDEG")), nullptr);
    EXPECT_EQ(base.UserVars().FindVar(QStringLiteral("TL")), nullptr);
}

} // namespace
