/*
 * Exercises the asset module's split of one asset into component rows, from the dialog's rows
 * through the checks run by SplitComposite to the save by ApplyPost and the undo by
 * UnSplitComposite. SplitTest builds one closed-year asset A40 with a stored plan, a revaluation
 * and analytic rows, beside an unrelated asset S50; its helpers type rows into JvMdEclComponents
 * and read the totals of JvMdEclComposite. Each case opens a card with cardOn and calls
 * PrepareSplit before any row is added, since every test here does so first. ClosedSplitTest lays
 * the closed years itself, and SplitEntriesTest checks the depreciation entries and vouchers of a
 * split asset in both folder kinds.
 */
#include "AssetModuleTestSupport.h"

#include "platform/core/Exception.h"
#include "platform/core/MessageBox.h"

#include <map>

namespace rz::test {
namespace {

// Rule id passed to setPlans for both the accounting and the fiscal plan of every asset built
// here.
constexpr int LinearRule = 1;

/// A simple asset A40 of 1000 bought on 1 January 2021, depreciated over
/// five years, the years 2021 and 2022 closed, its plan stored (the open
/// years' part out of date), a
/// revaluation in 2023 and two analytic rows; S50, an unrelated simple asset.
class SplitTest : public AssetModuleTest
{
protected:
    void SetUp() override
    {
        AssetModuleTest::SetUp();
        // Empties the years table so that only the years added on the next line exist.
        Query::run(db(), QStringLiteral("DELETE FROM IM_Exercices"));
        addYears(2021, 5, 2);
        addAsset({.id = 40, .code = U("A40"), .acquisition = D(2021, 1, 1), .service = D(2021, 1, 1)});
        // Both plans use the same rule over 60 months, so the open years split evenly what is left
        // of each component.
        setPlans(40, "1000", LinearRule, 60, LinearRule, 60);
        // Gives A40 a VAT of 200, so that a 40 % row carries 80, and no business-tax base or
        // residual value, so that those totals start at zero.
        Query::run(db(), U("UPDATE IM_Biens SET MontantTVA = 200, BaseTaxeProf = 0, ValeurRésiduelle = 0, "
                           "Quantité = 1, GénérerAchat = 1 WHERE Id_Bien = 40"));
        // Its stored plan: what the closed years depreciated, and open years
        // the rule no longer gives.
        const char *const plan[] = {"250.01", "149.99", "150", "150", "300"};
        // Running opening value of each annuity: 1000, 749.99, 600, 450 and 300 after taking off
        // each year's depreciation in turn.
        Currency opening = C("1000");
        for (int i = 0; i < 5; ++i) {
            // Annuity ids run from 400 to 404, one for each year from 2021 to 2025.
            addAnnuity(400 + i, 40, 2021 + i, plan[i]);
            Query::run(db(),
                       U("UPDATE IM_Annuités SET VNCDébutComptable = ?, VNCDébutFiscale = ?, "
                         "DotFiscAcquisition = DotCptAcquisition, DuréeFiscale = 12 WHERE Id_Annuité = ?"),
                       {QVariant::fromValue(opening), QVariant::fromValue(opening), 400 + i});
            // Done after the update so the next year opens on this year's closing value, e.g. 1000
            // - 250.01 = 749.99 for 2022.
            opening -= C(plan[i]);
        }
        // A revaluation of 100, which a 60/40 split shares as 60 and 40.
        addRevaluation(410, 40, D(2023, 6, 30), "100");
        // Two analytic rows of one half each, on sections 1 and 2; every component is expected to
        // receive both.
        for (int i = 0; i < 2; ++i)
            Query::run(db(),
                       U("INSERT INTO IM_AnaParamRepart (Id_AnaParamRepart, Id_Bien, Historique, DateEffet, "
                         "Id_Section, AnEPourcent) VALUES (?, 40, 0, ?, ?, 0.5)"),
                       {420 + i, QVariant::fromValue(D(2021, 1, 1)), 1 + i});
        addAsset({.id = 50, .code = U("S50")});
        // Run once the rows above were inserted directly, before any card is opened.
        StoredProc(db(), QStringLiteral("IM_spCheckIDs")).execProc();
    }

    // Releases the card held by m_dm before the base fixture tears its data down.
    void TearDown() override
    {
        // The module goes before the global data module it works with.
        m_dm.reset();
        AssetModuleTest::TearDown();
    }

    /// A row added in the dialog with its code and label, and the asset's
    /// ValeurHT share \a percent (none: the row keeps its defaults).
    static void addRow(TVazor_DM &dm, const QString &code, double percent = -1)
    {
        // The row is appended and posted, so the dialog's current record is the row just added;
        // later edits in the tests rely on this.
        dm.JvMdEclComponents.append();
        dm.JvMdEclComponents.fieldByName(U("Code")).setAsString(code);
        dm.JvMdEclComponents.fieldByName(U("Intitulé")).setAsString(U("Part ") + code);
        // The coefficient is a fraction, so 60 becomes 0.6; with the default -1 the row keeps the
        // amounts it was given on append.
        if (percent >= 0)
            dm.MdEclComponentsApplyCoeff(percent / 100);
        dm.JvMdEclComponents.post();
    }

    // Reads a total of the composite's dataset, such as CumValeurHT, which sums the posted rows.
    Currency total(const char *column) const { return m_dm->JvMdEclComposite.fieldByName(U(column)).asCurrency(); }

    /// A40 split into C41 (60 %) and C42 (the rest), applied.
    void splitInTwo(bool retrospective)
    {
        // Kept in m_dm so the caller can save the split with ApplyPost afterwards.
        m_dm = cardOn(40);
        m_dm->PrepareSplit();
        m_dm->JvMdEclComposite.edit();
        // The flag is set on the composite before any row is added, in its own edit and post.
        m_dm->JvMdEclComposite.fieldByName(U("CalculRetrospectif")).setAsBoolean(retrospective);
        m_dm->JvMdEclComposite.post();
        addRow(*m_dm, U("C41"), 60);
        // Without a share, C42 keeps what C41 left, 40 % of each amount.
        addRow(*m_dm, U("C42"));
        m_dm->SplitComposite();
    }

    int idOf(const char *code)
    {
        // Yields 0 when no asset has the code, since an invalid value converts to 0.
        return Query::scalar(db(), U("SELECT Id_Bien FROM IM_Biens WHERE Code = ?"), {U(code)}).toInt();
    }
    // Returns the first value of any single-value query, used for counts and also for reading one
    // column such as Id_TypeRiza.
    qint64 count(const QString &sql, const QVariantList &values = {})
    {
        return Query::scalar(db(), sql, values).toLongLong();
    }

