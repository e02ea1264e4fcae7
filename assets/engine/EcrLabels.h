#pragma once

#include "assets/engine/AppConsts.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace rz {

/// The labels of an asset's entries: a new entry's, a reversed entry's and a
/// relabelled entry's. Every label is cut to the width of its column, after
/// its prefix, so that the prefix always stays.
class EcrLabels
{
public:
    /// Width of the Libellé column of IM_Ecritures.
    static constexpr int LibelleWidth = 100;

    static const QString ContrepassationPrefix; ///< "CONTREPASSATION : ", category 1
    static const QString RegularisationPrefix;  ///< "REGULARISATION : ", category 2
    static const QString AnnulationPrefix;      ///< "ANNULATION : ", a reversed transferred entry

    /// The prefix of the entries of category \a categEcr (empty for category 0).
    static QString CategoryPrefix(int categEcr);

    /// "%s %s(%s)": the type's word, the asset's label and code, after the
    /// category's prefix.
    static QString NewEcrLabel(TEcrType et, int categEcr, const QString &intitule, const QString &code,
                               int width = LibelleWidth);
    /// The label of an entry reversed in place: "ANNULATION : " and its label.
    static QString ReversedLabel(const QString &label, int width = LibelleWidth);
    /// The label of an active entry after the asset's code or label changed:
    /// the word of its type (402 keeps "ECART DOTATION" when its label holds
    /// it), after the prefix of its category. A type outside 401 to 406
    /// keeps its label.
    static QString RelabelledEcr(int idType, int categEcr, const QString &label, const QString &intitule,
                                 const QString &code, int width = LibelleWidth);

    /// \a text cut to \a width characters, never inside a surrogate pair.
    static QString Cut(const QString &text, int width);

    /// The refusal of an operation that would hand the entries of the assets
    /// of \a codes to a ledger while their voucher numbers are provisional
    /// (zero or below), each named once in order; entries of no asset when
    /// \a codes names none.
    static QString ProvisionalVouchers(const QStringList &codes);
};

} // namespace rz
