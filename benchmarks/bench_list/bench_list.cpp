// The assets list over a folder of 50,000 assets, on SQLite and (when
// RIZA_TEST_PG_HOST names a server) PostgreSQL: opening the list with a
// two-level tree (grouping 1, year of acquisition) and a filter until its
// first screen is in the grid (its tree is read after that), and until every
// row is and the tree filled; re-sorting on two columns; moving through 100
// nodes of the tree, each until its first screen is in the grid. Beside them, the floors in the same run: the
// engine alone reading the list's first packet of rows (run plainly, through
// a cursor as the window reads it, and unsorted), counting the rows, and
// reading every row of the list's query.
// Goals on both engines: the first screen, a node change and a re-sort under
// 100 ms; the rest comes while the window stays free.
#include "benchmarks/support/PerEngine.h"
#include "framework/lists/ZEPHList.h"
#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"
#include "platform/core/LogSink.h"
#include "platform/core/MessageBox.h"
#include "platform/data/DataSet.h"
#include "platform/databind/DBGrid.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/settings/SettingsStore.h"
#include "reports/lists/ZEPHFullListDM.h"
#include "reports/lists/ZEPHFullListFrm.h"
#include "shell/AdminDM.h"
#include "shell/FolderProcedures.h"
#include "shell/ScriptsTree.h"
#include "tests/support/db/TestDatabase.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeWidget>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

using namespace rz;

namespace {

constexpr int AssetCount = 50000;
constexpr int GroupingCount = 12;
const QString User = QStringLiteral("Bench");

const QString Profile = QStringLiteral("[TreeView]\nPos=0\nWidth=220\n\n"
                                       "[TreeViewLayout]\nLevel0_FieldName=LibRegr_1\nLevel0_Part=\n"
                                       "Level1_FieldName=DateAcquisition\nLevel1_Part=An\nLevelsCount=2\n\n"
                                       "[VisibleCols]\nCode=90\nIntitulé=230\nNature=160\nLibRegr_1=120\n"
                                       "DateAcquisition=95\nValeurHT=100\nMontantTVA=90\nValeurTTC=100\n\n"
                                       "[SortedCols]\nCode=1\n\n"
                                       "[ClassicFilter]\nRownum1=1\nFieldName1=ValeurHT\nOperateur1=1\nValeur1=100\n"
                                       "Logique1=-1\nFieldType1=6\n");

struct Folder : bench::ScratchDatabase
{
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<SettingsStore> store;
};

// Rows per INSERT of the fill: 100 rows of 9 values stay under the 999
// parameters an older SQLite allows, and cut the statements (one round trip
// each on PostgreSQL) a hundredfold.
constexpr int RowsPerInsert = 100;
constexpr int AssetColumns = 9;

QString assetInsert(int rows)
{
    QStringList tuples;
    for (int r = 0; r < rows; ++r)
        tuples << QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?)");
    return QStringLiteral("INSERT INTO IM_Biens (Id_Bien, Code, Intitulé, Id_Regroupement_1, DateAcquisition, "
                          "DateMiseEnService, ValeurHT, MontantTVA, CompteRiza) VALUES ") +
           tuples.join(QStringLiteral(", "));
}

void fill(Connection &c)
{
    QElapsedTimer clock;
    clock.start();
    c.beginTrans();
    Query grouping(c,
                   QStringLiteral("INSERT INTO IM_Regroupements (Id_Regroupement, Id_Type, Libellé) VALUES (?, 1, ?)"));
    for (int g = 1; g <= GroupingCount; ++g) {
        grouping.bindAll({g, QStringLiteral("Site %1").arg(g, 2, 10, QLatin1Char('0'))});
        grouping.exec();
    }
    Query batch(c, assetInsert(RowsPerInsert));
    const DateTime first = DateTime::encodeDate(2000, 1, 3);
    QVariantList values;
    for (int i = 1; i <= AssetCount; ++i) {
        const DateTime acquired = first + (i * 7919) % 9000; // about 25 years
        const QVariant group = i % 40 == 0 ? QVariant() : QVariant(1 + i % GroupingCount);
        const Currency value = Currency::fromTicks(qint64(i % 5000) * 10000 * 7 + 5000);
        values << i << QStringLiteral("I%1").arg(i, 6, 10, QLatin1Char('0')) << QStringLiteral("Bien numéro %1").arg(i)
               << group << QVariant::fromValue(acquired) << QVariant::fromValue(acquired) << QVariant::fromValue(value)
               << QVariant::fromValue(Currency::fromTicks(value.ticks() * 20 / 100))
               << QStringLiteral("2154%1").arg(i % 9);
        if (i % RowsPerInsert == 0) {
            batch.bindAll(values);
            batch.exec();
            values.clear();
        }
    }
    if (!values.isEmpty()) {
        Query rest(c, assetInsert(int(values.size()) / AssetColumns));
        rest.bindAll(values);
        rest.exec();
    }
    Query::run(
        c,
        QStringLiteral("INSERT INTO IM_SysProfilsList (Id_Profil, Code, Intitulé, Scope, UserName, ListCpnt, Profil) "
                       "VALUES (?, ?, ?, 1, ?, ?, ?)"),
        {1000, QStringLiteral("Banc"), QStringLiteral("Par site et par année"), User, QStringLiteral("ZEPHListVazor"),
         Profile});
    c.endTrans();
    std::fprintf(stderr, "%d assets filled in %lld ms\n", AssetCount, static_cast<long long>(clock.elapsed()));
}

