#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

namespace rz {

/// The tables of a tax return that list fixed assets by line.
enum class TaxForm {
    Form2054, ///< "2054 - Immobilisations" (French chart of accounts)
    Form2055, ///< "2055 - Amortissements" (its depreciable lines)
    Ohada,    ///< OHADA notes 3A, 3C and 3D (SYSCOHADA accounts 21 to 27)
};

/// One line of a table and the asset accounts it takes.
struct TaxLine
{
    int order = 0;   ///< position on the form (the unmatched line last)
    QString code;    ///< a short stable key ("TERRAINS", "NON_VENTILE" ...)
    QString caption; ///< the caption printed on the form
    int group = 0;   ///< the total the line adds to: 1 to 4 (TOTAL I to IV), 0 for the unmatched line
    QString groupCaption;
    QStringList prefixes; ///< account prefixes, the longest match wins; "-" before one excludes it
};

/// The lines of \a form, in form order, the "Non ventilé" line last.
const QList<TaxLine> &taxLines(TaxForm form);

/// The line of \a form that takes the asset account \a account: the line of
/// the longest matching prefix (an exclusion prefix beats a shorter one); the
/// "Non ventilé" line when none matches (an empty account included).
const TaxLine &taxLineOf(TaxForm form, const QString &account);

/// The name layouts read the tax-line source of \a form under: "Lignes 2054",
/// "Lignes 2055", "Lignes OHADA". Each holds the rows of the main dataset
/// opened last (a row without CompteRiza, an annuity say, takes its asset's
/// account), ordered by their line (then as read), with every column of
/// that dataset and the fields LigneOrdre (integer), LigneCode, LigneLibellé,
/// LigneGroupe (integer), LigneGroupeLibellé, NonVentilé (boolean: the
/// "Non ventilé" line) and LigneVide (boolean: a row standing for a line of
/// the form that no asset is on, every column of the dataset null), so that
/// the form prints every line and a group footer per line totals it.
QString taxLineSourceName(TaxForm form);

} // namespace rz
