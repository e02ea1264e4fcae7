#pragma once

#include "framework/expressions/ZEPHValue.h"

#include <ostream>

// Readable values in test failures: kind and text.
inline void PrintTo(const ZEPHValue &v, std::ostream *os)
{
    static const char *const kinds[] = {"Empty",    "Null",    "Integer",  "Float",
                                        "Currency", "Boolean", "DateTime", "String"};
    *os << kinds[static_cast<int>(v.kind())] << "(" << v.toString().toStdString() << ")";
}
