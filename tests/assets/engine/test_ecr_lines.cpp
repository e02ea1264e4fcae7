/*
 * Checks how EcrLines turns EcrSources into accounting entry lines for each TEcrType. The sources
 * hold the asset and its accounts, the folder's accounts, annuities, provisions, revaluations, a
 * source of partial plans and an account lookup. Most cases start from baseSources, change it
 * through setUp, and build lines for one type and reference row. They then compare each line, in
 * order, as a describe() string against Expected, and check that the entry balances. Further tests
 * cover account states and their messages, the check before writing, and a seeded random draw in
 * which every entry must balance. A last test takes the partial plan from a plan computed and
 * stored by PlanEngine.
 */
#include "assets/engine/EcrLines.h"

#include "assets/engine/DotsObject.h"
#include "assets/engine/EVazor_DM.h"
#include "assets/engine/PartialPlan.h"
#include "assets/engine/PlanEngine.h"
#include "assets/engine/PlanFormulas.h"
#include "tests/assets/TestSupport.h"
#include "tests/support/ThrowsWithMessage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <tuple>

namespace {

using namespace rz;
using namespace testsupport;

// Short names for the two sides, used in Expected.
constexpr int D_ = EcrLines::Debit;
constexpr int C_ = EcrLines::Credit;

/// A simple asset bought on 1 March 2019 in a folder whose years up to 2020 are closed,
/// with every account of the asset and of its nature filled in.
EcrSources baseSources()
{
    // Years up to 2020 are closed because the first open year starts on 1 January 2021;
    // closed-year entries are dated against it.
    EcrSources s;
    EcrAsset &a = s.Asset;
    a.DateAcquisition = D(2019, 3, 1);
    a.ValeurHT = C("1000");
    a.CompteAchat = QStringLiteral("404000");
    a.CompteRiza = QStringLiteral("218300");
    a.CompteAmortissement = QStringLiteral("281830");
    a.CompteDotation = QStringLiteral("681120");
    a.CompteProvision = QStringLiteral("291000");
    a.CompteCession = QStringLiteral("462000");
    a.MainCptRiza = QStringLiteral("218000");
    EcrAccountParams &p = s.Params;
    p.TVADeductible = QStringLiteral("445620");
    p.TVACollecte = QStringLiteral("445710");
    p.AmortDrog = QStringLiteral("145000");
    p.DotDrog = QStringLiteral("687250");
    p.ReprDotDrog = QStringLiteral("787250");
    p.DotExcept = QStringLiteral("687100");
    p.RepDotExcept = QStringLiteral("787100");
    p.EcartRevalorisation = QStringLiteral("105000");
    p.DotProvision = QStringLiteral("681600");
    p.ReprDotProvision = QStringLiteral("781600");
    p.VCEAC = QStringLiteral("675000");
    p.ProdCessElAct = QStringLiteral("775000");
    p.EcartEclatement = QStringLiteral("109000");
    s.FirstNotClosedEx = D(2021, 1, 1);
    return s;
}

// Only the accounting depreciation and the derogatory amount are set; the other columns stay
// empty.
AnnuityRow annuity(int id, DateTime finEx, const char *dotation, const char *derog)
{
    AnnuityRow row;
    row.Id_Annuite = id;
    row.FinEx = finEx;
    row.plan(dtComptable).Dotation = C(dotation);
    row.AmortDerogatoire = C(derog);
    return row;
}

/// A line as the tables of the scheme write it.
struct Expected
{
    const char *compte;
    int side;
    // Compared with the line's CptType, which selects the asset's or folder's account; LineErrors
    // names these accounts.
    int kind;
    const char *amount;
    DateTime date;
    // Defaults to 0; intermediate entries use 1 for their reversal and 2 for a regularisation.
    int categ = 0;
};

std::string describe(const TEcrLine &l)
{
    // One readable string per line: account, side, amount, kind, category and ISO date, with "(0)"
    // for a null date. A failing comparison therefore shows whole lines.
    std::ostringstream os;
    os << l.Compte.toStdString() << ' ' << (l.Debit ? "D " : "C ")
       << (l.Debit ? *l.Debit : l.Credit.value_or(Currency())).toString().toStdString() << " kind " << l.CptType
       << " categ " << l.CategEcr << ' '
       << (l.DateEffet.isNull() ? std::string("(0)") : l.DateEffet.toDate().toString(Qt::ISODate).toStdString());
    return os.str();
}

std::string describe(const Expected &e)
{
    // Goes through a TEcrLine so that expected and built lines share one format.
    TEcrLine l;
    l.Compte = QString::fromLatin1(e.compte);
    (e.side == D_ ? l.Debit : l.Credit) = C(e.amount);
    l.CptType = e.kind;
    l.CategEcr = e.categ;
    l.DateEffet = e.date;
    return describe(l);
}

/// The debits and the credits of \a lines are equal, and each line has one side only.
::testing::AssertionResult balanced(const std::vector<TEcrLine> &lines)
{
    Currency debit, credit;
    for (const TEcrLine &l : lines) {
        // A line with both sides or neither is rejected before summing.
        if (l.Debit.has_value() == l.Credit.has_value())
            return ::testing::AssertionFailure() << "a line with both sides or none: " << describe(l);
        // A zero or negative amount also fails, so a negative movement has to appear as a positive
        // amount on the other side.
        if ((l.Debit ? *l.Debit : *l.Credit) <= Currency())
            return ::testing::AssertionFailure() << "a line not positive: " << describe(l);
        (l.Debit ? debit : credit) += l.Debit ? *l.Debit : *l.Credit;
    }
    if (debit != credit)
        return ::testing::AssertionFailure()
               << "debits " << debit.toString().toStdString() << " credits " << credit.toString().toStdString();
    return ::testing::AssertionSuccess();
}

struct Case
{
    const char *label;
    std::function<void(EcrSources &)> setUp;
    TEcrType type;
    // The index of the annuity, provision or revaluation the entry is for; -1 for types that take
    // none.
    int row;
    std::vector<Expected> expected;
    std::optional<EcrInterimDate> interim = std::nullopt;
};

void checkCases(const std::vector<Case> &cases)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EcrSources s = baseSources();
        if (c.setUp)
            c.setUp(s);
        // The interim dates are passed as a pointer, null when the case has none.
        const std::vector<TEcrLine> lines = EcrLines(s).BuildEcrLines(c.type, c.row, c.interim ? &*c.interim : nullptr);
        std::vector<std::string> got, want;
        for (const TEcrLine &l : lines)
            got.push_back(describe(l));
        for (const Expected &e : c.expected)
            want.push_back(describe(e));
        // Comparing the lists checks order as well as content.
        EXPECT_EQ(got, want);
        EXPECT_TRUE(balanced(lines));
    }
}

