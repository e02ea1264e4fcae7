#include "assets/module/VazorDM.h"

#include "platform/data/DataSet.h"
#include "platform/dataprovider/QueryRowSource.h"
#include "shell/GlobalDM.h"

#include <optional>

// The calculation rules as the asset module reads them: the rows of
// cldsRgCalc, and the folder's rates the formulas ask for.

int TVazor_DM::RuleMinimumLife(int IdRule) const
{
    if (IdRule == 0 || !cldsRgCalc.isActive())
        return 0;
    const rz::Field &id = cldsRgCalc.fieldByName(QStringLiteral("Id_RègleCalcul"));
    const rz::Field &minimum = cldsRgCalc.fieldByName(QStringLiteral("DuréeMinimale"));
    for (int row = 0; row < cldsRgCalc.recordCount(); ++row)
        if (cldsRgCalc.valueAt(row, id.index()).toLongLong() == IdRule)
            return int(cldsRgCalc.valueAt(row, minimum.index()).toLongLong());
    return 0;
}

double TVazor_DM::GetCoeffDeg(double Duree, rz::DateTime Date)
{
    return m_formulas->GetCoeffDeg(int(Duree), Date);
}

// ---------------------------------------------------------------- the rules dataset

namespace {

/// The error codes of the rules' apply.
enum RuleErrorIndex {
    RuleDeletedByOther = 1,  ///< the rule was deleted by another user
    RuleModifiedByOther = 2, ///< the rule was changed by another user
    RuleInUse = 3,           ///< an asset names the rule
};

const QString RuleKey = QStringLiteral("Id_RègleCalcul");

/// The code of an EVazor_DM behind \a error; nothing for any other failure.
std::optional<int> moduleErrorIndex(const std::exception_ptr &error)
{
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const EVazor_DM &e) {
        return e.ErrorIndex();
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

bool TVazor_DM::OwnedByRulesEditor() const
{
    return m_owner && m_owner->ownerKind() == rz::AssetOwnerKind::RulesEditor;
}

void TVazor_DM::installRuleHooks()
{
    // The rules' own hooks (required fields, defaults, the prorata box, the
    // checks before a post) stay; the module adds the refresh before an edit,
    // the read-only state of delivered rules, and the apply on leaving a row.
    rz::DataSet::Hook afterScroll = cldsRgCalc.afterScroll;
    cldsRgCalc.afterScroll = [this, afterScroll](rz::DataSet &ds) {
        if (afterScroll)
            afterScroll(ds);
        applyRuleReadOnly();
    };
    cldsRgCalc.afterInsert = [this](rz::DataSet &ds) {
        applyRuleReadOnly();
        // Untouched until the user types: left as it is, the row is dropped.
        ds.setModified(false);
    };
    cldsRgCalc.beforeEdit = [this](rz::DataSet &) { cldsRgCalcBeforeEdit(); };
    cldsRgCalc.beforeScroll = [this](rz::DataSet &) { cldsRgCalcBeforeScroll(); };
    cldsRgCalc.afterDelete = [this](rz::DataSet &) { cldsRgCalcApplyUpdates(); };
    cldsRgCalc.beforeCancel = [this](rz::DataSet &) { m_rgCalcCancelling = true; };
    cldsRgCalc.afterCancel = [this](rz::DataSet &) { m_rgCalcCancelling = false; };

    // The years and months of the minimum life are read, never written.
    auto *query = static_cast<rz::QueryRowSource *>(cldsRgCalc.rowSource());
    for (const QString &column : {QStringLiteral("DuréeMinAn"), QStringLiteral("DuréeMinMois")})
        query->setColumnFlags(column, 0);
    dsProviRgCalc =
        std::make_unique<rz::Provider>(m_globalData.SQLConnection(), cldsRgCalc, QStringLiteral("IM_RèglesCalcul"));
    dsProviRgCalc->setUpdateMode(rz::UpdateMode::WhereKeyOnly);
    dsProviRgCalc->beforeUpdateRecord = [this](rz::ChangeRecord &change, rz::UpdateKind kind, bool &) {
        dsProviRgCalcBeforeUpdateRecord(change, kind);
    };
    dsProviRgCalc->onUpdateError = [this](rz::UpdateError &error) { dsProviRgCalcUpdateError(error); };
    // An error the list holds undoes the whole apply, even for a change passed over.
    dsProviRgCalc->afterApply = [this](rz::ApplyContext &context) {
        if (FDbxErrors.Count() > 0)
            context.rollback = true;
    };
}

void TVazor_DM::applyRuleReadOnly()
{
    if (!OwnedByRulesEditor() || !cldsRgCalc.isActive() || cldsRgCalc.isEmpty())
        return;
    const rz::Field &readOnlyFlag = cldsRgCalc.fieldByName(QStringLiteral("ReadOnly"));
    const bool locked = !readOnlyFlag.isNull() && readOnlyFlag.asBoolean() && !m_globalData.ISAdminUser();
    const qint64 type = cldsRgCalc.fieldByName(QStringLiteral("Id_Type")).asInteger();
    for (int i = 0; i < cldsRgCalc.fieldCount(); ++i) {
        rz::Field &f = cldsRgCalc.field(i);
        if (f.kind() != rz::FieldKind::Data || f.fieldName().compare(QStringLiteral("Note"), Qt::CaseInsensitive) == 0)
            continue;
        // The prorata box stays locked by the depreciation type.
        if (!locked && f.fieldName() == QStringLiteral("ExerciceProratisé") && (type == 501 || type == 502))
            continue;
        f.setReadOnly(locked);
    }
}

void TVazor_DM::cldsRgCalcBeforeEdit()
{
    // With changes pending the row on screen is the user's: it is not read again.
    if (cldsRgCalc.changeCount() != 0)
        return;
    try {
        cldsRgCalc.refreshRecord();
    } catch (const rz::DataSetError &error) {
        if (error.message() != rz::recordNotFoundMessage())
            return; // the edit starts on the row shown
        const bool editor = OwnedByRulesEditor();
        if (editor)
            TGlobalDataModule::ShowInfoMessage(
                QStringLiteral("La règle de calcul vient d'être supprimée - La fiche courante va être repositionnée"));
        cldsRgCalc.refresh();
        if (editor || cldsRgCalc.isEmpty())
            throw rz::Abort();
    } catch (const std::exception &) {
        // Any other failure of the re-read: the edit starts on the row shown.
    }
}

void TVazor_DM::cldsRgCalcBeforeScroll()
{
    if (m_rgCalcCancelling)
        return;
    if (!cldsRgCalcApplyUpdates())
        throw rz::Abort(); // the cursor stays on the row that failed
}

bool TVazor_DM::cldsRgCalcApplyUpdates()
{
    if (!cldsRgCalc.isActive())
        return true;
    cldsRgCalc.checkBrowseMode();
    if (cldsRgCalc.changeCount() == 0)
        return true;
    // The apply is one transaction of its own, merged only once it committed.
    if (m_globalData.InTrans())
        throw EVazor_DM::CreateErrorProg(QStringLiteral(
            "Une transaction est déjà en cours : les règles de calcul ne peuvent pas être enregistrées"));
    FDbxErrors.Clear();
    FDbxErrors.SetDeleteQueried(false);
    m_globalData.BeginTrans();
    bool failed = false;
    try {
        failed = dsProviRgCalc->applyUpdates(0) > 0 || FDbxErrors.Count() > 0;
    } catch (...) {
        m_globalData.AbortTrans();
        dsProviRgCalc->clearAppliedMarks();
        throw;
    }
    if (!failed) {
        try {
            m_globalData.EndTrans();
        } catch (...) {
            // The commit failed: nothing was written, everything stays pending.
            dsProviRgCalc->clearAppliedMarks();
            throw;
        }
        dsProviRgCalc->mergeAppliedChanges();
        m_globalData.RefreshLookupSources(18);
        return true;
    }
    m_globalData.AbortTrans();
    dsProviRgCalc->clearAppliedMarks();
    recoverRules();
    if (FDbxErrors.Count() == 0) // a failure nobody described
        FDbxErrors.AddError(0, QStringLiteral("Impossible d'enregistrer les modifications."), {});
    // The card and the rules editor show each error; the other owners read them.
    if (m_owner && (m_owner->ownerKind() == rz::AssetOwnerKind::Card || OwnedByRulesEditor()))
        FDbxErrors.DisplayErrors();
    return false;
}

void TVazor_DM::relocateRule(int id)
{
    const bool cancelling = m_rgCalcCancelling;
    m_rgCalcCancelling = true;
    try {
        cldsRgCalc.locate(RuleKey, id);
    } catch (...) {
        m_rgCalcCancelling = cancelling;
        throw;
    }
    m_rgCalcCancelling = cancelling;
}

void TVazor_DM::recoverRules()
{
    const int id = FDbxErrors.MainID();
    if (FDbxErrors.RefreshNeeded()) {
        // The rows on screen are stale: read them again.
        cldsRgCalc.cancelUpdates();
        if (!cldsRgCalc.isEmpty() && cldsRgCalc.fieldByName(RuleKey).asInteger() != id)
            relocateRule(id);
        cldsRgCalc.refresh();
    } else if (FDbxErrors.DeleteQueried()) {
        // The refused deletion: the rule comes back, nothing else is read.
        cldsRgCalc.cancelUpdates();
        relocateRule(id);
    } else if (!cldsRgCalc.isEmpty()) {
        // The user's changes stay on screen, to be corrected.
        cldsRgCalc.edit();
    }
}

void TVazor_DM::dsProviRgCalcBeforeUpdateRecord(rz::ChangeRecord &change, rz::UpdateKind kind)
{
    FDbxErrors.SetDeleteQueried(kind == rz::UpdateKind::Delete);
    const int key = cldsRgCalc.fieldByName(RuleKey).index();
    if (kind == rz::UpdateKind::Insert) {
        FDbxErrors.SetMainID(change.value(key).toInt());
        return;
    }
    const int id = change.oldValue(key).toInt();
    FDbxErrors.SetMainID(id);
    if (kind == rz::UpdateKind::Delete &&
        m_globalData.RecordsCount(QStringLiteral("IM_Biens"),
                                  QStringLiteral("Id_RègleCalculComptable = ? OR Id_RègleCalculFiscale = ?"),
                                  {id, id}) > 0)
        throw EVazor_DM(QStringLiteral("La règle de calcul est utilisée"), RuleInUse);
    if (m_globalData.RecordsCount(QStringLiteral("IM_RèglesCalcul"), RuleKey, id) == 0)
        throw EVazor_DM(QStringLiteral("La règle de calcul vient d'être supprimée par un autre utilisateur"),
                        RuleDeletedByOther);
    // A delivered rule is changed only by an administrator; its note is anyone's.
    const rz::Field &readOnlyFlag = cldsRgCalc.fieldByName(QStringLiteral("ReadOnly"));
    const QVariant stored = change.oldValue(readOnlyFlag.index());
    if (!stored.isValid() || stored.toLongLong() == 0 || m_globalData.ISAdminUser())
        return;
    bool beyondNote = kind == rz::UpdateKind::Delete;
    for (int i = 0; i < cldsRgCalc.fieldCount() && !beyondNote; ++i) {
        const rz::Field &f = cldsRgCalc.field(i);
        beyondNote = f.kind() == rz::FieldKind::Data && change.isNewValueAssigned(i) &&
                     f.fieldName().compare(QStringLiteral("Note"), Qt::CaseInsensitive) != 0;
    }
    if (beyondNote)
        throw EVazor_DM(
            QStringLiteral("La règle de calcul est en lecture seule : seul un administrateur peut la modifier"));
}

void TVazor_DM::dsProviRgCalcUpdateError(rz::UpdateError &error)
{
    if (error.kind != rz::UpdateKind::Insert && error.error.message() == rz::recordNotFoundMessage()) {
        // No row had the key any more.
        error.response = rz::ResolverResponse::Ignore;
        FDbxErrors.SetRefreshNeeded(true);
    } else if (const std::optional<int> index = moduleErrorIndex(error.cause);
               index && (*index == RuleDeletedByOther || *index == RuleModifiedByOther)) {
        FDbxErrors.SetRefreshNeeded(true);
    }
    FDbxErrors.BuildStandardUpdateError(error.change, error.error, error.kind, QStringLiteral("la règle de calcul %s "),
                                        QStringLiteral("Libellé"));
}
