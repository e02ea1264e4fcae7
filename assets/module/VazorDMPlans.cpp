#include "assets/module/VazorDM.h"

#include "assets/module/ModuleFields.h"

#include "assets/engine/AnnuityRow.h"
#include "assets/engine/AssetTexts.h"
#include "assets/engine/AssetValues.h"
#include "assets/engine/PartialPlan.h"
#include "platform/core/FloatFormat.h"
#include "platform/core/Format.h"
#include "shell/GlobalDM.h"

#include <QtCore/QScopedValueRollback>

#include <algorithm>

// The plans of the asset: which ones to rebuild, the rebuild written into the
// annuities and onto the asset row, and the annuity handlers that feed it.

using namespace rz::fields;
namespace col = rz::col;

namespace {

using rz::Currency;
using rz::DataSet;
using rz::Field;

/// The dated amounts of the asset's revaluations or provisions.
std::vector<rz::DatedAmount> datedAmounts(const DataSet &details, const QString &dateField)
{
    std::vector<rz::DatedAmount> amounts;
    if (!details.isActive())
        return amounts;
    const int date = details.fieldByName(dateField).index();
    const int montant = details.fieldByName(col::Montant).index();
    for (int row = 0; row < details.recordCount(); ++row) {
        const QVariant amount = details.valueAt(row, montant);
        amounts.push_back(rz::DatedAmount{details.valueAt(row, date).value<rz::DateTime>(),
                                          amount.isValid() ? amount.value<Currency>() : Currency()});
    }
    return amounts;
}

Currency sumOf(const DataSet &details)
{
    Currency sum;
    if (!details.isActive())
        return sum;
    const int montant = details.fieldByName(col::Montant).index();
    for (int row = 0; row < details.recordCount(); ++row)
        if (const QVariant amount = details.valueAt(row, montant); amount.isValid())
            sum += amount.value<Currency>();
    return sum;
}

/// The formulas of one plan as the engine sees them: the rule the asset names
/// for that plan is loaded into the module's evaluators when its computation
/// begins, so that the accounting and the tax plans share the five evaluators.
class RuleFormulasOfPlan : public rz::PlanFormulas
{
public:
    RuleFormulasOfPlan(rz::CalculationRules &rules, const rz::PlanAsset &asset, rz::ExpressionPlanFormulas &formulas,
                       TDotType type)
        : m_rules(rules), m_asset(asset), m_formulas(formulas), m_type(type)
    {
    }

    bool hasFormula(rz::RuleFormula kind) const override { return m_formulas.hasFormula(kind); }
    rz::FormulaValue evaluate(rz::RuleFormula kind, const rz::PlanFormulaContext &context) override
    {
        return m_formulas.evaluate(kind, context);
    }
    void beginComputation() override
    {
        m_rules.LoadRuleFormulas(m_asset, m_type, m_formulas);
        m_formulas.beginComputation();
    }

private:
    rz::CalculationRules &m_rules;
    const rz::PlanAsset &m_asset;
    rz::ExpressionPlanFormulas &m_formulas;
    TDotType m_type;
};

/// Makes writable, for a scope, the annuity fields that their tags lock (the
/// computed columns, those governed by the depreciation entry); their
/// read-only states come back on every exit.
class UnlockedTaggedFields
{
public:
    explicit UnlockedTaggedFields(DataSet &annuities)
    {
        if (!annuities.isActive())
            return;
        for (int i = 0; i < annuities.fieldCount(); ++i) {
            Field &f = annuities.field(i);
            if ((f.tag() == rz::TagComputedAn || f.tag() == rz::TagDotation) && f.isReadOnly()) {
                m_locked.push_back(&f);
                f.setReadOnly(false);
            }
        }
    }
    ~UnlockedTaggedFields()
    {
        for (Field *f : m_locked)
            f->setReadOnly(true);
    }
    UnlockedTaggedFields(const UnlockedTaggedFields &) = delete;
    UnlockedTaggedFields &operator=(const UnlockedTaggedFields &) = delete;

private:
    std::vector<Field *> m_locked; // fields of the annuity dataset, not owned
};

} // namespace

// ---------------------------------------------------------------- rebuilding

