/*
 * Checks the per-annuity rules of TDotObject and the list kept by TDotsObject. Annuities are added
 * one after another, and each new one takes its cumulated months, net book value and earlier parts
 * from the annuity before it. That is why cases that must not carry over build a fresh list. Other
 * cases read AnnuityRowList rows for one plan (accounting or tax) with LoadFromDataSet, edit or
 * delete annuities, and write them back with UpdateDataSet or SaveToRecord. Those cases check that
 * only that plan's columns change. The remaining cases cover locating by date, the month count
 * used for proration, and the cumulations stored for closed, open and partial years.
 */
#include "assets/engine/DotsObject.h"

#include "tests/assets/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace rz;
using namespace testsupport;

TEST(DotObject, ToleranceFollowsCumulatedMonths)
{
    struct Case
    {
        double duree;
        double cumul;
        const char *gap;
    };
    const Case cases[] = {{7.5, 7.5, "0.0031"}, {12, 19.5, "0.0081"}, {40.5, 60, "0.025"}};
    // All cases share one list, so each new annuity's cumulated duration adds the earlier ones:
    // 7.5, then 7.5 + 12 = 19.5, then 19.5 + 40.5 = 60.
    TDotsObject dots;
    for (const Case &c : cases) {
        TDotObject *dot = dots.AddDotObject();
        dot->SetDuree(c.duree);
        EXPECT_DOUBLE_EQ(dot->DureeCumul(), c.cumul);
        EXPECT_EQ(dot->AcceptedGap(), C(c.gap)) << c.cumul;
    }
}

// The cases show that a computed amount becomes what remains when it passes it in size or comes
// within the tolerance of it. With 1000 remaining, 999.99 is 0.01 short and becomes 1000, while
// 999.98 is 0.02 short and stays. 1200 and -1200 are both larger in size, so each becomes 1000.
// The same holds below zero with -50.
TEST(DotObject, TruncationToWhatRemainsWithinTheTolerance)
{
    struct Case
    {
        const char *remaining; // VO - DotVOAnt
        const char *computed;
        const char *expected;
    };
    // 30 months give a tolerance of 0.0125.
    const Case cases[] = {
        {"1000", "999.99", "1000"}, {"1000", "999.98", "999.98"}, {"1000", "1200", "1000"}, {"1000", "-1200", "1000"},
        {"-50", "-60", "-50"},      {"-50", "-49.98", "-49.98"},  {"-50", "-49.99", "-50"}, {"0", "0.01", "0"},
    };
    for (const Case &c : cases) {
        // A fresh list for each case, so no earlier annuity shifts the remaining value or the
        // cumulated months.
        TDotsObject dots;
        // Only a part flagged as depreciated is cut; the next test leaves an unflagged part as
        // computed.
        dots.SetDOTVOAmortie(true);
        dots.SetVO(C(c.remaining));
        TDotObject *dot = dots.AddDotObject();
        dot->SetDuree(30);
        ASSERT_EQ(dot->AcceptedGap(), C("0.0125"));
        dot->SetDotVO(C(c.computed));
        dot->TruncDotObjectToVNC();
        EXPECT_EQ(dot->DotVO(), C(c.expected)) << c.remaining << " / " << c.computed;
    }
}

// Only the revaluation part is flagged, so its 400 is cut to the 300 of revaluation, while the
// 5000 on the VO part stays even though no VO is set.
TEST(DotObject, TruncationOnlyTouchesDepreciatedParts)
{
    TDotsObject dots;
    dots.SetDOTREVALAmortie(true);
    TDotObject *dot = dots.AddDotObject();
    dot->SetDuree(12);
    dot->SetReeval(C("300"));
    dot->SetDotReval(C("400"));
    dot->SetDotVO(C("5000")); // VO 0, but the VO part is not depreciated
    dot->TruncDotObjectToVNC();
    EXPECT_EQ(dot->DotReval(), C("300"));
    EXPECT_EQ(dot->DotVO(), C("5000"));
}

