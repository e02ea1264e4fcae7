/*
 * Drives the lease card: a browse list of leases chooses which lease the edited dataset holds, and
 * every reference list sits on a query row source the module owns. FbInhibSynchroMain stops
 * SynchroMain (and the scroll save) while the module moves the browse list itself. FbInLoadingMain
 * keeps field rules and the refresh hook quiet while a lease is read. ApplyPost saves through the
 * base module's ApplyUpdates, with LockRows and CheckUpdateRecord hooked in. Save, delete, cancel
 * and refresh each end by reloading through LoadCldsMain or SynchroMain and telling the window.
 */
#include "accounting/leases/CreditsBailsDM.h"

#include "framework/data/ZEPHDbxData.h"
#include "platform/core/Exception.h"
#include "platform/data/DataSet.h"
#include "platform/dataprovider/QueryRowSource.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/NameDictionary.h"
#include "platform/ui/WindowMessage.h"
#include "shell/GlobalDM.h"
#include "shell/HelpListSql.h"
#include "shell/ReferenceLists.h"
#include "shell/RowGuard.h"

#include <QtCore/QScopedValueRollback>
#include <QtWidgets/QWidget>

using rz::DataSet;
using rz::Field;

namespace {

// KeyField is at once the select's parameter, the browse list's key and the row guard's key.
const QString KeyField = QStringLiteral("Id_CreditBail");
const QString WriteTable = QStringLiteral("IM_CreditsBails");
const QString Code = QStringLiteral("Code");
const QString Intitule = QStringLiteral("Intitulé");
const QString ValeurHT = QStringLiteral("ValeurHT");
const QString MontantTVA = QStringLiteral("MontantTVA");
const QString SoumisTaxeProf = QStringLiteral("SoumisTaxeProf");
const QString BaseTaxeProf = QStringLiteral("BaseTaxeProf");
const QString DebutContrat = QStringLiteral("DébutContrat");
const QString FinContrat = QStringLiteral("FinContrat");
const QString DateModif = QStringLiteral("DateModif");
const QString IdEtablissement = QStringLiteral("Id_Etablissement");

const QString ModifiedByOther = QStringLiteral("Le bien vient d'être modifié par un autre utilisateur");

rz::RecordModuleValues leaseValues()
{
    rz::RecordModuleValues v;
    v.name = QStringLiteral("CreditsBails_DM");
    v.writeTable = WriteTable;
    v.selectSql = QStringLiteral("SELECT * FROM IMV_CreditsBails WHERE (Id_CreditBail = :Id_CreditBail)");
    v.keyField = KeyField;
    v.joinedLabels = {QStringLiteral("LibRegr_1"), QStringLiteral("LibRegr_2"), QStringLiteral("LibRegr_3")};
    v.namingMask = QStringLiteral("%s (%s)");
    v.namingFields = {Intitule, Code};
    v.lookupCode = TCreditsBails_DM::LookupCode;
    v.deletedText = QStringLiteral("Le bien vient d'être supprimé par un autre utilisateur");
    v.repositionText = QStringLiteral("Le bien vient d'être supprimé - La fiche courante va être repositionnée");
    v.duplicateText = QStringLiteral("Intitulé dupliqué");
    return v;
}

// Invalid and null values both read as 0, the id used throughout for "no lease". Other values are
// narrowed to int.
int intOf(const QVariant &value)
{
    return value.isValid() && !value.isNull() ? int(value.toLongLong()) : 0;
}

// A null or zero value counts as unticked, and any non-zero value, such as 1 or -1, counts as
// ticked.
bool isSet(const Field &field)
{
    return !field.isNull() && field.value().toLongLong() != 0;
}

} // namespace

