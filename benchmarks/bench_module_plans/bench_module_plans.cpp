// Plans rebuilt through the asset module, as the bulk recomputation does: a
// folder laid from the Scripts tree with its delivered rules, 1,000 assets
// bought from 2015 to 2024 over 3 to 20 years; each asset's accounting plan
// by the delivered linear rule, its tax plan by the declining rule
// (COEFFDEG), the linear tax rule or the passenger cars' rule capped by its
// ceiling (PLAFOND). The rules' formulas are the module's evaluators, its
// datasets hold the annuities.
//   rebuild: ReinitPlan of both plans of an asset loaded with its annuities
//            (neither the load nor the first computation is timed): every
//            annuity computed again and compared with its row;
//   load:    LoadCldsMain of an asset alone, the card's and the batches'
//            first step;
//   load_and_rebuild: LoadCldsMain then ReinitPlan of an asset without
//            annuities, the bulk recomputation's step per asset without its
//            save: each new row takes its identifier from the folder, the
//            new entries their vouchers; the rebuild alone is its floor.
// Both run on SQLite and (when RIZA_TEST_PG_HOST names a server) PostgreSQL;
// RIZA_TEST_ENGINE (sqlite or pg) picks one.
// Goals: 40,000 plans per second on one core for the rebuild; 2,000 loads
// and rebuilds per second.
#include "assets/module/VazorDM.h"
#include "benchmarks/support/BenchFolder.h"
#include "benchmarks/support/BulkInsert.h"
#include "platform/core/Exception.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "shell/GlobalDM.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace rz;

namespace {

constexpr int AssetCount = 1000;

using bench::day;

/// The delivered rules the assets use: 1 linear accounting; 4 declining tax,
/// 3 linear tax, 6 passenger cars.
void fillFolder(Connection &c)
{
    Transaction transaction(c);
    for (int year = 2015; year <= 2034; ++year)
        Query::run(c, QStringLiteral("INSERT INTO IM_Exercices (Id_Exercice, Début, Fin, Clos) VALUES (?, ?, ?, 0)"),
                   {year, day(year, 1, 1), day(year, 12, 31)});
    const int taxRules[] = {4, 3, 6};
    for (int id = 1; id <= AssetCount; ++id) {
        const int months = 12 * (3 + id % 18);
        const int year = 2015 + id % 10;
        const QVariant value = QVariant::fromValue(Currency::fromUnits(1000 + 37 * (id % 500)));
        const int taxRule = taxRules[id % 3];
        Query::run(c,
                   QStringLiteral("INSERT INTO IM_Biens (Id_Bien, Code, Intitulé, Id_TypeRiza, Id_Nature, "
                                  "DateAcquisition, DateMiseEnService, Id_TypeAnnée, ValeurHT, BaseComptable, "
                                  "BaseFiscale, DuréeVieComptable, DuréeVieFiscale, Id_RègleCalculComptable, "
                                  "Id_RègleCalculFiscale, Id_Plafond, CompteRiza) "
                                  "VALUES (?, ?, ?, 1001, 102, ?, ?, 201, ?, ?, ?, ?, ?, 1, ?, ?, '2183')"),
                   {id, QStringLiteral("IMMO-%1").arg(id, 6, 10, QLatin1Char('0')),
                    QStringLiteral("Immobilisation %1").arg(id), day(year, 1 + id % 12, 1 + id % 28),
                    day(year, 1 + id % 12, 1 + id % 28), value, value, value, months, months, taxRule,
                    taxRule == 6 ? QVariant(801) : QVariant()});
    }
    transaction.commit();
}

// Freed at the end of main(), while the application object still exists.
bench::BenchFolders &folders()
{
    static bench::BenchFolders all(fillFolder, AssetCount);
    return all;
}

void checkPlans(const TVazor_DM &module, int id)
{
    if (module.cldsAnnuite.recordCount() == 0)
        throw Exception(QStringLiteral("Bien %1 : aucune annuité").arg(id));
}

void rebuild(benchmark::State &state, Engine engine)
{
    TVazor_DM module(*folders().of(engine).global);
    module.OpenDataSets(true);
    module.SetInhibCheckEcrState(true);
    module.SetInhibNotifyOptChange(true);
    std::int64_t plans = 0;
    int id = 0;
    for (auto _ : state) {
        state.PauseTiming();
        id = id % AssetCount + 1;
        module.LoadCldsMain(id, 0);
        // The asset's annuities as a recomputation finds them: already there.
        module.ReinitPlan(TDotTypes{dtComptable, dtFiscale}, false, false);
        state.ResumeTiming();
        module.ReinitPlan(TDotTypes{dtComptable, dtFiscale}, false, false);
        plans += 2;
    }
    checkPlans(module, id);
    state.counters["plans/s"] = benchmark::Counter(double(plans), benchmark::Counter::kIsRate);
    state.counters["assets/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void load(benchmark::State &state, Engine engine)
{
    TVazor_DM module(*folders().of(engine).global);
    module.OpenDataSets(true);
    module.SetInhibCheckEcrState(true);
    module.SetInhibNotifyOptChange(true);
    int id = 0;
    for (auto _ : state) {
        id = id % AssetCount + 1;
        if (!module.LoadCldsMain(id, 0))
            throw Exception(QStringLiteral("Bien %1 non chargé").arg(id));
    }
    state.counters["assets/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void loadAndRebuild(benchmark::State &state, Engine engine)
{
    TVazor_DM module(*folders().of(engine).global);
    module.OpenDataSets(true);
    module.SetInhibCheckEcrState(true);
    module.SetInhibNotifyOptChange(true);
    std::int64_t plans = 0;
    int id = 0;
    for (auto _ : state) {
        id = id % AssetCount + 1;
        module.LoadCldsMain(id, 0);
        module.ReinitPlan(TDotTypes{dtComptable, dtFiscale}, false, false);
        plans += 2;
    }
    checkPlans(module, id);
    state.counters["plans/s"] = benchmark::Counter(double(plans), benchmark::Counter::kIsRate);
    state.counters["assets/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["goal_assets/s"] = 2000;
}

void registerFor(Engine engine, const char *label)
{
    const std::string prefix = label;
    benchmark::RegisterBenchmark((prefix + "/rebuild").c_str(),
                                 [engine](benchmark::State &state) { rebuild(state, engine); })
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(AssetCount);
    benchmark::RegisterBenchmark((prefix + "/load").c_str(), [engine](benchmark::State &state) { load(state, engine); })
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(AssetCount);
    benchmark::RegisterBenchmark((prefix + "/load_and_rebuild").c_str(),
                                 [engine](benchmark::State &state) { loadAndRebuild(state, engine); })
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(AssetCount);
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runFolderBenchmarks(
        argc, argv, [] { bench::registerPerEngine(registerFor); }, [] { folders().clear(); });
}