void TVazor_DM::CheckPlans()
{
    const QScopedValueRollback<bool> noNotifications(FbInhibNotifyOptChange, true);
    if (!cldsMain.isActive() || cldsMain.isEmpty())
        return;
    for (DataSet *details : {&cldsProv, &cldsReval})
        if (details->isActive())
            details->checkBrowseMode();
    // A family member passes its changes over the family first. A composite
    // has no plan of its own: its plans are its components' summed.
    UpdateComponents(false);
    const int type = intOf(cldsMain.fieldByName(col::Id_TypeRiza));
    if (type == rz::AssetTexts::CompositeAsset) {
        CheckAgregatePlans();
        return;
    }

    TDotTypes flagged;
    for (TDotType plan : {dtComptable, dtFiscale})
        if (FbPlanBuildNeeded[plan])
            flagged.insert(plan);
    if (flagged.empty())
        return;
    BuildPlans(flagged, cldsMain.fieldByName(col::CalculRetrospectif).asBoolean(), false);
    // A component's new plan changes its composite's.
    if (rz::AssetTexts::isComponent(type))
        FbAgregatePlans = true;
}

void TVazor_DM::BuildPlans(TDotTypes DotTypes, bool bRetrospective, bool bInvalideForcedDot)
{
    if (!cldsMain.isActive() || cldsMain.isEmpty())
        return;
    // A rebuild writes the entries of every annuity: their vouchers are
    // numbered together, its rows stamped with one time.
    const rz::StampClock::Hold stamp(m_stamps);
    const VoucherDraw vouchers(*this);
    const CalendarScope calendar(*this);
    DataSet *const details[] = {&cldsAnnuite, &cldsProv, &cldsReval};
    for (DataSet *d : details)
        d->disableControls();
    const bool inhibCheckEcrState = FbInhibCheckEcrState;
    std::exception_ptr failure;
    try {
        const UnlockedTaggedFields unlocked(cldsAnnuite);
        FbInhibCheckEcrState = true;
        FbPlansIsInBuild = true;

        const rz::PlanAsset asset = planAsset();
        std::array<RuleFormulasOfPlan, 2> formulas{
            RuleFormulasOfPlan(*m_rules, asset, formulasOf(dtComptable, asset.RegleCalcul(dtComptable)), dtComptable),
            RuleFormulasOfPlan(*m_rules, asset, formulasOf(dtFiscale, asset.RegleCalcul(dtFiscale)), dtFiscale)};
        std::vector<rz::PlanToBuild> plans;
        for (TDotType type : {dtComptable, dtFiscale}) {
            if (!DotTypes.contains(type))
                continue;
            plans.push_back(rz::PlanToBuild{type, m_rules->RuleOf(asset, type).value_or(rz::PlanRule{}),
                                            &formulas[type], FbPlanBuildBaseDate[type]});
        }
        const rz::PlanEngine engine(m_years, m_globalData.nbDecDossier());
        std::vector<qint64> posted;
        const rz::PlanRebuildResult result = [&] {
            // The annuities' entries wait for the last annuity written.
            const QScopedValueRollback<std::optional<std::vector<qint64>>> deferred(m_annuityEcrsDeferred,
                                                                                    std::vector<qint64>());
            rz::PlanRebuildResult built = rz::PlanRebuild(engine).BuildPlans(
                annuityRows(), *FDotsObject, asset, disposalFacts(), plans, bRetrospective, bInvalideForcedDot);
            posted = std::move(*m_annuityEcrsDeferred);
            return built;
        }();
        buildDeferredAnnuityEcrs(posted);
        writeRebuildResult(result);
        if (cldsMain.state() == rz::DataSetState::Edit || cldsMain.state() == rz::DataSetState::Insert)
            cldsMain.post();
        SetPlanBuildNeeded(DotTypes, false, {});
        if (!plans.empty()) {
            deleteAnnuities(result.EmptyAnnuities);
            if (result.DotationEntriesToRebuild)
                setEcrBuildNeeded(etDotation, true);
            LoadDatesDotInterm();
            BuildEcrs(TEcrTypes{etPartDot}, false);
        }
    } catch (...) {
        // The failure is the caller's; the module's state comes back first.
        failure = std::current_exception();
    }
    FbPlansIsInBuild = false;
    FbInhibCheckEcrState = inhibCheckEcrState;
    std::exception_ptr checkFailure;
    try {
        for (TEcrType et : {etReval, etProvision, etDotation})
            CheckEcrState(et, false);
    } catch (...) {
        checkFailure = std::current_exception();
    }
    for (DataSet *d : details)
        d->enableControls();
    // The rebuild's own failure is the one to report.
    if (failure)
        std::rethrow_exception(failure);
    if (checkFailure)
        std::rethrow_exception(checkFailure);
}

