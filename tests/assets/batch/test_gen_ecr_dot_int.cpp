// The intermediate depreciation entries of every asset at a date, generated
// and deleted through the asset module.
#include "BatchTestSupport.h"

#include "assets/batch/GenEcrDotIntDM.h"
#include "assets/engine/EcrTrfStatus.h"
#include "framework/data/ZEPHDbxData.h"

namespace rz::test {
namespace {

constexpr int LinearAccounting = 1;

/// A module whose save of one asset rebuilds its plans first, as a save does
/// when the asset's depreciation settings changed: the module's dates of
/// intermediate entries become that asset's own.
class ReplanningModule : public TVazor_DM
{
public:
    ReplanningModule(TGlobalDataModule &globalData, int replannedId) : TVazor_DM(globalData), m_replannedId(replannedId)
    {
    }
    bool ApplyPost(TZEPHDBXErrors *errors, bool bRecursiveCall) override
    {
        if (cldsMain.fieldByName(QStringLiteral("Id_Bien")).asInteger() == m_replannedId)
            ReinitPlan(TDotTypes{dtComptable, dtFiscale}, false, false);
        return TVazor_DM::ApplyPost(errors, bRecursiveCall);
    }

private:
    int m_replannedId;
};

/// A01 and A02, simple assets with their plans (linear, five years), and a
/// composite C01 with its attached component K01, none of them with a plan.
/// Years 2023 to 2030 open.
class GenEcrDotIntTest : public AssetModuleTest
{
protected:
    void SetUp() override
    {
        AssetModuleTest::SetUp();
        // An integrated folder comes laid with the accounting's years.
        Query::run(db(), U("DELETE FROM IM_Exercices"));
        addYears(2023, 8);
        for (const auto &[id, code] : {std::pair{1, "A01"}, std::pair{2, "A02"}}) {
            addAsset({.id = id,
                      .code = U(code),
                      .acquisition = D(2023, 4, 1),
                      .service = D(2023, 4, 1),
                      .valeurHT = C("12000")});
            setPlans(id, "12000", LinearAccounting, 60, LinearAccounting, 60);
        }
        addAsset({.id = 3, .code = U("C01"), .type = 1002, .acquisition = D(2023, 4, 1), .service = D(2023, 4, 1)});
        addAsset({.id = 4,
                  .code = U("K01"),
                  .type = 1003,
                  .parent = 3,
                  .acquisition = D(2023, 4, 1),
                  .service = D(2023, 4, 1)});
        StoredProc(db(), QStringLiteral("IM_spCheckIDs")).execProc();
        for (int id : {1, 2}) {
            TVazor_DM dm(global());
            dm.OpenDataSets(true);
            ASSERT_TRUE(dm.LoadCldsMain(id, 0));
            dm.ReinitPlan(TDotTypes{dtComptable, dtFiscale}, false, false);
            TZEPHDBXErrors errors;
            ASSERT_TRUE(dm.ApplyPost(&errors));
        }
    }

    void compute(HeadlessRun &headless, bool toDelete, DateTime date, bool toPost = false)
    {
        TGenEcrDotInt_DM dm(global());
        if (m_factory)
            dm.SetAssetModuleFactory(m_factory);
        dm.setDateEffet(toDelete, toPost, date);
        dm.SetTitle(U("Dotation intermédiaire"));
        dm.Compute(headless.run);
    }

    /// The lines of the intermediate entries in force of asset \a bien at \a date.
    int entries(int bien, DateTime date)
    {
        return int(Query::scalar(db(),
                                 U("SELECT COUNT(*) FROM IM_Ecritures WHERE Id_Bien = ? AND Id_Type = 406 AND "
                                   "DateEffet = ? AND Annulée = 0"),
                                 {bien, QVariant::fromValue(date)})
                       .toLongLong());
    }

    static QString line(const char *code, const QString &status)
    {
        return BatchRun::recordLine(U(code), U("Bien ") + U(code)) + U(" - ") + status;
    }

