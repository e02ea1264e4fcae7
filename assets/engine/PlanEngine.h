#pragma once

#include "assets/engine/AppConsts.h"
#include "assets/engine/FinancialYears.h"
#include "assets/engine/PlanFormulas.h"
#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"

#include <vector>

class TDotsObject;
class TDotObject;

namespace rz {

class AnnuityRows;
struct PlanOpening;

/// A dated amount of the asset: a revaluation (DateReval, Montant) or a provision (DateProvision, Montant).
struct DatedAmount
{
    DateTime Date;
    Currency Montant;
};

/// What the computation reads of the asset (IM_Biens and its details).
struct PlanAsset
{
    int Id_TypeAnnee = 0; ///< 202: years of 365 days, else 360
    DateTime DateAcquisition;
    DateTime DateMiseEnService;
    /// The rule of each plan (0: none) and the asset's life for it, in months.
    int Id_RegleCalculComptable = 0;
    int Id_RegleCalculFiscale = 0;
    int DureeVieComptable = 0;
    int DureeVieFiscale = 0;
    int Id_Plafond = 0;
    int Id_TypeCession = 0; ///< above 0: disposed of
    DateTime DateCession;
    bool DotationComp = false; ///< the disposal year gets its annuity
    Currency ValeurResiduelle;
    /// Depreciation of the closed years as the asset row stores it, per plan
    /// (ExClosStockDotCpt, ExClosStockDotFisc).
    Currency ExClosStockDotCpt;
    Currency ExClosStockDotFisc;
    /// The plans' bases (BaseComptable, BaseFiscale).
    Currency BaseComptable;
    Currency BaseFiscale;
    std::vector<DatedAmount> Revaluations;
    std::vector<DatedAmount> Provisions;

    /// Sum of the revaluations dated from \a start to \a end, both included.
    Currency SumRevaluationsInPeriod(DateTime end, DateTime start) const;
    /// Sum of the provisions dated from \a start to \a end, both included.
    Currency SumProvisionsInPeriod(DateTime end, DateTime start) const;
    /// Sum of all the revaluations of the asset.
    Currency SumRevaluations() const;
    /// Sum of all the provisions of the asset.
    Currency SumProvisions() const;
    Currency ExClosStockDot(TDotType type) const
    {
        return type == dtComptable ? ExClosStockDotCpt : ExClosStockDotFisc;
    }
    int RegleCalcul(TDotType type) const
    {
        return type == dtComptable ? Id_RegleCalculComptable : Id_RegleCalculFiscale;
    }
    int DureeVie(TDotType type) const { return type == dtComptable ? DureeVieComptable : DureeVieFiscale; }
    Currency Base(TDotType type) const { return type == dtComptable ? BaseComptable : BaseFiscale; }
};

/// What the calculation rule of one plan type gives the computation.
struct PlanRule
{
    double Longevity = 0; ///< the asset's life for the plan type, in months
    DateTime DateRef;
    bool Proratis = false;

    /// The rule's reference date: 601 the acquisition date, 602 the date of
    /// entry into service; any other code raises EVazor_DM.
    static DateTime referenceDate(int idDateRef, DateTime dateAcquisition, DateTime dateMiseEnService);
    /// The rule of plan \a type of \a asset whose reference date is
    /// \a idDateRef and prorata \a proratis: the asset's life for that plan
    /// and its reference date.
    static PlanRule of(const PlanAsset &asset, TDotType type, int idDateRef, bool proratis);
};

/// How one computation runs.
struct PlanRequest
{
    TDotType DotType = dtComptable;
    bool Retrospective = false;     ///< closed years are recomputed too
    DateTime Since;                 ///< start of the computation; 0 for the whole plan
    bool InvalideForcedDot = false; ///< the computed annuities stop being forced
};

/// Computes the depreciation plan of one asset for one plan type over the
/// folder's financial years, filling a TDotsObject: the annuities to write
/// back (Computed) and the row ids to clear (DeletedAn). Nothing here touches
/// a dataset; the caller writes the result with TDotsObject::UpdateDataSet.
/// One engine serves every asset of a folder.
class PlanEngine
{
public:
    /// \a years must outlive the engine (not owned). \a decimals: the folder's number of decimals.
    PlanEngine(const FinancialYears &years, int decimals);

    const FinancialYears &years() const { return m_years; }
    int decimals() const { return m_decimals; }
    DateTime FirstNotClosedEx() const { return m_years.FirstNotClosedEx(); }
    DateTime LastNotClosedEx() const { return m_years.LastNotClosedEx(); }

    /// Clears \a dots and sets the plan parameters from the asset, the rule and its formulas.
    void LoadPlanParams(TDotsObject &dots, const PlanAsset &asset, const PlanRule &rule,
                        const PlanFormulas &formulas) const;

    /// Loads the stored annuities of the plan type from \a rows and computes the plan into \a dots.
    void ComputePlan(TDotsObject &dots, const PlanAsset &asset, const PlanRule &rule, PlanFormulas &formulas,
                     const AnnuityRows &rows, const PlanRequest &request) const;

    /// The closed years' depreciation of plan \a type that the asset carries
    /// outside its annuities, for an asset acquired before the first open
    /// year: its stored ExClosStockDotCpt or ExClosStockDotFisc when no row
    /// of \a rows carries an annuity of that plan in the closed years (an
    /// asset brought into the folder with what its closed years
    /// depreciated); once closed years hold its annuities, what stands
    /// behind the first of them when the asset was acquired before it (the
    /// plan's base less that annuity's opening book value); nothing otherwise.
    Currency carriedClosedDepreciation(const PlanAsset &asset, TDotType type, const AnnuityRows &rows) const;
    /// Where a plan that does not recompute its closed years starts: the
    /// carried depreciation, and the months the plan counts in the closed
    /// years from its reference date (at most its life). \a dots holds the
    /// plan's parameters (LoadPlanParams).
    PlanOpening closedYearsOpening(const TDotsObject &dots, const PlanAsset &asset, TDotType type,
                                   const AnnuityRows &rows) const;

    /// The annuity amount of \a kind for the current context, rounded to the folder's decimals.
    Currency evaluateRounded(PlanFormulas &formulas, RuleFormula kind, const PlanFormulaContext &context) const;

    /// Sets the four computed parts of \a dot from the formulas, \a dot being
    /// the current annuity; a part without formula reverses what the earlier
    /// annuities depreciated on it.
    void computeParts(TDotsObject &dots, TDotObject &dot, const PlanAsset &asset, PlanFormulas &formulas) const;

private:
    PlanPeriod findFirstPeriod(TDotsObject &dots, DateTime &dSince, bool bRetrospective) const;
    PlanPeriod periodHolding(DateTime &dSince, bool bRetrospective) const;
    void spreadForcedAmount(TDotObject &dot) const;

    const FinancialYears &m_years;
    int m_decimals;
};

} // namespace rz