TEST(EcrLines, Acquisition)
{
    const DateTime bought = D(2019, 3, 1);
    checkCases({
        {"1000 with VAT 200",
         [](EcrSources &s) { s.Asset.MontantTVA = C("200"); },
         etAchat,
         -1,
         {{"404000", C_, 1, "1200", bought}, {"445620", D_, 2, "200", bought}, {"218300", D_, 3, "1000", bought}}},
        {"no VAT: no VAT line",
         nullptr,
         etAchat,
         -1,
         {{"404000", C_, 1, "1000", bought}, {"218300", D_, 3, "1000", bought}}},
        {"the parts induced by the family are left out",
         [](EcrSources &s) {
             // Type 1003 leaves out the induced parts: 1000 - 400 = 600 for the asset, 200 - 80 =
             // 120 of VAT, and 720 owed.
             s.Asset.Id_TypeRiza = 1003;
             s.Asset.MontantTVA = C("200");
             s.Asset.ValHTInduite = C("400");
             s.Asset.TVAInduite = C("80");
         },
         etAchat,
         -1,
         {{"404000", C_, 1, "720", bought}, {"445620", D_, 2, "120", bought}, {"218300", D_, 3, "600", bought}}},
        {"split component on another account: transfer dated in the first open year",
         [](EcrSources &s) {
             // Type 1004 on its own account gets only a transfer of the induced 1000 from the main
             // account 218000. It was bought in 2019, a closed year, so the transfer is dated 1
             // January 2021.
             s.Asset.Id_TypeRiza = 1004;
             s.Asset.MontantTVA = C("200");
             s.Asset.ValHTInduite = C("1000");
             s.Asset.TVAInduite = C("200");
         },
         etAchat,
         -1,
         {{"218300", D_, 3, "1000", D(2021, 1, 1)}, {"218000", C_, 3, "1000", D(2021, 1, 1)}}},
        {"split component bought in an open year: transfer at its acquisition",
         [](EcrSources &s) {
             s.Asset.Id_TypeRiza = 1004;
             s.Asset.DateAcquisition = D(2021, 6, 15);
             s.Asset.ValHTInduite = C("1000");
         },
         etAchat,
         -1,
         {{"218300", D_, 3, "1000", D(2021, 6, 15)}, {"218000", C_, 3, "1000", D(2021, 6, 15)}}},
        {"split component on the composite's account: nothing",
         [](EcrSources &s) {
             s.Asset.Id_TypeRiza = 1004;
             s.Asset.ValHTInduite = C("1000");
             // With the main account equal to its own, nothing is written.
             s.Asset.MainCptRiza = s.Asset.CompteRiza;
         },
         etAchat,
         -1,
         {}},
        {"amounts to the last decimal",
         [](EcrSources &s) {
             // 1234.5678 + 246.9136 = 1481.4814, kept to four decimals.
             s.Asset.ValeurHT = C("1234.5678");
             s.Asset.MontantTVA = C("246.9136");
         },
         etAchat,
         -1,
         {{"404000", C_, 1, "1481.4814", bought},
          {"445620", D_, 2, "246.9136", bought},
          {"218300", D_, 3, "1234.5678", bought}}},
    });
}

TEST(EcrLines, DepreciationAndDerogatory)
{
    const DateTime end = D(2021, 12, 31);
    // Two annuities, 100 in closed 2020 and 300 in 2021; row 1 picks the second.
    auto withAnnuity = [end](const char *derog, bool derogatoire, int type = 1001) {
        return [=](EcrSources &s) {
            s.Asset.Id_TypeRiza = type;
            s.Asset.Derogatoire = derogatoire;
            s.Annuites = {annuity(1, D(2020, 12, 31), "100", "0"), annuity(2, end, "300", derog)};
        };
    };
    // Derogatory lines follow the sign. +50 credits 145000 against a charge on 687250; -50 debits
    // it against the reversal account 787250. They appear only when the asset is derogatory. A
    // composite gets no depreciation entry, and an annuity of 0 gives no entry.
    checkCases({
        {"plain annuity",
         withAnnuity("0", false),
         etDotation,
         1,
         {{"281830", C_, 4, "300", end}, {"681120", D_, 5, "300", end}}},
        {"derogatory allowance",
         withAnnuity("50", true),
         etDotation,
         1,
         {{"281830", C_, 4, "300", end},
          {"681120", D_, 5, "300", end},
          {"145000", C_, 6, "50", end},
          {"687250", D_, 7, "50", end}}},
        {"derogatory reversal -50",
         withAnnuity("-50", true),
         etDotation,
         1,
         {{"281830", C_, 4, "300", end},
          {"681120", D_, 5, "300", end},
          {"145000", D_, 6, "50", end},
          {"787250", C_, 8, "50", end}}},
        {"derogatory amount of an asset without derogatory depreciation",
         withAnnuity("50", false),
         etDotation,
         1,
         {{"281830", C_, 4, "300", end}, {"681120", D_, 5, "300", end}}},
        {"component",
         withAnnuity("0", false, 1004),
         etDotation,
         1,
         {{"281830", C_, 4, "300", end}, {"681120", D_, 5, "300", end}}},
        {"composite: no depreciation entry", withAnnuity("50", true, 1002), etDotation, 1, {}},
        {"annuity of 0",
         [](EcrSources &s) { s.Annuites = {annuity(1, D(2020, 12, 31), "0", "0")}; },
         etDotation,
         0,
         {}},
    });
}

