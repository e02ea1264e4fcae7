// The leased goods' card over a folder of 10,000 leases, offscreen, on SQLite
// and (when RIZA_TEST_PG_HOST names a server) PostgreSQL:
//   open: the card made and shown on its first lease (the browse list of
//         every lease read);
//   next: the next lease of the browse list, 1,000 times;
//   save: the lease's name changed and saved ("OK"), 1,000 times.
// Each step waits until the card is drawn. Goals on SQLite: the card open
// under 500 ms, a move and a save under 5 ms each.
#include "accounting/leases/CreditsBailsDM.h"
#include "accounting/leases/CreditsBailsFrm.h"
#include "benchmarks/support/AssetFolder.h"
#include "benchmarks/support/BenchFolder.h"
#include "benchmarks/support/BulkInsert.h"
#include "platform/core/Exception.h"
#include "platform/data/DataSet.h"
#include "shell/GlobalDM.h"

#include <QtGui/QAction>
#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

using namespace rz;

namespace {

constexpr int LeaseCount = 10000;
constexpr int MoveCount = 1000;
constexpr int SaveCount = 1000;

QString codeOf(int id)
{
    return QStringLiteral("CB%1").arg(id, 5, 10, QLatin1Char('0'));
}

void fillFolder(Connection &c)
{
    bench::layBenchYears(c, 2034);
    bench::BulkInsert leases(c, QStringLiteral("IM_CreditsBails"),
                             {QStringLiteral("Id_CreditBail"), QStringLiteral("Code"), QStringLiteral("Intitulé"),
                              QStringLiteral("OrganismeFinancier"), QStringLiteral("Id_Nature"),
                              QStringLiteral("DébutContrat"), QStringLiteral("FinContrat"), QStringLiteral("ValeurHT"),
                              QStringLiteral("MontantTVA"), QStringLiteral("SoumisTaxeProf"),
                              QStringLiteral("BaseTaxeProf"), QStringLiteral("DateModif")});
    const QVariant stamp = QVariant::fromValue(DateTime::encodeDateTime(2025, 1, 2, 8, 0, 0, 0));
    for (int id = 1; id <= LeaseCount; ++id) {
        const qint64 cents = 100000 + id;
        leases.add({id, codeOf(id), QStringLiteral("Bien loué %1").arg(id), QStringLiteral("Loueur %1").arg(id % 50),
                    1201 + id % 3, bench::day(2020 + id % 5, 1 + id % 12, 1), bench::day(2030, 12, 31),
                    bench::money(cents), bench::money(cents / 5), id % 2, id % 2 ? bench::money(cents) : QVariant(),
                    stamp});
    }
    leases.flush();
}

// Freed at the end of main(), while the application object still exists.
bench::BenchFolders &folders()
{
    static bench::BenchFolders all(fillFolder, LeaseCount);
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

void checkShown(const TCreditsBails_Frm &card, int id)
{
    const DataSet &lease = card.CreditsBails_DM().cldsMain();
    if (lease.isEmpty() || lease.fieldByName(QStringLiteral("Id_CreditBail")).asInteger() != id)
        throw Exception(QStringLiteral("Bien %1 mal affiché").arg(id));
}

/// A card shown on the first lease, freed with the object.
struct OpenCard
{
    explicit OpenCard(Engine engine) : card(ShowCreditsBailsFrm(global(engine), 0, 0)) { settle(); }
    ~OpenCard() { delete card; }
    TCreditsBails_Frm *card;
};

void registerFor(Engine engine, const char *label)
{
    const std::string prefix = label;
    benchmark::RegisterBenchmark((prefix + "/open").c_str(),
                                 [engine](benchmark::State &state) {
                                     TGlobalDataModule &folder = global(engine);
                                     for (auto _ : state) {
                                         TCreditsBails_Frm *card = ShowCreditsBailsFrm(folder, 0, 0);
                                         settle();
                                         state.PauseTiming(); // closing is not opening
                                         checkShown(*card, 1);
                                         delete card;
                                         state.ResumeTiming();
                                     }
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);

    benchmark::RegisterBenchmark((prefix + "/next").c_str(),
                                 [engine](benchmark::State &state) {
                                     OpenCard open(engine);
                                     int id = 1;
                                     for (auto _ : state) {
                                         open.card->Action(QStringLiteral("aSuivant"))->trigger();
                                         settle();
                                         checkShown(*open.card, ++id);
                                     }
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(MoveCount);

    benchmark::RegisterBenchmark((prefix + "/save").c_str(),
                                 [engine](benchmark::State &state) {
                                     OpenCard open(engine);
                                     TCreditsBails_DM &module = open.card->CreditsBails_DM();
                                     int round = 0;
                                     for (auto _ : state) {
                                         state.PauseTiming(); // the typing is the user's
                                         module.cldsMain().edit();
                                         module.cldsMain()
                                             .fieldByName(QStringLiteral("Intitulé"))
                                             .setAsString(QStringLiteral("Bien loué, version %1").arg(++round));
                                         state.ResumeTiming();
                                         open.card->Action(QStringLiteral("aOK"))->trigger();
                                         settle();
                                         if (module.DataModified())
                                             throw Exception(QStringLiteral("Bien non enregistré"));
                                     }
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(SaveCount);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return bench::runFolderBenchmarks<QApplication>(
        argc, argv, [] { bench::registerPerEngine(registerFor); }, [] { folders().clear(); });
}