// Freed at the end of main(), while the application object still exists.
bench::PerEngine<Folder> &folders()
{
    static bench::PerEngine<Folder> all([](Folder &f, Engine engine) {
        installFolderProcedures();
        f.create(engine);
        LogLines log;
        TAdmin_DM admin(*f.connection, ScriptsTree(QStringLiteral(RIZA_BENCH_SCRIPTS_DIR)));
        admin.SetResultLogMemo(&log);
        if (!admin.CreateFolderSchema(false))
            throw std::runtime_error(log.text().toStdString());
        fill(*f.connection);
        // A server folder's statistics are gathered by the server's own
        // upkeep soon after such a fill: the planner weighs the code's index
        // against a sort with them.
        if (engine == Engine::PostgreSQL)
            Query::run(*f.connection, QStringLiteral("ANALYZE"));
        f.dir = std::make_unique<QTemporaryDir>();
        f.store = std::make_unique<SettingsStore>(f.dir->filePath(QStringLiteral("Riza.ini")));
    });
    return all;
}

Folder &folder(Engine engine)
{
    return folders().of(engine);
}

std::unique_ptr<TZEPHFullList> assetsList(Folder &f)
{
    auto list = std::make_unique<TZEPHFullList>();
    list->setObjectName(QStringLiteral("ZEPHListVazor"));
    list->SetCommandText(QStringLiteral("SELECT * FROM IMV_ReportBiens"));
    list->SetTitle(QStringLiteral("Liste des immobilisations"));
    list->SetTreeLevel0(QStringLiteral("Divavuzoduduviz"));
    list->SetIdFieldName(QStringLiteral("Id_Bien"));
    list->SetAppStorage(f.store.get());
    list->SetAppStoragePath(QStringLiteral("ListeImmobilisations\\"));
    list->SetSQLConnection(f.connection.get());
    list->SetProfilTableName(QStringLiteral("IM_SysProfilsList"));
    list->SetRefreshInterval(1); // the node's rows as soon as the loop runs
    list->SetUserName(User);
    return list;
}

/// Runs the event loop until the window's first screen is displayed.
void settle(TZEPHFullList_Frm &window)
{
    QCoreApplication::processEvents();
    const QTimer *display = window.findChild<QTimer *>(QStringLiteral("tmDisplay"));
    const QDeadlineTimer deadline(60000);
    while (display->isActive() && !deadline.hasExpired()) {
        QThread::usleep(100);
        QCoreApplication::processEvents();
    }
}

/// Runs the event loop until every row of the window is read and its tree
/// filled.
void settleAll(TZEPHFullList_Frm &window)
{
    settle(window);
    const QDeadlineTimer deadline(60000);
    while ((window.RowsPending() || window.TreePending()) && !deadline.hasExpired())
        QCoreApplication::processEvents();
}

/// The engine alone on the list's query: at most \a limit rows read (all when
/// negative), through a cursor of the engine when \a cursor, as the window
/// reads them. Ending the statement early is not timed: PostgreSQL would send
/// the rows left, which the window never waits for.
int rawRead(benchmark::State &state, Connection &c, const SqlPart &sql, int limit, bool cursor)
{
    Query q(c, sql.text);
    for (const Parameter &p : sql.params)
        q.bind(p.name, p.value);
    if (cursor)
        q.execCursor(std::max(limit, 0));
    else
        q.exec();
    int rows = 0;
    while ((limit < 0 || rows < limit) && q.next()) {
        for (int col = 0; col < q.columnCount(); ++col)
            benchmark::DoNotOptimize(q.value(col));
        ++rows;
    }
    state.PauseTiming();
    q.finish();
    state.ResumeTiming();
    return rows;
}

TZEPHFullList_Frm &openWindow(TZEPHFullList &list)
{
    list.Execute();
    auto *window = qobject_cast<TZEPHFullList_Frm *>(list.ListForm());
    if (!window)
        throw std::runtime_error("no list window");
    window->show();
    settle(*window);
    return *window;
}

/// The nodes of the second level, in order.
QList<QTreeWidgetItem *> leaves(QTreeWidget *tree)
{
    QList<QTreeWidgetItem *> out;
    QTreeWidgetItem *root = tree->topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i) {
        out << root->child(i);
        for (int j = 0; j < root->child(i)->childCount(); ++j)
            out << root->child(i)->child(j);
    }
    return out;
}

