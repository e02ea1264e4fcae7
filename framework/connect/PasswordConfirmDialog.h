#pragma once

#include <QtWidgets/QDialog>

#include <memory>

namespace Ui {
class PasswordConfirmDialog;
}

namespace rz {

/// Asks for a password a second time before it is kept where it cannot be
/// read back (the first administrator of a new server): the question, then
/// "Mot de passe:" (edPassword). OK is accepted only when the password typed
/// again is the first one; otherwise the box "Les deux mots de passe saisis
/// sont différents." shows and the dialog stays, the edit emptied. Annuler
/// refuses.
class PasswordConfirmDialog : public QDialog
{
    Q_OBJECT
public:
    PasswordConfirmDialog(const QString &question, const QString &password, QWidget *parent = nullptr);
    ~PasswordConfirmDialog() override;

    /// Runs the dialog over the active window; true when the password was
    /// typed again and OK pressed.
    static bool Confirm(const QString &question, const QString &password);

    void accept() override;

private:
    std::unique_ptr<Ui::PasswordConfirmDialog> m_ui;
    QString m_password;
};

} // namespace rz
