#pragma once

#include "assets/engine/AnnuityRow.h"
#include "assets/engine/AppConsts.h"
#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"

#include <memory>
#include <vector>

class TDotsObject;

/// One annuity of a depreciation plan: a period with its durations, the net
/// book value at its start, the amounts dated within it, and the annuity's
/// four parts (computed, and as entered when the amount is forced), with the
/// cumulations of the earlier annuities carried forward.
class TDotObject
{
public:
    /// \a owner owns the annuity (it is always created by its list).
    explicit TDotObject(TDotsObject *owner) : FDotsObject(owner) {}
    TDotObject(const TDotObject &) = delete;
    TDotObject &operator=(const TDotObject &) = delete;

    TDotsObject *DotsObject() const { return FDotsObject; }

    rz::DateTime debutPer() const { return FdebutPer; }
    void SetdebutPer(rz::DateTime v) { FdebutPer = v; }
    rz::DateTime finPer() const { return FfinPer; }
    void SetfinPer(rz::DateTime v) { FfinPer = v; }

    /// Months of the period that count (4 decimals). Writing it recomputes
    /// the cumulated months and the rounding tolerance.
    double Duree() const { return FDuree; }
    void SetDuree(double v);
    double DureeCumul() const { return FDureeCumul; }

    rz::Currency VNC() const { return FVNC; }
    void SetVNC(rz::Currency v) { FVNC = v; }
    rz::Currency VR() const { return FVR; }
    void SetVR(rz::Currency v) { FVR = v; }
    rz::Currency Reeval() const { return FReeval; }
    void SetReeval(rz::Currency v) { FReeval = v; }
    rz::Currency Provision() const { return FProvision; }
    void SetProvision(rz::Currency v) { FProvision = v; }
    rz::Currency EditDot() const { return FEditDot; }
    void SetEditDot(rz::Currency v) { FEditDot = v; }

    rz::Currency DotVO() const { return FDotVO; }
    void SetDotVO(rz::Currency v) { FDotVO = v; }
    rz::Currency DotVR() const { return FDotVR; }
    void SetDotVR(rz::Currency v) { FDotVR = v; }
    rz::Currency DotReval() const { return FDotReval; }
    void SetDotReval(rz::Currency v) { FDotReval = v; }
    rz::Currency DotProv() const { return FDotProv; }
    void SetDotProv(rz::Currency v) { FDotProv = v; }

    rz::Currency DotVOSM() const { return FDotVOSM; }
    void SetDotVOSM(rz::Currency v) { FDotVOSM = v; }
    rz::Currency DotVRSM() const { return FDotVRSM; }
    void SetDotVRSM(rz::Currency v) { FDotVRSM = v; }
    rz::Currency DotRevalSM() const { return FDotRevalSM; }
    void SetDotRevalSM(rz::Currency v) { FDotRevalSM = v; }
    rz::Currency DotProvSM() const { return FDotProvSM; }
    void SetDotProvSM(rz::Currency v) { FDotProvSM = v; }

    rz::Currency ReevalAnt() const { return FReevalAnt; }
    rz::Currency ProvisionAnt() const { return FProvisionAnt; }
    rz::Currency DotVOAnt() const { return FDotVOAnt; }
    rz::Currency DotVRAnt() const { return FDotVRAnt; }
    rz::Currency DotRevalAnt() const { return FDotRevalAnt; }
    rz::Currency DotProvAnt() const { return FDotProvAnt; }

    bool Forced() const { return FbForced; }
    void SetForced(bool v) { FbForced = v; }
    bool AnClos() const { return FbAnClos; }
    void SetAnClos(bool v) { FbAnClos = v; }
    int IDAn() const { return FiIDAn; }
    void SetIDAn(int v) { FiIDAn = v; }
    int IDEx() const { return FiIDEx; }
    void SetIDEx(int v) { FiIDEx = v; }
    bool Computed() const { return FbComputed; }
    void SetComputed(bool v) { FbComputed = v; }
    /// Rounding tolerance: 0.005 per year of cumulated life.
    rz::Currency AcceptedGap() const { return FdAcceptedGap; }

    /// The parts in force: the forced ones for a forced annuity.
    rz::Currency PartVO() const { return FbForced ? FDotVOSM : FDotVO; }
    rz::Currency PartVR() const { return FbForced ? FDotVRSM : FDotVR; }
    rz::Currency PartReval() const { return FbForced ? FDotRevalSM : FDotReval; }
    rz::Currency PartProv() const { return FbForced ? FDotProvSM : FDotProv; }

