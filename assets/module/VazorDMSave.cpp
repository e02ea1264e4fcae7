#include "assets/engine/AssetTexts.h"
#include "assets/module/DetailControlsHeld.h"
#include "assets/module/ModuleFields.h"
#include "assets/module/VazorDM.h"
#include "platform/core/DateTimeFormat.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "platform/dataprovider/Provider.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/ui/WindowMessage.h"
#include "shell/GlobalDM.h"
#include "shell/ModuleSave.h"
#include "shell/RecordSaver.h"
#include "shell/RowGuard.h"
#include "shell/YearsGuard.h"

#include <QtCore/QScopedValueRollback>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

// Saving, deleting and cancelling the family, and its guard against other
// users: optimistic when an edit starts (the asset read again when another
// user saved it), pessimistic when it is saved (the asset's row held for the
// whole transaction, its DateModif compared with the one read).

namespace {

using rz::ChangeRecord;
using rz::DataSet;
using rz::DateTime;
using rz::Field;
using rz::UpdateKind;

const QString ModifiedByOther = QStringLiteral("L'immobilisation vient d'être modifiée par un autre utilisateur");
const QString DeletedByOther = QStringLiteral("L'immobilisation vient d'être supprimée par un autre utilisateur");
const QString ComponentModifiedByOther = QStringLiteral("Le composant vient d'être modifié par un autre utilisateur");
const QString ComponentDeletedByOther = QStringLiteral("Le composant vient d'être supprimé par un autre utilisateur");

/// How a refused asset or component is named: its label and its code.
const QString MemberNaming = QStringLiteral("%s (%s)");
const QStringList MemberNamingFields = {rz::col::Intitule, rz::col::Code};

/// The identifier an integer field holds (0 for null).
int intOf(const QVariant &value)
{
    return value.isValid() ? int(value.toLongLong()) : 0;
}

using rz::fields::intOf;
namespace col = rz::col;

using rz::DetailControlsHeld;

/// The handlers of a dataset's edits and posts set aside for a scope: the
/// save changes a row that nobody edits.
class HooksAside
{
public:
    explicit HooksAside(DataSet &dataSet)
        : m_dataSet(dataSet), m_beforeEdit(std::exchange(dataSet.beforeEdit, nullptr)),
          m_afterEdit(std::exchange(dataSet.afterEdit, nullptr)),
          m_beforePost(std::exchange(dataSet.beforePost, nullptr)),
          m_afterPost(std::exchange(dataSet.afterPost, nullptr)),
          m_beforeCancel(std::exchange(dataSet.beforeCancel, nullptr)),
          m_afterCancel(std::exchange(dataSet.afterCancel, nullptr))
    {
    }
    ~HooksAside()
    {
        m_dataSet.beforeEdit = std::move(m_beforeEdit);
        m_dataSet.afterEdit = std::move(m_afterEdit);
        m_dataSet.beforePost = std::move(m_beforePost);
        m_dataSet.afterPost = std::move(m_afterPost);
        m_dataSet.beforeCancel = std::move(m_beforeCancel);
        m_dataSet.afterCancel = std::move(m_afterCancel);
    }
    HooksAside(const HooksAside &) = delete;
    HooksAside &operator=(const HooksAside &) = delete;

private:
    DataSet &m_dataSet;
    DataSet::Hook m_beforeEdit;
    DataSet::Hook m_afterEdit;
    DataSet::Hook m_beforePost;
    DataSet::Hook m_afterPost;
    DataSet::Hook m_beforeCancel;
    DataSet::Hook m_afterCancel;
};

/// The error code and text of any failure of a save.
std::pair<int, QString> describe(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const EZEPHException &e) {
        return {e.ErrorIndex(), e.message()};
    } catch (const rz::DbError &e) {
        return {e.code().toInt(), e.message()};
    } catch (const rz::Exception &e) {
        return {0, e.message()};
    } catch (const std::exception &e) {
        return {0, QString::fromUtf8(e.what())};
    } catch (...) {
        return {0, QStringLiteral("Erreur inconnue lors de l'enregistrement de l'immobilisation")};
    }
}

/// The module's exception class as the record pattern knows it.
const rz::ModuleErrorClass &vazorErrors()
{
    static const rz::ModuleErrorClass errors = rz::moduleErrorClass<EVazor_DM>();
    return errors;
}

} // namespace

// ---------------------------------------------------------------- hooks

void TVazor_DM::installSaveHooks()
{
    cldsMain.beforeEdit = [this](DataSet &) { cldsMainBeforeEdit(); };
    // The save deletes a deleted asset's details itself, after the check of
    // its entries: the provider sends nothing for them.
    dsProviMain->setMasterDeletesDetails(true);
    // The component list shows other assets: the save links and unlinks them
    // itself (the provider writes nothing for its rows). Deleting the
    // composite does not unlink them one by one, they are deleted with the
    // family.
    dsProviMain->addDetail(cldsComponent, QStringLiteral("IM_Biens"), col::Id_Bien, col::Id_Bien);
    cldsComponent.setCascadeDeletes(false);
    dsProviMain->beforeUpdateRecord = [this](ChangeRecord &change, UpdateKind kind, bool &applied) {
        dsProviMainBeforeUpdateRecord(change, kind, applied);
    };
    // Detail rows need nothing more than the provider's own statements.
    dsProviMain->limitBeforeUpdateRecord({&cldsMain, &cldsComponent});
    dsProviMain->onUpdateError = [this](rz::UpdateError &error) { dsProviMainUpdateError(error); };
}

