// The asset card on a folder, driven as a person uses it: a new asset typed
// and saved, found again in the assets list, its life changed, sold, then
// deleted; and the cases at the edges of the card.
#include "assets/card/CardGridModel.h"
#include "assets/card/DuplicationRizaFrm.h"
#include "assets/card/VazorFrm.h"
#include "assets/module/VazorDM.h"
#include "framework/forms/KVAppOptions.h"
#include "framework/forms/RecodingRizaFrm.h"
#include "framework/forms/RizaAddDotIntFrm.h"
#include "framework/forms/ValidationToolWindow.h"
#include "framework/forms/ZEPHBroadcast.h"
#include "framework/forms/ZEPHFormsUtils.h"
#include "framework/lists/ZEPHHelpListFrm.h"
#include "framework/lists/ZEPHList.h"
#include "platform/databind/DBControls.h"
#include "platform/databind/DBGrid.h"
#include "platform/databind/DBLineEdits.h"
#include "platform/databind/DBLookupComboBox.h"
#include "platform/db/Procedures.h"
#include "platform/ui/DeskArea.h"
#include "platform/ui/FormRegistry.h"
#include "reports/lists/ZEPHFullListDM.h"
#include "reports/lists/ZEPHFullListFrm.h"
#include "shell/ShellGlobals.h"
#include "tests/accounting/CardTestSupport.h"
#include "tests/assets/TestSupport.h"
#include "tests/reports/lists/ListWindowTestSupport.h"
#include "tests/support/KeyEvents.h"
#include "tests/support/WhenShown.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>

namespace rz::test {
namespace {

using testsupport::C;
using testsupport::D;

// Builds a QString from a UTF-8 literal, so accented SQL names such as Intitulé and
// DuréeVieComptable, and the French captions, reach the database and the comparisons unchanged.
QString U(const char *text)
{
    return QString::fromUtf8(text);
}

// Drives the asset card on a folder from CardTest. It keeps the assets lists it builds alive until
// TearDown and reads stored values through the second connection other().
class AssetCardTest : public CardTest
{
protected:
    // The folder's years 2023 to 2026, open.
    void SetUp() override
    {
        CardTest::SetUp();
        if (HasFatalFailure())
            return;
        // Installs the window type that openList uses to show an assets list; tests open that list
        // later.
        installFullListWindow();
    }

    void TearDown() override
    {
        // The lists are destroyed before the base TearDown. Each holds pointers to the fixture's
        // SQL connection and to stage.store, so this order keeps them from outliving what they
        // point at.
        m_lists.clear();
        CardTest::TearDown();
    }

    /// "&Fiche": the card, made when none is open.
    TVazor_Frm &card(qint32 id = 0, qint32 action = 0)
    {
        // action is passed on to ShowVazorFrm. Tests use 0, and 3 in the duplication test, where
        // it leads to the duplication dialog.
        TVazor_Frm *form = ShowVazorFrm(globals(), id, action);
        EXPECT_NE(form, nullptr);
        return *form;
    }

