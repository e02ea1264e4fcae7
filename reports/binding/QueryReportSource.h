#pragma once

#include "platform/report/ReportDataSource.h"
#include "platform/report/ReportModel.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace rz {

class Connection;
class Query;

namespace report {
class CompiledExpression;
class ReportExpressions;
} // namespace report

/// A report source over the rows of a query on the folder's connection (values
/// bound, never pasted into the SQL). The rows are read once per set of parameter
/// values and kept: the second pass of a report, and a detail band meeting a
/// master row it has met before, read nothing more from the database.
///
/// The query only reads: it runs in a ReadOnlyScope, as a cursor, so that a
/// layout's SQL (typed in the designer, brought by a package) that would write
/// (a DELETE, an UPDATE ... RETURNING, a WITH that deletes, a SELECT ... INTO,
/// a function that writes, a COMMIT) or reach beyond the folder (the server's
/// files and sessions, a function no report needs) is refused and changes
/// nothing. A failure raises rz::Exception naming the query (\a name), with
/// the engine's reason after the French text.
///
/// It runs in a CancellableScope too: while a StoppableWork runs (a report's
/// preparation), the user may stop a query that lasts, on either engine.
///
/// Does NOT take ownership of the connection and must not outlive it.
class QueryReportSource : public report::ReportDataSource
{
public:
    QueryReportSource(Connection &connection, const QString &sql, const QString &name = {});
    ~QueryReportSource() override;

    /// The values of the query's parameters, asked each time the source is walked
    /// from its first row (a detail band does so under each master row). Named
    /// parameters are bound by the names given, the others in order.
    void setParameters(QStringList names, std::function<QVariantList()> values);

    /// The query's columns; the first call runs the query (with NULL parameters
    /// when none are set yet) to know them. Raises rz::Exception on failure.
    QList<report::SourceField> fields() const override;
    void first() override;
    void next() override { ++m_row; }
    bool eof() const override { return !m_rows || m_row >= m_rows->count; }
    QVariant value(const QString &field) const override;
    int recordNumber() const override { return static_cast<int>(m_row) + 1; }
    int fieldIndex(const QString &field) const override;
    QVariant valueAt(int field) const override;
    /// The rows read afterwards keep only the fields named (all of them until
    /// told, or once told nullopt); a field asked that they did not keep has the
    /// rows read again whole.
    void expectFields(const std::optional<QStringList> &names) override;

    /// How many times the query ran on the database.
    int executions() const { return m_executions; }

private:
    /// The rows read for one set of parameter values: of each, the values of the
    /// columns kept, one row after the other.
    struct Rows
    {
        std::vector<int> slotOf; // a column -> its place in a row, -1 when not kept
        qsizetype width = 0;     // the columns kept
        qsizetype count = 0;
        std::vector<QVariant> values;
    };

    const Rows &rowsFor(const QVariantList &values) const;
    std::vector<int> columnsKept() const;

    Connection &m_connection;
    QString m_sql;
    QString m_name;
    QStringList m_names;
    std::function<QVariantList()> m_parameters;
    mutable std::unique_ptr<Query> m_query;
    mutable QList<report::SourceField> m_fields;
    mutable bool m_described = false;
    mutable QHash<QString, int> m_columns;                  // name as the query gives it, and case-folded -> column
    mutable std::map<QString, Rows> m_cache;                // by the parameters' values
    mutable int m_executions = 0;
    bool m_toldFields = false; // some fields were named: the others need not be kept
    mutable bool m_everyField = false;
    QStringList m_expected;
    mutable const Rows *m_rows = nullptr;
    QVariantList m_values; // the parameters' values m_rows were read for
    qsizetype m_row = 0;
};

/// The queries written inside a layout, each registered under its name as a
/// source of the report, run on the folder's connection, with parameters bound
/// from the layout's expressions (read from the other sources' current rows when
/// the query's band is walked). Registers in its constructor; the object must
/// outlive the preparation. Raises rz::Exception naming the query, its parameter
/// and the expression when a parameter's expression cannot be compiled.
class LayoutQuerySources
{
public:
    LayoutQuerySources(Connection &connection, const report::Report &report, report::DataSourceRegistry &sources,
                       const report::ReportExpressions &expressions);
    ~LayoutQuerySources();
    LayoutQuerySources(const LayoutQuerySources &) = delete;
    LayoutQuerySources &operator=(const LayoutQuerySources &) = delete;

    QueryReportSource *source(const QString &name) const;

private:
    struct Entry;
    std::vector<std::unique_ptr<Entry>> m_entries;
};

} // namespace rz
