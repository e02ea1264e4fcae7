/*
 * Tests how TVazor_DM builds, reverses, relabels and saves the accounting entries of an asset. The
 * EcrsTest fixture seeds the database through SQL and loads asset 1 into a module. Each test then
 * calls BuildEcrs, ReinitPlan, CheckEcrs, UpdateLibEcrs or ApplyPost and reads every row of
 * cldsEcr back through entries(). select() narrows those rows to one entry type, reference and
 * reversal state. linesOf() turns rows, or tables of expected Line, into multisets of "account D/C
 * amount" strings, so line order never matters. The layYears and acquisition hooks let
 * ClosedYearEcrsTest and IntegratedEcrsTest reuse the same asset on other year layouts or an
 * integrated folder.
 */
#include "AssetModuleTestSupport.h"

#include "assets/engine/EcrLabels.h"
#include "platform/core/Exception.h"

#include <algorithm>
#include <map>
#include <set>

namespace rz::test {
namespace {

/// One row of cldsEcr as the tests compare them.
struct Entry
{
    // Id_Ecriture; tests match it against an earlier snapshot to tell a row reversed in place from
    // a newly inserted one.
    int id = 0;
    int type = 0;
    // Kept as a QVariant so a null Id_RefExt stays an invalid value, distinct from a reference of
    // zero; select() depends on that distinction.
    QVariant ref;
    QString compte;
    // Empty when the column is null, so a row carrying only a credit gives exactly one string in
    // linesOf().
    std::optional<Currency> debit, credit;
    QString libelle;
    // Read from Annulée as any non-zero value; select() filters on it, so reversed and active rows
    // of one entry are picked apart.
    bool annulee = false;
    bool aTransferer = false;
    // CategEcr; the intermediate-depreciation tests split normal lines (0) from their
    // counter-entries (non-zero) on it.
    int locSeq = 0;
    int categ = 0;
    // Default DateTime when DateEffet is null, so dateless rows still compare equal to one
    // another.
    DateTime date;
    int journal = 0;
};

/// An expected line: account, debit, credit (nullptr for null).
struct Line
{
    // Converted with QString::fromLatin1, so it may hold only Latin-1 text; an empty string stands
    // for an account written empty.
    const char *compte;
    // Parsed by C() into a Currency; nullptr means no debit string is expected for this line.
    const char *debit;
    const char *credit;
};

// Maps a null column, seen as an invalid QVariant, to no amount, so an absent side produces no
// line instead of a zero line.
std::optional<Currency> amount(const QVariant &v)
{
    if (!v.isValid())
        return std::nullopt;
    return v.value<Currency>();
}

/// Every entry row of the current asset, reversed ones included.
std::vector<Entry> entries(TVazor_DM &dm)
{
    // The module's filter hides rows such as the reversed ones, so it is switched off while
    // reading and its previous state is put back before returning.
    DataSet &e = dm.cldsEcr;
    const bool filtered = e.isFiltered();
    e.setFiltered(false);
    // Column indexes are looked up by name on each read, so the columns' order in the data set
    // does not matter.
    auto col = [&e](const char *name) { return e.fieldByName(U(name)).index(); };
    std::vector<Entry> out;
    for (int row = 0; row < e.recordCount(); ++row) {
        // Values are read by row index, which does not depend on a cursor walk over the data set.
        auto at = [&](const char *name) { return e.valueAt(row, col(name)); };
        Entry x;
        x.id = at("Id_Ecriture").toInt();
        x.type = at("Id_Type").toInt();
        x.ref = at("Id_RefExt");
        x.compte = at("Compte").toString();
        x.debit = amount(at("Débit"));
        x.credit = amount(at("Crédit"));
        x.libelle = at("Libellé").toString();
        x.annulee = at("Annulée").toInt() != 0;
        x.aTransferer = at("ATransferer").toInt() != 0;
        x.locSeq = at("LocSeq").toInt();
        x.categ = at("CategEcr").toInt();
        // The value is read twice: once to test for null and once to convert.
        x.date = at("DateEffet").isValid() ? at("DateEffet").value<DateTime>() : DateTime();
        x.journal = at("Id_Journal").toInt();
        out.push_back(x);
    }
    // Restoring the filter matters because tests later check isFiltered() and compare
    // recordCount(), which counts only the shown rows.
    e.setFiltered(filtered);
    return out;
}

// An invalid ref selects only rows whose Id_RefExt is null; a valid one selects rows with the same
// integer value. Example: select(all, 402, {}) returns the closed-years correction but none of the
// annuity rows referencing 50 or 51.
std::vector<Entry> select(const std::vector<Entry> &all, int type, const QVariant &ref, bool annulee = false)
{
    std::vector<Entry> out;
    for (const Entry &x : all)
        if (x.type == type && x.annulee == annulee && x.ref.isValid() == ref.isValid() &&
            (!ref.isValid() || x.ref.toLongLong() == ref.toLongLong()))
            out.push_back(x);
    return out;
}

/// The lines of \a entries as a sorted multiset of "account D amount" / "account C amount".
std::multiset<std::string> linesOf(const std::vector<Entry> &entries)
{
    // A row with both amounts adds two strings and a row with neither adds none; duplicates are
    // kept by the multiset.
    std::multiset<std::string> out;
    for (const Entry &x : entries) {
        // Both overloads format amounts through Currency::toString, so a stored 1200 and an
        // expected C("1200") give the same text.
        if (x.debit)
            out.insert((x.compte + QStringLiteral(" D ") + x.debit->toString()).toStdString());
        if (x.credit)
            out.insert((x.compte + QStringLiteral(" C ") + x.credit->toString()).toStdString());
    }
    return out;
}

// Same format as the row overload, so EXPECT_EQ can compare the two results; two equal lines, like
// the two 2154 debits of component 4, must both be present.
std::multiset<std::string> linesOf(const std::vector<Line> &lines)
{
    std::multiset<std::string> out;
    for (const Line &l : lines) {
        if (l.debit)
            out.insert((QString::fromLatin1(l.compte) + QStringLiteral(" D ") + C(l.debit).toString()).toStdString());
        if (l.credit)
            out.insert((QString::fromLatin1(l.compte) + QStringLiteral(" C ") + C(l.credit).toString()).toStdString());
    }
    return out;
}

// A missing side counts as zero. For the acquisition, 200 + 1000 of debits must equal the 1200
// credit.
void expectBalanced(const std::vector<Entry> &entries, const char *what)
{
    Currency debit, credit;
    for (const Entry &x : entries) {
        debit += x.debit.value_or(Currency());
        credit += x.credit.value_or(Currency());
    }
    EXPECT_EQ(debit, credit) << what;
}

/// Asset 1 ("A01"), acquired on 1 January 2023 for 1000 and 200 of VAT, with
/// its accounts, two annuities with derogatory parts, a provision and a
/// revaluation; the journals and the accounts of nature 102 are set.
class EcrsTest : public AssetModuleTest
{
protected:
    // layYears runs first so subclasses can lay out or close years before the journals, parameters
    // and asset are written.
    void SetUp() override
    {
        AssetModuleTest::SetUp();
        layYears();
        // Journal 901 receives the acquisition; 902 receives every other entry type, as the first
        // test checks per row.
        run("INSERT INTO IM_Journaux (Id_Journal, Code, Intitulé) VALUES (901, 'IMACH', 'Achats')");
        run("INSERT INTO IM_Journaux (Id_Journal, Code, Intitulé) VALUES (902, 'IMOD', 'Opérations diverses')");
        // Both parameter tables are emptied so the rows written below are the only parameters the
        // module can find.
        run("DELETE FROM IM_ParamsJournaux");
        run("DELETE FROM IM_ParamsComptes");
        run("INSERT INTO IM_ParamsJournaux (Id_ParamJournaux, Id_JournAcquisition, Id_JournDotation, "
            "Id_JournCession, Id_JournReval, Id_JournProvision, Id_JournDotInterm) VALUES (1, 901, 902, 902, 902, 902, "
            "902)");
        // Nature 102's accounts; the expected lines use them, e.g. 145 and 68725 for a derogatory
        // allowance and 78725 for its reversal.
        run("INSERT INTO IM_ParamsComptes (Id_ParamComptes, Id_Nature, TVADeductible, TVACollectée, AmortDérog, "
            "DotDérog, ReprDotDérog, DotExcept, RepDotExcept, EcartRevalorisation, DotProvision, ReprDotProvision, "
            "VCEAC, ProdCessElAct, EcartEclatement) VALUES (1, 102, '44566', '44571', '145', '68725', '78725', "
            "'6871', '7871', '105', '6816', '7816', '675', '775', '1069')");
        // Another nature's accounts, which the asset must not take.
        run("INSERT INTO IM_ParamsComptes (Id_ParamComptes, Id_Nature, TVADeductible) VALUES (2, 101, '99999')");
        // The acquisition date also serves as the service date, so depreciation starts on it.
        addAsset({.id = 1, .code = U("A01"), .acquisition = acquisition(), .service = acquisition()});
        // Dérogatoire = 1 makes the annuities' gap between accounting and tax depreciation produce
        // the 145/68725/78725 lines.
        run("UPDATE IM_Biens SET CompteAchat = '404', CompteAmortissement = '2818', CompteDotation = '6811', "
            "CompteProvision = '2918', CompteCession = '462', Dérogatoire = 1 WHERE Id_Bien = 1");
    }

