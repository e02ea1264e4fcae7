// The batch wizards' runs over the folder of bench_assets (50,000 simple
// assets, each with 10 annuities and 4 entries), on SQLite and (when
// RIZA_TEST_PG_HOST names a server) PostgreSQL, the log kept in memory:
//   recompute_all: "Recalcul des plans", every asset, decimals unchanged:
//                  each asset loaded, both plans rebuilt, its entries
//                  rebuilt, saved (on SQLite the saves of a second
//                  committed together, on PostgreSQL each on its own);
//   interim_entries: "Dotations intermédiaires" at 30/06/2025 for every asset;
//   save_alone / save_during_recompute: another user's save (a write
//                  transaction of its own connection, every 300 ms) alone,
//                  then during "Recalcul des plans": counters wait_median_ms
//                  and wait_max_ms (from asking for the lock to the commit)
//                  and refused (saves that met the lock timeout). Goal: a
//                  save during a batch waits about a block
//                  (BatchSaves::BlockMilliseconds) at most.
// Counter assets/s. Goal on SQLite: the recomputation at 1,000 assets a
// second or more.
#include "assets/batch/CalcPlansDM.h"
#include "assets/batch/GenEcrDotIntDM.h"
#include "benchmarks/support/AssetFolder.h"
#include "benchmarks/support/BenchFolder.h"
#include "framework/BatchRun.h"
#include "platform/core/DateTime.h"
#include "platform/db/Procedures.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "shell/GlobalDM.h"

#include <QtCore/QElapsedTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

using namespace rz;

namespace {

// RIZA_BENCH_ASSETS gives a smaller folder for a quick check.
const int AssetCount =
    qEnvironmentVariableIsSet("RIZA_BENCH_ASSETS") ? qEnvironmentVariableIntValue("RIZA_BENCH_ASSETS") : 50000;
constexpr int AnnuitiesPerAsset = 10;
constexpr int EntriesPerAsset = 4;

void fillFolder(Connection &c)
{
    bench::layAssetFolder(c, AssetCount, AnnuitiesPerAsset, EntriesPerAsset, 2034);
    bench::completeBenchPlans(c);
    // New identifiers follow the rows written here.
    StoredProc(c, QStringLiteral("IM_spCheckIDs")).execProc();
}

// Freed at the end of main(), while the application object still exists.
bench::BenchFolders &folders()
{
    static bench::BenchFolders all(fillFolder, AssetCount);
    return all;
}

/// The first record of the log that says it failed, with its errors (a
/// record's line: the indent, the code and label columns, then its
/// status); empty when none did.
QString firstFailure(const LogLines &log, const std::function<bool(const QString &line)> &succeeded)
{
    const int recordColumns = int(LogSink::Indent.size() + BatchRun::recordLine(QString(), QString()).size());
    const QStringList &lines = log.lines();
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith(LogSink::Indent) && lines[i].size() > recordColumns && !succeeded(lines[i]))
            return lines.mid(i, 2).join(u'\n');
    return {};
}

/// Skips the benchmark when a record failed, else gives its rate.
void finish(benchmark::State &state, const LogLines &log, const std::function<bool(const QString &line)> &succeeded)
{
    const QString failure = firstFailure(log, succeeded);
    if (!failure.isEmpty())
        state.SkipWithError(failure.toStdString().c_str());
    state.counters["assets/s"] = benchmark::Counter(double(AssetCount), benchmark::Counter::kIsRate);
}

