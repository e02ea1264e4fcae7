/*
 * TDotsObject holds one plan's annuities (accounting or tax) as an ordered list of owned
 * TDotObject, with a current index that navigation and insertion use. Each TDotObject takes its
 * running totals from its predecessor, found through its owner: cumulated months, earlier
 * revaluations, provisions and depreciation parts. Annuities must therefore be added in period
 * order, and a change to one leaves the later ones stale until they are recomputed.
 * LoadFromDataSet builds the objects from AnnuityRows. UpdateDataSet writes them back: it posts
 * existing rows by Id_Annuite, inserts new ones and clears the plan columns of deleted ones.
 */
#include "assets/engine/DotsObject.h"

#include "framework/ZEPHUtils.h"

#include <algorithm>

namespace {

// Zero amounts are saved as null columns.
std::optional<rz::Currency> nullIfZero(rz::Currency v)
{
    if (v.isZero())
        return std::nullopt;
    return v;
}

rz::Currency valueOf(const std::optional<rz::Currency> &v)
{
    return v.value_or(rz::Currency());
}

// Months are kept to four decimals everywhere, so that sums and comparisons with the life are
// exact at that precision.
double roundMonths(long double months)
{
    return static_cast<double>(fnArrondi(months, 4));
}

} // namespace

// ---------------------------------------------------------------------------
// TDotObject

void TDotObject::SetDuree(double v)
{
    // Only this annuity's cumulated months are refreshed; later annuities keep theirs until they
    // are updated themselves.
    FDuree = v;
    UpdateDureeCumul();
}

rz::Currency TDotObject::GetVNCVO() const
{
    return FDotsObject->VO() - FDotVOAnt;
}

void TDotObject::UpdateDureeCumul()
{
    // FDureeCumul is the previous annuity's cumul (or, for the first, the opening months) plus
    // FDuree, rounded: 11.5 + 12 gives 23.5. Only a first annuity with zero opening months keeps
    // FDuree unrounded. The accepted gap grows with the cumul: 24 months gives 24 / 12 x 0.005 =
    // 0.01.
    const TDotObject *previous = FDotsObject->PreviousOf(this);
    const double before = previous ? previous->FDureeCumul : FDotsObject->Opening().Duree;
    // Kept to four decimals so that the comparisons with the life stay exact.
    FDureeCumul = previous || before != 0 ? roundMonths(static_cast<long double>(before) + FDuree) : FDuree;
    FdAcceptedGap = rz::Currency::fromLongDouble(static_cast<long double>(FDureeCumul) / 12 * 0.005L);
}

void TDotObject::InitCumulsFromPrevious()
{
    // The first annuity starts from zero, except for the VO depreciation, which starts from the
    // opening value. Every other one adds its predecessor's own amounts to the predecessor's
    // earlier totals. FVNC becomes the predecessor's final value, replacing any value already
    // loaded.
    const TDotObject *p = FDotsObject->PreviousOf(this);
    if (!p) {
        FReevalAnt = FProvisionAnt = FDotVRAnt = FDotRevalAnt = FDotProvAnt = rz::Currency();
        FDotVOAnt = FDotsObject->Opening().DotVO;
        return;
    }
    FReevalAnt = p->FReevalAnt + p->FReeval;
    FProvisionAnt = p->FProvisionAnt + p->FProvision;
    FDotVOAnt = p->FDotVOAnt + p->PartVO();
    FDotVRAnt = p->FDotVRAnt + p->PartVR();
    FDotRevalAnt = p->FDotRevalAnt + p->PartReval();
    FDotProvAnt = p->FDotProvAnt + p->PartProv();
    FVNC = p->VNF();
}

// The crossing test follows the sign of the base. With a base of 1000, a remaining -50 gives 0;
// with a base of -1000, a remaining 50 gives 0.
rz::Currency TDotObject::RemainingOf(rz::Currency remaining, rz::Currency base)
{
    // Earlier annuities (forced ones) took more than the base: nothing is left,
    // and depreciating the excess back would put a negative annuity in the plan.
    const bool crossed = base < rz::Currency() ? remaining > rz::Currency() : remaining < rz::Currency();
    return crossed ? rz::Currency() : remaining;
}

