// Folder administration on each engine (PostgreSQL when RIZA_TEST_PG_HOST
// names a server):
// - create: an independent folder created on the server (its database, the
//   first version's schema and default data, then every upgrade step to the
//   program's version, in one transaction), removed after each run;
// - insert: 10,000 assets with 5 annuities each written into a folder, one
//   transaction (the setting of the next one, timed because the value checks
//   of SQLite's tables run on every row);
// - upgrade: a folder at version 1.0 holding 10,000 assets with their
//   annuities, brought to the program's version by the whole chain of steps.
// Goals: under 2 s; the time beyond the statements themselves (reading the
// scripts, logging, savepoints, the layer) under 10 % (counter beyond_pct).
#include "benchmarks/support/PerEngine.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"
#include "platform/core/LogSink.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/ServerAdmin.h"
#include "platform/db/StatementClock.h"
#include "shell/AdminDM.h"
#include "shell/FolderProcedures.h"
#include "shell/ScriptsTree.h"
#include "tests/support/db/TestDatabase.h"

#include <QtCore/QCoreApplication>
#include <benchmark/benchmark.h>

#include <chrono>

using namespace rz;

namespace {

constexpr int AssetCount = 10000;
constexpr int AnnuitiesPerAsset = 5;

ScriptsTree deliveredScripts()
{
    return ScriptsTree(QStringLiteral(RIZA_TEST_SCRIPTS_DIR));
}

struct Folder : bench::ScratchDatabase
{
    bool filled = false;
};

void fillAssets(Connection &c)
{
    c.beginTrans();
    Query asset(c, QStringLiteral("INSERT INTO IM_Biens (Id_Bien, Code, Intitulé, DateAcquisition, DateMiseEnService, "
                                  "ValeurHT, DuréeVieComptable, DuréeVieFiscale) VALUES (?, ?, ?, ?, ?, ?, 60, 60)"));
    Query annuity(c, QStringLiteral("INSERT INTO IM_Annuités (Id_Annuité, Id_Bien, DébutEx, FinEx, DuréeComptable, "
                                    "DuréeFiscale, VNCDébutComptable, VNCDébutFiscale, DotCptAcquisition, "
                                    "DotFiscAcquisition) VALUES (?, ?, ?, ?, 12, 12, ?, ?, ?, ?)"));
    int annuityId = 0;
    for (int i = 1; i <= AssetCount; ++i) {
        const DateTime acquired = DateTime::encodeDate(2020, 1, 1);
        const Currency value = Currency::fromTicks(qint64(12000 + i) * 10000);
        asset.bindAll({i, QStringLiteral("B%1").arg(i), QStringLiteral("Bien %1").arg(i), QVariant::fromValue(acquired),
                       QVariant::fromValue(acquired), QVariant::fromValue(value)});
        asset.exec();
        for (int year = 0; year < AnnuitiesPerAsset; ++year) {
            const Currency part = Currency::fromTicks(value.ticks() / AnnuitiesPerAsset);
            const Currency start = Currency::fromTicks(value.ticks() - part.ticks() * year);
            annuity.bindAll({++annuityId, i, QVariant::fromValue(DateTime::encodeDate(2020 + year, 1, 1)),
                             QVariant::fromValue(DateTime::encodeDate(2020 + year, 12, 31)), QVariant::fromValue(start),
                             QVariant::fromValue(start), QVariant::fromValue(part), QVariant::fromValue(part)});
            annuity.exec();
        }
    }
    c.endTrans();
}

// An independent folder at the program's version, one per engine. Freed at
// the end of main(), while the application object still exists.
bench::PerEngine<Folder> &folders()
{
    static bench::PerEngine<Folder> all([](Folder &f, Engine engine) {
        f.create(engine);
        TAdmin_DM admin(*f.connection, deliveredScripts());
        LogLines log;
        admin.SetResultLogMemo(&log);
        if (!admin.CreateFolderSchema(false))
            throw Exception(QStringLiteral("Dossier impossible: ") + log.text());
    });
    return all;
}

Folder &laidFolder(Engine engine)
{
    return folders().of(engine);
}

/// The same folder holding the assets and their annuities.
Folder &filledFolder(Engine engine)
{
    Folder &f = laidFolder(engine);
    if (!f.filled) {
        fillAssets(*f.connection);
        f.filled = true;
    }
    return f;
}

// The assets and annuities written into a folder, whose tables check every
// value on SQLite as PostgreSQL's column types do.
void fill(benchmark::State &state, Engine engine)
{
    Folder &f = laidFolder(engine);
    for (auto _ : state) {
        if (f.filled)
            state.SkipWithError("dossier déjà rempli");
        fillAssets(*f.connection);
        f.filled = true;
    }
}

void reportBeyond(benchmark::State &state, std::chrono::nanoseconds total, std::chrono::nanoseconds statements)
{
    const double totalMs = std::chrono::duration<double, std::milli>(total).count();
    const double statementsMs = std::chrono::duration<double, std::milli>(statements).count();
    state.counters["statements_ms"] = statementsMs / double(state.iterations());
    state.counters["beyond_pct"] = totalMs > 0 ? 100.0 * (totalMs - statementsMs) / totalMs : 0.0;
}

void create(benchmark::State &state, Engine engine)
{
    // The connection stands on a database of the server, as the program's
    // does when its user creates a folder.
    test::TestDatabase current(engine);
    auto c = current.connect();
    TAdmin_DM admin(*c, deliveredScripts());
    LogLines log;
    admin.SetResultLogMemo(&log);
    const QString location = admin.GetDefaultSQLFilesPath();
    std::chrono::nanoseconds statements{0};
    std::chrono::nanoseconds total{0};
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString name = QStringLiteral("bench%1_%2").arg(QCoreApplication::applicationPid()).arg(++run);
        log.clearLog();
        StatementClock clock;
        c->setStatementClock(&clock);
        const auto started = std::chrono::steady_clock::now();
        state.ResumeTiming();
        const bool ok = admin.CreateDataBase(location, name, false);
        state.PauseTiming();
        total += std::chrono::steady_clock::now() - started;
        c->setStatementClock(nullptr);
        statements += clock.spent;
        if (!ok)
            throw Exception(QStringLiteral("Création en échec: ") + log.text());
        c->close();
        c->setDatabaseName(current.name());
        c->open();
        admin.ServerAdministration().dropDatabase(name, ServerAdmin::DropMode::CloseSessions);
        state.ResumeTiming();
    }
    reportBeyond(state, total, statements);
}

