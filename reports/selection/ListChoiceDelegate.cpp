/*
 * Edits a grid cell with a combo box listing each choice's label, with its stored text as item
 * data. setEditorData selects the entry whose data equals the cell's edit text, falling back to
 * comparing NameDictionary keys. setModelData writes the selected entry's data back as text.
 */
#include "reports/selection/ListChoiceDelegate.h"

#include "platform/db/NameDictionary.h"

#include <QtWidgets/QComboBox>

namespace rz {

ListChoiceDelegate::ListChoiceDelegate(QList<Choice> choices, QObject *parent)
    : QStyledItemDelegate(parent), m_choices(std::move(choices))
{
}

QWidget *ListChoiceDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *combo = new QComboBox(parent);
    for (const Choice &c : m_choices)
        combo->addItem(c.label, c.stored);
    return combo;
}

void ListChoiceDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = static_cast<QComboBox *>(editor);
    const QString stored = index.data(Qt::EditRole).toString();
    int at = combo->findData(stored);
    // If neither match finds an entry, at stays -1 and the combo shows no selection.
    if (at < 0)
        for (int i = 0; i < combo->count() && at < 0; ++i)
            if (NameDictionary::key(combo->itemData(i).toString()) == NameDictionary::key(stored))
                at = i;
    combo->setCurrentIndex(at);
}

void ListChoiceDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const auto *combo = static_cast<const QComboBox *>(editor);
    // With nothing selected, the cell keeps its previous value.
    if (combo->currentIndex() >= 0)
        model->setData(index, combo->currentData().toString(), Qt::EditRole);
}

} // namespace rz
