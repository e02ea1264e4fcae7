// The report data over a large folder: 50,000 assets, each with 10 annuities
// and 4 entries, on SQLite and (when RIZA_TEST_PG_HOST names a server)
// PostgreSQL.
//   partial_depreciation: the partial depreciation report (class 6) of 1,000
//           assets from 1 April to 30 September 2022, walked as the engine
//           walks it: each asset row computes the asset's partial plans of
//           both types (its annuities cut at both dates);
//   open_assets: the count and the rows of the assets report (class 1) over
//           the whole folder.
// Goal: 200 assets per second or better for the partial depreciation.
#include "benchmarks/support/AssetFolder.h"
#include "benchmarks/support/BenchFolder.h"
#include "platform/core/Exception.h"
#include "platform/core/MessageBox.h"
#include "platform/report/ReportDataSource.h"
#include "reports/data/ReportsDM.h"
#include "shell/GlobalDM.h"

#include <benchmark/benchmark.h>

using namespace rz;

namespace {

constexpr int AssetCount = 50000;
constexpr int AnnuitiesPerAsset = 10;
constexpr int EntriesPerAsset = 4;
constexpr int PartialCount = 1000;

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

void partialDepreciation(benchmark::State &state, Engine engine)
{
    TGlobalDataModule &global = *folders().of(engine).global;
    std::int64_t assets = 0;
    for (auto _ : state) {
        TReports_DM dm(global);
        ReportSelection selection;
        selection.DateDeb = DateTime::encodeDate(2022, 4, 1);
        selection.DateFin = DateTime::encodeDate(2022, 9, 30);
        dm.OpenParams(&selection);
        const QString where = QStringLiteral(" WHERE Id_Bien <= %1").arg(PartialCount);
        if (!dm.OpenDataSets(6, SqlPart{QStringLiteral("SELECT * FROM IMV_ReportBiens") + where, {}},
                             SqlPart{QStringLiteral("SELECT COUNT(*) FROM IMV_ReportBiens") + where, {}}))
            throw Exception(QStringLiteral("Etat non ouvert"));
        report::DataSourceRegistry sources;
        dm.RegisterSources(sources);
        report::ReportDataSource &rows = *sources.find(QStringLiteral("Divavuzoduduviz"));
        int seen = 0;
        for (rows.first(); !rows.eof(); rows.next()) {
            rows.rowChanged();
            ++seen;
        }
        if (seen != PartialCount || dm.DotPart().recordCount() != 1)
            throw Exception(QStringLiteral("%1 biens lus").arg(seen));
        assets += seen;
    }
    state.counters["assets/s"] = benchmark::Counter(double(assets), benchmark::Counter::kIsRate);
}

void openAssets(benchmark::State &state, Engine engine)
{
    TGlobalDataModule &global = *folders().of(engine).global;
    TReports_DM dm(global);
    dm.OpenParams(nullptr);
    ScriptedMessageBoxes boxes({MessageButton::Yes}); // more than 2,000 rows: yes
    for (auto _ : state) {
        boxes.answer(MessageButton::Yes);
        if (!dm.OpenDataSets(1, SqlPart{QStringLiteral("SELECT * FROM IMV_ReportBiens ORDER BY Code"), {}},
                             SqlPart{QStringLiteral("SELECT COUNT(*) FROM IMV_ReportBiens"), {}}))
            throw Exception(QStringLiteral("Etat non ouvert"));
    }
    state.counters["rows"] = double(dm.mainDataSet(1)->recordCount());
}

void registerFor(Engine engine, const char *label)
{
    const std::string prefix = label;
    benchmark::RegisterBenchmark((prefix + "/partial_depreciation").c_str(),
                                 [engine](benchmark::State &s) { partialDepreciation(s, engine); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime() // the server's time counts
        ->Iterations(1);
    benchmark::RegisterBenchmark((prefix + "/open_assets").c_str(),
                                 [engine](benchmark::State &s) { openAssets(s, engine); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runFolderBenchmarks(
        argc, argv, [] { bench::registerPerEngine(registerFor); }, [] { folders().clear(); });
}
