#pragma once

// For benchmarks only: a folder laid from the Scripts tree in a scratch
// database, filled with the benchmark's rows, and the global data module
// connected to it. RIZA_SCRIPTS_DIR is the benchmark target's Scripts tree.

#include "platform/core/Exception.h"
#include "platform/core/LogSink.h"
#include "platform/db/Connection.h"
#include "shell/AdminDM.h"
#include "shell/GlobalDM.h"
#include "shell/ScriptsTree.h"
#include "tests/support/db/TestDatabase.h"

#include <QtCore/QFileInfo>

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
    /// Raises rz::Exception when the schema cannot be created.
    void lay(Engine engine, const std::function<void(Connection &)> &fill)
    {
        database = std::make_unique<test::TestDatabase>(engine);
        {
            auto connection = database->connect();
            TAdmin_DM admin(*connection, ScriptsTree(QStringLiteral(RIZA_SCRIPTS_DIR)));
            LogLines log;
            admin.SetResultLogMemo(&log);
            if (!admin.CreateFolderSchema(false))
                throw Exception(QStringLiteral("Dossier non créé : ") + log.text());
            fill(*connection);
        }
        global = std::make_unique<TGlobalDataModule>();
        global->SetProgramDir(QFileInfo(QStringLiteral(RIZA_SCRIPTS_DIR)).absolutePath());
        database->configure(global->SQLConnection());
        global->SQLConnection().open();
        global->CheckBaseVersion();
        global->LoadPreferences();
    }
};

} // namespace rz::bench
