/*
 * Holds an asset's intermediate depreciation dates, each with the accounting state of the
 * intermediate depreciation journal, read once when the date is added. The list owns its items and
 * keeps each date only once. It also keeps a current index, which Find and AddDateDotInterm move.
 * The journal state comes from the lookup function given to the list; journalCheck builds such a
 * check from the folder's CheckTypeJourn.
 */
#include "assets/module/DatesDotInterm.h"

#include "shell/GlobalDM.h"

#include <utility>

rz::JournalCheck journalCheck(TGlobalDataModule &globalData, int idType, rz::DateTime date)
{
    rz::JournalCheck check;
    // CheckTypeJourn fills the fields of the check through its reference arguments.
    globalData.CheckTypeJourn(idType, date, check.JnFound, check.ExEtat, check.JnPerEtat, check.ExDebut, check.ExFin,
                              check.ExPremNonClos, check.JnPerDebut, check.JnPerFin, check.JnPerPremNonClos);
    return check;
}

void TDateDotInterm::Init(TDatesDotInterm *list, rz::DateTime aDate)
{
    FDatesDotInterm = list;
    FDateEffet = aDate;
    const rz::JournalCheck check = list->CheckTypeJourn(rz::EcrTypeId(etPartDot), aDate);
    FbJnFound = check.JnFound;
    FEtatExercice = check.ExEtat;
    FEtatJournal = check.JnPerEtat;
    FDebutExercice = check.ExDebut;
    FFinExercice = check.ExFin;
    FDatePremExOuvert = check.ExPremNonClos;
    FDebutPeriode = check.JnPerDebut;
    FFinPeriode = check.JnPerFin;
    FDatePremPerOuverte = check.JnPerPremNonClos;
}

// A closed year takes precedence over the other states: a date in a closed year with no journal
// gives 3, not 1.
int TDateDotInterm::Status() const
{
    if (FEtatExercice == esClosed)
        return 3;
    if (!FbJnFound)
        return 1;
    if (FEtatJournal == esClosed)
        return 4;
    if (FEtatJournal == esNotOpen)
        return 2;
    return 0;
}

TDatesDotInterm::TDatesDotInterm(JournalLookup journalLookup) : m_journalLookup(std::move(journalLookup)) {}

TDateDotInterm *TDatesDotInterm::AddDateDotInterm(rz::DateTime aDate)
{
    // An existing date is returned as it is, and its context is not read again; Find has already
    // made it current.
    if (TDateDotInterm *found = Find(aDate))
        return found;
    auto item = std::make_unique<TDateDotInterm>();
    TDateDotInterm *added = item.get();
    m_items.push_back(std::move(item));
    FCurIndex = Count() - 1;
    added->Init(this, aDate);
    return added;
}

TDateDotInterm *TDatesDotInterm::Find(rz::DateTime aDate)
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[size_t(i)]->DateEffet() == aDate) {
            FCurIndex = i;
            return m_items[size_t(i)].get();
        }
    return nullptr;
}

void TDatesDotInterm::Clear()
{
    m_items.clear();
    FCurIndex = -1;
}

void TDatesDotInterm::Next()
{
    // Next can reach Count(), one past the last item, where CurDateDotInterm gives nullptr.
    if (FCurIndex < Count())
        ++FCurIndex;
}

void TDatesDotInterm::Previous()
{
    if (FCurIndex >= 0)
        --FCurIndex;
}

TDateDotInterm *TDatesDotInterm::GetItem(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_items[size_t(index)].get();
}