    // Three years from 2022; ClosedYearEcrsTest passes a fourth argument so its first year is
    // closed.
    virtual void layYears() { addYears(2022, 3); }
    virtual DateTime acquisition() const { return D(2023, 1, 1); }

    // Runs one statement with positional values bound to the ? markers.
    void run(const char *sql, const QVariantList &values = {}) { Query::run(db(), U(sql), values); }

    /// An annuity with both plans' depreciation.
    void addAnnuities()
    {
        // Annuity 50 books 100 for accounts against 150 for tax, a derogatory allowance of 50;
        // annuity 51 books 200 against 180, a reversal of 20.
        const struct
        {
            int id, year;
            const char *cpt, *fisc;
        } rows[] = {{50, 2023, "100", "150"}, {51, 2024, "200", "180"}};
        for (const auto &r : rows)
            run("INSERT INTO IM_Annuités (Id_Annuité, Id_Bien, DébutEx, FinEx, DuréeComptable, DuréeFiscale, "
                "DotCptAcquisition, DotFiscAcquisition) VALUES (?, 1, ?, ?, 12, 12, ?, ?)",
                {r.id, QVariant::fromValue(D(r.year, 1, 1)), QVariant::fromValue(D(r.year, 12, 31)),
                 QVariant::fromValue(C(r.cpt)), QVariant::fromValue(C(r.fisc))});
    }

    // The owner is passed to the module; tests that watch focus requests give their own, the
    // others keep null.
    std::unique_ptr<TVazor_DM> load(AssetModuleOwner *owner = nullptr)
    {
        auto dm = std::make_unique<TVazor_DM>(global(), owner);
        dm->OpenDataSets(true);
        EXPECT_TRUE(dm->LoadCldsMain(1, 0));
        return dm;
    }

    // The edit/post pair is needed so the change goes through the data set like a user edit rather
    // than straight to storage.
    static void setMain(TVazor_DM &dm, const char *field, const QVariant &value)
    {
        dm.cldsMain.edit();
        dm.cldsMain.fieldByName(U(field)).setValue(value);
        dm.cldsMain.post();
    }