    /// DotVO - DotVR + DotReval - DotProv (the forced parts when forced).
    rz::Currency Dot() const { return PartVO() - PartVR() + PartReval() - PartProv(); }
    /// Net book value at the end of the period.
    rz::Currency VNF() const { return FVNC - Dot() + FReeval - FProvision; }

    /// What remains to depreciate of each part at the start of the period.
    rz::Currency GetVNCVO() const;
    rz::Currency GetVNCVR() const { return FVR - FDotVRAnt; }
    rz::Currency GetVNCReval() const { return FReevalAnt - FDotRevalAnt; }
    rz::Currency GetVNCProv() const { return FProvisionAnt - FDotProvAnt; }

    void LoadFromRecord(const rz::AnnuityRow &row, TDotType type);
    /// Writes this plan type's columns (and the period's) into \a row.
    void SaveToRecord(rz::AnnuityRow &row, TDotType type) const;

    /// Cumulated months from the previous annuity, and the tolerance from them.
    void UpdateDureeCumul();
    /// Carries the cumulations and the net book value over from the previous annuity.
    void InitCumulsFromPrevious();
    /// Brings each depreciated part back to what remains of it, within the
    /// tolerance; a part whose earlier annuities already took more than its
    /// base gets nothing.
    void TruncDotObjectToVNC();
    /// \a remaining, or 0 when it lies on the other side of zero from \a base
    /// (the earlier annuities took more than the base).
    static rz::Currency RemainingOf(rz::Currency remaining, rz::Currency base);
    /// Puts the difference between the entered amount and its forced parts on the first non-zero part.
    void ApplyRoundedSpaceOnSMDot();

private:
    TDotsObject *FDotsObject; // the owning list
    rz::DateTime FdebutPer;
    rz::DateTime FfinPer;
    double FDuree = 0;
    double FDureeCumul = 0;
    rz::Currency FVNC;
    rz::Currency FVR;
    rz::Currency FReeval;
    rz::Currency FProvision;
    rz::Currency FEditDot;
    rz::Currency FDotVO;
    rz::Currency FDotVR;
    rz::Currency FDotReval;
    rz::Currency FDotProv;
    rz::Currency FDotVOSM;
    rz::Currency FDotVRSM;
    rz::Currency FDotRevalSM;
    rz::Currency FDotProvSM;
    rz::Currency FReevalAnt;
    rz::Currency FProvisionAnt;
    rz::Currency FDotVOAnt;
    rz::Currency FDotVRAnt;
    rz::Currency FDotRevalAnt;
    rz::Currency FDotProvAnt;
    bool FbForced = false;
    bool FbAnClos = false;
    int FiIDAn = 0;
    int FiIDEx = 0;
    bool FbComputed = false;
    rz::Currency FdAcceptedGap;
};

namespace rz {

/// Sums over a set of annuities: amounts dated within them, their parts and their months.
struct PlanCumulations
{
    Currency Reeval, Prov, DotVO, DotVR, DotReval, DotProv;
    double Duree = 0;

    Currency Dot() const { return DotVO - DotVR + DotReval - DotProv; }
};

/// What the closed years depreciated outside the plan's annuities: an asset
/// carried into the folder with its closed years' depreciation and no
/// annuity in those years. The plan continues from it: its first annuity
/// has these months and this depreciation of the base value behind it.
struct PlanOpening
{
    Currency DotVO;
    double Duree = 0; ///< months

    bool isEmpty() const { return DotVO.isZero() && Duree == 0; }
};

} // namespace rz

/// The depreciation plan of one asset for one plan type: an owning, ordered
/// list of annuities with a current index, the plan's parameters and the
/// cumulations that formulas, rebuilds and reports read.
class TDotsObject
{
public:
    TDotsObject();
    ~TDotsObject();
    TDotsObject(const TDotsObject &) = delete;
    TDotsObject &operator=(const TDotsObject &) = delete;

    /// Frees every annuity and resets the plan.
    void Clear();

