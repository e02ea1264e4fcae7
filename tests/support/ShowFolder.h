#pragma once

// The folder of a look-at program (show_*_windows): laid from the Scripts
// tree in a temporary SQLite server, integrated into the stand-in
// accounting when asked, and the global data module connected to it, the
// application's settings in a temporary file. The program defines
// RIZA_TEST_SCRIPTS_DIR and RIZA_TEST_FIXTURES_DIR. Not for tests: the
// database tests lay theirs through ShellDatabaseTest.
#include "framework/forms/KVAppOptions.h"
#include "platform/core/LogSink.h"
#include "platform/db/Connection.h"
#include "platform/settings/SettingsStore.h"
#include "shell/AdminDM.h"
#include "shell/FolderProcedures.h"
#include "shell/GlobalDM.h"
#include "shell/ScriptsTree.h"
#include "tests/support/db/TestDatabase.h"

#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <functional>

namespace rz::test {

class ShowFolder
{
public:
    /// Lays the folder, then runs \a lay on a connection of its own to add
    /// the rows the program shows. On failure the log is in error().
    explicit ShowFolder(bool integrated, const std::function<void(Connection &)> &lay = {})
        : m_store(m_dir.filePath(QStringLiteral("Riza.ini"))), m_database((installFolderProcedures(), Engine::SQLite))
    {
        m_options.SetAppStorage(&m_store);
        {
            auto db = m_database.connect();
            TAdmin_DM admin(*db, ScriptsTree(QStringLiteral(RIZA_TEST_SCRIPTS_DIR)));
            LogLines log;
            admin.SetResultLogMemo(&log);
            if (integrated)
                for (const char *file : {"accounting/accounting.sql", "accounting/accounting-data.sql"})
                    admin.ExecuteScript(
                        readTextLines(QStringLiteral(RIZA_TEST_FIXTURES_DIR "/") + QString::fromUtf8(file)));
            if (!admin.CreateFolderSchema(integrated)) {
                m_error = log.text();
                return;
            }
            if (lay)
                lay(*db);
        }
        m_globals.SetProgramDir(QFileInfo(QStringLiteral(RIZA_TEST_SCRIPTS_DIR)).absolutePath());
        m_globals.SetSettingsStore(&m_store);
        m_database.configure(m_globals.SQLConnection());
        m_globals.SQLConnection().open();
        m_globals.CheckBaseVersion();
        m_globals.LoadPreferences();
    }

    /// Empty when the folder was laid.
    const QString &error() const { return m_error; }
    TGlobalDataModule &globals() { return m_globals; }

private:
    QTemporaryDir m_dir;
    SettingsStore m_store;
    TKVApplicationOptions m_options;
    TestDatabase m_database;
    TGlobalDataModule m_globals;
    QString m_error;
};

} // namespace rz::test
