#include "platform/data/DataSetModel.h"

#include "platform/core/ExceptionReport.h"
#include "platform/data/DataSet.h"

#include <utility>

namespace rz {

DataSetModel::DataSetModel(DataSet *dataSet, QObject *parent) : QAbstractTableModel(parent), m_dataSet(dataSet)
{
    rebuildColumns();
    m_rowCount = m_dataSet && m_dataSet->isActive() ? m_dataSet->recordCount() : 0;
    // A grid letting go of its dataset gets a model of none: nothing to hear.
    if (!dataSet)
        return;
    connect(dataSet, &DataSet::dataReset, this, &DataSetModel::onReset);
    connect(dataSet, &DataSet::fieldsChanged, this, &DataSetModel::onReset);
    connect(dataSet, &DataSet::rowInserted, this, &DataSetModel::onRowInserted);
    connect(dataSet, &DataSet::rowsAppended, this, &DataSetModel::onRowsAppended);
    connect(dataSet, &DataSet::rowRemoved, this, &DataSetModel::onRowRemoved);
    connect(dataSet, &DataSet::rowChanged, this, &DataSetModel::onRowChanged);
}

void DataSetModel::rebuildColumns()
{
    m_columns.clear();
    if (!m_dataSet)
        return;
    if (!m_fieldNames.isEmpty()) {
        for (const QString &name : std::as_const(m_fieldNames))
            if (const Field *f = m_dataSet->findField(name))
                m_columns << f->index();
        return;
    }
    for (int i = 0; i < m_dataSet->fieldCount(); ++i)
        if (m_dataSet->field(i).isVisible())
            m_columns << i;
}

void DataSetModel::setFieldNames(const QStringList &names)
{
    beginResetModel();
    m_fieldNames = names;
    rebuildColumns();
    endResetModel();
}

Field *DataSetModel::fieldAt(int column) const
{
    if (!m_dataSet || column < 0 || column >= m_columns.size())
        return nullptr;
    return &m_dataSet->field(m_columns[column]);
}

int DataSetModel::columnOf(const Field *field) const
{
    return field ? int(m_columns.indexOf(field->index())) : -1;
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

int DataSetModel::dataSetRow(int row) const
{
    const PendingChange &p = m_pending;
    switch (p.kind) {
    case PendingChange::None:
        break;
    case PendingChange::Insertion:
        return row >= p.row ? row + 1 : row;
    case PendingChange::Removal:
        return row < p.row ? row : row == p.row ? -1 : row - 1;
    case PendingChange::Move:
        if (row == p.row)
            return p.to;
        if (p.row < p.to && row > p.row && row <= p.to)
            return row - 1;
        if (p.to < p.row && row >= p.to && row < p.row)
            return row + 1;
        break;
    }
    return row;
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    Field *f = fieldAt(index.column());
    if (!f || !index.isValid() || index.row() >= m_rowCount)
        return {};
    const int row = dataSetRow(index.row());
    if (row < 0 || row >= m_dataSet->recordCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return f->textOf(m_dataSet->valueAt(row, f->index()), true);
    case Qt::EditRole:
        return f->textOf(m_dataSet->valueAt(row, f->index()), false);
    case Qt::TextAlignmentRole:
        if (f->alignment())
            return QVariant(int(f->alignment() | Qt::AlignVCenter));
        if (f->isNumeric())
            return QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
        if (f->dataType() == FieldType::Boolean)
            return QVariant(int(Qt::AlignCenter));
        return QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        Field *f = fieldAt(section);
        if (f) {
            const auto titled = m_titles.constFind(f->index());
            if (titled != m_titles.constEnd() && titled->contains(role))
                return titled->value(role);
        }
        if (role == Qt::DisplayRole)
            return f ? QVariant(f->displayLabel()) : QVariant();
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool DataSetModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    Field *f = fieldAt(section);
    if (orientation != Qt::Horizontal || !f)
        return false;
    if (role == Qt::EditRole)
        role = Qt::DisplayRole;
    QHash<int, QVariant> &roles = m_titles[f->index()];
    if (value.isValid())
        roles.insert(role, value);
    else
        roles.remove(role);
    emit headerDataChanged(Qt::Horizontal, section, section);
    return true;
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags fl = QAbstractTableModel::flags(index);
    Field *f = fieldAt(index.column());
    if (f && !f->isReadOnly() && f->kind() == FieldKind::Data && !m_dataSet->isReadOnly())
        fl |= Qt::ItemIsEditable;
    return fl;
}

bool DataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    Field *f = fieldAt(index.column());
    if (role != Qt::EditRole || !f || !index.isValid())
        return false;
    return runReported([&] {
        if (m_dataSet->recNo() - 1 != index.row())
            m_dataSet->moveTo(index.row());
        m_dataSet->edit();
        if (value.userType() == QMetaType::QString)
            f->setText(value.toString());
        else
            f->setValue(value);
    });
}

bool DataSetModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_dataSet && m_dataSet->isActive() && !m_dataSet->allRowsRead();
}

void DataSetModel::fetchMore(const QModelIndex &parent)
{
    if (canFetchMore(parent))
        runReported([&] { m_dataSet->fetchPacket(); });
}

void DataSetModel::sort(int column, Qt::SortOrder order)
{
    Field *f = fieldAt(column);
    if (!f || !m_dataSet->isActive())
        return;
    runReported([&] {
        IndexDef def;
        def.name = QStringLiteral("__grid_sort");
        def.fields = f->fieldName();
        if (order == Qt::DescendingOrder)
            def.descFields = f->fieldName();
        m_dataSet->addIndex(def);
        m_dataSet->setIndexName(def.name);
    });
}

bool DataSetModel::submit()
{
    if (!m_dataSet || !m_dataSet->isActive())
        return true;
    return runReported([&] { m_dataSet->checkBrowseMode(); });
}

void DataSetModel::revert()
{
    if (m_dataSet && m_dataSet->isActive())
        m_dataSet->cancel();
}

void DataSetModel::onReset()
{
    beginResetModel();
    rebuildColumns();
    m_rowCount = m_dataSet->isActive() ? m_dataSet->recordCount() : 0;
    m_movedFrom = -1;
    endResetModel();
}

void DataSetModel::onRowInserted(int row)
{
    if (m_movedFrom >= 0) {
        // The second half of a move: a posted row that took its place in
        // the order. Told as a move, so that the views keep it selected.
        const int from = std::exchange(m_movedFrom, -1);
        m_pending = {PendingChange::Move, from, row};
        beginMoveRows({}, from, from, {}, row > from ? row + 1 : row);
        m_pending = {};
        endMoveRows();
        onRowChanged(row); // the post changed its values too
        return;
    }
    m_pending = {PendingChange::Insertion, row};
    beginInsertRows({}, row, row);
    m_pending = {};
    ++m_rowCount;
    endInsertRows();
}

void DataSetModel::onRowsAppended(int first, int count)
{
    // The rows before them keep their places: nothing to translate meanwhile.
    beginInsertRows({}, first, first + count - 1);
    m_rowCount += count;
    endInsertRows();
}

void DataSetModel::onRowRemoved(int row)
{
    if (m_dataSet->recordCount() == m_rowCount) {
        // The dataset holds as many rows as before: the row is already back
        // at its new place, of which the insertion that follows tells.
        m_movedFrom = row;
        return;
    }
    m_pending = {PendingChange::Removal, row};
    beginRemoveRows({}, row, row);
    m_pending = {};
    --m_rowCount;
    endRemoveRows();
}

void DataSetModel::onRowChanged(int row)
{
    if (row >= 0 && row < m_rowCount && !m_columns.isEmpty())
        emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}

} // namespace rz
