#pragma once

#include <QtCore/QString>

#include <array>

namespace rz {

/// Status answered by the procedures that post an asset's entries to the
/// accounting and delete them there: 0 or below a success, above 0 the
/// reason of a failure. The accounting side and every caller read them here.
enum EcrTrfStatus : int {
    EcrTrfInserted = -2,       ///< entries written to the accounting
    EcrTrfDeleted = -1,        ///< entries removed from the accounting
    EcrTrfAlreadyDone = 0,     ///< nothing left to post
    EcrTrfJournalNotFound = 1, ///< the entry's journal is not in the accounting
    EcrTrfPeriodNotOpen = 2,   ///< no open year or journal period at the entry's date
    EcrTrfPeriodClosed = 3,    ///< the year or the journal period is closed
    EcrTrfNoSequence = 4,      ///< no sequence could be given
    EcrTrfAccountMissing = 5,  ///< the account is not in the chart of accounts
    EcrTrfNoEntryNumber = 6,   ///< no entry number could be given
    EcrTrfEntryMarked = 7,     ///< marked, reconciled or in a VAT return: locked
    EcrTrfEntryValidated = 8,  ///< validated in the accounting: locked
    EcrTrfNoVoucherNumber = 9, ///< no voucher number could be given
};

inline constexpr int EcrTrfStatusFirst = EcrTrfInserted;
inline constexpr int EcrTrfStatusLast = EcrTrfNoVoucherNumber;

/// A status is a success at 0 and below.
inline constexpr bool EcrTrfSucceeded(int status)
{
    return status <= 0;
}

/// The French texts of the statuses, indexed by the status itself (-2 to 9).
/// A status outside that range, which a caller may still receive from a
/// procedure, gives a generic text holding its number instead of reading
/// beyond the table.
class EcrTrfStatusTexts
{
public:
    QString operator[](int status) const
    {
        if (status < EcrTrfStatusFirst || status > EcrTrfStatusLast)
            return QStringLiteral("Statut de transfert inconnu (%1)").arg(status);
        return texts()[std::size_t(status - EcrTrfStatusFirst)];
    }

private:
    static const std::array<QString, EcrTrfStatusLast - EcrTrfStatusFirst + 1> &texts()
    {
        static const std::array<QString, EcrTrfStatusLast - EcrTrfStatusFirst + 1> all = {
            QStringLiteral("Ecriture insérée"),
            QStringLiteral("Ecriture supprimée"),
            QStringLiteral("Ecriture déja traitée"),
            QStringLiteral("Journal non trouvé"),
            QStringLiteral("Période non ouverte"),
            QStringLiteral("Journal clos ou exercice clos"),
            QStringLiteral("Impossible d'attribuer une séquence"),
            QStringLiteral("Le compte n'existe pas"),
            QStringLiteral("Impossible d'attribuer un numéro d'écriture"),
            QStringLiteral("Ecriture marquée, rapprochée ou appartenant à une déclaration de TVA. Modification ou "
                           "suppression impossiple"),
            QStringLiteral("Ecriture validée, modification ou suppression impossible"),
            QStringLiteral("Impossible d'attribuer un numéro de pièce. Vérifier les options du journal, la "
                           "numérotation automatique doit être cochée!"),
        };
        return all;
    }
};

} // namespace rz

/// Texts of the transfer statuses: EcrTrfStatusLib[status] for -2 to 9, a
/// generic text with the number for any other status.
inline const rz::EcrTrfStatusTexts EcrTrfStatusLib;

namespace rz {
/// The French text of a status, for callers that show it.
inline QString EcrTrfStatusText(int status)
{
    return EcrTrfStatusLib[status];
}
} // namespace rz