    AssetModuleFactory m_factory;
};

TEST_F(GenEcrDotIntTest, EntriesAreGeneratedComponentsFirstThenDeleted)
{
    const DateTime date = D(2024, 6, 30);
    {
        HeadlessRun headless;
        compute(headless, false, date);
        const QStringList expected = {
            U(""),
            U("Divavuzoduduviz de type 'Composant rattaché'"),
            line("K01", U("Immobilisation non amortissable")).trimmed(),
            U(""),
            U("Divavuzoduduviz de type 'Immobilisation composée'"),
            line("C01", U("Immobilisation non amortissable")).trimmed(),
            U(""),
            U("Divavuzoduduviz de type 'Immobilisation simple'"),
            line("A01", U("Dotation intermédiaire calculée")).trimmed(),
            line("A02", U("Dotation intermédiaire calculée")).trimmed(),
        };
        QStringList shown = headless.log.lines().mid(3);
        for (QString &l : shown)
            l = l.trimmed();
        EXPECT_EQ(shown, expected) << headless.log.text().toStdString();
        EXPECT_GT(entries(1, date), 0);
        EXPECT_GT(entries(2, date), 0);
    }
    TGenEcrDotInt_DM module(global());
    const QList<TGenEcrDotInt_DM::DateChoice> dates = module.FillDateEcr();
    ASSERT_EQ(dates.size(), 1);
    EXPECT_EQ(dates.first().text, U("30/06/2024"));

    HeadlessRun headless;
    compute(headless, true, date);
    EXPECT_TRUE(headless.has(line("A01", U("Dotation intermédiaire supprimée"))));
    EXPECT_EQ(entries(1, date), 0);
    EXPECT_EQ(entries(2, date), 0);
    EXPECT_TRUE(module.FillDateEcr().isEmpty());
}

TEST_F(GenEcrDotIntTest, TheDateHoldsForTheAssetAfterOneWhoseSaveRebuiltItsPlans)
{
    // A01 already has an intermediate entry at an earlier date: once its
    // plans are rebuilt, that date heads the module's list.
    const DateTime earlier = D(2024, 3, 31), date = D(2024, 6, 30);
    {
        TVazor_DM dm(global());
        dm.OpenDataSets(true);
        ASSERT_TRUE(dm.LoadCldsMain(1, 0));
        ASSERT_EQ(dm.BuildEcrDotInt(earlier, false), 0);
        TZEPHDBXErrors errors;
        ASSERT_TRUE(dm.ApplyPost(&errors));
    }
    m_factory = [](TGlobalDataModule &g) { return std::make_unique<ReplanningModule>(g, 1); };
    HeadlessRun headless;
    compute(headless, false, date);
    EXPECT_TRUE(headless.has(line("A01", U("Dotation intermédiaire calculée")))) << headless.log.text().toStdString();
    EXPECT_TRUE(headless.has(line("A02", U("Dotation intermédiaire calculée"))));
    EXPECT_GT(entries(1, earlier), 0);
    EXPECT_GT(entries(1, date), 0);
    EXPECT_GT(entries(2, date), 0) << "the second asset gets its entry at the date asked";
    EXPECT_EQ(entries(2, earlier), 0) << "and none at the first asset's own date";
}

TEST_F(GenEcrDotIntTest, AnUnusableDateIsRefusedBeforeTheRun)
{
    closeYear(2023);
    TGenEcrDotInt_DM dm(global());
    EXPECT_TRUE(
        throwsWithMessage<EGenEcrDotInt_DM>([&] { dm.setDateEffet(false, false, DateTime()); },
                                            U("Veuillez saisir la date de l'écriture de dotation intermédiaire.")));
    EXPECT_TRUE(
        throwsWithMessage<EVazor_DM>([&] { dm.setDateEffet(false, false, D(2023, 6, 30)); }, U("Exercice clos")));
    EXPECT_NO_THROW(dm.setDateEffet(true, true, D(2024, 6, 30)));
    EXPECT_TRUE(dm.ToDelete());
    EXPECT_EQ(dm.DateEffet(), D(2024, 6, 30));
}

TEST_F(GenEcrDotIntTest, ADateBeforeEveryAcquisitionSelectsNothing)
{
    HeadlessRun headless;
    compute(headless, false, D(2023, 3, 31));
    EXPECT_EQ(headless.log.lines().last(), U("   AUCUNE DOTATION INTERMEDIAIRE NE PEUX ETRE CALCULEE!"));
}

TEST_F(GenEcrDotIntTest, AnAssetGoneOrRefusedIsLoggedWithItsStatus)
{
    m_factory = [](TGlobalDataModule &g) { return std::make_unique<RefusingModule>(g, 1); };
    const DateTime date = D(2024, 6, 30);
    HeadlessRun headless;
    // A02, the last, is deleted by another user before its turn, between two
    // blocks of the run (the run holds the folder's writes during a block).
    headless.setClockStep(BatchSaves::BlockMilliseconds);
    headless.onRecord = [&](int n) {
        if (n == 4)
            Query::run(db(), U("DELETE FROM IM_Biens WHERE Id_Bien = 2"));
    };
    compute(headless, false, date);
    EXPECT_TRUE(headless.has(line("A01", U("Erreur de mise à jour"))));
    EXPECT_TRUE(headless.has(U("  -Enregistrement refusé")));
    EXPECT_TRUE(headless.has(line("A02", U("Immobilisation non trouvée"))));
    EXPECT_EQ(entries(1, date), 0);
}

// ---------------------------------------------------------------- integrated folder

/// The same assets in a folder integrated with the accounting stand-in,
/// whose OD journal (12) takes the intermediate entries and is open in
/// February 2024 only; A01 and A02 generate their depreciation entries.
class IntegratedGenEcrDotIntTest : public GenEcrDotIntTest
{
protected:
    bool integratedFolder() const override { return true; }
    void SetUp() override
    {
        GenEcrDotIntTest::SetUp();
        Query::run(db(), U("UPDATE IM_ParamsJournaux SET Id_JournDotInterm = 12"));
        Query::run(db(), U("UPDATE IM_Biens SET GénérerDotation = 1, CompteAmortissement = '28154', "
                           "CompteDotation = '68112' WHERE Id_Bien IN (1, 2)"));
    }

