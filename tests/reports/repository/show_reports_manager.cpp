// Lays a small SQLite folder with a few report folders, reports and style
// sheets, then shows the "&Impression" page built from it and "Gestion des
// états" over it, to look at them under a display (not a test).

#include "platform/db/Query.h"
#include "platform/ui/Ribbon.h"
#include "reports/repository/ZEPHReportsManager.h"
#include "reports/repository/ZEPHReportsManagerFrm.h"
#include "reports/repository/ZEPHReportsMenu.h"
#include "shell/AdminDM.h"
#include "shell/FolderProcedures.h"
#include "shell/ScriptsTree.h"
#include "tests/support/db/TestDatabase.h"

#include <QtCore/QLocale>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>

#include <cstdio>

namespace {

void run(rz::Connection &db, const QString &sql, const QVariantList &values)
{
    rz::Query::run(db, sql, values);
}

void fill(rz::Connection &db)
{
    const QString folder = QStringLiteral("INSERT INTO IM_SysReportTree (Id_ReportTree, Id_Parent, Description, "
                                          "VisibleInMenu, CreateSubMenu, MenuOrder) VALUES (?, ?, ?, 1, ?, ?)");
    run(db, folder, {70010, 1, QStringLiteral("Fiscal|Etats fiscaux"), 0, 1});
    run(db, folder, {70011, 1, QStringLiteral("Inventaire"), 0, 2});
    run(db, folder, {70012, 1, QStringLiteral("Listes|Listes diverses"), 1, 3});
    run(db, folder, {70013, 70012, QStringLiteral("Par compte"), 1, QVariant()});
    const QString object = QStringLiteral(
        "INSERT INTO IM_SysReportLayout (Id_ReportLayout, Id_ReportTree, Description, DescriptionLongue, "
        "VisibleInMenu, Standard, TypeObjet, FeuillesStylesApplicables, Formulaire, VersBD) "
        "VALUES (?, ?, ?, ?, 1, ?, ?, 1, ?, '6.2')");
    run(db, object,
        {100, 70010, QStringLiteral("2054|Immobilisations (2054)"), QStringLiteral("Tableau 2054"), 100, 1, 1});
    run(db, object, {101, 70010, QStringLiteral("2055|Amortissements (2055)"), QString(), 101, 1, 1});
    run(db, object, {70020, 70011, QStringLiteral("Inventaire détaillé"), QString(), QVariant(), 1, 0});
    run(db, object, {70021, 70011, QStringLiteral("Registre|Registre des biens"), QString(), QVariant(), 1, 3});
    run(db, object, {70022, 70012, QStringLiteral("Dotations"), QString(), QVariant(), 1, 0});
    run(db, object, {70023, 70013, QStringLiteral("Biens par compte"), QString(), QVariant(), 1, 0});
    run(db, object, {70030, 2, QStringLiteral("Sobre"), QString(), QVariant(), 2, 0});
    run(db, object, {70031, 2, QStringLiteral("Couleur"), QString(), QVariant(), 2, 0});
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    rz::installFolderProcedures();
    rz::test::TestDatabase database(rz::Engine::SQLite);
    std::unique_ptr<rz::Connection> db = database.connect();
    {
        TAdmin_DM admin(*db, rz::ScriptsTree(QStringLiteral(RIZA_TEST_SCRIPTS_DIR)));
        if (!admin.CreateFolderSchema(false)) {
            std::fprintf(stderr, "folder not laid\n");
            return 1;
        }
    }
    TZEPHReportsManager manager;
    manager.SetSQLConnection(db.get());
    manager.SetTreeTableName(QStringLiteral("IM_SysReportTree"));
    manager.SetLayoutTableName(QStringLiteral("IM_SysReportLayout"));
    manager.SetIncIDProcName(QStringLiteral("IM_spIncID"));
    manager.SetAttachedForms(TZEPHReportsManager::RizaAttachedForms());
    manager.SetDefaultStylesSheet(QStringLiteral("Sobre"));
    manager.ReportsManagerDM(); // the fixed folders
    manager.ForceInit();
    fill(*db);

    QWidget frame;
    frame.setWindowTitle(QStringLiteral("Impression"));
    auto *layout = new QVBoxLayout(&frame);
    auto *ribbon = new rz::Ribbon(&frame);
    rz::RibbonPage *page = ribbon->addPage(QStringLiteral("&Impression"), 0);
    layout->addWidget(ribbon);
    layout->addStretch();
    TZEPHReportsMenu menu(&manager);
    menu.Generate(0, *page);
    frame.resize(900, 200);
    frame.move(10, 10);
    frame.show();

    manager.Execute();
    if (QWidget *window = manager.ReportsManagerFrm())
        window->move(10, 260);
    return app.exec();
}
