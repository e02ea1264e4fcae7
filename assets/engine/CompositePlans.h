#pragma once

#include "assets/engine/AnnuityRow.h"
#include "assets/engine/CompositeSharing.h"
#include "assets/engine/FinancialYears.h"

#include <vector>

namespace rz {

/// One annuity of a member of a family, as the aggregation reads it.
struct MemberAnnuity
{
    int Id_Bien = 0;
    int Id_TypeRiza = 0;
    bool AnCession = false; ///< the annuity of the year the member is disposed of
    bool Deleted = false;
    AnnuityRow Row;
};

/// The plans of a composite: the aggregation of its components' plans period
/// by period, and the sharing of its own plan into its split components.
class CompositePlans
{
public:
    /// The composite's annuities aggregated from \a annuities (any order),
    /// only those of split components with \a onlySplit, deleted ones passed
    /// over. The periods run from the first to the last start met: a
    /// financial year of \a years starting on the day, else 12 months from
    /// it (an end on 28 February moved to the month's end). A period where no
    /// component's annuity starts holds durations (over \a daysPerYear) and
    /// the running values only. Amounts of 0 are empty, and so are the net
    /// book values and cumulated duration of a side whose duration is 0.
    static std::vector<AnnuityRow> aggregate(std::vector<MemberAnnuity> annuities, bool onlySplit,
                                             const FinancialYears &years, double daysPerYear);

    /// The values a split component's part of the composite's plan is measured by.
    struct Bases
    {
        Currency ValeurHT, BaseComptable, BaseFiscale, ValeurResiduelle;
    };
    /// The composite's plan \a plan shared into each split component of
    /// \a components (in order; the last takes the remainders) by four ratios
    /// to the \a composite's bases: HT, accounting base, tax base and residual
    /// value, each but the first replaced by the HT ratio when the
    /// composite's base is 0. Unless the composite is disposed of on or
    /// before the end of the last period (\a dateCession; null when not
    /// disposed of), what is left above the residual-value depreciation moves
    /// into the last annuity. A composite ValeurHT of 0 raises EVazor_DM.
    static std::vector<std::vector<AnnuityRow>>
    shareCompositePlan(const std::vector<AnnuityRow> &plan, const Bases &composite,
                       const std::vector<Bases> &components, DateTime dateCession, const CompositeSharing &sharing);
};

} // namespace rz
