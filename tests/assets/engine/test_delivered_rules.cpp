// The calculation rules delivered in the Scripts tree, computed through the
// real evaluators on worked examples of French accounting and tax law.
#include "assets/engine/DotsObject.h"
#include "assets/engine/ExpressionPlanFormulas.h"
#include "assets/engine/PlanEngine.h"
#include "framework/ZEPHUtils.h"
#include "platform/data/DataSet.h"
#include "tests/assets/TestSupport.h"
#include "tests/assets/engine/DeliveredRules.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using namespace rz;
using namespace testsupport;
using Amounts = std::vector<Currency>;

struct Asset
{
    Asset(Currency b, DateTime acquired, DateTime inService, double life = 60)
        : base(b), acquisition(acquired), service(inService), months(life)
    {
    }

    Currency base;
    DateTime acquisition;
    DateTime service;
    double months = 60;
    Currency residual;
    int ceilingCategory = 0;
    DateTime disposal;
    bool dotationComp = false;
    std::vector<DatedAmount> revaluations;
    std::vector<DatedAmount> provisions;
    Currency closedCpt, closedFisc; ///< closed years' depreciation brought in with the asset
};

class DeliveredRulePlans : public ::testing::Test
{
protected:
    void SetUp() override
    {
        riza.addField(QStringLiteral("Id_Bien"), FieldType::Integer);
        riza.addField(QStringLiteral("BaseComptable"), FieldType::Currency);
        riza.addField(QStringLiteral("BaseFiscale"), FieldType::Currency);
        riza.addField(QStringLiteral("DateAcquisition"), FieldType::DateTime);
        riza.addField(QStringLiteral("DateMiseEnService"), FieldType::DateTime);
        riza.addField(QStringLiteral("DateCession"), FieldType::DateTime);
        riza.addField(QStringLiteral("ValeurRésiduelle"), FieldType::Currency);
        riza.addField(QStringLiteral("Id_Plafond"), FieldType::Integer);
        riza.open();
        for (DataSet *details : {&reval, &prov}) {
            const bool isReval = details == &reval;
            details->addField(QStringLiteral("Id_Bien"), FieldType::Integer);
            details->addField(isReval ? QStringLiteral("Id_Revalorisation") : QStringLiteral("Id_Provision"),
                              FieldType::Integer);
            details->addField(isReval ? QStringLiteral("DateReval") : QStringLiteral("DateProvision"),
                              FieldType::DateTime);
            details->addField(QStringLiteral("Montant"), FieldType::Currency);
            details->open();
        }
        formulas.SetDataSets(riza, reval, prov);
        formulas.SetRates(&rates);
    }

    static QVariant date(DateTime d) { return d.isNull() ? QVariant() : QVariant::fromValue(d); }
    static QVariant money(Currency c) { return QVariant::fromValue(c); }

    /// Computes the plan of \a type for \a asset with \a rule; returns each annuity's amount.
    Amounts plan(const DeliveredRule &rule, const Asset &asset, TDotType type = dtComptable, bool retrospective = false)
    {
        riza.emptyDataSet();
        riza.appendLoadedRow({QVariant(qint64(1)), money(asset.base), money(asset.base), date(asset.acquisition),
                              date(asset.service), date(asset.disposal), money(asset.residual),
                              QVariant(qint64(asset.ceilingCategory))});
        reval.emptyDataSet();
        prov.emptyDataSet();
        int id = 0;
        for (const DatedAmount &a : asset.revaluations)
            reval.appendLoadedRow({QVariant(qint64(1)), QVariant(qint64(++id)), date(a.Date), money(a.Montant)});
        for (const DatedAmount &a : asset.provisions)
            prov.appendLoadedRow({QVariant(qint64(1)), QVariant(qint64(++id)), date(a.Date), money(a.Montant)});

        for (int f = 0; f < RuleFormulaCount; ++f)
            formulas.setFormula(RuleFormula(f), rule.formulas[f]);
        planAsset = PlanAsset{};
        planAsset.DateAcquisition = asset.acquisition;
        planAsset.Id_Plafond = asset.ceilingCategory;
        planAsset.Id_TypeCession = asset.disposal.isNull() ? 0 : 301;
        planAsset.DateCession = asset.disposal;
        planAsset.DotationComp = asset.dotationComp;
        planAsset.ValeurResiduelle = asset.residual;
        planAsset.Revaluations = asset.revaluations;
        planAsset.Provisions = asset.provisions;
        planAsset.ExClosStockDotCpt = asset.closedCpt;
        planAsset.ExClosStockDotFisc = asset.closedFisc;
        const PlanRule planRule{asset.months, PlanRule::referenceDate(rule.dateRef, asset.acquisition, asset.service),
                                rule.prorata};
        PlanRequest request;
        request.DotType = type;
        request.Retrospective = retrospective;
        AnnuityRowList rows;
        engine.ComputePlan(dots, planAsset, planRule, formulas, rows, request);
        Amounts amounts;
        for (int i = 0; i < dots.Count(); ++i)
            amounts.push_back(dots.getDotObject(i)->Dot());
        return amounts;
    }