    int Count() const { return static_cast<int>(m_items.size()); }
    int CurDotIndex() const { return FCurDotIndex; }
    void SetCurDotIndex(int v) { FCurDotIndex = v; }
    void First() { FCurDotIndex = 0; }
    void Last() { FCurDotIndex = Count() - 1; }
    void Next();
    void Previous();
    /// The annuity at \a index, nullptr outside the list.
    TDotObject *getDotObject(int index) const;
    TDotObject *CurDot() const { return getDotObject(FCurDotIndex); }
    int IndexOf(const TDotObject *dot) const;
    /// The annuity before \a dot, nullptr for the first one.
    TDotObject *PreviousOf(const TDotObject *dot) const;

    /// Makes current the first annuity whose period holds \a aDate (true);
    /// false with the first annuity starting after it current, or with no
    /// current annuity (index = Count) at the end of the list.
    bool LocateDot(rz::DateTime aDate);

    /// Appends an annuity, makes it current and carries the cumulations over.
    TDotObject *AddDotObject();
    /// Appends an annuity, makes it current and loads it from \a row.
    TDotObject *AddDotObject(const rz::AnnuityRow &row, TDotType type);
    /// Inserts an annuity at the current index (it becomes current).
    TDotObject *InsertDotObject();
    /// Removes and frees the annuity; its row id is noted for clearing.
    void DeleteDotObject(int index);
    void DeleteDotObject(TDotObject *dot);
    int DeletedAnCount() const { return static_cast<int>(FDeletedAn.size()); }
    int getDeletedAn(int index) const { return FDeletedAn.at(static_cast<std::size_t>(index)); }

    void LoadFromDataSet(const rz::AnnuityRows &rows, TExeStates exeStates, TDotType type);
    void UpdateDataSet(rz::AnnuityRows &rows, TDotType type, bool bAll);

    /// Keeps the closed and not-closed sums (closed months in DVClos); the
    /// closed sums hold the opening.
    void StoreCums();
    /// Depreciation of all the annuities, and of the closed ones, the opening included.
    rz::Currency CumsDot() const;
    rz::Currency CumsClosedDot() const;
    /// Sums the parts of the annuities lying wholly within [CalcSince, CalcUntil].
    void StorePartialCums();

    rz::Currency getVNCVODEBNC() const { return FdVO - m_storedClosed.DotVO; }
    rz::Currency getVNCVRDEBNC() const;
    rz::Currency getVNCREVALDEBNC() const { return m_storedClosed.Reeval - m_storedClosed.DotReval; }
    rz::Currency getVNCPROVDEBNC() const { return m_storedClosed.Prov - m_storedClosed.DotProv; }

    /// Months from \a aDateBeg (or from \a aDateRef when prorated and later)
    /// to \a aDateEnd over a year of \a iNbj days, to 4 decimals.
    static double CalcDurCur(rz::DateTime aDateBeg, rz::DateTime aDateRef, rz::DateTime aDateEnd, int iNbj,
                             bool bProratis);

    rz::DateTime CalcSince() const { return FdCalcSince; }
    void SetCalcSince(rz::DateTime v) { FdCalcSince = v; }
    rz::DateTime CalcUntil() const { return FdCalcUntil; }
    void SetCalcUntil(rz::DateTime v) { FdCalcUntil = v; }
    rz::DateTime DateRef() const { return FdDateRef; }
    void SetDateRef(rz::DateTime v) { FdDateRef = v; }
    int NBJ() const { return FiNBJ; }
    void SetNBJ(int v) { FiNBJ = v; }
    int IDPlafond() const { return FiIDPlafond; }
    void SetIDPlafond(int v) { FiIDPlafond = v; }
    double Longevity() const { return FdLongevity; }
    void SetLongevity(double v) { FdLongevity = v; }
    double DVClos() const { return FdDVClos; }
    rz::Currency VO() const { return FdVO; }
    void SetVO(rz::Currency v) { FdVO = v; }
    bool Cede() const { return FbCede; }
    void SetCede(bool v) { FbCede = v; }
    rz::DateTime DateCession() const { return FdDateCession; }
    void SetDateCession(rz::DateTime v) { FdDateCession = v; }
    rz::DateTime DateFirstEx() const { return FdDateFirstEx; }
    void SetDateFirstEx(rz::DateTime v) { FdDateFirstEx = v; }
    bool Retrospective() const { return FbRetrospective; }
    void SetRetrospective(bool v) { FbRetrospective = v; }
    bool Proratis() const { return FbProratis; }
    void SetProratis(bool v) { FbProratis = v; }
    /// What the closed years depreciated outside the annuities (see
    /// rz::PlanOpening); set before the annuities are loaded, it counts in
    /// the cumulations of the first annuity and in the closed sums.
    const rz::PlanOpening &Opening() const { return m_opening; }
    void SetOpening(const rz::PlanOpening &opening) { m_opening = opening; }
    /// Net book value at the start of the first annuity: VO less the opening.
    rz::Currency OpeningVNC() const { return FdVO - m_opening.DotVO; }
    /// The last loaded annuity carrying a non-zero part (not owned; nullptr when none).
    TDotObject *LastDot() const { return FdoLastDot; }

