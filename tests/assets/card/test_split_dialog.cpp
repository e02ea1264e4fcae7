// The split dialog and the percentage dialog over an asset of a folder,
// driven offscreen as a person uses them.
#include "assets/card/EclPercentFrm.h"
#include "assets/card/EclatementFrm.h"
#include "assets/card/VazorFrm.h"
#include "assets/module/ModuleFields.h"
#include "assets/module/VazorDM.h"
#include "platform/databind/DBGrid.h"
#include "platform/databind/DBLineEdits.h"
#include "platform/db/Procedures.h"
#include "tests/accounting/CardTestSupport.h"
#include "tests/assets/TestSupport.h"
#include "tests/support/FindChild.h"
#include "tests/support/KeyEvents.h"
#include "tests/support/WhenShown.h"

#include <QtGui/QAction>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTabWidget>

#include <optional>

namespace rz::test {
namespace {

using rz::fields::intAt;
using rz::fields::intOf;
using testsupport::C;
using testsupport::D;

QString U(const char *text)
{
    return QString::fromUtf8(text);
}

/// The asset A1 of 1000.00 excluding VAT on a folder with open years, its
/// card open and the split dialog made over its module.
class SplitDialogTest : public CardTest
{
protected:
    void SetUp() override
    {
        CardTest::SetUp();
        if (HasFatalFailure())
            return;
        Query::run(other(),
                   U("INSERT INTO IM_Biens (Id_Bien, Code, Intitulé, Id_TypeRiza, Id_Nature, DateAcquisition, "
                     "DateMiseEnService, Id_TypeAnnée, ValeurHT, MontantTVA, Quantité, Id_RègleCalculComptable, "
                     "Id_RègleCalculFiscale, DuréeVieComptable, DuréeVieFiscale, BaseComptable, BaseFiscale) "
                     "VALUES (1, 'A1', 'Chaîne', 1001, 102, ?, ?, 201, 1000, 0, 1, 1, 3, 60, 60, 1000, 1000)"),
                   {QVariant::fromValue(D(2024, 1, 10)), QVariant::fromValue(D(2024, 1, 10))});
        // The identifiers handed out next come after the asset's.
        StoredProc(other(), U("IM_spCheckIDs")).execProc();
        globals().SetEditTTC(false);
        globals().SetDefaultTauxTVA(C("20"));
        m_card = ShowVazorFrm(globals(), 1, 0);
        ASSERT_NE(m_card, nullptr);
    }

    void TearDown() override
    {
        m_dialog.reset();
        CardTest::TearDown();
    }

    TVazor_DM &module() { return m_card->Vazor_DM(); }

    /// The dialog, shown without its modal run.
    TEclatement_Frm &dialog()
    {
        module().PrepareSplit();
        m_dialog = std::make_unique<TEclatement_Frm>(module(), m_card);
        m_dialog->show();
        QApplication::setActiveWindow(m_dialog.get());
        return *m_dialog;
    }

    QAction *action(const char *name) { return child<QAction>(m_dialog.get(), name); }

    /// Ctrl with \a key in \a focused, as a person presses it.
    void pressCtrl(QWidget *focused, Qt::Key key)
    {
        focused->setFocus();
        QTest::keyClick(focused, key, Qt::ControlModifier);
    }

