/*
 * Builds the data chain of a record editing module and wires it together. A query row source reads
 * the rows into a client dataset that caches edits. A provider writes those edits to the write
 * table, and a RecordSaver runs each save. The dataset's events go to the module's handlers, which
 * mostly hand over to the saver, and the saver calls back the module's virtual hooks: the in-use
 * test, the checks, the row locks and the error display. The construction order matters: the query
 * comes before the dataset, the dataset before the provider and the confirmation hook, and the
 * saver last, because it holds references to all of them.
 */
#include "accounting/records/RecordEditModule.h"

#include "framework/data/ZEPHDbxData.h"
#include "framework/db/ZEPHDbxUtils.h"
#include "framework/forms/KVAppOptions.h"
#include "framework/forms/KVDBConfirmMsg.h"
#include "platform/core/Format.h"
#include "platform/dataprovider/QueryRowSource.h"
#include "platform/db/Procedures.h"
#include "shell/GlobalDM.h"

#include <QtWidgets/QWidget>

namespace rz {

namespace {
// One name serves both addIndex and setIndexName, so the dataset selects the index it has just
// been given.
const QString MainIndexName = QStringLiteral("cldsMainIndex");
}

RecordEditModule::RecordEditModule(TGlobalDataModule &globals, RecordModuleValues values, ModuleErrorClass errorClass,
                                   QObject *parent)
    : QObject(parent), m_globals(globals), m_values(std::move(values))
{
    // The Qt object name is the component name from the values, for example "Regroupements_DM".
    setObjectName(m_values.name);
    Connection &connection = globals.SQLConnection();

    // The provider flags: the key identifies the row in the WHERE clause, the
    // joined labels of a view are never written; every other column is
    // written when it changed.
    m_query = std::make_unique<QueryRowSource>(connection, m_values.selectSql);
    // The key field is what the provider puts in the WHERE clause of every update and delete.
    m_query->setKeyFields(m_values.keyField);
    for (const QString &label : std::as_const(m_values.joinedLabels))
        m_query->setColumnFlags(label, 0);

    m_clds = std::make_unique<DataSet>();
    m_clds->setObjectName(QStringLiteral("cldsMain"));
    m_clds->setRowSource(m_query.get());
    // With no index fields, no index is added and the rows keep the order the query returns.
    if (!m_values.indexFieldNames.isEmpty()) {
        // The last member is uniqueIndex: when it is true, posting a second row with the same
        // index values fails with KeyViolation, which cldsMainPostError turns into the duplicate
        // text.
        m_clds->addIndex(IndexDef{MainIndexName, m_values.indexFieldNames, {}, {}, m_values.uniqueIndex});
        m_clds->setIndexName(MainIndexName);
    }
    // Each lambda calls its hook only when the event fires, so a derived module's overrides apply
    // once its own constructor has run; that is why OpenMain is left to the derived constructor.
    m_clds->afterOpen = [this](DataSet &ds) { SetupFields(ds); };
    m_clds->afterInsert = [this](DataSet &ds) { cldsMainAfterInsert(ds); };
    m_clds->beforeEdit = [this](DataSet &ds) { cldsMainBeforeEdit(ds); };
    m_clds->beforePost = [this](DataSet &ds) { BeforePost(ds); };
    m_clds->beforeScroll = [this](DataSet &ds) { cldsMainBeforeScroll(ds); };
    m_clds->afterDelete = [this](DataSet &ds) { cldsMainAfterDelete(ds); };
    m_clds->beforeCancel = [this](DataSet &ds) { cldsMainBeforeCancel(ds); };
    m_clds->afterCancel = [this](DataSet &ds) { cldsMainAfterCancel(ds); };
    m_clds->onPostError = [this](DataSet &ds, DataSetError &error, DataAction &action) {
        cldsMainPostError(ds, error, action);
    };

    // Writes go to writeTable, which can differ from the source that selectSql reads, such as a
    // view.
    m_provider = std::make_unique<Provider>(connection, *m_clds, m_values.writeTable);
    m_provider->setUpdateMode(UpdateMode::WhereKeyOnly);

    // GetNextID in cldsMainAfterInsert uses this procedure to give a new row its key.
    m_incId = std::make_unique<StoredProc>(connection, QStringLiteral("IM_spIncID"));

    // Hooked last: the confirmations are asked before the module's own handlers run.
    m_confirm = std::make_unique<TKVDBConfirmMsg>();
    m_confirm->setObjectName(QStringLiteral("KVDBConfirmMsg"));
    m_confirm->SetDataSet(m_clds.get());

    const TKVApplicationOptions *options = GetKVApplicationOptions();
    // Full error display needs an options instance that asks for it; without options the short
    // display is used.
    FDbxErrors = std::make_unique<TZEPHDBXErrors>(options && options->ErrorFullDisplay());

    // The saver takes m_values, the member, because the constructor argument has already been
    // moved from.
    m_saver =
        std::make_unique<RecordSaver>(globals, *m_clds, *m_provider, *FDbxErrors, m_values, std::move(errorClass));
    m_saver->isInUse = [this](int id) { return IsInUse(id); };
    m_saver->checkUpdateRecord = [this](ChangeRecord &change, UpdateKind kind) { CheckUpdateRecord(change, kind); };
    m_saver->addUpdateError = [this](const UpdateError &error) { AddUpdateError(error); };
    m_saver->interactive = [this] { return ownedByWindow(); };
    m_saver->checkPendingChanges = [this] { return CheckPendingChanges(); };
    m_saver->lockRows = [this] { LockRows(); };
    m_saver->showsErrors = [this] { return ShowsErrors(); };
    // Without an existence table, no exists callback is set and the saver's own lookup applies.
    if (!m_values.existenceTable.isEmpty())
        m_saver->exists = [this](int id) {
            return m_globals.RecordsCount(m_values.existenceTable, m_values.keyField, id) > 0;
        };
}

RecordEditModule::~RecordEditModule() = default;

// Closing first forces a fresh read even when the dataset is already open; the open fires
// afterOpen, and so SetupFields.
void RecordEditModule::OpenMain()
{
    m_clds->close();
    m_clds->open();
}

bool RecordEditModule::ownedByWindow() const
{
    // Only a QWidget parent counts, so a module with no parent or a non-widget parent saves
    // without interaction.
    return qobject_cast<const QWidget *>(parent()) != nullptr;
}

void RecordEditModule::RaiseModuleError(const QString &message, int errorIndex) const
{
    m_saver->raise(message, errorIndex);
}

bool RecordEditModule::ApplyUpdates()
{
    return m_saver->applyUpdates();
}

void RecordEditModule::AddUpdateError(const UpdateError &error)
{
    m_saver->addStandardUpdateError(error);
}

// ---------------------------------------------------------------- dataset handlers

void RecordEditModule::cldsMainAfterInsert(DataSet &dataSet)
{
    // The key is set before the defaults, so SetNewRecordDefaults already sees it.
    dataSet.fieldByName(m_values.keyField).setAsInteger(GetNextID(m_incId.get(), m_values.writeTable));
    SetNewRecordDefaults(dataSet);
    // Untouched until the user types: left as it is, the row is dropped.
    dataSet.setModified(false);
}

void RecordEditModule::cldsMainBeforeEdit(DataSet &)
{
    m_saver->rereadBeforeEdit();
}

void RecordEditModule::cldsMainBeforeScroll(DataSet &)
{
    m_saver->saveBeforeScroll();
}

void RecordEditModule::cldsMainAfterDelete(DataSet &)
{
    // The confirmation was asked before the delete.
    m_saver->saveAfterDelete();
}

void RecordEditModule::cldsMainBeforeCancel(DataSet &)
{
    m_saver->setCancelling(true);
}

void RecordEditModule::cldsMainAfterCancel(DataSet &)
{
    m_saver->setCancelling(false);
}

void RecordEditModule::cldsMainPostError(DataSet &, DataSetError &error, DataAction &action)
{
    // A key the dataset's index already holds; other refusals pass unchanged.
    if (error.errorCode() != DataSetError::KeyViolation)
        return;
    // For example, with the values "Date dupliquée" the message becomes "Date dupliquée (Error N°
    // : n)", where n is the key-violation code, and Fail refuses the post with that text.
    QString text = DuplicateText();
    text += u' ' + Format(QStringLiteral("(Error N° : %d)"), {error.errorCode()});
    error.setMessage(text);
    action = DataAction::Fail;
}

} // namespace rz
