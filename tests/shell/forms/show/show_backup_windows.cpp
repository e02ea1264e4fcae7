// Shows the folder administration dialogs (back up, restore, contents of a
// backup file, attach, detach, delete) and the users dialog on a temporary
// server of the run's engine (RIZA_TEST_ENGINE), with a folder laid and
// backed up twice, and saves a picture of each into the folder given:
//   show_backup_windows <folder>
// Not a test: nothing checks what it shows.
#include "platform/core/LogSink.h"
#include "platform/db/Connection.h"
#include "platform/db/ServerAdmin.h"
#include "shell/AdminDM.h"
#include "shell/FolderProcedures.h"
#include "shell/GlobalDM.h"
#include "shell/forms/AttachDBFrm.h"
#include "shell/forms/DetachDBFrm.h"
#include "shell/forms/DropDBFrm.h"
#include "shell/forms/RestoreDBFrm.h"
#include "shell/forms/SaveDBContFrm.h"
#include "shell/forms/SaveDBFrm.h"
#include "shell/forms/UsersFrm.h"
#include "tests/support/db/TestDatabase.h"

#include <QtCore/QDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTabWidget>

#include <cstdio>

namespace {

void save(QWidget &dialog, const QString &folder, const QString &name)
{
    dialog.show();
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (!dialog.grab().save(path))
        std::fprintf(stderr, "%s non écrit\n", qPrintable(path));
    dialog.hide();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const QString engine =
        rz::test::testEngine() == rz::Engine::SQLite ? QStringLiteral("sqlite") : QStringLiteral("pg");
    rz::installFolderProcedures();
    rz::test::TestDatabase database(rz::test::testEngine());
    {
        // Laid as the program lays a folder: on PostgreSQL under its group role.
        auto db = std::make_unique<rz::Connection>();
        database.configure(*db);
        if (db->engine() == rz::Engine::SQLite) {
            db->setUserName(QStringLiteral("sa"));
            db->setPassword(QStringLiteral("secret"));
        }
        rz::ServerAdmin::installLoginCheck(*db, [](const QString &) { return true; });
        db->open();
        TAdmin_DM layer(*db, rz::ScriptsTree(QStringLiteral(RIZA_TEST_SCRIPTS_DIR)));
        rz::LogLines lay;
        layer.SetResultLogMemo(&lay);
        if (!layer.CreateFolderSchema(false)) {
            std::fprintf(stderr, "%s\n", qPrintable(lay.text()));
            return 1;
        }
    }
    TGlobalDataModule globals;
    rz::Connection &connection = globals.SQLConnection();
    database.configure(connection);
    if (connection.engine() == rz::Engine::SQLite) {
        connection.setUserName(QStringLiteral("sa"));
        connection.setPassword(QStringLiteral("secret"));
    }
    rz::ServerAdmin::installLoginCheck(connection, [](const QString &) { return true; });
    connection.open();
    TAdmin_DM admin(connection, rz::ScriptsTree(QStringLiteral(RIZA_TEST_SCRIPTS_DIR)));
    const QTemporaryDir files;
    const QString backup = files.filePath(QStringLiteral("%1_202403070905.bak").arg(database.name()));
    admin.BackupDataBase(database.name(), backup, QStringLiteral("Avant la clôture de l'exercice"));
    admin.BackupDataBase(database.name(), backup, QStringLiteral("Après la clôture"));

    rz::AdminDialogContext context;
    context.admin = &admin;
    context.openFolder = database.name();
    context.leaveFolder = [](const QString &) { return false; };
    {
        TSaveDB_Frm dialog(context);
        save(dialog, out, engine + QStringLiteral("-save"));
        // A file in a folder that does not exist: the command says why it
        // is unavailable.
        rz::DataSet &bases = admin.jvmBases();
        bases.edit();
        bases.fieldByName(QStringLiteral("BackupFileName"))
            .setValue(files.filePath(QStringLiteral("Documents/%1.bak").arg(database.name())));
        save(dialog, out, engine + QStringLiteral("-save-missing-folder"));
        bases.cancel();
    }
    {
        TRestoreDB_Frm dialog(context);
        save(dialog, out, engine + QStringLiteral("-restore"));
    }
    for (const bool readOnly : {true, false}) {
        TSaveDBCont_Frm dialog(context, readOnly);
        dialog.SetBackupFileName(backup);
        const QString name = engine + (readOnly ? QStringLiteral("-contents") : QStringLiteral("-contents-edit"));
        save(dialog, out, name);
        auto *pages = dialog.findChild<QTabWidget *>(QStringLiteral("pcInfo"));
        if (pages && pages->count() > 1) {
            pages->setCurrentIndex(1);
            save(dialog, out, name + QStringLiteral("-locations"));
            if (!readOnly) {
                // Restored under another name: the place follows the name.
                rz::DataSet &sets = admin.jvmBackupFile();
                sets.edit();
                sets.fieldByName(QStringLiteral("DataBaseName")).setValue(database.name() + QStringLiteral("_copie"));
                save(dialog, out, name + QStringLiteral("-locations-new-name"));
                sets.cancel();
            }
        }
    }
    {
        TAttachDB_Frm dialog(context);
        save(dialog, out, engine + QStringLiteral("-attach"));
    }
    {
        TDetachDB_Frm dialog(context);
        save(dialog, out, engine + QStringLiteral("-detach"));
    }
    {
        TDropDB_Frm dialog(context);
        save(dialog, out, engine + QStringLiteral("-drop"));
    }
    {
        TUsers_Frm dialog(globals, context, [](const QString &, const QString &typed, bool) { return typed; });
        rz::DataSet &users = dialog.Users_DM().jvmUsers();
        users.append();
        users.fieldByName(QStringLiteral("UserName")).setAsString(QStringLiteral("u2"));
        users.fieldByName(QStringLiteral("PassWord")).setAsString(QStringLiteral("secret"));
        save(dialog, out, engine + QStringLiteral("-users"));
        users.cancel();
    }
    connection.close();
    return 0;
}
