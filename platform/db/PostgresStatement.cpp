#include "platform/db/PostgresStatement.h"

#include "platform/db/DbError.h"
#include "platform/db/PostgresSession.h"

#include <libpq-fe.h>

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace rz {

namespace {

// pg_type.oid of the types the layer declares or reads.
constexpr Oid BoolOid = 16;
constexpr Oid ByteaOid = 17;
constexpr Oid TimeOid = 1083;
constexpr Oid TimestampTzOid = 1184;
constexpr Oid UnknownOid = 705;

constexpr int TextFormat = 0;
constexpr int BinaryFormat = 1;

ColumnType columnTypeOfOid(Oid oid)
{
    switch (oid) {
    case 16:   // bool
    case 20:   // int8
    case 21:   // int2
    case 23:   // int4
    case 26:   // oid
        return ColumnType::Integer;
    case 700:  // float4
    case 701:  // float8
        return ColumnType::Float;
    case 1700: // numeric
    case 790:  // money
        return ColumnType::Currency;
    case 1082: // date
    case 1083: // time
    case 1114: // timestamp
    case 1184: // timestamptz
        return ColumnType::DateTime;
    case 17:   // bytea
        return ColumnType::Blob;
    default:
        return ColumnType::Text;
    }
}

QByteArray nextStatementName()
{
    // Unique in the process, hence in every session of the program.
    static std::atomic<quint64> counter{0};
    return QByteArrayLiteral("rz_stmt_") + QByteArray::number(++counter);
}

QByteArray nextCursorName()
{
    static std::atomic<quint64> counter{0};
    return QByteArrayLiteral("rz_cursor_") + QByteArray::number(++counter);
}

// A null QString or QByteArray binds NULL, as QtSql does on SQLite.
bool isNullValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return true;
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return static_cast<const QString *>(value.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray *>(value.constData())->isNull();
    default:
        return false;
    }
}

void appendInteger(QByteArray &out, qint64 value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end - digits);
}

void appendDouble(QByteArray &out, double value)
{
    // PostgreSQL's spellings of the special values; otherwise the shortest
    // text that reads back as the same double.
    if (std::isnan(value)) {
        out.append("NaN");
    } else if (std::isinf(value)) {
        out.append(value < 0 ? "-Infinity" : "Infinity");
    } else {
        char digits[32];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        out.append(digits, end - digits);
    }
}

// The exact decimal of an amount, with only the decimals it needs ("-12.5").
void appendCurrency(QByteArray &out, Currency value)
{
    const qint64 ticks = value.ticks();
    const quint64 abs = ticks < 0 ? 0ULL - quint64(ticks) : quint64(ticks);
    if (ticks < 0)
        out.append('-');
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, abs / Currency::Scale).ptr;
    out.append(digits, end - digits);
    quint64 fraction = abs % Currency::Scale;
    if (fraction != 0) {
        char decimals[5] = {'.', '0', '0', '0', '0'};
        for (int i = 4; i >= 1; --i) {
            decimals[i] = char('0' + fraction % 10);
            fraction /= 10;
        }
        int length = 5;
        while (decimals[length - 1] == '0')
            --length;
        out.append(decimals, length);
    }
}

void appendDateTime(QByteArray &out, DateTime value)
{
    char text[DateTimeSqlTextLength];
    dateTimeToSqlText(value, text);
    out.append(text, DateTimeSqlTextLength);
}

void appendHex(QByteArray &out, const QByteArray &bytes)
{
    out.append("\\x");
    out.append(bytes.toHex());
}

// The value in the text form of its type (see toDriverValue for the rules).
void appendText(QByteArray &out, const QVariant &value)
{
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<Currency>()) {
        appendCurrency(out, *static_cast<const Currency *>(value.constData()));
        return;
    }
    if (type == QMetaType::fromType<DateTime>()) {
        appendDateTime(out, *static_cast<const DateTime *>(value.constData()));
        return;
    }
    switch (type.id()) {
    case QMetaType::QString:
        out.append(static_cast<const QString *>(value.constData())->toUtf8());
        break;
    case QMetaType::Bool:
        out.append(value.toBool() ? '1' : '0');
        break;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::UInt:
        appendInteger(out, value.toLongLong());
        break;
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value.toULongLong()).ptr;
        out.append(digits, end - digits);
        break;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        appendDouble(out, value.toDouble());
        break;
    case QMetaType::QDateTime:
        appendDateTime(out, DateTime::fromDateTime(value.toDateTime()));
        break;
    case QMetaType::QDate:
        appendDateTime(out, DateTime::fromDate(value.toDate()));
        break;
    case QMetaType::QByteArray:
        appendHex(out, *static_cast<const QByteArray *>(value.constData()));
        break;
    default:
        out.append(value.toString().toUtf8());
        break;
    }
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// bytea as the server prints it: "\x0102..." (hex) or the older escape form.
QByteArray unescapeBytea(std::string_view text)
{
    if (text.size() >= 2 && text[0] == '\\' && text[1] == 'x') {
        bool hex = (text.size() % 2) == 0;
        for (std::size_t i = 2; hex && i < text.size(); ++i)
            hex = isHexDigit(text[i]);
        if (hex)
            return QByteArray::fromHex(QByteArray::fromRawData(text.data() + 2, qsizetype(text.size() - 2)));
    }
    const QByteArray terminated(text.data(), qsizetype(text.size()));
    size_t length = 0;
    unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(terminated.constData()), &length);
    if (!bytes)
        return terminated;
    QByteArray out(reinterpret_cast<const char *>(bytes), qsizetype(length));
    PQfreemem(bytes);
    return out;
}

