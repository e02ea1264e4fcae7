// The standard reports over a large folder: 50,000 assets, each with 10
// annuities, 4 entries, a revaluation and a provision, on SQLite and (when
// RIZA_TEST_PG_HOST names a server) PostgreSQL, printed for the year 2020:
//   2054, 2055: the delivered layout prepared (its queries run and every page
//               laid out);
//   register:   the asset register prepared over the assets' source;
//   floor:      each report's queries alone, read to the end without the engine;
//   source_register: the register's source alone (the assets' query read into
//               the rows the engine walks, walked and freed): the part of the
//               register's time that is the source's, not the engine's;
//   partial_depreciation: the report data of the partial depreciation (class 6)
//               of 1,000 assets from 1 April to 30 September 2022, walked as
//               the engine walks it: each asset row computes the asset's
//               partial plans of both types (its annuities cut at both dates);
//   open_assets: the report data's count and rows of the assets report
//               (class 1) over the whole folder.
// Goals on SQLite: the 2054 and the 2055 under 5 s each, within three times
// their floor; 200 assets a second or better for the partial depreciation.
#include "benchmarks/support/AssetFolder.h"
#include "benchmarks/support/BenchFolder.h"
#include "platform/core/Exception.h"
#include "platform/core/MessageBox.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/report/ReportDataSource.h"
#include "platform/report/ReportPreparer.h"
#include "platform/report/ReportXml.h"
#include "reports/binding/QueryReportSource.h"
#include "reports/binding/ReportEvalExpressions.h"
#include "reports/data/ReportsDM.h"
#include "shell/GlobalDM.h"

#include <QtGui/QGuiApplication>
#include <benchmark/benchmark.h>

#include <memory>

using namespace rz;

namespace {

constexpr int AssetCount = 50000;
constexpr int AnnuitiesPerAsset = 10;
constexpr int EntriesPerAsset = 4;
constexpr int Year = 2020;
constexpr int PartialCount = 1000;

void fillFolder(Connection &c)
{
    bench::layAssetFolder(c, AssetCount, AnnuitiesPerAsset, EntriesPerAsset, 2034);
}

bench::BenchFolders &folders()
{
    static bench::BenchFolders all(fillFolder, AssetCount);
    return all;
}

report::Report layout(const char *file)
{
    return report::loadReportFile(QStringLiteral(RIZA_SCRIPTS_DIR "/6.2/Reports/") + QString::fromUtf8(file));
}

/// The parameters of a report printed for Year without a sort criterion.
std::unique_ptr<report::TableSource> parameters()
{
    using report::FieldType;
    QList<report::SourceField> fields{{QStringLiteral("DateDeb"), FieldType::Date},
                                      {QStringLiteral("DateFin"), FieldType::Date},
                                      {QStringLiteral("SocNom")},
                                      {QStringLiteral("DescrSelection")}};
    QVariantList values{QVariant::fromValue(DateTime::encodeDate(Year, 1, 1)),
                        QVariant::fromValue(DateTime::encodeDate(Year, 12, 31)), QStringLiteral("Société"),
                        QStringLiteral("Toutes les immobilisations")};
    for (int n = 1; n <= 3; ++n) {
        fields << report::SourceField(QStringLiteral("CritDescr_%1").arg(n))
               << report::SourceField(QStringLiteral("CritRupt_%1").arg(n), FieldType::Boolean);
        values << QString() << false;
    }
    return std::make_unique<report::TableSource>(fields, QList<QVariantList>{values});
}

const QString AssetsQuery = QStringLiteral(
    "SELECT *, CAST(NULL AS VARCHAR(128)) AS Critère1, CAST(NULL AS VARCHAR(128)) AS Critère2, "
    "CAST(NULL AS VARCHAR(128)) AS Critère3 FROM IMV_ReportBiens WHERE Id_TypeRiza IN (1001, 1003, 1004) "
    "ORDER BY Code");

/// Prepares \a file for Year; the register reads the assets' source.
int prepare(Connection &c, const char *file)
{
    const report::Report r = layout(file);
    report::DataSourceRegistry sources;
    sources.add(QStringLiteral("Paramètres"), parameters());
    QueryReportSource assets(c, AssetsQuery);
    sources.add(QStringLiteral("Divavuzoduduviz"), &assets);
    const ReportEvalExpressions expressions;
    const LayoutQuerySources queries(c, r, sources, expressions);
    report::ReportPreparer preparer(r, sources, expressions);
    return static_cast<int>(preparer.prepare().pages.size());
}

/// Runs the report's own queries (or the assets' source) and reads every row.
qint64 floor(Connection &c, const char *file)
{
    const report::Report r = layout(file);
    QStringList texts;
    for (const report::ReportQuery &q : r.queries)
        texts << q.sql;
    if (texts.isEmpty())
        texts << AssetsQuery;
    qint64 values = 0;
    for (const QString &sql : texts) {
        Query q(c, sql);
        if (q.paramIndex(QStringLiteral("DateDeb")) >= 0)
            q.bind(QStringLiteral("DateDeb"), QVariant::fromValue(DateTime::encodeDate(Year, 1, 1)));
        if (q.paramIndex(QStringLiteral("DateFin")) >= 0)
            q.bind(QStringLiteral("DateFin"), QVariant::fromValue(DateTime::encodeDate(Year, 12, 31)));
        q.exec();
        while (q.next()) {
            for (int i = 0; i < q.columnCount(); ++i)
                values += q.value(i).isNull() ? 0 : 1;
        }
    }
    return values;
}

/// Reads the assets' source as the register's preparation does (told the fields
/// the register reads), without the engine.
qint64 sourceRead(Connection &c)
{
    QueryReportSource assets(c, AssetsQuery);
    report::DataSourceRegistry sources;
    sources.add(QStringLiteral("Divavuzoduduviz"), &assets);
    report::expectFieldsRead(layout("Registre.rzr"), sources, ReportEvalExpressions());
    qint64 rows = 0;
    for (assets.first(); !assets.eof(); assets.next())
        ++rows;
    return rows;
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
    const struct
    {
        const char *name, *file;
    } reports[] = {{"2054", "Liasse_2054.rzr"}, {"2055", "Liasse_2055.rzr"}, {"register", "Registre.rzr"}};
    for (const auto &report : reports) {
        const char *file = report.file;
        benchmark::RegisterBenchmark((prefix + "/prepare_" + report.name).c_str(),
                                     [engine, file](benchmark::State &state) {
                                         Connection &c = folders().of(engine).global->SQLConnection();
                                         int pages = 0;
                                         for (auto _ : state)
                                             pages = prepare(c, file);
                                         if (pages < 1)
                                             throw Exception(QStringLiteral("Etat vide"));
                                         state.counters["pages"] = pages;
                                     })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark((prefix + "/floor_" + report.name).c_str(),
                                     [engine, file](benchmark::State &state) {
                                         Connection &c = folders().of(engine).global->SQLConnection();
                                         qint64 values = 0;
                                         for (auto _ : state)
                                             values = floor(c, file);
                                         state.counters["values"] = double(values);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    benchmark::RegisterBenchmark((prefix + "/source_register").c_str(),
                                 [engine](benchmark::State &state) {
                                     Connection &c = folders().of(engine).global->SQLConnection();
                                     for (auto _ : state)
                                         benchmark::DoNotOptimize(sourceRead(c));
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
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
    // The engine measures its texts with the fonts of a GUI application.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return bench::runFolderBenchmarks<QGuiApplication>(
        argc, argv, [] { bench::registerPerEngine(registerFor); }, [] { folders().clear(); });
}
