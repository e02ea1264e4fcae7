/*
 * Gives each record command its enable test and its action, each test reading only the dataset's
 * state. Insert, append and edit move the focus to the chosen control before they change the
 * dataset.
 */
#include "framework/forms/ZEPHDBActions.h"

#include "platform/core/Exception.h"

using rz::DataSet;

void TZEPHDataSetAction::FocusControl() const
{
    QWidget *w = FFocusToControl;
    // The focus moves only to a control that is still alive, visible, enabled and focusable.
    // Otherwise the focus stays where it was.
    if (w && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus)
        w->setFocus(Qt::OtherFocusReason);
}

bool TZEPHDataSetPrior::isEnabledFor(const DataSet &ds) const { return ds.isActive() && !ds.bof(); }

void TZEPHDataSetPrior::executeTarget(DataSet &ds) { ds.prior(); }

bool TZEPHDataSetNext::isEnabledFor(const DataSet &ds) const { return ds.isActive() && !ds.eof(); }

void TZEPHDataSetNext::executeTarget(DataSet &ds) { ds.next(); }

bool TZEPHDataSetInsert::isEnabledFor(const DataSet &ds) const { return canModify(ds) && !isEditing(ds); }

void TZEPHDataSetInsert::executeTarget(DataSet &ds)
{
    FocusControl();
    ds.insert();
}

bool TZEPHDataSetAppend::isEnabledFor(const DataSet &ds) const { return canModify(ds) && !isEditing(ds); }

void TZEPHDataSetAppend::executeTarget(DataSet &ds)
{
    FocusControl();
    ds.append();
}

bool TZEPHDataSetEdit::isEnabledFor(const DataSet &ds) const { return canModify(ds) && !isEditing(ds); }

void TZEPHDataSetEdit::executeTarget(DataSet &ds)
{
    FocusControl();
    ds.edit();
}

bool TZEPHDataSetDelete::isEnabledFor(const DataSet &ds) const
{
    // Delete also needs a current record, so it is disabled on an empty dataset.
    return canModify(ds) && !ds.isEmpty() && !isEditing(ds);
}

void TZEPHDataSetDelete::executeTarget(DataSet &ds) { ds.deleteRecord(); }

bool TZEPHDataSetPost::isEnabledFor(const DataSet &ds) const { return canModify(ds) && isEditing(ds); }

void TZEPHDataSetPost::executeTarget(DataSet &ds) { ds.post(); }

bool TZEPHDataSetCancel::isEnabledFor(const DataSet &ds) const { return canModify(ds) && isEditing(ds); }

void TZEPHDataSetCancel::executeTarget(DataSet &ds) { ds.cancel(); }

bool TZEPHDataSetRefresh::isEnabledFor(const DataSet &ds) const
{
    // Any pending change disables refresh, since re-reading would discard it.
    return ds.isActive() && !isEditing(ds) && ds.changeCount() == 0;
}

void TZEPHDataSetRefresh::executeTarget(DataSet &ds) { ds.refresh(); }

bool TZEPHClientDataSetSetApply::isEnabledFor(const DataSet &ds) const
{
    return canModify(ds) && (isEditing(ds) || ds.changeCount() > 0);
}

void TZEPHClientDataSetSetApply::executeTarget(DataSet &ds)
{
    // Leaves edit mode first, so a touched edit becomes a change that the count below includes.
    ds.checkBrowseMode();
    // When nothing is pending after that, no apply happens and no error is raised.
    if (ds.changeCount() <= 0)
        return;
    if (!ApplyUpdates)
        throw rz::Exception(QStringLiteral("Aucun fournisseur n'est associé à l'ensemble de données : "
                                           "les modifications ne peuvent pas être enregistrées"));
    // The default MaxErrors of -1 is passed through unchanged. The returned error count is not
    // used here.
    ApplyUpdates(ds, m_maxErrors);
}

bool TZEPHClientDataSetRevert::isEnabledFor(const DataSet &ds) const
{
    // Also enabled for a record in edit, even when its stored status is still Unmodified.
    return ds.isActive() && !ds.isEmpty() && (isEditing(ds) || ds.updateStatus() != rz::UpdateStatus::Unmodified);
}

void TZEPHClientDataSetRevert::executeTarget(DataSet &ds) { ds.revertRecord(); }
