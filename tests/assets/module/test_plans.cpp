// The plans of an asset rebuilt through the module's datasets with the
// delivered rules: "Linéaire comptable" (1) and "Dégressif fiscal" (4).
#include "AssetModuleTestSupport.h"

#include "assets/engine/AnnuityRow.h"
#include "platform/core/Exception.h"

#include <tuple>
#include <vector>

namespace rz::test {
namespace {

constexpr int LinearAccounting = 1;
constexpr int DecliningTax = 4;

/// One annuity row as the card shows it.
struct Shown
{
    DateTime debut;
    std::optional<Currency> comptable, fiscale, derogatoire, solde;
    bool forcedComptable = false;
};

std::optional<Currency> amountOf(const DataSet &ds, int row, const char *field)
{
    const QVariant v = ds.valueAt(row, ds.fieldByName(U(field)).index());
    if (!v.isValid())
        return std::nullopt;
    return v.value<Currency>();
}

std::vector<Shown> shown(const TVazor_DM &dm)
{
    const DataSet &ds = dm.cldsAnnuite;
    std::vector<Shown> rows;
    for (int row = 0; row < ds.recordCount(); ++row) {
        const QVariant forced = ds.valueAt(row, ds.fieldByName(U("SaisieDCForcée")).index());
        rows.push_back(Shown{ds.valueAt(row, ds.fieldByName(U("DébutEx")).index()).value<DateTime>(),
                             amountOf(ds, row, "DotationComptable"), amountOf(ds, row, "DotationFiscale"),
                             amountOf(ds, row, "AmortDérogatoire"), amountOf(ds, row, "SoldeAmortDérogatoire"),
                             forced.isValid() && forced.toLongLong() == 1});
    }
    return rows;
}

std::optional<Currency> amount(const char *text)
{
    if (!text)
        return std::nullopt;
    return C(text);
}

Currency valueOf(const std::optional<Currency> &v)
{
    return v.value_or(Currency());
}

/// A calendar year of a plan as the card should show it.
struct ShownYear
{
    int year;
    const char *comptable, *fiscale, *derogatoire, *solde;
};

void expectYears(const std::vector<Shown> &rows, const std::vector<ShownYear> &expected)
{
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ShownYear &e = expected[i];
        EXPECT_EQ(rows[i].debut, D(e.year, 1, 1));
        EXPECT_EQ(rows[i].comptable, amount(e.comptable)) << e.year;
        EXPECT_EQ(rows[i].fiscale, amount(e.fiscale)) << e.year;
        EXPECT_EQ(valueOf(rows[i].derogatoire), C(e.derogatoire)) << e.year;
        EXPECT_EQ(valueOf(rows[i].solde), C(e.solde)) << e.year;
    }
}

/// A 12,000 asset bought and put in service on 1 April 2023, five years in
/// both plans: linear for the accounting plan, declining for the tax plan.
class PlansTest : public AssetModuleTest
{
protected:
    void SetUp() override
    {
        AssetModuleTest::SetUp();
        addYears(2023, 8);
        addAsset({.id = 1,
                  .code = U("P01"),
                  .acquisition = D(2023, 4, 1),
                  .service = D(2023, 4, 1),
                  .valeurHT = C("12000")});
        setPlans(1, "12000", LinearAccounting, 60, DecliningTax, 60);
    }

    std::unique_ptr<TVazor_DM> load(int id = 1)
    {
        auto dm = std::make_unique<TVazor_DM>(global());
        dm->OpenDataSets(true);
        EXPECT_TRUE(dm->LoadCldsMain(id, 0));
        return dm;
    }

    /// \a count calendar years from \a firstYear, each with \a amount on both
    /// plans and so no derogatory part.
    static void expectEqualYears(const std::vector<Shown> &rows, int firstYear, std::size_t count, const char *amount)
    {
        ASSERT_EQ(rows.size(), count);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].debut, D(firstYear + int(i), 1, 1));
            EXPECT_EQ(rows[i].comptable, C(amount)) << i;
            EXPECT_EQ(rows[i].fiscale, C(amount)) << i;
            EXPECT_EQ(valueOf(rows[i].derogatoire), Currency()) << i;
        }
    }

    static void locateYear(TVazor_DM &dm, int year)
    {
        ASSERT_TRUE(dm.cldsAnnuite.locate(U("DébutEx"), QVariant::fromValue(D(year, 1, 1))));
    }
};

