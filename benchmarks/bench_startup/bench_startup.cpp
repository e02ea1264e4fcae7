// Start-up of Riza: from the start of the process to the main window shown,
// connected to a folder that passed its checks, on SQLite and (when
// RIZA_TEST_PG_HOST names a server) PostgreSQL. Each iteration starts a new
// process that runs the program's own start-up (application set-up, main
// window with its commands, login dialog answered at once with the stored
// profile and a password) and tells when it is connected and painted.
// Goal: under 1 s on SQLite.
//
// The child mode (--child ...) is this same program playing Riza.
#include "apps/riza/RizaApplication.h"
#include "benchmarks/support/PerEngine.h"
#include "framework/connect/KVDbxConnectFrm.h"
#include "framework/connect/PasswordConfirmDialog.h"
#include "framework/connect/ZEPHDbxConnect.h"
#include "framework/exprforms/BuilderDialogs.h"
#include "platform/core/Exception.h"
#include "platform/core/MessageBox.h"
#include "platform/db/Connection.h"
#include "platform/db/ServerAdmin.h"
#include "platform/settings/SettingsStore.h"
#include "shell/AdminDM.h"
#include "shell/FolderProcedures.h"
#include "shell/GlobalDM.h"
#include "shell/ScriptsTree.h"
#include "shell/forms/Main.h"
#include "tests/support/db/TestDatabase.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <benchmark/benchmark.h>

#include <cstdio>

using namespace rz;

namespace {

const char *const ChildFlag = "--child";

// ---- the child: Riza's start-up, the login answered ----

int runChild(int argc, char **argv)
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s --child SETTINGS.ini PASSWORD\n", argv[0]);
        return 2;
    }
    const QString settingsFile = QString::fromLocal8Bit(argv[2]);
    const QString password = QString::fromLocal8Bit(argv[3]);
    int fakeArgc = 1;
    QApplication application(fakeArgc, argv);
    setUpRizaApplication(application);
    // Every question is answered Yes; an error box ends the run.
    ScriptedMessageBoxes boxes;
    boxes.onShow = [](const MessageRequest &request) {
        if (request.icon == MessageIcon::Error || request.icon == MessageIcon::Warning) {
            std::fprintf(stderr, "box: %s\n", request.text.toUtf8().constData());
            QCoreApplication::exit(3);
        }
    };
    boxes.answer(MessageButton::Yes);
    BuilderDialogs builder;
    SettingsStore settings(settingsFile);
    const std::unique_ptr<TMainFrm> window = createRizaMainWindow(settings);

    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *login = qobject_cast<TKVDbxConnect_Frm *>(QApplication::activeModalWidget())) {
            login->findChild<QLineEdit *>(QStringLiteral("edPassword"))->setText(password);
            login->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
            return;
        }
        // A new data directory's first administrator: the password typed again.
        if (auto *confirm = qobject_cast<PasswordConfirmDialog *>(QApplication::activeModalWidget())) {
            confirm->findChild<QLineEdit *>(QStringLiteral("edPassword"))->setText(password);
            confirm->accept();
            return;
        }
        if (!window->GlobalData().BaseCanWork() || QApplication::activeModalWidget())
            return;
        poll.stop();
        window->repaint(); // the connected window on screen
        std::printf("ready %lld\n", static_cast<long long>(sinceMain.elapsed()));
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    poll.start();
    window->show();
    QTimer::singleShot(20000, [] {
        std::fprintf(stderr, "not connected after 20 s\n");
        QCoreApplication::exit(4);
    });
    return application.exec();
}

// ---- the parent: a folder per engine, a process per iteration ----

struct Folder
{
    std::unique_ptr<test::TestDatabase> database;
    QTemporaryDir settingsDir;
    QString settingsFile;
};

void layFolder(Folder &f, Engine engine)
{
    installFolderProcedures();
    f.database = std::make_unique<test::TestDatabase>(engine);
    {
        // Laid as the program lays a folder: on PostgreSQL under the folder's
        // group role, which owns what it creates and which Riza's session takes on.
        auto connection = std::make_unique<Connection>();
        f.database->configure(*connection);
        if (engine == Engine::PostgreSQL)
            ServerAdmin::installLoginCheck(*connection, [](const QString &) { return true; });
        connection->open();
        TAdmin_DM admin(*connection, ScriptsTree(QStringLiteral(RIZA_BENCH_SCRIPTS_DIR)));
        if (!admin.CreateFolderSchema(false))
            throw Exception(QStringLiteral("Le dossier du banc d'essai n'a pas pu être créé: ") + admin.ResultError());
    }
    Connection probe;
    f.database->configure(probe);
    f.settingsFile = f.settingsDir.path() + QStringLiteral("/riza.ini");
    SettingsStore settings(f.settingsFile);
    settings.writeString(QStringLiteral("ConnectParams/Engine"), engineProfileName(engine));
    settings.writeString(QStringLiteral("ConnectParams/ServerName"), probe.hostName());
    settings.writeString(QStringLiteral("ConnectParams/UserName"),
                         qEnvironmentVariable("RIZA_TEST_PG_USER", QStringLiteral("sa")));
    settings.writeString(QStringLiteral("ConnectParams/DataBaseName"), f.database->name());
    settings.sync();
}

// Freed at the end of main(), while the application object still exists.
bench::PerEngine<Folder> &folders()
{
    static bench::PerEngine<Folder> all(layFolder);
    return all;
}

Folder &folder(Engine engine)
{
    return folders().of(engine);
}

void startup(benchmark::State &state, Engine engine)
{
    Folder *f = nullptr;
    try {
        f = &folder(engine);
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
        return;
    }
    const QString password = qEnvironmentVariable("RIZA_TEST_PG_PASSWORD", QStringLiteral("motdepasse"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("RIZA_SCRIPTS_DIR"), QStringLiteral(RIZA_BENCH_SCRIPTS_DIR));
    double insideMs = 0;
    for (auto _ : state) {
        QProcess child;
        child.setProcessEnvironment(environment);
        QElapsedTimer clock;
        clock.start();
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(ChildFlag), f->settingsFile, password});
        if (!child.waitForFinished(30000) || child.exitCode() != 0) {
            state.SkipWithError(QString::fromLocal8Bit(child.readAllStandardError()).toUtf8().constData());
            return;
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        const QByteArray out = child.readAllStandardOutput();
        insideMs += out.mid(out.indexOf("ready ") + 6).trimmed().toDouble();
    }
    state.counters["main_to_ready_ms"] = benchmark::Counter(insideMs / double(state.iterations()));
}

void BM_StartupSQLite(benchmark::State &state)
{
    startup(state, Engine::SQLite);
}
void BM_StartupPostgreSQL(benchmark::State &state)
{
    if (qEnvironmentVariableIsEmpty("RIZA_TEST_PG_HOST")) {
        state.SkipWithError("RIZA_TEST_PG_HOST n'est pas défini");
        return;
    }
    startup(state, Engine::PostgreSQL);
}

BENCHMARK(BM_StartupSQLite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StartupPostgreSQL)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], ChildFlag) == 0)
        return runChild(argc, argv);
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    folders().clear();
    benchmark::Shutdown();
    return 0;
}
