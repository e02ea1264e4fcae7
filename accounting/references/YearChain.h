#pragma once

#include "platform/core/DateTime.h"

#include <utility>
#include <vector>

namespace rz {

/// One financial year as the chain of years sees it.
struct ChainYear
{
    int id = 0;
    DateTime debut;
    DateTime fin;
    bool clos = false;
};

/// Two years, consecutive in start order, that do not follow each other.
struct ChainBreak
{
    enum Kind { Gap, Overlap };
    Kind kind = Gap;
    ChainYear previous;
    ChainYear next;

    /// The days no year holds, for a gap.
    DateTime firstMissing() const { return previous.fin + 1; }
    DateTime lastMissing() const { return next.debut - 1; }
};

/// The folder's financial years in start order, which the plans, the
/// closing and the bounds of the years walk as one unbroken chain: each year
/// starts the day after the previous one ends.
class YearChain
{
public:
    /// Sorts \a years by start; their bounds keep only their day.
    explicit YearChain(std::vector<ChainYear> years);

    const std::vector<ChainYear> &years() const { return m_years; }

    /// Every place where a year does not start the day after the previous
    /// one ends, in start order.
    std::vector<ChainBreak> breaks() const;
    /// The breaks of this chain that \a before did not have: a gap missing a
    /// day that \a before did not miss (a day a year held, or a day beyond
    /// its first or last year), an overlap on a day that \a before did not
    /// hold twice. A break \a before had already is left to the user.
    std::vector<ChainBreak> newBreaks(const YearChain &before) const;

    /// The end of the year that starts the day after \a previousEnd: 12
    /// months later, as the plans walk the periods beyond the last year (an
    /// end on 28 February moves to the last day of February).
    static DateTime followingYearEnd(DateTime previousEnd);
    /// The years (start, end) that fill the days between the year ending
    /// \a previousEnd and the year starting \a nextStart: each starts the day
    /// after the one before and lasts 12 months, the last one ending the day
    /// before \a nextStart.
    static std::vector<std::pair<DateTime, DateTime>> fillingYears(DateTime previousEnd, DateTime nextStart);

private:
    std::vector<ChainYear> m_years;
};

} // namespace rz