TEST(EcrLines, Disposal)
{
    const DateTime sold = D(2022, 5, 10);
    // 1000 depreciated by 700 (derogatory balance 20), provisions 60, revaluations 200.
    auto disposed = [sold](int typeCession, int typeRiza = 1001) {
        return [=](EcrSources &s) {
            s.Asset.Id_TypeRiza = typeRiza;
            s.Asset.Derogatoire = true;
            s.Asset.Id_TypeCession = typeCession;
            s.Asset.DateCession = sold;
            if (typeCession == 301) {
                s.Asset.MontantCession = C("500");
                s.Asset.TVAReversee = C("100");
            }
            // Depreciation is 300 + 400 = 700; the derogatory balance is 30 - 10 = 20.
            s.Annuites = {annuity(1, D(2020, 12, 31), "300", "30"), annuity(2, D(2021, 12, 31), "400", "-10")};
            // Provisions are 100 - 40 = 60.
            s.Provisions = {{1, D(2020, 6, 30), C("100"), {}}, {2, D(2021, 6, 30), C("-40"), {}}};
            s.Revaluations = {{1, D(2021, 1, 1), C("200"), {}}};
        };
    };
    // The lines reversed at disposal, in order: the derogatory balance of 20, the provisions of
    // 60, and the revaluation of 200 taken off the asset against 105000.
    const std::vector<Expected> reversals = {
        {"145000", D_, 6, "20", sold},  {"787250", C_, 8, "20", sold},  {"291000", D_, 10, "60", sold},
        {"781600", C_, 17, "60", sold}, {"218300", C_, 3, "200", sold}, {"105000", D_, 9, "200", sold},
    };
    // A sale of 500 with 100 of VAT: the receivable of 500, the collected VAT of 100, and a
    // product of 500 - 100 = 400.
    const std::vector<Expected> saleLines = {{"462000", D_, 14, "500", sold},
                                             {"445710", C_, 15, "100", sold},
                                             {"775000", C_, 16, "400", sold}};
    auto concat = [](std::vector<Expected> a, const std::vector<Expected> &b, const std::vector<Expected> &c = {}) {
        a.insert(a.end(), b.begin(), b.end());
        a.insert(a.end(), c.begin(), c.end());
        return a;
    };
    // The asset leaves at 1000 against its 700 of depreciation, and the book value of 1000 - 700 =
    // 300 goes to 675000.
    const std::vector<Expected> removedAtValue = {{"218300", C_, 3, "1000", sold},
                                                  {"281830", D_, 4, "700", sold},
                                                  {"675000", D_, 13, "300", sold}};
    // Scrapping first charges the remaining 300 to 687100 as depreciation, then clears the full
    // 1000 of depreciation: debits of 1000 + 300 and credits of 1000 + 300.
    const std::vector<Expected> scrapped = {{"218300", C_, 3, "1000", sold},
                                            {"281830", D_, 4, "1000", sold},
                                            {"687100", D_, 12, "300", sold},
                                            {"281830", C_, 4, "300", sold}};

    // 301 gives the removal, reversals and sale lines, and a component 1003 gets the same. A
    // composite gets only the sale lines. 305 gives the removal without sale lines. 306, and no
    // disposal at all, give nothing.
    std::vector<Case> cases = {
        {"sale of a simple asset", disposed(301), etCession, -1, concat(removedAtValue, reversals, saleLines)},
        {"sale of a component", disposed(301, 1003), etCession, -1, concat(removedAtValue, reversals, saleLines)},
        {"sale of a composite: the sale lines only", disposed(301, 1002), etCession, -1, saleLines},
        {"305: removal without sale", disposed(305), etCession, -1, concat(removedAtValue, reversals)},
        {"306: no line at all", disposed(306), etCession, -1, {}},
        {"not disposed of", disposed(0), etCession, -1, {}},
    };
    // Types 302, 303 and 304 all give the scrapping lines.
    for (int type : {302, 303, 304})
        cases.push_back({"scrapping types", disposed(type), etCession, -1, concat(scrapped, reversals)});
    cases.push_back({"without derogatory depreciation: no derogatory reversal",
                     [&](EcrSources &s) {
                         disposed(305)(s);
                         s.Asset.Derogatoire = false;
                     },
                     etCession, -1,
                     concat(removedAtValue, std::vector<Expected>(reversals.begin() + 2, reversals.end()))});
    // The induced parts come off the sale: 500 - 200 = 300 receivable, 100 - 40 = 60 of VAT, and
    // 300 - 60 = 240 of product. With no annuity, the whole 1000 is the book value.
    cases.push_back({"sale with VAT of a component following its composite: its own share",
                     [&](EcrSources &s) {
                         disposed(301, 1003)(s);
                         s.Annuites.clear();
                         s.Provisions.clear();
                         s.Revaluations.clear();
                         s.Asset.Derogatoire = false;
                         s.Asset.CessionInduite = C("200");
                         s.Asset.TVAReversInduite = C("40");
                     },
                     etCession,
                     -1,
                     {{"218300", C_, 3, "1000", sold},
                      {"675000", D_, 13, "1000", sold},
                      {"462000", D_, 14, "300", sold},
                      {"445710", C_, 15, "60", sold},
                      {"775000", C_, 16, "240", sold}}});
    cases.push_back(
        {"depreciated beyond its value: the book value goes to the credit",
         [&](EcrSources &s) {
             disposed(305)(s);
             s.Asset.Derogatoire = false;
             s.Provisions.clear();
             s.Revaluations.clear();
             // A third annuity of 400 takes depreciation to 1100, above the 1000 value, so 675000
             // gets the excess of 100 as a credit.
             s.Annuites.push_back(annuity(3, D(2022, 12, 31), "400", "0"));
         },
         etCession,
         -1,
         {{"218300", C_, 3, "1000", sold}, {"281830", D_, 4, "1100", sold}, {"675000", C_, 13, "100", sold}}});
    // An asset brought in with its closed years' depreciation (200, 250 for
    // tax) and annuities in the open years only: that depreciation, and the
    // derogatory part it made, leave the accounts with the asset. Once the
    // closed years hold annuities of the plan, the annuities are the whole story.
    const auto broughtIn = [&](bool closedYearsInPlan) {
        return [=](EcrSources &s) {
            disposed(305)(s);
            s.Asset.ExClosStockDotCpt = C("200");
            s.Asset.ExClosStockDotFisc = C("250");
            s.Annuites = {annuity(1, D(2021, 12, 31), "300", "30"), annuity(2, D(2022, 12, 31), "400", "-10")};
            if (closedYearsInPlan) {
                AnnuityRow closed = annuity(3, D(2020, 12, 31), "200", "50");
                closed.plan(dtComptable).DotAcquisition = C("200");
                closed.plan(dtFiscale).DotAcquisition = C("250");
                closed.plan(dtFiscale).Dotation = C("250");
                s.Annuites.insert(s.Annuites.begin(), closed);
            }
        };
    };
    // 200 brought in plus 300 + 400 gives 900 of depreciation and a book value of 100. The
    // derogatory balance is the 250 - 200 = 50 brought in plus 30 - 10, so 70.
    const std::vector<Expected> broughtInLines = {{"218300", C_, 3, "1000", sold},
                                                  {"281830", D_, 4, "900", sold},
                                                  {"675000", D_, 13, "100", sold},
                                                  {"145000", D_, 6, "70", sold},
                                                  {"787250", C_, 8, "70", sold}};
    cases.push_back({"closed years brought in", broughtIn(false), etCession, -1,
                     concat(broughtInLines, std::vector<Expected>(reversals.begin() + 2, reversals.end()))});
    // With a 2020 annuity holding 200 and 50 derogatory, the totals stay 900 and 70: 200 + 300 +
    // 400, and 50 + 30 - 10.
    cases.push_back({"closed years in the plan", broughtIn(true), etCession, -1,
                     concat(broughtInLines, std::vector<Expected>(reversals.begin() + 2, reversals.end()))});
    // Brought in with 150 (200 for tax) behind its first annuity, of 2020,
    // a year closed since: what stands behind that annuity leaves the
    // accounts too.
    cases.push_back({"closed years brought in, then a year of the plan closed",
                     [&](EcrSources &s) {
                         // The 2020 annuity starts from 850, so 150 stood behind it for accounting
                         // and 1000 - 800 = 200 for tax. That gives 150 + 50 + 300 + 400 = 900 and
                         // 200 - 150 + 30 - 10 = 70, so the same lines again.
                         broughtIn(false)(s);
                         s.Asset.BaseComptable = C("1000");
                         s.Asset.BaseFiscale = C("1000");
                         AnnuityRow closed = annuity(3, D(2020, 12, 31), "50", "0");
                         closed.DebutEx = D(2020, 1, 1);
                         closed.plan(dtComptable).DotAcquisition = C("50");
                         closed.plan(dtComptable).VNCDebut = C("850");
                         closed.plan(dtFiscale).DotAcquisition = C("50");
                         closed.plan(dtFiscale).VNCDebut = C("800");
                         s.Annuites.insert(s.Annuites.begin(), closed);
                     },
                     etCession, -1,
                     concat(broughtInLines, std::vector<Expected>(reversals.begin() + 2, reversals.end()))});
    checkCases(cases);
}

