#include "reports/repository/ReportMenuTexts.h"

#include <gtest/gtest.h>

namespace {

struct MenuTextsCase
{
    const char *description;
    const char *longDescription;
    bool folder;
    const char *toolbar;
    const char *menu;
    const char *hint;
};

class ReportMenuTextsTable : public testing::TestWithParam<MenuTextsCase>
{
};

TEST_P(ReportMenuTextsTable, SplitsTheDescription)
{
    const MenuTextsCase &c = GetParam();
    const rz::ReportMenuTexts texts =
        rz::reportMenuTexts(QString::fromUtf8(c.description), QString::fromUtf8(c.longDescription), c.folder);
    EXPECT_EQ(texts.toolbar, QString::fromUtf8(c.toolbar));
    EXPECT_EQ(texts.menu, QString::fromUtf8(c.menu));
    EXPECT_EQ(texts.hint, QString::fromUtf8(c.hint));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ReportMenuTextsTable,
    testing::Values(
        // A report without long description: its menu text is its hint.
        MenuTextsCase{"Bilan|Bilan détaillé", "", false, "Bilan", "Bilan détaillé", "Bilan détaillé"},
        MenuTextsCase{"Bilan|Bilan détaillé", "Bilan par compte", false, "Bilan", "Bilan détaillé", "Bilan par compte"},
        // No bar: one text for all three.
        MenuTextsCase{"Inventaire", "", false, "Inventaire", "Inventaire", "Inventaire"},
        // More than one bar: the first part and the last.
        MenuTextsCase{"A|B|C", "", false, "A", "C", "C"},
        // A folder's hint is its menu text, whatever its long description.
        MenuTextsCase{"Fiscal|Etats fiscaux", "ignorée", true, "Fiscal", "Etats fiscaux", "Etats fiscaux"},
        MenuTextsCase{"", "", true, "", "", ""}));

} // namespace