// Linear, prorated from the entry into service: 9 months in 2023, the last 3
// months in 2028, the last annuity completing the base (PCG art. 214-13).
// Declining (CGI art. 39 A): 5 years, coefficient 1.75, rate 35 % from the
// first day of the month of acquisition, in twelfths; linear on the remaining
// life (50 %) from 2026, when it gives more.
TEST_F(PlansTest, BothPlansComeFromTheDeliveredRulesToTheCent)
{
    auto dm = load();
    dm->ReinitPlan(TDotTypes{dtComptable, dtFiscale}, false, false);

    const std::vector<Shown> rows = shown(*dm);
    expectYears(rows, {
                          {2023, "1800", "3150", "1350", "1350"},
                          {2024, "2400", "3097.5", "697.5", "2047.5"},
                          {2025, "2400", "2013.38", "-386.62", "1660.88"},
                          {2026, "2400", "1869.56", "-530.44", "1130.44"},
                          {2027, "2400", "1869.56", "-530.44", "600"},
                          {2028, "600", nullptr, "-600", "0"},
                      });
    Currency comptable, fiscale;
    for (const Shown &row : rows) {
        comptable += valueOf(row.comptable);
        fiscale += valueOf(row.fiscale);
    }
    EXPECT_EQ(comptable, C("12000"));
    EXPECT_EQ(fiscale, C("12000"));
    EXPECT_FALSE(dm->PlanBuildNeeded(dtComptable));
    EXPECT_FALSE(dm->PlanBuildNeeded(dtFiscale));
    // Nothing is closed, nothing is disposed of.
    EXPECT_EQ(valueOf(dm->cldsMain.fieldByName(U("ExClosComputedDotCpt")).isNull()
                          ? std::optional<Currency>()
                          : dm->cldsMain.fieldByName(U("ExClosComputedDotCpt")).asCurrency()),
              Currency());
    EXPECT_TRUE(dm->cldsMain.fieldByName(U("PlusOuMoinsValueCT")).isNull());

    // Rebuilding a plan that did not move changes nothing.
    const int changes = dm->cldsAnnuite.changeCount();
    dm->ReinitPlan(TDotTypes{dtComptable, dtFiscale}, false, false);
    EXPECT_EQ(dm->cldsAnnuite.changeCount(), changes);
}

TEST_F(PlansTest, ReinitialisingTheTaxPlanLeavesTheAccountingAnnuities)
{
    auto dm = load();
    dm->ReinitPlan(TDotTypes{dtComptable, dtFiscale}, false, false);
    const std::vector<Shown> before = shown(*dm);

    // Four years for the tax plan: coefficient 1.25, 31.25 %.
    dm->cldsMain.edit();
    dm->cldsMain.fieldByName(U("DuréeVieFiscale")).setAsInteger(48);
    dm->cldsMain.post();
    dm->ReinitPlan(TDotTypes{dtFiscale}, false, false);

    const std::vector<Shown> after = shown(*dm);
    ASSERT_EQ(after.size(), before.size());
    Currency fiscale;
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].comptable, before[i].comptable) << i;
        // The derogatory amounts of every row follow the new tax plan.
        EXPECT_EQ(valueOf(after[i].derogatoire), valueOf(after[i].fiscale) - valueOf(after[i].comptable)) << i;
        fiscale += valueOf(after[i].fiscale);
    }
    EXPECT_EQ(after[0].fiscale, C("2812.5")); // 12000 x 31.25 % x 9 / 12
    EXPECT_FALSE(after[4].fiscale.has_value());
    EXPECT_EQ(fiscale, C("12000"));
    EXPECT_EQ(valueOf(after.back().solde), Currency());
}