    static Currency sum(const Amounts &amounts)
    {
        Currency total;
        for (const Currency &a : amounts)
            total += a;
        return total;
    }

    DataSet riza;
    DataSet reval;
    DataSet prov;
    DeliveredRates rates;
    FinancialYears years{calendarYears(2005, 30)};
    PlanEngine engine{years, 2};
    PlanAsset planAsset;
    ExpressionPlanFormulas formulas;
    TDotsObject dots;
};

// A machine of 24 000 put into service on 15 April, linear over 5 years: the
// first annuity runs from that day (16 days of April and 8 whole months, on a
// year of 360 days), the last one completes the plan. Method: IUT en ligne,
// "Biens mis en service en cours d'année" (public.iutenligne.net, comptabilité
// financière CTA-FIN-29, section 4.2): prorata in days, months of 30 days,
// last annuity the complement of the first. The months are those the annuity
// row stores, 8.5333 (to 4 decimals): 24 000 x 8.5333 / 60 = 3 413.32, a cent
// under the 3 413.33 of the unrounded 256 / 360, and the last annuity a cent more.
TEST_F(DeliveredRulePlans, LinearFromAnEntryIntoServiceInMidMonth)
{
    Asset machine{C("24000"), D(2021, 4, 10), D(2021, 4, 15)};
    const Amounts expected{C("3413.32"), C("4800"), C("4800"), C("4800"), C("4800"), C("1386.68")};
    EXPECT_EQ(plan(deliveredRule(QStringLiteral("Linéaire comptable")), machine), expected);
    // The tax linear rule computes the same on the same dates.
    EXPECT_EQ(plan(deliveredRule(QStringLiteral("Linéaire fiscal")), machine, dtFiscale), expected);
}

// The linear rules take the months of an annuity from the engine (DVA, the
// duration the annuity row stores, to 4 decimals), not from a month span of
// their own: the first annuity is the base x its stored months / the life,
// to the cent, whatever day the plan starts; a plan on 400 a month keeps
// every annuity on that figure.
TEST_F(DeliveredRulePlans, LinearAnnuitiesFollowTheStoredDuration)
{
    const struct
    {
        const char *base;
        DateTime service;
        int months;
    } cases[] = {
        {"24000", D(2021, 4, 15), 60},   {"24000", D(2021, 2, 17), 60}, {"24000", D(2021, 10, 31), 60},
        {"9876.54", D(2021, 4, 15), 60}, {"1000", D(2021, 3, 7), 36},   {"77777.77", D(2021, 11, 29), 84},
    };
    for (const auto &c : cases) {
        const Asset machine{C(c.base), c.service, c.service, double(c.months)};
        for (const auto &[label, type] :
             {std::pair{"Linéaire comptable", dtComptable}, std::pair{"Linéaire fiscal", dtFiscale}}) {
            SCOPED_TRACE(std::string(label) + " " + c.base + " " + std::to_string(c.service.day()));
            const Amounts amounts = plan(deliveredRule(QString::fromUtf8(label)), machine, type);
            ASSERT_GT(amounts.size(), 2u);
            const auto share = [&](int i) {
                return Currency::fromLongDouble(
                    fnArrondi(C(c.base).toLongDouble() * dots.getDotObject(i)->Duree() / c.months, 2));
            };
            EXPECT_EQ(amounts[0], share(0));
            if (C(c.base) != C("24000"))
                continue;
            for (int i = 1; i + 1 < dots.Count(); ++i)
                EXPECT_EQ(amounts[size_t(i)], share(i)) << i;
        }
    }
}