TCreditsBails_DM::TCreditsBails_DM(TGlobalDataModule &globals, QObject *parent, bool bOnlyRefTables)
    : rz::RecordEditModule(globals, leaseValues(), rz::moduleErrorClass<ECreditsBails_DM>(), parent)
{
    rz::Connection &connection = globals.SQLConnection();
    // The select's identifiers are registered with the connection, as declareList does for each
    // list's query.
    connection.names().addIdentifiersFrom(values().selectSql);
    m_rowGuard = std::make_unique<rz::RowGuard>(connection, WriteTable, KeyField);

    m_browse = &declareList(QStringLiteral("cldsCreditBailBrowse"),
                            QStringLiteral("SELECT Id_CreditBail, Code, Intitulé FROM IM_CreditsBails"), KeyField);
    m_browse->setIndexFieldNames(Code);
    // Moves made under FbInhibSynchroMain skip this save, so the module's own repositioning never
    // triggers one.
    m_browse->beforeScroll = [this](DataSet &) {
        // A move the user makes saves the lease first; a failed save keeps
        // the list where it is (the save showed why).
        if (!FbInhibSynchroMain && DataModified() && !ApplyPost())
            throw rz::Abort();
    };
    // Each scroll that is not inhibited loads the lease the list now stands on.
    m_browse->afterScroll = [this](DataSet &) { SynchroMain(); };

    const rz::ReferenceListQuery natures = rz::enumerationRangeQuery(1200, 1300);
    m_natures = &declareList(QStringLiteral("cldsNatures"), natures.sql, QStringLiteral("Id_Enum"));
    // The query's parameters are set on the dataset here, before OpenDataSets opens it.
    natures.setParamsOf(*m_natures);
    m_natures->setReadOnly(true);
    // The three grouping lists, n = 1..3, are stored at index n - 1, the same shift
    // cldsRegroupements(n) uses.
    for (int n = 1; n <= 3; ++n) {
        const rz::ReferenceListQuery groupings = rz::groupingListQuery(n);
        DataSet &list =
            declareList(QStringLiteral("cldsRegr%1").arg(n), groupings.sql, QStringLiteral("Id_Regroupement"));
        groupings.setParamsOf(list);
        m_groupings[size_t(n - 1)] = &list;
    }
    m_years = &declareList(QStringLiteral("cldsExercices"), QStringLiteral("SELECT * FROM IM_Exercices"),
                           QStringLiteral("Id_Exercice"));
    m_years->setIndexFieldNames(QStringLiteral("Début"));
    // The bounds are recomputed each time the years list opens or refreshes, so
    // RefreshLookupSources(8) updates them as well.
    m_years->afterOpen = [this](DataSet &) { yearsChanged(); };
    m_years->afterRefresh = [this](DataSet &) { yearsChanged(); };
    // Outside an integrated folder m_establishments stays null, and every use checks for that.
    if (globals.KVIntegrated())
        m_establishments = &declareList(QStringLiteral("cldsEtablissements"),
                                        QStringLiteral("SELECT * FROM IMVkv_Etablissements"), IdEtablissement);

    cldsMain().addField(QStringLiteral("ValeurTTC"), rz::FieldType::Currency, 0, rz::FieldKind::Calculated);
    // ValeurTTC is null only when both amounts are null. Otherwise it is their sum, for example HT
    // 1000 and VAT 200 give 1200.
    cldsMain().onCalcFields = [](DataSet &d) {
        const Field &ht = d.fieldByName(ValeurHT);
        const Field &vat = d.fieldByName(MontantTVA);
        d.fieldByName(QStringLiteral("ValeurTTC"))
            .setValue(ht.isNull() && vat.isNull() ? QVariant()
                                                  : QVariant::fromValue(ht.asCurrency() + vat.asCurrency()));
    };
    // A lease found gone as its edit starts gives way to the next one.
    cldsMain().afterRefresh = [this](DataSet &d) {
        // While LoadCldsMain is reading, this hook stays quiet and the load's caller handles an
        // empty result.
        if (d.isEmpty() && !FbInLoadingMain)
            SynchroMain();
    };
    OpenDataSets(bOnlyRefTables);
}

TCreditsBails_DM::~TCreditsBails_DM() = default;