void TVazor_DM::cldsMainBeforeEdit()
{
    // An unchanged asset is checked against the folder as the user starts
    // typing; a rebuild or a write-back edits it without asking.
    if (!cldsMain.hasPendingChanges() && !FbPlansIsInBuild && !FbEcrsIsInBuild && !FbEclComponentsSaving)
        CheckRefresh(OwnedByCard());
    if (FcldsMainSFV)
        FcldsMainSFV->StoreValues(cldsMain);
}

bool TVazor_DM::confirmed(rz::AssetConfirmation what) const
{
    return !m_owner || m_owner->confirmed(what);
}

void TVazor_DM::broadcastListRefresh()
{
    m_globalData.BroadcastMessage(rz::UM_LIST_REFRESH, 2, 0);
}

// ---------------------------------------------------------------- concurrency

rz::RowGuard &TVazor_DM::rowGuard()
{
    if (!m_rowGuard)
        m_rowGuard =
            std::make_unique<rz::RowGuard>(m_globalData.SQLConnection(), QStringLiteral("IM_Biens"), col::Id_Bien);
    return *m_rowGuard;
}

rz::YearsGuard &TVazor_DM::yearsGuard()
{
    if (!m_yearsGuard)
        m_yearsGuard = std::make_unique<rz::YearsGuard>(m_globalData.SQLConnection());
    return *m_yearsGuard;
}

bool TVazor_DM::IsModifiedByOther(int id, const QVariant &storedDateModif)
{
    return rowGuard().modifiedByOther(id, storedDateModif);
}

void TVazor_DM::CheckRefresh(bool bVerbose)
{
    if (!cldsMain.isActive() || cldsMain.isEmpty())
        return;
    if (cldsMain.state() == rz::DataSetState::Insert || cldsMain.updateStatus() == rz::UpdateStatus::Inserted)
        return;
    const Field &id = cldsMain.fieldByName(col::Id_Bien);
    const int idBien = intOf(id.oldValue().isValid() ? id.oldValue() : id.value());
    const QVariant readDateModif = cldsMain.fieldByName(col::DateModif).oldValue();
    bool reloaded = false;
    if (m_globalData.RecordsCount(QStringLiteral("IM_Biens"), col::Id_Bien, idBien) > 0) {
        if (IsModifiedByOther(idBien, readDateModif)) {
            if (bVerbose)
                TGlobalDataModule::ShowInfoMessage(QStringLiteral("L'immobilisation vient d'être modifiée - La fiche "
                                                                  "va être réactualisée avec les nouvelles données"));
            RefreshMasterRecord();
            reloaded = true;
        }
    } else {
        if (bVerbose)
            TGlobalDataModule::ShowInfoMessage(
                QStringLiteral("L'immobilisation vient d'être supprimée - La fiche courante va être repositionnée"));
        reloadFromBrowse();
        reloaded = true;
    }
    if (reloaded && bVerbose)
        throw rz::Abort();
}

// ---------------------------------------------------------------- saving

