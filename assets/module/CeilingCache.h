#pragma once

#include "assets/engine/ExpressionPlanFormulas.h"
#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"

#include <map>
#include <utility>

namespace rz {

/// The ceilings and declining-balance coefficients in force, as the folder
/// gives them (IM_spGetPlafond and IM_spGetCoeff behind \a source), kept by
/// category or life and by day. The one way the asset module asks for them:
/// the card's ceiling text asks for two ceilings every time its row is
/// computed, and the formulas' PLAFOND and COEFFDEG ask at every period of
/// every plan. The owner clears the cache when the rates may have changed (a
/// family loaded again, the ceilings' table refreshed).
///
/// Does NOT take ownership of \a source, which must outlive the cache.
class CeilingCache : public RuleRates
{
public:
    explicit CeilingCache(RuleRates &source) : m_source(source) {}
    CeilingCache(const CeilingCache &) = delete;
    CeilingCache &operator=(const CeilingCache &) = delete;

    /// The ceiling of the category \a idCateg in force at \a date; 0 when the
    /// date is null, the category 0, or no ceiling is in force yet.
    Currency GetPlafond(int idCateg, DateTime date);

    Currency ceiling(int idCateg, DateTime date) override { return GetPlafond(idCateg, date); }
    /// The coefficient for a life of \a months in force at \a date; 1 for a
    /// date of 0 or a life of 0 or less, without asking.
    double coefficient(int months, DateTime date) override;

    void clear();
    /// How many times the folder was asked for a ceiling (the cache's effect, for tests).
    int procedureCalls() const { return m_calls; }

private:
    RuleRates &m_source;
    std::map<std::pair<int, qint64>, Currency> m_ceilings;
    std::map<std::pair<int, qint64>, double> m_coefficients;
    int m_calls = 0;
};

} // namespace rz
