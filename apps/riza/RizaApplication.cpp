#include "apps/riza/RizaApplication.h"

#include "apps/riza/RizaCommands.h"
#include "framework/lists/ZEPHList.h"
#include "platform/report/ReportDataSource.h"
#include "platform/ui/Ribbon.h"
#include "reports/binding/FolderStyleSheet.h"
#include "reports/data/ReportsDM.h"
#include "reports/lists/ZEPHFullListFrm.h"
#include "reports/repository/ZEPHReportsManager.h"
#include "reports/repository/ZEPHReportsMenu.h"
#include "shell/GlobalDM.h"
#include "shell/MainCommandStates.h"
#include "shell/forms/Main.h"

#include <QtCore/QLibraryInfo>
#include <QtCore/QLocale>
#include <QtCore/QTranslator>
#include <QtWidgets/QApplication>

namespace rz {

void setUpRizaApplication(QApplication &application)
{
    QApplication::setOrganizationName(QStringLiteral("ZEPH"));
    QApplication::setApplicationName(QStringLiteral("Riza"));
    QApplication::setApplicationDisplayName(QStringLiteral("Palvenor"));
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    // Qt's own dialogs (file choice, text menus) in French when the
    // translations are installed; in English otherwise.
    auto *translator = new QTranslator(&application);
    if (translator->load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    else
        delete translator;
}

std::unique_ptr<TMainFrm> createRizaMainWindow(SettingsStore &settings)
{
    // The list window behind the main window's lists.
    installFullListWindow();
    auto window = std::make_unique<TMainFrm>(settings);
    registerRizaCommands(window->Commands());
    // The report pieces of the window: the folder's report repository behind
    // "Gestion des états" and the "&Impression" page built from it.
    TMainFrm *frame = window.get();
    auto *manager = new TZEPHReportsManager(frame);
    installRizaReportsManager(*manager);
    manager->SetAppStorage(&settings);
    auto *menu = new TZEPHReportsMenu(manager, TZEPHReportsMenu::Rules::Ribbon, frame);
    const auto printPage = [frame]() -> RibbonPage * {
        for (RibbonPage *page : frame->Ribbon()->pages())
            if (page->objectName() == QString::fromLatin1(MainPages::Impression))
                return page;
        return nullptr;
    };
    // The page is rebuilt when the window closes after changes.
    manager->OnCloseManagerForm = [menu, printPage](bool modified) {
        RibbonPage *page = printPage();
        if (!modified || !page)
            return;
        menu->Clear();
        page->clear();
        menu->Generate(0, *page);
    };
    // The folder's default style sheet is the manager's active one: its name
    // read with the preferences and stored again before each disconnection;
    // the printed lists take its look.
    TGlobalDataModule *global = &window->GlobalData();
    global->SetStyleSheetHooks({[manager] { return manager->DefaultStylesSheet(); },
                                [manager](const QString &name) { manager->SetDefaultStylesSheet(name); }});
    rz::MainReportHooks reports;
    reports.configListReport = [global, manager](TZEPHFullList *, report::Report *report) {
        if (report)
            applyFolderStyleSheet(*report, global->SQLConnection(), manager->DefaultStylesSheet());
    };
    reports.buildReportsPage = [manager, menu, frame, global](RibbonPage &page) {
        // A connection to a folder: the repository and its window are built
        // again on it.
        manager->SetSQLConnection(&global->SQLConnection());
        manager->SetAdminMode(frame->AdminMenuMode());
        manager->SetVersBD(global->BaseVersion());
        manager->ForceInit();
        FreeReports_DM();
        menu->Clear();
        menu->Generate(0, page);
    };
    // The report data is created on the first report and goes with its folder.
    reports.folderClosing = [] { FreeReports_DM(); };
    manager->OnRegisterSources = [global](report::DataSourceRegistry &sources) {
        Reports_DM(*global).RegisterSources(sources);
    };
    reports.clearReportsPage = [menu](RibbonPage &page) {
        menu->Clear();
        page.clear();
    };
    window->SetReportHooks(std::move(reports));
    return window;
}

} // namespace rz
