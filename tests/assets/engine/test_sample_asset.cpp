// The sample asset on which the rules editor checks formulas: a realistic
// asset whose every delivered formula compiles and evaluates.
#include "assets/engine/DotsObject.h"
#include "assets/engine/ExpressionPlanFormulas.h"
#include "assets/engine/PlanEngine.h"
#include "framework/expressions/ZEPHEval.h"
#include "platform/data/DataSet.h"
#include "platform/data/XmlDataPacket.h"
#include "tests/assets/TestSupport.h"
#include "tests/assets/engine/DeliveredRules.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <gtest/gtest.h>

namespace {

using namespace rz;
using namespace testsupport;

// Loads the sample asset packet and its annuity, provision and revaluation sub-sets, turns the
// annuity records into financial years, and computes the accounting plan with the linear delivered
// rule's formulas so that a dot exists to act as the standing context. Then, for each formula kind
// and each rule variant, it reads the delivered formula file, skips empty ones, and expects every
// other one to pass its kind's evaluator check. The formulas need their data sets, rates and rule
// formulas set, and the plan computed, before the standing context is set and any check runs.
TEST(SampleAsset, EveryDefaultFormulaChecksAndEvaluatesOnIt)
{
    const QString folder = scriptsDir() + QStringLiteral("/6.2/Formules/");
    DataSet main;
    DataSet annuities;
    DataSet provisions;
    DataSet revaluations;
    // The keyed data sets are filled from the sub-packets of those names; the counts asserted
    // below matter because only one revaluation and one provision record is read into the asset.
    XmlDataPacket::loadFromFile(folder + QStringLiteral("immodefault.xml"), main,
                                {{QStringLiteral("cldsAnnuite"), &annuities},
                                 {QStringLiteral("cldsProv"), &provisions},
                                 {QStringLiteral("cldsReval"), &revaluations}});
    ASSERT_EQ(main.recordCount(), 1);
    const int life = main.fieldByName(QStringLiteral("DuréeVieComptable")).asInteger();
    EXPECT_GT(life, 0) << "TL and TLRNC need a life";
    EXPECT_GT(main.fieldByName(QStringLiteral("DuréeVieFiscale")).asInteger(), 0);
    EXPECT_GT(annuities.recordCount(), 1);
    ASSERT_EQ(revaluations.recordCount(), 1);
    ASSERT_EQ(provisions.recordCount(), 1);

    // The plan state the editor sets up: the accounting plan of the sample,
    // no closed months, its first annuity current.
    std::vector<FinancialYear> years;
    // One financial year per annuity record, each passed false as its last field, so none starts
    // out closed.
    for (annuities.first(); !annuities.eof(); annuities.next())
        years.push_back(FinancialYear{int(annuities.fieldByName(QStringLiteral("Id_Exercice")).asInteger()),
                                      annuities.fieldByName(QStringLiteral("DébutEx")).asDateTime(),
                                      annuities.fieldByName(QStringLiteral("FinEx")).asDateTime(), false});
    const FinancialYears financialYears(years);
    const PlanEngine engine(financialYears, 2);
    PlanAsset asset;
    asset.ValeurResiduelle = main.fieldByName(QStringLiteral("ValeurRésiduelle")).asCurrency();
    asset.Revaluations = {DatedAmount{revaluations.fieldByName(QStringLiteral("DateReval")).asDateTime(),
                                      revaluations.fieldByName(QStringLiteral("Montant")).asCurrency()}};
    asset.Provisions = {DatedAmount{provisions.fieldByName(QStringLiteral("DateProvision")).asDateTime(),
                                    provisions.fieldByName(QStringLiteral("Montant")).asCurrency()}};
    ExpressionPlanFormulas formulas;
    formulas.SetDataSets(main, revaluations, provisions);
    DeliveredRates rates;
    formulas.SetRates(&rates);
    const DeliveredRule linear = deliveredRule(QStringLiteral("Linéaire comptable"));
    for (int f = 0; f < RuleFormulaCount; ++f)
        formulas.setFormula(RuleFormula(f), linear.formulas[f]);
    TDotsObject dots;
    AnnuityRowList rows;
    // Only the dots this computation adds are used afterwards; the rows it fills are not checked.
    engine.ComputePlan(dots, asset,
                       PlanRule{double(life), main.fieldByName(QStringLiteral("DateAcquisition")).asDateTime(), true},
                       formulas, rows, PlanRequest{});
    ASSERT_GT(dots.Count(), 0);
    // The context takes the first dot, which is why the count must be positive first.
    const PlanFormulaContext standing{engine, asset, dots, dots.getDotObject(0)};
    formulas.SetStandingContext(&standing);

    const char *kinds[] = {"Vo", "DotVO", "DotVR", "DotREVAL", "DotPROV"};
    int checked = 0;
    for (int f = 0; f < RuleFormulaCount; ++f) {
        for (const char *variant :
             {"LineaireComptable", "DegressifComptable", "LineaireFiscal", "DegressifFiscal", "LineaireFiscalMajore"}) {
            // For example f = 1 with DegressifFiscal names formuleDotVODegressifFiscal.eva.
            const QString name = QStringLiteral("formule%1%2.eva").arg(QLatin1String(kinds[f]), QLatin1String(variant));
            QFile file(folder + name);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
            const QString text = QString::fromUtf8(file.readAll());
            // Empty files are not counted in checked.
            if (text.trimmed().isEmpty())
                continue; // a part the rule does not depreciate
            EXPECT_NO_THROW(formulas.evaluator(RuleFormula(f)).CheckExprValid(text)) << name.toStdString();
            ++checked;
        }
    }
    // Fails if every file was empty, which would otherwise let the loops pass without checking
    // anything.
    EXPECT_GT(checked, 0);
}

} // namespace
