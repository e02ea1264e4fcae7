#pragma once

#include "platform/data/RowSource.h"

#include <QtCore/QString>

namespace rz {

class DataSet;

/// The SELECT of a list of the folder's reference rows, whose values are
/// named parameters, and those values: they are bound when a dataset reads
/// the list, never written into its text.
struct ReferenceListQuery
{
    QString sql;
    Parameters params;

    /// Gives \a dataSet, whose row source runs sql, the values to read with.
    void setParamsOf(DataSet &dataSet) const;
};

/// The enumerated values (IM_Enums) whose identifier lies strictly between
/// \a above and \a below, in identifier order.
ReferenceListQuery enumerationRangeQuery(int above, int below);

/// The groupings (IM_Regroupements) of type \a type (1 to 3), in label order.
ReferenceListQuery groupingListQuery(int type);

} // namespace rz
