/*
 * Remembers the folder's ceilings and declining-balance coefficients, each under its key and
 * calendar day. The first request for a key and day goes to the wrapped source and the answer is
 * kept. Later requests for the same pair are answered from the map until clear() empties both
 * maps.
 */
#include "assets/module/CeilingCache.h"

#include <cmath>

namespace rz {

namespace {

qint64 dayOf(DateTime day)
{
    // The key uses the whole serial number of the day, so two times on the same day share one
    // entry.
    return qint64(std::floor(day.serial()));
}

} // namespace

Currency CeilingCache::GetPlafond(int idCateg, DateTime date)
{
    const DateTime day = date.datePart();
    // Category 0 or a null date returns 0 without asking the source and without adding to the call
    // count.
    if (idCateg == 0 || day.isNull())
        return {};
    const std::pair<int, qint64> key{idCateg, dayOf(day)};
    if (const auto found = m_ceilings.find(key); found != m_ceilings.end())
        return found->second;
    const Currency ceiling = m_source.ceiling(idCateg, day);
    ++m_calls;
    m_ceilings.emplace(key, ceiling);
    return ceiling;
}

double CeilingCache::coefficient(int months, DateTime date)
{
    const DateTime day = date.datePart();
    if (months <= 0 || day.isNull())
        return 1;
    const std::pair<int, qint64> key{months, dayOf(day)};
    if (const auto found = m_coefficients.find(key); found != m_coefficients.end())
        return found->second;
    const double coefficient = m_source.coefficient(months, day);
    m_coefficients.emplace(key, coefficient);
    return coefficient;
}

void CeilingCache::clear()
{
    m_ceilings.clear();
    m_coefficients.clear();
}

} // namespace rz
