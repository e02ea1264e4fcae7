/*
 * Tests for EcrMatcher's three checks. EcrsChanged decides whether newly built lines differ from
 * the entries already stored, ignoring order. FindEcrLine locates a stored entry among the lines.
 * VoucherNumbers gives each run of lines a voucher number, reusing a saved number when its date
 * still fits and otherwise asking the supplied generator. The two helpers build lines and entries
 * dated 2023-01-01 unless told otherwise.
 */
#include "assets/engine/EcrMatcher.h"
#include "tests/assets/TestSupport.h"

#include <gtest/gtest.h>

namespace rz {
namespace {

using testsupport::C;
using testsupport::D;

// A null debit or credit leaves that side unset, so the helper can build one-sided lines. CptState
// 1 marks a line whose type is generated.
TEcrLine line(const char *compte, const char *debit, const char *credit, int categ = 0, int cptState = 0)
{
    TEcrLine l;
    l.Compte = QString::fromLatin1(compte);
    l.DateEffet = D(2023, 1, 1);
    if (debit)
        l.Debit = C(debit);
    if (credit)
        l.Credit = C(credit);
    l.CategEcr = categ;
    l.CptState = cptState;
    return l;
}

// The date parameter lets a case differ from the lines only by its effect date.
StoredEcr stored(const char *compte, const char *debit, const char *credit, DateTime date = D(2023, 1, 1))
{
    StoredEcr e;
    e.Compte = QString::fromLatin1(compte);
    e.DateEffet = date;
    if (debit)
        e.Debit = C(debit);
    if (credit)
        e.Credit = C(credit);
    return e;
}

TEST(EcrMatcher, StoredEntriesAreComparedWithTheNewLines)
{
    // The lines are listed in a different order from the stored entries below, so matching must
    // not depend on position.
    const std::vector<TEcrLine> lines = {line("404", nullptr, "1200"), line("44566", "200", nullptr),
                                         line("2183", "1000", nullptr)};
    const std::vector<StoredEcr> same = {stored("2183", "1000", nullptr), stored("404", nullptr, "1200"),
                                         stored("44566", "200", nullptr)};
    // In "a line less" the stored side has a duplicate 2183 entry, so four entries face three
    // lines. Each line can match only one entry.
    const struct
    {
        const char *what;
        std::vector<StoredEcr> active;
        bool changed;
    } cases[] = {
        {"the same lines in another order", same, false},
        {"an amount changed", {stored("404", nullptr, "1300"), same[0], same[2]}, true},
        {"the side changed", {stored("404", "1200", nullptr), same[0], same[2]}, true},
        {"the account changed", {stored("405", nullptr, "1200"), same[0], same[2]}, true},
        {"the date changed", {stored("404", nullptr, "1200", D(2023, 1, 2)), same[0], same[2]}, true},
        {"a line more", {same[0], same[1]}, true},
        {"a line less", {same[0], same[1], same[2], stored("2183", "1000", nullptr)}, true},
        {"nothing stored", {}, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EcrMatcher::EcrsChanged(c.active, &lines, false), c.changed) << c.what;

    // A removal (no lines built) always changes the entries.
    EXPECT_TRUE(EcrMatcher::EcrsChanged(same, nullptr, false));
    // A null line list means removal, which counts as a change even with nothing stored.
    EXPECT_TRUE(EcrMatcher::EcrsChanged({}, nullptr, false));
    // No line and no entry: nothing to do.
    const std::vector<TEcrLine> none;
    // An empty but non-null list with no entries is treated differently from null.
    EXPECT_FALSE(EcrMatcher::EcrsChanged({}, &none, false));
}

TEST(EcrMatcher, AnEmptyAccountEqualsANullOneButMustBeGivenOnceGenerated)
{
    // Written without its account while the type was not generated.
    const std::vector<StoredEcr> active = {stored("", nullptr, "1200"), stored("2183", "1200", nullptr)};
    const std::vector<TEcrLine> notGenerated = {line("", nullptr, "1200"), line("2183", "1200", nullptr)};
    // Both sides lack the account, and the type is not generated, so they match.
    EXPECT_FALSE(EcrMatcher::EcrsChanged(active, &notGenerated, false));
    // The type is generated now: the line misses its account, the entry is built again (and refused).
    const std::vector<TEcrLine> generated = {line("", nullptr, "1200", 0, 1), line("2183", "1200", nullptr)};
    // The same entries now count as changed because the first line is flagged and the third
    // argument is true.
    EXPECT_TRUE(EcrMatcher::EcrsChanged(active, &generated, true));
    // The entry with no account is still found at index 0. A swapped side, as on the next line,
    // finds nothing.
    EXPECT_EQ(EcrMatcher::FindEcrLine(generated, active[0]), 0);
    EXPECT_EQ(EcrMatcher::FindEcrLine(generated, stored("2183", nullptr, "1200")), -1);
}

// A ledger takes a voucher by its number in the journal: one number never
// stands for two dates, neither in one build nor beside the reversed lines
// that keep theirs at the old date.
TEST(EcrMatcher, EachRunOfACategoryAndDateSharesOneVoucher)
{
    // The first pair is category 0 and the second pair category 1. The saved slots below are read
    // in that order, with a third slot left over.
    const std::vector<TEcrLine> lines = {line("2818", nullptr, "10"), line("6811", "10", nullptr),
                                         line("2818", "10", nullptr, 1), line("6811", nullptr, "10", 1)};
    const SavedVoucher at7{7, D(2023, 1, 1)};
    const SavedVoucher at8{8, D(2023, 1, 1)};
    const SavedVoucher at9{9, D(2023, 1, 1)};
    // The number is 7, but the date is a day before the lines, so it cannot be reused.
    const SavedVoucher movedFrom{7, D(2022, 12, 31)};
    TEcrLine later = line("6811", "10", nullptr);
    later.DateEffet = D(2023, 6, 30);
    // All four lines are category 0, but the last is dated 2023-06-30, which starts a second run.
    const std::vector<TEcrLine> twoDates = {line("2818", nullptr, "10"), line("6811", "10", nullptr),
                                            line("2818", nullptr, "10"), later};
    const struct
    {
        const char *what;
        // These references point to vectors declared above, which outlive the cases.
        const std::vector<TEcrLine> &lines;
        SavedVouchers saved;
        std::vector<int> vouchers;
    } cases[] = {
        {"nothing kept: a new number per category", lines, {}, {100, 100, 101, 101}},
        {"the normal entry's number kept", lines, {at7, std::nullopt, std::nullopt}, {7, 7, 100, 100}},
        {"both kept", lines, {at7, at8, std::nullopt}, {7, 7, 8, 8}},
        {"only a regularisation's kept", lines, {std::nullopt, std::nullopt, at9}, {100, 100, 101, 101}},
        {"kept at another date: a new number", lines, {movedFrom, at8, std::nullopt}, {100, 100, 8, 8}},
        {"two dates in one category: two numbers", twoDates, {at7, std::nullopt, std::nullopt}, {7, 7, 7, 100}},
    };
    for (const auto &c : cases) {
        // The generator is reset for every case. For example, with nothing saved, category 0 gets
        // 100 and category 1 gets 101.
        int next = 100;
        EXPECT_EQ(EcrMatcher::VoucherNumbers(c.lines, c.saved, [&next] { return next++; }), c.vouchers) << c.what;
    }
    // With no lines there are no runs, so the generator must never be called.
    int calls = 0;
    EXPECT_TRUE(EcrMatcher::VoucherNumbers({}, {}, [&calls] { return ++calls; }).empty());
    EXPECT_EQ(calls, 0);
}

} // namespace
} // namespace rz