void TDotObject::TruncDotObjectToVNC()
{
    // A part is cut to what remains when it reaches within the gap of it. With 100 remaining and a
    // gap of 0.01, a part of 120 becomes 100, while 99.99 stays. Each part is handled only when
    // the owner says that part is depreciated.
    const rz::Currency g = FdAcceptedGap;
    const auto trunc = [g](rz::Currency &part, rz::Currency remaining, rz::Currency base) {
        remaining = RemainingOf(remaining, base);
        const rz::Currency absRemaining = remaining < rz::Currency() ? -remaining : remaining;
        const rz::Currency absPart = part < rz::Currency() ? -part : part;
        if (absRemaining - g < absPart)
            part = remaining;
    };
    if (FDotsObject->DOTVOAmortie())
        trunc(FDotVO, GetVNCVO(), FDotsObject->VO());
    if (FDotsObject->DOTVRAmortie())
        trunc(FDotVR, GetVNCVR(), FVR);
    if (FDotsObject->DOTREVALAmortie())
        trunc(FDotReval, GetVNCReval() + FReeval, FReevalAnt + FReeval);
    if (FDotsObject->DOTPROVAmortie())
        trunc(FDotProv, GetVNCProv() + FProvision, FProvisionAnt + FProvision);
}

void TDotObject::ApplyRoundedSpaceOnSMDot()
{
    // VO and revaluation parts count positive, VR and provision parts negative. The difference
    // from the edited annuity goes to the first non-zero part, with that part's sign, or to VO
    // when all parts are zero. With an edited 100, VO 60 and revaluation 39.99, VO becomes 60.01.
    const rz::Currency s = FDotVOSM - FDotVRSM + FDotRevalSM - FDotProvSM;
    if (s == FEditDot)
        return;
    const rz::Currency d = FEditDot - s;
    if (!FDotVOSM.isZero())
        FDotVOSM += d;
    else if (!FDotVRSM.isZero())
        FDotVRSM -= d;
    else if (!FDotRevalSM.isZero())
        FDotRevalSM += d;
    else if (!FDotProvSM.isZero())
        FDotProvSM -= d;
    else
        FDotVOSM += d;
}

void TDotObject::LoadFromRecord(const rz::AnnuityRow &row, TDotType type)
{
    FiIDAn = row.Id_Annuite;
    FdebutPer = row.DebutEx.datePart();
    FfinPer = row.FinEx.datePart();
    // A missing exercise is held as 0, and SaveToRecord writes any value below 1 back as null. A
    // row without AnClos counts as closed.
    FiIDEx = row.Id_Exercice.value_or(0);
    FbAnClos = row.AnClos.value_or(true);

    const rz::AnnuityPlanColumns &c = row.plan(type);
    FbForced = c.Forced;
    SetDuree(c.Duree.value_or(0));
    FVNC = valueOf(c.VNCDebut);
    FVR = valueOf(c.ValRes);
    FReeval = valueOf(c.Reeval);
    FProvision = valueOf(c.Prov);
    FEditDot = valueOf(c.Dotation);
    // A forced annuity keeps its parts in the SM fields; a computed one keeps them in the plain
    // parts.
    if (FbForced) {
        FDotVOSM = valueOf(c.DotAcquisition);
        FDotVRSM = valueOf(c.DotValResid);
        FDotRevalSM = valueOf(c.DotReeval);
        FDotProvSM = valueOf(c.DotProv);
    } else {
        FDotVO = valueOf(c.DotAcquisition);
        FDotVR = valueOf(c.DotValResid);
        FDotReval = valueOf(c.DotReeval);
        FDotProv = valueOf(c.DotProv);
    }
    // Relies on the predecessor already being in the list: AddDotObject inserts the object at the
    // end before loading it.
    InitCumulsFromPrevious();
}