// Dates as the server prints them in the ISO style: the time of a 'time'
// column stands on the day of serial 0; a time zone offset is dropped (the
// wall-clock time of the session's zone is kept).
bool dateTimeOfText(Oid type, std::string_view text, DateTime &out)
{
    if (type == TimeOid) {
        char buffer[48] = "1899-12-30 ";
        if (text.size() > sizeof buffer - 12)
            return false;
        text.copy(buffer + 11, text.size());
        return dateTimeFromSqlText(std::string_view(buffer, 11 + text.size()), out);
    }
    if (type == TimestampTzOid) {
        const std::size_t sign = text.find_last_of("+-");
        if (sign != std::string_view::npos && sign > 10)
            text = text.substr(0, sign);
    }
    return dateTimeFromSqlText(text, out);
}

QString utf8(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

} // namespace

void PostgresStatement::ResultDeleter::operator()(pg_result *result) const { PQclear(result); }

PostgresStatement::PostgresStatement(PostgresSession &session, const ParsedSql &parsed, const QString &sql)
    : m_session(session),
      m_connection(session.handle()),
      m_text(numberedSql(parsed).toUtf8()),
      m_sql(sql),
      m_paramCount(int(parsed.names.size()))
{
    m_offsets.resize(std::size_t(m_paramCount));
    m_values.resize(std::size_t(m_paramCount));
    m_lengths.resize(std::size_t(m_paramCount));
    m_formats.resize(std::size_t(m_paramCount));
    m_types.resize(std::size_t(m_paramCount));
}

PostgresStatement::~PostgresStatement()
{
    try {
        finish();
        if (m_name.isEmpty() || PQstatus(m_connection) != CONNECTION_OK
            || PQtransactionStatus(m_connection) == PQTRANS_INERROR)
            return;
        // The name is the program's own ([a-z0-9_]): nothing from data.
        m_session.command(QStringLiteral("DEALLOCATE ") + QString::fromLatin1(m_name));
    } catch (...) {
        // A statement left on the server ends with the session.
    }
}

bool PostgresStatement::canFreeNow() const
{
    // The server refuses every command inside an aborted transaction.
    return m_name.isEmpty() || PQtransactionStatus(m_connection) != PQTRANS_INERROR;
}

void PostgresStatement::encode(const QVariantList &values)
{
    m_buffer.resize(0);
    for (int i = 0; i < m_paramCount; ++i) {
        const QVariant &value = values.at(i);
        const std::size_t k = std::size_t(i);
        m_formats[k] = TextFormat;
        m_types[k] = UnknownOid;
        if (isNullValue(value)) {
            m_offsets[k] = -1;
            m_lengths[k] = 0;
            continue;
        }
        m_offsets[k] = m_buffer.size();
        const bool blob = value.metaType().id() == QMetaType::QByteArray;
        const bool declaredBlob = m_name.isEmpty() || m_declared[k] == ByteaOid;
        if (blob && declaredBlob) {
            m_types[k] = ByteaOid;
            m_formats[k] = BinaryFormat;
            m_buffer.append(*static_cast<const QByteArray *>(value.constData()));
        } else {
            appendText(m_buffer, value);
        }
        m_lengths[k] = int(m_buffer.size() - m_offsets[k]);
        m_buffer.append('\0'); // libpq reads a text value up to its NUL
    }
    // The buffer no longer moves: point into it.
    for (std::size_t k = 0; k < std::size_t(m_paramCount); ++k)
        m_values[k] = m_offsets[k] < 0 ? nullptr : m_buffer.constData() + m_offsets[k];
}

