#pragma once

#include "shell/forms/AdminDialog.h"

#include <memory>

class QLabel;
class QPushButton;

namespace Ui {
class FolderListDialog;
}

namespace rz {

class DBGrid;
class LogPanel;

/// The shape of the dialogs that act on one of the server's independent
/// folders, chosen in a list (back up, restore, detach, delete): a caution
/// text, the read-only list of the folders (jvmBases) with the open folder
/// selected, a place for the dialog's own controls, the log, the command,
/// "Fermer" and "Aide". The command is enabled while ActionEnabled() says so.
class FolderListDialog : public AdminDialog
{
    Q_OBJECT
public:
    ~FolderListDialog() override;

    DBGrid *dbgBases() const;
    QLabel *lbCaution() const;
    QPushButton *btAction() const;
    QPushButton *btClose() const;
    QPushButton *btHelp() const;
    LogPanel *edLog() const;

    /// Runs the command as its button does (errors go to the error box).
    void ExecuteAction();

protected:
    /// \a caution empty: no caution shown.
    FolderListDialog(const AdminDialogContext &context, const QString &className, const QString &caption,
                     int helpContext, const QString &caution, const QString &command, QWidget *parent);

    /// Where a dialog puts its own controls, between the list and the log.
    QWidget *pnExtra() const;
    /// Fills the list with the independent folders, the open folder selected.
    void FillBases();
    /// The command.
    virtual void ActionExecute() = 0;
    /// Whether the command may run (default: a folder is selected).
    virtual bool ActionEnabled() const;
    void UpdateAction();
    /// The command of the detach and delete dialogs: asks \a question about
    /// the selected folder ("%1" its name), leaves it when it is open, runs
    /// \a operation on it, tells \a done, and fills the list again.
    void ActOnSelected(const QString &question, const std::function<void(const QString &folder)> &operation,
                       const QString &done);

private:
    std::unique_ptr<Ui::FolderListDialog> m_ui;
};

} // namespace rz
