// The recomputation of the plans of a selection of assets, through the
// asset module, with the delivered rules "Linéaire comptable" (1) and
// "Dégressif fiscal" (4).
#include "BatchTestSupport.h"

#include "assets/batch/CalcPlansDM.h"

namespace rz::test {
namespace {

constexpr int LinearAccounting = 1;
constexpr int DecliningTax = 4;
constexpr int Tourism = 801; // a ceiling category

/// A01: 12,000, linear and declining; A02: 6,000, linear on both plans,
/// under the tourism ceiling. Years 2023 to 2030 open.
class CalcPlansTest : public AssetModuleTest
{
protected:
    // Eight open years, 2023 to 2030. A01 starts on 1 April 2023 and A02 on 1 July 2023, each with
    // a plan on both sides.
    void SetUp() override
    {
        AssetModuleTest::SetUp();
        addYears(2023, 8);
        addAsset({.id = 1,
                  .code = U("A01"),
                  .acquisition = D(2023, 4, 1),
                  .service = D(2023, 4, 1),
                  .valeurHT = C("12000")});
        setPlans(1, "12000", LinearAccounting, 60, DecliningTax, 60);
        addAsset({.id = 2,
                  .code = U("A02"),
                  .acquisition = D(2023, 7, 1),
                  .service = D(2023, 7, 1),
                  .valeurHT = C("6000"),
                  .plafond = Tourism});
        setPlans(2, "6000", LinearAccounting, 60, LinearAccounting, 60);
        // Run once every asset and plan is in, so it sees both.
        StoredProc(db(), QStringLiteral("IM_spCheckIDs")).execProc();
    }

    // Builds a fresh module for each call and installs m_factory only when a test has set one. The
    // first flag is true only for AllAssets, and the selection comes from ForkSelection with the
    // fork and id given.
    void compute(HeadlessRun &headless, TCalcPlans_DM::Fork fork = TCalcPlans_DM::AllAssets, int id = 0)
    {
        TCalcPlans_DM dm(global());
        if (m_factory)
            dm.SetAssetModuleFactory(m_factory);
        dm.SetTitle(U("Recalcul des plans pour toutes les immobilisations"));
        dm.Compute(headless.run, fork == TCalcPlans_DM::AllAssets, false, false,
                   TCalcPlans_DM::ForkSelection(fork, id));
    }

    // Counts an asset's annuity rows, whatever the plan.
    int annuities(int bien)
    {
        return int(Query::scalar(db(), U("SELECT COUNT(*) FROM IM_Annuités WHERE Id_Bien = ?"), {bien}).toLongLong());
    }
    /// The annuity amounts of both plans that hold cents.
    int amountsWithCents()
    {
        // A null cell is skipped. A value counts when its ticks are not a whole multiple of
        // Currency::Scale, as with 3,097.50. Each column counts on its own, so one row can add 2.
        int found = 0;
        Query query(db(), U("SELECT DotCptAcquisition, DotFiscAcquisition FROM IM_Annuités"));
        query.exec();
        while (query.next())
            for (int column = 0; column < 2; ++column)
                if (!query.isNull(column) && query.currency(column).ticks() % Currency::Scale != 0)
                    ++found;
        return found;
    }
    // The decimals stored in IM_Params, checked against nbDecDossier in the tests below.
    int storedDecimals() { return int(Query::scalar(db(), U("SELECT NbrDecimales FROM IM_Params")).toLongLong()); }
    /// A03 after the other two: 3,000, linear on both plans.
    void addThirdAsset()
    {
        // A03 starts on 1 September 2023. IM_spCheckIDs runs again once it is in, as in SetUp.
        addAsset(
            {.id = 3, .code = U("A03"), .acquisition = D(2023, 9, 1), .service = D(2023, 9, 1), .valeurHT = C("3000")});
        setPlans(3, "3000", LinearAccounting, 60, LinearAccounting, 60);
        StoredProc(db(), QStringLiteral("IM_spCheckIDs")).execProc();
    }
    /// Whether the save of \a bien reached the folder (every save stamps the row).
    bool saved(int bien)
    {
        return Query::scalar(db(), U("SELECT DateModif FROM IM_Biens WHERE Id_Bien = ?"), {bien}).isValid();
    }