TEST_F(PlansTest, DerogatoryRecomputedFromTheThirdYearLeavesTheFirstTwo)
{
    auto dm = load();
    dm->ReinitPlan(TDotTypes{dtComptable, dtFiscale}, false, false);

    // The first two rows as the folder last showed them.
    for (const auto &[year, amount, balance] : {std::tuple{2023, "1", "1"}, std::tuple{2024, "2", "3"}}) {
        locateYear(*dm, year);
        dm->cldsAnnuite.edit();
        for (const auto &[field, value] :
             {std::pair{"AmortDérogatoire", amount}, std::pair{"SoldeAmortDérogatoire", balance}}) {
            Field &f = dm->cldsAnnuite.fieldByName(U(field));
            f.setReadOnly(false);
            f.setAsCurrency(C(value));
            f.setReadOnly(true);
        }
        dm->cldsAnnuite.post();
    }
    dm->SetPlanBuildNeeded(TDotTypes{dtComptable, dtFiscale}, true, D(2025, 1, 1));
    dm->CheckPlans();

    const std::vector<Shown> rows = shown(*dm);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].derogatoire, C("1"));
    EXPECT_EQ(rows[1].solde, C("3"));
    // The balance carries on from the last row left as it was: 2025 takes
    // back the 3 it holds, no more, and the provision stays at zero.
    EXPECT_EQ(rows[2].derogatoire, C("-3"));
    EXPECT_EQ(rows[2].solde, C("0"));
    EXPECT_EQ(rows[5].solde, C("0"));
    EXPECT_FALSE(dm->PlanBuildNeeded(dtComptable));
}

// The same asset with derogatory depreciation and its entries, whose
// accounting life is then shortened to three years, below the five of the
// tax plan: from 2024 the accounting charges overtake the tax ones. The
// provision goes back to zero and never below; the rest of the accounting
// charges is not deductible (added back) and the last tax charges deduct it.
// The entries on the derogatory accounts follow the plan's column, before
// and after the folder reads the plan back.
TEST_F(PlansTest, AnAccountingLifeShortenedBelowTheTaxLifeNeverTakesTheDerogatoryBelowZero)
{
    setOneJournal();
    for (const char *sql :
         {"DELETE FROM IM_ParamsComptes",
          "INSERT INTO IM_ParamsComptes (Id_ParamComptes, Id_Nature, AmortDérog, DotDérog, ReprDotDérog) "
          "VALUES (1, 102, '145', '68725', '78725')",
          "UPDATE IM_Biens SET Dérogatoire = 1, CompteAmortissement = '28154', CompteDotation = '68112', "
          "GénérerDotation = 1 WHERE Id_Bien = 1"})
        Query::run(db(), U(sql));
    {
        auto dm = load();
        dm->ReinitPlan(TDotTypes{dtComptable, dtFiscale}, false, false);
        dm->SetAllEcrBuildNeeded(true);
        TZEPHDBXErrors errors;
        ASSERT_TRUE(dm->ApplyPost(&errors)) << longTexts(errors).join(U("; ")).toStdString();
    }

    auto dm = load();
    dm->cldsMain.edit();
    dm->cldsMain.fieldByName(U("DuréeVieComptable")).setAsInteger(36);
    dm->cldsMain.post();
    dm->CheckEcrs(false);
    const std::vector<ShownYear> expected = {
        {2023, "3000", "3150", "150", "150"}, {2024, "4000", "3097.5", "-150", "0"},
        {2025, "4000", "2013.38", "0", "0"},  {2026, "1000", "1869.56", "0", "0"},
        {2027, nullptr, "1869.56", "0", "0"},
    };
    {
        SCOPED_TRACE("rebuilt");
        expectYears(shown(*dm), expected);
    }
    TZEPHDBXErrors errors;
    ASSERT_TRUE(dm->ApplyPost(&errors)) << longTexts(errors).join(U("; ")).toStdString();
    {
        SCOPED_TRACE("read back");
        expectYears(shown(*load()), expected);
    }

    // What each year's entries put on the provision account (credit less debit).
    std::map<int, Currency> provision, expectedProvision;
    Query e(db(), U("SELECT DateEffet, Débit, Crédit FROM IM_Ecritures WHERE Id_Bien = 1 AND Id_Type = ? "
                    "AND Compte = '145' AND Annulée = 0"));
    e.bindAll({EcrTypeId(etDotation)});
    e.exec();
    while (e.next())
        provision[e.dateTime(0).year()] += e.currency(2) - e.currency(1);
    for (const auto &row : expected)
        if (!C(row.derogatoire).isZero())
            expectedProvision[row.year] = C(row.derogatoire);
    EXPECT_EQ(provision, expectedProvision);
}

