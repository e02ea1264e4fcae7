#pragma once

#include <QtCore/QString>

namespace rz {

/// What a row of the report repository shows in the report menus. Its
/// description holds two texts joined by "|" ("Bilan|Bilan détaillé"): the
/// short one for a toolbar, the long one for a menu entry; a description
/// without "|" serves for both.
struct ReportMenuTexts
{
    QString toolbar; ///< caption of a toolbar or of its button: the first part
    QString menu;    ///< caption of a menu entry or drop-down button: the last part
    QString hint;    ///< a report's or style sheet's long description, else the menu text
};

/// The texts of a folder (\a folder) or of a report or style sheet, from its
/// description and long description.
ReportMenuTexts reportMenuTexts(const QString &description, const QString &longDescription, bool folder);

} // namespace rz
