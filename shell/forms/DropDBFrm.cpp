#include "shell/forms/DropDBFrm.h"

#include "shell/AdminDM.h"

TDropDB_Frm::TDropDB_Frm(const rz::AdminDialogContext &context, QWidget *parent)
    : rz::FolderListDialog(context, QStringLiteral("TDropDB_Frm"), QStringLiteral("Supprimer un dossier"), HelpContext,
                           QStringLiteral("ATTENTION: La suppression d'un dossier est définitive, toutes les données "
                                          "contenues dans ce dossier seront perdues! Il est conseillé d'effectuer une "
                                          "sauvegarde au préalable."),
                           QStringLiteral("Supprimer le dossier"), parent)
{
    FillBases();
}

void TDropDB_Frm::ActionExecute()
{
    ActOnSelected(
        QStringLiteral("Confirmez-vous la suppression du dossier '%1'?"),
        [this](const QString &folder) { admin().DropBaseName(folder); },
        QStringLiteral("Le dossier '%1' à été supprimé"));
}
