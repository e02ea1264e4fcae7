#pragma once

#include "shell/forms/AdminDialogContext.h"

#include <QtWidgets/QDialog>

#include <functional>

class QAbstractButton;
class TAdmin_DM;

namespace rz {

class LogPanel;
class LogSink;

/// What the folder administration dialogs share: their placement, kept
/// under their class name followed by a backslash and fitted to the desktop
/// when restored, with the application options applied; their log panel,
/// which receives the administration module's log while they live and
/// prints as one job; "Aide" (enabled when the program has its help,
/// opening the dialog's help context); the Oui/Non questions and the
/// information boxes; the leaving of the open folder; and the hourglass
/// over an operation, after the dialog repainted.
class AdminDialog : public QDialog
{
    Q_OBJECT
public:
    ~AdminDialog() override;

    int helpContext() const { return m_helpContext; }

protected:
    /// \a className: the placement's key ("TDropDB_Frm").
    AdminDialog(const AdminDialogContext &context, const QString &className, int helpContext, QWidget *parent);

    TAdmin_DM &admin() const { return *m_context.admin; }
    const AdminDialogContext &context() const { return m_context; }

    /// Makes \a log the module's log while the dialog lives; \a print prints
    /// it, \a help opens the dialog's help.
    void setUpCommands(LogPanel *log, QAbstractButton *print, QAbstractButton *help);

    /// A Oui/Non question; true on Oui.
    static bool Confirm(const QString &text);
    static void Inform(const QString &text);
    /// Leaves the open folder when it is \a folder; false when that failed.
    bool LeaveFolder(const QString &folder) const;
    /// Runs \a operation under the hourglass, once the dialog repainted.
    static void RunWithHourglass(const std::function<void()> &operation);

    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    AdminDialogContext m_context;
    QString m_placementPath;
    int m_helpContext;
    LogPanel *m_log = nullptr; // a child of the dialog
    LogSink *m_previousLog = nullptr;
    bool m_placed = false;
};

} // namespace rz
