#include "platform/db/SqliteStatement.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/SqliteExtensions.h"

#include <QtCore/QStringEncoder>
#include <QtCore/QTime>
#include <QtSql/QSqlError>

#include <sqlite3.h>

#include <limits>
#include <string_view>

namespace rz {

namespace {

const QString PrepareFailure = QStringLiteral("Unable to execute statement");
const QString FetchFailure = QStringLiteral("Unable to fetch row");
const QString BindFailure = QStringLiteral("Unable to bind parameters");

// The type of a column without a declared type, from what its first row
// holds (a text without any).
ColumnType columnTypeOfStorageClass(int storageClass)
{
    switch (storageClass) {
    case SQLITE_INTEGER:
        return ColumnType::Integer;
    case SQLITE_FLOAT:
        return ColumnType::Float;
    case SQLITE_BLOB:
        return ColumnType::Blob;
    default:
        return ColumnType::Text;
    }
}

std::string_view utf8Text(sqlite3_stmt *statement, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return {text ? text : "", std::size_t(sqlite3_column_bytes(statement, column))};
}

QString textOf(sqlite3_stmt *statement, int column)
{
    const std::string_view text = utf8Text(statement, column);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

SqliteStatement::SqliteStatement(Connection &connection, const ParsedSql &parsed, const QString &sql)
    : m_connection(connection), m_handle(sqliteHandle(connection.sqlDatabase())), m_markers(parsed.markers), m_sql(sql)
{
    if (!m_handle)
        throw DbError(QStringLiteral("Le pilote SQLite ne donne pas accès à sa connexion"), QString(), m_sql);
    // Prepared once, with or without values: a statement run again (a
    // cached one, a dataset read again) is not parsed again.
    const QByteArray text = parsed.text.toUtf8();
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v2(m_handle, text.constData(), int(text.size()), &m_statement, &tail);
    if (rc != SQLITE_OK)
        fail(rc, PrepareFailure);
    const auto consumed = tail ? tail - text.constData() : text.size();
    if (m_statement && !QByteArrayView(text).sliced(consumed).trimmed().isEmpty()) {
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
        // SQLite prepared the first statement and has nothing to say of the
        // rest: a statement refused as PostgreSQL refuses it.
        const QString multiple = QStringLiteral("Unable to execute multiple statements at a time");
        fail(SQLITE_ERROR, multiple, multiple);
    }
}

SqliteStatement::~SqliteStatement()
{
    setReading(false);
    sqlite3_finalize(m_statement);
}

void SqliteStatement::setReading(bool reading)
{
    if (reading == m_reading)
        return;
    m_reading = reading;
    if (reading)
        m_connection.m_sqliteReaders.push_back(this);
    else
        std::erase(m_connection.m_sqliteReaders, this);
}

void SqliteStatement::dropHeldRows()
{
    m_held = false;
    m_heldRows.clear();
    m_heldIndex = -1;
    m_heldFailure.reset();
}

const QVariantList *SqliteStatement::heldRow() const
{
    return m_onRow && m_heldIndex >= 0 && m_heldIndex < qsizetype(m_heldRows.size())
               ? &m_heldRows[std::size_t(m_heldIndex)]
               : nullptr;
}

void SqliteStatement::takeRemainingRows()
{
    setReading(false);
    if (m_held || !m_onRow)
        return;
    const int count = sqlite3_column_count(m_statement);
    auto takeRow = [&] {
        QVariantList row;
        row.reserve(count);
        for (int i = 0; i < count; ++i)
            row.append(sqliteColumnValue(m_statement, i));
        m_heldRows.push_back(std::move(row));
    };
    // The current row too: its values go with the statement's reset.
    takeRow();
    try {
        while (step())
            takeRow();
    } catch (const DbError &error) {
        m_heldFailure = error;
    }
    sqlite3_reset(m_statement);
    m_held = true;
    // A first row that exec() fetched is still to be reached by next().
    m_heldIndex = m_firstAhead ? -1 : 0;
    m_firstAhead = false;
    m_onRow = m_heldIndex == 0;
}

void SqliteStatement::fail(int resultCode, const QString &what, const QString &engineText) const
{
    // The engine's message and result code, reported as for every other
    // failure of SQLite that QtSql's driver hands over.
    const QString message = !engineText.isEmpty() ? engineText
                            : m_handle            ? QString::fromUtf8(sqlite3_errmsg(m_handle))
                                                  : QString();
    throw DbError::fromSqlError(QSqlError(what, message, QSqlError::StatementError, QString::number(resultCode)),
                                m_sql);
}

int bindSqliteValue(sqlite3_stmt *statement, int slot, const QVariant &value, QByteArray &scratch)
{
    const QMetaType type = value.metaType();
    if (!value.isValid() || value.isNull())
        return sqlite3_bind_null(statement, slot);
    if (type == QMetaType::fromType<Currency>()) // kept as REAL (see toDriverValue)
        return sqlite3_bind_double(statement, slot, static_cast<const Currency *>(value.constData())->toDouble());
    if (type == QMetaType::fromType<DateTime>()) {
        char text[DateTimeSqlTextLength];
        dateTimeToSqlText(*static_cast<const DateTime *>(value.constData()), text);
        return sqlite3_bind_text(statement, slot, text, DateTimeSqlTextLength, SQLITE_TRANSIENT);
    }
    switch (type.id()) {
    case QMetaType::QString: {
        const QString &text = *static_cast<const QString *>(value.constData());
        if (text.isNull())
            return sqlite3_bind_null(statement, slot);
        QStringEncoder utf8(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
        scratch.resize(utf8.requiredSpace(text.size()) + 1);
        const char *begin = scratch.constData();
        const char *end = utf8.appendToBuffer(scratch.data(), text);
        return sqlite3_bind_text(statement, slot, begin, int(end - begin), SQLITE_TRANSIENT);
    }
    case QMetaType::Bool:
        return sqlite3_bind_int(statement, slot, value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(statement, slot, value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // Beyond SQLite's integers the value keeps its digits as a text.
        if (value.toULongLong() <= quint64(std::numeric_limits<qint64>::max()))
            return sqlite3_bind_int64(statement, slot, value.toLongLong());
        return bindSqliteValue(statement, slot, QVariant(value.toString()), scratch);
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(statement, slot, value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray &bytes = *static_cast<const QByteArray *>(value.constData());
        return bytes.isNull()
                   ? sqlite3_bind_null(statement, slot)
                   : sqlite3_bind_blob(statement, slot, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::QTime:
        return bindSqliteValue(statement, slot, QVariant(value.toTime().toString(u"hh:mm:ss.zzz")), scratch);
    default: {
        // Dates of Qt's own types become the one text form; what remains
        // binds as its text (a null one as NULL).
        const QVariant driver = toDriverValue(value, Engine::SQLite);
        return bindSqliteValue(statement, slot, driver.metaType() != type ? driver : QVariant(value.toString()),
                               scratch);
    }
    }
}

QVariant sqliteColumnValue(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_BLOB: {
        const void *bytes = sqlite3_column_blob(statement, column);
        return QVariant(QByteArray(static_cast<const char *>(bytes), sqlite3_column_bytes(statement, column)));
    }
    case SQLITE_NULL:
        return {};
    default:
        return QVariant(textOf(statement, column));
    }
}

void SqliteStatement::bind(int slot, const QVariant &value)
{
    const int rc = bindSqliteValue(m_statement, slot, value, m_scratch);
    if (rc != SQLITE_OK)
        fail(rc, BindFailure);
}

bool SqliteStatement::step()
{
    int rc = sqlite3_step(m_statement);
    m_connection.m_lockWait->settled(); // a wait for the lock, if any, is over
    if (rc == SQLITE_ROW) {
        m_onRow = true;
        return true;
    }
    m_onRow = false;
    if (rc == SQLITE_DONE)
        return false;
    // The end of the rows, or a failure while fetching (a busy database,
    // a function raising an error): the latter must not pass for an end.
    if (rc == SQLITE_ERROR)
        rc = sqlite3_reset(m_statement);
    else
        sqlite3_reset(m_statement);
    fail(rc, FetchFailure);
}

void SqliteStatement::exec(const QVariantList &values)
{
    setReading(false);
    dropHeldRows();
    m_onRow = false;
    m_firstAhead = false;
    m_affected = 0;
    if (!m_statement)
        throw DbError::fromSqlError(QSqlError(FetchFailure, QStringLiteral("No query")), m_sql);
    sqlite3_reset(m_statement);
    for (int slot = 0; slot < m_markers.size(); ++slot)
        bind(slot + 1, values.at(m_markers.at(slot)));
    // The first row comes with the run, so that a statement failing on it
    // fails here.
    const bool row = step();
    m_affected = sqlite3_changes(m_handle);
    const int count = sqlite3_column_count(m_statement);
    m_returnsRows = count > 0;
    m_firstRowTypes.resize(std::size_t(count));
    for (int i = 0; i < count; ++i)
        m_firstRowTypes[std::size_t(i)] = row ? sqlite3_column_type(m_statement, i) : -1;
    m_firstAhead = row;
    if (!row)
        sqlite3_reset(m_statement); // ends its read of the database at once
    setReading(row);
}

QList<EngineStatement::Column> SqliteStatement::columns() const
{
    QList<Column> out;
    if (!m_statement)
        return out;
    const int count = sqlite3_column_count(m_statement);
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        // The engine's own name, double quotes included (an alias typed by a
        // user may hold them, and PostgreSQL keeps them).
        const char *engineName = sqlite3_column_name(m_statement, i);
        const QString name = engineName ? QString::fromUtf8(engineName) : QString();
        // The declared type tells a decimal or a date from a number or a text.
        if (const char *declared = sqlite3_column_decltype(m_statement, i)) {
            const QString type = QString::fromUtf8(declared);
            out.append(Column{name, columnTypeOfDeclaredType(type), true, isMemoDeclaredType(type)});
        } else {
            const int first = std::size_t(i) < m_firstRowTypes.size() ? m_firstRowTypes[std::size_t(i)] : -1;
            out.append(Column{name, columnTypeOfStorageClass(first), false, false});
        }
    }
    return out;
}

bool SqliteStatement::next()
{
    if (m_held) {
        if (m_heldIndex < qsizetype(m_heldRows.size()))
            ++m_heldIndex;
        m_onRow = m_heldIndex < qsizetype(m_heldRows.size());
        if (m_onRow)
            return true;
        if (m_heldFailure) {
            const DbError failure = *m_heldFailure;
            m_heldFailure.reset();
            throw failure;
        }
        return false;
    }
    if (m_firstAhead) {
        m_firstAhead = false;
        return true;
    }
    if (!m_onRow)
        return false;
    try {
        if (step())
            return true;
    } catch (const DbError &) {
        setReading(false); // step() reset the statement
        throw;
    }
    sqlite3_reset(m_statement);
    setReading(false);
    return false;
}

void SqliteStatement::finish()
{
    setReading(false);
    dropHeldRows();
    m_onRow = false;
    m_firstAhead = false;
    if (m_statement)
        sqlite3_reset(m_statement);
}

bool SqliteStatement::isNull(int column) const
{
    if (m_held) {
        const QVariantList *row = heldRow();
        return !row || row->at(column).isNull();
    }
    return !m_onRow || sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

QVariant SqliteStatement::rawValue(int column) const
{
    if (m_held) {
        const QVariantList *row = heldRow();
        return row ? row->at(column) : QVariant();
    }
    return m_onRow ? sqliteColumnValue(m_statement, column) : QVariant();
}

QVariant SqliteStatement::value(int column, ColumnType type) const
{
    if (!m_onRow)
        return {};
    if (m_held)
        return fromDriverValue(rawValue(column), type);
    // The usual pairs of storage class and column type read straight from
    // the engine, as fromDriverValue() converts them, without the stored
    // value's QVariant on the way.
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        if (type == ColumnType::Integer)
            return QVariant(qlonglong(sqlite3_column_int64(m_statement, column)));
        break;
    case SQLITE_FLOAT:
        if (type == ColumnType::Float)
            return QVariant(sqlite3_column_double(m_statement, column));
        if (type == ColumnType::Currency)
            return QVariant::fromValue(currencyOfReal(sqlite3_column_double(m_statement, column)));
        break;
    case SQLITE_TEXT:
        // Dates and amounts read from the engine's text itself, without a
        // QString on the way.
        if (type == ColumnType::Text)
            return QVariant(textOf(m_statement, column));
        if (type == ColumnType::DateTime) {
            DateTime d;
            if (dateTimeFromSqlText(utf8Text(m_statement, column), d))
                return QVariant::fromValue(d);
        } else if (type == ColumnType::Currency) {
            Currency c;
            if (currencyFromSqlText(utf8Text(m_statement, column), c))
                return QVariant::fromValue(c);
        }
        break;
    default:
        break;
    }
    return fromDriverValue(rawValue(column), type);
}

QString SqliteStatement::text(int column) const
{
    if (m_onRow && !m_held && sqlite3_column_type(m_statement, column) == SQLITE_TEXT)
        return textOf(m_statement, column);
    return rawValue(column).toString();
}

QByteArray SqliteStatement::blob(int column) const
{
    return rawValue(column).toByteArray();
}

} // namespace rz