TEST(EcrLines, RevaluationAndProvision)
{
    const DateTime on = D(2021, 9, 30);
    auto provision = [on](const char *montant, const char *induit) {
        // The provision has id 7 and the revaluation id 3; row 0 picks the only entry of each
        // list.
        return [=](EcrSources &s) { s.Provisions = {{7, on, C(montant), C(induit)}}; };
    };
    auto revaluation = [on](const char *montant, const char *induit) {
        return [=](EcrSources &s) { s.Revaluations = {{3, on, C(montant), C(induit)}}; };
    };
    // An induced part comes off the amount: 200 - 50 = 150 revalued, 300 - 100 = 200 provided,
    // -300 + 100 = -200 reversed, and 100 - 300 = -200 turned round. A negative revaluation
    // credits the asset against a debit on 105000.
    checkCases({
        {"revaluation",
         revaluation("200", "0"),
         etReval,
         0,
         {{"218300", D_, 3, "200", on}, {"105000", C_, 9, "200", on}}},
        {"revaluation with an induced part",
         revaluation("200", "50"),
         etReval,
         0,
         {{"218300", D_, 3, "150", on}, {"105000", C_, 9, "150", on}}},
        {"negative revaluation",
         revaluation("-100", "0"),
         etReval,
         0,
         {{"218300", C_, 3, "100", on}, {"105000", D_, 9, "100", on}}},
        {"provision",
         provision("300", "0"),
         etProvision,
         0,
         {{"291000", C_, 10, "300", on}, {"681600", D_, 11, "300", on}}},
        {"provision -300",
         provision("-300", "0"),
         etProvision,
         0,
         {{"291000", D_, 10, "300", on}, {"781600", C_, 17, "300", on}}},
        {"provision with an induced part",
         provision("300", "100"),
         etProvision,
         0,
         {{"291000", C_, 10, "200", on}, {"681600", D_, 11, "200", on}}},
        {"reversal with an induced part",
         provision("-300", "-100"),
         etProvision,
         0,
         {{"291000", D_, 10, "200", on}, {"781600", C_, 17, "200", on}}},
        // The side follows the whole provision, not its own part: an induced
        // part beyond the amount turns the lines round on the same accounts.
        {"induced part beyond the provision",
         provision("100", "300"),
         etProvision,
         0,
         {{"291000", D_, 10, "200", on}, {"681600", C_, 11, "200", on}}},
        {"induced part beyond the reversal",
         provision("-100", "-300"),
         etProvision,
         0,
         {{"291000", C_, 10, "200", on}, {"781600", D_, 17, "200", on}}},
        {"provision wholly induced", provision("300", "300"), etProvision, 0, {}},
        {"provision of 0", provision("0", "0"), etProvision, 0, {}},
    });
}

TEST(EcrLines, ClosedYearsCorrection)
{
    // Corrections are dated on the first open year unless the asset came later.
    const DateTime open = D(2021, 1, 1);
    auto gap = [](const char *stored, const char *computed, int type = 1001) {
        return [=](EcrSources &s) {
            s.Asset.Id_TypeRiza = type;
            s.Asset.ExClosStockDotCpt = C(stored);
            s.Asset.ExClosComputedDotCpt = C(computed);
        };
    };
    // The stored depreciation is debited and the recomputed one credited: 1000 against 1200 leaves
    // a debit of 200 on 109000, and the other way round leaves a credit. A stored amount of 0, as
    // for the composite, gives no debit line. A component 1003 gets no correction.
    checkCases({
        {"more depreciation recomputed",
         gap("1000", "1200"),
         etEcartDot,
         -1,
         {{"281830", D_, 4, "1000", open}, {"281830", C_, 4, "1200", open}, {"109000", D_, 18, "200", open}}},
        {"less depreciation recomputed",
         gap("1200", "1000"),
         etEcartDot,
         -1,
         {{"281830", D_, 4, "1200", open}, {"281830", C_, 4, "1000", open}, {"109000", C_, 18, "200", open}}},
        {"composite",
         gap("0", "150", 1002),
         etEcartDot,
         -1,
         {{"281830", C_, 4, "150", open}, {"109000", D_, 18, "150", open}}},
        {"no gap", gap("1000", "1000"), etEcartDot, -1, {}},
        {"component: none", gap("1000", "1200", 1003), etEcartDot, -1, {}},
        {"acquired after the closed years: dated at its acquisition",
         [&](EcrSources &s) {
             // Bought in April 2021, after the closed years, so the 80 is dated at acquisition
             // rather than 1 January 2021.
             gap("0", "80")(s);
             s.Asset.DateAcquisition = D(2021, 4, 1);
         },
         etEcartDot,
         -1,
         {{"281830", C_, 4, "80", D(2021, 4, 1)}, {"109000", D_, 18, "80", D(2021, 4, 1)}}},
    });
}

