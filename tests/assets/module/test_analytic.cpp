/*
 * Tests the analytic distribution of an asset in an integrated folder. AnalyticCard hands the
 * asset module a real TVazorAna_DM and keeps a pointer to it, so tests can type into its buffer,
 * read totals and save through the asset module. QuietPostingModule leaves out the posting calls,
 * so card saves touch only distribution rows. HistoryTest adds a historical date and a
 * TAnaRepart_DM built on the card's module, whose saves do reach the posting procedures that
 * ProcedureSpy watches. The last fixture checks that an independent folder gets no analytic
 * module.
 */
#include "AssetModuleTestSupport.h"

#include "assets/module/AnaRepartDM.h"
#include "assets/module/VazorAnaDM.h"
#include "tests/support/QtPrinters.h"

namespace rz::test {
namespace {

/// A card whose asset module gets the real analytic module.
class AnalyticCard : public RecordingOwner
{
public:
    // The owner is always of kind Card, so the asset module treats it as the asset card.
    AnalyticCard() : RecordingOwner(AssetOwnerKind::Card) {}
    // The asset module calls this when it wants an analytic module; ownership passes to the caller
    // through the unique_ptr, and only a raw pointer stays here for the tests.
    std::unique_ptr<AssetAnalytics> createAnaModule(TVazor_DM &asset) override
    {
        // Built on the asset module's global data module, so it shares that module's connection
        // and preferences.
        auto analytics = std::make_unique<TVazorAna_DM>(asset.globalData());
        created = analytics.get();
        return analytics;
    }
    // Counts the module's notices; the model test expects exactly one after a single type change.
    void analyticTypeChanged() override { ++typeChanges; }

    // Stays null while the asset module never asks for an analytic module, and dangles once that
    // module is destroyed.
    TVazorAna_DM *created = nullptr; // owned by the asset module
    int typeChanges = 0;
};

/// The module with its posting to the accounting left out: these tests look
/// at the distribution rows only.
class QuietPostingModule : public TVazor_DM
{
public:
    using TVazor_DM::TVazor_DM;
    // No entries are posted, so a card save writes only the asset and its distribution rows.
    void KVUpdateEcr(TEcrType, DateTime) override {}
    void PurgeAnaRepart() override {}
};

/// The stand-in accounting with a second plan, and a model whose shares are
/// thirds: asset 20 has a distribution of its own, asset 21 none.
class AnalyticTest : public IntegratedAssetModuleTest
{
protected:
    // The base SetUp lays the integrated folder and its years 2022 to 2024 first; the rows below
    // need that folder.
    void SetUp() override
    {
        IntegratedAssetModuleTest::SetUp();
        // Section 4 belongs to plan 2 (GEO); model 2's three lines add up to 0.3333 + 0.3333 +
        // 0.3334 = 1.
        for (const char *sql : {
                 "INSERT INTO ANAPLANS (ANPID, ANPCODE, ANPINTITULE, ANPLGSECTION, ANPISACTIF) "
                 "VALUES (2, 'GEO', 'Géographie', 6, 0)",
                 "INSERT INTO ANASECTIONS (ANSID, ANPID, ANSCODE, ANSINTITULE) VALUES (4, 2, 'NORD', 'Région nord')",
                 "INSERT INTO ANAMODELEENT (ANMID, ANMCODE, ANMINTITULE) VALUES (2, 'TIERS', 'Par tiers')",
                 "INSERT INTO ANAMODELELIG (ANMID, ANSID, ANMVALUE) VALUES (2, 1, 0.3333)",
                 "INSERT INTO ANAMODELELIG (ANMID, ANSID, ANMVALUE) VALUES (2, 2, 0.3333)",
                 "INSERT INTO ANAMODELELIG (ANMID, ANSID, ANMVALUE) VALUES (2, 3, 0.3334)",
             })
            Query::run(db(), U(sql));
        addAsset({.id = 20, .code = U("B20")});
        addAsset({.id = 21, .code = U("B21")});
        // Only asset 20 gets analytic type 1303; asset 21 gets just the application date and keeps
        // a null type.
        Query::run(db(),
                   QStringLiteral("UPDATE IM_Biens SET Id_TypeAnalytique = 1303, DateAppAnalyt = ? "
                                  "WHERE Id_Bien = 20"),
                   {QVariant::fromValue(D(2023, 1, 1))});
        Query::run(db(), QStringLiteral("UPDATE IM_Biens SET DateAppAnalyt = ? WHERE Id_Bien = 21"),
                   {QVariant::fromValue(D(2023, 1, 1))});
        // Each batch of rows inserted here with explicit identifiers is followed by this
        // procedure, as in addCurrentRow and HistoryTest::SetUp.
        StoredProc(db(), QStringLiteral("IM_spCheckIDs")).execProc();
    }

