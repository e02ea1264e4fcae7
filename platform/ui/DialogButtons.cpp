#include "platform/ui/DialogButtons.h"

#include "platform/ui/ExceptionGuard.h"

#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QPushButton>

namespace rz {

void addOkCancelButtons(QDialogButtonBox *box, QDialog *dialog)
{
    QPushButton *ok = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    box->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btnCancel"));
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
}

QDialogButtonBox *okCancelButtons(QDialog *dialog)
{
    auto *box = new QDialogButtonBox(dialog);
    box->setObjectName(QStringLiteral("buttons"));
    addOkCancelButtons(box, dialog);
    return box;
}

QPushButton *addCheckedOkCancelButtons(QDialogButtonBox *box, QDialog *dialog, std::function<bool()> check)
{
    QPushButton *ok = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("bbOK"));
    ok->setAutoDefault(false);
    box->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("bbCancel"));
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog, check = std::move(check)] {
        bool close = false;
        runGuarded([&] { close = check(); });
        if (close)
            dialog->accept();
    });
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return ok;
}

} // namespace rz