    /// The accounting's lines that came from asset \a bien's intermediate entries at \a date.
    int posted(int bien, DateTime date)
    {
        return int(Query::scalar(db(),
                                 U("SELECT COUNT(*) FROM ECRITURES INNER JOIN IM_Ecritures ON ECRITURES.ECRIDAPPLIC "
                                   "= IM_Ecritures.Id_Ecriture WHERE ECRITURES.ECRAPPLIC = 'I' AND "
                                   "IM_Ecritures.Id_Bien = ? AND IM_Ecritures.Id_Type = 406 AND "
                                   "IM_Ecritures.DateEffet = ?"),
                                 {bien, QVariant::fromValue(date)})
                       .toLongLong());
    }

    const DateTime m_date = D(2024, 2, 15);
};

TEST_F(IntegratedGenEcrDotIntTest, OnlyASavedEntryIsPostedToTheAccounting)
{
    m_factory = [](TGlobalDataModule &g) { return std::make_unique<RefusingModule>(g, 1); };
    HeadlessRun headless;
    compute(headless, false, m_date, true);
    EXPECT_TRUE(headless.has(line("A01", U("Erreur de mise à jour")))) << headless.log.text().toStdString();
    EXPECT_EQ(posted(1, m_date), 0);
    EXPECT_TRUE(headless.has(line("A02", U("Dotation intermédiaire calculée"))));
    ASSERT_GT(entries(2, m_date), 0);
    EXPECT_EQ(posted(2, m_date), entries(2, m_date)) << "every line of the entry reaches the accounting";
    EXPECT_FALSE(headless.log.text().contains(U("ZUZuzevu"))) << "no posting refused";
}

// An asset whose save is refused posts nothing, not even the entry an
// earlier run left waiting at that date.
TEST_F(IntegratedGenEcrDotIntTest, ARefusedSavePostsNotTheEntryWaitingFromAnEarlierRun)
{
    {
        HeadlessRun first;
        compute(first, false, m_date, false);
    }
    ASSERT_GT(entries(1, m_date), 0);
    ASSERT_EQ(posted(1, m_date), 0);
    m_factory = [](TGlobalDataModule &g) { return std::make_unique<RefusingModule>(g, 1); };
    HeadlessRun headless;
    compute(headless, false, m_date, true);
    EXPECT_TRUE(headless.has(line("A01", U("Erreur de mise à jour")))) << headless.log.text().toStdString();
    EXPECT_EQ(posted(1, m_date), 0);
    EXPECT_GT(posted(2, m_date), 0) << "the other asset is posted";
}

TEST_F(IntegratedGenEcrDotIntTest, AComputationThatFailsIsLoggedWithItsCauseAndNothingPosted)
{
    // The accounting does not know A02's depreciation account.
    Query::run(db(), U("UPDATE IM_Biens SET CompteDotation = '68113' WHERE Id_Bien = 2"));
    HeadlessRun headless;
    compute(headless, false, m_date, true);
    EXPECT_TRUE(headless.has(line("A02", U("Erreur dans le calcul")))) << headless.log.text().toStdString();
    EXPECT_TRUE(headless.has(U("  -Le compte 'Dotation' n'existe pas!")));
    EXPECT_EQ(entries(2, m_date), 0);
    EXPECT_EQ(posted(2, m_date), 0);
    EXPECT_GT(posted(1, m_date), 0) << "the run goes on with the other assets";
}

TEST_F(IntegratedGenEcrDotIntTest, APostingTheAccountingRefusesIsLoggedAfterTheAsset)
{
    {
        HeadlessRun first;
        compute(first, false, m_date, true);
    }
    ASSERT_GT(posted(2, m_date), 0);
    // The accounting reconciled the lines it holds; A02's entry then changes account.
    Query::run(db(), U("UPDATE ECRITURES SET ECRISMARQUEE = 1"));
    Query::run(db(), U("UPDATE IM_Biens SET CompteDotation = '2154' WHERE Id_Bien = 2"));
    HeadlessRun headless;
    compute(headless, false, m_date, true);
    EXPECT_TRUE(headless.has(line("A02", U("Dotation intermédiaire calculée")))) << headless.log.text().toStdString();
    EXPECT_TRUE(headless.has(BatchRun::recordLine(U("A02"), U("Bien A02")) + U(" - ZUZuzevu: ") +
                             EcrTrfStatusLib[EcrTrfEntryMarked]));
    EXPECT_EQ(Query::scalar(db(), U("SELECT COUNT(*) FROM ECRITURES WHERE CPTNUMERO = '2154'")).toInt(), 0)
        << "the accounting keeps what it held";
    EXPECT_GT(Query::scalar(db(), U("SELECT COUNT(*) FROM IM_Ecritures WHERE Id_Bien = 2 AND Id_Type = 406 AND "
                                    "ATransferer = 1"))
                  .toInt(),
              0)
        << "the changed entry waits to be posted";
}

} // namespace
} // namespace rz::test
