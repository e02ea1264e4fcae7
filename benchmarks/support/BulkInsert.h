#pragma once

// For benchmarks only: filling a scratch folder quickly, every value bound.

#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <map>
#include <memory>

namespace rz::bench {

/// Inserts rows \a rowsPerStatement at a time: "INSERT INTO t (cols) VALUES
/// (?, ...), (?, ...)"; few round trips, few bound values. Call flush() after
/// the last row. Must not outlive \a connection.
class BulkInsert
{
public:
    BulkInsert(Connection &connection, const QString &table, const QStringList &columns, int rowsPerStatement = 50)
        : m_connection(connection), m_table(table), m_columns(columns), m_rowsPerStatement(rowsPerStatement)
    {
    }
    void add(const QVariantList &row)
    {
        m_values += row;
        if (++m_rows == m_rowsPerStatement)
            flush();
    }

    void flush()
    {
        if (m_rows == 0)
            return;
        const QString one =
            QStringLiteral("(") + QStringLiteral("?, ").repeated(m_columns.size() - 1) + QStringLiteral("?)");
        QStringList tuples;
        for (int i = 0; i < m_rows; ++i)
            tuples << one;
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                                .arg(m_table, m_columns.join(QStringLiteral(", ")), tuples.join(QStringLiteral(", ")));
        auto &query = m_queries[m_rows];
        if (!query)
            query = std::make_unique<Query>(m_connection, sql);
        query->bindAll(m_values);
        query->exec();
        m_values.clear();
        m_rows = 0;
    }

private:
    Connection &m_connection;
    QString m_table;
    QStringList m_columns;
    int m_rowsPerStatement;
    QVariantList m_values;
    int m_rows = 0;
    std::map<int, std::unique_ptr<Query>> m_queries;
};

/// An amount of \a cents as a bound value.
inline QVariant money(qint64 cents)
{
    return QVariant::fromValue(Currency::fromTicks(cents * 100));
}

/// A day as a bound value.
inline QVariant day(int year, int month, int d)
{
    return QVariant::fromValue(DateTime::encodeDate(year, month, d));
}

} // namespace rz::bench
