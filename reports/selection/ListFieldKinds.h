#pragma once

#include "platform/data/FieldValue.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace rz {

/// How a list offers a field for its tree levels: not at all, or as a
/// number, a date, a boolean or a text, each kind with the parts of the value
/// a level may group by (position 0 is the whole value).
enum class ListFieldKind { Unusable = 0, Number = 1, Date = 2, Boolean = 3, Text = 4 };

/// The kind of a field type: numbers (integers, floats, amounts), dates and
/// time stamps, booleans, texts (strings and memos); blobs are unusable.
ListFieldKind listFieldKind(FieldType type);

/// The parts of a kind, position 1 first: "Unités" ... "1000Milliards" (the
/// value divided by 10 to the power position - 1), "An", "Mois", "Jour",
/// "Semaine", "1 car" ... "64 car"; none for booleans and unusable fields.
const QStringList &listFieldParts(ListFieldKind kind);

/// The position of \a part in its kind's list, 0 when it is empty or not
/// there (the whole value).
int listFieldPartIndex(ListFieldKind kind, const QString &part);

} // namespace rz
