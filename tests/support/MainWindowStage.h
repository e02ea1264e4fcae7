#pragma once

// The program's main window as the windows of a folder see it, for their
// widget tests.
#include "framework/forms/KVAppOptions.h"
#include "framework/forms/ZEPHBroadcast.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/DeskArea.h"
#include "platform/ui/FormRegistry.h"
#include "shell/GlobalDM.h"
#include "shell/ShellGlobals.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiSubWindow>

namespace rz::test {

/// A shown main window holding the desk (its MDI area), registered as the
/// program's main form and active; the application options keeping the
/// windows' placements in a settings file of the stage's own; the folder's
/// broadcasts delivered to the windows, as the main window delivers them.
/// Closing it frees the windows still open and undoes the rest.
class MainWindowStage
{
public:
    /// Sets the stage over the folder of \a globals, the main window at \a size.
    void open(TGlobalDataModule &globals, QSize size)
    {
        setGlobalDataModule(&globals);
        globals.SetMessageHook(
            [](quint16 msg, qint32 wParam, qint32 lParam) { fnBroadcastMessage(msg, wParam, lParam); });
        options.SetAppStorage(&store);
        main.setCentralWidget(desk);
        main.resize(size);
        main.show();
        FormRegistry::instance().setMainForm(&main);
        QApplication::setActiveWindow(&main);
    }

    void close()
    {
        for (QWidget *form : FormRegistry::instance().forms()) {
            if (form == &main)
                continue;
            if (QMdiSubWindow *sub = FormRegistry::subWindowOf(form))
                delete sub;
            else
                delete form;
        }
        FormRegistry::instance().remove(&main);
        options.SetAppStorage(nullptr);
        setGlobalDataModule(nullptr);
    }

    QTemporaryDir dir;
    SettingsStore store{dir.filePath(QStringLiteral("Riza.ini"))};
    TKVApplicationOptions options;
    QMainWindow main;
    DeskArea *desk = new DeskArea; // owned by main
};

} // namespace rz::test
