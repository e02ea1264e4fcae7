#include "framework/forms/ProfileBar.h"

#include "ui_ProfileBar.h"

namespace rz {

ProfileBar::ProfileBar(QWidget *parent) : QWidget(parent), m_ui(std::make_unique<Ui::ProfileBar>())
{
    m_ui->setupUi(this);
    m_ui->edProfilCode->setCurrentIndex(-1);
    m_ui->edProfilCode->setEditText(QString());
    connect(m_ui->edProfilCode, &QComboBox::currentTextChanged, this, [this] {
        updateButtons();
        emit codeChanged(code());
    });
    connect(m_ui->bSaveProfil, &QPushButton::clicked, this, &ProfileBar::saveRequested);
    connect(m_ui->bDeleteProfil, &QPushButton::clicked, this, &ProfileBar::deleteRequested);
    updateButtons();
}

ProfileBar::~ProfileBar() = default;

QString ProfileBar::code() const
{
    return m_ui->edProfilCode->currentText().trimmed();
}

void ProfileBar::setCode(const QString &code)
{
    m_ui->edProfilCode->setEditText(code);
}

QString ProfileBar::profileName() const
{
    return m_ui->edProfilName->text();
}

void ProfileBar::setProfileName(const QString &name)
{
    m_ui->edProfilName->setText(name);
}

void ProfileBar::setCodes(const QStringList &codes)
{
    QComboBox &combo = *m_ui->edProfilCode;
    const QString text = combo.currentText();
    const QSignalBlocker blocker(combo);
    combo.clear();
    combo.addItems(codes);
    combo.setCurrentIndex(-1);
    combo.setEditText(text);
}

void ProfileBar::updateButtons()
{
    const bool coded = !code().isEmpty();
    m_ui->bSaveProfil->setEnabled(coded);
    m_ui->bDeleteProfil->setEnabled(coded);
}

} // namespace rz
