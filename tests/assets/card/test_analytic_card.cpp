// The card's page "Analytique" and the history of the distributions, on an
// integrated folder, driven offscreen.
#include "assets/card/AnaRepartAddDateFrm.h"
#include "assets/card/AnaRepartFrm.h"
#include "assets/card/AnalyticDistributionFrame.h"
#include "assets/card/VazorFrm.h"
#include "assets/module/AnaRepartDM.h"
#include "assets/module/VazorDM.h"
#include "platform/databind/DBControls.h"
#include "platform/databind/DBGrid.h"
#include "tests/accounting/CardTestSupport.h"
#include "tests/assets/TestSupport.h"

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

namespace rz::test {
namespace {

using testsupport::D;

// Builds a QString from a UTF-8 literal, so the accented column names in the SQL and the French
// captions compared below come through as typed.
QString U(const char *text)
{
    return QString::fromUtf8(text);
}

/// Assets 1 to 4 of an integrated folder, one per analytic type (1301 by
/// model, 1302 on one section, 1303 of its own, none), asset 3 with a
/// distributed historical date.
class AnalyticCardTest : public CardTest
{
protected:
    // Runs the card in a 1200 x 900 frame and hands the pair {2023, 2025} to CardTest. The
    // acquisition dates (2023) and effect dates (2023 and 2024) written below are chosen against
    // this setup.
    AnalyticCardTest() : CardTest(QSize(1200, 900), {2023, 2025}) {}

    // Makes the folder integrated; the tests here depend on it being so.
    bool integrated() const override { return true; }

    void SetUp() override
    {
        CardTest::SetUp();
        // If the base SetUp failed fatally there is no folder to write to. Returning here keeps
        // the inserts below from failing a second time and hiding the first error.
        if (HasFatalFailure())
            return;
        // Pairs each asset with its analytic type. Asset 4 gets an empty QVariant, so its
        // Id_TypeAnalytique is stored as NULL.
        const struct
        {
            int id;
            QVariant type;
        } assets[] = {{1, 1301}, {2, 1302}, {3, 1303}, {4, QVariant()}};
        // Each asset is written through other(), the second connection, with Id_AnaModele 1,
        // Id_AnaSection 2 and DateAppAnalyt 01/01/2024 on every row. Which of these the card shows
        // is decided by the type alone, as the first test checks.
        for (const auto &a : assets)
            Query::run(other(),
                       U("INSERT INTO IM_Biens (Id_Bien, Code, Intitulé, Id_TypeRiza, Id_Nature, DateAcquisition, "
                         "DateMiseEnService, Id_TypeAnnée, ValeurHT, CompteRiza, Id_TypeAnalytique, Id_AnaModele, "
                         "Id_AnaSection, DateAppAnalyt) VALUES (?, ?, 'Bien', 1001, 102, ?, ?, 201, 1000, '2183', "
                         "?, 1, 2, ?)"),
                       {a.id, U("B%1").arg(a.id), QVariant::fromValue(D(2023, 1, 1)),
                        QVariant::fromValue(D(2023, 1, 1)), a.type, QVariant::fromValue(D(2024, 1, 1))});
        // Asset 1's rows as its model gave them; asset 3's history.
        const struct
        {
            // history is 1 for the rows of a past distributed date and 0 for the current ones. It
            // also picks the effect date in the insert below.
            int id, asset, history, section;
            const char *share;
        } rows[] = {{10, 3, 1, 1, "0.5"}, {11, 3, 1, 2, "0.5"}, {12, 1, 0, 1, "0.75"}, {13, 1, 0, 2, "0.25"}};
        // Worked example: row 10 has history 1, so its DateEffet is 01/06/2023. Row 12 has history
        // 0, so its DateEffet is 01/01/2024. Asset 3's shares (0.5 + 0.5) and asset 1's shares
        // (0.75 + 0.25) each add up to 1.
        for (const auto &r : rows)
            Query::run(other(),
                       U("INSERT INTO IM_AnaParamRepart (Id_AnaParamRepart, Id_Bien, Historique, DateEffet, "
                         "Id_Section, AnEPourcent) VALUES (?, ?, ?, ?, ?, ?)"),
                       {r.id, r.asset, r.history, QVariant::fromValue(D(r.history ? 2023 : 2024, r.history ? 6 : 1, 1)),
                        r.section, QVariant::fromValue(testsupport::C(r.share))});
        // Run after rows were written with explicit ids, so that identifiers handed out later
        // follow them instead of colliding.
        StoredProc(other(), U("IM_spCheckIDs")).execProc();
    }

