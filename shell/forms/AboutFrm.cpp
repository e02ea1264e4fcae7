#include "shell/forms/AboutFrm.h"
#include "ui_AboutFrm.h"

#include "platform/core/Format.h"

#include <QtGui/QFontDatabase>
#include <QtGui/QShowEvent>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QPushButton>

TAbout_Frm::TAbout_Frm(const rz::AboutFacts &facts, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_ui(std::make_unique<Ui::About_Frm>())
{
    m_ui->setupUi(this);
    QFont big = m_ui->lbTitle->font();
    big.setPointSizeF(big.pointSizeF() * 2);
    big.setBold(true);
    m_ui->lbTitle->setFont(big);
    m_ui->lbVersion->setText(VersionLine(facts));
    m_ui->lbConnection->setText(ConnectionLines(facts).join(u'\n'));
    // The labels are padded to line up their colons.
    m_ui->lbConnection->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QPushButton *ok = m_ui->Buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    connect(m_ui->Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
}

TAbout_Frm::~TAbout_Frm() = default;

QString TAbout_Frm::VersionLine(const rz::AboutFacts &facts)
{
    QString line = QStringLiteral("Version ") + facts.appVersion;
    if (!facts.appDescription.isEmpty())
        line += QStringLiteral(" - ") + facts.appDescription;
    return line;
}

QStringList TAbout_Frm::ConnectionLines(const rz::AboutFacts &facts)
{
    if (!facts.connected)
        return {QString(), QString(), QString(), QString(), QString(), QString()};
    auto count = [](const std::optional<int> &n) { return n ? *n : 0; };
    QString sessions;
    if (facts.connectToBaseCount || facts.connectToRizaCount)
        sessions = rz::Format(QStringLiteral("%d utilisateur(s) connecté(s) au dossier, %d utilisateur(s) connecté(s) "
                                             "à l'application."),
                              {count(facts.connectToBaseCount), count(facts.connectToRizaCount)});
    return {
        QStringLiteral("Nom du serveur SQL: ") + facts.serverName,
        QString(),
        QStringLiteral("Dossier    : ") + facts.baseName,
        QStringLiteral("Devise     : ") + facts.deviseCode +
            rz::Format(QStringLiteral(" - (%d décimale(s))"), {facts.nbDecDossier}),
        QStringLiteral("Utilisateur: ") + facts.userName,
        sessions,
    };
}

void TAbout_Frm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (QWidget *owner = parentWidget()) {
        const QPoint centre = owner->window()->frameGeometry().center();
        move(centre - rect().center());
    }
}

void TAbout_Frm::Execute(const rz::AboutFacts &facts, QWidget *parent)
{
    TAbout_Frm box(facts, parent);
    box.exec();
}
