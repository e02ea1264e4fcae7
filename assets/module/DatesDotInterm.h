#pragma once

#include "assets/engine/AppConsts.h"
#include "platform/core/DateTime.h"
#include "shell/FolderQueries.h"

#include <functional>
#include <memory>
#include <vector>

class TDatesDotInterm;
class TGlobalDataModule;

/// The journal of an entry type and the states of the year and journal
/// period at a date, in the folder of \a globalData.
rz::JournalCheck journalCheck(TGlobalDataModule &globalData, int idType, rz::DateTime date);

/// One intermediate depreciation date of an asset, with the accounting
/// context of the intermediate depreciation journal (entry type 406) read
/// when the date was added: the financial year and the journal period
/// holding the date, their states, and where the first open ones start.
class TDateDotInterm
{
public:
    /// Takes the date and reads its context through the list's journal lookup.
    /// \a list: the owning list (not owned).
    void Init(TDatesDotInterm *list, rz::DateTime aDate);

    /// Whether an intermediate entry can be made at the date: 3 year closed,
    /// 1 no journal, 4 journal period closed, 2 journal period not open, 0 yes
    /// (the texts of DotIntStatusLib), checked in that order.
    int Status() const;

    TDatesDotInterm *DatesDotInterm() const { return FDatesDotInterm; }
    rz::DateTime DateEffet() const { return FDateEffet; }
    bool JnFound() const { return FbJnFound; }
    rz::DateTime DebutExercice() const { return FDebutExercice; }
    rz::DateTime FinExercice() const { return FFinExercice; }
    rz::DateTime DatePremExOuvert() const { return FDatePremExOuvert; }
    TExeState EtatExercice() const { return FEtatExercice; }
    TExeState EtatJournal() const { return FEtatJournal; }
    rz::DateTime DebutPeriode() const { return FDebutPeriode; }
    rz::DateTime FinPeriode() const { return FFinPeriode; }
    rz::DateTime DatePremPerOuverte() const { return FDatePremPerOuverte; }
    /// The date regularises an intermediate entry that lies in a closed period.
    bool Regul() const { return FbRegul; }
    void SetRegul(bool on) { FbRegul = on; }
    /// Voucher (LocSeq) of the regularised entry when it was transferred, else 0.
    int SeqAnaErcToRegul() const { return FiSeqAnaErcToRegul; }
    void SetSeqAnaErcToRegul(int seq) { FiSeqAnaErcToRegul = seq; }
    /// Date of the regularised intermediate entry.
    rz::DateTime DateEcrToRegul() const { return FDateEcrToRegul; }
    void SetDateEcrToRegul(rz::DateTime date) { FDateEcrToRegul = date; }

private:
    TDatesDotInterm *FDatesDotInterm = nullptr; // the owning list, not owned
    rz::DateTime FDateEffet;
    bool FbJnFound = false;
    rz::DateTime FDebutExercice;
    rz::DateTime FFinExercice;
    rz::DateTime FDatePremExOuvert;
    TExeState FEtatExercice = esNotOpen;
    TExeState FEtatJournal = esNotOpen;
    rz::DateTime FDebutPeriode;
    rz::DateTime FFinPeriode;
    rz::DateTime FDatePremPerOuverte;
    bool FbRegul = false;
    int FiSeqAnaErcToRegul = 0;
    rz::DateTime FDateEcrToRegul;
};

/// The intermediate depreciation dates of the current asset, each once, with
/// a current item. Owns its items.
class TDatesDotInterm
{
public:
    /// The journal check of an entry type at a date (the folder's CheckTypeJourn).
    using JournalLookup = std::function<rz::JournalCheck(int idType, rz::DateTime date)>;

    explicit TDatesDotInterm(JournalLookup journalLookup);
    TDatesDotInterm(const TDatesDotInterm &) = delete;
    TDatesDotInterm &operator=(const TDatesDotInterm &) = delete;

    /// The item of \a aDate, which becomes current: the one already in the
    /// list, else a new one appended with its context read.
    TDateDotInterm *AddDateDotInterm(rz::DateTime aDate);
    /// The item of exactly \a aDate, made current; nullptr when there is none.
    TDateDotInterm *Find(rz::DateTime aDate);
    void Clear();

    void First() { FCurIndex = 0; }
    void Last() { FCurIndex = Count() - 1; }
    /// Steps on, at most just past the end (where there is no current item).
    void Next();
    /// Steps back, at most just before the start.
    void Previous();
    int CurIndex() const { return FCurIndex; }
    void SetCurIndex(int index) { FCurIndex = index; }
    /// The item at CurIndex; nullptr when CurIndex is out of range.
    TDateDotInterm *CurDateDotInterm() const { return GetItem(FCurIndex); }
    /// nullptr out of range.
    TDateDotInterm *GetItem(int index) const;
    int Count() const { return int(m_items.size()); }

    rz::JournalCheck CheckTypeJourn(int idType, rz::DateTime date) const { return m_journalLookup(idType, date); }

private:
    JournalLookup m_journalLookup;
    std::vector<std::unique_ptr<TDateDotInterm>> m_items;
    int FCurIndex = -1;
};
