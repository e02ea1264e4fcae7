// The backup and restore of a folder of 50,000 assets laid as the asset
// benchmarks lay it, on SQLite and (when RIZA_TEST_PG_HOST names a server)
// PostgreSQL, each beside its floor, measured in the same iteration:
//   backup:  a set appended to a new backup file; its floor, the same image
//            made and written once, synced (SQLite: the folder's file copied
//            and synced; PostgreSQL: pg_dump as the backup runs it);
//   restore: that set restored onto the folder (temporary copy, checks,
//            swap); its floor, the same image written into a new place,
//            synced and checked (SQLite: the folder's file copied, synced and
//            quick-checked; PostgreSQL: a new database created and the
//            archive restored into it in one transaction).
// Each line gives the operation's time, its floor (floor_ms) and their ratio
// (x_floor). Goal: each within 1.5 times its floor.
#include "benchmarks/support/AssetFolder.h"
#include "benchmarks/support/BenchFolder.h"
#include "platform/core/Exception.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/PostgresClientPrograms.h"
#include "platform/db/Query.h"
#include "platform/db/ServerAdmin.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <benchmark/benchmark.h>

#include <unistd.h>

using namespace rz;

namespace {

constexpr int AssetCount = 50000;

void fillFolder(Connection &c)
{
    bench::layAssetFolder(c, AssetCount, 10, 4, 2034);
}

bench::BenchFolders &folders()
{
    static bench::BenchFolders all(fillFolder, AssetCount);
    return all;
}

/// Copies \a from into the new file \a to and syncs it to the disk.
void copySynced(const QString &from, const QString &to)
{
    if (!QFile::copy(from, to))
        throw Exception(QStringLiteral("Copie impossible"));
    QFile copy(to);
    if (!copy.open(QIODevice::ReadWrite) || ::fsync(copy.handle()) != 0)
        throw Exception(QStringLiteral("Copie non écrite sur le disque"));
}

/// The server administration over the folder's own server, and a work folder.
struct Work
{
    explicit Work(Engine engine) : folder(folders().of(engine))
    {
        // On the server alone: the folder is left free for its restore.
        server = folder.database->connect()->clone(Connection::MasterDatabase);
        server->open();
        admin = ServerAdmin::forConnection(*server);
        if (!dir.isValid())
            throw Exception(QStringLiteral("Répertoire temporaire impossible"));
    }
    Engine engine() const { return server->engine(); }
    QString name() const { return folder.database->name(); }
    QString file(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    /// SQLite: the folder's file, its log merged into it.
    QString sqliteFile()
    {
        folder.global->SQLConnection().execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        return server->clone(name())->sqliteFilePath();
    }
    PostgresClientPrograms programs()
    {
        const int version =
            Query::scalar(*server, QStringLiteral("SELECT current_setting('server_version_num')")).toInt();
        PostgresClientPrograms found = PostgresClientPrograms::find(version / 10000, {});
        if (!found.found())
            throw Exception(found.missingReason());
        return found;
    }
    /// pg_dump of the folder into \a target, as a backup runs it.
    void dump(const PostgresClientPrograms &programs, const QString &target)
    {
        PostgresClientPrograms::run(programs.pgDump(),
                                    QStringList{QStringLiteral("--format=custom"), QStringLiteral("--compress=1"),
                                                QStringLiteral("--file"), target} +
                                        PostgresClientPrograms::connectionArguments(*server) +
                                        QStringList{QStringLiteral("--dbname"), name()},
                                    *server);
    }

    bench::BenchFolder &folder;
    std::unique_ptr<Connection> server;
    std::unique_ptr<ServerAdmin> admin;
    QTemporaryDir dir;
};

BackupSet header()
{
    BackupSet set;
    set.userName = QStringLiteral("sa");
    set.description = QStringLiteral("banc d'essai");
    return set;
}

/// Runs \a run then \a floor at each iteration, each after \a prepare
/// (untimed: the removal of what the last one wrote); the benchmark's time is
/// \a run's, its floor and their ratio are counters of the same line.
void measure(benchmark::State &state, const std::function<void()> &prepare, const std::function<void()> &run,
             const std::function<void()> &floor)
{
    double runMs = 0;
    double floorMs = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        prepare();
        timer.start();
        run();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000.0);
        runMs += ms;
        prepare();
        timer.start();
        floor();
        floorMs += double(timer.nsecsElapsed()) / 1e6;
    }
    state.counters["floor_ms"] = floorMs / double(state.iterations());
    state.counters["x_floor"] = floorMs > 0 ? runMs / floorMs : 0.0;
}

