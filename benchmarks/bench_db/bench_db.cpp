// Bulk insert and read of 100,000 rows of 10 columns in one transaction,
// through the layer, through bare QtSql prepared statements, and through the
// engines' own C interfaces (sqlite3_prepare_v2/bind/step, libpq's
// PQexecPrepared) as the floor each engine can reach; on SQLite and (when
// RIZA_TEST_PG_HOST names a server) PostgreSQL. Then a save of 500 new rows:
// one statement after the other, as one batch, and through a provider.
// Goals: the layer within 1.3x of the engines' C interfaces; on PostgreSQL
// the save's rows in a round trip rather than one each.
#include "benchmarks/support/BareDatabase.h"
#include "benchmarks/support/PerEngine.h"
#include "platform/core/Exception.h"
#include "platform/data/DataSet.h"
#include "platform/dataprovider/Provider.h"
#include "platform/dataprovider/QueryRowSource.h"
#include "platform/db/Connection.h"
#include "platform/db/NameDictionary.h"
#include "platform/db/PostgresSession.h"
#include "platform/db/Query.h"
#include "platform/db/SqlText.h"
#include "platform/db/SqliteExtensions.h"
#include "tests/support/db/TestDatabase.h"

#include <QtCore/QCoreApplication>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

using namespace rz;

