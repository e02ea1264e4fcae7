#pragma once

#include "shell/forms/FolderListDialog.h"

/// "Détacher un dossier": the file of the chosen folder is left standing
/// alone where it is, and the folder leaves the server (SQLite).
class TDetachDB_Frm : public rz::FolderListDialog
{
    Q_OBJECT
public:
    static constexpr int HelpContext = 3140000;

    explicit TDetachDB_Frm(const rz::AdminDialogContext &context, QWidget *parent = nullptr);

protected:
    void ActionExecute() override;
};