// A derogatory asset taken over: the books hold the provision of the
// depreciation they were given for the closed years (stored), the open
// years' entries go on from the plans' (computed). The correction takes the
// first to the second beside the depreciation's: a charge when the books
// hold less, a reversal when they hold more; a provision is never below zero.
TEST(EcrLines, ClosedYearsCorrectionOfTheDerogatoryProvision)
{
    const DateTime open = D(2021, 1, 1);
    // Stored and computed totals: accounting, then tax.
    auto totals = [](const char *storedCpt, const char *computedCpt, const char *storedFisc, const char *computedFisc,
                     bool derogatory = true) {
        return [=](EcrSources &s) {
            s.Asset.Derogatoire = derogatory;
            s.Asset.ExClosStockDotCpt = C(storedCpt);
            s.Asset.ExClosComputedDotCpt = C(computedCpt);
            s.Asset.ExClosStockDotFisc = C(storedFisc);
            s.Asset.ExClosComputedDotFisc = C(computedFisc);
        };
    };
    // Each provision is tax less accounting depreciation, floored at 0. 6900 - 6000 = 900 held
    // against 7500 - 6000 = 1500 computed gives a charge of 600. 7600 - 5500 = 2100 against 1500
    // gives a reversal of 600. 5800 - 6000 floors to 0, so the whole 1500 is charged. A computed
    // 5000 - 6000 floors to 0, so the 300 held is reversed. Both sides at 1500 need nothing.
    checkCases({
        {"tax depreciation brought in below the plan's: a charge alone",
         totals("6000", "6000", "6900", "7500"),
         etEcartDot,
         -1,
         {{"145000", C_, 6, "600", open}, {"687250", D_, 7, "600", open}}},
        {"above the plan's, beside the depreciation's correction: a reversal",
         totals("5500", "6000", "7600", "7500"),
         etEcartDot,
         -1,
         {{"281830", D_, 4, "5500", open},
          {"281830", C_, 4, "6000", open},
          {"109000", D_, 18, "500", open},
          {"145000", D_, 6, "600", open},
          {"787250", C_, 8, "600", open}}},
        {"brought in without provision: the plans' whole",
         totals("6000", "6000", "5800", "7500"),
         etEcartDot,
         -1,
         {{"145000", C_, 6, "1500", open}, {"687250", D_, 7, "1500", open}}},
        {"the plans without provision: the books' taken back",
         totals("6000", "6000", "6300", "5000"),
         etEcartDot,
         -1,
         {{"145000", D_, 6, "300", open}, {"787250", C_, 8, "300", open}}},
        {"the same provision on both sides",
         totals("5500", "6000", "7000", "7500"),
         etEcartDot,
         -1,
         {{"281830", D_, 4, "5500", open}, {"281830", C_, 4, "6000", open}, {"109000", D_, 18, "500", open}}},
        {"without derogatory depreciation: the depreciation's only",
         totals("6000", "6000", "6900", "7500", false),
         etEcartDot,
         -1,
         {}},
    });
}

/// Partial plans with fixed figures, recording what they were asked.
struct FakePartialPlans
{
    // Returned for any dates: fixed cumulations per plan and the plan's end.
    Currency accounting, tax;
    DateTime planEnd;
    // Each request in order, so tests can check which plans were asked for and over which dates.
    std::vector<std::tuple<TDotType, DateTime, DateTime>> calls;

    PartialPlanSource source()
    {
        // The source captures this, so the fake must stay alive and in place while the source is
        // used.
        return [this](TDotType type, DateTime since, DateTime until) {
            calls.emplace_back(type, since, until);
            return PartialCumulation{type == dtComptable ? accounting : tax, planEnd};
        };
    }
};

TEST(EcrLines, IntermediateDepreciation)
{
    const DateTime on = D(2021, 6, 30);
    const DateTime yearEnd = D(2021, 12, 31);
    const DateTime firstOpenPeriod = D(2021, 7, 1);
    // By position: the part's date, the year's start and end, the first open period, and the
    // regularisation flag.
    EcrInterimDate interim{on, D(2021, 1, 1), yearEnd, firstOpenPeriod, false};

    struct PartCase
    {
        const char *label;
        const char *accounting, *tax;
        bool derogatoire;
        const char *provision;  ///< the derogatory provision the year 2020 left, none when null
        const char *derogatory; ///< the part's derogatory movement (< 0: a reversal), none when null
    };
    // Accounting 250 against tax 290 makes a derogatory allowance of 40. Against 230 it makes a
    // reversal of 20, limited to a held provision of 15, and to nothing when no provision is held.
    const PartCase cases[] = {
        {"no derogatory part", "250", "290", false, nullptr, nullptr},
        {"derogatory allowance and its reversal", "250", "290", true, nullptr, "40"},
        {"derogatory reversal", "250", "230", true, "30", "-20"},
        {"a reversal takes back at most the provision held", "250", "230", true, "15", "-15"},
        {"nothing to take back without a provision", "250", "230", true, nullptr, nullptr},
    };
    // The depreciation of the part of the year and its reversal on the first
    // open period, each followed by its derogatory lines.
    const auto expectedLines = [&](const char *derogatory) {
        std::vector<Expected> lines;
        for (const int categ : {0, 1}) {
            const DateTime date = categ == 0 ? on : firstOpenPeriod;
            const bool back = categ == 1;
            // Category 0 depreciates on the date; category 1 undoes it on the first open period
            // with the sides swapped.
            lines.push_back({"281830", back ? D_ : C_, 4, "250", date, categ});
            lines.push_back({"681120", back ? C_ : D_, 5, "250", date, categ});
            if (!derogatory)
                continue;
            // An allowance credits 145000 against 687250, and a reversal works the other way round
            // against 787250. The category 1 lines swap both again, which comparing the two flags
            // with != expresses.
            const bool allowance = derogatory[0] != '-';
            // Skipping the minus sign gives the amount as a positive string.
            const char *amount = allowance ? derogatory : derogatory + 1;
            lines.push_back({"145000", (allowance != back) ? C_ : D_, 6, amount, date, categ});
            lines.push_back({allowance ? "687250" : "787250", (allowance != back) ? D_ : C_, allowance ? 7 : 8, amount,
                             date, categ});
        }
        return lines;
    };
    for (const PartCase &c : cases) {
        SCOPED_TRACE(c.label);
        EcrSources s = baseSources();
        s.Asset.Derogatoire = c.derogatoire;
        if (c.provision) {
            AnnuityRow year = annuity(1, D(2020, 12, 31), "500", c.provision);
            // Tax depreciation exceeds accounting by the provision, and the derogatory balance
            // equals that provision, so 2020 leaves exactly that amount.
            year.plan(dtFiscale).Dotation = C("500") + C(c.provision);
            year.SoldeAmortDerogatoire = C(c.provision);
            s.Annuites.push_back(year);
        }
        // The plan ends in 2024, after the date, so lines are built.
        FakePartialPlans plans{C(c.accounting), C(c.tax), D(2024, 12, 31), {}};
        s.PartialPlan = plans.source();
        const auto lines = EcrLines(s).BuildEcrLines(etPartDot, -1, &interim);
        std::vector<std::string> got, want;
        for (const auto &l : lines)
            got.push_back(describe(l));
        for (const auto &e : expectedLines(c.derogatory))
            want.push_back(describe(e));
        EXPECT_EQ(got, want);
        EXPECT_TRUE(balanced(lines));
        // The tax plan is asked for only when the asset is derogatory, after the accounting plan;
        // both run from the year's start to the date.
        ASSERT_EQ(plans.calls.size(), c.derogatoire ? 2u : 1u);
        EXPECT_EQ(plans.calls[0], std::make_tuple(dtComptable, D(2021, 1, 1), on));
        if (c.derogatoire) {
            EXPECT_EQ(plans.calls[1], std::make_tuple(dtFiscale, D(2021, 1, 1), on));
        }
    }
}