// Each list owns its row source and dataset through the two vectors, so the returned reference
// stays valid for the module's life even when the vectors grow.
DataSet &TCreditsBails_DM::declareList(const QString &name, const QString &sql, const QString &key)
{
    rz::Connection &connection = Globals().SQLConnection();
    connection.names().addIdentifiersFrom(sql);
    m_queries.push_back(std::make_unique<rz::QueryRowSource>(connection, sql));
    m_queries.back()->setKeyFields(key);
    m_lists.push_back(std::make_unique<DataSet>());
    DataSet &list = *m_lists.back();
    list.setObjectName(name);
    list.setRowSource(m_queries.back().get());
    return list;
}

// ---------------------------------------------------------------- opening and loading

void TCreditsBails_DM::OpenDataSets(bool bOnlyRefTables)
{
    m_years->open(); // no year: "Aucun exercice n'est défini", the window does not open
    m_natures->open();
    for (DataSet *list : m_groupings)
        list->open();
    if (m_establishments)
        m_establishments->open();
    // With only the reference tables, neither the browse list nor a lease is loaded.
    if (bOnlyRefTables)
        return;
    {
        // The inhibit stops open and first from saving or loading through the scroll hooks. The
        // single SynchroMain after the block then loads the first lease.
        const QScopedValueRollback<bool> inhibit(FbInhibSynchroMain, true);
        m_browse->open();
        m_browse->first();
    }
    SynchroMain();
}

void TCreditsBails_DM::yearsChanged()
{
    // The years' bounds through the asset module's one reading of them.
    m_yearBounds = rz::financialYearsOf(*m_years);
    m_yearBounds.checkDefined();
}

bool TCreditsBails_DM::LoadCldsMain(int id)
{
    {
        // The flag is on only while the dataset closes, takes the id and reopens. It is off again
        // before the read-only state and the window are updated.
        const QScopedValueRollback<bool> loading(FbInLoadingMain, true);
        DataSet &ds = cldsMain();
        ds.close();
        ds.setParam(KeyField, id);
        ds.open();
    }
    SetTaxBaseReadOnly();
    SynchroFrmCode();
    // Id 0 matches no lease, so LoadCldsMain(0) leaves the dataset empty and returns false.
    return !cldsMain().isEmpty();
}

bool TCreditsBails_DM::SynchroMain()
{
    // An inhibited or reentrant call does nothing and returns false.
    if (FbInhibSynchroMain)
        return false;
    bool firstLoaded = false;
    {
        const QScopedValueRollback<bool> inhibit(FbInhibSynchroMain, true);
        const Field &id = m_browse->fieldByName(KeyField);
        bool first = true;
        // For example, the list stands on A, which is gone, and B follows it. A fails to load and
        // is dropped from the list in memory, then B loads on the next pass. The result is still
        // false, because only the first try counts. An empty list loads 0 and stops.
        for (;;) {
            const bool loaded = LoadCldsMain(m_browse->isEmpty() ? 0 : intOf(id.value()));
            if (first)
                firstLoaded = loaded;
            first = false;
            if (loaded || m_browse->isEmpty())
                break;
            // Gone from the folder: the list drops it, in memory only.
            m_browse->deleteRecord();
            m_browse->mergeChangeLog();
        }
    }
    return firstLoaded;
}

void TCreditsBails_DM::SynchroBrowse()
{
    // The inhibit keeps the locate, append and post below from firing the scroll save or the
    // reload.
    const QScopedValueRollback<bool> inhibit(FbInhibSynchroMain, true);
    const DataSet &ds = cldsMain();
    const int id = CurrentId();
    // A lease already in the list is edited in place, and a lease not yet there is appended.
    if (m_browse->locate(KeyField, id))
        m_browse->edit();
    else
        m_browse->append();
    for (const QString &column : {KeyField, Code, Intitule})
        m_browse->fieldByName(column).setValue(ds.fieldByName(column).value());
    m_browse->post();
    // Merging the change log keeps the change in memory only, so the browse list never writes it.
    m_browse->mergeChangeLog();
    // Locating again puts the list back on the saved lease.
    m_browse->locate(KeyField, id);
}

