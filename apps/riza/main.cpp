// Riza: the fixed-asset program. No command line: everything starts from the
// login dialog that the main window opens as it shows.
#include "shell/forms/Main.h"
#include "apps/riza/RizaApplication.h"
#include "framework/exprforms/BuilderDialogs.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/GuardedApplication.h"
#include "platform/ui/WidgetMessageBoxes.h"
#include "platform/ui/WorkProgressWindow.h"

int main(int argc, char **argv)
{
    rz::GuardedApplication application(argc, argv);
    rz::setUpRizaApplication(application);
    rz::WidgetMessageBoxes boxes;
    const rz::ScopedMessageBoxHandler showBoxes(&boxes);
    // A long work that the user may stop (a report's preparation) shows its
    // progress window with "Annuler" once it lasts.
    rz::WorkProgressWindow progress;
    const rz::ScopedStoppableWorkHandler showProgress(&progress);
    // Every expression field of the program edits its text in the builder
    // dialogs, which remember the pickers' last choices for the whole run.
    rz::BuilderDialogs builder;
    rz::SettingsStore settings;
    const std::unique_ptr<TMainFrm> window = rz::createRizaMainWindow(settings);
    window->show();
    return application.exec();
}
