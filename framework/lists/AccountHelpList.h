#pragma once

#include <QtCore/QString>

class QWidget;
class TZEPHCustomList;

namespace rz {

class DataSet;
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

/// The same for a grid's row: \a list opens on the value of \a field of the
/// current row of \a dataSet (on that of \a fallbackField when it is empty);
/// the value chosen is set into \a field, the row left in edit mode (it is
/// checked when posted). Does NOT take ownership.
void chooseIntoRow(TZEPHCustomList &list, DataSet &dataSet, const QString &field, const QString &fallbackField);

} // namespace rz
