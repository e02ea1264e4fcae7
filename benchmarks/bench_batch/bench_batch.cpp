// The batch wizards' runs over the folder of bench_assets (50,000 simple
// assets, each with 10 annuities and 4 entries), on SQLite and (when
// RIZA_TEST_PG_HOST names a server) PostgreSQL, the log kept in memory:
//   recompute_all: "Recalcul des plans", every asset, decimals unchanged:
//                  each asset loaded, both plans rebuilt, its entries
//                  rebuilt, saved (on SQLite the saves of a second
//                  committed together, on PostgreSQL each on its own);
//   interim_entries: "Dotations intermédiaires" at 30/06/2025 for every asset;
//   save_alone / save_during_recompute: another user's save (a write
//                  transaction of another program, this benchmark started
//                  again as that program, every 300 ms) alone, then during
//                  "Recalcul des plans": counters wait_median_ms,
//                  wait_p90_ms, wait_p99_ms and wait_max_ms (from asking for
//                  the lock to the commit), over_1s and refused (saves that
//                  met the lock timeout), and the distribution of the waits
//                  in the label. Goal: a save during a batch waits about a
//                  block (BatchSaves::BlockMilliseconds) at most.
// Counter assets/s. Goal on SQLite: the recomputation at 1,000 assets a
// second or more. On PostgreSQL the label says where the server ran: its
// pace follows the latency of each round trip (BatchSaves).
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

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <benchmark/benchmark.h>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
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

// The other program's settings, from its parent (see OtherProgram).
const char *const SaverEngine = "RIZA_BENCH_SAVER_ENGINE";
const char *const SaverHost = "RIZA_BENCH_SAVER_HOST";
const char *const SaverDatabase = "RIZA_BENCH_SAVER_DATABASE";
const char *const SaverUser = "RIZA_BENCH_SAVER_USER";
const char *const SaverPassword = "RIZA_BENCH_SAVER_PASSWORD";
const char *const SaverStop = "RIZA_BENCH_SAVER_STOP";

/// The other program's body: saves through its connection every 300 ms until
/// the stop file exists, writing each save's wait in milliseconds (from
/// asking for the lock to the commit), or "refused", one a line.
int runSaver()
{
    Connection connection;
    connection.setEngine(qEnvironmentVariable(SaverEngine) == u"pg" ? Engine::PostgreSQL : Engine::SQLite);
    connection.setHostName(qEnvironmentVariable(SaverHost));
    connection.setDatabaseName(qEnvironmentVariable(SaverDatabase));
    connection.setUserName(qEnvironmentVariable(SaverUser));
    connection.setPassword(qEnvironmentVariable(SaverPassword));
    connection.open();
    const QString stop = qEnvironmentVariable(SaverStop);
    for (int save = 0; !QFileInfo::exists(stop); ++save) {
        QThread::msleep(300);
        QElapsedTimer timer;
        timer.start();
        try {
            Transaction transaction(connection);
            Query::run(connection, QStringLiteral("UPDATE IM_Biens SET Intitulé = ? WHERE Id_Bien = ?"),
                       {QStringLiteral("Modifiée %1").arg(save), 1});
            transaction.commit();
            std::printf("%lld\n", static_cast<long long>(timer.elapsed()));
        } catch (const std::exception &) {
            std::printf("refused\n");
        }
        std::fflush(stdout);
    }
    return 0;
}

