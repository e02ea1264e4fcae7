// The progress window of a work the user may stop: nothing before the delay
// (a short work shows nothing), then a modal window with the work's text and
// "Annuler", whose click stops the work; the window goes with the work and
// the caller's cursor comes back.
#include "platform/core/StoppableWork.h"
#include "platform/ui/WorkProgressWindow.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QProgressDialog>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

using namespace rz;

namespace {

/// A work that serves its window every few milliseconds until stopped, or
/// until \a limitMs went by; true when it was stopped.
bool runWork(StoppableWork &work, qint64 limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < limitMs) {
        if (StoppableWork::serve())
            return true;
        QThread::msleep(5);
    }
    return work.stopRequested();
}

TEST(WorkProgressWindow, AShortWorkShowsNothing)
{
    WorkProgressWindow progress(300);
    const ScopedStoppableWorkHandler installed(&progress);
    StoppableWork work(QStringLiteral("Préparation de l'état en cours..."));
    EXPECT_FALSE(runWork(work, 100));
    EXPECT_EQ(progress.window(), nullptr);
}

TEST(WorkProgressWindow, AWorkThatLastsShowsItsWindowWhoseAnnulerStopsIt)
{
    WorkProgressWindow progress(300);
    const ScopedStoppableWorkHandler installed(&progress);
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); // the caller's hourglass
    QString label;
    QString caption;
    bool modal = false;
    {
        StoppableWork work(QStringLiteral("Préparation de l'état en cours..."));
        QElapsedTimer clock;
        clock.start();
        qint64 shownAt = -1;
        // The user, once the window shows: reads it, then clicks "Annuler".
        QTimer user;
        user.setInterval(20);
        QObject::connect(&user, &QTimer::timeout, [&] {
            QProgressDialog *window = progress.window();
            if (!window || !window->isVisible())
                return;
            shownAt = clock.elapsed();
            work.setText(QStringLiteral("Préparation de l'état en cours... page 2"));
            label = window->labelText();
            modal = window->windowModality() == Qt::ApplicationModal;
            EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::ArrowCursor);
            if (auto *button = window->findChild<QPushButton *>()) {
                caption = button->text();
                button->click();
            }
            user.stop();
        });
        user.start();
        EXPECT_TRUE(runWork(work, 20000));
        EXPECT_GE(shownAt, 250); // not before the delay (300 ms, counted from a little earlier)
        EXPECT_TRUE(work.stopRequested());
    }
    EXPECT_EQ(label, QStringLiteral("Préparation de l'état en cours... page 2"));
    EXPECT_EQ(caption, QStringLiteral("Annuler"));
    EXPECT_TRUE(modal);
    EXPECT_EQ(progress.window(), nullptr);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    QGuiApplication::restoreOverrideCursor();
}

TEST(WorkProgressWindow, AWorkBegunInsideAnotherJoinsIt)
{
    WorkProgressWindow progress(0);
    const ScopedStoppableWorkHandler installed(&progress);
    StoppableWork outer(QStringLiteral("Dehors"));
    {
        StoppableWork inner(QStringLiteral("Dedans"));
        EXPECT_EQ(StoppableWork::current(), &outer);
        inner.requestStop();
        EXPECT_TRUE(StoppableWork::serve());
    }
    EXPECT_TRUE(outer.stopRequested());
    EXPECT_EQ(StoppableWork::current(), &outer);
}

} // namespace