TEST(EcrLines, IntermediateDepreciationEdges)
{
    const DateTime on = D(2021, 6, 30);
    // The blocks share s. Each block replaces PartialPlan, because the previous source points at a
    // fake that has gone out of scope, and the composite type is set in the last block.
    EcrSources s = baseSources();
    s.Asset.Derogatoire = true;

    {
        SCOPED_TRACE("the reversal is dated at the year's end when that comes first");
        FakePartialPlans plans{C("250"), C("250"), D(2024, 12, 31), {}};
        s.PartialPlan = plans.source();
        // The first open period, 1 January 2022, falls after the year's end of 31 December 2021,
        // so the reversal takes the year's end.
        const EcrInterimDate interim{on, D(2021, 1, 1), D(2021, 12, 31), D(2022, 1, 1), false};
        const auto lines = EcrLines(s).BuildEcrLines(etPartDot, -1, &interim);
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[2].DateEffet, D(2021, 12, 31));
        EXPECT_EQ(lines[2].CategEcr, 1);
    }
    {
        SCOPED_TRACE("a regularisation covers up to the day before, in category 2, without reversal");
        FakePartialPlans plans{C("250"), C("270"), D(2024, 12, 31), {}};
        s.PartialPlan = plans.source();
        // 270 - 250 = 20 gives a derogatory pair beside the depreciation pair: four lines, all of
        // category 2, on 1 July.
        const EcrInterimDate interim{D(2021, 7, 1), D(2021, 1, 1), D(2021, 12, 31), D(2021, 7, 1), true};
        const auto lines = EcrLines(s).BuildEcrLines(etPartDot, -1, &interim);
        ASSERT_EQ(lines.size(), 4u);
        for (const auto &l : lines) {
            EXPECT_EQ(l.CategEcr, 2);
            EXPECT_EQ(l.DateEffet, D(2021, 7, 1));
        }
        EXPECT_TRUE(balanced(lines));
        ASSERT_EQ(plans.calls.size(), 2u);
        // The plans are cut at 30 June, the day before the regularisation date.
        EXPECT_EQ(std::get<2>(plans.calls[0]), D(2021, 6, 30));
    }
    {
        SCOPED_TRACE("a date at or after the plan's end: no line, the partial plan still built");
        // A plan ending on the date or before it gives no line, and the tax plan is not asked for.
        for (DateTime planEnd : {D(2021, 6, 30), D(2020, 12, 31)}) {
            FakePartialPlans plans{C("250"), C("290"), planEnd, {}};
            s.PartialPlan = plans.source();
            const EcrInterimDate interim{on, D(2021, 1, 1), D(2021, 12, 31), D(2021, 7, 1), false};
            EXPECT_TRUE(EcrLines(s).BuildEcrLines(etPartDot, -1, &interim).empty());
            ASSERT_EQ(plans.calls.size(), 1u);
            EXPECT_EQ(std::get<0>(plans.calls[0]), dtComptable);
        }
    }
    {
        SCOPED_TRACE("a composite has no intermediate depreciation");
        FakePartialPlans plans{C("250"), C("290"), D(2024, 12, 31), {}};
        s.PartialPlan = plans.source();
        // With type 1002, no plan is asked for at all.
        s.Asset.Id_TypeRiza = 1002;
        const EcrInterimDate interim{on, D(2021, 1, 1), D(2021, 12, 31), D(2021, 7, 1), false};
        EXPECT_TRUE(EcrLines(s).BuildEcrLines(etPartDot, -1, &interim).empty());
        EXPECT_TRUE(plans.calls.empty());
    }
}

TEST(EcrLines, LinesCarryTheLabelOfTheirCategory)
{
    EcrSources s = baseSources();
    s.Asset.Code = QStringLiteral("PR-01");
    s.Asset.Intitule = QStringLiteral("Presse");
    // Equal plans give no derogatory movement, leaving the depreciation pair and its reversal
    // pair.
    FakePartialPlans plans{C("250"), C("250"), D(2024, 12, 31), {}};
    s.PartialPlan = plans.source();
    EcrInterimDate interim{D(2021, 6, 30), D(2021, 1, 1), D(2021, 12, 31), D(2021, 7, 1), false};
    const auto lines = EcrLines(s).BuildEcrLines(etPartDot, -1, &interim);
    ASSERT_EQ(lines.size(), 4u);
    // lines[3] is the second line of the reversal.
    EXPECT_EQ(lines[0].Libelle, QStringLiteral("DOT. INTERM. Presse(PR-01)"));
    EXPECT_EQ(lines[3].Libelle, QStringLiteral("CONTREPASSATION : DOT. INTERM. Presse(PR-01)"));
    interim.Regul = true;
    EXPECT_EQ(EcrLines(s).BuildEcrLines(etPartDot, -1, &interim).at(0).Libelle,
              QStringLiteral("REGULARISATION : DOT. INTERM. Presse(PR-01)"));
    EXPECT_EQ(EcrLines(s).BuildEcrLines(etAchat).at(0).Libelle, QStringLiteral("ACQUISITION Presse(PR-01)"));
}

// The base sources hold no annuity, revaluation or provision, so row 0 refers to nothing. Each
// type then throws EVazor_DM with the programming-error index; etPartDot also throws here without
// interim dates.
TEST(EcrLines, MissingReferenceIsAProgrammingError)
{
    EcrSources s = baseSources();
    for (TEcrType et : {etDotation, etReval, etProvision, etPartDot}) {
        SCOPED_TRACE(et);
        try {
            EcrLines(s).BuildEcrLines(et, 0);
            ADD_FAILURE() << "nothing thrown";
        } catch (const EVazor_DM &e) {
            EXPECT_EQ(e.ErrorIndex(), EZEPHException::ErrorProgIndex);
        }
    }
}