    // A current row (Historique 0) dated 2023-01-01 whose share is stored as a fraction: "0.5"
    // shows as 50 in the buffer.
    void addCurrentRow(int id, int bien, int section, const char *share)
    {
        Query::run(db(),
                   QStringLiteral("INSERT INTO IM_AnaParamRepart (Id_AnaParamRepart, Id_Bien, Historique, DateEffet, "
                                  "Id_Section, AnEPourcent) VALUES (?, ?, 0, ?, ?, ?)"),
                   {id, bien, QVariant::fromValue(D(2023, 1, 1)), section, QVariant::fromValue(C(share))});
        StoredProc(db(), QStringLiteral("IM_spCheckIDs")).execProc();
    }

    /// The asset's current rows as "section=share", in section order.
    QStringList currentRows(int bien)
    {
        // Ordered by section, so comparisons do not depend on the order of inserts.
        Query rows(db(), QStringLiteral("SELECT Id_Section, AnEPourcent FROM IM_AnaParamRepart "
                                        "WHERE Id_Bien = ? AND Historique = 0 ORDER BY Id_Section"));
        rows.bind(0, bien);
        rows.exec();
        QStringList out;
        while (rows.next())
            out << QString::number(rows.integer(0)) + u'=' + rows.currency(1).toString();
        return out;
    }

    // The first column of the first row, cast through long long, for COUNT queries.
    int count(const char *sql) { return int(Query::scalar(db(), U(sql)).toLongLong()); }

    /// The card's module standing on asset \a id.
    std::unique_ptr<QuietPostingModule> cardOn(int id)
    {
        // Every module made here reports to the one fixture card, so m_card.created always points
        // at the analytic module of the most recent call. This cardOn hides the base one, which
        // makes a fresh RecordingOwner each time.
        auto dm = std::make_unique<QuietPostingModule>(global(), &m_card);
        dm->OpenDataSets(true);
        EXPECT_TRUE(dm->LoadCldsMain(id, 0));
        // The card shows the asset it stands on.
        dm->SynchroFrmCode();
        return dm;
    }

    // Lists the rows of every plan: the master link is lifted first, then restored so later typing
    // again sees only the located plan. Each row reads "code=percent@plan", e.g. "FAB=50@1"; a
    // section unknown to the accounting shows "=25@-1".
    static QStringList bufferRows(TVazorAna_DM &ana)
    {
        DataSet &buffer = ana.cldsAnaRepartition;
        buffer.clearMaster();
        QStringList out;
        for (buffer.first(); !buffer.eof(); buffer.next())
            out << buffer.fieldByName(U("ANSCODE")).asString() + u'=' +
                       buffer.fieldByName(U("ANEPOURCENT")).asCurrency().toString() + u'@' +
                       QString::number(buffer.fieldByName(U("Id_Plan")).asInteger());
        // Without this link, typeRow's locate on cldsAnaPlans would no longer choose the plan a
        // new row belongs to.
        buffer.setMaster(&ana.cldsAnaPlans, U("ANPID"), U("Id_Plan"));
        return out;
    }

