#pragma once

#include "shell/UsersDM.h"
#include "shell/forms/AdminDialog.h"

#include <memory>

namespace Ui {
class TUsers_Frm;
}

class TGlobalDataModule;
class TZEPHDataSetAction;

/// "Utilisateurs": the users of the open independent folder. Users are
/// added, given a new password or removed in the list, and the server
/// receives every change when the dialog closes; the dialog closes once
/// that succeeded, or from the second failed try on (the failures were
/// shown together).
class TUsers_Frm : public rz::AdminDialog
{
    Q_OBJECT
public:
    TUsers_Frm(TGlobalDataModule &globals, const rz::AdminDialogContext &context, TUsers_DM::PasswordConverter convert,
               QWidget *parent = nullptr);
    ~TUsers_Frm() override;

    TUsers_DM &Users_DM() { return *m_users; }
    /// "Nouveau" and "Supprimer" while the list is browsed, "OK" and
    /// "Annuler" at their places while a row is edited.
    void SetEditButtonsVisible();

protected:
    void done(int result) override;

private:
    TUsers_DM *m_users; // a child, created before the dialog's own widgets
    std::unique_ptr<Ui::TUsers_Frm> m_ui;
    TZEPHDataSetAction *m_append = nullptr;
    TZEPHDataSetAction *m_edit = nullptr;
    TZEPHDataSetAction *m_delete = nullptr;
    TZEPHDataSetAction *m_post = nullptr;
    TZEPHDataSetAction *m_cancel = nullptr;
};
