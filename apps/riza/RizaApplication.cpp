#include "apps/riza/RizaApplication.h"

#include "apps/riza/RizaCommands.h"
#include "framework/lists/ZEPHList.h"
#include "platform/ui/Ribbon.h"
#include "reports/lists/FolderStyleSheet.h"
#include "reports/lists/ZEPHFullListFrm.h"
#include "shell/GlobalDM.h"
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
    // The report pieces of the window. The "&Impression" page has no builder
    // yet (the report repository's menu will be it); whatever a builder puts
    // on the page goes with the page's groups.
    MainReportHooks reports;
    reports.clearReportsPage = [](RibbonPage &page) { page.clear(); };
    window->SetReportHooks(std::move(reports));
    // The folder's default style sheet: its name read with the preferences and
    // stored again before each disconnection; the printed lists take its look.
    auto sheetName = std::make_shared<QString>();
    TGlobalDataModule *global = &window->GlobalData();
    global->SetStyleSheetHooks(
        {[sheetName] { return *sheetName; }, [sheetName](const QString &name) { *sheetName = name; }});
    installFolderStyleSheetHook([global] { return &global->SQLConnection(); }, [sheetName] { return *sheetName; });
    QObject::connect(window.get(), &QObject::destroyed, [] { TZEPHFullList::SetDefaultConfigReport({}); });
    return window;
}

} // namespace rz