    // The card under test; reset first in TearDown.
    std::unique_ptr<TVazor_DM> m_dm;
};

// A fresh split starts with no residual value, today's split date and nothing modified; an
// appended row offers what the earlier rows leave of the asset.
TEST_F(SplitTest, ARowTakesAShareOrWhatIsLeft)
{
    m_dm = cardOn(40);
    m_dm->PrepareSplit();
    EXPECT_EQ(m_dm->JvMdEclComposite.fieldByName(U("VREclat")).asCurrency(), C("0"));
    EXPECT_EQ(m_dm->JvMdEclComposite.fieldByName(U("DateEclatement")).asDateTime(), DateTime::today());
    EXPECT_FALSE(m_dm->EclModified());

    // 40 % of 1000 gives 400 and of the 200 VAT gives 80; the composite's total follows at once.
    addRow(*m_dm, U("C41"), 40);
    EXPECT_EQ(m_dm->JvMdEclComponents.fieldByName(U("ValeurHT")).asCurrency(), C("400"));
    EXPECT_EQ(m_dm->JvMdEclComponents.fieldByName(U("MontantTVA")).asCurrency(), C("80"));
    EXPECT_EQ(total("CumValeurHT"), C("400"));
    EXPECT_TRUE(m_dm->EclModified());

    // Appended without posting, so the row shows its defaults: 1000 - 400 = 600 and 200 - 80 =
    // 120.
    m_dm->JvMdEclComponents.append();
    const DataSet &row = m_dm->JvMdEclComponents;
    EXPECT_EQ(row.fieldByName(U("ValeurHT")).asCurrency(), C("600"));
    EXPECT_EQ(row.fieldByName(U("MontantTVA")).asCurrency(), C("120"));
    EXPECT_EQ(row.fieldByName(U("BaseComptable")).asCurrency(), C("600"));
    // A component row does not generate a purchase entry, although A40 has GénérerAchat set.
    EXPECT_FALSE(row.fieldByName(U("GénérerAchat")).asBoolean());
    EXPECT_EQ(row.fieldByName(U("Id_TypeRiza")).asInteger(), 1004);
    // The row's parent is the asset being split, and its life and acquisition date are copied from
    // it.
    EXPECT_EQ(row.fieldByName(U("Id_Parent")).asInteger(), 40);
    EXPECT_EQ(row.fieldByName(U("DuréeVieComptable")).asInteger(), 60);
    EXPECT_EQ(row.fieldByName(U("CompteRiza")).asString(), U("2183"));
    EXPECT_EQ(row.fieldByName(U("DateAcquisition")).asDateTime(), D(2021, 1, 1));
    // The code is not carried over, so each row must be given its own.
    EXPECT_TRUE(row.fieldByName(U("Code")).isNull()) << "the code is not the asset's";
    EXPECT_EQ(row.fieldByName(U("DurCptStr")).asString(), U("5 ans"));

    // "33,5" read by the dialog, an unreadable text read as 0.
    for (const auto &[percent, expected] : {std::pair{33.5, "335"}, std::pair{0.0, "0"}}) {
        // Each coefficient is applied to the unposted row in turn: 33.5 % of 1000 gives 335, 0
        // gives 0.
        m_dm->MdEclComponentsApplyCoeff(percent / 100);
        EXPECT_EQ(row.fieldByName(U("ValeurHT")).asCurrency(), C(expected)) << percent;
    }
    // Drops the unposted row, so only C41 is left to be located and deleted.
    m_dm->JvMdEclComponents.cancel();

    // A deleted row leaves the totals and the visible rows.
    ASSERT_TRUE(m_dm->JvMdEclComponents.locate(U("Code"), U("C41")));
    // Deleting through the module, not the dataset, also takes the row's 400 out of CumValeurHT.
    m_dm->MdEclComponentsDelete();
    EXPECT_EQ(total("CumValeurHT"), C("0"));
    EXPECT_TRUE(m_dm->JvMdEclComponents.isEmpty());
}

// With 1234.57, half is 617.285; the first row rounds it up to 617.29 and the row appended next
// gets the remainder 617.28.
TEST_F(SplitTest, HalfOfAnOddAmountRoundsAwayFromZero)
{
    Query::run(db(), U("UPDATE IM_Biens SET ValeurHT = 1234.57 WHERE Id_Bien = 40"));
    m_dm = cardOn(40);
    m_dm->PrepareSplit();
    addRow(*m_dm, U("C41"), 50);
    EXPECT_EQ(m_dm->JvMdEclComponents.fieldByName(U("ValeurHT")).asCurrency(), C("617.29"));
    m_dm->JvMdEclComponents.append();
    EXPECT_EQ(m_dm->JvMdEclComponents.fieldByName(U("ValeurHT")).asCurrency(), C("617.28"));
}

// Each case types rows whose shares sum to 100 %, then expects SplitComposite to throw the message
// and leave the asset's type id at 1001.
TEST_F(SplitTest, CodesAreChecked)
{
    const struct
    {
        QStringList codes;
        const char *message;
    } cases[] = {
        {{U("C41"), U("C41")}, "Le code immobilisation 'C41' est déja utilisé!"},
        {{U("C41"), U("A40")}, "Le code immobilisation 'A40' est déja utilisé!"},
        {{U("C41"), U("S50")}, "Le code immobilisation 'S50' est déja utilisé!"}, // no parent
        {{U("C41"), U("C41"), U("C'42"), U("C'42")}, "Les codes immobilisation 'C41, C'42' sont déja utilisés!"},
        {{U("C41"), U(" ")}, "Le code de l' immobilisation doit être renseigné!"},
    };
    // The doubled quote stores S'50, so the check has to match a code holding a quote against the
    // database.
    Query::run(db(), U("UPDATE IM_Biens SET Code = 'S''50' WHERE Id_Bien = 50"));
    for (const auto &c : cases) {
        m_dm = cardOn(40);
        m_dm->PrepareSplit();
        for (const QString &code : c.codes) {
            // S50 stands for the stored code S'50 in the table, so the row is typed with the
            // quote.
            const QString typed = code == U("S50") ? U("S'50") : code;
            // Shares of 100 divided by the row count, e.g. 25 % each for four rows, keep the
            // totals equal to the asset's, so only the codes can fail.
            addRow(*m_dm, typed, 100.0 / double(c.codes.size()));
        }
        QString expected = U(c.message);
        // The expected message names the code as stored, S'50.
        if (c.codes.contains(U("S50")))
            expected.replace(U("S50"), U("S'50"));
        EXPECT_TRUE(throwsWithMessage<EVazor_DM>([&] { m_dm->SplitComposite(); }, expected)) << c.message;
        EXPECT_EQ(m_dm->cldsMain.fieldByName(U("Id_TypeRiza")).asInteger(), 1001) << "nothing applied";
    }

    m_dm = cardOn(40);
    m_dm->PrepareSplit();
    // A single row of 100 % with a blank label, checked after the codes.
    addRow(*m_dm, U("C41"), 100);
    m_dm->JvMdEclComponents.edit();
    m_dm->JvMdEclComponents.fieldByName(U("Intitulé")).setAsString(U(" "));
    m_dm->JvMdEclComponents.post();
    EXPECT_TRUE(throwsWithMessage<EVazor_DM>([&] { m_dm->SplitComposite(); },
                                             U("Le libellé de  l' immobilisation 'C41' n'est pas renseigné!")));
}

// Moving A40 into an open year and deleting its annuities lets the composite take different
// totals; a 99 % row totals 990 HT, 198 VAT and 990 on both bases.
TEST_F(SplitTest, TotalsBelowTheAssetAreAskedFor)
{
    // Bought in an open year, its amounts are free.
    Query::run(db(), U("UPDATE IM_Biens SET DateAcquisition = ?, DateMiseEnService = ? WHERE Id_Bien = 40"),
               {QVariant::fromValue(D(2023, 1, 1)), QVariant::fromValue(D(2023, 1, 1))});
    Query::run(db(), U("DELETE FROM IM_Annuités"));
    const QString question = U("Le cumul 'Montant HT, Montant TVA, Base Cpt., Base Fisc.' ne correspondent pas aux "
                               "valeurs du composé! Voulez-vous appliquer ces valeurs au composé?");
    // Answer No throws Abort and leaves the asset at 1000 with type id 1001; Yes moves the
    // composite to 990 and its type id to 1002.
    for (const MessageButton answer : {MessageButton::No, MessageButton::Yes}) {
        const bool applied = answer == MessageButton::Yes;
        m_dm = cardOn(40);
        m_dm->PrepareSplit();
        addRow(*m_dm, U("C41"), 99);
        // Scripted answers to the message boxes; texts() records each question shown.
        ScriptedMessageBoxes boxes({answer});
        if (applied)
            m_dm->SplitComposite();
        else
            EXPECT_THROW(m_dm->SplitComposite(), Abort);
        EXPECT_EQ(boxes.texts(), QStringList{question}) << applied;
        EXPECT_EQ(m_dm->cldsMain.fieldByName(U("ValeurHT")).asCurrency(), C(applied ? "990" : "1000"));
        EXPECT_EQ(m_dm->cldsMain.fieldByName(U("Id_TypeRiza")).asInteger(), applied ? 1002 : 1001);
    }
}

// Only the accounting base differs, at 990, so the question names that one total and the amount HT
// stays 1000.
TEST_F(SplitTest, OneTotalBelowTheAssetIsAskedForAlone)
{
    Query::run(db(), U("UPDATE IM_Biens SET DateAcquisition = ?, DateMiseEnService = ? WHERE Id_Bien = 40"),
               {QVariant::fromValue(D(2023, 1, 1)), QVariant::fromValue(D(2023, 1, 1))});
    Query::run(db(), U("DELETE FROM IM_Annuités"));
    m_dm = cardOn(40);
    m_dm->PrepareSplit();
    addRow(*m_dm, U("C41"), 100);
    m_dm->JvMdEclComponents.edit();
    m_dm->JvMdEclComponents.fieldByName(U("BaseComptable")).setAsCurrency(C("990"));
    m_dm->JvMdEclComponents.post();
    ScriptedMessageBoxes boxes({MessageButton::Yes});
    m_dm->SplitComposite();
    EXPECT_EQ(boxes.texts(), QStringList{U("Le cumul 'Base Cpt.' ne correspond pas à la valeur du composé! "
                                           "Voulez-vous appliquer cette valeur au composé?")});
    EXPECT_EQ(m_dm->cldsMain.fieldByName(U("BaseComptable")).asCurrency(), C("990"));
    EXPECT_EQ(m_dm->cldsMain.fieldByName(U("ValeurHT")).asCurrency(), C("1000"));
}

// A40 keeps its closed years, so a total that differs from its amount is refused without a
// question and nothing is applied.
TEST_F(SplitTest, TotalsOfAnAmountLockedByAClosedYearBlock)
{
    const struct
    {
        // A 99 % row gives 990 HT and 198 VAT, both mismatched; 990 typed on a 100 % row leaves
        // the VAT at 200, so only the amount HT is named.
        const char *amount; // typed on a row holding the whole asset; none: a row of 99 %
        const char *message;
    } cases[] = {
        {nullptr, "Les cumuls 'Montant HT, Montant TVA' ne correspondent pas aux valeurs du composé!"},
        {"990", "Le cumul 'Montant HT' ne correspond pas à la valeur du composé!"},
    };
    for (const auto &c : cases) {
        m_dm = cardOn(40);
        m_dm->PrepareSplit();
        addRow(*m_dm, U("C41"), c.amount ? 100 : 99);
        if (c.amount) {
            m_dm->JvMdEclComponents.edit();
            m_dm->JvMdEclComponents.fieldByName(U("ValeurHT")).setAsCurrency(C(c.amount));
            m_dm->JvMdEclComponents.post();
        }
        ScriptedMessageBoxes boxes;
        EXPECT_TRUE(throwsWithMessage<EVazor_DM>([&] { m_dm->SplitComposite(); }, U(c.message))) << c.message;
        // An empty script: the refusal comes before any message box.
        EXPECT_TRUE(boxes.texts().isEmpty());
        EXPECT_EQ(m_dm->cldsMain.fieldByName(U("Id_TypeRiza")).asInteger(), 1001);
    }
}

// Editing a row's amount moves both bases with it; the business-tax base follows only when A40 is
// subject to that tax, otherwise it stays 0.
TEST_F(SplitTest, ARowsBasesFollowItsAmount)
{
    for (const bool subject : {false, true}) {
        Query::run(db(), U("UPDATE IM_Biens SET SoumisTaxeProf = ?, BaseTaxeProf = ? WHERE Id_Bien = 40"),
                   {subject ? 1 : 0, subject ? QVariant::fromValue(C("1000")) : QVariant::fromValue(C("0"))});
        m_dm = cardOn(40);
        m_dm->PrepareSplit();
        addRow(*m_dm, U("C41"), 60);
        DataSet &row = m_dm->JvMdEclComponents;
        row.edit();
        // Set without posting, so the bases are read as the edit updates them, and cancel() drops
        // the edit before the next pass.
        row.fieldByName(U("ValeurHT")).setAsCurrency(C("700"));
        for (const char *base : {"BaseComptable", "BaseFiscale"})
            EXPECT_EQ(row.fieldByName(U(base)).asCurrency(), C("700")) << base << subject;
        EXPECT_EQ(row.fieldByName(U("BaseTaxeProf")).asCurrency(), C(subject ? "700" : "0")) << subject;
        row.cancel();
    }
}

TEST_F(SplitTest, WhatMayBeSplit)
{
    // Assets that each differ from A40 in one way: P60 by its plafond, D61 by a disposal, T62 by
    // lacking a fiscal rule; K64 has K63 as parent.
    addAsset({.id = 60, .code = U("P60"), .plafond = 1});
    addAsset({.id = 61, .code = U("D61")});
    addAsset({.id = 62, .code = U("T62")});
    addAsset({.id = 63, .code = U("K63"), .type = 1002});
    addAsset({.id = 64, .code = U("K64"), .type = 1004, .parent = 63});
    for (int id : {60, 61, 62, 63, 64})
        setPlans(id, "1000", LinearRule, 60, LinearRule, 60);
    Query::run(db(), U("UPDATE IM_Biens SET Id_RègleCalculFiscale = NULL WHERE Id_Bien = 62"));
    setDisposal(61, 302, D(2023, 6, 30), "0");
    setDisposal(63, 302, D(2023, 6, 30), "0");
    const struct
    {
        int id, parent;
        bool can;
    } cases[] = {{40, 0, true}, {60, 0, false}, {61, 0, false}, {62, 0, false}, {63, 63, true}, {64, 63, false}};
    for (const auto &c : cases) {
        auto dm = cardOn(c.id, c.parent);
        EXPECT_EQ(dm->CanSplitMain(), c.can) << c.id;
    }
    auto dm = cardOn(64, 63);
    // On K64, PrepareSplit itself throws, before any row exists.
    EXPECT_TRUE(throwsWithMessage<EVazor_DM>([&] { dm->PrepareSplit(); }, U("Un composant ne peut être éclaté!")));
}

// Shares the closed years 60/40 with the last row taking the remainder: 250.01 gives 150.01 and
// 100, 149.99 gives 89.99 and 60. The open years spread what is left over three years: (600 -
// 150.01 - 89.99) / 3 = 120 and (400 - 100 - 60) / 3 = 80.
TEST_F(SplitTest, ASplitSharesTheClosedYearsAndIsSaved)
{
    splitInTwo(false);
    // After the split the card's main record is still A40; the components exist only in the
    // unsaved data until ApplyPost.
    EXPECT_EQ(m_dm->cldsMain.fieldByName(U("Id_Bien")).asInteger(), 40);
    EXPECT_TRUE(m_dm->DataModified());
    TZEPHDBXErrors errors;
    // On failure the messages collected in errors are shown in the test output.
    ASSERT_TRUE(m_dm->ApplyPost(&errors)) << longTexts(errors).join(U("; ")).toStdString();

    const int c41 = idOf("C41"), c42 = idOf("C42");
    // The saved composite's type id is 1002, and it has exactly two children of type id 1004.
    EXPECT_EQ(count(U("SELECT Id_TypeRiza FROM IM_Biens WHERE Id_Bien = 40")), 1002);
    EXPECT_EQ(count(U("SELECT COUNT(*) FROM IM_Biens WHERE Id_Parent = 40 AND Id_TypeRiza = 1004")), 2);
    const auto first = annuities(c41), second = annuities(c42), composite = annuities(40);
    // The closed years shared, the last taking the remainders; the open years
    // computed again from what is left.
    const std::map<int, Currency> firstExpected = {{2021, C("150.01")},
                                                   {2022, C("89.99")},
                                                   {2023, C("120")},
                                                   {2024, C("120")},
                                                   {2025, C("120")}};
    const std::map<int, Currency> secondExpected = {{2021, C("100")},
                                                    {2022, C("60")},
                                                    {2023, C("80")},
                                                    {2024, C("80")},
                                                    {2025, C("80")}};
    EXPECT_EQ(first, firstExpected);
    EXPECT_EQ(second, secondExpected);
    std::map<int, Currency> summed = first;
    for (const auto &[year, amount] : second)
        summed[year] += amount;
    // The composite's annuities equal the sum of its components' annuities in every year, and 2021
    // still totals the stored 250.01.
    EXPECT_EQ(composite, summed);
    EXPECT_EQ(summed.at(2021), C("250.01"));
    for (const auto &[id, share] : {std::pair{c41, "60"}, std::pair{c42, "40"}}) {
        // The revaluation of 100 is shared as 60 and 40, and each component receives both analytic
        // rows.
        EXPECT_EQ(Query::scalar(db(), U("SELECT MontantInduit FROM IM_Revalorisations WHERE Id_Bien = ?"), {id})
                      .value<Currency>(),
                  C(share))
            << id;
        EXPECT_EQ(count(U("SELECT COUNT(*) FROM IM_AnaParamRepart WHERE Id_Bien = ?"), {id}), 2) << id;
    }
}

// With CalculRetrospectif set, C41's plan is computed again over its own 600 instead of taking
// closed-year shares: 600 / 5 = 120 for 2021.
TEST_F(SplitTest, ARetrospectiveSplitComputesTheComponentsPlansAfresh)
{
    splitInTwo(true);
    TZEPHDBXErrors errors;
    ASSERT_TRUE(m_dm->ApplyPost(&errors)) << longTexts(errors).join(U("; ")).toStdString();
    const int c41 = idOf("C41");
    const auto first = annuities(c41);
    Currency sum;
    for (const auto &[year, amount] : first)
        sum += amount;
    EXPECT_EQ(sum, C("600")) << "its own amount depreciated";
    EXPECT_EQ(first.at(2021), C("120"));
    EXPECT_TRUE(Query::scalar(db(), U("SELECT CalculRetrospectif FROM IM_Biens WHERE Id_Bien = ?"), {c41}).toBool());
}

// The components come under the asset's groupings, which the save keeps: no
// label typed on them stands for "no grouping".
TEST_F(SplitTest, TheComponentsKeepTheAssetsGroupings)
{
    // Three groupings, one of each type, put on A40 before the split.
    Query::run(db(), U("INSERT INTO IM_Regroupements (Id_Regroupement, Id_Type, Libellé) VALUES (60, 1, 'Usine'), "
                       "(61, 2, 'Atelier'), (62, 3, 'Outillage')"));
    Query::run(db(), U("UPDATE IM_Biens SET Id_Regroupement_1 = 60, Id_Regroupement_2 = 61, Id_Regroupement_3 = 62 "
                       "WHERE Id_Bien = 40"));
    // Run again after the grouping rows were inserted directly, before the card is opened.
    StoredProc(db(), QStringLiteral("IM_spCheckIDs")).execProc();
    splitInTwo(false);
    TZEPHDBXErrors errors;
    ASSERT_TRUE(m_dm->ApplyPost(&errors)) << longTexts(errors).join(U("; ")).toStdString();
    for (const char *code : {"C41", "C42"}) {
        SCOPED_TRACE(code);
        // Packs the three grouping ids into one number, 60 + 100 × 61 + 10000 × 62, so one
        // comparison checks all three.
        EXPECT_EQ(count(U("SELECT Id_Regroupement_1 + 100 * Id_Regroupement_2 + 10000 * Id_Regroupement_3 "
                          "FROM IM_Biens WHERE Id_Bien = ?"),
                        {idOf(code)}),
                  60 + 6100 + 620000);
    }
}

// The provision dated before the acquisition makes SplitComposite throw after the rows were
// accepted; the card keeps one record for A40 with type id 1001, reports no change, and no child
// is written.
TEST_F(SplitTest, ASplitRefusedOnTheWayLeavesTheAssetAsItWas)
{
    // Stored before the asset's acquisition, a provision refuses the composite.
    addProvision(430, 40, D(2020, 12, 31), "50");
    m_dm = cardOn(40);
    m_dm->PrepareSplit();
    addRow(*m_dm, U("C41"), 60);
    addRow(*m_dm, U("C42"));
    EXPECT_TRUE(throwsWithMessage<EVazor_DM>(
        [&] { m_dm->SplitComposite(); },
        U("Une provision au moins a une date antérieure à la date d'acquisition ou de mise en service")));
    const DataSet &main = m_dm->cldsMain;
    EXPECT_EQ(main.recordCount(), 1);
    EXPECT_EQ(main.fieldByName(U("Id_Bien")).asInteger(), 40);
    EXPECT_EQ(main.fieldByName(U("Id_TypeRiza")).asInteger(), 1001);
    EXPECT_FALSE(m_dm->DataModified());
    EXPECT_EQ(count(U("SELECT COUNT(*) FROM IM_Biens WHERE Id_Parent = 40")), 0);
}

// Undoing a saved split is done on a card opened with 40 as second argument; after saving, A40's
// type id is back to 1001 and it has no children.
TEST_F(SplitTest, AnUndoneSplitLeavesOneSimpleAsset)
{
    splitInTwo(false);
    TZEPHDBXErrors errors;
    ASSERT_TRUE(m_dm->ApplyPost(&errors)) << longTexts(errors).join(U("; ")).toStdString();
    m_dm = cardOn(40, 40);
    ASSERT_TRUE(m_dm->CanUnSplitMain());
    m_dm->UnSplitComposite();
    ASSERT_TRUE(m_dm->ApplyPost(&errors)) << longTexts(errors).join(U("; ")).toStdString();
    EXPECT_EQ(count(U("SELECT Id_TypeRiza FROM IM_Biens WHERE Id_Bien = 40")), 1001);
    EXPECT_EQ(count(U("SELECT COUNT(*) FROM IM_Biens WHERE Id_Parent = 40")), 0);
    // No annuity is left whose asset no longer exists.
    EXPECT_EQ(count(U("SELECT COUNT(*) FROM IM_Annuités WHERE Id_Bien NOT IN (SELECT Id_Bien FROM IM_Biens)")), 0);
    // Yields no valid value for A40's revaluation share once the split is undone.
    EXPECT_FALSE(Query::scalar(db(), U("SELECT MontantInduit FROM IM_Revalorisations WHERE Id_Bien = 40")).isValid());
}

/// A40's plans and entries computed while every year is open, then 2021
/// and 2022 closed; \a splitFirst splits it before the closing.
class ClosedSplitTest : public SplitTest
{
protected:
    // Every year is reopened so the plans and entries are computed with all years open; the years
    // up to 2022 are closed only at the end.
    void layClosedYears(bool splitFirst)
    {
        Query::run(db(), U("UPDATE IM_Exercices SET Clos = 0"));
        TZEPHDBXErrors errors;
        {
            auto dm = cardOn(40);
            // Recomputes both plans; the two flags as passed here differ from the false, false of
            // SplitEntriesTest.
            dm->ReinitPlan({dtComptable, dtFiscale}, false, true);
            ASSERT_TRUE(dm->ApplyPost(&errors)) << longTexts(errors).join(U("; ")).toStdString();
        }
        if (splitFirst) {
            splitInTwo(false);
            ASSERT_TRUE(m_dm->ApplyPost(&errors)) << longTexts(errors).join(U("; ")).toStdString();
        }
        closeThrough(2022);
    }

