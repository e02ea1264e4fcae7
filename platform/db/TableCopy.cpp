/*
 * Copies a table's rows from one connection to another. readColumns matches the two sides'
 * columns, resolves each replacement to a column position and builds the SELECT, COPY and one-row
 * and many-row INSERT texts; the result is kept until replace or setValue clears m_columnsRead.
 * run reads the source through a prepared SELECT and rewrites each row by the replacements. It
 * then writes inside a Transaction on the target: by COPY text when both sides are PostgreSQL,
 * else by batched bound INSERTs.
 */
#include "platform/db/TableCopy.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Dialect.h"
#include "platform/db/NameDictionary.h"
#include "platform/db/PostgresSession.h"
#include "platform/db/Query.h"
#include "platform/db/SqlValues.h"
#include "platform/db/Transaction.h"

#include <algorithm>

namespace rz {

TableCopy::TableCopy(Connection &source, Connection &target, const QString &table)
    : m_source(source), m_target(target), m_table(table)
{
}

void TableCopy::setFilter(const QString &where, const QVariantList &values)
{
    m_where = where;
    m_whereValues = values;
}

void TableCopy::replace(const QString &column, QHash<QString, QVariant> map, Unmapped unmapped)
{
    m_replacements.append(Replacement{column, std::move(map), std::move(unmapped), false, {}, -1});
    // The new replacement has no column position yet, so the next run reads the columns again.
    m_columnsRead = false;
}

void TableCopy::setValue(const QString &column, const QVariant &value)
{
    m_replacements.append(Replacement{column, {}, {}, true, value, -1});
    m_columnsRead = false;
}

void TableCopy::readColumns()
{
    const QList<ColumnDeclaration> target = m_target.dialect().columnDeclarations(m_target, m_table);
    if (target.isEmpty())
        throw DbError(QStringLiteral("La table '%1' n'existe pas dans la base cible").arg(m_table));
    const QList<ColumnDeclaration> source = m_source.dialect().columnDeclarations(m_source, m_table);
    if (source.isEmpty())
        throw DbError(QStringLiteral("La table '%1' n'existe pas dans la base source").arg(m_table));

    // Names are compared by NameDictionary::key, so names differing only in case match. Each
    // target column must be in the source and each source column in the target, so both sides hold
    // the same set, taken in the target's order.
    QHash<QString, int> inSource;
    for (int i = 0; i < source.size(); ++i)
        inSource.insert(NameDictionary::key(source[i].name), i);
    QHash<QString, int> copied; // key -> index among the target's columns
    QStringList names;
    for (const ColumnDeclaration &column : target) {
        const QString key = NameDictionary::key(column.name);
        if (!inSource.contains(key))
            throw DbError(QStringLiteral("Copie de la table '%1' impossible : la colonne '%2' n'existe pas dans la "
                                         "base source")
                              .arg(m_table, column.name));
        // The position in names is also the position in every selected row, which readRow reaches
        // through replacement.index.
        copied.insert(key, int(names.size()));
        names.append(column.name);
    }
    for (const ColumnDeclaration &column : source) {
        if (!copied.contains(NameDictionary::key(column.name)))
            throw DbError(QStringLiteral("Copie de la table '%1' impossible : la colonne '%2' n'existe pas dans la "
                                         "base cible")
                              .arg(m_table, column.name));
    }
    for (Replacement &replacement : m_replacements) {
        const auto found = copied.constFind(NameDictionary::key(replacement.column));
        if (found == copied.constEnd())
            throw DbError(QStringLiteral("Copie de la table '%1' impossible : la colonne '%2' n'existe pas")
                              .arg(m_table, replacement.column));
        // A replacement naming no copied column refuses the copy here, before any row is read or
        // written.
        replacement.index = found.value();
    }

    // Each side's own spelling of the names, checked against its catalogue.
    const QStringList sourceColumns = m_source.dialect().quoteColumns(m_source, m_table, names);
    const QStringList targetColumns = m_target.dialect().quoteColumns(m_target, m_table, names);
    m_selectSql = QStringLiteral("SELECT %1 FROM %2")
                      .arg(sourceColumns.join(QStringLiteral(", ")), m_source.dialect().quoteTable(m_source, m_table));
    QStringList markers;
    markers.fill(QStringLiteral("?"), names.size());
    m_copySql = QStringLiteral("COPY %1 (%2) FROM STDIN")
                    .arg(m_target.dialect().quoteTable(m_target, m_table), targetColumns.join(QStringLiteral(", ")));
    const QString row = u'(' + markers.join(QStringLiteral(", ")) + u')';
    const QString insert =
        QStringLiteral("INSERT INTO %1 (%2) VALUES ")
            .arg(m_target.dialect().quoteTable(m_target, m_table), targetColumns.join(QStringLiteral(", ")));
    m_insertSql = insert + row;
    // SQLite runs one statement of many rows faster than as many runs of a
    // one-row statement (its per-run work is the larger part of a row's).
    m_rowsPerInsert = m_target.engine() == Engine::SQLite
                          ? std::clamp(int(MaxMarkers / std::max<qsizetype>(1, names.size())), 1, MaxRowsPerInsert)
                          : 1;
    // Example: with 7 columns, 999 / 7 = 142 is clamped to 50 rows of 350 markers; with 30
    // columns, 33 rows. On any other engine it is 1, and m_multiInsertSql then has the one-row
    // text of m_insertSql.
    QStringList rows;
    rows.fill(row, m_rowsPerInsert);
    m_multiInsertSql = insert + rows.join(QStringLiteral(", "));
    m_columnsRead = true;
}

namespace {

/// A value in COPY's text format: \N for NULL, the special characters
/// escaped, a bytea in its hex form.
void appendCopyText(QByteArray &line, const QVariant &value)
{
    // Null is tested first, so a null byte array also writes \N.
    if (value.isNull()) {
        line += "\\N";
        return;
    }
    if (value.typeId() == QMetaType::QByteArray) {
        // The literal is two backslashes and x. COPY's text form reduces the pair to one, leaving
        // the \x hex input that bytea reads.
        line += "\\\\x";
        line += value.toByteArray().toHex();
        return;
    }
    // Amounts and dates that a map put in, in the forms the server reads.
    const QByteArray text = toDriverValue(value, Engine::PostgreSQL).toString().toUtf8();
    // Tab separates the columns and newline ends a row in the text that run builds, so these and
    // the backslash must be escaped.
    for (const char c : text) {
        switch (c) {
        case '\\':
            line += "\\\\";
            break;
        case '\t':
            line += "\\t";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        default:
            line += c;
        }
    }
}

} // namespace

int TableCopy::run()
{
    // The columns are read once and reused by later runs, while the filter is added anew on each
    // run and may change between them.
    if (!m_columnsRead)
        readColumns();
    Query select(m_source);
    select.prepare(m_where.isEmpty() ? m_selectSql : m_selectSql + QStringLiteral(" WHERE ") + m_where);
    select.bindAll(m_whereValues);

    // Begun before the SELECT runs; inside a transaction already open on the target it does
    // nothing, and the commit below leaves that transaction to its caller.
    Transaction transaction(m_target);
    select.exec();
    const int columns = select.columnCount();
    // Between two folders of one engine the values travel as the engine
    // holds them: nothing to convert, and nothing that a conversion could
    // round.
    const bool sameEngine = m_source.engine() == m_target.engine();
    // Replacements run in their order on the row as read. A constant overrides the value. A null,
    // or a text the map lacks, goes to unmapped when there is one and is otherwise kept. Example:
    // map {"5": 7, "7": 9} turns a 7 into 9 and a 5 into 7, never 9.
    auto readRow = [&](QVariantList &row) {
        row.clear();
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row.append(sameEngine ? select.storedValue(c) : select.value(c));
        for (const Replacement &replacement : std::as_const(m_replacements)) {
            QVariant &value = row[replacement.index];
            if (replacement.constant) {
                value = replacement.value;
                continue;
            }
            const auto found = replacement.map.constFind(value.toString());
            if (!value.isNull() && found != replacement.map.constEnd())
                value = found.value();
            else if (replacement.unmapped)
                value = replacement.unmapped(value);
        }
    };

    int copied = 0;
    if (sameEngine && m_target.engine() == Engine::PostgreSQL) {
        // The server takes rows by COPY several times faster than by as
        // many INSERTs; the source's texts go in as they came out.
        PostgresSession *session = m_target.postgresSession();
        if (!session)
            throw DbError(QStringLiteral("Le pilote PostgreSQL ne donne pas accès à sa connexion"));
        QVariantList row;
        try {
            // The callback fills the buffer until it holds 256 KiB, returning true for more and
            // false once the source is exhausted. The size is tested before each row, so the last
            // row may take the buffer past the limit.
            session->copyIn(m_copySql, [&](QByteArray &buffer) {
                while (buffer.size() < CopyChunkBytes) {
                    if (!select.next())
                        return false;
                    readRow(row);
                    for (int c = 0; c < columns; ++c) {
                        if (c > 0)
                            buffer += '\t';
                        appendCopyText(buffer, row.at(c));
                    }
                    buffer += '\n';
                    // Counted as each row enters the buffer.
                    ++copied;
                }
                return true;
            });
        } catch (...) {
            // The server ended the transaction's work with the copy.
            m_target.noteStatementFailure();
            // The error is rethrown after being noted. The Transaction's destructor then rolls
            // back when it began the transaction.
            throw;
        }
    } else {
        Query insert(m_target, m_insertSql);
        Query multiInsert(m_target, m_multiInsertSql);
        // Rows wait here until m_batchSize of them are ready for flush.
        QList<QVariantList> runs;
        runs.reserve(m_batchSize);
        QList<QVariantList> grouped;
        QList<int> affected;
        auto flush = [&] {
            if (runs.isEmpty())
                return;
            // Example: 50 rows per statement and 120 waiting give whole = 100, so two runs of the
            // many-row statement, each with 50 rows' values end to end, then 20 rows by the
            // one-row statement. With 1 row per statement whole is 0, and every row goes by the
            // one-row statement.
            const qsizetype whole = m_rowsPerInsert > 1 ? runs.size() / m_rowsPerInsert * m_rowsPerInsert : 0;
            if (whole > 0) {
                grouped.clear();
                for (qsizetype first = 0; first < whole; first += m_rowsPerInsert) {
                    QVariantList values;
                    values.reserve(runs.at(first).size() * m_rowsPerInsert);
                    // Rows are appended in order, so their values meet the markers row by row.
                    for (qsizetype r = first; r < first + m_rowsPerInsert; ++r)
                        values.append(runs.at(r));
                    grouped.append(std::move(values));
                }
                // affected is filled by execBatch but never read here.
                multiInsert.execBatch(grouped, affected);
            }
            if (whole < runs.size())
                insert.execBatch(runs.mid(whole), affected);
            // The count is of rows sent, not of what affected reports.
            copied += int(runs.size());
            runs.clear();
        };
        while (select.next()) {
            QVariantList row;
            readRow(row);
            runs.append(std::move(row));
            if (runs.size() >= m_batchSize)
                flush();
        }
        // Sends the rows left short of a full batch.
        flush();
    }
    // Commits only when this object began the transaction; otherwise the rows stay in the
    // caller's.
    transaction.commit();
    return copied;
}

} // namespace rz
