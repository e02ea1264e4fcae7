// The delivered calculation rules as a new folder holds them, computed with
// the ceilings and coefficients of the folder's own tables.
#include "ShellTestSupport.h"

#include "assets/engine/DotsObject.h"
#include "assets/engine/ExpressionPlanFormulas.h"
#include "assets/engine/PlanEngine.h"
#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"
#include "platform/data/DataSet.h"
#include "platform/db/Query.h"
#include "shell/FolderRuleRates.h"

#include <QtCore/QFile>

#include <gtest/gtest.h>

namespace rz::test {
namespace {

// Dates go through DateTime::encodeDate, so each case reads as year, month, day.
DateTime day(int y, int m, int d)
{
    return DateTime::encodeDate(y, m, d);
}

// Amounts are parsed from decimal text, so expectations are written as the tables hold them; the
// text is read as Latin-1, which covers the digits used here.
Currency money(const char *text)
{
    return Currency::parse(QString::fromLatin1(text));
}

class FolderRules : public ShellDatabaseTest
{
protected:
    /// The formula \a column of the folder's rule \a label.
    QString formula(const QString &label, const QString &column)
    {
        // A column name cannot be bound, so it is spliced in with arg while the label is bound. A
        // label with no rule gives an empty string, which callers cannot tell apart from an empty
        // formula.
        Query q(db(), QStringLiteral("SELECT %1 FROM IM_RèglesCalcul WHERE Libellé = ?").arg(column));
        q.bind(0, label);
        q.exec();
        return q.next() ? q.text(0) : QString();
    }
};

TEST_F(FolderRules, ANewFolderHoldsTheDeliveredRulesWithTheirFormulaTexts)
{
    ASSERT_TRUE(layFolder()) << layLog().toStdString();
    // Six delivered rules; the next assertion finds all six read-only.
    EXPECT_EQ(Query::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM IM_RèglesCalcul")).toInt(), 6);
    EXPECT_EQ(
        Query::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM IM_RèglesCalcul WHERE ReadOnly = ?"), {true}).toInt(),
        6);
    // The cells of the data file name formula files; the folder stores their texts.
    QFile file(QStringLiteral(RIZA_TEST_SCRIPTS_DIR) +
               QStringLiteral("/5.0/Formules/formuleDotVOLineaireComptable.eva"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(formula(QStringLiteral("Linéaire comptable"), QStringLiteral("FormuleDOTAcqu")),
              QString::fromUtf8(file.readAll()));
    EXPECT_TRUE(formula(QStringLiteral("Linéaire fiscal"), QStringLiteral("FormuleDOTValRés")).isEmpty());
    // The query divides the stored minimum life by 12 and expects 3 for the declining tax rule.
    EXPECT_EQ(Query::scalar(db(), QStringLiteral("SELECT DuréeMinimale / 12 FROM IM_RèglesCalcul WHERE Libellé = ?"),
                            {QStringLiteral("Dégressif fiscal")})
                  .toInt(),
              3);
}

TEST_F(FolderRules, RatesComeFromTheFolderProcedures)
{
    ASSERT_TRUE(layFolder()) << layLog().toStdString();
    FolderRuleRates rates(db());
    EXPECT_EQ(rates.ceiling(802, day(2010, 1, 1)), money("9900"));
    EXPECT_EQ(rates.ceiling(801, day(2010, 1, 1)), money("18300"));
    // A category without a ceiling yields an empty Currency rather than an error.
    EXPECT_EQ(rates.ceiling(999, day(2010, 1, 1)), Currency());
    // The same 60-month life is worth half a point more for a date in December 2008 than for one
    // in 2012.
    EXPECT_EQ(rates.coefficient(60, day(2012, 6, 15)), 1.75);
    EXPECT_EQ(rates.coefficient(60, day(2008, 12, 10)), 2.25);

    // A passenger car of 30 000 (category 801) on the delivered capped rule:
    // the tax plan depreciates the ceiling of its acquisition date.
    DataSet riza;
    riza.addField(QStringLiteral("BaseFiscale"), FieldType::Currency);
    riza.addField(QStringLiteral("DateAcquisition"), FieldType::DateTime);
    riza.addField(QStringLiteral("DateCession"), FieldType::DateTime);
    riza.open();
    // The disposal date is left null: the asset is still held.
    riza.appendLoadedRow({QVariant::fromValue(money("30000")), QVariant::fromValue(day(2020, 3, 1)), QVariant()});
    DataSet reval;
    DataSet prov;
    // Revaluations and provisions get only an amount field and stay empty, so neither changes the
    // plan.
    for (DataSet *details : {&reval, &prov}) {
        details->addField(QStringLiteral("Montant"), FieldType::Currency);
        details->open();
    }
    ExpressionPlanFormulas formulas;
    formulas.SetDataSets(riza, reval, prov);
    formulas.SetRates(&rates);
    const QString car = QStringLiteral("Véhicule de tourisme plafonné");
    formulas.setFormula(RuleFormula::VO, formula(car, QStringLiteral("FormuleVO")));
    formulas.setFormula(RuleFormula::DotVO, formula(car, QStringLiteral("FormuleDOTAcqu")));
    std::vector<FinancialYear> years;
    // Eight calendar financial years, 2020 to 2027, numbered 1 to 8, which is enough to hold the
    // whole plan.
    for (int i = 0; i < 8; ++i)
        years.push_back(FinancialYear{i + 1, day(2020 + i, 1, 1), day(2020 + i, 12, 31), false});
    FinancialYears financialYears(years);
    PlanEngine engine(financialYears, 2);
    PlanAsset asset;
    // Category 801 is the one whose ceiling was read above as 18 300.
    asset.Id_Plafond = 801;
    TDotsObject dots;
    AnnuityRowList rows;
    PlanRequest request;
    request.DotType = dtFiscale;
    engine.ComputePlan(dots, asset, PlanRule{60, day(2020, 3, 1), true}, formulas, rows, request);
    // The depreciable value is the ceiling, not the 30 000 base.
    EXPECT_EQ(dots.VO(), money("18300"));
    ASSERT_EQ(dots.Count(), 6);
    // The expectations match 18 300 spread over 60 months: 3 660 for a full year, and 3 660 × 10 /
    // 12 = 3 050 for March to December 2020. The partial first year pushes the remainder into a
    // sixth annuity.
    EXPECT_EQ(dots.getDotObject(0)->Dot(), money("3050"));
    EXPECT_EQ(dots.getDotObject(1)->Dot(), money("3660"));
}

} // namespace
} // namespace rz::test
