#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtWidgets/QStyledItemDelegate>

namespace rz {

/// A grid cell chosen from a list (a filter row's column, operator or
/// connector; a sort row's column or break): shows the labels, stores the
/// text of the chosen entry's value in the field. A stored value found in
/// no entry is matched without regard to case, as the folder's names are.
class ListChoiceDelegate : public QStyledItemDelegate
{
public:
    struct Choice
    {
        QString label;
        QString stored;
    };
    ListChoiceDelegate(QList<Choice> choices, QObject *parent);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    QList<Choice> m_choices;
};

} // namespace rz
