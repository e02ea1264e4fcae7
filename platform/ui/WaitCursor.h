#pragma once

namespace rz {

/// Shows the hourglass for its lifetime; the previous cursor comes back on
/// every exit, exceptions included. Guards nest.
class WaitCursor
{
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

private:
    bool m_active;
};

} // namespace rz
