#pragma once

#include <QtCore/QString>
#include <QtCore/Qt>

class QWidget;

namespace rz {
class DataSet;
}

/// Sorts \a DataSet on \a FieldNames (";" list) and stays on the record it
/// was on: when the sort changes, the record is found again by the values
/// of those fields, compared exactly as they are (a code holding "'" is
/// found like any other).
void SortClientDataSetKeepRecord(rz::DataSet *DataSet, const QString &FieldNames);

/// Keyboard of a grid of record rows, one row of editors per record of
/// \a DataSet, \a FirstControl and \a LastControl being the first and last
/// editors of a row; the focused control decides. Tab on the last editor and
/// Enter go to the next record (appending one at the end when the dataset
/// can be modified) and focus the first editor; Shift+Tab on the first editor
/// goes to the prior record and focuses the last editor (at the first record
/// the focus goes to the previous control of the window); any other Tab moves
/// the focus; Escape cancels the edit. Nothing is handled with Alt down, nor
/// Tab with Ctrl. A handled key is set to 1 and the answer is true.
bool HandleGridLookupKey(int &Key, Qt::KeyboardModifiers Shift, QWidget *FirstControl, QWidget *LastControl,
                         rz::DataSet *DataSet);
