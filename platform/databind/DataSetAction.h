#pragma once

#include "platform/data/DataSet.h"

#include <QtCore/QPointer>
#include <QtGui/QAction>

#include <functional>

namespace rz {

/// A command bound to a dataset that keeps itself enabled or disabled by the
/// dataset's state: it looks again on every state and data notification of
/// the dataset, after each of its own runs, and when the event loop falls idle
/// (changes that notify nothing, such as a change log merged after a save,
/// are seen there). Triggering it runs execute() under the application's exception
/// guard, so no error crosses the event loop and a silent abort shows nothing.
class DataSetAction : public QAction
{
    Q_OBJECT

public:
    explicit DataSetAction(QObject *parent = nullptr);

    /// Does NOT take ownership of \a dataSet.
    void setDataSet(DataSet *dataSet);
    DataSet *dataSet() const { return m_dataSet; }

    /// True when there is a dataset to act on.
    bool handlesTarget() const { return m_dataSet != nullptr; }
    /// Sets the enabled state from the dataset (disabled without one).
    void updateTarget();
    /// What triggering does: onExecute when set, else executeTarget().
    /// Errors propagate (triggering catches them).
    void execute();

    /// Replaces the default command (a settings window's "OK" applies its
    /// module's changes instead of posting).
    std::function<void(DataSet &)> onExecute;
    /// Replaces the default enabling rule (an "Ajouter" that stays available
    /// while the dataset is read-only for its current row).
    std::function<bool(const DataSet &)> onUpdate;

protected:
    virtual bool isEnabledFor(const DataSet &dataSet) const = 0;
    virtual void executeTarget(DataSet &dataSet) = 0;

    static bool isEditing(const DataSet &dataSet)
    {
        return dataSet.state() == DataSetState::Edit || dataSet.state() == DataSetState::Insert;
    }
    static bool canModify(const DataSet &dataSet) { return dataSet.isActive() && !dataSet.isReadOnly(); }

private:
    void onTriggered();

    QPointer<DataSet> m_dataSet;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace rz
