#pragma once

class QWidget;
class TZEPHCustomList;

namespace rz {

class DBLineEdit;

/// The tag (rz::setTag) of a card's account editors: the account help list
/// serves them.
constexpr int AccountEditorTag = 256;

/// The account editor of \a content that has the focus: a line edit tagged
/// AccountEditorTag, on an open record that may be changed; null otherwise.
DBLineEdit *focusedAccountEditor(const QWidget *content);

/// Makes \a list the list of the accounting's accounts, its result the
/// account's number.
void setUpAccountHelpList(TZEPHCustomList &list);

/// Shows \a list on the account typed in \a edit; the account chosen is
/// written into its field, as typed. Does NOT take ownership.
void chooseAccount(TZEPHCustomList &list, DBLineEdit &edit);

} // namespace rz
