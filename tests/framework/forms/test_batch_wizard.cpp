#include "framework/forms/BatchWizard.h"
#include "platform/core/MessageBox.h"
#include "platform/ui/LogPanel.h"
#include "tests/support/FindChild.h"
#include "tests/support/QtPrinters.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <gtest/gtest.h>

#include <functional>

namespace {

using rz::test::child;

/// A batch wizard of one selection page whose run goes over three records;
/// \a during runs at each record, where a user's click would be served.
class ThreeRecordsWizard : public rz::BatchWizard
{
public:
    explicit ThreeRecordsWizard(int selectionPages = 1)
        : BatchWizard({QStringLiteral("Essai"), 0, QStringLiteral("Essai : journal"), QString()})
    {
        for (int i = 0; i < selectionPages; ++i)
            addPage(new rz::WizardPage(this));
        addLogPage();
    }

    int runs = 0;
    int processed = 0;
    bool visibleDuringRun = false;
    std::function<void(int index)> during;

protected:
    void process() override
    {
        ++runs;
        run().clearStop();
        run().writeOpening(QStringLiteral("Essai"), QStringLiteral("sa"), QDate(2026, 1, 2));
        const bool complete = run().forEach(3, 3, [this](int index) {
            visibleDuringRun = logPage().progressBar().isVisible();
            if (during)
                during(index);
            ++processed;
            run().addLog(QStringLiteral("enregistrement %1").arg(index + 1));
        });
        if (!complete)
            run().endIncomplete();
    }
};

QStringList visibleButtons(const QWizard &wizard)
{
    QStringList texts;
    for (QWizard::WizardButton which : {QWizard::BackButton, QWizard::NextButton, QWizard::FinishButton,
                                        QWizard::CancelButton, QWizard::HelpButton}) {
        const QAbstractButton *b = wizard.button(which);
        if (b && b->isVisible())
            texts << b->text();
    }
    return texts;
}

TEST(BatchWizard, TheFirstFinishRunsOnceAndTheNextCloses)
{
    ThreeRecordsWizard wizard;
    wizard.show();
    EXPECT_EQ(visibleButtons(wizard), (QStringList{QStringLiteral("< &Précédent"), QStringLiteral("&Suivant >"),
                                                   QStringLiteral("Annuler"), QStringLiteral("&Aide")}));
    wizard.next();
    ASSERT_EQ(wizard.currentId(), wizard.logPageId());
    EXPECT_EQ(visibleButtons(wizard), (QStringList{QStringLiteral("< &Précédent"), QStringLiteral("Terminer"),
                                                   QStringLiteral("Annuler"), QStringLiteral("&Aide")}));
    // A second "Terminer" pressed while the run works, and the buttons then.
    QStringList duringRun;
    wizard.during = [&](int index) {
        if (index == 0) {
            duringRun = visibleButtons(wizard);
            wizard.button(QWizard::FinishButton)->click();
        }
    };
    wizard.button(QWizard::FinishButton)->click();
    EXPECT_EQ(wizard.runs, 1);
    EXPECT_EQ(wizard.processed, 3);
    EXPECT_TRUE(wizard.visibleDuringRun);
    EXPECT_FALSE(wizard.logPage().progressBar().isVisible());
    EXPECT_EQ(duringRun, (QStringList{QStringLiteral("Terminer"), QStringLiteral("Arrêter"), QStringLiteral("&Aide")}));
    EXPECT_TRUE(wizard.isVisible());
    EXPECT_EQ(visibleButtons(wizard), (QStringList{QStringLiteral("Fermer"), QStringLiteral("&Aide")}));

    wizard.button(QWizard::FinishButton)->click();
    EXPECT_EQ(wizard.runs, 1);
    EXPECT_FALSE(wizard.isVisible());
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
}

TEST(BatchWizard, StopOrTheCloseBoxDuringARunKeepsTheDialog)
{
    const struct
    {
        const char *what;
        std::function<void(QWizard &)> press;
    } cases[] = {
        {"Arrêter", [](QWizard &w) { w.button(QWizard::CancelButton)->click(); }},
        {"close box", [](QWizard &w) { w.close(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ThreeRecordsWizard wizard;
        wizard.show();
        wizard.next();
        wizard.during = [&](int index) {
            if (index == 0)
                c.press(wizard);
        };
        wizard.button(QWizard::FinishButton)->click();
        // The stop is served before the second record.
        EXPECT_EQ(wizard.processed, 1);
        EXPECT_TRUE(wizard.isVisible());
        EXPECT_TRUE(
            wizard.logPage().logPanel().logText().endsWith(QStringLiteral("TRAITEMENT INTERROMPU PAR L'UTILISATEUR!")));
        EXPECT_EQ(visibleButtons(wizard), (QStringList{QStringLiteral("Fermer"), QStringLiteral("&Aide")}));
    }
}

TEST(BatchWizard, CancelOnTheIdleLogPageKeepsTheDialogAndElsewhereCloses)
{
    ThreeRecordsWizard wizard;
    wizard.show();
    wizard.next();
    wizard.button(QWizard::CancelButton)->click();
    EXPECT_TRUE(wizard.isVisible());
    // The run clears the idle stop and goes over every record.
    wizard.button(QWizard::FinishButton)->click();
    EXPECT_EQ(wizard.processed, 3);

    ThreeRecordsWizard other;
    other.show();
    other.button(QWizard::CancelButton)->click();
    EXPECT_FALSE(other.isVisible());
    EXPECT_EQ(other.result(), QDialog::Rejected);
}

/// Two selection pages whose moves the test decides.
class RedirectingWizard : public ThreeRecordsWizard
{
public:
    RedirectingWizard() : ThreeRecordsWizard(2) {}
    int JvWizardSelectNextPage(int from, int to) override
    {
        asked.push_back({from, to});
        return answer ? answer(from, to) : to;
    }
    std::vector<std::pair<int, int>> asked;
    std::function<int(int, int)> answer;
};

TEST(BatchWizard, ThePageMoveHookVetoesAndRedirects)
{
    RedirectingWizard wizard;
    wizard.show();
    const int first = wizard.startId();
    const int second = first + 1;
    const int log = wizard.logPageId();
    // Veto: the wizard stays.
    wizard.answer = [](int, int) { return -1; };
    wizard.next();
    EXPECT_EQ(wizard.currentId(), first);
    // Skip: the second page is passed over.
    wizard.answer = [log](int, int) { return log; };
    wizard.next();
    EXPECT_EQ(wizard.currentId(), log);
    EXPECT_EQ(wizard.button(QWizard::FinishButton)->isVisible(), true);
    wizard.back();
    EXPECT_EQ(wizard.currentId(), first);
    // Redirect to an earlier page: from the second back to the first.
    wizard.answer = {};
    wizard.next();
    ASSERT_EQ(wizard.currentId(), second);
    wizard.answer = [first](int, int) { return first; };
    wizard.next();
    QCoreApplication::processEvents();
    EXPECT_EQ(wizard.currentId(), first);
    const std::vector<std::pair<int, int>> asked = {{first, second}, {first, second}, {first, second}, {second, log}};
    EXPECT_EQ(wizard.asked, asked);
}

} // namespace

namespace {

/// A wizard in the step mode (verify, act, close) without stop nor
/// remaining time; \a verdict forbids the act when set.
class StepsWizard : public rz::BatchWizard
{
public:
    StepsWizard()
        : BatchWizard({QStringLiteral("Essai"), 0, QStringLiteral("Essai : journal"), QString(), false, false})
    {
        addPage(new rz::WizardPage(this));
        addLogPage();
        setSteps(rz::BatchSteps(
            {{QStringLiteral("Vérifier"), {}}, {QStringLiteral("Clôturer"), QStringLiteral("Confirmez-vous ?")}},
            QStringLiteral("Fermer")));
    }

    QList<int> ran;
    bool forbid = false;
    bool remainingShown = false;

protected:
    void process() override
    {
        ran << steps()->current();
        run().forEach(1, 1, [this](int) { remainingShown = logPage().remainingTimeLabel().isVisible(); });
        if (forbid)
            steps()->forbidNext();
    }
};

// Verify, a "Non" to the confirmation (nothing runs), then "Oui": each click
// runs its step; the way back is gone after the first; no stop, no remaining
// time; the last click closes.
TEST(BatchWizard, TheStepModeRunsEachStepOnItsClick)
{
    rz::ScriptedMessageBoxes boxes({rz::MessageButton::No, rz::MessageButton::Yes});
    StepsWizard wizard;
    wizard.show();
    wizard.next();
    EXPECT_EQ(visibleButtons(wizard), (QStringList{QStringLiteral("< &Précédent"), QStringLiteral("Vérifier"),
                                                   QStringLiteral("Annuler"), QStringLiteral("&Aide")}));
    QAbstractButton *finish = wizard.button(QWizard::FinishButton);
    finish->click();
    EXPECT_EQ(wizard.ran, (QList<int>{0}));
    EXPECT_FALSE(wizard.remainingShown);
    EXPECT_EQ(visibleButtons(wizard),
              (QStringList{QStringLiteral("Clôturer"), QStringLiteral("Annuler"), QStringLiteral("&Aide")}));

    finish->click(); // "Non"
    EXPECT_EQ(wizard.ran, (QList<int>{0}));
    EXPECT_EQ(finish->text(), QStringLiteral("Clôturer"));
    EXPECT_TRUE(finish->isEnabled());

    finish->click(); // "Oui"
    EXPECT_EQ(wizard.ran, (QList<int>{0, 1}));
    EXPECT_EQ(boxes.texts(), (QStringList{QStringLiteral("Confirmez-vous ?"), QStringLiteral("Confirmez-vous ?")}));
    EXPECT_EQ(visibleButtons(wizard), (QStringList{QStringLiteral("Fermer"), QStringLiteral("&Aide")}));
    finish->click();
    EXPECT_FALSE(wizard.isVisible());
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
}

// A verification that forbids the act leaves "Clôturer" disabled; "Annuler"
// then closes the dialog (no stop to ask).
TEST(BatchWizard, AForbiddingStepDisablesTheNextAndCancelCloses)
{
    rz::ScriptedMessageBoxes boxes;
    StepsWizard wizard;
    wizard.forbid = true;
    wizard.show();
    wizard.next();
    wizard.button(QWizard::FinishButton)->click();
    EXPECT_EQ(wizard.button(QWizard::FinishButton)->text(), QStringLiteral("Clôturer"));
    EXPECT_FALSE(wizard.button(QWizard::FinishButton)->isEnabled());
    wizard.button(QWizard::FinishButton)->click();
    EXPECT_EQ(wizard.ran, (QList<int>{0}));
    EXPECT_TRUE(boxes.texts().isEmpty());
    wizard.button(QWizard::CancelButton)->click();
    EXPECT_FALSE(wizard.isVisible());
    EXPECT_EQ(wizard.result(), QDialog::Rejected);
}

} // namespace

namespace {

/// Three selection pages with the first and last page buttons; the second
/// page refuses to be left while \a refuse is set.
class FirstLastWizard : public rz::BatchWizard
{
public:
    FirstLastWizard()
        : BatchWizard(
              {QStringLiteral("Essai"), 0, QStringLiteral("Essai : journal"), QString(), false, false, false, true})
    {
        for (int i = 0; i < 3; ++i)
            addPage(new rz::WizardPage(this));
        addLogPage();
    }
    bool refuse = true;

    int JvWizardSelectNextPage(int from, int to) override { return refuse && from == 1 ? -1 : to; }

protected:
    void process() override {}
};

// "Fin" walks forward page after page and stops at the page that refuses to
// be left, or at the log page; "Début" comes back to the first page; neither
// is shown on the log page.
TEST(BatchWizard, FirstAndLastPageButtonsWalkThePages)
{
    FirstLastWizard wizard;
    wizard.show();
    QAbstractButton *first = wizard.button(QWizard::CustomButton1);
    QAbstractButton *last = wizard.button(QWizard::CustomButton2);
    EXPECT_EQ(first->text(), QStringLiteral("Début"));
    EXPECT_EQ(last->text(), QStringLiteral("Fin"));
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isEnabled());
    last->click();
    EXPECT_EQ(wizard.currentId(), 1);
    EXPECT_TRUE(first->isEnabled());
    wizard.refuse = false;
    last->click();
    EXPECT_EQ(wizard.currentId(), wizard.logPageId());
    EXPECT_EQ(wizard.visitedIds().size(), 4);
    wizard.back();
    first->click();
    EXPECT_EQ(wizard.currentId(), wizard.startId());
    EXPECT_FALSE(first->isEnabled());
}

} // namespace
