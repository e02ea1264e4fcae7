// The card "Modèles": its caption and code box, the analytic panels by type,
// and closing on a failed save.
#include "accounting/analytics/AnaModelesDM.h"
#include "accounting/templates/TemplatesDM.h"
#include "accounting/templates/TemplatesFrm.h"
#include "framework/forms/KVAppOptions.h"
#include "framework/forms/ZEPHBroadcast.h"
#include "framework/forms/ZEPHFormsUtils.h"
#include "platform/data/DataSet.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/DeskArea.h"
#include "platform/ui/FormRegistry.h"
#include "shell/ShellGlobals.h"
#include "tests/accounting/CardTestSupport.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QTabWidget>

namespace rz::test {
namespace {

// Drives the asset-template card on a desk built by CardTest. Two templates are seeded through the
// other connection: T1 with analytic type 1301, model 1 and section 1, and T2 with none. card()
// reuses an open card through ShowSingleForm, child() finds named widgets, and typeInCodeBox types
// as a user would, leaving the box with Tab. The tests cover the caption and pages, how the code
// box renames, inserts or moves, which analytic widgets each type shows in an integrated folder,
// and a refused save on close. U turns the UTF-8 literals, many of them accented, into QString.
QString U(const char *text)
{
    return QString::fromUtf8(text);
}

/// The main window and its desk over a folder holding the templates T1
/// ("Matériel de bureau", model ATELIER of the stand-in accounting, section
/// FAB) and T2.
class TemplatesCard : public CardTest
{
protected:
    TemplatesCard() : CardTest(QSize(1000, 800), NoYears) {}

    void SetUp() override
    {
        CardTest::SetUp();
        // After a fatal failure in the base setup there is no usable folder, so seeding is skipped
        // rather than failing again.
        if (HasFatalFailure())
            return;
        // Written through other(), the connection these tests use as another user, so the card
        // reads the rows as already committed.
        Query::run(other(), U("INSERT INTO IM_Profils (Id_Profil, Code, Intitulé, Id_TypeAnalytique, Id_AnaModele, "
                              "Id_AnaSection) VALUES (901, 'T1', 'Matériel de bureau', 1301, 1, 1), "
                              "(902, 'T2', 'Agencements', NULL, NULL, NULL)"));
    }

