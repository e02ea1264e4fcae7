#pragma once

// For benchmarks only: a folder laid from the Scripts tree in a scratch
// database, filled with the benchmark's rows, and the global data module
// connected to it. RIZA_SCRIPTS_DIR is the benchmark target's Scripts tree.

#include "benchmarks/support/PerEngine.h"
#include "platform/core/Exception.h"
#include "platform/core/LogSink.h"
#include "platform/db/Connection.h"
#include "platform/db/ServerAdmin.h"
#include "shell/AdminDM.h"
#include "shell/FolderProcedures.h"
#include "shell/GlobalDM.h"
#include "shell/ScriptsTree.h"
#include "tests/support/db/TestDatabase.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace rz::bench {

/// A scratch folder and the global data module over it; free it before the
/// application object goes.
struct BenchFolder
{
    std::unique_ptr<test::TestDatabase> database;
    std::unique_ptr<TGlobalDataModule> global;

    /// Creates the folder's schema on \a engine, lets \a fill write its rows
    /// through a connection of its own, then connects the global data module.
    /// \a accounting: the folder of the stand-in accounting's scripts
    /// (accounting.sql, accounting-data.sql), laid first, the folder then
    /// integrated into it; empty: an independent folder. Raises
    /// rz::Exception when the schema cannot be created.
    void lay(Engine engine, const std::function<void(Connection &)> &fill, const QString &accounting = {})
    {
        database = std::make_unique<test::TestDatabase>(engine);
        {
            Connection connection;
            database->configure(connection);
            // Laid as the program lays a folder: on PostgreSQL the session
            // works as the folder's group role, which owns what it creates
            // (and so may dump and restore it, as a backup does).
            if (engine == Engine::PostgreSQL)
                ServerAdmin::installLoginCheck(connection, {});
            connection.open();
            TAdmin_DM admin(connection, ScriptsTree(QStringLiteral(RIZA_SCRIPTS_DIR)));
            LogLines log;
            admin.SetResultLogMemo(&log);
            if (!accounting.isEmpty())
                for (const char *file : {"accounting.sql", "accounting-data.sql"})
                    admin.ExecuteScript(readTextLines(accounting + u'/' + QString::fromUtf8(file)));
            if (!admin.CreateFolderSchema(!accounting.isEmpty()))
                throw Exception(QStringLiteral("Dossier non créé : ") + log.text());
            fill(connection);
        }
        global = std::make_unique<TGlobalDataModule>();
        global->SetProgramDir(QFileInfo(QStringLiteral(RIZA_SCRIPTS_DIR)).absolutePath());
        database->configure(global->SQLConnection());
        global->SQLConnection().open();
        global->CheckBaseVersion();
        global->LoadPreferences();
    }
};

/// The scratch folders of a benchmark, one per engine, each laid at its
/// first use with the benchmark's rows (and the time it took told).
class BenchFolders : public PerEngine<BenchFolder>
{
public:
    /// \a fill writes the rows of \a assetCount assets; \a accounting: as
    /// BenchFolder::lay() takes it.
    BenchFolders(std::function<void(Connection &)> fill, int assetCount, QString accounting = {})
        : PerEngine([fill = std::move(fill), assetCount, accounting](BenchFolder &f, Engine engine) {
              QElapsedTimer timer;
              timer.start();
              f.lay(engine, fill, accounting);
              std::fprintf(stderr, "Dossier de %d immobilisations préparé en %.1f s\n", assetCount,
                           double(timer.elapsed()) / 1000.0);
          })
    {
    }
};

/// The body of a folder benchmark's main(): the application object and the
/// folder procedures, \a registerAll (the benchmarks registered at run
/// time), the run, then \a release frees the folders while the application
/// object still exists. 1 when a benchmark failed. A benchmark of windows
/// names QApplication as \a Application.
template <typename Application = QCoreApplication>
int runFolderBenchmarks(int argc, char **argv, const std::function<void()> &registerAll,
                        const std::function<void()> &release)
{
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    installFolderProcedures();
    registerAll();
    try {
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    release();
    return 0;
}

} // namespace rz::bench
