/*
 * Builds the help list's search dialog for a full list window, giving it that window's grid,
 * placement path and placement storage as its search host, under the window's title.
 */
#include "reports/lists/ZEPHFullListSearch.h"

#include "reports/lists/ZEPHFullListFrm.h"

namespace {

rz::GridSearchHost hostOf(TZEPHFullList_Frm *list)
{
    rz::GridSearchHost host;
    host.grid = list->Grid();
    host.placementPath = list->PlacementPath();
    host.storage = list->PlacementStorage();
    return host;
}

} // namespace

TZEPHFullList_Search::TZEPHFullList_Search(TZEPHFullList_Frm *AOwner)
    : TZEPHHelpList_Search(AOwner, AOwner->windowTitle(), hostOf(AOwner))
{
    setObjectName(QStringLiteral("ZEPHFullList_Search"));
}
