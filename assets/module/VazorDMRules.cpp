#include "assets/module/VazorDM.h"

#include "assets/module/ModuleFields.h"
#include "platform/data/DataSet.h"
#include "platform/dataprovider/QueryRowSource.h"
#include "shell/GlobalDM.h"
#include "shell/RecordSaver.h"

namespace col = rz::col;

// The calculation rules as the asset module reads them: the rows of
// cldsRgCalc, and the folder's rates the formulas ask for.

int TVazor_DM::RuleMinimumLife(int IdRule) const
{
    if (IdRule == 0 || !cldsRgCalc.isActive())
        return 0;
    const rz::Field &id = cldsRgCalc.fieldByName(col::Id_RegleCalcul);
    const rz::Field &minimum = cldsRgCalc.fieldByName(col::DureeMinimale);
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

const QString RuleKey = col::Id_RegleCalcul;

rz::RecordSaveValues ruleSaveValues()
{
    rz::RecordSaveValues v;
    v.writeTable = QStringLiteral("IM_RèglesCalcul");
    v.keyField = RuleKey;
    v.namingMask = QStringLiteral("la règle de calcul %s ");
    v.namingFields = {col::Libelle};
    v.lookupCode = 18;
    v.deletedText = QStringLiteral("La règle de calcul vient d'être supprimée par un autre utilisateur");
    v.repositionText =
        QStringLiteral("La règle de calcul vient d'être supprimée - La fiche courante va être repositionnée");
    v.inUseText = QStringLiteral("La règle de calcul est utilisée");
    return v;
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
    cldsRgCalc.afterDelete = [this](rz::DataSet &) { m_rulesSaver->saveAfterDelete(); };
    cldsRgCalc.beforeCancel = [this](rz::DataSet &) { m_rulesSaver->setCancelling(true); };
    cldsRgCalc.afterCancel = [this](rz::DataSet &) { m_rulesSaver->setCancelling(false); };

    // The years and months of the minimum life are read, never written.
    auto *query = static_cast<rz::QueryRowSource *>(cldsRgCalc.rowSource());
    for (const QString &column : {col::DureeMinAn, col::DureeMinMois})
        query->setColumnFlags(column, 0);
    dsProviRgCalc =
        std::make_unique<rz::Provider>(m_globalData.SQLConnection(), cldsRgCalc, QStringLiteral("IM_RèglesCalcul"));
    dsProviRgCalc->setUpdateMode(rz::UpdateMode::WhereKeyOnly);

    // Saved the record editing way: a rule an asset names is in use, a rule
    // another user deleted is read again.
    m_rulesSaver = std::make_unique<rz::RecordSaver>(m_globalData, cldsRgCalc, *dsProviRgCalc, FDbxErrors,
                                                     ruleSaveValues(), rz::moduleErrorClass<EVazor_DM>());
    m_rulesSaver->isInUse = [this](int id) {
        return m_globalData.RecordsCount(QStringLiteral("IM_Biens"),
                                         QStringLiteral("Id_RègleCalculComptable = ? OR Id_RègleCalculFiscale = ?"),
                                         {id, id}) > 0;
    };
    m_rulesSaver->checkUpdateRecord = [this](rz::ChangeRecord &change, rz::UpdateKind kind) {
        dsProviRgCalcBeforeUpdateRecord(change, kind);
    };
    m_rulesSaver->interactive = [this] { return OwnedByRulesEditor(); };
    // The card and the rules editor show each error; the other owners read them.
    m_rulesSaver->showsErrors = [this] {
        return m_owner && (m_owner->ownerKind() == rz::AssetOwnerKind::Card || OwnedByRulesEditor());
    };
}

void TVazor_DM::applyRuleReadOnly()
{
    if (!OwnedByRulesEditor() || !cldsRgCalc.isActive() || cldsRgCalc.isEmpty())
        return;
    const rz::Field &readOnlyFlag = cldsRgCalc.fieldByName(col::ReadOnly);
    const bool locked = !readOnlyFlag.isNull() && readOnlyFlag.asBoolean() && !m_globalData.ISAdminUser();
    const qint64 type = cldsRgCalc.fieldByName(col::Id_Type).asInteger();
    for (int i = 0; i < cldsRgCalc.fieldCount(); ++i) {
        rz::Field &f = cldsRgCalc.field(i);
        if (f.kind() != rz::FieldKind::Data || f.fieldName().compare(col::Note, Qt::CaseInsensitive) == 0)
            continue;
        // The prorata box stays locked by the depreciation type.
        if (!locked && f.fieldName() == col::ExerciceProratise && (type == 501 || type == 502))
            continue;
        f.setReadOnly(locked);
    }
}

void TVazor_DM::cldsRgCalcBeforeEdit()
{
    m_rulesSaver->rereadBeforeEdit();
}

void TVazor_DM::cldsRgCalcBeforeScroll()
{
    m_rulesSaver->saveBeforeScroll();
}

bool TVazor_DM::cldsRgCalcApplyUpdates()
{
    return m_rulesSaver->applyUpdates();
}

void TVazor_DM::dsProviRgCalcBeforeUpdateRecord(rz::ChangeRecord &change, rz::UpdateKind kind)
{
    // A delivered rule is changed only by an administrator; its note is anyone's.
    if (kind == rz::UpdateKind::Insert)
        return;
    const rz::Field &readOnlyFlag = cldsRgCalc.fieldByName(col::ReadOnly);
    const QVariant stored = change.oldValue(readOnlyFlag.index());
    if (!stored.isValid() || stored.toLongLong() == 0 || m_globalData.ISAdminUser())
        return;
    bool beyondNote = kind == rz::UpdateKind::Delete;
    for (int i = 0; i < cldsRgCalc.fieldCount() && !beyondNote; ++i) {
        const rz::Field &f = cldsRgCalc.field(i);
        beyondNote = f.kind() == rz::FieldKind::Data && change.isNewValueAssigned(i) &&
                     f.fieldName().compare(col::Note, Qt::CaseInsensitive) != 0;
    }
    if (beyondNote)
        throw EVazor_DM(
            QStringLiteral("La règle de calcul est en lecture seule : seul un administrateur peut la modifier"));
}
