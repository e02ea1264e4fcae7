#include "shell/forms/DetachDBFrm.h"

#include "shell/AdminDM.h"

TDetachDB_Frm::TDetachDB_Frm(const rz::AdminDialogContext &context, QWidget *parent)
    : rz::FolderListDialog(context, QStringLiteral("TDetachDB_Frm"), QStringLiteral("Détacher un dossier"), HelpContext,
                           QStringLiteral("Le détachement d'un dossier du serveur, vous permet de déplacer le dossier, "
                                          "le copier...\nLe dossier détaché ne pourra être utilisé avant d'être "
                                          "attaché sur un serveur."),
                           QStringLiteral("Détacher le dossier"), parent)
{
    FillBases();
}

void TDetachDB_Frm::ActionExecute()
{
    ActOnSelected(
        QStringLiteral("Confirmez-vous le détachement du dossier '%1'?"),
        [this](const QString &folder) { admin().DetachBaseName(folder); },
        QStringLiteral("Le dossier '%1' à été détaché"));
}
