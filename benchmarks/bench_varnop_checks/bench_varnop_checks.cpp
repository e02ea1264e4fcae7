// The transfer program's checks on a large independent folder: the account
// grid (every account column read, each account looked up once in the
// accounting) against its floor (the reads alone), and the verification.
// Not done yet: the folder lists of a server holding 30 folders.
#include "benchmarks/support/AssetFolder.h"
#include "benchmarks/support/BenchFolder.h"
#include "platform/core/LogSink.h"
#include "platform/db/Query.h"
#include "transfer/TrfBaseDM.h"

#include <benchmark/benchmark.h>

using namespace rz;

namespace {

constexpr int AssetCount = 50000;
constexpr int DistinctAccounts = 2000;

bench::BenchFolders &sources()
{
    static bench::BenchFolders all(
        [](Connection &c) {
            bench::layAssetFolder(c, AssetCount, 1, 1, 2024);
            // Accounts the accounting does not know, 2,000 of them.
            Query::run(c,
                       QStringLiteral("UPDATE IM_Biens SET CompteAmortissement = ? || CAST(Id_Bien % ? AS "
                                      "VARCHAR(10))"),
                       {QStringLiteral("28199"), DistinctAccounts});
        },
        AssetCount);
    return all;
}

bench::BenchFolders &targets()
{
    static bench::BenchFolders all([](Connection &) {}, 0, QStringLiteral(RIZA_ACCOUNTING_DIR));
    return all;
}

/// The module connected to the bench's source and target.
struct Module
{
    TTrfBase_DM dm;
    explicit Module(Engine engine)
    {
        const Connection &source = sources().of(engine).global->SQLConnection();
        const Connection &target = targets().of(engine).global->SQLConnection();
        dm.ConnectSource(source, source.databaseName());
        dm.ConnectTarget(target, target.databaseName());
    }
};

void registerFor(Engine engine, const char *label)
{
    const std::string prefix = label;
    benchmark::RegisterBenchmark((prefix + "/account_grid").c_str(), [engine](benchmark::State &state) {
        Module m(engine);
        for (auto _ : state)
            m.dm.BuildEquiComptes();
        state.counters["rows"] = m.dm.jvmEquiComptes.recordCount();
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((prefix + "/account_grid_floor").c_str(), [engine](benchmark::State &state) {
        Module m(engine);
        const char *columns[][2] = {{"IM_ParamsComptes", "TVADeductible"},
                                    {"IM_ParamsComptes", "TVACollectée"},
                                    {"IM_ParamsComptes", "AmortDérog"},
                                    {"IM_ParamsComptes", "DotDérog"},
                                    {"IM_ParamsComptes", "ReprDotDérog"},
                                    {"IM_ParamsComptes", "DotExcept"},
                                    {"IM_ParamsComptes", "RepDotExcept"},
                                    {"IM_ParamsComptes", "EcartRevalorisation"},
                                    {"IM_ParamsComptes", "DotProvision"},
                                    {"IM_ParamsComptes", "ReprDotProvision"},
                                    {"IM_ParamsComptes", "VCEAC"},
                                    {"IM_ParamsComptes", "ProdCessElAct"},
                                    {"IM_ParamsComptes", "EcartEclatement"},
                                    {"IM_Profils", "CompteRiza"},
                                    {"IM_Profils", "CompteAmortissement"},
                                    {"IM_Profils", "CompteDotation"},
                                    {"IM_Profils", "CompteAchat"},
                                    {"IM_Profils", "CompteProvision"},
                                    {"IM_Biens", "CompteRiza"},
                                    {"IM_Biens", "CompteAmortissement"},
                                    {"IM_Biens", "CompteDotation"},
                                    {"IM_Biens", "CompteAchat"},
                                    {"IM_Biens", "CompteProvision"},
                                    {"IM_Biens", "CompteCession"},
                                    {"IM_Ecritures", "Compte"}};
        for (auto _ : state) {
            int rows = 0;
            for (const auto &column : columns) {
                Query q(m.dm.SQLCxSource(), QStringLiteral("SELECT DISTINCT %1 AS Compte FROM %2")
                                                .arg(QString::fromUtf8(column[1]), QString::fromUtf8(column[0])));
                q.exec();
                while (q.next())
                    ++rows;
            }
            benchmark::DoNotOptimize(rows);
        }
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((prefix + "/verification").c_str(), [engine](benchmark::State &state) {
        Module m(engine);
        m.dm.BuildEquiJournaux();
        m.dm.BuildEquiComptes();
        for (auto _ : state) {
            LogLines log;
            benchmark::DoNotOptimize(m.dm.CheckEquivalences(&log));
        }
    })->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runFolderBenchmarks(
        argc, argv, [] { bench::registerPerEngine(registerFor); },
        [] {
            sources().clear();
            targets().clear();
        });
}