void TVazor_DM::ReinitPlan(TDotTypes DotTypes, bool bRetrospective, bool bInvalideForcedDot)
{
    const QScopedValueRollback<bool> noNotifications(FbInhibNotifyOptChange, true);
    CheckRefresh(OwnedByCard());
    if (!cldsMain.isActive() || cldsMain.isEmpty())
        return;
    SetPlanBuildNeeded(DotTypes, false, {});
    // A composite's plans are its components' recomputed and summed; a
    // component's new plan changes its composite's.
    const int type = intOf(cldsMain.fieldByName(col::Id_TypeRiza));
    if (type == rz::AssetTexts::CompositeAsset) {
        ReinitFamilyPlans(DotTypes, bRetrospective, bInvalideForcedDot);
        return;
    }
    BuildPlans(DotTypes, bRetrospective, bInvalideForcedDot);
    if (rz::AssetTexts::isComponent(type))
        FbAgregatePlans = true;
}

// ---------------------------------------------------------------- what the engine reads

rz::ExpressionPlanFormulas &TVazor_DM::formulasOf(TDotType type, int rule)
{
    if (type == dtComptable)
        return *m_formulas;
    // A run over assets of several tax rules compiles each rule's formulas
    // once; a rule whose text changed is compiled again (setFormula).
    std::unique_ptr<rz::ExpressionPlanFormulas> &formulas = m_taxFormulas[rule];
    if (!formulas) {
        formulas = std::make_unique<rz::ExpressionPlanFormulas>();
        formulas->SetDataSets(cldsMain, cldsReval, cldsProv);
        formulas->SetRates(&m_ceilings);
    }
    return *formulas;
}

rz::PlanAsset TVazor_DM::planAsset() const
{
    rz::PlanAsset asset = rz::planAssetOf(mainValues());
    asset.Revaluations = datedAmounts(cldsReval, col::DateReval);
    asset.Provisions = datedAmounts(cldsProv, col::DateProvision);
    return asset;
}

rz::DisposalFacts TVazor_DM::disposalFacts() const
{
    rz::DisposalFacts facts = rz::disposalFactsOf(mainValues());
    facts.TypeImpot = m_globalData.TypeImpot();
    // The disposal, the sums of the details and the depreciation come from the rebuild.
    return facts;
}

rz::AssetValues TVazor_DM::mainValues() const
{
    return [this](const QString &column) { return cldsMain.fieldByName(column).value(); };
}

rz::Currency TVazor_DM::SumRevaluations() const
{
    return sumOf(cldsReval);
}

rz::Currency TVazor_DM::SumProvisions() const
{
    return sumOf(cldsProv);
}

// ---------------------------------------------------------------- writing back

void TVazor_DM::writeRebuildResult(const rz::PlanRebuildResult &result)
{
    auto editMain = [this] {
        if (cldsMain.state() == rz::DataSetState::Browse)
            cldsMain.edit();
    };
    auto setAmount = [this, &editMain](const QString &name, const std::optional<Currency> &amount) {
        Field &field = cldsMain.fieldByName(name);
        editMain();
        field.setValue(amount ? QVariant::fromValue(*amount) : QVariant());
    };
    // A closed total is written only when it moved (an empty column counts as 0),
    // so that a rebuild that changed nothing leaves the asset unchanged.
    const struct
    {
        const std::optional<Currency> &total;
        QString field;
    } totals[] = {{result.ExClosComputedDotCpt, col::ExClosComputedDotCpt},
                  {result.ExClosComputedDotFisc, col::ExClosComputedDotFisc}};
    for (const auto &t : totals)
        if (t.total && *t.total != currencyOf(cldsMain.fieldByName(t.field)))
            setAmount(t.field, *t.total);

    if (!result.Gain)
        return;
    const QString &ct = col::PlusOuMoinsValueCT;
    const QString &lt = col::PlusOuMoinsValueLT;
    if (!result.Gain->differsFrom(amountOf(cldsMain.fieldByName(ct)), amountOf(cldsMain.fieldByName(lt))))
        return;
    setAmount(ct, result.Gain->PlusOuMoinsValueCT);
    setAmount(lt, result.Gain->PlusOuMoinsValueLT);
}

void TVazor_DM::deleteAnnuities(const std::vector<int> &ids)
{
    for (int id : ids)
        if (cldsAnnuite.locate(col::Id_Annuite, id))
            cldsAnnuite.deleteRecord();
}

// ---------------------------------------------------------------- partial plans