bool TVazor_DM::ApplyPost(TZEPHDBXErrors *errors, bool bRecursiveCall)
{
    // The distribution typed on the card and a pending row of it are part of the save.
    if (!bRecursiveCall)
        SaveAnaParam();
    if (FAnaModule && cldsAnaParamRepart.isActive())
        cldsAnaParamRepart.checkBrowseMode();
    if (!errors && !bRecursiveCall && DataModified()) {
        const bool inserted =
            cldsMain.state() == rz::DataSetState::Insert || cldsMain.updateStatus() == rz::UpdateStatus::Inserted;
        if (!confirmed(inserted ? rz::AssetConfirmation::Insert : rz::AssetConfirmation::Update))
            return false;
    }
    for (const DataSet *dataSet : {&cldsMain, &cldsAnnuite, &cldsProv, &cldsReval, &cldsEcr})
        if (!dataSet->isActive())
            return true;
    const CalendarScope calendar(*this);
    // Every row the save posts or writes takes the save's time.
    const rz::StampClock::Hold stamp(m_stamps);
    // The new entries' voucher numbers are drawn inside the save's transaction.
    const VoucherDraw vouchers(*this);
    bool result = true;
    try {
        // The rows being typed are posted first: their checks run and raise
        // before anything is rebuilt, and the flags they set are honoured. A
        // new asset holding only its defaults goes away here.
        for (DataSet *dataSet : {&cldsAnnuite, &cldsProv, &cldsReval, &cldsEcr, &cldsMain})
            dataSet->checkBrowseMode();
        if (cldsMain.isEmpty())
            return true;
        // What is rebuilt and shared below is computed from the family as it
        // was read: a family another user saved since is refused as such
        // first, before a check of values computed from rows no longer
        // current hides the reason.
        bool stale = hasPendingSave() && familyChangedByOther();
        if (!stale) {
            try {
                CheckEcrs(false);
                if (FbAgregatePlans)
                    agregateFamilyPlans();
            } catch (const rz::Abort &) {
                throw;
            } catch (...) {
                // Another user's save may have come while this one was being
                // rebuilt: that is then the reason to give.
                if (!familyChangedByOther())
                    throw;
                stale = true;
            }
        }

        if (stale || cldsMain.hasPendingChanges()) {
            result = !stale && applyMainUpdates(intOf(cldsMain.fieldByName(col::Id_Bien)));
            if (!result) {
                if (errors) {
                    for (int i = 0; i < FDbxErrors.Count(); ++i) {
                        const TZEPHDBXError &e = *FDbxErrors.getError(i);
                        errors->AddError(e.ErrorCode(), e.ShortDescript(), e.LongDescript());
                    }
                    errors->SetRefreshNeeded(errors->RefreshNeeded() || FDbxErrors.RefreshNeeded());
                    CancelAllUpdates();
                    cldsComponent.cancelUpdates();
                } else {
                    FDbxErrors.DisplayErrors();
                    if (FDbxErrors.RefreshNeeded())
                        reloadFromBrowse();
                    else if (!cldsMain.isEmpty())
                        cldsMain.edit(); // the user's changes stay, to be corrected
                }
            } else {
                if (!FiComponentLinkedAdded.isEmpty())
                    saveAttachedComponents(errors);
                if (!bRecursiveCall && cldsRizaBrowse.isActive())
                    synchroAfterSave();
            }
        }
    } catch (...) {
        SynchroFrmCode();
        throw;
    }
    SynchroFrmCode();
    broadcastListRefresh();
    return result;
}

void TVazor_DM::synchroAfterSave()
{
    // The list takes the saved family, then moves the card onto it: that
    // reads the family as saved (SynchroMain), unless the move was held or
    // landed elsewhere, when it is read here.
    const int saved = intOf(cldsMain.fieldByName(col::Id_Bien));
    const bool readThroughList = !FbInhibSynchroMain;
    if (SynchroBrowse() &&
        (!readThroughList || cldsMain.isEmpty() || intOf(cldsMain.fieldByName(col::Id_Bien)) != saved))
        RefreshMasterRecord();
}

void TVazor_DM::agregateFamilyPlans()
{
    // The composite's plans are the sum of its components': rebuilt once the
    // component saved was rebuilt.
    const Field &type = cldsMain.fieldByName(col::Id_TypeRiza);
    if (intOf(type) != rz::AssetTexts::CompositeAsset) {
        const DetailControlsHeld held(*this);
        const int current = intOf(cldsMain.fieldByName(col::Id_Bien));
        if (cldsMain.locate(col::Id_TypeRiza, rz::AssetTexts::CompositeAsset))
            CheckEcrs(false);
        cldsMain.locate(col::Id_Bien, current);
    }
    FbAgregatePlans = false;
}

void TVazor_DM::saveAttachedComponents(TZEPHDBXErrors *errors)
{
    // The components attached by this save take the family's values, then
    // the family is saved once more with them (the composite aggregated).
    const QList<int> attached = FiComponentLinkedAdded;
    RefreshMasterRecord();
    const int current = intOf(cldsMain.fieldByName(col::Id_Bien));
    bool found = false;
    {
        const DetailControlsHeld held(*this);
        for (int id : attached)
            found = cldsMain.locate(col::Id_Bien, id) || found;
        cldsMain.locate(col::Id_Bien, current);
    }
    // Propagating the composite's values to the components and their own to
    // the composite is the family's business, asked once back on the record
    // saved (a move clears the need); the aggregation follows it.
    if (found) {
        FbUpdateComponentsNeeded = true;
        FbAgregatePlans = true;
    }
    ApplyPost(errors, true);
}

bool TVazor_DM::applyMainUpdates(int ownerId)
{
    dsProviMain->setOwnerData(ownerId);
    m_savedAssetId = ownerId;
    FbClosedEcrFound = false;
    FbNotClosedEcrFound = false;

    bool yearsClosed = false;
    std::vector<std::pair<rz::Bookmark, int>> numbered;
    // Joins the transaction of a caller (a batch); nothing of the save
    // stays when it fails, every change then stays pending.
    rz::ModuleSave save(m_globalData, FDbxErrors, QStringLiteral("Impossible d'enregistrer l'immobilisation."));
    save.write = [&](rz::ApplyTransaction &transaction) {
        touchMainRow();
        // The years first, then the asset: the order a closing takes them in.
        const rz::FinancialYears years = yearsGuard().heldYears();
        lockMainRow(ownerId);
        yearsClosed = rewritesYearsClosedSinceRead(years);
        if (yearsClosed)
            return false;
        const std::vector<DeletedAnnuity> deleted = deletedAnnuities();
        // Drawn with the save's other writes: a failed save gives them back.
        numbered = numberProvisionalVouchers();
        return transaction.apply(*dsProviMain) == 0 && !leavesEntriesOf(deleted);
    };
    save.beforeCommit = [this] { postToAccounting(); };
    save.collectFailure = [this](const std::exception_ptr &failure) { collectFailure(failure); };
    save.recover = [&] {
        if (yearsClosed) // what the module computes from now on knows them
            RefreshLookupSources(8);
        restoreProvisionalVouchers(numbered);
    };
    if (!save.run())
        return false;
    FiComponentLinkedRemoved.clear();
    m_globalData.RefreshLookupSources(4);
    return true;
}

