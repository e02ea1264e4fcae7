/*
 * Provides dataset and keyboard helpers for grid-like entry forms. SortClientDataSetKeepRecord
 * changes the sort order and then finds the same record again, first by its key values and then by
 * bookmark. HandleGridLookupKey turns Tab, Backtab, Return and Escape into record moves and focus
 * moves between a first and a last control. Tab beyond the last control moves to the next record,
 * or appends one when the dataset is modifiable.
 */
#include "framework/forms/ZEPHDataSetUtils.h"

#include "framework/forms/ZEPHFormsUtils.h"
#include "platform/data/DataSet.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

void SortClientDataSetKeepRecord(rz::DataSet *DataSet, const QString &FieldNames)
{
    if (!DataSet || DataSet->indexFieldNames() == FieldNames)
        return;
    // A locate is not SQL: the values are compared as they are, quotes and all.
    const bool hasRow = DataSet->isActive() && !DataSet->isEmpty();
    // The key values and the bookmark are taken before reindexing, since the current record may
    // change when the index does.
    QVariantList values;
    rz::Bookmark where;
    if (hasRow) {
        for (const rz::Field *f : DataSet->fieldList(FieldNames))
            values << f->value();
        where = DataSet->bookmark();
    }
    DataSet->setIndexFieldNames(FieldNames);
    if (!hasRow || DataSet->isEmpty())
        return;
    // Falls back to the bookmark only if the lookup by values fails and the bookmark is still
    // valid. Otherwise the record stays wherever the new index left it.
    if (!DataSet->locate(FieldNames, values) && DataSet->bookmarkValid(where))
        DataSet->gotoBookmark(where);
}

namespace {

bool canTakeFocus(const QWidget *w)
{
    // A control with a focus proxy is skipped, so the proxy takes its turn in the chain.
    return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus
           && w->focusProxy() == nullptr;
}

// The next (or previous) control of the window in the tab order.
void moveFocus(QWidget *from, bool forward)
{
    if (!from)
        return;
    QWidget *w = from;
    for (;;) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        // Stops when the chain ends or wraps back to the start, so a window with no other
        // focusable control leaves the focus in place.
        if (!w || w == from)
            return;
        if (w->window() == from->window() && canTakeFocus(w)) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

bool isOn(const QWidget *focused, const QWidget *control)
{
    return focused && control && (focused == control || IsChildControlOf(focused, control));
}

// Next record, or a new one at the end when the dataset can be modified.
void nextOrAppend(rz::DataSet &ds)
{
    // An append happens only when moveBy(1) reports no move, and only on an open, writable
    // dataset.
    if (ds.moveBy(1) == 0 && ds.isActive() && !ds.isReadOnly())
        ds.append();
}

} // namespace

bool HandleGridLookupKey(int &Key, Qt::KeyboardModifiers Shift, QWidget *FirstControl, QWidget *LastControl,
                         rz::DataSet *DataSet)
{
    // Any Alt combination is left to the caller.
    if (Shift & Qt::AltModifier)
        return false;
    QWidget *focused = QApplication::focusWidget();
    const bool isTab = Key == Qt::Key_Tab || Key == Qt::Key_Backtab;
    const bool backwards = Key == Qt::Key_Backtab || (Shift & Qt::ShiftModifier);
    if (isTab) {
        if (Shift & Qt::ControlModifier)
            return false;
        // Tab on the last control goes to the next or new record and back to the first control.
        if (!backwards && isOn(focused, LastControl) && DataSet) {
            nextOrAppend(*DataSet);
            if (FirstControl)
                FirstControl->setFocus(Qt::TabFocusReason);
        } else if (backwards && isOn(focused, FirstControl) && DataSet) {
            // Backtab on the first control goes to the prior record's last control. At the first
            // record it moves to the previous control of the window.
            if (DataSet->moveBy(-1) != 0) {
                if (LastControl)
                    LastControl->setFocus(Qt::BacktabFocusReason);
            } else {
                moveFocus(FirstControl, false);
            }
        } else {
            moveFocus(focused, !backwards);
        }
    } else if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
        if (DataSet)
            nextOrAppend(*DataSet);
        if (FirstControl)
            FirstControl->setFocus(Qt::OtherFocusReason);
    } else if (Key == Qt::Key_Escape) {
        if (DataSet)
            DataSet->cancel();
    } else {
        return false;
    }
    // Overwrites the caller's key so that it no longer matches the key handled here.
    Key = 1;
    return true;
}
