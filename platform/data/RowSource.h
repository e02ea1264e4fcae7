#pragma once

#include "platform/data/Field.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace rz {

/// A named parameter of a row source (":Id_Bien"); names may hold accents.
struct Parameter
{
    QString name;
    QVariant value;
};
using Parameters = QList<Parameter>;

/// Description of one column that a row source delivers.
struct ColumnInfo
{
    QString name;
    FieldType type = FieldType::String;
    int size = 0;
    bool required = false;
    bool readOnly = false;
    ProviderFlags flags = InUpdate | InWhere;
};

/// The rows of one read handed a packet at a time, in the order the source
/// gives them: a dataset shows the first ones while the rest wait.
class RowCursor
{
public:
    virtual ~RowCursor() = default;
    /// Hands at most \a count rows to \a addRow; false once the last row was
    /// handed (nothing more to fetch).
    virtual bool fetch(int count, const std::function<void(RowValues &&)> &addRow) = 0;
};

/// Where a dataset gets its rows: the provider over a query, a file, or a
/// table in memory. Values come in the canonical form of their column type
/// (FieldValue.h), in column order.
class RowSource
{
public:
    virtual ~RowSource() = default;

    /// The columns, known before any row is read.
    virtual QList<ColumnInfo> columns(const Parameters &params) = 0;
    /// Reads every row for \a params, handing each to \a addRow.
    virtual void read(const Parameters &params, const std::function<void(RowValues &&)> &addRow) = 0;
    /// The rows for \a params, to be fetched a packet at a time. By default
    /// every row is read at once and handed out from memory.
    virtual std::unique_ptr<RowCursor> openCursor(const Parameters &params);
    /// Reads the one row whose \a keyColumns hold \a keyValues (null matches
    /// null), or nothing when it is gone.
    virtual std::optional<RowValues> readRow(const Parameters &params, const QStringList &keyColumns,
                                             const RowValues &keyValues) = 0;
};

/// A row source holding its rows in memory: in-memory tables loaded from a
/// file, and tests (where it plays the database another user changes).
/// Parameters select the rows whose column of the same name (case-insensitive)
/// holds the parameter's value; a parameter naming no column is ignored.
class MemoryRowSource : public RowSource
{
public:
    explicit MemoryRowSource(QList<ColumnInfo> columns = {});

    void setColumns(QList<ColumnInfo> columns) { m_columns = std::move(columns); }
    void addRow(RowValues values) { m_rows.push_back(std::move(values)); }
    std::vector<RowValues> &rows() { return m_rows; }
    int columnIndex(const QString &name) const;
    /// Removes the rows whose \a column holds \a value; returns how many.
    int removeRows(const QString &column, const QVariant &value);
    /// Sets \a column to \a newValue in the rows whose \a keyColumn holds \a key.
    int updateRows(const QString &keyColumn, const QVariant &key, const QString &column, const QVariant &newValue);

    QList<ColumnInfo> columns(const Parameters &params) override;
    void read(const Parameters &params, const std::function<void(RowValues &&)> &addRow) override;
    std::optional<RowValues> readRow(const Parameters &params, const QStringList &keyColumns,
                                     const RowValues &keyValues) override;

private:
    bool matches(const RowValues &row, const Parameters &params) const;

    QList<ColumnInfo> m_columns;
    std::vector<RowValues> m_rows;
};

} // namespace rz