void PostgresStatement::prepareNamed(const QVariantList &values)
{
    encode(values); // the types of this run's values become the declared ones
    const QByteArray name = nextStatementName();
    const Result result(PQprepare(m_connection, name.constData(), m_text.constData(), m_paramCount,
                                  m_types.data()));
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK)
        throw DbError::fromPostgres(result.get(), m_connection, m_sql);
    m_name = name;
    m_declared = m_types;
}

void PostgresStatement::startRun(const QVariantList &values, bool prepare)
{
    finish();
    m_session.settle();
    m_affected = 0;
    m_returnsRows = false;
    m_columns.clear();
    m_oids.clear();
    if (m_name.isEmpty() && prepare)
        prepareNamed(values);
    else
        encode(values);
}

bool PostgresStatement::sendRun()
{
    return PQsendQueryPrepared(m_connection, m_name.constData(), m_paramCount, m_values.data(), m_lengths.data(),
                               m_formats.data(), TextFormat) == 1;
}

void PostgresStatement::exec(const QVariantList &values)
{
    startRun(values);
    if (!sendRun())
        throw DbError::fromPostgres(nullptr, m_connection, m_sql);
    // Rows one at a time; should the mode be refused, they come whole in one
    // result, which reads the same.
    PQsetSingleRowMode(m_connection);
    Result first(m_session.nextResult());
    switch (PQresultStatus(first.get())) {
    case PGRES_SINGLE_TUPLE:
        describe(first.get());
        m_streaming = true;
        m_session.setReader(this);
        break;
    case PGRES_TUPLES_OK:
        describe(first.get());
        endOfRows(first.get());
        break;
    case PGRES_COMMAND_OK:
    case PGRES_EMPTY_QUERY:
        endOfRows(first.get());
        return;
    default: {
        const DbError error = DbError::fromPostgres(first.get(), m_connection, m_sql);
        dropPendingResults();
        throw error;
    }
    }
    m_current = std::move(first);
    m_count = PQntuples(m_current.get());
    m_index = -1;
}

void PostgresStatement::execCursor(const QVariantList &values)
{
    // The cursor's statement is declared at each run, with its values: a
    // named prepared statement would be planned for every row.
    startRun(values, false);
    const bool own = PQtransactionStatus(m_connection) == PQTRANS_IDLE;
    if (own) {
        const Result begun(PQexec(m_connection, "BEGIN"));
        if (PQresultStatus(begun.get()) != PGRES_COMMAND_OK)
            throw DbError::fromPostgres(begun.get(), m_connection, m_sql);
    }
    // The name is the program's own ([a-z0-9_]): nothing from data.
    const QByteArray name = nextCursorName();
    const QByteArray declare =
        QByteArrayLiteral("DECLARE ") + name + QByteArrayLiteral(" NO SCROLL CURSOR FOR ") + m_text;
    const Result declared(m_session.execParams(declare, m_paramCount, m_types.data(), m_values.data(), m_lengths.data(),
                                               m_formats.data()));
    if (!declared) {
        // Not sent (the user's stop, a lost connection): no cursor to close.
        const DbError error = m_session.failure(nullptr, m_sql);
        if (own)
            PQclear(PQexec(m_connection, "ROLLBACK"));
        throw error;
    }
    m_cursor = name;
    m_ownTransaction = own;
    m_session.setReader(this);
    if (PQresultStatus(declared.get()) != PGRES_COMMAND_OK) {
        const DbError error = m_session.failure(declared.get(), m_sql);
        endCursor();
        throw error;
    }
    // The columns without a row: the first packet waits for the first next().
    const Result described(m_session.describePortal(name));
    if (PQresultStatus(described.get()) != PGRES_COMMAND_OK) {
        const DbError error = m_session.failure(described.get(), m_sql);
        endCursor();
        throw error;
    }
    describe(described.get());
    m_index = -1;
    m_count = 0;
}

PostgresStatement::Result PostgresStatement::fetchPacket()
{
    const QByteArray fetch = QByteArrayLiteral("FETCH FORWARD ") +
                             (m_packetRows > 0 ? QByteArray::number(m_packetRows) : QByteArrayLiteral("ALL")) +
                             QByteArrayLiteral(" FROM ") + m_cursor;
    Result result(m_session.exec(fetch));
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
        const DbError error = m_session.failure(result.get(), m_sql);
        endCursor();
        throw error;
    }
    // A short packet is the last: the transaction ends with it, not at the
    // caller's next call.
    if (m_packetRows <= 0 || PQntuples(result.get()) < m_packetRows)
        endCursor();
    return result;
}