void TDotObject::SaveToRecord(rz::AnnuityRow &row, TDotType type) const
{
    // Id_Annuite and AnClos are left to the caller and the dataset; only periods, exercise and
    // plan columns are written.
    row.DebutEx = FdebutPer;
    row.FinEx = FfinPer;
    row.Id_Exercice = FiIDEx < 1 ? std::nullopt : std::optional<int>(FiIDEx);

    rz::AnnuityPlanColumns &c = row.plan(type);
    c.Forced = FbForced;
    c.Duree = FDuree;
    c.CumulDuree = FDureeCumul;
    c.VNCDebut = FVNC;
    c.VNCFin = VNF();
    c.ValRes = nullIfZero(FVR);
    c.Reeval = nullIfZero(FReeval);
    c.Prov = nullIfZero(FProvision);
    c.DotAcquisition = nullIfZero(PartVO());
    c.DotValResid = nullIfZero(PartVR());
    c.DotReeval = nullIfZero(PartReval());
    c.DotProv = nullIfZero(PartProv());
    c.Dotation = nullIfZero(Dot());
}

// ---------------------------------------------------------------------------
// TDotsObject

TDotsObject::TDotsObject()
{
    Reset();
}

TDotsObject::~TDotsObject() = default;

void TDotsObject::Reset()
{
    FCurDotIndex = -1;
    FdCalcSince = FdCalcUntil = FdDateRef = rz::DateTime();
    FdVO = rz::Currency();
    FdLongevity = FdDVClos = 0;
    FdDateCession = FdDateFirstEx = rz::DateTime();
    // A 360-day year is the default day count.
    FiNBJ = 360;
    FiIDPlafond = 0;
    FbCede = FbRetrospective = false;
    m_storedClosed = rz::PlanCumulations();
    m_storedNotClosed = rz::PlanCumulations();
    m_opening = rz::PlanOpening();
    FdoLastDot = nullptr;
    FbDOTVOAmortie = FbDOTVRAmortie = FbDOTREVALAmortie = FbDOTPROVAmortie = false;
    FDeletedAn.clear();
}

void TDotsObject::Clear()
{
    m_items.clear();
    Reset();
}

void TDotsObject::Next()
{
    // The index can move one past either end, to Count() or -1, where no annuity is current.
    if (FCurDotIndex < Count())
        ++FCurDotIndex;
}

void TDotsObject::Previous()
{
    if (FCurDotIndex >= 0)
        --FCurDotIndex;
}

TDotObject *TDotsObject::getDotObject(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_items[static_cast<std::size_t>(index)].get();
}

int TDotsObject::IndexOf(const TDotObject *dot) const
{
    // The annuity asked about is nearly always the current one.
    if (const TDotObject *cur = CurDot(); cur && cur == dot)
        return FCurDotIndex;
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == dot)
            return static_cast<int>(i);
    return -1;
}

TDotObject *TDotsObject::PreviousOf(const TDotObject *dot) const
{
    const int index = IndexOf(dot);
    return index > 0 ? getDotObject(index - 1) : nullptr;
}

bool TDotsObject::LocateDot(rz::DateTime aDate)
{
    // Periods must be sorted. The search stops on the annuity whose period holds the date (true),
    // or on the first one starting after it (false), or at Count() when the date is beyond them
    // all.
    for (FCurDotIndex = 0; FCurDotIndex < Count(); ++FCurDotIndex) {
        const TDotObject *dot = m_items[static_cast<std::size_t>(FCurDotIndex)].get();
        if (dot->debutPer() > aDate)
            return false;
        if (aDate <= dot->finPer())
            return true;
    }
    return false;
}

TDotObject *TDotsObject::insertAt(int index)
{
    // The index is clamped, so a current index of -1 inserts at the front. The new annuity becomes
    // the current one.
    index = std::clamp(index, 0, Count());
    auto it = m_items.insert(m_items.begin() + index, std::make_unique<TDotObject>(this));
    FCurDotIndex = index;
    return it->get();
}

