#include "framework/db/ZEPHDbxUtils.h"

#include "platform/db/Procedures.h"

int GetNextID(rz::StoredProc *StoredProc, const QString &TableName)
{
    if (!StoredProc)
        throw EZEPHDbxUtils::CreateErrorProg(QStringLiteral("Pas d'objet 'TSQLStoredProc' transmis!"));
    if (!TableName.isEmpty())
        StoredProc->setParamValue(QStringLiteral("ObjectName"), TableName);
    StoredProc->execProc();
    return StoredProc->paramValue(QStringLiteral("Ident")).toInt();
}