void TVazor_DM::touchMainRow()
{
    // A save of detail rows alone (a provision, a revaluation, a forced
    // annuity) is checked against the other users' saves and moves the
    // asset's concurrency key as a save of the asset does: the asset's row
    // takes a change of its own, which the save checks after the row lock
    // and writes. The asset's own handlers stay out of it: nothing of the
    // asset is edited.
    if (!cldsMain.isActive() || cldsMain.isEmpty() || cldsMain.updateStatus() != rz::UpdateStatus::Unmodified)
        return;
    const HooksAside aside(cldsMain);
    cldsMain.edit();
    try {
        cldsMain.fieldByName(col::DateModif).setAsDateTime(m_stamps.now());
        cldsMain.post();
    } catch (...) {
        cldsMain.cancel();
        throw;
    }
}

void TVazor_DM::collectFailure(const std::exception_ptr &failure)
{
    const auto [code, message] = describe(failure);
    FDbxErrors.AddError(code, message, message);
}

void TVazor_DM::checkNotChangedByOther(int id, int type, const QVariant &readDateModif)
{
    // The other members of a family that the save rewrites are its components.
    const bool component = id != m_savedAssetId && rz::AssetTexts::isComponent(type);
    if (m_globalData.RecordsCount(QStringLiteral("IM_Biens"), col::Id_Bien, id) == 0)
        throw EVazor_DM(component ? ComponentDeletedByOther : DeletedByOther, 1);
    if (IsModifiedByOther(id, readDateModif))
        throw EVazor_DM(component ? ComponentModifiedByOther : ModifiedByOther, 2);
}

bool TVazor_DM::hasPendingSave() const
{
    for (const DataSet *dataSet : {&cldsMain, &cldsAnnuite, &cldsProv, &cldsReval, &cldsEcr})
        if (dataSet->hasPendingChanges())
            return true;
    return false;
}

bool TVazor_DM::familyChangedByOther()
{
    // Every member read (its DateModif and names as read, pending changes or
    // not), the asset saved first: its own refusal names it. A change this
    // user's own save already wrote in an open transaction is no other
    // user's.
    const auto index = [this](const QString &column) { return cldsMain.fieldByName(column).index(); };
    const int idIndex = index(col::Id_Bien);
    const int typeIndex = index(col::Id_TypeRiza);
    const int dateModifIndex = index(col::DateModif);
    struct Read
    {
        int Id, Type;
        QVariant DateModif;
        UpdateKind Kind;
        QStringList Names;
    };
    std::vector<Read> read;
    for (const ChangeRecord &change : cldsMain.changes()) {
        if (change.kind() == UpdateKind::Insert || change.isApplied())
            continue;
        Read r{intOf(change.oldValue(idIndex)),
               intOf(change.oldValue(typeIndex)),
               change.oldValue(dateModifIndex),
               change.kind(),
               {}};
        for (const QString &column : MemberNamingFields)
            r.Names << change.oldValue(index(column)).toString();
        read.push_back(std::move(r));
    }
    for (int row = 0; row < cldsMain.recordCount(); ++row) {
        if (cldsMain.updateStatusAt(row) != rz::UpdateStatus::Unmodified)
            continue;
        Read r{intOf(cldsMain.valueAt(row, idIndex)),
               intOf(cldsMain.valueAt(row, typeIndex)),
               cldsMain.valueAt(row, dateModifIndex),
               UpdateKind::Modify,
               {}};
        for (const QString &column : MemberNamingFields)
            r.Names << cldsMain.valueAt(row, index(column)).toString();
        read.push_back(std::move(r));
    }
    m_savedAssetId = intOf(cldsMain.fieldByName(col::Id_Bien));
    std::stable_partition(read.begin(), read.end(), [this](const Read &r) { return r.Id == m_savedAssetId; });
    FDbxErrors.Clear();
    for (const Read &r : read) {
        try {
            checkNotChangedByOther(r.Id, r.Type, r.DateModif);
        } catch (const EVazor_DM &e) {
            FDbxErrors.BuildStandardUpdateError(r.Names, rz::DataSetError(e.message()), r.Kind, MemberNaming);
            FDbxErrors.SetRefreshNeeded(true);
            return true;
        }
    }
    return false;
}

