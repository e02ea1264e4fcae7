/*
 * Runs one SQL statement on a Connection. prepare() parses the text and sizes the value list, and
 * bind(), bindAll() or execBatch() fill that list. The first run creates an engine statement
 * (PostgresStatement or SqliteStatement) for the connection's current session, and a new one is
 * created after the session changes. Before each run, every bound value is checked for texts and
 * dates that neither engine can store. Engine failures are noted on the connection and rewritten
 * by SchemaChecks::explain. Column metadata is read once per statement after a run that returns
 * rows, and the typed readers give empty values once the statement has been released.
 */
#include "platform/db/Query.h"

#include "platform/core/Exception.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/EngineStatement.h"
#include "platform/db/NameDictionary.h"
#include "platform/db/PostgresStatement.h"
#include "platform/db/SchemaChecks.h"
#include "platform/db/SqliteStatement.h"
#include "platform/db/StatementClock.h"
#include "platform/db/Transaction.h"

#include <optional>

namespace rz {

namespace {

// What in a text neither engine can store, in words for the message; empty
// when the text can be stored. PostgreSQL's texts end at a NUL, and half of a
// UTF-16 surrogate pair has no UTF-8 form: SQLite would pair it with the
// character after it and store another text.
QString unstorableCharacter(QStringView text)
{
    const qsizetype size = text.size();
    // Walks UTF-16 code units rather than characters, so a surrogate half can be seen on its own.
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (c == 0)
            return QStringLiteral("un caractère nul (code 0)");
        if (!QChar::isSurrogate(c))
            continue;
        // A high surrogate followed by a low one is a whole character, and both units are skipped.
        // For D83D DE00, i moves from 0 past 1. A lone DE00 falls through and is reported as
        // lacking its first half.
        if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;
            continue;
        }
        // Upper-case hex of the lone unit, e.g. 0xdc00 gives "DC00" in the message.
        const QString code = QString::number(c, 16).toUpper();
        return QChar::isHighSurrogate(c)
                   ? QStringLiteral("un caractère Unicode incomplet (code %1 sans sa seconde moitié)").arg(code)
                   : QStringLiteral("un caractère Unicode incomplet (code %1 sans sa première moitié)").arg(code);
    }
    return QString();
}

// Why neither engine can store a bound value, as the rest of a sentence
// that starts with the parameter; empty when it can be stored.
QString refusal(const QVariant &value)
{
    const QMetaType type = value.metaType();
    if (type.id() == QMetaType::QString) {
        // The string is read in place, because the type id was just checked to be QString.
        const QString character = unstorableCharacter(*static_cast<const QString *>(value.constData()));
        if (character.isEmpty())
            return QString();
        return QStringLiteral("contient %1, qu'un texte de la base de données ne peut pas contenir").arg(character);
    }
    // Only DateTime, QDate and QDateTime values are range-checked. Every other type is accepted
    // here and left to the engine.
    DateTime date;
    if (type == QMetaType::fromType<DateTime>())
        date = *static_cast<const DateTime *>(value.constData());
    else if (type.id() == QMetaType::QDate)
        date = DateTime::fromDate(value.toDate());
    else if (type.id() == QMetaType::QDateTime)
        date = DateTime::fromDateTime(value.toDateTime());
    else
        return QString();
    try {
        // checkInRange() reports an out-of-range date by throwing ConvertError, whose message is
        // kept in the refusal.
        date.checkInRange();
    } catch (const ConvertError &e) {
        return QStringLiteral("porte une date hors des années 1 à 9999 (%1)").arg(e.message());
    }
    return QString();
}

} // namespace

// The connection keeps track of its queries so it can release their statements before closing.
Query::Query(Connection &connection) : m_connection(connection) { m_connection.attach(this); }

Query::Query(Connection &connection, const QString &sql) : m_connection(connection)
{
    m_connection.attach(this);
    prepare(sql);
}

Query::~Query()
{
    // The statement is released while still attached, so a statement the server cannot free yet
    // can still be handed to the connection.
    releaseStatement();
    m_connection.detach(this);
}

