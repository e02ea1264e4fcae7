/*
 * Shows the sets of one backup file through admin()'s jvmBackupFile data set, which the header
 * edits and the grid are bound to, and in edit mode restores the current set. SetBackupFileName is
 * the only path that loads a file: it reduces the name to an existing file or NoFile, asks
 * GetBackupInfo for the sets, then calls UpdateControls. A reset of the set or a change of its
 * current row also reruns UpdateControls, so the three restore buttons follow whether a real file
 * with at least one set is shown. btRestoreClick posts any pending edit of the target name or
 * place before it confirms, restores and accepts.
 */
#include "shell/forms/SaveDBContFrm.h"

#include "platform/data/DataSet.h"
#include "platform/db/ServerAdmin.h"
#include "platform/ui/ExceptionGuard.h"
#include "shell/AdminDM.h"
#include "ui_SaveDBContFrm.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QHeaderView>

// Sentinel compared by value in SetBackupFileName, UpdateControls and btRestoreClick; it is also
// the initial file, so a dialog never given a name shows it.
const QString TSaveDBCont_Frm::NoFile = QStringLiteral("<Aucun>");

TSaveDBCont_Frm::TSaveDBCont_Frm(const rz::AdminDialogContext &context, bool readOnly, QWidget *parent)
    : rz::AdminDialog(context, QStringLiteral("TSaveDBCont_Frm"), 0, parent),
      m_ui(std::make_unique<Ui::TSaveDBCont_Frm>()), FsBackupFileName(NoFile), FbReadOnly(readOnly)
{
    m_ui->setupUi(this);
    rz::DataSet &sets = admin().jvmBackupFile();
    // The read-only flag reaches the admin module before any edit is bound to its set.
    admin().SetBackupInfoReadOnly(readOnly);
    const std::pair<rz::DBLineEdit *, const char *> bindings[] = {
        {m_ui->edDataBaseName, "DataBaseName"}, {m_ui->edBackupDate, "BackupDate"}, {m_ui->edUserName, "UserName"},
        {m_ui->edDescription, "Description"},   {m_ui->edCreateDate, "CreateDate"}, {m_ui->edServerName, "ServerName"},
        {m_ui->edMdfPath, "MdfPhysicalPath"},
    };
    for (const auto &[edit, field] : bindings) {
        edit->setDataSet(&sets);
        edit->setDataField(QString::fromLatin1(field));
    }
    // What a set of ours does not have: a separate log file, logical names;
    // on PostgreSQL no file either.
    const bool locations = admin().ServerAdministration().offers(rz::ServerAdmin::Operation::ChooseLocation);
    // These three fields stay hidden whatever the server; only the physical path depends on
    // ChooseLocation.
    for (const char *hidden : {"MdfLogicalName", "LogLogicalName", "LogPhysicalPath"})
        sets.fieldByName(QString::fromLatin1(hidden)).setVisible(false);
    sets.fieldByName(QStringLiteral("MdfPhysicalPath")).setVisible(locations);
    m_ui->dbgSets->setDataSet(&sets);
    m_ui->dbgSets->setReadOnly(true);
    m_ui->dbgSets->setWordWrap(false);
    m_ui->dbgSets->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_ui->dbgSets->horizontalHeader()->setStretchLastSection(true);
    // Without ChooseLocation the whole page goes, not just the path field.
    if (!locations)
        m_ui->pcInfo->removeTab(m_ui->pcInfo->indexOf(m_ui->tsEmplacements));

    // The modes: the file name alone, or what a restore needs.
    m_ui->lbFileName->setVisible(readOnly);
    for (QWidget *edit : std::initializer_list<QWidget *>{m_ui->edFileName, m_ui->btBrowseFile, m_ui->btRestore,
                                                          m_ui->btProposeLocations, m_ui->btBrowseMdf})
        edit->setVisible(!readOnly);

    auto *help = new QPushButton(this); // the dialog has no help of its own
    help->setVisible(false);
    setUpCommands(m_ui->edLog, m_ui->sbPrintLog, help);
    connect(m_ui->btClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->btRestore, &QPushButton::clicked, this, rz::guarded([this] { btRestoreClick(); }));
    connect(m_ui->btProposeLocations, &QPushButton::clicked, this, rz::guarded([this] { btProposeLocationsClick(); }));
    connect(m_ui->btBrowseFile, &QToolButton::clicked, this, rz::guarded([this] { btBrowseFileClick(); }));
    connect(m_ui->btBrowseMdf, &QToolButton::clicked, this, rz::guarded([this] { btBrowseMdfClick(); }));
    connect(m_ui->edFileName, &QLineEdit::editingFinished, this,
            rz::guarded([this] { SetBackupFileName(m_ui->edFileName->text()); }));
    // Loading a file resets the set and moving in the grid changes its current row; either can
    // change whether a restore is possible.
    connect(&sets, &rz::DataSet::dataReset, this, [this] { UpdateControls(); });
    connect(&sets, &rz::DataSet::currentChanged, this, [this] { UpdateControls(); });
    UpdateControls();
}

TSaveDBCont_Frm::~TSaveDBCont_Frm()
{
    // The set belongs to admin(), not to the dialog: an edit left pending, such as a typed folder
    // name or path, is cancelled so it does not stay in the set, and the grid is detached before
    // its widgets go with m_ui.
    rz::DataSet &sets = admin().jvmBackupFile();
    if (sets.state() != rz::DataSetState::Browse && sets.isActive())
        sets.cancel();
    m_ui->dbgSets->setDataSet(nullptr);
}