    AnalyticCard m_card;
};

/// Types one row of the buffer on the plan of its section.
void typeRow(TVazorAna_DM &ana, const char *plan, const char *section, const char *percent)
{
    // Locating the plan moves the master, so the appended row lands on that plan. A failed ASSERT
    // returns from typeRow only, and the test goes on.
    ASSERT_TRUE(ana.cldsAnaPlans.locate(U("ANPCODE"), U(plan)));
    DataSet &buffer = ana.cldsAnaRepartition;
    buffer.append();
    buffer.fieldByName(U("ANSCODE")).setAsString(U(section));
    buffer.fieldByName(U("ANEPOURCENT")).setAsCurrency(C(percent));
    // The module checks the row on post and throws EVazorAna_DM on refusal, leaving the row for
    // the caller to cancel.
    buffer.post();
}

// The 100% limit holds per plan: 60 on ACT plus 60 on GEO is accepted, while 60 + 40 + 1 on ACT is
// refused. Thirds of 33.33 + 33.33 + 33.34 make exactly 100 and pass.
TEST_F(AnalyticTest, TheBufferKeepsEachPlanWithinAHundredPercent)
{
    const QString over = U("La somme des pourcentages de répartition ne peut excéder 100%");
    const QString range = U("Le pourcentage de répartition doit être supérieur à 0 et inférieur ou égal à 100");
    struct Row
    {
        const char *plan;
        const char *section;
        const char *percent;
    };
    const struct
    {
        const char *name;
        std::vector<Row> accepted;
        Row last;
        QString refusal; ///< empty: the last row is accepted too
    } cases[] = {
        {"60 + 40 then 1 more", {{"ACT", "FAB", "60"}, {"ACT", "POSE", "40"}}, {"ACT", "TOTAL", "1"}, over},
        {"60 on each of two plans", {{"ACT", "FAB", "60"}}, {"GEO", "NORD", "60"}, QString()},
        {"0", {}, {"ACT", "FAB", "0"}, range},
        {"100.01", {}, {"ACT", "FAB", "100.01"}, range},
        {"no section", {}, {"ACT", "", "10"}, U("Veuillez renseigner la section")},
        {"thirds", {{"ACT", "FAB", "33.33"}, {"ACT", "POSE", "33.33"}}, {"ACT", "TOTAL", "33.34"}, QString()},
    };
    TVazorAna_DM ana(global());
    // The same analytic type that asset 20 carries.
    ana.SetCurrentAnaType(1303);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty buffer, so no earlier rows count toward its total.
        ana.EmptyDataSet();
        for (const Row &row : c.accepted)
            typeRow(ana, row.plan, row.section, row.percent);
        if (c.refusal.isEmpty()) {
            typeRow(ana, c.last.plan, c.last.section, c.last.percent);
        } else {
            EXPECT_TRUE(throwsWithMessage<EVazorAna_DM>(
                [&] { typeRow(ana, c.last.plan, c.last.section, c.last.percent); }, c.refusal));
            // Discards the refused row, which post left pending.
            ana.cldsAnaRepartition.cancel();
        }
    }
    // The thirds case runs last, so its rows are the ones still in the buffer: 33.33 + 33.33 +
    // 33.34 = 100.
    EXPECT_EQ(ana.TotalRepart(), C("100")) << "the thirds on their plan";

