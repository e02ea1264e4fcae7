#pragma once

#include "assets/engine/FinancialYears.h"
#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"

#include <optional>
#include <ostream>
#include <vector>

// Readable amounts and dates in failure messages.
namespace rz {
inline void PrintTo(const Currency &c, std::ostream *os)
{
    *os << c.toString().toStdString();
}
inline void PrintTo(const DateTime &d, std::ostream *os)
{
    *os << (d.isNull() ? std::string("(0)") : d.toDate().toString(Qt::ISODate).toStdString());
}
} // namespace rz

namespace testsupport {

inline rz::Currency C(const char *text)
{
    return rz::Currency::parse(QString::fromLatin1(text));
}

/// An amount of a nullable column: nullptr is null.
inline std::optional<rz::Currency> amount(const char *text)
{
    if (!text)
        return std::nullopt;
    return C(text);
}

inline rz::DateTime D(int y, int m, int d)
{
    return rz::DateTime::encodeDate(y, m, d);
}

/// \a count calendar years from \a first, the first \a closed of them closed.
inline std::vector<rz::FinancialYear> calendarYears(int first, int count, int closed = 0)
{
    std::vector<rz::FinancialYear> years;
    for (int i = 0; i < count; ++i)
        years.push_back(rz::FinancialYear{i + 1, D(first + i, 1, 1), D(first + i, 12, 31), i < closed});
    return years;
}

} // namespace testsupport
