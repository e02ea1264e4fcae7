#pragma once

#include "assets/engine/EcrLines.h"

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace rz {

/// The amounts, account and date of one stored entry row, as compared with
/// the lines of a new build.
struct StoredEcr
{
    QString Compte; ///< empty stands for null
    DateTime DateEffet;
    std::optional<Currency> Debit;
    std::optional<Currency> Credit;
};

/// A voucher number (LocSeq) kept from the entries a rebuild reverses or
/// deletes, and the date of those entries.
struct SavedVoucher
{
    int number = 0;
    DateTime date;
};

/// The vouchers kept, one per category (0 normal, 1 reversal, 2 regularisation).
using SavedVouchers = std::array<std::optional<SavedVoucher>, 3>;

/// Compares the entries already stored for one entry type and reference with
/// the lines of a new build, and numbers the vouchers of the lines written.
/// Nothing here touches a dataset.
class EcrMatcher
{
public:
    /// The first line equal to \a ecr on account, date, debit and credit
    /// (null equal to null, an empty account equal to null); -1 when none.
    static int FindEcrLine(const std::vector<TEcrLine> &lines, const StoredEcr &ecr);

    /// Whether the active entries \a active differ from \a lines: always when
    /// the lines were not built (a removal); otherwise when an entry has no
    /// equal line, when its line lacks an account that the type's "generate"
    /// flag (\a aGenerer) requires, or when the counts differ.
    static bool EcrsChanged(const std::vector<StoredEcr> &active, const std::vector<TEcrLine> *lines, bool aGenerer);

    /// The voucher number of each line of \a lines, in order: every run of
    /// lines of the same category and date shares one number, the one saved
    /// for that category when it was saved at that date, else a new one from
    /// \a nextVoucher. A ledger takes a voucher by its number in the journal:
    /// a number never stands for two dates, as it would when the lines of a
    /// reversed entry keep their number at their date and a new date reused it.
    static std::vector<int> VoucherNumbers(const std::vector<TEcrLine> &lines, const SavedVouchers &saved,
                                           const std::function<int()> &nextVoucher);
};

} // namespace rz
