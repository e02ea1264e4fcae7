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
#include "benchmarks/support/AssetDetailRows.h"
#include "benchmarks/support/BenchFolder.h"
#include "platform/core/Exception.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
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
// Above the keys of the rules every new folder is given.
constexpr int BenchRule = 9001;

class CardOwner : public AssetModuleOwner
{
public:
    AssetOwnerKind ownerKind() const override { return AssetOwnerKind::Card; }
};

using Folder = bench::BenchFolder;

using bench::BulkInsert;
using bench::day;
using bench::money;

/// The folder's rows, written through its tables in one transaction.
void fillFolder(Connection &c)
{
    Transaction transaction(c);
    for (int year = 2015; year <= 2034; ++year)
        Query::run(c, QStringLiteral("INSERT INTO IM_Exercices (Id_Exercice, Début, Fin, Clos) VALUES (?, ?, ?, ?)"),
                   {year, day(year, 1, 1), day(year, 12, 31), year < 2020 ? 1 : 0});
    Query::run(c,
               QStringLiteral("INSERT INTO IM_RèglesCalcul (Id_RègleCalcul, Libellé, Id_Type, Id_DateRef) "
                              "VALUES (?, 'Linéaire', 501, 601)"),
               {BenchRule});

    std::mt19937 random(20240611);
    BulkInsert assets(c, QStringLiteral("IM_Biens"),
                      {QStringLiteral("Id_Bien"), QStringLiteral("Code"), QStringLiteral("Intitulé"),
                       QStringLiteral("Id_TypeRiza"), QStringLiteral("Id_Nature"), QStringLiteral("DateAcquisition"),
                       QStringLiteral("DateMiseEnService"), QStringLiteral("Id_TypeAnnée"), QStringLiteral("ValeurHT"),
                       QStringLiteral("MontantTVA"), QStringLiteral("DuréeVieComptable"),
                       QStringLiteral("Id_RègleCalculComptable"), QStringLiteral("CompteRiza")});
    bench::AssetDetailRows details(c, AnnuitiesPerAsset, EntriesPerAsset);
    for (int id = 1; id <= AssetCount; ++id) {
        const int year = 2015 + int(random() % 10);
        const qint64 value = 100000 + qint64(random() % 10000000); // cents
        assets.add({id, QStringLiteral("IMMO-%1").arg(id, 6, 10, QLatin1Char('0')),
                    QStringLiteral("Immobilisation %1").arg(id), 1001, 101 + int(random() % 4), day(year, 1, 1),
                    day(year, 1, 1), 201, money(value), money(value / 5), AnnuitiesPerAsset * 12, BenchRule,
                    QStringLiteral("2183")});
        details.add(id, year, value);
    }
    assets.flush();
    details.flush();
    transaction.commit();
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