    // An edit counts the row's new percentage in place of its former one.
    ana.EmptyDataSet();
    // With POSE at 40, raising FAB to 61 gives 101 and is refused; lowering it to 55 gives 95.
    typeRow(ana, "ACT", "FAB", "60");
    typeRow(ana, "ACT", "POSE", "40");
    DataSet &buffer = ana.cldsAnaRepartition;
    ASSERT_TRUE(buffer.locate(U("ANSCODE"), U("FAB")));
    buffer.edit();
    buffer.fieldByName(U("ANEPOURCENT")).setAsCurrency(C("61"));
    EXPECT_TRUE(throwsWithMessage<EVazorAna_DM>([&] { buffer.post(); }, over));
    buffer.fieldByName(U("ANEPOURCENT")).setAsCurrency(C("55"));
    buffer.post();
    EXPECT_EQ(ana.TotalRepart(), C("95"));
    // A plan counts as used only while it holds rows.
    EXPECT_TRUE(ana.IsUsedPlan(U("ACT")));
    EXPECT_FALSE(ana.IsUsedPlan(U("GEO")));
}

// Model 2's fractions appear in the buffer as percentages (0.3333 as 33.33) and are stored back as
// fractions by ApplyPost.
TEST_F(AnalyticTest, AModelOfThirdsIsShownInPercentAndStoredBackAsFractions)
{
    std::unique_ptr<QuietPostingModule> dm = cardOn(21);
    TVazorAna_DM &ana = *m_card.created;
    dm->cldsMain.edit();
    // The model is set before the type; the type change is the single notice counted below.
    dm->cldsMain.fieldByName(U("Id_AnaModele")).setAsInteger(2);
    dm->cldsMain.fieldByName(U("Id_TypeAnalytique")).setAsInteger(1301);
    EXPECT_EQ(m_card.typeChanges, 1);
    EXPECT_EQ(bufferRows(ana), (QStringList{U("FAB=33.33@1"), U("POSE=33.33@1"), U("TOTAL=33.34@1")}));
    EXPECT_EQ(ana.TotalRepart(), C("100"));
    // Under a model only the plans it uses are listed.
    EXPECT_EQ(ana.cldsAnaPlans.recordCount(), 1);
    // AnaDataModified is true until ApplyPost stores the rows, and false afterwards.
    EXPECT_TRUE(dm->AnaDataModified());

    TZEPHDBXErrors errors;
    // On failure the errors' long texts go into the assertion message.
    ASSERT_TRUE(dm->ApplyPost(&errors)) << longTexts(errors).join(u'\n').toStdString();
    EXPECT_EQ(currentRows(21), (QStringList{U("1=0.3333"), U("2=0.3333"), U("3=0.3334")}));
    EXPECT_FALSE(dm->AnaDataModified());
}

// Section 99 is absent from ANASECTIONS. Typing an unknown code on the FAB row turns its section
// into -1. Saving keeps the row of the gone section 99 and drops the -1 row, leaving "99=0.25".
TEST_F(AnalyticTest, SavingKeepsARowOfAGoneSectionAndDropsACodeThatIsNoSection)
{
    addCurrentRow(500, 20, 1, "0.5");
    addCurrentRow(501, 20, 99, "0.25");
    std::unique_ptr<QuietPostingModule> dm = cardOn(20);
    TVazorAna_DM &ana = *m_card.created;
    EXPECT_EQ(bufferRows(ana), (QStringList{U("=25@-1"), U("FAB=50@1")}));
    EXPECT_FALSE(ana.DataModified()) << "loading the asset's rows changes nothing";
    EXPECT_FALSE(ana.cldsAnaRepartition.locate(U("ID_Section"), 99)) << "a gone section belongs to no plan";

    ASSERT_TRUE(ana.cldsAnaPlans.locate(U("ANPCODE"), U("ACT")));
    DataSet &buffer = ana.cldsAnaRepartition;
    ASSERT_TRUE(buffer.locate(U("ANSCODE"), U("FAB")));
    buffer.edit();
    buffer.fieldByName(U("ANSCODE")).setAsString(U("INCONNU"));
    // An unknown code gives section -1 and the label below, rather than a refusal.
    EXPECT_EQ(buffer.fieldByName(U("ID_Section")).asInteger(), -1);
    EXPECT_EQ(buffer.fieldByName(U("ANSINTITULE")).asString(), U("Section inexistante en comptabilité"));
    buffer.post();

    TZEPHDBXErrors errors;
    ASSERT_TRUE(dm->ApplyPost(&errors)) << longTexts(errors).join(u'\n').toStdString();
    EXPECT_EQ(currentRows(20), QStringList{U("99=0.25")});
}

TEST_F(AnalyticTest, WithoutTheAccountingsConsentOnlyADistributedAssetChanges)
{
    // With PRFISANAL set to 0, AnalytAllowed turns false, which the card's module checks before
    // any analytic change.
    Query::run(db(), QStringLiteral("UPDATE PREFERENCES SET PRFISANAL = 0"));
    ASSERT_FALSE(global().AnalytAllowed());
    const QString refused = TVazor_DM::AnalyticRefusedMessage();

    std::unique_ptr<QuietPostingModule> dm = cardOn(21);
    dm->cldsMain.edit();
    Field &type = dm->cldsMain.fieldByName(U("Id_TypeAnalytique"));
    // Asset 21 has no type yet, so setting one is refused at once and the field stays null.
    EXPECT_TRUE(throwsWithMessage<EVazor_DM>([&] { type.setAsInteger(1302); }, refused));
    EXPECT_TRUE(type.isNull());

    // The date of application stays on the acquisition.
    Field &date = dm->cldsMain.fieldByName(U("DateAppAnalyt"));
    date.setAsDateTime(D(2023, 6, 1));
    // Moving the date is refused only on post, and the date goes back to the acquisition date.
    EXPECT_TRUE(throwsWithMessage<EVazor_DM>([&] { dm->cldsMain.post(); }, refused));
    EXPECT_EQ(date.asDateTime(), D(2023, 1, 1));
    dm->cldsMain.cancel();

    // An asset distributed already may change.
    std::unique_ptr<QuietPostingModule> distributed = cardOn(20);
    distributed->cldsMain.edit();
    // Section 2 is POSE; with type 1302 the buffer holds POSE alone at 100. Both cards share
    // m_card, so created now belongs to this second module.
    distributed->cldsMain.fieldByName(U("Id_AnaSection")).setAsInteger(2);
    distributed->cldsMain.fieldByName(U("Id_TypeAnalytique")).setAsInteger(1302);
    EXPECT_EQ(bufferRows(*m_card.created), QStringList{U("POSE=100@1")});
}

// Setting DateAppAnalyt moves DateEffet of the current rows at once, before any post.
TEST_F(AnalyticTest, TheDateOfApplicationMovesTheCurrentRows)
{
    addCurrentRow(500, 20, 1, "0.5");
    std::unique_ptr<QuietPostingModule> dm = cardOn(20);
    dm->cldsMain.edit();
    dm->cldsMain.fieldByName(U("DateAppAnalyt")).setAsDateTime(D(2023, 7, 1));
    EXPECT_EQ(dm->cldsAnaParamRepart.fieldByName(U("DateEffet")).asDateTime(), D(2023, 7, 1));
}

// ---------------------------------------------------------------- the history

/// Asset 20 with a distributed historical date (1 June 2022: FAB and POSE
/// by halves) and its history open, the entries sent again up to the end of
/// 2021.
class HistoryTest : public AnalyticTest
{
protected:
    void SetUp() override
    {
        AnalyticTest::SetUp();
        // History rows are dated 2022-06-01 with fraction 0.5 each, shown as 50.
        addHistoryRow(600, 1, "0.5");
        addHistoryRow(601, 2, "0.5");
        StoredProc(db(), QStringLiteral("IM_spCheckIDs")).execProc();
        m_dm = cardOn(20);
        // The history module holds a reference to the card's module, which is why TearDown resets
        // it first.
        m_history = std::make_unique<TAnaRepart_DM>(*m_dm);
        // The bound 2021-12-31 is the UpBoundDate that the posting test expects on each update
        // call.
        m_history->SynchroAnaRepartDate(20, D(2021, 12, 31), D(2023, 1, 1));
    }

