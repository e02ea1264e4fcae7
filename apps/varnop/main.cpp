// Varnop: the transfer wizard as the main window. No command line and no
// login dialog: the wizard asks for the server and the administrator.
#include "platform/settings/SettingsStore.h"
#include "platform/ui/GuardedApplication.h"
#include "platform/ui/WidgetMessageBoxes.h"
#include "transfer/forms/TrfBaseFrm.h"

#include <QtCore/QLibraryInfo>
#include <QtCore/QLocale>
#include <QtCore/QTranslator>

int main(int argc, char **argv)
{
    rz::GuardedApplication application(argc, argv);
    // Riza's settings: the connection profile is shared with it.
    QApplication::setOrganizationName(QStringLiteral("ZEPH"));
    QApplication::setApplicationName(QStringLiteral("Riza"));
    QApplication::setApplicationDisplayName(
        QStringLiteral("Transfert d'immobilisations indépendantes dans un dossier KV"));
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    QTranslator translator;
    if (translator.load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&translator);
    rz::WidgetMessageBoxes boxes;
    const rz::ScopedMessageBoxHandler showBoxes(&boxes);
    rz::SettingsStore settings;
    TTrfBase_Frm window(&settings);
    window.show();
    return application.exec();
}
