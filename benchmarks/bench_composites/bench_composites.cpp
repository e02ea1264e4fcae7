// A composite of 200 split components, each with 10 annuities, 4 entries, a
// revaluation and a provision, on SQLite and (when RIZA_TEST_PG_HOST names a
// server) PostgreSQL.
//   load_family: the composite's family loaded into the asset module;
//   share_and_save: the composite's value changed and saved: the value
//           shared over its 200 components, their plans and entries rebuilt,
//           the composite's plans aggregated, all in one transaction.
// Goals on SQLite: the load under 300 ms, the save under 2 s.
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

// Every component gets the same value in cents, so the composite's value is 200 × 1,000,000 =
// 200,000,000 cents.
constexpr int ComponentCount = 200;
constexpr int AnnuitiesPerAsset = 10;
constexpr int EntriesPerAsset = 4;
constexpr int CompositeId = 1;
constexpr qint64 ComponentValue = 1000000; // cents

using bench::BulkInsert;
using bench::day;
using bench::money;

// Lays the whole folder in one transaction: the bench years, the calculation rule, then the
// composite and its components with their detail rows. A failure before the commit leaves none of
// it.
void fillFolder(Connection &c)
{
    Transaction transaction(c);
    bench::layBenchYears(c, 2034);
    // Both the accounting and the fiscal rule columns of every asset below refer to this rule by
    // its id, 9001.
    Query::run(c, QStringLiteral("INSERT INTO IM_RèglesCalcul (Id_RègleCalcul, Libellé, Id_Type, Id_DateRef) "
                                 "VALUES (9001, 'Linéaire', 501, 601)"));
    QStringList columns;
    for (const char *name : {"Id_Bien",
                             "Code",
                             "Intitulé",
                             "Id_TypeRiza",
                             "Id_Parent",
                             "Id_Nature",
                             "DateAcquisition",
                             "DateMiseEnService",
                             "Id_TypeAnnée",
                             "ValeurHT",
                             "MontantTVA",
                             "BaseComptable",
                             "BaseFiscale",
                             "DuréeVieComptable",
                             "DuréeVieFiscale",
                             "Id_RègleCalculComptable",
                             "Id_RègleCalculFiscale",
                             "CompteRiza",
                             "GénérerDotation",
                             "CompteAmortissement",
                             "CompteDotation"})
        columns << QString::fromUtf8(name);
    // Rows are buffered and written only by flush(); the values given to add() must follow this
    // column order.
    BulkInsert assets(c, QStringLiteral("IM_Biens"), columns);
    bench::AssetDetailRows details(c, AnnuitiesPerAsset, EntriesPerAsset);
    // Writes one IM_Biens row. For example, id 2 gets code CPS-0002 and label Composant 2. Its tax
    // is a fifth of its value, and both lives are 10 × 12 = 120.
    const auto add = [&](int id, int type, const QVariant &parent, qint64 value) {
        assets.add({id,
                    QStringLiteral("CPS-%1").arg(id, 4, 10, QLatin1Char('0')),
                    QStringLiteral("Composant %1").arg(id),
                    type,
                    parent,
                    102,
                    day(2022, 1, 1),
                    day(2022, 1, 1),
                    201,
                    money(value),
                    money(value / 5),
                    money(value),
                    money(value),
                    AnnuitiesPerAsset * 12,
                    AnnuitiesPerAsset * 12,
                    9001,
                    9001,
                    QStringLiteral("2183"),
                    1,
                    QStringLiteral("28183"),
                    QStringLiteral("68112")});
    };
    // The composite has no parent (a null QVariant) and carries the sum of its components. Only
    // the components, ids 2 to 201, get detail rows.
    add(CompositeId, 1002, QVariant(), ComponentValue * ComponentCount);
    for (int i = 0; i < ComponentCount; ++i) {
        add(CompositeId + 1 + i, 1004, CompositeId, ComponentValue);
        details.add(CompositeId + 1 + i, 2022, ComponentValue);
    }
    // Both buffers are flushed before the stored procedure runs, so it sees every row, all still
    // inside the uncommitted transaction.
    assets.flush();
    details.flush();
    StoredProc(c, QStringLiteral("IM_spCheckIDs")).execProc();
    transaction.commit();
}

bench::BenchFolders &folders()
{
    // Built on first call and shared by every benchmark of the run. ComponentCount + 1 matches the
    // 201 IM_Biens rows fillFolder writes.
    static bench::BenchFolders all(fillFolder, ComponentCount + 1);
    return all;
}

void registerFor(Engine engine, const char *label)
{
    const std::string prefix = label;
    benchmark::RegisterBenchmark((prefix + "/load_family").c_str(),
                                 [engine](benchmark::State &state) {
                                     // The module is built and its data sets opened once, outside
                                     // the timed loop, so each iteration times only the load of
                                     // the family.
                                     TVazor_DM module(*folders().of(engine).global);
                                     module.OpenDataSets(true);
                                     for (auto _ : state)
                                         if (!module.LoadCldsMain(CompositeId, 0))
                                             throw Exception(QStringLiteral("Composé absent"));
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(10);

    benchmark::RegisterBenchmark(
        (prefix + "/share_and_save").c_str(),
        [engine](benchmark::State &state) {
            TVazor_DM module(*folders().of(engine).global);
            module.OpenDataSets(true);
            // Counts the saves so the value alternates. With n = 1 it is (200,000,000 + 100,000) ×
            // 100 ticks, with n = 2 it is 200,000,000 × 100. Every save therefore changes the
            // value and has something to share over the components.
            int n = 0;
            for (auto _ : state) {
                // The family is loaded again on each iteration, so the load is part of every timed
                // save.
                if (!module.LoadCldsMain(CompositeId, 0))
                    throw Exception(QStringLiteral("Composé absent"));
                module.cldsMain.edit();
                const Currency value =
                    Currency::fromTicks((ComponentValue * ComponentCount + (++n % 2) * 100000) * 100);
                // The value and both bases are set together, each to the same amount.
                for (const char *column : {"ValeurHT", "BaseComptable", "BaseFiscale"})
                    module.cldsMain.fieldByName(QString::fromUtf8(column)).setAsCurrency(value);
                module.cldsMain.post();
                // ApplyPost fills this list when it refuses the save; only the first error's
                // description goes into the exception.
                TZEPHDBXErrors errors;
                if (!module.ApplyPost(&errors))
                    throw Exception(QStringLiteral("Enregistrement refusé : ") + errors.getError(0)->LongDescript());
            }
        })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
}

} // namespace

int main(int argc, char **argv)
{
    // The first callback registers the benchmarks for each engine; the second drops every engine's
    // folder.
    return bench::runFolderBenchmarks(
        argc, argv, [] { bench::registerPerEngine(registerFor); }, [] { folders().clear(); });
}
