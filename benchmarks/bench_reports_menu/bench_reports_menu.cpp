// The report repository of a folder holding 50 report folders and 2,000
// reports and style sheets, each with a picture, on SQLite and (when
// RIZA_TEST_PG_HOST names a server) PostgreSQL: building the "&Impression"
// page as after a connection; opening "Gestion des états"; moving through 100
// folders of its tree. Beside them, the floor in the same run: the queries
// of the page's levels alone.
// Goals on SQLite: the page built under 150 ms, a folder change under 30 ms.
#include "benchmarks/support/BenchFolder.h"
#include "benchmarks/support/BulkInsert.h"
#include "platform/db/Query.h"
#include "platform/ui/Ribbon.h"
#include "reports/repository/ZEPHReportsManager.h"
#include "reports/repository/ZEPHReportsManagerFrm.h"
#include "reports/repository/ZEPHReportsMenu.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeWidget>
#include <benchmark/benchmark.h>

using namespace rz;

namespace {

// Ten top folders under "Etats", each with SubFolders children, give the 10 + 40 = 50 folders that
// the objects are spread over.
constexpr int TopFolders = 10;
constexpr int SubFolders = 4; // under each top folder: 50 folders in all
constexpr int ObjectCount = 2000;
constexpr int SheetCount = 40;
// The folder ids run from 70001 to 70050, below FirstObject, so folder and object ids never meet;
// changeFolder uses this bound to leave out the fixed folders 0, 1 and 2.
constexpr int FirstFolder = 70001;
constexpr int FirstObject = 70101;

// Returns one 32×32 single-colour image as BMP bytes; fill builds it once and writes the same
// bytes into every folder and object row.
QByteArray picture()
{
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 160));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

void fill(Connection &c)
{
    // Both tables are emptied first so that the fixed ids written below cannot collide with rows
    // already in the folder.
    Query::run(c, QStringLiteral("DELETE FROM IM_SysReportLayout"));
    Query::run(c, QStringLiteral("DELETE FROM IM_SysReportTree"));
    const QByteArray icon = picture();
    bench::BulkInsert folders(c, QStringLiteral("IM_SysReportTree"),
                              {QStringLiteral("Id_ReportTree"), QStringLiteral("Id_Parent"),
                               QStringLiteral("Description"), QStringLiteral("VisibleInMenu"),
                               QStringLiteral("Standard"), QStringLiteral("MenuOrder"), QStringLiteral("CreateSubMenu"),
                               QStringLiteral("ButtonIcon")});
    // Folder 0 is the root with a null parent; folders 1 and 2 hang from it, and the style sheets
    // go into 2 while every generated folder sits under 1.
    folders.add({0, QVariant(), QStringLiteral("Root"), 0, 0, 0, 0, QVariant()});
    folders.add({1, 0, QStringLiteral("Etats"), 1, 1, 1, 0, QVariant()});
    folders.add({2, 0, QStringLiteral("Feuilles de styles"), 1, 2, 2, 0, QVariant()});
    QList<int> folderIds;
    int id = FirstFolder;
    for (int t = 0; t < TopFolders; ++t) {
        const int top = id++;
        folderIds << top;
        // Every third top folder (t = 0, 3, 6, 9) gets a null MenuOrder, and CreateSubMenu
        // alternates 0/1 with t, so both cases reach the menu.
        folders.add({top, 1, QStringLiteral("Dossier %1|Dossier d'états %1").arg(t + 1), 1, QVariant(),
                     t % 3 == 0 ? QVariant() : QVariant(t), t % 2, icon});
        for (int s = 0; s < SubFolders; ++s) {
            folderIds << id;
            folders.add({id++, top, QStringLiteral("Sous-dossier %1.%2").arg(t + 1).arg(s + 1), 1, QVariant(),
                         QVariant(s), s % 2, icon});
        }
    }
    // The folder rows are sent before the object rows that name them.
    folders.flush();
    bench::BulkInsert objects(c, QStringLiteral("IM_SysReportLayout"),
                              {QStringLiteral("Id_ReportLayout"), QStringLiteral("Id_ReportTree"),
                               QStringLiteral("Description"), QStringLiteral("DescriptionLongue"),
                               QStringLiteral("VisibleInMenu"), QStringLiteral("TypeObjet"),
                               QStringLiteral("FeuillesStylesApplicables"), QStringLiteral("MenuOrder"),
                               QStringLiteral("ButtonIcon"), QStringLiteral("VersBD")});
    for (int i = 0; i < ObjectCount; ++i) {
        const bool sheet = i < SheetCount;
        // The first 40 objects are style sheets in folder 2; the other 1,960 go round the 50
        // folders by i % 50, e.g. i = 40 lands on folderIds[40], the ninth top folder, so each
        // folder gets 39 or 40 reports.
        const int folder = sheet ? 2 : folderIds[i % folderIds.size()];
        objects.add(
            {FirstObject + i, folder,
             sheet ? QStringLiteral("Feuille %1").arg(i + 1) : QStringLiteral("Etat %1|Etat numéro %1").arg(i + 1),
             QStringLiteral("Description de l'objet %1").arg(i + 1), 1, sheet ? 2 : 1, 1,
             i % 5 == 0 ? QVariant() : QVariant(i % 7), icon, QStringLiteral("6.2")});
    }
    objects.flush();
}

// The manager is given a connection owned by folder, and members are destroyed in reverse order,
// so folder, declared first, outlives manager.
struct Fixture
{
    bench::BenchFolder folder;
    std::unique_ptr<TZEPHReportsManager> manager;
};

