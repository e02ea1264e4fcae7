#pragma once

#include "framework/lists/ZEPHHelpListSearch.h"

class TZEPHFullList_Frm;

/// "Chercher dans <list>": the help list's search dialog on a list window's
/// grid, always modeless; a match only moves the grid. Its placement is kept
/// under the window's path and "Search". Owned by the window (its Qt parent);
/// frees itself when closed.
class TZEPHFullList_Search : public TZEPHHelpList_Search
{
    Q_OBJECT
public:
    explicit TZEPHFullList_Search(TZEPHFullList_Frm *AOwner);
};
