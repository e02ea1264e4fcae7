#pragma once

namespace rz {

/// The detail controls of the asset module held for the duration of a scope:
/// the family moves under them without a redraw per row.
template <typename Module> class DetailControlsHeld
{
public:
    explicit DetailControlsHeld(Module &module) : m_module(module) { m_module.DisableDetailControls(); }
    ~DetailControlsHeld() { m_module.EnableDetailControls(); }
    DetailControlsHeld(const DetailControlsHeld &) = delete;
    DetailControlsHeld &operator=(const DetailControlsHeld &) = delete;

private:
    Module &m_module;
};

} // namespace rz
