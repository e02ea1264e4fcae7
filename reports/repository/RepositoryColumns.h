#pragma once

#include <QtCore/QString>

/// The columns of the report repository (its tree of folders, its layouts and
/// style sheets) that its module, its window, its exchange packages and the
/// designer's save-as read and write, each spelt once for all of them.
namespace rz::reportcol {

inline const QString IdTree = QStringLiteral("Id_ReportTree");
inline const QString IdParent = QStringLiteral("Id_Parent");
inline const QString IdLayout = QStringLiteral("Id_ReportLayout");
inline const QString Description = QStringLiteral("Description");
inline const QString LongDescription = QStringLiteral("DescriptionLongue");
inline const QString VisibleInMenu = QStringLiteral("VisibleInMenu");
inline const QString Standard = QStringLiteral("Standard");
inline const QString TypeObjet = QStringLiteral("TypeObjet");
inline const QString LayoutField = QStringLiteral("Layout");
inline const QString StylesApplicable = QStringLiteral("FeuillesStylesApplicables");
inline const QString ButtonIcon = QStringLiteral("ButtonIcon");
inline const QString VersBD = QStringLiteral("VersBD");
inline const QString Formulaire = QStringLiteral("Formulaire");
inline const QString FiltreSQL = QStringLiteral("FiltreSQL");

/// The length of the name columns (Description).
inline constexpr int DescriptionLength = 30;

} // namespace rz::reportcol
