#pragma once

#include "platform/db/DbError.h"
#include "platform/db/EngineStatement.h"
#include "platform/db/SqlText.h"

#include <deque>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

struct pg_conn;
struct pg_result;

namespace rz {

class PostgresSession;

/// A statement on PostgreSQL through libpq, on the session that QtSql's
/// driver opened (PostgresSession). Values are bound on the server, never spliced
/// into SQL.
///
/// Each parameter is declared of unknown type, so that the server reads the
/// value in the type that its place gives it, as it reads a quoted literal
/// there: a text into an INTEGER column, a date-time into a DATE column, an
/// integer as the argument of a function taking `integer` (a value declared
/// int8 would not match that function). Values travel as text in the exact
/// form of their type (amounts as exact decimals, dates with milliseconds,
/// never through a time zone); blobs are declared bytea and travel as binary.
///
/// The first run prepares the statement under a name unique to the program,
/// with the types of that run's values (a blob or not); every later run
/// reuses it. (The server's unnamed statement would save a round trip, but
/// it plans the catalogue queries several times slower.) The prepared
/// statement is freed when this object dies, or at the end of the aborted
/// transaction it dies in (see canFreeNow()).
///
/// A batch of runs goes to the server in pipeline mode, a few hundred runs
/// per round trip; the server stops at the first run it refuses and skips
/// the rest of the pipeline.
///
/// Rows are read from the server one at a time as next() asks for them; when
/// another statement needs the session first, the rest of the rows are taken
/// into memory (PostgresSession::settle), so that reading goes on unchanged.
///
/// execCursor() runs a SELECT as a cursor declared on the server, which the
/// planner plans for its first rows (an index walked in the order asked
/// rather than every row joined and sorted before the first is sent); each
/// packet of rows is one FETCH. A cursor lives in a transaction: the
/// connection's when one is active, else one that the statement begins and
/// commits itself once the last row is fetched, at finish(), or before any
/// other command on the session (the rows left are then fetched into memory
/// first, as for a streamed run). So the connection's own transactions never
/// meet it, and it holds nothing but the share lock of a read, which no save
/// waits for.
///
/// A run, a cursor's declaration and fetches, and the reading of a run's rows
/// wait for the server through the session, which the user may then stop
/// (PostgresSession's poll); the commands that end a cursor always run.
class PostgresStatement final : public EngineStatement
{
public:
    /// Does NOT take ownership of \a session, which must outlive this object
    /// (a Connection frees its statements before it closes). \a sql is the
    /// text as the caller wrote it, for the errors.
    PostgresStatement(PostgresSession &session, const ParsedSql &parsed, const QString &sql);
    ~PostgresStatement() override;
    PostgresStatement(const PostgresStatement &) = delete;
    PostgresStatement &operator=(const PostgresStatement &) = delete;

    void exec(const QVariantList &values) override;
    void execCursor(const QVariantList &values) override;
    void setPacketRows(int rows) override { m_packetRows = rows; }
    /// The runs in pipeline mode: sent together, their answers read after.
    void execBatch(const QList<QVariantList> &runs, QList<int> &affected) override;
    bool returnsRows() const override { return m_returnsRows; }
    int rowsAffected() const override { return m_affected; }

    QList<Column> columns() const override { return m_columns; }

    bool next() override;
    void finish() override;

    bool isNull(int column) const override;
    QVariant value(int column, ColumnType type) const override;
    QVariant storedValue(int column) const override;
    QString text(int column) const override;
    QByteArray blob(int column) const override;

    bool canFreeNow() const override;

    /// Takes the rows that the server has still to send into memory (the
    /// session calls it before another command runs). A failure met on the
    /// way is raised by the next call of next().
    void takeRemainingRows();

private:
    struct ResultDeleter
    {
        void operator()(pg_result *result) const;
    };
    using Result = std::unique_ptr<pg_result, ResultDeleter>;

    /// Ends the last run and readies the values of the next (prepared on the
    /// server at the first run, unless \a prepare is false).
    void startRun(const QVariantList &values, bool prepare = true);
    /// Sends the run of the values encoded; false when libpq could not.
    bool sendRun();
    void prepareNamed(const QVariantList &values);
    void encode(const QVariantList &values);
    void describe(const pg_result *result);
    void endOfRows(pg_result *last);
    void dropPendingResults();
    /// The cursor's next packet (the cursor ended when it was the last);
    /// raises DbError when the server refuses the fetch (the cursor ended).
    Result fetchPacket();
    /// Closes the cursor and ends the transaction begun for it; never raises.
    void endCursor();
    bool onRow() const { return m_current && m_index >= 0 && m_index < m_count; }
    std::string_view raw(int column) const;
    unsigned int typeOf(int column) const { return m_oids[std::size_t(column)]; }

    PostgresSession &m_session;
    pg_conn *m_connection;
    QByteArray m_text; // UTF-8, markers numbered $1, $2...
    QString m_sql;
    int m_paramCount = 0;
    QByteArray m_name; // empty until prepared on the server
    std::vector<unsigned int> m_declared; // type of each parameter as prepared

    // The values of the current run, in one buffer.
    QByteArray m_buffer;
    std::vector<qsizetype> m_offsets;
    std::vector<const char *> m_values;
    std::vector<int> m_lengths;
    std::vector<int> m_formats;
    std::vector<unsigned int> m_types;

    // The rows: the result holding the current row, the results taken ahead
    // of reading, and whether the server is still sending.
    QList<Column> m_columns;
    std::vector<unsigned int> m_oids;
    bool m_returnsRows = false;
    Result m_current;
    int m_index = -1;
    int m_count = 0;
    std::deque<Result> m_ahead;
    bool m_streaming = false;
    std::optional<DbError> m_failure; // met while taking rows ahead
    int m_affected = 0;

    // The cursor of execCursor(): its name while open, whether this
    // statement began the transaction it lives in, the rows of a fetch.
    QByteArray m_cursor;
    bool m_ownTransaction = false;
    int m_packetRows = 200;
};

} // namespace rz
