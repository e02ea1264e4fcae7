// The report engine over the list of 50,000 assets with 12 columns, on SQLite and
// (when RIZA_TEST_PG_HOST names a server) PostgreSQL:
//   read:       the floor, every row of the assets view read into a dataset;
//   query_source: the same rows read through the report source over a query;
//   list_pagination_floor: the pagination the list printer did before the engine
//               (each row's height from its texts, wrapping ones measured), kept as
//               a reference of what laying the rows out costs at least;
//   prepare:    the list's report prepared in two passes over those rows (their
//               shown texts, through the system's expressions);
//   first_page: the preview window opened on the prepared pages and its first
//               page painted;
//   pdf:        every prepared page painted into a PDF file.
// Rows per second for each. Goals: the preparation within twice the read and
// under 3 s on SQLite; the first page shown within 300 ms of the preparation.
#include "benchmarks/support/AssetFolder.h"
#include "benchmarks/support/BenchFolder.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/dataprovider/QueryRowSource.h"
#include "platform/report/ReportBuilder.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportPreparer.h"
#include "platform/reportui/PreviewWindow.h"
#include "reports/binding/DataSetReportSource.h"
#include "reports/binding/QueryReportSource.h"
#include "reports/binding/ReportEvalExpressions.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>
#include <cmath>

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

/// The list printer's pagination before the engine: each row as high as its
/// tallest text, a text that may wrap measured with the painter (8 points, the
/// columns 23 mm wide less their padding), a page full when the next row does not fit.
int listPagination(const DataSet &dataSet)
{
    QImage device(10, 10, QImage::Format_RGB32);
    device.setDotsPerMeterX(11811); // 300 dpi, as a printer
    device.setDotsPerMeterY(11811);
    QPainter painter(&device);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(8);
    painter.setFont(font);
    const double scale = device.logicalDpiX() / 72.0;
    const double columnWidth = 23 / 25.4 * 72; // points
    const double padding = 2;                  // points
    const double body = 190 / 25.4 * 72 - 24 - 4 - 13 * 3 - 18;
    std::vector<const Field *> fields;
    for (const char *column : Columns)
        fields.push_back(dataSet.findField(QString::fromUtf8(column)));
    const double line = painter.fontMetrics().lineSpacing();
    int pages = 1;
    double used = 0;
    for (int row = 0; row < dataSet.recordCount(); ++row) {
        int lines = 1;
        for (const Field *field : fields) {
            if (!field)
                continue;
            const QString text = field->textOf(dataSet.valueAt(row, field->index()), true);
            if (text.size() * 8 * 0.45 > columnWidth - 2 * padding) {
                const QRectF bounds = painter.boundingRect(QRectF(0, 0, (columnWidth - 2 * padding) * scale, 1e6),
                                                           Qt::TextWordWrap, text);
                lines = std::max(lines, int(std::ceil(bounds.height() / line - 0.01)));
            }
        }
        const double height = lines * (line / scale) + 2 * padding;
        if (used + height > body && used > 0) {
            ++pages;
            used = 0;
        }
        used += height;
    }
    return pages;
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
    benchmark::RegisterBenchmark((prefix + "/query_source").c_str(),
                                 [engine](benchmark::State &state) {
                                     int rows = 0;
                                     for (auto _ : state) {
                                         QueryReportSource source(folders().of(engine).global->SQLConnection(), Sql);
                                         rows = 0;
                                         for (source.first(); !source.eof(); source.next())
                                             ++rows;
                                     }
                                     state.SetItemsProcessed(state.iterations() * rows);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark((prefix + "/list_pagination_floor").c_str(),
                                 [engine](benchmark::State &state) {
                                     Rows rows;
                                     read(engine, rows);
                                     int pages = 0;
                                     for (auto _ : state)
                                         pages = listPagination(rows.dataSet);
                                     state.counters["pages"] = pages;
                                     state.SetItemsProcessed(state.iterations() * rows.dataSet.recordCount());
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark((prefix + "/first_page_shown").c_str(),
                                 [engine](benchmark::State &state) {
                                     Rows rows;
                                     read(engine, rows);
                                     report::PreparedReport prepared = prepare(rows.dataSet);
                                     for (auto _ : state) {
                                         report::PreviewWindow window(prepared);
                                         window.resize(1000, 800);
                                         window.show();
                                         const QImage shown = window.grab().toImage();
                                         benchmark::DoNotOptimize(shown.constBits());
                                     }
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
    return bench::runFolderBenchmarks<QApplication>(
        argc, argv, [] { bench::registerPerEngine(registerFor); }, [] { folders().clear(); });
}
