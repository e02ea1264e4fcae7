/*
 * Checks the display texts AssetTexts builds for an asset card: the ceilings in force, a
 * disposal's gains or losses, the disposal date, the component and composite descriptions, induced
 * amounts, a year's span and the analytic section warning. Most tests are tables of inputs
 * compared with exact strings. Trailing padding spaces are part of those strings, so any change to
 * number formatting or padding shows up here.
 */
#include "assets/engine/AssetTexts.h"

#include "tests/assets/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace rz;
using namespace testsupport;

// Decodes UTF-8 so that the accented expected texts compare equal to the QStrings AssetTexts
// returns.
QString U(const char *text)
{
    return QString::fromUtf8(text);
}

TEST(AssetTexts, CeilingsInForceAtTheTwoDates)
{
    // Equal nonzero amounts make one "En vigueur" line, and different ones make a line per date
    // joined by a newline. A zero amount drops its date's line. When both amounts are zero the
    // text is "Pas encore en vigueur" only if the asset has a category, and empty otherwise.
    const struct
    {
        const char *atAcquisition, *atService;
        bool hasCategory;
        const char *text;
    } cases[] = {
        {"1000", "1000", true, "En vigueur: 1000,00   "},
        {"1000", "800", true,
         "En vigueur à la date d'acquisition: 1000,00    \nEn vigueur à la date de mise en service: 800,00    "},
        {"0", "800", true, "En vigueur à la date de mise en service: 800,00    "},
        {"800", "0", true, "En vigueur à la date d'acquisition: 800,00     "},
        {"0", "0", true, "Pas encore en vigueur"},
        {"0", "0", false, ""},
    };
    // The trailing spaces differ from case to case and must match exactly.
    for (const auto &c : cases)
        EXPECT_EQ(AssetTexts::Plafonds(C(c.atAcquisition), C(c.atService), c.hasCategory), U(c.text))
            << c.atAcquisition << " / " << c.atService;
}

TEST(AssetTexts, GainsOfADisposal)
{
    // A pending plan recalculation overrides any amounts. Otherwise the sign picks plus or moins
    // value, the amount is printed without its sign, and a nonzero long-term part follows the
    // short-term text after a comma.
    const struct
    {
        bool pending;
        const char *shortTerm, *longTerm;
        const char *text;
    } cases[] = {
        {true, "150", "20", "<En attente de recalcul du plan>"},
        {false, "0", "0", "Aucune plus value"},
        {false, "150.5", "0", "Plus value à court terme : 150,50      "},
        {false, "-150.5", "0", "Moins value à court terme : 150,50      "},
        {false, "0", "20", "Pas de plus value à court terme , plus value à long terme : 20,00       "},
        {false, "-3", "-20", "Moins value à court terme : 3,00         , moins value à long terme : 20,00       "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AssetTexts::LibPMV(c.pending, C(c.shortTerm), C(c.longTerm)), U(c.text))
            << c.shortTerm << " / " << c.longTerm;
}

TEST(AssetTexts, DisposalAndFamilyTexts)
{
    EXPECT_EQ(AssetTexts::BienCedeLe(D(2024, 3, 15), false), U("Cédée le 15/03/2024"));
    EXPECT_EQ(AssetTexts::BienCedeLe(D(2024, 3, 15), true), U("Cession induite le 15/03/2024"));
    // A default DateTime gives an empty text whatever the flag.
    EXPECT_EQ(AssetTexts::BienCedeLe(DateTime(), false), QString());

    const QString descript = AssetTexts::ComponentDescript(U("C-01"), U("Chaîne de montage"));
    EXPECT_EQ(descript, U("Composant de [C-01] [Chaîne de montage]"));
    // Type 1002 replaces the description with a fixed text, 1003 and 1004 return the given
    // description, and 1001 gives an empty string.
    EXPECT_EQ(AssetTexts::RizaTypeDescript(1002, descript), U("Immobilisation composée"));
    EXPECT_EQ(AssetTexts::RizaTypeDescript(1003, descript), descript);
    EXPECT_EQ(AssetTexts::RizaTypeDescript(1004, descript), descript);
    EXPECT_EQ(AssetTexts::RizaTypeDescript(1001, descript), QString());

    EXPECT_EQ(AssetTexts::MtInduitStr(C("12.5"), 1002), U("Dont 12,50 induit par le(s) composant(s)"));
    EXPECT_EQ(AssetTexts::MtInduitStr(C("12.5"), 1003), U("Dont 12,50 induit par le composé"));
    // A zero amount or type 1001 gives no text; the wording differs between 1002 and 1003.
    EXPECT_EQ(AssetTexts::MtInduitStr(C("0"), 1002), QString());
    EXPECT_EQ(AssetTexts::MtInduitStr(C("12.5"), 1001), QString());

    EXPECT_EQ(AssetTexts::Annuite(D(2023, 1, 1), D(2023, 12, 31)), U("01/01/2023 - 31/12/2023"));
}

TEST(AssetTexts, TheLastSectionWarningThatHoldsWins)
{
    // Every field is in a valid state, so there is no warning.
    AssetAnalytics::Section section{U("Atelier"), true, U("S"), U("P1"), U("Production"), true};
    EXPECT_EQ(AssetTexts::WarningAnaSection(section), QString());
    // Each step breaks one more condition while the earlier ones still fail, and only the latest
    // one's message is expected: a later check replaces the earlier text rather than appending to
    // it. The plan message alone has no trailing newline.
    section.active = false;
    EXPECT_EQ(AssetTexts::WarningAnaSection(section), U("La section choisie est inactive!\n"));
    section.type = U("T");
    EXPECT_EQ(AssetTexts::WarningAnaSection(section), U("La section choisie est une section de totalisation!\n"));
    section.planActive = false;
    EXPECT_EQ(AssetTexts::WarningAnaSection(section), U("Le plan (P1 Production) associé à la section est inactif!"));
}

} // namespace
