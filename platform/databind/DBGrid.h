#pragma once

#include "platform/data/DataSet.h"

#include <QtCore/QPointer>
#include <QtWidgets/QTableView>

namespace rz {

class DataSetModel;

/// A grid over a dataset whose current row is the dataset's current record:
/// moving in the grid moves the dataset (a move the dataset refuses puts the
/// grid back), moving the dataset moves the grid. Cells are edited in place
/// unless the grid is read-only; Enter outside a cell editor posts the row,
/// and resizing the grid leaves cell editing (keeping what was typed).
class DBGrid : public QTableView
{
    Q_OBJECT

public:
    explicit DBGrid(QWidget *parent = nullptr);

    /// Does NOT take ownership of \a dataSet; the grid owns its model.
    void setDataSet(DataSet *dataSet);
    /// The same with a model of the caller's (titles of its own...); takes
    /// ownership of \a model.
    void setDataSetModel(DataSetModel *model);
    DataSet *dataSet() const { return m_dataSet; }
    DataSetModel *dataSetModel() const { return m_model; }

    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void followDataSet();

    QPointer<DataSet> m_dataSet;
    DataSetModel *m_model = nullptr; // a Qt child of the grid
    QList<QMetaObject::Connection> m_connections;
    bool m_readOnly = false;
    bool m_following = false;
};

} // namespace rz