// A forced annuity spreads its edited total over the parts and puts the whole difference on the
// first non-zero part; VO is ahead of revaluation in the first case. VR and provision count
// against the total. 1000 against 600.01 + 400 takes 0.01 off VO. -90 against -100 of VR leaves VR
// at 90. 100 against a provision of -99 gives -100. With every part 0, the 500 goes to VO.
TEST(DotObject, RoundingOfAForcedAmountGoesOnTheFirstNonZeroPart)
{
    struct Case
    {
        const char *editDot;
        const char *vo, *vr, *reval, *prov;
        const char *evo, *evr, *ereval, *eprov;
    };
    const Case cases[] = {
        {"1000", "600.01", "0", "400", "0", "600", "0", "400", "0"},
        {"-90", "0", "100", "0", "0", "0", "90", "0", "0"},
        {"500", "0", "0", "0", "0", "500", "0", "0", "0"},
        {"100", "0", "0", "0", "-99", "0", "0", "0", "-100"},
        {"250", "250", "0", "0", "0", "250", "0", "0", "0"},
    };
    for (const Case &c : cases) {
        TDotsObject dots;
        TDotObject *dot = dots.AddDotObject();
        dot->SetForced(true);
        dot->SetEditDot(C(c.editDot));
        dot->SetDotVOSM(C(c.vo));
        dot->SetDotVRSM(C(c.vr));
        dot->SetDotRevalSM(C(c.reval));
        dot->SetDotProvSM(C(c.prov));
        dot->ApplyRoundedSpaceOnSMDot();
        EXPECT_EQ(dot->DotVOSM(), C(c.evo)) << c.editDot;
        EXPECT_EQ(dot->DotVRSM(), C(c.evr)) << c.editDot;
        EXPECT_EQ(dot->DotRevalSM(), C(c.ereval)) << c.editDot;
        EXPECT_EQ(dot->DotProvSM(), C(c.eprov)) << c.editDot;
        // After the spread, the annuity's total equals the edited amount in every case.
        EXPECT_EQ(dot->Dot(), C(c.editDot));
    }
}

// Unforced, Dot() is the computed DotVO of 300. Forced, it is the sum of the forced parts, 250 +
// 10 = 260, and VNF is 1000 + 40 of revaluation - 260 = 780.
TEST(DotObject, ForcedAnnuityIgnoresItsComputedParts)
{
    TDotsObject dots;
    dots.SetVO(C("1000"));
    TDotObject *first = dots.AddDotObject();
    first->SetVNC(C("1000"));
    first->SetDotVO(C("300"));
    first->SetDotVOSM(C("250"));
    first->SetDotRevalSM(C("10"));
    first->SetReeval(C("40"));
    EXPECT_EQ(first->Dot(), C("300"));
    first->SetForced(true);
    EXPECT_EQ(first->Dot(), C("260"));
    EXPECT_EQ(first->VNF(), C("780"));

    // The next annuity carries values from the forced parts, not the computed ones: VNC 780, a VO
    // share of 1000 - 250 = 750 and a revaluation share of 40 - 10 = 30.
    TDotObject *second = dots.AddDotObject();
    EXPECT_EQ(second->DotVOAnt(), C("250"));
    EXPECT_EQ(second->DotRevalAnt(), C("10"));
    EXPECT_EQ(second->ReevalAnt(), C("40"));
    EXPECT_EQ(second->VNC(), C("780"));
    EXPECT_EQ(second->GetVNCVO(), C("750"));
    EXPECT_EQ(second->GetVNCReval(), C("30"));
}

// LocateDot returns true only when a period holds the date. Otherwise the current index is where
// that date would be inserted: 0 before the first period and Count() after the last, where
// CurDot() is null.
TEST(DotsObject, LocateDotLeavesTheInsertionPlace)
{
    TDotsObject dots;
    for (int year : {2020, 2021, 2023}) {
        TDotObject *dot = dots.AddDotObject();
        dot->SetdebutPer(D(year, 1, 1));
        dot->SetfinPer(D(year, 12, 31));
    }
    EXPECT_TRUE(dots.LocateDot(D(2021, 12, 31)));
    EXPECT_EQ(dots.CurDotIndex(), 1);
    EXPECT_FALSE(dots.LocateDot(D(2022, 6, 1)));
    EXPECT_EQ(dots.CurDotIndex(), 2);
    EXPECT_FALSE(dots.LocateDot(D(2024, 1, 1)));
    EXPECT_EQ(dots.CurDot(), nullptr);
    EXPECT_EQ(dots.CurDotIndex(), 3);
    EXPECT_FALSE(dots.LocateDot(D(2019, 1, 1)));
    EXPECT_EQ(dots.CurDotIndex(), 0);

    // Locating the missing 2022 sets the current index to 2, so InsertDotObject places the new
    // annuity between 2021 and 2023 and makes it current.
    dots.LocateDot(D(2022, 6, 1));
    TDotObject *inserted = dots.InsertDotObject();
    EXPECT_EQ(dots.IndexOf(inserted), 2);
    EXPECT_EQ(dots.CurDot(), inserted);
}

