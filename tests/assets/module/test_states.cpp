/*
 * Checks the entry states of the asset data module TVazor_DM against the years, journals and
 * transfers set up in the database. For each entry type the tests check the state code, its
 * messages and which fields become read-only. StatesTest builds an independent folder in SetUp.
 * Its helpers insert assets, plans and entries directly with SQL, and load opens a fresh module on
 * one asset, so each check sees the tables as they are at that moment. IntegratedStatesTest reuses
 * that setup, switches the folder to integrated and points every journal at 12, so the same module
 * methods go through the accounting's periods and procedures.
 */
#include "AssetModuleTestSupport.h"

#include "platform/core/DateTimeFormat.h"
#include "platform/db/Procedures.h"

#include <map>

namespace rz::test {
namespace {

// Wraps a date in a QVariant so it can be bound as a query parameter or compared with a field
// value.
QVariant day(DateTime date)
{
    return QVariant::fromValue(date);
}

// The date's serial as an int. The tests use it as the Id_RefExt of type 406 entries, so an
// intermediate entry and its reversal share the reference of the date they belong to.
int dayNumber(DateTime date)
{
    return int(date.serial());
}

/// The entry states of an independent folder: 2021 and 2022 closed, 2023
/// and 2024 open, a journal for every entry type but the disposal.
class StatesTest : public AssetModuleTest
{
protected:
    // The base setup runs first. Exercises are wiped before addYears so that only the years it
    // adds decide the states.
    void SetUp() override
    {
        AssetModuleTest::SetUp();
        Query::run(db(), QStringLiteral("DELETE FROM IM_Exercices"));
        addYears(2021, 4, 2);
        // Both journal tables are emptied so that the only journals are 1 (ACH) and 2 (OD),
        // inserted below.
        Query::run(db(), QStringLiteral("DELETE FROM IM_ParamsJournaux"));
        Query::run(db(), QStringLiteral("DELETE FROM IM_Journaux"));
        Query::run(db(),
                   QStringLiteral("INSERT INTO IM_Journaux (Id_Journal, Code, Intitulé) VALUES (1, 'ACH', 'Achats')"));
        Query::run(db(),
                   QStringLiteral("INSERT INTO IM_Journaux (Id_Journal, Code, Intitulé) VALUES (2, 'OD', 'Divers')"));
        // The parameters row refers to the two journals just inserted. Its NULL disposal journal
        // is what gives the disposal test its "journal not found" state.
        Query::run(db(), QStringLiteral("INSERT INTO IM_ParamsJournaux (Id_ParamJournaux, Id_JournAcquisition, "
                                        "Id_JournDotation, Id_JournCession, Id_JournReval, Id_JournProvision, "
                                        "Id_JournDotInterm) VALUES (1, 1, 2, NULL, 2, 2, 2)"));
    }

    // Inserts one entry on journal 2, account 2183, debit 100, not cancelled and not marked to
    // transfer. DateTransfert is set to 5 January 2024 only when transferred is true, which is how
    // a test makes an entry look already sent. ref goes to Id_RefExt, seq to LocSeq and category
    // to CategEcr.
    void addEcr(int id, int bien, int type, DateTime date, const QVariant &ref, int seq, int category = 0,
                bool transferred = false)
    {
        Query::run(db(),
                   QStringLiteral("INSERT INTO IM_Ecritures (Id_Ecriture, Id_Type, Id_Journal, Id_Bien, DateEffet, "
                                  "Compte, Débit, ATransferer, DateTransfert, Annulée, Id_RefExt, LocSeq, CategEcr) "
                                  "VALUES (?, ?, 2, ?, ?, '2183', 100, 0, ?, 0, ?, ?, ?)"),
                   {id, type, bien, day(date), transferred ? day(D(2024, 1, 5)) : QVariant(), ref, seq, category});
    }

    // Builds a new module on the test's global context, opens its datasets and loads asset id. A
    // failed load is recorded as a non-fatal failure and the module is still returned. Each call
    // gives an independent module, so a test sees rows added after an earlier load by loading
    // again.
    std::unique_ptr<TVazor_DM> load(int id)
    {
        auto dm = std::make_unique<TVazor_DM>(global());
        dm->OpenDataSets(true);
        EXPECT_TRUE(dm->LoadCldsMain(id, 0));
        return dm;
    }

    // Reads the read-only flag of one field of the main dataset, the flag the state checks set or
    // clear.
    static bool readOnly(TVazor_DM &dm, const char *field) { return dm.cldsMain.fieldByName(U(field)).isReadOnly(); }

    /// An asset depreciated linearly over five years from 1 January of \a
    /// year, 200 a year, on the accounts 28154 and 68112.
    void addPlannedAsset(int id, int year)
    {
        // The annuity rows below carry the schedule themselves, so the builds that need a plan
        // find one.
        addAsset({.id = id, .code = QString::number(id), .acquisition = D(year, 1, 1), .service = D(year, 1, 1)});
        setPlans(id, "1000", 1, 60, 1, 60);
        Query::run(db(),
                   QStringLiteral("UPDATE IM_Biens SET CompteAmortissement = '28154', CompteDotation = '68112' "
                                  "WHERE Id_Bien = ?"),
                   {id});
        // Writes five yearly rows with ids id*100 to id*100+4. The opening book value drops by 200
        // each year: for i = 2 both values are 1000 − 400 = 600.
        for (int i = 0; i < 5; ++i)
            Query::run(db(),
                       QStringLiteral("INSERT INTO IM_Annuités (Id_Annuité, Id_Bien, DébutEx, FinEx, DuréeComptable, "
                                      "DuréeFiscale, VNCDébutComptable, VNCDébutFiscale, DotCptAcquisition, "
                                      "DotFiscAcquisition) VALUES (?, ?, ?, ?, 12, 12, ?, ?, 200, 200)"),
                       {id * 100 + i, id, day(D(year + i, 1, 1)), day(D(year + i, 12, 31)),
                        QVariant::fromValue(C("1000") - C("200") * i), QVariant::fromValue(C("1000") - C("200") * i)});
    }