    // Empty unless a test sets it, so compute keeps the module's own factory by default.
    AssetModuleFactory m_factory;
};

// Only A02 and K01 carry the tourism ceiling, and K01 alone has rule 4 on its accounting side.
// Only A01 and K01 hold annuities, all moved to year 101. If components counted, C01 would join
// the ceiling, rule-4 and year-101 lists.
TEST_F(CalcPlansTest, EachForkSelectsItsSimpleAndCompositeAssets)
{
    // A composite with its component: only the composite is selected.
    addAsset({.id = 3, .code = U("C01"), .type = 1002});
    addAsset({.id = 4, .code = U("K01"), .type = 1003, .parent = 3, .plafond = Tourism});
    Query::run(db(), U("UPDATE IM_Biens SET Id_RègleCalculComptable = 4 WHERE Id_Bien = 4"));
    addAnnuity(1, 1, 2024, "100");
    addAnnuity(2, 4, 2024, "100");
    Query::run(db(), U("UPDATE IM_Annuités SET Id_Exercice = 101"));

    const struct
    {
        TCalcPlans_DM::Fork fork;
        int id;
        QStringList codes;
    } cases[] = {
        {TCalcPlans_DM::AllAssets, 0, {U("A01"), U("A02"), U("C01")}},
        {TCalcPlans_DM::ByRule, DecliningTax, {U("A01")}}, // its tax rule
        {TCalcPlans_DM::ByRule, LinearAccounting, {U("A01"), U("A02")}},
        {TCalcPlans_DM::ByCeiling, Tourism, {U("A02")}},
        {TCalcPlans_DM::ByYear, 101, {U("A01")}},
        {TCalcPlans_DM::ByYear, 102, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.fork << " " << c.id);
        const TCalcPlans_DM::Selection selection = TCalcPlans_DM::ForkSelection(c.fork, c.id);
        // The count query and the select agree on the same case. Codes are read from column 1, in
        // the select's own order.
        EXPECT_EQ(Query::scalar(db(), selection.countSql, selection.values).toLongLong(), c.codes.size());
        Query query(db(), selection.selectSql);
        query.bindAll(selection.values);
        query.exec();
        QStringList codes;
        while (query.next())
            codes << query.text(1);
        EXPECT_EQ(codes, c.codes);
    }
}

// Ceiling 802 is carried by no asset. Even with 0 decimals required, nbDecDossier stays at 2.
TEST_F(CalcPlansTest, AnEmptySelectionLogsItAndRaisesNothing)
{
    HeadlessRun headless;
    global().SetnbDecDossierRequired(0);
    compute(headless, TCalcPlans_DM::ByCeiling, 802);
    EXPECT_EQ(headless.log.lines().last(), U("   AUCUN PLAN N'EST A RECALCULER POUR LA SELECTION DEMANDEE!"));
    EXPECT_EQ(global().nbDecDossier(), 2);
}

// The first run asks no change of decimals and logs none, and the declining plan leaves amounts
// with cents. The second run requires 0 decimals: no amount keeps cents, 0 is stored, and the
// switch is the last log line.
TEST_F(CalcPlansTest, ACompleteRunRewritesEveryPlanAndSwitchesTheDecimals)
{
    {
        HeadlessRun headless;
        compute(headless);
        EXPECT_EQ(headless.linesStartingWith(U("A0")),
                  (QStringList{BatchRun::recordLine(U("A01"), U("Bien A01")) + U(" - Plans recalculés"),
                               BatchRun::recordLine(U("A02"), U("Bien A02")) + U(" - Plans recalculés")}));
        EXPECT_GT(annuities(1), 0);
        EXPECT_GT(annuities(2), 0);
        EXPECT_GT(amountsWithCents(), 0); // the declining plan: 3,097.50 in 2024
        EXPECT_TRUE(headless.linesStartingWith(U("Le nombre de décimales")).isEmpty());
    }
    global().SetnbDecDossierRequired(0);
    HeadlessRun headless;
    compute(headless);
    EXPECT_EQ(amountsWithCents(), 0);
    EXPECT_EQ(global().nbDecDossier(), 0);
    EXPECT_EQ(storedDecimals(), 0);
    EXPECT_EQ(headless.log.lines().last(), U("Le nombre de décimales pour les montants est passé de 2 à 0."));
}

// Each case stores one amount with a significant first decimal, such as 12000.5, in a different
// table. It then requires 0 decimals and expects a broken run that writes no plan and keeps 2
// decimals. The undo restores the amount, so the next case sees only its own.
TEST_F(CalcPlansTest, AReductionIsRefusedWhileAStoredAmountIsTooPrecise)
{
    const struct
    {
        const char *what;
        const char *sql, *undo;
        QString header;
        QString listed;
    } cases[] = {
        {"the tax base alone", "UPDATE IM_Biens SET BaseFiscale = 12000.5 WHERE Id_Bien = 1",
         "UPDATE IM_Biens SET BaseFiscale = 12000 WHERE Id_Bien = 1",
         U("Les immobilisations suivantes possèdent des montants saisis ayant une valeur significative sur la "
           "décimale n° 1. "),
         U("- A01")},
        {"a revaluation",
         "INSERT INTO IM_Revalorisations (Id_Revalorisation, Id_Bien, DateReval, Montant) "
         "VALUES (1, 2, '2024-01-01', 100.25)",
         "DELETE FROM IM_Revalorisations",
         U("Les immobilisations suivantes possèdent des montants saisis ayant une valeur significative sur la "
           "décimale n° 1. "),
         U("- A02")},
        {"a lease", "INSERT INTO IM_CreditsBails (Id_CreditBail, Code, ValeurHT) VALUES (1, 'CB1', 100.25)",
         "DELETE FROM IM_CreditsBails",
         U("Les biens en crédit-bail suivants possèdent des montants saisis ayant une valeur significative sur la "
           "décimale n° 1. "),
         U("- CB1")},
        {"a ceiling", "UPDATE IM_Plafonds SET Plafond = 18300.5 WHERE Id_Plafond = 1",
         "UPDATE IM_Plafonds SET Plafond = 18300 WHERE Id_Plafond = 1",
         U("Les plafonds suivants possèdent des montants saisis ayant une valeur significative sur la décimale n° 1. "),
         U("- Véhicule de tourisme")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Query::run(db(), U(c.sql));
        global().SetnbDecDossierRequired(0);
        HeadlessRun headless;
        EXPECT_TRUE(endsIncomplete<ECalcPlans_DM>([&] { compute(headless); }, BatchRun::BrokenText));
        EXPECT_TRUE(headless.log.titles().contains(c.header));
        EXPECT_TRUE(headless.has(c.listed)) << headless.log.text().toStdString();
        EXPECT_TRUE(headless.log.titles().contains(
            U("Le nombre de décimales pour les montants ne pourra être modifié de 2 à 0 que lorsque les montants "
              "pour les objets indiqués ci-dessus auront été corrigés.")));
        EXPECT_EQ(headless.log.lines().last(), U("   LE TRAITEMENT N'EST PAS ARRIVÉ À TERME!"));
        EXPECT_EQ(annuities(1) + annuities(2), 0);
        EXPECT_EQ(global().nbDecDossier(), 2);
        EXPECT_EQ(storedDecimals(), 2);
        Query::run(db(), U(c.undo));
    }
}

TEST_F(CalcPlansTest, AStoppedRunKeepsTheDecimalsAndWhatItSaved)
{
    global().SetnbDecDossierRequired(0);
    HeadlessRun headless;
    // onRecord gets the number of the record under way. Stopping at 2 lets A01 be saved but not
    // A02.
    headless.onRecord = [&](int n) {
        if (n == 2)
            headless.run.requestStop();
    };
    EXPECT_TRUE(endsIncomplete<ECalcPlans_DM>([&] { compute(headless); }, BatchRun::StoppedText));
    EXPECT_GT(annuities(1), 0);
    EXPECT_EQ(annuities(2), 0);
    EXPECT_EQ(global().nbDecDossier(), 2);
    EXPECT_EQ(storedDecimals(), 2);
    EXPECT_EQ(headless.log.lines().last(), U("   TRAITEMENT INTERROMPU PAR L'UTILISATEUR!"));
}

TEST_F(CalcPlansTest, ARefusedSaveIsLoggedAsFailedAndKeepsTheDecimals)
{
    // A module that refuses asset 2's save. A01 is recalculated and A02 is logged as failed with
    // its reason. The decimals stay at 2, with a count of one asset.
    m_factory = [](TGlobalDataModule &g) { return std::make_unique<RefusingModule>(g, 2); };
    global().SetnbDecDossierRequired(0);
    HeadlessRun headless;
    compute(headless);
    EXPECT_EQ(headless.linesStartingWith(U("A0")),
              (QStringList{BatchRun::recordLine(U("A01"), U("Bien A01")) + U(" - Plans recalculés"),
                           BatchRun::recordLine(U("A02"), U("Bien A02")) + U(" - Erreur de mise à jour")}));
    EXPECT_TRUE(headless.has(U("  -Enregistrement refusé")));
    EXPECT_EQ(annuities(2), 0);
    EXPECT_EQ(global().nbDecDossier(), 2);
    EXPECT_EQ(storedDecimals(), 2);
    EXPECT_EQ(headless.log.lines().last(),
              U("Le nombre de décimales pour les montants reste à 2 : 1 immobilisation(s) n'ont pu être "
                "recalculée(s)."));
}

// An asset whose own retrospective flag is set has its closed years
// recomputed too, though the wizard's "forced" boxes are off; the others
// keep their closed years as they are.
TEST_F(CalcPlansTest, AnAssetsOwnRetrospectiveFlagRecomputesItsClosedYears)
{
    {
        // The first run gives the computed plans. Then 2023 is closed, the 2023 annuities of both
        // assets are set to 1, and only A01 gets its own retrospective flag.
        HeadlessRun headless;
        compute(headless);
    }
    // Qualified so as to reach the base's version, which returns amounts by year. The fixture's
    // own annuities(int) hides it.
    const std::map<int, Currency> computed1 = AssetModuleTest::annuities(1);
    const std::map<int, Currency> computed2 = AssetModuleTest::annuities(2);
    ASSERT_FALSE(computed1.at(2023).isZero());
    ASSERT_FALSE(computed2.at(2023).isZero());
    closeYear(2023);
    // The closed year's annuities as an older plan left them.
    Query::run(db(), U("UPDATE IM_Annuités SET DotCptAcquisition = 1 WHERE DébutEx = ?"),
               {QVariant::fromValue(D(2023, 1, 1))});
    Query::run(db(), U("UPDATE IM_Biens SET CalculRetrospectif = 1 WHERE Id_Bien = 1"));

    HeadlessRun headless;
    compute(headless);
    EXPECT_EQ(headless.linesStartingWith(U("A0")),
              (QStringList{BatchRun::recordLine(U("A01"), U("Bien A01")) + U(" - Plans recalculés"),
                           BatchRun::recordLine(U("A02"), U("Bien A02")) + U(" - Plans recalculés")}));
    EXPECT_EQ(AssetModuleTest::annuities(1).at(2023), computed1.at(2023)) << "its own flag: the closed year recomputed";
    EXPECT_EQ(AssetModuleTest::annuities(2).at(2023), C("1")) << "no flag: the closed year kept";
}

/// A module whose save of one asset is refused halfway by the folder: a
/// provision it writes after the asset's row and plans has a key that
/// another user's row took meanwhile.
class KeyTakenModule : public TVazor_DM
{
public:
    KeyTakenModule(TGlobalDataModule &globalData, int refusedId) : TVazor_DM(globalData), m_refusedId(refusedId) {}
    bool ApplyPost(TZEPHDBXErrors *errors, bool bRecursiveCall) override
    {
        // Only the refused asset adds a provision through the dataset. The direct insert then
        // takes the same Id_Provision the post received, so the save runs into that key after
        // writing the asset's row and plans.
        if (cldsMain.fieldByName(U("Id_Bien")).asInteger() == m_refusedId) {
            cldsProv.append();
            cldsProv.fieldByName(U("DateProvision")).setAsDateTime(D(2024, 6, 30));
            cldsProv.fieldByName(U("Montant")).setAsCurrency(C("10"));
            cldsProv.post();
            Query::run(globalData().SQLConnection(),
                       U("INSERT INTO IM_Provisions (Id_Provision, Id_Bien, DateProvision, Montant) "
                         "VALUES (?, 1, ?, 5)"),
                       {cldsProv.fieldByName(U("Id_Provision")).asInteger(), QVariant::fromValue(D(2024, 1, 31))});
        }
        // Every asset, refused or not, is saved by the base ApplyPost.
        return TVazor_DM::ApplyPost(errors, bRecursiveCall);
    }

private:
    int m_refusedId;
};

// The assets of a run are committed together (on SQLite): an asset refused
// in the middle of its block is undone alone, the others stay.
TEST_F(CalcPlansTest, AnAssetRefusedInTheMiddleOfABlockIsUndoneAloneAndTheOthersStay)
{
    // A clock step of 0 keeps every asset in one block. A step of BlockMilliseconds makes each
    // asset end its block.
    const struct
    {
        const char *name;
        qint64 clockStep;
    } cases[] = {
        {"one block", 0},
        {"a block per asset", BatchSaves::BlockMilliseconds},
    };
    addThirdAsset();
    m_factory = [](TGlobalDataModule &g) { return std::make_unique<KeyTakenModule>(g, 2); };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Resets before each case. saved() then reflects this run only, and the previous case's
        // taken provision and annuities are gone.
        Query::run(db(), U("UPDATE IM_Biens SET DateModif = NULL"));
        Query::run(db(), U("DELETE FROM IM_Provisions"));
        Query::run(db(), U("DELETE FROM IM_Annuités"));
        HeadlessRun headless;
        headless.setClockStep(c.clockStep);
        compute(headless);

        EXPECT_EQ(headless.linesStartingWith(U("A0")),
                  (QStringList{BatchRun::recordLine(U("A01"), U("Bien A01")) + U(" - Plans recalculés"),
                               BatchRun::recordLine(U("A02"), U("Bien A02")) + U(" - Erreur de mise à jour"),
                               BatchRun::recordLine(U("A03"), U("Bien A03")) + U(" - Plans recalculés")}));
        EXPECT_FALSE(global().InTrans());
        EXPECT_TRUE(saved(1));
        EXPECT_TRUE(saved(3));
        EXPECT_GT(annuities(1), 0);
        EXPECT_GT(annuities(3), 0);
        EXPECT_FALSE(saved(2));
        EXPECT_EQ(annuities(2), 0);
        EXPECT_EQ(int(Query::scalar(db(), U("SELECT COUNT(*) FROM IM_Provisions WHERE Id_Bien = 2")).toLongLong()), 0);
    }
}

/// The rows of the tables a recomputation writes, every column but the
/// save's time stamps, by table, in key order.
using FolderRows = std::map<QString, std::vector<QVariantList>>;
// The tables compared between a run and the card saves.
const QStringList WrittenTables = {U("IM_Biens"),           U("IM_Annuités"),     U("IM_Ecritures"), U("IM_Provisions"),
                                   U("IM_Revalorisations"), U("IM_SysCompteurs"), U("IM_Params")};

struct TableRows
{
    QStringList columns;
    std::vector<QVariantList> rows;
};

// Column names are kept with the rows so they can be inserted back as read. Rows are ordered by
// their first column.
TableRows tableRows(Connection &c, const QString &table)
{
    TableRows out;
    Query query(c, U("SELECT * FROM ") + table + U(" ORDER BY 1"));
    query.exec();
    for (int i = 0; i < query.columnCount(); ++i)
        out.columns << query.columnName(i);
    while (query.next()) {
        QVariantList row;
        for (int i = 0; i < query.columnCount(); ++i)
            row << query.value(i);
        out.rows.push_back(row);
    }
    return out;
}

// Drops DateModif whatever its case. Every other value is compared as text, with null kept null,
// so two stored forms of one value still match.
FolderRows writtenRows(Connection &c)
{
    FolderRows rows;
    for (const QString &table : WrittenTables) {
        const TableRows read = tableRows(c, table);
        for (const QVariantList &row : read.rows) {
            QVariantList kept;
            for (int i = 0; i < read.columns.size(); ++i)
                if (read.columns.at(i).compare(U("DateModif"), Qt::CaseInsensitive) != 0)
                    kept << (row.at(i).isNull() ? QVariant() : QVariant(row.at(i).toString()));
            rows[table].push_back(kept);
        }
    }
    return rows;
}

// The recomputation writes an asset's rows in its own order (entries built
// once its plans are rebuilt, rows of a table sent together, identifiers
// reserved in blocks inside the run's transaction): what it writes is what
// saving each asset on its card writes.
TEST_F(CalcPlansTest, ARunWritesTheRowsThatSavingEachAssetOnItsCardWrites)
{
    // Two journals, journal settings pointing at them, accounts and generation flags on every
    // asset, a provision on A02, a revaluation on A03 and two annuities on A01. Together they make
    // the run write entries.
    addThirdAsset();
    const auto run = [this](const char *sql) { Query::run(db(), U(sql)); };
    run("INSERT INTO IM_Journaux (Id_Journal, Code, Intitulé) VALUES (901, 'IMACH', 'Achats')");
    run("INSERT INTO IM_Journaux (Id_Journal, Code, Intitulé) VALUES (902, 'IMOD', 'Opérations diverses')");
    run("DELETE FROM IM_ParamsJournaux");
    run("INSERT INTO IM_ParamsJournaux (Id_ParamJournaux, Id_JournAcquisition, Id_JournDotation, Id_JournCession, "
        "Id_JournReval, Id_JournProvision, Id_JournDotInterm) VALUES (1, 901, 902, 902, 902, 902, 902)");
    run("UPDATE IM_Biens SET CompteAchat = '404', CompteAmortissement = '2818', CompteDotation = '6811', "
        "CompteProvision = '2918', GénérerAchat = 1, GénérerDotation = 1, GénérerProvision = 1");
    addProvision(7001, 2, D(2024, 12, 31), "150");
    addRevaluation(7002, 3, D(2025, 6, 30), "400");
    // Stored plans that the recomputation changes: their entries are rewritten.
    addAnnuity(7003, 1, 2023, "100");
    addAnnuity(7004, 1, 2024, "100");
    StoredProc(db(), QStringLiteral("IM_spCheckIDs")).execProc();

    // A copy of every written table, taken before the run, to restore for the card path.
    std::map<QString, TableRows> before;
    for (const QString &table : WrittenTables)
        before[table] = tableRows(db(), table);
    {
        HeadlessRun headless;
        compute(headless);
        EXPECT_EQ(headless.linesStartingWith(U("A0")).filter(U(" - Plans recalculés")).size(), 3)
            << headless.log.lines().join(u'\n').toStdString();
    }
    const FolderRows batch = writtenRows(db());
    EXPECT_GT(int(batch.at(U("IM_Ecritures")).size()), 10) << "entries written";

    // The folder as it was, then each asset saved as its card saves it.
    for (const auto &[table, rows] : before) {
        // Empties each table and inserts its saved rows back, so the card saves start from the
        // same data, counters and settings included.
        Query::run(db(), U("DELETE FROM ") + table);
        QStringList markers;
        for (int i = 0; i < rows.columns.size(); ++i)
            markers << U("?");
        for (const QVariantList &row : rows.rows)
            Query::run(db(),
                       U("INSERT INTO ") + table + U(" (") + rows.columns.join(U(", ")) + U(") VALUES (") +
                           markers.join(U(", ")) + U(")"),
                       row);
    }
    // Each asset is loaded, its plans are rebuilt on both sides and it is saved. The first error's
    // description is shown if a save fails.
    TVazor_DM dm(global());
    dm.OpenDataSets(true);
    for (const int id : {1, 2, 3}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(dm.LoadCldsMain(id, 0));
        dm.ReinitPlan(TDotTypes{dtComptable, dtFiscale}, false, false);
        TZEPHDBXErrors errors;
        ASSERT_TRUE(dm.ApplyPost(&errors, false))
            << (errors.Count() ? errors.getError(0)->ShortDescript() : U("")).toStdString();
    }
    const FolderRows card = writtenRows(db());
    for (const QString &table : WrittenTables) {
        SCOPED_TRACE(table.toStdString());
        // Every table must hold the same rows after both paths.
        EXPECT_EQ(batch.at(table), card.at(table));
    }
}

TEST_F(CalcPlansTest, AStopInTheMiddleOfABlockKeepsWhatWasDone)
{
    addThirdAsset();
    HeadlessRun headless;
    // A clock step of 0 keeps all three assets in one block. Stopping at record 3 still commits
    // the first two and leaves A03 unsaved, with no transaction left open.
    headless.setClockStep(0);
    headless.onRecord = [&](int n) {
        if (n == 3)
            headless.run.requestStop();
    };
    EXPECT_TRUE(endsIncomplete<ECalcPlans_DM>([&] { compute(headless); }, BatchRun::StoppedText));
    EXPECT_FALSE(global().InTrans());
    EXPECT_EQ(headless.linesStartingWith(U("A0")),
              (QStringList{BatchRun::recordLine(U("A01"), U("Bien A01")) + U(" - Plans recalculés"),
                           BatchRun::recordLine(U("A02"), U("Bien A02")) + U(" - Plans recalculés")}));
    EXPECT_GT(annuities(1), 0);
    EXPECT_GT(annuities(2), 0);
    EXPECT_EQ(annuities(3), 0);
    EXPECT_FALSE(saved(3));
}

} // namespace
} // namespace rz::test
