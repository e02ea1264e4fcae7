// The card "Biens en crédit bail ou location": the records the leased goods
// list asks for (UM_SHOW_FORM), recoding, the amounts with or without VAT,
// and a failed post showing its field.
#include "accounting/leases/CreditsBailsDM.h"
#include "accounting/leases/CreditsBailsFrm.h"
#include "framework/forms/RecodingRizaFrm.h"
#include "platform/data/DataSet.h"
#include "platform/databind/DBLineEdits.h"
#include "platform/ui/WindowMessage.h"
#include "tests/accounting/CardTestSupport.h"
#include "tests/support/KeyEvents.h"
#include "tests/support/WhenShown.h"

#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>

namespace rz::test {
namespace {

// Turns the UTF-8 literals, which carry accented French text, into QString; every caption, name
// and SQL text in these tests goes through it.
QString U(const char *text)
{
    return QString::fromUtf8(text);
}

/// The main window and its desk over a folder with a year and the leases L1
/// ("Photocopieur") and L2 ("Véhicule").
class LeasesCard : public CardTest
{
protected:
    LeasesCard() : CardTest(QSize(1000, 800), {2025, 2025}) {}

    void SetUp() override
    {
        CardTest::SetUp();
        // Stops if the base fixture failed fatally, so no rows are inserted into a folder that was
        // never set up.
        if (HasFatalFailure())
            return;
        // Both leases go in through the other connection with the same nature and start date, and
        // each gets the current time as its DateModif stamp.
        Query::run(other(),
                   U("INSERT INTO IM_CreditsBails (Id_CreditBail, Code, Intitulé, Id_Nature, DébutContrat, "
                     "ValeurHT, DateModif) VALUES (901, 'L1', 'Photocopieur', 1201, ?, 1000, ?), "
                     "(902, 'L2', 'Véhicule', 1201, ?, 2000, ?)"),
                   {QVariant::fromValue(DateTime::encodeDate(2025, 3, 1)), QVariant::fromValue(DateTime::now()),
                    QVariant::fromValue(DateTime::encodeDate(2025, 3, 1)), QVariant::fromValue(DateTime::now())});
    }

