#pragma once

#include "platform/data/FieldValue.h"

#include <QtCore/QList>
#include <QtCore/QString>

namespace rz {

class Connection;

/// One column of a list's rows: its name in the system's spelling, the
/// quoted name that SQL text may use (the engine's own spelling, checked
/// against what the row query returns), and the type of its field.
struct ListColumn
{
    QString name;
    QString quoted;
    FieldType type = FieldType::String;
};

/// The columns of a list's row query, known before any row is read: the
/// query is run once as the source of an empty select. A column name that a
/// profile, a filter row or a tree level brings reaches SQL text only as one
/// of these quoted names.
class ListColumns
{
public:
    ListColumns() = default;
    explicit ListColumns(QList<ListColumn> columns) : m_columns(std::move(columns)) {}

    /// Describes the rows of \a commandText on \a connection. Errors of the
    /// SQL propagate (rz::DbError).
    static ListColumns describe(Connection &connection, const QString &commandText);

    /// The column of that name (compared without case), or null.
    const ListColumn *find(const QString &name) const;
    const QList<ListColumn> &all() const { return m_columns; }
    bool isEmpty() const { return m_columns.isEmpty(); }

private:
    QList<ListColumn> m_columns;
};

} // namespace rz
