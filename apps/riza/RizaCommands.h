#pragma once

class TZEPHReportsManager;

namespace rz {

class CommandRegistry;

/// Plugs the windows of the modules into the main window's commands, by the
/// name of the command that opens each. A module that brings a window adds
/// its line here; a command left out tells the user it is not there yet.
void registerRizaCommands(CommandRegistry &commands);

/// Makes \a manager the program's reports manager: the folder's report
/// tables and identifier procedure, the selection forms of the asset
/// program, what a report asking a selection form answers for now, and the
/// window "Générateur d'états" opens (not owned; forgotten when freed).
void installRizaReportsManager(TZEPHReportsManager &manager);

} // namespace rz