    /// What the closed years hold of \a family, and the asset's closed totals.
    QStringList closedYears(const QString &family)
    {
        // Concatenates the family's closed-year rows up to the end of 2022 with A40's four closed
        // totals, so one list compares both.
        return closedYearsOf(family, D(2022, 12, 31)) +
               Query::texts(db(), U("SELECT ExClosStockDotCpt, ExClosStockDotFisc, ExClosComputedDotCpt, "
                                    "ExClosComputedDotFisc FROM IM_Biens WHERE Id_Bien = 40"));
    }
};

// Split after the closing: the asset's closed years stay as they were, its
// components share them.
TEST_F(ClosedSplitTest, ASplitAfterTheClosingKeepsTheClosedYears)
{
    // Closed before the split, the closed rows and totals of A40 are unchanged by the split and
    // its save, and the components' 2021 share sums to A40's 2021.
    layClosedYears(false);
    const QStringList closed = closedYears(U("40"));
    splitInTwo(false);
    TZEPHDBXErrors errors;
    ASSERT_TRUE(m_dm->ApplyPost(&errors)) << longTexts(errors).join(U("; ")).toStdString();
    EXPECT_EQ(closedYears(U("40")), closed);
    EXPECT_EQ(annuities(idOf("C41")).at(2021) + annuities(idOf("C42")).at(2021), annuities(40).at(2021));
}

// Split before the closing: undoing it would delete the components and
// their entries of the closed years; the save is refused and leaves the
// closed years as they were.
TEST_F(ClosedSplitTest, UndoingASplitMadeBeforeTheClosingIsRefused)
{
    // The family string lists A40 and both components, so the comparison covers their closed rows
    // too.
    layClosedYears(true);
    const QString family = U("40, %1, %2").arg(idOf("C41")).arg(idOf("C42"));
    const QStringList closed = closedYears(family);
    m_dm = cardOn(40, 40);
    m_dm->UnSplitComposite();
    TZEPHDBXErrors errors;
    // The save returns false with the single error message, and the closed rows of the whole
    // family stay as they were.
    EXPECT_FALSE(m_dm->ApplyPost(&errors));
    EXPECT_EQ(longTexts(errors), QStringList{U("L'immobilisation ne peut être supprimée - Des écritures sont closes "
                                               "et l'exercice de cession n'est pas encore clos")});
    EXPECT_EQ(closedYears(family), closed);
}

// K72's type id 1003 differs from the split component's 1004; UnSplitComposite throws and the card
// still holds all three records.
TEST_F(SplitTest, UndoingIsRefusedWhileAComponentIsAttached)
{
    addAsset({.id = 70, .code = U("K70"), .type = 1002});
    addAsset({.id = 71, .code = U("K71"), .type = 1004, .parent = 70});
    addAsset({.id = 72, .code = U("K72"), .type = 1003, .parent = 70});
    auto dm = cardOn(70, 70);
    EXPECT_TRUE(throwsWithMessage<EVazor_DM>(
        [&] { dm->UnSplitComposite(); },
        U("Vous devez d'abord détacher tous les composants non issus d'un éclatement avant de supprimer "
          "l'éclatement!")));
    EXPECT_EQ(dm->cldsMain.recordCount(), 3);
}

// K72 carries 500 and a residual value of 50 of its own, matching K70's 50, so SplitComposite asks
// nothing and the residual value stays 50.
TEST_F(SplitTest, AComponentAttachedToTheCompositeRaisesNoQuestion)
{
    // K70, a composite of 1000 split into K71 alone; K72 attached to it with
    // an amount and a residual value of its own.
    addAsset({.id = 70, .code = U("K70"), .type = 1002});
    addAsset({.id = 71, .code = U("K71"), .type = 1004, .parent = 70});
    addAsset({.id = 72, .code = U("K72"), .type = 1003, .parent = 70, .valeurHT = C("500")});
    for (const int id : {70, 71})
        setPlans(id, "1000", LinearRule, 60, LinearRule, 60);
    setPlans(72, "500", LinearRule, 60, LinearRule, 60);
    Query::run(db(), U("UPDATE IM_Biens SET ValeurRésiduelle = 50 WHERE Id_Bien IN (70, 72)"));
    m_dm = cardOn(70, 70);
    m_dm->PrepareSplit();
    ScriptedMessageBoxes boxes;
    m_dm->SplitComposite();
    EXPECT_EQ(boxes.texts(), QStringList());
    EXPECT_EQ(m_dm->cldsMain.fieldByName(U("ValeurRésiduelle")).asCurrency(), C("50"));

    // A residual value given to the split component is still asked for.
    m_dm = cardOn(70, 70);
    m_dm->PrepareSplit();
    // The split component K71 is found again on a second PrepareSplit, as a row of the dialog.
    ASSERT_TRUE(m_dm->JvMdEclComponents.locate(U("Code"), U("K71")));
    m_dm->JvMdEclComponents.edit();
    // 20 on K71 plus 50 on K72 makes 70, which differs from K70's 50 and is asked for; Yes moves
    // the composite to 70.
    m_dm->JvMdEclComponents.fieldByName(U("ValeurRésiduelle")).setAsCurrency(C("20"));
    m_dm->JvMdEclComponents.post();
    ScriptedMessageBoxes asked({MessageButton::Yes});
    m_dm->SplitComposite();
    EXPECT_EQ(asked.texts(), QStringList{U("Le cumul 'Val Rés.' ne correspond pas à la valeur du composé! "
                                           "Voulez-vous appliquer cette valeur au composé?")});
    EXPECT_EQ(m_dm->cldsMain.fieldByName(U("ValeurRésiduelle")).asCurrency(), C("70"));
}

// Each case edits the last posted row, C42, and expects a refusal naming that row, with no
// question asked, nothing applied and no child written.
TEST_F(SplitTest, AnAmountOutsideTheAssetsIsRefusedNamingItsRow)
{
    const struct
    {
        const char *column;
        const char *amount;
        const char *message;
    } cases[] = {
        {"ValeurHT", "-140979320", "Le montant 'Montant HT' du composant 'C42' ne peut être négatif!"},
        {"MontantTVA", "-0.01", "Le montant 'Montant TVA' du composant 'C42' ne peut être négatif!"},
        {"BaseComptable", "1000.01", "Le montant 'Base Cpt.' du composant 'C42' dépasse celui du composé!"},
        {"ValeurHT", "140979320", "Le montant 'Montant HT' du composant 'C42' dépasse celui du composé!"},
    };
    for (const auto &c : cases) {
        m_dm = cardOn(40);
        m_dm->PrepareSplit();
        addRow(*m_dm, U("C41"), 60);
        addRow(*m_dm, U("C42"));
        // The current record after addRow is C42, so the edit lands there.
        m_dm->JvMdEclComponents.edit();
        m_dm->JvMdEclComponents.fieldByName(U(c.column)).setAsCurrency(C(c.amount));
        m_dm->JvMdEclComponents.post();
        ScriptedMessageBoxes boxes({MessageButton::Yes});
        EXPECT_TRUE(throwsWithMessage<EVazor_DM>([&] { m_dm->SplitComposite(); }, U(c.message))) << c.message;
        EXPECT_EQ(boxes.texts(), QStringList()) << c.message;
        EXPECT_EQ(m_dm->cldsMain.fieldByName(U("Id_TypeRiza")).asInteger(), 1001) << "nothing applied";
        EXPECT_EQ(m_dm->cldsMain.fieldByName(U("ValeurHT")).asCurrency(), C("1000"));
    }
    EXPECT_EQ(count(U("SELECT COUNT(*) FROM IM_Biens WHERE Id_Parent = 40")), 0);
}

// An amount the asset has none of, given to a component, is no typing error:
// the user is asked whether the composite takes the components' total.
TEST_F(SplitTest, AnAmountTheAssetLacksIsAskedFor)
{
    // Bought in an open year, its amounts are free; subject to the business
    // tax without a base, and without residual value.
    Query::run(db(),
               U("UPDATE IM_Biens SET DateAcquisition = ?, DateMiseEnService = ?, SoumisTaxeProf = 1 "
                 "WHERE Id_Bien = 40"),
               {QVariant::fromValue(D(2023, 1, 1)), QVariant::fromValue(D(2023, 1, 1))});
    // Deleting the annuities with the open-year acquisition leaves the amounts free, so the
    // mismatch is asked for instead of refused.
    Query::run(db(), U("DELETE FROM IM_Annuités"));
    const struct
    {
        const char *column, *label;
    } cases[] = {{"BaseTaxeProf", "Base Taxe pro."}, {"ValeurRésiduelle", "Val Rés."}};
    for (const auto &c : cases)
        for (const MessageButton answer : {MessageButton::No, MessageButton::Yes}) {
            SCOPED_TRACE(c.column);
            const bool applied = answer == MessageButton::Yes;
            // Each pass opens a new card, so only the last card, the residual value's answered
            // Yes, is saved below.
            m_dm = cardOn(40);
            m_dm->PrepareSplit();
            addRow(*m_dm, U("C41"), 50);
            addRow(*m_dm, U("C42"));
            m_dm->JvMdEclComponents.edit();
            m_dm->JvMdEclComponents.fieldByName(U(c.column)).setAsCurrency(C("20"));
            m_dm->JvMdEclComponents.post();
            ScriptedMessageBoxes boxes({answer});
            if (applied)
                m_dm->SplitComposite();
            else
                EXPECT_THROW(m_dm->SplitComposite(), Abort);
            EXPECT_EQ(boxes.texts(), QStringList{U("Le cumul '%1' ne correspond pas à la valeur du composé! "
                                                   "Voulez-vous appliquer cette valeur au composé?")
                                                     .arg(U(c.label))})
                << applied;
            EXPECT_EQ(m_dm->cldsMain.fieldByName(U("Id_TypeRiza")).asInteger(), applied ? 1002 : 1001) << applied;
            EXPECT_EQ(m_dm->cldsMain.fieldByName(U(c.column)).asCurrency(), C(applied ? "20" : "0")) << applied;
            EXPECT_EQ(m_dm->cldsMain.fieldByName(U("ValeurHT")).asCurrency(), C("1000")) << applied;
        }

    // The last split, the residual value's, saved.
    TZEPHDBXErrors errors;
    // Saves the last split: A40 and C42 hold 20 of residual value and C41 none.
    ASSERT_TRUE(m_dm->ApplyPost(&errors)) << longTexts(errors).join(U("; ")).toStdString();
    for (const auto &[code, residual] : {std::pair{"A40", "20"}, std::pair{"C41", "0"}, std::pair{"C42", "20"}})
        EXPECT_EQ(
            Query::scalar(db(), U("SELECT ValeurRésiduelle FROM IM_Biens WHERE Code = ?"), {U(code)}).value<Currency>(),
            C(residual))
            << code;
}

/// An asset of 20 000,00 bought on 1 February 2025, five years linear on
/// both plans, its depreciation entries generated and saved once, in an
/// independent or an integrated folder.
class SplitEntriesTest : public AssetModuleTest, public ::testing::WithParamInterface<bool>
{
protected:
    // The test parameter chooses the folder kind, false for independent and true for integrated.
    bool integratedFolder() const override { return GetParam(); }

