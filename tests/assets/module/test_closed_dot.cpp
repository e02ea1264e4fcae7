// The closed totals each close stores (IM_spUpdateClosedDot): after a close
// a plan rebuild finds the stored and computed totals equal (no correction
// entry) and leaves the open annuities as they were.
#include "AssetModuleTestSupport.h"

#include "platform/core/Exception.h"
#include "platform/core/MessageBox.h"
#include "platform/db/Procedures.h"
#include "platform/db/Transaction.h"
#include "shell/FolderProcedures.h"
#include "tests/support/db/OtherUser.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <ostream>
#include <vector>

namespace rz::test {
namespace {

constexpr int LinearAccounting = 1;

/// Years 2021 to 2025, open; assets on linear rules over five years.
class ClosedDotTest : public AssetModuleTest
{
protected:
    void SetUp() override
    {
        AssetModuleTest::SetUp();
        Query::run(db(), U("DELETE FROM IM_Exercices"));
        addYears(2021, 5);
    }

    /// A 10,000 asset bought on 1 January of \a year, linear on both plans.
    void linearAsset(int id, int year, bool retrospective = false)
    {
        addAsset({.id = id,
                  .code = QStringLiteral("A%1").arg(id),
                  .acquisition = D(year, 1, 1),
                  .service = D(year, 1, 1),
                  .valeurHT = C("10000")});
        setPlans(id, "10000", LinearAccounting, 60, LinearAccounting, 60);
        if (retrospective)
            Query::run(db(), U("UPDATE IM_Biens SET CalculRetrospectif = 1 WHERE Id_Bien = ?"), {id});
    }

    /// Rebuilds both plans of \a id as the recomputation does, and saves.
    void rebuild(int id, bool retrospective = false)
    {
        auto dm = std::make_unique<TVazor_DM>(global());
        dm->OpenDataSets(true);
        ASSERT_TRUE(dm->LoadCldsMain(id, 0));
        dm->ReinitPlan(TDotTypes{dtComptable, dtFiscale}, retrospective, false);
        TZEPHDBXErrors errors;
        ASSERT_TRUE(dm->ApplyPost(&errors, false)) << longTexts(errors).join(u'\n').toStdString();
    }

    Currency column(int id, const char *name)
    {
        return Query::scalar(db(), U("SELECT %1 FROM IM_Biens WHERE Id_Bien = ?").arg(U(name)), {id}).value<Currency>();
    }

    struct Totals
    {
        Currency computedCpt, storedCpt, computedFisc, storedFisc;
        bool operator==(const Totals &) const = default;
        friend void PrintTo(const Totals &t, std::ostream *os)
        {
            *os << "computed/stored " << t.computedCpt.toFrench(2).toStdString() << " / "
                << t.storedCpt.toFrench(2).toStdString() << " (accounting), "
                << t.computedFisc.toFrench(2).toStdString() << " / " << t.storedFisc.toFrench(2).toStdString()
                << " (tax)";
        }
    };
    Totals totals(int id)
    {
        return {column(id, "ExClosComputedDotCpt"), column(id, "ExClosStockDotCpt"),
                column(id, "ExClosComputedDotFisc"), column(id, "ExClosStockDotFisc")};
    }

    /// Both plans' parts of the annuities from \a year on, by year.
    std::map<int, std::pair<Currency, Currency>> openAnnuities(int id, int year)
    {
        std::map<int, std::pair<Currency, Currency>> byYear;
        Query q(db(), U("SELECT DébutEx, DotCptAcquisition, DotFiscAcquisition FROM IM_Annuités "
                        "WHERE Id_Bien = ? AND DébutEx >= ?"));
        q.bindAll({id, QVariant::fromValue(D(year, 1, 1))});
        q.exec();
        while (q.next())
            byYear[q.dateTime(0).year()] = {q.currency(1), q.currency(2)};
        return byYear;
    }

