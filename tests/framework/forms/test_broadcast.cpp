#include "framework/forms/ZEPHBroadcast.h"
#include "platform/ui/DeskArea.h"
#include "platform/ui/FormRegistry.h"
#include "platform/ui/WindowMessage.h"
#include "tests/support/QtPrinters.h"

#include <QtWidgets/QDialog>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// What a receiver does with the message: its result and an optional action.
struct Behaviour
{
    qintptr answer = 0;
    std::function<void()> onMessage;
};

// The receivers by name, and the names in the order they got the message.
struct Receivers
{
    QStringList log;
    QHash<QString, Behaviour *> byName;
};

// A receiver of any widget class: logs its name and behaves as told.
template <typename Base>
class Receiver : public Base, public Behaviour
{
public:
    Receiver(const char *name, Receivers *receivers, QWidget *parent = nullptr) : Base(parent), m_receivers(receivers)
    {
        this->setObjectName(QString::fromLatin1(name));
        receivers->byName.insert(this->objectName(), this);
    }

protected:
    bool event(QEvent *e) override
    {
        if (rz::WindowMessage *m = rz::WindowMessage::from(e)) {
            m_receivers->log << this->objectName();
            if (onMessage)
                onMessage();
            m->setResult(answer);
            return true;
        }
        return Base::event(e);
    }

private:
    Receivers *m_receivers;
};

using Control = Receiver<QWidget>;

// A main window with controls around its desk, two MDI children and a dialog.
class BroadcastTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        main = std::make_unique<Receiver<QMainWindow>>("main", &receivers);
        auto *central = new QWidget;
        auto *box = new QVBoxLayout(central);
        auto *panel = new Control("mainPanel", &receivers);
        new Control("mainEdit", &receivers, panel);
        box->addWidget(panel);
        desk = new rz::DeskArea;
        box->addWidget(desk);
        mainButton = new Control("mainButton", &receivers);
        box->addWidget(mainButton);
        main->setCentralWidget(central);
        registry().setMainForm(main.get());

        childA = new Control("A", &receivers);
        new Control("A.edit", &receivers, childA);
        childB = new Control("B", &receivers);
        new Control("B.edit", &receivers, childB);
        desk->addSubWindow(childA);
        desk->addSubWindow(childB);
        registry().add(childA);
        registry().add(childB);
        dialog = std::make_unique<Receiver<QDialog>>("D", &receivers);
        new Control("D.edit", &receivers, dialog.get());
        registry().add(dialog.get());

        registry().activated(childA);
        registry().activated(childB);
        registry().activated(dialog.get());
    }

    void TearDown() override
    {
        dialog.reset();
        registry().remove(main.get());
        main.reset();
        ASSERT_TRUE(registry().forms().isEmpty());
    }

    static rz::FormRegistry &registry() { return rz::FormRegistry::instance(); }
    Behaviour &receiver(const char *name) { return *receivers.byName.value(QString::fromLatin1(name)); }

    Receivers receivers;
    QStringList &log = receivers.log;
    std::unique_ptr<Receiver<QMainWindow>> main;
    rz::DeskArea *desk = nullptr;
    Control *mainButton = nullptr;
    Control *childA = nullptr;
    Control *childB = nullptr;
    std::unique_ptr<Receiver<QDialog>> dialog;
};

QStringList names(const char *list) { return QString::fromLatin1(list).split(u' ', Qt::SkipEmptyParts); }

} // namespace

TEST_F(BroadcastTest, MainFormFirstThenOtherFormsFromLeastRecentlyActivated)
{
    fnBroadcastMessage(rz::UM_LOOKUP_CHANGED, 9, 0);
    EXPECT_EQ(log, names("main mainPanel mainEdit mainButton A A.edit B B.edit D D.edit"));
}

TEST_F(BroadcastTest, StopRules)
{
    const struct
    {
        const char *answering;
        const char *expected;
    } cases[] = {
        {"main", "main"},
        {"mainEdit", "main mainPanel mainEdit"},
        // Another form's answer only spares its own controls.
        {"A", "main mainPanel mainEdit mainButton A B B.edit D D.edit"},
        {"D", "main mainPanel mainEdit mainButton A A.edit B B.edit D"},
        // A control's answer ends everything.
        {"A.edit", "main mainPanel mainEdit mainButton A A.edit"},
    };
    for (const auto &c : cases) {
        log.clear();
        receiver(c.answering).answer = 1;
        fnBroadcastMessage(rz::UM_LIST_REFRESH, 2, 0);
        receiver(c.answering).answer = 0;
        EXPECT_EQ(log, names(c.expected)) << c.answering;
    }
}

TEST_F(BroadcastTest, ReceiversDestroyedDuringTheBroadcastAreSkipped)
{
    receiver("mainPanel").onMessage = [this] { delete mainButton; };
    childA->onMessage = [this] { delete rz::FormRegistry::subWindowOf(childB); };
    fnBroadcastMessage(rz::UM_OPTIONS_CHANGED, 0, 0);
    EXPECT_EQ(log, names("main mainPanel mainEdit A A.edit D D.edit"));
}

TEST_F(BroadcastTest, DeferredUntilTheTransactionCommits)
{
    rz::DeferredBroadcasts &queue = rz::DeferredBroadcasts::instance();
    fnBroadcastMessageAfterCommit(rz::UM_LIST_REFRESH, 2, 0); // no transaction: at once
    EXPECT_EQ(log.size(), 10);

    log.clear();
    queue.transactionStarted();
    fnBroadcastMessageAfterCommit(rz::UM_LIST_REFRESH, 2, 0);
    fnBroadcastMessageAfterCommit(rz::UM_LOOKUP_CHANGED, 8, 0);
    fnBroadcastMessageAfterCommit(rz::UM_LIST_REFRESH, 2, 0); // the same message is sent once
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(queue.pendingCount(), 2);
    queue.transactionCommitted();
    EXPECT_EQ(log.size(), 20);
    EXPECT_EQ(queue.pendingCount(), 0);

    log.clear();
    queue.transactionStarted();
    fnBroadcastMessageAfterCommit(rz::UM_LIST_REFRESH, 2, 0);
    queue.transactionRolledBack();
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(queue.pendingCount(), 0);
    EXPECT_FALSE(queue.inTransaction());
}

TEST_F(BroadcastTest, ARunHoldsWhatItsTransactionsAnnounceUntilItEnds)
{
    rz::DeferredBroadcasts &queue = rz::DeferredBroadcasts::instance();
    {
        const rz::DeferredBroadcasts::RunHold hold;
        for (int record = 0; record < 3; ++record) {
            queue.transactionStarted();
            fnBroadcastMessageAfterCommit(rz::UM_LIST_REFRESH, 2, 0);
            queue.transactionCommitted();
        }
        queue.transactionStarted();
        fnBroadcastMessageAfterCommit(rz::UM_LOOKUP_CHANGED, 8, 0);
        queue.transactionRolledBack(); // what did not happen is never told
        EXPECT_TRUE(log.isEmpty());
        EXPECT_EQ(queue.heldCount(), 1);
    }
    EXPECT_EQ(log.size(), 10); // one refresh, as a single broadcast gives
    EXPECT_EQ(queue.heldCount(), 0);
}