void PostgresStatement::endCursor()
{
    if (m_cursor.isEmpty())
        return;
    const QByteArray name = std::exchange(m_cursor, QByteArray());
    m_session.clearReader(this);
    // An aborted transaction takes nothing but a rollback; the commit of the
    // cursor's own transaction closes it.
    const bool aborted = PQtransactionStatus(m_connection) == PQTRANS_INERROR;
    if (m_ownTransaction)
        PQclear(PQexec(m_connection, aborted ? "ROLLBACK" : "COMMIT"));
    else if (!aborted)
        PQclear(PQexec(m_connection, (QByteArrayLiteral("CLOSE ") + name).constData()));
    m_ownTransaction = false;
}

void PostgresStatement::execBatch(const QList<QVariantList> &runs, QList<int> &affected)
{
    // The server's answers to a pipeline wait in the socket while its runs
    // are sent: a pipeline of this many runs keeps them well within its
    // buffers, so that neither side waits for the other to read.
    constexpr qsizetype PipelineRuns = 256;
    if (runs.isEmpty())
        return;
    startRun(runs.first());
    for (qsizetype start = 0; start < runs.size(); start += PipelineRuns) {
        if (!PQenterPipelineMode(m_connection))
            throw DbError::fromPostgres(nullptr, m_connection, m_sql);
        const qsizetype end = std::min(runs.size(), start + PipelineRuns);
        qsizetype sent = 0;
        std::optional<DbError> failure;
        for (qsizetype i = start; i < end; ++i) {
            encode(runs.at(i));
            if (!sendRun()) {
                failure = DbError::fromPostgres(nullptr, m_connection, m_sql);
                break;
            }
            ++sent;
        }
        const bool synced = PQpipelineSync(m_connection) == 1;
        if (!synced && !failure)
            failure = DbError::fromPostgres(nullptr, m_connection, m_sql);
        // Each run's answer then an empty result; a run after a refused one
        // answers that the pipeline was aborted; the synchronisation ends it.
        qsizetype answered = 0;
        while (synced && answered <= sent) {
            Result result(PQgetResult(m_connection));
            if (!result) {
                ++answered;
                if (PQstatus(m_connection) != CONNECTION_OK)
                    break;
                continue;
            }
            const ExecStatusType status = PQresultStatus(result.get());
            if (status == PGRES_PIPELINE_SYNC)
                break;
            if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
                if (!failure)
                    affected.append(std::atoi(PQcmdTuples(result.get())));
            } else if (status != PGRES_PIPELINE_ABORTED && !failure) {
                failure = DbError::fromPostgres(result.get(), m_connection, m_sql);
            }
        }
        if (!PQexitPipelineMode(m_connection) && !failure)
            failure = DbError::fromPostgres(nullptr, m_connection, m_sql);
        if (!failure && PQstatus(m_connection) != CONNECTION_OK)
            failure = DbError::fromPostgres(nullptr, m_connection, m_sql);
        if (failure)
            throw *failure;
    }
    m_affected = affected.isEmpty() ? 0 : affected.constLast();
}

void PostgresStatement::describe(const pg_result *result)
{
    m_returnsRows = true;
    const int count = PQnfields(result);
    m_columns.reserve(count);
    m_oids.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const Oid oid = PQftype(result, i);
        m_oids.push_back(oid);
        constexpr Oid TextOid = 25;
        m_columns.append(Column{QString::fromUtf8(PQfname(result, i)), columnTypeOfOid(oid), true, oid == TextOid});
    }
}

// The server's last result of a run (the rows' end, or the command's
// outcome), then the end of the run.
void PostgresStatement::endOfRows(pg_result *last)
{
    m_affected = std::atoi(PQcmdTuples(last));
    dropPendingResults();
}

void PostgresStatement::dropPendingResults()
{
    while (PGresult *more = m_session.nextResult())
        PQclear(more);
    m_streaming = false;
    m_session.clearReader(this);
}

void PostgresStatement::takeRemainingRows()
{
    if (!m_cursor.isEmpty()) {
        const int packet = std::exchange(m_packetRows, 0);
        try {
            m_ahead.push_back(fetchPacket());
        } catch (const DbError &error) {
            m_failure = error;
        }
        m_packetRows = packet;
        return;
    }
    while (m_streaming) {
        Result result(m_session.nextResult());
        switch (PQresultStatus(result.get())) {
        case PGRES_SINGLE_TUPLE:
            m_ahead.push_back(std::move(result));
            break;
        case PGRES_TUPLES_OK:
            endOfRows(result.get());
            break;
        default:
            m_failure = DbError::fromPostgres(result.get(), m_connection, m_sql);
            dropPendingResults();
            break;
        }
    }
}

