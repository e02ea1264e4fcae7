#pragma once

#include "platform/report/StyleSheet.h"

#include <QtCore/QString>

#include <functional>

namespace rz {

class Connection;

/// The folder's style sheet of that name: a layout object of the style-sheet
/// kind (TypeObjet 2) that may be applied (FeuillesStylesApplicables). Empty
/// when there is none or its layout is empty; raises rz::Exception when its
/// layout cannot be read.
report::StyleSheet loadFolderStyleSheet(Connection &connection, const QString &name);

/// Makes the lists' printing take the look of the folder's default style sheet:
/// sheetName gives its name (the folder's preference), connection the folder.
/// A folder naming no sheet prints with the list's own styles.
void installFolderStyleSheetHook(std::function<Connection *()> connection, std::function<QString()> sheetName);

} // namespace rz
