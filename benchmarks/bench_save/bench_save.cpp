// Saving assets through the asset module, one transaction each, on a folder
// of 10,000 assets (each with 10 annuities, 4 entries, a revaluation and a
// provision), on SQLite and (when RIZA_TEST_PG_HOST names a server) PostgreSQL.
//   create: a new asset with its defaults, typed, its plans and entries
//           rebuilt, and saved (1,000 of them, one after the other);
//   modify: an existing asset loaded, its accounting life changed, its plans
//           and entries rebuilt, and saved (1,000 of them); the new asset's
//           save is its floor.
// Goal for a changed asset: under 3 ms per save on SQLite, 6 ms on PostgreSQL.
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

#include <map>
#include <memory>
#include <random>

using namespace rz;

namespace {

constexpr int AssetCount = 10000;
constexpr int AnnuitiesPerAsset = 10;
constexpr int EntriesPerAsset = 4;
constexpr int SaveCount = 1000;

using Folder = bench::BenchFolder;

using bench::BulkInsert;
using bench::day;
using bench::money;

QStringList names(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *n : list)
        out << QString::fromUtf8(n);
    return out;
}

/// The folder's rows, written through its tables in one transaction.
void fillFolder(Connection &c)
{
    Transaction transaction(c);
    bench::layBenchYears(c, 2034);
    Query::run(c, QStringLiteral("INSERT INTO IM_RèglesCalcul (Id_RègleCalcul, Libellé, Id_Type, Id_DateRef) "
                                 "VALUES (9001, 'Linéaire', 501, 601)"));

    std::mt19937 random(20240611);
    BulkInsert assets(c, QStringLiteral("IM_Biens"),
                      names({"Id_Bien",
                             "Code",
                             "Intitulé",
                             "Id_TypeRiza",
                             "Id_Nature",
                             "DateAcquisition",
                             "DateMiseEnService",
                             "Id_TypeAnnée",
                             "ValeurHT",
                             "MontantTVA",
                             "DuréeVieComptable",
                             "DuréeVieFiscale",
                             "Id_RègleCalculComptable",
                             "Id_RègleCalculFiscale",
                             "CompteRiza",
                             "GénérerAchat",
                             "GénérerDotation",
                             "CompteAchat",
                             "CompteAmortissement",
                             "CompteDotation"}));
    bench::AssetDetailRows details(c, AnnuitiesPerAsset, EntriesPerAsset);
    for (int id = 1; id <= AssetCount; ++id) {
        const int year = 2020 + int(random() % 5);
        const qint64 value = 100000 + qint64(random() % 10000000); // cents
        assets.add({id,
                    QStringLiteral("IMMO-%1").arg(id, 6, 10, QLatin1Char('0')),
                    QStringLiteral("Immobilisation %1").arg(id),
                    1001,
                    101 + int(random() % 4),
                    day(year, 1, 1),
                    day(year, 1, 1),
                    201,
                    money(value),
                    money(value / 5),
                    AnnuitiesPerAsset * 12,
                    AnnuitiesPerAsset * 12,
                    9001,
                    9001,
                    QStringLiteral("2183"),
                    1,
                    1,
                    QStringLiteral("404"),
                    QStringLiteral("28183"),
                    QStringLiteral("68112")});
        details.add(id, year, value);
    }
    assets.flush();
    details.flush();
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

Folder &folder(Engine engine)
{
    return folders().of(engine);
}

/// Both plans and every entry type of the current asset to rebuild at the
/// save, whatever the field handlers already asked for.
void flagRebuild(TVazor_DM &module)
{
    module.SetPlanBuildNeeded(TDotTypes{dtComptable, dtFiscale}, true, DateTime());
    module.SetAllEcrBuildNeeded(true);
}

void save(TVazor_DM &module)
{
    TZEPHDBXErrors errors;
    if (!module.ApplyPost(&errors))
        throw Exception(QStringLiteral("Enregistrement refusé : ") + errors.getError(0)->LongDescript());
}

Field &field(TVazor_DM &module, const char *name)
{
    return module.cldsMain.fieldByName(QString::fromUtf8(name));
}

void registerFor(Engine engine, const char *label)
{
    const std::string prefix = label;
    // The folder outlives a run: the codes of a repetition follow those of
    // the runs before it, so that each asset's code stays unique.
    auto created = std::make_shared<int>(0);
    benchmark::RegisterBenchmark(
        (prefix + "/create_and_save").c_str(),
        [engine, created](benchmark::State &state) {
            TVazor_DM module(*folder(engine).global);
            module.OpenDataSets(true);
            int &n = *created;
            for (auto _ : state) {
                ++n;
                module.NewRiza();
                field(module, "Code").setAsString(QStringLiteral("NEUF-%1").arg(n, 6, 10, QLatin1Char('0')));
                field(module, "Intitulé").setAsString(QStringLiteral("Nouvelle immobilisation %1").arg(n));
                field(module, "ValeurHT").setAsCurrency(Currency::fromTicks((100000 + n) * 100));
                field(module, "MontantTVA").setAsCurrency(Currency::fromTicks((20000 + n) * 100));
                field(module, "DateAcquisition").setAsDateTime(DateTime::encodeDate(2023, 1 + n % 12, 1));
                field(module, "DateMiseEnService").setAsDateTime(DateTime::encodeDate(2023, 1 + n % 12, 1));
                field(module, "DuréeVieComptable").setAsInteger(60);
                field(module, "DuréeVieFiscale").setAsInteger(60);
                field(module, "CompteRiza").setAsString(QStringLiteral("2183"));
                field(module, "CompteAchat").setAsString(QStringLiteral("404"));
                field(module, "CompteAmortissement").setAsString(QStringLiteral("28183"));
                field(module, "CompteDotation").setAsString(QStringLiteral("68112"));
                field(module, "GénérerAchat").setAsInteger(1);
                field(module, "GénérerDotation").setAsInteger(1);
                module.cldsMain.post();
                flagRebuild(module);
                save(module);
            }
        })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(SaveCount);

    benchmark::RegisterBenchmark((prefix + "/modify_life_and_save").c_str(),
                                 [engine](benchmark::State &state) {
                                     TVazor_DM module(*folder(engine).global);
                                     module.OpenDataSets(true);
                                     std::mt19937 random(42);
                                     std::uniform_int_distribution<int> ids(1, AssetCount);
                                     for (auto _ : state) {
                                         const int id = ids(random);
                                         if (!module.LoadCldsMain(id, 0))
                                             throw Exception(QStringLiteral("Bien %1 absent").arg(id));
                                         module.cldsMain.edit();
                                         Field &life = field(module, "DuréeVieComptable");
                                         life.setAsInteger(life.asInteger() == 120 ? 96 : 120);
                                         module.cldsMain.post();
                                         flagRebuild(module);
                                         save(module);
                                     }
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(SaveCount);
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runFolderBenchmarks(
        argc, argv, [] { bench::registerPerEngine(registerFor); }, [] { folders().clear(); });
}