void TCreditsBails_DM::SynchroFrmCode()
{
    // Only a widget parent hears the message. A module with any other parent, or none, sends
    // nothing.
    if (auto *window = qobject_cast<QWidget *>(parent()))
        rz::sendWindowMessage(window, rz::UM_RECORD_CHANGED, 0, 0);
}

bool TCreditsBails_DM::OwnedByWindow() const
{
    return qobject_cast<const QWidget *>(parent()) != nullptr;
}

int TCreditsBails_DM::CurrentId() const
{
    const DataSet &ds = cldsMain();
    return ds.isActive() && !ds.isEmpty() ? intOf(ds.fieldByName(KeyField).value()) : 0;
}

bool TCreditsBails_DM::SelectCreditBail(int id)
{
    // Asking for the current lease succeeds, unless that lease is 0.
    if (id == CurrentId())
        return id != 0;
    // The list may still hold a lease another user deleted: moving to it
    // drops it and shows the next one instead.
    return m_browse->locate(KeyField, id) && CurrentId() == id;
}

bool TCreditsBails_DM::SelectCode(const QString &code)
{
    return m_browse->locate(Code, code, rz::CaseInsensitive);
}

// ---------------------------------------------------------------- new lease and field rules

void TCreditsBails_DM::NewCreditBail()
{
    // A failed save keeps the pending changes and the current lease.
    if (DataModified() && !ApplyPost())
        return;
    {
        const QScopedValueRollback<bool> inhibit(FbInhibSynchroMain, true);
        // Loading id 0 empties the dataset before the insert, and the inhibit blocks any reload
        // meanwhile.
        LoadCldsMain(0);
    }
    cldsMain().insert();
    SynchroFrmCode();
}

void TCreditsBails_DM::SetupFields(DataSet &dataSet)
{
    const rz::ControlsDisabler quiet(dataSet);
    dataSet.fieldByName(KeyField).setVisible(false);
    for (const QString &name : {Code, Intitule, QStringLiteral("Id_Nature"), DebutContrat, ValeurHT})
        dataSet.fieldByName(name).setRequired(true);
    Globals().SetFieldsMtMaskFormat(dataSet);
    // These field rules are wired once per dataset, and both return early while a lease is
    // loading.
    dataSet.fieldByName(SoumisTaxeProf).onChange = [this](Field &) { SoumisTaxeProfChange(); };
    dataSet.fieldByName(ValeurHT).onChange = [this](Field &) { ValeurHTChange(); };
}

void TCreditsBails_DM::SetNewRecordDefaults(DataSet &dataSet)
{
    dataSet.fieldByName(Code).setAsString(FsDefaultCode);
    dataSet.fieldByName(QStringLiteral("Id_Nature")).setAsInteger(DefaultNature);
    dataSet.fieldByName(SoumisTaxeProf).setAsInteger(0);
    // The establishment list's current row, when there is one, gives the default establishment.
    if (m_establishments && m_establishments->isActive() && !m_establishments->isEmpty())
        dataSet.fieldByName(IdEtablissement).setValue(m_establishments->fieldByName(IdEtablissement).value());
    SetTaxBaseReadOnly();
}

void TCreditsBails_DM::ValeurHTChange()
{
    DataSet &ds = cldsMain();
    // The base follows ValeurHT only while SoumisTaxeProf is ticked. For example, when ticked, HT
    // changed to 5000 sets the base to 5000; when unticked, the base is left alone.
    if (FbInLoadingMain || !isSet(ds.fieldByName(SoumisTaxeProf)))
        return;
    ds.fieldByName(BaseTaxeProf).setValue(ds.fieldByName(ValeurHT).value());
}