bool TVazor_DM::rewritesYearsClosedSinceRead(const rz::FinancialYears &folder)
{
    // The years closed before the first day not closed, as the module read
    // it and as the folder holds it now: the years closed in between are
    // those this save may not write.
    DateTime known = m_years.FirstNotClosedEx();
    if (!m_firstNotClosedWithFamily.isNull() && m_firstNotClosedWithFamily < known)
        known = m_firstNotClosedWithFamily;
    const DateTime closedUpTo = folder.FirstNotClosedEx();
    if (!(known < closedUpTo))
        return false;
    const auto closedMeanwhile = [&](const QVariant &start, const QVariant &end) {
        if (!start.isValid() || !end.isValid())
            return false;
        return start.value<DateTime>().datePart() < closedUpTo && known <= end.value<DateTime>().datePart();
    };
    // A change of a dated row, as read and as it would be written.
    const struct
    {
        DataSet *Rows;
        QString Start, End;
    } dated[] = {{&cldsAnnuite, col::DebutEx, col::FinEx},
                 {&cldsEcr, col::DateEffet, col::DateEffet},
                 {&cldsProv, col::DateProvision, col::DateProvision},
                 {&cldsReval, col::DateReval, col::DateReval}};
    bool rewrites = false;
    for (const auto &d : dated) {
        if (!d.Rows->isActive())
            continue;
        const int start = d.Rows->fieldByName(d.Start).index(), end = d.Rows->fieldByName(d.End).index();
        for (const ChangeRecord &change : d.Rows->changes())
            rewrites = rewrites || closedMeanwhile(change.oldValue(start), change.oldValue(end)) ||
                       (change.kind() != UpdateKind::Delete && closedMeanwhile(change.value(start), change.value(end)));
    }
    // The closing stored the closed totals of the assets.
    for (const ChangeRecord &change : cldsMain.changes())
        if (change.kind() == UpdateKind::Modify)
            for (const QString &column : {col::ExClosStockDotCpt, col::ExClosComputedDotCpt, col::ExClosStockDotFisc,
                                          col::ExClosComputedDotFisc})
                rewrites = rewrites || change.isNewValueAssigned(cldsMain.fieldByName(column).index());
    if (!rewrites)
        return false;
    refuseSave(rz::Format(QStringLiteral("Un exercice a été clôturé depuis la lecture de l'immobilisation : les "
                                         "exercices jusqu'au %s ne peuvent plus être modifiés"),
                          {rz::DateToStr(closedUpTo - 1)}));
    FDbxErrors.SetRefreshNeeded(true);
    return true;
}

std::vector<TVazor_DM::DeletedAnnuity> TVazor_DM::deletedAnnuities()
{
    std::vector<DeletedAnnuity> deleted;
    if (!cldsAnnuite.isActive())
        return deleted;
    const int id = cldsAnnuite.fieldByName(col::Id_Annuite).index();
    const int asset = cldsAnnuite.fieldByName(col::Id_Bien).index();
    const int start = cldsAnnuite.fieldByName(col::DebutEx).index();
    const int end = cldsAnnuite.fieldByName(col::FinEx).index();
    for (const ChangeRecord &change : cldsAnnuite.changes())
        if (change.kind() == UpdateKind::Delete)
            deleted.push_back({change.oldValue(id).toLongLong(), change.oldValue(asset).toLongLong(),
                               change.oldValue(start).value<DateTime>(), change.oldValue(end).value<DateTime>()});
    return deleted;
}

bool TVazor_DM::leavesEntriesOf(const std::vector<DeletedAnnuity> &deleted)
{
    // The depreciation entries of a closed year stay with it, whatever
    // becomes of its plan: the annuity they stand for must stay too (a plan
    // rebuilt from a later date, or shortened retrospectively, empties it
    // and would delete it). Read once the save has written everything.
    if (deleted.empty())
        return false;
    // Looked up by asset first, as the entries' index reads them: a batch
    // recomputation saves every asset of the folder this way.
    QVariantList values;
    QStringList assetMarks;
    for (const DeletedAnnuity &a : deleted) {
        if (!values.contains(QVariant(a.Asset))) {
            values << QVariant(a.Asset);
            assetMarks << QStringLiteral("?");
        }
    }
    QStringList annuityMarks;
    for (const DeletedAnnuity &a : deleted) {
        values << QVariant(a.Id);
        annuityMarks << QStringLiteral("?");
    }
    rz::Query left(m_globalData.SQLConnection(),
                   QStringLiteral("SELECT Id_RefExt FROM IM_Ecritures WHERE Id_Bien IN (%1) AND Id_Type = 402 AND "
                                  "Id_RefExt IN (%2)")
                       .arg(assetMarks.join(u','), annuityMarks.join(u',')));
    left.bindAll(values);
    left.exec();
    const std::optional<qint64> kept = left.next() ? std::optional<qint64>(left.integer(0)) : std::nullopt;
    left.finish();
    if (!kept)
        return false;
    const auto annuity =
        std::find_if(deleted.begin(), deleted.end(), [&](const DeletedAnnuity &a) { return a.Id == *kept; });
    refuseSave(rz::Format(QStringLiteral("L'annuité de l'exercice du %s au %s ne peut être supprimée : ses écritures "
                                         "restent dans l'exercice clos"),
                          {rz::DateToStr(annuity->Start), rz::DateToStr(annuity->End)}));
    return true;
}