TDotObject *TDotsObject::AddDotObject()
{
    TDotObject *dot = insertAt(Count());
    dot->InitCumulsFromPrevious();
    dot->UpdateDureeCumul();
    return dot;
}

TDotObject *TDotsObject::AddDotObject(const rz::AnnuityRow &row, TDotType type)
{
    TDotObject *dot = insertAt(Count());
    dot->LoadFromRecord(row, type);
    return dot;
}

TDotObject *TDotsObject::InsertDotObject()
{
    TDotObject *dot = insertAt(FCurDotIndex);
    dot->InitCumulsFromPrevious();
    dot->UpdateDureeCumul();
    return dot;
}

void TDotsObject::DeleteDotObject(int index)
{
    TDotObject *dot = getDotObject(index);
    if (!dot)
        return;
    // Only saved annuities (positive IDs) are recorded, each once, so UpdateDataSet can clear
    // their plan columns later.
    if (dot->IDAn() > 0 && std::find(FDeletedAn.begin(), FDeletedAn.end(), dot->IDAn()) == FDeletedAn.end())
        FDeletedAn.push_back(dot->IDAn());
    if (dot == FdoLastDot)
        FdoLastDot = nullptr;
    m_items.erase(m_items.begin() + index);
    // The current annuity stays the same one; deleting it makes the next one current.
    if (index < FCurDotIndex)
        --FCurDotIndex;
}

void TDotsObject::DeleteDotObject(TDotObject *dot)
{
    const int index = IndexOf(dot);
    if (index >= 0)
        DeleteDotObject(index);
}

void TDotsObject::LoadFromDataSet(const rz::AnnuityRows &rows, TExeStates exeStates, TDotType type)
{
    FdDateFirstEx = rz::DateTime();
    const int count = rows.rowCount();
    // Four spare slots leave room for a few annuities added after loading without reallocating.
    m_items.reserve(m_items.size() + static_cast<std::size_t>(count) + 4);
    for (int i = 0; i < count; ++i) {
        const rz::AnnuityRow row = rows.row(i);
        const bool hasPart = row.plan(type).hasPart();
        // The first row with a part in this plan fixes the first exercise date, even when that row
        // itself is not loaded. FdVO is read from the accounting column whichever plan is loaded.
        if (FdDateFirstEx.isNull() && hasPart) {
            FdDateFirstEx = row.DebutEx;
            FdVO = valueOf(row.plan(dtComptable).VNCDebut); // the accounting column for either plan
        }
        // Rows without AnClos always load; the others load only when their state, closed or not
        // closed, is asked for.
        const bool load = !row.AnClos.has_value() || (*row.AnClos && exeStates.testFlag(esClosed)) ||
                          (!*row.AnClos && exeStates.testFlag(esNotClosed));
        if (!load)
            continue;
        TDotObject *dot = AddDotObject(row, type);
        // FdoLastDot ends on the last loaded annuity that has a part in this plan.
        if (hasPart)
            FdoLastDot = dot;
    }
}

