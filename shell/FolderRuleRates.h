#pragma once

#include "assets/engine/ExpressionPlanFormulas.h"
#include "platform/db/Procedures.h"

namespace rz {

class Connection;

/// The ceilings and declining-balance coefficients of the folder, as its
/// procedures IM_spGetPlafond and IM_spGetCoeff give them: what the rule
/// formulas' PLAFOND and COEFFDEG read during a plan computation.
class FolderRuleRates : public RuleRates
{
public:
    /// Does NOT take ownership of \a connection.
    explicit FolderRuleRates(Connection &connection);

    Currency ceiling(int idCateg, DateTime date) override;
    double coefficient(int months, DateTime date) override;

private:
    StoredProc m_ceiling;
    StoredProc m_coefficient;
};

} // namespace rz