/// Another user: another program (this benchmark started again, running
/// runSaver()) saving on the same folder until stopped.
class OtherProgram
{
public:
    explicit OtherProgram(const test::TestDatabase &database)
    {
        Connection settings;
        database.configure(settings);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(SaverEngine),
                           settings.engine() == Engine::PostgreSQL ? QStringLiteral("pg") : QStringLiteral("sqlite"));
        environment.insert(QString::fromLatin1(SaverHost), settings.hostName());
        environment.insert(QString::fromLatin1(SaverDatabase), settings.databaseName());
        environment.insert(QString::fromLatin1(SaverUser), settings.userName());
        environment.insert(QString::fromLatin1(SaverPassword), settings.password());
        environment.insert(QString::fromLatin1(SaverStop), m_stop);
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(), {});
        if (!m_process.waitForStarted())
            throw Exception(QStringLiteral("Programme de l'autre utilisateur non lancé"));
    }
    OtherProgram(const OtherProgram &) = delete;
    OtherProgram &operator=(const OtherProgram &) = delete;
    ~OtherProgram() { stop(); }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        QFile stopFile(m_stop);
        if (!stopFile.open(QIODevice::WriteOnly))
            m_process.terminate();
        m_process.waitForFinished(60000);
        for (const QByteArray &line : m_process.readAllStandardOutput().split('\n')) {
            if (line == "refused")
                ++m_refused;
            else if (!line.isEmpty())
                m_waits.push_back(line.toLongLong());
        }
    }
    /// Call after stop().
    void report(benchmark::State &state)
    {
        std::sort(m_waits.begin(), m_waits.end());
        const auto percentile = [this](int p) {
            return m_waits.empty() ? 0.0 : double(m_waits[std::min(m_waits.size() - 1, m_waits.size() * p / 100)]);
        };
        state.counters["saves"] = double(m_waits.size());
        state.counters["refused"] = double(m_refused);
        state.counters["wait_median_ms"] = percentile(50);
        state.counters["wait_p90_ms"] = percentile(90);
        state.counters["wait_p99_ms"] = percentile(99);
        state.counters["wait_max_ms"] = m_waits.empty() ? 0.0 : double(m_waits.back());
        state.counters["over_1s"] =
            double(std::count_if(m_waits.begin(), m_waits.end(), [](qint64 w) { return w > 1000; }));
        // The distribution: saves by the bound their wait stayed under.
        const qint64 bounds[] = {10, 50, 100, 250, 500, 1000, 2000, 5000};
        std::string label = "waits (ms):";
        std::size_t counted = 0;
        for (const qint64 bound : bounds) {
            const auto under = std::size_t(std::lower_bound(m_waits.begin(), m_waits.end(), bound) - m_waits.begin());
            label += " <" + std::to_string(bound) + " " + std::to_string(under - counted);
            counted = under;
        }
        label += " more " + std::to_string(m_waits.size() - counted);
        state.SetLabel(label);
    }

private:
    QTemporaryDir m_folder;
    QString m_stop = m_folder.filePath(QStringLiteral("stop"));
    QProcess m_process;
    std::vector<qint64> m_waits;
    int m_refused = 0;
};

/// Where the PostgreSQL server of \a connection ran: its session's process
/// and this one's cores (the pace of a run follows the latency of a round
/// trip, which depends on them). Empty on SQLite.
std::string serverPlace(Connection &connection)
{
    if (connection.engine() != Engine::PostgreSQL)
        return {};
    const QString host = connection.hostName();
    const qint64 backend = Query::scalar(connection, QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
    // A process's last core is the 39th field of its stat line; its allowed cores are in its status.
    const auto coreOf = [](const QString &pid) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return QStringLiteral("?");
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        return fields.size() > 36 ? QString::fromLatin1(fields[36]) : QStringLiteral("?");
    };
    const auto allowedOf = [](const QString &pid) {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray &line : status.readAll().split('\n'))
                if (line.startsWith("Cpus_allowed_list:"))
                    return QString::fromLatin1(line.mid(18).trimmed());
        return QStringLiteral("?");
    };
    const bool local = host.startsWith(u'/') || host.startsWith(QStringLiteral("localhost")) ||
                       host.startsWith(QStringLiteral("127."));
    QString place = QStringLiteral("server %1").arg(host.startsWith(u'/') ? QStringLiteral("local socket") : host);
    if (local && QFileInfo::exists(QStringLiteral("/proc/%1").arg(backend)))
        place += QStringLiteral(", its session on core %1 (allowed %2)")
                     .arg(coreOf(QString::number(backend)), allowedOf(QString::number(backend)));
    else
        place += QStringLiteral(", its session on another machine or out of sight");
    place += QStringLiteral(", this program on core %1 (allowed %2)")
                 .arg(QString::number(sched_getcpu()), allowedOf(QStringLiteral("self")));
    return place.toStdString();
}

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
            state.SetLabel(serverPlace(global.SQLConnection()));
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
                                         OtherProgram user(database);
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
                OtherProgram user(*folder.database);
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
    if (qEnvironmentVariableIsSet(SaverHost)) {
        QCoreApplication app(argc, argv);
        try {
            return runSaver();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }
    return bench::runFolderBenchmarks(
        argc, argv, [] { bench::registerPerEngine(registerFor); }, [] { folders().clear(); });
}