// One Fixture per engine, kept in a static: the lambda lays the folder with fill, then points the
// manager at that folder's connection and tables; main's last step clears it.
bench::PerEngine<Fixture> &fixtures()
{
    static bench::PerEngine<Fixture> all([](Fixture &f, Engine engine) {
        f.folder.lay(engine, fill);
        f.manager = std::make_unique<TZEPHReportsManager>();
        f.manager->SetSQLConnection(&f.folder.global->SQLConnection());
        f.manager->SetTreeTableName(QStringLiteral("IM_SysReportTree"));
        f.manager->SetLayoutTableName(QStringLiteral("IM_SysReportLayout"));
        f.manager->SetIncIDProcName(QStringLiteral("IM_spIncID"));
        f.manager->SetAttachedForms(TZEPHReportsManager::RizaAttachedForms());
        // "Feuille 1" is the description fill gives the first style sheet (i = 0).
        f.manager->SetDefaultStylesSheet(QStringLiteral("Feuille 1"));
    });
    return all;
}

void buildPage(benchmark::State &state, Engine engine)
{
    Fixture &f = fixtures().of(engine);
    RibbonPage page(QStringLiteral("&Impression"), 0);
    // The menu and the page live across iterations; each iteration empties both before generating,
    // so nothing piles up from the runs before.
    TZEPHReportsMenu menu(f.manager.get());
    for (auto _ : state) {
        // As after a connection: the repository built again, the page too.
        f.manager->ForceInit();
        menu.Clear();
        page.clear();
        menu.Generate(0, page);
    }
    // Read after the loop, so it counts the objects of the last generation only.
    state.counters["objets"] = menu.MenuObjectCount();
}

/// The floor: the same levels read, nothing built.
void readLevels(benchmark::State &state, Engine engine)
{
    Fixture &f = fixtures().of(engine);
    Connection &c = f.folder.global->SQLConnection();
    const QString tree = QStringLiteral("IM_SysReportTree");
    const QString layouts = QStringLiteral("IM_SysReportLayout");
    for (auto _ : state) {
        int rows = 0;
        // Breadth-first walk from the root's id 0: each folder row found queues its own id, so
        // every level is read once, with one browser per parent.
        QList<int> levels{0};
        while (!levels.isEmpty()) {
            const int parent = levels.takeFirst();
            TZEPHSysReportsBrowser browser(c, tree, layouts, parent);
            for (const auto &row : browser.Rows()) {
                ++rows;
                if (row.isFolder())
                    levels << row.Id_Object;
            }
        }
        // Keeps the row count live so that the walk is not optimised away.
        benchmark::DoNotOptimize(rows);
    }
}

void openWindow(benchmark::State &state, Engine engine)
{
    Fixture &f = fixtures().of(engine);
    for (auto _ : state) {
        f.manager->ForceInit();
        f.manager->Execute();
        // Lets the opened window handle its pending events inside the timed iteration.
        QApplication::processEvents();
    }
    // Re-initialises the manager once the loop ends, as at the start of each iteration, before the
    // fixture is used again.
    f.manager->ForceInit();
}

void changeFolder(benchmark::State &state, Engine engine)
{
    Fixture &f = fixtures().of(engine);
    // The window is opened and its tree gathered once, outside the timed loop, so only the folder
    // changes are measured.
    f.manager->ForceInit();
    f.manager->Execute();
    auto *window = qobject_cast<TZEPHReportsManager_Frm *>(f.manager->ReportsManagerFrm());
    auto *tree = window->findChild<QTreeWidget *>(QStringLiteral("TreeView"));
    QList<QTreeWidgetItem *> items;
    // Keeps only the items whose UserRole id is FirstFolder or above.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() >= FirstFolder)
            items << *it;
    // next carries over between iterations, so each iteration goes on round the list from where
    // the last one stopped.
    int next = 0;
    for (auto _ : state) {
        // 100 folders, each until its objects are in the grid.
        for (int i = 0; i < 100; ++i) {
            // Each selection is followed by processEvents so that the folder's objects reach the
            // grid before the next change.
            tree->setCurrentItem(items[next++ % items.size()]);
            QApplication::processEvents();
        }
    }
    state.counters["dossiers"] = 100;
    f.manager->ForceInit();
}

} // namespace

int main(int argc, char **argv)
{
    // QApplication is the application type, as the window benchmarks need widgets; the last lambda
    // clears the fixtures at the end.
    return bench::runFolderBenchmarks<QApplication>(
        argc, argv,
        [] {
            bench::registerPerEngine([](Engine engine, const char *prefix) {
                const std::string p = prefix;
                // Each benchmark is named with the engine's prefix and is reported in
                // milliseconds.
                benchmark::RegisterBenchmark((p + "/ImpressionPage").c_str(), buildPage, engine)
                    ->Unit(benchmark::kMillisecond);
                benchmark::RegisterBenchmark((p + "/ImpressionPageQueriesOnly").c_str(), readLevels, engine)
                    ->Unit(benchmark::kMillisecond);
                benchmark::RegisterBenchmark((p + "/OpenReportsManager").c_str(), openWindow, engine)
                    ->Unit(benchmark::kMillisecond);
                benchmark::RegisterBenchmark((p + "/Move100Folders").c_str(), changeFolder, engine)
                    ->Unit(benchmark::kMillisecond);
            });
        },
        [] { fixtures().clear(); });
}
