#pragma once

#include "platform/data/DataSet.h"

namespace rz {

/// A dataset's rows unfiltered for a scope (the module's entries, cancelled
/// ones included); the filter comes back on every exit.
class Unfiltered
{
public:
    explicit Unfiltered(DataSet &dataSet) : m_dataSet(dataSet), m_old(dataSet.isFiltered())
    {
        m_dataSet.setFiltered(false);
    }
    ~Unfiltered() { m_dataSet.setFiltered(m_old); }
    Unfiltered(const Unfiltered &) = delete;
    Unfiltered &operator=(const Unfiltered &) = delete;

private:
    DataSet &m_dataSet;
    bool m_old;
};

} // namespace rz