    void SetUp() override
    {
        AssetModuleTest::SetUp();
        Query::run(db(), QStringLiteral("DELETE FROM IM_Exercices"));
        // Six years from 2025, one more than the five-year plan spans.
        addYears(2025, 6);
        setOneJournal();
        if (integratedFolder()) {
            // The accounting takes the entries of those years in its journal "OD".
            Query::run(db(), U("UPDATE IM_ParamsJournaux SET Id_JournAcquisition = 12, Id_JournDotation = 12, "
                               "Id_JournCession = 12, Id_JournReval = 12, Id_JournProvision = 12, "
                               "Id_JournDotInterm = 12"));
            // One accounting year and one journal period for each year from 2025 to 2030, matching
            // the module's years, so the entries have somewhere to go.
            for (int year = 2025; year <= 2030; ++year) {
                const QVariant first = QVariant::fromValue(D(year, 1, 1)), last = QVariant::fromValue(D(year, 12, 31));
                Query::run(db(), U("INSERT INTO EXERCICES (EXEID, EXEDEBUT, EXEFIN, EXEETAT) VALUES (?, ?, ?, 'OU')"),
                           {year, first, last});
                Query::run(db(),
                           U("INSERT INTO JOURNAUXPERIODES (JPEID, JOUID, JPEDEBUT, JPEFIN, JPEETAT) "
                             "VALUES (?, 12, ?, ?, 'OU')"),
                           {year, first, last});
            }
        }
        const DateTime bought = D(2025, 2, 1);
        addAsset({.id = 80,
                  .code = U("A80"),
                  .acquisition = bought,
                  .service = bought,
                  .valeurHT = C("20000"),
                  .compteRiza = U("2154")});
        // 20000 over 60 months is 4000 a year; eleven months of 2025 give 3666.67.
        setPlans(80, "20000", LinearRule, 60, LinearRule, 60);
        Query::run(db(), U("UPDATE IM_Biens SET MontantTVA = 0, CompteAmortissement = '28154', "
                           "CompteDotation = '68112', GénérerDotation = 1 WHERE Id_Bien = 80"));
        StoredProc(db(), QStringLiteral("IM_spCheckIDs")).execProc();
        auto dm = cardOn(80);
        // Both plans are recomputed, then every entry is marked to be built, so the save generates
        // the depreciation entries once.
        dm->ReinitPlan({dtComptable, dtFiscale}, false, false);
        dm->SetAllEcrBuildNeeded(true);
        TZEPHDBXErrors errors;
        ASSERT_TRUE(dm->ApplyPost(&errors)) << longTexts(errors).join(U("; ")).toStdString();
    }