TEST_F(PlansTest, ADisposalWritesItsGains)
{
    // Sold 15,000 on 30 June 2025 by a folder taxed on income: held more than
    // two years, the gain up to the depreciation taken (4,200) is short-term,
    // the rest long-term (CGI art. 39 duodecies).
    setDisposal(1, 301, D(2025, 6, 30), "15000");
    global().SetTypeImpot(901);
    auto dm = load();
    dm->ReinitPlan(TDotTypes{dtComptable, dtFiscale}, false, false);
    const std::vector<Shown> full = shown(*dm);
    ASSERT_EQ(full.size(), 2u); // no annuity from the year of the disposal on
    EXPECT_EQ(full[1].comptable, C("2400"));
    EXPECT_EQ(dm->cldsMain.fieldByName(U("PlusOuMoinsValueCT")).asCurrency(), C("4200"));
    EXPECT_EQ(dm->cldsMain.fieldByName(U("PlusOuMoinsValueLT")).asCurrency(), C("3000"));
}

TEST_F(PlansTest, RowsLeftEmptyAtTheEndAreDeleted)
{
    auto dm = load();
    dm->ReinitPlan(TDotTypes{dtComptable, dtFiscale}, false, false);
    ASSERT_EQ(shown(*dm).size(), 6u);
    // Three years in both plans: 2027 and 2028 carry no annuity any more.
    dm->cldsMain.edit();
    dm->cldsMain.fieldByName(U("DuréeVieComptable")).setAsInteger(36);
    dm->cldsMain.fieldByName(U("DuréeVieFiscale")).setAsInteger(36);
    dm->cldsMain.post();
    dm->ReinitPlan(TDotTypes{dtComptable, dtFiscale}, false, false);
    const std::vector<Shown> trimmed = shown(*dm);
    ASSERT_EQ(trimmed.size(), 4u);
    EXPECT_EQ(trimmed.back().debut, D(2026, 1, 1));
    EXPECT_EQ(trimmed.back().comptable, C("1000")); // the last 3 months of 36
    EXPECT_FALSE(trimmed.back().fiscale.has_value());
    EXPECT_TRUE(dm->cldsMain.fieldByName(U("PlusOuMoinsValueCT")).isNull());
}

TEST_F(PlansTest, AForcedAnnuityIsKeptAndThePlanRebuiltAroundIt)
{
    auto dm = load();
    dm->ReinitPlan(TDotTypes{dtComptable, dtFiscale}, false, false);

    locateYear(*dm, 2024);
    dm->cldsAnnuite.edit();
    dm->cldsAnnuite.fieldByName(U("DotationComptable")).setAsCurrency(C("3000"));
    EXPECT_EQ(dm->cldsAnnuite.fieldByName(U("SaisieDCForcée")).asInteger(), 1) << "typed: forced";
    dm->CheckAnnuiteForcedDot();
    dm->cldsAnnuite.post();
    dm->SetPlanBuildNeeded(TDotTypes{dtComptable}, true, {});
    dm->AnnuiteAfterPost();

    // The row stays current; the later years share what remains (7,200).
    EXPECT_EQ(dm->cldsAnnuite.fieldByName(U("DébutEx")).asDateTime(), D(2024, 1, 1));
    const std::vector<Shown> rows = shown(*dm);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_TRUE(rows[1].forcedComptable);
    EXPECT_EQ(rows[1].comptable, C("3000"));
    EXPECT_EQ(rows[2].comptable, C("2215.38")); // 7200 x 12 / 39
    Currency total;
    for (const Shown &r : rows)
        total += valueOf(r.comptable);
    EXPECT_EQ(total, C("12000"));
    EXPECT_FALSE(rows[2].forcedComptable);
}

