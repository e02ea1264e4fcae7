#include "assets/module/VazorDM.h"

// The operations whose real bodies live in their own files as they are
// built; until then each does the least that keeps the module coherent.

bool TVazor_DM::ApplyPost(TZEPHDBXErrors *errors)
{
    (void)errors;
    throw EVazor_DM(QStringLiteral("L'enregistrement des immobilisations n'est pas encore disponible"));
}

void TVazor_DM::CheckRefresh(bool bVerbose)
{
    (void)bVerbose;
}
