#include "assets/engine/DerogatoryBalance.h"
#include "assets/engine/DotsObject.h"
#include "assets/engine/PlanRebuild.h"

#include "assets/engine/EVazor_DM.h"

#include "tests/assets/TestSupport.h"
#include "tests/support/ThrowsWithMessage.h"

#include <gtest/gtest.h>

namespace {

using namespace rz;
using namespace testsupport;

/// A row of calendar year \a year holding the two annuities, and the
/// derogatory amounts the read view gave it.
AnnuityRow yearRow(int id, int year, const char *comptable, const char *fiscale, const char *derog = nullptr,
                   const char *solde = nullptr)
{
    AnnuityRow r;
    r.Id_Annuite = id;
    r.DebutEx = D(year, 1, 1);
    r.FinEx = D(year, 12, 31);
    r.AnClos = false;
    r.plan(dtComptable).Dotation = amount(comptable);
    r.plan(dtComptable).DotAcquisition = amount(comptable);
    r.plan(dtFiscale).Dotation = amount(fiscale);
    r.plan(dtFiscale).DotAcquisition = amount(fiscale);
    r.AmortDerogatoire = amount(derog);
    r.SoldeAmortDerogatoire = amount(solde);
    return r;
}

TEST(Derogatory, DotationThenReprise)
{
    // 10000 depreciated over 5 years: linear in the accounts (2000 a year),
    // declining at 35 % for tax then linear over the last two years.
    AnnuityRowList rows({
        yearRow(1, 2020, "2000", "3500"),
        yearRow(2, 2021, "2000", "2275"),
        yearRow(3, 2022, "2000", "1478.75"),
        yearRow(4, 2023, "2000", "1373.13"),
        yearRow(5, 2024, "2000", "1373.12"),
    });
    EXPECT_TRUE(PlanRebuild::recomputeDerogatory(rows, DateTime()));
    const char *expected[][2] = {{"1500", "1500"},
                                 {"275", "1775"},
                                 {"-521.25", "1253.75"},
                                 {"-626.87", "626.88"},
                                 {"-626.88", "0"}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(rows.at(i).AmortDerogatoire, C(expected[i][0])) << i;
        EXPECT_EQ(rows.at(i).SoldeAmortDerogatoire, C(expected[i][1])) << i;
    }
    // Nothing moved: the entries stay as they are.
    EXPECT_FALSE(PlanRebuild::recomputeDerogatory(rows, DateTime()));
}

TEST(Derogatory, RecomputedFromTheThirdYear)
{
    // The first two rows keep what the read view gave them, even where it no
    // longer matches their annuities; the balance carries on from the second.
    AnnuityRowList rows({
        yearRow(1, 2020, "2000", "3500", "1400", "1400"),
        yearRow(2, 2021, "2000", "2275", "275", "1675"),
        yearRow(3, 2022, "2000", "1478.75", "-521.25", "1153.75"),
        yearRow(4, 2023, "2000", "1500", "-626.87", "526.88"),
        yearRow(5, 2024, "2000", nullptr, "-626.88", "-100"),
    });
    EXPECT_TRUE(PlanRebuild::recomputeDerogatory(rows, DateTime::encodeDateTime(2022, 1, 1, 15, 0, 0)));
    // The last year takes back what is left of the provision, no more.
    const char *expected[][2] = {{"1400", "1400"},
                                 {"275", "1675"},
                                 {"-521.25", "1153.75"},
                                 {"-500", "653.75"},
                                 {"-653.75", "0"}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(rows.at(i).AmortDerogatoire, C(expected[i][0])) << i;
        EXPECT_EQ(rows.at(i).SoldeAmortDerogatoire, C(expected[i][1])) << i;
    }

    // Annual amounts are compared with annual amounts: a running balance that
    // differs from its row's annual amount asks for no entry.
    AnnuityRowList same(
        {yearRow(1, 2020, "2000", "3500", "1500", "1500"), yearRow(2, 2021, "2000", "2275", "275", "1775")});
    EXPECT_FALSE(PlanRebuild::recomputeDerogatory(same, D(2021, 1, 1)));
    // A row never given its derogatory amount counts it as 0.
    AnnuityRowList unset({yearRow(1, 2020, "2000", "2000"), yearRow(2, 2021, "2000", "2500")});
    EXPECT_TRUE(PlanRebuild::recomputeDerogatory(unset, DateTime()));
    AnnuityRowList zero({yearRow(1, 2020, "2000", "2000")});
    EXPECT_FALSE(PlanRebuild::recomputeDerogatory(zero, DateTime()));
    EXPECT_EQ(zero.at(0).SoldeAmortDerogatoire, C("0"));
}

TEST(Derogatory, TheProvisionNeverFallsBelowZero)
{
    // Each year's difference (tax less accounting), the provision's movement,
    // the provision after it and what the year adds back (> 0) or deducts (< 0).
    struct Year
    {
        const char *difference, *movement, *balance, *addBack;
    };
    const struct
    {
        const char *label;
        std::vector<Year> years;
    } cases[] = {
        {"the accounting life shortened below the tax life",
         {{"150", "150", "150", "0"},
          {"-902.5", "-150", "0", "752.5"},
          {"-1986.62", "0", "0", "1986.62"},
          {"869.56", "0", "0", "-869.56"},
          {"1869.56", "0", "0", "-1869.56"}}},
        {"the add-backs deducted before the provision builds again",
         {{"100", "100", "100", "0"},
          {"-300", "-100", "0", "200"},
          {"150", "0", "0", "-150"},
          {"150", "100", "100", "-50"},
          {"-100", "-100", "0", "0"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        DerogatoryBalance derogatory;
        Currency addedBack;
        for (const Year &y : c.years) {
            const Currency movement = derogatory.add(C(y.difference));
            EXPECT_EQ(movement, C(y.movement)) << y.difference;
            EXPECT_EQ(derogatory.balance(), C(y.balance)) << y.difference;
            EXPECT_EQ(DerogatoryBalance::addBack(C(y.difference), movement), C(y.addBack)) << y.difference;
            addedBack += DerogatoryBalance::addBack(C(y.difference), movement);
        }
        EXPECT_EQ(addedBack, C("0")) << "whatever the years add back, later years deduct";
    }

    // Going on after stored years: a provision holds no add-back; at zero,
    // the add-backs are what the years' difference leaves below zero.
    EXPECT_EQ(DerogatoryBalance::resumedAt(C("300"), C("500")).difference(), C("300"));
    EXPECT_EQ(DerogatoryBalance::resumedAt(C("0"), C("-200")).difference(), C("-200"));
    EXPECT_EQ(DerogatoryBalance::resumedAt(C("0"), C("40")).difference(), C("0"));
}

TEST(PlanRebuild, EmptyRowsAreTrimmedAtBothEndsOnly)
{
    struct Case
    {
        std::vector<AnnuityRow> rows;
        std::vector<int> trimmed;
    };
    const Case cases[] = {
        {{yearRow(1, 2020, nullptr, nullptr), yearRow(2, 2021, "10", nullptr), yearRow(3, 2022, nullptr, nullptr),
          yearRow(4, 2023, nullptr, "5"), yearRow(5, 2024, nullptr, nullptr), yearRow(6, 2025, "0", "0")},
         {1, 6, 5}},
        {{yearRow(1, 2020, "10", "10"), yearRow(2, 2021, nullptr, "10")}, {}},
        {{yearRow(1, 2020, nullptr, nullptr), yearRow(2, 2021, nullptr, nullptr)}, {1, 2}},
        {{}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PlanRebuild::emptyAnnuitiesAtEnds(AnnuityRowList(c.rows)), c.trimmed) << c.rows.size();
}

/// An asset of 10000 acquired on 1 January 2020: 5 years linear in the
/// accounts, 3 years linear for tax.
class Rebuild : public ::testing::Test
{
protected:
    Rebuild()
    {
        comptable.Rule.Longevity = 60;
        comptable.Rule.DateRef = D(2020, 1, 1);
        comptable.Formulas = &comptableFormulas;
        fiscale.DotType = dtFiscale;
        fiscale.Rule = comptable.Rule;
        fiscale.Rule.Longevity = 36;
        fiscale.Formulas = &fiscaleFormulas;
        disposal.ValeurHT = C("10000");
        disposal.HasAccountingRule = true;
        disposal.DureeVieComptable = 60;
        disposal.TypeImpot = 901;
        disposal.DateAcquisition = D(2020, 1, 1);
    }

    PlanRebuildResult build(std::vector<PlanToBuild> plans, bool retrospective = false)
    {
        return PlanRebuild(engine).BuildPlans(rows, dots, asset, disposal, plans, retrospective, false);
    }
    void expectDerogatory(const std::vector<std::pair<const char *, const char *>> &expected)
    {
        ASSERT_EQ(rows.rowCount(), static_cast<int>(expected.size()));
        for (int i = 0; i < rows.rowCount(); ++i) {
            EXPECT_EQ(rows.at(i).AmortDerogatoire, C(expected[static_cast<std::size_t>(i)].first)) << i;
            EXPECT_EQ(rows.at(i).SoldeAmortDerogatoire, C(expected[static_cast<std::size_t>(i)].second)) << i;
        }
    }

    FinancialYears years{calendarYears(2020, 6)};
    PlanEngine engine{years, 2};
    CallablePlanFormulas comptableFormulas = CallablePlanFormulas::linear(C("10000"));
    CallablePlanFormulas fiscaleFormulas = CallablePlanFormulas::linear(C("10000"));
    PlanToBuild comptable;
    PlanToBuild fiscale;
    PlanAsset asset;
    DisposalFacts disposal;
    AnnuityRowList rows;
    TDotsObject dots;
};

TEST_F(Rebuild, BothPlansThenTheTaxPlanAlone)
{
    PlanRebuildResult r = build({fiscale, comptable});
    EXPECT_TRUE(r.DotationEntriesToRebuild);
    EXPECT_EQ(r.CalcSince, D(2020, 1, 1));
    EXPECT_EQ(r.ExClosComputedDotCpt, C("0"));
    EXPECT_EQ(r.ExClosComputedDotFisc, C("0"));
    ASSERT_TRUE(r.Gain.has_value());
    EXPECT_EQ(*r.Gain, DisposalGain()); // not disposed of
    EXPECT_TRUE(r.EmptyAnnuities.empty());
    expectDerogatory(
        {{"1333.33", "1333.33"}, {"1333.34", "2666.67"}, {"1333.33", "4000"}, {"-2000", "2000"}, {"-2000", "0"}});

    // The tax plan re-initialised alone: the accounting annuities stay as they
    // were and every row's derogatory amount is recomputed.
    std::vector<AnnuityPlanColumns> before;
    for (const AnnuityRow &row : rows.rows())
        before.push_back(row.plan(dtComptable));
    fiscale.Rule.Longevity = 48;
    r = build({fiscale});
    EXPECT_EQ(r.CalcSince, DateTime());
    EXPECT_FALSE(r.ExClosComputedDotCpt.has_value());
    EXPECT_FALSE(r.Gain.has_value());
    for (int i = 0; i < rows.rowCount(); ++i) {
        const AnnuityPlanColumns &c = rows.at(i).plan(dtComptable);
        EXPECT_EQ(c.Dotation, before[static_cast<std::size_t>(i)].Dotation) << i;
        EXPECT_EQ(c.DotAcquisition, before[static_cast<std::size_t>(i)].DotAcquisition) << i;
        EXPECT_EQ(c.VNCDebut, before[static_cast<std::size_t>(i)].VNCDebut) << i;
    }
    expectDerogatory({{"500", "500"}, {"500", "1000"}, {"500", "1500"}, {"500", "2000"}, {"-2000", "0"}});

    // Rebuilding what did not move asks for no entry.
    EXPECT_FALSE(build({comptable, fiscale}).DotationEntriesToRebuild);
}

TEST_F(Rebuild, DerogatoryFromTheThirdYearCarriesTheEarlierBalance)
{
    build({comptable, fiscale});
    // The accounting life becomes 4 years from the third year on: the rows
    // before keep their amounts, the fifth row empties and is trimmed.
    comptable.Rule.Longevity = 48;
    comptable.BaseDate = D(2022, 1, 1);
    const PlanRebuildResult r = build({comptable});
    EXPECT_EQ(r.CalcSince, D(2022, 1, 1));
    EXPECT_TRUE(r.DotationEntriesToRebuild);
    ASSERT_EQ(r.EmptyAnnuities, std::vector<int>{rows.at(4).Id_Annuite});
    rows.remove(4);
    expectDerogatory({{"1333.33", "1333.33"}, {"1333.34", "2666.67"}, {"333.33", "3000"}, {"-3000", "0"}});
}

TEST_F(Rebuild, ClosedTotals)
{
    build({comptable, fiscale});
    years = FinancialYears(calendarYears(2020, 6, 2));
    for (int i = 0; i < 2; ++i) {
        AnnuityRow row = rows.at(i);
        row.AnClos = true;
        rows.post(i, row);
    }
    const PlanRebuildResult r = build({comptable, fiscale});
    EXPECT_EQ(r.ExClosComputedDotCpt, C("4000"));
    EXPECT_EQ(r.ExClosComputedDotFisc, C("6666.67"));
    EXPECT_EQ(r.CalcSince, D(2022, 1, 1));
}

TEST_F(Rebuild, DisposalGainFollowsTheAccountingPlan)
{
    asset.Id_TypeCession = 301;
    asset.DateCession = D(2022, 6, 30);
    disposal.MontantCession = C("12000");
    struct Case
    {
        bool dotationComp;
        const char *provision;
        const char *ct, *lt;
    };
    // Two annuities (4000) depreciated, or three (6000) with the disposal year's.
    const Case cases[] = {{false, nullptr, "4000", "2000"},
                          {true, nullptr, "6000", "2000"},
                          {true, "500", "6000", "2500"}};
    for (const Case &c : cases) {
        asset.DotationComp = c.dotationComp;
        if (c.provision)
            asset.Provisions = {DatedAmount{D(2021, 12, 31), C(c.provision)}};
        const PlanRebuildResult r = build({comptable});
        ASSERT_TRUE(r.Gain.has_value());
        EXPECT_EQ(r.Gain->PlusOuMoinsValueCT, C(c.ct)) << c.dotationComp;
        EXPECT_EQ(r.Gain->PlusOuMoinsValueLT, C(c.lt)) << c.dotationComp;
    }
}

TEST_F(Rebuild, FailingPlanLeavesItsRowsAsTheyWere)
{
    build({comptable});
    const std::vector<AnnuityRow> before = rows.rows();
    fiscale.Rule.DateRef = D(2019, 6, 1);
    ASSERT_TRUE(rz::test::throwsWithMessage<EVazor_DM>([&] { build({fiscale}); },
                                                       QStringLiteral("La date est antérieure au premier exercice")));
    ASSERT_EQ(rows.rowCount(), static_cast<int>(before.size()));
    for (int i = 0; i < rows.rowCount(); ++i) {
        EXPECT_FALSE(rows.at(i).plan(dtFiscale).hasPart()) << i;
        EXPECT_EQ(rows.at(i).AmortDerogatoire, before[static_cast<std::size_t>(i)].AmortDerogatoire) << i;
    }
}

} // namespace