/// Another user: saves through a connection of its own every 300 ms until
/// stopped, timing each save from asking for the lock to its commit.
class OtherUser
{
public:
    explicit OtherUser(const test::TestDatabase &database) : m_thread([this, &database] { run(database); }) {}
    OtherUser(const OtherUser &) = delete;
    OtherUser &operator=(const OtherUser &) = delete;
    ~OtherUser() { stop(); }

    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    /// Call after stop().
    void report(benchmark::State &state)
    {
        std::sort(m_waits.begin(), m_waits.end());
        state.counters["saves"] = double(m_waits.size());
        state.counters["refused"] = double(m_refused);
        state.counters["wait_median_ms"] = m_waits.empty() ? 0.0 : double(m_waits[m_waits.size() / 2]);
        state.counters["wait_max_ms"] = m_waits.empty() ? 0.0 : double(m_waits.back());
    }

private:
    void run(const test::TestDatabase &database)
    {
        Connection connection;
        database.configure(connection);
        connection.open();
        for (int save = 0; !m_stop; ++save) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            QElapsedTimer timer;
            timer.start();
            try {
                Transaction transaction(connection);
                Query::run(connection, QStringLiteral("UPDATE IM_Biens SET Intitulé = ? WHERE Id_Bien = ?"),
                           {QStringLiteral("Modifiée %1").arg(save), 1});
                transaction.commit();
                m_waits.push_back(timer.elapsed());
            } catch (const std::exception &) {
                ++m_refused;
            }
        }
    }

    std::atomic<bool> m_stop{false};
    std::vector<qint64> m_waits;
    int m_refused = 0;
    std::thread m_thread;
};

void registerFor(Engine engine, const char *label)
{
    const std::string prefix = label;
    benchmark::RegisterBenchmark(
        (prefix + "/recompute_all").c_str(),
        [engine](benchmark::State &state) {
            TGlobalDataModule &global = *folders().of(engine).global;
            LogLines log;
            for (auto _ : state) {
                BatchRun run(log);
                TCalcPlans_DM dm(global);
                dm.SetTitle(QStringLiteral("Recalcul des plans"));
                dm.Compute(run, true, false, false, TCalcPlans_DM::ForkSelection(TCalcPlans_DM::AllAssets, 0));
            }
            finish(state, log,
                   [](const QString &line) { return line.endsWith(QStringLiteral(" - Plans recalculés")); });
        })
        ->Unit(benchmark::kSecond)
        ->UseRealTime()
        ->Iterations(1);

    benchmark::RegisterBenchmark(
        (prefix + "/interim_entries").c_str(),
        [engine](benchmark::State &state) {
            TGlobalDataModule &global = *folders().of(engine).global;
            LogLines log;
            for (auto _ : state) {
                BatchRun run(log);
                TGenEcrDotInt_DM dm(global);
                dm.setDateEffet(false, false, DateTime::encodeDate(2025, 6, 30));
                dm.SetTitle(QStringLiteral("Dotation intermédiaire"));
                dm.Compute(run);
            }
            // An asset whose plan ended before the date has nothing to
            // depreciate there: only errors count.
            finish(state, log, [](const QString &line) { return !line.contains(QStringLiteral(" - Erreur")); });
        })
        ->Unit(benchmark::kSecond)
        ->UseRealTime()
        ->Iterations(1);

    benchmark::RegisterBenchmark((prefix + "/save_alone").c_str(),
                                 [engine](benchmark::State &state) {
                                     const test::TestDatabase &database = *folders().of(engine).database;
                                     for (auto _ : state) {
                                         OtherUser user(database);
                                         std::this_thread::sleep_for(std::chrono::seconds(10));
                                         user.stop();
                                         user.report(state);
                                     }
                                 })
        ->Unit(benchmark::kSecond)
        ->UseRealTime()
        ->Iterations(1);

    benchmark::RegisterBenchmark(
        (prefix + "/save_during_recompute").c_str(),
        [engine](benchmark::State &state) {
            bench::BenchFolder &folder = folders().of(engine);
            LogLines log;
            for (auto _ : state) {
                OtherUser user(*folder.database);
                BatchRun run(log);
                TCalcPlans_DM dm(*folder.global);
                dm.SetTitle(QStringLiteral("Recalcul des plans"));
                dm.Compute(run, true, false, false, TCalcPlans_DM::ForkSelection(TCalcPlans_DM::AllAssets, 0));
                user.stop();
                user.report(state);
            }
            finish(state, log,
                   [](const QString &line) { return line.endsWith(QStringLiteral(" - Plans recalculés")); });
        })
        ->Unit(benchmark::kSecond)
        ->UseRealTime()
        ->Iterations(1);
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runFolderBenchmarks(
        argc, argv, [] { bench::registerPerEngine(registerFor); }, [] { folders().clear(); });
}
