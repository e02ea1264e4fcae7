/*
 * Restores a folder from a backup through the folder list dialog. While the dialog exists, the
 * administration module's shared list shows the "BackupFileName" column under its own caption,
 * filled with each folder's last backup. The destructor hides the column and restores its caption.
 * The action shows the contents of the current row's backup file.
 */
#include "shell/forms/RestoreDBFrm.h"

#include "platform/data/DataSet.h"
#include "shell/AdminDM.h"
#include "shell/forms/SaveDBContFrm.h"

TRestoreDB_Frm::TRestoreDB_Frm(const rz::AdminDialogContext &context, QWidget *parent)
    : rz::FolderListDialog(context, QStringLiteral("TRestoreDB_Frm"), QStringLiteral("Restaurer un dossier"),
                           HelpContext,
                           QStringLiteral("La restauration d'un dossier est définitive, toutes les données contenues "
                                          "dans ce dossier seront remplacées par celles de la sauvegarde."),
                           QStringLiteral("Restaurer le dossier"), parent)
{
    // The list shows where each folder's last backup is.
    rz::Field &last = admin().jvmBases().fieldByName(QStringLiteral("BackupFileName"));
    // The caption is kept so the destructor can give it back.
    m_lastCaption = last.displayLabel();
    last.setDisplayLabel(QStringLiteral("Dernière sauvegarde"));
    last.setVisible(true);
    FillWithLastBackups();
}

TRestoreDB_Frm::~TRestoreDB_Frm()
{
    // The list serves the other dialogs too.
    rz::Field &last = admin().jvmBases().fieldByName(QStringLiteral("BackupFileName"));
    last.setVisible(false);
    last.setDisplayLabel(m_lastCaption);
}

void TRestoreDB_Frm::FillWithLastBackups()
{
    FillBases();
    admin().SearchLastBackupFileNames(false);
}

void TRestoreDB_Frm::ActionExecute()
{
    // The file is the current row's; when showing its contents returns true, the list is read
    // again so the last backups it shows stay current.
    const QString file = admin().jvmBases().fieldByName(QStringLiteral("BackupFileName")).asString();
    if (TSaveDBCont_Frm::ShowBackupContents(context(), file, false, this))
        FillWithLastBackups();
}
