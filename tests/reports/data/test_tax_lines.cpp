// The line of a tax table that an asset account goes on.
#include "reports/data/TaxLines.h"

#include <gtest/gtest.h>

namespace {

using rz::TaxForm;

// The cases show matching by leading digits: "2010000" and "21820000" land on the lines of their
// first digits, while "6063" and an empty account match nothing and fall to NON_VENTILE. " 2182 "
// still gives MATERIEL_TRANSPORT, so blanks around an account must not stop the match. The same
// account can land differently per form: "231" is CORPORELLES_EN_COURS under Form2054 but
// NON_VENTILE under Form2055.
TEST(TaxLines, EachAccountGoesOnItsLineAndAnUnmatchedOneOnNonVentile)
{
    struct Case
    {
        TaxForm form;
        const char *account;
        const char *line;
    };
    // One row per check, so adding a mapping means adding a row here; the loop below reports each
    // failing row on its own instead of stopping at the first.
    const Case cases[] = {
        // 2054: one account per line, the longest prefix deciding.
        {TaxForm::Form2054, "2010000", "FRAIS_ETABLISSEMENT"},
        {TaxForm::Form2054, "205", "AUTRES_INCORPORELLES"},
        {TaxForm::Form2054, "2320", "AUTRES_INCORPORELLES"}, // intangibles in progress: a choice
        {TaxForm::Form2054, "2111", "TERRAINS"},
        {TaxForm::Form2054, "2131", "CONSTRUCTIONS_SOL_PROPRE"},
        {TaxForm::Form2054, "2135", "CONSTRUCTIONS_INSTALLATIONS"},
        {TaxForm::Form2054, "2141", "CONSTRUCTIONS_SOL_AUTRUI"},
        {TaxForm::Form2054, "2145", "CONSTRUCTIONS_INSTALLATIONS"},
        {TaxForm::Form2054, "2154", "INSTALLATIONS_TECHNIQUES"},
        {TaxForm::Form2054, "2181", "AUTRES_INSTALLATIONS"},
        {TaxForm::Form2054, "21820000", "MATERIEL_TRANSPORT"},
        {TaxForm::Form2054, "2183", "MATERIEL_BUREAU"},
        {TaxForm::Form2054, "2184", "MATERIEL_BUREAU"},
        {TaxForm::Form2054, "2186", "EMBALLAGES_DIVERS"},
        {TaxForm::Form2054, "2188", "EMBALLAGES_DIVERS"},
        {TaxForm::Form2054, "231", "CORPORELLES_EN_COURS"},
        {TaxForm::Form2054, "238", "AVANCES_ACOMPTES"},
        {TaxForm::Form2054, "2610", "AUTRES_PARTICIPATIONS"},
        {TaxForm::Form2054, "2710", "AUTRES_TITRES"},
        {TaxForm::Form2054, "2740", "PRETS_AUTRES_FINANCIERES"},
        {TaxForm::Form2054, "2780", "PRETS_AUTRES_FINANCIERES"},
        {TaxForm::Form2054, "2790", "NON_VENTILE"}, // not an asset: excluded
        {TaxForm::Form2054, "6063", "NON_VENTILE"},
        {TaxForm::Form2054, "", "NON_VENTILE"},
        {TaxForm::Form2054, " 2182 ", "MATERIEL_TRANSPORT"},
        // 2055: the depreciable lines; what is not depreciated is on none.
        {TaxForm::Form2055, "2182", "MATERIEL_TRANSPORT"},
        {TaxForm::Form2055, "2135", "CONSTRUCTIONS_INSTALLATIONS"},
        {TaxForm::Form2055, "261", "FRAIS_TITRES_PARTICIPATIONS"},
        {TaxForm::Form2055, "231", "NON_VENTILE"},
        // OHADA: the SYSCOHADA chart, where 21 is intangible.
        {TaxForm::Ohada, "2110", "FRAIS_DEVELOPPEMENT"},
        {TaxForm::Ohada, "2181", "FRAIS_DEVELOPPEMENT"},
        {TaxForm::Ohada, "2130", "BREVETS_LOGICIELS"},
        {TaxForm::Ohada, "2150", "FONDS_COMMERCIAL"},
        {TaxForm::Ohada, "2182", "AUTRES_INCORPORELLES"},
        {TaxForm::Ohada, "2220", "TERRAINS"},
        {TaxForm::Ohada, "2281", "TERRAINS_PLACEMENT"},
        {TaxForm::Ohada, "2311", "BATIMENTS"},
        {TaxForm::Ohada, "2315", "BATIMENTS_PLACEMENT"},
        {TaxForm::Ohada, "2340", "AMENAGEMENTS"},
        {TaxForm::Ohada, "2441", "MATERIEL"},
        {TaxForm::Ohada, "2451", "MATERIEL_TRANSPORT"},
        {TaxForm::Ohada, "2495", "MATERIEL_TRANSPORT"},
        {TaxForm::Ohada, "2510", "AVANCES_INCORPORELLES"},
        {TaxForm::Ohada, "2520", "AVANCES_CORPORELLES"},
        {TaxForm::Ohada, "2600", "TITRES_PARTICIPATION"},
        {TaxForm::Ohada, "2740", "AUTRES_FINANCIERES"},
        {TaxForm::Ohada, "2011", "NON_VENTILE"},
    };
    for (const Case &c : cases) {
        // The form goes into the trace as its underlying integer, so a failure names both the
        // account and which table it was looked up in.
        SCOPED_TRACE(std::string(c.account) + " " + std::to_string(int(c.form)));
        // Only the code of the returned line is compared; Latin-1 conversion is enough because
        // every account and code in the table is ASCII.
        EXPECT_EQ(rz::taxLineOf(c.form, QString::fromLatin1(c.account)).code, QString::fromLatin1(c.line));
    }
}

// For each form the table must be non-empty and end on the "Non ventilé" line with group 0, its
// orders must run 1, 2, … with no gap, and every line before the last must have a positive group,
// so the last line is the only one left out of the totals.
TEST(TaxLines, TheUnmatchedLineIsLastAndInNoTotal)
{
    for (TaxForm form : {TaxForm::Form2054, TaxForm::Form2055, TaxForm::Ohada}) {
        const QList<rz::TaxLine> &lines = rz::taxLines(form);
        // ASSERT ends the test here, so last() is never called on an empty list.
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.last().caption, QString::fromUtf8("Non ventilé"));
        EXPECT_EQ(lines.last().group, 0);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Orders are 1-based: index 0 must carry order 1, index 4 order 5.
            EXPECT_EQ(lines[i].order, i + 1);
            if (i + 1 < lines.size()) {
                // The code is streamed into the message so a failure names the line that has no
                // group.
                EXPECT_GT(lines[i].group, 0) << lines[i].code.toStdString();
            }
        }
    }
}

} // namespace
