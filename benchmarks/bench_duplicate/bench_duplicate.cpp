// Duplicating through the asset module (Clone: one transaction, one call of
// IM_spDuplicateVazor per family member, the module read again), on a folder
// of 1,000 assets each with 10 annuities, 4 entries, a revaluation and a
// provision, on SQLite and (when RIZA_TEST_PG_HOST names a server)
// PostgreSQL.
//   asset_x100:     100 copies of an asset with 10 annuities, 2 revaluations
//                   and its entries;
//   composite_x100: 100 copies of a composite with its 5 components (600
//                   new assets).
// Goal on SQLite: the first under 1 s.
#include "assets/module/VazorDM.h"
#include "benchmarks/support/AssetDetailRows.h"
#include "benchmarks/support/AssetFolder.h"
#include "benchmarks/support/BenchFolder.h"
#include "platform/core/Exception.h"
#include "platform/db/Connection.h"
#include "platform/db/Procedures.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "shell/GlobalDM.h"

#include <benchmark/benchmark.h>

using namespace rz;

namespace {

constexpr int AssetCount = 1000;
constexpr int AnnuitiesPerAsset = 10;
constexpr int EntriesPerAsset = 4;
constexpr int CopyCount = 100;
constexpr int Composite = 5001;
constexpr int ComponentCount = 5;

using Folder = bench::BenchFolder;
using bench::BulkInsert;
using bench::day;
using bench::money;

/// The folder's rows, written through its tables in one transaction: the
/// assets 1 to AssetCount, then the composite and its components.
void fillFolder(Connection &c)
{
    Transaction transaction(c);
    bench::layBenchYears(c, 2034);
    QStringList columns;
    for (const char *name : {"Id_Bien", "Code", "Intitulé", "Id_TypeRiza", "Id_Parent", "Id_Nature", "DateAcquisition",
                             "DateMiseEnService", "ValeurHT", "MontantTVA"})
        columns << QString::fromUtf8(name);
    BulkInsert assets(c, QStringLiteral("IM_Biens"), columns);
    bench::AssetDetailRows details(c, AnnuitiesPerAsset, EntriesPerAsset);
    const auto add = [&](int id, const QString &code, int type, const QVariant &parent) {
        const qint64 value = 100000 + qint64(id) * 100; // cents
        assets.add({id, code, QStringLiteral("Immobilisation %1").arg(id), type, parent, 102, day(2022, 1, 1),
                    day(2022, 1, 1), money(value), money(value / 5)});
        details.add(id, 2022, value);
    };
    for (int id = 1; id <= AssetCount; ++id)
        add(id, QStringLiteral("IMMO-%1").arg(id, 6, 10, QLatin1Char('0')), 1001, QVariant());
    add(Composite, QStringLiteral("COMPOSE"), 1002, QVariant());
    for (int i = 1; i <= ComponentCount; ++i)
        add(Composite + i, QStringLiteral("COMPOSANT-%1").arg(i), 1003, Composite);
    assets.flush();
    details.flush();
    // The asset copied alone has a second revaluation.
    Query::run(c,
               QStringLiteral("INSERT INTO IM_Revalorisations (Id_Revalorisation, Id_Bien, DateReval, Montant) "
                              "VALUES (900001, 1, ?, 500)"),
               {day(2024, 6, 30)});
    // New identifiers follow the rows written here.
    StoredProc(c, QStringLiteral("IM_spCheckIDs")).execProc();
    transaction.commit();
}

// Freed at the end of main(), while the application object still exists.
bench::BenchFolders &folders()
{
    static bench::BenchFolders all(fillFolder, AssetCount);
    return all;
}

/// CopyCount copies of the family of \a id, every member's codes from a
/// mask of their own for run \a run, so that no run clashes with another.
void duplicate(TVazor_DM &module, int id, int parent, int run)
{
    if (!module.LoadCldsMain(id, parent))
        throw Exception(QStringLiteral("Bien %1 absent").arg(id));
    module.InitCloneFrm();
    DataSet &header = module.JvMdDupHeader;
    header.edit();
    header.fieldByName(QStringLiteral("Count")).setAsInteger(CopyCount);
    header.fieldByName(QStringLiteral("FirstNum")).setAsInteger(1);
    header.fieldByName(QStringLiteral("LgCompletion")).setAsInteger(3);
    header.post();
    DataSet &detail = module.JvMdDupDetail;
    for (detail.first(); !detail.eof(); detail.next()) {
        detail.edit();
        detail.fieldByName(QStringLiteral("TargetCode"))
            .setAsString(QStringLiteral("R%1-%2-%N").arg(run).arg(detail.recNo()));
        detail.post();
    }
    const QList<int> created = module.Clone();
    if (created.isEmpty())
        throw Exception(QStringLiteral("Aucune copie"));
}

void registerFor(Engine engine, const char *label)
{
    const std::string prefix = label;
    const struct
    {
        const char *name;
        int id;
        int parent;
        int iterations;
    } cases[] = {{"/asset_x100", 1, 0, 10}, {"/composite_x100", Composite, Composite, 3}};
    for (const auto &c : cases) {
        benchmark::RegisterBenchmark((prefix + c.name).c_str(),
                                     [engine, c](benchmark::State &state) {
                                         TVazor_DM module(*folders().of(engine).global);
                                         module.OpenDataSets(true);
                                         static int run = 0;
                                         for (auto _ : state)
                                             duplicate(module, c.id, c.parent, ++run);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(c.iterations);
    }
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runFolderBenchmarks(
        argc, argv, [] { bench::registerPerEngine(registerFor); }, [] { folders().clear(); });
}
