#include "framework/connect/KVDbxConnectExtentFrm.h"
#include "ui_KVDbxConnectExtentFrm.h"

#include "platform/db/Connection.h"
#include "platform/ui/DialogButtons.h"

#include <QtWidgets/QFileDialog>

TKVDbxConnectExtent_Frm::TKVDbxConnectExtent_Frm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_ui(std::make_unique<Ui::KVDbxConnectExtent_Frm>())
{
    m_ui->setupUi(this);
    m_ui->cbEngine->addItem(QStringLiteral("Intégré (SQLite)"), int(rz::Engine::SQLite));
    m_ui->cbEngine->addItem(QStringLiteral("PostgreSQL"), int(rz::Engine::PostgreSQL));
    rz::addOkCancelButtons(m_ui->Buttons, this);
    connect(m_ui->cbEngine, &QComboBox::currentIndexChanged, this, [this] { cbEngineChange(); });
    connect(m_ui->btBrowse, &QToolButton::clicked, this, [this] { btBrowseClick(); });
    cbEngineChange();
}

TKVDbxConnectExtent_Frm::~TKVDbxConnectExtent_Frm() = default;

QString TKVDbxConnectExtent_Frm::ServerHint(rz::Engine engine)
{
    if (engine == rz::Engine::PostgreSQL)
        return QStringLiteral("Pour le serveur indiquez le nom de la machine serveur, suivi au besoin de son port, "
                              "ex: nomserveur:5432");
    return QStringLiteral("Pour le serveur indiquez le répertoire des données; vide, c'est le répertoire des données "
                          "de l'utilisateur.");
}

rz::Engine TKVDbxConnectExtent_Frm::shownEngine() const
{
    return rz::Engine(m_ui->cbEngine->currentData().toInt());
}

void TKVDbxConnectExtent_Frm::cbEngineChange()
{
    const rz::Engine engine = shownEngine();
    m_ui->lbHint->setText(ServerHint(engine));
    m_ui->edServer->setToolTip(ServerHint(engine));
    m_ui->btBrowse->setEnabled(engine == rz::Engine::SQLite);
}

void TKVDbxConnectExtent_Frm::btBrowseClick()
{
    const QString directory = QFileDialog::getExistingDirectory(this, QStringLiteral("Répertoire des données"),
                                                                m_ui->edServer->text().trimmed());
    if (!directory.isEmpty())
        m_ui->edServer->setText(directory);
}

void TKVDbxConnectExtent_Frm::SetProfile(const Profile &profile)
{
    const rz::Engine engine = profile.engine ? *profile.engine : rz::engineForHostName(profile.server);
    m_ui->cbEngine->setCurrentIndex(m_ui->cbEngine->findData(int(engine)));
    m_ui->edServer->setText(profile.server);
    m_ui->edDatabase->setText(profile.database);
    cbEngineChange();
}

TKVDbxConnectExtent_Frm::Profile TKVDbxConnectExtent_Frm::GetProfile() const
{
    return Profile{shownEngine(), m_ui->edServer->text().trimmed(), m_ui->edDatabase->text().trimmed()};
}

std::optional<TKVDbxConnectExtent_Frm::Profile> TKVDbxConnectExtent_Frm::Execute(QWidget *parent,
                                                                                 const Profile &initial)
{
    TKVDbxConnectExtent_Frm dialog(parent);
    dialog.SetProfile(initial);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.GetProfile();
}
