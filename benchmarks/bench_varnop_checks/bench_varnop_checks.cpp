// The transfer program's checks: the folder lists of page 3 on a server
// holding 30 folders (15 independent, 15 integrated; on PostgreSQL also the
// other databases of the cluster), and, on a large independent folder, the
// account grid (every account column read, each account looked up once in
// the accounting) against its floor (the reads alone), and the verification.
#include "benchmarks/support/AssetFolder.h"
#include "benchmarks/support/BenchFolder.h"
#include "platform/core/LogSink.h"
#include "platform/db/Query.h"
#include "transfer/TrfBaseDM.h"
#include "transfer/forms/TrfBaseFrm.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <benchmark/benchmark.h>

using namespace rz;

namespace {

// Each asset gets one annuity and one entry, as passed to layAssetFolder below.
constexpr int AssetCount = 50000;
constexpr int DistinctAccounts = 2000;

bench::BenchFolders &sources()
{
    static bench::BenchFolders all(
        [](Connection &c) {
            bench::layAssetFolder(c, AssetCount, 1, 1, 2024);
            // Accounts the accounting does not know, 2,000 of them.
            Query::run(c,
                       QStringLiteral("UPDATE IM_Biens SET CompteAmortissement = ? || CAST(Id_Bien % ? AS "
                                      "VARCHAR(10))"),
                       {QStringLiteral("28199"), DistinctAccounts});
        },
        AssetCount);
    return all;
}

bench::BenchFolders &targets()
{
    // The target holds no assets; it is only the accounting that the account grid looks accounts
    // up in.
    static bench::BenchFolders all([](Connection &) {}, 0, QStringLiteral(RIZA_ACCOUNTING_DIR));
    return all;
}

// Half of these, the odd indices, are integrated.
constexpr int ServerFolders = 30;

/// A server holding 30 folders of the bench's own, dropped with it.
struct Server
{
    std::unique_ptr<test::TestDatabase> database;
    std::unique_ptr<Connection> connection;
    QStringList folders;

