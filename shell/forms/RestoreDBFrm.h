#pragma once

#include "shell/forms/FolderListDialog.h"

/// "Restaurer un dossier": each folder of the list shows its last backup
/// file; "Restaurer le dossier" opens the contents of that file, where the
/// set, the target folder (the chosen one, another, or a new name) and its
/// place are chosen and the restore run.
class TRestoreDB_Frm : public rz::FolderListDialog
{
    Q_OBJECT
public:
    static constexpr int HelpContext = 3160000;

    explicit TRestoreDB_Frm(const rz::AdminDialogContext &context, QWidget *parent = nullptr);
    ~TRestoreDB_Frm() override;

protected:
    void ActionExecute() override;

private:
    void FillWithLastBackups();

    QString m_lastCaption;
};