void TCreditsBails_DM::SoumisTaxeProfChange()
{
    if (FbInLoadingMain)
        return;
    DataSet &ds = cldsMain();
    Field &base = ds.fieldByName(BaseTaxeProf);
    // Read-only is lifted before writing the base, since SetTaxBaseReadOnly may have locked it,
    // and it is set again from the tick afterwards.
    base.setReadOnly(false);
    if (isSet(ds.fieldByName(SoumisTaxeProf)))
        base.setValue(ds.fieldByName(ValeurHT).value());
    else
        base.setValue(QVariant());
    SetTaxBaseReadOnly();
    // The read-only colours follow.
    if (auto *window = qobject_cast<QWidget *>(parent()))
        rz::sendWindowMessage(window, rz::UM_OPTIONS_CHANGED, 0, 0);
}

void TCreditsBails_DM::SetTaxBaseReadOnly()
{
    const DataSet &ds = cldsMain();
    // An inactive dataset has no field state to set.
    if (!ds.isActive())
        return;
    ds.fieldByName(BaseTaxeProf).setReadOnly(!isSet(ds.fieldByName(SoumisTaxeProf)));
}

rz::Currency TCreditsBails_DM::DefaultTVA() const
{
    return Globals().DefaultTVAOf(cldsMain().fieldByName(ValeurHT).asCurrency());
}

QString TCreditsBails_DM::HelpListSql() const
{
    return rz::groupedHelpListSql(Globals().Preferences(), WriteTable, QStringLiteral("Id_Nature"));
}

void TCreditsBails_DM::Refuse(const QString &fieldName, const QString &message)
{
    // The callback runs before the throw, so the window can show the refused field.
    if (onFieldRefused)
        onFieldRefused(fieldName);
    throw ECreditsBails_DM(message);
}

void TCreditsBails_DM::BeforePost(DataSet &dataSet)
{
    const Field &amount = dataSet.fieldByName(ValeurHT);
    // A zero amount is refused just like a null one. The message says TTC or HT according to the
    // folder's EditTTC setting.
    if (amount.isNull() || amount.asCurrency() == rz::Currency())
        Refuse(ValeurHT, QStringLiteral("Veuillez renseigner le montant %1")
                             .arg(Globals().EditTTC() ? QStringLiteral("TTC") : QStringLiteral("HT")));
    const Field &start = dataSet.fieldByName(DebutContrat);
    // A serial of 0 counts as no date.
    if (start.isNull() || start.asDateTime().serial() == 0)
        Refuse(DebutContrat, QStringLiteral("Veuillez renseigner la date de début de contrat"));
    const Field &end = dataSet.fieldByName(FinContrat);
    // An empty end is not checked. An end equal to the start passes, and only an end strictly
    // before the start is refused.
    if (!end.isNull() && end.asDateTime().serial() != 0 && end.asDateTime() < start.asDateTime())
        Refuse(FinContrat, QStringLiteral("La date de début de contrat ne peut être postérieure à la date de fin "
                                          "de contrat - Veuillez composer une autre date!"));
    // The stamp is set only after every check has passed, since Refuse throws first.
    dataSet.fieldByName(DateModif).setAsDateTime(rz::Dialect::now());
}

// ---------------------------------------------------------------- saving

void TCreditsBails_DM::LockRows()
{
    // A deleted lease is no longer the current row: the save names it.
    m_rowGuard->lock(m_savedId != 0 ? m_savedId : CurrentId());
}

void TCreditsBails_DM::CheckUpdateRecord(rz::ChangeRecord &change, rz::UpdateKind kind)
{
    const DataSet &ds = cldsMain();
    // Updates and deletes compare the stamp as read with the stored one, while an insert has
    // nothing stored to compare.
    if (kind != rz::UpdateKind::Insert) {
        // The saver checked that the lease is still there.
        const int id = intOf(change.oldValue(ds.fieldByName(KeyField).index()));
        if (m_rowGuard->modifiedByOther(id, change.oldValue(ds.fieldByName(DateModif).index())))
            RaiseModuleError(ModifiedByOther, rz::RecordModifiedByOther);
    }
    if (kind == rz::UpdateKind::Delete)
        return;
    // Grouping labels are filed only for inserts and updates.
    rz::resolveGroupingLabels(Globals(), ds, change);
    // Every write moves the concurrency key, even one no post stamped.
    const int dateModif = ds.fieldByName(DateModif).index();
    if (!change.isNewValueAssigned(dateModif))
        change.setNewValue(dateModif, QVariant::fromValue(rz::Dialect::now()));
}

