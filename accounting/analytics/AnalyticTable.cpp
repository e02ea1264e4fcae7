/*
 * Pairs a query row source with a read-only dataset that reads from it, and gives two helpers: one
 * chooses the grid columns and their titles, the other shows a 0/1 flag as Oui or Non.
 */
#include "accounting/analytics/AnalyticTable.h"

#include "platform/data/DataSet.h"
#include "platform/dataprovider/QueryRowSource.h"

namespace rz {

AnalyticTable::AnalyticTable(Connection &connection, const QString &name, const QString &sql)
    : m_source(std::make_unique<QueryRowSource>(connection, sql)), m_dataSet(std::make_unique<DataSet>())
{
    m_dataSet->setObjectName(name);
    // This class keeps ownership of the source; the dataset gets only its address. The source must
    // therefore live as long as the dataset, which the members' declaration order gives.
    m_dataSet->setRowSource(m_source.get());
    m_dataSet->setReadOnly(true);
}

AnalyticTable::~AnalyticTable() = default;

void showColumns(DataSet &dataSet, const QList<ShownColumn> &columns)
{
    const ControlsDisabler quiet(dataSet);
    // Every field is hidden first. Then only the listed ones are shown and titled, so a field left
    // out of the list stays hidden.
    for (int i = 0; i < dataSet.fieldCount(); ++i)
        dataSet.field(i).setVisible(false);
    for (const ShownColumn &column : columns) {
        Field &field = dataSet.fieldByName(column.first);
        field.setDisplayLabel(column.second);
        field.setVisible(true);
    }
}

void showFlagAsYesNo(DataSet &dataSet, const QString &field)
{
    Field &flag = dataSet.fieldByName(field);
    flag.setAlignment(Qt::AlignHCenter);
    flag.onGetText = [](const Field &, const QVariant &value, bool) {
        // A missing value shows nothing. Any nonzero value shows Oui; for example, 2 shows Oui and
        // 0 shows Non.
        if (!value.isValid())
            return QString();
        return value.toLongLong() != 0 ? QStringLiteral("Oui") : QStringLiteral("Non");
    };
}

} // namespace rz
