#pragma once

#include <QtCore/QString>

#include <functional>

class TAdmin_DM;

namespace rz {

class SettingsStore;

/// What the folder administration dialogs need of the program around them.
struct AdminDialogContext
{
    /// The administration module at work (does NOT take ownership).
    TAdmin_DM *admin = nullptr;
    /// The name of the open folder (empty: none), selected in the lists.
    QString openFolder;
    /// Leaves the open folder when it is \a folder (names compared trimmed,
    /// without case): the folder is closed and the connection goes to the
    /// server alone. False when that reconnection failed: the operation
    /// must not run. True at once for any other folder.
    std::function<bool(const QString &folder)> leaveFolder;
    /// Where the dialogs keep their placement (null: nowhere; does NOT take
    /// ownership).
    SettingsStore *settings = nullptr;
};

} // namespace rz
