#pragma once

#include "platform/core/ExceptionReport.h"

#include <exception>
#include <type_traits>
#include <utility>

#include <QtCore/QString>

namespace rz {

/// The application's title: its display name ("Palvenor"), else its name.
QString applicationTitle();

/// What the application's default handler does with an exception that
/// reached it: the silent abort is ignored; any other error is shown in an
/// error box captioned with the application's title (see reportException).
void handleException(std::exception_ptr error) noexcept;

/// Runs \a handler so that no exception leaves it (none may cross Qt's event
/// loop); what it raises goes to the default handler. Returns true when it
/// ended normally, false when it raised.
template <typename F>
bool runGuarded(F &&handler) noexcept
{
    return runReported(std::forward<F>(handler), applicationTitle());
}

namespace detail {

// Calls \a handler with what the signal carries, or with nothing when it
// takes nothing. A function template of its own rather than a branch inside
// guarded()'s lambdas: there, some compilers (Clang 14) instantiate the
// branch that does not apply and reject it.
template <typename F, typename... Args> void callHandler(F &handler, Args &&...args)
{
    if constexpr (std::is_invocable_v<F &, Args...>)
        handler(std::forward<Args>(args)...);
    else
        handler();
}

} // namespace detail

/// Wraps a slot or handler in runGuarded, for connect():
///     connect(button, &QPushButton::clicked, this, rz::guarded([this] { aOpenExecute(); }));
/// A handler that takes no arguments ignores what the signal carries.
template <typename F>
auto guarded(F handler)
{
    return [handler = std::move(handler)](auto &&...args) mutable {
        runGuarded([&] { detail::callHandler(handler, std::forward<decltype(args)>(args)...); });
    };
}

} // namespace rz
