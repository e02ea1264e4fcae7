#pragma once

#include "platform/db/Procedures.h"

namespace rz {

/// A parameter of a folder procedure as its definition declares it: the name
/// in the source's UTF-8, no value yet.
ProcParam procParam(const char *name, ParamDirection direction, ColumnType type);

/// Adds the folder's procedures (IM_spAppInfo, IM_spCheckIDs,
/// IM_spExerciceFound, IM_spCheckTypeJourn, IMkv_spCheckTypeJourn,
/// IMkv_spCptFound, IM_spGetCoeff, IM_spGetPlafond, IM_spPurgeAnaRepart) and scalar functions
/// (IM_BienPresent, IMkv_IsEcrEcrValidated), the posting procedures of
/// PostingProcedures.h and IM_spDuplicateVazor (DuplicateProcedure.h), to \a registry, each with its
/// parameters in the system's order after RETURN_VALUE.
void registerFolderProcedures(ProcedureRegistry &registry);

/// Adds them to the registry that connections use by default, once per
/// process. Call it at start-up, before the first connection opens: SQLite
/// connections take the scalar functions as they open.
void installFolderProcedures();

} // namespace rz