bool TCreditsBails_DM::ApplyPost(QStringList *errors, bool bRecursiveCall)
{
    DataSet &ds = cldsMain();
    // When no dataset is open there is nothing to save, and that counts as success.
    if (!ds.isActive())
        return true;
    // This is taken before the save, and it decides whether the browse list and other windows
    // follow afterwards.
    const bool modified = DataModified();
    bool saved = true;
    {
        // Both values are restored when the block ends. m_errorList turns off message boxes
        // through ShowsErrors, and m_savedId names the lease for LockRows.
        const QScopedValueRollback<QStringList *> list(m_errorList, errors);
        const QScopedValueRollback<int> lease(m_savedId, CurrentId());
        saved = ApplyUpdates();
    }
    if (saved) {
        // A recursive call, or a dataset left empty, skips the list realignment and the reload.
        if (modified && !bRecursiveCall && !ds.isEmpty()) {
            SynchroBrowse();
            RefreshMasterRecord();
        }
    } else if (errors) {
        for (int i = 0; i < DbxErrors().Count(); ++i)
            *errors << DbxErrors().getError(i)->ShortDescript();
        ds.cancel();
        ds.cancelUpdates();
        if (ds.isEmpty())
            SynchroMain();
    } else if (DbxErrors().RefreshNeeded()) {
        // What another user did shows: the lease read again, or the next one.
        ds.cancel();
        ds.cancelUpdates();
        SynchroMain();
    }
    SetTaxBaseReadOnly();
    SynchroFrmCode();
    // Other lists hear UM_LIST_REFRESH only after a save that actually wrote something.
    if (saved && modified)
        Globals().BroadcastMessage(rz::UM_LIST_REFRESH, 2, 0);
    return saved;
}

// ---------------------------------------------------------------- cancelling, deleting, refreshing

bool TCreditsBails_DM::DataModified() const
{
    const DataSet &ds = cldsMain();
    if (!ds.isActive())
        return false;
    const rz::DataSetState state = ds.state();
    // Modified means either an edit or insert in progress with changed fields, or posted changes
    // not yet applied.
    return ((state == rz::DataSetState::Edit || state == rz::DataSetState::Insert) && ds.isModified()) ||
           ds.hasPendingChanges();
}

bool TCreditsBails_DM::CanDeleteMain() const
{
    const DataSet &ds = cldsMain();
    return ds.isActive() && !ds.isEmpty() && !DataModified() && ds.state() != rz::DataSetState::Insert;
}

void TCreditsBails_DM::ApplyCancel()
{
    DataSet &ds = cldsMain();
    if (!ds.isActive())
        return;
    // This is captured before cancel, which ends the insert state.
    const bool isNew = ds.state() == rz::DataSetState::Insert || ds.updateStatus() == rz::UpdateStatus::Inserted;
    ds.cancel(); // the options' confirmation of a cancel: a refusal leaves here
    ds.cancelUpdates();
    if (isNew)
        SynchroMain(); // the new lease never saved gives way to the list's
    SetTaxBaseReadOnly();
    SynchroFrmCode();
}

bool TCreditsBails_DM::CheckRefresh(bool bVerbose)
{
    const DataSet &ds = cldsMain();
    // A new lease has nothing stored to compare against, so it never triggers a refresh here.
    if (!ds.isActive() || ds.isEmpty() || ds.state() == rz::DataSetState::Insert ||
        ds.updateStatus() == rz::UpdateStatus::Inserted)
        return false;
    const Field &key = ds.fieldByName(KeyField);
    // Old values come first, so an edit in progress compares the id and stamp as they were read,
    // not as they were typed.
    const int id = intOf(key.oldValue().isValid() ? key.oldValue() : key.value());
    const Field &dateModif = ds.fieldByName(DateModif);
    const QVariant read = dateModif.oldValue().isValid() ? dateModif.oldValue() : dateModif.value();
    // A lease no longer in the table loads the list's next lease instead, and the result is true.
    if (Globals().RecordsCount(WriteTable, KeyField, id) == 0) {
        if (bVerbose)
            TGlobalDataModule::ShowInfoMessage(values().repositionText);
        SynchroMain();
    } else if (m_rowGuard->modifiedByOther(id, read)) {
        // The save's own tolerance: a stamp kept a hair apart from the
        // stored one is the same save.
        if (bVerbose)
            TGlobalDataModule::ShowInfoMessage(QStringLiteral(
                "Le bien vient d'être modifié - La fiche va être réactualisée avec les nouvelles données"));
        RefreshMasterRecord();
    } else {
        // When the lease is unchanged, nothing happens and the caller goes on.
        return false;
    }
    return true;
}