// A linear rule whose prorata box is cleared (a copy of a delivered rule):
// every financial year counts whole, the first one too, so each annuity is a
// full year's share and the plan ends after as many years as the life has;
// prorated, the first and the last year share one. Both plans.
TEST_F(DeliveredRulePlans, ALinearRuleWithoutProrataTakesWholeYears)
{
    const Asset press{C("3000"), D(2021, 7, 1), D(2021, 7, 1), 36};
    for (const auto &[label, type] :
         {std::pair{"Linéaire comptable", dtComptable}, std::pair{"Linéaire fiscal", dtFiscale}}) {
        SCOPED_TRACE(label);
        DeliveredRule rule = deliveredRule(QString::fromUtf8(label));
        ASSERT_TRUE(rule.prorata);
        EXPECT_EQ(plan(rule, press, type), (Amounts{C("500"), C("1000"), C("1000"), C("500")}));
        rule.prorata = false;
        EXPECT_EQ(plan(rule, press, type), (Amounts{C("1000"), C("1000"), C("1000")}));
        EXPECT_EQ(dots.getDotObject(0)->Duree(), 12);
        // Sold on 31 March of the third year: from its start to that day.
        Asset sold = press;
        sold.disposal = D(2023, 3, 31);
        sold.dotationComp = true;
        EXPECT_EQ(plan(rule, sold, type), (Amounts{C("1000"), C("1000"), C("250")}));
    }
}

// An asset brought into the folder with what its closed years depreciated
// (3 000 of 10 000 over 2019 and 2020, as its former register gave it) and
// no annuity in those years. Without a retrospective computation the open
// years continue from there: what remains (7 000) over the 36 months left,
// nothing depreciated twice, and the closed total the plan reports is the
// stored one (no correction to make). Recomputed retrospectively, the
// closed years get annuities of their own (2 000 each): the gap with the
// stored 3 000 is then the correction's.
TEST_F(DeliveredRulePlans, ClosedYearsCarriedInAreNotDepreciatedAgain)
{
    years = FinancialYears(calendarYears(2019, 20, 2));
    Asset machine{C("10000"), D(2019, 1, 1), D(2019, 1, 1), 60};
    machine.closedCpt = C("3000");
    machine.closedFisc = C("3000");
    for (const auto &[label, type] :
         {std::pair{"Linéaire comptable", dtComptable}, std::pair{"Linéaire fiscal", dtFiscale}}) {
        SCOPED_TRACE(label);
        const DeliveredRule rule = deliveredRule(QString::fromUtf8(label));
        EXPECT_EQ(plan(rule, machine, type), (Amounts{C("2333.33"), C("2333.34"), C("2333.33")}));
        EXPECT_EQ(dots.getDotObject(0)->debutPer(), D(2021, 1, 1));
        EXPECT_EQ(dots.getDotObject(0)->VNC(), C("7000"));
        EXPECT_EQ(dots.getDotObject(0)->DureeCumul(), 36);
        EXPECT_EQ(dots.CumsClosedDot(), C("3000"));
        EXPECT_EQ(dots.CumsDot(), C("10000"));

        EXPECT_EQ(plan(rule, machine, type, true), (Amounts{C("2000"), C("2000"), C("2000"), C("2000"), C("2000")}));
        EXPECT_EQ(dots.CumsClosedDot(), C("4000"));
    }
    // Every delivered rule ends with its base, the carried part included.
    for (const DeliveredRule &rule : deliveredRules()) {
        for (const TDotType type : {dtComptable, dtFiscale}) {
            const Amounts amounts = plan(rule, machine, type);
            EXPECT_EQ(sum(amounts) + C("3000"), dots.VO()) << rule.label.toStdString();
            for (const Currency &a : amounts)
                EXPECT_GE(a, Currency()) << rule.label.toStdString();
        }
    }
}