void Query::releaseStatement()
{
    if (!m_statement)
        return;
    // In an aborted PostgreSQL transaction the server would refuse to free
    // the statement: the connection frees it once the transaction ends.
    if (!m_statement->canFreeNow())
        m_connection.disposeAfterTransaction(std::move(m_statement));
    // After the move this only clears an empty pointer. Otherwise it destroys the statement,
    // freeing it now.
    m_statement.reset();
}

void Query::prepare(const QString &sql)
{
    releaseStatement();
    m_sql = sql;
    m_parsed = parseSql(sql);
    // Earlier values are discarded: every parameter starts as a null QVariant, which binds NULL.
    // No statement exists until the next run.
    m_values = QVariantList(m_parsed.names.size());
    m_columns.clear();
    m_columnsRead = false;
}

int Query::paramIndex(const QString &name) const
{
    for (int i = 0; i < m_parsed.names.size(); ++i) {
        // The first parameter whose name matches without case is returned. Positional parameters
        // have empty names and never match.
        if (!m_parsed.names[i].isEmpty() && m_parsed.names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void Query::bind(int index, const QVariant &value)
{
    if (index < 0 || index >= m_values.size())
        throw DbError(QStringLiteral("Paramètre %1 hors limites (%2 paramètres)").arg(index).arg(m_values.size()),
                      QString(), m_sql);
    m_values[index] = value;
}

void Query::bind(const QString &name, const QVariant &value)
{
    const int index = paramIndex(name);
    if (index < 0)
        throw DbError(QStringLiteral("Paramètre inconnu: '%1'").arg(name), QString(), m_sql);
    m_values[index] = value;
}

void Query::bindAll(const QVariantList &values)
{
    // The list must match the parameter count exactly. For example, 3 values for 2 parameters
    // throws "3 valeurs pour 2 paramètres".
    if (values.size() != m_values.size())
        throw DbError(QStringLiteral("%1 valeurs pour %2 paramètres").arg(values.size()).arg(m_values.size()),
                      QString(), m_sql);
    m_values = values;
}

void Query::ensureStatement()
{
    m_connection.checkStatementMayBegin(m_sql);
    if (!m_connection.isConnected())
        throw DbError(QStringLiteral("La connexion à la base de données n'est pas ouverte"), QString(), m_sql);
    // The existing statement is reused only if it was prepared in the session the connection has
    // now.
    if (m_statement && m_session == m_connection.session())
        return;
    // A new statement at each session: statements prepared before a
    // reconnection belong to the old server session.
    releaseStatement();
    m_columns.clear();
    m_columnsRead = false;
    m_session = m_connection.session();
    try {
        if (m_connection.engine() == Engine::PostgreSQL) {
            PostgresSession *session = m_connection.postgresSession();
            if (!session)
                throw DbError(QStringLiteral("Le pilote PostgreSQL ne donne pas accès à sa connexion"), QString(),
                              m_sql);
            m_statement = std::make_unique<PostgresStatement>(*session, m_parsed, m_sql);
        } else {
            m_statement = std::make_unique<SqliteStatement>(m_connection, m_parsed, m_sql);
        }
    } catch (const DbError &) {
        // A failure to prepare is noted on the connection just like a failed run.
        m_connection.noteStatementFailure();
        throw;
    }
}

void Query::checkValues() const
{
    for (int i = 0; i < m_values.size(); ++i) {
        const QString refused = refusal(m_values.at(i));
        if (refused.isEmpty())
            continue;
        // Positional parameters are numbered from 1 in the message, so index 0 reads "n° 1". Named
        // ones are quoted.
        const QString name = m_parsed.names.at(i).isEmpty() ? QStringLiteral("n° %1").arg(i + 1)
                                                            : u'\'' + m_parsed.names.at(i) + u'\'';
        throw DbError(QStringLiteral("Le paramètre %1 %2: la valeur n'a pas été enregistrée.").arg(name, refused),
                      QString(), m_sql);
    }
}

void Query::exec()
{
    run(false);
}

void Query::execCursor(int packetRows)
{
    // The statement is created first, so the packet size is set on the same statement that run()
    // then finds and reuses.
    ensureStatement();
    m_statement->setPacketRows(packetRows);
    run(true);
}

void Query::setPacketRows(int rows)
{
    // Does nothing before the first run, because there is no statement to set it on yet.
    if (m_statement)
        m_statement->setPacketRows(rows);
}

void Query::run(bool cursor)
{
    ensureStatement();
    try {
        // The value check sits inside the try, so a refused value is noted and explained like an
        // engine error.
        checkValues();
        const StatementTimer timer(m_connection.statementClock());
        if (cursor)
            m_statement->execCursor(m_values);
        else
            m_statement->exec(m_values);
    } catch (const DbError &error) {
        m_connection.noteStatementFailure();
        // A value refused by its column: the error names the field.
        throw SchemaChecks::explain(m_connection, error, m_parsed, m_values);
    }
    // Columns are read once per statement. prepare() and a new session reset this flag.
    if (!m_columnsRead && m_statement->returnsRows())
        readColumns();
}

void Query::execBatch(const QList<QVariantList> &runs, QList<int> &affected)
{
    affected.clear();
    // Every run is size-checked before anything executes, so a malformed batch runs nothing. An
    // empty batch returns without preparing a statement.
    for (const QVariantList &values : runs)
        if (values.size() != m_values.size())
            throw DbError(QStringLiteral("%1 valeurs pour %2 paramètres").arg(values.size()).arg(m_values.size()),
                          QString(), m_sql);
    if (runs.isEmpty())
        return;
    ensureStatement();
    // The runs before a value that neither engine can store go; that run
    // then fails as exec() would fail it.
    qsizetype storable = 0;
    std::optional<DbError> refused;
    // storable ends as the index of the first refused run, or the run count. For 5 runs with the
    // third refused, storable is 2: two runs reach the engine, then the saved error is thrown.
    for (; storable < runs.size(); ++storable) {
        m_values = runs.at(storable);
        try {
            checkValues();
        } catch (const DbError &error) {
            refused = error;
            break;
        }
    }
    Transaction transaction(m_connection);
    try {
        StatementTimer timer(m_connection.statementClock());
        // The timer counts one statement per run sent, not one for the whole batch.
        timer.countAsStatements(quint64(storable));
        m_statement->execBatch(storable == runs.size() ? runs : runs.first(storable), affected);
        if (refused)
            throw *refused;
    } catch (const DbError &error) {
        m_connection.noteStatementFailure();
        // The failing run's index equals the number of runs that reported affected rows, capped at
        // the last run. With 2 entries in affected, runs[2] is rebound for the explanation.
        m_values = runs.at(std::min(affected.size(), runs.size() - 1));
        throw SchemaChecks::explain(m_connection, error, m_parsed, m_values);
    }
    m_values = runs.constLast();
    // The commit happens only after every run succeeded. The last run's values stay bound.
    transaction.commit();
}

bool Query::execGuarded()
{
    // The previous error is cleared, so an error left from an earlier call never shows after a
    // success.
    m_lastError.clear();
    m_lastErrorCode.clear();
    StatementGuard guard(m_connection);
    try {
        exec();
    } catch (const DbError &e) {
        m_lastError = e.message();
        m_lastErrorCode = e.code();
        return false;
    }
    // The rows are freed right away, and the result depends on whether the guard can be released.
    finish();
    return guard.release();
}

void Query::readColumns()
{
    const NameDictionary &names = m_connection.names();
    m_columns.clear();
    for (const EngineStatement::Column &column : m_statement->columns()) {
        ColumnType type = column.type;
        bool memo = column.memo;
        // Only a column without a declared type takes its type and memo flag from the dictionary.
        // Otherwise the engine's type is kept.
        if (!column.declared) {
            // A computed column has no declared type on SQLite: the schema's
            // CAST declares it, as PostgreSQL reports it (never the first row).
            const QString learned = names.declaredType(column.name);
            if (!learned.isEmpty()) {
                type = columnTypeOfDeclaredType(learned);
                memo = isMemoDeclaredType(learned);
            }
        }
        // The column keeps both the dictionary's spelling, used for lookups and display, and the
        // engine's, used for quoted references.
        m_columns.append(Column{names.canonical(column.name), column.name, type, memo});
    }
    m_columnsRead = true;
}

int Query::rowsAffected() const { return m_statement ? m_statement->rowsAffected() : 0; }

bool Query::next()
{
    if (!m_statement)
        return false;
    // The statement check is made only while the connection is busy, so ordinary row reads skip
    // it.
    if (m_connection.isBusy())
        m_connection.checkStatementMayBegin(m_sql); // the engine is at another statement's work
    try {
        StatementTimer timer(m_connection.statementClock());
        timer.countAsStatement(false);
        return m_statement->next();
    } catch (const DbError &) {
        m_connection.noteStatementFailure();
        throw;
    }
}

void Query::finish()
{
    if (m_statement)
        m_statement->finish();
}

int Query::checkedColumn(int column) const
{
    if (column < 0 || column >= m_columns.size())
        throw DbError(QStringLiteral("Colonne %1 hors limites (%2 colonnes)").arg(column).arg(m_columns.size()),
                      QString(), m_sql);
    return column;
}

QString Query::columnName(int column) const { return m_columns.at(checkedColumn(column)).name; }

QString Query::engineColumnName(int column) const
{
    return m_columns.at(checkedColumn(column)).engineName;
}

int Query::columnIndex(const QString &name) const
{
    // Names are compared by their dictionary keys, and the first column with a matching key wins.
    const QString key = NameDictionary::key(name);
    for (int i = 0; i < m_columns.size(); ++i) {
        if (NameDictionary::key(m_columns[i].name) == key)
            return i;
    }
    return -1;
}

ColumnType Query::columnType(int column) const { return m_columns.at(checkedColumn(column)).type; }

bool Query::columnIsMemo(int column) const
{
    return m_columns.at(checkedColumn(column)).memo;
}

// Without a statement (the session closed) there is no current row.
bool Query::isNull(int column) const
{
    const int c = checkedColumn(column);
    // Without a statement every column reads as NULL.
    return !m_statement || m_statement->isNull(c);
}

QVariant Query::value(int column) const
{
    const int c = checkedColumn(column);
    return m_statement ? m_statement->value(c, m_columns[c].type) : QVariant();
}

QVariant Query::storedValue(int column) const
{
    const int c = checkedColumn(column);
    return m_statement ? m_statement->storedValue(c) : QVariant();
}

QVariant Query::value(const QString &name) const
{
    const int c = columnIndex(name);
    if (c < 0)
        throw DbError(QStringLiteral("Colonne inconnue: '%1'").arg(name), QString(), m_sql);
    return value(c);
}

qint64 Query::integer(int column) const { return value(column).toLongLong(); }

double Query::number(int column) const
{
    const QVariant v = value(column);
    // Currency values are converted by Currency itself rather than by QVariant.
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>().toDouble();
    return v.toDouble();
}

Currency Query::currency(int column) const
{
    const QVariant v = value(column);
    // NULL gives a default-constructed Currency. Values of other types are converted as a Currency
    // column's driver value would be.
    if (!v.isValid())
        return {};
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>();
    return fromDriverValue(v, ColumnType::Currency).value<Currency>();
}

DateTime Query::dateTime(int column) const
{
    const QVariant v = value(column);
    if (!v.isValid())
        return {};
    if (v.metaType() == QMetaType::fromType<DateTime>())
        return v.value<DateTime>();
    // A value that is not already a DateTime goes through the same driver conversion as a DateTime
    // column.
    return fromDriverValue(v, ColumnType::DateTime).value<DateTime>();
}

QString Query::text(int column) const
{
    const int c = checkedColumn(column);
    return m_statement ? m_statement->text(c) : QString();
}

QByteArray Query::blob(int column) const
{
    const int c = checkedColumn(column);
    return m_statement ? m_statement->blob(c) : QByteArray();
}

int Query::run(Connection &connection, const QString &sql, const QVariantList &values)
{
    // The query is local, so its statement is released when the helper returns.
    Query q(connection, sql);
    q.bindAll(values);
    q.exec();
    return q.rowsAffected();
}

QVariant Query::scalar(Connection &connection, const QString &sql, const QVariantList &values)
{
    Query q(connection, sql);
    q.bindAll(values);
    q.exec();
    // Only the first row is read. Any further rows are dropped when q is destroyed.
    return q.next() ? q.value(0) : QVariant();
}

QStringList Query::texts(Connection &connection, const QString &sql, const QVariantList &values)
{
    Query q(connection, sql);
    q.bindAll(values);
    q.exec();
    QStringList out;
    // Every row is read through text(), so the first column comes back as text whatever its type.
    while (q.next())
        out.append(q.text(0));
    return out;
}

} // namespace rz
