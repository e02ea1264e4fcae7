// The main window's commands open the modules' windows, one of each.
#include "accounting/analytics/AnaModelesFrm.h"
#include "accounting/analytics/AnaPlansFrm.h"
#include "accounting/leases/CreditsBailsDM.h"
#include "accounting/leases/CreditsBailsFrm.h"
#include "accounting/parameters/ParamsGenEcrFrm.h"
#include "accounting/references/RegroupementsDM.h"
#include "accounting/references/RegroupementsFrm.h"
#include "accounting/templates/TemplatesFrm.h"
#include "apps/riza/RizaCommands.h"
#include "assets/card/VazorFrm.h"
#include "assets/module/VazorDM.h"
#include "platform/core/MessageBox.h"
#include "platform/ui/CommandRegistry.h"
#include "platform/ui/FormRegistry.h"
#include "reports/data/ReportsDM.h"
#include "reports/data/ZEPHReportDiagFrm.h"
#include "reports/repository/ZEPHReportsManager.h"
#include "reports/repository/ZEPHReportsManagerFrm.h"
#include "shell/ShellGlobals.h"
#include "tests/accounting/RecordsTestSupport.h"
#include "tests/support/WhenShown.h"

#include <QtCore/QPointer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

namespace rz::test {
namespace {

class RizaCommands : public RecordsTest
{
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        // The global data module points at the test's globals before the commands are registered
        // and while they run; TearDown clears it again after the forms are gone, undoing SetUp in
        // reverse order.
        setGlobalDataModule(&globals());
        registerRizaCommands(commands);
    }
    // Every form still registered is deleted, so each test starts with no window open and its
    // one-window counts are not thrown off by an earlier test.
    void TearDown() override
    {
        for (QWidget *form : FormRegistry::instance().forms())
            delete form;
        setGlobalDataModule(nullptr);
        RecordsTest::TearDown();
    }

    // Collects each registered form that qobject_cast accepts as Form, so a base class counts all
    // of its subclasses: TRegroupements_Frm counts the three grouping windows at the end of the
    // first test.
    template <typename Form> QList<Form *> open() const
    {
        QList<Form *> found;
        for (QWidget *form : FormRegistry::instance().forms())
            if (auto *f = qobject_cast<Form *>(form))
                found << f;
        return found;
    }

