// Lays a small SQLite folder with a few report folders, reports and style
// sheets, then shows the "&Impression" page built from it and "Gestion des
// états" over it, to look at them under a display (not a test).
//   show_reports_manager            the editing mode
//   show_reports_manager export     the export mode, its list filled
//   show_reports_manager import     the import mode, a package read into its list
//   show_reports_manager frame      the style sheets and "Bordures" over them

#include "platform/data/DataSet.h"
#include "platform/db/Query.h"
#include "platform/report/ReportXml.h"
#include "platform/report/StyleSheet.h"
#include "platform/reportui/FrameDialog.h"
#include "platform/ui/Ribbon.h"
#include "reports/repository/ZEPHReportsExchange.h"
#include "reports/repository/ZEPHReportsManager.h"
#include "reports/repository/ZEPHReportsManagerFrm.h"
#include "reports/repository/ZEPHReportsMenu.h"
#include "shell/GlobalDM.h"
#include "tests/support/ShowFolder.h"

#include <QtCore/QLocale>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <cstdio>

namespace {

// Executes one statement on db, binding the values to its ? marks in order, so each value list in
// fill must follow its statement's column order.
void run(rz::Connection &db, const QString &sql, const QVariantList &values)
{
    rz::Query::run(db, sql, values);
}

// Inserts four folders and seven objects straight into the tables the manager was pointed at in
// main. A description holding a bar carries two texts: "Fiscal|Etats fiscaux" gives the toolbar
// text "Fiscal" and the menu text "Etats fiscaux".
void fill(rz::Connection &db)
{
    const QString folder = QStringLiteral("INSERT INTO IM_SysReportTree (Id_ReportTree, Id_Parent, Description, "
                                          "VisibleInMenu, CreateSubMenu, MenuOrder) VALUES (?, ?, ?, 1, ?, ?)");
    // Values are Id, parent, description, CreateSubMenu and MenuOrder, with VisibleInMenu fixed at
    // 1. Only 70012 creates a submenu, and 70013 hangs under it with a null menu order.
    run(db, folder, {70010, 1, QStringLiteral("Fiscal|Etats fiscaux"), 0, 1});
    run(db, folder, {70011, 1, QStringLiteral("Inventaire"), 0, 2});
    run(db, folder, {70012, 1, QStringLiteral("Listes|Listes diverses"), 1, 3});
    run(db, folder, {70013, 70012, QStringLiteral("Par compte"), 1, QVariant()});
    // Bound values are Id, folder, short and long description, Standard, TypeObjet and Formulaire.
    // Every row is visible, has applicable style sheets and is marked 6.2.
    const QString object = QStringLiteral(
        "INSERT INTO IM_SysReportLayout (Id_ReportLayout, Id_ReportTree, Description, DescriptionLongue, "
        "VisibleInMenu, Standard, TypeObjet, FeuillesStylesApplicables, Formulaire, VersBD) "
        "VALUES (?, ?, ?, ?, 1, ?, ?, 1, ?, '6.2')");
    // Rows 90 and 91 carry their own id as Standard number, while the rows from 70020 on pass a
    // null Standard.
    run(db, object,
        {90, 70010, QStringLiteral("2054|Immobilisations (2054)"), QStringLiteral("Tableau 2054"), 90, 1, 1});
    run(db, object, {91, 70010, QStringLiteral("2055|Amortissements (2055)"), QString(), 91, 1, 1});
    run(db, object, {70020, 70011, QStringLiteral("Inventaire détaillé"), QString(), QVariant(), 1, 0});
    run(db, object, {70021, 70011, QStringLiteral("Registre|Registre des biens"), QString(), QVariant(), 1, 3});
    run(db, object, {70022, 70012, QStringLiteral("Dotations"), QString(), QVariant(), 1, 0});
    run(db, object, {70023, 70013, QStringLiteral("Biens par compte"), QString(), QVariant(), 1, 0});
    // Rows 70030 and 70031 go into tree 2 with TypeObjet 2, unlike the report rows above, which
    // use TypeObjet 1.
    run(db, object, {70030, 2, QStringLiteral("Sobre"), QString(), QVariant(), 2, 0});
    // Four styles: all are bold except "Corps", and only "Total" is framed, on its top and bottom
    // sides.
    rz::report::StyleSheet sheet;
    for (const char *name : {"Titre", "Sous-titre", "Corps", "Total"}) {
        rz::report::Style style;
        style.name = QString::fromUtf8(name);
        style.font.bold = style.name != QStringLiteral("Corps");
        style.frame.sides =
            style.name == QStringLiteral("Total") ? rz::report::TopSide | rz::report::BottomSide : rz::report::NoSide;
        sheet.add(style);
    }
    // Runs between the inserts of 70030 and 70031, so only 70030 gets the written sheet as its
    // Layout.
    run(db, QStringLiteral("UPDATE IM_SysReportLayout SET Layout = ? WHERE Id_ReportLayout = 70030"),
        {rz::report::writeStyleSheet(sheet)});
    run(db, object, {70031, 2, QStringLiteral("Couleur"), QString(), QVariant(), 2, 0});
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Set before any widget is built, so number and date texts follow French conventions.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    rz::test::ShowFolder folder(false);
    // A non-empty error means the folder was not laid, so nothing is shown and the exit code is 1.
    if (!folder.error().isEmpty()) {
        std::fprintf(stderr, "folder not laid\n");
        return 1;
    }
    rz::Connection &db = folder.globals().SQLConnection();
    TZEPHReportsManager manager;
    // The manager is given its connection, tables, id procedure, forms and default sheet before
    // ReportsManagerDM and ForceInit are reached.
    manager.SetSQLConnection(&db);
    manager.SetTreeTableName(QStringLiteral("IM_SysReportTree"));
    manager.SetLayoutTableName(QStringLiteral("IM_SysReportLayout"));
    manager.SetIncIDProcName(QStringLiteral("IM_spIncID"));
    manager.SetAttachedForms(TZEPHReportsManager::RizaAttachedForms());
    manager.SetDefaultStylesSheet(QStringLiteral("Sobre"));
    manager.ReportsManagerDM(); // the fixed folders
    manager.ForceInit();
    // Runs after ForceInit, on the connection the manager now uses.
    fill(db);

    // A bare window holding the ribbon whose "&Impression" page TZEPHReportsMenu fills from the
    // manager. addStretch keeps the ribbon at the top.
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
    // At y 10 and 200 high, this window ends at y 210, above the manager window placed at y 260.
    frame.move(10, 10);
    frame.show();

    manager.Execute();
    // If the window Execute opened is not a TZEPHReportsManager_Frm, the cast yields null and the
    // program exits with 1.
    auto *window = qobject_cast<TZEPHReportsManager_Frm *>(manager.ReportsManagerFrm());
    if (!window)
        return 1;
    window->move(10, 260);
    window->resize(1100, 700);
    // With no argument the mode is empty and matches no branch below, so the manager stays in its
    // editing mode.
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    TZEPHReportsManager_DM &dm = manager.ReportsManagerDM();
    // Lives until main returns, so the package saved into it in import mode stays readable while
    // the windows are up.
    QTemporaryDir dir;
    // Expands the whole tree, then walks every item and makes current each one whose UserRole data
    // equals id. There is no break, so the last match is the one left current.
    const auto selectFolder = [window](int id) {
        auto *tree = window->findChild<QTreeWidget *>(QStringLiteral("TreeView"));
        tree->expandAll();
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toInt() == id)
                tree->setCurrentItem(*it);
    };
    // Both modes fill the export list with every report of the reports folder and then the current
    // object of the styles folder. They then switch to export mode and select folder 70010.
    if (mode == QStringLiteral("export") || mode == QStringLiteral("import")) {
        selectFolder(TZEPHReportsManager_DM::ReportsFolderID);
        dm.ReportsExport().LoadFromSource(TZEPHReportsExportPerimeter::repAll);
        selectFolder(TZEPHReportsManager_DM::StylesFolderID);
        dm.ReportsExport().LoadCurrentFromSource(true);
        manager.SetManagerMode(TManagerMode::mmExportMode);
        selectFolder(70010);
        // Import mode saves that list as etats.rpe in the temporary folder, reads it back into the
        // import list and switches to import mode.
        if (mode == QStringLiteral("import")) {
            dm.ReportsExport().SetFileName(dir.filePath(QStringLiteral("etats.rpe")));
            dm.ReportsExport().SaveToFile();
            dm.ReportsImport().SetFileName(dm.ReportsExport().FileName());
            dm.ReportsImport().LoadFromFile();
            manager.SetManagerMode(TManagerMode::mmImportMode);
        }
    } else if (mode == QStringLiteral("frame")) {
        selectFolder(TZEPHReportsManager_DM::StylesFolderID);
        // Moves to 70030, the row fill gave a written sheet, so its styles are what the dialog
        // opens over.
        dm.cldsReportLayout().locate(QStringLiteral("Id_ReportLayout"), 70030);
        // Fires once, half a second into the event loop, after the manager window is up. window is
        // both the timer's context and the dialog's parent.
        QTimer::singleShot(500, window, [window] {
            auto *dialog = new rz::report::FrameDialog(window);
            rz::report::Frame lines;
            lines.sides = rz::report::TopSide | rz::report::BottomSide;
            lines.widthPt = 1.5;
            dialog->setFrame(lines);
            dialog->move(700, 400);
            dialog->show();
        });
    }
    return app.exec();
}
