#include "shell/ReferenceLists.h"

#include "platform/data/DataSet.h"

namespace rz {

void ReferenceListQuery::setParamsOf(DataSet &dataSet) const
{
    for (const Parameter &param : params)
        dataSet.setParam(param.name, param.value);
}

ReferenceListQuery enumerationRangeQuery(int above, int below)
{
    return {QStringLiteral("SELECT * FROM IM_Enums WHERE Id_Enum > :Premier AND Id_Enum < :Dernier ORDER BY Id_Enum"),
            {{QStringLiteral("Premier"), above}, {QStringLiteral("Dernier"), below}}};
}

ReferenceListQuery groupingListQuery(int type)
{
    return {QStringLiteral("SELECT * FROM IM_Regroupements WHERE Id_Type = :Id_Type ORDER BY Libellé"),
            {{QStringLiteral("Id_Type"), type}}};
}

} // namespace rz
