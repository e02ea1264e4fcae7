#pragma once

#include "platform/report/StyleSheet.h"

#include <QtCore/QString>

namespace rz {

class Connection;

namespace report {
struct Report;
}

/// The folder's style sheet of that name: a layout object of the style-sheet
/// kind (TypeObjet 2) that may be applied (FeuillesStylesApplicables). Empty
/// when there is none or its layout is empty; raises rz::Exception when its
/// layout cannot be read.
report::StyleSheet loadFolderStyleSheet(Connection &connection, const QString &name);

/// Gives a printed list's \a report the look of the folder's style sheet
/// \a sheetName (the folder's default one): its styles replace the list's
/// own where the sheet defines them all. A folder naming no sheet, or not
/// connected, leaves the list's own styles.
void applyFolderStyleSheet(report::Report &report, Connection &connection, const QString &sheetName);

} // namespace rz