void TVazor_DM::refuseSave(const QString &reason)
{
    // Named as a refusal of the asset's row is, from its row as read.
    const rz::DataSetError refusal(reason);
    FDbxErrors.Clear();
    const int idIndex = cldsMain.fieldByName(col::Id_Bien).index();
    for (const ChangeRecord &change : cldsMain.changes())
        if (intOf(change.value(idIndex)) == m_savedAssetId) {
            FDbxErrors.BuildStandardUpdateError(change, refusal, change.kind(), MemberNaming, MemberNamingFields);
            break;
        }
    if (FDbxErrors.Count() == 0)
        FDbxErrors.AddError(0, refusal.message(), refusal.message());
}

void TVazor_DM::lockMainRow(int id)
{
    // A family's save writes every member: each save of a family holds its
    // composite's row first, so that two of them queue instead of each
    // holding a member the other writes.
    const Field &type = cldsMain.fieldByName(col::Id_TypeRiza);
    const Field &key = cldsMain.fieldByName(col::Id_Bien);
    for (int row = 0; row < cldsMain.recordCount(); ++row)
        if (rz::fields::intAt(cldsMain, row, type) == rz::AssetTexts::CompositeAsset) {
            const int composite = rz::fields::intAt(cldsMain, row, key);
            if (composite != id)
                rowGuard().lock(composite);
            break;
        }
    rowGuard().lock(id);
}

void TVazor_DM::dsProviMainBeforeUpdateRecord(ChangeRecord &change, UpdateKind kind, bool &applied)
{
    if (&change.dataSet() == &cldsComponent) {
        linkComponent(change);
        applied = true;
        return;
    }
    if (&change.dataSet() != &cldsMain)
        return;
    FDbxErrors.SetDeleteQueried(kind == UpdateKind::Delete);
    const int idIndex = cldsMain.fieldByName(col::Id_Bien).index();
    if (kind == UpdateKind::Insert) {
        FDbxErrors.SetMainID(intOf(change.value(idIndex)));
    } else {
        const int id = intOf(change.oldValue(idIndex));
        FDbxErrors.SetMainID(id);
        checkNotChangedByOther(id, intOf(change.oldValue(cldsMain.fieldByName(col::Id_TypeRiza).index())),
                               change.oldValue(cldsMain.fieldByName(col::DateModif).index()));
    }
    if (kind == UpdateKind::Delete) {
        deleteAssetRows(intOf(change.oldValue(idIndex)));
        return;
    }
    rz::resolveGroupingLabels(m_globalData, cldsMain, change);
    // Every write of the asset moves its concurrency key, even when no post
    // stamped it.
    const int dateModif = cldsMain.fieldByName(col::DateModif).index();
    if (!change.isNewValueAssigned(dateModif))
        change.setNewValue(dateModif, QVariant::fromValue(m_stamps.now()));
}

void TVazor_DM::deleteAssetRows(int id)
{
    // Entries in a closed year stay with their asset while its disposal
    // year is open: both kinds met over the save refuse it.
    rz::Connection &connection = m_globalData.SQLConnection();
    rz::Query entries(connection,
                      QStringLiteral("SELECT COUNT(*) AS NbreEcr, CASE WHEN IM_Exercices.Clos = 1 THEN 1 ELSE 0 END "
                                     "AS Clos FROM IM_Ecritures LEFT OUTER JOIN IM_Exercices "
                                     "ON IM_Ecritures.DateEffet BETWEEN IM_Exercices.Début AND IM_Exercices.Fin "
                                     "WHERE IM_Ecritures.Id_Bien = ? AND (Annulée = 0 OR ATransferer = 1) "
                                     "GROUP BY CASE WHEN IM_Exercices.Clos = 1 THEN 1 ELSE 0 END"));
    entries.bind(0, id);
    entries.exec();
    while (entries.next()) {
        if (entries.integer(1) == 1) {
            if (entries.integer(0) > 0)
                FbClosedEcrFound = true;
        } else {
            FbNotClosedEcrFound = true;
        }
    }
    entries.finish();
    if (FbClosedEcrFound && FbNotClosedEcrFound)
        throw EVazor_DM(QStringLiteral("L'immobilisation ne peut être supprimée - Des écritures sont closes et "
                                       "l'exercice de cession n'est pas encore clos"));
    if (FbNotClosedEcrFound)
        CheckKVDeleteEcr(KVDeleteEcr(id));
    for (const char *table : {"IM_Ecritures", "IM_Annuités", "IM_Provisions", "IM_Revalorisations"})
        rz::Query::run(connection, QStringLiteral("DELETE FROM %1 WHERE Id_Bien = ?").arg(QString::fromUtf8(table)),
                       {id});
    // The distribution the card holds goes with it, its history stays.
    rz::Query::run(connection, QStringLiteral("DELETE FROM IM_AnaParamRepart WHERE Id_Bien = ? AND Historique = 0"),
                   {id});
}

