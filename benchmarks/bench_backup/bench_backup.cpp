// The backup and restore of a folder of 50,000 assets laid as the asset
// benchmarks lay it, on SQLite and (when RIZA_TEST_PG_HOST names a server)
// PostgreSQL, beside the bare copy they are measured against:
//   backup:       a set appended to a new backup file;
//   restore:      that set restored onto the folder (temporary copy, checks,
//                 swap);
//   bare_backup:  SQLite, a copy of the folder's file; PostgreSQL, pg_dump in
//                 custom format;
//   bare_restore: SQLite, a copy of the image back; PostgreSQL, pg_restore
//                 into an empty database.
// Goal: each within 1.5 times its bare counterpart.
#include "benchmarks/support/AssetFolder.h"
#include "benchmarks/support/BenchFolder.h"
#include "platform/core/Exception.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/PostgresClientPrograms.h"
#include "platform/db/Query.h"
#include "platform/db/ServerAdmin.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <benchmark/benchmark.h>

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
    QString name() const { return folder.database->name(); }
    QString file(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    PostgresClientPrograms programs()
    {
        const int version =
            Query::scalar(*server, QStringLiteral("SELECT current_setting('server_version_num')")).toInt();
        PostgresClientPrograms found = PostgresClientPrograms::find(version / 10000, {});
        if (!found.found())
            throw Exception(found.missingReason());
        return found;
    }
    /// pg_dump of the folder in custom format into dump.custom.
    void dump(const PostgresClientPrograms &programs)
    {
        PostgresClientPrograms::run(
            programs.pgDump(),
            QStringList{QStringLiteral("--format=custom"), QStringLiteral("--file"), file("dump.custom")} +
                PostgresClientPrograms::connectionArguments(*server) + QStringList{QStringLiteral("--dbname"), name()},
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

void registerFor(Engine engine, const char *label)
{
    const std::string prefix = label;
    benchmark::RegisterBenchmark((prefix + "/backup").c_str(),
                                 [engine](benchmark::State &state) {
                                     Work work(engine);
                                     for (auto _ : state) {
                                         state.PauseTiming();
                                         QFile::remove(work.file("dossier.bak"));
                                         state.ResumeTiming();
                                         work.admin->backupDatabase(work.name(), work.file("dossier.bak"), header());
                                     }
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);

    benchmark::RegisterBenchmark((prefix + "/restore").c_str(),
                                 [engine](benchmark::State &state) {
                                     Work work(engine);
                                     work.admin->backupDatabase(work.name(), work.file("dossier.bak"), header());
                                     work.folder.global->SQLConnection().close(); // nobody on it
                                     for (auto _ : state)
                                         work.admin->restoreDatabase(work.file("dossier.bak"), 1, work.name());
                                     work.folder.global->SQLConnection().open();
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);

    benchmark::RegisterBenchmark((prefix + "/bare_backup").c_str(),
                                 [engine](benchmark::State &state) {
                                     Work work(engine);
                                     if (engine == Engine::SQLite) {
                                         auto folderConnection = work.server->clone(work.name());
                                         const QString source = folderConnection->sqliteFilePath();
                                         // Its log merged, the file alone is the folder.
                                         work.folder.global->SQLConnection().execute(
                                             QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
                                         for (auto _ : state) {
                                             state.PauseTiming();
                                             QFile::remove(work.file("copie.sqlite"));
                                             state.ResumeTiming();
                                             if (!QFile::copy(source, work.file("copie.sqlite")))
                                                 throw Exception(QStringLiteral("Copie impossible"));
                                         }
                                         return;
                                     }
                                     const PostgresClientPrograms programs = work.programs();
                                     for (auto _ : state)
                                         work.dump(programs);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);

    benchmark::RegisterBenchmark(
        (prefix + "/bare_restore").c_str(),
        [engine](benchmark::State &state) {
            Work work(engine);
            if (engine == Engine::SQLite) {
                auto folderConnection = work.server->clone(work.name());
                work.folder.global->SQLConnection().execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
                QFile::copy(folderConnection->sqliteFilePath(), work.file("image.sqlite"));
                for (auto _ : state) {
                    state.PauseTiming();
                    QFile::remove(work.file("copie.sqlite"));
                    state.ResumeTiming();
                    if (!QFile::copy(work.file("image.sqlite"), work.file("copie.sqlite")))
                        throw Exception(QStringLiteral("Copie impossible"));
                }
                return;
            }
            const PostgresClientPrograms programs = work.programs();
            work.dump(programs);
            const QString target = work.name() + QStringLiteral("_nu");
            for (auto _ : state) {
                state.PauseTiming();
                work.server->execute(
                    QStringLiteral("DROP DATABASE IF EXISTS %1").arg(Dialect::quoteCatalogueName(target)));
                work.server->execute(
                    QStringLiteral("CREATE DATABASE %1 TEMPLATE template0").arg(Dialect::quoteCatalogueName(target)));
                state.ResumeTiming();
                PostgresClientPrograms::run(
                    programs.pgRestore(),
                    QStringList{QStringLiteral("--no-owner"), QStringLiteral("--no-privileges")} +
                        PostgresClientPrograms::connectionArguments(*work.server) +
                        QStringList{QStringLiteral("--dbname"), target, work.file("dump.custom")},
                    *work.server);
            }
            work.server->execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(Dialect::quoteCatalogueName(target)));
        })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runFolderBenchmarks(
        argc, argv, [] { bench::registerPerEngine(registerFor); }, [] { folders().clear(); });
}
