/*
 * Matches the entry rows already stored for an entry type against the lines of a new build, and
 * numbers the vouchers of the lines to write. FindEcrLine scans the lines in order with sameLine,
 * and EcrsChanged uses it for each active entry. VoucherNumbers walks the lines once, keeping a
 * number while category and date stay the same.
 */
#include "assets/engine/EcrMatcher.h"

namespace rz {

namespace {

// Compares only the account, date and amounts, so CptType, CptState, category and label never
// prevent a match; std::optional equality makes a null debit or credit equal only to another null.
bool sameLine(const TEcrLine &line, const StoredEcr &ecr)
{
    return line.Compte == ecr.Compte && line.DateEffet == ecr.DateEffet && line.Debit == ecr.Debit &&
           line.Credit == ecr.Credit;
}

} // namespace

int EcrMatcher::FindEcrLine(const std::vector<TEcrLine> &lines, const StoredEcr &ecr)
{
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (sameLine(lines[i], ecr))
            return static_cast<int>(i);
    return -1;
}

bool EcrMatcher::EcrsChanged(const std::vector<StoredEcr> &active, const std::vector<TEcrLine> *lines, bool aGenerer)
{
    if (!lines)
        return true;
    for (const StoredEcr &ecr : active) {
        const int found = FindEcrLine(*lines, ecr);
        if (found < 0)
            return true;
        // An entry written without its account while the type was not generated
        // must be built again once it is: the build then asks for the account.
        if (aGenerer && (*lines)[static_cast<std::size_t>(found)].CptState == 1)
            return true;
    }
    // Every active entry found a line, so the counts decide: 2 stored entries against 3 built
    // lines means the build added a line.
    return active.size() != lines->size();
}

std::vector<int> EcrMatcher::VoucherNumbers(const std::vector<TEcrLine> &lines, const SavedVouchers &saved,
                                            const std::function<int()> &nextVoucher)
{
    std::vector<int> numbers;
    numbers.reserve(lines.size());
    int current = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int categ = lines[i].CategEcr;
        const DateTime date = lines[i].DateEffet;
        // A new run starts at the first line or when category or date changes from the previous
        // line; for example, categories 1, 1, 0 at one date give numbers a, a, b.
        if (i == 0 || categ != lines[i - 1].CategEcr || date != lines[i - 1].DateEffet) {
            // A category outside 0 to 2 has no saved slot and always draws a new number.
            const std::optional<SavedVoucher> kept = categ >= 0 && categ < static_cast<int>(saved.size())
                                                         ? saved[static_cast<std::size_t>(categ)]
                                                         : std::nullopt;
            current = kept && kept->date == date ? kept->number : nextVoucher();
        }
        numbers.push_back(current);
    }
    return numbers;
}

} // namespace rz