bool PostgresStatement::next()
{
    if (m_current && m_index + 1 < m_count) {
        ++m_index;
        return true;
    }
    m_current.reset();
    m_index = -1;
    m_count = 0;
    while (!m_ahead.empty()) {
        m_current = std::move(m_ahead.front());
        m_ahead.pop_front();
        m_count = PQntuples(m_current.get());
        if (m_count > 0) {
            m_index = 0;
            return true;
        }
    }
    if (m_failure) {
        const DbError failure = *m_failure;
        m_failure.reset();
        throw failure;
    }
    if (!m_cursor.isEmpty()) {
        m_current = fetchPacket();
        m_count = PQntuples(m_current.get());
        if (m_count > 0) {
            m_index = 0;
            return true;
        }
        m_current.reset();
        m_count = 0;
        return false;
    }
    if (!m_streaming)
        return false;
    Result result(m_session.nextResult());
    switch (PQresultStatus(result.get())) {
    case PGRES_SINGLE_TUPLE:
        m_current = std::move(result);
        m_count = 1;
        m_index = 0;
        return true;
    case PGRES_TUPLES_OK:
        endOfRows(result.get());
        return false;
    default: {
        // A failure while the rows come (a division by zero on row 5000, a
        // lost connection) must not pass for their end.
        const DbError error = DbError::fromPostgres(result.get(), m_connection, m_sql);
        dropPendingResults();
        throw error;
    }
    }
}

void PostgresStatement::finish()
{
    endCursor();
    if (m_streaming)
        dropPendingResults(); // rows the caller no longer wants
    m_current.reset();
    m_index = -1;
    m_count = 0;
    m_ahead.clear();
    m_failure.reset();
}

std::string_view PostgresStatement::raw(int column) const
{
    return {PQgetvalue(m_current.get(), m_index, column), std::size_t(PQgetlength(m_current.get(), m_index, column))};
}

bool PostgresStatement::isNull(int column) const { return !onRow() || PQgetisnull(m_current.get(), m_index, column); }

QVariant PostgresStatement::value(int column, ColumnType type) const
{
    if (isNull(column))
        return {};
    const std::string_view text = raw(column);
    const char *const end = text.data() + text.size();
    switch (type) {
    case ColumnType::Integer: {
        if (typeOf(column) == BoolOid)
            return QVariant(qlonglong(text == "t" ? 1 : 0));
        qlonglong v = 0;
        if (std::from_chars(text.data(), end, v).ptr == end)
            return QVariant(v);
        break;
    }
    case ColumnType::Float: {
        double v = 0;
        if (std::from_chars(text.data(), end, v).ptr == end)
            return QVariant(v);
        break;
    }
    case ColumnType::Currency: {
        Currency c;
        if (currencyFromSqlText(text, c) || Currency::tryParse(utf8(text), c))
            return QVariant::fromValue(c);
        break;
    }
    case ColumnType::DateTime: {
        DateTime d;
        if (dateTimeOfText(typeOf(column), text, d))
            return QVariant::fromValue(d);
        break;
    }
    case ColumnType::Blob:
        return QVariant(blob(column));
    case ColumnType::Text:
        break;
    }
    // A text the type does not read (NaN, infinity, a date before Christ):
    // the server's own text, as the driver gives what it cannot convert.
    return QVariant(utf8(text));
}

QVariant PostgresStatement::storedValue(int column) const
{
    if (isNull(column))
        return {};
    const std::string_view text = raw(column);
    switch (typeOf(column)) {
    case BoolOid:
        return QVariant(qlonglong(text == "t" ? 1 : 0));
    case ByteaOid:
        return QVariant(unescapeBytea(text));
    default:
        return QVariant(utf8(text));
    }
}

QString PostgresStatement::text(int column) const
{
    if (isNull(column))
        return {};
    const std::string_view text = raw(column);
    switch (typeOf(column)) {
    case BoolOid:
        return text == "t" ? QStringLiteral("1") : QStringLiteral("0");
    case ByteaOid:
        return QString::fromUtf8(unescapeBytea(text));
    default:
        break;
    }
    // Dates read as the text form SQLite stores, so that both engines agree.
    DateTime d;
    if (columnTypeOfOid(typeOf(column)) == ColumnType::DateTime && dateTimeOfText(typeOf(column), text, d))
        return dateTimeToSqlText(d);
    return utf8(text);
}

QByteArray PostgresStatement::blob(int column) const
{
    if (isNull(column))
        return {};
    const std::string_view text = raw(column);
    return typeOf(column) == ByteaOid ? unescapeBytea(text) : QByteArray(text.data(), qsizetype(text.size()));
}

} // namespace rz