    /// The lines of the correction entries of \a id not reversed dated from
    /// \a year on: their number by year.
    std::map<int, int> correctionsFrom(int id, int year)
    {
        std::map<int, int> byYear;
        Query q(db(), U("SELECT DateEffet FROM IM_Ecritures WHERE Id_Bien = ? AND Id_Type = 402 AND "
                        "COALESCE(Id_RefExt, 0) = 0 AND Annulée = 0 AND DateEffet >= ?"));
        q.bindAll({id, QVariant::fromValue(D(year, 1, 1))});
        q.exec();
        while (q.next())
            ++byYear[q.dateTime(0).year()];
        return byYear;
    }

    /// After a close: a rebuild changes no open annuity and finds no gap.
    void expectRebuildStable(int id, int firstOpenYear, bool retrospective = false)
    {
        const auto before = openAnnuities(id, firstOpenYear);
        const Totals stored = totals(id);
        rebuild(id, retrospective);
        EXPECT_EQ(openAnnuities(id, firstOpenYear), before);
        EXPECT_EQ(totals(id), stored);
        EXPECT_EQ(column(id, "ExClosComputedDotCpt"), column(id, "ExClosStockDotCpt"));
        EXPECT_TRUE(correctionsFrom(id, firstOpenYear).empty());
    }
};

// Each case lays its asset, closes, and checks the stored totals; after
// each close a rebuild of the plans changes no open annuity and makes no
// correction entry.
TEST_F(ClosedDotTest, EachCloseStoresWhatTheBooksReceived)
{
    const struct Case
    {
        const char *name;
        std::function<void()> lay;
        std::vector<int> closes; ///< the years closed in turn
        bool retrospective;
        const char *cpt, *fisc; ///< the stored totals after the last close
    } cases[] = {
        {"a retrospective asset whose correction was booked in the closed year",
         [this] {
             linearAsset(1, 2021, true);
             closeYear(2021);
             Query::run(db(), U("UPDATE IM_Biens SET ExClosStockDotCpt = 1500, ExClosStockDotFisc = 1500 "
                                "WHERE Id_Bien = 1"));
             rebuild(1, true); // 2,000 computed in 2021: the correction of 500 is dated in 2022
             EXPECT_EQ(correctionsFrom(1, 2022).count(2022), 1u);
         },
         {2022},
         true,
         "4000",
         "4000"},
        {"a non-retrospective asset closed twice in a row",
         [this] {
             linearAsset(1, 2021);
             rebuild(1);
         },
         {2021, 2022},
         false,
         "4000",
         "4000"},
        {"a forced annuity in the closed year",
         [this] {
             linearAsset(1, 2021);
             rebuild(1);
             Query::run(db(),
                        U("UPDATE IM_Annuités SET SaisieDCForcée = 1, DotCptAcquisition = 2500, "
                          "SaisieDFForcée = 1, DotFiscAcquisition = 3000 WHERE Id_Bien = 1 AND DébutEx = ?"),
                        {QVariant::fromValue(D(2021, 1, 1))});
             rebuild(1);
         },
         {2021},
         false,
         "2500",
         "3000"},
        {"an asset acquired after the closed year",
         [this] {
             linearAsset(1, 2023);
             rebuild(1);
         },
         {2022},
         false,
         "0",
         "0"},
        {"an asset carried in without annuities in the closed years, then the next year closed",
         [this] {
             linearAsset(1, 2021);
             closeYear(2021);
             closeYear(2022);
             Query::run(db(), U("UPDATE IM_Biens SET ExClosStockDotCpt = 4400, ExClosStockDotFisc = 4800 "
                                "WHERE Id_Bien = 1"));
             rebuild(1); // 2023 to 2025 continue from what it carried
             const Totals carried{C("4400"), C("4400"), C("4800"), C("4800")};
             EXPECT_EQ(totals(1), carried);
         },
         {2023},
         false,
         "6266.67",  // 4,400 + 5,600 / 3, rounded
         "6533.33"}, // 4,800 + 5,200 / 3
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Query::run(db(), U("DELETE FROM IM_Ecritures"));
        Query::run(db(), U("DELETE FROM IM_Annuités"));
        Query::run(db(), U("DELETE FROM IM_Biens"));
        Query::run(db(), U("UPDATE IM_Exercices SET Clos = 0"));
        c.lay();
        for (const int year : c.closes) {
            closeThrough(year);
            expectRebuildStable(1, year + 1, c.retrospective);
        }
        const Totals expected{C(c.cpt), C(c.cpt), C(c.fisc), C(c.fisc)};
        EXPECT_EQ(totals(1), expected);
    }
}

// The closing's update alone, on annuities laid by hand: only an asset with
// a part in the closed years takes new totals, and only an asset acquired
// before its first annuity adds what it was carried in with.
TEST_F(ClosedDotTest, TheClosedTotalsFollowThePartsInTheClosedYearsOnly)
{
    const struct Case
    {
        const char *name;
        DateTime acquisition;
        std::vector<std::pair<int, const char *>> annuities; ///< year, accounting part
        ClosedDepreciation closing;
        Totals expected;
    } cases[] = {
        {"annuities all after the closed year keep the typed totals",
         D(2023, 1, 1),
         {{2023, "2000"}, {2024, "2000"}},
         ClosedDepreciation::Booked,
         {C("650"), C("700"), C("750"), C("800")}},
        {"the same when the register was taken over",
         D(2023, 1, 1),
         {{2023, "2000"}, {2024, "2000"}},
         ClosedDepreciation::TakenOver,
         {C("650"), C("700"), C("750"), C("800")}},
        {"acquired on its first annuity's start: the closed parts alone",
         D(2021, 1, 1),
         {{2021, "2000"}, {2022, "2000"}, {2023, "2000"}},
         ClosedDepreciation::Booked,
         {C("4000"), C("4000"), C("750"), C("800")}},
        {"acquired before its first annuity: what it was carried in with too",
         D(2020, 6, 1),
         {{2021, "2000"}, {2022, "2000"}, {2023, "2000"}},
         ClosedDepreciation::Booked,
         {C("13000"), C("13000"), C("750"), C("800")}}, // 4,000 + 10,000 less its opening book value of 1,000
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Query::run(db(), U("DELETE FROM IM_Annuités"));
        Query::run(db(), U("DELETE FROM IM_Biens"));
        Query::run(db(), U("UPDATE IM_Exercices SET Clos = 0"));
        addAsset(
            {.id = 1, .code = U("A1"), .acquisition = c.acquisition, .service = c.acquisition, .valeurHT = C("10000")});
        setPlans(1, "10000", LinearAccounting, 60, LinearAccounting, 60);
        // Typed totals; the tax plan has no part anywhere and keeps them.
        Query::run(db(), U("UPDATE IM_Biens SET ExClosComputedDotCpt = 650, ExClosStockDotCpt = 700, "
                           "ExClosComputedDotFisc = 750, ExClosStockDotFisc = 800 WHERE Id_Bien = 1"));
        int id = 1;
        for (const auto &[year, part] : c.annuities)
            addAnnuity(id++, 1, year, part); // each opens at a book value of 1,000
        Transaction transaction(db());
        Query::run(db(), U("UPDATE IM_Exercices SET Clos = 1 WHERE Fin <= ?"), {QVariant::fromValue(D(2022, 12, 31))});
        updateClosedDepreciation(db(), c.closing);
        transaction.commit();
        EXPECT_EQ(totals(1), c.expected);
    }
}

// A plan shortened retrospectively into the closed years empties the
// annuity of 2022, whose depreciation entries stay in the closed year: the
// card's save is refused, naming that year, and writes nothing, so that no
// entry is left without its annuity.
TEST_F(ClosedDotTest, ASaveKeepsTheAnnuityOfAClosedYearsEntries)
{
    linearAsset(1, 2021);
    rebuild(1);
    closeThrough(2022);
    const auto entriesOf2022 = [this] {
        return Query::scalar(db(),
                             U("SELECT COUNT(*) FROM IM_Ecritures E WHERE E.Id_Type = 402 AND E.Id_RefExt IN "
                               "(SELECT A.Id_Annuité FROM IM_Annuités A WHERE A.DébutEx = ?)"),
                             {QVariant::fromValue(D(2022, 1, 1))})
            .toInt();
    };
    ASSERT_GT(entriesOf2022(), 0) << "the entries of 2022";
    const auto annuities = openAnnuities(1, 2021);
    const Totals closed = totals(1);

    auto card = cardOn(1);
    card->cldsMain.edit();
    card->cldsMain.fieldByName(U("CalculRetrospectif")).setAsBoolean(true);
    for (const char *column : {"DuréeVieComptable", "DuréeVieFiscale"})
        card->cldsMain.fieldByName(U(column)).setAsInteger(12);
    card->cldsMain.post();
    TZEPHDBXErrors errors;
    EXPECT_FALSE(card->ApplyPost(&errors));
    EXPECT_EQ(longTexts(errors), QStringList{U("L'annuité de l'exercice du 01/01/2022 au 31/12/2022 ne peut être "
                                               "supprimée : ses écritures restent dans l'exercice clos")});
    card.reset();
    EXPECT_EQ(openAnnuities(1, 2021), annuities);
    EXPECT_EQ(totals(1), closed);
    EXPECT_GT(entriesOf2022(), 0);
    EXPECT_EQ(entriesWithoutAnnuity(), 0);
}

/// An asset whose first two years are closed, and what they hold of it.
class ClosedRoadsTest : public ClosedDotTest
{
protected:
    void SetUp() override
    {
        ClosedDotTest::SetUp();
        layClosedAsset();
    }