namespace {

// Every insert and read moves this many rows; the reads check they got exactly this count.
constexpr int RowCount = 100000;

// %1 takes the table name, so one text serves the read, save, layer, bare and raw tables.
const QString CreateSql = QStringLiteral(
    "CREATE TABLE %1 (Id INTEGER NOT NULL PRIMARY KEY, Code VARCHAR(20), Libellé VARCHAR(60), "
    "Montant NUMERIC(13,4), Taux DOUBLE PRECISION, DateAcq TIMESTAMP(3), Clos SMALLINT, Duree INTEGER, "
    "Note VARCHAR(200), DateModif TIMESTAMP(3))");
const QString InsertSql = QStringLiteral("INSERT INTO %1 (Id, Code, Libellé, Montant, Taux, DateAcq, Clos, Duree, "
                                         "Note, DateModif) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
const QString SelectSql = QStringLiteral("SELECT Id, Code, Libellé, Montant, Taux, DateAcq, Clos, Duree, Note, "
                                         "DateModif FROM %1");

// Freed at the end of main(), while the application object still exists.
bench::PerEngine<bench::ScratchDatabase> &fixtures()
{
    static bench::PerEngine<bench::ScratchDatabase> all(
        [](bench::ScratchDatabase &f, Engine engine) { f.create(engine); });
    return all;
}

bench::ScratchDatabase &fixture(Engine engine)
{
    return fixtures().of(engine);
}

// Drops and creates the table again, so each timed insert starts on an empty table and never hits
// a duplicate key.
void recreate(Connection &c, const QString &table)
{
    c.execute(QStringLiteral("DROP TABLE IF EXISTS ") + table);
    c.execute(CreateSql.arg(table));
}

// All rows are inserted through one prepared Query inside one transaction; the values match
// RawRow's and savedRows'.
void layerInsert(Connection &c, const QString &table)
{
    const DateTime base = DateTime::encodeDateTime(2020, 1, 1, 8, 30, 0, 125);
    c.beginTrans();
    Query q(c, InsertSql.arg(table));
    for (int i = 0; i < RowCount; ++i) {
        q.bindAll({i, QStringLiteral("C%1").arg(i), QStringLiteral("Libellé %1").arg(i),
                   QVariant::fromValue(Currency::fromTicks(qint64(i) * 12345)), i * 0.5,
                   QVariant::fromValue(base + i % 3650), i % 2, 60, QStringLiteral("Note"),
                   QVariant::fromValue(base + i / 1000.0)});
        q.exec();
    }
    c.endTrans();
}

/// The table the reads read, laid by the first read of an engine and kept:
/// a read runs alone as well as after the inserts, whose tables they drop.
struct ReadTable
{
    QString name = QStringLiteral("BenchRead");
};

bench::PerEngine<ReadTable> &readTables()
{
    // Run for an engine the first time its read table is asked for. It creates and fills BenchRead
    // through the layer.
    static bench::PerEngine<ReadTable> all([](ReadTable &t, Engine engine) {
        Connection &c = *fixture(engine).connection;
        recreate(c, t.name);
        layerInsert(c, t.name);
    });
    return all;
}

void bareInsert(Connection &c, const QString &table)
{
    // Works on the connection's own database handle, so it competes with the layer on the same
    // session.
    QSqlDatabase db = bench::bareDatabase(c);
    const QDateTime base(QDate(2020, 1, 1), QTime(8, 30, 0, 125));
    QSqlQuery control(db);
    // The transaction is opened and closed with plain SQL on a second query object, beside the
    // prepared insert.
    control.exec(QStringLiteral("BEGIN"));
    QSqlQuery q(db);
    q.prepare(InsertSql.arg(table));
    for (int i = 0; i < RowCount; ++i) {
        q.bindValue(0, i);
        q.bindValue(1, QStringLiteral("C%1").arg(i));
        q.bindValue(2, QStringLiteral("Libellé %1").arg(i));
        // i × 1.2345 is the same amount as the layer's Currency of i × 12345 ticks. For example, i
        // = 2 gives 2.469.
        q.bindValue(3, i * 1.2345);
        q.bindValue(4, i * 0.5);
        q.bindValue(5, base.addDays(i % 3650));
        q.bindValue(6, i % 2);
        q.bindValue(7, 60);
        q.bindValue(8, QStringLiteral("Note"));
        // i × 86,400 ms is i / 1000 of a day, as in the layer's base + i / 1000.0. For example, i
        // = 500 gives half a day.
        q.bindValue(9, base.addMSecs(i * 86400LL));
        if (!q.exec())
            throw Exception(q.lastError().text());
    }
    control.exec(QStringLiteral("COMMIT"));
}

// The same rows as layerInsert, as the engines' C interfaces take them.
struct RawRow
{
    QByteArray id, code, label, amount, rate, acquired, closed, duration, note, changed;

    // Every value is text, as PQexecPrepared takes it without formats, and the dates are converted
    // by the same dateTimeToSqlText the layer's values go through.
    explicit RawRow(int i)
    {
        const DateTime base = DateTime::encodeDateTime(2020, 1, 1, 8, 30, 0, 125);
        // The date is written without a terminator, so each copy takes exactly
        // DateTimeSqlTextLength bytes.
        char date[DateTimeSqlTextLength];
        id = QByteArray::number(i);
        code = "C" + id;
        label = "Libell\xC3\xA9 " + id;
        amount = Currency::fromTicks(qint64(i) * 12345).toString().toUtf8();
        rate = QByteArray::number(i * 0.5);
        dateTimeToSqlText(base + i % 3650, date);
        acquired = QByteArray(date, DateTimeSqlTextLength);
        closed = QByteArray::number(i % 2);
        duration = "60";
        note = "Note";
        dateTimeToSqlText(base + i / 1000.0, date);
        changed = QByteArray(date, DateTimeSqlTextLength);
    }
};

// Raises the connection's last SQLite message when rc differs from expected; a step passes
// SQLITE_DONE as its expected code.
void check(int rc, sqlite3 *db, int expected = SQLITE_OK)
{
    if (rc != expected)
        throw Exception(QString::fromUtf8(sqlite3_errmsg(db)));
}

void rawSqliteInsert(Connection &c, const QString &table)
{
    sqlite3 *db = nullptr;
    // Opens a second connection of its own on the layer's database file, read-write only, so a
    // missing file fails here.
    check(sqlite3_open_v2(c.sqliteFilePath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db);
    // BEGIN IMMEDIATE takes the write lock at the start, so all the inserts run in one write
    // transaction.
    check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
    sqlite3_stmt *insert = nullptr;
    check(sqlite3_prepare_v2(db, InsertSql.arg(table).toUtf8().constData(), -1, &insert, nullptr), db);
    const DateTime base = DateTime::encodeDateTime(2020, 1, 1, 8, 30, 0, 125);
    char date[DateTimeSqlTextLength];
    for (int i = 0; i < RowCount; ++i) {
        const QByteArray code = "C" + QByteArray::number(i);
        const QByteArray label = "Libell\xC3\xA9 " + QByteArray::number(i);
        sqlite3_bind_int(insert, 1, i);
        // SQLITE_TRANSIENT makes SQLite copy the text, as code, label and date change and are
        // freed every row. The "Note" literal can be bound with SQLITE_STATIC.
        sqlite3_bind_text(insert, 2, code.constData(), int(code.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, label.constData(), int(label.size()), SQLITE_TRANSIENT);
        // Here the amount is bound as a double, converted from the same Currency as the layer's.
        sqlite3_bind_double(insert, 4, Currency::fromTicks(qint64(i) * 12345).toDouble());
        sqlite3_bind_double(insert, 5, i * 0.5);
        dateTimeToSqlText(base + i % 3650, date);
        sqlite3_bind_text(insert, 6, date, DateTimeSqlTextLength, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 7, i % 2);
        sqlite3_bind_int(insert, 8, 60);
        sqlite3_bind_text(insert, 9, "Note", 4, SQLITE_STATIC);
        dateTimeToSqlText(base + i / 1000.0, date);
        sqlite3_bind_text(insert, 10, date, DateTimeSqlTextLength, SQLITE_TRANSIENT);
        check(sqlite3_step(insert), db, SQLITE_DONE);
        // The statement is reset to run again for the next row; every parameter is bound anew each
        // time.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    // The statement is finalized before the commit and the connection closed after it.
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

// Over the connection the layer reads through, its pages in its cache as
// they are for the layer: a connection opened for each read would start
// from a cold cache and make the floor slower than the layer.
void rawSqliteRead(Connection &c, const QString &table)
{
    // Reads through the same SQLite handle the bare QtSql connection uses.
    sqlite3 *db = sqliteHandle(bench::bareDatabase(c));
    sqlite3_stmt *select = nullptr;
    check(sqlite3_prepare_v2(db, SelectSql.arg(table).toUtf8().constData(), -1, &select, nullptr), db);
    int rows = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
        for (int col = 0; col < 10; ++col) {
            // Each column is read in the type SQLite stored, so no value is converted beyond what
            // the engine does itself.
            switch (sqlite3_column_type(select, col)) {
            case SQLITE_INTEGER:
                benchmark::DoNotOptimize(sqlite3_column_int64(select, col));
                break;
            case SQLITE_FLOAT:
                benchmark::DoNotOptimize(sqlite3_column_double(select, col));
                break;
            // Text and anything else, including NULL, go through sqlite3_column_text.
            default:
                benchmark::DoNotOptimize(sqlite3_column_text(select, col));
                break;
            }
        }
        ++rows;
    }
    sqlite3_finalize(select);
    if (rows != RowCount)
        throw Exception(QStringLiteral("%1 lignes lues").arg(rows));
}

// On the connection's own session, as the layer runs its statements.
void checked(PGresult *result, ExecStatusType expected = PGRES_COMMAND_OK)
{
    // The status and message are read before PQclear frees the result, and the exception is raised
    // only after it is freed.
    const bool ok = PQresultStatus(result) == expected;
    const QString message = QString::fromUtf8(PQresultErrorMessage(result));
    PQclear(result);
    if (!ok)
        throw Exception(message);
}

void rawPostgresInsert(Connection &c, const QString &table)
{
    // Uses the layer connection's own libpq session, so its statements run on the same server
    // session.
    PGconn *pg = c.postgresSession()->handle();
    checked(PQexec(pg, "BEGIN"));
    // PQprepare takes numbered placeholders, so the ? text is parsed and numbered first.
    const QByteArray sql = numberedSql(parseSql(InsertSql.arg(table))).toUtf8();
    // No parameter types are given, so the server infers the types of all 10 parameters.
    checked(PQprepare(pg, "bench_insert", sql.constData(), 10, nullptr));
    for (int i = 0; i < RowCount; ++i) {
        // A RawRow is built for each row, so converting the values to text is part of the timed
        // insert.
        const RawRow row(i);
        const char *values[10] = {row.id.constData(),       row.code.constData(),     row.label.constData(),
                                  row.amount.constData(),   row.rate.constData(),     row.acquired.constData(),
                                  row.closed.constData(),   row.duration.constData(), row.note.constData(),
                                  row.changed.constData()};
        checked(PQexecPrepared(pg, "bench_insert", 10, values, nullptr, nullptr, 0));
    }
    // The prepared name is freed so that the next iteration can prepare bench_insert again on the
    // same session.
    checked(PQexec(pg, "DEALLOCATE bench_insert"));
    checked(PQexec(pg, "COMMIT"));
}

void rawPostgresRead(Connection &c, const QString &table)
{
    // Rows one at a time, as the layer reads them.
    PGconn *pg = c.postgresSession()->handle();
    // libpq accepts single-row mode only right after the query is sent, so both calls come
    // together, before any result is read.
    if (!PQsendQuery(pg, SelectSql.arg(table).toUtf8().constData()) || !PQsetSingleRowMode(pg))
        throw Exception(QString::fromUtf8(PQerrorMessage(pg)));
    int rows = 0;
    // Results come until libpq returns null. A row arrives as PGRES_SINGLE_TUPLE; the closing
    // result must be PGRES_TUPLES_OK, otherwise checked throws its message.
    while (PGresult *result = PQgetResult(pg)) {
        if (PQresultStatus(result) == PGRES_SINGLE_TUPLE) {
            for (int col = 0; col < 10; ++col)
                benchmark::DoNotOptimize(PQgetvalue(result, 0, col));
            ++rows;
            PQclear(result);
        } else {
            checked(result, PGRES_TUPLES_OK);
        }
    }
    if (rows != RowCount)
        throw Exception(QStringLiteral("%1 lignes lues").arg(rows));
}

void layerRead(Connection &c, const QString &table)
{
    // Read through the layer's Query on the layer's connection; rows come one by one through
    // next().
    Query q(c, SelectSql.arg(table));
    q.exec();
    int rows = 0;
    while (q.next()) {
        for (int col = 0; col < 10; ++col) {
            QVariant v = q.value(col);
            benchmark::DoNotOptimize(v);
        }
        ++rows;
    }
    if (rows != RowCount)
        throw Exception(QStringLiteral("%1 lignes lues").arg(rows));
}

void bareRead(Connection &c, const QString &table)
{
    // Forward-only, so QtSql keeps no earlier rows.
    QSqlQuery q(bench::bareDatabase(c));
    q.setForwardOnly(true);
    if (!q.exec(SelectSql.arg(table)))
        throw Exception(q.lastError().text());
    int rows = 0;
    while (q.next()) {
        for (int col = 0; col < 10; ++col) {
            QVariant v = q.value(col);
            benchmark::DoNotOptimize(v);
        }
        ++rows;
    }
    if (rows != RowCount)
        throw Exception(QStringLiteral("%1 lignes lues").arg(rows));
}

// A save writes 500 new rows, ids 0 to 499, into the BenchSave table.
constexpr int SavedRows = 500;

// The values of the saved rows, as a save binds them.
QList<QVariantList> savedRows()
{
    // The values are the same as the first 500 rows of layerInsert, in the column order of
    // InsertSql.
    const DateTime base = DateTime::encodeDateTime(2020, 1, 1, 8, 30, 0, 125);
    QList<QVariantList> rows;
    for (int i = 0; i < SavedRows; ++i)
        rows.append({i, QStringLiteral("C%1").arg(i), QStringLiteral("Libellé %1").arg(i),
                     QVariant::fromValue(Currency::fromTicks(qint64(i) * 12345)), i * 0.5,
                     QVariant::fromValue(base + i % 3650), i % 2, 60, QStringLiteral("Note"),
                     QVariant::fromValue(base + i / 1000.0)});
    return rows;
}

// One prepared statement, executed once for each row, inside one transaction.
void saveOneByOne(Connection &c, const QString &table, const QList<QVariantList> &rows)
{
    c.beginTrans();
    Query q(c, InsertSql.arg(table));
    for (const QVariantList &row : rows) {
        q.bindAll(row);
        q.exec();
    }
    c.endTrans();
}

// All rows are handed to execBatch at once; the affected counts it fills are not looked at
// afterwards.
void saveAsBatch(Connection &c, const QString &table, const QList<QVariantList> &rows)
{
    c.beginTrans();
    Query q(c, InsertSql.arg(table));
    QList<int> affected;
    q.execBatch(rows, affected);
    c.endTrans();
}

// A module's dataset on the table and the provider writing it, kept from
// one save to the next as a module keeps them (names checked once).
struct SaveModule
{
    // The key is Id, set before the dataset reads, so the provider can write its rows.
    SaveModule(Connection &c, const QString &table) : source(c, SelectSql.arg(table)), provider(c, dataSet, table)
    {
        source.setKeyFields(QStringLiteral("Id"));
        dataSet.setRowSource(&source);
    }

    // The table emptied, the dataset read again and the rows appended to it.
    void appendRows(Connection &c, const QString &table, const QList<QVariantList> &rows)
    {
        // The table is emptied first, so the ids 0 to 499 appended again do not collide with the
        // rows the last save wrote.
        c.execute(QStringLiteral("DELETE FROM ") + table);
        // Closing and opening again reads the now empty table, so the dataset holds only the rows
        // appended here.
        dataSet.close();
        dataSet.open();
        for (const QVariantList &row : rows) {
            dataSet.append();
            for (int f = 0; f < dataSet.fieldCount(); ++f)
                dataSet.field(f).setValue(row[f]);
            dataSet.post();
        }
    }

    void save()
    {
        // Any non-zero result of applyUpdates is treated as a failed save.
        if (provider.applyUpdates(0) != 0)
            throw Exception(QStringLiteral("erreurs à l'enregistrement"));
    }

    QueryRowSource source;
    DataSet dataSet;
    Provider provider;
};

void registerFor(Engine engine, const char *label)
{
    const std::string prefix = label;
    // Registers one save benchmark under the given name suffix, timing only run(). The table is
    // made again, untimed, before each iteration.
    const auto save = [engine, prefix](const char *name, auto &&run) {
        benchmark::RegisterBenchmark((prefix + "/save_500_rows_" + name).c_str(),
                                     [engine, run](benchmark::State &state) {
                                         Connection &c = *fixture(engine).connection;
                                         const QList<QVariantList> rows = savedRows();
                                         // The rows are built once, before the loop, so building
                                         // their values is not timed.
                                         for (auto _ : state) {
                                             state.PauseTiming();
                                             recreate(c, QStringLiteral("BenchSave"));
                                             state.ResumeTiming();
                                             run(c, QStringLiteral("BenchSave"), rows);
                                         }
                                     })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(20);
    };
    save("one_by_one",
         [](Connection &c, const QString &table, const QList<QVariantList> &rows) { saveOneByOne(c, table, rows); });
    save("batch",
         [](Connection &c, const QString &table, const QList<QVariantList> &rows) { saveAsBatch(c, table, rows); });
    benchmark::RegisterBenchmark((prefix + "/save_500_rows_provider").c_str(),
                                 [engine](benchmark::State &state) {
                                     Connection &c = *fixture(engine).connection;
                                     const QString table = QStringLiteral("BenchSave");
                                     const QList<QVariantList> rows = savedRows();
                                     recreate(c, table);
                                     // The table's identifiers are given to the name dictionary
                                     // before the module is built on the table.
                                     c.names().addIdentifiersFrom(CreateSql);
                                     SaveModule module(c, table);
                                     // One untimed append and save before the loop, so the timed
                                     // saves start after the first one has run.
                                     module.appendRows(c, table, rows);
                                     module.save(); // the first save checks the names
                                     for (auto _ : state) {
                                         state.PauseTiming();
                                         // Emptying the table and appending the rows again are
                                         // untimed; only the provider's save is measured.
                                         module.appendRows(c, table, rows);
                                         state.ResumeTiming();
                                         module.save();
                                     }
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
    benchmark::RegisterBenchmark((prefix + "/layer_insert").c_str(), [engine](benchmark::State &state) {
        Connection &c = *fixture(engine).connection;
        for (auto _ : state) {
            state.PauseTiming();
            recreate(c, QStringLiteral("BenchLayer"));
            state.ResumeTiming();
            layerInsert(c, QStringLiteral("BenchLayer"));
        }
    })->Unit(benchmark::kMillisecond)->Iterations(2);
    benchmark::RegisterBenchmark((prefix + "/bare_insert").c_str(), [engine](benchmark::State &state) {
        Connection &c = *fixture(engine).connection;
        for (auto _ : state) {
            state.PauseTiming();
            recreate(c, QStringLiteral("BenchBare"));
            state.ResumeTiming();
            bareInsert(c, QStringLiteral("BenchBare"));
        }
    })->Unit(benchmark::kMillisecond)->Iterations(2);
    benchmark::RegisterBenchmark((prefix + "/raw_insert").c_str(), [engine](benchmark::State &state) {
        Connection &c = *fixture(engine).connection;
        for (auto _ : state) {
            state.PauseTiming();
            recreate(c, QStringLiteral("BenchRaw"));
            state.ResumeTiming();
            // Picks the engine's own C interface; any engine other than SQLite goes to libpq.
            if (engine == Engine::SQLite)
                rawSqliteInsert(c, QStringLiteral("BenchRaw"));
            else
                rawPostgresInsert(c, QStringLiteral("BenchRaw"));
        }
    })->Unit(benchmark::kMillisecond)->Iterations(2);
    benchmark::RegisterBenchmark((prefix + "/layer_read").c_str(), [engine](benchmark::State &state) {
        Connection &c = *fixture(engine).connection;
        // The first access to the read table lays it, outside the timed loop.
        const QString table = readTables().of(engine).name;
        for (auto _ : state)
            layerRead(c, table);
    })->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark((prefix + "/bare_read").c_str(), [engine](benchmark::State &state) {
        Connection &c = *fixture(engine).connection;
        const QString table = readTables().of(engine).name;
        for (auto _ : state)
            bareRead(c, table);
    })->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark((prefix + "/raw_read").c_str(), [engine](benchmark::State &state) {
        Connection &c = *fixture(engine).connection;
        const QString table = readTables().of(engine).name;
        for (auto _ : state) {
            if (engine == Engine::SQLite)
                rawSqliteRead(c, table);
            else
                rawPostgresRead(c, table);
        }
    })->Unit(benchmark::kMillisecond)->Iterations(3);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::registerPerEngine(registerFor);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The read tables are dropped before the databases that hold them, and both are dropped while
    // the application object still exists.
    readTables().clear();
    fixtures().clear();
    return 0;
}
