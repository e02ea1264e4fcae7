// The transfer's "Tranférer" step: a source of 50,000 assets (10 annuities
// and 4 entries each) copied into an integrated folder holding 5,000, with
// its phases (cleaning, copy, posting) as counters. Each run ends with a
// rollback, so that every run starts from the same target (the commit is not
// measured). Floors of the copy alone: on SQLite the same tables by ATTACH and
// INSERT INTO ... SELECT in one transaction; on PostgreSQL COPY ... TO STDOUT
// on the source piped into COPY ... FROM STDIN on the target through libpq.
#include "benchmarks/support/AssetFolder.h"
#include "benchmarks/support/BareDatabase.h"
#include "benchmarks/support/BenchFolder.h"
#include "platform/core/LogSink.h"
#include "platform/db/Dialect.h"
#include "platform/db/Query.h"
#include "transfer/TrfBaseDM.h"

#include <QtCore/QElapsedTimer>
#include <QtSql/QSqlDriver>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

using namespace rz;

namespace {

// Also the numerator of posted_assets_per_s, so that counter reads as source assets per second of
// the posting phase.
constexpr int SourceAssets = 50000;
constexpr int TargetAssets = 5000;
constexpr int Annuities = 10;
constexpr int Entries = 4;

/// The entries of an asset folder in two journals (acquisitions, the rest),
/// those of the open year to be posted.
void journalEntries(Connection &c)
{
    // The journals are emptied first so that the fixed ids 1 and 2 below can be inserted whatever
    // journals the laid folder already held.
    c.execute(QStringLiteral("DELETE FROM IM_Journaux"));
    c.execute(QStringLiteral("INSERT INTO IM_Journaux (Id_Journal, Code, Intitulé) VALUES (1, 'ACH', 'Achats')"));
    c.execute(QStringLiteral("INSERT INTO IM_Journaux (Id_Journal, Code, Intitulé) VALUES (2, 'OD', 'Divers')"));
    // Acquisitions point to journal 1 and every other kind of entry to journal 2, matching the
    // split made on IM_Ecritures next.
    c.execute(QStringLiteral("UPDATE IM_ParamsJournaux SET Id_JournAcquisition = 1, Id_JournCession = 2, "
                             "Id_JournReval = 2, Id_JournDotation = 2, Id_JournProvision = 2, Id_JournDotInterm = 2"));
    // Entries whose Id_Type is 401 go to journal 1, every other entry to journal 2.
    c.execute(QStringLiteral("UPDATE IM_Ecritures SET Id_Journal = CASE WHEN Id_Type = 401 THEN 1 ELSE 2 END"));
    // The date is a bound parameter built by DateTime::encodeDate; an entry dated 2023-12-31 stays
    // unflagged, one dated 2024-01-01 is flagged for transfer.
    Query::run(c, QStringLiteral("UPDATE IM_Ecritures SET ATransferer = 1 WHERE DateEffet >= ?"),
               {QVariant::fromValue(DateTime::encodeDate(2024, 1, 1))});
    // Every asset is flagged to generate both its purchase and its depreciation entries, so the
    // posting phase has work for all 50,000 source assets.
    c.execute(QStringLiteral("UPDATE IM_Biens SET GénérerAchat = 1, GénérerDotation = 1"));
}

// Function-local static, so the source folders are made on the first call and shared by every
// benchmark of the process until main() clears them.
bench::BenchFolders &sources()
{
    static bench::BenchFolders all(
        [](Connection &c) {
            // The year 2024 matches the date from which journalEntries flags entries to transfer.
            bench::layAssetFolder(c, SourceAssets, Annuities, Entries, 2024);
            journalEntries(c);
        },
        SourceAssets);
    return all;
}

bench::BenchFolders &targets()
{
    // Unlike the sources, the targets are given RIZA_ACCOUNTING_DIR, so they are laid with the
    // accounting alongside the asset tables.
    static bench::BenchFolders all(
        [](Connection &c) {
            // The bench's own years in place of those read from the accounting.
            c.execute(QStringLiteral("DELETE FROM IM_Exercices"));
            bench::layAssetFolder(c, TargetAssets, Annuities, Entries, 2024);
            journalEntries(c);
            // The accounting's journals open over the year the entries post in.
            c.execute(QStringLiteral("INSERT INTO JOURNAUXPERIODES (JPEID, JOUID, JPEDEBUT, JPEFIN, JPEETAT) VALUES "
                                     "(100, 11, '2024-01-01 00:00:00.000', '2024-12-31 00:00:00.000', 'OU')"));
            c.execute(QStringLiteral("INSERT INTO JOURNAUXPERIODES (JPEID, JOUID, JPEDEBUT, JPEFIN, JPEETAT) VALUES "
                                     "(101, 12, '2024-03-01 00:00:00.000', '2024-12-31 00:00:00.000', 'OU')"));
        },
        TargetAssets, QStringLiteral(RIZA_ACCOUNTING_DIR));
    return all;
}

/// The module on the bench's source (read-only) and target, every journal
/// and account mapped.
struct Module
{
    TTrfBase_DM dm;
    explicit Module(Engine engine)
    {
        // Both folders are reached through their global data module's connection; the module then
        // connects to them by database name.
        const Connection &source = sources().of(engine).global->SQLConnection();
        const Connection &target = targets().of(engine).global->SQLConnection();
        dm.ConnectSource(source, source.databaseName());
        dm.ConnectTarget(target, target.databaseName());
        // The source is closed, marked read-only and reopened, so every run of the transfer reads
        // the shared source through a read-only connection.
        dm.SQLCxSource().close();
        dm.SQLCxSource().setReadOnly(true);
        dm.SQLCxSource().open();
        // The two grids are built before mapping, since the loops below walk their rows.
        dm.BuildEquiJournaux();
        dm.BuildEquiComptes();
        // Each source journal is mapped to the target journal of the same code, so ACH goes to ACH
        // and OD to OD; each row is edited and posted in turn.
        for (dm.jvmEquiJournaux.first(); !dm.jvmEquiJournaux.eof(); dm.jvmEquiJournaux.next()) {
            dm.jvmEquiJournaux.edit();
            dm.jvmEquiJournaux.fieldByName(QStringLiteral("CodeJournTarget"))
                .setAsString(dm.jvmEquiJournaux.fieldByName(QStringLiteral("CodeJournSource")).asString());
            dm.jvmEquiJournaux.post();
        }
        // Every account, whatever its source code, is mapped to the single target account 2154.
        for (dm.jvmEquiComptes.first(); !dm.jvmEquiComptes.eof(); dm.jvmEquiComptes.next()) {
            dm.jvmEquiComptes.edit();
            dm.jvmEquiComptes.fieldByName(QStringLiteral("CodeCptTarget")).setAsString(QStringLiteral("2154"));
            dm.jvmEquiComptes.post();
        }
    }
};

// Nanoseconds to seconds as a double: 1,500,000,000 ns gives 1.5.
double seconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// The Qt PostgreSQL driver's handle is a QVariant holding a PGconn pointer; it is read out by
// cast, so this is only called on PostgreSQL connections.
PGconn *pgHandle(Connection &c)
{
    const QVariant handle = bench::bareDatabase(c).driver()->handle();
    return *static_cast<PGconn *const *>(handle.constData());
}

// The status is read before PQclear frees the result, and the message comes from the connection;
// both command and row-returning results count as success.
void pgCommand(PGconn *pg, const QByteArray &sql)
{
    PGresult *result = PQexec(pg, sql.constData());
    const ExecStatusType status = PQresultStatus(result);
    PQclear(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw Exception(QString::fromUtf8(PQerrorMessage(pg)));
}

/// COPY of one table from \a from into \a to, rows as the server's text.
void pgCopy(PGconn *from, PGconn *to, const QByteArray &table)
{
    // COPY OUT is started on the source and COPY IN on the target before any row moves, so a
    // failure on either side is caught before data flows.
    PGresult *out = PQexec(from, QByteArray("COPY " + table + " TO STDOUT").constData());
    const bool outOk = PQresultStatus(out) == PGRES_COPY_OUT;
    PQclear(out);
    PGresult *in = PQexec(to, QByteArray("COPY " + table + " FROM STDIN").constData());
    const bool inOk = PQresultStatus(in) == PGRES_COPY_IN;
    PQclear(in);
    // The message is taken from the side that failed: the target when the source started,
    // otherwise the source.
    if (!outOk || !inOk)
        throw Exception(QString::fromUtf8(PQerrorMessage(outOk ? to : from)));
    char *buffer = nullptr;
    int length = 0;
    // With async set to 0, PQgetCopyData blocks until a row is ready and returns its length; -1 at
    // the end of the copy or -2 on error both stop the loop. Each row buffer is freed with
    // PQfreemem after being forwarded.
    while ((length = PQgetCopyData(from, &buffer, 0)) > 0) {
        PQputCopyData(to, buffer, length);
        PQfreemem(buffer);
    }
    // A null error message ends the target's COPY as a success.
    PQputCopyEnd(to, nullptr);
    // Each connection's pending results are drained until PQgetResult gives null; both COPY
    // commands must end with PGRES_COMMAND_OK, and draining leaves the connection ready for its
    // next command.
    for (PGconn *c : {from, to}) {
        while (PGresult *r = PQgetResult(c)) {
            const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
            PQclear(r);
            if (!ok)
                throw Exception(QString::fromUtf8(PQerrorMessage(c)));
        }
    }
}

// Called once per engine by registerPerEngine; label prefixes every benchmark name of that engine.
void registerFor(Engine engine, const char *label)
{
    const std::string prefix = label;
    benchmark::RegisterBenchmark((prefix + "/transfer_step").c_str(),
                                 [engine](benchmark::State &state) {
                                     // The module is built before the timed loop, so connecting
                                     // and mapping are not measured.
                                     Module m(engine);
                                     double clean = 0;
                                     double copy = 0;
                                     double posting = 0;
                                     for (auto _ : state) {
                                         LogLines log;
                                         QElapsedTimer timer;
                                         timer.start();
                                         // The clean phase counts from here: opening both
                                         // transactions, the target's first, and CleanTarget.
                                         m.dm.SQLCxTarget().beginTrans(Connection::Isolation::RepeatableRead);
                                         m.dm.SQLCxSource().beginTrans(Connection::Isolation::Snapshot);
                                         m.dm.CleanTarget(&log);
                                         clean += seconds(timer);
                                         timer.restart();
                                         // The copy phase ends when IM_Ecritures has been copied;
                                         // whatever TransferData does after it is counted as
                                         // posting. If IM_Ecritures is never reported, copy stays
                                         // 0 and posting holds the whole transfer.
                                         m.dm.afterTableCopied = [&](const QString &table) {
                                             if (table == u"IM_Ecritures") {
                                                 copy += seconds(timer);
                                                 timer.restart();
                                             }
                                         };
                                         // On failure the transfer's log is printed to stderr
                                         // before the exception is passed on, since only the log
                                         // says which step failed.
                                         try {
                                             m.dm.TransferData(&log);
                                         } catch (const std::exception &) {
                                             std::fprintf(stderr, "%s\n", qPrintable(log.text()));
                                             throw;
                                         }
                                         posting += seconds(timer);
                                         // Ending the source snapshot and rolling back the target
                                         // fall outside the measured time; the rollback undoes the
                                         // transfer so every run starts from the same target.
                                         state.PauseTiming();
                                         m.dm.SQLCxSource().endTrans();
                                         m.dm.SQLCxTarget().abortTrans();
                                         state.ResumeTiming();
                                     }
                                     // With Iterations(1), runs is 1; a posting phase of 10 s
                                     // gives 50,000 / 10 = 5,000 posted assets per second.
                                     const double runs = double(state.iterations());
                                     state.counters["clean_s"] = clean / runs;
                                     state.counters["copy_s"] = copy / runs;
                                     state.counters["posting_s"] = posting / runs;
                                     state.counters["posted_assets_per_s"] = SourceAssets / (posting / runs);
                                 })
        ->Unit(benchmark::kSecond)
        ->Iterations(1)
        ->UseRealTime();

    // The reading side of the copy alone: every row of the copied tables
    // read through the layer as the copy reads it.
    benchmark::RegisterBenchmark(
        (prefix + "/copy_read").c_str(),
        [engine](benchmark::State &state) {
            Connection &sourceGlobal = sources().of(engine).global->SQLConnection();
            // A clone reads on its own connection rather than on the shared global one.
            auto source = sourceGlobal.clone(sourceGlobal.databaseName());
            source->open();
            const QStringList tables = TTrfBase_DM::TransferredTables();
            qint64 rows = 0;
            for (auto _ : state) {
                for (const QString &table : tables) {
                    // Each table name is quoted by the source's own dialect.
                    Query q(*source,
                            QStringLiteral("SELECT * FROM %1").arg(source->dialect().quoteTable(*source, table)));
                    q.exec();
                    const int columns = q.columnCount();
                    while (q.next()) {
                        QVariantList row;
                        row.reserve(columns);
                        for (int c = 0; c < columns; ++c)
                            row.append(q.storedValue(c));
                        benchmark::DoNotOptimize(row);
                        ++rows;
                    }
                }
            }
            // Rows read per iteration, across all transferred tables.
            state.counters["rows"] = double(rows) / double(state.iterations());
        })
        ->Unit(benchmark::kSecond)
        ->Iterations(1)
        ->UseRealTime();

    benchmark::RegisterBenchmark(
        (prefix + "/copy_floor").c_str(),
        [engine](benchmark::State &state) {
            Connection &sourceGlobal = sources().of(engine).global->SQLConnection();
            Connection &targetGlobal = targets().of(engine).global->SQLConnection();
            auto source = sourceGlobal.clone(sourceGlobal.databaseName());
            auto target = targetGlobal.clone(targetGlobal.databaseName());
            source->open();
            target->open();
            const QStringList tables = TTrfBase_DM::TransferredTables();
            QStringList quoted;
            // Names are quoted by the target's dialect and used for both folders, in the ATTACH
            // statements as in the libpq COPY commands.
            for (const QString &table : tables)
                quoted.append(target->dialect().quoteTable(*target, table));
            if (engine == Engine::SQLite) {
                // The folder's file is the program's own path, not data.
                target->execute(QStringLiteral("ATTACH DATABASE '%1' AS src")
                                    .arg(source->sqliteFilePath().replace(u'\'', QStringLiteral("''"))));
                for (auto _ : state) {
                    // Emptying the target's tables is not timed, so only the INSERT ... SELECT
                    // statements are measured; the transaction is rolled back afterwards, leaving
                    // the target unchanged.
                    state.PauseTiming();
                    target->beginTrans();
                    for (const QString &table : quoted)
                        target->execute(QStringLiteral("DELETE FROM main.%1").arg(table));
                    state.ResumeTiming();
                    for (const QString &table : quoted)
                        target->execute(QStringLiteral("INSERT INTO main.%1 SELECT * FROM src.%1").arg(table));
                    state.PauseTiming();
                    target->abortTrans();
                    state.ResumeTiming();
                }
                // Detached once, after every iteration.
                target->execute(QStringLiteral("DETACH DATABASE src"));
            } else {
                // Raw libpq handles of the two clones, so COPY bypasses the Qt layer.
                PGconn *from = pgHandle(*source);
                PGconn *to = pgHandle(*target);
                for (auto _ : state) {
                    state.PauseTiming();
                    pgCommand(to, "BEGIN");
                    for (const QString &table : quoted)
                        pgCommand(to, "DELETE FROM " + table.toUtf8());
                    // The source reads a single repeatable-read snapshot for all its tables.
                    pgCommand(from, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
                    state.ResumeTiming();
                    for (const QString &table : quoted)
                        pgCopy(from, to, table.toUtf8());
                    state.PauseTiming();
                    // Untimed: the source's transaction is committed and the target's rolled back,
                    // restoring the deleted rows.
                    pgCommand(from, "COMMIT");
                    pgCommand(to, "ROLLBACK");
                    state.ResumeTiming();
                }
            }
        })
        ->Unit(benchmark::kSecond)
        ->Iterations(1)
        ->UseRealTime();
}

} // namespace

int main(int argc, char **argv)
{
    // The first callback registers each engine's benchmarks; the second clears the shared folders
    // once the benchmarks have run.
    return bench::runFolderBenchmarks(
        argc, argv, [] { bench::registerPerEngine(registerFor); },
        [] {
            sources().clear();
            targets().clear();
        });
}
