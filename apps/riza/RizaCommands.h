#pragma once

class TZEPHReportsManager;

namespace rz {

class CommandRegistry;

/// Plugs the windows of the modules into the main window's commands, by the
/// name of the command that opens each. A module that brings a window adds
/// its line here; a command left out tells the user it is not there yet.
void registerRizaCommands(CommandRegistry &commands);

/// The reports manager of the main window, which "Générateur d'états" opens
/// (not owned; forgotten when freed).
void setRizaReportsManager(TZEPHReportsManager *manager);

} // namespace rz
