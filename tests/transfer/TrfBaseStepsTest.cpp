#include "framework/BatchRun.h"
#include "framework/BatchSteps.h"
#include "platform/core/Exception.h"
#include "platform/core/LogSink.h"
#include "tests/transfer/TransferTest.h"

#include <gtest/gtest.h>

using namespace rz;
using namespace rz::test;

namespace {

QString qs(const char *text)
{
    return QString::fromUtf8(text);
}

/// The message a step's failure shows; empty when the step succeeded.
QString messageOf(const std::exception_ptr &failure)
{
    if (!failure)
        return {};
    try {
        std::rethrow_exception(failure);
    } catch (const Exception &e) {
        return e.message();
    }
}

/// The wizard's last page without widgets: its steps in the retrying mode,
/// the verification scripted, the transfer the module's own step around a
/// scripted copy.
class TrfBaseStepsTest : public TwoFoldersTest
{
protected:
    void SetUp() override
    {
        TwoFoldersTest::SetUp();
        if (HasFatalFailure())
            return;
        dm.copyOperation = [this] {
            ++copies;
            // What a copy writes, then what it meets.
            onTarget("INSERT INTO IM_Biens (Id_Bien, Code) VALUES (1, 'B1')");
            if (during)
                during();
        };
    }

    /// One click of the Finish button on the last page: the failure's
    /// message, empty when the step succeeded.
    QString click()
    {
        return messageOf(steps.run([this] {
            if (steps.current() == 0) {
                if (!verified)
                    steps.failed();
                return;
            }
            dm.RunTransfer(&log);
        }));
    }

    qint64 targetAssets()
    {
        return Query::scalar(target(), QStringLiteral("SELECT COUNT(*) FROM IM_Biens")).toLongLong();
    }

    BatchSteps steps{{{qs("Vérifier"), {}}, {qs("Tranférer"), {}}}, qs("Fermer"), BatchSteps::Mode::Retry};
    LogLines log;
    bool verified = true;
    int copies = 0;
    std::function<void()> during;
};

} // namespace

// A copy that fails rolls the target back and keeps "Tranférer"; the second
// press starts clean and commits.
TEST_F(TrfBaseStepsTest, AFailedTransferStaysOnItsStepAndASecondRunSucceeds)
{
    verified = false;
    EXPECT_TRUE(click().isEmpty());
    EXPECT_EQ(steps.caption(), qs("Vérifier"));
    verified = true;
    EXPECT_TRUE(click().isEmpty());
    ASSERT_EQ(steps.caption(), qs("Tranférer"));

    during = [] { throw ETrfBase_DM(qs("Table refusée")); };
    EXPECT_EQ(click(), qs("Table refusée"));
    EXPECT_EQ(steps.current(), 1);
    EXPECT_EQ(targetAssets(), 0);
    EXPECT_FALSE(target().inTrans());

    during = {};
    EXPECT_TRUE(click().isEmpty());
    EXPECT_EQ(steps.caption(), qs("Fermer"));
    EXPECT_EQ(targetAssets(), 1);
    EXPECT_EQ(copies, 2);
}

// The stop asked by "Annuler" is heard between two tables (the copy's own
// check) and, at the latest, before the commit; either rolls back with the
// interruption's text. A stop asked before the step does not stop it.
TEST_F(TrfBaseStepsTest, AStopRequestRollsTheTransferBack)
{
    struct Case
    {
        const char *name;
        bool copyChecks;
    };
    for (const Case c : {Case{"entre deux tables", true}, Case{"avant la validation", false}}) {
        SCOPED_TRACE(c.name);
        steps.restart();
        click();
        during = [this, c] {
            dm.requestStop();
            if (c.copyChecks) {
                dm.checkStop();
                ADD_FAILURE() << "la copie continue";
            }
        };
        EXPECT_EQ(click(), BatchRun::StoppedText);
        EXPECT_EQ(steps.current(), 1);
        EXPECT_EQ(targetAssets(), 0);
    }
    during = {};
    dm.requestStop(); // asked before the step: not heard by it
    EXPECT_TRUE(click().isEmpty());
    EXPECT_EQ(targetAssets(), 1);
}

// Another session on the source or the target refuses the transfer before
// anything runs, naming the folder.
TEST_F(TrfBaseStepsTest, AnotherSessionOnEitherFolderRefusesTheTransfer)
{
    for (const QString &folder : {m_sourceName, m_targetName}) {
        SCOPED_TRACE(folder.toStdString());
        steps.restart();
        click();
        auto other = db().clone(folder);
        other->open();
        EXPECT_EQ(click(), TTrfBase_DM::otherSessionsText(folder, 1));
        EXPECT_EQ(steps.current(), 1);
        EXPECT_EQ(copies, 0);
        other->close();
    }
    EXPECT_TRUE(click().isEmpty());
    EXPECT_EQ(copies, 1);
}

// The module opens the source read-only: nothing it runs can write there.
TEST_F(TrfBaseStepsTest, TheSourceIsOpenedReadOnly)
{
    dm.ConnectSource(db(), m_sourceName);
    EXPECT_ANY_THROW(onSource("DELETE FROM IM_Journaux"));
    EXPECT_NO_THROW(Query::scalar(source(), QStringLiteral("SELECT COUNT(*) FROM IM_Journaux")));
}

// The whole step on the filled folders: a failure half-way (the assets just
// copied) keeps "Tranférer" and leaves target and accounting as they were;
// the second press runs clean to "Transfert OK" and commits.
class TrfBaseWholeStepTest : public TransferTest
{
protected:
    QString press()
    {
        return messageOf(steps.run([this] { dm.RunTransfer(&log); }));
    }
    QStringList targetState()
    {
        QStringList state;
        for (const char *sql : {"SELECT COUNT(*) FROM IM_Biens", "SELECT COUNT(*) FROM IM_Ecritures",
                                "SELECT COUNT(*) FROM ECRITURES", "SELECT MAX(Id_Bien) FROM IM_Biens"})
            state << Query::scalar(target(), qs(sql)).toString();
        return state;
    }
    BatchSteps steps{{{qs("Vérifier"), {}}, {qs("Tranférer"), {}}}, qs("Fermer"), BatchSteps::Mode::Retry};
};

TEST_F(TrfBaseWholeStepTest, AFailureHalfWayKeepsTheStepAndTheSecondPressCommits)
{
    steps.run([] {}); // verified
    const QStringList before = targetState();
    dm.afterTableCopied = [](const QString &table) {
        if (table == QStringLiteral("IM_Biens"))
            throw ETrfBase_DM(qs("Panne simulée"));
    };
    EXPECT_EQ(press(), qs("Panne simulée"));
    EXPECT_EQ(steps.current(), 1);
    EXPECT_EQ(targetState(), before);
    EXPECT_FALSE(source().inTrans());
    EXPECT_TRUE(log.text().contains(qs("Nettoyage du dossier cible"))); // the lines written so far are kept

    dm.afterTableCopied = nullptr;
    EXPECT_EQ(press(), QString()) << log.text().toStdString();
    EXPECT_EQ(steps.caption(), qs("Fermer"));
    EXPECT_TRUE(log.text().contains(qs("Transfert OK")));
    EXPECT_EQ(Query::scalar(target(), qs("SELECT COUNT(*) FROM IM_Ecritures")).toLongLong(),
              Query::scalar(source(), qs("SELECT COUNT(*) FROM IM_Ecritures")).toLongLong());
    EXPECT_NE(targetState(), before);
}
