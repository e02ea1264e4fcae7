// The intermediate depreciation entries of every asset at a date, generated
// and deleted through the asset module.
#include "BatchTestSupport.h"

#include "assets/batch/GenEcrDotIntDM.h"
#include "framework/data/ZEPHDbxData.h"

namespace rz::test {
namespace {

constexpr int LinearAccounting = 1;

/// A01 and A02, simple assets with their plans (linear, five years), and a
/// composite C01 with its attached component K01, none of them with a plan.
/// Years 2023 to 2030 open.
class GenEcrDotIntTest : public AssetModuleTest
{
protected:
    void SetUp() override
    {
        AssetModuleTest::SetUp();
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

    void compute(HeadlessRun &headless, bool toDelete, DateTime date)
    {
        TGenEcrDotInt_DM dm(global());
        if (m_factory)
            dm.SetAssetModuleFactory(m_factory);
        dm.setDateEffet(toDelete, false, date);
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
    // A02, the last, is deleted by another user before its turn.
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

} // namespace
} // namespace rz::test