    // The registry the Riza commands are registered into in SetUp; each test runs commands by name
    // through it, with a null parent.
    CommandRegistry commands;
};

TEST_F(RizaCommands, EachGroupingCommandShowsItsOneWindow)
{
    // Gives grouping 3 the caption "Familles", which its window takes as its title; groupings 1
    // and 2 get none here, and grouping 2's window shows "Regroupement 2".
    globals().SetRgForms(3, QStringLiteral("Familles"));
    ASSERT_TRUE(commands.run(QStringLiteral("aaRegroupement3"), nullptr));
    ASSERT_EQ(open<TRegroupements_3_Frm>().size(), 1);
    // Held in a QPointer, so the checks below would read null rather than a freed window if the
    // form were destroyed.
    QPointer<TRegroupements_3_Frm> third = open<TRegroupements_3_Frm>().first();
    EXPECT_TRUE(third->isVisible());
    EXPECT_EQ(third->windowTitle(), QStringLiteral("Familles"));
    EXPECT_EQ(third->Regroupements_DM().IdType(), 3);

    // Running the same command again must bring back the open window, not build a second one, so
    // the count stays 1.
    ASSERT_TRUE(commands.run(QStringLiteral("aaRegroupement3"), nullptr));
    EXPECT_EQ(open<TRegroupements_3_Frm>().size(), 1);

    ASSERT_TRUE(commands.run(QStringLiteral("aaRegroupement1"), nullptr));
    ASSERT_TRUE(commands.run(QStringLiteral("aaRegroupement2"), nullptr));
    // Windows for groupings 1, 2 and 3 are now open, one each, so the base type counts 3.
    EXPECT_EQ(open<TRegroupements_Frm>().size(), 3);
    EXPECT_EQ(open<TRegroupements_1_Frm>().first()->Regroupements_DM().IdType(), 1);
    EXPECT_EQ(open<TRegroupements_2_Frm>().first()->windowTitle(), QStringLiteral("Regroupement 2"));
}

TEST_F(RizaCommands, TheGeneralParametersCommandShowsItsOneWindow)
{
    ASSERT_TRUE(commands.run(QStringLiteral("aParmGen"), nullptr));
    ASSERT_TRUE(commands.run(QStringLiteral("aParmGen"), nullptr));
    ASSERT_EQ(open<TParamsGenEcr_Frm>().size(), 1);
    EXPECT_TRUE(open<TParamsGenEcr_Frm>().first()->isVisible());
}

TEST_F(RizaCommands, TheCardCommandAndTheAssetsListShowTheOneAssetCard)
{
    // One open financial year (Clos 0) covering 2024 is written before any card opens.
    Query::run(other(), QStringLiteral("INSERT INTO IM_Exercices (Id_Exercice, Début, Fin, Clos) VALUES (1, ?, ?, 0)"),
               {QVariant::fromValue(DateTime::encodeDate(2024, 1, 1)),
                QVariant::fromValue(DateTime::encodeDate(2024, 12, 31))});
    // Id_Bien is the code's digits, so "A1" gets id 1 and "A7" id 7, and openRecord below can ask
    // for A7 by its id 7.
    for (const char *code : {"A1", "A7"})
        Query::run(other(), QStringLiteral("INSERT INTO IM_Biens (Id_Bien, Code, Intitulé) VALUES (?, ?, 'Bien')"),
                   {QString::fromUtf8(code).mid(1).toInt(), QString::fromUtf8(code)});
    // Run with no record given, the card is expected to open on A1.
    ASSERT_TRUE(commands.run(QStringLiteral("aFicheRiza"), nullptr));
    ASSERT_EQ(open<TVazor_Frm>().size(), 1);
    TVazor_Frm *card = open<TVazor_Frm>().first();
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(card->Vazor_DM().cldsMain.fieldByName(QStringLiteral("Code")).asString(), QStringLiteral("A1"));

    // A row of the assets list: the same card, on that row's asset.
    ASSERT_TRUE(commands.openRecord(QStringLiteral("aFicheRiza"), nullptr, 7, 0));
    // Opening row 7 must reuse the card already open, still one window, and move it to A7; the
    // card pointer taken before stays valid and now reads "A7".
    ASSERT_EQ(open<TVazor_Frm>().size(), 1);
    EXPECT_EQ(card->Vazor_DM().cldsMain.fieldByName(QStringLiteral("Code")).asString(), QStringLiteral("A7"));
}

TEST_F(RizaCommands, TheCardCommandAndTheLeasedGoodsListShowTheOneLeaseCard)
{
    Query::run(other(), QStringLiteral("INSERT INTO IM_Exercices (Id_Exercice, Début, Fin, Clos) VALUES (1, ?, ?, 0)"),
               {QVariant::fromValue(DateTime::encodeDate(2024, 1, 1)),
                QVariant::fromValue(DateTime::encodeDate(2024, 12, 31))});
    // Two leases, ids 1 and 7 with codes L1 and L7, mirror the assets case above.
    Query::run(other(), QStringLiteral("INSERT INTO IM_CreditsBails (Id_CreditBail, Code, Intitulé, Id_Nature) VALUES "
                                       "(1, 'L1', 'Photocopieur', 1201), (7, 'L7', 'Véhicule', 1201)"));
    ASSERT_TRUE(commands.run(QStringLiteral("aFicheCredBail"), nullptr));
    ASSERT_EQ(open<TCreditsBails_Frm>().size(), 1);
    TCreditsBails_Frm *card = open<TCreditsBails_Frm>().first();
    EXPECT_TRUE(card->isVisible());
    // The card's main dataset is taken once; reading the same reference after openRecord shows the
    // same card moved to L7 instead of a new card.
    const DataSet &lease = card->CreditsBails_DM().cldsMain();
    EXPECT_EQ(lease.fieldByName(QStringLiteral("Code")).asString(), QStringLiteral("L1"));

    // A row of the leased goods list: the same card, on that row's lease.
    ASSERT_TRUE(commands.openRecord(QStringLiteral("aFicheCredBail"), nullptr, 7, 0));
    ASSERT_EQ(open<TCreditsBails_Frm>().size(), 1);
    EXPECT_EQ(lease.fieldByName(QStringLiteral("Code")).asString(), QStringLiteral("L7"));
}

TEST_F(RizaCommands, TheTemplatesCommandShowsItsOneCard)
{
    ASSERT_TRUE(commands.run(QStringLiteral("aModeles"), nullptr));
    ASSERT_TRUE(commands.run(QStringLiteral("aModeles"), nullptr));
    ASSERT_EQ(open<TTemplates_Frm>().size(), 1);
    EXPECT_TRUE(open<TTemplates_Frm>().first()->isVisible());
}

TEST_F(RizaCommands, TheReportGeneratorShowsTheOneReportsManagerWindow)
{
    // The manager lives on the stack and is installed for the commands; its window is checked
    // through a QPointer, which ForceInit must leave null.
    TZEPHReportsManager manager;
    manager.SetSQLConnection(&globals().SQLConnection());
    installRizaReportsManager(manager);
    ASSERT_TRUE(commands.run(QStringLiteral("aGenerateurEtat"), nullptr));
    QPointer<QWidget> window = manager.ReportsManagerFrm();
    ASSERT_TRUE(qobject_cast<TZEPHReportsManager_Frm *>(window));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Gestion des états"));
    ASSERT_TRUE(commands.run(QStringLiteral("aGenerateurEtat"), nullptr));
    // A second run returns the very window already shown, not a new one.
    EXPECT_EQ(manager.ReportsManagerFrm(), window.data());
    // ForceInit must destroy the manager's window; the QPointer turning null proves it.
    manager.ForceInit();
    EXPECT_TRUE(window.isNull());
}

// A layout that asks a selection form opens the selection dialog of its
// class; on OK the report data takes its parameters and opens its rows.
TEST_F(RizaCommands, AReportAskingASelectionFormOpensTheSelectionDialogThenItsRows)
{
    // Class 2 as the test states it, not as delivered.
    Query::run(other(), QStringLiteral("DELETE FROM IM_SysReportHLists WHERE Id_ReportClass = 2"));
    // Class 2's lists are deleted first, then the class itself, and the class is inserted again
    // with code 'Annuites', which the report parameters take as DonneesBase.
    Query::run(other(), QStringLiteral("DELETE FROM IM_SysReportClass WHERE Id_ReportClass = 2"));
    Query::run(other(), QStringLiteral("INSERT INTO IM_SysReportClass (Id_ReportClass, Code, ViewName, DefaultSort) "
                                       "VALUES (2, 'Annuites', 'IMV_ReportAnnuités', 'Code')"));
    TZEPHReportsManager manager;
    installRizaReportsManager(manager);
    // Message box texts are counted here so that only the boxes raised by this test are compared,
    // which must be none.
    const qsizetype before = boxes.texts().size();
    QString caption;
    // When the selection dialog shows, its title is kept and OK is clicked, so the run goes on to
    // the report's rows.
    whenShown<TZEPHReportDiag_Frm>([&caption](TZEPHReportDiag_Frm *dialog) {
        caption = dialog->windowTitle();
        dialog->findChild<QPushButton *>(QStringLiteral("bbOK"))->click();
    });
    // The form number and design flag passed to OnCallForm for each call.
    struct Case
    {
        int form;
        bool forDesign;
    };
    // A design opens without the form's data.
    for (const Case &c : {Case{0, false}, Case{3, true}, Case{3, false}}) {
        // doIt starts as the design flag; every case must leave it true, including form 0 with no
        // design, which starts false.
        bool doIt = c.forDesign; // a design goes ahead as the manager set it
        manager.OnCallForm(QStringLiteral("Bilan"), {}, {}, c.form, c.forDesign, doIt);
        EXPECT_TRUE(doIt) << c.form << " design " << c.forDesign;
    }
    EXPECT_EQ(caption, QStringLiteral("Bilan"));
    EXPECT_EQ(boxes.texts().mid(before), QStringList());
    // Reports_DM gives the report data over the test's globals; FreeReports_DM at the end releases
    // it so no later test shares it.
    TReports_DM &data = Reports_DM(globals());
    EXPECT_EQ(data.ReportClass(), 2);
    EXPECT_TRUE(data.mainDataSet(2)->isActive());
    EXPECT_EQ(data.EtatParams().fieldByName(QStringLiteral("DonneesBase")).asString(), QStringLiteral("Annuites"));
    EXPECT_TRUE(data.EtatParams()
                    .fieldByName(QStringLiteral("DescrSelection"))
                    .asString()
                    .startsWith(QStringLiteral("Toutes les immobilisations\n")));
    FreeReports_DM();
}

// "Imprimer l'état" of "Gestion des états" asks the report's selection form
// first, as the report's button of the print page does: cancelled, nothing is
// previewed; on OK the report is previewed over the rows chosen.
TEST_F(RizaCommands, PrintingFromTheReportsManagerAsksTheSelectionFirst)
{
    Query::run(other(), QStringLiteral("DELETE FROM IM_SysReportHLists WHERE Id_ReportClass = 2"));
    Query::run(other(), QStringLiteral("DELETE FROM IM_SysReportClass WHERE Id_ReportClass = 2"));
    Query::run(other(), QStringLiteral("INSERT INTO IM_SysReportClass (Id_ReportClass, Code, ViewName, DefaultSort) "
                                       "VALUES (2, 'Annuites', 'IMV_ReportAnnuités', 'Code')"));
    // A layout in folder 1 whose description "Dotations" becomes both the selection dialog's title
    // and the previewed report's description; Formulaire 3 makes it ask a selection form.
    Query::run(other(),
               QStringLiteral("INSERT INTO IM_SysReportLayout (Id_ReportLayout, Id_ReportTree, Layout, Description, "
                              "VisibleInMenu, Formulaire, TypeObjet, FeuillesStylesApplicables) "
                              "VALUES (70500, 1, ?, 'Dotations', 1, 3, 1, 1)"),
               {QByteArray("<RizaReport version=\"1\"/>")});
    TZEPHReportsManager manager;
    manager.SetSQLConnection(&globals().SQLConnection());
    installRizaReportsManager(manager);
    QStringList previews;
    // Previews are recorded by description instead of shown, so each pass can tell whether
    // printing reached the preview.
    manager.Previewer = [&previews](const QByteArray &, const QString &description) { previews << description; };
    // Execute opens the manager's window, which the print action is then triggered on.
    manager.Execute();
    auto *window = qobject_cast<TZEPHReportsManager_Frm *>(manager.ReportsManagerFrm());
    ASSERT_TRUE(window);
    TZEPHReportsManager_DM &repository = manager.ReportsManagerDM();
    // Folder 1 and layout 70500 are made current, so "aPrintReport" acts on the Dotations layout.
    ASSERT_TRUE(repository.cldsReportTree().locate(QStringLiteral("Id_ReportTree"), 1));
    ASSERT_TRUE(repository.cldsReportLayout().locate(QStringLiteral("Id_ReportLayout"), 70500));
    const qsizetype before = boxes.texts().size();
    // Cancel runs first and OK second; previews is shared by both passes, so holding exactly one
    // "Dotations" after OK also proves the cancel previewed nothing.
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Annuler");
        QString caption;
        whenShown<TZEPHReportDiag_Frm>([&caption, ok](TZEPHReportDiag_Frm *dialog) {
            caption = dialog->windowTitle();
            if (ok)
                dialog->findChild<QPushButton *>(QStringLiteral("bbOK"))->click();
            else
                dialog->reject();
        });
        // The actions are refreshed for the current layout before the print action is triggered.
        window->UpdateActions();
        window->action(QStringLiteral("aPrintReport"))->trigger();
        EXPECT_EQ(caption, QStringLiteral("Dotations"));
        EXPECT_EQ(previews, ok ? QStringList{QStringLiteral("Dotations")} : QStringList());
    }
    EXPECT_EQ(boxes.texts().mid(before), QStringList());
    EXPECT_TRUE(Reports_DM(globals()).mainDataSet(2)->isActive());
    // ForceInit closes the manager's window before FreeReports_DM releases the report data.
    manager.ForceInit();
    FreeReports_DM();
}

// Same fixture, differing only in integrated() returning true.
class IntegratedRizaCommands : public RizaCommands
{
protected:
    bool integrated() const override { return true; }
};

TEST_F(IntegratedRizaCommands, TheAnalyticCommandsShowTheirOneWindowEach)
{
    // "aPlans" runs twice; the second run must reuse its window, leaving one plans window and one
    // templates window.
    for (const char *command : {"aPlans", "aModeleAnalytique", "aPlans"})
        ASSERT_TRUE(commands.run(QString::fromUtf8(command), nullptr)) << command;
    EXPECT_EQ(open<TAnaPlans_Frm>().size(), 1);
    EXPECT_EQ(open<TAnaModeles_Frm>().size(), 1);
}

} // namespace
} // namespace rz::test