    void lay(Engine engine)
    {
        database = std::make_unique<test::TestDatabase>(engine);
        connection = database->connect();
        const auto admin = ServerAdmin::forConnection(*connection);
        const QString accounting = QStringLiteral(RIZA_ACCOUNTING_DIR);
        for (int i = 0; i < ServerFolders; ++i) {
            // Odd indices are integrated: 15 of the 30 folders.
            const bool integrated = i % 2 == 1;
            // Names carry the process id and a two-digit index: process 4321, folder 7 gives
            // bvn4321_07.
            const QString name =
                QStringLiteral("bvn%1_%2").arg(QCoreApplication::applicationPid()).arg(i, 2, 10, QLatin1Char('0'));
            admin->createDatabase(name);
            // Recorded right after creation, so the destructor's drop list holds every database
            // made.
            folders << name;
            auto folder = connection->clone(name);
            if (engine == Engine::PostgreSQL)
                ServerAdmin::installLoginCheck(*folder, {});
            folder->open();
            TAdmin_DM laying(*folder, ScriptsTree(QStringLiteral(RIZA_SCRIPTS_DIR)));
            LogLines log;
            laying.SetResultLogMemo(&log);
            // Integrated folders run the accounting's two scripts before the folder schema is
            // created over them.
            if (integrated)
                for (const char *file : {"accounting.sql", "accounting-data.sql"})
                    laying.ExecuteScript(readTextLines(accounting + u'/' + QString::fromUtf8(file)));
            if (!laying.CreateFolderSchema(integrated))
                throw Exception(QStringLiteral("Dossier non créé : ") + log.text());
        }
        std::fprintf(stderr, "Serveur de %d dossiers préparé\n", ServerFolders);
    }
    ~Server()
    {
        // Nothing to drop when lay never connected.
        if (!connection)
            return;
        const auto admin = ServerAdmin::forConnection(*connection);
        for (const QString &name : std::as_const(folders)) {
            try {
                // A failed drop is caught, so the remaining databases are still dropped.
                admin->dropDatabase(name, ServerAdmin::DropMode::CloseSessions);
            } catch (const std::exception &) {
                // left to the scratch server's own cleaning
            }
        }
    }
};

bench::PerEngine<Server> &servers()
{
    static bench::PerEngine<Server> all([](Server &s, Engine engine) { s.lay(engine); });
    return all;
}

/// The module connected to the bench's source and target.
struct Module
{
    TTrfBase_DM dm;
    explicit Module(Engine engine)
    {
        // Unlike the transfer's module, the source stays on its ordinary connection; no mapping is
        // set.
        const Connection &source = sources().of(engine).global->SQLConnection();
        const Connection &target = targets().of(engine).global->SQLConnection();
        dm.ConnectSource(source, source.databaseName());
        dm.ConnectTarget(target, target.databaseName());
    }
};

void registerFor(Engine engine, const char *label)
{
    const std::string prefix = label;
    benchmark::RegisterBenchmark((prefix + "/folder_lists").c_str(), [engine](benchmark::State &state) {
        Server &server = servers().of(engine);
        TTrfBase_Frm frm(nullptr);
        Connection &master = frm.serverConnection();
        // The wizard's own server connection is pointed at the bench's server and its master
        // database.
        server.database->configure(master);
        master.setDatabaseName(Connection::MasterDatabase);
        if (engine == Engine::SQLite) {
            // The data directory's first administrator, made as Riza makes it.
            master.setUserName(QStringLiteral("sa"));
            master.setPassword(QStringLiteral("Banc-1"));
            // The clone is opened with a login check that accepts every name, before master opens,
            // and is released at the end of the block.
            auto first = master.clone(Connection::MasterDatabase);
            ServerAdmin::installLoginCheck(*first, [](const QString &) { return true; });
            first->open();
        }
        master.open();
        // The lists are refilled each iteration; the counters read what the last fill left.
        for (auto _ : state)
            frm.FillDossLists();
        state.counters["sources"] = frm.sourceList().count();
        state.counters["targets"] = frm.targetList().count();
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((prefix + "/account_grid").c_str(), [engine](benchmark::State &state) {
        Module m(engine);
        // Only the grid's building is timed; its row count is read once after the loop.
        for (auto _ : state)
            m.dm.BuildEquiComptes();
        state.counters["rows"] = m.dm.jvmEquiComptes.recordCount();
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((prefix + "/account_grid_floor").c_str(), [engine](benchmark::State &state) {
        Module m(engine);
        // Each pair is table, then column: 25 account columns read one by one, with no lookup in
        // the accounting.
        const char *columns[][2] = {{"IM_ParamsComptes", "TVADeductible"},
                                    {"IM_ParamsComptes", "TVACollectée"},
                                    {"IM_ParamsComptes", "AmortDérog"},
                                    {"IM_ParamsComptes", "DotDérog"},
                                    {"IM_ParamsComptes", "ReprDotDérog"},
                                    {"IM_ParamsComptes", "DotExcept"},
                                    {"IM_ParamsComptes", "RepDotExcept"},
                                    {"IM_ParamsComptes", "EcartRevalorisation"},
                                    {"IM_ParamsComptes", "DotProvision"},
                                    {"IM_ParamsComptes", "ReprDotProvision"},
                                    {"IM_ParamsComptes", "VCEAC"},
                                    {"IM_ParamsComptes", "ProdCessElAct"},
                                    {"IM_ParamsComptes", "EcartEclatement"},
                                    {"IM_Profils", "CompteRiza"},
                                    {"IM_Profils", "CompteAmortissement"},
                                    {"IM_Profils", "CompteDotation"},
                                    {"IM_Profils", "CompteAchat"},
                                    {"IM_Profils", "CompteProvision"},
                                    {"IM_Biens", "CompteRiza"},
                                    {"IM_Biens", "CompteAmortissement"},
                                    {"IM_Biens", "CompteDotation"},
                                    {"IM_Biens", "CompteAchat"},
                                    {"IM_Biens", "CompteProvision"},
                                    {"IM_Biens", "CompteCession"},
                                    {"IM_Ecritures", "Compte"}};
        for (auto _ : state) {
            int rows = 0;
            for (const auto &column : columns) {
                // column[1] fills %1 and column[0] fills %2: SELECT DISTINCT CompteAmortissement
                // AS Compte FROM IM_Biens.
                Query q(m.dm.SQLCxSource(), QStringLiteral("SELECT DISTINCT %1 AS Compte FROM %2")
                                                .arg(QString::fromUtf8(column[1]), QString::fromUtf8(column[0])));
                q.exec();
                while (q.next())
                    ++rows;
            }
            benchmark::DoNotOptimize(rows);
        }
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((prefix + "/verification").c_str(), [engine](benchmark::State &state) {
        Module m(engine);
        // Both grids are built once before the loop, so only CheckEquivalences is timed;
        // DoNotOptimize keeps its result.
        m.dm.BuildEquiJournaux();
        m.dm.BuildEquiComptes();
        for (auto _ : state) {
            LogLines log;
            benchmark::DoNotOptimize(m.dm.CheckEquivalences(&log));
        }
    })->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char **argv)
{
    // The wizard's lists are measured on its window, never shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A QApplication, not a core one, since the wizard's form is a widget; the platform is set to
    // offscreen before it is created.
    return bench::runFolderBenchmarks<QApplication>(
        argc, argv, [] { bench::registerPerEngine(registerFor); },
        [] {
            // Servers are cleared first, dropping their 30 databases before the folders go.
            servers().clear();
            sources().clear();
            targets().clear();
        });
}
