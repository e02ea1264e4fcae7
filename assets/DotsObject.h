#pragma once

#include "assets/AnnuityRow.h"
#include "assets/AppConsts.h"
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
    void setdebutPer(rz::DateTime v) { FdebutPer = v; }
    rz::DateTime finPer() const { return FfinPer; }
    void setfinPer(rz::DateTime v) { FfinPer = v; }

    /// Months of the period that count (4 decimals). Writing it recomputes
    /// the cumulated months and the rounding tolerance.
    double Duree() const { return FDuree; }
    void setDuree(double v);
    double DureeCumul() const { return FDureeCumul; }

    rz::Currency VNC() const { return FVNC; }
    void setVNC(rz::Currency v) { FVNC = v; }
    rz::Currency VR() const { return FVR; }
    void setVR(rz::Currency v) { FVR = v; }
    rz::Currency Reeval() const { return FReeval; }
    void setReeval(rz::Currency v) { FReeval = v; }
    rz::Currency Provision() const { return FProvision; }
    void setProvision(rz::Currency v) { FProvision = v; }
    rz::Currency EditDot() const { return FEditDot; }
    void setEditDot(rz::Currency v) { FEditDot = v; }

    rz::Currency DotVO() const { return FDotVO; }
    void setDotVO(rz::Currency v) { FDotVO = v; }
    rz::Currency DotVR() const { return FDotVR; }
    void setDotVR(rz::Currency v) { FDotVR = v; }
    rz::Currency DotReval() const { return FDotReval; }
    void setDotReval(rz::Currency v) { FDotReval = v; }
    rz::Currency DotProv() const { return FDotProv; }
    void setDotProv(rz::Currency v) { FDotProv = v; }

    rz::Currency DotVOSM() const { return FDotVOSM; }
    void setDotVOSM(rz::Currency v) { FDotVOSM = v; }
    rz::Currency DotVRSM() const { return FDotVRSM; }
    void setDotVRSM(rz::Currency v) { FDotVRSM = v; }
    rz::Currency DotRevalSM() const { return FDotRevalSM; }
    void setDotRevalSM(rz::Currency v) { FDotRevalSM = v; }
    rz::Currency DotProvSM() const { return FDotProvSM; }
    void setDotProvSM(rz::Currency v) { FDotProvSM = v; }

    rz::Currency ReevalAnt() const { return FReevalAnt; }
    rz::Currency ProvisionAnt() const { return FProvisionAnt; }
    rz::Currency DotVOAnt() const { return FDotVOAnt; }
    rz::Currency DotVRAnt() const { return FDotVRAnt; }
    rz::Currency DotRevalAnt() const { return FDotRevalAnt; }
    rz::Currency DotProvAnt() const { return FDotProvAnt; }

    bool Forced() const { return FbForced; }
    void setForced(bool v) { FbForced = v; }
    bool AnClos() const { return FbAnClos; }
    void setAnClos(bool v) { FbAnClos = v; }
    int IDAn() const { return FiIDAn; }
    void setIDAn(int v) { FiIDAn = v; }
    int IDEx() const { return FiIDEx; }
    void setIDEx(int v) { FiIDEx = v; }
    bool Computed() const { return FbComputed; }
    void setComputed(bool v) { FbComputed = v; }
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

    void LoadFromRecord(const AnnuityRow &row, TDotType type);
    /// Writes this plan type's columns (and the period's) into \a row.
    void SaveToRecord(AnnuityRow &row, TDotType type) const;

    /// Cumulated months from the previous annuity, and the tolerance from them.
    void UpdateDureeCumul();
    /// Carries the cumulations and the net book value over from the previous annuity.
    void InitCumulsFromPrevious();
    /// Brings each depreciated part back to what remains of it, within the tolerance.
    void TruncDotObjectToVNC();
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

/// Sums over a set of annuities: amounts dated within them, their parts and their months.
struct TDotCums
{
    rz::Currency Reeval, Prov, DotVO, DotVR, DotReval, DotProv;
    double Duree = 0;

