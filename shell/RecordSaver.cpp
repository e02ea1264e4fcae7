#include "shell/RecordSaver.h"

#include "framework/ZEPHException.h"
#include "framework/data/ZEPHDbxData.h"
#include "platform/core/Exception.h"
#include "shell/GlobalDM.h"
#include "shell/ModuleSave.h"

#include <QtCore/QScopedValueRollback>

namespace rz {

void resolveGroupingLabels(TGlobalDataModule &globals, const DataSet &dataSet, ChangeRecord &change)
{
    for (int i = 1; i <= 3; ++i) {
        const Field *label = dataSet.findField(QStringLiteral("LibRegr_%1").arg(i));
        const Field *idField = dataSet.findField(QStringLiteral("Id_Regroupement_%1").arg(i));
        if (!label || !idField || !change.isNewValueAssigned(label->index()))
            continue;
        // A row written with its grouping's key and no label typed (a
        // component made by a split) keeps that key.
        if (change.value(label->index()).isNull() && change.isNewValueAssigned(idField->index()))
            continue;
        const int id = globals.GroupingLabelId(i, change.value(label->index()).toString());
        change.setNewValue(idField->index(), id == 0 ? QVariant() : QVariant(id));
    }
}

RecordSaver::RecordSaver(TGlobalDataModule &globals, DataSet &dataSet, Provider &provider, TZEPHDBXErrors &errors,
                         RecordSaveValues values, ModuleErrorClass errorClass)
    : m_globals(globals), m_dataSet(dataSet), m_provider(provider), m_errors(errors), m_values(std::move(values)),
      m_errorClass(std::move(errorClass))
{
    m_provider.beforeUpdateRecord = [this](ChangeRecord &change, UpdateKind kind, bool &) {
        beforeUpdateRecord(change, kind);
    };
    m_provider.onUpdateError = [this](UpdateError &error) { updateError(error); };
}

void RecordSaver::raise(const QString &message, int errorIndex) const
{
    if (m_errorClass.raise)
        m_errorClass.raise(message, errorIndex);
    throw EZEPHException(message, errorIndex); // without a class of its own, the root's
}

// ---------------------------------------------------------------- saving

bool RecordSaver::applyUpdates()
{
    if (!m_dataSet.isActive())
        return true;
    m_dataSet.checkBrowseMode();
    if (m_dataSet.changeCount() == 0)
        return true;
    if (checkPendingChanges && !checkPendingChanges())
        return false;

    m_errors.SetDeleteQueried(false);
    ModuleSave save(m_globals, m_errors, QStringLiteral("Impossible d'enregistrer les modifications."));
    save.write = [this](ApplyTransaction &transaction) {
        if (lockRows)
            lockRows();
        return transaction.apply(m_provider) == 0;
    };
    save.recover = [this] { recover(); };
    save.showsErrors = [this] { return !showsErrors || showsErrors(); };
    if (!save.run())
        return false;
    m_globals.RefreshLookupSources(m_values.lookupCode);
    return true;
}

void RecordSaver::recover()
{
    const int mainId = m_errors.MainID();
    if (m_errors.RefreshNeeded()) {
        // The rows on screen are stale: read them again.
        m_dataSet.cancelUpdates();
        if (!m_dataSet.isEmpty() && m_dataSet.fieldByName(m_values.keyField).asInteger() != mainId)
            relocate(mainId);
        m_dataSet.refresh();
    } else if (m_errors.DeleteQueried()) {
        // The refused deletion: the row comes back, nothing else is read.
        m_dataSet.cancelUpdates();
        relocate(mainId);
    } else if (!m_dataSet.isEmpty()) {
        // The user's changes stay on screen, to be corrected.
        m_dataSet.edit();
    }
}

void RecordSaver::relocate(int id)
{
    const QScopedValueRollback<bool> cancelling(m_cancelling, true);
    m_dataSet.locate(m_values.keyField, id);
}

void RecordSaver::beforeUpdateRecord(ChangeRecord &change, UpdateKind kind)
{
    m_errors.SetDeleteQueried(kind == UpdateKind::Delete);
    const int key = m_dataSet.fieldByName(m_values.keyField).index();
    if (kind == UpdateKind::Insert) {
        m_errors.SetMainID(change.value(key).toInt());
    } else {
        const int id = change.oldValue(key).toInt();
        m_errors.SetMainID(id);
        if (kind == UpdateKind::Delete && isInUse && isInUse(id))
            raise(m_values.inUseText, RecordInUse);
        const bool stillThere =
            exists ? exists(id) : m_globals.RecordsCount(m_values.writeTable, m_values.keyField, id) > 0;
        if (!stillThere)
            raise(m_values.deletedText, RecordDeletedByOther);
    }
    if (checkUpdateRecord)
        checkUpdateRecord(change, kind);
}

void RecordSaver::updateError(UpdateError &error)
{
    if (error.kind != UpdateKind::Insert && error.error.message() == recordNotFoundMessage()) {
        // No row had the key any more.
        error.response = ResolverResponse::Ignore;
        m_errors.SetRefreshNeeded(true);
    } else if (m_errorClass.indexOf) {
        // A row in use (index 3) leaves the rows as they are.
        const std::optional<int> index = m_errorClass.indexOf(error.cause);
        if (index && (*index == RecordDeletedByOther || *index == RecordModifiedByOther))
            m_errors.SetRefreshNeeded(true);
    }
    if (addUpdateError)
        addUpdateError(error);
    else
        addStandardUpdateError(error);
}

void RecordSaver::addStandardUpdateError(const UpdateError &error)
{
    m_errors.BuildStandardUpdateError(error.change, error.error, error.kind, m_values.namingMask,
                                      m_values.namingFields);
}

// ---------------------------------------------------------------- the dataset's moves

void RecordSaver::rereadBeforeEdit()
{
    // With changes pending the row on screen is the user's: it is not read again.
    if (m_dataSet.changeCount() != 0)
        return;
    try {
        m_dataSet.refreshRecord();
    } catch (const DataSetError &error) {
        if (error.message() != recordNotFoundMessage())
            return; // the edit starts on the row shown
        const bool window = interactive && interactive();
        if (window)
            TGlobalDataModule::ShowInfoMessage(m_values.repositionText);
        m_dataSet.refresh();
        if (window || m_dataSet.isEmpty())
            throw Abort();
    } catch (const std::exception &) {
        // Any other failure of the re-read: the edit starts on the row shown.
    }
}

void RecordSaver::saveBeforeScroll()
{
    if (m_cancelling)
        return;
    if (!applyUpdates())
        throw Abort(); // the cursor stays on the row that failed
}

} // namespace rz
