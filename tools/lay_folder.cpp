// Lays a folder on a server, with the server's administrator, so that the
// program can be tried on a folder without going through the creation wizard:
//   lay_folder [--postgresql] [--accounting DIR] [--sample] SERVER FOLDER ADMINISTRATOR PASSWORD
// With --sample the folder is filled with a company, its years 2021 to 2026
// (the first three closed), groupings, a few dozen assets of every kind made
// through the asset module, and leased goods (tools/SampleFolder.h), to be
// explored at once.
// With --accounting the folder is integrated: the scripts accounting.sql and
// accounting-data.sql of DIR first lay an accounting in the database (the
// test suite's stand-in, tests/fixtures/accounting, serves), and the asset
// tables go into it.
// SERVER is a data directory of the embedded engine, or with --postgresql the
// PostgreSQL server as the login dialog names it (host, host:port or socket
// directory). The administrator and password are those typed in the login
// dialog; a data directory that already has its administrator needs that
// password. The schema comes from the Scripts folder beside the program, as
// Riza's own (RIZA_SCRIPTS_DIR names another).
#include "platform/db/Connection.h"
#include "platform/db/ServerAdmin.h"
#include "shell/AdminDM.h"
#include "shell/FolderProcedures.h"
#include "shell/GlobalDM.h"
#include "shell/ScriptsTree.h"
#include "tools/SampleFolder.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>

#include <cstdio>

namespace {

struct Arguments
{
    rz::Engine engine = rz::Engine::SQLite;
    QString server;
    QString folder;
    QString administrator;
    QString password;
    QString accounting; ///< the folder of the accounting's scripts; empty: independent
    bool sample = false;
};

void configure(rz::Connection &connection, const Arguments &args, const QString &database)
{
    connection.setEngine(args.engine);
    connection.setHostName(args.server);
    connection.setDatabaseName(database);
    connection.setUserName(args.administrator);
    connection.setPassword(args.password);
}

/// Fills the laid folder with the sample, opened as the program's login
/// opens it.
void fillSample(const Arguments &args)
{
    TGlobalDataModule global;
    configure(global.SQLConnection(), args, args.folder);
    global.InstallLoginCheck({});
    global.SQLConnection().open();
    global.CheckBaseVersion();
    global.LoadPreferences();
    rz::fillSampleFolder(global);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QStringList given = QCoreApplication::arguments().mid(1);
    Arguments args;
    while (!given.isEmpty() && given.constFirst().startsWith(QStringLiteral("--"))) {
        const QString option = given.takeFirst();
        if (option == QStringLiteral("--postgresql")) {
            args.engine = rz::Engine::PostgreSQL;
        } else if (option == QStringLiteral("--accounting") && !given.isEmpty()) {
            args.accounting = given.takeFirst();
        } else if (option == QStringLiteral("--sample")) {
            args.sample = true;
        } else {
            given.clear(); // the usage below
            break;
        }
    }
    if (given.size() != 4) {
        std::fprintf(stderr,
                     "usage: lay_folder [--postgresql] [--accounting DIR] [--sample] SERVER FOLDER ADMINISTRATOR "
                     "PASSWORD\n");
        return 2;
    }
    args.server = given.at(0);
    args.folder = given.at(1);
    args.administrator = given.at(2);
    args.password = given.at(3);
    if (args.engine == rz::Engine::SQLite)
        QDir().mkpath(args.server);
    rz::installFolderProcedures();
    const QString &name = args.folder;
    try {
        rz::Connection server;
        configure(server, args, rz::Connection::MasterDatabase);
        rz::ServerAdmin::checkLogin(server, [](const QString &) { return true; });
        const std::unique_ptr<rz::ServerAdmin> admin = rz::ServerAdmin::forConnection(server);
        admin->createDatabase(name);
        bool laid = false;
        {
            rz::Connection folder;
            configure(folder, args, name);
            // Opened as the program opens its folders: on PostgreSQL the
            // session acts as the folder's group role, which then owns what
            // is laid in it, as the program's login expects.
            rz::ServerAdmin::installLoginCheck(folder, [](const QString &) { return true; });
            folder.open();
            TAdmin_DM schema(folder);
            const bool integrated = !args.accounting.isEmpty();
            laid = true;
            for (const char *file : {"accounting.sql", "accounting-data.sql"}) {
                if (integrated && laid)
                    laid = schema.ExecuteScript(
                        rz::readTextLines(QDir(args.accounting).filePath(QString::fromLatin1(file))));
            }
            laid = laid && schema.CreateFolderSchema(integrated);
            if (!laid)
                std::fprintf(stderr, "%s\n", schema.ResultError().toUtf8().constData());
        }
        if (laid && args.sample) {
            try {
                fillSample(args);
            } catch (const std::exception &error) {
                std::fprintf(stderr, "%s\n", error.what());
                laid = false;
            }
        }
        if (!laid) {
            admin->dropDatabase(name, rz::ServerAdmin::DropMode::CloseSessions);
            return 1;
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::printf("%s\n", name.toUtf8().constData());
    return 0;
}