    /// The AnaDateEffet, category and label of the active entries of \a type
    /// and reference \a ref, by category.
    struct Booked
    {
        // CategEcr: in these tests 0 is the entry itself, 1 its reversal and 2 a regularisation.
        int category;
        DateTime date;
        // Kept as a QVariant so that a null AnaDateEffet stays distinct from a date.
        QVariant anaDate;
        QString label;
    };
    // Scans every row of cldsEcr instead of locating one, because several rows can match. It
    // keeps, in dataset order, the rows of type 406 with Id_RefExt equal to ref that are not
    // cancelled. The at lambda looks up the column index by name on each read.
    static std::vector<Booked> booked(TVazor_DM &dm, int ref)
    {
        std::vector<Booked> out;
        DataSet &e = dm.cldsEcr;
        auto at = [&e](int row, const char *name) { return e.valueAt(row, e.fieldByName(U(name)).index()); };
        for (int row = 0; row < e.recordCount(); ++row)
            if (at(row, "Id_Type").toInt() == 406 && at(row, "Id_RefExt").toInt() == ref &&
                at(row, "Annulée").toInt() == 0)
                out.push_back(Booked{at(row, "CategEcr").toInt(), at(row, "DateEffet").value<DateTime>(),
                                     at(row, "AnaDateEffet"), at(row, "Libellé").toString()});
        return out;
    }
};

// Each case gets a new asset id, 11 to 14, so the cases share no entries. A state of 6 or more
// locks the value, account and generation fields, while the acquisition date stays writable in
// every case.
TEST_F(StatesTest, TheAcquisitionStateFollowsTheYearJournalAndTransfer)
{
    const struct
    {
        DateTime acquisition;
        bool transferred;
        int state;
        const char *text;
    } cases[] = {
        {D(2022, 6, 1), false, 6, "Exercice d'acquisition clos!"},
        {D(2020, 6, 1), false, 7, "Exercice d'acquisition non ouvert!"},
        {D(2023, 6, 1), false, 1, ""},
        {D(2023, 6, 1), true, 2,
         "L'écriture d'acquisition à déja été transféree - si vous modifiez les données, une nouvelle écriture "
         "pourra être générée, mais l'ancienne ne pourra peut être pas être supprimée!"},
    };
    // Incremented before use, so the first case uses asset 11.
    int id = 10;
    for (const auto &c : cases) {
        ++id;
        addAsset({.id = id, .code = QString::number(id), .acquisition = c.acquisition, .service = c.acquisition});
        // Only the transferred case gets an acquisition entry, dated at the acquisition and with
        // DateTransfert set. The expected state 2 comes from that transfer.
        if (c.transferred)
            addEcr(id * 10, id, 401, c.acquisition, QVariant(), 1, 0, true);
        auto dm = load(id);
        SCOPED_TRACE(id);
        EXPECT_EQ(dm->EcrState(etAchat), c.state);
        EXPECT_EQ(dm->EcrStateStr(etAchat), U(c.text));
        // Both 6 (closed year) and 7 (year not opened) lock the fields; 1 and 2 leave them
        // writable.
        const bool locked = c.state >= 6;
        EXPECT_EQ(readOnly(*dm, "ValeurHT"), locked);
        EXPECT_EQ(readOnly(*dm, "CompteAchat"), locked);
        EXPECT_EQ(readOnly(*dm, "GénérerAchat"), locked);
        EXPECT_FALSE(readOnly(*dm, "DateAcquisition")) << "the date moves the asset out of the year";
    }
}

// Asset acquired in closed 2022: state 6 locks ValeurHT at load. Moving the date into open 2023
// and calling CheckEcrState recomputes the state to 1 and frees the fields.
TEST_F(StatesTest, MovingTheAcquisitionOutOfAClosedYearFreesItsFields)
{
    addAsset({.id = 11, .code = U("A"), .acquisition = D(2022, 6, 1), .service = D(2022, 6, 1)});
    auto dm = load(11);
    ASSERT_EQ(dm->EcrState(etAchat), 6);
    ASSERT_TRUE(readOnly(*dm, "ValeurHT"));
    EXPECT_EQ(dm->EcrStatesStr(etAchat),
              U("La période d'acquisition est close (comptabilisation automatique impossible)"));

    // The row must be in edit before the date can be set. The state is not recomputed until
    // CheckEcrState is called.
    dm->cldsMain.edit();
    dm->cldsMain.fieldByName(U("DateAcquisition")).setAsDateTime(D(2023, 2, 1));
    dm->CheckEcrState(etAchat, false);
    EXPECT_EQ(dm->EcrState(etAchat), 1);
    EXPECT_FALSE(readOnly(*dm, "ValeurHT"));
    EXPECT_FALSE(readOnly(*dm, "GénérerAchat"));

    // Back into the closed year, while the date differs from the one read:
    // still writable, so that the user can move it again.
    dm->cldsMain.fieldByName(U("DateAcquisition")).setAsDateTime(D(2021, 2, 1));
    // The state goes back to 6, yet the fields stay writable, unlike right after load when the
    // same state locked ValeurHT.
    dm->CheckEcrState(etAchat, false);
    EXPECT_EQ(dm->EcrState(etAchat), 6);
    EXPECT_FALSE(readOnly(*dm, "ValeurHT"));
    EXPECT_FALSE(readOnly(*dm, "GénérerAchat"));
}

// All three assets are in state 1 and keep ValeurHT writable. The composite (type 1002) locks
// nothing. Component 11 (type 1003) locks Id_Nature and Dérogatoire but not its dates. Component
// 12 (type 1004) locks both.
TEST_F(StatesTest, AComponentKeepsWhatItInheritsFromItsComposite)
{
    addAsset({.id = 10, .code = U("C"), .type = 1002, .acquisition = D(2023, 2, 1), .service = D(2023, 2, 1)});
    addAsset({.id = 11, .code = U("C1"), .type = 1003, .parent = 10, .acquisition = D(2023, 2, 1)});
    addAsset({.id = 12, .code = U("C2"), .type = 1004, .parent = 10, .acquisition = D(2023, 2, 1)});
    const struct
    {
        int id;
        bool nature, dates;
    } cases[] = {{10, false, false}, {11, true, false}, {12, true, true}};
    for (const auto &c : cases) {
        auto dm = load(c.id);
        SCOPED_TRACE(c.id);
        EXPECT_EQ(dm->EcrState(etAchat), 1);
        EXPECT_EQ(readOnly(*dm, "Id_Nature"), c.nature);
        EXPECT_EQ(readOnly(*dm, "Dérogatoire"), c.nature);
        EXPECT_EQ(readOnly(*dm, "DateAcquisition"), c.dates);
        EXPECT_EQ(readOnly(*dm, "DateMiseEnService"), c.dates);
        EXPECT_FALSE(readOnly(*dm, "ValeurHT"));
    }
}

// Unlike load, the module is built with a RecordingOwner of kind Card, and the owner is given the
// module before the datasets open. With this owner, setting the acquisition date alone also
// rewrites the date of service and recomputes the state.
TEST_F(StatesTest, OnTheCardTheDateOfServiceFollowsAnAcquisitionMovedOutOfAClosedYear)
{
    addAsset({.id = 11, .code = U("A"), .acquisition = D(2022, 6, 1), .service = D(2022, 6, 1)});
    RecordingOwner card(AssetOwnerKind::Card);
    TVazor_DM dm(global(), &card);
    card.module = &dm;
    dm.OpenDataSets(true);
    ASSERT_TRUE(dm.LoadCldsMain(11, 0));
    ASSERT_EQ(dm.EcrState(etAchat), 6);
    ASSERT_TRUE(readOnly(dm, "DateMiseEnService"));

    dm.cldsMain.edit();
    dm.cldsMain.fieldByName(U("DateAcquisition")).setAsDateTime(D(2023, 2, 1));
    // The date of service takes the new acquisition date, 1 February 2023, and is no longer
    // read-only.
    EXPECT_EQ(dm.cldsMain.fieldByName(U("DateMiseEnService")).asDateTime(), D(2023, 2, 1));
    EXPECT_EQ(dm.EcrState(etAchat), 1);
    EXPECT_FALSE(readOnly(dm, "DateMiseEnService"));
    EXPECT_FALSE(readOnly(dm, "ValeurHT"));
}

// The parameters row has no disposal journal, so the state is 3 with its message. The summary text
// separately reports the disposal period as closed.
TEST_F(StatesTest, TheDisposalHasNoJournalAndItsFieldsFollowTheDisposalType)
{
    addAsset({.id = 11, .code = U("A"), .acquisition = D(2023, 2, 1), .service = D(2023, 2, 1)});
    Query::run(db(), QStringLiteral("UPDATE IM_Biens SET DateCession = ?, Id_TypeCession = 301 WHERE Id_Bien = 11"),
               {day(D(2024, 3, 1))});
    auto dm = load(11);
    EXPECT_EQ(dm->EcrState(etCession), 3);
    EXPECT_EQ(dm->EcrStateStr(etCession), U("Journal de cession non trouvé!"));
    EXPECT_EQ(dm->EcrStatesStr(etCession),
              U("La période de cession est close (comptabilisation automatique impossible)"));

    // A null type locks both the date and the amounts. 301 frees both; 302 frees only the date.
    // TVAReversée follows MontantCession in each case, and Id_TypeCession itself is never locked.
    const struct
    {
        QVariant type;
        bool dateReadOnly, amountReadOnly;
    } cases[] = {{QVariant(), true, true}, {301, false, false}, {302, false, true}};
    dm->cldsMain.edit();
    for (const auto &c : cases) {
        // UpdateCessionReadOnly is called after each change of type, and the checks below rely on
        // that call.
        dm->cldsMain.fieldByName(U("Id_TypeCession")).setValue(c.type);
        dm->UpdateCessionReadOnly();
        // A null type traces as an empty string.
        SCOPED_TRACE(c.type.toString().toStdString());
        EXPECT_EQ(readOnly(*dm, "DateCession"), c.dateReadOnly);
        EXPECT_EQ(readOnly(*dm, "MontantCession"), c.amountReadOnly);
        EXPECT_EQ(readOnly(*dm, "TVAReversée"), c.amountReadOnly);
        EXPECT_FALSE(readOnly(*dm, "Id_TypeCession"));
    }
}

// Asset 11 has annuities for 2021 to 2023; asset 12 only for closed 2021 and 2022. The etDotation
// state follows the current annuity row, so locate changes it, and the lock on DotCptAcquisition
// follows the state. GénérerDotation is locked only when every period is closed.
TEST_F(StatesTest, AnnuitiesCollectTheirStatesAndLockTheirOwnRow)
{
    addAsset({.id = 11, .code = U("A"), .acquisition = D(2021, 1, 1), .service = D(2021, 1, 1)});
    addAsset({.id = 12, .code = U("B"), .acquisition = D(2021, 1, 1), .service = D(2021, 1, 1)});
    for (int year : {2021, 2022, 2023})
        addAnnuity(100 + year, 11, year, "100");
    for (int year : {2021, 2022})
        addAnnuity(200 + year, 12, year, "100");

    auto dm = load(11);
    EXPECT_EQ(dm->EcrStatesStr(etDotation), U("Au moins une période de dotation est close"));
    EXPECT_FALSE(dm->cldsMain.fieldByName(U("GénérerDotation")).isReadOnly());
    const Field &dotation = dm->cldsAnnuite.fieldByName(U("DotCptAcquisition"));
    // Annuity ids are 100 + year, so 2121 is the 2021 row.
    ASSERT_TRUE(dm->cldsAnnuite.locate(U("Id_Annuité"), 2021 + 100));
    EXPECT_EQ(dm->EcrState(etDotation), 6);
    EXPECT_TRUE(dotation.isReadOnly());
    ASSERT_TRUE(dm->cldsAnnuite.locate(U("Id_Annuité"), 2023 + 100));
    EXPECT_EQ(dm->EcrState(etDotation), 1);
    EXPECT_FALSE(dotation.isReadOnly());

    auto closed = load(12);
    EXPECT_EQ(closed->EcrStatesStr(etDotation), U("Toutes les périodes de dotations sont closes"));
    EXPECT_TRUE(closed->cldsMain.fieldByName(U("GénérerDotation")).isReadOnly());
}

// The provision dated 30 June 2022 falls in a closed year (state 6, amount locked). The
// revaluation of 30 June 2023 falls in an open one (state 1).
TEST_F(StatesTest, ProvisionsAndRevaluationsFollowTheirDates)
{
    addAsset({.id = 11, .code = U("A"), .acquisition = D(2021, 1, 1), .service = D(2021, 1, 1)});
    addProvision(60, 11, D(2022, 6, 30), "40");
    addRevaluation(70, 11, D(2023, 6, 30), "25");
    auto dm = load(11);
    EXPECT_EQ(dm->EcrState(etProvision), 6);
    EXPECT_TRUE(dm->cldsProv.fieldByName(U("Montant")).isReadOnly());
    EXPECT_EQ(dm->EcrState(etReval), 1);
    EXPECT_FALSE(dm->cldsReval.fieldByName(U("Montant")).isReadOnly());

    // A changed date is looked at again at once.
    dm->cldsProv.edit();
    // Only the date is set, with no separate check call, and the state and lock already change.
    // cancel then leaves the provision as it was read.
    dm->cldsProv.fieldByName(U("DateProvision")).setAsDateTime(D(2023, 6, 30));
    EXPECT_EQ(dm->EcrState(etProvision), 1);
    EXPECT_FALSE(dm->cldsProv.fieldByName(U("Montant")).isReadOnly());
    dm->cldsProv.cancel();
}

// In the independent folder every accounting call returns 0 or does nothing, even with an
// acquisition entry present. PurgeAnaRepart is included, and the spy must count no procedure call.
TEST_F(StatesTest, AnIndependentFolderNeverCallsTheAccounting)
{
    addAsset({.id = 11, .code = U("A"), .acquisition = D(2023, 2, 1), .service = D(2023, 2, 1)});
    addEcr(110, 11, 401, D(2023, 2, 1), QVariant(), 1);
    // The spy is attached before load, so calls made while loading would be counted too.
    ProcedureSpy spy(global().SQLConnection());
    auto dm = load(11);
    // The overloads taking an asset id return a status. The ones without it return nothing, so
    // only the absence of an exception is checked.
    EXPECT_EQ(dm->KVUpdateEcr(11, etAchat, D(2023, 12, 31)), 0);
    EXPECT_EQ(dm->KVDeleteEcr(11), 0);
    EXPECT_NO_THROW(dm->KVUpdateEcr(etAchat, D(2023, 12, 31)));
    EXPECT_NO_THROW(dm->KVDeleteEcr());
    dm->PurgeAnaRepart();
    EXPECT_EQ(spy.total(), 0);
}

// CheckKVUpdateEcr turns a status into an EVazor_DM whose message starts with the transfer text
// and the entry type, and whose ErrorIndex is the status. The unknown status 42 is reported with
// its number. Statuses 0 and −2 raise nothing from either check.
TEST_F(StatesTest, FailureStatusesGiveTheirMessageAndCode)
{
    addAsset({.id = 11, .code = U("A")});
    auto dm = load(11);
    const struct
    {
        TEcrType type;
        int status;
        const char *message; // nullptr: a success, nothing raised
    } cases[] = {
        {etCession, 5, "Transfert vers la comptabilité : Ecriture de cession. Le compte n'existe pas!"},
        {etAchat, 8,
         "Transfert vers la comptabilité : Ecriture d'acquisition. Ecriture validée, modification ou suppression "
         "impossible!"},
        {etDotation, 42, "Transfert vers la comptabilité : Ecriture de dotation. Statut de transfert inconnu (42)!"},
        {etAchat, 0, nullptr},
        {etAchat, -2, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        if (!c.message) {
            EXPECT_NO_THROW(dm->CheckKVUpdateEcr(c.type, c.status));
            EXPECT_NO_THROW(dm->CheckKVDeleteEcr(c.status));
            continue;
        }
        // An exception of another type escapes this try and fails the test. Returning normally
        // reaches ADD_FAILURE.
        try {
            dm->CheckKVUpdateEcr(c.type, c.status);
            ADD_FAILURE() << "no error";
        } catch (const EVazor_DM &e) {
            EXPECT_EQ(e.message(), U(c.message));
            EXPECT_EQ(e.ErrorIndex(), c.status);
        }
    }
    // CheckKVDeleteEcr takes no entry type, so its message has no type part.
    EXPECT_TRUE(throwsWithMessage<EVazor_DM>([&] { dm->CheckKVDeleteEcr(3); },
                                             U("Transfert vers la comptabilité : Journal clos ou exercice clos!")));
}

// MarkEcrsToTransfer(etDotation, 1 January 2024) sets ATransferer to 1 only on entries 3, 4 and 6.
// Entry 1 stays 0 although its analytic date is 1 February 2024, because its effective date is in
// closed 2022. Entry 2, in open 2023, falls before the date. Entry 6 (30 November 2023) is marked
// through its analytic date of 1 February 2024. Entry 5 is another type.
TEST_F(StatesTest, MarkingFromADateTakesTheEntriesOfOpenPeriodsFromIt)
{
    addAsset({.id = 11, .code = U("A"), .acquisition = D(2021, 1, 1), .service = D(2021, 1, 1)});
    addEcr(1, 11, 402, D(2022, 12, 31), 2022, 1);                     // closed year, even analytically dated after
    addEcr(2, 11, 402, D(2023, 12, 31), 2023, 2);                     // before the date
    addEcr(3, 11, 402, D(2024, 12, 31), 2024, 3);                     // from the date
    addEcr(4, 11, 406, D(2024, 6, 30), dayNumber(D(2024, 6, 30)), 4); // intermediate, from the date
    addEcr(5, 11, 401, D(2024, 2, 1), QVariant(), 5);                 // another type
    addEcr(6, 11, 402, D(2023, 11, 30), 2025, 6);                     // analytic date from the date
    // addEcr writes no AnaDateEffet, so the analytic dates are set afterwards.
    Query::run(db(), QStringLiteral("UPDATE IM_Ecritures SET AnaDateEffet = ? WHERE Id_Ecriture IN (1, 6)"),
               {day(D(2024, 2, 1))});
    auto dm = load(11);
    dm->MarkEcrsToTransfer(etDotation, D(2024, 1, 1));

    const std::map<int, int> expected{{1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 0}, {6, 1}};
    for (const auto &[id, mark] : expected) {
        ASSERT_TRUE(dm->cldsEcr.locate(U("Id_Ecriture"), id));
        EXPECT_EQ(dm->cldsEcr.fieldByName(U("ATransferer")).asInteger(), mark) << id;
    }
    // After marking, a rebuild is requested for dotation and for etPartDot and etEcartDot, but not
    // for acquisition.
    for (TEcrType et : {etDotation, etPartDot, etEcartDot})
        EXPECT_TRUE(dm->EcrBuildNeeded(et)) << et;
    EXPECT_FALSE(dm->EcrBuildNeeded(etAchat));

    // Nothing to mark: no rebuild is asked for.
    auto other = load(11);
    other->MarkEcrsToTransfer(etReval, D(2023, 1, 1));
    EXPECT_FALSE(other->EcrBuildNeeded(etReval));
}

// Checks the computed columns of cldsEcr. AnClos is true only for the 2022 entry. InfoAnalytique
// reads "Historique" for it, the analytic tab for the 2023 entry dated after DateAppAnalyt (1 June
// 2023), and the dated text, ending in a space, for the entry with an AnaDateEffet. Every entry is
// on journal 2, hence OD.
TEST_F(StatesTest, EntriesShowTheirYearTransferAndAnalyticDate)
{
    addAsset({.id = 11, .code = U("A"), .acquisition = D(2021, 1, 1), .service = D(2021, 1, 1)});
    Query::run(db(), QStringLiteral("UPDATE IM_Biens SET DateAppAnalyt = ? WHERE Id_Bien = 11"), {day(D(2023, 6, 1))});
    addEcr(1, 11, 402, D(2022, 12, 31), 2022, 1);
    addEcr(2, 11, 402, D(2023, 12, 31), 2023, 2);
    addEcr(3, 11, 406, D(2024, 6, 30), dayNumber(D(2024, 6, 30)), 3);
    // Only entry 2 gets Id_EcrWS −3, and only it shows "Non comptabilisable".
    Query::run(db(), QStringLiteral("UPDATE IM_Ecritures SET Id_EcrWS = -3 WHERE Id_Ecriture = 2"));
    Query::run(db(), QStringLiteral("UPDATE IM_Ecritures SET AnaDateEffet = ? WHERE Id_Ecriture = 3"),
               {day(D(2024, 12, 31))});
    auto dm = load(11);
    const struct
    {
        int id;
        bool anClos;
        QString info, transfer;
    } cases[] = {
        {1, true, U("Historique"), QString()},
        {2, false, U("Onglet 'Analytique'"), U("Non comptabilisable")},
        {3, false, U("Dotation du 31/12/2024 "), QString()},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(dm->cldsEcr.locate(U("Id_Ecriture"), c.id));
        SCOPED_TRACE(c.id);
        EXPECT_EQ(dm->cldsEcr.fieldByName(U("AnClos")).asBoolean(), c.anClos);
        EXPECT_EQ(dm->cldsEcr.fieldByName(U("InfoAnalytique")).asString(), c.info);
        EXPECT_EQ(dm->cldsEcr.fieldByName(U("LibTransfert")).asString(), c.transfer);
        EXPECT_EQ(dm->cldsEcr.fieldByName(U("CodeJournal")).asString(), U("OD"));
    }
}

// ---------------------------------------------------------------- intermediate dates

TEST_F(StatesTest, AnIntermediateDateIsCheckedAgainstTheAssetAndItsPlan)
{
    // Asset 11 is acquired on 1 March 2023, put in service on 1 February, and has annuities for
    // 2023 and 2024; asset 12 has none. CheckDateDotInt gives 5 on the acquisition day, 0 from the
    // next day through 31 December 2024, 6 after that, and 7 without a plan.
    addAsset({.id = 11, .code = U("A"), .acquisition = D(2023, 3, 1), .service = D(2023, 2, 1)});
    addAnnuity(101, 11, 2023, "100");
    addAnnuity(102, 11, 2024, "100");
    addAsset({.id = 12, .code = U("B"), .acquisition = D(2023, 3, 1), .service = D(2023, 3, 1)});
    const struct
    {
        int asset;
        DateTime date;
        int status;
    } cases[] = {
        {11, D(2023, 3, 1), 5},   // the acquisition day itself
        {11, D(2023, 3, 2), 0},   // the day after
        {11, D(2024, 12, 31), 0}, // the plan's last day
        {11, D(2025, 1, 1), 6},   // after the plan
        {12, D(2023, 6, 30), 7},  // no plan
    };
    for (const auto &c : cases) {
        auto dm = load(c.asset);
        SCOPED_TRACE(DateToStr(c.date).toStdString());
        EXPECT_EQ(dm->CheckDateDotInt(c.date), c.status);
        // A refused date builds nothing and says why.
        if (c.status != 0) {
            // BuildEcrDotInt with a date returns the same refusal status as the check.
            EXPECT_EQ(dm->BuildEcrDotInt(c.date, false), c.status);
        }
    }
    // A fresh module, whose list of intermediate dates has never been filled.
    auto dm = load(11);
    // The run over the list needs a date set first.
    EXPECT_TRUE(throwsWithMessage<EVazor_DM>([&] { dm->BuildEcrDotInt(false); },
                                             U("Liste des dates de dotations intermédiaires non initialisées!")));
    // 1 February 2023 is accepted as a list date (status 0) but lies before the acquisition, so
    // the build over the list returns 5, the same status as on the acquisition day.
    EXPECT_EQ(dm->SetDateDotInterm(D(2023, 2, 1)), 0);
    EXPECT_EQ(dm->BuildEcrDotInt(false), 5);
    // CheckEcrDotInt raises for status 6 with the message about a date past the end of
    // depreciation, and raises nothing for 0.
    EXPECT_TRUE(throwsWithMessage<EVazor_DM>(
        [&] { dm->CheckEcrDotInt(6); }, U("Date d'effet demandée postérieure à l'exercice de fin d'amortissement")));
    EXPECT_NO_THROW(dm->CheckEcrDotInt(0));
}

// Each SetDateDotInterm call replaces the list with its date and returns a status, so two
// successful calls leave one item, the later date.
TEST_F(StatesTest, SetDateDotIntermMakesTheDateTheOnlyOne)
{
    addAsset({.id = 11, .code = U("A"), .acquisition = D(2021, 3, 1), .service = D(2021, 3, 1)});
    auto dm = load(11);
    EXPECT_EQ(dm->SetDateDotInterm(D(2023, 6, 30)), 0);
    EXPECT_EQ(dm->SetDateDotInterm(D(2024, 6, 30)), 0);
    // A reference to the module's own list, so later SetDateDotInterm calls show through it.
    TDatesDotInterm &dates = dm->DatesDotInterm();
    ASSERT_EQ(dates.Count(), 1);
    EXPECT_EQ(dm->CurrentDateDotInterm(), D(2024, 6, 30));
    EXPECT_EQ(dm->OpenDatesDotInterm(), QList<DateTime>{D(2024, 6, 30)});

    // The same date twice is one item; the walk steps just past the end.
    EXPECT_EQ(dates.AddDateDotInterm(D(2024, 6, 30)), dates.GetItem(0));
    // 30 September 2023 differs from the date already held, so it makes a second item.
    dates.AddDateDotInterm(D(2023, 9, 30));
    EXPECT_EQ(dates.Count(), 2);
    // Three Next calls from item 0 would reach index 3 but stop at 2, the count.
    dates.First();
    dates.Next();
    dates.Next();
    dates.Next();
    EXPECT_EQ(dates.CurIndex(), 2);
    EXPECT_EQ(dates.CurDateDotInterm(), nullptr);

    // A closed year wins over a missing journal.
    Query::run(db(), QStringLiteral("UPDATE IM_ParamsJournaux SET Id_JournDotInterm = NULL"));
    // 30 June 2022 is in a closed year: status 3. The refused date leaves no open date.
    EXPECT_EQ(dm->SetDateDotInterm(D(2022, 6, 30)), 3);
    EXPECT_TRUE(dm->OpenDatesDotInterm().isEmpty());
    // A missing journal is no closed period: the build says the journal is missing.
    EXPECT_EQ(dm->SetDateDotInterm(D(2023, 6, 30)), 1);
    // Status 1 still keeps the date open, unlike status 3.
    EXPECT_EQ(dm->OpenDatesDotInterm(), QList<DateTime>{D(2023, 6, 30)});

    // The list is the asset's it was filled for.
    addAsset({.id = 12, .code = U("B")});
    // Restores the journal so the next date is accepted with 0.
    Query::run(db(), QStringLiteral("UPDATE IM_ParamsJournaux SET Id_JournDotInterm = 2"));
    EXPECT_EQ(dm->SetDateDotInterm(D(2023, 6, 30)), 0);
    // The same module loads asset 12. The list filled for asset 11 then yields no open date.
    ASSERT_TRUE(dm->LoadCldsMain(12, 0));
    EXPECT_TRUE(dm->OpenDatesDotInterm().isEmpty());
}

// After SetCurrentDateDotInterm(30 June) and UpdateDotIntAnaDates, the reversal of the 31 March
// entry gets 30 June as its analytic date. The reversal of the 30 June entry gets 31 December
// 2024, the date of the year's type 402 entry. Both reversals are marked to transfer. The entries
// themselves and the 402 entry keep a null date and stay unmarked.
TEST_F(StatesTest, AnalyticDatesLinkAnIntermediateEntryToItsNeighbours)
{
    addAsset({.id = 11, .code = U("A"), .acquisition = D(2021, 1, 1), .service = D(2021, 1, 1)});
    const DateTime first = D(2024, 3, 31), second = D(2024, 6, 30);
    addEcr(1, 11, 406, first, dayNumber(first), 1, 0);
    addEcr(2, 11, 406, D(2024, 4, 1), dayNumber(first), 2, 1);
    addEcr(3, 11, 406, second, dayNumber(second), 3, 0);
    addEcr(4, 11, 406, D(2024, 7, 1), dayNumber(second), 4, 1);
    // This 402 entry of 31 December 2024 provides the end date for the later reversal.
    addEcr(5, 11, 402, D(2024, 12, 31), 900, 5, 0);
    auto dm = load(11);
    dm->SetCurrentDateDotInterm(second);
    dm->UpdateDotIntAnaDates();

    const struct
    {
        int id;
        QVariant anaDate;
        int toTransfer;
    } cases[] = {
        {1, QVariant(), 0}, {2, day(second), 1},          // the previous reversal runs to this date
        {3, QVariant(), 0}, {4, day(D(2024, 12, 31)), 1}, // this reversal runs to the year's depreciation
        {5, QVariant(), 0},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(dm->cldsEcr.locate(U("Id_Ecriture"), c.id));
        SCOPED_TRACE(c.id);
        const Field &ana = dm->cldsEcr.fieldByName(U("AnaDateEffet"));
        EXPECT_EQ(ana.isNull(), c.anaDate.isNull());
        if (!c.anaDate.isNull()) {
            EXPECT_EQ(ana.asDateTime(), c.anaDate.value<DateTime>());
        }
        EXPECT_EQ(dm->cldsEcr.fieldByName(U("ATransferer")).asInteger(), c.toTransfer);
    }
    ASSERT_TRUE(dm->cldsEcr.locate(U("Id_Ecriture"), 3));
    // EcrIsDotInt is true on the category 0 entry and false on its reversal.
    EXPECT_TRUE(dm->EcrIsDotInt());
    ASSERT_TRUE(dm->cldsEcr.locate(U("Id_Ecriture"), 4));
    EXPECT_FALSE(dm->EcrIsDotInt());
}

TEST_F(StatesTest, AnIntermediateEntryLinksItsReversalAndThePreviousOneToTheNextDepreciation)
{
    // The planned asset lets BuildEcrDotInt(30 June 2024) succeed. It books new type 406 rows with
    // reference dayNumber(30 June) next to the existing 31 March pair.
    addPlannedAsset(11, 2023);
    const DateTime previous = D(2024, 3, 31), date = D(2024, 6, 30);
    addEcr(1, 11, 406, previous, dayNumber(previous), 1, 0);
    addEcr(2, 11, 406, D(2024, 4, 1), dayNumber(previous), 2, 1);
    addEcr(3, 11, 402, D(2024, 12, 31), 1101, 3, 0);
    auto dm = load(11);
    ASSERT_EQ(dm->BuildEcrDotInt(date, false), 0);

    const std::vector<Booked> entries = booked(*dm, dayNumber(date));
    // Guards against the loop passing with no rows.
    ASSERT_FALSE(entries.empty());
    for (const Booked &b : entries) {
        SCOPED_TRACE(b.category);
        if (b.category == 0) {
            EXPECT_TRUE(b.anaDate.isNull()) << "the entry itself is distributed at its own date";
        } else {
            // Any category other than 0 or 1 fails the test here.
            ASSERT_EQ(b.category, 1);
            EXPECT_EQ(b.anaDate.value<DateTime>(), D(2024, 12, 31)) << "the reversal runs to the year's depreciation";
        }
    }
    ASSERT_TRUE(dm->cldsEcr.locate(U("Id_Ecriture"), 2));
    EXPECT_EQ(dm->cldsEcr.fieldByName(U("AnaDateEffet")).asDateTime(), date)
        << "the previous intermediate entry's reversal runs to the new one";
    EXPECT_EQ(dm->cldsEcr.fieldByName(U("ATransferer")).asInteger(), 1);
}

// ---------------------------------------------------------------- integrated folder

/// An integrated folder: the accounting's 2023 is closed and 2024 open, its
/// OD journal (12) has January 2024 closed and February open; every entry
/// type goes to OD.
class IntegratedStatesTest : public StatesTest
{
protected:
    // Switches the base module into the integrated path for every test of this fixture.
    bool integratedFolder() const override { return true; }
    void SetUp() override
    {
        StatesTest::SetUp();
        // Every entry type goes to journal 12, the accounting's journal.
        Query::run(db(), QStringLiteral("UPDATE IM_ParamsJournaux SET Id_JournAcquisition = 12, Id_JournDotation = "
                                        "12, Id_JournCession = 12, Id_JournReval = 12, Id_JournProvision = 12, "
                                        "Id_JournDotInterm = 12"));
        // Asset 20, acquired 10 February 2024, has acquisition and disposal generation on and
        // CompteAchat 404.
        addAsset({.id = 20, .code = U("B20"), .acquisition = D(2024, 2, 10), .service = D(2024, 2, 10)});
        Query::run(db(), QStringLiteral("UPDATE IM_Biens SET GénérerAchat = 1, GénérerCession = 1, "
                                        "CompteAchat = '404' WHERE Id_Bien = 20"));
    }
    // Inserts an entry of the given type on journal 12 for asset 20, marked to transfer, not
    // cancelled, category 0. LocSeq takes the id.
    void addPostable(int id, int type, DateTime date, const char *account, const QVariant &ref = {})
    {
        Query::run(db(),
                   QStringLiteral("INSERT INTO IM_Ecritures (Id_Ecriture, Id_Type, Id_Journal, Id_Bien, DateEffet, "
                                  "Compte, Débit, ATransferer, Annulée, Id_RefExt, LocSeq, CategEcr) "
                                  "VALUES (?, ?, 12, 20, ?, ?, 100, 1, 0, ?, ?, 0)"),
                   {id, type, day(date), U(account), ref, id});
    }
};

// After a transfer the acquisition reads state 2 with an empty message and writable fields. Once
// the accounting row is flagged validated, state 8 locks ValeurHT and GénérerAchat.
TEST_F(IntegratedStatesTest, AnEntryValidatedInTheAccountingLocksItsFields)
{
    addPostable(1, 401, D(2024, 2, 10), "2154");
    {
        // Each module lives only in its block. The next check loads a new one, so the state is
        // read again from the tables.
        auto dm = load(20);
        ASSERT_EQ(dm->EcrState(etAchat), 1);
        dm->KVUpdateEcr(etAchat, D(2024, 12, 31));
    }
    // Exactly one accounting row with ECRIDAPPLIC 1 must exist after the transfer.
    ASSERT_EQ(Query::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM ECRITURES WHERE ECRIDAPPLIC = 1")).toInt(), 1);
    {
        auto dm = load(20);
        EXPECT_EQ(dm->EcrState(etAchat), 2);
        EXPECT_EQ(dm->EcrStateStr(etAchat), QString()) << "the accounting says what became of it";
        EXPECT_FALSE(readOnly(*dm, "ValeurHT"));
    }
    Query::run(db(), QStringLiteral("UPDATE ECRITURES SET ECRISVALIDEE = 1 WHERE ECRIDAPPLIC = 1"));
    auto dm = load(20);
    EXPECT_EQ(dm->EcrState(etAchat), 8);
    EXPECT_EQ(dm->EcrStateStr(etAchat), U("L'écriture d'acquisition est validée!"));
    EXPECT_EQ(dm->EcrStatesStr(etAchat), U("L'écriture d'acquisition est validée!"));
    EXPECT_TRUE(readOnly(*dm, "ValeurHT"));
    EXPECT_TRUE(readOnly(*dm, "GénérerAchat"));
    // The disposal of the same asset has no validated entry.
    EXPECT_NE(dm->EcrState(etCession), 8);
}

// KVUpdateEcr with a null date calls no procedure and returns 0. With 31 December 2024 it calls
// IMkv_spUpdateEcritures once and raises the "account does not exist" error for the entry on
// account 999, leaving no accounting row. KVDeleteEcr and PurgeAnaRepart each call their own
// procedure once.
TEST_F(IntegratedStatesTest, PostingCallsTheAccountingOnlyWithABoundAndRaisesItsFailure)
{
    addPostable(1, 403, D(2024, 2, 10), "999");
    ProcedureSpy spy(global().SQLConnection());
    auto dm = load(20);
    EXPECT_EQ(dm->KVUpdateEcr(20, etCession, DateTime()), 0);
    EXPECT_EQ(spy.total(), 0);
    EXPECT_TRUE(throwsWithMessage<EVazor_DM>(
        [&] { dm->KVUpdateEcr(etCession, D(2024, 12, 31)); },
        U("Transfert vers la comptabilité : Ecriture de cession. Le compte n'existe pas!")));
    EXPECT_EQ(spy.calls[U("IMkv_spUpdateEcritures")], 1);
    EXPECT_EQ(Query::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM ECRITURES WHERE ECRIDAPPLIC = 1")).toInt(), 0);

    EXPECT_EQ(dm->KVDeleteEcr(20), 0);
    EXPECT_EQ(spy.calls[U("IMkv_spDeleteEcritures")], 1);
    dm->PurgeAnaRepart();
    EXPECT_EQ(spy.calls[U("IM_spPurgeAnaRepart")], 1);
}

// Asset 20's analytic distribution applies from 1 March 2024. The purge removes only this asset's
// history rows dated after that day. Rows on or before it, the current row (Historique 0) and the
// row of asset 21, which has no such date, stay.
TEST_F(IntegratedStatesTest, ThePurgeDropsTheHistoryTheCurrentDistributionCovers)
{
    Query::run(db(), QStringLiteral("UPDATE IM_Biens SET DateAppAnalyt = ? WHERE Id_Bien = 20"), {day(D(2024, 3, 1))});
    addAsset({.id = 21, .code = U("B21")});
    // One prepared insert is rebound for each row; section and percentage are fixed at 1.
    Query insert(db(), QStringLiteral("INSERT INTO IM_AnaParamRepart (Id_AnaParamRepart, Id_Bien, Historique, "
                                      "DateEffet, Id_Section, AnEPourcent) VALUES (?, ?, ?, ?, 1, 1)"));
    const struct
    {
        int id, bien, history;
        DateTime date;
        bool kept;
    } rows[] = {
        {1, 20, 1, D(2024, 1, 1), true},  // history before the current distribution
        {2, 20, 1, D(2024, 3, 1), true},  // its last day
        {3, 20, 1, D(2024, 6, 1), false}, // covered by the current distribution
        {4, 20, 0, D(2024, 6, 1), true},  // the current distribution itself
        {5, 21, 1, D(2024, 6, 1), true},  // another asset, without date
    };
    for (const auto &r : rows) {
        insert.bindAll({r.id, r.bien, r.history, day(r.date)});
        insert.exec();
    }
    auto dm = load(20);
    dm->PurgeAnaRepart();
    for (const auto &r : rows)
        EXPECT_EQ(Query::scalar(db(),
                                QStringLiteral("SELECT COUNT(*) FROM IM_AnaParamRepart WHERE Id_AnaParamRepart "
                                               "= ?"),
                                {r.id})
                      .toInt(),
                  r.kept ? 1 : 0)
            << r.id;
}

// Each call replaces the single date, and the status comes from the accounting's years and journal
// 12's periods. Pointing Id_JournDotInterm at 99, a journal this fixture does not set up, turns
// the open February date into status 1.
TEST_F(IntegratedStatesTest, IntermediateDatesTakeTheAccountingsPeriods)
{
    auto dm = load(20);
    const struct
    {
        DateTime date;
        int status;
    } cases[] = {
        {D(2023, 6, 30), 3}, // the accounting's year is closed
        {D(2024, 1, 15), 4}, // the journal's period is closed
        {D(2024, 2, 15), 0}, // open
        {D(2024, 3, 15), 2}, // no period open yet
    };
    for (const auto &c : cases)
        EXPECT_EQ(dm->SetDateDotInterm(c.date), c.status) << DateToStr(c.date).toStdString();
    Query::run(db(), QStringLiteral("UPDATE IM_ParamsJournaux SET Id_JournDotInterm = 99"));
    EXPECT_EQ(dm->SetDateDotInterm(D(2024, 2, 15)), 1);
}

TEST_F(IntegratedStatesTest, AnEntryOfAClosedPeriodIsRegularisedAtTheFirstOpenOne)
{
    const DateTime january = D(2024, 1, 15), february = D(2024, 2, 15);
    addPostable(1, 406, january, "28154", dayNumber(january));
    addPostable(2, 406, february, "28154", dayNumber(february));
    // addPostable always marks the entry to transfer with no DateTransfert, so entry 1 is turned
    // into a transferred entry afterwards.
    Query::run(db(), QStringLiteral("UPDATE IM_Ecritures SET DateTransfert = ?, ATransferer = 0 WHERE Id_Ecriture = 1"),
               {day(D(2024, 1, 20))});
    auto dm = load(20);
    dm->LoadDatesDotInterm();
    TDatesDotInterm &dates = dm->DatesDotInterm();
    // Three items: the two entry dates plus a regularisation item. The regularisation item is
    // dated 1 February 2024 and points at entry 1's LocSeq and date. OpenDatesDotInterm lists only
    // the two open ones, 15 February first.
    ASSERT_EQ(dates.Count(), 3);
    const TDateDotInterm *regul = dates.GetItem(2);
    EXPECT_EQ(regul->DateEffet(), D(2024, 2, 1));
    EXPECT_TRUE(regul->Regul());
    EXPECT_EQ(regul->SeqAnaErcToRegul(), 1);
    EXPECT_EQ(regul->DateEcrToRegul(), january);
    EXPECT_FALSE(dates.GetItem(1)->Regul());
    EXPECT_EQ(dm->OpenDatesDotInterm(), (QList<DateTime>{february, D(2024, 2, 1)}));
}

// Asset 21, which has a plan, gets a transferred January intermediate entry and its February
// reversal, both with reference dayNumber(january). After loading, 1 February is the only open
// date. Building etPartDot books category 2 rows dated 1 February, labelled with the
// regularisation prefix and distributed at 15 January.
TEST_F(IntegratedStatesTest, ARegularisationDateBooksRegularisationLinesTiedToTheRegularisedEntry)
{
    addPlannedAsset(21, 2023);
    const DateTime january = D(2024, 1, 15), february = D(2024, 2, 1);
    const QVariant transferred = day(D(2024, 1, 20));
    // The intermediate entry of January, transferred, lies in a closed period; its reversal in February.
    Query insert(db(), QStringLiteral("INSERT INTO IM_Ecritures (Id_Ecriture, Id_Type, Id_Journal, Id_Bien, "
                                      "DateEffet, Compte, Débit, ATransferer, DateTransfert, Annulée, Id_RefExt, "
                                      "LocSeq, CategEcr) VALUES (?, 406, 12, 21, ?, '28154', 100, 0, ?, 0, ?, ?, ?)"));
    const struct
    {
        int id;
        DateTime date;
        int category;
    } rows[] = {{1, january, 0}, {2, february, 1}};
    for (const auto &r : rows) {
        // Both rows carry the January reference; LocSeq takes the id.
        insert.bindAll({r.id, day(r.date), transferred, dayNumber(january), r.id, r.category});
        insert.exec();
    }
    auto dm = load(21);
    dm->LoadDatesDotInterm();
    ASSERT_EQ(dm->OpenDatesDotInterm(), QList<DateTime>{february});
    // BuildEcrs takes a list of entry types; only etPartDot is built here.
    dm->BuildEcrs({etPartDot}, false);

    const std::vector<Booked> entries = booked(*dm, dayNumber(february));
    ASSERT_FALSE(entries.empty());
    for (const Booked &b : entries) {
        EXPECT_EQ(b.category, 2) << "a regularisation, neither an entry nor a reversal";
        EXPECT_EQ(b.date, february);
        EXPECT_TRUE(b.label.startsWith(U("REGULARISATION : DOT. INTERM. "))) << b.label.toStdString();
        EXPECT_EQ(b.anaDate.value<DateTime>(), january) << "distributed at the regularised entry's date";
    }
    // The reversal's analytic date becomes 15 January, while entry 1 keeps its transfer date of 20
    // January.
    ASSERT_TRUE(dm->cldsEcr.locate(U("Id_Ecriture"), 2));
    EXPECT_EQ(dm->cldsEcr.fieldByName(U("AnaDateEffet")).asDateTime(), january)
        << "the regularised entry's reversal takes its date";
    ASSERT_TRUE(dm->cldsEcr.locate(U("Id_Ecriture"), 1));
    EXPECT_EQ(dm->cldsEcr.fieldByName(U("DateTransfert")).asDateTime(), D(2024, 1, 20)) << "the closed entry stays";
}

} // namespace
} // namespace rz::test
