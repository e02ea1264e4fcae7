// The asset module over a large folder: 50,000 assets, each with 10
// annuities, 4 entries, a revaluation and a provision, written into the
// folder's own tables, on SQLite and (when RIZA_TEST_PG_HOST names a server)
// PostgreSQL.
//   open:   a card's module opening its reference tables, the navigation
//           list of every asset and the first asset;
//   select: SelectRizaById on 1,000 assets drawn at random, each loaded with
//           all its details.
// Goals on SQLite: the opening under 1 s, one asset under 5 ms.
#include "assets/module/VazorDM.h"
#include "benchmarks/support/AssetFolder.h"
#include "benchmarks/support/BenchFolder.h"
#include "platform/core/Exception.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "shell/GlobalDM.h"

#include <benchmark/benchmark.h>

#include <map>
#include <random>

using namespace rz;

namespace {

constexpr int AssetCount = 50000;
constexpr int AnnuitiesPerAsset = 10;
constexpr int EntriesPerAsset = 4;
constexpr int SelectCount = 1000;

class CardOwner : public AssetModuleOwner
{
public:
    AssetOwnerKind ownerKind() const override { return AssetOwnerKind::Card; }
};

using Folder = bench::BenchFolder;

/// The folder's rows, written through its tables in one transaction.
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

Folder &folder(Engine engine)
{
    return folders().of(engine);
}

void registerFor(Engine engine, const char *label)
{
    const std::string prefix = label;
    benchmark::RegisterBenchmark(
        (prefix + "/open_with_browse_list").c_str(),
        [engine](benchmark::State &state) {
            TGlobalDataModule &global = *folder(engine).global;
            CardOwner card;
            std::unique_ptr<TVazor_DM> module;
            for (auto _ : state) {
                state.PauseTiming(); // the release of the previous module is not part of an opening
                module.reset();
                state.ResumeTiming();
                module = std::make_unique<TVazor_DM>(global, &card);
                module->OpenDataSets(false);
                if (module->cldsRizaBrowse.recordCount() != AssetCount)
                    throw Exception(QStringLiteral("%1 biens dans la liste").arg(module->cldsRizaBrowse.recordCount()));
            }
        })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);

    benchmark::RegisterBenchmark((prefix + "/select_by_id").c_str(),
                                 [engine](benchmark::State &state) {
                                     TGlobalDataModule &global = *folder(engine).global;
                                     CardOwner card;
                                     TVazor_DM module(global, &card);
                                     module.OpenDataSets(false);
                                     std::mt19937 random(42);
                                     std::uniform_int_distribution<int> ids(1, AssetCount);
                                     for (auto _ : state) {
                                         const int id = ids(random);
                                         module.SelectRizaById(id);
                                         if (module.cldsMain.fieldByName(QStringLiteral("Id_Bien")).asInteger() != id ||
                                             module.cldsAnnuite.recordCount() != AnnuitiesPerAsset ||
                                             module.cldsEcr.recordCount() != EntriesPerAsset)
                                             throw Exception(QStringLiteral("Bien %1 mal chargé").arg(id));
                                     }
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(SelectCount);
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runFolderBenchmarks(
        argc, argv, [] { bench::registerPerEngine(registerFor); }, [] { folders().clear(); });
}
