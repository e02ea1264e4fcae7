// The financial years over a large folder: 50,000 assets, each with 10
// annuities (as bench_assets lays them), over the years 2015 to 2033 (2015
// to 2019 closed), on SQLite and (when RIZA_TEST_PG_HOST names a server)
// PostgreSQL.
//   close:  the years window closed with nothing changed (the save, the
//           chain of years, the annuities' dates against their years);
//   delete: the last year deleted, its annuities detached;
//   create: that year typed again and saved, its annuities attached again.
// Goals: the close under 200 ms, the others under 1 s.
#include "accounting/references/ExercicesDM.h"
#include "benchmarks/support/AssetFolder.h"
#include "benchmarks/support/BenchFolder.h"
#include "platform/core/Exception.h"
#include "platform/core/MessageBox.h"
#include "platform/data/DataSet.h"
#include "platform/db/Query.h"
#include "shell/GlobalDM.h"

#include <benchmark/benchmark.h>

using namespace rz;

namespace {

constexpr int AssetCount = 50000;
constexpr int AnnuitiesPerAsset = 10;
constexpr int EntriesPerAsset = 4;
constexpr int LastYear = 2033;

/// The folder's rows, as bench_assets lays them: the last assets' annuities
/// run to the last year.
void fillFolder(Connection &c)
{
    bench::layAssetFolder(c, AssetCount, AnnuitiesPerAsset, EntriesPerAsset, LastYear);
}

bench::BenchFolders &folders()
{
    static bench::BenchFolders all(fillFolder, AssetCount);
    return all;
}

bool locateLastYear(DataSet &years)
{
    years.last();
    return years.fieldByName(QStringLiteral("Fin")).asDateTime() == DateTime::encodeDate(LastYear, 12, 31);
}

void deleteLastYear(TExercices_DM &years)
{
    if (!locateLastYear(years.cldsMain()))
        throw Exception(QStringLiteral("Le dernier exercice est introuvable"));
    years.cldsMain().deleteRecord();
    if (locateLastYear(years.cldsMain()))
        throw Exception(QStringLiteral("Le dernier exercice n'a pas été supprimé"));
}

void createLastYear(TExercices_DM &years)
{
    DataSet &ds = years.cldsMain();
    ds.append();
    ds.fieldByName(QStringLiteral("Début")).setAsDateTime(DateTime::encodeDate(LastYear, 1, 1));
    ds.fieldByName(QStringLiteral("Fin")).setAsDateTime(DateTime::encodeDate(LastYear, 12, 31));
    if (!years.ApplyUpdates())
        throw Exception(QStringLiteral("Le dernier exercice n'a pas été créé"));
    years.CheckAnnuiteIdEx();
}

/// Annuities of the last year that have no year.
int detached(TGlobalDataModule &global)
{
    return global.RecordsCount(QStringLiteral("IM_Annuités"), QStringLiteral("Id_Exercice IS NULL"));
}

void registerFor(Engine engine, const char *label)
{
    const std::string prefix = label;
    benchmark::RegisterBenchmark((prefix + "/close_unchanged").c_str(),
                                 [engine](benchmark::State &state) {
                                     TGlobalDataModule &global = *folders().of(engine).global;
                                     ScriptedMessageBoxes boxes;
                                     TExercices_DM years(global);
                                     for (auto _ : state) {
                                         if (!years.ApplyUpdates() || !years.CheckIfExercicesJoined())
                                             throw Exception(QStringLiteral("Les exercices ne se suivent pas"));
                                         years.CheckAnnuiteIdEx();
                                         years.CheckExercBoundModified();
                                     }
                                     if (!boxes.shown().isEmpty())
                                         throw Exception(boxes.shown().first().text);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);

    benchmark::RegisterBenchmark((prefix + "/delete_last_year").c_str(),
                                 [engine](benchmark::State &state) {
                                     TGlobalDataModule &global = *folders().of(engine).global;
                                     ScriptedMessageBoxes boxes;
                                     TExercices_DM years(global);
                                     for (auto _ : state) {
                                         deleteLastYear(years);
                                         state.PauseTiming();
                                         if (detached(global) == 0)
                                             throw Exception(QStringLiteral("Aucune annuité détachée"));
                                         createLastYear(years);
                                         state.ResumeTiming();
                                     }
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);

    benchmark::RegisterBenchmark((prefix + "/create_last_year_again").c_str(),
                                 [engine](benchmark::State &state) {
                                     TGlobalDataModule &global = *folders().of(engine).global;
                                     ScriptedMessageBoxes boxes;
                                     TExercices_DM years(global);
                                     for (auto _ : state) {
                                         state.PauseTiming();
                                         deleteLastYear(years);
                                         state.ResumeTiming();
                                         createLastYear(years);
                                         state.PauseTiming();
                                         if (detached(global) != 0)
                                             throw Exception(QStringLiteral("Des annuités restent sans exercice"));
                                         state.ResumeTiming();
                                     }
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runFolderBenchmarks(
        argc, argv, [] { bench::registerPerEngine(registerFor); }, [] { folders().clear(); });
}
