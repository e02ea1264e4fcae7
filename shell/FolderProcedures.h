#pragma once

#include "platform/db/Procedures.h"

namespace rz {

/// A parameter of a folder procedure as its definition declares it: the name
/// in the source's UTF-8, no value yet.
ProcParam procParam(const char *name, ParamDirection direction, ColumnType type);

/// Adds the folder's procedures (IM_spAppInfo, IM_spCheckIDs,
/// IM_spExerciceFound, IM_spCheckTypeJourn, IMkv_spCheckTypeJourn,
/// IMkv_spCptFound, IM_spGetCoeff, IM_spGetPlafond, IM_spPurgeAnaRepart,
/// IM_spUpdateClosedDot) and scalar functions
/// (IM_BienPresent, IMkv_IsEcrEcrValidated), the posting procedures of
/// PostingProcedures.h and IM_spDuplicateVazor (DuplicateProcedure.h), to \a registry, each with its
/// parameters in the system's order after RETURN_VALUE.
void registerFolderProcedures(ProcedureRegistry &registry);

/// What the books received for the years just closed.
enum class ClosedDepreciation {
    /// The program made their entries: the books hold the plans' closed
    /// totals, which become the stored ones (IM_spUpdateClosedDot).
    Booked,
    /// A register taken over: those years were closed elsewhere and their
    /// entries never reached the books; the stored totals stay as brought
    /// in, and the first open year's correction entry catches up the gap.
    TakenOver,
};

/// Sets each asset's closed totals after a financial year was closed (the
/// years closed are read from IM_Exercices): the plans' totals over the
/// closed years (ExClosComputedDotCpt, ExClosComputedDotFisc) and, for
/// \a closing Booked, the stored ones (ExClosStockDotCpt,
/// ExClosStockDotFisc) equal to them. A few statements over every asset;
/// run inside the closing's transaction.
void updateClosedDepreciation(Connection &connection, ClosedDepreciation closing);

/// Adds them to the registry that connections use by default, once per
/// process. Call it at start-up, before the first connection opens: SQLite
/// connections take the scalar functions as they open.
void installFolderProcedures();

} // namespace rz
