#pragma once

#include "accounting/records/RecordEditModule.h"
#include "assets/engine/FinancialYears.h"
#include "platform/core/DateTime.h"

#include <memory>
#include <vector>

ZEPH_DECLARE_EXCEPTION(EExercices_DM, EZEPHException);

namespace rz {
struct ChainBreak;
struct ChainYear;
class YearsGuard;
} // namespace rz

/// The folder's financial years (IM_Exercices), edited through the record
/// editing pattern and shown in start order with their length in months
/// (Durée, not stored).
///
/// A year is posted only when it ends after it starts, lasts at most 23
/// months and ends after the start of the first closed year; a start that is
/// not the first day of a month, or an end that is not the last day of one,
/// is asked about first ("Non" moves it there). A closed year is read-only.
///
/// The years stay one unbroken chain: before a save writes anything, the
/// years as they will stand (the stored rows with the pending changes) are
/// checked. An overlap the save would make is refused; a gap it would open
/// is asked about, "Oui" adding the years in between to the same save, "Non"
/// refusing it; a deletion that would open a gap is refused (the first or the
/// last year may go). A refused save writes nothing and keeps the changes
/// pending. A folder whose chain is already broken is mended from the
/// window as it closes (CheckIfExercicesJoined, JoinExercices).
///
/// A year closed by the closing since it was read is neither changed nor
/// deleted: the save holds the years as the asset card's save does and
/// refuses it, the years read again. A year used by entries other than
/// depreciation entries, or closed with annuities, cannot be deleted;
/// deleting a year detaches its annuities, which CheckAnnuiteIdEx attaches
/// again to the year of their dates. A saved change tells the windows that
/// the years changed (lookup code 8).
class TExercices_DM : public rz::RecordEditModule
{
    Q_OBJECT
public:
    static constexpr int LookupCode = 8;
    /// The longest year, in months.
    static constexpr int MaxMonths = 23;

    /// Does NOT take ownership of \a globals. Opens the years.
    explicit TExercices_DM(TGlobalDataModule &globals, QObject *parent = nullptr);
    ~TExercices_DM() override;

    /// True when every open year after the first starts the day after the
    /// previous year ends (a closed year is not tested against the one
    /// before it). Posts an edit in progress first.
    bool CheckIfExercicesJoined();
    /// Creates the years missing between two years and moves an open year
    /// that overlaps the previous one to the 12 months after it, each saved
    /// at once; stops at the first failed save (the years saved before stay).
    void JoinExercices();
    /// Attaches every annuity without a year to the year of its dates, once
    /// a year was added or changed in this module's life; in a transaction
    /// of its own (nothing changes when it fails).
    void CheckAnnuiteIdEx();
    /// Tells the user when annuities belong to a year whose dates are no
    /// longer those they were computed on (their plans need computing again).
    void CheckExercBoundModified();

    /// Asks "Erreur de continuité dans les exercices.Voulez-vous créer les
    /// exercices intermédiaires?"; true for "Oui".
    static bool AskCreateMissingYears();

    /// The start of the first closed year (null when none is closed): no year
    /// may end before it.
    rz::DateTime DateBound() const { return FDateBound; }
    /// A year was added or changed during the module's life.
    bool AtLeastOneModified() const { return FbAtLeastOneModified; }

protected:
    void SetupFields(rz::DataSet &dataSet) override;
    void SetNewRecordDefaults(rz::DataSet &dataSet) override;
    void BeforePost(rz::DataSet &dataSet) override;
    void CheckUpdateRecord(rz::ChangeRecord &change, rz::UpdateKind kind) override;
    bool CheckPendingChanges() override;
    void LockRows() override;

private:
    void cldsMainCalcFields(rz::DataSet &dataSet);
    void cldsMainAfterScroll(rz::DataSet &dataSet);
    void computeDateBound();
    /// The year of the deleted row is in use (entries, or closed with annuities).
    bool yearInUse(int id, bool closed, rz::DateTime debut, rz::DateTime fin);

    /// The stored years, and the same with the pending changes of the dataset.
    std::vector<rz::ChainYear> storedYears();
    std::vector<rz::ChainYear> pendingYears(std::vector<rz::ChainYear> years);
    /// Shows why a save is refused and puts the screen back: a refused
    /// deletion brings its row back, a changed row goes back to edit mode.
    bool refuseSave(const QString &message);
    /// Appends the years that fill \a gaps, each through the post rules;
    /// false (nothing added) when one is refused.
    bool fillGaps(const std::vector<rz::ChainBreak> &gaps);
    /// Posts a new year of the given bounds (the rules run).
    void appendYear(rz::DateTime debut, rz::DateTime fin);

    rz::DateTime FDateBound;
    /// The years as the save holds them until it ends (LockRows).
    std::unique_ptr<rz::YearsGuard> m_yearsGuard;
    rz::FinancialYears m_heldYears;
    bool FbAtLeastOneModified = false;
    bool m_joining = false; // JoinExercices mends the chain step by step
};