    /// A1 bought in 2021, its plans and entries, 2021 and 2022 closed.
    void layClosedAsset()
    {
        linearAsset(1, 2021);
        rebuild(1);
        closeThrough(2022);
    }

    /// The closed years' annuities and entries of A1, and its closed totals.
    QStringList closedYears()
    {
        QStringList all = closedYearsOf(U("1"), D(2022, 12, 31));
        const Totals t = totals(1);
        all << U("totals: %1 %2 %3 %4")
                   .arg(t.computedCpt.toString(), t.storedCpt.toString(), t.computedFisc.toString(),
                        t.storedFisc.toString());
        return all;
    }
};

// Every road of the card: the closed years 2021 and 2022 come out as the
// closing left them, whether the road saves the open years or is refused.
TEST_F(ClosedRoadsTest, NoRoadOfTheCardRewritesAClosedYear)
{
    const auto typeDetail = [](DataSet &rows, const char *date) {
        rows.append();
        rows.fieldByName(U(date)).setAsDateTime(D(2022, 6, 30));
        rows.fieldByName(U("Montant")).setAsCurrency(C("100"));
        rows.post();
    };
    const auto dispose = [](TVazor_DM &dm, DateTime date) {
        dm.cldsMain.edit();
        dm.cldsMain.fieldByName(U("Id_TypeCession")).setAsInteger(301);
        dm.cldsMain.fieldByName(U("DateCession")).setAsDateTime(date);
        dm.cldsMain.fieldByName(U("MontantCession")).setAsCurrency(C("5000"));
        dm.cldsMain.post();
    };
    const struct Case
    {
        const char *name;
        std::function<void(TVazor_DM &)> road;
        const char *refusal = nullptr; ///< none: the road saves
    } cases[] = {
        {"the accounting plan reset", [](TVazor_DM &dm) { dm.ReinitPlan(TDotTypes{dtComptable}, false, true); }},
        {"the tax plan reset", [](TVazor_DM &dm) { dm.ReinitPlan(TDotTypes{dtFiscale}, false, true); }},
        {"both plans reset",
         [](TVazor_DM &dm) {
             dm.ReinitPlan(TDotTypes{dtComptable, dtFiscale}, false, true);
         }},
        {"a life typed anew",
         [](TVazor_DM &dm) {
             dm.cldsMain.edit();
             dm.cldsMain.fieldByName(U("DuréeVieComptable")).setAsInteger(36);
             dm.cldsMain.post();
         }},
        {"an intermediate depreciation in a closed year",
         [](TVazor_DM &dm) { EXPECT_EQ(dm.BuildEcrDotInt(D(2022, 6, 30), false), 3) << "Exercice clos"; }},
        {"an intermediate depreciation in the first open year, then deleted",
         [](TVazor_DM &dm) {
             ASSERT_EQ(dm.BuildEcrDotInt(D(2023, 6, 30), false), 0);
             TZEPHDBXErrors errors;
             ASSERT_TRUE(dm.ApplyPost(&errors)) << longTexts(errors).join(u'\n').toStdString();
             ASSERT_EQ(dm.BuildEcrDotInt(D(2023, 6, 30), true), 0);
         }},
        {"a provision dated in a closed year", [&](TVazor_DM &dm) { typeDetail(dm.cldsProv, "DateProvision"); },
         "L'exercice incluant la date de provision est clos - Veuillez composer une autre date!"},
        {"a revaluation dated in a closed year", [&](TVazor_DM &dm) { typeDetail(dm.cldsReval, "DateReval"); },
         "L'exercice incluant la date de réévaluation est clos - Veuillez composer une autre date!"},
        {"a disposal dated in a closed year", [&](TVazor_DM &dm) { dispose(dm, D(2022, 6, 30)); },
         "L'exercice incluant la date de cession est clos - Veuillez composer une autre date!"},
        {"a disposal dated in the first open year", [&](TVazor_DM &dm) { dispose(dm, D(2023, 6, 30)); }},
        {"the asset recoded",
         [](TVazor_DM &dm) {
             dm.cldsMain.edit();
             dm.cldsMain.fieldByName(U("Code")).setAsString(U("B1"));
             dm.cldsMain.post();
         }},
        {"a template of other accounts and life applied",
         [this](TVazor_DM &dm) {
             Query::run(db(), U("INSERT INTO IM_Profils (Id_Profil, Code, Intitulé, Id_Nature, AppId_Nature, "
                                "CompteRiza, AppCompteRiza, CompteAmortissement, AppCompteAmortissement, "
                                "CompteDotation, AppCompteDotation, DuréeVieComptable, AppDuréeVieComptable, "
                                "Id_TypeAnnée, AppId_TypeAnnée) VALUES (1, 'T1', 'Modèle', 101, 1, '2154', 1, "
                                "'28154', 1, '68111', 1, 36, 1, 202, 1)"));
             dm.cldsModeles.refresh();
             ASSERT_TRUE(dm.cldsModeles.locate(QStringLiteral("Code"), U("T1")));
             dm.ApplyTemplate();
         }},
        {"an annuity of a closed year typed",
         [](TVazor_DM &dm) {
             ASSERT_TRUE(dm.cldsAnnuite.locate(U("DébutEx"), QVariant::fromValue(D(2022, 1, 1))));
             dm.cldsAnnuite.edit();
             dm.cldsAnnuite.fieldByName(U("DotationComptable")).setAsCurrency(C("1000"));
         },
         "Le champ 'DotationComptable' ne peut pas être modifié"},
        {"the asset deleted", [](TVazor_DM &dm) { dm.ApplyDelete(); },
         "L'immobilisation ou l'un des ses composant ne peut être supprimée"},
        {"the asset duplicated", [](TVazor_DM &dm) { dm.CheckCloningEnabled(); },
         "L'immobilisation a été acquise lors d'un exercice maintenant clos. La duplication est impossible!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList closed = closedYears();
        ASSERT_GT(closed.size(), 3) << "annuities and entries in the closed years";
        {
            auto card = cardOn(1);
            if (c.refusal) {
                EXPECT_TRUE(throwsWithMessage<Exception>([&] { c.road(*card); }, U(c.refusal)));
            } else {
                c.road(*card);
                TZEPHDBXErrors errors;
                EXPECT_TRUE(card->ApplyPost(&errors)) << longTexts(errors).join(u'\n').toStdString();
            }
        }
        EXPECT_EQ(closedYears(), closed);
        // The next case starts from the asset as the closing left it.
        for (const char *table :
             {"IM_Ecritures", "IM_Annuités", "IM_Provisions", "IM_Revalorisations", "IM_Profils", "IM_Biens"})
            Query::run(db(), U("DELETE FROM %1").arg(U(table)));
        Query::run(db(), U("UPDATE IM_Exercices SET Clos = 0"));
        layClosedAsset();
    }
}

const QString ClosedMeanwhile = U("Un exercice a été clôturé depuis la lecture de l'immobilisation : les exercices "
                                  "jusqu'au 31/12/2022 ne peuvent plus être modifiés");

/// Both plans' parts of every annuity of \a id, by year, and its closed totals.
struct Stored
{
    std::map<int, std::pair<Currency, Currency>> annuities;
    Currency computedCpt, storedCpt, computedFisc, storedFisc;
    bool operator==(const Stored &) const = default;
};

/// A card reads an asset acquired in 2021 while every year is open, and its
/// value is typed anew; another user then closes 2022. The card's save would
/// rewrite 2021 and 2022 from the new value: it is refused, nothing is
/// written, and once the card knows the closed years a change saves what
/// the open years allow.
class ClosingMeanwhileTest : public ClosedDotTest
{
protected:
    void SetUp() override
    {
        ClosedDotTest::SetUp();
        linearAsset(1, 2021);
        rebuild(1);
        card = cardOn(1);
        retype(*card);
    }

    void TearDown() override
    {
        // The card reads through the folder's connection: it goes first.
        card.reset();
        ClosedDotTest::TearDown();
    }

    static void retype(TVazor_DM &dm)
    {
        dm.cldsMain.edit();
        for (const char *column : {"ValeurHT", "BaseComptable", "BaseFiscale"})
            dm.cldsMain.fieldByName(U(column)).setAsCurrency(C("12000"));
        dm.cldsMain.post();
    }

    Stored stored()
    {
        const Totals t = totals(1);
        return {openAnnuities(1, 2021), t.computedCpt, t.storedCpt, t.computedFisc, t.storedFisc};
    }

    /// The refusal left the folder as the closing did, and the card knowing
    /// the closed years; a life typed on the asset as the folder holds it
    /// changes the open years only.
    void expectClosedYearsKept(const Stored &closed)
    {
        EXPECT_EQ(stored(), closed);
        EXPECT_EQ(closed.computedCpt, C("4000")) << "what the closed annuities hold";
        EXPECT_EQ(closed.storedCpt, C("4000"));
        EXPECT_EQ(card->FirstNotClosedEx(), D(2023, 1, 1));
        // The value bought in a closed year is fixed now; its life is not.
        EXPECT_TRUE(card->cldsMain.fieldByName(U("ValeurHT")).isReadOnly());
        card->cldsMain.edit();
        card->cldsMain.fieldByName(U("DuréeVieComptable")).setAsInteger(48);
        card->cldsMain.post();
        TZEPHDBXErrors errors;
        ASSERT_TRUE(card->ApplyPost(&errors)) << longTexts(errors).join(u'\n').toStdString();
        const Stored after = stored();
        for (const int year : {2021, 2022})
            EXPECT_EQ(after.annuities.at(year), closed.annuities.at(year)) << year;
        EXPECT_NE(after.annuities.at(2023), closed.annuities.at(2023));
        EXPECT_EQ(after.computedCpt, C("4000"));
        EXPECT_EQ(after.storedCpt, C("4000"));
    }

    std::unique_ptr<TVazor_DM> card;
};

TEST_F(ClosingMeanwhileTest, TheCardsSaveIsRefusedAndTheCardReadsTheAssetAgain)
{
    closeThrough(2022);
    const Stored closed = stored();
    ScriptedMessageBoxes boxes;
    EXPECT_FALSE(card->ApplyPost(nullptr));
    EXPECT_EQ(longTexts(card->DbxErrors()), QStringList{ClosedMeanwhile});
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.texts().front().startsWith(U("Impossible de modifier Bien A1 (A1).")));
    EXPECT_FALSE(card->DataModified());
    EXPECT_EQ(card->cldsMain.fieldByName(U("ValeurHT")).asCurrency(), C("10000"));
    expectClosedYearsKept(closed);
}

// A save that would write the asset's closed totals and no dated row (the
// totals typed again as the card read them) is refused as well: it would
// overwrite those the closing stored.
TEST_F(ClosingMeanwhileTest, ASaveOfTheClosedTotalsAloneIsRefused)
{
    card = cardOn(1); // read before the closing, nothing typed yet
    closeThrough(2022);
    const Stored closed = stored();
    card->cldsMain.edit();
    for (const char *column :
         {"ExClosStockDotCpt", "ExClosComputedDotCpt", "ExClosStockDotFisc", "ExClosComputedDotFisc"})
        card->cldsMain.fieldByName(U(column)).setAsCurrency(C("1000"));
    card->cldsMain.post();
    for (DataSet *dated : {&card->cldsAnnuite, &card->cldsEcr, &card->cldsProv, &card->cldsReval})
        ASSERT_FALSE(dated->hasPendingChanges()) << "the closed totals alone";

    TZEPHDBXErrors errors;
    EXPECT_FALSE(card->ApplyPost(&errors));
    EXPECT_EQ(longTexts(errors), QStringList{ClosedMeanwhile});
    EXPECT_EQ(stored(), closed);
    EXPECT_EQ(closed.storedCpt, C("4000"));
}

TEST_F(ClosingMeanwhileTest, ASaveWaitsForAClosingUnderWayAndIsRefused)
{
    // The closing has marked 2022 closed but not committed yet when the
    // save starts: the save waits for it, then reads 2022 closed.
    const WatchedSession mine(global().SQLConnection());
    std::atomic<bool> closing{false};
    std::atomic<bool> waited{false};
    OtherUser other(database(), [&](Connection &connection) {
        auto observer = database().connect();
        connection.beginTrans();
        Query::run(connection, U("UPDATE IM_Exercices SET Clos = 1 WHERE Fin <= ?"),
                   {QVariant::fromValue(D(2022, 12, 31))});
        closing = true;
        waited = mine.waitUntilBlocked(*observer, std::chrono::seconds(10));
        updateClosedDepreciation(connection, ClosedDepreciation::Booked);
        connection.endTrans();
    });
    ASSERT_TRUE(waitFor(closing));

    TZEPHDBXErrors errors;
    EXPECT_FALSE(card->ApplyPost(&errors));
    const QString failure = other.join();
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_TRUE(waited);
    EXPECT_EQ(longTexts(errors), QStringList{ClosedMeanwhile});
    const Stored closed = stored();
    EXPECT_EQ(closed.annuities.at(2022).first, C("2000")) << "the closed year as it was read";
    EXPECT_FALSE(card->DataModified()) << "a batch's refused changes are dropped";
    card->RefreshMasterRecord(); // the asset as the closing left it
    expectClosedYearsKept(closed);
}

} // namespace
} // namespace rz::test
