/*
 * Backs up the folder selected in FolderListDialog's list into the file named by that folder's row
 * of admin()'s jvmBases, whose BackupFileName and BackupDescription fields are edited on a panel
 * added to pnExtra. Each field change calls UpdateAction, which asks ActionEnabled; that sets the
 * file-info button, the reason label and the action's tooltip from UnavailableReason, so the
 * command is enabled exactly when no reason is left. ActionExecute confirms, runs
 * BackupSelectedDataBase and then informs.
 */
#include "shell/forms/SaveDBFrm.h"

#include "framework/ZEPHUtils.h"
#include "platform/data/DataSet.h"
#include "platform/ui/ExceptionGuard.h"
#include "shell/AdminDM.h"
#include "shell/forms/SaveDBContFrm.h"
#include "ui_SaveDBFrm.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtWidgets/QFileDialog>

TSaveDB_Frm::TSaveDB_Frm(const rz::AdminDialogContext &context, QWidget *parent)
    : rz::FolderListDialog(context, QStringLiteral("TSaveDB_Frm"), QStringLiteral("Sauvegarder un dossier"),
                           HelpContext, QString(), QStringLiteral("Sauvegarder le dossier"), parent),
      m_params(std::make_unique<Ui::TSaveDB_Frm>())
{
    auto *panel = new QWidget(pnExtra());
    m_params->setupUi(panel);
    pnExtra()->layout()->addWidget(panel);
    rz::DataSet &bases = admin().jvmBases();
    m_params->edFileName->setDataSet(&bases);
    m_params->edFileName->setDataField(QStringLiteral("BackupFileName"));
    m_params->edDescription->setDataSet(&bases);
    m_params->edDescription->setDataField(QStringLiteral("BackupDescription"));
    m_params->edDescription->setMaxLength(256);

    connect(m_params->btBrowse, &QToolButton::clicked, this, rz::guarded([this] { btBrowseClick(); }));
    connect(m_params->btPropose, &QPushButton::clicked, this, rz::guarded([this] { btProposeClick(); }));
    connect(m_params->btFileInfo, &QPushButton::clicked, this, rz::guarded([this] { btFileInfoClick(); }));
    connect(&bases, &rz::DataSet::fieldChanged, this, [this] { UpdateAction(); });

    // The list is filled before the last backup names are searched for its folders.
    FillBases();
    admin().SearchLastBackupFileNames(true);
    // Sets the command's state once, before any field has changed.
    UpdateAction();
}

TSaveDB_Frm::~TSaveDB_Frm()
{
    // The list outlives the dialog: nothing typed stays pending in it.
    rz::DataSet &bases = admin().jvmBases();
    // Only the Edit state is cancelled; any other state is left as it is.
    if (bases.state() == rz::DataSetState::Edit)
        bases.cancel();
}

QString TSaveDB_Frm::FileName() const
{
    return admin().jvmBases().fieldByName(QStringLiteral("BackupFileName")).asString().trimmed();
}

QString TSaveDB_Frm::UnavailableReason() const
{
    // The checks run in this order and the first one that fails gives the message; "D:\Sauv\x.bak"
    // with a valid name and path but no directory D:\Sauv gives the last one.
    if (admin().SelectedBaseName().isEmpty())
        return QStringLiteral("Choisissez le dossier à sauvegarder dans la liste.");
    const QString file = FileName();
    if (file.isEmpty())
        return QStringLiteral("Indiquez le fichier de sauvegarde.");
    const QFileInfo info(file);
    if (!fnIsValidFileName(info.fileName()))
        return QStringLiteral("Le nom du fichier '%1' n'est pas valide.").arg(info.fileName());
    const QString folder = info.path();
    if (!fnIsValidPath(folder))
        return QStringLiteral("Le chemin '%1' n'est pas valide.").arg(QDir::toNativeSeparators(folder));
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("Le répertoire '%1' n'existe pas : choisissez-en un autre avec \"...\" ou créez-le.")
            .arg(QDir::toNativeSeparators(folder));
    return {};
}

bool TSaveDB_Frm::ActionEnabled() const
{
    const QString file = FileName();
    const QFileInfo info(file);
    // Although this method is const, it changes widgets through m_params; file information needs
    // an existing file, not just a valid name.
    m_params->btFileInfo->setEnabled(!file.isEmpty() && info.isFile());
    // Why the command is unavailable, said where the file is typed.
    const QString reason = UnavailableReason();
    m_params->lbUnavailable->setText(reason);
    m_params->lbUnavailable->setVisible(!reason.isEmpty());
    btAction()->setToolTip(reason);
    return reason.isEmpty();
}

void TSaveDB_Frm::btBrowseClick()
{
    // No overwrite question is asked, since choosing an existing file is allowed.
    const QString chosen =
        QFileDialog::getSaveFileName(this, windowTitle(), FileName(), QStringLiteral("BAK (*.bak);;Tous (*)"), nullptr,
                                     QFileDialog::DontConfirmOverwrite);
    if (chosen.isEmpty())
        return;
    rz::DataSet &bases = admin().jvmBases();
    // The set enters edit only after a choice, so cancelling leaves it untouched.
    if (bases.state() == rz::DataSetState::Browse)
        bases.edit();
    bases.fieldByName(QStringLiteral("BackupFileName")).setValue(QDir::toNativeSeparators(chosen));
}

void TSaveDB_Frm::btProposeClick()
{
    admin().ProposeSelectedBackupFileName();
    // The command is checked again after the name is proposed.
    UpdateAction();
}

void TSaveDB_Frm::btFileInfoClick()
{
    // Opened read-only, so the contents are only shown and the result is ignored.
    TSaveDBCont_Frm::ShowBackupContents(context(), FileName(), true, this);
}

void TSaveDB_Frm::ActionExecute()
{
    // The folder and file are read before the backup so that both messages name the same pair.
    const QString folder = admin().SelectedBaseName();
    const QString file = FileName();
    if (!Confirm(QStringLiteral("Confirmez-vous la sauvegarde du dossier '%1' sur le fichier '%2'?").arg(folder, file)))
        return;
    RunWithHourglass([this] { admin().BackupSelectedDataBase(); });
    Inform(QStringLiteral("Le dossier '%1' à été sauvegardé sur le fichier '%2'").arg(folder, file));
}
