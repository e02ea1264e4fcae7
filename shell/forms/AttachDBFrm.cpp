#include "shell/forms/AttachDBFrm.h"

#include "framework/ZEPHUtils.h"
#include "platform/db/FolderName.h"
#include "platform/ui/ExceptionGuard.h"
#include "shell/AdminDM.h"
#include "ui_AttachDBFrm.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QStyle>

TAttachDB_Frm::TAttachDB_Frm(const rz::AdminDialogContext &context, QWidget *parent)
    : rz::AdminDialog(context, QStringLiteral("TAttachDB_Frm"), HelpContext, parent),
      m_ui(std::make_unique<Ui::TAttachDB_Frm>())
{
    m_ui->setupUi(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    m_ui->imgCaution->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(iconSize, iconSize));
    m_ui->edBaseName->setMaxLength(rz::FolderName::MaxBytes);
    setUpCommands(m_ui->edLog, m_ui->sbPrintLog, m_ui->btHelp);
    connect(m_ui->btAttach, &QPushButton::clicked, this, rz::guarded([this] { AttachDataBase(); }));
    connect(m_ui->btBrowse, &QToolButton::clicked, this, rz::guarded([this] { btBrowseClick(); }));
    connect(m_ui->btClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->edFileName, &QLineEdit::textChanged, this, [this] { UpdateControls(); });
    connect(m_ui->edBaseName, &QLineEdit::textChanged, this, [this] { UpdateControls(); });
    UpdateControls();
}

TAttachDB_Frm::~TAttachDB_Frm() = default;

void TAttachDB_Frm::UpdateControls()
{
    const QFileInfo file(m_ui->edFileName->text().trimmed());
    m_ui->btAttach->setEnabled(fnIsValidFileName(file.fileName()) && fnIsValidPath(file.path()) &&
                               !m_ui->edBaseName->text().trimmed().isEmpty());
}

void TAttachDB_Frm::btBrowseClick()
{
    const QString start = m_lastFolder.isEmpty() ? admin().GetDefaultSQLFilesPath() : m_lastFolder;
    const QString chosen =
        QFileDialog::getOpenFileName(this, windowTitle(), start, QStringLiteral("SQLite (*.sqlite);;Tous (*)"));
    if (chosen.isEmpty())
        return;
    m_lastFolder = QFileInfo(chosen).absolutePath();
    m_ui->edFileName->setText(QDir::toNativeSeparators(chosen));
}

void TAttachDB_Frm::AttachDataBase()
{
    const QString name = m_ui->edBaseName->text().trimmed();
    const QString file = m_ui->edFileName->text().trimmed();
    if (name.isEmpty())
        throw EAttachDB_Frm(QStringLiteral("Le nom du dossier n'est pas renseigné"), 1);
    if (!rz::FolderName::isValid(name))
        throw EAttachDB_Frm(QStringLiteral("Le nom du dossier n'est pas valide"), 1);
    if (admin().DataBaseNameAlreadyUsed(name))
        throw EAttachDB_Frm(QStringLiteral("Le dossier existe déja. Veuillez choisir un autre nom"), 1);
    if (file.isEmpty())
        throw EAttachDB_Frm(QStringLiteral("Le nom du fichier n'est pas renseigné"), 1);
    const QFileInfo info(file);
    if (!fnIsValidFileName(info.fileName()) || !fnIsValidPath(info.path()))
        throw EAttachDB_Frm(QStringLiteral("Le nom du fichier n'est pas valide"), 1);
    if (!Confirm(QStringLiteral("Confirmez-vous l'attachement du fichier '%1' au dossier '%2'?").arg(file, name)))
        return;
    RunWithHourglass([&] {
        admin().AttachBaseName(name, file);
        if (admin().DataBaseType(name) != tbIMM) {
            // Not a folder of this program's: it leaves the server as it came.
            admin().DetachBaseName(name);
            throw EAttachDB_Frm(QStringLiteral("Ce fichier ne contient pas un dossier d'immobilisations indépendant"),
                                1);
        }
    });
    Inform(QStringLiteral("Le fichier '%1' à été attaché au dossier '%2'").arg(file, name));
    accept();
}