    template <typename W> W *child(TVazor_Frm &form, const char *name)
    {
        // A missing widget is reported with its name, and the null pointer is still returned to
        // the caller.
        W *w = form.findChild<W *>(U(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    /// Types \a text into the editor \a name as a person does: focus, the keys, then Tab.
    void type(TVazor_Frm &form, const char *name, const QString &text)
    {
        QWidget *editor = child<QWidget>(form, name);
        editor->setFocus();
        // Selects the current text first so the typed keys replace the old value instead of being
        // added to it.
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->selectAll();
        else if (auto *spin = qobject_cast<QAbstractSpinBox *>(editor))
            spin->selectAll();
        typeText(editor, text);
        // Tab leaves the editor. As the code box test shows, the field holds the typed value only
        // after the editor is left.
        QTest::keyClick(editor, Qt::Key_Tab);
    }

    void choose(TVazor_Frm &form, const char *name, const QString &shown)
    {
        auto *combo = child<DBLookupComboBox>(form, name);
        const int index = combo->findText(shown);
        ASSERT_GE(index, 0) << name << " " << shown.toStdString();
        // In Qt, setCurrentIndex alone never emits activated, which is a user-only signal. It is
        // emitted here by hand so the combo's handlers run as they would for a person's choice.
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }

    void press(TVazor_Frm &form, QKeyCombination key)
    {
        // The key goes to the focused widget when that widget lies inside the card, and otherwise
        // to the card itself. This way F8 reaches the card even when focus is elsewhere.
        QWidget *focused = QApplication::focusWidget();
        QTest::keyClick(focused && form.isAncestorOf(focused) ? focused : &form, key.key(), key.keyboardModifiers());
    }

    QVariant stored(const char *column, const QString &code)
    {
        // The column name is spliced into the SQL text because names cannot be bound. The code is
        // bound as a parameter. The read goes through other(), not through the card's datasets.
        return Query::scalar(other(), U("SELECT %1 FROM IM_Biens WHERE Code = ?").arg(U(column)), {code});
    }

    int annuities(const QString &code)
    {
        // Counts the asset's annuity rows by joining on its code. Changes to the plan are measured
        // by comparing these counts.
        return countRows(U("SELECT COUNT(*) FROM IM_Annuités A JOIN IM_Biens B ON A.Id_Bien = B.Id_Bien "
                           "WHERE B.Code = ?"),
                         {code});
    }

    /// The assets list as the main window sets it up, its rows opening the card.
    TZEPHFullList &assetsList()
    {
        // The list is owned by m_lists, so it lives until TearDown. The returned reference stays
        // valid when the vector grows, because only the unique_ptr moves, not the list it points
        // to.
        auto list = std::make_unique<TZEPHFullList>();
        list->setObjectName(U("ZEPHListVazor"));
        list->SetCommandText(U("SELECT * FROM IMV_ReportBiens"));
        list->SetTitle(U("Liste des immobilisations"));
        list->SetTreeLevel0(U("Divavuzoduduviz"));
        list->SetIdFieldName(U("Id_Bien"));
        list->SetAppStorage(&stage.store);
        list->SetAppStoragePath(U("ListeImmobilisations\\"));
        list->SetSQLConnection(&globals().SQLConnection());
        list->SetProfilTableName(U("IM_SysProfilsList"));
        list->SetRefreshInterval(1);
        list->SetUserName(globals().UserName());
        // Opens the card the way the main window does. Both EditRecord and TargetShowFrm reach the
        // card through this callback.
        list->OnTargetShowFrm = [this](TZEPHFullList *, int iID, int iAction) {
            ShowVazorFrm(globals(), iID, iAction);
        };
        m_lists.push_back(std::move(list));
        return *m_lists.back();
    }

    static TZEPHFullList_Frm &openList(TZEPHFullList &list) { return openListWindow(list); }

    static void settle(TZEPHFullList_Frm &window) { settleListWindow(window); }

    static QStringList codes(TZEPHFullList_Frm &window)
    {
        // Reads the Code column of every detail row, in row order. The result shows which assets
        // the list currently holds.
        DataSet &rows = window.DM().cldsDetail();
        const int code = rows.fieldByName(U("Code")).index();
        QStringList out;
        for (int r = 0; r < rows.recordCount(); ++r)
            out << rows.valueAt(r, code).toString();
        return out;
    }

    /// An asset written by another user, with its plan settings.
    void addAsset(int id, const char *code, const char *label, const char *value)
    {
        // Written through other() with acquisition and service dates of 10/01/2024. value fills
        // ValeurHT, BaseComptable and BaseFiscale, and both lives are 60, the value a 5-year entry
        // on the card is stored as. No annuities are written, which is why one test rebuilds the
        // plan.
        Query::run(other(),
                   U("INSERT INTO IM_Biens (Id_Bien, Code, Intitulé, Id_TypeRiza, Id_Nature, DateAcquisition, "
                     "DateMiseEnService, Id_TypeAnnée, ValeurHT, MontantTVA, Quantité, Id_RègleCalculComptable, "
                     "Id_RègleCalculFiscale, DuréeVieComptable, DuréeVieFiscale, BaseComptable, BaseFiscale) "
                     "VALUES (?, ?, ?, 1001, 102, ?, ?, 201, ?, 0, 1, 1, 3, 60, 60, ?, ?)"),
                   {id, U(code), U(label), QVariant::fromValue(D(2024, 1, 10)), QVariant::fromValue(D(2024, 1, 10)),
                    QVariant::fromValue(C(value)), QVariant::fromValue(C(value)), QVariant::fromValue(C(value))});
    }

    std::vector<std::unique_ptr<TZEPHFullList>> m_lists;
};

TEST_F(AssetCardTest, APersonTypesAnAssetSavesItFindsItAgainSellsItAndDeletesIt)
{
    // "&Fiche" on a folder without assets, then Ctrl+A and a code.
    TVazor_Frm &form = card();
    // A card opened on an empty folder has an empty code and label, so the title ends in ":  - ".
    EXPECT_EQ(form.windowTitle(), U("Fiche immobilisation:  - "));
    // Ajouter puts cldsMain into Insert and moves the focus to the code box, as the next checks
    // expect.
    form.Action(VazorCommand::Ajouter)->trigger();
    EXPECT_EQ(form.Vazor_DM().cldsMain.state(), DataSetState::Insert);
    QLineEdit *codeBox = child<QLineEdit>(form, "edCodeExit");
    EXPECT_TRUE(codeBox->hasFocus());
    QTest::keyClicks(codeBox, U("TOUR1"));
    QTest::keyClick(codeBox, Qt::Key_Tab);
    EXPECT_EQ(form.Vazor_DM().cldsMain.fieldByName(U("Code")).asString(), U("TOUR1"));

    type(form, "edIntitule", U("Tour à commande numérique"));
    choose(form, "cbNature", U("Immobilisation corporelle"));
    type(form, "edMontantHT", U("12000"));
    type(form, "edDateAcqu", U("15/03/2024"));
    type(form, "edDateMES", U("01/04/2024"));
    choose(form, "cbRegleCpt", U("Linéaire comptable"));
    choose(form, "cbRegleFisc", U("Linéaire fiscal"));
    type(form, "edDureeCptAn", U("5"));
    type(form, "edDureeFiscAn", U("5"));
    // F8 saves the card. boxes collects every message box shown, so an empty list means the save
    // raised nothing.
    press(form, QKeyCombination(Qt::Key_F8));
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();

    // Stored, with its plans.
    EXPECT_EQ(stored("Intitulé", U("TOUR1")).toString(), U("Tour à commande numérique"));
    // Typed as 5 years, the accounting life is stored as 60.
    EXPECT_EQ(stored("DuréeVieComptable", U("TOUR1")).toInt(), 60);
    EXPECT_EQ(stored("ValeurHT", U("TOUR1")).value<Currency>(), C("12000"));
    // The number of annuity rows after the first save; the life change later must raise it.
    const int firstPlan = annuities(U("TOUR1"));
    EXPECT_GT(firstPlan, 0);
    EXPECT_EQ(form.windowTitle(), U("Fiche immobilisation: TOUR1 - Tour à commande numérique"));

    // Closed, then reopened from the assets list: the same values, both plans.
    QPointer<TVazor_Frm> closed = &form;
    // The card is destroyed by a deferred delete. Sending the posted DeferredDelete events makes
    // that happen now, so the QPointer can prove the card is gone.
    form.SubWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
    TZEPHFullList &list = assetsList();
    TZEPHFullList_Frm &window = openList(list);
    EXPECT_EQ(codes(window), QStringList{U("TOUR1")});
    // EditRecord opens the selected row through OnTargetShowFrm, which makes a new card.
    list.EditRecord(window.DM().cldsDetail());
    ASSERT_EQ(FormRegistry::instance().forms().count(), 3); // the main window, the list and the card
    // With a card already open, card() returns that card, and its fields must show TOUR1.
    TVazor_Frm &again = card();
    EXPECT_EQ(child<QLineEdit>(again, "edCodeExit")->text(), U("TOUR1"));
    EXPECT_EQ(child<QLineEdit>(again, "edIntitule")->text(), U("Tour à commande numérique"));
    EXPECT_EQ(child<QLineEdit>(again, "edDateMES")->text(), U("01/04/2024"));
    again.ShowPage(VazorPage::Plans);
    // Both plan grids show as many rows as the annuity rows counted for the asset.
    EXPECT_EQ(again.PlanGrid(0)->model()->rowCount(), firstPlan);
    EXPECT_EQ(again.PlanGrid(1)->model()->rowCount(), firstPlan);

    // The life changed: the plan follows.
    again.ShowPage(VazorPage::Description);
    type(again, "edDureeCptAn", U("10"));
    type(again, "edDureeFiscAn", U("10"));
    press(again, QKeyCombination(Qt::Key_F8));
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
    // 10 years entered on the card is stored as 120.
    EXPECT_EQ(stored("DuréeVieComptable", U("TOUR1")).toInt(), 120);
    EXPECT_GT(annuities(U("TOUR1")), firstPlan);

    // A disposal: the gain shown, the disposal entries listed.
    again.ShowPage(VazorPage::Cession);
    choose(again, "cbTypeCession", U("Vente"));
    type(again, "edDateCession", U("30/06/2025"));
    type(again, "edPrixCession", U("11000"));
    press(again, QKeyCombination(Qt::Key_F8));
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
    // The gain or loss label must contain the word "value" once the sale is saved.
    EXPECT_TRUE(child<DBText>(again, "txPMV")->text().contains(U("value")))
        << child<DBText>(again, "txPMV")->text().toStdString();
    EXPECT_EQ(child<DBText>(again, "txBienCedeLe")->text(), U("Cédée le 30/06/2025"));
    again.ShowPage(VazorPage::Ecritures);
    DataSet &entries = again.Vazor_DM().cldsEcr;
    bool disposal = false;
    for (int row = 0; row < entries.recordCount(); ++row)
        disposal = disposal || entries.valueAt(row, entries.fieldByName(U("Id_Type")).index()).toInt() == 403;
    EXPECT_TRUE(disposal);

    // Deleted: gone from the list and from the folder.
    boxes.answer(MessageButton::Yes);
    again.Action(VazorCommand::Supprimer)->trigger();
    EXPECT_EQ(countRows(U("SELECT COUNT(*) FROM IM_Biens")), 0);
    EXPECT_EQ(countRows(U("SELECT COUNT(*) FROM IM_Annuités")), 0);
    // Lets the list refresh so it drops the deleted row.
    settle(window);
    EXPECT_TRUE(codes(window).isEmpty());
}

TEST_F(AssetCardTest, TheCodeBoxMovesToAnotherAssetOrStartsANewOne)
{
    addAsset(1, "A1", "Bureau", "1000");
    addAsset(2, "B2", "Chaise", "200");
    TVazor_Frm &form = card(1, 0);
    QLineEdit *codeBox = child<QLineEdit>(form, "edCodeExit");
    EXPECT_EQ(codeBox->text(), U("A1"));

    // Another asset's code, in another case: that asset.
    codeBox->setFocus();
    codeBox->selectAll();
    // Typed in lower case, "b2" still moves the card to asset B2, so the code lookup ignores case.
    QTest::keyClicks(codeBox, U("b2"));
    QTest::keyClick(codeBox, Qt::Key_Tab);
    EXPECT_EQ(form.Vazor_DM().cldsMain.fieldByName(U("Code")).asString(), U("B2"));
    EXPECT_EQ(codeBox->text(), U("B2"));

    // A code no asset has: a new asset carrying it.
    codeBox->setFocus();
    codeBox->selectAll();
    QTest::keyClicks(codeBox, U("C3"));
    QTest::keyClick(codeBox, Qt::Key_Tab);
    // A code that no asset carries starts a new asset in Insert state with that code, and
    // DefaultCode is left empty afterwards.
    EXPECT_EQ(form.Vazor_DM().cldsMain.state(), DataSetState::Insert);
    EXPECT_EQ(form.Vazor_DM().cldsMain.fieldByName(U("Code")).asString(), U("C3"));
    EXPECT_TRUE(form.Vazor_DM().DefaultCode().isEmpty());
}

TEST_F(AssetCardTest, TheVatCommandFollowsTheFolderRate)
{
    addAsset(1, "A1", "Bureau", "1000");
    // Amounts are entered without VAT, so the VAT edit and its command can appear.
    globals().SetEditTTC(false);
    const struct
    {
        const char *rate;
        bool visible;
        const char *caption;
    } cases[] = {{"0", false, nullptr},
                 {"20", true, "Appliquer la TVA à 20,00"},
                 {"5.5", true, "Appliquer la TVA à 5,50"}};
    for (const auto &c : cases) {
        globals().SetDefaultTauxTVA(C(c.rate));
        TVazor_Frm &form = card(1, 0);
        // The card rereads the folder's options only when it receives this message, which is sent
        // here after each rate change.
        sendWindowMessage(&form, UM_OPTIONS_CHANGED);
        QAction *vat = form.Action(VazorCommand::AppliquerTVA);
        EXPECT_EQ(vat->isVisible(), c.visible) << c.rate;
        if (c.caption) {
            EXPECT_EQ(vat->text(), U(c.caption));
        }
        // The popup menu carries the command exactly when the command is visible.
        EXPECT_EQ(form.PopupMenu()->actions().contains(vat), c.visible) << c.rate;
    }
    // With the VAT focused, the command fills it from the amount.
    TVazor_Frm &form = card(1, 0);
    globals().SetDefaultTauxTVA(C("19.6"));
    sendWindowMessage(&form, UM_OPTIONS_CHANGED);
    child<QWidget>(form, "edTVA")->setFocus();
    // Whether the command is enabled depends on the focused editor, so the states are recomputed
    // after edTVA takes the focus.
    form.UpdateCommands();
    ASSERT_TRUE(form.Action(VazorCommand::AppliquerTVA)->isEnabled());
    form.Action(VazorCommand::AppliquerTVA)->trigger();
    // Worked example: 1000 at 19.6% gives a VAT amount of 196.
    EXPECT_EQ(form.Vazor_DM().cldsMain.fieldByName(U("MontantTVA")).asCurrency(), C("196"));

    // Amounts including VAT: no VAT edit, no command, the amount is "TTC".
    globals().SetEditTTC(true);
    sendWindowMessage(&form, UM_OPTIONS_CHANGED);
    EXPECT_FALSE(form.Action(VazorCommand::AppliquerTVA)->isVisible());
    EXPECT_FALSE(child<QWidget>(form, "edTVA")->isVisible());
    EXPECT_EQ(child<QLabel>(form, "lbMontant")->text(), U("Montant TTC:"));
}

TEST_F(AssetCardTest, ClosingWithPendingChangesAndAnsweringNoKeepsTheCard)
{
    addAsset(1, "A1", "Bureau", "1000");
    // With confirmation turned on, closing a modified card asks whether to save.
    stage.options.SetConfirmUpdateRecord(true);
    TVazor_Frm &form = card(1, 0);
    type(form, "edIntitule", U("Bureau de direction"));
    // Answering No makes close() return false. The card stays open, still modified, and the stored
    // label remains "Bureau".
    boxes.answer(MessageButton::No);
    QPointer<TVazor_Frm> kept = &form;
    EXPECT_FALSE(form.SubWindow()->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(kept.isNull());
    EXPECT_TRUE(form.Vazor_DM().DataModified());
    EXPECT_EQ(stored("Intitulé", U("A1")).toString(), U("Bureau"));

    // Answering Yes saves the change and lets the card close.
    boxes.answer(MessageButton::Yes);
    EXPECT_TRUE(form.SubWindow()->close());
    EXPECT_EQ(stored("Intitulé", U("A1")).toString(), U("Bureau de direction"));
}

TEST_F(AssetCardTest, ASaveRefusedByTheModuleShowsTheFieldOnItsPage)
{
    addAsset(1, "A1", "Bureau", "1000");
    TVazor_Frm &form = card(1, 0);
    form.ShowPage(VazorPage::Note);
    // An acquisition date outside the folder's years.
    child<DBDateEdit>(form, "edDateAcqu")->setFocus();
    // 2019 lies outside the folder's years, so saving must be refused.
    type(form, "edDateAcqu", U("15/03/2019"));
    // The card is moved back to the Note page with the focus in edNote. The refused save then has
    // to bring the user back to the field that caused it.
    form.ShowPage(VazorPage::Note);
    child<QWidget>(form, "edNote")->setFocus();
    form.Action(VazorCommand::OK)->trigger();
    ASSERT_EQ(boxes.texts().size(), 1);
    // Exactly one box is shown. The card switches to Description, puts the focus on the
    // acquisition date and leaves the stored date at 10/01/2024.
    EXPECT_EQ(form.CurrentPage(), VazorPage::Description);
    EXPECT_EQ(QApplication::focusWidget(), child<QWidget>(form, "edDateAcqu"));
    EXPECT_EQ(stored("DateAcquisition", U("A1")).value<DateTime>(), D(2024, 1, 10));
}

// On the desk of a 1024 x 768 screen (less the program's title, menu, tool
// and status bars), the card fits with "Profil" on any side: "OK" stays in
// sight, the pages scroll, and a field a check shows is scrolled to.
TEST_F(AssetCardTest, TheCardFitsTheDeskOfASmallScreenWithProfilOnAnySide)
{
    // A 1024 x 600 main window leaves the desk area that a 1024 x 768 screen keeps after the
    // title, menu, tool and status bars.
    stage.main.resize(1024, 600);
    addAsset(1, "A1", "Bureau", "1000");
    TVazor_Frm &form = card(1, 0);
    QWidget *viewport = stage.desk->viewport();
    ValidationToolWindow *tool = form.ValidToolWindow();
    QMainWindow *host = form.ToolDockHost();
    // The tool window holding "OK" is docked on each side in turn, and the fit is checked after
    // every move.
    for (const Qt::DockWidgetArea area :
         {Qt::BottomDockWidgetArea, Qt::RightDockWidgetArea, Qt::TopDockWidgetArea, Qt::LeftDockWidgetArea}) {
        SCOPED_TRACE(area);
        host->addDockWidget(area, tool);
        emit tool->dockLocationChanged(area); // as the user's drag ends
        FitFormToDesktop(&form, false);
        // Lets the new layout take effect before any geometry is measured.
        QApplication::processEvents();
        EXPECT_TRUE(viewport->rect().contains(form.SubWindow()->geometry()))
            << form.SubWindow()->geometry().width() << "x" << form.SubWindow()->geometry().height();
        // The content needs no more room than the card has.
        EXPECT_LE(host->minimumSizeHint().width(), form.width());
        EXPECT_LE(host->minimumSizeHint().height(), form.height());
        const QPushButton *ok = tool->okButton();
        // The OK button's rectangle is mapped into viewport coordinates and must lie fully inside
        // the viewport.
        EXPECT_TRUE(viewport->rect().contains(QRect(ok->mapTo(viewport, QPoint(0, 0)), ok->size())));
    }
    // The last field of "Description", shown by a check, is in sight.
    form.ShowPage(VazorPage::Note);
    // Asks the card to show edCalculRetro on tsDescription, as a failed check does. This works
    // even though the Note page is current.
    form.focusControl(U("tsDescription"), U("edCalculRetro"));
    QWidget *last = child<QWidget>(form, "edCalculRetro");
    EXPECT_EQ(form.CurrentPage(), VazorPage::Description);
    // The field is fully in sight only when its visible region has the same size as the field
    // itself.
    EXPECT_EQ(last->visibleRegion().boundingRect().size(), last->size());
}

TEST_F(AssetCardTest, AnAssetDeletedMeanwhileTellsTheListToRefresh)
{
    addAsset(1, "A1", "Bureau", "1000");
    addAsset(2, "B2", "Chaise", "200");
    card(1, 0);
    // The asset is deleted behind the open card, through the other connection.
    Query::run(other(), U("DELETE FROM IM_Biens WHERE Id_Bien = 2"));
    TZEPHFullList &list = assetsList();
    try {
        // Opening a row whose asset no longer exists must raise EZEPHFullList instead of opening a
        // card.
        list.TargetShowFrm(2, 0);
        ADD_FAILURE() << "no error";
    } catch (const EZEPHFullList &e) {
        EXPECT_EQ(e.message(), U("L'immobilisation n'existe plus!\nVeuillez raffraichir la liste, et recommencer!"));
    }
}

TEST_F(AssetCardTest, AnIntermediateDepreciationIsAddedAndRemoved)
{
    addAsset(1, "A1", "Bureau", "1200");
    TVazor_Frm &form = card(1, 0);
    // The asset came without its plan: built and saved first.
    form.ShowPage(VazorPage::Plans);
    // addAsset writes no annuities, so the plan is rebuilt and saved before an intermediate
    // depreciation can be built.
    form.Action(VazorCommand::ReinitPlanCptFisc)->trigger();
    form.Action(VazorCommand::OK)->trigger();
    EXPECT_GT(countRows(U("SELECT COUNT(*) FROM IM_Annuités")), 0);
    form.ShowPage(VazorPage::Ecritures);
    form.UpdateCommands();
    ASSERT_TRUE(form.Action(VazorCommand::GenDotInt)->isEnabled());
    // The date dialog is modal and the trigger below blocks until it closes. This zero-delay timer
    // runs inside the dialog, sets 30/06/2024 and clicks OK.
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<TRizaAddDotInt_Frm *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->SetDate(D(2024, 6, 30));
        QTest::mouseClick(dialog->findChild<QPushButton *>(U("bbOK")), Qt::LeftButton);
    });
    form.Action(VazorCommand::GenDotInt)->trigger();
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
    DataSet &entries = form.Vazor_DM().cldsEcr;
    // The intermediate depreciation shows up as an entry of type 406. SupDotInt must then remove
    // it.
    ASSERT_TRUE(entries.locate(U("Id_Type"), 406));
    form.UpdateCommands();
    EXPECT_TRUE(form.Action(VazorCommand::SupDotInt)->isEnabled());
    form.Action(VazorCommand::SupDotInt)->trigger();
    EXPECT_FALSE(entries.locate(U("Id_Type"), 406));
}

TEST_F(AssetCardTest, TheListsDuplicateCommandCopiesTheAssetOnceConfirmed)
{
    addAsset(1, "A1", "Bureau", "1200");
    // New identifiers follow the row written here.
    StoredProc(other(), U("IM_spCheckIDs")).execProc();
    // The answers are queued in order: No for the first click on Dupliquer, then Yes for the
    // second.
    boxes.answer(MessageButton::No);
    boxes.answer(MessageButton::Yes);
    bool stayedOpen = false;
    whenShown<TDuplicationRiza_Frm>([&](TDuplicationRiza_Frm *dialog) {
        EXPECT_EQ(dialog->windowTitle(), U("Dupliquer [A1] [Bureau]"));
        auto *source = dialog->findChild<DBLineEdit *>(U("edSrcCode"));
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->text(), U("A1"));
        EXPECT_TRUE(source->isReadOnly());
        // The target code is built from the source code followed by %N.
        EXPECT_EQ(dialog->findChild<DBLineEdit *>(U("edTargetCode"))->text(), U("A1%N"));
        EXPECT_TRUE(dialog->findChild<QPushButton *>(U("btModifier"))->isVisibleTo(dialog));
        EXPECT_FALSE(dialog->findChild<QPushButton *>(U("btValider"))->isVisibleTo(dialog));
        dialog->findChild<QSpinBox *>(U("edCount"))->setValue(2);
        auto *duplicate = dialog->findChild<QPushButton *>(U("bbDupliquer"));
        QTest::mouseClick(duplicate, Qt::LeftButton); // answered No
        // After No, the dialog must still be open and IM_Biens must still hold only the original
        // asset.
        stayedOpen = dialog->isVisible() && countRows(U("SELECT COUNT(*) FROM IM_Biens")) == 1;
        QTest::mouseClick(duplicate, Qt::LeftButton); // answered Yes
        // If the dialog is still open, the test records the boxes shown and closes the dialog
        // itself, so the modal loop does not hang the test.
        if (dialog->isVisible()) {
            ADD_FAILURE() << boxes.texts().join(u'\n').toStdString();
            dialog->reject();
        }
    });
    // Action 3 opens the duplication dialog on asset 1, and the callback above drives it.
    card(1, 3);
    EXPECT_TRUE(stayedOpen) << "No changes nothing";
    ASSERT_EQ(boxes.shown().size(), 2) << boxes.texts().join(u'\n').toStdString();
    // Worked example: a count of 2 with A1%N gives codes A10 and A11, labelled "Bureau N° 0" and
    // "Bureau N° 1". %N takes the values 0 and 1.
    EXPECT_EQ(stored("Intitulé", U("A10")).toString(), U("Bureau N° 0"));
    EXPECT_EQ(stored("Intitulé", U("A11")).toString(), U("Bureau N° 1"));
}

TEST_F(AssetCardTest, RecodingPutsTheNewCodeInTheAsset)
{
    addAsset(1, "A1", "Bureau", "1200");
    TVazor_Frm &form = card(1, 0);
    const struct
    {
        const char *typed; // null: cancelled
        const char *code;
        bool edited;
    } cases[] = {{nullptr, "A1", false}, {"b1-x", "B1-X", true}};
    for (const auto &c : cases) {
        whenShown<TRecodingRiza_Frm>([&](TRecodingRiza_Frm *dialog) {
            EXPECT_EQ(dialog->windowTitle(), U("Recoder [A1] [Bureau]"));
            if (!c.typed) {
                // Z9 is typed before the cancel to show that text typed in a cancelled dialog
                // never reaches the asset.
                typeText(dialog->findChild<QLineEdit *>(U("edCode")), U("Z9"));
                QTest::mouseClick(dialog->findChild<QPushButton *>(U("bbAnnuler")), Qt::LeftButton);
                return;
            }
            typeText(dialog->findChild<QLineEdit *>(U("edCode")), U(c.typed));
            QTest::mouseClick(dialog->findChild<QPushButton *>(U("bbOK")), Qt::LeftButton);
        });
        // Commands are recomputed before the enabled state is read. Each case arms a new whenShown
        // for its own dialog.
        form.UpdateCommands();
        ASSERT_TRUE(form.Action(VazorCommand::Recoder)->isEnabled());
        form.Action(VazorCommand::Recoder)->trigger();
        EXPECT_EQ(form.Vazor_DM().cldsMain.fieldByName(U("Code")).asString(), U(c.code));
        EXPECT_EQ(form.Vazor_DM().DataModified(), c.edited);
        EXPECT_EQ(form.CodeBox()->text(), U(c.code));
    }
    // Saves the recoded asset, so the row can now be found under B1-X.
    form.Action(VazorCommand::OK)->trigger();
    EXPECT_EQ(stored("Intitulé", U("B1-X")).toString(), U("Bureau"));
}

TEST_F(AssetCardTest, CancellingTheInterimDateBuildsNothing)
{
    addAsset(1, "A1", "Bureau", "1200");
    TVazor_Frm &form = card(1, 0);
    form.ShowPage(VazorPage::Ecritures);
    form.UpdateCommands();
    ASSERT_TRUE(form.Action(VazorCommand::GenDotInt)->isEnabled());
    TVazor_DM &dm = form.Vazor_DM();
    // The modified flag and the entry count are noted, so it can be shown that cancelling the date
    // dialog leaves both as they were.
    const bool modified = dm.DataModified();
    const int entries = dm.cldsEcr.recordCount();
    whenShown<TRizaAddDotInt_Frm>([](TRizaAddDotInt_Frm *dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton *>(U("bbAnnuler")), Qt::LeftButton);
    });
    form.Action(VazorCommand::GenDotInt)->trigger();
    EXPECT_FALSE(dm.cldsEcr.locate(U("Id_Type"), 406));
    EXPECT_EQ(dm.cldsEcr.recordCount(), entries);
    EXPECT_EQ(dm.DataModified(), modified);
}

TEST_F(AssetCardTest, ACompositeAttachesWalksAndDetachesItsComponents)
{
    // The composite K1 with its split component K2, and the asset A3 bought after it.
    addAsset(1, "K1", "Chaîne", "1000");
    addAsset(2, "K2", "Moteur", "1000");
    addAsset(3, "A3", "Tapis", "300");
    // Type 1002 makes K1 a composite. Type 1004 with Id_Parent 1 makes K2 its component.
    Query::run(other(), U("UPDATE IM_Biens SET Id_TypeRiza = 1002 WHERE Id_Bien = 1"));
    Query::run(other(), U("UPDATE IM_Biens SET Id_TypeRiza = 1004, Id_Parent = 1 WHERE Id_Bien = 2"));
    // A3 is moved to 01/03/2024, after K1's acquisition on 10/01/2024.
    Query::run(other(), U("UPDATE IM_Biens SET DateAcquisition = ? WHERE Id_Bien = 3"),
               {QVariant::fromValue(D(2024, 3, 1))});
    TVazor_Frm &form = card(1, 0);
    auto *pages = child<QTabWidget>(form, "pcMain");
    QWidget *components = child<QWidget>(form, "tsComposants");
    // The "Composants" tab is shown for the composite. Later it must be hidden when a component is
    // current.
    ASSERT_TRUE(pages->isTabVisible(pages->indexOf(components)));
    EXPECT_EQ(pages->tabText(pages->indexOf(components)), U("Composants"));
    form.ShowPage(VazorPage::Composants);
    form.UpdateCommands();
    ASSERT_TRUE(form.Action(VazorCommand::AttacherComposant)->isEnabled());

    // The help list is modal, so it is driven from inside its own loop: A3 is located and
    // confirmed.
    QTimer::singleShot(0, [] {
        auto *list = qobject_cast<TZEPHHelpList_Frm *>(QApplication::activeModalWidget());
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->windowTitle(), U("Choisir un composant"));
        ASSERT_TRUE(list->List()->locate(U("Code"), U("A3")));
        list->AchieveButton()->click();
    });
    form.Action(VazorCommand::AttacherComposant)->trigger();
    // The closed list is freed before the card goes on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
    ASSERT_TRUE(form.Vazor_DM().cldsComponent.locate(U("Code"), U("A3")));
    // The list closed: the card is the active window again.
    QApplication::setActiveWindow(&stage.main);
    auto *grid = child<QWidget>(form, "grdComposants");
    grid->setFocus();
    press(form, QKeyCombination(Qt::Key_F8));
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
    // Attaching and saving turns A3 into type 1003 with Id_Parent 1.
    EXPECT_EQ(stored("Id_TypeRiza", U("A3")).toInt(), 1003);
    EXPECT_EQ(stored("Id_Parent", U("A3")).toInt(), 1);