TEST(EcrLines, AccountStates)
{
    EcrSources s = baseSources();
    s.Asset.CompteAchat.clear();
    s.Params.TVADeductible = QStringLiteral("445666");
    s.Asset.MontantTVA = C("200");
    // The lookup knows every account except 445666.
    s.IsCptFound = [](const QString &account) { return account != QLatin1String("445666"); };

    // CptState 1 marks an empty account only when the entry is generated; otherwise the empty
    // account stays at 0. State 2 is an account the lookup does not find.
    for (bool generate : {true, false}) {
        SCOPED_TRACE(generate);
        s.Asset.GenererAchat = generate;
        const auto lines = EcrLines(s).BuildEcrLines(etAchat);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_TRUE(lines[0].Compte.isEmpty());
        EXPECT_EQ(lines[0].CptState, generate ? 1 : 0) << "empty account";
        EXPECT_EQ(lines[1].CptState, 2) << "account unknown to the accounting";
        EXPECT_EQ(lines[2].CptState, 0) << "known account";
        EXPECT_FALSE(lines[2].DateEmpty);
    }

    // The depreciation flag governs the intermediate and correction entries too.
    s.Asset.GenererAchat = false;
    s.Asset.GenererDotation = true;
    s.Asset.CompteAmortissement.clear();
    // With only a recomputed 10, the correction has two lines. The empty depreciation account is
    // state 1 because GenererDotation is set.
    s.Asset.ExClosComputedDotCpt = C("10");
    const auto gap = EcrLines(s).BuildEcrLines(etEcartDot);
    ASSERT_EQ(gap.size(), 2u);
    EXPECT_EQ(gap[0].CptState, 1);

    // An independent folder knows every account.
    s.IsCptFound = nullptr;
    // Without a lookup function, every account reads as known.
    EXPECT_EQ(EcrLines(s).BuildEcrLines(etAchat)[1].CptState, 0);

    s.Asset.DateAcquisition = DateTime();
    // A null acquisition date sets DateEmpty on the lines.
    EXPECT_TRUE(EcrLines(s).BuildEcrLines(etAchat)[0].DateEmpty);
}

TEST(EcrLines, LineErrors)
{
    // Each line is a debit of 1 with the given kind, state and date flag.
    auto line = [](int kind, int state, bool dateEmpty = false) {
        TEcrLine l;
        l.CptType = kind;
        l.CptState = state;
        l.DateEmpty = dateEmpty;
        l.DateEffet = dateEmpty ? DateTime() : D(2021, 3, 1);
        l.Debit = C("1");
        return l;
    };
    struct ErrorCase
    {
        const char *label;
        TEcrLine line;
        TEcrType type;
        bool journalFound;
        QString expected;
    };
    // Kinds map to account names: 1 purchase, 2 deductible VAT, 4 depreciation, 14 disposal, 15
    // collected VAT, 18 depreciation gap. Accounts from the folder's parameters add "(paramètres
    // généraux)". A missing journal is named by the entry type. With several problems the messages
    // are joined by newlines: date, then journal, then account.
    const std::vector<ErrorCase> cases = {
        {"usable", line(1, 0), etAchat, true, QString()},
        {"purchase account empty", line(1, 1), etAchat, true, QStringLiteral("Le compte 'Achat' n'est pas renseigné!")},
        {"account of the nature empty", line(2, 1), etAchat, true,
         QStringLiteral("Le compte 'TVA déductible' n'est pas renseigné! (paramètres généraux)")},
        {"asset account unknown", line(4, 2), etDotation, true,
         QStringLiteral("Le compte 'Amortissement' n'existe pas!")},
        {"account of the nature unknown", line(18, 2), etEcartDot, true,
         QStringLiteral("Le compte 'Ecart de dotation' n'existe pas! (paramètres généraux)")},
        {"disposal account empty", line(14, 1), etCession, true,
         QStringLiteral("Le compte 'Cession' n'est pas renseigné!")},
        {"no journal", line(5, 0), etPartDot, false,
         QStringLiteral("Le journal 'DOT. INTERM.' n'est pas renseigné! (paramètres généraux)")},
        {"every problem of the line", line(15, 1, true), etCession, false,
         QStringLiteral("Date de cession non renseignée!\nLe journal 'CESSION' n'est pas renseigné! (paramètres "
                        "généraux)\nLe compte 'TVA colléctée' n'est pas renseigné! (paramètres généraux)")},
    };
    for (const ErrorCase &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(EcrLines::EcrLineErrors(c.line, c.type, c.journalFound), c.expected);
    }
}

TEST(EcrLines, CheckBeforeWriting)
{
    EcrSources s = baseSources();
    // Bought in 2021, an open year, with no purchase account.
    s.Asset.DateAcquisition = D(2021, 3, 1);
    s.Asset.CompteAchat.clear();

    s.Asset.GenererAchat = true;
    const auto generated = EcrLines(s).BuildEcrLines(etAchat);
    // A generated entry with an empty account stops the write with that account's message.
    EXPECT_TRUE(test::throwsWithMessage<EVazor_DM>(
        [&] { EcrLines::CheckEcrLines(generated, etAchat, s.FirstNotClosedEx, true); },
        QStringLiteral("Le compte 'Achat' n'est pas renseigné!")));

    // Not generated automatically: the line goes with an empty account.
    s.Asset.GenererAchat = false;
    const auto manual = EcrLines(s).BuildEcrLines(etAchat);
    EXPECT_NO_THROW(EcrLines::CheckEcrLines(manual, etAchat, s.FirstNotClosedEx, true));
    EXPECT_TRUE(manual[0].Compte.isEmpty());

    // Lines of the closed years are neither checked nor written.
    s.Asset.GenererAchat = true;
    s.Asset.DateAcquisition = D(2019, 3, 1);
    const auto closed = EcrLines(s).BuildEcrLines(etAchat);
    EXPECT_NO_THROW(EcrLines::CheckEcrLines(closed, etAchat, s.FirstNotClosedEx, false));
    // The 2019 line falls before the first open year. A line dated on it does not, and a null date
    // counts as before.
    EXPECT_TRUE(EcrLines::IsBeforeFirstNotClosed(closed[0], s.FirstNotClosedEx));
    TEcrLine first;
    first.DateEffet = s.FirstNotClosedEx;
    EXPECT_FALSE(EcrLines::IsBeforeFirstNotClosed(first, s.FirstNotClosedEx));
    EXPECT_TRUE(EcrLines::IsBeforeFirstNotClosed(TEcrLine{}, s.FirstNotClosedEx));
}