    void TearDown() override
    {
        // The modules go before the global data module they work with.
        m_history.reset();
        // The card's module goes after the history module that refers to it.
        m_dm.reset();
        AnalyticTest::TearDown();
    }

    // Taking the section as a QVariant, and a null share pointer, lets a row store NULL in either
    // column.
    void addHistoryRow(int id, const QVariant &section, const char *share)
    {
        Query::run(
            db(),
            QStringLiteral("INSERT INTO IM_AnaParamRepart (Id_AnaParamRepart, Id_Bien, Historique, DateEffet, "
                           "Id_Section, AnEPourcent) VALUES (?, 20, 1, ?, ?, ?)"),
            {id, QVariant::fromValue(D(2022, 6, 1)), section, share ? QVariant::fromValue(C(share)) : QVariant()});
    }

    /// The rows of the historical date as "section=share" ("-" for NULL).
    QStringList historyRows()
    {
        Query rows(db(), QStringLiteral("SELECT Id_Section, AnEPourcent FROM IM_AnaParamRepart "
                                        "WHERE Id_Bien = 20 AND Historique = 1 ORDER BY Id_Section"));
        rows.exec();
        QStringList out;
        while (rows.next())
            out << (rows.isNull(0) ? U("-") : QString::number(rows.integer(0))) + u'=' +
                       (rows.isNull(1) ? U("-") : rows.currency(1).toString());
        return out;
    }

    /// A new section row on the current plan of the date.
    void addSection(int section, const char *percent)
    {
        DataSet &sections = m_history->cldsAnaRepartSections;
        sections.append();
        sections.fieldByName(U("Id_Section")).setAsInteger(section);
        sections.fieldByName(U("AnEPourcent")).setAsCurrency(C(percent));
        sections.post();
    }

