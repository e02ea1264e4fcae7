#pragma once

#include "framework/forms/RecordCard.h"

#include <functional>

class QWidget;
class TZEPHCustomList;

namespace rz {

/// A record card's help lists (RecordCard::SetUpHelpLists): \a records on
/// the code typed; \a accounts (null: none) on the account editor of
/// \a content with the focus, while \a accountsListed answers true (empty:
/// always; the accounts of an independent folder are typed freely). Does
/// NOT take ownership: the lists and \a content are the card's.
CardHelpLists cardHelpLists(TZEPHCustomList &records, TZEPHCustomList *accounts = nullptr,
                            const QWidget *content = nullptr, std::function<bool()> accountsListed = {});

} // namespace rz
