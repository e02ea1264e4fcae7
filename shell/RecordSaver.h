#pragma once

#include "platform/data/DataSet.h"
#include "platform/dataprovider/Provider.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <exception>
#include <functional>
#include <optional>

class TGlobalDataModule;
class TZEPHDBXErrors;

namespace rz {

/// The error indexes of a record module's exception class.
enum RecordErrorIndex {
    RecordDeletedByOther = 1,  ///< the row was deleted by another user
    RecordModifiedByOther = 2, ///< the row was changed by another user
    RecordInUse = 3,           ///< the row is in use and cannot be deleted
};

/// How the pattern raises and recognises a module's own exception class
/// (EPlafonds_DM, EVazor_DM ...): see moduleErrorClass<E>().
struct ModuleErrorClass
{
    /// Raises the class with a message and an error index.
    std::function<void(const QString &message, int errorIndex)> raise;
    /// The error index of \a error when it is of the class, else nothing.
    std::function<std::optional<int>(const std::exception_ptr &error)> indexOf;
};

template <typename E> ModuleErrorClass moduleErrorClass()
{
    return ModuleErrorClass{
        [](const QString &message, int errorIndex) { throw E(message, errorIndex); },
        [](const std::exception_ptr &error) -> std::optional<int> {
            if (!error)
                return std::nullopt;
            try {
                std::rethrow_exception(error);
            } catch (const E &e) {
                return e.ErrorIndex();
            } catch (...) {
                return std::nullopt;
            }
        },
    };
}

/// What a table saved through the record pattern tells it: its key, how a
/// row is named in the update errors, its messages and its lookup code.
struct RecordSaveValues
{
    /// The table written and its key column (one integer from IM_spIncID).
    QString writeTable;
    QString keyField;
    /// How update errors name a row ("le regroupement %s") and the fields
    /// that fill the mask, in order.
    QString namingMask;
    QStringList namingFields;
    /// The reference table's code for RefreshLookupSources.
    int lookupCode = 0;
    /// "Le regroupement vient d'être supprimé par un autre utilisateur".
    QString deletedText;
    /// "Le regroupement vient d'être supprimé - La fiche courante va être repositionnée".
    QString repositionText;
    /// "Le regroupement est utilisé".
    QString inUseText;
};

/// Files the record that \a change writes under the groupings whose labels
/// (LibRegr_1 .. LibRegr_3, columns of a view) were typed in this change: each
/// label resolved through the global data module's one routine
/// (GroupingLabelId: values bound, a new row in the save's transaction, the
/// windows told once it committed) sets Id_Regroupement_n, an empty one
/// clears it; a row written with its Id_Regroupement_n and no label (a
/// component made by a split) keeps it. The asset, the template and the
/// leased good are filed so.
void resolveGroupingLabels(TGlobalDataModule &globals, const DataSet &dataSet, ChangeRecord &change);

/// The widget-free half of the record editing pattern, for one dataset with
/// cached updates and its provider: every pending change saved in one
/// transaction of the global data module (rz::ApplyTransaction, which joins
/// a caller's transaction), each change checked before it is written (a row
/// in use is not deleted, a row another user deleted is not written), the
/// update errors collected with the row's naming text, the three recoveries
/// of a failed save (the rows read again, the refused deletion brought back,
/// or the edit put back for correction), the relocation on the failing row,
/// the re-read of a row as its edit starts, and the saves made when the user
/// leaves a row and after a deletion.
///
/// The settings modules and the calculation rules of the asset module save
/// through it. A module gives its values, its exception class and, where it
/// has them, the hooks below; its dataset handlers call the operations.
/// The provider's before-record and update-error hooks are the saver's.
///
/// Does NOT take ownership of the global data module, the dataset, the
/// provider nor the collector, which must outlive it.
class RecordSaver
{
public:
    RecordSaver(TGlobalDataModule &globals, DataSet &dataSet, Provider &provider, TZEPHDBXErrors &errors,
                RecordSaveValues values, ModuleErrorClass errorClass);
    RecordSaver(const RecordSaver &) = delete;
    RecordSaver &operator=(const RecordSaver &) = delete;

    // ---- the module's hooks (none: the behaviour said) ----
    /// Whether the row of key id is referenced elsewhere; checked before it
    /// is deleted (none: never).
    std::function<bool(int id)> isInUse;
    /// Whether the row of key id is still in the folder (none: the write
    /// table holds a row with that key).
    std::function<bool(int id)> exists;
    /// The module's own checks of a change about to be written, after the
    /// pattern's; an exception becomes the update error of that change.
    std::function<void(ChangeRecord &change, UpdateKind kind)> checkUpdateRecord;
    /// Adds the update error of a change to the collector (none:
    /// addStandardUpdateError).
    std::function<void(const UpdateError &error)> addUpdateError;
    /// The module's checks of the pending changes as a whole, before the
    /// save's transaction begins (none: accepted). False refuses the save:
    /// nothing is written, the changes stay pending and applyUpdates answers
    /// false (the module told the user why). It may add changes of its own.
    std::function<bool()> checkPendingChanges;
    /// Whether the module belongs to a window: it is told that a row it
    /// starts to edit is gone, and the edit stops silently (none: headless).
    std::function<bool()> interactive;
    /// Whether a failed save shows its errors, one box each (none: always).
    std::function<bool()> showsErrors;
    /// Runs first in the save's transaction, before any change is checked or
    /// written: the row locks of a module that guards its rows against other
    /// users until the save ends (none: nothing).
    std::function<void()> lockRows;

    /// Saves the pending changes; true when there was nothing to save or
    /// everything was saved (the windows then hear of the lookup code). A
    /// refused confirmation or a rule raised while the edit is posted leaves
    /// by that exception. A failed save writes nothing, keeps the changes
    /// pending, recovers the screen and shows the errors.
    bool applyUpdates();
    /// Before an edit: an unchanged row is read again; when another user
    /// deleted it, the rows are read again (and, in a window, the user is
    /// told and the edit stops).
    void rereadBeforeEdit();
    /// Before the cursor leaves a row: the changes are saved, unless the
    /// dataset is cancelling; a failed save keeps the cursor (rz::Abort).
    void saveBeforeScroll();
    /// After a deletion (confirmed before): saved at once.
    void saveAfterDelete() { applyUpdates(); }
    /// Set between the dataset's before- and after-cancel, and while the
    /// saver repositions itself: leaving a row does not save then.
    void setCancelling(bool on) { m_cancelling = on; }
    bool cancelling() const { return m_cancelling; }
    /// Moves to the row of key \a id without saving on the way.
    void relocate(int id);

    /// The standard update error: the kind's text filled with the naming
    /// mask and fields.
    void addStandardUpdateError(const UpdateError &error);
    /// Raises the module's exception class (the root's without one).
    [[noreturn]] void raise(const QString &message, int errorIndex) const;

    const RecordSaveValues &values() const { return m_values; }

private:
    void beforeUpdateRecord(ChangeRecord &change, UpdateKind kind);
    void updateError(UpdateError &error);
    /// After a failed save: one of the three recoveries.
    void recover();

    TGlobalDataModule &m_globals;
    DataSet &m_dataSet;
    Provider &m_provider;
    TZEPHDBXErrors &m_errors;
    RecordSaveValues m_values;
    ModuleErrorClass m_errorClass;
    bool m_cancelling = false;
};

} // namespace rz