TEST_F(PlansTest, AForcedAnnuityLargerThanWhatRemainsIsRefused)
{
    auto dm = load();
    dm->ReinitPlan(TDotTypes{dtComptable, dtFiscale}, false, false);

    // 600 remain for the last three months.
    locateYear(*dm, 2028);
    const struct
    {
        const char *forced;
        bool refused;
    } cases[] = {{"9000", true}, {"600.01", true}, {"600", false}, {"150", false}};
    for (const auto &c : cases) {
        dm->cldsAnnuite.edit();
        dm->cldsAnnuite.fieldByName(U("DotationComptable")).setAsCurrency(C(c.forced));
        if (c.refused) {
            try {
                dm->CheckAnnuiteForcedDot();
                ADD_FAILURE() << c.forced << " accepted";
            } catch (const EVazor_DM &e) {
                EXPECT_EQ(e.message(), U("L'annuité forcée ne peut dépasser 600,00, montant restant à amortir"));
                EXPECT_EQ(failingField(e), &dm->cldsAnnuite.fieldByName(U("DotationComptable")));
            }
        } else {
            EXPECT_NO_THROW(dm->CheckAnnuiteForcedDot()) << c.forced;
        }
        dm->cldsAnnuite.cancel();
    }
}

TEST_F(PlansTest, APartialPlanCutsTheStoredPlanAndWritesNothing)
{
    auto dm = load();
    dm->ReinitPlan(TDotTypes{dtComptable, dtFiscale}, false, false);
    const int changes = dm->cldsAnnuite.changeCount();

    // From 1 July 2024 to 30 June 2025: half of 2024 and half of 2025, each
    // recomputed by the linear rule (10200 x 6 / 51, then 7800 x 6 / 39).
    dm->BuildPartialPlan(dtComptable, D(2024, 7, 1), D(2025, 6, 30));
    const TDotsObject &dots = dm->DotsObject();
    EXPECT_EQ(dots.CalcSince(), D(2024, 7, 1));
    EXPECT_EQ(dots.CalcUntil(), D(2025, 6, 30));
    EXPECT_EQ(dots.StoredPartialCumsDot(), C("2400"));
    EXPECT_EQ(dots.Count(), 8);
    EXPECT_EQ(dots.CumsDot(), C("12000"));
    EXPECT_EQ(dm->cldsAnnuite.changeCount(), changes);
}

// Linear rules copied from the delivered ones with their prorata box cleared
// (a new rule's type leaves the box free), on both plans: an asset put into
// service on 1 July, three years, counts every financial year whole and gets
// three full years of 4,000, the last one no larger than the others.
TEST_F(PlansTest, LinearRulesWithoutProrataTakeWholeYearsOnBothPlans)
{
    for (const auto &[copy, label, delivered] :
         {std::tuple{50, "Linéaire sans prorata", LinearAccounting}, std::tuple{51, "Fiscal sans prorata", 3}})
        Query::run(db(),
                   U("INSERT INTO IM_RèglesCalcul (Id_RègleCalcul, Libellé, Id_Type, Id_DateRef, ExerciceProratisé, "
                     "DérogatoireInterdit, DuréeMinimale, FormuleVO, FormuleDOTAcqu, FormuleDOTValRés, "
                     "FormuleDOTRééval, FormuleDOTProv, ReadOnly) SELECT ?, ?, 503, Id_DateRef, 0, "
                     "DérogatoireInterdit, DuréeMinimale, FormuleVO, FormuleDOTAcqu, FormuleDOTValRés, "
                     "FormuleDOTRééval, FormuleDOTProv, 0 FROM IM_RèglesCalcul WHERE Id_RègleCalcul = ?"),
                   {copy, U(label), delivered});
    Query::run(db(), U("UPDATE IM_Biens SET DateAcquisition = ?, DateMiseEnService = ? WHERE Id_Bien = 1"),
               {QVariant::fromValue(D(2023, 7, 1)), QVariant::fromValue(D(2023, 7, 1))});
    setPlans(1, "12000", 50, 36, 51, 36);
    auto dm = load();
    dm->ReinitPlan(TDotTypes{dtComptable, dtFiscale}, false, false);
    expectEqualYears(shown(*dm), 2023, 3, "4000");
}

