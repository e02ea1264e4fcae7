// The asset card over the 50,000-asset folder of bench_assets, offscreen, on
// SQLite and (when RIZA_TEST_PG_HOST names a server) PostgreSQL:
//   open:  the card made and shown on an asset with its 10 annuities and
//          its entries (the navigation list of every asset included);
//   next:  the next asset of the navigation list, 200 times;
//   pages: "Plans", then "Ecritures" entered, back on "Description";
//   save:  the accounting life changed and saved, plans and entries rebuilt.
// Each step waits until the card is drawn. Goals on SQLite: the card open
// under 300 ms, one move under 30 ms, a save under 20 ms.
#include "assets/card/VazorFrm.h"
#include "assets/module/VazorDM.h"
#include "benchmarks/support/AssetFolder.h"
#include "benchmarks/support/BenchFolder.h"
#include "platform/core/Exception.h"
#include "shell/GlobalDM.h"

#include <QtGui/QAction>
#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

using namespace rz;

namespace {

constexpr int AssetCount = 50000;
constexpr int AnnuitiesPerAsset = 10;
constexpr int EntriesPerAsset = 4;
constexpr int MoveCount = 200;
// An asset in the middle of the folder.
constexpr int FirstAsset = 25000;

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

TGlobalDataModule &global(Engine engine)
{
    return *folders().of(engine).global;
}

/// The card drawn, as the user sees it.
void settle()
{
    QCoreApplication::processEvents();
}

void checkShown(const TVazor_Frm &card, int id)
{
    const TVazor_DM &module = card.Vazor_DM();
    if (module.cldsMain.fieldByName(QStringLiteral("Id_Bien")).asInteger() != id ||
        module.cldsAnnuite.recordCount() != AnnuitiesPerAsset)
        throw Exception(QStringLiteral("Bien %1 mal affiché").arg(id));
}

/// A card shown on FirstAsset, freed with the object.
struct OpenCard
{
    explicit OpenCard(Engine engine) : card(ShowVazorFrm(global(engine), FirstAsset, 0)) { settle(); }
    ~OpenCard() { delete card; }
    TVazor_Frm *card;
};

void registerFor(Engine engine, const char *label)
{
    const std::string prefix = label;
    benchmark::RegisterBenchmark((prefix + "/open").c_str(),
                                 [engine](benchmark::State &state) {
                                     TGlobalDataModule &folder = global(engine);
                                     for (auto _ : state) {
                                         TVazor_Frm *card = ShowVazorFrm(folder, FirstAsset, 0);
                                         settle();
                                         state.PauseTiming(); // closing is not opening
                                         checkShown(*card, FirstAsset);
                                         delete card;
                                         state.ResumeTiming();
                                     }
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);

    benchmark::RegisterBenchmark((prefix + "/next").c_str(),
                                 [engine](benchmark::State &state) {
                                     OpenCard open(engine);
                                     int id = FirstAsset;
                                     for (auto _ : state) {
                                         open.card->Action(VazorCommand::Suivant)->trigger();
                                         settle();
                                         checkShown(*open.card, ++id);
                                     }
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(MoveCount);

    benchmark::RegisterBenchmark((prefix + "/plans_then_entries").c_str(),
                                 [engine](benchmark::State &state) {
                                     OpenCard open(engine);
                                     for (auto _ : state) {
                                         open.card->ShowPage(VazorPage::Plans);
                                         settle();
                                         open.card->ShowPage(VazorPage::Ecritures);
                                         settle();
                                         open.card->ShowPage(VazorPage::Description);
                                         settle();
                                     }
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(50);

    benchmark::RegisterBenchmark(
        (prefix + "/save_changed_life").c_str(),
        [engine](benchmark::State &state) {
            OpenCard open(engine);
            TVazor_DM &module = open.card->Vazor_DM();
            int life = AnnuitiesPerAsset * 12;
            for (auto _ : state) {
                state.PauseTiming(); // the typing is the user's
                life = life == AnnuitiesPerAsset * 12 ? life + 12 : AnnuitiesPerAsset * 12;
                module.cldsMain.edit();
                module.cldsMain.fieldByName(QStringLiteral("DuréeVieComptable")).setAsInteger(life);
                // The card falls idle after the typing: "OK" is enabled.
                open.card->UpdateCommands();
                state.ResumeTiming();
                open.card->Action(VazorCommand::OK)->trigger();
                settle();
                if (module.DataModified())
                    throw Exception(QStringLiteral("Bien non enregistré"));
            }
        })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(100);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return bench::runFolderBenchmarks<QApplication>(
        argc, argv, [] { bench::registerPerEngine(registerFor); }, [] { folders().clear(); });
}
