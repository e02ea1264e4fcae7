#pragma once

#include "shell/forms/FolderListDialog.h"

/// "Supprimer un dossier": the chosen folder, its database and its users'
/// logins are removed for good.
class TDropDB_Frm : public rz::FolderListDialog
{
    Q_OBJECT
public:
    static constexpr int HelpContext = 3120000;

    explicit TDropDB_Frm(const rz::AdminDialogContext &context, QWidget *parent = nullptr);

protected:
    void ActionExecute() override;
};
