#include "accounting/references/YearChain.h"

#include "assets/engine/FinancialYears.h"

#include <algorithm>

namespace rz {

namespace {

/// The overlapping days of an overlap.
std::pair<DateTime, DateTime> doubledDays(const ChainBreak &b)
{
    return {b.next.debut, std::min(b.previous.fin, b.next.fin)};
}

bool within(std::pair<DateTime, DateTime> days, DateTime first, DateTime last)
{
    return first <= days.first && days.second <= last;
}

} // namespace

YearChain::YearChain(std::vector<ChainYear> years) : m_years(std::move(years))
{
    for (ChainYear &y : m_years) {
        y.debut = y.debut.datePart();
        y.fin = y.fin.datePart();
    }
    std::stable_sort(m_years.begin(), m_years.end(),
                     [](const ChainYear &a, const ChainYear &b) { return a.debut < b.debut; });
}

std::vector<ChainBreak> YearChain::breaks() const
{
    std::vector<ChainBreak> found;
    for (std::size_t i = 1; i < m_years.size(); ++i) {
        const ChainYear &previous = m_years[i - 1];
        const ChainYear &next = m_years[i];
        if (next.debut == previous.fin + 1)
            continue;
        found.push_back(ChainBreak{next.debut > previous.fin ? ChainBreak::Gap : ChainBreak::Overlap, previous, next});
    }
    return found;
}

std::vector<ChainBreak> YearChain::newBreaks(const YearChain &before) const
{
    const std::vector<ChainBreak> old = before.breaks();
    std::vector<ChainBreak> added;
    for (const ChainBreak &b : breaks()) {
        bool known = false;
        for (const ChainBreak &o : old) {
            if (o.kind != b.kind)
                continue;
            if (b.kind == ChainBreak::Gap)
                known = within({b.firstMissing(), b.lastMissing()}, o.firstMissing(), o.lastMissing());
            else
                known = within(doubledDays(b), doubledDays(o).first, doubledDays(o).second);
            if (known)
                break;
        }
        if (!known)
            added.push_back(b);
    }
    return added;
}

DateTime YearChain::followingYearEnd(DateTime previousEnd)
{
    return FinancialYears::nextPeriodEnd(previousEnd.datePart());
}

std::vector<std::pair<DateTime, DateTime>> YearChain::fillingYears(DateTime previousEnd, DateTime nextStart)
{
    std::vector<std::pair<DateTime, DateTime>> years;
    DateTime end = previousEnd.datePart();
    const DateTime last = nextStart.datePart() - 1;
    while (end < last) {
        const DateTime start = end + 1;
        end = std::min(followingYearEnd(end), last);
        years.emplace_back(start, end);
    }
    return years;
}

} // namespace rz
