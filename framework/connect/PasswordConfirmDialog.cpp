#include "framework/connect/PasswordConfirmDialog.h"
#include "ui_PasswordConfirmDialog.h"

#include "platform/core/MessageBox.h"
#include "platform/ui/DialogButtons.h"

#include <QtWidgets/QApplication>

namespace rz {

PasswordConfirmDialog::PasswordConfirmDialog(const QString &question, const QString &password, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_ui(std::make_unique<Ui::PasswordConfirmDialog>()), m_password(password)
{
    m_ui->setupUi(this);
    m_ui->lbQuestion->setText(question + QStringLiteral("\n\nCe mot de passe ne pourra pas être retrouvé : "
                                                        "saisissez-le une seconde fois pour le confirmer."));
    addOkCancelButtons(m_ui->Buttons, this);
    m_ui->edPassword->setFocus();
}

PasswordConfirmDialog::~PasswordConfirmDialog() = default;

bool PasswordConfirmDialog::Confirm(const QString &question, const QString &password)
{
    PasswordConfirmDialog dialog(question, password, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
}

void PasswordConfirmDialog::accept()
{
    if (m_ui->edPassword->text() != m_password) {
        showMessage(MessageIcon::Error, QStringLiteral("Les deux mots de passe saisis sont différents."));
        m_ui->edPassword->clear();
        m_ui->edPassword->setFocus();
        return;
    }
    QDialog::accept();
}

} // namespace rz
