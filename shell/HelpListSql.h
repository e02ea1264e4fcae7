#pragma once

#include <QtCore/QString>

namespace rz {

struct FolderPreferences;

/// The query of the help list of a table whose rows carry the three
/// groupings (the assets' IM_Biens, the leased goods' IM_CreditsBails):
/// Code, Intitulé, the label of the row's type in IM_Enums as Type, the label
/// of each grouping that shows (IsRgVisible) under the name the folder gives
/// it on its forms (CleanRgLabel, blanks kept; "Regroupement<i>" when it has
/// none, or when another column of the list already has that name), then
/// ValeurHT. The names are the users' texts: each goes in as a quoted alias,
/// so that no quote or bracket in it reaches the SQL. \a table and
/// \a typeField are the program's own names.
QString groupedHelpListSql(const FolderPreferences &preferences, const QString &table, const QString &typeField);

} // namespace rz