// An asset brought into the folder with what its closed years depreciated:
// 12,000 from 1 January 2021, five years on linear rules, 2021 and 2022
// closed, no annuity there, and the depreciation its former register gave
// those years stored (4,400 in the accounts, 4,800 for tax).
class CarriedInTest : public PlansTest
{
protected:
    void SetUp() override
    {
        PlansTest::SetUp();
        addYear(90, 2021, true);
        addYear(91, 2022, true);
        addAsset({.id = 3,
                  .code = U("R03"),
                  .acquisition = D(2021, 1, 1),
                  .service = D(2021, 1, 1),
                  .valeurHT = C("12000")});
        setPlans(3, "12000", LinearAccounting, 60, 3, 60);
        Query::run(db(), U("UPDATE IM_Biens SET ExClosStockDotCpt = 4400, ExClosStockDotFisc = 4800, "
                           "Dérogatoire = 1 WHERE Id_Bien = 3"));
    }

    static Currency closedComputed(const TVazor_DM &dm, const char *field)
    {
        return dm.cldsMain.fieldByName(U(field)).asCurrency();
    }
};

// Without a retrospective computation the open years continue from the
// stored depreciation: what remains over the three years left, the total
// never beyond the base, the closed totals those stored, so no correction
// entry; the derogatory balance starts from what the closed years left
// between the plans and ends at zero. Cut at mid-2023, the plan gives half
// of that year.
TEST_F(CarriedInTest, TheOpenYearsContinueFromTheStoredDepreciation)
{
    auto dm = load(3);
    dm->ReinitPlan(TDotTypes{dtComptable, dtFiscale}, false, false);
    const std::vector<Shown> rows = shown(*dm);
    ASSERT_EQ(rows.size(), 3u);
    const struct
    {
        int year;
        const char *comptable, *fiscale, *solde;
    } expected[] = {
        {2023, "2533.33", "2400", "266.67"},
        {2024, "2533.34", "2400", "133.33"},
        {2025, "2533.33", "2400", "0"},
    };
    Currency comptable, fiscale;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].debut, D(expected[i].year, 1, 1));
        EXPECT_EQ(rows[i].comptable, C(expected[i].comptable)) << expected[i].year;
        EXPECT_EQ(rows[i].fiscale, C(expected[i].fiscale)) << expected[i].year;
        EXPECT_EQ(valueOf(rows[i].solde), C(expected[i].solde)) << expected[i].year;
        comptable += valueOf(rows[i].comptable);
        fiscale += valueOf(rows[i].fiscale);
    }
    EXPECT_EQ(comptable + C("4400"), C("12000"));
    EXPECT_EQ(fiscale + C("4800"), C("12000"));
    EXPECT_EQ(closedComputed(*dm, "ExClosComputedDotCpt"), C("4400"));
    EXPECT_EQ(closedComputed(*dm, "ExClosComputedDotFisc"), C("4800"));

    dm->BuildPartialPlan(dtComptable, D(2023, 1, 1), D(2023, 6, 30));
    EXPECT_EQ(dm->DotsObject().StoredPartialCumsDot(), C("1266.67")); // 7600 x 6 / 36
}

// Recomputed retrospectively, the closed years get their annuities (2,400
// a year on both plans), and the gap with the stored depreciation is the
// correction entry's, as before.
TEST_F(CarriedInTest, ARetrospectiveComputationRecomputesTheClosedYears)
{
    auto dm = load(3);
    dm->ReinitPlan(TDotTypes{dtComptable, dtFiscale}, true, false);
    expectEqualYears(shown(*dm), 2021, 5, "2400");
    EXPECT_EQ(closedComputed(*dm, "ExClosComputedDotCpt"), C("4800"));
    EXPECT_EQ(closedComputed(*dm, "ExClosComputedDotFisc"), C("4800"));
}

