/*
 * A combo box bound to a field that offers the rows of a second dataset as choices: each item's
 * text joins the row's listed fields, and its data is the row's key. setLookup and the display
 * setters rebuild the list, and the list dataset's resets, inserted, removed and changed rows, and
 * its destruction, rebuild it again. Each rebuild reloads the bound field, which selects the item
 * whose key matches the field's value. Choosing an item writes its key into the field. While the
 * link is read-only, the popup, the wheel and every key but Tab and Backtab do nothing.
 */
#include "platform/databind/DBLookupComboBox.h"

#include "platform/data/DataSet.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QWheelEvent>

namespace rz {

DBLookupComboBox::DBLookupComboBox(QWidget *parent) : QComboBox(parent)
{
    initLink(this, [this] { load(); });
    setEditable(false);
    connect(this, &QComboBox::activated, this, &DBLookupComboBox::onActivated);
}

void DBLookupComboBox::setLookup(DataSet *listSource, const QString &keyField, const QString &listFields)
{
    // The old source's connections go first, so a previous list source no longer rebuilds this
    // list.
    for (const auto &c : std::as_const(m_listConnections))
        disconnect(c);
    m_listConnections.clear();
    m_listSource = listSource;
    m_keyField = keyField;
    m_listFields = listFields;
    if (listSource) {
        const auto rebuild = [this] { rebuildList(); };
        m_listConnections << connect(listSource, &DataSet::dataReset, this, rebuild);
        m_listConnections << connect(listSource, &DataSet::rowInserted, this, rebuild);
        m_listConnections << connect(listSource, &DataSet::rowRemoved, this, rebuild);
        m_listConnections << connect(listSource, &DataSet::rowChanged, this, rebuild);
        m_listConnections << connect(listSource, &QObject::destroyed, this, rebuild);
    }
    rebuildList();
}

void DBLookupComboBox::setDisplaySeparator(const QString &separator)
{
    m_separator = separator;
    rebuildList();
}

void DBLookupComboBox::setEmptyItemShown(bool shown)
{
    m_emptyShown = shown;
    rebuildList();
}

void DBLookupComboBox::setEmptyText(const QString &text)
{
    m_emptyText = text;
    rebuildList();
}

QVariant DBLookupComboBox::keyValue() const
{
    return currentIndex() < 0 ? QVariant() : currentData();
}

bool DBLookupComboBox::hasBoundField() const
{
    return BoundControl::hasBoundField() && m_listSource && m_listSource->isActive();
}

void DBLookupComboBox::setEmptyItemColor(const QColor &color)
{
    m_emptyColor = color;
    if (m_emptyShown && count() > 0)
        setItemData(0, color, Qt::BackgroundRole);
}

void DBLookupComboBox::rebuildList()
{
    // Signals are blocked so clearing and refilling the items emits no index changes.
    const QSignalBlocker blocker(this);
    clear();
    if (m_emptyShown) {
        addItem(m_emptyText, QVariant());
        if (m_emptyColor.isValid())
            setItemData(0, m_emptyColor, Qt::BackgroundRole);
    }
    if (m_listSource && m_listSource->isActive()) {
        const Field *key = m_listSource->findField(m_keyField);
        QList<Field *> shown;
        // Names are split on ';', with empty parts skipped and names the list source lacks left
        // out: "Code; Name" shows two fields joined by m_separator.
        for (const QString &name : m_listFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (Field *f = m_listSource->findField(name.trimmed()))
                shown << f;
        // Without the key field, no row is listed.
        if (key) {
            for (int row = 0; row < m_listSource->recordCount(); ++row) {
                QStringList parts;
                for (const Field *f : std::as_const(shown))
                    parts << f->textOf(m_listSource->valueAt(row, f->index()), true);
                addItem(parts.join(m_separator), m_listSource->valueAt(row, key->index()));
            }
        }
    }
    // Clearing lost the selection; reloading the field selects its item again.
    dataLink().reload();
}

void DBLookupComboBox::load()
{
    const QSignalBlocker blocker(this);
    const QVariant value = dataLink().value();
    const Field *key = m_listSource && m_listSource->isActive() ? m_listSource->findField(m_keyField) : nullptr;
    int found = -1;
    QVariant wanted;
    // The field's value is coerced to the key's type before comparing, and the empty item is
    // skipped. A value that cannot be coerced, or that no item holds, leaves found at -1, so
    // nothing is selected.
    if (value.isValid() && key && value::tryCoerce(value, key->dataType(), wanted)) {
        for (int i = m_emptyShown ? 1 : 0; i < count() && found < 0; ++i)
            if (value::same(wanted, itemData(i), key->dataType()))
                found = i;
    } else if (!value.isValid() && m_emptyShown) {
        found = 0;
    }
    setCurrentIndex(found);
}

void DBLookupComboBox::onActivated(int index)
{
    // A change made while the link loads the field is not written back.
    if (dataLink().isLoading())
        return;
    // Index -1 and the empty item both write an invalid QVariant.
    const QVariant key = index < 0 ? QVariant() : itemData(index);
    // When the write fails, the combo is left as the user set it.
    if (!dataLink().write([&key](Field &f) { f.setValue(key); }))
        return;
    dataLink().reload();
}

void DBLookupComboBox::showPopup()
{
    if (!dataLink().isReadOnly())
        QComboBox::showPopup();
}

void DBLookupComboBox::keyPressEvent(QKeyEvent *event)
{
    // Tab and Backtab still pass, so the focus can leave a read-only combo.
    if (dataLink().isReadOnly() && event->key() != Qt::Key_Tab && event->key() != Qt::Key_Backtab) {
        event->ignore();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void DBLookupComboBox::wheelEvent(QWheelEvent *event)
{
    if (dataLink().isReadOnly()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

} // namespace rz
