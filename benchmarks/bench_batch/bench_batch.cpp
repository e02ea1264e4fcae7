// The batch wizards' runs over the folder of bench_assets (50,000 simple
// assets, each with 10 annuities and 4 entries), on SQLite and (when
// RIZA_TEST_PG_HOST names a server) PostgreSQL, the log kept in memory:
//   recompute_all: "Recalcul des plans", every asset, decimals unchanged:
//                  each asset loaded, both plans rebuilt, its entries
//                  rebuilt, saved in its own transaction;
//   interim_entries: "Dotations intermédiaires" at 30/06/2025 for every asset.
// Counter assets/s. Goal on SQLite: the recomputation at 1,000 assets a
// second or more.
#include "assets/batch/CalcPlansDM.h"
#include "assets/batch/GenEcrDotIntDM.h"
#include "benchmarks/support/AssetFolder.h"
#include "benchmarks/support/BenchFolder.h"
#include "framework/BatchRun.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"
#include "shell/GlobalDM.h"

#include <benchmark/benchmark.h>

using namespace rz;

namespace {

constexpr int AssetCount = 50000;
constexpr int AnnuitiesPerAsset = 10;
constexpr int EntriesPerAsset = 4;

void fillFolder(Connection &c)
{
    bench::layAssetFolder(c, AssetCount, AnnuitiesPerAsset, EntriesPerAsset, 2034);
}

// Freed at the end of main(), while the application object still exists.
bench::BenchFolders &folders()
{
    static bench::BenchFolders all(fillFolder, AssetCount);
    return all;
}

/// Fails the benchmark when a record of the log says it failed (a record's
/// line: the indent, the code and label columns, then its status).
void checkLog(const LogLines &log, const QString &success)
{
    const int recordColumns = int(LogSink::Indent.size() + BatchRun::recordLine(QString(), QString()).size());
    for (const QString &line : log.lines())
        if (line.startsWith(LogSink::Indent) && line.size() > recordColumns && !line.endsWith(success))
            throw Exception(QStringLiteral("Échec : %1").arg(line));
}

void registerFor(Engine engine, const char *label)
{
    const std::string prefix = label;
    benchmark::RegisterBenchmark(
        (prefix + "/recompute_all").c_str(),
        [engine](benchmark::State &state) {
            TGlobalDataModule &global = *folders().of(engine).global;
            for (auto _ : state) {
                LogLines log;
                BatchRun run(log);
                TCalcPlans_DM dm(global);
                dm.SetTitle(QStringLiteral("Recalcul des plans"));
                dm.Compute(run, true, false, false, TCalcPlans_DM::ForkSelection(TCalcPlans_DM::AllAssets, 0));
                checkLog(log, QStringLiteral(" - Plans recalculés"));
            }
            state.counters["assets/s"] = benchmark::Counter(double(AssetCount), benchmark::Counter::kIsRate);
        })
        ->Unit(benchmark::kSecond)
        ->Iterations(1);

    benchmark::RegisterBenchmark((prefix + "/interim_entries").c_str(),
                                 [engine](benchmark::State &state) {
                                     TGlobalDataModule &global = *folders().of(engine).global;
                                     for (auto _ : state) {
                                         LogLines log;
                                         BatchRun run(log);
                                         TGenEcrDotInt_DM dm(global);
                                         dm.setDateEffet(false, false, DateTime::encodeDate(2025, 6, 30));
                                         dm.SetTitle(QStringLiteral("Dotation intermédiaire"));
                                         dm.Compute(run);
                                     }
                                     state.counters["assets/s"] =
                                         benchmark::Counter(double(AssetCount), benchmark::Counter::kIsRate);
                                 })
        ->Unit(benchmark::kSecond)
        ->Iterations(1);
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runFolderBenchmarks(
        argc, argv, [] { bench::registerPerEngine(registerFor); }, [] { folders().clear(); });
}