void upgrade(benchmark::State &state, Engine engine)
{
    Connection &c = *filledFolder(engine).connection;
    TAdmin_DM admin(c, deliveredScripts());
    LogLines log;
    admin.SetResultLogMemo(&log);
    std::chrono::nanoseconds statements{0};
    std::chrono::nanoseconds total{0};
    for (auto _ : state) {
        state.PauseTiming();
        Query::run(c, QStringLiteral("UPDATE IM_SysAppInfo SET Version = ?"), {QStringLiteral("1.0")});
        log.clearLog();
        StatementClock clock;
        c.setStatementClock(&clock);
        const auto started = std::chrono::steady_clock::now();
        state.ResumeTiming();
        const bool ok = admin.ConvertDataBase(QStringLiteral("1.0"), false, false);
        state.PauseTiming();
        total += std::chrono::steady_clock::now() - started;
        c.setStatementClock(nullptr);
        statements += clock.spent;
        if (!ok)
            throw Exception(QStringLiteral("Mise à jour en échec: ") + log.text());
        state.ResumeTiming();
    }
    reportBeyond(state, total, statements);
}

void registerFor(Engine engine, const char *label)
{
    const std::string prefix = label;
    benchmark::RegisterBenchmark((prefix + "/create_independent_folder").c_str(),
                                 [engine](benchmark::State &state) { create(state, engine); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark((prefix + "/insert_10000_assets_50000_annuities").c_str(),
                                 [engine](benchmark::State &state) { fill(state, engine); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark((prefix + "/upgrade_1.0_10000_assets").c_str(),
                                 [engine](benchmark::State &state) { upgrade(state, engine); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    installFolderProcedures();
    benchmark::Initialize(&argc, argv);
    bench::registerPerEngine(registerFor);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    folders().clear();
    return 0;
}