    bool DOTVOAmortie() const { return FbDOTVOAmortie; }
    void SetDOTVOAmortie(bool v) { FbDOTVOAmortie = v; }
    bool DOTVRAmortie() const { return FbDOTVRAmortie; }
    void SetDOTVRAmortie(bool v) { FbDOTVRAmortie = v; }
    bool DOTREVALAmortie() const { return FbDOTREVALAmortie; }
    void SetDOTREVALAmortie(bool v) { FbDOTREVALAmortie = v; }
    bool DOTPROVAmortie() const { return FbDOTPROVAmortie; }
    void SetDOTPROVAmortie(bool v) { FbDOTPROVAmortie = v; }

    rz::Currency StoredPartialCumDotVO() const { return m_storedPartial.DotVO; }
    rz::Currency StoredPartialCumDotVR() const { return m_storedPartial.DotVR; }
    rz::Currency StoredPartialCumDotReval() const { return m_storedPartial.DotReval; }
    rz::Currency StoredPartialCumDotProv() const { return m_storedPartial.DotProv; }
    rz::Currency StoredClosedCumReval() const { return m_storedClosed.Reeval; }
    rz::Currency StoredClosedCumProv() const { return m_storedClosed.Prov; }
    rz::Currency StoredClosedCumDotVO() const { return m_storedClosed.DotVO; }
    rz::Currency StoredClosedCumDotVR() const { return m_storedClosed.DotVR; }
    rz::Currency StoredClosedCumDotReval() const { return m_storedClosed.DotReval; }
    rz::Currency StoredClosedCumDotProv() const { return m_storedClosed.DotProv; }
    rz::Currency StoredNotClosedCumReval() const { return m_storedNotClosed.Reeval; }
    rz::Currency StoredNotClosedCumProv() const { return m_storedNotClosed.Prov; }
    rz::Currency StoredNotClosedCumDotVO() const { return m_storedNotClosed.DotVO; }
    rz::Currency StoredNotClosedCumDotVR() const { return m_storedNotClosed.DotVR; }
    rz::Currency StoredNotClosedCumDotReval() const { return m_storedNotClosed.DotReval; }
    rz::Currency StoredNotClosedCumDotProv() const { return m_storedNotClosed.DotProv; }
    rz::Currency StoredPartialCumsDot() const { return m_storedPartial.Dot(); }
    rz::Currency StoredClosedCumsDot() const { return m_storedClosed.Dot(); }
    rz::Currency StoredNotClosedCumsDot() const { return m_storedNotClosed.Dot(); }

private:
    enum class Selection { All, Closed, NotClosed };
    rz::PlanCumulations cums(Selection selection) const;
    void Reset();
    TDotObject *insertAt(int index);

    std::vector<std::unique_ptr<TDotObject>> m_items;
    int FCurDotIndex = -1;
    rz::DateTime FdCalcSince;
    rz::DateTime FdCalcUntil;
    rz::DateTime FdDateRef;
    int FiNBJ = 360;
    int FiIDPlafond = 0;
    double FdLongevity = 0;
    double FdDVClos = 0;
    rz::Currency FdVO;
    bool FbCede = false;
    rz::DateTime FdDateCession;
    rz::DateTime FdDateFirstEx;
    rz::PlanCumulations m_storedPartial;
    rz::PlanCumulations m_storedClosed;
    rz::PlanCumulations m_storedNotClosed;
    rz::PlanOpening m_opening;
    bool FbRetrospective = false;
    bool FbProratis = false;
    std::vector<int> FDeletedAn;
    TDotObject *FdoLastDot = nullptr; // not owned: one of m_items
    bool FbDOTVOAmortie = false;
    bool FbDOTVRAmortie = false;
    bool FbDOTREVALAmortie = false;
    bool FbDOTPROVAmortie = false;
};