void TVazor_DM::BuildPartialPlan(TDotType DotType, rz::DateTime dSince, rz::DateTime dUntil)
{
    const rz::PlanAsset asset = planAsset();
    rz::ExpressionPlanFormulas &formulas = formulasOf(DotType, asset.RegleCalcul(DotType));
    const rz::PlanRule rule = m_rules->LoadRuleFormulas(asset, DotType, formulas).value_or(rz::PlanRule{});
    formulas.beginComputation();
    const rz::PlanEngine engine(m_years, m_globalData.nbDecDossier());
    rz::PartialPlan(engine).BuildPartialPlan(*FDotsObject, asset, rule, formulas, annuityRows(), DotType, dSince,
                                             dUntil);
}

// ---------------------------------------------------------------- annuity handlers

void TVazor_DM::installPlanHooks()
{
    for (TDotType type : {dtComptable, dtFiscale})
        if (Field *dotation = cldsAnnuite.findField(rz::AnnuityColumnNames::of(type).Dotation))
            dotation->onChange = [this, type](Field &) { annuiteDotationChange(type); };
}

void TVazor_DM::annuiteDotationChange(TDotType type)
{
    // The rebuild and the components' write-back set amounts that nobody typed.
    if (FbPlansIsInBuild || FbEclComponentsSaving)
        return;
    Field &forced = cldsAnnuite.fieldByName(rz::AnnuityColumnNames::of(type).Forced);
    if (intOf(forced) != 1)
        forced.setAsInteger(1);
}

void TVazor_DM::AnnuiteAfterPost()
{
    const VoucherDraw vouchers(*this);
    if (getEcrBuildNeeded(etDotation)) {
        if (m_annuityEcrsDeferred) {
            // A rebuild posts annuity after annuity: their entries are built
            // once, when it has written them all.
            const qint64 id = cldsAnnuite.fieldByName(col::Id_Annuite).asInteger();
            std::vector<qint64> &posted = *m_annuityEcrsDeferred;
            if (std::find(posted.begin(), posted.end(), id) == posted.end())
                posted.push_back(id);
            setEcrBuildNeeded(etDotation, false);
        } else {
            BuildEcrsOfType(etDotation, &cldsAnnuite.fieldByName(col::Id_Annuite), false);
        }
    }
    if (FbPlansIsInBuild || FbEclComponentsSaving)
        return;
    const QString period = QStringLiteral("DébutEx;FinEx");
    const QVariantList bounds{cldsAnnuite.fieldByName(col::DebutEx).value(),
                              cldsAnnuite.fieldByName(col::FinEx).value()};
    CheckPlans();
    cldsAnnuite.locate(period, bounds);
}

rz::Currency TVazor_DM::RemainingToDepreciate(TDotType type) const
{
    // At the start of the period the net book value holds what the earlier
    // annuities left; the residual value in force is never depreciated, and
    // the period's revaluations add to what remains, its provisions take from it.
    const rz::AnnuityColumnNames &n = rz::AnnuityColumnNames::of(type);
    auto amount = [this](const QString &name) { return currencyOf(cldsAnnuite.fieldByName(name)); };
    return amount(n.VNCDebut) - amount(n.ValRes) + amount(n.Reeval) - amount(n.Prov);
}

void TVazor_DM::CheckAnnuiteForcedDot()
{
    if (FbPlansIsInBuild || FbEclComponentsSaving || !cldsAnnuite.isActive() || cldsAnnuite.isEmpty())
        return;
    for (TDotType type : {dtComptable, dtFiscale}) {
        const rz::AnnuityColumnNames &n = rz::AnnuityColumnNames::of(type);
        const Field &forced = m_annuityFields.in(cldsAnnuite, n.Forced);
        Field &dotation = m_annuityFields.in(cldsAnnuite, n.Dotation);
        if (intOf(forced) != 1 || dotation.isNull())
            continue;
        // Only what this edit forces is checked: an amount or a flag left as stored stands.
        const QVariant oldForced = forced.oldValue();
        const bool changed =
            !(dotation.value() == dotation.oldValue()) || !oldForced.isValid() || oldForced.toLongLong() != 1;
        if (!changed)
            continue;
        const Currency most = RemainingToDepreciate(type);
        const Currency entered = dotation.asCurrency();
        const bool tooLarge = most < Currency() ? entered < most : entered > most;
        if (!tooLarge)
            continue;
        throw rz::fieldError(
            rz::Format(QStringLiteral("L'annuité forcée ne peut dépasser %s, montant restant à amortir"),
                       {rz::FormatFloat(m_globalData.MtMaskFormat(), most)}),
            dotation);
    }
}
