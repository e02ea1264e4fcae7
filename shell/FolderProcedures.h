#pragma once

namespace rz {

class ProcedureRegistry;

/// Adds the folder's procedures (IM_spAppInfo, IM_spCheckIDs,
/// IM_spExerciceFound, IM_spCheckTypeJourn, IMkv_spCheckTypeJourn,
/// IMkv_spCptFound, IM_spGetCoeff, IM_spGetPlafond, IM_spPurgeAnaRepart) and scalar functions
/// (IM_BienPresent, IMkv_IsEcrEcrValidated), and the posting procedures of
/// PostingProcedures.h, to \a registry, each with its
/// parameters in the system's order after RETURN_VALUE.
void registerFolderProcedures(ProcedureRegistry &registry);

/// Adds them to the registry that connections use by default, once per
/// process. Call it at start-up, before the first connection opens: SQLite
/// connections take the scalar functions as they open.
void installFolderProcedures();

} // namespace rz
