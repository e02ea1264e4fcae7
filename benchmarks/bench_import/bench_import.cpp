// The import of assets, on SQLite and (when RIZA_TEST_PG_HOST names a
// server) PostgreSQL, over a folder of 10,000 assets:
//   read:   a file of 100,000 lines of 30 columns in Windows-1252 read into
//           the file table (goal: under 1 s);
//   import: 10,000 new assets from a file with three grouping columns
//           through equivalences, a nature, two rules, dates and amounts,
//           each saved through the asset module with its plans and entries.
// The floor of the import is bench_save's create_and_save (a new asset
// typed and saved through the module): the import should add under 1 ms
// per row to it.
#include "assets/batch/ImportBiensDM.h"
#include "benchmarks/support/AssetFolder.h"
#include "benchmarks/support/BenchFolder.h"
#include "framework/BatchRun.h"
#include "platform/core/Exception.h"
#include "platform/core/Windows1252.h"
#include "platform/db/Procedures.h"
#include "shell/GlobalDM.h"

#include <benchmark/benchmark.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <memory>

using namespace rz;

namespace {

constexpr int AssetCount = 10000;
constexpr int ReadLines = 100000;
constexpr int ReadColumns = 30;
constexpr int ImportRows = 10000;

bench::BenchFolders &folders()
{
    static bench::BenchFolders all(
        [](Connection &c) {
            bench::layAssetFolder(c, AssetCount, 10, 4, 2034);
            StoredProc(c, QStringLiteral("IM_spCheckIDs")).execProc();
        },
        AssetCount);
    return all;
}

QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

void writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Fichier non écrit : ") + path);
    file.write(toWindows1252(text));
}

/// 100,000 lines of 30 columns, a header first.
const QString &readFile()
{
    static const QString path = [] {
        QString text;
        for (int c = 1; c <= ReadColumns; ++c)
            text += QStringLiteral("Colonne %1").arg(c) + (c < ReadColumns ? u';' : u'\r');
        text += u'\n';
        for (int line = 1; line <= ReadLines; ++line) {
            for (int c = 1; c <= ReadColumns; ++c)
                text += QStringLiteral("Valeur é %1-%2").arg(line).arg(c) + (c < ReadColumns ? u';' : u'\r');
            text += u'\n';
        }
        const QString name = scratch().filePath(QStringLiteral("lecture.txt"));
        writeFile(name, text);
        return name;
    }();
    return path;
}

/// 10,000 new assets whose codes start with \a prefix.
QString importFile(const QString &prefix)
{
    QString text = QStringLiteral("Code;Intitulé;Nature;Date;Valeur;Site;Service;Famille;Durée\r\n");
    const char *const natures[] = {"Immobilisation incorporelle", "Immobilisation corporelle",
                                   "Immobilisation financière"};
    for (int row = 1; row <= ImportRows; ++row)
        text += QStringLiteral("%1-%2;Bien importé %2;%3;01/%4/2024;%5,%6;S%7;SV%8;F%9;60\r\n")
                    .arg(prefix)
                    .arg(row, 6, 10, QLatin1Char('0'))
                    .arg(QString::fromUtf8(natures[row % 3]))
                    .arg(1 + row % 12, 2, 10, QLatin1Char('0'))
                    .arg(1000 + row)
                    .arg(row % 100, 2, 10, QLatin1Char('0'))
                    .arg(row % 5)
                    .arg(row % 7)
                    .arg(row % 11);
    const QString name = scratch().filePath(prefix + QStringLiteral(".txt"));
    writeFile(name, text);
    return name;
}

void registerFor(Engine engine, const char *label)
{
    const std::string prefix = label;
    benchmark::RegisterBenchmark((prefix + "/read_100000_lines").c_str(),
                                 [engine](benchmark::State &state) {
                                     TImportBiens_DM dm(*folders().of(engine).global);
                                     const QString &path = readFile();
                                     for (auto _ : state) {
                                         dm.LoadImportFile(path, u';', true, QChar());
                                         if (dm.JvmImportFile()->rowCount() != ReadLines)
                                             throw Exception(QStringLiteral("Lecture incomplète"));
                                     }
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);

    auto runs = std::make_shared<int>(0);
    benchmark::RegisterBenchmark(
        (prefix + "/import_10000_rows").c_str(),
        [engine, runs](benchmark::State &state) {
            TGlobalDataModule &global = *folders().of(engine).global;
            for (auto _ : state) {
                state.PauseTiming();
                const QString file = importFile(QStringLiteral("IMP%1").arg(++*runs));
                TImportBiens_DM dm(global);
                dm.LoadImportFile(file, u';', true, QChar());
                dm.SetMatchedCols({{"Code", 1},
                                   {"Intitulé", 2},
                                   {"Id_Nature", 3},
                                   {"DateAcquisition", 4},
                                   {"DateMiseEnService", 4},
                                   {"ValeurHT", 5},
                                   {"BaseComptable", 5},
                                   {"BaseFiscale", 5},
                                   {"DuréeVieComptable", 9},
                                   {"DuréeVieFiscale", 9},
                                   {"Id_RègleCalculComptable", 2},
                                   {"Id_RègleCalculFiscale", 2}});
                // Both rules the linear one, whatever the label says.
                for (const char *rule : {"Id_RègleCalculComptable", "Id_RègleCalculFiscale"})
                    dm.SetMatchedCol(QString::fromUtf8(rule), 2, {QStringLiteral("Linéaire")},
                                     {QStringLiteral("<Autres valeurs>")});
                // Three groupings through equivalences: the file's codes become labels.
                for (int g = 1; g <= 3; ++g) {
                    QStringList org, dest;
                    for (int v = 0; v < 11; ++v) {
                        const QString code = (g == 1   ? QStringLiteral("S%1")
                                              : g == 2 ? QStringLiteral("SV%1")
                                                       : QStringLiteral("F%1"))
                                                 .arg(v);
                        org << code;
                        dest << QStringLiteral("Regroupement %1 - %2").arg(g).arg(code);
                    }
                    dm.SetMatchedCol(QStringLiteral("Id_Regroupement_%1").arg(g), 5 + g, dest, org);
                }
                LogLines log;
                BatchRun run(log);
                state.ResumeTiming();
                dm.Import(run, false, u',', {QStringLiteral("O")}, QStringLiteral("JJ/MM/AAAA"));
                if (dm.importedCount() != ImportRows)
                    throw Exception(QStringLiteral("Import incomplet : ") + log.text().left(2000));
            }
            state.counters["ms_per_row"] = benchmark::Counter(
                double(ImportRows), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
        })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runFolderBenchmarks(
        argc, argv, [] { bench::registerPerEngine(registerFor); }, [] { folders().clear(); });
}