    /// The entries as the accounting side leaves them once transferred.
    static void markTransferred(TVazor_DM &dm)
    {
        // After this, every row has a transfer date and ATransferer cleared, and the merged change
        // log makes that the saved state; later builds must reverse such rows rather than delete
        // them.
        DataSet &e = dm.cldsEcr;
        for (e.first(); !e.eof(); e.next()) {
            e.edit();
            e.fieldByName(QStringLiteral("DateTransfert")).setAsDateTime(D(2023, 2, 1));
            e.fieldByName(QStringLiteral("ATransferer")).setAsInteger(0);
            e.post();
        }
        e.mergeChangeLog();
    }
};

// Builds all six entry types together and checks each one's lines, balance, single voucher, date
// and journal, plus that no other row exists.
TEST_F(EcrsTest, EveryEntryTypeWritesBalancedLinesOnItsAccounts)
{
    addAnnuities();
    addProvision(60, 1, D(2023, 6, 30), "300");
    addRevaluation(70, 1, D(2023, 9, 1), "400");
    // Sale on 30 June 2024 for 600 with 120 of VAT; the closed years stored 100 of depreciation
    // against 130 computed, which yields the correction of 30 checked below.
    run("UPDATE IM_Biens SET Id_TypeCession = 301, DateCession = ?, MontantCession = 600, TVAReversée = 120, "
        "ExClosStockDotCpt = 100, ExClosComputedDotCpt = 130 WHERE Id_Bien = 1",
        {QVariant::fromValue(D(2024, 6, 30))});
    auto dm = load();
    // The second argument false is the build mode every test here uses except the removal test,
    // which passes true.
    dm->BuildEcrs({etAchat, etDotation, etCession, etReval, etProvision, etEcartDot}, false);

    // Sale trace: 1000 leaves 2183; 2818 takes back 100 + 200 of depreciation; 675 gets the net
    // value 1000 - 300 = 700. The derogatory balance 50 - 20 = 30 goes back through 78725. The
    // provision's 300 and the revaluation's 400 are undone. The 600 price splits into 120 of VAT
    // and 480 of proceeds.
    const struct
    {
        const char *what;
        int type;
        QVariant ref;
        DateTime date;
        int journal;
        std::vector<Line> lines;
    } cases[] = {
        {"acquisition, with its VAT",
         401,
         {},
         D(2023, 1, 1),
         901,
         {{"404", nullptr, "1200"}, {"44566", "200", nullptr}, {"2183", "1000", nullptr}}},
        {"depreciation with a derogatory allowance",
         402,
         50,
         D(2023, 12, 31),
         902,
         {{"2818", nullptr, "100"}, {"6811", "100", nullptr}, {"145", nullptr, "50"}, {"68725", "50", nullptr}}},
        {"depreciation with a derogatory reversal",
         402,
         51,
         D(2024, 12, 31),
         902,
         {{"2818", nullptr, "200"}, {"6811", "200", nullptr}, {"145", "20", nullptr}, {"78725", nullptr, "20"}}},
        {"sale: removal, derogatory balance, provision and revaluation reversed, price",
         403,
         {},
         D(2024, 6, 30),
         902,
         {{"2183", nullptr, "1000"},
          {"2818", "300", nullptr},
          {"675", "700", nullptr},
          {"145", "30", nullptr},
          {"78725", nullptr, "30"},
          {"2918", "300", nullptr},
          {"7816", nullptr, "300"},
          {"2183", nullptr, "400"},
          {"105", "400", nullptr},
          {"462", "600", nullptr},
          {"44571", nullptr, "120"},
          {"775", nullptr, "480"}}},
        {"revaluation", 404, 70, D(2023, 9, 1), 902, {{"2183", "400", nullptr}, {"105", nullptr, "400"}}},
        {"provision", 405, 60, D(2023, 6, 30), 902, {{"2918", nullptr, "300"}, {"6816", "300", nullptr}}},
        {"correction of the closed years",
         402,
         {},
         D(2023, 1, 1),
         902,
         {{"2818", "100", nullptr}, {"2818", nullptr, "130"}, {"1069", "30", nullptr}}},
    };
    // Read once so every case is checked against the same snapshot of cldsEcr.
    const std::vector<Entry> all = entries(*dm);
    std::set<int> vouchers;
    std::size_t count = 0;
    // count sums the rows each case selects, so the total check after the loop proves no row lies
    // outside the seven cases.
    for (const auto &c : cases) {
        const std::vector<Entry> written = select(all, c.type, c.ref);
        count += written.size();
        EXPECT_EQ(linesOf(written), linesOf(c.lines)) << c.what;
        expectBalanced(written, c.what);
        // Asserted before front() is used, so an empty selection stops the test instead of reading
        // past the end.
        ASSERT_FALSE(written.empty()) << c.what;
        // One voucher number per case is collected; seven distinct values are expected below.
        vouchers.insert(written.front().locSeq);
        for (const Entry &x : written) {
            EXPECT_EQ(x.locSeq, written.front().locSeq) << c.what << ": one voucher per entry";
            EXPECT_EQ(x.date, c.date) << c.what;
            EXPECT_EQ(x.journal, c.journal) << c.what;
            EXPECT_TRUE(x.aTransferer) << c.what;
            EXPECT_EQ(x.categ, 0) << c.what;
        }
    }
    // Rows are compared with the cases' selections as a whole, so a duplicated or extra entry
    // fails here.
    EXPECT_EQ(all.size(), count) << "no other row";
    EXPECT_EQ(vouchers.size(), std::size(cases)) << "a voucher of its own for each entry";
    // Two types use a null reference: 401 for the acquisition and 402 for the closed-years
    // correction, whose label starts with ECART DOTATION.
    EXPECT_EQ(select(all, 401, {}).front().libelle, U("ACQUISITION Bien A01(A01)"));
    EXPECT_EQ(select(all, 402, {}).front().libelle, U("ECART DOTATION Bien A01(A01)"));
    // A successful build clears each built type's flag.
    for (TEcrType et : {etAchat, etDotation, etCession, etReval, etProvision, etEcartDot})
        EXPECT_FALSE(dm->EcrBuildNeeded(et)) << et;
    // The display shows them all: none is reversed.
    EXPECT_EQ(dm->cldsEcr.recordCount(), int(count));
}

TEST_F(EcrsTest, RebuildingUnchangedDataWritesNothing)
{
    // The second build of the same types over the merged entries must find nothing to change.
    addAnnuities();
    addProvision(60, 1, D(2023, 6, 30), "300");
    auto dm = load();
    const TEcrTypes types{etAchat, etDotation, etProvision};
    dm->BuildEcrs(types, false);
    const std::vector<Entry> first = entries(*dm);
    // Three acquisition lines, four for each derogatory annuity and two for the provision.
    ASSERT_EQ(first.size(), 3u + 4u + 4u + 2u);
    dm->cldsEcr.mergeChangeLog(); // as saved

    dm->BuildEcrs(types, false);
    // changeCount() of zero after the merge proves the second build neither edited, inserted nor
    // deleted a row.
    EXPECT_EQ(dm->cldsEcr.changeCount(), 0);
    EXPECT_EQ(entries(*dm).size(), first.size());
}

// The new vouchers of a build take consecutive numbers, drawn together by
// the save inside its transaction: a build that is not saved draws none (it
// writes nothing to the folder), and a refused save leaves the folder's
// counter as it was.
TEST_F(EcrsTest, ABuildsVouchersAreDrawnTogetherByItsSaveAndARefusedSaveGivesThemBack)
{
    addAnnuities();
    addProvision(60, 1, D(2023, 6, 30), "300");
    // Reads the folder's voucher counter straight from IM_SysCompteurs, outside any module.
    auto counter = [this] {
        return Query::scalar(db(), U("SELECT Ident FROM IM_SysCompteurs WHERE ObjectName = 'IM_Ecritures_Seq'"))
            .toInt();
    };
    auto vouchersOf = [](TVazor_DM &dm) {
        std::set<int> vouchers;
        for (const Entry &x : entries(dm))
            vouchers.insert(x.locSeq);
        return vouchers;
    };
    // The count numbers after last; e.g. following(10, 4) is {11, 12, 13, 14}.
    auto following = [](int last, int count) {
        std::set<int> numbers;
        for (int i = 1; i <= count; ++i)
            numbers.insert(last + i);
        return numbers;
    };
    const int before = counter();
    int count = 0;
    {
        auto dm = load();
        dm->BuildEcrs(TEcrTypes{etAchat, etDotation, etProvision}, false);
        const std::set<int> vouchers = vouchersOf(*dm);
        count = int(vouchers.size());
        // At least four vouchers: the acquisition, each of the two annuities and the provision.
        ASSERT_GE(count, 4) << "acquisition, two annuities, provision";
        // Numbers given before a save are negative, so the largest one being below zero means none
        // is final.
        EXPECT_LT(*vouchers.rbegin(), 0) << "provisional until saved";
        dm->cldsEcr.first();
        // The LocSeq field shows an empty text for a provisional number.
        EXPECT_EQ(dm->cldsEcr.fieldByName(U("LocSeq")).displayText(), QString()) << "a provisional number shows none";
        EXPECT_EQ(counter(), before) << "nothing drawn for a build that is not saved";
    }
    // Taken after the first module is destroyed; it is the baseline for the refused and the saved
    // saves.
    const int drawn = counter();

    // Another user saved the asset meanwhile: the save and its rebuild are refused.
    auto refused = load();
    // Every type is flagged so that ApplyPost rebuilds the entries as part of the save.
    refused->SetAllEcrBuildNeeded(true);
    // DateModif changed in the database after loading makes the save see a concurrent change and
    // refuse.
    run("UPDATE IM_Biens SET DateModif = ? WHERE Id_Bien = 1", {QVariant::fromValue(D(2024, 1, 1))});
    TZEPHDBXErrors errors;
    EXPECT_FALSE(refused->ApplyPost(&errors));
    EXPECT_EQ(counter(), drawn) << "the refused save's numbers went back";

    auto saved = load();
    saved->SetAllEcrBuildNeeded(true);
    // On failure the first collected error's long description is printed.
    ASSERT_TRUE(saved->ApplyPost(&errors)) << errors.getError(0)->LongDescript().toStdString();
    // With drawn at 10 and four vouchers, the saved entries must hold exactly 11 to 14.
    EXPECT_EQ(vouchersOf(*saved), following(drawn, count));
    // The lowest stored number is the first drawn, so provisional numbers never reach
    // IM_Ecritures.
    EXPECT_EQ(Query::scalar(db(), U("SELECT MIN(LocSeq) FROM IM_Ecritures WHERE Id_Bien = 1")).toInt(), drawn + 1);
    EXPECT_EQ(counter(), drawn + count);
}

// The accounts of the asset's nature are the same whether the parameters'
// list stands on that nature (as after each move) or on another one.
TEST_F(EcrsTest, TheNaturesAccountsDoNotDependOnWhereTheParametersStand)
{
    addAnnuities();
    // Each call loads a fresh module and moves cldsParCpts to the given nature before building, so
    // only the cursor position differs.
    auto linesWithParametersOn = [this](int nature) {
        auto dm = load();
        EXPECT_TRUE(dm->cldsParCpts.locate(U("Id_Nature"), nature));
        dm->BuildEcrs({etAchat, etDotation}, false);
        return linesOf(entries(*dm));
    };
    const std::multiset<std::string> onItsNature = linesWithParametersOn(102);
    EXPECT_EQ(linesWithParametersOn(101), onItsNature);
    // These lines come only from nature 102's accounts; nature 101 holds 99999 for deductible VAT,
    // so a build that took its row would lose 44566 D 200.
    for (const char *line : {"44566 D 200", "145 C 50", "68725 D 50", "78725 C 20"})
        EXPECT_EQ(onItsNature.count(line), 1u) << line;
}

// A rebuild of the plans builds each changed annuity's entries over every
// entry, the reversed ones included, and shows only the active ones after.
TEST_F(EcrsTest, ARebuildReversesTransferredDepreciationAndShowsTheActiveEntries)
{
    // Equal rules' durations and bases with no derogatory part: each year's entry is just 2818 and
    // 6811, 1000 over 24 months giving 500 a year.
    run("UPDATE IM_Biens SET Dérogatoire = 0, Id_RègleCalculComptable = 1, Id_RègleCalculFiscale = 3, "
        "DuréeVieComptable = 24, DuréeVieFiscale = 24, BaseComptable = 1000, BaseFiscale = 1000 WHERE Id_Bien = 1");
    auto dm = load();
    dm->ReinitPlan(TDotTypes{dtComptable, dtFiscale}, false, false);
    ASSERT_EQ(dm->cldsAnnuite.recordCount(), 2);
    std::vector<QVariant> annuities;
    for (int row = 0; row < 2; ++row)
        annuities.push_back(
            dm->cldsAnnuite.valueAt(row, dm->cldsAnnuite.fieldByName(U("Id_Annuité")).index()).toLongLong());
    for (const QVariant &id : annuities)
        EXPECT_EQ(linesOf(select(entries(*dm), 402, id)),
                  linesOf(std::vector<Line>{{"2818", nullptr, "500"}, {"6811", "500", nullptr}}));
    // Merged and marked transferred, the 500 entries must now be reversed by the next rebuild
    // instead of deleted.
    dm->cldsEcr.mergeChangeLog();
    markTransferred(*dm);
    const std::vector<Entry> transferred = entries(*dm);

    // Doubling both bases to 2000 makes each year 1000.
    dm->cldsMain.edit();
    for (const char *base : {"BaseComptable", "BaseFiscale"})
        dm->cldsMain.fieldByName(U(base)).setAsCurrency(C("2000"));
    dm->cldsMain.post();
    dm->ReinitPlan(TDotTypes{dtComptable, dtFiscale}, false, false);
    const std::vector<Entry> all = entries(*dm);
    for (const QVariant &id : annuities) {
        // The reversal swaps the original sides: 2818 debited and 6811 credited by 500.
        const std::vector<Entry> reversed = select(all, 402, id, true);
        EXPECT_EQ(linesOf(reversed), linesOf(std::vector<Line>{{"2818", "500", nullptr}, {"6811", nullptr, "500"}}));
        // Each reversed row's Id_Ecriture already existed, so the original row itself was turned
        // into the reversal.
        for (const Entry &x : reversed)
            EXPECT_TRUE(std::any_of(transferred.begin(), transferred.end(), [&x](const Entry &t) {
                return t.id == x.id;
            })) << "reversed in place";
        EXPECT_EQ(linesOf(select(all, 402, id)),
                  linesOf(std::vector<Line>{{"2818", nullptr, "1000"}, {"6811", "1000", nullptr}}));
    }
    // Four shown rows: two annuities with two active lines each; the reversed rows stay hidden by
    // the filter.
    EXPECT_TRUE(dm->cldsEcr.isFiltered());
    EXPECT_EQ(dm->cldsEcr.recordCount(), 4) << "only the active entries are shown";

    // Rebuilding the same plans again touches no entry.
    dm->cldsEcr.mergeChangeLog();
    // A third ReinitPlan over unchanged bases must leave the change log empty and the row count as
    // it was.
    dm->ReinitPlan(TDotTypes{dtComptable, dtFiscale}, false, false);
    EXPECT_EQ(dm->cldsEcr.changeCount(), 0);
    EXPECT_EQ(entries(*dm).size(), all.size());
}

TEST_F(EcrsTest, AChangeBeforeTransferReplacesTheEntryWithItsVoucher)
{
    // Nothing is transferred here, so a changed value replaces the rows instead of reversing them.
    auto dm = load();
    dm->BuildEcrs({etAchat}, false);
    const std::vector<Entry> before = entries(*dm);
    ASSERT_EQ(before.size(), 3u);
    dm->cldsEcr.mergeChangeLog();

    // Raising the value to 1500 makes the purchase credit 1500 + 200 of VAT = 1700.
    setMain(*dm, "ValeurHT", QVariant::fromValue(C("1500")));
    dm->BuildEcrs({etAchat}, false);
    const std::vector<Entry> after = entries(*dm);
    EXPECT_EQ(
        linesOf(after),
        linesOf(std::vector<Line>{{"404", nullptr, "1700"}, {"44566", "200", nullptr}, {"2183", "1500", nullptr}}));
    for (const Entry &x : after) {
        EXPECT_FALSE(x.annulee);
        // The replaced lines keep the voucher number of the first build.
        EXPECT_EQ(x.locSeq, before.front().locSeq);
        for (const Entry &old : before)
            EXPECT_NE(x.id, old.id) << "the old rows are deleted";
    }
}

TEST_F(EcrsTest, AChangeAfterTransferReversesTheEntryInPlace)
{
    // A long label: the reversal's prefix pushes it past its column.
    const QString intitule(80, QLatin1Char('x'));
    run("UPDATE IM_Biens SET Intitulé = ? WHERE Id_Bien = 1", {intitule});
    auto dm = load();
    dm->BuildEcrs({etAchat}, false);
    dm->cldsEcr.mergeChangeLog();
    markTransferred(*dm);
    const std::vector<Entry> before = entries(*dm);

    setMain(*dm, "ValeurHT", QVariant::fromValue(C("1500")));
    dm->BuildEcrs({etAchat}, false);
    const std::vector<Entry> all = entries(*dm);
    // Six rows: the three original lines reversed and three new ones.
    ASSERT_EQ(all.size(), 6u);

    const std::vector<Entry> reversed = select(all, 401, {}, true);
    ASSERT_EQ(reversed.size(), 3u);
    EXPECT_EQ(
        linesOf(reversed),
        linesOf(std::vector<Line>{{"404", "1200", nullptr}, {"44566", nullptr, "200"}, {"2183", nullptr, "1000"}}));
    for (const Entry &x : reversed) {
        // A reversal is flagged for transfer again, so the accounting receives it.
        EXPECT_TRUE(x.aTransferer);
        EXPECT_TRUE(x.libelle.startsWith(U("ANNULATION : ACQUISITION xxx"))) << x.libelle.toStdString();
        // The label is cut to exactly the column width, keeping the prefix at its start.
        EXPECT_EQ(x.libelle.size(), EcrLabels::LibelleWidth);
        EXPECT_TRUE(std::any_of(before.begin(), before.end(), [&x](const Entry &b) { return b.id == x.id; }))
            << "reversed in place";
    }
    const std::vector<Entry> active = select(all, 401, {});
    EXPECT_EQ(
        linesOf(active),
        linesOf(std::vector<Line>{{"404", nullptr, "1700"}, {"44566", "200", nullptr}, {"2183", "1500", nullptr}}));
    for (const Entry &x : active)
        EXPECT_EQ(x.locSeq, before.front().locSeq) << "the new lines keep the voucher";
    // Only the new lines are shown.
    EXPECT_EQ(dm->cldsEcr.recordCount(), 3);

    // Building again changes nothing: the reversed lines stay as they are.
    dm->cldsEcr.mergeChangeLog();
    // A second build must leave the reversed rows and the new lines untouched.
    dm->BuildEcrs({etAchat}, false);
    EXPECT_EQ(dm->cldsEcr.changeCount(), 0);
}

// Moved to another date after its transfer, the purchase's reversal keeps its
// voucher at the old date and the new lines take another: a ledger never
// finds one voucher number on two dates of a journal.
TEST_F(EcrsTest, AnEntryMovedAfterTransferTakesANewVoucherForItsNewDate)
{
    auto dm = load();
    dm->BuildEcrs({etAchat}, false);
    dm->cldsEcr.mergeChangeLog();
    markTransferred(*dm);
    const std::vector<Entry> before = entries(*dm);
    ASSERT_FALSE(before.empty());
    // Any date other than the original one will do; the test only needs two different dates.
    const DateTime moved = before.front().date + 10;

    setMain(*dm, "DateAcquisition", QVariant::fromValue(moved));
    dm->BuildEcrs({etAchat}, false);
    const std::vector<Entry> all = entries(*dm);
    // Groups the dates seen per voucher number; each voucher must have only one.
    std::map<int, std::set<DateTime>> datesOfVoucher;
    for (const Entry &x : all)
        datesOfVoucher[x.locSeq].insert(x.date);
    for (const auto &[voucher, dates] : datesOfVoucher)
        EXPECT_EQ(dates.size(), 1u) << "voucher " << voucher;
    for (const Entry &x : select(all, 401, {}, true))
        EXPECT_EQ(x.locSeq, before.front().locSeq) << "the reversal keeps its voucher";
    for (const Entry &x : select(all, 401, {})) {
        EXPECT_EQ(x.date, moved);
        // The new lines take a voucher other than the reversal's.
        EXPECT_NE(x.locSeq, before.front().locSeq);
    }
}

TEST_F(EcrsTest, RemovingEntriesDeletesTheNewOnesAndReversesTheTransferredOnes)
{
    addProvision(60, 1, D(2023, 6, 30), "300");
    auto dm = load();
    dm->BuildEcrs({etAchat, etProvision}, false);
    dm->cldsEcr.mergeChangeLog();
    // Only the acquisition reached the accounting.
    DataSet &e = dm->cldsEcr;
    // Only the acquisition rows get a transfer date here; ATransferer is left as built.
    for (e.first(); !e.eof(); e.next())
        if (e.fieldByName(QStringLiteral("Id_Type")).asInteger() == 401) {
            e.edit();
            e.fieldByName(QStringLiteral("DateTransfert")).setAsDateTime(D(2023, 2, 1));
            e.post();
        }
    e.mergeChangeLog();

    // The second argument true is the mode this test uses to remove the built types' entries.
    dm->BuildEcrs({etAchat, etProvision}, true);
    const std::vector<Entry> all = entries(*dm);
    // The provision was never transferred, so its rows are deleted outright and leave no reversal.
    EXPECT_TRUE(select(all, 405, 60).empty());
    EXPECT_TRUE(select(all, 405, 60, true).empty());
    EXPECT_TRUE(select(all, 401, {}).empty());
    // The transferred acquisition leaves its three lines reversed, and nothing else remains.
    EXPECT_EQ(select(all, 401, {}, true).size(), 3u);
    EXPECT_EQ(all.size(), 3u);
}

TEST_F(EcrsTest, ALineThatCannotBeWrittenRefusesTheBuildAndChangesNothing)
{
    // The last case expects both messages, journal first, joined by a newline, so all problems of
    // a build are reported together.
    const struct
    {
        const char *what;
        const char *sql;
        QString message;
    } cases[] = {
        {"the purchase account missing while generated",
         "UPDATE IM_Biens SET CompteAchat = NULL, GénérerAchat = 1 WHERE Id_Bien = 1",
         U("Le compte 'Achat' n'est pas renseigné!")},
        {"the VAT account of the nature missing while generated",
         "UPDATE IM_ParamsComptes SET TVADeductible = NULL WHERE Id_Nature = 102; "
         "UPDATE IM_Biens SET GénérerAchat = 1 WHERE Id_Bien = 1",
         U("Le compte 'TVA déductible' n'est pas renseigné! (paramètres généraux)")},
        {"no journal", "UPDATE IM_ParamsJournaux SET Id_JournAcquisition = 0",
         U("Le journal 'ACQUISITION' n'est pas renseigné! (paramètres généraux)")},
        {"no journal and the purchase account missing",
         "UPDATE IM_ParamsJournaux SET Id_JournAcquisition = NULL; "
         "UPDATE IM_Biens SET CompteAchat = NULL, GénérerAchat = 1 WHERE Id_Bien = 1",
         U("Le journal 'ACQUISITION' n'est pas renseigné! (paramètres généraux)\n"
           "Le compte 'Achat' n'est pas renseigné!")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a valid setup, so only its own statements make the build fail.
        run("UPDATE IM_Biens SET CompteAchat = '404', GénérerAchat = 0 WHERE Id_Bien = 1");
        run("UPDATE IM_ParamsComptes SET TVADeductible = '44566' WHERE Id_Nature = 102");
        run("UPDATE IM_ParamsJournaux SET Id_JournAcquisition = 901");
        // A case may hold several statements separated by semicolons; each one is trimmed and run
        // on its own.
        for (const QString &statement : U(c.sql).split(QLatin1Char(';')))
            Query::run(db(), statement.trimmed());
        auto dm = load();
        // The flag is set explicitly so the test can check it survives the refused build.
        dm->setEcrBuildNeeded(etAchat, true);
        EXPECT_TRUE(throwsWithMessage<EVazor_DM>([&] { dm->BuildEcrs({etAchat}, false); }, c.message));
        // A refused build leaves no change, no row, the filter back on and the type still flagged.
        EXPECT_EQ(dm->cldsEcr.changeCount(), 0);
        EXPECT_TRUE(entries(*dm).empty());
        EXPECT_TRUE(dm->cldsEcr.isFiltered()) << "the filter comes back";
        EXPECT_TRUE(dm->EcrBuildNeeded(etAchat)) << "the type waits for its next build";
    }
}

TEST_F(EcrsTest, TheCardShowsTheAssetAccountThatIsMissing)
{
    // An owner of the card kind that records each page and control the module asks to focus.
    class Card : public RecordingOwner
    {
    public:
        Card() : RecordingOwner(AssetOwnerKind::Card) {}
        void focusControl(const QString &page, const QString &control) override { focused << page << control; }
        QStringList focused;
    } card;
    // The sale account is left null while sale entries are generated, which the build must refuse.
    run("UPDATE IM_Biens SET CompteCession = NULL, GénérerCession = 1, Id_TypeCession = 301, DateCession = ?, "
        "MontantCession = 600 WHERE Id_Bien = 1",
        {QVariant::fromValue(D(2024, 6, 30))});
    auto dm = load(&card);
    try {
        dm->BuildEcrs({etCession}, false);
        // Reached only if BuildEcrs does not throw.
        ADD_FAILURE() << "refused";
    } catch (const EVazor_DM &e) {
        EXPECT_EQ(e.message(), U("Le compte 'Cession' n'est pas renseigné!"));
        // The exception names the main data set's CompteCession field as the one at fault.
        EXPECT_EQ(failingField(e), &dm->cldsMain.fieldByName(QStringLiteral("CompteCession")));
    }
    // The card is asked to show the sale page and its account control.
    EXPECT_EQ(card.focused, (QStringList{U("tsCession"), U("edCptCession")}));

    // A batch owner gets the error alone.
    card.focused.clear();
    // A module loaded without an owner still throws but sends no focus request to the card.
    auto batch = load();
    EXPECT_THROW(batch->BuildEcrs({etCession}, false), EVazor_DM);
    EXPECT_TRUE(card.focused.isEmpty());
}

TEST_F(EcrsTest, AnAccountLeftEmptyIsWrittenEmptyWhenTheTypeIsNotGenerated)
{
    // With GénérerAchat off, a null purchase account is not refused; the line is written with an
    // empty account.
    run("UPDATE IM_Biens SET CompteAchat = NULL, GénérerAchat = 0 WHERE Id_Bien = 1");
    auto dm = load();
    dm->BuildEcrs({etAchat}, false);
    const std::vector<Entry> all = entries(*dm);
    EXPECT_EQ(linesOf(all),
              linesOf(std::vector<Line>{{"", nullptr, "1200"}, {"44566", "200", nullptr}, {"2183", "1000", nullptr}}));
}

TEST_F(EcrsTest, RelabellingKeepsTheWordsAndThePrefixesAndCutsToTheColumn)
{
    const struct
    {
        int id, type, categ;
        bool annulee;
        const char *label;
        const char *relabelled;
    } rows[] = {
        {900, 401, 0, false, "ACQUISITION Bien A01(A01)", "ACQUISITION Nouveau(B02)"},
        {901, 402, 0, false, "DOTATION Bien A01(A01)", "DOTATION Nouveau(B02)"},
        {902, 402, 0, false, "ECART DOTATION Bien A01(A01)", "ECART DOTATION Nouveau(B02)"},
        {903, 406, 1, false, "CONTREPASSATION : DOT. INTERM. Bien A01(A01)",
         "CONTREPASSATION : DOT. INTERM. Nouveau(B02)"},
        {904, 406, 2, false, "REGULARISATION : DOT. INTERM. Bien A01(A01)",
         "REGULARISATION : DOT. INTERM. Nouveau(B02)"},
        {905, 401, 0, true, "ANNULATION : ACQUISITION Bien A01(A01)", "ANNULATION : ACQUISITION Bien A01(A01)"},
    };
    // Rows written straight to IM_Ecritures, sharing voucher 7, so only the relabelling touches
    // them.
    for (const auto &r : rows)
        run("INSERT INTO IM_Ecritures (Id_Ecriture, Id_Type, Id_Bien, DateEffet, Libellé, Débit, Annulée, CategEcr, "
            "LocSeq) VALUES (?, ?, 1, ?, ?, 10, ?, ?, 7)",
            {r.id, r.type, QVariant::fromValue(D(2023, 1, 1)), U(r.label), r.annulee ? 1 : 0, r.categ});
    auto dm = load();
    dm->cldsMain.edit();
    dm->cldsMain.fieldByName(QStringLiteral("Code")).setAsString(U("B02"));
    dm->cldsMain.fieldByName(U("Intitulé")).setAsString(U("Nouveau"));
    dm->cldsMain.post();
    // Every label built from the asset's name and code is rebuilt, prefixes kept; the reversed row
    // 905 keeps its old label.
    dm->UpdateLibEcrs();
    for (const Entry &x : entries(*dm))
        for (const auto &r : rows)
            if (r.id == x.id) {
                EXPECT_EQ(x.libelle, U(r.relabelled)) << r.id;
            }

    // A long label keeps its prefix and fits its column.
    dm->cldsMain.edit();
    // An 80-character name pushes the prefixed label past the column, so it must be cut to
    // LibelleWidth.
    dm->cldsMain.fieldByName(U("Intitulé")).setAsString(QString(80, QLatin1Char('y')));
    dm->cldsMain.post();
    dm->UpdateLibEcrs();
    for (const Entry &x : entries(*dm))
        if (x.id == 903) {
            EXPECT_TRUE(x.libelle.startsWith(U("CONTREPASSATION : DOT. INTERM. yyy"))) << x.libelle.toStdString();
            EXPECT_EQ(x.libelle.size(), EcrLabels::LibelleWidth);
        }
}

TEST_F(EcrsTest, CheckingRebuildsTheFlaggedTypesAndRelabelsTheOthers)
{
    addProvision(60, 1, D(2023, 6, 30), "300");
    // Two stored provision lines of 300 referencing provision 60, each with the old code in its
    // label.
    run("INSERT INTO IM_Ecritures (Id_Ecriture, Id_Type, Id_Bien, DateEffet, Compte, Libellé, Crédit, Annulée, "
        "LocSeq, Id_RefExt) VALUES (900, 405, 1, ?, '2918', 'PROVISION Bien A01(A01)', 300, 0, 7, 60)",
        {QVariant::fromValue(D(2023, 6, 30))});
    run("INSERT INTO IM_Ecritures (Id_Ecriture, Id_Type, Id_Bien, DateEffet, Compte, Libellé, Débit, Annulée, "
        "LocSeq, Id_RefExt) VALUES (901, 405, 1, ?, '6816', 'PROVISION Bien A01(A01)', 300, 0, 7, 60)",
        {QVariant::fromValue(D(2023, 6, 30))});
    const struct
    {
        const char *what;
        bool codeChanged;
        bool achatFlagged;
        const char *provisionLabel;
        std::size_t achatLines;
    } cases[] = {
        {"nothing to do", false, false, "PROVISION Bien A01(A01)", 0},
        {"a new code alone relabels", true, false, "PROVISION Bien A01(B02)", 0},
        {"a flagged type is rebuilt", false, true, "PROVISION Bien A01(A01)", 3},
        {"both: rebuilt, and the others relabelled", true, true, "PROVISION Bien A01(B02)", 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto dm = load();
        // A new code alone must relabel the stored entries without rebuilding them.
        if (c.codeChanged)
            setMain(*dm, "Code", U("B02"));
        // Only the flags of the case: a new code itself flags nothing.
        dm->SetAllEcrBuildNeeded(false);
        if (c.achatFlagged)
            dm->setEcrBuildNeeded(etAchat, true);
        // CheckEcrs rebuilds each flagged type and relabels the rest, as the cases expect.
        dm->CheckEcrs(false);
        const std::vector<Entry> all = entries(*dm);
        const std::vector<Entry> achat = select(all, 401, {});
        // Acquisition lines exist only when its type was flagged; none was stored before.
        EXPECT_EQ(achat.size(), c.achatLines);
        for (const Entry &x : achat)
            EXPECT_EQ(x.libelle, c.codeChanged ? U("ACQUISITION Bien A01(B02)") : U("ACQUISITION Bien A01(A01)"));
        for (const Entry &x : select(all, 405, 60))
            EXPECT_EQ(x.libelle, U(c.provisionLabel));
        // After a successful check the acquisition flag is always cleared.
        EXPECT_FALSE(dm->EcrBuildNeeded(etAchat));
    }
}

TEST_F(EcrsTest, AFailedCheckClearsTheFlagsOnlyWhenNothingIsPending)
{
    // A null purchase account with generation on makes every acquisition build throw.
    run("UPDATE IM_Biens SET CompteAchat = NULL, GénérerAchat = 1 WHERE Id_Bien = 1");
    for (const bool pending : {false, true}) {
        SCOPED_TRACE(pending ? "pending" : "nothing pending");
        auto dm = load();
        // An unsaved edit of the main record is what "pending" means here.
        if (pending)
            setMain(*dm, "Note", U("à revoir"));
        dm->SetAllEcrBuildNeeded(false);
        dm->setEcrBuildNeeded(etAchat, true);
        dm->setEcrBuildNeeded(etCession, true);
        EXPECT_THROW(dm->CheckEcrs(false), EVazor_DM);
        // The flags survive the failed check only when a change is pending; with nothing pending
        // they are cleared.
        EXPECT_EQ(dm->EcrBuildNeeded(etAchat), pending);
        EXPECT_EQ(dm->EcrBuildNeeded(etCession), pending);
    }
}

TEST_F(EcrsTest, EntriesAreInsertedOnlyByABuildAndStampedOnPost)
{
    auto dm = load();
    DataSet &e = dm->cldsEcr;
    // Appending a row by hand aborts and leaves the data set browsing with no change.
    EXPECT_THROW(e.append(), Abort);
    EXPECT_EQ(e.state(), DataSetState::Browse);
    EXPECT_EQ(e.changeCount(), 0);

    dm->BuildEcrs({etAchat}, false);
    ASSERT_EQ(e.recordCount(), 3);
    e.first();
    // Built rows carry a modification stamp.
    EXPECT_FALSE(e.fieldByName(QStringLiteral("DateModif")).isNull());
    e.edit();
    // Clearing DateModif and posting shows the stamp is set again on post.
    e.fieldByName(QStringLiteral("DateModif")).clear();
    e.fieldByName(QStringLiteral("ATransferer")).setAsInteger(0);
    e.post();
    EXPECT_FALSE(e.fieldByName(QStringLiteral("DateModif")).isNull());
}

TEST_F(EcrsTest, ARemovedIntermediateDateListRefusesTheIntermediateEntries)
{
    class NoDates : public TVazor_DM
    {
    public:
        using TVazor_DM::TVazor_DM;
        // Reports the list of intermediate dates as not loaded, which an intermediate build must
        // refuse.
        bool DatesDotIntermLoaded() const override { return false; }
    };
    NoDates dm(global());
    dm.OpenDataSets(true);
    ASSERT_TRUE(dm.LoadCldsMain(1, 0));
    EXPECT_TRUE(throwsWithMessage<EVazor_DM>([&] { dm.BuildEcrs({etPartDot}, false); },
                                             U("Liste des dates de dotations intermédiaires non initialisées!")));
    // The filter is restored even though the build threw.
    EXPECT_TRUE(dm.cldsEcr.isFiltered());
}

TEST_F(EcrsTest, ACompositesAcquisitionBuildsItsSplitComponentsToo)
{
    // Asset 3 is the composite; 4 and 5 are its children, 4 with its own asset account 2154.
    addAsset({.id = 3, .code = U("C03"), .type = 1002, .valeurHT = C("2000")});
    addAsset({.id = 4, .code = U("C04"), .type = 1004, .parent = 3, .valeurHT = C("400"), .compteRiza = U("2154")});
    addAsset({.id = 5, .code = U("C05"), .type = 1003, .parent = 3, .valeurHT = C("600")});
    run("UPDATE IM_Biens SET CompteAchat = '404' WHERE Id_Bien IN (3, 4, 5)");
    // No owner is passed, unlike load().
    auto dm = std::make_unique<TVazor_DM>(global());
    dm->OpenDataSets(true);
    ASSERT_TRUE(dm->LoadCldsMain(3, 0));
    // Set before the build to check that building the components does not disturb the composite's
    // flags.
    dm->setEcrBuildNeeded(etDotation, true);
    dm->BuildEcrs({etAchat}, false);

    EXPECT_EQ(dm->cldsMain.fieldByName(QStringLiteral("Id_Bien")).asInteger(), 3) << "back on the composite";
    EXPECT_TRUE(dm->EcrBuildNeeded(etDotation)) << "the composite keeps its flags";
    // The composite books 2000 plus 200 of VAT against 2200 on 404.
    EXPECT_EQ(
        linesOf(entries(*dm)),
        linesOf(std::vector<Line>{{"404", nullptr, "2200"}, {"44566", "200", nullptr}, {"2183", "2000", nullptr}}));
    const struct
    {
        int id;
        std::vector<Line> lines;
    } components[] = {
        // Its value moves from the composite's asset account to its own.
        {4,
         {{"404", nullptr, "600"},
          {"44566", "200", nullptr},
          {"2154", "400", nullptr},
          {"2154", "400", nullptr},
          {"2183", nullptr, "400"}}},
        {5, {}}, // attached, not split: built on its own
    };
    for (const auto &c : components) {
        // Moving cldsMain to a component shows that component's entries in cldsEcr.
        ASSERT_TRUE(dm->cldsMain.locate(QStringLiteral("Id_Bien"), c.id));
        // Component 4: debits 200 + 400 + 400 equal credits 600 + 400, the second 2154/2183 pair
        // moving its 400 off the composite's account.
        EXPECT_EQ(linesOf(entries(*dm)), linesOf(c.lines)) << c.id;
        expectBalanced(entries(*dm), "component");
    }
}

/// The module with its intermediate dates given by the test.
class WithInterimDates : public TVazor_DM
{
public:
    using TVazor_DM::TVazor_DM;
    // Reports the dates as loaded, so intermediate builds go ahead.
    bool DatesDotIntermLoaded() const override { return true; }
    // Returns whatever the test stored in dates, so each test picks the intermediate dates to
    // book.
    QList<DateTime> OpenDatesDotInterm() const override { return dates; }
    DateTime CurrentDateDotInterm() const override { return current; }
    // Kept in current so the module can move between dates during a build.
    void SetCurrentDateDotInterm(DateTime date) override { current = date; }

    // Set by tests before BuildEcrs; an empty list gives no dates to book.
    QList<DateTime> dates;
    DateTime current;
};

// An asset carried in with what its closed years depreciated: 12,000 from
// 1 January 2021 over five linear years, 4,400 carried for 2021 and 2022,
// so 7,600 over the 36 months left. At 30 June 2023 the intermediate
// depreciation is that of the plan's first open year cut at mid-year, as
// the card's partial plan gives it: 7,600 x 6 / 36.
TEST_F(EcrsTest, AnIntermediateDateOfACarriedInAssetContinuesFromItsClosedYears)
{
    // Lays 2021 and 2025 around the fixture's years and closes 2022, so 2023 is the first open
    // year.
    addYear(90, 2021, true);
    closeYear(2022);
    addYear(110, 2025);
    // 4400 of closed-year depreciation already carried for both plans.
    run("UPDATE IM_Biens SET DateAcquisition = ?, DateMiseEnService = ?, Dérogatoire = 0, "
        "Id_RègleCalculComptable = 1, Id_RègleCalculFiscale = 3, DuréeVieComptable = 60, DuréeVieFiscale = 60, "
        "BaseComptable = 12000, BaseFiscale = 12000, ValeurHT = 12000, ExClosStockDotCpt = 4400, "
        "ExClosStockDotFisc = 4400 WHERE Id_Bien = 1",
        {QVariant::fromValue(D(2021, 1, 1)), QVariant::fromValue(D(2021, 1, 1))});
    WithInterimDates dm(global());
    dm.OpenDataSets(true);
    ASSERT_TRUE(dm.LoadCldsMain(1, 0));
    dm.ReinitPlan(TDotTypes{dtComptable, dtFiscale}, false, false);
    dm.BuildPartialPlan(dtComptable, D(2023, 1, 1), D(2023, 6, 30));
    // 7600 x 6 / 36 = 1266.666..., stored as 1266.67.
    ASSERT_EQ(dm.DotsObject().StoredPartialCumsDot(), C("1266.67"));

    const DateTime date = D(2023, 6, 30);
    dm.dates = {date};
    dm.BuildEcrs({etPartDot}, false);
    std::vector<Entry> normal;
    // The reference of an intermediate entry is the date's serial as an integer.
    for (const Entry &x : select(entries(dm), 406, qint64(date.serial())))
        if (x.categ == 0)
            normal.push_back(x);
    EXPECT_EQ(linesOf(normal), linesOf(std::vector<Line>{{"2818", nullptr, "1266.67"}, {"6811", "1266.67", nullptr}}));
}

TEST_F(EcrsTest, AnIntermediateDateBooksThePartialDepreciationAndItsReversal)
{
    // Linear over five years from 1 January 2023, 200 a year.
    run("UPDATE IM_Biens SET Dérogatoire = 0, Id_RègleCalculComptable = 1, Id_RègleCalculFiscale = 1, "
        "DuréeVieComptable = 60, DuréeVieFiscale = 60, BaseComptable = 1000, BaseFiscale = 1000 WHERE Id_Bien = 1");
    // Five yearly annuities of 200 with opening net values 1000, 800, 600, 400 and 200.
    for (int year = 2023; year < 2028; ++year)
        run("INSERT INTO IM_Annuités (Id_Annuité, Id_Bien, DébutEx, FinEx, DuréeComptable, DuréeFiscale, "
            "VNCDébutComptable, VNCDébutFiscale, DotCptAcquisition, DotFiscAcquisition) "
            "VALUES (?, 1, ?, ?, 12, 12, ?, ?, 200, 200)",
            {year, QVariant::fromValue(D(year, 1, 1)), QVariant::fromValue(D(year, 12, 31)),
             QVariant::fromValue(C("1000") - C("200") * (year - 2023)),
             QVariant::fromValue(C("1000") - C("200") * (year - 2023))});
    WithInterimDates dm(global());
    dm.OpenDataSets(true);
    ASSERT_TRUE(dm.LoadCldsMain(1, 0));
    const DateTime date = D(2023, 6, 30);
    dm.dates = {date, D(2028, 6, 30)}; // the second one lies after the plan's end: nothing to book
    dm.BuildEcrs({etPartDot}, false);

    const std::vector<Entry> all = entries(dm);
    const QVariant ref = qint64(date.serial());
    std::vector<Entry> normal, reversal;
    // Rows with CategEcr 0 are the depreciation; all others count as its counter-entry.
    for (const Entry &x : select(all, 406, ref))
        (x.categ == 0 ? normal : reversal).push_back(x);
    // Every row belongs to the 30 June 2023 date, so the 2028 date booked nothing.
    EXPECT_EQ(all.size(), normal.size() + reversal.size());
    // Half of 2023's 200, for six months of twelve.
    EXPECT_EQ(linesOf(normal), linesOf(std::vector<Line>{{"2818", nullptr, "100"}, {"6811", "100", nullptr}}));
    EXPECT_EQ(linesOf(reversal), linesOf(std::vector<Line>{{"2818", "100", nullptr}, {"6811", nullptr, "100"}}));
    ASSERT_FALSE(normal.empty());
    ASSERT_FALSE(reversal.empty());
    EXPECT_EQ(normal.front().date, date);
    EXPECT_EQ(normal.front().libelle, U("DOT. INTERM. Bien A01(A01)"));
    EXPECT_EQ(reversal.front().categ, 1);
    EXPECT_EQ(reversal.front().libelle, U("CONTREPASSATION : DOT. INTERM. Bien A01(A01)"));
    // At the end of the year: the year-end depreciation is not counted twice.
    EXPECT_EQ(reversal.front().date, D(2023, 12, 31));
    // The entry and its counter-entry sit on different dates, so each needs a voucher of its own.
    EXPECT_NE(normal.front().locSeq, reversal.front().locSeq) << "a voucher per category";

    // Without the journal of intermediate depreciation nothing is booked.
    run("UPDATE IM_ParamsJournaux SET Id_JournDotInterm = 0");
    // Refreshing makes the module read the journal parameters again.
    dm.cldsParJourn.refresh();
    dm.dates = {D(2023, 9, 30)};
    EXPECT_TRUE(
        throwsWithMessage<EVazor_DM>([&] { dm.BuildEcrs({etPartDot}, false); },
                                     U("Le journal 'DOT. INTERM.' n'est pas renseigné! (paramètres généraux)")));
    // The refused build adds no row to the earlier ones.
    EXPECT_EQ(entries(dm).size(), all.size());
}

/// The same asset in a folder whose first year, 2022, is closed.
class ClosedYearEcrsTest : public EcrsTest
{
protected:
    // The fourth argument closes the first year, 2022.
    void layYears() override { addYears(2022, 3, 1); }
    // Acquired on 1 March 2022, inside the closed year.
    DateTime acquisition() const override { return D(2022, 3, 1); }
};

TEST_F(ClosedYearEcrsTest, LinesOfClosedYearsAreNeitherCheckedNorWritten)
{
    // The journal is missing too: the lines of a closed year are not checked.
    run("UPDATE IM_ParamsJournaux SET Id_JournAcquisition = 0");
    auto dm = load();
    dm->BuildEcrs({etAchat}, false);
    // No line is written for a closed year, and the type is still unflagged afterwards.
    EXPECT_TRUE(entries(*dm).empty());
    EXPECT_FALSE(dm->EcrBuildNeeded(etAchat));
}

TEST_F(ClosedYearEcrsTest, EntriesOfClosedYearsAreFrozen)
{
    // The acquisition entry of 2022 is stored; the value changes since.
    run("INSERT INTO IM_Ecritures (Id_Ecriture, Id_Type, Id_Bien, DateEffet, Compte, Crédit, Annulée, LocSeq) "
        "VALUES (900, 401, 1, ?, '404', 1200, 0, 7)",
        {QVariant::fromValue(D(2022, 3, 1))});
    // The stored 2022 row must survive a build over a changed value.
    auto dm = load();
    // The entry states lock the value of an acquisition of a closed year for
    // the user; a value changed otherwise still leaves its entries alone.
    dm->cldsMain.fieldByName(U("ValeurHT")).setReadOnly(false);
    setMain(*dm, "ValeurHT", QVariant::fromValue(C("1500")));
    dm->BuildEcrs({etAchat}, false);
    const std::vector<Entry> all = entries(*dm);
    // Only row 900, untouched: no new row, no change.
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all.front().id, 900);
    EXPECT_EQ(dm->cldsEcr.changeCount(), 0);
}

/// The same asset in a folder integrated with an accounting whose chart
/// holds the purchase account 404 but not the VAT account 44566.
class IntegratedEcrsTest : public EcrsTest
{
protected:
    // Makes the folder integrated, so account numbers are checked against the accounting's chart.
    bool integratedFolder() const override { return true; }
    void layYears() override
    {
        // Years are emptied before being laid again.
        run("DELETE FROM IM_Exercices");
        addYears(2022, 3);
    }
};

TEST_F(IntegratedEcrsTest, AnAccountUnknownToTheAccountingIsRefused)
{
    // Confirms the folder is integrated before testing the chart check.
    ASSERT_TRUE(global().KVIntegrated());
    auto dm = load();
    EXPECT_TRUE(throwsWithMessage<EVazor_DM>([&] { dm->BuildEcrs({etAchat}, false); },
                                             U("Le compte 'TVA déductible' n'existe pas! (paramètres généraux)")));
    // The refused build leaves no entry.
    EXPECT_TRUE(entries(*dm).empty());
}

// The correction of the closed years of a derogatory asset whose books hold
// another depreciation than the plans give (1 000 and 1 300 for tax, against
// 1 200 and 1 700): its derogatory lines go to the accounting with its
// depreciation lines, at the transfer of the depreciation entries.
TEST_F(IntegratedEcrsTest, TheCorrectionOfTheClosedYearsIsPostedWithItsDerogatoryLines)
{
    closeYear(2022);
    closeYear(2023);
    // Adds each account the lines need to the chart, each with the next CPTID.
    for (const char *account : {"2818", "1069", "145", "68725", "78725"})
        run("INSERT INTO COMPTES (CPTID, CPTNUMERO, CPTINTITULE) VALUES ((SELECT MAX(CPTID) + 1 FROM COMPTES), ?, ?)",
            {U(account), U(account)});
    // The journal of the accounting, open in January 2024.
    run("UPDATE IM_ParamsJournaux SET Id_JournDotation = 12");
    run("UPDATE JOURNAUXPERIODES SET JPEETAT = 'OU' WHERE JOUID = 12");
    // Accounting depreciation 1000 stored against 1200 computed gives 200; the tax gap 1700 - 1300
    // = 400 less the accounting gap 200 leaves 200 of derogatory correction.
    run("UPDATE IM_Biens SET GénérerDotation = 1, ExClosStockDotCpt = 1000, ExClosComputedDotCpt = 1200, "
        "ExClosStockDotFisc = 1300, ExClosComputedDotFisc = 1700 WHERE Id_Bien = 1");
    auto dm = load();
    dm->BuildEcrs({etEcartDot}, false);
    TZEPHDBXErrors errors;
    // Saved, then loaded again, so the transfer works on the stored entries.
    ASSERT_TRUE(dm->ApplyPost(&errors)) << errors.getError(0)->LongDescript().toStdString();
    dm = load();
    // Transfers the closed-years correction as of 31 January 2024.
    dm->KVUpdateEcr(etEcartDot, D(2024, 1, 31));

    std::multiset<std::string> posted;
    // Links each posted accounting row to its entry through ECRIDAPPLIC and keeps depreciation
    // entries of asset 1.
    Query q(db(), U("SELECT A.CPTNUMERO, A.ECRDEBIT, A.ECRCREDIT, A.ECRDATE FROM ECRITURES A JOIN IM_Ecritures E "
                    "ON E.Id_Ecriture = A.ECRIDAPPLIC WHERE E.Id_Bien = 1 AND E.Id_Type = 402"));
    q.exec();
    while (q.next()) {
        // Every posted line carries 1 January 2024, whatever transfer date is given.
        EXPECT_EQ(q.dateTime(3).datePart(), D(2024, 1, 1));
        // A null debit means a credit line, written in linesOf()'s format so both multisets
        // compare directly.
        posted.insert(
            (q.text(0) + (q.isNull(1) ? U(" C ") + q.currency(2).toString() : U(" D ") + q.currency(1).toString()))
                .toStdString());
    }
    // The depreciation's correction (1 200 - 1 000) and the provision's: the
    // plans' 500 less the books' 300, a charge.
    EXPECT_EQ(posted, linesOf(std::vector<Line>{{"2818", "1000", nullptr},
                                                {"2818", nullptr, "1200"},
                                                {"1069", "200", nullptr},
                                                {"145", nullptr, "200"},
                                                {"68725", "200", nullptr}}));
}

} // namespace
} // namespace rz::test
