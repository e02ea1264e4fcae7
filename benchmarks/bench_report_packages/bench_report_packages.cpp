// Report exchange packages on a folder holding the delivered standard
// reports and 1,000 reports of the user's of 20 KB each, in 20 folders, on
// SQLite and (when RIZA_TEST_PG_HOST names a server) PostgreSQL: the round
// trip of every object (exported from the root, written to a package, read
// back and imported by path, each object replacing itself). Beside it, the
// floor in the same run: the package's bytes written and read as one file,
// and the same rows inserted with one statement each. And a package of
// 5,000 small reports of one folder imported over themselves, whose time
// must grow with the number of objects, not with its square.
// Goals on SQLite: the round trip within three times the floor, under 5 s.
#include "benchmarks/support/BenchFolder.h"
#include "benchmarks/support/BulkInsert.h"
#include "platform/core/MessageBox.h"
#include "platform/data/DataSet.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/report/ReportXml.h"
#include "reports/repository/ZEPHReportsExchange.h"
#include "reports/repository/ZEPHReportsManager.h"
#include "reports/repository/ZEPHReportsManagerDM.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <benchmark/benchmark.h>

using namespace rz;

namespace {

constexpr int UserFolders = 20;
constexpr int UserReports = 1000;
constexpr int LayoutBytes = 20 * 1024;
constexpr int FirstFolder = 70001;
constexpr int FirstReport = 70101;
constexpr int FloorFirstID = 900000;

constexpr int OneFolderReports = 5000;
constexpr int OneFolderID = 80001;
// Far above the numbers the imports take from the folder's counter.
constexpr int OneFolderFirstReport = 2000000;

/// A layout of about \a bytes, different for each report: text objects in
/// a data band.
QByteArray layoutOf(int i, int bytes = LayoutBytes)
{
    report::Report r;
    report::Band band;
    band.kind = report::BandKind::MasterData;
    band.name = QStringLiteral("Donnees");
    band.dataSource = QStringLiteral("Source");
    QByteArray layout;
    for (int n = 0; layout.size() < bytes; n += 20) {
        for (int k = n; k < n + 20; ++k) {
            report::ReportObject o;
            o.kind = report::ObjectKind::Text;
            o.name = QStringLiteral("Memo%1").arg(k);
            o.text = QStringLiteral("[<Source.\"Champ\">] %1").arg(i);
            band.objects.append(o);
        }
        r.pages.first().bands = {band};
        layout = report::writeReport(r);
    }
    return layout;
}

void fill(Connection &c)
{
    // The delivered report tree stays; the user's folders and reports go beside it.
    bench::BulkInsert folders(c, QStringLiteral("IM_SysReportTree"),
                              {QStringLiteral("Id_ReportTree"), QStringLiteral("Id_Parent"),
                               QStringLiteral("Description"), QStringLiteral("VisibleInMenu")});
    for (int f = 0; f < UserFolders; ++f)
        folders.add({FirstFolder + f, 1, QStringLiteral("Dossier %1").arg(f + 1), 1});
    folders.flush();
    bench::BulkInsert reports(
        c, QStringLiteral("IM_SysReportLayout"),
        {QStringLiteral("Id_ReportLayout"), QStringLiteral("Id_ReportTree"), QStringLiteral("Layout"),
         QStringLiteral("Description"), QStringLiteral("DescriptionLongue"), QStringLiteral("VisibleInMenu"),
         QStringLiteral("VersBD"), QStringLiteral("TypeObjet"), QStringLiteral("FeuillesStylesApplicables")},
        10);
    for (int i = 0; i < UserReports; ++i)
        reports.add({FirstReport + i, FirstFolder + i % UserFolders, layoutOf(i), QStringLiteral("Etat %1").arg(i + 1),
                     QStringLiteral("Etat de l'utilisateur n° %1").arg(i + 1), 1, QStringLiteral("6.2"), 1, 1});
    reports.flush();
}

/// One folder under "Etats" holding 5,000 reports of about 1 KB.
void fillOneFolder(Connection &c)
{
    bench::BulkInsert folders(c, QStringLiteral("IM_SysReportTree"),
                              {QStringLiteral("Id_ReportTree"), QStringLiteral("Id_Parent"),
                               QStringLiteral("Description"), QStringLiteral("VisibleInMenu")});
    folders.add({OneFolderID, 1, QStringLiteral("Dossier unique"), 1});
    folders.flush();
    bench::BulkInsert reports(c, QStringLiteral("IM_SysReportLayout"),
                              {QStringLiteral("Id_ReportLayout"), QStringLiteral("Id_ReportTree"),
                               QStringLiteral("Layout"), QStringLiteral("Description"), QStringLiteral("VisibleInMenu"),
                               QStringLiteral("VersBD"), QStringLiteral("TypeObjet"),
                               QStringLiteral("FeuillesStylesApplicables")},
                              100);
    for (int i = 0; i < OneFolderReports; ++i)
        reports.add({OneFolderFirstReport + i, OneFolderID, layoutOf(i, 1024), QStringLiteral("Etat %1").arg(i + 1), 1,
                     QStringLiteral("6.2"), 1, 1});
    reports.flush();
}

struct Fixture
{
    bench::BenchFolder folder;
    std::unique_ptr<TZEPHReportsManager> manager;
    QTemporaryDir dir;
    QString package() const { return dir.filePath(QStringLiteral("etats.rpe")); }
};

void setUp(Fixture &f, Engine engine, const std::function<void(Connection &)> &rows)
{
    f.folder.lay(engine, rows);
    f.manager = std::make_unique<TZEPHReportsManager>();
    f.manager->SetSQLConnection(&f.folder.global->SQLConnection());
    f.manager->SetTreeTableName(QStringLiteral("IM_SysReportTree"));
    f.manager->SetLayoutTableName(QStringLiteral("IM_SysReportLayout"));
    f.manager->SetIncIDProcName(QStringLiteral("IM_spIncID"));
}

bench::PerEngine<Fixture> &fixtures()
{
    static bench::PerEngine<Fixture> all([](Fixture &f, Engine engine) { setUp(f, engine, fill); });
    return all;
}

bench::PerEngine<Fixture> &oneFolderFixtures()
{
    static bench::PerEngine<Fixture> all([](Fixture &f, Engine engine) { setUp(f, engine, fillOneFolder); });
    return all;
}

/// Every object exported from the root into the package file.
int exportAll(Fixture &f)
{
    TZEPHReportsManager_DM &dm = f.manager->ReportsManagerDM();
    TZEPHReportsExchange &exchange = dm.ReportsExport();
    exchange.EmptyDataSet();
    dm.cldsReportTree().locate(QStringLiteral("Id_ReportTree"), TZEPHReportsManager_DM::RootFolderID);
    exchange.LoadFromSource(TZEPHReportsExportPerimeter::repAll);
    exchange.SetFileName(f.package());
    exchange.SaveToFile();
    return exchange.List().recordCount();
}

void roundTrip(benchmark::State &state, Engine engine)
{
    Fixture &f = fixtures().of(engine);
    ScriptedMessageBoxes boxes; // an error is told by the benchmark, not a box
    int objects = 0;
    for (auto _ : state) {
        try {
            objects = exportAll(f);
            TZEPHReportsExchange &exchange = f.manager->ReportsManagerDM().ReportsImport();
            exchange.SetFileName(f.package());
            exchange.LoadFromFile();
            exchange.SaveToSource(TZEPHReportsExportPerimeter::repAll, false);
        } catch (const std::exception &e) {
            state.SkipWithError(e.what());
            break;
        }
        if (!boxes.texts().isEmpty()) {
            state.SkipWithError(boxes.texts().first().toStdString().c_str());
            break;
        }
    }
    state.counters["objets"] = objects;
    state.counters["Mo"] = double(QFile(f.package()).size()) / (1024.0 * 1024.0);
}

/// The parts of the round trip: the export with its file, and the import of
/// the list read back.
void exportPart(benchmark::State &state, Engine engine)
{
    Fixture &f = fixtures().of(engine);
    for (auto _ : state)
        benchmark::DoNotOptimize(exportAll(f));
}

void importPart(benchmark::State &state, Engine engine)
{
    Fixture &f = fixtures().of(engine);
    ScriptedMessageBoxes boxes;
    exportAll(f);
    TZEPHReportsExchange &exchange = f.manager->ReportsManagerDM().ReportsImport();
    exchange.SetFileName(f.package());
    for (auto _ : state) {
        state.PauseTiming();
        exchange.LoadFromFile();
        state.ResumeTiming();
        exchange.SaveToSource(TZEPHReportsExportPerimeter::repAll, false);
    }
    if (!boxes.texts().isEmpty())
        state.SkipWithError(boxes.texts().first().toStdString().c_str());
}

/// The 5,000 reports of one folder exported, then imported into it, each
/// replacing itself.
void oneFolderImport(benchmark::State &state, Engine engine)
{
    Fixture &f = oneFolderFixtures().of(engine);
    ScriptedMessageBoxes boxes;
    TZEPHReportsManager_DM &dm = f.manager->ReportsManagerDM();
    dm.cldsReportTree().locate(QStringLiteral("Id_ReportTree"), OneFolderID);
    TZEPHReportsExchange &exporter = dm.ReportsExport();
    exporter.EmptyDataSet();
    exporter.LoadFromSource(TZEPHReportsExportPerimeter::repAll);
    const QByteArray package = exporter.ToPackage();
    TZEPHReportsExchange &importer = dm.ReportsImport();
    for (auto _ : state) {
        state.PauseTiming();
        importer.FromPackage(package);
        dm.cldsReportTree().locate(QStringLiteral("Id_ReportTree"), OneFolderID);
        state.ResumeTiming();
        try {
            importer.SaveToSource(TZEPHReportsExportPerimeter::repAll, true);
        } catch (const std::exception &e) {
            state.SkipWithError(e.what());
            break;
        }
    }
    if (!boxes.texts().isEmpty())
        state.SkipWithError(boxes.texts().first().toStdString().c_str());
    state.counters["objets"] = importer.List().recordCount();
}

/// The floor: the package's bytes written and read back as one file, and
/// the same rows inserted one statement each (then removed, not timed).
void packageFloor(benchmark::State &state, Engine engine)
{
    Fixture &f = fixtures().of(engine);
    exportAll(f);
    const DataSet &list = f.manager->ReportsManagerDM().cldsExport();
    QFile source(f.package());
    source.open(QIODevice::ReadOnly);
    const QByteArray bytes = source.readAll();
    source.close();
    const QString copy = f.dir.filePath(QStringLiteral("copie.rpe"));
    Connection &c = f.folder.global->SQLConnection();
    const auto value = [&list](int row, const QString &field) {
        return list.valueAt(row, list.fieldByName(field).index());
    };
    using X = TZEPHReportsExchange;
    for (auto _ : state) {
        {
            QFile out(copy);
            out.open(QIODevice::WriteOnly | QIODevice::Truncate);
            out.write(bytes);
        }
        QFile in(copy);
        in.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(in.readAll());
        for (int row = 0; row < list.recordCount(); ++row) {
            Query q(c, QStringLiteral("INSERT INTO IM_SysReportLayout (Id_ReportLayout, Id_ReportTree, Layout, "
                                      "Description, DescriptionLongue, VisibleInMenu, Standard, Formulaire, "
                                      "FiltreSQL, VersBD, TypeObjet, FeuillesStylesApplicables) VALUES (:Id, 1, "
                                      ":Layout, :Name, :Long, :Menu, :Std, :Form, :Filter, :Version, :Type, 1)"));
            q.bind(QStringLiteral("Id"), FloorFirstID + row);
            q.bind(QStringLiteral("Layout"), value(row, X::Layout));
            q.bind(QStringLiteral("Name"), value(row, X::ShortDescript));
            q.bind(QStringLiteral("Long"), value(row, X::LongDescript));
            q.bind(QStringLiteral("Menu"), value(row, X::VisibleInMenu).toBool() ? 1 : 0);
            q.bind(QStringLiteral("Std"), value(row, X::Standard));
            q.bind(QStringLiteral("Form"), value(row, X::Formulaire));
            q.bind(QStringLiteral("Filter"), value(row, X::Filter));
            q.bind(QStringLiteral("Version"), value(row, X::VersBD));
            q.bind(QStringLiteral("Type"), value(row, X::TypeObjet));
            q.exec();
        }
        state.PauseTiming();
        Query::run(c, QStringLiteral("DELETE FROM IM_SysReportLayout WHERE Id_ReportLayout >= %1").arg(FloorFirstID));
        state.ResumeTiming();
    }
    state.counters["objets"] = list.recordCount();
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runFolderBenchmarks<QApplication>(
        argc, argv,
        [] {
            bench::registerPerEngine([](Engine engine, const char *prefix) {
                const std::string p = prefix;
                benchmark::RegisterBenchmark((p + "/PackageRoundTrip").c_str(), roundTrip, engine)
                    ->Unit(benchmark::kMillisecond);
                benchmark::RegisterBenchmark((p + "/PackageExport").c_str(), exportPart, engine)
                    ->Unit(benchmark::kMillisecond);
                benchmark::RegisterBenchmark((p + "/PackageImport").c_str(), importPart, engine)
                    ->Unit(benchmark::kMillisecond);
                benchmark::RegisterBenchmark((p + "/PackageFloor").c_str(), packageFloor, engine)
                    ->Unit(benchmark::kMillisecond);
                benchmark::RegisterBenchmark((p + "/PackageImportOneFolder").c_str(), oneFolderImport, engine)
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(1);
            });
        },
        [] {
            fixtures().clear();
            oneFolderFixtures().clear();
        });
}