// 10 000 acquired on 15 April, 5 years, coefficient 1.75 (rate 35 %): first
// annuity 10 000 x 35 % x 9/12 from 1 April, then 35 % of what remains while
// the linear rate on the remaining life is lower (33.33 % in the third year),
// then the remainder in halves over the last two years. Example of
// comprendrelacompta.com, "Comptabiliser l'amortissement des immobilisations"
// (dégressif: 10 000 x 35 % x 9 / 12, 5 exercices); rule: BOI-BIC-AMT-20-20-30.
TEST_F(DeliveredRulePlans, DecliningFiveYearsAcquiredInApril)
{
    const Asset machine{C("10000"), D(2021, 4, 15), D(2021, 5, 3)};
    EXPECT_EQ(plan(deliveredRule(QStringLiteral("Dégressif fiscal")), machine, dtFiscale),
              (Amounts{C("2625"), C("2581.25"), C("1677.81"), C("1557.97"), C("1557.97")}));
}

// 7 years, coefficient 2.25: the declining rate 32.142857... % (not rounded)
// stays above the linear rate on the remaining life until three years remain
// (33.33 %), then the remainder goes linearly over those three years. Rule:
// CGI art. 39 A and annexe II art. 23, BOI-BIC-AMT-20-20-30 ("lorsque
// l'annuité dégressive ... devient inférieure à l'annuité correspondant au
// quotient de la valeur résiduelle par le nombre d'années restant à courir").
TEST_F(DeliveredRulePlans, DecliningSevenYearsSwitchesToLinearLate)
{
    const Asset press{C("10000"), D(2021, 1, 4), D(2021, 1, 4), 84};
    EXPECT_EQ(plan(deliveredRule(QStringLiteral("Dégressif fiscal")), press, dtFiscale),
              (Amounts{C("3214.29"), C("2181.12"), C("1480.05"), C("1004.32"), C("706.74"), C("706.74"), C("706.74")}));
}

// Acquired on 10 December 2008, 5 years: the coefficient is the one in force
// at the acquisition date, 2.25 for goods acquired from 4 December 2008 to
// 31 December 2009 (loi n° 2008-1443 de finances rectificative pour 2008,
// art. 39 A CGI), not the 1.75 in force on the first day of the month; the
// first annuity is one twelfth. The third and fourth annuities land exactly
// on half a cent (6 352.50 x 45 % = 2 858.625; 3 493.87 / 2 = 1 746.935) and
// round away from zero.
TEST_F(DeliveredRulePlans, DecemberAcquisitionTakesOneTwelfthAndTheCoefficientOfItsDay)
{
    const Asset lathe{C("12000"), D(2008, 12, 10), D(2009, 1, 5)};
    EXPECT_EQ(plan(deliveredRule(QStringLiteral("Dégressif fiscal")), lathe, dtFiscale),
              (Amounts{C("450"), C("5197.5"), C("2858.63"), C("1746.94"), C("1746.93")}));
}

TEST_F(DeliveredRulePlans, LinearAnnuityOnHalfACentRoundsAwayFromZero)
{
    // 1 000.01 over two years: 500.005 the first year.
    const Asset tool{C("1000.01"), D(2021, 1, 1), D(2021, 1, 1), 24};
    EXPECT_EQ(plan(deliveredRule(QStringLiteral("Linéaire comptable")), tool), (Amounts{C("500.01"), C("500")}));
    // The same on a credit note: away from zero on the negative side too.
    const Asset credit{C("-1000.01"), D(2021, 1, 1), D(2021, 1, 1), 24};
    EXPECT_EQ(plan(deliveredRule(QStringLiteral("Linéaire comptable")), credit), (Amounts{C("-500.01"), C("-500")}));
}