void backup(benchmark::State &state, Engine engine)
{
    Work work(engine);
    const QString target = work.file("dossier.bak");
    const QString copy = work.file("copie");
    const auto prepare = [&] {
        QFile::remove(target);
        QFile::remove(copy);
    };
    qint64 bytes = 0;
    const auto run = [&] {
        work.admin->backupDatabase(work.name(), target, header());
        bytes = QFile(target).size();
    };
    if (engine == Engine::SQLite) {
        const QString source = work.sqliteFile();
        measure(state, prepare, run, [&] { copySynced(source, copy); });
    } else {
        const PostgresClientPrograms programs = work.programs();
        measure(state, prepare, run, [&] { work.dump(programs, copy); });
    }
    state.counters["Mo"] = double(bytes) / 1e6;
}

void restore(benchmark::State &state, Engine engine)
{
    Work work(engine);
    work.admin->backupDatabase(work.name(), work.file("dossier.bak"), header());
    const QString source = engine == Engine::SQLite ? work.sqliteFile() : QString();
    work.folder.global->SQLConnection().close(); // nobody on it
    const auto run = [&] { work.admin->restoreDatabase(work.file("dossier.bak"), 1, work.name()); };
    if (engine == Engine::SQLite) {
        // The copy lies beside the folder, where the restore writes its own.
        const QString image = work.file("image.sqlite");
        QFile::copy(source, image);
        const QString copy = source + QStringLiteral(".plancher");
        measure(
            state, [&] { QFile::remove(copy); }, run,
            [&] {
                copySynced(image, copy);
                auto checked = Connection::sqliteFile(copy);
                checked->open();
                checked->execute(QStringLiteral("PRAGMA mmap_size = 1073741824"));
                if (Query::scalar(*checked, QStringLiteral("PRAGMA quick_check")).toString() != u"ok")
                    throw Exception(QStringLiteral("Copie endommagée"));
            });
        QFile::remove(copy);
    } else {
        const PostgresClientPrograms programs = work.programs();
        work.dump(programs, work.file("dump.custom"));
        const QString target = work.name() + QStringLiteral("_nu");
        const auto drop = [&] {
            work.server->execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(Dialect::quoteCatalogueName(target)));
        };
        measure(state, drop, run, [&] {
            work.server->execute(
                QStringLiteral("CREATE DATABASE %1 TEMPLATE template0").arg(Dialect::quoteCatalogueName(target)));
            PostgresClientPrograms::run(programs.pgRestore(),
                                        QStringList{QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
                                                    QStringLiteral("--exit-on-error"),
                                                    QStringLiteral("--single-transaction")} +
                                            PostgresClientPrograms::connectionArguments(*work.server) +
                                            QStringList{QStringLiteral("--dbname"), target, work.file("dump.custom")},
                                        *work.server);
        });
        drop();
    }
    work.folder.global->SQLConnection().open();
}

void registerFor(Engine engine, const char *label)
{
    const std::string prefix = label;
    for (const auto &[name, body] : {std::pair{"/backup", &backup}, std::pair{"/restore", &restore}})
        benchmark::RegisterBenchmark((prefix + name).c_str(),
                                     [engine, body = body](benchmark::State &state) { body(state, engine); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(3);
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runFolderBenchmarks(
        argc, argv, [] { bench::registerPerEngine(registerFor); }, [] { folders().clear(); });
}
