#include "platform/databind/DataSetAction.h"

#include "platform/ui/ExceptionGuard.h"

#include <QtCore/QAbstractEventDispatcher>

namespace rz {

DataSetAction::DataSetAction(QObject *parent) : QAction(parent)
{
    connect(this, &QAction::triggered, this, &DataSetAction::onTriggered);
    if (auto *dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &DataSetAction::updateTarget);
    setEnabled(false);
}

void DataSetAction::setDataSet(DataSet *dataSet)
{
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_dataSet = dataSet;
    if (dataSet) {
        // The dataset notifies once its flags are settled, bumping into an end
        // included: looking at once is enough.
        const auto update = [this] { updateTarget(); };
        m_connections << connect(dataSet, &DataSet::dataReset, this, update);
        m_connections << connect(dataSet, &DataSet::stateChanged, this, update);
        m_connections << connect(dataSet, &DataSet::currentChanged, this, update);
        m_connections << connect(dataSet, &DataSet::rowInserted, this, update);
        m_connections << connect(dataSet, &DataSet::rowsAppended, this, update);
        m_connections << connect(dataSet, &DataSet::rowRemoved, this, update);
        m_connections << connect(dataSet, &DataSet::rowChanged, this, update);
        m_connections << connect(dataSet, &DataSet::fieldChanged, this, update);
        m_connections << connect(dataSet, &QObject::destroyed, this, update);
    }
    updateTarget();
}

void DataSetAction::updateTarget()
{
    setEnabled(m_dataSet && (onUpdate ? onUpdate(*m_dataSet) : isEnabledFor(*m_dataSet)));
}

void DataSetAction::execute()
{
    if (!m_dataSet)
        return;
    if (onExecute)
        onExecute(*m_dataSet);
    else
        executeTarget(*m_dataSet);
}

void DataSetAction::onTriggered()
{
    runGuarded([this] { execute(); });
    updateTarget();
}

} // namespace rz
