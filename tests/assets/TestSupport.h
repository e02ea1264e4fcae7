#pragma once

#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"

#include <ostream>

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