    /// The depreciation the family's active entries book, by year: debits
    /// less credits on the depreciation charge account.
    std::map<int, Currency> booked()
    {
        // Takes the depreciation entries of A80 and its children on the charge account that are
        // not cancelled.
        Query e(db(), U("SELECT E.DateEffet, E.Débit, E.Crédit FROM IM_Ecritures E JOIN IM_Biens B ON "
                        "B.Id_Bien = E.Id_Bien WHERE (B.Id_Bien = 80 OR B.Id_Parent = 80) AND E.Id_Type = ? "
                        "AND E.Compte = '68112' AND E.Annulée = 0"));
        e.bindAll({EcrTypeId(etDotation)});
        e.exec();
        std::map<int, Currency> byYear;
        while (e.next())
            byYear[e.dateTime(0).year()] += e.currency(1) - e.currency(2);
        return byYear;
    }

    /// What a general ledger would refuse of the folder's entries: those
    /// whose voucher number is still provisional (zero or below), and the
    /// numbers that entries of two assets share.
    QStringList voucherFaults()
    {
        // Provisional numbers are caught by COALESCE, which also counts a null number as zero.
        return Query::texts(db(), U("SELECT B.Code || ': ' || CAST(E.LocSeq AS VARCHAR(20)) FROM IM_Ecritures E "
                                    "JOIN IM_Biens B ON B.Id_Bien = E.Id_Bien WHERE COALESCE(E.LocSeq, 0) <= 0 "
                                    "ORDER BY B.Code")) +
               Query::texts(db(), U("SELECT 'shared: ' || CAST(LocSeq AS VARCHAR(20)) FROM IM_Ecritures "
                                    "GROUP BY LocSeq HAVING COUNT(DISTINCT Id_Bien) > 1"));
    }

