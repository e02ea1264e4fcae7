// The closing of a financial year and the transfer of the depreciation
// entries over a folder of 50,000 simple assets of 10 annuities (laid as
// bench_assets lays it, years 2015 to 2034, those before 2020 closed), on
// SQLite and (when RIZA_TEST_PG_HOST names a server) PostgreSQL:
//   verify:       the verification of 2020 (goal: under 300 ms);
//   close:        the close of 2020, with IM_spUpdateClosedDot and the
//                 entries check (goal on SQLite: under 3 s), once;
//   update_floor: one UPDATE of every asset row in one transaction, the
//                 floor the close is compared with;
//   transfer:     in a folder integrated into the stand-in accounting, the
//                 transfer up to 31/12/2020 of 10,000 assets (assets/s);
//   bare_posting: a bare IMkv_spUpdateEcritures call per asset, the floor
//                 of the transfer (assets/s).
#include "assets/batch/ClosExercDM.h"
#include "assets/batch/TrfDotDM.h"
#include "benchmarks/support/AssetFolder.h"
#include "benchmarks/support/BenchFolder.h"
#include "framework/BatchRun.h"
#include "platform/core/DateTime.h"
#include "platform/db/Procedures.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "shell/GlobalDM.h"

#include <benchmark/benchmark.h>

using namespace rz;

namespace {

// RIZA_BENCH_ASSETS gives a smaller folder for a quick check.
const int AssetCount =
    qEnvironmentVariableIsSet("RIZA_BENCH_ASSETS") ? qEnvironmentVariableIntValue("RIZA_BENCH_ASSETS") : 50000;
const int TransferCount = std::min(AssetCount, 10000);
constexpr int AnnuitiesPerAsset = 10;
constexpr int EntriesPerAsset = 4;
constexpr int Year2020 = 2020; // the identifier of the year, as layBenchYears gives them

void prepare(Connection &c, int assetCount)
{
    bench::layAssetFolder(c, assetCount, AnnuitiesPerAsset, EntriesPerAsset, 2034);
    bench::completeBenchPlans(c);
    Query::run(c, QStringLiteral("UPDATE IM_Biens SET GénérerDotation = 1"));
    // The depreciation entries refer to their annuity, as the program writes
    // them: an entry of type 402 without reference is a correction entry.
    Query::run(c, QStringLiteral("UPDATE IM_Ecritures SET Id_RefExt = Id_Ecriture WHERE Id_Type = 402"));
    StoredProc(c, QStringLiteral("IM_spCheckIDs")).execProc();
}

bench::BenchFolders &folders()
{
    static bench::BenchFolders all([](Connection &c) { prepare(c, AssetCount); }, AssetCount);
    return all;
}

bench::BenchFolders &integratedFolders()
{
    static bench::BenchFolders all(
        [](Connection &c) {
            // The bench's own years replace those the folder took from the accounting.
            Query::run(c, QStringLiteral("DELETE FROM IM_Exercices"));
            prepare(c, TransferCount);
        },
        TransferCount, QStringLiteral(RIZA_ACCOUNTING_DIR));
    return all;
}

void registerFor(Engine engine, const char *label)
{
    const std::string prefix = label;
    benchmark::RegisterBenchmark((prefix + "/verify").c_str(), [engine](benchmark::State &state) {
        TGlobalDataModule &global = *folders().of(engine).global;
        for (auto _ : state) {
            LogLines log;
            BatchRun run(log);
            TClosExerc_DM dm(global);
            benchmark::DoNotOptimize(dm.CheckEcrStatus(run, Year2020, false));
        }
    })->Unit(benchmark::kMillisecond);

    benchmark::RegisterBenchmark((prefix + "/close").c_str(),
                                 [engine](benchmark::State &state) {
                                     TGlobalDataModule &global = *folders().of(engine).global;
                                     for (auto _ : state) {
                                         LogLines log;
                                         BatchRun run(log);
                                         TClosExerc_DM dm(global);
                                         if (!dm.CloseExercice(run, Year2020, false))
                                             state.SkipWithError("close failed");
                                     }
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);

    benchmark::RegisterBenchmark(
        (prefix + "/update_floor").c_str(),
        [engine](benchmark::State &state) {
            TGlobalDataModule &global = *folders().of(engine).global;
            for (auto _ : state) {
                Transaction transaction(global);
                Query::run(global.SQLConnection(),
                           QStringLiteral("UPDATE IM_Biens SET ExClosStockDotFisc = ExClosStockDotFisc"));
                transaction.commit();
            }
        })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();

    benchmark::RegisterBenchmark((prefix + "/transfer").c_str(),
                                 [engine](benchmark::State &state) {
                                     TGlobalDataModule &global = *integratedFolders().of(engine).global;
                                     for (auto _ : state) {
                                         LogLines log;
                                         BatchRun run(log);
                                         TTrfDot_DM dm(global);
                                         dm.ProcessTrf(run, DateTime::encodeDate(2020, 12, 31));
                                     }
                                     state.counters["assets/s"] =
                                         benchmark::Counter(double(TransferCount), benchmark::Counter::kIsRate);
                                 })
        ->Unit(benchmark::kSecond)
        ->UseRealTime()
        ->Iterations(1);

    benchmark::RegisterBenchmark(
        (prefix + "/bare_posting").c_str(),
        [engine](benchmark::State &state) {
            TGlobalDataModule &global = *integratedFolders().of(engine).global;
            for (auto _ : state) {
                StoredProc proc(global.SQLConnection(), QStringLiteral("IMkv_spUpdateEcritures"));
                for (int id = 1; id <= TransferCount; ++id) {
                    proc.setParamValue(QStringLiteral("IdBien"), id);
                    proc.setParamValue(QStringLiteral("Type"), 402);
                    proc.setParamValue(QStringLiteral("UpBoundDate"),
                                       QVariant::fromValue(DateTime::encodeDate(2020, 12, 31)));
                    proc.setParamValue(QStringLiteral("Force"), 0);
                    proc.setParamValue(QStringLiteral("Simulé"), 0);
                    proc.setParamValue(QStringLiteral("Status"), 0);
                    proc.execProc();
                }
            }
            state.counters["assets/s"] = benchmark::Counter(double(TransferCount), benchmark::Counter::kIsRate);
        })
        ->Unit(benchmark::kSecond)
        ->UseRealTime()
        ->Iterations(1);
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runFolderBenchmarks(
        argc, argv, [] { bench::registerPerEngine(registerFor); },
        [] {
            folders().clear();
            integratedFolders().clear();
        });
}
