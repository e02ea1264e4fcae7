#pragma once

#include "platform/core/DateTime.h"

#include <vector>

namespace rz {

class DataSet;

/// One financial year of the folder (a row of IM_Exercices).
struct FinancialYear
{
    int Id_Exercice = 0;
    DateTime Debut;
    DateTime Fin;
    bool Clos = false;
};

/// A period of a plan: a financial year, or a 12-month period beyond the last one.
struct PlanPeriod
{
    DateTime Debut;
    DateTime Fin;
    int Id_Exercice = 0; ///< 0 beyond the defined years
    int YearIndex = -1;  ///< index among the years, -1 beyond them

    bool contains(DateTime x) const { return Debut <= x && x <= Fin; }
};

/// The folder's financial years ordered by start, with the bounds of the open
/// years and the walk of periods that the plans follow.
class FinancialYears
{
public:
    FinancialYears() = default;
    /// Sorts \a years by start date; their bounds keep only their day.
    explicit FinancialYears(std::vector<FinancialYear> years);

    bool isEmpty() const { return m_years.empty(); }
    int count() const { return static_cast<int>(m_years.size()); }
    const FinancialYear &at(int index) const { return m_years.at(static_cast<std::size_t>(index)); }

    /// Raises EVazor_DM "Aucun exercice n'est défini" when there is no year.
    void checkDefined() const;

    /// The first day after the last closed year (the start of the first year when none is closed).
    DateTime FirstNotClosedEx() const { return m_firstNotClosedEx; }
    /// The last day of the last open year; 0 when no year is open after the closed ones.
    DateTime LastNotClosedEx() const { return m_lastNotClosedEx; }

    /// The period made of the year at \a index.
    PlanPeriod yearPeriod(int index) const;
    /// The period after \a period: the next year while there is one, then 12-month periods.
    PlanPeriod nextPeriod(const PlanPeriod &period) const;
    /// 12 months after \a previousEnd, the day clipped to the month; an end on
    /// 28 February moves to the last day of February.
    static DateTime nextPeriodEnd(DateTime previousEnd);

    /// Bounds of the year holding \a x (true), or of the 12-month period
    /// beyond the last year holding it (false). Raises EVazor_DM when \a x
    /// lies before the first year or when there is no year.
    bool GetExerciceBounds(DateTime x, DateTime &start, DateTime &end) const;

private:
    std::vector<FinancialYear> m_years;
    DateTime m_firstNotClosedEx;
    DateTime m_lastNotClosedEx;
};

/// The years of \a rows, a dataset of IM_Exercices (Id_Exercice, Début, Fin,
/// Clos), whatever its order: what the cards' modules hold of the years.
FinancialYears financialYearsOf(const DataSet &rows);

} // namespace rz
