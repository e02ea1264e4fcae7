/*
 * Checks two UI services: window messages, which a widget receives as events carrying two
 * arguments and answers with a result, and the form registry singleton. The registry keeps forms
 * with the most recently activated first and drops each one when it is destroyed. The registry
 * test brings forms to the front through the MDI area, a direct activated() call and a focus event
 * on a child control. It then removes the forms by deleting their subwindows or dialog.
 */
#include "platform/ui/FormRegistry.h"
#include "platform/ui/WindowMessage.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QFocusEvent>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

#include <gtest/gtest.h>

namespace {

// Records the code of every window message it receives, checks the arguments the test sends, and
// answers each message with answer.
class Answering : public QWidget
{
public:
    QList<quint16> received;
    qintptr answer = 0;

protected:
    bool event(QEvent *e) override
    {
        // Only events that are window messages are handled here, and every other event goes on to
        // QWidget.
        if (rz::WindowMessage *m = rz::WindowMessage::from(e)) {
            received << m->msg();
            EXPECT_EQ(m->wParam(), 16);
            EXPECT_EQ(m->lParam(), -1);
            // The result set here is what sendWindowMessage returns, so the test gets 5 back.
            m->setResult(answer);
            return true;
        }
        return QWidget::event(e);
    }
};

} // namespace

TEST(WindowMessage, CarriesArgumentsAndResult)
{
    // Pins the message codes so that a change to their values fails here.
    EXPECT_EQ(rz::UM_OPTIONS_CHANGED, 2030);
    EXPECT_EQ(rz::UM_RECORD_CHANGED, 2031);
    EXPECT_EQ(rz::UM_SHOW_FORM, 2033);
    EXPECT_EQ(rz::UM_LOOKUP_CHANGED, 2034);
    EXPECT_EQ(rz::UM_LIST_REFRESH, 2037);

    Answering w;
    w.answer = 5;
    EXPECT_EQ(rz::sendWindowMessage(&w, rz::UM_LOOKUP_CHANGED, 16, -1), 5);
    EXPECT_EQ(w.received, QList<quint16>{rz::UM_LOOKUP_CHANGED});
    QWidget plain; // a widget that does not answer gives 0
    EXPECT_EQ(rz::sendWindowMessage(&plain, rz::UM_LIST_REFRESH, 2, 0), 0);
    // A null target gives 0.
    EXPECT_EQ(rz::sendWindowMessage(nullptr, rz::UM_LIST_REFRESH), 0);
}

TEST(FormRegistry, KeepsActivationOrderAndForgetsDestroyedForms)
{
    rz::FormRegistry &registry = rz::FormRegistry::instance();
    QMainWindow main;
    auto *area = new QMdiArea;
    main.setCentralWidget(area);
    registry.setMainForm(&main);
    EXPECT_EQ(registry.mdiArea(), area);

    auto *first = new QWidget;
    auto *second = new QWidget;
    registry.add(first);
    registry.add(second);
    auto dialog = std::make_unique<QDialog>();
    // The false argument registers the dialog as a form the registry does not own, which the
    // isOwned checks below confirm.
    registry.add(dialog.get(), false);

    // New forms go to the end until activated.
    EXPECT_EQ(registry.forms(), (QList<QWidget *>{&main, first, second, dialog.get()}));
    QMdiSubWindow *sub1 = area->addSubWindow(first);
    QMdiSubWindow *sub2 = area->addSubWindow(second);
    main.show();
    // Activating sub1 and then sub2 leaves second at the front.
    area->setActiveSubWindow(sub1);
    area->setActiveSubWindow(sub2);
    EXPECT_EQ(registry.forms().first(), second);
    registry.activated(dialog.get());
    EXPECT_EQ(registry.forms().first(), dialog.get());
    EXPECT_TRUE(registry.isOwned(first));
    EXPECT_FALSE(registry.isOwned(dialog.get()));
    EXPECT_FALSE(registry.isOwned(&main));

    QWidget *inner = new QWidget(first);
    EXPECT_EQ(registry.formOf(inner), first);
    // A control of a form taking the focus brings that form to the front.
    QFocusEvent focus(QEvent::FocusIn);
    QCoreApplication::sendEvent(inner, &focus);
    EXPECT_EQ(registry.forms().first(), first);
    EXPECT_EQ(rz::FormRegistry::subWindowOf(first), sub1);
    EXPECT_EQ(rz::FormRegistry::subWindowOf(dialog.get()), nullptr);

    // Deleting the subwindow deletes first, its child, and the registry then forgets it. After the
    // dialog goes too, only main and second are left.
    delete sub1;
    EXPECT_FALSE(registry.contains(first));
    dialog.reset();
    EXPECT_EQ(registry.forms().size(), 2);
    registry.remove(&main);
    EXPECT_EQ(registry.mainForm(), nullptr);
    delete sub2;
    // With main removed by hand and second deleted, the shared singleton ends the test holding no
    // forms.
    EXPECT_TRUE(registry.forms().isEmpty());
}