    /// "Modèles": the card, made when none is open.
    TTemplates_Frm &card()
    {
        // ShowSingleForm returns the card already open for this class or builds one with the
        // factory. A null result fails only the EXPECT, because the function must still return a
        // reference.
        auto *form = qobject_cast<TTemplates_Frm *>(ShowSingleForm(
            TTemplates_Frm::staticMetaObject, [this] { return new TTemplates_Frm(globals()); }, 0, 0));
        EXPECT_NE(form, nullptr);
        return *form;
    }
    template <typename W> static W *child(const TTemplates_Frm &form, const char *name)
    {
        W *w = form.findChild<W *>(U(name));
        // The widget's name is streamed into the failure, so a missing widget says which one.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static DataSet &ds(TTemplates_Frm &form) { return form.Templates_DM().cldsMain(); }
    // Focus, select-all and key clicks replace the whole code as a user would. The Tab that leaves
    // the box is what the tests rely on to act on the typed code.
    static void typeInCodeBox(TTemplates_Frm &form, const QString &text)
    {
        QLineEdit *box = form.CodeBox();
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Tab);
    }
};

class IntegratedTemplatesCard : public TemplatesCard
{
protected:
    bool integrated() const override { return true; }
};

TEST_F(TemplatesCard, TheCaptionAndTheCodeBoxFollowTheTemplateShown)
{
    TTemplates_Frm &form = card();
    // Only the dataset moves here; the caption reads "code - label", and the code box must follow
    // without any typing.
    ASSERT_TRUE(ds(form).locate(U("Code"), U("T1")));
    EXPECT_EQ(form.windowTitle(), U("Modèle d'immobilisation: T1 - Matériel de bureau"));
    EXPECT_EQ(form.CodeBox()->text(), U("T1"));
    const auto *pages = child<QTabWidget>(form, "pcMain");
    QStringList titles;
    for (int i = 0; i < pages->count(); ++i)
        titles << pages->tabText(i);
    EXPECT_EQ(titles, (QStringList{U("Données références"), U("Autres données"), U("Note")}))
        << "no analytic page in an independent folder";
    // The card also carries a validation tool window.
    EXPECT_NE(form.ValidToolWindow(), nullptr);
}

// The code box: typed on a new template, it renames it; an unknown code
// starts a template carrying it; an existing code, in any case, moves to it.
TEST_F(TemplatesCard, TheCodeBoxRenamesStartsOrMoves)
{
    TTemplates_Frm &form = card();
    ASSERT_TRUE(ds(form).locate(U("Code"), U("T1")));

    // Lower-case t2 matches the existing T2. The card moves to it instead of renaming T1, shows
    // the stored upper-case code and stays in Browse.
    typeInCodeBox(form, U("t2"));
    EXPECT_EQ(ds(form).fieldByName(U("Code")).asString(), U("T2"));
    EXPECT_EQ(form.CodeBox()->text(), U("T2"));
    EXPECT_EQ(ds(form).state(), DataSetState::Browse);

    // NEUF exists nowhere, so a template carrying it starts in Insert. The module's default code
    // is consumed by it.
    typeInCodeBox(form, U("NEUF"));
    EXPECT_EQ(ds(form).state(), DataSetState::Insert);
    EXPECT_EQ(ds(form).fieldByName(U("Code")).asString(), U("NEUF"));
    EXPECT_TRUE(form.Templates_DM().DefaultCode().isEmpty()) << "the next template starts empty";

    // Typed while the new template is still being inserted, the code renames that template rather
    // than starting another.
    typeInCodeBox(form, U("NEUF2"));
    EXPECT_EQ(ds(form).state(), DataSetState::Insert) << "still the same new template";
    EXPECT_EQ(ds(form).fieldByName(U("Code")).asString(), U("NEUF2"));
    ds(form).fieldByName(U("Intitulé")).setAsString(U("Outillage"));
    // aOK saves; no box may have appeared. The row reaches the server exactly once, and the
    // caption is rebuilt from the saved code and label.
    form.Action(U("aOK"))->trigger();
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join(u'\n').toStdString();
    EXPECT_EQ(countRows(U("SELECT COUNT(*) FROM IM_Profils WHERE Code = 'NEUF2'")), 1);
    EXPECT_EQ(form.windowTitle(), U("Modèle d'immobilisation: NEUF2 - Outillage"));
}

TEST_F(IntegratedTemplatesCard, TheAnalyticPanelsFollowTheDistributionType)
{
    TTemplates_Frm &form = card();
    // The analytic page is made current first: a widget on a hidden tab reports isVisible false,
    // whatever the type.
    child<QTabWidget>(form, "pcMain")->setCurrentWidget(child<QWidget>(form, "tsAnalytique"));
    ASSERT_TRUE(ds(form).locate(U("Code"), U("T1")));
    const struct
    {
        QVariant type;
        bool model, distribution, section;
    } cases[] = {
        {1301, true, true, false},
        {1302, false, false, true},
        {1303, false, false, false},
        {QVariant(), false, false, false},
    };
    // One edit serves every case, since each setValue must redraw the panels at once, without a
    // post.
    ds(form).edit();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type.toString().toStdString());
        ds(form).fieldByName(U("Id_TypeAnalytique")).setValue(c.type);
        EXPECT_EQ(child<QWidget>(form, "cbAnaModele")->isVisible(), c.model);
        EXPECT_EQ(child<QGroupBox>(form, "gbRepartition")->isVisible(), c.distribution);
        EXPECT_EQ(child<QWidget>(form, "cbAnaSection")->isVisible(), c.section);
    }
    // A model the accounting lacks shows no distribution.
    ds(form).fieldByName(U("Id_TypeAnalytique")).setAsInteger(1301);
    ds(form).fieldByName(U("Id_AnaModele")).setAsInteger(99);
    EXPECT_TRUE(child<QWidget>(form, "cbAnaModele")->isVisible());
    EXPECT_FALSE(child<QGroupBox>(form, "gbRepartition")->isVisible());
    // Cancel restores T1's type 1301 and model 1, so the distribution returns and the analytic
    // module is back on ATELIER.
    ds(form).cancel();
    EXPECT_TRUE(child<QGroupBox>(form, "gbRepartition")->isVisible()) << "the template's own model again";
    EXPECT_EQ(form.Templates_DM().AnaModule()->cldsMain().fieldByName(U("ANMCODE")).asString(), U("ATELIER"));
}

TEST_F(TemplatesCard, ClosingOnAFailedSaveKeepsTheCardAndWhatWasTyped)
{
    TTemplates_Frm &form = card();
    ASSERT_TRUE(ds(form).locate(U("Code"), U("T2")));
    // T2 gets a new grouping label and the code T3; the conflicting T3 below makes the save that
    // closing attempts fail.
    ds(form).edit();
    ds(form).fieldByName(U("LibRegr_1")).setAsString(U("Bâtiment d'exploitation"));
    ds(form).fieldByName(U("Code")).setAsString(U("T3"));
    // Another user meanwhile takes the code.
    Query::run(other(), U("INSERT INTO IM_Profils (Id_Profil, Code, Intitulé) VALUES (50, 'T3', 'Autre')"));
    // CanClose refuses, and exactly one box explains why. The typed label survives, and the
    // grouping row made for it did not stay on the server.
    EXPECT_FALSE(form.CanClose());
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(ds(form).fieldByName(U("LibRegr_1")).asString(), U("Bâtiment d'exploitation"));
    EXPECT_EQ(countRows(U("SELECT COUNT(*) FROM IM_Regroupements")), 0);
}

} // namespace
} // namespace rz::test
