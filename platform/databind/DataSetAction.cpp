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
        // Now, and once more when the event loop runs: a move notifies before
        // the dataset has settled its beginning and end flags.
        const auto update = [this] {
            updateTarget();
            if (!m_updateQueued) {
                m_updateQueued = true;
                QMetaObject::invokeMethod(this, [this] {
                    m_updateQueued = false;
                    updateTarget();
                }, Qt::QueuedConnection);
            }
        };
        m_connections << connect(dataSet, &DataSet::dataReset, this, update);
        m_connections << connect(dataSet, &DataSet::stateChanged, this, update);
        m_connections << connect(dataSet, &DataSet::currentChanged, this, update);
        m_connections << connect(dataSet, &DataSet::rowInserted, this, update);
        m_connections << connect(dataSet, &DataSet::rowRemoved, this, update);
        m_connections << connect(dataSet, &DataSet::rowChanged, this, update);
        m_connections << connect(dataSet, &DataSet::fieldChanged, this, update);
        m_connections << connect(dataSet, &QObject::destroyed, this, update);
    }
    updateTarget();
}

void DataSetAction::updateTarget()
{
    setEnabled(m_dataSet && isEnabledFor(*m_dataSet));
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
