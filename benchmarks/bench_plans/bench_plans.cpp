// Accounting and tax plans of a folder of assets through the expression
// language, as a bulk recomputation does: one engine, one formula set per
// rule, one plan object reused from asset to asset.
#include "assets/engine/AnnuityRow.h"
#include "assets/engine/DotsObject.h"
#include "assets/engine/ExpressionPlanFormulas.h"
#include "assets/engine/PlanEngine.h"
#include "platform/data/DataSet.h"

#include <QtCore/QFile>

#include <benchmark/benchmark.h>

namespace {

using namespace rz;

constexpr int AssetCount = 10000;

// Builds ten calendar financial years, ids 1 to 10, running from 2015-01-01 to 2015-12-31 through
// to 2024-12-31, each with its last member false; both benchmarks give them to their PlanEngine.
std::vector<FinancialYear> tenCalendarYears()
{
    std::vector<FinancialYear> years;
    for (int i = 0; i < 10; ++i)
        years.push_back(FinancialYear{i + 1, rz::DateTime::encodeDate(2015 + i, 1, 1),
                                      rz::DateTime::encodeDate(2015 + i, 12, 31), false});
    return years;
}

// One asset's input to ComputePlan; declining chooses the formula set for the tax plan only.
struct Asset
{
    PlanAsset plan;
    PlanRule rule;
    bool declining;
};

// Asset i lasts 3 + i % 18 years, so durations cycle from 3 to 20. It starts in year 2015 + i % 5,
// month 1 + i % 12, day 1 + i % 28. Odd indices take the declining tax rule. For example, i = 13
// gives 16 years (192 months), starts on 2018-02-14 and is declining.
std::vector<Asset> makeAssets()
{
    std::vector<Asset> assets;
    assets.reserve(AssetCount);
    for (int i = 0; i < AssetCount; ++i) {
        const int years = 3 + i % 18; // 3 to 20 years
        const rz::DateTime start = rz::DateTime::encodeDate(2015 + i % 5, 1 + i % 12, 1 + i % 28);
        assets.push_back(Asset{PlanAsset{}, PlanRule{years * 12.0, start, true}, i % 2 == 1});
    }
    return assets;
}

// The declining DotVO applies the larger of TL * 1.75 and TLR to VNCVODEB; the linear one applies
// TL to VO. Both are scaled by DVA / 12.
void setRule(ExpressionPlanFormulas &formulas, const QString &vo, bool declining)
{
    formulas.setFormula(RuleFormula::VO, vo);
    formulas.setFormula(RuleFormula::DotVO,
                        declining ? QStringLiteral("IF(TL * 1.75 > TLR, VNCVODEB * TL * 1.75 / 100 * DVA / 12, "
                                                   "VNCVODEB * TLR / 100 * DVA / 12)")
                                  : QStringLiteral("VO * TL / 100 * DVA / 12"));
}

void BM_AccountingAndTaxPlans(benchmark::State &state)
{
    // Everything up to the loop is setup and is not timed; the engine, both formula sets and dots
    // are reused across all assets.
    const FinancialYears years(tenCalendarYears());
    const PlanEngine engine(years, 2);
    const std::vector<Asset> assets = makeAssets();
    ExpressionPlanFormulas linear;
    ExpressionPlanFormulas declining;
    setRule(linear, QStringLiteral("12345.67"), false);
    setRule(declining, QStringLiteral("12345.67"), true);
    TDotsObject dots;
    PlanRequest accounting;
    PlanRequest tax;
    // The two requests differ only in DotType.
    tax.DotType = dtFiscale;

    std::int64_t plans = 0;
    for (auto _ : state) {
        for (const Asset &asset : assets) {
            // A fresh list for each asset, shared by its accounting and tax plans.
            AnnuityRowList rows;
            engine.ComputePlan(dots, asset.plan, asset.rule, linear, rows, accounting);
            // Keeps each plan's result observable, so the compiler cannot drop the computation.
            benchmark::DoNotOptimize(dots.CumsDot());
            engine.ComputePlan(dots, asset.plan, asset.rule, asset.declining ? declining : linear, rows, tax);
            benchmark::DoNotOptimize(dots.CumsDot());
            plans += 2;
        }
    }
    // kIsRate divides the plan count, 2 per asset per iteration, by the elapsed time.
    state.counters["plans/s"] = benchmark::Counter(static_cast<double>(plans), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AccountingAndTaxPlans)->Unit(benchmark::kMillisecond);

// The delivered rules, read from the Scripts tree: the linear accounting
// plan of every asset, and for its tax plan the declining rule (COEFFDEG),
// the linear tax rule, or the rule of the passenger cars capped by their
// ceiling (PLAFOND). The asset's row is made current before its plans, as
// the asset module does; the ceilings and coefficients come from tables in
// memory, asked once per computation as from the folder.
QString deliveredFormula(const char *kind, const char *variant)
{
    // For example, kind DotVO with variant LineaireFiscal names formuleDotVOLineaireFiscal.eva. A
    // file that cannot be opened gives an empty QString, which is passed on as the formula.
    QFile file(QStringLiteral(RIZA_BENCH_SCRIPTS_DIR "/6.2/Formules/formule%1%2.eva")
                   .arg(QLatin1String(kind), QLatin1String(variant)));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

void setDeliveredRule(ExpressionPlanFormulas &formulas, const char *variant)
{
    // kinds holds one name per RuleFormula value, in the order of those values, and f indexes it
    // directly.
    const char *kinds[] = {"Vo", "DotVO", "DotVR", "DotREVAL", "DotPROV"};
    for (int f = 0; f < RuleFormulaCount; ++f)
        formulas.setFormula(RuleFormula(f), deliveredFormula(kinds[f], variant));
}

// The ceiling is 18,300 units for category 801 from 1997-01-01 on, and a default Currency
// otherwise. The coefficient is 0 under 36 months, 1.25 up to 48, 1.75 up to 72 and 2.25 beyond;
// for example, 60 months gives 1.75.
class TableRates : public RuleRates
{
public:
    Currency ceiling(int idCateg, DateTime date) override
    {
        return idCateg == 801 && date >= DateTime::encodeDate(1997, 1, 1) ? Currency::fromUnits(18300) : Currency();
    }
    double coefficient(int months, DateTime) override
    {
        return months < 36 ? 0 : months < 49 ? 1.25 : months < 73 ? 1.75 : 2.25;
    }
};

void BM_DeliveredRules(benchmark::State &state)
{
    const FinancialYears years(tenCalendarYears());
    const PlanEngine engine(years, 2);
    DataSet riza;
    riza.addField(QStringLiteral("Id_Bien"), FieldType::Integer);
    riza.addField(QStringLiteral("BaseComptable"), FieldType::Currency);
    riza.addField(QStringLiteral("BaseFiscale"), FieldType::Currency);
    riza.addField(QStringLiteral("DateAcquisition"), FieldType::DateTime);
    riza.addField(QStringLiteral("DateMiseEnService"), FieldType::DateTime);
    riza.addField(QStringLiteral("DateCession"), FieldType::DateTime);
    riza.open();
    DataSet reval;
    DataSet prov;
    // The revaluation and provision datasets are opened with their fields but no rows.
    for (DataSet *details : {&reval, &prov}) {
        details->addField(QStringLiteral("Id_Bien"), FieldType::Integer);
        details->addField(details == &reval ? QStringLiteral("DateReval") : QStringLiteral("DateProvision"),
                          FieldType::DateTime);
        details->addField(QStringLiteral("Montant"), FieldType::Currency);
        details->open();
    }

    enum TaxRule { Declining, Linear, Car };
    struct RuledAsset
    {
        PlanAsset plan;
        PlanRule accounting;
        PlanRule tax;
        TaxRule rule;
    };
    std::vector<RuledAsset> assets;
    assets.reserve(AssetCount);
    for (int i = 0; i < AssetCount; ++i) {
        const int months = 12 * (3 + i % 18); // 3 to 20 years
        const DateTime acquired = DateTime::encodeDate(2015 + i % 5, 1 + i % 12, 1 + i % 28);
        // Service starts 0 to 19 days after acquisition.
        const DateTime inService = acquired + (i % 20);
        const Currency base = Currency::fromUnits(1000 + 37 * (i % 500));
        // Values follow the order of addField above, and DateCession stays null. Row i + 1 of riza
        // belongs to asset i.
        riza.appendLoadedRow({QVariant(qint64(i + 1)), QVariant::fromValue(base), QVariant::fromValue(base),
                              QVariant::fromValue(acquired), QVariant::fromValue(inService), QVariant()});
        // TaxRule(i % 3) cycles through declining, linear and car. A declining tax plan starts at
        // acquisition, with false as its third member; the other rules reuse the accounting rule.
        RuledAsset a{PlanAsset{}, PlanRule{double(months), inService, true}, PlanRule{}, TaxRule(i % 3)};
        if (a.rule == Declining)
            a.tax = PlanRule{double(months), acquired, false};
        else
            a.tax = a.accounting;
        // Car assets carry ceiling category 801, the only one TableRates caps.
        if (a.rule == Car)
            a.plan.Id_Plafond = 801;
        assets.push_back(a);
    }

    TableRates rates;
    ExpressionPlanFormulas linearAccounting;
    ExpressionPlanFormulas decliningTax;
    ExpressionPlanFormulas linearTax;
    // All three formula sets read the same datasets and rates.
    for (ExpressionPlanFormulas *formulas : {&linearAccounting, &decliningTax, &linearTax}) {
        formulas->SetDataSets(riza, reval, prov);
        formulas->SetRates(&rates);
    }
    setDeliveredRule(linearAccounting, "LineaireComptable");
    setDeliveredRule(decliningTax, "DegressifFiscal");
    setDeliveredRule(linearTax, "LineaireFiscal"); // also the capped rule's formulas
    TDotsObject dots;
    PlanRequest accounting;
    PlanRequest tax;
    tax.DotType = dtFiscale;

    std::int64_t plans = 0;
    for (auto _ : state) {
        // Rewinding each iteration, with next() after both plans, keeps asset i's row current
        // while its plans are computed.
        riza.first();
        for (const RuledAsset &asset : assets) {
            AnnuityRowList rows;
            engine.ComputePlan(dots, asset.plan, asset.accounting, linearAccounting, rows, accounting);
            benchmark::DoNotOptimize(dots.CumsDot());
            // Car assets use linearTax; their cap comes from Id_Plafond and the rates.
            engine.ComputePlan(dots, asset.plan, asset.tax, asset.rule == Declining ? decliningTax : linearTax, rows,
                               tax);
            benchmark::DoNotOptimize(dots.CumsDot());
            plans += 2;
            riza.next();
        }
    }
    state.counters["plans/s"] = benchmark::Counter(static_cast<double>(plans), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DeliveredRules)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
