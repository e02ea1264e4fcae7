// The closing of a financial year: the years offered, the verdicts of the
// verification, the close all or nothing, and a register taken over.
#include "BatchTestSupport.h"

#include "assets/batch/ClosExercDM.h"
#include "platform/db/DbError.h"
#include "platform/db/Procedures.h"
#include "shell/FolderProcedures.h"
#include "shell/YearsGuard.h"
#include "tests/support/db/OtherUser.h"

#include <atomic>
#include <chrono>
#include <map>

namespace rz::test {
namespace {

class ClosExercTest : public AssetModuleTest
{
protected:
    void SetUp() override
    {
        AssetModuleTest::SetUp();
        Query::run(db(), U("DELETE FROM IM_Exercices"));
    }

    QStringList offered()
    {
        TClosExerc_DM dm(global());
        QStringList texts;
        for (const TClosExerc_DM::Choice &choice : dm.FillExercices())
            texts << choice.text;
        return texts;
    }

    /// A pending entry of \a bien of \a type dated \a date.
    void addPending(int id, int bien, int type, DateTime date, bool toTransfer)
    {
        Query::run(db(),
                   U("INSERT INTO IM_Ecritures (Id_Ecriture, Id_Type, Id_Bien, DateEffet, Compte, Débit, Annulée, "
                     "ATransferer) VALUES (?, ?, ?, ?, '2183', 100, 0, ?)"),
                   {id, type, bien, QVariant::fromValue(date), toTransfer ? 1 : 0});
    }
};

// Independent folder: every open year while none is closed, then only the
// one after the first closed year; nothing once every year is closed.
TEST_F(ClosExercTest, TheYearsOfferedInAnIndependentFolder)
{
    addYears(2022, 3);
    EXPECT_EQ(offered(),
              (QStringList{U("01/01/2022 - 31/12/2022"), U("01/01/2023 - 31/12/2023"), U("01/01/2024 - 31/12/2024")}));
    closeYear(2022);
    EXPECT_EQ(offered(), (QStringList{U("01/01/2023 - 31/12/2023")}));
    closeYear(2023);
    closeYear(2024);
    EXPECT_TRUE(offered().isEmpty());
}

// The verdicts over one asset's entries of 2023: a posted entry it
// generates, or one exported that it does not generate, is no obstacle (0);
// a pending entry of a type the asset does not generate warns (2), one it
// generates still to transfer forbids (1), wins, and the refusal names the
// asset and what to do; the user's word on a year closed elsewhere skips the
// verification (0); an unknown year fails and forbids.
TEST_F(ClosExercTest, TheVerdictsOfTheVerification)
{
    addYears(2023, 2);
    addAsset({.id = 1, .code = U("V01"), .acquisition = D(2023, 1, 1), .service = D(2023, 1, 1)});
    Query::run(db(), U("UPDATE IM_Biens SET GénérerAchat = 0, GénérerDotation = 1 WHERE Id_Bien = 1"));
    const int year2023 = 100;
    struct Case
    {
        const char *name;
        std::function<void()> lay;
        bool lastClosed;
        int verdict;
        QStringList expected; ///< lines that must be in the log
    };
    const Case cases[] = {
        {"a depreciation it generates, posted",
         [this] { addPending(3, 1, 402, D(2023, 6, 30), false); },
         false,
         0,
         {U("CLOTURE POSSIBLE")}},
        {"an acquisition it does not generate, exported",
         [this] { addPending(4, 1, 401, D(2023, 2, 1), false); },
         false,
         0,
         {U("CLOTURE POSSIBLE")}},
        {"an acquisition the asset does not generate",
         [this] { addPending(1, 1, 401, D(2023, 3, 1), true); },
         false,
         2,
         {U("DES COMPTABILISATIONS NON DEMANDEES ONT ETE DETECTEES"), U("1 écritures d'acquisition"),
          U("CLOTURE POSSIBLE, CEPENDANT DES COMPTABILISATIONS NON DEMANDEES ONT ETE DETECTEES")}},
        {"and a depreciation it generates still to transfer",
         [this] { addPending(2, 1, 402, D(2023, 12, 31), true); },
         false,
         1,
         {U("1 écritures d'acquisition"), U("DES COMPTABILISATIONS OBLIGATOIRES AVANT CLOTURE ONT ETE DETECTEES"),
          U("1 écritures de dotation"), U("IMMOBILISATIONS CONCERNEES"), BatchRun::recordLine(U("V01"), U("Bien V01")),
          U("VEUILLEZ EXPORTER CES ECRITURES AVANT DE CLOTURER L'EXERCICE"), U("CLOTURE IMPOSSIBLE")}},
        {"the last year closed elsewhere",
         [] {},
         true,
         0,
         {U("L'EXERCICE EST DEJA CLOS DANS LA COMPTABILITE EXTERNE"), U("CLOTURE POSSIBLE")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.lay();
        HeadlessRun headless;
        TClosExerc_DM dm(global());
        EXPECT_EQ(dm.CheckEcrStatus(headless.run, year2023, c.lastClosed), c.verdict);
        for (const QString &line : c.expected)
            EXPECT_TRUE(headless.has(line) || headless.has(line + u' '))
                << line.toStdString() << "\n"
                << headless.log.lines().join(u'\n').toStdString();
    }
    HeadlessRun headless;
    TClosExerc_DM dm(global());
    EXPECT_THROW(dm.CheckEcrStatus(headless.run, 999, false), EClosExerc_DM);
}

// Closing 2023 closes every year ending by then and clears the transfer
// request of every entry dated by then; a failure undoes it all.
TEST_F(ClosExercTest, TheCloseIsAllOrNothing)
{
    addYears(2022, 3);
    addAsset({.id = 1, .code = U("V01"), .acquisition = D(2022, 1, 1), .service = D(2022, 1, 1)});
    addPending(1, 1, 402, D(2022, 12, 31), true);
    addPending(2, 1, 402, D(2023, 12, 31), true);
    addPending(3, 1, 402, D(2024, 12, 31), true);
    auto state = [this] {
        return std::pair{Query::scalar(db(), U("SELECT COUNT(*) FROM IM_Exercices WHERE Clos = 1")).toInt(),
                         Query::scalar(db(), U("SELECT COUNT(*) FROM IM_Ecritures WHERE ATransferer = 1")).toInt()};
    };

    {
        // A procedure that fails: nothing stays.
        Connection &connection = global().SQLConnection();
        const std::shared_ptr<const ProcedureRegistry> standard = connection.sharedProcedures();
        auto failing = std::make_shared<ProcedureRegistry>(*standard);
        failing->addProcedure(ProcedureDef{U("IM_spUpdateClosedDot"),
                                           {procParam("RETURN_VALUE", ParamDirection::Return, ColumnType::Integer)},
                                           [](Connection &, ProcParams &) { throw DbError(U("refusée")); }});
        connection.setProcedures(failing);
        HeadlessRun headless;
        TClosExerc_DM dm(global());
        EXPECT_ANY_THROW(dm.CloseExercice(headless.run, 101, false));
        EXPECT_TRUE(headless.has(U("LA CLOTURE A ECHOUE")));
        connection.setProcedures(standard);
        EXPECT_EQ(state(), (std::pair{0, 3}));
    }
    HeadlessRun headless;
    TClosExerc_DM dm(global());
    EXPECT_TRUE(dm.CloseExercice(headless.run, 101, false));
    EXPECT_TRUE(headless.has(U("LA CLOTURE A ETE EFFECTUEE")));
    EXPECT_EQ(state(), (std::pair{2, 1}));
}

// The closing hands the year's entries over for good: one whose voucher
// number is still provisional refuses it, naming its asset, nothing closed
// nor unmarked; a provisional number after the year does not count.
TEST_F(ClosExercTest, AProvisionalVoucherNumberRefusesTheClosing)
{
    addYears(2022, 3);
    addAsset({.id = 1, .code = U("V01"), .acquisition = D(2022, 1, 1), .service = D(2022, 1, 1)});
    addAsset({.id = 2, .code = U("V02"), .acquisition = D(2022, 1, 1), .service = D(2022, 1, 1)});
    addPending(1, 1, 402, D(2022, 12, 31), true);
    addPending(2, 2, 402, D(2023, 12, 31), true);
    addPending(3, 2, 402, D(2024, 12, 31), true);
    Query::run(db(), U("UPDATE IM_Ecritures SET LocSeq = Id_Ecriture"));
    const auto state = [this] {
        return std::pair{Query::scalar(db(), U("SELECT COUNT(*) FROM IM_Exercices WHERE Clos = 1")).toInt(),
                         Query::scalar(db(), U("SELECT COUNT(*) FROM IM_Ecritures WHERE ATransferer = 1")).toInt()};
    };
    const struct
    {
        const char *provisional; // the entries given a provisional number
        int year;                // the year closed
        const char *message;     // none: the year is closed
    } cases[] = {
        {"1, 2", 101, "Les écritures des immobilisations V01, V02 n'ont qu'un numéro de pièce provisoire!"},
        {"1", 100, "Les écritures de l'immobilisation V01 n'ont qu'un numéro de pièce provisoire!"},
        {"3", 100, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.provisional);
        Query::run(
            db(),
            U("UPDATE IM_Ecritures SET LocSeq = 1 - Id_Ecriture WHERE Id_Ecriture IN (%1)").arg(U(c.provisional)));
        HeadlessRun headless;
        TClosExerc_DM dm(global());
        if (!c.message) {
            EXPECT_TRUE(dm.CloseExercice(headless.run, c.year, false));
            EXPECT_EQ(state(), (std::pair{1, 2}));
            continue;
        }
        EXPECT_TRUE(
            throwsWithMessage<EClosExerc_DM>([&] { dm.CloseExercice(headless.run, c.year, false); }, U(c.message)));
        EXPECT_TRUE(headless.has(U("LA CLOTURE A ECHOUE")));
        EXPECT_EQ(state(), (std::pair{0, 3}));
        Query::run(db(), U("UPDATE IM_Ecritures SET LocSeq = Id_Ecriture"));
    }
}

// A save of an asset holds the years before it writes the asset's entries;
// the closing holds the years it closes before it writes any entry. The
// closing that starts while a save is under way waits for it, without
// holding an entry the save goes on to write: both end, one after the other.
TEST_F(ClosExercTest, AClosingWaitsForASaveUnderWayBeforeItWritesAnything)
{
    addYears(2022, 3);
    addAsset({.id = 1, .code = U("V01"), .acquisition = D(2022, 1, 1), .service = D(2022, 1, 1)});
    addPending(1, 1, 402, D(2022, 12, 31), true);
    const WatchedSession mine(global().SQLConnection());
    std::atomic<bool> saving{false};
    std::atomic<bool> waited{false};
    OtherUser save(database(), [&](Connection &connection) {
        auto observer = database().connect();
        connection.beginTrans();
        YearsGuard(connection).heldYears();
        saving = true;
        waited = mine.waitUntilBlocked(*observer, std::chrono::seconds(10));
        Query::run(connection, U("UPDATE IM_Ecritures SET Libellé = 'Enregistrée' WHERE Id_Ecriture = 1"));
        connection.endTrans();
    });
    ASSERT_TRUE(waitFor(saving));

    HeadlessRun headless;
    TClosExerc_DM dm(global());
    bool closed = false;
    try {
        closed = dm.CloseExercice(headless.run, 100, false);
    } catch (const std::exception &e) {
        ADD_FAILURE() << e.what();
    }
    const QString failure = save.join();
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_TRUE(waited);
    EXPECT_TRUE(closed);
    // The closing came after the save, and cleared its entry's transfer.
    EXPECT_EQ(Query::scalar(db(), U("SELECT Libellé FROM IM_Ecritures WHERE Id_Ecriture = 1")).toString(),
              U("Enregistrée"));
    EXPECT_EQ(Query::scalar(db(), U("SELECT ATransferer FROM IM_Ecritures WHERE Id_Ecriture = 1")).toInt(), 0);
}

// A register taken over: 2021 to 2025 open, a 10,000 asset bought on 1
// January 2021, linear over five years without retrospective computation,
// brought in with 5,500 depreciated on both plans. Closing 2023 as the last
// year closed elsewhere keeps 5,500 stored; 2024 carries its annuity and
// the correction of 500 (6,000 computed less 5,500 stored), no correction
// is left in 2021 to 2023; closing 2024 then stores 8,000 on both plans
// and a rebuild makes no new correction.
TEST_F(ClosExercTest, ARegisterTakenOver)
{
    addYears(2021, 5);
    addAsset(
        {.id = 1, .code = U("R01"), .acquisition = D(2021, 1, 1), .service = D(2021, 1, 1), .valeurHT = C("10000")});
    setPlans(1, "10000", 1, 60, 1, 60);
    Query::run(db(), U("UPDATE IM_Biens SET ExClosStockDotCpt = 5500, ExClosStockDotFisc = 5500 WHERE Id_Bien = 1"));
    auto rebuild = [this] {
        auto dm = std::make_unique<TVazor_DM>(global());
        dm->OpenDataSets(true);
        ASSERT_TRUE(dm->LoadCldsMain(1, 0));
        dm->ReinitPlan(TDotTypes{dtComptable, dtFiscale}, false, false);
        TZEPHDBXErrors errors;
        ASSERT_TRUE(dm->ApplyPost(&errors, false)) << longTexts(errors).join(u'\n').toStdString();
    };
    rebuild();
    EXPECT_EQ(annuities(1), (std::map<int, Currency>{{2021, C("2000")},
                                                     {2022, C("2000")},
                                                     {2023, C("2000")},
                                                     {2024, C("2000")},
                                                     {2025, C("2000")}}));
    // The lines of the asset's corrections by year: "D" or "C" and the amount, in amount order.
    auto corrections = [this](bool toTransferOnly) {
        std::map<int, QStringList> byYear;
        Query q(db(), U("SELECT DateEffet, Débit, Crédit FROM IM_Ecritures WHERE Id_Bien = 1 AND Id_Type = 402 AND "
                        "COALESCE(Id_RefExt, 0) = 0 AND Annulée = 0%1 ORDER BY COALESCE(Débit, Crédit)")
                          .arg(toTransferOnly ? U(" AND ATransferer = 1") : QString()));
        q.exec();
        while (q.next())
            byYear[q.dateTime(0).year()] << (q.isNull(1) ? U("C") + q.currency(2).toString()
                                                         : U("D") + q.currency(1).toString());
        return byYear;
    };
    auto stored = [this](const char *column) {
        return Query::scalar(db(), U("SELECT %1 FROM IM_Biens WHERE Id_Bien = 1").arg(U(column))).value<Currency>();
    };

    // A correction of the years closed elsewhere, on the last of their days, never reached the books either.
    Query::run(db(),
               U("INSERT INTO IM_Ecritures (Id_Ecriture, Id_Type, Id_Bien, DateEffet, Compte, Débit, Annulée, "
                 "ATransferer) VALUES (9001, 402, 1, ?, '68112', 100, 0, 1)"),
               {QVariant::fromValue(D(2023, 12, 31))});
    HeadlessRun takeover;
    TClosExerc_DM dm(global());
    ASSERT_TRUE(dm.CloseExercice(takeover.run, 102, true));
    EXPECT_EQ(stored("ExClosStockDotCpt"), C("5500"));
    EXPECT_EQ(stored("ExClosStockDotFisc"), C("5500"));
    EXPECT_EQ(stored("ExClosComputedDotCpt"), C("6000"));
    EXPECT_EQ(annuities(1)[2024], C("2000"));
    EXPECT_EQ(annuities(1)[2025], C("2000"));
    // Only the correction of the first open year: 5,500 stored, 6,000 computed, 500 the gap.
    EXPECT_EQ(corrections(false), (std::map<int, QStringList>{{2024, {U("D500"), U("D5500"), U("C6000")}}}));

    HeadlessRun next;
    ASSERT_TRUE(dm.CloseExercice(next.run, 103, false));
    for (const char *column :
         {"ExClosStockDotCpt", "ExClosStockDotFisc", "ExClosComputedDotCpt", "ExClosComputedDotFisc"})
        EXPECT_EQ(stored(column), C("8000")) << column;
    rebuild();
    // The 2024 correction is history now, in the books and in the stored totals.
    EXPECT_EQ(corrections(false), (std::map<int, QStringList>{{2024, {U("D500"), U("D5500"), U("C6000")}}}));
    EXPECT_TRUE(corrections(true).empty());
}

/// An integrated folder: the accounting closed 2023 and keeps 2024 open.
class IntegratedClosExercTest : public IntegratedAssetModuleTest
{
};

// Before any close the year the accounting closed last and its first open
// year are offered, once the folder closed 2023 only 2024; 2023, closed in
// the accounting, needs no verification.
TEST_F(IntegratedClosExercTest, TheAccountingsYearsLeadTheOffer)
{
    auto offered = [this] {
        TClosExerc_DM dm(global());
        QStringList texts;
        for (const TClosExerc_DM::Choice &choice : dm.FillExercices())
            texts << choice.text;
        return texts;
    };
    EXPECT_EQ(offered(), (QStringList{U("01/01/2023 - 31/12/2023"), U("01/01/2024 - 31/12/2024")}));

    HeadlessRun headless;
    TClosExerc_DM dm(global());
    const int year2023 = Query::scalar(db(), U("SELECT Id_Exercice FROM IM_Exercices WHERE Début = ?"),
                                       {QVariant::fromValue(D(2023, 1, 1))})
                             .toInt();
    EXPECT_EQ(dm.CheckEcrStatus(headless.run, year2023, false), TClosExerc_DM::ClosingPossible);
    EXPECT_TRUE(headless.has(U("L'EXERCICE EST DEJA CLOS DANS Kestrova Comptabilité")));

    closeYear(2023);
    EXPECT_EQ(offered(), (QStringList{U("01/01/2024 - 31/12/2024")}));
}

} // namespace
} // namespace rz::test
