#pragma once

#include <QtCore/QAbstractTableModel>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QStringList>

namespace rz {

class DataSet;
class Field;

/// A table model over a dataset for grids: one column per visible field, the
/// display text through the field's display format, the edit text through its
/// edit format, alignment by the field (else by type). Edits go through the dataset (edit, field
/// text, post on submit or when the row changes); sort requests become client
/// indexes. The model only translates the dataset's notifications.
class DataSetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    /// Does NOT take ownership of \a dataSet.
    explicit DataSetModel(DataSet *dataSet, QObject *parent = nullptr);

    DataSet *dataSet() const { return m_dataSet; }
    /// The columns: the fields of \a names, in that order (names the dataset
    /// does not have are passed over); empty, every visible field. Kept
    /// through the dataset's closing and opening again.
    void setFieldNames(const QStringList &names);
    const QStringList &fieldNames() const { return m_fieldNames; }
    /// The field shown in a column (nullptr outside).
    Field *fieldAt(int column) const;
    int columnOf(const Field *field) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    /// A column's title: what setHeaderData gave it for the role, else the
    /// field's display label for the text.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    /// Gives a column's title its own text (DisplayRole) or look (colour,
    /// font...), kept with the field through column changes; an invalid
    /// value gives the role back to the default.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    /// Moves the dataset to the row, starts an edit and sets the field's text.
    /// A refused value is reported through the message-box service, as every
    /// error of the edits, sorts and posts the model makes (none leaves it).
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    /// A dataset reading a packet at a time has rows to come: a view
    /// scrolled to its last row asks for the next packet.
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    /// Posts the row being edited.
    bool submit() override;
    /// Cancels the row being edited.
    void revert() override;

private:
    // The dataset tells of a row inserted, removed or moved once its rows
    // are in their new order, while the views must be told before: until
    // they are, the model's rows are those from before the change, mapped
    // onto the dataset's by m_pending.
    struct PendingChange
    {
        enum Kind { None, Insertion, Removal, Move };
        Kind kind = None;
        int row = -1; // the row inserted or removed, or the row moved (its place before)
        int to = -1;  // a moved row's place in the dataset
    };

    void rebuildColumns();
    void onReset();
    void onRowInserted(int row);
    void onRowsAppended(int first, int count);
    void onRowRemoved(int row);
    void onRowChanged(int row);
    /// The dataset's row for a row of the model; -1 for a row being removed.
    int dataSetRow(int row) const;

    QPointer<DataSet> m_dataSet;
    QList<int> m_columns; // field index per column
    QStringList m_fieldNames;                  // the chosen columns, if any
    QHash<int, QHash<int, QVariant>> m_titles; // field index -> role -> value
    int m_rowCount = 0;
    PendingChange m_pending;
    int m_movedFrom = -1; // a row the dataset removed from its place and puts back at another
};

} // namespace rz