/// Whatever the amounts, every entry of every type balances.
TEST(EcrLines, EveryEntryBalances)
{
    // A fixed seed makes every run draw the same 400 cases.
    std::mt19937 random(20260101);
    std::uniform_int_distribution<std::int64_t> ticks(-50'000'000, 50'000'000);
    std::uniform_int_distribution<int> pick(0, 3);
    // One draw in four is zero; the rest are random ticks between -50,000,000 and 50,000,000, of
    // either sign.
    auto amount = [&] { return pick(random) == 0 ? Currency() : Currency::fromTicks(ticks(random)); };
    const int typesRiza[] = {1001, 1002, 1003, 1004};
    const int typesCession[] = {0, 301, 302, 303, 304, 305, 306};

    for (int i = 0; i < 400; ++i) {
        EcrSources s = baseSources();
        EcrAsset &a = s.Asset;
        a.Id_TypeRiza = typesRiza[pick(random)];
        a.Derogatoire = pick(random) != 0;
        a.ValeurHT = amount();
        a.MontantTVA = amount();
        a.ValHTInduite = amount();
        a.TVAInduite = amount();
        // There are seven disposal types, more than pick's range of 0 to 3 covers.
        a.Id_TypeCession = typesCession[static_cast<std::size_t>(random() % 7)];
        a.DateCession = D(2022, 5, 10);
        a.MontantCession = amount();
        a.TVAReversee = amount();
        a.CessionInduite = amount();
        a.TVAReversInduite = amount();
        a.ExClosStockDotCpt = amount();
        a.ExClosComputedDotCpt = amount();
        // One to four years, each with an annuity, a provision and a revaluation of random
        // amounts.
        const int rows = pick(random) + 1;
        for (int k = 0; k < rows; ++k) {
            s.Annuites.push_back(annuity(k + 1, D(2020 + k, 12, 31), "0", "0"));
            s.Annuites.back().plan(dtComptable).Dotation = amount();
            s.Annuites.back().AmortDerogatoire = amount();
            s.Provisions.push_back({k + 1, D(2020 + k, 6, 30), amount(), amount()});
            s.Revaluations.push_back({k + 1, D(2020 + k, 6, 30), amount(), amount()});
        }
        const Currency accounting = amount(), tax = amount();
        // Captures both amounts by reference; they and the source live for this draw.
        s.PartialPlan = [&](TDotType type, DateTime, DateTime) {
            return PartialCumulation{type == dtComptable ? accounting : tax, D(2030, 12, 31)};
        };
        const EcrInterimDate interim{D(2021, 6, 30), D(2021, 1, 1), D(2021, 12, 31), D(2021, 7, 1), pick(random) == 0};

        EcrLines lines(s);
        for (TEcrType et : {etAchat, etDotation, etCession, etReval, etProvision, etPartDot, etEcartDot}) {
            SCOPED_TRACE(testing::Message() << "draw " << i << " type " << et);
            // Every type is built with row 0 and the interim dates, whether it uses them or not.
            const auto built = lines.BuildEcrLines(et, 0, &interim);
            EXPECT_TRUE(balanced(built));
            if (et == etPartDot) {
                // Each category balances on its own.
                for (int categ : {0, 1, 2}) {
                    std::vector<TEcrLine> ofCateg;
                    std::copy_if(built.begin(), built.end(), std::back_inserter(ofCateg),
                                 [&](const TEcrLine &l) { return l.CategEcr == categ; });
                    EXPECT_TRUE(balanced(ofCateg)) << "category " << categ;
                }
            }
        }
    }
}

} // namespace

namespace {

using namespace rz;
using namespace testsupport;

/// The intermediate lines from a stored plan: linear 1000 over five calendar years from 2020.
TEST(EcrLines, IntermediateDepreciationFromTheStoredPlan)
{
    // Five calendar years from 2020, so the plan ends on 31 December 2024.
    FinancialYears years{calendarYears(2020, 5)};
    PlanEngine engine{years, 2};
    PlanAsset planAsset;
    PlanRule rule;
    rule.Longevity = 60;
    rule.DateRef = D(2020, 1, 1);
    CallablePlanFormulas formulas = CallablePlanFormulas::linear(C("1000"));
    AnnuityRowList rows;
    {
        // The computed plan only fills rows through UpdateDataSet; the later cuts read those
        // stored rows.
        TDotsObject computed;
        engine.ComputePlan(computed, planAsset, rule, formulas, rows, PlanRequest{});
        computed.UpdateDataSet(rows, dtComptable, false);
    }
    // StoredPlans holds the addresses of these locals, which outlive every use of source here.
    // Only the accounting plan is given.
    StoredPlans plans;
    plans.Engine = &engine;
    plans.Asset = &planAsset;
    plans.Rules[dtComptable] = &rule;
    plans.Formulas[dtComptable] = &formulas;
    plans.Rows = &rows;

    const PartialPlanSource source = partialPlansOf(plans);
    // For each date, the source must match a partial plan built directly and report the plan's
    // end.
    for (DateTime until : {D(2021, 6, 30), D(2021, 12, 31), D(2023, 3, 31)}) {
        SCOPED_TRACE(until.toDate().toString().toStdString());
        TDotsObject direct;
        PartialPlan(engine).BuildPartialPlan(direct, planAsset, rule, formulas, rows, dtComptable, D(2021, 1, 1),
                                             until);
        const PartialCumulation cut = source(dtComptable, D(2021, 1, 1), until);
        EXPECT_EQ(cut.CumsDot, direct.StoredPartialCumsDot());
        EXPECT_EQ(cut.PlanEnd, D(2024, 12, 31));
    }

    EcrSources s = baseSources();
    s.PartialPlan = source;
    const EcrInterimDate interim{D(2021, 6, 30), D(2021, 1, 1), D(2021, 12, 31), D(2021, 7, 1), false};
    const auto lines = EcrLines(s).BuildEcrLines(etPartDot, -1, &interim);
    // 1000 over five years is 200 a year, so the first half of 2021 gives 100.
    const Currency firstHalf = source(dtComptable, D(2021, 1, 1), D(2021, 6, 30)).CumsDot;
    std::vector<std::string> got;
    for (const auto &l : lines)
        got.push_back(describe(l));
    EXPECT_EQ(firstHalf, C("100"));
    // No derogatory lines appear: only the depreciation pair on 30 June and its reversal on 1
    // July.
    EXPECT_EQ(got, (std::vector<std::string>{
                       describe(Expected{"281830", C_, 4, "100", D(2021, 6, 30)}),
                       describe(Expected{"681120", D_, 5, "100", D(2021, 6, 30)}),
                       describe(Expected{"281830", D_, 4, "100", D(2021, 7, 1), 1}),
                       describe(Expected{"681120", C_, 5, "100", D(2021, 7, 1), 1}),
                   }));

    // Without the tax plan's pieces the source cannot cut it.
    EXPECT_THROW(source(dtFiscale, D(2021, 1, 1), D(2021, 6, 30)), EVazor_DM);
}

} // namespace