// A passenger car of 30 000 incl. VAT, 5 years, ceiling 18 300 (category 801):
// the tax plan depreciates 18 300, the accounting plan 30 000; the yearly
// difference (30 000 - 18 300) / 5 = 2 340 is added back to the taxable
// result, prorated the first year. Example of mobilease.fr, "Amortissements
// non déductibles": (30 000 - 18 300) x 1/5 = 2 340 €; rule: CGI art. 39-4,
// BOI-BIC-AMT-20-40-50.
TEST_F(DeliveredRulePlans, PassengerCarCappedByItsCeiling)
{
    const DeliveredRule car = deliveredRule(QStringLiteral("Véhicule de tourisme plafonné"));
    EXPECT_TRUE(car.derogatoryForbidden);
    Asset vehicle{C("30000"), D(2020, 3, 1), D(2020, 3, 1)};
    vehicle.ceilingCategory = 801;
    const Amounts tax = plan(car, vehicle, dtFiscale);
    EXPECT_EQ(tax, (Amounts{C("3050"), C("3660"), C("3660"), C("3660"), C("3660"), C("610")}));
    EXPECT_EQ(dots.VO(), C("18300"));
    const Amounts accounting = plan(deliveredRule(QStringLiteral("Linéaire comptable")), vehicle);
    ASSERT_EQ(accounting.size(), tax.size());
    const Amounts addedBack{C("1950"), C("2340"), C("2340"), C("2340"), C("2340"), C("390")};
    for (size_t i = 0; i < tax.size(); ++i)
        EXPECT_EQ(accounting[i] - tax[i], addedBack[i]) << "year " << i;

    // Without a ceiling category the same rule depreciates the whole base,
    // without asking the folder for a ceiling.
    rates.questions = 0;
    vehicle.ceilingCategory = 0;
    EXPECT_EQ(sum(plan(car, vehicle, dtFiscale)), C("30000"));
    EXPECT_EQ(rates.questions, 0);
}

// The derogatory depreciation of a machine depreciated linearly in the
// accounts (from its entry into service on 15 April) and declining for tax:
// positive while the declining annuities are larger, then taken back, the
// balance ending at zero. Same machine as DecliningFiveYearsAcquiredInApril.
TEST_F(DeliveredRulePlans, DerogatoryBetweenLinearAccountingAndDecliningTax)
{
    const Asset machine{C("10000"), D(2021, 4, 15), D(2021, 4, 15)};
    const Amounts accounting = plan(deliveredRule(QStringLiteral("Linéaire comptable")), machine);
    EXPECT_EQ(accounting, (Amounts{C("1422.22"), C("2000"), C("2000"), C("2000"), C("2000"), C("577.78")}));
    Amounts tax = plan(deliveredRule(QStringLiteral("Dégressif fiscal")), machine, dtFiscale);
    tax.resize(accounting.size()); // the tax plan ends a year earlier
    const Amounts derogatory{C("1202.78"), C("581.25"), C("-322.19"), C("-442.03"), C("-442.03"), C("-577.78")};
    Currency balance;
    for (size_t i = 0; i < accounting.size(); ++i) {
        EXPECT_EQ(tax[i] - accounting[i], derogatory[i]) << "year " << i;
        balance += tax[i] - accounting[i];
    }
    EXPECT_EQ(balance, Currency());
}

