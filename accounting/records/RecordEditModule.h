#pragma once

#include "framework/ZEPHException.h"
#include "platform/data/DataSet.h"
#include "platform/dataprovider/Provider.h"
#include "shell/RecordSaver.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

class TGlobalDataModule;
class TKVDBConfirmMsg;
class TZEPHDBXErrors;

namespace rz {

class QueryRowSource;
class StoredProc;

/// The values a record editing module gives the pattern: those of the save
/// (RecordSaveValues: write table, key, naming, messages, lookup code) and
/// those of the dataset.
struct RecordModuleValues : RecordSaveValues
{
    /// The component name of the module ("Regroupements_DM").
    QString name;
    /// The query that reads the rows (a view, a filter with ":Name"
    /// parameters the module sets on the dataset).
    QString selectSql;
    /// The display order (";" list); unique: a post of a second row with the
    /// same values fails with the module's duplicate text.
    QString indexFieldNames;
    bool uniqueIndex = true;
    /// Columns of a view that are only joined labels: never written.
    QStringList joinedLabels;
    /// Where the existence test looks for a row before it is changed or
    /// deleted (the view the rows are read from); the write table when empty.
    QString existenceTable;
    /// "Libellé dupliqué"; DuplicateText() may put more in front.
    QString duplicateText;
};

/// The data module of a settings table edited through the record editing
/// pattern (T<Table>_DM): a query (SQLdsMain) read through a provider
/// (dsProviMain, key-only updates) into a client dataset with cached updates
/// (cldsMain), the identifier procedure (SQLspMainInc) and the confirmation
/// hook (KVDBConfirmMsg). A concrete module gives its values
/// (RecordModuleValues) and, where it has them, its defaults, in-use test and
/// checks through the virtual operations below.
///
/// Saving (ApplyUpdates) goes through the pattern's saver (rz::RecordSaver):
/// every pending change in one transaction of the global data module; a row
/// in use, a row another user deleted, or any refusal of the server rolls
/// the whole save back, the screen recovers (the rows read again, the
/// deleted row brought back, or the edit put back for correction), and each
/// error is shown in its own box. The module saves on its own when the user
/// leaves a row and right after a deletion.
///
/// Owned by its window (a Qt child) and freed with it. Does NOT take
/// ownership of the global data module.
class RecordEditModule : public QObject
{
    Q_OBJECT

public:
    RecordEditModule(TGlobalDataModule &globals, RecordModuleValues values, ModuleErrorClass errorClass,
                     QObject *parent = nullptr);
    ~RecordEditModule() override;

    /// Saves the pending changes; true when there was nothing to save or
    /// everything was saved. A refused confirmation or a rule of the module
    /// raised while the edit is posted leaves by that exception.
    bool ApplyUpdates();

    DataSet &cldsMain() const { return *m_clds; }
    Provider &dsProviMain() const { return *m_provider; }
    QueryRowSource &SQLdsMain() const { return *m_query; }
    StoredProc &SQLspMainInc() const { return *m_incId; }
    TKVDBConfirmMsg &KVDBConfirmMsg() const { return *m_confirm; }
    TZEPHDBXErrors &DbxErrors() const { return *FDbxErrors; }
    TGlobalDataModule &Globals() const { return m_globals; }
    const RecordModuleValues &values() const { return m_values; }

    /// True while the dataset cancels an edit or the module repositions
    /// itself after a failed save: leaving the row does not save then.
    bool Cancelling() const { return m_saver->cancelling(); }

protected:
    /// Opens cldsMain on the module's query.
    void OpenMain();

    /// The new row's defaults, after its key (none in the pattern).
    virtual void SetNewRecordDefaults(DataSet & /*dataSet*/) {}
    /// The fields' labels, visibility and formats, as the dataset opens.
    virtual void SetupFields(DataSet & /*dataSet*/) {}
    /// Whether the row of key \a id is referenced elsewhere (none in the pattern).
    virtual bool IsInUse(int /*id*/) { return false; }
    /// The module's own checks of a change about to be written, after the
    /// pattern's (an exception becomes the update error of that change).
    virtual void CheckUpdateRecord(ChangeRecord & /*change*/, UpdateKind /*kind*/) {}
    /// The module's rules of a row about to be posted, after the
    /// confirmation; an exception refuses the post and the edit stays.
    virtual void BeforePost(DataSet & /*dataSet*/) {}
    /// The module's checks of the pending changes as a whole, before the
    /// save's transaction begins. False refuses the save: nothing is
    /// written, the changes stay pending and ApplyUpdates answers false (the
    /// module told the user why). It may add changes of its own to the save.
    virtual bool CheckPendingChanges() { return true; }
    /// Locks the rows the save is about to write, first in its transaction
    /// (none in the pattern).
    virtual void LockRows() {}
    /// Whether a failed save shows its errors, one box each (always in the
    /// pattern; a module saving for a batch gathers them instead).
    virtual bool ShowsErrors() const { return true; }
    /// The text of a post refused for a duplicate key (before "(Error N° : n)").
    virtual QString DuplicateText() const { return m_values.duplicateText; }
    /// Adds the update error of a change to the collector: the standard error
    /// with the naming mask and fields.
    virtual void AddUpdateError(const UpdateError &error);

    /// Raises the module's exception class.
    [[noreturn]] void RaiseModuleError(const QString &message, int errorIndex) const;

    /// Leaving a row does not save while this is set (the module moving or
    /// adding rows itself).
    void SetCancelling(bool cancelling) { m_saver->setCancelling(cancelling); }
    /// Moves to the row of key \a id without saving on the way.
    void relocate(int id) { m_saver->relocate(id); }

    // The handlers of the pattern, in the system's names.
    void cldsMainAfterInsert(DataSet &dataSet);
    void cldsMainBeforeEdit(DataSet &dataSet);
    void cldsMainBeforeScroll(DataSet &dataSet);
    void cldsMainAfterDelete(DataSet &dataSet);
    void cldsMainBeforeCancel(DataSet &dataSet);
    void cldsMainAfterCancel(DataSet &dataSet);
    void cldsMainPostError(DataSet &dataSet, DataSetError &error, DataAction &action);

private:
    /// The module belongs to a window (messages are shown, edits aborted).
    bool ownedByWindow() const;

    TGlobalDataModule &m_globals;
    RecordModuleValues m_values;
    // Declared in the order they depend on each other: freed the other way round.
    std::unique_ptr<QueryRowSource> m_query;
    std::unique_ptr<DataSet> m_clds;
    std::unique_ptr<Provider> m_provider;
    std::unique_ptr<StoredProc> m_incId;
    std::unique_ptr<TKVDBConfirmMsg> m_confirm;
    std::unique_ptr<TZEPHDBXErrors> FDbxErrors;
    std::unique_ptr<RecordSaver> m_saver;
};

} // namespace rz
