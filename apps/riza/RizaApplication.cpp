#include "apps/riza/RizaApplication.h"

#include "apps/riza/RizaCommands.h"
#include "platform/ui/Ribbon.h"
#include "reports/lists/ZEPHFullListFrm.h"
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
    // yet (the report repository's menu will be it) and a printed list keeps
    // its own look until style sheets come with the repository; whatever a
    // builder puts on the page goes with the page's groups.
    MainReportHooks reports;
    reports.clearReportsPage = [](RibbonPage &page) { page.clear(); };
    window->SetReportHooks(std::move(reports));
    return window;
}

} // namespace rz
