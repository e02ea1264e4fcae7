#pragma once

// The list window as its tests drive it: opened, then waited for until its
// rows are shown.

#include "framework/lists/ZEPHList.h"
#include "reports/lists/ZEPHFullListFrm.h"
#include "tests/support/FindChild.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QThread>
#include <QtCore/QTimer>

#include <gtest/gtest.h>

namespace rz::test {

/// Waits (10 s at the most) until \a window has shown its first rows.
inline void showFirstRows(TZEPHFullList_Frm &window)
{
    QCoreApplication::processEvents();
    const QTimer *display = child<QTimer>(&window, "tmDisplay");
    const QDeadlineTimer deadline(10000);
    while (display->isActive() && !deadline.hasExpired()) {
        QThread::msleep(2);
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(display->isActive());
}

/// Waits (10 s at the most) until \a window has filled its tree, which it
/// reads once its first rows are shown.
inline void showTree(TZEPHFullList_Frm &window)
{
    const QDeadlineTimer deadline(10000);
    while (window.TreePending() && !deadline.hasExpired())
        QCoreApplication::processEvents();
    EXPECT_FALSE(window.TreePending());
}

/// Waits (10 s at the most) until \a window has shown the rows it read, the
/// packets that follow the first screen included, and filled its tree.
inline void settleListWindow(TZEPHFullList_Frm &window)
{
    showFirstRows(window);
    const QDeadlineTimer deadline(10000);
    while ((window.RowsPending() || window.TreePending()) && !deadline.hasExpired())
        QCoreApplication::processEvents();
    EXPECT_FALSE(window.RowsPending());
    EXPECT_FALSE(window.TreePending());
}

/// Opens \a list's window and waits for its rows.
inline TZEPHFullList_Frm &openListWindow(TZEPHFullList &list)
{
    list.Execute();
    auto *window = qobject_cast<TZEPHFullList_Frm *>(list.ListForm());
    EXPECT_NE(window, nullptr);
    window->show();
    settleListWindow(*window);
    return *window;
}

} // namespace rz::test
