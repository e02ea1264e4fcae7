/*
 * Builds the folder's financial years from a vector or an IM_Exercices dataset, sorts them by
 * start, trims their bounds to days, and derives the first and last open days from the closed
 * flags. Periods are walked through the defined years in order, then as 12-month periods chained
 * from the last end. GetExerciceBounds scans the sorted years and falls back to that walk for
 * later dates.
 */
#include "assets/engine/FinancialYears.h"

#include "assets/engine/AssetColumns.h"
#include "assets/engine/EVazor_DM.h"
#include "platform/data/DataSet.h"

#include <algorithm>

namespace rz {

namespace {

[[noreturn]] void raiseNoYear()
{
    throw EVazor_DM(QStringLiteral("Aucun exercice n'est défini"));
}

[[noreturn]] void raiseBeforeFirstYear()
{
    throw EVazor_DM(QStringLiteral("La date est antérieure au premier exercice"));
}

} // namespace

FinancialYears::FinancialYears(std::vector<FinancialYear> years) : m_years(std::move(years))
{
    // Periods are compared by day: a bound read with a time of day keeps only its day.
    for (FinancialYear &y : m_years) {
        y.Debut = y.Debut.datePart();
        y.Fin = y.Fin.datePart();
    }
    // Years with equal starts keep their input order.
    std::stable_sort(m_years.begin(), m_years.end(),
                     [](const FinancialYear &a, const FinancialYear &b) { return a.Debut < b.Debut; });
    if (m_years.empty())
        return;
    // Each closed year pushes the first open day past its end, and each open year sets the last
    // open day. Example: 2020 closed, 2021 and 2022 open give 1 Jan 2021 and 31 Dec 2022.
    m_firstNotClosedEx = m_years.front().Debut;
    for (const FinancialYear &y : m_years) {
        if (y.Clos)
            m_firstNotClosedEx = y.Fin + 1;
        else
            m_lastNotClosedEx = y.Fin;
    }
    // An open year before a closed one can end before the first open day. Example: 2020 open, 2021
    // closed gives 1 Jan 2022 against 31 Dec 2020, so the last day is reset to 0.
    if (m_firstNotClosedEx > m_lastNotClosedEx)
        m_lastNotClosedEx = DateTime();
}

void FinancialYears::checkDefined() const
{
    if (m_years.empty())
        raiseNoYear();
}

PlanPeriod FinancialYears::yearPeriod(int index) const
{
    const FinancialYear &y = at(index);
    return PlanPeriod{y.Debut, y.Fin, y.Id_Exercice, index};
}

PlanPeriod FinancialYears::nextPeriod(const PlanPeriod &period) const
{
    if (period.YearIndex >= 0 && period.YearIndex + 1 < count())
        return yearPeriod(period.YearIndex + 1);
    // Beyond the last year, a period starts the day after the previous end.
    return PlanPeriod{period.Fin + 1, nextPeriodEnd(period.Fin), 0, -1};
}

DateTime FinancialYears::nextPeriodEnd(DateTime previousEnd)
{
    const DateTime end = incMonth(previousEnd, 12);
    int y, m, d;
    end.decodeDate(y, m, d);
    // incMonth clips 28 Feb 2023 to 28 Feb 2024, which becomes 29 Feb 2024.
    if (m == 2 && d == 28 && isLeapYear(y))
        return end + 1;
    return end;
}

bool FinancialYears::GetExerciceBounds(DateTime x, DateTime &start, DateTime &end) const
{
    checkDefined();
    x = x.datePart();
    for (const FinancialYear &y : m_years) {
        // Years are sorted, so a date in a gap between two years also raises here.
        if (y.Debut > x)
            raiseBeforeFirstYear();
        if (x <= y.Fin) {
            start = y.Debut;
            end = y.Fin;
            return true;
        }
    }
    // Walks at least one period past the last year, stopping at the first that ends on or after x.
    PlanPeriod p = yearPeriod(count() - 1);
    do
        p = nextPeriod(p);
    while (p.Fin < x);
    start = p.Debut;
    end = p.Fin;
    return false;
}

FinancialYears financialYearsOf(const DataSet &rows)
{
    std::vector<FinancialYear> years;
    const int id = rows.fieldByName(col::Id_Exercice).index();
    const int start = rows.fieldByName(col::Debut).index();
    const int end = rows.fieldByName(col::Fin).index();
    const int closed = rows.fieldByName(col::Clos).index();
    for (int row = 0; row < rows.recordCount(); ++row) {
        // A null Clos counts as open.
        const QVariant clos = rows.valueAt(row, closed);
        years.push_back(
            FinancialYear{int(rows.valueAt(row, id).toLongLong()), rows.valueAt(row, start).value<DateTime>(),
                          rows.valueAt(row, end).value<DateTime>(), clos.isValid() && clos.toLongLong() != 0});
    }
    return FinancialYears(std::move(years));
}

} // namespace rz
