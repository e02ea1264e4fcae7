// Shows the folder creation wizard or the upgrade dialog on a temporary SQLite
// server, to look at them:
//   show_admin_windows [page1|page2|page3|page4|failed|convert]
// page1 (default) to page3: the wizard's page; page4: after a creation that
// succeeded; failed: after one that failed; convert: the upgrade dialog after
// the upgrade of a folder at 6.0. Not a test: nothing checks what it shows.
#include "platform/core/LogSink.h"
#include "platform/db/Query.h"
#include "shell/AdminDM.h"
#include "shell/FolderProcedures.h"
#include "shell/forms/ConvertDataBaseFrm.h"
#include "shell/forms/CreateDataBaseFrm.h"
#include "tests/support/db/TestDatabase.h"

#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QRadioButton>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("page1");
    rz::installFolderProcedures();
    rz::test::TestDatabase database(rz::Engine::SQLite);
    auto db = database.connect();
    TAdmin_DM admin(*db, rz::ScriptsTree(QStringLiteral(RIZA_TEST_SCRIPTS_DIR)));

    if (mode == u"convert") {
        rz::LogLines lay;
        admin.SetResultLogMemo(&lay);
        admin.CreateFolderSchema(false);
        admin.SetResultLogMemo(nullptr);
        rz::Query::run(*db, QStringLiteral("UPDATE IM_SysAppInfo SET Version = ?"), {QStringLiteral("6.0")});
        TConvertDataBase_Frm::ShowConvertDataBase(admin, database.name(), QStringLiteral("6.0"), false);
        return 0;
    }

    TCreateDataBase_Frm wizard(admin, false, QStringLiteral("POSTE-COMPTA"));
    wizard.show();
    auto *baseName = wizard.findChild<QLineEdit *>(QStringLiteral("edBaseName"));
    QTimer::singleShot(100, &wizard, [&] {
        if (mode == u"page1")
            return;
        if (mode != u"page3")
            wizard.findChild<QRadioButton *>(QStringLiteral("rbIndependent"))->setChecked(true);
        wizard.next();
        if (mode == u"page2" || mode == u"page3")
            return;
        baseName->setText(mode == u"failed" ? QStringLiteral("Compta'2024") : QStringLiteral("Compta2024"));
        if (mode == u"failed") {
            // A name the check of the page would refuse goes straight to the run.
            baseName->setText(QStringLiteral("Compta2024"));
            wizard.next();
            wizard.findChild<QLineEdit *>(QStringLiteral("edBasePath"))->setText(QStringLiteral("/chemin/absent"));
        } else {
            wizard.next();
        }
        wizard.button(QWizard::FinishButton)->click();
    });
    return app.exec();
}