bool TSaveDBCont_Frm::ShowBackupContents(const rz::AdminDialogContext &context, const QString &fileName, bool readOnly,
                                         QWidget *owner)
{
    TSaveDBCont_Frm dialog(context, readOnly, owner);
    dialog.SetBackupFileName(fileName);
    // Only btRestoreClick accepts; btClose rejects, and in read-only mode the restore button is
    // hidden, so true means a set was restored.
    return dialog.exec() == QDialog::Accepted;
}

void TSaveDBCont_Frm::SetBackupFileName(const QString &fileName)
{
    // The edit gets the name exactly as passed, but the shown and loaded name is trimmed: "
    // D:\s.bak " that exists loads "D:\s.bak", while blank text or a missing file loads NoFile,
    // passed to GetBackupInfo as an empty name.
    const QString trimmed = fileName.trimmed();
    const QString shown = !trimmed.isEmpty() && QFileInfo(trimmed).isFile() ? trimmed : NoFile;
    if (m_ui->edFileName->text() != fileName)
        m_ui->edFileName->setText(fileName);
    // The first call always loads, even for NoFile, because m_loaded starts false; later calls
    // that resolve to the file already shown skip the reload, as editingFinished does on unchanged
    // text.
    if (m_loaded && shown == FsBackupFileName)
        return;
    m_loaded = true;
    FsBackupFileName = shown;
    m_ui->lbFileName->setText(FsBackupFileName);
    // FsBackupFileName has already changed when GetBackupInfo throws, so the buttons are
    // recomputed before the exception goes on to the caller.
    try {
        admin().GetBackupInfo(FsBackupFileName == NoFile ? QString() : FsBackupFileName);
    } catch (...) {
        UpdateControls();
        throw;
    }
    m_ui->dbgSets->resizeColumnsToContents();
    UpdateControls();
}

void TSaveDBCont_Frm::UpdateControls()
{
    // Each of the three buttons needs edit mode, a real file and at least one set.
    const bool sets = FsBackupFileName != NoFile && !admin().jvmBackupFile().isEmpty();
    m_ui->btRestore->setEnabled(!FbReadOnly && sets);
    m_ui->btProposeLocations->setEnabled(!FbReadOnly && sets);
    m_ui->btBrowseMdf->setEnabled(!FbReadOnly && sets);
}

void TSaveDBCont_Frm::btProposeLocationsClick()
{
    rz::DataSet &sets = admin().jvmBackupFile();
    // The place is proposed for the target name as typed and trimmed, not for the folder the set
    // was made from.
    const QString target = sets.fieldByName(QStringLiteral("DataBaseName")).asString().trimmed();
    // The set enters edit only when it is browsing; the path stays pending until btRestoreClick
    // posts it or the destructor cancels it.
    if (sets.state() == rz::DataSetState::Browse)
        sets.edit();
    sets.fieldByName(QStringLiteral("MdfPhysicalPath"))
        .setValue(admin().ServerAdministration().restoreLocation(target));
}

void TSaveDBCont_Frm::btBrowseFileClick()
{
    const QString chosen = QFileDialog::getOpenFileName(this, windowTitle(), m_ui->edFileName->text().trimmed(),
                                                        QStringLiteral("BAK (*.bak);;Tous (*)"));
    // An empty result means the file dialog was cancelled; the current name is kept.
    if (!chosen.isEmpty())
        SetBackupFileName(QDir::toNativeSeparators(chosen));
}

void TSaveDBCont_Frm::btBrowseMdfClick()
{
    rz::DataSet &sets = admin().jvmBackupFile();
    rz::Field &path = sets.fieldByName(QStringLiteral("MdfPhysicalPath"));
    // The chosen file need not exist and no overwrite question is asked; the set enters edit only
    // after a choice, so cancelling leaves it untouched.
    const QString chosen = QFileDialog::getSaveFileName(this, windowTitle(), path.asString(),
                                                        QStringLiteral("SQLite (*.sqlite);;Tous (*)"), nullptr,
                                                        QFileDialog::DontConfirmOverwrite);
    if (chosen.isEmpty())
        return;
    if (sets.state() == rz::DataSetState::Browse)
        sets.edit();
    path.setValue(QDir::toNativeSeparators(chosen));
}

void TSaveDBCont_Frm::btRestoreClick()
{
    rz::DataSet &sets = admin().jvmBackupFile();
    // Repeats UpdateControls' rule, since this method is public and can be called while the button
    // is disabled.
    if (FbReadOnly || FsBackupFileName == NoFile || sets.isEmpty())
        return;
    // Posting first makes the date and target read below, and the restore itself, use what was
    // typed.
    if (sets.state() != rz::DataSetState::Browse)
        sets.post();
    const QString date = sets.fieldByName(QStringLiteral("BackupDate")).displayText();
    const QString target = sets.fieldByName(QStringLiteral("DataBaseName")).asString().trimmed();
    if (!Confirm(QStringLiteral("Confirmez-vous la restauration de la sauvegarde du %1,  contenue dans le fichier "
                                "'%2' sur le dossier '%3'?")
                     .arg(date, FsBackupFileName, target)))
        return;
    // Nothing is restored when LeaveFolder answers false.
    if (!LeaveFolder(target))
        return;
    RunWithHourglass([&] { admin().RestoreOnSelectedDataBase(FsBackupFileName); });
    Inform(QStringLiteral("La sauvegarde du %1,  contenue dans le fichier '%2' a été restaurée sur le dossier '%3'")
               .arg(date, FsBackupFileName, target));
    // This accepted result is what makes ShowBackupContents return true.
    accept();
}