    rz::Currency Dot() const { return DotVO - DotVR + DotReval - DotProv; }
};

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
    void setCurDotIndex(int v) { FCurDotIndex = v; }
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
    TDotObject *AddDotObject(const AnnuityRow &row, TDotType type);
    /// Inserts an annuity at the current index (it becomes current).
    TDotObject *InsertDotObject();
    /// Removes and frees the annuity; its row id is noted for clearing.
    void DeleteDotObject(int index);
    void DeleteDotObject(TDotObject *dot);
    int DeletedAnCount() const { return static_cast<int>(FDeletedAn.size()); }
    int getDeletedAn(int index) const { return FDeletedAn.at(static_cast<std::size_t>(index)); }

    void LoadFromDataSet(const IAnnuityRows &rows, TExeStates exeStates, TDotType type);
    void UpdateDataSet(IAnnuityRows &rows, TDotType type, bool bAll);

    /// Keeps the closed and not-closed sums (closed months in DVClos).
    void StoreCums();
    rz::Currency CumsDot() const;
    rz::Currency CumsClosedDot() const;
    /// Sums the parts of the annuities lying wholly within [CalcSince, CalcUntil].
    void StorePartialCums();

    rz::Currency getVNCVODEBNC() const { return FdVO - FStoredClosed.DotVO; }
    rz::Currency getVNCVRDEBNC() const;
    rz::Currency getVNCREVALDEBNC() const { return FStoredClosed.Reeval - FStoredClosed.DotReval; }
    rz::Currency getVNCPROVDEBNC() const { return FStoredClosed.Prov - FStoredClosed.DotProv; }

    /// Months from \a aDateBeg (or from \a aDateRef when prorated and later)
    /// to \a aDateEnd over a year of \a iNbj days, to 4 decimals.
    static double CalcDurCur(rz::DateTime aDateBeg, rz::DateTime aDateRef, rz::DateTime aDateEnd, int iNbj,
                             bool bProratis);

    rz::DateTime CalcSince() const { return FdCalcSince; }
    void setCalcSince(rz::DateTime v) { FdCalcSince = v; }
    rz::DateTime CalcUntil() const { return FdCalcUntil; }
    void setCalcUntil(rz::DateTime v) { FdCalcUntil = v; }
    rz::DateTime DateRef() const { return FdDateRef; }
    void setDateRef(rz::DateTime v) { FdDateRef = v; }
    int NBJ() const { return FiNBJ; }
    void setNBJ(int v) { FiNBJ = v; }
    int IDPlafond() const { return FiIDPlafond; }
    void setIDPlafond(int v) { FiIDPlafond = v; }
    double Longevity() const { return FdLongevity; }
    void setLongevity(double v) { FdLongevity = v; }
    double DVClos() const { return FdDVClos; }
    rz::Currency VO() const { return FdVO; }
    void setVO(rz::Currency v) { FdVO = v; }
    bool Cede() const { return FbCede; }
    void setCede(bool v) { FbCede = v; }
    rz::DateTime DateCession() const { return FdDateCession; }
    void setDateCession(rz::DateTime v) { FdDateCession = v; }
    rz::DateTime DateFirstEx() const { return FdDateFirstEx; }
    void setDateFirstEx(rz::DateTime v) { FdDateFirstEx = v; }
    bool Retrospective() const { return FbRetrospective; }
    void setRetrospective(bool v) { FbRetrospective = v; }
    bool Proratis() const { return FbProratis; }
    void setProratis(bool v) { FbProratis = v; }
    /// The last loaded annuity carrying a non-zero part (not owned; nullptr when none).
    TDotObject *LastDot() const { return FdoLastDot; }

    bool DOTVOAmortie() const { return FbDOTVOAmortie; }
    void setDOTVOAmortie(bool v) { FbDOTVOAmortie = v; }
    bool DOTVRAmortie() const { return FbDOTVRAmortie; }
    void setDOTVRAmortie(bool v) { FbDOTVRAmortie = v; }
    bool DOTREVALAmortie() const { return FbDOTREVALAmortie; }
    void setDOTREVALAmortie(bool v) { FbDOTREVALAmortie = v; }
    bool DOTPROVAmortie() const { return FbDOTPROVAmortie; }
    void setDOTPROVAmortie(bool v) { FbDOTPROVAmortie = v; }

    rz::Currency StoredPartialCumDotVO() const { return FStoredPartial.DotVO; }
    rz::Currency StoredPartialCumDotVR() const { return FStoredPartial.DotVR; }
    rz::Currency StoredPartialCumDotReval() const { return FStoredPartial.DotReval; }
    rz::Currency StoredPartialCumDotProv() const { return FStoredPartial.DotProv; }
    rz::Currency StoredClosedCumReval() const { return FStoredClosed.Reeval; }
    rz::Currency StoredClosedCumProv() const { return FStoredClosed.Prov; }
    rz::Currency StoredClosedCumDotVO() const { return FStoredClosed.DotVO; }
    rz::Currency StoredClosedCumDotVR() const { return FStoredClosed.DotVR; }
    rz::Currency StoredClosedCumDotReval() const { return FStoredClosed.DotReval; }
    rz::Currency StoredClosedCumDotProv() const { return FStoredClosed.DotProv; }
    rz::Currency StoredNotClosedCumReval() const { return FStoredNotClosed.Reeval; }
    rz::Currency StoredNotClosedCumProv() const { return FStoredNotClosed.Prov; }
    rz::Currency StoredNotClosedCumDotVO() const { return FStoredNotClosed.DotVO; }
    rz::Currency StoredNotClosedCumDotVR() const { return FStoredNotClosed.DotVR; }
    rz::Currency StoredNotClosedCumDotReval() const { return FStoredNotClosed.DotReval; }
    rz::Currency StoredNotClosedCumDotProv() const { return FStoredNotClosed.DotProv; }
    rz::Currency StoredPartialCumsDot() const { return FStoredPartial.Dot(); }
    rz::Currency StoredClosedCumsDot() const { return FStoredClosed.Dot(); }
    rz::Currency StoredNotClosedCumsDot() const { return FStoredNotClosed.Dot(); }

private:
    enum class Selection { All, Closed, NotClosed };
    TDotCums Cums(Selection selection) const;
    void Reset();
    TDotObject *InsertAt(int index);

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
    TDotCums FStoredPartial;
    TDotCums FStoredClosed;
    TDotCums FStoredNotClosed;
    bool FbRetrospective = false;
    bool FbProratis = false;
    std::vector<int> FDeletedAn;
    TDotObject *FdoLastDot = nullptr; // not owned: one of m_items
    bool FbDOTVOAmortie = false;
    bool FbDOTVRAmortie = false;
    bool FbDOTREVALAmortie = false;
    bool FbDOTPROVAmortie = false;
};
