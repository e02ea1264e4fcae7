/*
 * Keeps one asset's annuity rows in memory, ordered by start date and then by id, and hands out
 * new ids above the highest one it has seen. It also maps each plan type to its column names and
 * works out the closed years' depreciation that an asset carries outside its annuities. The
 * constructor records the highest id and sorts the rows. After that, post and insert keep the
 * order themselves: post re-sorts only when the start date changes, and insert places the new row
 * by binary search.
 */
#include "assets/engine/AnnuityRow.h"

#include "assets/engine/AssetColumns.h"

#include <algorithm>

namespace rz {

namespace {

// A null amount counts as zero, so a part column left null does not make the row carry a part.
bool nonZero(const std::optional<Currency> &v)
{
    return v && !v->isZero();
}

} // namespace

bool AnnuityPlanColumns::hasPart() const
{
    return nonZero(DotAcquisition) || nonZero(DotValResid) || nonZero(DotReeval) || nonZero(DotProv);
}

// Both tables are built once, on the first call; any type other than dtComptable gets the fiscal
// names.
const AnnuityColumnNames &AnnuityColumnNames::of(TDotType type)
{
    static const AnnuityColumnNames comptable{col::SaisieDCForcee,    col::DureeComptable,  col::CumulDureeComptable,
                                              col::VNCDebutComptable, col::VNCFinComptable, col::ValResAmortCpt,
                                              col::ReevalAmortCpt,    col::ProvAmortCpt,    col::DotationComptable,
                                              col::DotCptAcquisition, col::DotCptValResid,  col::DotCptReeval,
                                              col::DotCptProv};
    static const AnnuityColumnNames fiscale{col::SaisieDFForcee,     col::DureeFiscale,    col::CumulDureeFiscale,
                                            col::VNCDebutFiscale,    col::VNCFinFiscale,   col::ValResAmortFisc,
                                            col::ReevalAmortFisc,    col::ProvAmortFisc,   col::DotationFiscale,
                                            col::DotFiscAcquisition, col::DotFiscValResid, col::DotFiscReeval,
                                            col::DotFiscProv};
    return type == dtComptable ? comptable : fiscale;
}

// m_lastId starts at 0, so an empty list gives id 1 to its first inserted row; with rows 3 and 7,
// the next insert gets 8. The sort is needed because the incoming vector may be in any order.
AnnuityRowList::AnnuityRowList(std::vector<AnnuityRow> rows) : m_rows(std::move(rows))
{
    for (const AnnuityRow &r : m_rows)
        m_lastId = std::max(m_lastId, r.Id_Annuite);
    sort();
}

// The index is a position in the current sorted order, so it can shift after a post, insert or
// remove.
int AnnuityRowList::locate(int idAnnuite) const
{
    const auto it = std::find_if(m_rows.begin(), m_rows.end(),
                                 [idAnnuite](const AnnuityRow &r) { return r.Id_Annuite == idAnnuite; });
    return it == m_rows.end() ? -1 : static_cast<int>(it - m_rows.begin());
}

void AnnuityRowList::post(int index, const AnnuityRow &values)
{
    // at() throws std::out_of_range for a bad index before anything is changed.
    AnnuityRow &target = m_rows.at(static_cast<std::size_t>(index));
    const int id = target.Id_Annuite; // the key is not the caller's to change
    // The rows are ordered by (DebutEx, Id_Annuite) and the id is restored below, so only a change
    // of start date can move the row.
    const bool moved = target.DebutEx != values.DebutEx;
    target = values;
    target.Id_Annuite = id;
    if (moved)
        sort();
}

int AnnuityRowList::insert(const AnnuityRow &values)
{
    AnnuityRow r = values;
    r.Id_Annuite = ++m_lastId;
    // Only a null AnClos is set; a true or false given by the caller is kept.
    if (!r.AnClos)
        r.AnClos = false;
    // The new id is the highest: the row goes after every row starting on or before it.
    const auto at = std::upper_bound(m_rows.begin(), m_rows.end(), r.DebutEx,
                                     [](DateTime d, const AnnuityRow &row) { return d < row.DebutEx; });
    // upper_bound needs the list to be sorted, which sort and this insert keep. With rows starting
    // Jan, Jan and Mar, a new Jan row lands at index 2. That matches the sort order, because its
    // id is the highest.
    m_rows.insert(at, r);
    return r.Id_Annuite;
}

void AnnuityRowList::remove(int index)
{
    m_rows.at(static_cast<std::size_t>(index)); // raises std::out_of_range outside the list
    // Every later row's index drops by one.
    m_rows.erase(m_rows.begin() + index);
}

void AnnuityRowList::sort()
{
    // Ties on date are broken by id, so distinct ids give one definite order.
    std::stable_sort(m_rows.begin(), m_rows.end(), [](const AnnuityRow &a, const AnnuityRow &b) {
        if (a.DebutEx != b.DebutEx)
            return a.DebutEx < b.DebutEx;
        return a.Id_Annuite < b.Id_Annuite;
    });
}

// Returns zero when the asset was acquired on or after firstNotClosed. Returns stored when no
// first row is given, or when that row does not end before firstNotClosed with a part. Otherwise
// returns base less the opening book value, floored at zero: base 10000 and opening 6000 give
// 4000, while opening 12000 gives 0.
Currency carriedClosedDepreciation(TDotType type, DateTime acquired, DateTime firstNotClosed, Currency stored,
                                   Currency base, const AnnuityRow *first)
{
    acquired = acquired.datePart();
    if (!(acquired < firstNotClosed))
        return Currency();
    if (!first || !first->carriesPartBefore(type, firstNotClosed))
        return stored;
    // The closed years are in the plan: they hold what was depreciated since
    // its first annuity, behind which stands what the asset was brought in with.
    const std::optional<Currency> &opening = first->plan(type).VNCDebut;
    // Acquired on or after the first annuity's start date, or no opening value recorded: nothing
    // stands behind that annuity.
    if (!(acquired < first->DebutEx.datePart()) || !opening)
        return Currency();
    const Currency behind = base - *opening;
    return behind < Currency() ? Currency() : behind;
}

} // namespace rz
