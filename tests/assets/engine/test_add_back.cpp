#include "assets/engine/AddBack.h"
#include "assets/engine/DerogatoryBalance.h"

#include "tests/assets/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace rz;
using namespace testsupport;

// A car of 30,000 whose ceiling is 18,300, depreciated over 60 months in the
// accounts and 36 for tax. Without derogatory depreciation a year deducts at
// most its accounting charge's share under the ceiling; with it, the
// derogatory bridges the accounting charge to the capped tax plan and each
// year deducts the tax charge.
TEST(AddBack, ACappedCarDeductsNoMoreThanItsChargesShareUnderTheCeiling)
{
    struct Year
    {
        const char *accounting, *tax;
        const char *without; ///< added back without derogatory depreciation
        const char *with;    ///< with it
    };
    const struct
    {
        const char *label;
        std::vector<Year> years;
    } cases[] = {
        {"bought on the first day of a year",
         {{"6000", "6100", "2340", "0"},
          {"6000", "6100", "2340", "0"},
          {"6000", "6100", "2340", "0"},
          {"6000", "0", "6000", "5700"},
          {"6000", "0", "6000", "6000"}}},
        {"bought on 1 April: the charges of nine months, then of three",
         {{"4500", "4575", "1755", "0"},
          {"6000", "6100", "2340", "0"},
          {"6000", "6100", "2340", "0"},
          {"6000", "1525", "4475", "4200"},
          {"6000", "0", "6000", "6000"},
          {"1500", "0", "1500", "1500"}}},
    };
    const AddBack::Asset without{false, C("30000"), C("18300")};
    const AddBack::Asset with{true, C("30000"), C("18300")};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        DerogatoryBalance derogatory;
        Currency deducted;
        for (const Year &y : c.years) {
            const Currency accounting = C(y.accounting), tax = C(y.tax);
            EXPECT_EQ(AddBack::of(without, accounting, tax, Currency(), 2), C(y.without)) << y.accounting;
            const Currency movement = derogatory.add(tax - accounting);
            const Currency addBack = AddBack::of(with, accounting, tax, movement, 2);
            EXPECT_EQ(addBack, C(y.with)) << y.accounting;
            deducted += accounting + movement - addBack;
        }
        EXPECT_EQ(deducted, C("18300")) << "with the derogatory, the capped tax plan";
    }
}

TEST(AddBack, TheShareAboveTheCeilingRoundsHalvesAwayFromZero)
{
    const struct
    {
        const char *label, *charge, *base, *ceiling;
        int decimals;
        const char *share;
    } cases[] = {
        {"0.585, half a cent up", "1.5", "30000", "18300", 2, "0.59"},
        {"-0.585, half a cent down", "-1.5", "30000", "18300", 2, "-0.59"},
        {"390.0195", "1000.05", "30000", "18300", 2, "390.02"},
        {"390.0195 without decimals", "1000.05", "30000", "18300", 0, "390"},
        {"a base at the ceiling", "6000", "18300", "18300", 2, "0"},
        {"a base under it", "6000", "16500", "18300", 2, "0"},
        {"no ceiling", "6000", "30000", "0", 2, "0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AddBack::ceilingShare(C(c.charge), C(c.base), C(c.ceiling), c.decimals), C(c.share)) << c.label;
}

// Without a ceiling, an asset without derogatory depreciation adds back the
// accounting charge beyond the tax charge, never less than nothing; with
// derogatory depreciation, the provision's rule (DerogatoryBalance).
TEST(AddBack, WithoutACeilingTheChargesAloneCount)
{
    const AddBack::Asset plain{false, C("5000"), Currency()};
    EXPECT_EQ(AddBack::of(plain, C("1000"), C("800"), Currency(), 2), C("200"));
    EXPECT_EQ(AddBack::of(plain, C("800"), C("1000"), Currency(), 2), C("0"));
    const AddBack::Asset derogatory{true, C("5000"), Currency()};
    EXPECT_EQ(AddBack::of(derogatory, C("1000"), C("800"), C("-150"), 2), C("50"));
    EXPECT_EQ(AddBack::of(derogatory, C("800"), C("1000"), C("0"), 2), C("-200"));
}

} // namespace
