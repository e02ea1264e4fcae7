// A dataset of 100,000 rows x 15 columns read from a query, sorted on a
// two-field index, searched 1,000 times (on the index and off it, exact and
// by prefix), and 10,000 of its rows changed and
// written back in one transaction, next to bare QtSql doing the same reads
// and the same UPDATE statements in the same run.
// Goals: opening within 2x of the bare read, memory per row below twice the
// raw data, applying within 1.5x of the bare statements, a locate off the
// index under 10 us once its lookup is built.
// Engines: RIZA_TEST_ENGINE=sqlite|pg picks one; unset, SQLite always and
// PostgreSQL when RIZA_TEST_PG_HOST names a server.
#include "benchmarks/support/BareDatabase.h"
#include "benchmarks/support/PerEngine.h"
#include "platform/core/Exception.h"
#include "platform/data/DataSet.h"
#include "platform/dataprovider/Provider.h"
#include "platform/dataprovider/QueryRowSource.h"
#include "platform/db/Connection.h"
#include "platform/db/NameDictionary.h"
#include "platform/db/Query.h"
#include "tests/support/db/TestDatabase.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <random>

using namespace rz;

namespace {

// 100,000 rows with 10,000 changes means every tenth row is changed, which changedId and
// changeRows both rely on.
constexpr int RowCount = 100000;
constexpr int ColumnCount = 15;
constexpr int ChangeCount = 10000;
constexpr int LocateCount = 1000;

// Column types cover text, fixed-point money, floating point, timestamps with milliseconds and
// small and plain integers, so a read converts each kind.
const QString CreateSql = QStringLiteral(
    "CREATE TABLE BenchData (Id INTEGER NOT NULL PRIMARY KEY, Code VARCHAR(20), Libellé VARCHAR(60), "
    "Montant NUMERIC(13,4), Base NUMERIC(13,4), Taux DOUBLE PRECISION, DateAcq TIMESTAMP(3), "
    "DateModif TIMESTAMP(3), Clos SMALLINT, Duree INTEGER, Groupe INTEGER, Compte VARCHAR(20), "
    "Quantite INTEGER, Valeur NUMERIC(13,4), Note VARCHAR(200))");
const QString SelectSql = QStringLiteral(
    "SELECT Id, Code, Libellé, Montant, Base, Taux, DateAcq, DateModif, Clos, Duree, Groupe, Compte, Quantite, "
    "Valeur, Note FROM BenchData");
// Used only by the bare update benchmark; the amount comes first and the key second, in the order
// of bindValue below.
const QString UpdateSql = QStringLiteral("UPDATE BenchData SET Montant = ? WHERE Id = ?");

// Creates and fills the table in one transaction through the layer's Query. The identifiers are
// handed to the connection's name dictionary before the table exists.
void fill(Connection &c)
{
    c.names().addIdentifiersFrom(CreateSql);
    c.execute(CreateSql);
    const DateTime base = DateTime::encodeDateTime(2020, 1, 1, 8, 30, 0, 125);
    c.beginTrans();
    Query q(c, QStringLiteral("INSERT INTO BenchData VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (int i = 0; i < RowCount; ++i) {
        // Libellé counts down (row 0 gets "Libellé 100000"), so the Groupe;Libellé order differs
        // from Id order. Groupe is i % 97, and DateAcq repeats every 3650 days.
        q.bindAll({i, QStringLiteral("C%1").arg(i), QStringLiteral("Libellé %1").arg(RowCount - i),
                   QVariant::fromValue(Currency::fromTicks(qint64(i) * 12345)),
                   QVariant::fromValue(Currency::fromUnits(i % 5000)), i * 0.5,
                   QVariant::fromValue(base + i % 3650), QVariant::fromValue(base + i / 1000.0), i % 2, 60, i % 97,
                   QStringLiteral("2183%1").arg(i % 100), i % 7, QVariant::fromValue(Currency::fromUnits(i)),
                   QStringLiteral("Note")});
        q.exec();
    }
    c.endTrans();
}

// The table filled, one per engine. Freed at the end of main(), while the
// application object still exists.
bench::PerEngine<bench::ScratchDatabase> &fixtures()
{
    // Each engine's database is created and filled on its first use, not when the program starts.
    static bench::PerEngine<bench::ScratchDatabase> all([](bench::ScratchDatabase &f, Engine engine) {
        f.create(engine);
        fill(*f.connection);
    });
    return all;
}

Connection &connection(Engine engine)
{
    return *fixtures().of(engine).connection;
}

/// A dataset read from the table, with the provider that writes it back.
struct Module
{
    // The provider writes back through the same dataset the row source fills. The key field must
    // be set before the dataset reads, so that the provider can name rows in its updates.
    explicit Module(Connection &c) : source(c, SelectSql), provider(c, dataSet, QStringLiteral("BenchData"))
    {
        source.setKeyFields(QStringLiteral("Id"));
        dataSet.setRowSource(&source);
    }
    QueryRowSource source;
    DataSet dataSet;
    Provider provider;
};

size_t heapInUse()
{
    // glibc's count of heap bytes currently allocated; the difference between two calls is what
    // happened in between.
    return mallinfo2().uordblks;
}

/// The bytes the values themselves take: 8 per number or date, the UTF-16
/// text of each string.
double rawBytesPerRow(DataSet &ds)
{
    // Null values count nothing; a string counts 2 bytes per UTF-16 unit, so "C12" adds 6, and any
    // other value adds 8.
    double total = 0;
    for (int r = 0; r < ds.recordCount(); ++r)
        for (int f = 0; f < ds.fieldCount(); ++f) {
            const QVariant v = ds.valueAt(r, f);
            if (!v.isValid())
                continue;
            total += ds.field(f).dataType() == FieldType::String ? 2.0 * v.toString().size() : 8.0;
        }
    return total / ds.recordCount();
}

void bareRead(Connection &c)
{
    QSqlQuery q(bench::bareDatabase(c));
    // Forward-only, so QtSql keeps no rows behind the cursor and the read costs only the fetch and
    // the conversion of each value.
    q.setForwardOnly(true);
    if (!q.exec(SelectSql))
        throw Exception(q.lastError().text());
    int rows = 0;
    while (q.next()) {
        for (int col = 0; col < ColumnCount; ++col) {
            QVariant v = q.value(col);
            benchmark::DoNotOptimize(v);
        }
        ++rows;
    }
    // A short read would make the timing meaningless, so the row count is checked every time.
    if (rows != RowCount)
        throw Exception(QStringLiteral("%1 lignes lues").arg(rows));
}

/// The ids of the rows changed by the apply benchmarks: every tenth row.
int changedId(int i)
{
    // RowCount / ChangeCount is 10, so i = 3 gives id 30; ChangeCount calls cover ids 0 to 99,990.
    return i * (RowCount / ChangeCount);
}

void changeRows(DataSet &ds, int round)
{
    // Kept alive for the whole walk, so the loop below runs under it until the function returns.
    ControlsDisabler quiet(ds);
    Field &id = ds.fieldByName(QStringLiteral("Id"));
    Field &amount = ds.fieldByName(QStringLiteral("Montant"));
    ds.first();
    int changed = 0;
    // Walks the rows in the dataset's current order and stops after 10,000 changes, or at the end
    // if fewer match.
    while (!ds.eof() && changed < ChangeCount) {
        if (id.asInteger() % (RowCount / ChangeCount) == 0) {
            ds.edit();
            // The round is part of the amount, so every call writes a new value. For example, id
            // 30 in round 1 gets 30 × 7 + 1 = 211 ticks.
            amount.setAsCurrency(Currency::fromTicks(id.asInteger() * 7 + round));
            ds.post();
            ++changed;
        }
        ds.next();
    }
}

void registerFor(Engine engine, const char *label)
{
    const std::string prefix = label;

    benchmark::RegisterBenchmark((prefix + "/bare_read").c_str(), [engine](benchmark::State &state) {
        Connection &c = connection(engine);
        for (auto _ : state)
            bareRead(c);
    })->Unit(benchmark::kMillisecond)->Iterations(3);

    // Bare QtSql keeping every value (one vector of QVariant per row): what
    // holding the rows costs before any dataset logic.
    benchmark::RegisterBenchmark((prefix + "/bare_read_kept").c_str(), [engine](benchmark::State &state) {
        Connection &c = connection(engine);
        for (auto _ : state) {
            std::vector<std::vector<QVariant>> rows;
            // Room for every row is reserved up front, so vector growth stays out of the timing.
            rows.reserve(RowCount);
            QSqlQuery q(bench::bareDatabase(c));
            q.setForwardOnly(true);
            if (!q.exec(SelectSql))
                throw Exception(q.lastError().text());
            while (q.next()) {
                std::vector<QVariant> values;
                values.reserve(ColumnCount);
                for (int col = 0; col < ColumnCount; ++col)
                    values.push_back(q.value(col));
                rows.push_back(std::move(values));
            }
            // Freeing the rows is left out of the timing, so only reading and holding them is
            // measured.
            state.PauseTiming();
            rows.clear();
            state.ResumeTiming();
        }
    })->Unit(benchmark::kMillisecond)->Iterations(3);

    // The row source alone (rows built, then dropped): what the provider's
    // side adds to the bare read, apart from the dataset's storage.
    benchmark::RegisterBenchmark((prefix + "/source_read").c_str(), [engine](benchmark::State &state) {
        Connection &c = connection(engine);
        for (auto _ : state) {
            QueryRowSource source(c, SelectSql);
            int rows = 0;
            // Each row's values are handed to the callback and dropped after it; only the count is
            // kept.
            source.read({}, [&rows](RowValues &&values) {
                benchmark::DoNotOptimize(values);
                ++rows;
            });
            if (rows != RowCount)
                throw Exception(QStringLiteral("%1 lignes lues").arg(rows));
        }
    })->Unit(benchmark::kMillisecond)->Iterations(3);

    benchmark::RegisterBenchmark((prefix + "/open_dataset").c_str(), [engine](benchmark::State &state) {
        Connection &c = connection(engine);
        double perRow = 0, raw = 0;
        for (auto _ : state) {
            // The module is built, and the heap measured, with timing paused, so only open() is
            // timed.
            state.PauseTiming();
            auto m = std::make_unique<Module>(c);
            const size_t before = heapInUse();
            state.ResumeTiming();
            m->dataSet.open();
            state.PauseTiming();
            if (m->dataSet.recordCount() != RowCount)
                throw Exception(QStringLiteral("%1 lignes lues").arg(m->dataSet.recordCount()));
            // Taken while the dataset is still open; the counters report the values of the last
            // iteration only.
            perRow = double(heapInUse() - before) / RowCount;
            raw = rawBytesPerRow(m->dataSet);
            // The dataset is freed before the next iteration, so the next measurement starts from
            // a comparable heap.
            m.reset();
            state.ResumeTiming();
        }
        state.counters["bytes_per_row"] = perRow;
        state.counters["raw_bytes_per_row"] = raw;
        // For example, 300 bytes held per row against 150 raw bytes gives a ratio of 2.
        state.counters["memory_ratio"] = perRow / raw;
    })->Unit(benchmark::kMillisecond)->Iterations(3);

    benchmark::RegisterBenchmark((prefix + "/sort_two_fields").c_str(), [engine](benchmark::State &state) {
        Module m(connection(engine));
        m.dataSet.open();
        for (auto _ : state) {
            // Only setting the index is timed; clearing it while paused makes every iteration
            // build the sort again.
            m.dataSet.setIndexFieldNames(QStringLiteral("Groupe;Libellé"));
            state.PauseTiming();
            m.dataSet.setIndexFieldNames(QString());
            state.ResumeTiming();
        }
    })->Unit(benchmark::kMillisecond)->Iterations(3);

    benchmark::RegisterBenchmark((prefix + "/locate_1000_keys").c_str(), [engine](benchmark::State &state) {
        Module m(connection(engine));
        m.dataSet.open();
        m.dataSet.setIndexFieldNames(QStringLiteral("Groupe;Libellé"));
        // Fixed seed, so every run and every engine locate the same keys; the range 0 to 99,999
        // holds only ids that exist.
        std::mt19937 random(7);
        std::uniform_int_distribution<int> pick(0, RowCount - 1);
        for (auto _ : state)
            for (int i = 0; i < LocateCount; ++i)
                if (!m.dataSet.locate(QStringLiteral("Id"), pick(random)))
                    throw Exception(QStringLiteral("clé non trouvée"));
    })->Unit(benchmark::kMillisecond)->Iterations(3);

    benchmark::RegisterBenchmark((prefix + "/locate_1000_index_keys").c_str(), [engine](benchmark::State &state) {
        Module m(connection(engine));
        m.dataSet.open();
        m.dataSet.setIndexFieldNames(QStringLiteral("Groupe;Libellé"));
        std::mt19937 random(7);
        std::uniform_int_distribution<int> pick(0, RowCount - 1);
        for (auto _ : state)
            for (int i = 0; i < LocateCount; ++i) {
                const int id = pick(random);
                if (!m.dataSet.locate(QStringLiteral("Groupe;Libellé"),
                                      {id % 97, QStringLiteral("Libellé %1").arg(RowCount - id)}))
                    throw Exception(QStringLiteral("clé non trouvée"));
            }
    })->Unit(benchmark::kMillisecond)->Iterations(3);

    // Locates on a field that is not the current index (the help lists'
    // incremental search and synchronisation): the first locate reads every
    // row, the second builds the lookup, the timed ones use it. "build_ms" is
    // the cost of those two first locates.
    const auto locateOffIndex = [engine](benchmark::State &state, bool byPrefix) {
        Module m(connection(engine));
        m.dataSet.open();
        m.dataSet.setIndexFieldNames(QStringLiteral("Groupe;Libellé"));
        const QString field = byPrefix ? QStringLiteral("Libellé") : QStringLiteral("Code");
        // A prefix search is also case-insensitive; an exact search uses no options.
        const LocateOptions options = byPrefix ? (PartialKey | CaseInsensitive) : LocateOptions(0);
        auto wanted = [byPrefix](int id) {
            // "libellé 4567" begins "Libellé 4567", "Libellé 45670"...; the codes are exact.
            return byPrefix ? QStringLiteral("libellé %1").arg(RowCount - id) : QStringLiteral("C%1").arg(id);
        };
        QElapsedTimer build;
        build.start();
        // Two locates for ids 1 and 2, outside the timed loop, so that the lookup they set up is
        // in place when timing starts.
        for (int warm = 0; warm < 2; ++warm)
            if (!m.dataSet.locate(field, wanted(warm + 1), options))
                throw Exception(QStringLiteral("clé non trouvée"));
        state.counters["build_ms"] = double(build.nsecsElapsed()) / 1e6;
        std::mt19937 random(7);
        std::uniform_int_distribution<int> pick(0, RowCount - 1);
        for (auto _ : state)
            for (int i = 0; i < LocateCount; ++i)
                if (!m.dataSet.locate(field, wanted(pick(random)), options))
                    throw Exception(QStringLiteral("clé non trouvée"));
        // With kIsRate and kInvert, the count of locates over the run's time is reported as
        // seconds per locate. For example, 5 × 1000 locates in 0.05 s give 10 µs.
        state.counters["seconds_per_locate"] = benchmark::Counter(
            double(state.iterations()) * LocateCount, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    };
    benchmark::RegisterBenchmark((prefix + "/locate_1000_equal_off_index").c_str(),
                                 [locateOffIndex](benchmark::State &state) { locateOffIndex(state, false); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark((prefix + "/locate_1000_prefix_off_index").c_str(),
                                 [locateOffIndex](benchmark::State &state) { locateOffIndex(state, true); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);

    benchmark::RegisterBenchmark((prefix + "/apply_10000_changes").c_str(), [engine](benchmark::State &state) {
        Module m(connection(engine));
        m.dataSet.open();
        int round = 0;
        for (auto _ : state) {
            state.PauseTiming();
            // The changes are made while paused; only applyUpdates is timed. The count check makes
            // sure exactly 10,000 edits are pending.
            changeRows(m.dataSet, ++round);
            if (m.dataSet.changeCount() != ChangeCount)
                throw Exception(QStringLiteral("%1 changements").arg(m.dataSet.changeCount()));
            state.ResumeTiming();
            // Any non-zero result of applyUpdates is treated as a failed save.
            if (m.provider.applyUpdates(0) != 0)
                throw Exception(QStringLiteral("erreurs à l'enregistrement"));
        }
        // After the last apply no change may be left pending, so every apply must have cleared
        // what it wrote.
        if (m.dataSet.changeCount() != 0)
            throw Exception(QStringLiteral("changements restés en attente"));
    })->Unit(benchmark::kMillisecond)->Iterations(3);

    benchmark::RegisterBenchmark((prefix + "/bare_10000_updates").c_str(), [engine](benchmark::State &state) {
        Connection &c = connection(engine);
        QSqlDatabase db = bench::bareDatabase(c);
        // Rounds here start at 101, while the apply benchmark's start at 1.
        int round = 100;
        for (auto _ : state) {
            ++round;
            // All 10,000 updates run in one transaction, like the provider's apply.
            if (!db.transaction())
                throw Exception(db.lastError().text());
            QSqlQuery q(db);
            // Prepared once per iteration and executed once per row.
            q.prepare(UpdateSql);
            for (int i = 0; i < ChangeCount; ++i) {
                const int id = changedId(i);
                // The amount is written as text with four decimals, matching NUMERIC(13,4). For
                // example, id 30 in round 101 gives 311 / 10000 = "0.0311".
                q.bindValue(0, QString::number(double(id * 7 + round) / 10000.0, 'f', 4));
                q.bindValue(1, id);
                // Each id exists once, so anything other than exactly one changed row is reported
                // as an error.
                if (!q.exec() || q.numRowsAffected() != 1)
                    throw Exception(q.lastError().text());
            }
            if (!db.commit())
                throw Exception(db.lastError().text());
        }
    })->Unit(benchmark::kMillisecond)->Iterations(3);
}

} // namespace

int main(int argc, char **argv)
{
    // Created before anything touches Qt or the databases, and it outlives the fixtures cleared at
    // the end.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::registerPerEngine(registerFor);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixtures().clear();
    return 0;
}
