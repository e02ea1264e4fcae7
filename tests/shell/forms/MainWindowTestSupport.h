#pragma once

// The program's main window shown over a test server, its login answered:
// for the tests of the window and of the program built on it.
#include "framework/connect/KVDbxConnectFrm.h"
#include "framework/connect/ZEPHDbxConnect.h"
#include "platform/db/Connection.h"
#include "platform/db/ServerAdmin.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Ribbon.h"
#include "shell/GlobalDM.h"
#include "shell/forms/Main.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/FindChild.h"

#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace rz::test {

/// Runs \a drive on the modal dialog of class \a T once it shows (the window
/// opens its login after it is on screen); any other modal window is closed
/// and fails the test.
template <typename T> void whenModalShown(std::function<void(T *)> drive, int attempts = 300)
{
    QTimer::singleShot(10, [drive = std::move(drive), attempts]() mutable {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *dialog = qobject_cast<T *>(modal)) {
            drive(dialog);
            return;
        }
        if (modal || attempts <= 0) {
            ADD_FAILURE() << "the expected dialog is not shown";
            if (modal)
                modal->close();
            return;
        }
        whenModalShown<T>(std::move(drive), attempts - 1);
    });
}

/// Waits (processing events) until \a done holds, at most a few seconds.
inline bool waitFor(const std::function<bool()> &done)
{
    for (int i = 0; i < 500 && !done(); ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return done();
}

/// Shows the main window over the test server's folder; the profile of a
/// user who connected before, the login typed by the test.
class MainWindowTest : public ShellDatabaseTest
{
protected:
    void SetUp() override
    {
        ShellDatabaseTest::SetUp();
        if (HasFatalFailure())
            return; // no test server: the failure says why
        settings = std::make_unique<SettingsStore>(settingsDir.path() + QStringLiteral("/riza.ini"));
        // The test server knows its administrator already (a new data
        // directory's first login has a test of its own).
        if (engine() == Engine::SQLite) {
            Connection server;
            database().configure(server);
            server.setDatabaseName(Connection::MasterDatabase);
            server.setUserName(loginName());
            server.setPassword(password());
            ServerAdmin::checkLogin(server, [](const QString &) { return true; });
        } else {
            // The folder is laid as the program lays it: under the folder's
            // group role, which owns what it creates and which the window's
            // sessions take on.
            db().close();
            ServerAdmin::installLoginCheck(db(), [](const QString &) { return true; });
            db().open();
        }
    }
    void TearDown() override
    {
        window.reset();
        settings.reset();
        ShellDatabaseTest::TearDown();
    }

    /// The profile of a user who connected to this server before.
    void writeProfile(const QString &folder)
    {
        Connection probe;
        database().configure(probe);
        settings->writeString(QStringLiteral("ConnectParams/Engine"), engineProfileName(engine()));
        settings->writeString(QStringLiteral("ConnectParams/ServerName"), probe.hostName());
        settings->writeString(QStringLiteral("ConnectParams/UserName"), loginName());
        settings->writeString(QStringLiteral("ConnectParams/DataBaseName"), folder);
    }
    /// An administrator of the test server.
    static QString loginName() { return qEnvironmentVariable("RIZA_TEST_PG_USER", QStringLiteral("sa")); }
    static QString password() { return qEnvironmentVariable("RIZA_TEST_PG_PASSWORD", QStringLiteral("motdepasse")); }

    /// Shows the window; the login dialog is answered by \a login.
    void start(std::function<void(TKVDbxConnect_Frm *)> login)
    {
        window = makeWindow ? makeWindow(*settings) : std::make_unique<TMainFrm>(*settings);
        if (prepare)
            prepare(*window);
        whenModalShown<TKVDbxConnect_Frm>(std::move(login));
        window->show();
        ASSERT_TRUE(waitFor([this] { return loginDone; }));
    }
    /// The window start() shows (none: the bare main window).
    std::function<std::unique_ptr<TMainFrm>(SettingsStore &)> makeWindow;
    /// What start() does to the window before it shows (the program's hooks).
    std::function<void(TMainFrm &)> prepare;
    /// Types the password and validates.
    std::function<void(TKVDbxConnect_Frm *)> typePassword()
    {
        return [this](TKVDbxConnect_Frm *dialog) {
            child<QLineEdit>(dialog, "edPassword")->setText(password());
            loginDone = true;
            child<QPushButton>(dialog, "btnOK")->click();
        };
    }

    QStringList visiblePages() const
    {
        QStringList ids;
        for (RibbonPage *page : window->Ribbon()->pages())
            if (window->Ribbon()->isPageVisible(page))
                ids << page->objectName();
        return ids;
    }
    bool enabled(const char *id) const { return window->Action(QString::fromLatin1(id))->isEnabled(); }

    QTemporaryDir settingsDir;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<TMainFrm> window;
    bool loginDone = false;
};

} // namespace rz::test
