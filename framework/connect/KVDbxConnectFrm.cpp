#include "framework/connect/KVDbxConnectFrm.h"
#include "ui_KVDbxConnectFrm.h"

#include "framework/connect/KVDbxConnectExtentFrm.h"
#include "framework/connect/ZEPHDbxConnect.h"
#include "platform/core/Format.h"
#include "platform/core/MessageBox.h"
#include "platform/db/Connection.h"
#include "platform/ui/ExceptionGuard.h"

#include <QtWidgets/QStyle>

TKVDbxConnect_Frm::TKVDbxConnect_Frm(QWidget *parent)
    : TZEPHCustomizeDialog_Frm(parent), m_ui(std::make_unique<Ui::KVDbxConnect_Frm>())
{
    m_ui->setupUi(this);
    SetStandardButtons(m_ui->Buttons);
    SetHelpContext(HelpContextId);
    m_ui->btDeleteProfil->setIcon(style()->standardIcon(QStyle::SP_DialogDiscardButton));
    connect(m_ui->btAdvanced, &QToolButton::clicked, this, rz::guarded([this](bool) { btAdvancedClick(); }));
    connect(m_ui->btDeleteProfil, &QToolButton::clicked, this, rz::guarded([this](bool) { btDeleteProfilClick(); }));
}

TKVDbxConnect_Frm::~TKVDbxConnect_Frm() = default;

TZEPHCustomDbxConnect *TKVDbxConnect_Frm::ConnectOf(QObject *StdValue)
{
    auto *connect = qobject_cast<TZEPHCustomDbxConnect *>(StdValue);
    if (!connect)
        throw EZEPHCustomDbxConnect::CreateErrorProg(QStringLiteral("Le dialogue de connexion attend un composant "
                                                                    "de connexion"));
    return connect;
}

void TKVDbxConnect_Frm::SetValuesToControls(QObject *StdValue, const QVariant & /*SpecValue*/)
{
    m_connect = ConnectOf(StdValue);
    m_ui->cbDatabase->clear();
    m_ui->cbDatabase->addItems(m_connect->LastUsedBases());
    m_ui->edUserName->setText(m_connect->UserName());
    m_ui->edPassword->setText(m_connect->PassWord());
    m_ui->cbDatabase->setEditText(m_connect->DataBaseName());
    FTempServerName = m_connect->ServerName();
    m_tempEngine = m_connect->Engine();
    // The name is typed first, or the password when the name is known.
    (m_ui->edUserName->text().isEmpty() ? m_ui->edUserName : m_ui->edPassword)->setFocus();
}

void TKVDbxConnect_Frm::SetControlsToValues(QObject *StdValue, const QVariant & /*SpecValue*/)
{
    TZEPHCustomDbxConnect *connect = ConnectOf(StdValue);
    connect->SetEngine(m_tempEngine);
    connect->SetServerName(FTempServerName);
    connect->SetDataBaseName(m_ui->cbDatabase->currentText());
    connect->SetUserName(m_ui->edUserName->text());
    connect->SetPassWord(m_ui->edPassword->text());
    QStringList items;
    for (int i = 0; i < m_ui->cbDatabase->count(); ++i)
        items << m_ui->cbDatabase->itemText(i);
    connect->SetLastUsedBases(items);
}

void TKVDbxConnect_Frm::accept()
{
    if (m_ui->edPassword->text().trimmed().isEmpty()) {
        rz::showMessage(rz::MessageIcon::Error, QStringLiteral("Vous devez entrer un mot de passe!"));
        m_ui->edPassword->setFocus();
        return;
    }
    TZEPHCustomizeDialog_Frm::accept();
}

void TKVDbxConnect_Frm::btAdvancedClick()
{
    const TKVDbxConnectExtent_Frm::Profile initial{m_tempEngine, FTempServerName, m_ui->cbDatabase->currentText()};
    const std::optional<TKVDbxConnectExtent_Frm::Profile> edited = TKVDbxConnectExtent_Frm::Execute(this, initial);
    if (!edited)
        return;
    m_tempEngine = edited->engine;
    FTempServerName = edited->server;
    m_ui->cbDatabase->setEditText(edited->database);
}

void TKVDbxConnect_Frm::btDeleteProfilClick()
{
    if (!m_connect)
        return;
    const QString name = m_ui->cbDatabase->currentText();
    const QString question =
        rz::Format(QStringLiteral("Confirmez-vous la suppression du profil de connexion : %s ?"), {name});
    if (rz::showMessage(rz::MessageIcon::Question, question, rz::MessageButton::Yes | rz::MessageButton::No,
                        rz::MessageButton::No) != rz::MessageButton::Yes)
        return;
    m_connect->DeleteFromLastUsedBases(name);
    m_ui->cbDatabase->clear();
    m_ui->cbDatabase->addItems(m_connect->LastUsedBases());
    m_ui->edUserName->setText(m_connect->UserName());
    m_ui->edPassword->setText(m_connect->PassWord());
    FTempServerName = m_connect->ServerName();
    m_tempEngine = m_connect->Engine();
    m_ui->cbDatabase->setEditText(QString());
}
