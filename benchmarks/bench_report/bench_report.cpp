// The report engine over the list of 50,000 assets with 12 columns, on SQLite and
// (when RIZA_TEST_PG_HOST names a server) PostgreSQL:
//   read:    the floor, every row of the assets view read into a dataset;
//   prepare: the list's report prepared in two passes over those rows (their
//            shown texts, through the system's expressions);
//   pdf:     every prepared page painted into a PDF file.
// Rows per second for each. Goals: the preparation within twice the read and
// under 3 s on SQLite.
#include "benchmarks/support/AssetFolder.h"
#include "benchmarks/support/BenchFolder.h"
#include "platform/data/DataSet.h"
#include "platform/dataprovider/QueryRowSource.h"
#include "platform/report/ReportBuilder.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportPreparer.h"
#include "reports/lists/DataSetReportSource.h"
#include "reports/lists/ReportEvalExpressions.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <benchmark/benchmark.h>

using namespace rz;

namespace {

constexpr int AssetCount = 50000;
const QString Sql = QStringLiteral("SELECT * FROM IMV_ReportBiens ORDER BY Code");
const char *const Columns[] = {
    "Code",     "Intitulé",   "Nature",    "LibRegr_1",         "DateAcquisition",      "DateMiseEnService",
    "ValeurHT", "MontantTVA", "ValeurTTC", "DuréeVieComptable", "RègleCalculComptable", "CompteRiza"};

bench::BenchFolders &folders()
{
    static bench::BenchFolders all([](Connection &c) { bench::layAssetFolder(c, AssetCount, 1, 1, 2026); }, AssetCount);
    return all;
}

/// The rows of the view in a dataset, read through the folder's connection.
struct Rows
{
    std::unique_ptr<QueryRowSource> source;
    DataSet dataSet;
};

void read(Engine engine, Rows &rows)
{
    rows.dataSet.close();
    rows.source = std::make_unique<QueryRowSource>(folders().of(engine).global->SQLConnection(), Sql);
    rows.dataSet.setRowSource(rows.source.get());
    rows.dataSet.open();
}

/// The list's layout: a page header with the page count, the 12 column titles and a data band.
report::Report listReport()
{
    report::Report r;
    r.pages[0].orientation = report::Orientation::Landscape;
    report::ReportBuilder b(r);
    const int header = b.addBand(report::BandKind::PageHeader, 12);
    b.addText(header, {0, 0, 200, 6}, QStringLiteral("Liste des immobilisations"));
    b.addText(header, {200, 6, 77, 6}, QStringLiteral("Page: [Page]/[TotalPages]"));
    const int titles = b.addBand(report::BandKind::ColumnHeader, 8);
    const int data = b.addBand(report::BandKind::MasterData, 5);
    b.bindSource(data, QStringLiteral("Rows"));
    double left = 0;
    for (const char *column : Columns) {
        const QString name = QString::fromUtf8(column);
        b.addText(titles, {left, 0, 23, 8}, name);
        report::ReportObject &cell = b.addText(data, {left, 0, 23, 5}, QStringLiteral("[<Rows.\"%1\">]").arg(name));
        cell.wordWrap = true;
        cell.stretch = true;
        left += 23;
    }
    return r;
}

report::PreparedReport prepare(const DataSet &dataSet)
{
    const report::Report r = listReport();
    DataSetReportSource source(dataSet, true);
    report::DataSourceRegistry sources;
    sources.add(QStringLiteral("Rows"), &source);
    const ReportEvalExpressions expressions;
    return report::ReportPreparer(r, sources, expressions).prepare();
}

void registerFor(Engine engine, const char *name)
{
    const std::string prefix = name;
    benchmark::RegisterBenchmark((prefix + "/read").c_str(),
                                 [engine](benchmark::State &state) {
                                     Rows rows;
                                     for (auto _ : state)
                                         read(engine, rows);
                                     state.SetItemsProcessed(state.iterations() * rows.dataSet.recordCount());
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark((prefix + "/prepare_two_passes").c_str(),
                                 [engine](benchmark::State &state) {
                                     Rows rows;
                                     read(engine, rows);
                                     int pages = 0;
                                     for (auto _ : state)
                                         pages = static_cast<int>(prepare(rows.dataSet).pages.size());
                                     state.counters["pages"] = pages;
                                     state.SetItemsProcessed(state.iterations() * rows.dataSet.recordCount());
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
    benchmark::RegisterBenchmark((prefix + "/pdf_every_page").c_str(),
                                 [engine](benchmark::State &state) {
                                     Rows rows;
                                     read(engine, rows);
                                     const report::PreparedReport prepared = prepare(rows.dataSet);
                                     QTemporaryDir dir;
                                     for (auto _ : state)
                                         report::exportPdf(prepared, dir.filePath(QStringLiteral("liste.pdf")));
                                     state.counters["pages"] = static_cast<double>(prepared.pages.size());
                                     state.SetItemsProcessed(state.iterations() * rows.dataSet.recordCount());
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runFolderBenchmarks<QGuiApplication>(
        argc, argv, [] { bench::registerPerEngine(registerFor); }, [] { folders().clear(); });
}
