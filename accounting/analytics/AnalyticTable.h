#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>
#include <utility>

namespace rz {

class Connection;
class DataSet;
class QueryRowSource;

/// One read-only dataset over a query of the accounting's analytic views
/// (a master, or a detail that reads its rows with its master's key).
/// Does NOT take ownership of the connection, which must outlive it.
class AnalyticTable
{
public:
    AnalyticTable(Connection &connection, const QString &name, const QString &sql);
    ~AnalyticTable();
    AnalyticTable(const AnalyticTable &) = delete;
    AnalyticTable &operator=(const AnalyticTable &) = delete;

    DataSet &dataSet() const { return *m_dataSet; }

private:
    // Declared in the order they depend on each other: freed the other way round.
    std::unique_ptr<QueryRowSource> m_source;
    std::unique_ptr<DataSet> m_dataSet;
};

/// A column a grid shows: the field and its title.
using ShownColumn = std::pair<QString, QString>;

/// Shows \a columns of an open \a dataSet in its grids, each with its title,
/// and hides every other field. Raises DataSetError on an unknown field.
void showColumns(DataSet &dataSet, const QList<ShownColumn> &columns);

/// Shows a flag column (0/1) as "Oui" or "Non", centred.
void showFlagAsYesNo(DataSet &dataSet, const QString &field);

} // namespace rz