    // Opens the card the way the leased goods list does: below, action 0 shows lease id, action 1
    // starts a new lease and action 2 deletes lease id. A second call returns the form already
    // open.
    TCreditsBails_Frm &card(qint32 id = 0, qint32 action = 0)
    {
        TCreditsBails_Frm *form = ShowCreditsBailsFrm(globals(), id, action);
        EXPECT_NE(form, nullptr);
        return *form;
    }
    // Looks up a named child widget of the card and records a failure that names the widget when
    // it is absent.
    template <typename W> static W *child(const TCreditsBails_Frm &form, const char *name)
    {
        W *w = form.findChild<W *>(U(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // The card's main data set, reached through the data module the card owns.
    static DataSet &ds(TCreditsBails_Frm &form) { return form.CreditsBails_DM().cldsMain(); }
    // Reads a column straight from the table through the other connection, so it shows what was
    // written and not what the card holds; an invalid QVariant means no row has that id.
    QVariant stored(const char *column, int id)
    {
        return Query::scalar(
            other(), QStringLiteral("SELECT %1 FROM IM_CreditsBails WHERE Id_CreditBail = ?").arg(U(column)), {id});
    }
};

TEST_F(LeasesCard, TheListOpensTheCardOnALeaseOrANewOne)
{
    TCreditsBails_Frm &form = card(902, 0);
    EXPECT_EQ(ds(form).fieldByName(U("Code")).asString(), U("L2"));
    EXPECT_EQ(form.CodeBox()->text(), U("L2"));
    // The title joins the lease's code and name with " - ".
    EXPECT_EQ(form.windowTitle(), U("Fiche bien en crédit bail ou location: L2 - Véhicule"));

    // The same card, now starting a new lease.
    EXPECT_EQ(&card(0, 1), &form);
    // A new lease is in Insert state with the module's default nature, and its empty code box has
    // focus.
    EXPECT_EQ(ds(form).state(), DataSetState::Insert);
    EXPECT_EQ(ds(form).fieldByName(U("Id_Nature")).asInteger(), TCreditsBails_DM::DefaultNature);
    EXPECT_TRUE(form.CodeBox()->text().isEmpty());
    EXPECT_TRUE(form.CodeBox()->hasFocus());
}

TEST_F(LeasesCard, TheListDeletesALeaseAfterTheConfirmation)
{
    TCreditsBails_Frm &form = card(901, 0);
    // Records the wParam of every UM_LIST_REFRESH the card sends, which is what an open list would
    // be told.
    QList<qint32> refreshes;
    globals().SetMessageHook([&](quint16 msg, qint32 wParam, qint32) {
        if (msg == UM_LIST_REFRESH)
            refreshes << wParam;
    });
    boxes.answer(MessageButton::Yes); // a deletion's default answer is "Non"
    // Deletes lease 902 while the card shows 901; the confirmation box is answered Yes by the line
    // above.
    card(902, 2);
    EXPECT_FALSE(stored("Code", 902).isValid());
    EXPECT_EQ(boxes.shown().constLast().defaultButton, MessageButton::No);
    // With L2 gone, the card moves to the next lease the list has, here L1.
    EXPECT_EQ(ds(form).fieldByName(U("Code")).asString(), U("L1")) << "the next lease of the list";
    EXPECT_EQ(refreshes, QList<qint32>{2}) << "an open leased goods list shows the change";
}

TEST_F(LeasesCard, RecodingPutsTheNewCodeInTheLeaseSavedWithTheNextOk)
{
    TCreditsBails_Frm &form = card(901, 0);
    // The first case cancels the dialog, so the code stays L1 and nothing counts as edited. The
    // second types "l1-bis", which comes back upper-cased and leaves the data modified but not yet
    // written.
    const struct
    {
        const char *typed; // null: cancelled
        const char *code;
        bool edited;
    } cases[] = {{nullptr, "L1", false}, {"l1-bis", "L1-BIS", true}};
    for (const auto &c : cases) {
        // The handler is registered before the action fires, so it acts on the recoding dialog
        // that trigger() opens.
        whenShown<TRecodingRiza_Frm>([&](TRecodingRiza_Frm *dialog) {
            EXPECT_EQ(dialog->windowTitle(), U("Recoder [L1] [Photocopieur]"));
            if (!c.typed) {
                QTest::mouseClick(dialog->findChild<QPushButton *>(U("bbAnnuler")), Qt::LeftButton);
                return;
            }
            typeText(dialog->findChild<QLineEdit *>(U("edCode")), U(c.typed));
            QTest::mouseClick(dialog->findChild<QPushButton *>(U("bbOK")), Qt::LeftButton);
        });
        // Refreshes the actions' enabled states before the test checks that recoding is allowed.
        form.UpdateCommands();
        ASSERT_TRUE(form.Action(U("aRecoder"))->isEnabled());
        form.Action(U("aRecoder"))->trigger();
        EXPECT_EQ(ds(form).fieldByName(U("Code")).asString(), U(c.code));
        EXPECT_EQ(form.CodeBox()->text(), U(c.code));
        EXPECT_EQ(form.CreditsBails_DM().DataModified(), c.edited);
    }
    // Only this OK writes the recoded code to the table; the title then follows the new code.
    form.Action(U("aOK"))->trigger();
    EXPECT_EQ(stored("Code", 901).toString(), U("L1-BIS"));
    EXPECT_EQ(form.windowTitle(), U("Fiche bien en crédit bail ou location: L1-BIS - Photocopieur"));
}

TEST_F(LeasesCard, TheAmountsShowWithOrWithoutVat)
{
    // Each pass sets the options and then sends UM_OPTIONS_CHANGED, so the card, which stays the
    // same form on the second pass, re-reads them.
    for (const bool ttc : {true, false}) {
        globals().SetEditTTC(ttc);
        globals().SetDefaultTauxTVA(Currency::fromUnits(20));
        TCreditsBails_Frm &form = card(901, 0);
        sendWindowMessage(&form, UM_OPTIONS_CHANGED, 0, 0);
        EXPECT_EQ(child<QLabel>(form, "lbMontant")->text(), ttc ? U("Montant TTC:") : U("Montant HT:"));
        // When amounts are entered with VAT, the VAT editor and the TTC value editor are hidden;
        // when they are entered without VAT, both are visible.
        EXPECT_EQ(child<QWidget>(form, "edTVA")->isVisibleTo(&form), !ttc);
        EXPECT_EQ(child<QWidget>(form, "edValeurTTC")->isVisibleTo(&form), !ttc);
        // The caption carries the default rate with two decimals and a decimal comma, so 20
        // becomes "20,00".
        EXPECT_EQ(form.Action(U("aAppliquerTVA"))->text(), U("Appliquer la TVA à 20,00"));
    }
}

TEST_F(LeasesCard, APostRefusedShowsTheDescriptionAndItsField)
{
    TCreditsBails_Frm &form = card(901, 0);
    auto *pages = child<QTabWidget>(form, "pcMain");
    // Starts on the note page, so the test can see the card switch to the description page that
    // holds the refused field.
    pages->setCurrentWidget(child<QWidget>(form, "tsNote"));
    ds(form).edit();
    // A cleared start date makes the post below fail with the start-date message.
    ds(form).fieldByName(U("DébutContrat")).clear();
    form.Action(U("aOK"))->trigger();
    ASSERT_FALSE(boxes.shown().isEmpty());
    EXPECT_EQ(boxes.texts().constLast(), U("Veuillez renseigner la date de début de contrat"));
    EXPECT_EQ(pages->currentWidget(), child<QWidget>(form, "tsDescription"));
    EXPECT_TRUE(child<QWidget>(form, "edDebutContrat")->hasFocus());
    EXPECT_TRUE(form.CreditsBails_DM().DataModified()) << "nothing the user typed is lost";
}

} // namespace
} // namespace rz::test
