// A simple asset bought between 2015 and 2024 (the years before 2020 closed)
// with 10 annuities, 4 entries, 3 revaluations, 2 provisions and an analytic
// distribution over 3 sections, split into 50 components, on SQLite and (when
// RIZA_TEST_PG_HOST names a server) PostgreSQL. Each iteration takes an
// asset of its own.
//   split_applied/{shared,retrospective}: the split confirmed (codes and
//           totals checked, the family made, the plans shared or computed
//           again, the entries rebuilt), nothing saved;
//   split_saved/{shared,retrospective}: the split family saved in one
//           transaction.
// Goals on SQLite: the split applied under 1 s, the save under 2 s.
#include "assets/module/VazorDM.h"
#include "benchmarks/support/AssetFolder.h"
#include "benchmarks/support/BenchFolder.h"
#include "platform/core/Exception.h"
#include "platform/db/Connection.h"
#include "platform/db/Procedures.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "shell/GlobalDM.h"

#include <benchmark/benchmark.h>

#include <map>
#include <utility>
#include <vector>

using namespace rz;

namespace {

constexpr int ComponentCount = 50;
constexpr int AnnuitiesPerAsset = 10;
constexpr int EntriesPerAsset = 4;
constexpr int Iterations = 3;
// One asset per iteration of each of the four benchmarks.
constexpr int AssetCount = 4 * Iterations;

using bench::BulkInsert;
using bench::day;
using bench::money;

void fillFolder(Connection &c)
{
    bench::layAssetFolder(c, AssetCount, AnnuitiesPerAsset, EntriesPerAsset, 2034);
    Transaction transaction(c);
    // Both plans computed, their depreciation booked.
    Query::run(c, QString::fromUtf8("UPDATE IM_Biens SET BaseComptable = ValeurHT, BaseFiscale = ValeurHT, "
                                    "ValeurRésiduelle = 0, Quantité = 1, DuréeVieFiscale = DuréeVieComptable, "
                                    "Id_RègleCalculFiscale = Id_RègleCalculComptable, GénérerDotation = 1, "
                                    "CompteAmortissement = '28183', CompteDotation = '68112'"));
    std::vector<std::pair<int, int>> acquired; // each asset and the year it was bought
    Query assets(c, QStringLiteral("SELECT Id_Bien, DateAcquisition FROM IM_Biens"));
    assets.exec();
    while (assets.next())
        acquired.emplace_back(int(assets.integer(0)), assets.dateTime(1).year());

    // Beyond the revaluation and the provision each asset's details bring.
    BulkInsert revaluations(c, QStringLiteral("IM_Revalorisations"),
                            {QStringLiteral("Id_Revalorisation"), QStringLiteral("Id_Bien"),
                             QStringLiteral("DateReval"), QStringLiteral("Montant")});
    BulkInsert provisions(c, QStringLiteral("IM_Provisions"),
                          {QStringLiteral("Id_Provision"), QStringLiteral("Id_Bien"), QStringLiteral("DateProvision"),
                           QStringLiteral("Montant")});
    BulkInsert analytic(c, QStringLiteral("IM_AnaParamRepart"),
                        {QStringLiteral("Id_AnaParamRepart"), QStringLiteral("Id_Bien"), QStringLiteral("Historique"),
                         QStringLiteral("DateEffet"), QStringLiteral("Id_Section"), QStringLiteral("AnEPourcent")});
    for (const auto &[id, year] : acquired) {
        for (int r = 0; r < 2; ++r)
            revaluations.add({AssetCount + 2 * id + r, id, day(year + 4 + 2 * r, 9, 30), money(5000000)});
        provisions.add({AssetCount + id, id, day(year + 7, 3, 31), money(2500000)});
        for (int s = 0; s < 3; ++s)
            analytic.add({3 * id + s, id, 0, day(year, 1, 1), s + 1, QStringLiteral("0.3333")});
    }
    for (BulkInsert *bulk : {&revaluations, &provisions, &analytic})
        bulk->flush();
    StoredProc(c, QStringLiteral("IM_spCheckIDs")).execProc();
    transaction.commit();
}

bench::BenchFolders &folders()
{
    static bench::BenchFolders all(fillFolder, AssetCount);
    return all;
}

/// The next asset not yet split on \a engine.
int nextAsset(Engine engine)
{
    static std::map<Engine, int> used;
    const int id = ++used[engine];
    if (id > AssetCount)
        throw Exception(QStringLiteral("Plus d'immobilisation à éclater"));
    return id;
}

/// The split of asset \a id typed in the dialog: 50 components, each but the
/// last given 2 % of the asset, the last what is left.
void typeSplit(TVazor_DM &module, int id, bool retrospective)
{
    if (!module.LoadCldsMain(id, 0))
        throw Exception(QStringLiteral("Immobilisation absente"));
    module.PrepareSplit();
    module.JvMdEclComposite.edit();
    module.JvMdEclComposite.fieldByName(QStringLiteral("CalculRetrospectif")).setAsBoolean(retrospective);
    module.JvMdEclComposite.post();
    DataSet &rows = module.JvMdEclComponents;
    for (int i = 1; i <= ComponentCount; ++i) {
        rows.append();
        rows.fieldByName(QStringLiteral("Code")).setAsString(QStringLiteral("ECL-%1-%2").arg(id).arg(i));
        rows.fieldByName(QString::fromUtf8("Intitulé")).setAsString(QStringLiteral("Composant %1").arg(i));
        if (i < ComponentCount)
            module.MdEclComponentsApplyCoeff(1.0 / ComponentCount);
        rows.post();
    }
}

void save(TVazor_DM &module)
{
    TZEPHDBXErrors errors;
    if (!module.ApplyPost(&errors))
        throw Exception(QStringLiteral("Enregistrement refusé : ") + errors.getError(0)->LongDescript());
}

/// Raises rz::Exception unless asset \a id is stored as the composite of its components.
void checkSaved(Connection &connection, int id)
{
    const qint64 stored =
        Query::scalar(connection,
                      QStringLiteral("SELECT COUNT(*) FROM IM_Biens WHERE Id_Parent = ? AND Id_TypeRiza = 1004"), {id})
            .toLongLong();
    if (stored != ComponentCount)
        throw Exception(QStringLiteral("Éclatement non enregistré : %1 composants").arg(stored));
}

void registerFor(Engine engine, const char *label)
{
    const std::string prefix = label;
    for (const bool retrospective : {false, true}) {
        const std::string kind = retrospective ? "/retrospective" : "/shared";
        benchmark::RegisterBenchmark((prefix + "/split_applied" + kind).c_str(),
                                     [engine, retrospective](benchmark::State &state) {
                                         TVazor_DM module(*folders().of(engine).global);
                                         module.OpenDataSets(true);
                                         for (auto _ : state) {
                                             state.PauseTiming();
                                             typeSplit(module, nextAsset(engine), retrospective);
                                             state.ResumeTiming();
                                             module.SplitComposite();
                                             state.PauseTiming();
                                             module.ApplyCancel(false);
                                             state.ResumeTiming();
                                         }
                                     })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(Iterations);

        benchmark::RegisterBenchmark((prefix + "/split_saved" + kind).c_str(),
                                     [engine, retrospective](benchmark::State &state) {
                                         TVazor_DM module(*folders().of(engine).global);
                                         module.OpenDataSets(true);
                                         for (auto _ : state) {
                                             state.PauseTiming();
                                             const int id = nextAsset(engine);
                                             typeSplit(module, id, retrospective);
                                             module.SplitComposite();
                                             state.ResumeTiming();
                                             save(module);
                                             state.PauseTiming();
                                             checkSaved(folders().of(engine).global->SQLConnection(), id);
                                             state.ResumeTiming();
                                         }
                                     })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(Iterations);
    }
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runFolderBenchmarks(
        argc, argv, [] { bench::registerPerEngine(registerFor); }, [] { folders().clear(); });
}