void TCreditsBails_DM::ApplyDelete()
{
    DataSet &ds = cldsMain();
    if (!ds.isActive() || ds.isEmpty())
        return;
    // If another user deleted or saved the lease, the reload happens and the delete stops.
    // Messages are shown only when a window owns the module.
    if (CheckRefresh(OwnedByWindow()))
        return;
    // A modified or new lease cannot be deleted, and its changes are dropped before the error.
    if (!CanDeleteMain()) {
        ds.cancel();
        ds.cancelUpdates();
        throw ECreditsBails_DM(QStringLiteral("Le bien ne peut être supprimé"));
    }
    const int id = CurrentId();
    {
        const QScopedValueRollback<int> lease(m_savedId, id);
        ds.deleteRecord(); // asks the confirmation, then saves at once
    }
    // The delete counts as done only if no change is left pending and no error was recorded.
    const bool deleted = ds.changeCount() == 0 && DbxErrors().Count() == 0;
    if (deleted) {
        {
            // The browse list drops the lease in memory under the inhibit. SynchroMain then loads
            // the list's new current lease.
            const QScopedValueRollback<bool> inhibit(FbInhibSynchroMain, true);
            if (m_browse->locate(KeyField, id)) {
                m_browse->deleteRecord();
                m_browse->mergeChangeLog();
            }
        }
        SynchroMain();
        Globals().BroadcastMessage(rz::UM_LIST_REFRESH, 2, 0);
    } else if (DbxErrors().RefreshNeeded()) {
        SynchroMain();
    }
    SynchroFrmCode();
}

void TCreditsBails_DM::RefreshMasterRecord()
{
    DataSet &ds = cldsMain();
    if (!ds.isActive())
        return;
    const int id = CurrentId();
    ds.cancel();
    ds.cancelUpdates();
    // If the lease is gone, the list's next lease loads instead.
    if (!LoadCldsMain(id))
        SynchroMain();
}

void TCreditsBails_DM::RefreshAll()
{
    // Every reference list is refreshed first, since 0 selects them all.
    RefreshLookupSources(0);
    {
        const QScopedValueRollback<bool> inhibit(FbInhibSynchroMain, true);
        DataSet &ds = cldsMain();
        const int id = CurrentId();
        if (ds.isActive()) {
            ds.cancel();
            ds.cancelUpdates();
        }
        // The browse list's in-memory changes are dropped before the refresh, then the list
        // returns to the same lease if it still exists.
        m_browse->cancelUpdates();
        m_browse->refresh();
        m_browse->locate(KeyField, id);
    }
    SynchroMain();
}

void TCreditsBails_DM::RefreshLookupSources(int idTable)
{
    // Null lists, such as the missing establishments list, and closed lists are skipped.
    const auto refresh = [](DataSet *list) {
        if (list && list->isActive())
            list->refresh();
    };
    // Id 0 reaches every branch. 16 and 8 each reach one branch, and any other value refreshes
    // nothing.
    if (idTable == 16 || idTable == 0)
        for (DataSet *list : m_groupings)
            refresh(list);
    if (idTable == 8 || idTable == 0)
        refresh(m_years); // the bounds follow
    if (idTable == 0) {
        refresh(m_natures);
        refresh(m_establishments);
    }
}