void TVazor_DM::linkComponent(const ChangeRecord &change)
{
    rz::Connection &connection = m_globalData.SQLConnection();
    const Field &composite = cldsComponent.fieldByName(col::Id_Bien);
    const Field &component = cldsComponent.fieldByName(col::Id_BienComponent);
    const Field &type = cldsComponent.fieldByName(col::Id_TypeRiza);
    const Field &dateModif = cldsComponent.fieldByName(col::DateModif);
    const int id = intOf(change.value(component.index()));
    if (intOf(change.value(type.index())) == rz::AssetTexts::AttachedComponent) {
        if (m_globalData.RecordsCount(QStringLiteral("IM_Biens"), col::Id_Bien, id) == 0)
            throw EVazor_DM(ComponentDeletedByOther, 1);
        // A link made here carries the component's DateModif as it was read.
        const QVariant read =
            change.kind() == UpdateKind::Insert ? change.value(dateModif.index()) : change.oldValue(dateModif.index());
        if (IsModifiedByOther(id, read))
            throw EVazor_DM(ComponentModifiedByOther, 2);
    }
    if (change.kind() == UpdateKind::Insert)
        rz::Query::run(connection,
                       QStringLiteral("UPDATE IM_Biens SET Id_Parent = ?, Id_TypeRiza = ? WHERE Id_Bien = ?"),
                       {intOf(change.value(composite.index())), rz::AssetTexts::AttachedComponent, id});
    else if (change.kind() == UpdateKind::Delete)
        rz::Query::run(connection,
                       QStringLiteral("UPDATE IM_Biens SET Id_Parent = NULL, Id_TypeRiza = ? WHERE Id_Bien = ?"),
                       {rz::AssetTexts::SimpleAsset, id});
}

void TVazor_DM::postToAccounting()
{
    // Only an integrated folder has an accounting to post to.
    if (!m_globalData.KVIntegrated())
        return;
    PurgeAnaRepart();
    for (const auto &[et, bound] : PostingBounds())
        KVUpdateEcr(et, bound);
}

std::array<std::pair<TEcrType, rz::DateTime>, 6> TVazor_DM::PostingBounds() const
{
    // Depreciation of the open years goes by its own transfer: only the
    // closed years' here.
    const rz::DateTime open = LastNotClosedEx();
    const rz::DateTime closed = FirstNotClosedEx() - 1;
    return {{{etAchat, open},
             {etReval, open},
             {etProvision, open},
             {etCession, open},
             {etPartDot, closed},
             {etDotation, closed}}};
}

void TVazor_DM::dsProviMainUpdateError(rz::UpdateError &error)
{
    const DataSet &dataSet = error.change.dataSet();
    const bool notFound = error.error.message() == rz::recordNotFoundMessage();
    auto build = [this, &error](const QString &mask, const QStringList &fields) {
        if (fields.size() == 1)
            FDbxErrors.BuildStandardUpdateError(error.change, error.error, error.kind, mask, fields.front());
        else
            FDbxErrors.BuildStandardUpdateError(error.change, error.error, error.kind, mask, fields);
    };
    if (&dataSet == &cldsMain || &dataSet == &cldsComponent) {
        // A component row is named and flagged as the asset's rows are.
        const std::optional<int> code = vazorErrors().indexOf(error.cause);
        if (code && (*code == 1 || *code == 2))
            FDbxErrors.SetRefreshNeeded(true);
        build(MemberNaming, MemberNamingFields);
    } else if (&dataSet == &cldsAnnuite) {
        // A row the asset's own deletes already removed is not an error.
        if (error.kind != UpdateKind::Insert && notFound)
            error.response = rz::ResolverResponse::Ignore;
        else
            build(QStringLiteral("l' annuité %s"), {col::Annuite});
    } else if (&dataSet == &cldsReval) {
        build(QStringLiteral("la réévaluation du  %s"), {col::DateReval});
    } else if (&dataSet == &cldsProv) {
        build(QStringLiteral("la provision du  %s"), {col::DateProvision});
    } else if (&dataSet == &cldsEcr) {
        if (error.kind != UpdateKind::Insert && notFound)
            error.response = rz::ResolverResponse::Ignore;
        else
            build(QStringLiteral("l'écriture du %s (%s) sur le compte %s"),
                  {col::DateEffet, col::Libelle, col::Compte});
    } else {
        FDbxErrors.BuildStandardUpdateError(error.change, error.error, error.kind, QStringLiteral("l'enregistrement"),
                                            QString());
    }
}

// ---------------------------------------------------------------- deleting

bool TVazor_DM::CanDeleteMain() const
{
    if (!cldsMain.isActive() || cldsMain.isEmpty() || DataModified())
        return false;
    const int type = intOf(cldsMain.fieldByName(col::Id_TypeRiza));
    if (type == rz::AssetTexts::SimpleAsset || type == rz::AssetTexts::CompositeAsset) {
        const int achat = EcrState(etAchat);
        if (achat == 1 || achat == 2 || (achat == 4 && intOf(cldsMain.fieldByName(col::GenererAchat)) == 0))
            return true;
        return intOf(cldsMain.fieldByName(col::Id_TypeCession)) >= 1 && EcrState(etCession) == 6;
    }
    return !rz::AssetTexts::isComponent(type);
}

