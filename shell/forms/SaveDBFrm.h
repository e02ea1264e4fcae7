#pragma once

#include "shell/forms/FolderListDialog.h"

#include <memory>

namespace Ui {
class TSaveDB_Frm;
}

/// "Sauvegarder un dossier": the chosen folder is backed up into a backup
/// file (a new one, or a set appended to an existing one) with a
/// description. Each folder of the list is proposed a new file, in the
/// folder of its last backup or by default where the server's backups go.
class TSaveDB_Frm : public rz::FolderListDialog
{
    Q_OBJECT
public:
    static constexpr int HelpContext = 3150000;

    explicit TSaveDB_Frm(const rz::AdminDialogContext &context, QWidget *parent = nullptr);
    ~TSaveDB_Frm() override;

    const Ui::TSaveDB_Frm &params() const { return *m_params; }

    void btBrowseClick();
    void btProposeClick();
    void btFileInfoClick();

protected:
    void ActionExecute() override;
    bool ActionEnabled() const override;

private:
    QString FileName() const;
    /// Why the backup cannot run as the dialog stands, in French; empty
    /// when it can.
    QString UnavailableReason() const;

    std::unique_ptr<Ui::TSaveDB_Frm> m_params;
};
