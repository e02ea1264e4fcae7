#pragma once

// Checks that a call fails with a given exception and message:
//
//     EXPECT_TRUE(throwsWithMessage<DataSetError>([&] { ds.post(); },
//                                                 QStringLiteral("Le champ 'Libellé' doit avoir une valeur")));
//
// An optional third argument looks further at the exception caught (an error
// code, a class name). Where the message cannot be known before the call (a
// server's own text, a system error's number), throwsAs<E>(call, inspect)
// checks the exception's class alone and lets inspect look at the rest. The result is an assertion result, so that a
// failure is reported at the caller's line with what was thrown instead.

#include <QtCore/QString>
#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <typeinfo>
#include <utility>

namespace rz::test {

namespace detail {

// The one check behind both entries: \a expected is null when any message will do.
template <typename E, typename Fn>
::testing::AssertionResult throwsChecked(Fn &&fn, const QString *expected,
                                         const std::function<void(const E &)> &inspect)
{
    try {
        std::forward<Fn>(fn)();
    } catch (const E &e) {
        if (inspect)
            inspect(e);
        if (!expected || e.message() == *expected)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the message is \"" << e.message().toStdString() << "\"\n"
                                             << "expected       \"" << expected->toStdString() << '"';
    } catch (const std::exception &e) {
        return ::testing::AssertionFailure()
               << "expected " << typeid(E).name() << ", caught " << typeid(e).name() << ": " << e.what();
    } catch (...) {
        return ::testing::AssertionFailure() << "expected " << typeid(E).name() << ", caught something else";
    }
    if (expected)
        return ::testing::AssertionFailure() << "nothing was thrown (expected \"" << expected->toStdString() << "\")";
    return ::testing::AssertionFailure() << "nothing was thrown (expected " << typeid(E).name() << ')';
}

} // namespace detail

template <typename E, typename Fn>
[[nodiscard]] ::testing::AssertionResult throwsWithMessage(Fn &&fn, const QString &expected,
                                                           const std::function<void(const E &)> &inspect = {})
{
    return detail::throwsChecked<E>(std::forward<Fn>(fn), &expected, inspect);
}

template <typename E, typename Fn>
[[nodiscard]] ::testing::AssertionResult throwsAs(Fn &&fn, const std::function<void(const E &)> &inspect)
{
    return detail::throwsChecked<E>(std::forward<Fn>(fn), nullptr, inspect);
}

} // namespace rz::test