// Prorated, the months run from the reference date to the end, so 1 July to 31 December gives 6.
// Not prorated, the whole period counts. A reference date before the start counts from the start.
// Exact equality with 5.5667 and 5.5589 means the result is kept to four decimals, and the day
// basis nbj changes it.
TEST(DotsObject, CalcDurCurCountsFromTheReferenceDateWhenProrated)
{
    struct Case
    {
        rz::DateTime beg, ref, end;
        int nbj;
        bool proratis;
        double months;
    };
    const Case cases[] = {
        {D(2020, 1, 1), D(2020, 7, 1), D(2020, 12, 31), 360, true, 6},
        {D(2020, 1, 1), D(2020, 7, 1), D(2020, 12, 31), 360, false, 12},
        {D(2020, 1, 1), D(2020, 7, 15), D(2020, 12, 31), 360, true, 5.5667},
        {D(2020, 1, 1), D(2020, 7, 15), D(2020, 12, 31), 365, true, 5.5589},
        {D(2021, 1, 1), D(2020, 7, 15), D(2021, 12, 31), 360, true, 12},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(TDotsObject::CalcDurCur(c.beg, c.ref, c.end, c.nbj, c.proratis), c.months) << c.months;
}

// ---------------------------------------------------------------------------
// Rows

AnnuityRow row(int id, int year, bool comptable, bool fiscale)
{
    // Builds one calendar-year row whose exercise id is year - 2019, so 2020 gives 1. Each
    // requested plan gets 12 months, a start value and a depreciation: 1000 and 100 for
    // accounting, 900 and 150 for tax.
    AnnuityRow r;
    r.Id_Annuite = id;
    r.DebutEx = D(year, 1, 1);
    r.FinEx = D(year, 12, 31);
    r.Id_Exercice = year - 2019;
    r.AnClos = false;
    if (comptable) {
        AnnuityPlanColumns &c = r.plan(dtComptable);
        c.Duree = 12;
        c.VNCDebut = C("1000");
        c.DotAcquisition = C("100");
        c.Dotation = C("100");
    }
    if (fiscale) {
        AnnuityPlanColumns &c = r.plan(dtFiscale);
        c.Duree = 12;
        c.VNCDebut = C("900");
        c.DotAcquisition = C("150");
        c.Dotation = C("150");
    }
    return r;
}

// Row 3 has no accounting part, yet the accounting load still counts it, while LastDot() stops at
// row 2.
TEST(DotsObject, LastDotIsTheLastLoadedRowWithAPart)
{
    const AnnuityRowList rows({row(1, 2020, true, true), row(2, 2021, true, true), row(3, 2022, false, true)});
    TDotsObject comptable;
    comptable.LoadFromDataSet(rows, TExeStates(esClosed) | esNotClosed, dtComptable);
    EXPECT_EQ(comptable.Count(), 3);
    ASSERT_NE(comptable.LastDot(), nullptr);
    EXPECT_EQ(comptable.LastDot()->IDAn(), 2);
    EXPECT_EQ(comptable.VO(), C("1000"));
    EXPECT_EQ(comptable.DateFirstEx(), D(2020, 1, 1));

    TDotsObject fiscale;
    fiscale.LoadFromDataSet(rows, TExeStates(esClosed) | esNotClosed, dtFiscale);
    EXPECT_EQ(fiscale.LastDot()->IDAn(), 3);
    EXPECT_EQ(fiscale.VO(), C("1000"));                  // the accounting column, for either plan
    // 750 is the tax start of 900 less the first annuity's 150, not the 900 stored on row 2.
    EXPECT_EQ(fiscale.getDotObject(1)->VNC(), C("750")); // carried from the previous annuity
    // Three loaded annuities of 12 months each give 36.
    EXPECT_DOUBLE_EQ(fiscale.getDotObject(2)->DureeCumul(), 36);
}

TEST(DotsObject, LoadingFiltersOnTheStateOfTheYears)
{
    std::vector<AnnuityRow> list{row(1, 2020, true, false), row(2, 2021, true, false), row(3, 2022, true, false)};
    list[0].AnClos = true;
    const AnnuityRowList rows(list);
    struct Case
    {
        TExeStates states;
        int count;
    };
    // One row is closed and two are open: closed alone loads 1, open alone loads 2, and both load
    // 3.
    for (const Case &c : {Case{esClosed, 1}, Case{esNotClosed, 2}, Case{TExeStates(esClosed) | esNotClosed, 3}}) {
        TDotsObject dots;
        dots.LoadFromDataSet(rows, c.states, dtComptable);
        EXPECT_EQ(dots.Count(), c.count);
    }
    // Without an AnClos column every row is loaded, as closed.
    for (AnnuityRow &r : list)
        r.AnClos.reset();
    // With AnClos reset on every row, even a filter on open years alone loads all three.
    TDotsObject dots;
    dots.LoadFromDataSet(AnnuityRowList(list), esNotClosed, dtComptable);
    ASSERT_EQ(dots.Count(), 3);
    EXPECT_TRUE(dots.getDotObject(2)->AnClos());
}

TEST(DotsObject, SavingWritesZerosAsNulls)
{
    TDotsObject dots;
    dots.SetVO(C("1000"));
    TDotObject *dot = dots.AddDotObject();
    dot->SetdebutPer(D(2030, 1, 1));
    dot->SetfinPer(D(2030, 12, 31));
    dot->SetIDEx(0);
    dot->SetDuree(12);
    dot->SetVNC(C("1000"));
    dot->SetDotVO(C("200"));
    dot->SetDotProv(C("20"));

    AnnuityRow r;
    // In the tax plan, Dotation 180 is DotVO 200 less the provision 20, and VNCFin is 1000 - 180 =
    // 820. Every zero part and the exercise id 0 are written as empty columns.
    dot->SaveToRecord(r, dtFiscale);
    EXPECT_FALSE(r.Id_Exercice.has_value());
    const AnnuityPlanColumns &c = r.plan(dtFiscale);
    EXPECT_EQ(c.Duree, 12);
    EXPECT_EQ(c.CumulDuree, 12);
    EXPECT_EQ(c.VNCDebut, C("1000"));
    EXPECT_EQ(c.VNCFin, C("820"));
    EXPECT_FALSE(c.ValRes.has_value());
    EXPECT_FALSE(c.Reeval.has_value());
    EXPECT_FALSE(c.Prov.has_value());
    EXPECT_EQ(c.DotAcquisition, C("200"));
    EXPECT_FALSE(c.DotValResid.has_value());
    EXPECT_FALSE(c.DotReeval.has_value());
    EXPECT_EQ(c.DotProv, C("20"));
    EXPECT_EQ(c.Dotation, C("180"));
    EXPECT_FALSE(r.plan(dtComptable).Duree.has_value()); // the other plan is left alone

    // Back from the row, forced: the parts go to the forced ones.
    r.plan(dtFiscale).Forced = true;
    r.AnClos = false;
    TDotsObject again;
    // Reading a forced plan back puts the stored parts into the forced fields and leaves DotVO
    // empty. Dotation 180 becomes the edited total, and the empty exercise id becomes 0.
    TDotObject *loaded = again.AddDotObject(r, dtFiscale);
    EXPECT_TRUE(loaded->Forced());
    EXPECT_EQ(loaded->DotVOSM(), C("200"));
    EXPECT_EQ(loaded->DotProvSM(), C("20"));
    EXPECT_EQ(loaded->DotVO(), rz::Currency());
    EXPECT_EQ(loaded->EditDot(), C("180"));
    EXPECT_EQ(loaded->IDEx(), 0);
    EXPECT_FALSE(loaded->AnClos());
}

TEST(DotsObject, WritingBackInsertsEditsAndClearsOnlyItsOwnPlan)
{
    AnnuityRowList rows({row(1, 2020, true, true), row(2, 2021, true, true), row(3, 2022, true, true)});
    TDotsObject dots;
    dots.LoadFromDataSet(rows, TExeStates(esClosed) | esNotClosed, dtComptable);

    dots.getDotObject(0)->SetDotVO(C("120"));
    dots.getDotObject(0)->SetComputed(true);
    TDotObject *third = dots.getDotObject(2);
    // Deleting an annuity that was loaded from a row records its id, so DeletedAnCount() becomes
    // 1.
    dots.DeleteDotObject(third);
    dots.DeleteDotObject(third); // no longer in the list: nothing happens
    dots.Last();
    TDotObject *added = dots.AddDotObject();
    added->SetdebutPer(D(2023, 1, 1));
    added->SetfinPer(D(2023, 12, 31));
    added->SetDuree(12);
    added->SetDotVO(C("80"));
    added->SetComputed(true);
    EXPECT_EQ(dots.DeletedAnCount(), 1);

    // Writing back does several things: it empties the deleted list, appends the new annuity as
    // row 4 with that id, and updates row 1. For deleted row 3 it clears only the accounting
    // columns, so the row stays with its tax part.
    dots.UpdateDataSet(rows, dtComptable, false);
    EXPECT_EQ(dots.DeletedAnCount(), 0);
    ASSERT_EQ(rows.rowCount(), 4);
    EXPECT_EQ(added->IDAn(), 4);
    EXPECT_EQ(rows.at(rows.locate(1)).plan(dtComptable).DotAcquisition, C("120"));
    EXPECT_EQ(rows.at(rows.locate(4)).plan(dtComptable).DotAcquisition, C("80"));

    const AnnuityRow &cleared = rows.at(rows.locate(3));
    EXPECT_FALSE(cleared.plan(dtComptable).hasPart());
    EXPECT_FALSE(cleared.plan(dtComptable).Duree.has_value());
    EXPECT_FALSE(cleared.plan(dtComptable).Dotation.has_value());
    EXPECT_FALSE(cleared.plan(dtComptable).Forced);
    EXPECT_TRUE(cleared.plan(dtFiscale).hasPart());
    EXPECT_EQ(cleared.plan(dtFiscale).Dotation, C("150"));
}

// Both objects carry id 7, yet the id is recorded once. With both deleted no annuity is left, so
// LastDot() is null.
TEST(DotsObject, DeletedIdIsRecordedOnce)
{
    const AnnuityRowList rows({row(7, 2020, true, false)});
    TDotsObject dots;
    dots.LoadFromDataSet(rows, esNotClosed, dtComptable);
    dots.LoadFromDataSet(rows, esNotClosed, dtComptable); // the same row twice
    ASSERT_EQ(dots.Count(), 2);
    dots.DeleteDotObject(dots.getDotObject(1));
    dots.DeleteDotObject(dots.getDotObject(0));
    ASSERT_EQ(dots.DeletedAnCount(), 1);
    EXPECT_EQ(dots.getDeletedAn(0), 7);
    EXPECT_EQ(dots.LastDot(), nullptr);
}

// Row 1 is closed with 6 months and 50 of revaluation; rows 2 and 3 are open with 100 each. Row
// 2's provision allowance of 10 counts against, giving 200 - 10 = 190 for the open years and 100 +
// 190 = 290 in all.
TEST(DotsObject, StoredCumulations)
{
    std::vector<AnnuityRow> list{row(1, 2020, true, false), row(2, 2021, true, false), row(3, 2022, true, false)};
    list[0].AnClos = true;
    list[0].plan(dtComptable).Duree = 6;
    list[0].plan(dtComptable).Reeval = C("50");
    list[1].plan(dtComptable).Prov = C("30");
    list[1].plan(dtComptable).DotProv = C("10");
    TDotsObject dots;
    dots.LoadFromDataSet(AnnuityRowList(list), TExeStates(esClosed) | esNotClosed, dtComptable);
    dots.StoreCums();
    EXPECT_DOUBLE_EQ(dots.DVClos(), 6);
    EXPECT_EQ(dots.StoredClosedCumDotVO(), C("100"));
    EXPECT_EQ(dots.StoredClosedCumReval(), C("50"));
    EXPECT_EQ(dots.StoredNotClosedCumDotVO(), C("200"));
    EXPECT_EQ(dots.StoredNotClosedCumProv(), C("30"));
    EXPECT_EQ(dots.StoredNotClosedCumsDot(), C("190"));
    EXPECT_EQ(dots.CumsDot(), C("290"));
    EXPECT_EQ(dots.CumsClosedDot(), C("100"));
    // The open years start from 1000 less the closed 100, carrying the closed revaluation of 50.
    EXPECT_EQ(dots.getVNCVODEBNC(), C("900"));
    EXPECT_EQ(dots.getVNCREVALDEBNC(), C("50"));

    // Only 2021 lies wholly between the bounds, so the partial cumulation is row 2 alone: 100 of
    // VO, and 100 - 10 = 90 in all.
    dots.SetCalcSince(D(2021, 1, 1));
    dots.SetCalcUntil(D(2022, 12, 30)); // the last annuity is not wholly within
    dots.StorePartialCums();
    EXPECT_EQ(dots.StoredPartialCumDotVO(), C("100"));
    EXPECT_EQ(dots.StoredPartialCumsDot(), C("90"));
}

} // namespace
