#include "assets/module/VazorDM.h"

// The operations whose real bodies live in their own files as they are
// built; until then each does the least that keeps the module coherent.

void TVazor_DM::CheckPlans() {}

void TVazor_DM::BuildPlans(TDotTypes DotTypes, bool bRetrospective, bool bInvalideForcedDot)
{
    (void)DotTypes;
    (void)bRetrospective;
    (void)bInvalideForcedDot;
}

void TVazor_DM::ReinitPlan(TDotTypes DotTypes, bool bRetrospective, bool bInvalideForcedDot)
{
    BuildPlans(DotTypes, bRetrospective, bInvalideForcedDot);
}

void TVazor_DM::CheckAnnuiteForcedDot() {}

void TVazor_DM::AnnuiteAfterPost() {}

rz::Currency TVazor_DM::SumRevaluations() const
{
    return {};
}

rz::Currency TVazor_DM::SumProvisions() const
{
    return {};
}

bool TVazor_DM::ApplyPost(TZEPHDBXErrors *errors)
{
    (void)errors;
    throw EVazor_DM(QStringLiteral("L'enregistrement des immobilisations n'est pas encore disponible"));
}

void TVazor_DM::CheckRefresh(bool bVerbose)
{
    (void)bVerbose;
}