// A passenger car of 30,000 whose ceiling category caps its tax base at
// 18,300 (CGI art. 39-4): the formulas' PLAFOND and the card's ceiling text
// read one cache, asked once per day, cleared when the ceilings change.
TEST_F(PlansTest, ACappedCarReadsTheCeilingTheCardShows)
{
    addAsset({.id = 2,
              .code = U("V01"),
              .acquisition = D(2023, 4, 1),
              .service = D(2023, 4, 1),
              .valeurHT = C("30000"),
              .plafond = 801});
    setPlans(2, "30000", LinearAccounting, 60, 6, 60);
    TVazor_DM dm(global());
    dm.OpenDataSets(true);
    ASSERT_TRUE(dm.LoadCldsMain(2, 0));
    const int calls = dm.ceilings().procedureCalls();
    EXPECT_EQ(dm.GetPlafond(801, D(2023, 4, 1)), C("18300"));

    dm.ReinitPlan(TDotTypes{dtComptable, dtFiscale}, false, false);
    EXPECT_EQ(dm.ceilings().procedureCalls(), calls);
    const std::vector<Shown> rows = shown(dm);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].comptable, C("4500")); // 30000 x 9 / 60
    EXPECT_EQ(rows[0].fiscale, C("2745"));   // 18300 x 9 / 60
    Currency comptable, fiscale;
    for (const Shown &r : rows) {
        comptable += valueOf(r.comptable);
        fiscale += valueOf(r.fiscale);
    }
    EXPECT_EQ(comptable, C("30000"));
    EXPECT_EQ(fiscale, C("18300"));

    // Another user lowers the ceiling: the plans follow once the ceilings are read again.
    Query::run(db(), U("UPDATE IM_Plafonds SET Plafond = 10000 WHERE Id_Catégorie = 801"));
    dm.ReinitPlan(TDotTypes{dtFiscale}, false, false);
    EXPECT_EQ(shown(dm)[0].fiscale, C("2745"));
    dm.RefreshLookupSources(13);
    dm.ReinitPlan(TDotTypes{dtFiscale}, false, false);
    EXPECT_EQ(shown(dm)[0].fiscale, C("1500")); // 10000 x 9 / 60
    EXPECT_EQ(dm.ceilings().procedureCalls(), calls + 1);
}

// One module rebuilding assets of several tax rules in turn (as a batch
// does) gives each asset the plans a module of its own gives it.
TEST_F(PlansTest, AssetsOfSeveralTaxRulesRebuiltInTurnGetTheirOwnPlans)
{
    addAsset(
        {.id = 2, .code = U("P02"), .acquisition = D(2023, 4, 1), .service = D(2023, 4, 1), .valeurHT = C("12000")});
    setPlans(2, "12000", LinearAccounting, 60, 3, 60);
    auto plansOf = [](const TVazor_DM &dm) {
        std::vector<std::tuple<DateTime, std::optional<Currency>, std::optional<Currency>>> rows;
        for (const Shown &r : shown(dm))
            rows.emplace_back(r.debut, r.comptable, r.fiscale);
        return rows;
    };
    auto alone = [&](int id) {
        auto dm = load(id);
        dm->ReinitPlan(TDotTypes{dtComptable, dtFiscale}, false, false);
        return plansOf(*dm);
    };
    const auto declining = alone(1);
    const auto linear = alone(2);
    ASSERT_NE(declining, linear);

    auto dm = load(1);
    for (int id : {1, 2, 1, 2}) {
        ASSERT_TRUE(dm->LoadCldsMain(id, 0));
        dm->ReinitPlan(TDotTypes{dtComptable, dtFiscale}, false, false);
        EXPECT_EQ(plansOf(*dm), id == 1 ? declining : linear) << id;
    }
}

// The folder's rates are asked again for each asset loaded: a coefficient
// another user changed between two loads is the second load's.
TEST_F(PlansTest, ACoefficientChangedBetweenTwoLoadsIsSeenByTheSecond)
{
    auto dm = load();
    dm->ReinitPlan(TDotTypes{dtComptable, dtFiscale}, false, false);
    EXPECT_EQ(shown(*dm)[0].fiscale, C("3150")); // 12000 x 1.75 / 5 x 9 / 12

    Query::run(db(), U("UPDATE IM_Coefficients SET Coefficient = 2 WHERE Coefficient = 1.75"));
    ASSERT_TRUE(dm->LoadCldsMain(1, 0));
    dm->ReinitPlan(TDotTypes{dtComptable, dtFiscale}, false, false);
    EXPECT_EQ(shown(*dm)[0].fiscale, C("3600")); // 12000 x 2 / 5 x 9 / 12
}

} // namespace
} // namespace rz::test