    std::unique_ptr<QuietPostingModule> m_dm;
    std::unique_ptr<TAnaRepart_DM> m_history;
};

// The loaded date is distributed (Repartie 1) with two sections, the first FAB at 50. Editing to
// thirds and adding 33.34 reaches 100; a further 0.01 would make 100.01 and is refused.
TEST_F(HistoryTest, AShareIsShownInPercentAndStoredExactly)
{
    DataSet &dates = m_history->cldsAnaRepartDate;
    ASSERT_EQ(dates.recordCount(), 1);
    EXPECT_EQ(dates.fieldByName(U("Repartie")).asInteger(), 1);
    DataSet &sections = m_history->cldsAnaRepartSections;
    ASSERT_EQ(sections.recordCount(), 2);
    EXPECT_EQ(sections.fieldByName(U("AnEPourcent")).asCurrency(), C("50"));
    EXPECT_EQ(sections.fieldByName(U("CodeSection")).asString(), U("FAB"));
    EXPECT_TRUE(m_history->IsUsedPlan(U("ACT")));

    // Thirds: the two halves become 33.33 and 33.33, and a third row 33.34.
    for (sections.first(); !sections.eof(); sections.next()) {
        sections.edit();
        sections.fieldByName(U("AnEPourcent")).setAsCurrency(C("33.33"));
        sections.post();
    }
    addSection(3, "33.34");
    EXPECT_TRUE(throwsWithMessage<EAnaRepart_DM>([&] { addSection(4, "0.01"); },
                                                 U("La somme des pourcentages de répartition ne peut excéder 100%")));
    // Drops the refused append, so ApplyUpdates stores only the three rows.
    sections.cancel();
    ASSERT_TRUE(m_history->ApplyUpdates()) << longTexts(m_history->Errors()).join(u'\n').toStdString();
    EXPECT_EQ(historyRows(), (QStringList{U("1=0.3333"), U("2=0.3333"), U("3=0.3334")}));
    EXPECT_FALSE(m_history->HasPendingChanges());
}

// Clearing Repartie replaces the date's rows with one row whose section and share are both NULL.
// Distributing it again with section 4 at 100 stores only "4=1", and the marker row is gone.
TEST_F(HistoryTest, ADateNoLongerDistributedKeepsOneMarkerRow)
{
    DataSet &dates = m_history->cldsAnaRepartDate;
    dates.edit();
    dates.fieldByName(U("Repartie")).setAsInteger(0);
    dates.post();
    ASSERT_TRUE(m_history->ApplyUpdates()) << longTexts(m_history->Errors()).join(u'\n').toStdString();
    EXPECT_EQ(historyRows(), QStringList{U("-=-")});

    // Distributed again, the marker goes.
    m_history->SynchroAnaRepartDate(20, D(2021, 12, 31), D(2023, 1, 1));
    ASSERT_EQ(dates.fieldByName(U("Repartie")).asInteger(), 0);
    dates.edit();
    dates.fieldByName(U("Repartie")).setAsInteger(1);
    dates.post();
    m_history->SynchroAnaPlan(1);
    addSection(4, "100");
    ASSERT_TRUE(m_history->ApplyUpdates()) << longTexts(m_history->Errors()).join(u'\n').toStdString();
    EXPECT_EQ(historyRows(), QStringList{U("4=1")});
}

// Section 3 is deleted from ANASECTIONS after it was typed. The save fails naming identifier 3,
// the stored rows stay at halves, no procedure is called, and the edits remain pending.
TEST_F(HistoryTest, ASectionRemovedMeanwhileWritesNothing)
{
    DataSet &sections = m_history->cldsAnaRepartSections;
    ASSERT_TRUE(sections.locate(U("Id_Section"), 1));
    sections.deleteRecord();
    addSection(3, "50");
    // Another user removes the section from the accounting.
    Query::run(db(), QStringLiteral("DELETE FROM ANASECTIONS WHERE ANSID = 3"));
    // Installed after the edits, so it counts only what the save calls.
    ProcedureSpy spy(global().SQLConnection());
    EXPECT_FALSE(m_history->ApplyUpdates());
    EXPECT_EQ(longTexts(m_history->Errors()),
              QStringList{U("La section d'identifiant [3] a été supprimée par un autre utilisateur!")});
    EXPECT_EQ(historyRows(), (QStringList{U("1=0.5"), U("2=0.5")}));
    EXPECT_EQ(spy.total(), 0);
    EXPECT_TRUE(m_history->HasPendingChanges()) << "the changes stay, to be corrected";
}

// Two passes on the same module. When the accounting answers status 5, the save fails with one
// error after the first update call, and two history rows remain. With status 0 it purges once and
// then sends six updates of types 401, 404, 405, 403, 406 and 402, each with Force 1 and bound
// 2021-12-31.
TEST_F(HistoryTest, TheEntriesAreSentAgainInTheFoldersOrderAndARefusalUndoesAll)
{
    DataSet &dates = m_history->cldsAnaRepartDate;
    const struct
    {
        const char *name;
        int status;
    } cases[] = {{"refused by the accounting", 5}, {"posted", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ProcedureSpy spy(global().SQLConnection());
        // The procedure still runs; only the Status it returned is replaced before the module
        // reads it.
        spy.statuses[U("IMkv_spUpdateEcritures")] = c.status;
        m_history->AddRepartDate(D(2022, 9, 1));
        m_history->SynchroAnaPlan(1);
        addSection(1, "100");
        const bool saved = m_history->ApplyUpdates();
        // No transaction is left open in either case, whether the save is refused or succeeds.
        EXPECT_FALSE(global().InTrans());
        if (c.status) {
            EXPECT_FALSE(saved);
            ASSERT_EQ(m_history->Errors().Count(), 1);
            EXPECT_TRUE(m_history->Errors().getError(0)->ShortDescript().startsWith(
                U("Transfert vers la comptabilité : Ecriture d")));
            EXPECT_EQ(count("SELECT COUNT(*) FROM IM_AnaParamRepart WHERE Historique = 1"), 2);
            EXPECT_EQ(spy.calls[U("IMkv_spUpdateEcritures")], 1) << "the first refusal stops";
            // Dropping the added date makes the second pass start from the single loaded date.
            m_history->CancelUpdates();
            EXPECT_EQ(dates.recordCount(), 1);
            continue;
        }
        ASSERT_TRUE(saved) << longTexts(m_history->Errors()).join(u'\n').toStdString();
        // Three history rows: the two of 2022-06-01 plus the new row dated 2022-09-01.
        EXPECT_EQ(count("SELECT COUNT(*) FROM IM_AnaParamRepart WHERE Historique = 1"), 3);
        const std::vector<QString> expected{U("IM_spPurgeAnaRepart"),    U("IMkv_spUpdateEcritures"),
                                            U("IMkv_spUpdateEcritures"), U("IMkv_spUpdateEcritures"),
                                            U("IMkv_spUpdateEcritures"), U("IMkv_spUpdateEcritures"),
                                            U("IMkv_spUpdateEcritures")};
        EXPECT_EQ(spy.order, expected);
        EXPECT_EQ(spy.values("IMkv_spUpdateEcritures", "Type"), (QVariantList{401, 404, 405, 403, 406, 402}));
        for (const QVariant &force : spy.values("IMkv_spUpdateEcritures", "Force"))
            EXPECT_EQ(force.toInt(), 1);
        for (const QVariant &bound : spy.values("IMkv_spUpdateEcritures", "UpBoundDate"))
            EXPECT_EQ(bound.value<DateTime>(), D(2021, 12, 31));
        EXPECT_EQ(spy.values("IM_spPurgeAnaRepart", "IdBien"), QVariantList{20});
    }
}

/// An independent folder: the card's module gets no analytic module.
class IndependentAnalyticTest : public AssetModuleTest
{
};

// In an independent folder the module never calls createAnaModule, so AnaModule stays null.
// Setting a type and calling SaveAnaParam then calls none of the watched procedures.
TEST_F(IndependentAnalyticTest, AnIndependentFolderHasNoAnalyticModule)
{
    addYears(2022, 3);
    addAsset({.id = 20, .code = U("B20")});
    ProcedureSpy spy(global().SQLConnection());
    // The card is declared before dm, so it is destroyed after the module that points to it.
    AnalyticCard card;
    TVazor_DM dm(global(), &card);
    dm.OpenDataSets(true);
    ASSERT_TRUE(dm.LoadCldsMain(20, 0));
    EXPECT_EQ(card.created, nullptr);
    EXPECT_EQ(dm.AnaModule(), nullptr);
    dm.cldsMain.edit();
    dm.cldsMain.fieldByName(U("Id_TypeAnalytique")).setAsInteger(1303);
    dm.SaveAnaParam();
    EXPECT_EQ(spy.total(), 0);
}

} // namespace
} // namespace rz::test
