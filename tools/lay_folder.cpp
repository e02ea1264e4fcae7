// Lays an independent folder in a data directory of the embedded engine, with
// the directory's first administrator, so that the program can be tried on a
// folder without going through the creation wizard:
//   lay_folder DATA_DIRECTORY FOLDER ADMINISTRATOR PASSWORD
// The administrator and password are those typed in the login dialog; a
// directory that already has its administrator needs that password. The
// schema comes from the Scripts folder beside the program, as Riza's own
// (RIZA_SCRIPTS_DIR names another).
#include "platform/db/Connection.h"
#include "platform/db/ServerAdmin.h"
#include "shell/AdminDM.h"
#include "shell/FolderProcedures.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>

#include <cstdio>

namespace {

void configure(rz::Connection &connection, const QStringList &args, const QString &database)
{
    connection.setEngine(rz::Engine::SQLite);
    connection.setHostName(args.at(1));
    connection.setDatabaseName(database);
    connection.setUserName(args.at(3));
    connection.setPassword(args.at(4));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: lay_folder DATA_DIRECTORY FOLDER ADMINISTRATOR PASSWORD\n");
        return 2;
    }
    QDir().mkpath(args.at(1));
    rz::installFolderProcedures();
    const QString name = args.at(2);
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
            folder.open();
            TAdmin_DM schema(folder);
            laid = schema.CreateFolderSchema(false);
            if (!laid)
                std::fprintf(stderr, "%s\n", schema.ResultError().toUtf8().constData());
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
