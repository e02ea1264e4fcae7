#pragma once

#include <QtCore/QString>

namespace rz {

/// Applies an edit mask "mask;save;blank" to a text, as an edit field with that
/// mask would show it. Mask characters:
///   0 9 #  digit (required, optional, optional or sign)
///   L l    letter (required, optional)
///   A a    letter or digit (required, optional)
///   C c    any character (required, optional)
///   > < <> upper case, lower case, case as typed for what follows
///   \x     x as a literal;  : /  time and date separators of the settings
///   !      accepted and ignored (no trimming)
/// Any other character is a literal. With save "0" the text holds only the
/// characters typed, which fill the mask's positions in order, literals being
/// inserted; with save "1" the text holds the literals too, which are then
/// passed over. A position without a character shows the blank character
/// (the third field, "_" by default).
QString FormatMaskText(const QString &editMask, const QString &value);

} // namespace rz