    // Opens the card on asset id with action 0. A null form is reported as a failure.
    TVazor_Frm &card(qint32 id)
    {
        TVazor_Frm *form = ShowVazorFrm(globals(), id, 0);
        EXPECT_NE(form, nullptr);
        return *form;
    }
};

TEST_F(AnalyticCardTest, TheAnalyticPageFollowsTheAnalyticType)
{
    // Type 1301 (asset 1) shows the model panel and its distribution, read-only. Type 1302 (asset
    // 2) shows only the section panel. Type 1303 (asset 3) shows its own distribution and is the
    // only editable one. Asset 4, with no type, shows neither panel.
    const struct
    {
        int asset;
        bool model;
        bool section;
        bool distribution;
        bool editable;
    } cases[] = {
        {1, true, false, true, false},
        {2, false, true, false, false},
        {3, false, false, true, true},
        {4, false, false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.asset);
        TVazor_Frm &form = card(c.asset);
        // The page is shown before any visibility is read, because isVisible is false for every
        // widget on a hidden tab.
        form.ShowPage(VazorPage::Analytique);
        auto *page = form.findChild<QWidget *>(U("tsAnalytique"));
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->isVisible());
        EXPECT_EQ(form.findChild<QWidget *>(U("pnlModele"))->isVisible(), c.model);
        EXPECT_EQ(form.findChild<QWidget *>(U("pnlSection"))->isVisible(), c.section);
        EXPECT_EQ(form.findChild<QWidget *>(U("gbRepartition"))->isVisible(), c.distribution);
        EXPECT_EQ(!form.findChild<DBGrid *>(U("grdSections"))->isReadOnly(), c.editable);
        // The command states are derived from the card's state. Adding a section follows
        // editability, while the history command stays enabled for every type.
        const VazorCommandStates states = vazorCommandStates(form.CardState());
        EXPECT_EQ(at(states, VazorCommand::AjouterSection).enabled, c.editable);
        EXPECT_TRUE(at(states, VazorCommand::HistoriqueAna).enabled);
    }
    // The model's lines, drawn on the plans they use.
    TVazor_Frm &form = card(1);
    auto *plan = form.findChild<AnalyticDistributionFrame *>(U("frmRepartition"));
    ASSERT_NE(plan, nullptr);
    // The first entry of the plan combo must read "-> ACT" and be drawn in bold through its
    // FontRole data.
    EXPECT_EQ(plan->planCombo()->itemText(0), U("-> ACT"));
    EXPECT_TRUE(plan->planCombo()->itemData(0, Qt::FontRole).value<QFont>().bold());
    // Asset 1's model rows give 75% + 25%, shown as 100,00% with a comma as the decimal mark.
    EXPECT_EQ(form.findChild<QLabel *>(U("txTotal"))->text(), U("100,00%"));
}

TEST_F(AnalyticCardTest, TheHistoryWindowShowsTheFramesOfADistributedDate)
{
    TVazor_Frm &form = card(3);
    TAnaRepart_Frm window(form.Vazor_DM(), &form);
    // Called with asset 3 and the dates 31/12/2022 and 01/01/2024, which bracket the 01/06/2023
    // history rows. UpdateCommands then sets the buttons before the window is shown.
    window.AnaRepart_DM().SynchroAnaRepartDate(3, D(2022, 12, 31), D(2024, 1, 1));
    window.UpdateCommands();
    window.show();
    auto *frame = window.findChild<QWidget *>(U("frmRepartition"));
    auto *repartie = window.findChild<DBCheckBox *>(U("chkRepartie"));
    ASSERT_TRUE(frame && repartie);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(window.findChild<QPushButton *>(U("bbFermer"))->isVisible());
    // Unchecking "chkRepartie" makes a pending change. That hides the frame, shows "bbEnregistrer"
    // and hides "bbFermer". Checking it again brings the frame back.
    repartie->click();
    EXPECT_FALSE(frame->isVisible()) << "a date no longer distributed has no sections";
    EXPECT_TRUE(window.findChild<QPushButton *>(U("bbEnregistrer"))->isVisible());
    EXPECT_FALSE(window.findChild<QPushButton *>(U("bbFermer"))->isVisible());
    repartie->click();
    EXPECT_TRUE(frame->isVisible());
    // Drops the pending edits so nothing is written back when the window is destroyed.
    window.AnaRepart_DM().CancelUpdates();
}

TEST_F(AnalyticCardTest, ASectionIsTypedByItsCodeInTheHistory)
{
    TVazor_Frm &form = card(3);
    TAnaRepart_Frm window(form.Vazor_DM(), &form);
    window.AnaRepart_DM().SynchroAnaRepartDate(3, D(2022, 12, 31), D(2024, 1, 1));
    window.UpdateCommands();
    window.show();
    DataSet &sections = window.AnaRepart_DM().cldsAnaRepartSections;
    // Finds the id of the section whose code is FAB; every comparison below is made against this
    // id.
    const QVariant fab = window.AnaRepart_DM().cldsAnaSections.lookup(U("ANSCODE"), {U("FAB")}, U("ANSID"));
    ASSERT_TRUE(fab.isValid());
    sections.append();
    Field &section = sections.fieldByName(U("Id_Section"));
    // Typed with surrounding spaces and in lower case, the text still resolves to FAB's id, and
    // the field then displays "FAB".
    section.setText(U(" fab "));
    EXPECT_EQ(section.value(), fab);
    EXPECT_EQ(section.displayText(), U("FAB"));
    try {
        section.setText(U("NULLE"));
        ADD_FAILURE() << "an unknown code is taken";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), U("Section inexistante en comptabilité"));
    }
    EXPECT_EQ(section.value(), fab) << "a refused code leaves the section typed before";
    // An empty text clears the section to null instead of being refused as an unknown code.
    section.setText(QString());
    EXPECT_TRUE(section.isNull());
    // Cancels the appended row; CancelUpdates then discards whatever else is pending.
    sections.cancel();
    window.AnaRepart_DM().CancelUpdates();
}

