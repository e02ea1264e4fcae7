#include "transfer/forms/TrfBaseSteps.h"

#include "platform/core/Exception.h"

#include <gtest/gtest.h>

namespace {

/// The steps wired to counters: the verification answers \a verified, the
/// transfer raises \a transferError when set.
struct Wired
{
    TTrfBaseSteps steps;
    bool verified = true;
    QString transferError;
    int verifications = 0;
    int transfers = 0;
    int closes = 0;
    int stops = 0;
    QStringList busy;
    QStringList errors;

    Wired()
    {
        steps.verify = [this] {
            ++verifications;
            return verified;
        };
        steps.transfer = [this] {
            ++transfers;
            if (!transferError.isEmpty())
                throw rz::Exception(transferError);
        };
        steps.close = [this] { ++closes; };
        steps.requestStop = [this] { ++stops; };
        steps.busyChanged = [this](bool b) { busy.append(b ? QStringLiteral("occupé") : QStringLiteral("libre")); };
        steps.showError = [this](const QString &m) { errors.append(m); };
    }
};

} // namespace

TEST(TrfBaseSteps, VerifyThenTransferThenClose)
{
    struct Case
    {
        const char *name;
        bool verified;
        const char *transferError;
        int clicks;
        int step;
        int transfers;
        int closes;
    };
    const Case cases[] = {
        {"vérification refusée", false, nullptr, 2, 0, 0, 0},
        {"vérifié", true, nullptr, 1, 1, 0, 0},
        {"transféré", true, nullptr, 2, 2, 1, 0},
        {"transfert en échec", true, "échec", 3, 1, 2, 0},
        {"fermé", true, nullptr, 3, 2, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Wired w;
        w.verified = c.verified;
        w.transferError = c.transferError ? QString::fromUtf8(c.transferError) : QString();
        for (int i = 0; i < c.clicks; ++i)
            w.steps.Page6FinishButtonClick();
        EXPECT_EQ(w.steps.FiStep, c.step);
        EXPECT_EQ(w.transfers, c.transfers);
        EXPECT_EQ(w.closes, c.closes);
        EXPECT_FALSE(w.steps.FbBusy);
        EXPECT_EQ(w.errors.size(), c.transferError ? c.transfers : 0);
    }
}

TEST(TrfBaseSteps, CaptionsFollowTheStep)
{
    Wired w;
    EXPECT_EQ(w.steps.finishCaption(), QStringLiteral("Vérifier"));
    w.steps.Page6FinishButtonClick();
    EXPECT_EQ(w.steps.finishCaption(), QStringLiteral("Tranférer"));
    w.steps.Page6FinishButtonClick();
    EXPECT_EQ(w.steps.finishCaption(), QStringLiteral("Fermer"));
    w.steps.reset();
    EXPECT_EQ(w.steps.finishCaption(), QStringLiteral("Vérifier"));
}

TEST(TrfBaseSteps, WhileBusyFinishDoesNothingAndCancelAsksToStop)
{
    Wired w;
    w.steps.verify = [&w] {
        ++w.verifications;
        w.steps.Page6FinishButtonClick(); // a second click during the step
        w.steps.cancel();
        return true;
    };
    w.steps.Page6FinishButtonClick();
    EXPECT_EQ(w.verifications, 1);
    EXPECT_EQ(w.steps.FiStep, 1);
    EXPECT_EQ(w.stops, 1);
    EXPECT_EQ(w.closes, 0);
    EXPECT_EQ(w.busy, (QStringList{QStringLiteral("occupé"), QStringLiteral("libre")}));
    w.steps.cancel();
    EXPECT_EQ(w.closes, 1);
}

TEST(TrfBaseSteps, ASilentAbortKeepsTheStepWithoutAMessage)
{
    Wired w;
    w.steps.transfer = [] { throw rz::Abort(); };
    w.steps.Page6FinishButtonClick();
    w.steps.Page6FinishButtonClick();
    EXPECT_EQ(w.steps.FiStep, 1);
    EXPECT_TRUE(w.errors.isEmpty());
}