    TVazor_Frm *m_card = nullptr;
    std::unique_ptr<TEclatement_Frm> m_dialog;
};

TEST_F(SplitDialogTest, TheMainButtonReadsEclaterWhileSomethingIsToApply)
{
    TEclatement_Frm &form = dialog();
    EXPECT_EQ(form.windowTitle(), U("Eclatement de l'immobilisation [A1] [Chaîne]"));
    auto *main = child<QPushButton>(&form, "bbEclater");
    auto *cancel = child<QPushButton>(&form, "bbAnnuler");
    EXPECT_EQ(main->text(), U("Fermer"));
    EXPECT_TRUE(cancel->isHidden());
    EXPECT_FALSE(child<QPushButton>(&form, "bbAjouter")->isHidden());
    EXPECT_TRUE(child<QPushButton>(&form, "bbValider")->isHidden());

    // A row being typed: "&Eclater" with "Annuler", post and cancel in the place of add and delete.
    pressCtrl(child<QWidget>(&form, "grdComposants"), Qt::Key_A);
    EXPECT_EQ(module().JvMdEclComponents.state(), DataSetState::Insert);
    EXPECT_EQ(main->text(), U("&Eclater"));
    EXPECT_FALSE(cancel->isHidden());
    EXPECT_TRUE(child<QPushButton>(&form, "bbAjouter")->isHidden());
    EXPECT_TRUE(child<QPushButton>(&form, "bbSupprimer")->isHidden());
    EXPECT_FALSE(child<QPushButton>(&form, "bbValider")->isHidden());
    EXPECT_FALSE(child<QPushButton>(&form, "bbAnnulerLigne")->isHidden());

    // The row given up: nothing left to apply.
    child<QPushButton>(&form, "bbAnnulerLigne")->click();
    EXPECT_EQ(main->text(), U("Fermer"));
    EXPECT_TRUE(cancel->isHidden());
    main->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(SplitDialogTest, TheDialogOpensWideEnoughForItsColumnsWhileTheScreenHasRoom)
{
    // The columns need more than the dialog's minimum width: opened for the
    // first time, it is wide enough to show them all, or as wide as a
    // window may be on the screen (its width less 4 pixels), the grid
    // scrolling over the rest. A placement the user left stays (below).
    TEclatement_Frm &form = dialog();
    auto *grid = child<DBGrid>(&form, "grdComposants");
    const int screen = QGuiApplication::primaryScreen()->size().width();
    const bool allInSight = grid->widthShowingAllColumns() <= grid->width();
    EXPECT_TRUE(allInSight || form.frameGeometry().width() == screen - 4)
        << form.frameGeometry().width() << " wide on a screen of " << screen;
    EXPECT_EQ(grid->horizontalScrollBar()->maximum() > 0, !allInSight);
}

TEST_F(SplitDialogTest, AmountsIncludingVatHideTheVatEverywhere)
{
    TEclatement_Frm &form = dialog();
    auto *grid = child<DBGrid>(&form, "grdComposants");
    const struct
    {
        bool ttc;
        const char *amount, *column, *total;
    } cases[] = {{true, "Montant TTC:", "Montant TTC", "Cumul TTC:"},
                 {false, "Montant HT:", "Montant HT", "Cumul HT:"}};
    for (const auto &c : cases) {
        globals().SetEditTTC(c.ttc);
        sendWindowMessage(&form, UM_OPTIONS_CHANGED);
        EXPECT_EQ(child<QLabel>(&form, "lbMontant")->text(), U(c.amount));
        EXPECT_EQ(child<QLabel>(&form, "lbOrigMontant")->text(), U(c.amount));
        EXPECT_EQ(child<QLabel>(&form, "lbCumHT")->text(), U(c.total));
        EXPECT_EQ(grid->titleCaption(3), U(c.column));
        EXPECT_EQ(grid->isColumnHidden(4), c.ttc) << "the VAT column";
        for (const char *name : {"edMontantTVA", "edValeurTTC", "txOrigTVA", "txOrigTTC", "txCumTVA"})
            EXPECT_EQ(child<QWidget>(&form, name)->isHidden(), c.ttc) << name;
        EXPECT_EQ(action("aAppliquerTVA")->isVisible(), !c.ttc);
    }
    // The asset is not subject to the business tax: no base anywhere.
    for (const char *name : {"edBaseTaxePro", "txOrigTaxePro", "txCumTaxePro"})
        EXPECT_TRUE(child<QWidget>(&form, name)->isHidden()) << name;
    EXPECT_TRUE(grid->isColumnHidden(6));
}

TEST_F(SplitDialogTest, TheVatCommandFollowsTheFolderRate)
{
    TEclatement_Frm &form = dialog();
    const struct
    {
        const char *rate;
        std::optional<const char *> caption; // none: hidden
    } cases[] = {{"0", std::nullopt}, {"20", "Appliquer la TVA à 20,00"}};
    for (const auto &c : cases) {
        globals().SetDefaultTauxTVA(C(c.rate));
        sendWindowMessage(&form, UM_OPTIONS_CHANGED);
        QAction *vat = action("aAppliquerTVA");
        EXPECT_EQ(vat->isVisible(), c.caption.has_value()) << c.rate;
        if (c.caption) {
            EXPECT_EQ(vat->text(), U(*c.caption));
        }
        EXPECT_EQ(form.PopupMenu()->actions().contains(vat), c.caption.has_value()) << c.rate;
    }

    // In the VAT edit of a row, Ctrl+T gives it 20 % of the amount.
    action("aAjouter")->trigger();
    auto *amount = child<DBDecimalEdit>(&form, "edValeurHT");
    amount->setFocus();
    amount->selectAll();
    typeText(amount, U("1234,57"));
    auto *vatEdit = child<DBDecimalEdit>(&form, "edMontantTVA");
    vatEdit->setFocus();
    EXPECT_TRUE(action("aAppliquerTVA")->isEnabled());
    pressCtrl(vatEdit, Qt::Key_T);
    EXPECT_EQ(module().JvMdEclComponents.fieldByName(U("MontantTVA")).asCurrency(), C("246.91"));
}

TEST_F(SplitDialogTest, CtrlPGivesTheRowItsShareOfTheAsset)
{
    TEclatement_Frm &form = dialog();
    action("aAjouter")->trigger();
    QPoint shownAt;
    whenShown<TEclPercentFrm>([&shownAt](TEclPercentFrm *percent) {
        shownAt = percent->pos();
        typeText(child<QLineEdit>(percent, "edPercent"), U("33,5"));
        child<QPushButton>(percent, "bbAppliquer")->click();
    });
    pressCtrl(child<QWidget>(&form, "edIntitule"), Qt::Key_P);
    const DataSet &rows = module().JvMdEclComponents;
    for (const char *field : {"ValeurHT", "BaseComptable", "BaseFiscale"})
        EXPECT_EQ(rows.fieldByName(U(field)).asCurrency(), C("335")) << field;
    // Under the code edit.
    auto *code = child<QWidget>(&form, "edCode");
    EXPECT_EQ(shownAt, code->mapToGlobal(QPoint(0, code->height())));
}

TEST_F(SplitDialogTest, ARowsBasesFollowItsAmount)
{
    // Typed amounts carry the bases along, as on the card; a base typed
    // after its amount stays as typed.
    TEclatement_Frm &form = dialog();
    action("aAjouter")->trigger();
    auto *amount = child<DBDecimalEdit>(&form, "edValeurHT");
    amount->setFocus();
    amount->selectAll();
    typeText(amount, U("700"));
    auto *base = child<DBDecimalEdit>(&form, "edBaseCpt");
    base->setFocus();
    const DataSet &rows = module().JvMdEclComponents;
    for (const char *field : {"ValeurHT", "BaseComptable", "BaseFiscale"})
        EXPECT_EQ(rows.fieldByName(U(field)).asCurrency(), C("700")) << field;
    base->selectAll();
    typeText(base, U("650"));
    child<DBDecimalEdit>(&form, "edBaseFisc")->setFocus();
    EXPECT_EQ(rows.fieldByName(U("BaseComptable")).asCurrency(), C("650"));
    EXPECT_EQ(rows.fieldByName(U("BaseFiscale")).asCurrency(), C("700"));
}

TEST_F(SplitDialogTest, ARefusedSplitIsShownAndTheDialogKeepsTheRow)
{
    TEclatement_Frm &form = dialog();
    action("aAjouter")->trigger();
    typeText(child<QWidget>(&form, "edIntitule"), U("Moteur"));
    child<QPushButton>(&form, "bbEclater")->click();
    EXPECT_EQ(boxes.texts(), QStringList{U("Le code de l' immobilisation doit être renseigné!")});
    EXPECT_TRUE(form.isVisible());
    const DataSet &rows = module().JvMdEclComponents;
    ASSERT_EQ(rows.recordCount(), 1);
    EXPECT_EQ(rows.fieldByName(U("Intitulé")).asString(), U("Moteur"));
    EXPECT_EQ(intOf(module().cldsMain.fieldByName(U("Id_TypeRiza"))), 1001);
}

TEST_F(SplitDialogTest, TheCardSplitsTheAssetThenUndoesTheSplit)
{
    TVazor_Frm &form = *m_card;
    QAction *split = form.Action(VazorCommand::Eclatement);
    QAction *unsplit = form.Action(VazorCommand::SupprimerEclatement);
    form.UpdateCommands();
    EXPECT_TRUE(split->isEnabled());
    EXPECT_FALSE(unsplit->isEnabled());
    // The code box holding another code: not the asset shown.
    form.CodeBox()->setText(U("A2"));
    form.UpdateCommands();
    EXPECT_FALSE(split->isEnabled());
    form.CodeBox()->setText(U("A1"));
    form.UpdateCommands();

    // 40 % typed on a first row, the rest on the second, codes typed in lower case.
    whenShown<TEclatement_Frm>([](TEclatement_Frm *dialog) {
        const auto addRow = [dialog](const char *code, const char *label) {
            child<QAction>(dialog, "aAjouter")->trigger();
            typeText(child<QWidget>(dialog, "edCode"), U(code));
            typeText(child<QWidget>(dialog, "edIntitule"), U(label));
        };
        addRow("c1", "Moteur");
        whenShown<TEclPercentFrm>([](TEclPercentFrm *percent) {
            typeText(child<QLineEdit>(percent, "edPercent"), U("40"));
            child<QPushButton>(percent, "bbAppliquer")->click();
        });
        child<QAction>(dialog, "aPourcent")->trigger();
        child<QAction>(dialog, "aValider")->trigger();
        addRow("c2", "Carter");
        child<QPushButton>(dialog, "bbEclater")->click();
        if (dialog->isVisible())
            dialog->reject(); // refused: the test reports the message
    });
    split->trigger();
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
    TVazor_DM &dm = module();
    EXPECT_EQ(intOf(dm.cldsMain.fieldByName(U("Id_TypeRiza"))), 1002);
    // The composite takes the rows' totals; its components their amounts.
    QStringList family;
    const Field &code = dm.cldsMain.fieldByName(U("Code"));
    const Field &amount = dm.cldsMain.fieldByName(U("ValeurHT"));
    const Field &type = dm.cldsMain.fieldByName(U("Id_TypeRiza"));
    for (int row = 0; row < dm.cldsMain.recordCount(); ++row)
        family << U("%1 %2 %3")
                      .arg(dm.cldsMain.valueAt(row, code.index()).toString())
                      .arg(intAt(dm.cldsMain, row, type))
                      .arg(dm.cldsMain.valueAt(row, amount.index()).value<Currency>().toString());
    family.sort();
    EXPECT_EQ(family, (QStringList{U("A1 1002 1000"), U("C1 1004 400"), U("C2 1004 600")}));

    // Undone while "Composants" shows: "Description" comes back.
    auto *pages = child<QTabWidget>(&form, "pcMain");
    form.ShowPage(VazorPage::Composants);
    ASSERT_EQ(form.CurrentPage(), VazorPage::Composants);
    form.UpdateCommands();
    ASSERT_TRUE(unsplit->isEnabled());
    unsplit->trigger();
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
    EXPECT_EQ(intOf(dm.cldsMain.fieldByName(U("Id_TypeRiza"))), 1001);
    EXPECT_EQ(form.CurrentPage(), VazorPage::Description);
    EXPECT_FALSE(pages->isTabVisible(pages->indexOf(child<QWidget>(&form, "tsComposants"))));
}

TEST_F(SplitDialogTest, TheDialogKeepsItsPlacement)
{
    TEclatement_Frm &form = dialog();
    EXPECT_EQ(form.minimumSize(), QSize(712, 504));
    form.resize(760, 540);
    form.reject();
    TEclatement_Frm &again = dialog();
    EXPECT_EQ(again.size(), QSize(760, 540));
}

TEST_F(SplitDialogTest, ThePercentageEditTakesDigitsAndOneSeparatorOnly)
{
    TEclPercentFrm form;
    auto *edit = child<QLineEdit>(&form, "edPercent");
    typeText(edit, U("3a3,,5.9"));
    EXPECT_EQ(edit->text(), U("33,59"));
    // Backspace is ignored; the fifth character is the last.
    pressKey(edit, Qt::Key_Backspace);
    typeText(edit, U("1"));
    EXPECT_EQ(edit->text(), U("33,59"));
    EXPECT_DOUBLE_EQ(form.Percent(), 33.59);
    EXPECT_TRUE(child<QPushButton>(&form, "bbAppliquer")->isDefault());
}

} // namespace
} // namespace rz::test
