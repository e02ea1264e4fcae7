#pragma once

#include "platform/data/DataSet.h"

#include <QtCore/QString>

#include <utility>
#include <vector>

namespace rz {

/// The fields of one dataset that its handlers read on every scroll and every
/// computed row, each found by name once per open: later uses find it by the
/// identity of the name's text (the column constants of the module), so that
/// the per-row paths hash no name. The owner calls forget() when the dataset
/// closes.
class FieldRefs
{
public:
    /// The field \a column of \a dataSet; raises as DataSet::fieldByName when
    /// it is not there.
    Field &in(const DataSet &dataSet, const QString &column)
    {
        if (Field *field = find(dataSet, column))
            return *field;
        return dataSet.fieldByName(column); // raises
    }

    /// The field \a column of \a dataSet, or nullptr when it has none.
    Field *find(const DataSet &dataSet, const QString &column)
    {
        for (const auto &[name, field] : m_known)
            if (name.constData() == column.constData() && name.size() == column.size())
                return field;
        // A name spelled by another string: found by its text, kept once.
        for (const auto &[name, field] : m_known)
            if (name == column)
                return field;
        Field *field = dataSet.findField(column);
        m_known.emplace_back(column, field);
        return field;
    }

    void forget() { m_known.clear(); }

private:
    // The kept copy holds the name's text alive: the same data is the same name.
    std::vector<std::pair<QString, Field *>> m_known;
};

} // namespace rz