/// The benchmark of opening the list, until its first screen or until every row.
void openList(benchmark::State &state, Engine engine, bool everyRow)
{
    Folder &f = folder(engine);
    int rows = 0;
    for (auto _ : state) {
        auto list = assetsList(f);
        TZEPHFullList_Frm &window = openWindow(*list);
        if (everyRow)
            settleAll(window);
        rows = window.DM().cldsDetail().recordCount();
        state.PauseTiming();
        settleAll(window); // no work left behind for the next run
        window.close();
        list.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}

/// Which query of the window a floor runs.
enum class FloorQuery { Rows, UnsortedRows, Count, Tree };

/// A floor: a query of the window as opened (root node, filter, sort) run by
/// the engine alone, reading at most \a limit rows (all when negative).
void floorQuery(benchmark::State &state, Engine engine, FloorQuery which, int limit, bool cursor)
{
    Folder &f = folder(engine);
    SqlPart sql;
    {
        auto list = assetsList(f);
        TZEPHFullList_Frm &window = openWindow(*list);
        settleAll(window);
        const SqlPart unsorted = window.DM().Sql().detailQuery({}, window.ClassicFilterPredicate());
        switch (which) {
        case FloorQuery::Rows:
            sql = window.GetDetailCommandText();
            break;
        case FloorQuery::UnsortedRows:
            sql = unsorted;
            break;
        case FloorQuery::Count:
            sql = unsorted;
            sql.text = QStringLiteral("SELECT COUNT(*) FROM (%1) COUNTED").arg(unsorted.text);
            break;
        case FloorQuery::Tree:
            sql = window.GetTreeCommandText();
            break;
        }
        window.close();
    }
    QCoreApplication::processEvents();
    int rows = 0;
    for (auto _ : state)
        rows = rawRead(state, *f.connection, sql, limit, cursor);
    state.counters["rows"] = rows;
}

void registerFor(Engine engine, const std::string &prefix)
{
    const auto each = [](benchmark::internal::Benchmark *b) { b->Unit(benchmark::kMillisecond)->Iterations(5); };
    each(benchmark::RegisterBenchmark((prefix + "/open_tree_filter").c_str(),
                                      [engine](benchmark::State &state) { openList(state, engine, false); }));
    each(benchmark::RegisterBenchmark((prefix + "/open_full_load").c_str(),
                                      [engine](benchmark::State &state) { openList(state, engine, true); }));
    const struct
    {
        const char *name;
        FloorQuery query;
        int limit;
        bool cursor;
    } floors[] = {
        {"/floor_first_packet", FloorQuery::Rows, TZEPHFullList_DM::RowsPerPacket, false},
        {"/floor_first_packet_cursor", FloorQuery::Rows, TZEPHFullList_DM::RowsPerPacket, true},
        {"/floor_first_packet_unsorted", FloorQuery::UnsortedRows, TZEPHFullList_DM::RowsPerPacket, false},
        {"/floor_count", FloorQuery::Count, -1, false},
        {"/floor_tree", FloorQuery::Tree, -1, false},
        {"/floor_read_all", FloorQuery::Rows, -1, false},
    };
    for (const auto &fl : floors)
        each(benchmark::RegisterBenchmark((prefix + fl.name).c_str(), [engine, fl](benchmark::State &state) {
            floorQuery(state, engine, fl.query, fl.limit, fl.cursor);
        }));

    benchmark::RegisterBenchmark(
        (prefix + "/sort_two_columns").c_str(),
        [engine](benchmark::State &state) {
            Folder &f = folder(engine);
            auto list = assetsList(f);
            TZEPHFullList_Frm &window = openWindow(*list);
            settleAll(window); // the sort of every row, not of the first screen
            bool flip = false;
            for (auto _ : state) {
                flip = !flip;
                window.Grid()->sortOn({{QStringLiteral("DateAcquisition"), flip}, {QStringLiteral("Intitulé"), !flip}});
            }
            window.close();
        })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(10);

    benchmark::RegisterBenchmark((prefix + "/tree_node_change").c_str(),
                                 [engine](benchmark::State &state) {
                                     Folder &f = folder(engine);
                                     auto list = assetsList(f);
                                     TZEPHFullList_Frm &window = openWindow(*list);
                                     settleAll(window); // the tree comes after the first screen
                                     QTreeWidget *tree = window.findChild<QTreeWidget *>(QStringLiteral("tvTree"));
                                     const QList<QTreeWidgetItem *> nodes = leaves(tree);
                                     if (nodes.size() < 100)
                                         state.SkipWithError("fewer than 100 nodes");
                                     int index = 0;
                                     for (auto _ : state) {
                                         tree->setCurrentItem(nodes[index++ % nodes.size()]);
                                         settle(window);
                                     }
                                     state.counters["nodes"] = double(nodes.size());
                                     window.close();
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(100);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("ZEPH"));
    QApplication::setApplicationName(QStringLiteral("Riza"));
    benchmark::Initialize(&argc, argv);
    ScriptedMessageBoxes boxes; // a box would stop the run: none is expected
    installFullListWindow();
    bench::registerPerEngine(registerFor);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    folders().clear();
    return 0;
}