void TDotsObject::UpdateDataSet(rz::AnnuityRows &rows, TDotType type, bool bAll)
{
    for (const auto &item : m_items) {
        TDotObject *dot = item.get();
        // Unless bAll is set, annuities not flagged as computed are skipped and their rows left as
        // they are.
        if (!bAll && !dot->Computed())
            continue;
        // An unsaved annuity, or one whose row is gone, is inserted. It then takes the new ID, so
        // a later update posts to that row instead of inserting again.
        const int index = dot->IDAn() > 0 ? rows.locate(dot->IDAn()) : -1;
        if (index >= 0) {
            rz::AnnuityRow row = rows.row(index);
            dot->SaveToRecord(row, type);
            rows.post(index, row);
        } else {
            rz::AnnuityRow row;
            dot->SaveToRecord(row, type);
            dot->SetIDAn(rows.insert(row));
        }
    }
    // A deleted annuity's row stays; only this plan's columns are cleared. ValRes, Reeval and Prov
    // are kept, and the deleted list is emptied afterwards.
    for (const int id : FDeletedAn) {
        const int index = rows.locate(id);
        if (index < 0)
            continue;
        rz::AnnuityRow row = rows.row(index);
        rz::AnnuityPlanColumns &c = row.plan(type);
        c.Forced = false;
        c.CumulDuree.reset();
        c.Duree.reset();
        c.VNCDebut.reset();
        c.VNCFin.reset();
        c.DotAcquisition.reset();
        c.DotValResid.reset();
        c.DotReeval.reset();
        c.DotProv.reset();
        c.Dotation.reset();
        rows.post(index, row);
    }
    FDeletedAn.clear();
}

rz::PlanCumulations TDotsObject::cums(Selection selection) const
{
    // Months are summed at full precision and rounded once at the end, so rounding errors do not
    // pile up across annuities.
    rz::PlanCumulations sums;
    long double months = 0;
    for (const auto &item : m_items) {
        const TDotObject &dot = *item;
        if ((selection == Selection::Closed && !dot.AnClos()) || (selection == Selection::NotClosed && dot.AnClos()))
            continue;
        sums.Reeval += dot.Reeval();
        sums.Prov += dot.Provision();
        sums.DotVO += dot.PartVO();
        sums.DotVR += dot.PartVR();
        sums.DotReval += dot.PartReval();
        sums.DotProv += dot.PartProv();
        months += dot.Duree();
    }
    sums.Duree = roundMonths(months);
    return sums;
}

void TDotsObject::StoreCums()
{
    // The closed totals include the opening depreciation and months, and the closed duration is
    // also kept in FdDVClos.
    m_storedClosed = cums(Selection::Closed);
    m_storedClosed.DotVO += m_opening.DotVO;
    m_storedClosed.Duree = roundMonths(static_cast<long double>(m_storedClosed.Duree) + m_opening.Duree);
    FdDVClos = m_storedClosed.Duree;
    m_storedNotClosed = cums(Selection::NotClosed);
}

rz::Currency TDotsObject::CumsDot() const
{
    // The opening depreciation is counted with the annuities' parts, as in the stored closed
    // totals.
    return cums(Selection::All).Dot() + m_opening.DotVO;
}

rz::Currency TDotsObject::CumsClosedDot() const
{
    return cums(Selection::Closed).Dot() + m_opening.DotVO;
}

void TDotsObject::StorePartialCums()
{
    m_storedPartial = rz::PlanCumulations();
    for (const auto &item : m_items) {
        const TDotObject &dot = *item;
        // Only annuities lying wholly within the calculation window count; one that straddles
        // either bound is left out.
        if (dot.debutPer() < FdCalcSince || dot.finPer() > FdCalcUntil)
            continue;
        m_storedPartial.DotVO += dot.PartVO();
        m_storedPartial.DotVR += dot.PartVR();
        m_storedPartial.DotReval += dot.PartReval();
        m_storedPartial.DotProv += dot.PartProv();
    }
}

rz::Currency TDotsObject::getVNCVRDEBNC() const
{
    // With no current annuity the VR counts as 0, so the result is minus the closed VR
    // depreciation.
    const TDotObject *cur = CurDot();
    return (cur ? cur->VR() : rz::Currency()) - m_storedClosed.DotVR;
}

double TDotsObject::CalcDurCur(rz::DateTime aDateBeg, rz::DateTime aDateRef, rz::DateTime aDateEnd, int iNbj,
                               bool bProratis)
{
    // With prorating, the duration runs from the later of the start date and the reference date.
    if (bProratis && aDateBeg <= aDateRef)
        aDateBeg = aDateRef;
    return roundMonths(fnMonthSpan(false, aDateBeg, aDateEnd, iNbj));
}
