#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <optional>

struct sqlite3;

namespace rz {

/// Read access to the database from inside the body of a scalar function on
/// SQLite, where the layer's connection cannot be used (the call runs in the
/// middle of one of its statements). Each read is one statement that only
/// reads, prepared on the connection running the call, its values bound,
/// stepped once and finalized.
class SqliteCallReader
{
public:
    /// Does NOT take ownership of \a handle: the connection of the call.
    explicit SqliteCallReader(sqlite3 *handle) : m_handle(handle) {}

    /// The first row of \a sql, with \a values bound to its parameters in
    /// order; no row: nullopt. Columns come as SQLite holds them: qint64,
    /// double, QString, QByteArray, or a null QVariant. Raises rz::Exception
    /// when the text is not exactly one statement, when it would write, when
    /// the number of values differs from its parameters, or when it fails.
    std::optional<QVariantList> firstRow(const QString &sql, const QVariantList &values = {}) const;

    /// The first column of the first row; a null QVariant when there is no
    /// row.
    QVariant scalar(const QString &sql, const QVariantList &values = {}) const;

private:
    sqlite3 *m_handle;
};

} // namespace rz
