#include "framework/BatchSteps.h"

#include <gtest/gtest.h>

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

} // namespace