// The increased tax linear rule: the linear depreciation plus the exceptional
// deduction of 40 % of the original value spread the same way (CGI art. 39
// decies, BOI-BIC-BASE-100: "la déduction est répartie linéairement sur la
// durée normale d'utilisation"; on a disposal, only what ran up to its date).
TEST_F(DeliveredRulePlans, IncreasedTaxLinearAddsTheExceptionalDeduction)
{
    const DeliveredRule increased = deliveredRule(QStringLiteral("Linéaire fiscal majoré"));
    EXPECT_TRUE(increased.derogatoryForbidden);
    Asset robot{C("10000"), D(2021, 7, 1), D(2021, 7, 1)};
    EXPECT_EQ(plan(increased, robot, dtFiscale),
              (Amounts{C("1400"), C("2800"), C("2800"), C("2800"), C("2800"), C("1400")}));
    // Sold on 30 September of the third year: 9 months of that year.
    robot.disposal = D(2023, 9, 30);
    robot.dotationComp = true;
    EXPECT_EQ(plan(increased, robot, dtFiscale), (Amounts{C("1400"), C("2800"), C("2100")}));
}

// In the year of the disposal the linear rules depreciate up to the disposal
// date and the declining rules depreciate nothing (BOI-BIC-AMT-20-20-30: no
// declining annuity for the financial year of the disposal).
TEST_F(DeliveredRulePlans, DisposalYear)
{
    Asset machine{C("12000"), D(2021, 1, 1), D(2021, 1, 1)};
    machine.disposal = D(2023, 4, 15); // 3 months and 15 days
    machine.dotationComp = true;
    EXPECT_EQ(plan(deliveredRule(QStringLiteral("Linéaire comptable")), machine),
              (Amounts{C("2400"), C("2400"), C("700")}));
    EXPECT_EQ(plan(deliveredRule(QStringLiteral("Dégressif fiscal")), machine, dtFiscale),
              (Amounts{C("4200"), C("2730"), C("0")}));
}

// Residual value, a revaluation and a provision are each depreciated over
// the life that remains at their date, from the day after it, so that every
// part ends with the plan: the book value at the end is the residual value.
// PCG art. 214-13 (amortissable amount net of the residual value), 214-15 to
// 214-19 (a provision changes the depreciable base prospectively).
TEST_F(DeliveredRulePlans, ResidualValueRevaluationAndProvisionEndTogether)
{
    Asset building{C("100000"), D(2020, 1, 1), D(2020, 1, 1), 60};
    building.residual = C("10000");
    building.revaluations = {DatedAmount{D(2021, 12, 31), C("12000")}};
    building.provisions = {DatedAmount{D(2022, 6, 30), C("6000")}};
    const Amounts amounts = plan(deliveredRule(QStringLiteral("Linéaire comptable")), building);
    ASSERT_EQ(amounts.size(), 5u);
    // The year of a dated amount depreciates nothing of it before its date:
    // the revaluation of 31 December 2021 starts in 2022, over 3 years.
    EXPECT_EQ(dots.getDotObject(1)->DotReval(), Currency());
    EXPECT_EQ(dots.getDotObject(2)->DotReval(), C("4000"));
    // The provision of 30 June 2022 is spread over the 30 months left, 6 of them in 2022.
    EXPECT_EQ(dots.getDotObject(2)->DotProv(), C("1200"));
    EXPECT_EQ(dots.getDotObject(3)->DotProv(), C("2400"));
    EXPECT_EQ(dots.getDotObject(0)->DotVO() - dots.getDotObject(0)->DotVR(), C("18000"));
    const TDotObject *last = dots.getDotObject(4);
    EXPECT_EQ(last->VNF(), C("10000"));
    EXPECT_EQ(last->DotRevalAnt() + last->DotReval(), C("12000"));
    EXPECT_EQ(last->DotProvAnt() + last->DotProv(), C("6000"));
    EXPECT_EQ(sum(amounts), C("100000") - C("10000") + C("12000") - C("6000"));

    // The tax rules ignore the residual value: the whole price is depreciated.
    const Amounts tax = plan(deliveredRule(QStringLiteral("Linéaire fiscal")), building, dtFiscale);
    EXPECT_EQ(sum(tax), C("100000") + C("12000") - C("6000"));
    EXPECT_EQ(dots.getDotObject(dots.Count() - 1)->VNF(), Currency());
}