    /// The voucher of each line the accounting received against the
    /// voucher of the entry it came from, as "received/stored".
    QStringList postedVouchers()
    {
        // Only lines whose ECRAPPLIC is 'I' are compared, in their own order, each joined to the
        // entry it came from.
        return Query::texts(db(), U("SELECT K.ECRPIECE || '/' || CAST(E.LocSeq AS VARCHAR(20)) FROM ECRITURES K "
                                    "JOIN IM_Ecritures E ON E.Id_Ecriture = K.ECRIDAPPLIC WHERE K.ECRAPPLIC = 'I' "
                                    "ORDER BY K.ECRID"));
    }
};

TEST_P(SplitEntriesTest, TheSplitAssetsDepreciationIsBookedOnce)
{
    const std::map<int, Currency> before = annuities(80);
    // 4000 a year times 11/12 rounds to 3666.67, and the entries book exactly the plan.
    ASSERT_EQ(before.at(2025), C("3666.67")) << "eleven months of five years";
    ASSERT_EQ(booked(), before);

    // The entries of 2025 went to the accounting.
    Query::run(db(), U("UPDATE IM_Ecritures SET DateTransfert = ? WHERE Id_Bien = 80 AND DateEffet < ?"),
               {QVariant::fromValue(D(2026, 1, 15)), QVariant::fromValue(D(2026, 1, 1))});

    auto dm = cardOn(80);
    dm->PrepareSplit();
    // The same two rows addRow would type, with E81 at 60 % and E82 keeping the rest.
    for (const auto &[code, percent] : {std::pair{"E81", 60.0}, std::pair{"E82", -1.0}}) {
        dm->JvMdEclComponents.append();
        dm->JvMdEclComponents.fieldByName(U("Code")).setAsString(U(code));
        dm->JvMdEclComponents.fieldByName(U("Intitulé")).setAsString(U("Part ") + U(code));
        if (percent >= 0)
            dm->MdEclComponentsApplyCoeff(percent / 100);
        dm->JvMdEclComponents.post();
    }
    dm->SplitComposite();
    TZEPHDBXErrors errors;
    ASSERT_TRUE(dm->ApplyPost(&errors)) << longTexts(errors).join(U("; ")).toStdString();
    // 60 % of 20000 gives 12000 for E81.
    ASSERT_EQ(Query::scalar(db(), U("SELECT ValeurHT FROM IM_Biens WHERE Code = 'E81'")).value<Currency>(), C("12000"));
    EXPECT_EQ(voucherFaults(), QStringList()) << "after the split";
    // The composite's annuities are unchanged, and the entries still book them once, with no
    // provisional or shared voucher.
    EXPECT_EQ(annuities(80), before);
    EXPECT_EQ(booked(), annuities(80)) << "after the split";
    // What the accounting already held of the composite's own entries is
    // reversed; what it never received is gone.
    const auto composites = [this](const char *condition) {
        return Query::scalar(
                   db(),
                   U("SELECT COUNT(*) FROM IM_Ecritures WHERE Id_Bien = 80 AND Id_Type = ? AND %1").arg(U(condition)),
                   {EcrTypeId(etDotation)})
            .toLongLong();
    };
    // Of A80's own depreciation lines, exactly one is cancelled, already transferred and a debit
    // on 28154; two are cancelled in all and none remain active.
    EXPECT_EQ(composites("Annulée = 1 AND DateTransfert IS NOT NULL AND Débit IS NOT NULL AND Compte = '28154'"), 1);
    EXPECT_EQ(composites("Annulée = 1"), 2) << "the two lines of 2025";
    EXPECT_EQ(composites("Annulée = 0"), 0);

    // A later save of the family: the composite's value typed again.
    dm = cardOn(80, 80);
    // A later save of the family with 21000 as amount and bases gives 21000 / 5 × 11/12 = 3850 for
    // 2025, still booked once.
    dm->cldsMain.edit();
    for (const char *column : {"ValeurHT", "BaseComptable", "BaseFiscale"})
        dm->cldsMain.fieldByName(U(column)).setAsCurrency(C("21000"));
    dm->cldsMain.post();
    ASSERT_TRUE(dm->ApplyPost(&errors)) << longTexts(errors).join(U("; ")).toStdString();
    EXPECT_EQ(annuities(80).at(2025), C("3850"));
    EXPECT_EQ(booked(), annuities(80)) << "after a later save";
    EXPECT_EQ(voucherFaults(), QStringList()) << "after a later save";

    // The components' depreciation goes to the accounting under the
    // vouchers the entries hold.
    if (integratedFolder()) {
        for (const char *code : {"E81", "E82"}) {
            const int id = Query::scalar(db(), U("SELECT Id_Bien FROM IM_Biens WHERE Code = ?"), {U(code)}).toInt();
            // Each component's depreciation up to the end of 2025 goes through KVUpdateEcr, and
            // CheckKVUpdateEcr must not throw on its result.
            EXPECT_NO_THROW(dm->CheckKVUpdateEcr(etDotation, dm->KVUpdateEcr(id, etDotation, D(2025, 12, 31)))) << code;
        }
        const QStringList posted = postedVouchers();
        EXPECT_FALSE(posted.isEmpty());
        for (const QString &voucher : posted) {
            // Each line received holds the same voucher number as the entry it came from, and that
            // number is positive.
            const QStringList sides = voucher.split(u'/');
            EXPECT_EQ(sides.front(), sides.back()) << voucher.toStdString();
            EXPECT_GT(sides.front().toLongLong(), 0) << voucher.toStdString();
        }
    }
}

// Runs each test once per folder kind; the names make the kind readable in the output.
INSTANTIATE_TEST_SUITE_P(FolderKinds, SplitEntriesTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &kind) {
                             return kind.param ? std::string("Integrated") : std::string("Independent");
                         });

} // namespace
} // namespace rz::test