TEST_F(AnalyticCardTest, CtrlAAddsInTheGridThatHasTheFocus)
{
    TVazor_Frm &form = card(3);
    TAnaRepart_Frm window(form.Vazor_DM(), &form);
    window.AnaRepart_DM().SynchroAnaRepartDate(3, D(2022, 12, 31), D(2024, 1, 1));
    window.UpdateCommands();
    window.show();
    // Makes the window active so that the Ctrl+A key clicks below are handled as shortcuts.
    QApplication::setActiveWindow(&window);

    auto *sections = window.findChild<DBGrid *>(U("grdSections"));
    ASSERT_NE(sections, nullptr);
    sections->setFocus();
    // With the sections grid focused, Ctrl+A inserts a section row.
    QTest::keyClick(sections, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(window.AnaRepart_DM().cldsAnaRepartSections.state(), DataSetState::Insert);
    window.AnaRepart_DM().cldsAnaRepartSections.cancel();

    int asked = 0;
    // The add-date dialog is modal, so the keyClick below blocks until it closes. This zero-delay
    // timer runs inside the dialog's event loop: it counts the dialog and rejects it.
    QTimer::singleShot(0, [&asked] {
        if (auto *dialog = qobject_cast<TAnaRepartAddDate_Frm *>(QApplication::activeModalWidget())) {
            ++asked;
            dialog->reject();
        }
    });
    auto *dates = window.findChild<DBGrid *>(U("grdDates"));
    ASSERT_NE(dates, nullptr);
    dates->setFocus();
    QTest::keyClick(dates, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(asked, 1);
    // After the date dialog is rejected, the sections dataset stays in Browse, so Ctrl+A on the
    // dates grid adds nothing to the sections.
    EXPECT_EQ(window.AnaRepart_DM().cldsAnaRepartSections.state(), DataSetState::Browse);
}

TEST_F(AnalyticCardTest, ANewDateMustComeBeforeTheCurrentDistribution)
{
    // The dialog is built with 01/01/2024 as the date of the current distribution.
    TAnaRepartAddDate_Frm dialog(D(2024, 1, 1));
    auto *ok = dialog.findChild<QPushButton *>(U("bbOK"));
    ASSERT_NE(ok, nullptr);
    const struct
    {
        DateTime date;
        bool allowed;
    } cases[] = {{D(2023, 12, 31), true}, {D(2024, 1, 1), false}, {D(2022, 3, 1), true}};
    for (const auto &c : cases) {
        dialog.SetDate(c.date);
        EXPECT_EQ(ok->isEnabled(), c.allowed) << c.date.toDate().toString().toStdString();
    }
    // The warning names the current distribution date, 01/01/2024.
    EXPECT_EQ(dialog.findChild<QLabel *>(U("lbWarning"))->text(),
              U("Il n'est pas possible de créer une répartition applicable au dela du 01/01/2024"));
}

} // namespace
} // namespace rz::test