    // The walk: from the composite to its members in their order, round.
    form.UpdateCommands();
    ASSERT_TRUE(form.Action(VazorCommand::ComposantSuivant)->isEnabled());
    QStringList walked;
    // Three steps from K1 give K2, A3, then K2 again: the walk goes through the members in order
    // and wraps round.
    for (int i = 0; i < 3; ++i) {
        form.Action(VazorCommand::ComposantSuivant)->trigger();
        walked << form.Vazor_DM().cldsMain.fieldByName(U("Code")).asString();
    }
    EXPECT_EQ(walked, (QStringList{U("K2"), U("A3"), U("K2")}));
    EXPECT_FALSE(pages->isTabVisible(pages->indexOf(components))) << "a component has no components";
    form.UpdateCommands();
    // VoirCompose moves from the component back to its composite, K1.
    form.Action(VazorCommand::VoirCompose)->trigger();
    EXPECT_EQ(form.Vazor_DM().cldsMain.fieldByName(U("Code")).asString(), U("K1"));

    form.ShowPage(VazorPage::Composants);
    ASSERT_TRUE(form.Vazor_DM().cldsComponent.locate(U("Code"), U("A3")));
    form.UpdateCommands();
    ASSERT_TRUE(form.Action(VazorCommand::DetacherComposant)->isEnabled());
    form.Action(VazorCommand::DetacherComposant)->trigger();
    grid->setFocus();
    press(form, QKeyCombination(Qt::Key_F8));
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
    // Detaching and saving returns A3 to type 1001. Its Id_Parent reads back as NULL, which makes
    // the QVariant invalid.
    EXPECT_EQ(stored("Id_TypeRiza", U("A3")).toInt(), 1001);
    EXPECT_FALSE(stored("Id_Parent", U("A3")).isValid());
}

} // namespace
} // namespace rz::test