void TVazor_DM::ApplyDelete()
{
    if (!cldsMain.isActive() || cldsMain.isEmpty())
        return;
    if (!confirmed(rz::AssetConfirmation::Delete))
        return;
    {
        const DetailControlsHeld held(*this);
        const int id = intOf(cldsMain.fieldByName(col::Id_Bien));
        CheckRefresh(OwnedByCard());
        if (rz::AssetTexts::isComponent(intOf(cldsMain.fieldByName(col::Id_TypeRiza))))
            cldsMain.locate(col::Id_TypeRiza, rz::AssetTexts::CompositeAsset);
        const int familyId = intOf(cldsMain.fieldByName(col::Id_Bien));
        if (!CanDeleteMain()) {
            CancelAllUpdates();
            cldsMain.locate(col::Id_Bien, id);
            throw EVazor_DM(QStringLiteral("L'immobilisation ou l'un des ses composant ne peut être supprimée"));
        }
        while (!cldsMain.isEmpty()) {
            cldsMain.first();
            cldsMain.deleteRecord();
        }
        if (cldsMain.hasPendingChanges()) {
            if (applyMainUpdates(familyId)) {
                if (cldsRizaBrowse.isActive())
                    SynchroBrowse();
            } else {
                CancelAllUpdates();
                cldsMain.locate(col::Id_Bien, id);
                FDbxErrors.DisplayErrors();
                if (FDbxErrors.RefreshNeeded())
                    reloadFromBrowse();
            }
        }
    }
    broadcastListRefresh();
}

// ---------------------------------------------------------------- cancelling and reloading

void TVazor_DM::ApplyCancel(bool bConfirm)
{
    if (!cldsMain.isActive())
        return;
    if (bConfirm && DataModified()) {
        const bool inserted =
            cldsMain.state() == rz::DataSetState::Insert || cldsMain.updateStatus() == rz::UpdateStatus::Inserted;
        if (!confirmed(inserted ? rz::AssetConfirmation::CancelInsert : rz::AssetConfirmation::CancelUpdate))
            return;
    }
    const DetailControlsHeld held(*this);
    const QScopedValueRollback<bool> cancelling(FbCancelling, true);
    bool isNew = cldsMain.state() == rz::DataSetState::Insert;
    cldsMain.cancel();
    if (!cldsMain.isEmpty()) {
        // A component is new when its family is: its composite tells.
        const int current = intOf(cldsMain.fieldByName(col::Id_Bien));
        if (rz::AssetTexts::isComponent(intOf(cldsMain.fieldByName(col::Id_TypeRiza))))
            cldsMain.locate(col::Id_TypeRiza, rz::AssetTexts::CompositeAsset);
        isNew = isNew || cldsMain.updateStatus() == rz::UpdateStatus::Inserted;
        cldsMain.locate(col::Id_Bien, current);
    }
    if (isNew) {
        CancelAllUpdates();
        cldsComponent.cancelUpdates();
        reloadFromBrowse();
        return;
    }
    if (AnaDataModified() && cldsAnaParamRepart.isActive()) {
        cldsAnaParamRepart.cancel();
        cldsAnaParamRepart.cancelUpdates();
    }
    CancelAllUpdates();
    cldsComponent.cancelUpdates();
    SynchroFrmCode();
    LocateParCpts();
    CheckStates(false, true);
    FbPlanBuildNeeded.fill(false);
    SetAllEcrBuildNeeded(false);
    FbUpdateComponentsNeeded = false;
    FiComponentLinkedAdded.clear();
    FiComponentLinkedRemoved.clear();
}

void TVazor_DM::reloadFromBrowse()
{
    if (cldsRizaBrowse.isActive()) {
        SynchroMain();
        return;
    }
    // Without a navigation list the family is read again, or is gone.
    const int id = cldsMain.isActive() && !cldsMain.isEmpty() ? intOf(cldsMain.fieldByName(col::Id_Bien)) : 0;
    CancelAllUpdates();
    LoadCldsMain(id, intOf(cldsMain.param(col::Id_Bien)));
}

void TVazor_DM::RefreshMasterRecord()
{
    if (!cldsMain.isActive())
        return;
    const DetailControlsHeld held(*this);
    CancelAllUpdates();
    cldsComponent.cancelUpdates();
    const int id = cldsMain.isEmpty() ? 0 : intOf(cldsMain.fieldByName(col::Id_Bien));
    // The same family as before: LoadCldsMain clears the rebuild flags.
    LoadCldsMain(id, intOf(cldsMain.param(col::Id_Bien)));
}

void TVazor_DM::RefreshAll()
{
    RefreshLookupSources(0);
    if (!cldsRizaBrowse.isActive())
        return;
    {
        const DetailControlsHeld held(*this);
        const QScopedValueRollback<bool> inhibit(FbInhibSynchroMain, true);
        CancelAllUpdates();
        cldsComponent.cancelUpdates();
        cldsRizaBrowse.cancelUpdates();
        const int id = cldsMain.isActive() && !cldsMain.isEmpty() ? intOf(cldsMain.fieldByName(col::Id_Bien)) : 0;
        cldsRizaBrowse.refresh();
        cldsRizaBrowse.locate(col::Id_Bien, id);
    }
    SynchroMain();
}
