/*
 * Checks that rz::selectionFormOf maps a form number to its report class and tells whether that
 * form carries sorts, that out-of-range numbers give no form, and which data set names
 * rz::reportDataSetName gives.
 */
#include "reports/data/ReportClasses.h"

#include <gtest/gtest.h>

namespace {

TEST(SelectionForms, EachClassHasAFormWithSortsThenOneWithout)
{
    struct Case
    {
        int form;
        rz::ReportClass reportClass;
        bool withSorts;
    };
    // The form with sorts comes first and the one without comes next. For example, forms 11 and 12
    // both belong to PartialDepreciation.
    const Case cases[] = {
        {1, rz::ReportClass::Assets, true},
        {2, rz::ReportClass::Assets, false},
        {3, rz::ReportClass::Annuities, true},
        {11, rz::ReportClass::PartialDepreciation, true},
        {12, rz::ReportClass::PartialDepreciation, false},
        {15, rz::ReportClass::AssetsAndLeases, true},
        {16, rz::ReportClass::AssetsAndLeases, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.form);
        const std::optional<rz::SelectionForm> form = rz::selectionFormOf(c.form);
        ASSERT_TRUE(form.has_value());
        EXPECT_EQ(form->reportClass, c.reportClass);
        EXPECT_EQ(form->withSorts, c.withSorts);
    }
}

TEST(SelectionForms, NoneForNoFormOrPastTheLastClass)
{
    // Zero, negative numbers, and numbers from 17 upward all give an empty optional.
    for (int form : {0, -1, 17, 100}) {
        SCOPED_TRACE(form);
        EXPECT_FALSE(rz::selectionFormOf(form).has_value());
    }
}

// PartialDepreciation reads the same data set as Assets, while AssetsAndLeases has its own.
TEST(SelectionForms, ThePartialDepreciationClassPrintsTheAssets)
{
    EXPECT_EQ(rz::reportDataSetName(rz::ReportClass::PartialDepreciation),
              rz::reportDataSetName(rz::ReportClass::Assets));
    EXPECT_EQ(rz::reportDataSetName(rz::ReportClass::AssetsAndLeases), QStringLiteral("BiensEx"));
}

} // namespace
