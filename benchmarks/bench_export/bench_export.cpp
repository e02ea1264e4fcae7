// The export of entries, on SQLite and (when RIZA_TEST_PG_HOST names a
// server) PostgreSQL, over a folder of 100,000 entries on three journals:
//   export: the whole run (selection, formatting of ten columns, one of them
//           calculated and two through equivalences, writing, reading back,
//           the log table, the marking); goal: under 5 s on SQLite;
//   floor:  the same selection read through the database layer, nothing
//           formatted.
#include "accounting/export/ExportEcrDM.h"
#include "benchmarks/support/AssetFolder.h"
#include "benchmarks/support/BenchFolder.h"
#include "framework/BatchRun.h"
#include "platform/core/Exception.h"
#include "platform/db/Query.h"
#include "shell/GlobalDM.h"

#include <benchmark/benchmark.h>

#include <QtCore/QTemporaryDir>

using namespace rz;

namespace {

constexpr int AssetCount = 10000;
constexpr int EntriesPerAsset = 10;
constexpr int EntryCount = AssetCount * EntriesPerAsset;

bench::BenchFolders &folders()
{
    static bench::BenchFolders all(
        [](Connection &c) {
            bench::layAssetFolder(c, AssetCount, 1, EntriesPerAsset, 2034);
            // Three journals, every entry still to transfer.
            Query::run(c, QStringLiteral("UPDATE IM_Ecritures SET Id_Journal = 1 + Id_Ecriture % 3, ATransferer = 1, "
                                         "Annulée = 0"));
        },
        AssetCount);
    return all;
}

QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

std::unique_ptr<TExportEcr_DM> module(TGlobalDataModule &global)
{
    auto dm = std::make_unique<TExportEcr_DM>(global);
    TExportEcr_DM::Selection s;
    s.journals = {1, 2, 3};
    s.dateDeb = DateTime::encodeDate(2000, 1, 1);
    s.dateFin = DateTime::encodeDate(2100, 12, 31);
    s.transfered = TExportEcr_DM::TransferState::All; // every run exports them all again
    dm->SetSelection(s);
    dm->SetMatchedCol(QStringLiteral("CodeJournal"), {QStringLiteral("ACH"), QStringLiteral("<Autres valeurs>")},
                      {QStringLiteral("HA"), QStringLiteral("OD")});
    dm->SetMatchedCol(QStringLiteral("Compte"), {QStringLiteral("2183")}, {QStringLiteral("218300")});
    for (const char *name : {"DateEffet", "Libellé", "Débit", "Crédit", "Type", "IntituléJournal", "CodeBien"})
        dm->SetMatchedCol(QString::fromUtf8(name), {}, {});
    dm->SetMatchedCalcCol(QStringLiteral("Référence"), {QStringLiteral("CodeJournal + '-' + Compte")});
    return dm;
}

void registerFor(Engine engine, const char *label)
{
    const std::string prefix = label;
    benchmark::RegisterBenchmark((prefix + "/export_100000_entries").c_str(),
                                 [engine](benchmark::State &state) {
                                     TGlobalDataModule &global = *folders().of(engine).global;
                                     const QString path = scratch().filePath(QStringLiteral("export.txt"));
                                     for (auto _ : state) {
                                         state.PauseTiming();
                                         auto dm = module(global);
                                         TExportEcr_DM::FileFormat format;
                                         format.quote = u'"';
                                         format.decSep = u',';
                                         LogLines log;
                                         BatchRun run(log);
                                         state.ResumeTiming();
                                         dm->Export(path, run, format);
                                         if (!dm->exportDone() || dm->exportedCount() != EntryCount)
                                             throw Exception(QStringLiteral("Export incomplet : ") +
                                                             log.text().right(2000));
                                     }
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);

    benchmark::RegisterBenchmark((prefix + "/floor_read_selection").c_str(),
                                 [engine](benchmark::State &state) {
                                     TGlobalDataModule &global = *folders().of(engine).global;
                                     for (auto _ : state) {
                                         state.PauseTiming();
                                         auto dm = module(global);
                                         state.ResumeTiming();
                                         dm->LoadEcrTable();
                                         if (dm->SQLEcrToExp().rows.size() != EntryCount)
                                             throw Exception(QStringLiteral("Sélection incomplète"));
                                     }
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runFolderBenchmarks(
        argc, argv, [] { bench::registerPerEngine(registerFor); }, [] { folders().clear(); });
}
