#include "shell/forms/CreateDataBaseFrm.h"
#include "ui_CreateDataBaseFrm.h"

#include "framework/ZEPHUtils.h"
#include "platform/core/Format.h"
#include "platform/core/LogSink.h"
#include "platform/db/FolderKind.h"
#include "platform/db/FolderName.h"
#include "platform/db/ServerAdmin.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/HelpFile.h"
#include "platform/ui/LogPanel.h"
#include "platform/ui/WaitCursor.h"
#include "shell/AdminDM.h"

#include <QtCore/QDir>
#include <QtGui/QAction>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

namespace {

/// A name that breaks the rule: what is wrong, then the rule.
ECreateDataBase_Frm invalidName()
{
    return ECreateDataBase_Frm(rz::FolderName::InvalidMessage + u'\n' + rz::FolderName::RuleMessage, 1);
}

} // namespace

TCreateDataBase_Frm::TCreateDataBase_Frm(TAdmin_DM &admin, bool distantServer, const QString &machineName,
                                         QWidget *parent)
    : QWizard(parent), m_admin(admin), m_machineName(machineName), m_ui(std::make_unique<Ui::CreateDataBase_Frm>()),
      FbDistantServer(distantServer)
{
    m_ui->setupUi(this);
    setOption(QWizard::HaveHelpButton, true);
    setOption(QWizard::NoBackButtonOnStartPage, true);
    setButtonText(QWizard::BackButton, QStringLiteral("< Précédent"));
    setButtonText(QWizard::NextButton, QStringLiteral("Suivant >"));
    setButtonText(QWizard::FinishButton, QStringLiteral("Terminer"));
    setButtonText(QWizard::CancelButton, QStringLiteral("Annuler"));
    setButtonText(QWizard::HelpButton, QStringLiteral("Aide"));
    setStartId(Page1);
    m_ui->Page4->setFinalPage(true);
    m_ui->edBaseName->setMaxLength(rz::FolderName::MaxBytes);
    m_ui->btBrowse->setDefaultAction(m_ui->aBrowse); // the button keeps the dots
    m_ui->btPrintLog->setDefaultAction(m_ui->aPrintLog);
    for (QLabel *remark : {m_ui->lPathRemark, m_ui->lKVRemark}) {
        QPalette palette = remark->palette();
        palette.setColor(QPalette::WindowText, QColor(0x80, 0, 0));
        remark->setPalette(palette);
    }

    connect(this, &QWizard::helpRequested, this, rz::guarded([this] { JvWizardHelpButtonClick(); }));
    connect(m_ui->aBrowse, &QAction::triggered, this, rz::guarded([this] { aBrowseExecute(); }));
    connect(m_ui->aPrintLog, &QAction::triggered, this, rz::guarded([this] { aPrintLogExecute(); }));
    FormCreate();
}

TCreateDataBase_Frm::~TCreateDataBase_Frm()
{
    if (m_admin.ResultLogMemo() == m_ui->edLog)
        m_admin.SetResultLogMemo(nullptr);
}

bool TCreateDataBase_Frm::CreateFolder(TAdmin_DM &admin, bool distantServer, const QString &machineName, QWidget *owner)
{
    rz::LogSink *previousLog = admin.ResultLogMemo();
    bool created = false;
    {
        TCreateDataBase_Frm wizard(admin, distantServer, machineName, owner);
        created = wizard.exec() == QDialog::Accepted;
    }
    admin.SetResultLogMemo(previousLog);
    return created;
}

void TCreateDataBase_Frm::FormCreate()
{
    // Where the engine's server chooses the place of its folders, the
    // location is neither asked nor checked.
    m_locationChosen = m_admin.ServerAdministration().offers(rz::ServerAdmin::Operation::ChooseLocation);
    if (!m_locationChosen) {
        m_ui->lPathRemark->setText(
            m_admin.ServerAdministration().unavailableReason(rz::ServerAdmin::Operation::ChooseLocation));
    } else if (FbDistantServer) {
        m_ui->lPathRemark->setText(
            rz::Format(QStringLiteral("Le serveur SQL au quel vous êtes connecté est situé sur la "
                                      "machine distante '%s '. Le chemin décrivant  l'emplacement "
                                      "doit être relatif à cette machine!"),
                       {m_machineName}));
    }
    m_ui->lPathRemark->setVisible(!m_ui->lPathRemark->text().isEmpty());
    m_ui->edBasePath->setEnabled(m_locationChosen);
    m_ui->aBrowse->setEnabled(m_locationChosen && !FbDistantServer);

    m_ui->edLog->clearLog();
    m_admin.SetResultLogMemo(m_ui->edLog);

    QStringList bases;
    m_admin.GetDataBases(bases, {tbKV});
    m_ui->cbKVBases->addItems(bases);
    if (!bases.isEmpty()) {
        m_ui->cbKVBases->setCurrentIndex(0);
        m_ui->lKVRemark->clear();
    } else {
        m_ui->lKVRemark->setText(
            rz::Format(QStringLiteral("Le serveur SQL au quel vous êtes connecté ('%s '), ne contient "
                                      "aucun dossier Kestrova, ou alors ceux ci contiennent déja les "
                                      "immobilisations!"),
                       {m_machineName}));
    }
    button(QWizard::HelpButton)->setEnabled(rz::HelpFile::available());
}

