#pragma once

// The widget (or action) of a form by its object name, as the tests reach
// the controls of a Designer form:
//
//     child<QLineEdit>(dialog, "edPassword")->setText(...);
//
// A missing child fails the test at the caller and gives null.

#include <QtCore/QObject>
#include <QtCore/QString>
#include <gtest/gtest.h>

namespace rz::test {

template <typename T> T *child(const QObject *form, const char *name)
{
    T *found = form->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << "no child " << name;
    return found;
}

} // namespace rz::test