// Every delivered rule, on every plan type, ends its parts together and
// depreciates exactly its base, whatever the dates.
TEST_F(DeliveredRulePlans, EveryRuleDepreciatesExactlyItsBase)
{
    Asset asset{C("9876.54"), D(2019, 8, 19), D(2019, 9, 7), 67};
    asset.residual = C("321.09");
    asset.revaluations = {DatedAmount{D(2021, 3, 14), C("1234.56")}};
    asset.provisions = {DatedAmount{D(2022, 10, 2), C("654.32")}};
    for (const DeliveredRule &rule : deliveredRules()) {
        for (const TDotType type : {dtComptable, dtFiscale}) {
            const Amounts amounts = plan(rule, asset, type);
            ASSERT_FALSE(amounts.empty()) << rule.label.toStdString();
            const TDotObject *last = dots.getDotObject(dots.Count() - 1);
            EXPECT_EQ(sum(amounts), dots.VO() - last->VR() + C("1234.56") - C("654.32")) << rule.label.toStdString();
            EXPECT_EQ(last->VNF(), last->VR()) << rule.label.toStdString();
            for (const Currency &a : amounts)
                EXPECT_GE(a, Currency()) << rule.label.toStdString();
        }
    }
}

TEST(DeliveredRuleData, RowsAndFormulaFilesAgreeInEveryVersion)
{
    const std::vector<DeliveredRule> first = deliveredRules();
    ASSERT_EQ(first.size(), 6u);
    for (const DeliveredRule &r : first) {
        EXPECT_LE(r.label.size(), 30) << r.label.toStdString();
        EXPECT_TRUE(r.type == 501 || r.type == 502) << r.label.toStdString();
        // A linear rule is prorated, a declining one is not (the rules editor locks the box so).
        EXPECT_EQ(r.prorata, r.type == 501) << r.label.toStdString();
        EXPECT_EQ(r.minimumLife, r.type == 502 ? 36 : 0) << r.label.toStdString();
        EXPECT_TRUE(r.readOnly);
        EXPECT_FALSE(r.note.isEmpty());
        EXPECT_FALSE(r.formulas[0].trimmed().isEmpty()) << r.label.toStdString();
        EXPECT_FALSE(r.formulas[1].trimmed().isEmpty()) << r.label.toStdString();
    }
    // Each version whose step imports the rules brings the same rows and texts.
    for (const char *version : {"2.0", "2.3", "3.0", "5.0"}) {
        const std::vector<DeliveredRule> other = deliveredRules(QString::fromLatin1(version));
        ASSERT_EQ(other.size(), first.size()) << version;
        for (size_t i = 0; i < first.size(); ++i) {
            EXPECT_EQ(other[i].label, first[i].label) << version;
            EXPECT_EQ(other[i].formulas, first[i].formulas) << version << " " << first[i].label.toStdString();
            EXPECT_EQ(other[i].note, first[i].note) << version;
        }
    }
    // The editor's default files are the texts the rules use.
    const QString defaults = scriptsDir() + QStringLiteral("/6.2/Formules/");
    for (const DeliveredRule &r : first) {
        for (int f = 0; f < RuleFormulaCount; ++f) {
            if (r.files[f].isEmpty())
                continue;
            QFile file(defaults + r.files[f]);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << r.files[f].toStdString();
            EXPECT_EQ(QString::fromUtf8(file.readAll()), r.formulas[f]) << r.files[f].toStdString();
        }
    }
}

TEST(DeliveredRuleData, TheTwentyFiveDefaultFormulaFiles)
{
    const QDir folder(scriptsDir() + QStringLiteral("/6.2/Formules"));
    for (const char *kind : {"Vo", "DotVO", "DotVR", "DotREVAL", "DotPROV"}) {
        for (const char *variant :
             {"LineaireComptable", "DegressifComptable", "LineaireFiscal", "DegressifFiscal", "LineaireFiscalMajore"}) {
            const QString name = QStringLiteral("formule%1%2.eva").arg(QLatin1String(kind), QLatin1String(variant));
            EXPECT_TRUE(folder.exists(name)) << name.toStdString();
        }
    }
}

} // namespace