int TCreateDataBase_Frm::nextId() const
{
    switch (currentId()) {
    case Page1:
        return m_ui->rbIntegrated->isChecked() ? Page3 : Page2;
    case Page2:
    case Page3:
        return Page4;
    default:
        return -1;
    }
}

bool TCreateDataBase_Frm::validateCurrentPage()
{
    // A check that fails raises, is shown, and keeps the page.
    bool next = true;
    const bool checked = rz::runGuarded([&] {
        switch (currentId()) {
        case Page1:
            Page1NextButtonClick();
            break;
        case Page2:
            Page2NextButtonClick();
            break;
        case Page3:
            Page3NextButtonClick();
            break;
        case Page4:
            // The first Finish runs the creation and keeps the log on screen;
            // the wizard closes at the next one.
            next = FbCreateDone && !FbDisableCreateDataBase;
            if (!FbCreateDone && !FbDisableCreateDataBase)
                Page4FinishButtonClick();
            break;
        default:
            break;
        }
    });
    return checked && next;
}

void TCreateDataBase_Frm::Page1NextButtonClick()
{
    FbIntegrated = m_ui->rbIntegrated->isChecked();
    if (!FbIntegrated && m_locationChosen && m_ui->edBasePath->text().trimmed().isEmpty())
        m_ui->edBasePath->setText(QDir::toNativeSeparators(m_admin.GetDefaultSQLFilesPath()));
}

void TCreateDataBase_Frm::Page2NextButtonClick()
{
    const QString name = m_ui->edBaseName->text().trimmed();
    if (name.isEmpty())
        throw ECreateDataBase_Frm(QStringLiteral("Le nom du dossier n'est pas renseigné"), 1);
    if (!rz::FolderName::isValid(name))
        throw invalidName();
    if (m_admin.DataBaseNameAlreadyUsed(name))
        throw ECreateDataBase_Frm(QStringLiteral("Le dossier existe déja. Veuillez choisir un autre nom"), 1);
    if (!m_locationChosen)
        return;
    const QString path = m_ui->edBasePath->text().trimmed();
    if (path.isEmpty())
        throw ECreateDataBase_Frm(QStringLiteral("L'emplacement n'est pas renseigné"), 1);
    if (!fnIsValidPath(path))
        throw ECreateDataBase_Frm(QStringLiteral("L'emplacement n'est pas un nom de répertoire valide"), 1);
}

void TCreateDataBase_Frm::Page3NextButtonClick()
{
    const QString name = m_ui->cbKVBases->currentText().trimmed();
    if (name.isEmpty())
        throw ECreateDataBase_Frm(QStringLiteral("Le nom du dossier n'est pas renseigné"), 1);
    if (!rz::FolderName::isValid(name))
        throw invalidName();
}

void TCreateDataBase_Frm::Page4FinishButtonClick()
{
    FbDisableCreateDataBase = true;
    setButtonLayout({QWizard::HelpButton, QWizard::Stretch, QWizard::FinishButton});
    setButtonText(QWizard::FinishButton, QStringLiteral("Fermer"));
    button(QWizard::FinishButton)->setEnabled(false);
    const QString name = FbIntegrated ? m_ui->cbKVBases->currentText().trimmed() : m_ui->edBaseName->text().trimmed();
    const auto finished = [this] {
        FbDisableCreateDataBase = false;
        FbCreateDone = true;
        button(QWizard::FinishButton)->setEnabled(true);
    };
    try {
        const rz::WaitCursor wait;
        FbCreateOK = FbIntegrated ? m_admin.CreateDataBase(QString(), name, true)
                                  : m_admin.CreateDataBase(m_ui->edBasePath->text().trimmed(), name, false);
    } catch (...) {
        // A missing script: the creation is undone, done and failed, and
        // its message shown.
        finished();
        throw;
    }
    finished();
    if (!FbCreateOK)
        throw ECreateDataBase_Frm(QStringLiteral("La création du dossier '%s' a échoué!"), {name}, 1);
}

void TCreateDataBase_Frm::JvWizardHelpButtonClick()
{
    rz::HelpFile::showContext(rz::helpContextOf(this));
}

void TCreateDataBase_Frm::aBrowseExecute()
{
    const QString chosen = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Sélectionner l'emplacement où le dossier sera créé"), m_ui->edBasePath->text().trimmed());
    if (!chosen.isEmpty())
        m_ui->edBasePath->setText(QDir::toNativeSeparators(chosen));
}

void TCreateDataBase_Frm::aPrintLogExecute()
{
    m_ui->edLog->printLogWithDialog(QStringLiteral("Divavuzoduduviz : Création d'un dossier"));
}

void TCreateDataBase_Frm::accept()
{
    if (FbDisableCreateDataBase)
        return;
    // The first Finish runs the creation (through the page's check) and
    // keeps the wizard open on its log.
    if (!FbCreateDone) {
        validateCurrentPage();
        return;
    }
    if (FbCreateOK)
        QWizard::accept();
    else
        QWizard::reject();
}

void TCreateDataBase_Frm::reject()
{
    // Cancel is gone once the creation started; the window's own close
    // button then acts as Finish.
    if (FbDisableCreateDataBase)
        return;
    if (FbCreateDone && FbCreateOK) {
        QWizard::accept();
        return;
    }
    QWizard::reject();
}
