// The account check shared by the saves that write account numbers: empty
// values noted, each account looked up once, the refusal's text.
#include "accounting/records/AccountCheck.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace rz::test {
namespace {

// Each case runs its values through a fresh check whose lookup knows only 2154 and 44562. It then
// compares the empty flag, the refusal text and the number of lookups. The last case traces like
// this: "6871", an empty value, "6811 " and "6871" again. The empty value is noted and not looked
// up. "6811 " is asked as 6811. The repeated 6871 is not asked again, which makes 2 lookups. The
// message lists 6811 before 6871, in sorted order.
TEST(AccountCheck, GathersTheAccountsNotFoundSortedOnceEachAndNotesTheEmptyOnes)
{
    struct Case
    {
        const char *name;
        QStringList values;
        bool someEmpty;
        QString message;
        // Counts distinct accounts only. For example, "2154", "44562", "2154" gives 2, and a blank
        // value adds nothing.
        int lookups; // each account asked once
    };
    const Case cases[] = {
        {"tous trouvés", {QStringLiteral("2154"), QStringLiteral("44562"), QStringLiteral("2154")}, false, {}, 2},
        {"un vide", {QStringLiteral("2154"), QStringLiteral("  ")}, true, {}, 1},
        {"un absent",
         {QStringLiteral("6811"), QStringLiteral("2154")},
         false,
         QStringLiteral("Le compte 6811 n'existe pas"),
         2},
        {"deux absents, un répété, un vide",
         {QStringLiteral("6871"), QString(), QStringLiteral("6811 "), QStringLiteral("6871")},
         true,
         QStringLiteral("Les comptes 6811,6871 n'existent pas"),
         2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int asked = 0;
        // The lookup counts its own calls in asked, which is captured by reference and declared
        // before the check in the same loop turn.
        AccountCheck check([&](const QString &account) {
            ++asked;
            return account == u"2154" || account == u"44562";
        });
        for (const QString &value : c.values)
            check.check(value);
        EXPECT_EQ(check.someEmpty(), c.someEmpty);
        EXPECT_EQ(check.notFoundMessage(), c.message);
        EXPECT_EQ(asked, c.lookups);
    }
}

} // namespace
} // namespace rz::test
