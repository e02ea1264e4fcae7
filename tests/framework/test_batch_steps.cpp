#include "framework/BatchSteps.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

rz::BatchSteps closing()
{
    return rz::BatchSteps(
        {{QStringLiteral("Vérifier"), {}}, {QStringLiteral("Clôturer"), QStringLiteral("Confirmez-vous la clôture ?")}},
        QStringLiteral("Fermer"));
}

// The captions follow the steps; only the step to come asks its question;
// the way back closes with the first step.
TEST(BatchSteps, TheCaptionFollowsTheStepsToTheClosingOne)
{
    rz::BatchSteps steps = closing();
    const struct
    {
        const char *caption;
        const char *question;
        bool back;
        bool finished;
    } expected[] = {
        {"Vérifier", "", true, false},
        {"Clôturer", "Confirmez-vous la clôture ?", false, false},
        {"Fermer", "", false, true},
        {"Fermer", "", false, true}, // a click more changes nothing
    };
    for (const auto &e : expected) {
        SCOPED_TRACE(e.caption);
        EXPECT_EQ(steps.caption(), QString::fromUtf8(e.caption));
        EXPECT_EQ(steps.confirmation(), QString::fromUtf8(e.question));
        EXPECT_EQ(steps.backAllowed(), e.back);
        EXPECT_EQ(steps.finished(), e.finished);
        EXPECT_TRUE(steps.enabled());
        steps.stepDone();
    }
}

// A verification that found the closing impossible leaves the next step
// shown but disabled; a failure that ends everything leads to the closing click.
TEST(BatchSteps, AStepForbidsTheNextOrEndsTheRun)
{
    rz::BatchSteps forbidden = closing();
    forbidden.forbidNext();
    forbidden.stepDone();
    EXPECT_EQ(forbidden.caption(), QStringLiteral("Clôturer"));
    EXPECT_FALSE(forbidden.enabled());

    rz::BatchSteps ended = closing();
    ended.finish();
    EXPECT_TRUE(ended.finished());
    EXPECT_EQ(ended.caption(), QStringLiteral("Fermer"));
    EXPECT_TRUE(ended.enabled());
}

// The confirmation can name the user's choice once it is made.
TEST(BatchSteps, TheConfirmationTakesTheChoice)
{
    rz::BatchSteps steps = closing();
    steps.setConfirmation(1, QStringLiteral("Confirmez-vous la clôture de l'exercice %1 ?").arg(u"2023"));
    steps.stepDone();
    EXPECT_EQ(steps.confirmation(), QStringLiteral("Confirmez-vous la clôture de l'exercice 2023 ?"));
}

rz::BatchSteps transfer()
{
    return rz::BatchSteps({{QStringLiteral("Vérifier"), {}}, {QStringLiteral("Tranférer"), {}}},
                          QStringLiteral("Fermer"), rz::BatchSteps::Mode::Retry);
}

// run() moves on after a step that succeeded; a failure (raised or told)
// moves on one way and stays retrying; the caption follows.
TEST(BatchSteps, AFailedStepStaysOnlyWhenRetrying)
{
    enum Outcome { Succeeds, Raises, Fails };
    const struct
    {
        const char *name;
        rz::BatchSteps::Mode mode;
        std::vector<Outcome> runs;
        int current;
        const char *caption;
    } cases[] = {
        {"réussite", rz::BatchSteps::Mode::Retry, {Succeeds}, 1, "Tranférer"},
        {"vérification en échec", rz::BatchSteps::Mode::Retry, {Fails}, 0, "Vérifier"},
        {"transfert en échec puis repris", rz::BatchSteps::Mode::Retry, {Succeeds, Raises}, 1, "Tranférer"},
        {"repris avec succès", rz::BatchSteps::Mode::Retry, {Succeeds, Raises, Succeeds}, 2, "Fermer"},
        {"sens unique : l'échec avance", rz::BatchSteps::Mode::OneWay, {Raises}, 1, "Tranférer"},
        {"sens unique : l'échec dit avance", rz::BatchSteps::Mode::OneWay, {Succeeds, Fails}, 2, "Fermer"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        rz::BatchSteps steps({{QStringLiteral("Vérifier"), {}}, {QStringLiteral("Tranférer"), {}}},
                             QStringLiteral("Fermer"), c.mode);
        int raised = 0;
        for (Outcome outcome : c.runs) {
            const std::exception_ptr failure = steps.run([&steps, outcome] {
                if (outcome == Raises)
                    throw std::runtime_error("échec");
                if (outcome == Fails)
                    steps.failed();
            });
            raised += failure ? 1 : 0;
            EXPECT_EQ(bool(failure), outcome == Raises);
        }
        EXPECT_EQ(steps.current(), c.current);
        EXPECT_EQ(steps.caption(), QString::fromUtf8(c.caption));
        EXPECT_FALSE(steps.busy());
    }
}

// A click while a step runs does nothing; the frame hears busy and idle
// around each step, also when it raises; the way back stays open between
// steps when retrying; a restart returns to the verification.
TEST(BatchSteps, RetryingStepsIgnoreClicksWhileBusyAndRestart)
{
    rz::BatchSteps steps = transfer();
    QStringList told;
    steps.busyChanged = [&](bool busy) { told << (busy ? QStringLiteral("occupé") : QStringLiteral("libre")); };
    int ran = 0;
    steps.run([&] {
        ++ran;
        EXPECT_TRUE(steps.busy());
        EXPECT_FALSE(steps.enabled());
        EXPECT_FALSE(steps.backAllowed());
        EXPECT_EQ(steps.run([&] { ++ran; }), nullptr); // a second click
        steps.restart();                               // refused while busy
    });
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(steps.current(), 1);
    EXPECT_TRUE(steps.backAllowed());
    EXPECT_TRUE(steps.run([] { throw std::runtime_error("échec"); }));
    EXPECT_EQ(told, (QStringList{QStringLiteral("occupé"), QStringLiteral("libre"), QStringLiteral("occupé"),
                                 QStringLiteral("libre")}));
    steps.run([] {});
    EXPECT_TRUE(steps.finished());
    EXPECT_EQ(steps.run([&] { ++ran; }), nullptr); // closing is the frame's
    EXPECT_EQ(ran, 1);
    steps.restart();
    EXPECT_EQ(steps.current(), 0);
    EXPECT_EQ(steps.caption(), QStringLiteral("Vérifier"));
}

} // namespace
