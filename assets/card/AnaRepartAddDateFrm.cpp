/*
 * A date dialog whose OK is enabled only for a date strictly before the given maximum. The maximum
 * is the editor's upper limit. The default is the day before it, so OK starts enabled. For
 * example, with a maximum of 15/03/2024, the default is 14/03/2024, and choosing 15/03/2024
 * disables OK.
 */
#include "assets/card/AnaRepartAddDateFrm.h"

#include "ui_AnaRepartAddDateFrm.h"

TAnaRepartAddDate_Frm::TAnaRepartAddDate_Frm(rz::DateTime maxDate, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::AnaRepartAddDateFrm>()), m_maxDate(maxDate)
{
    m_ui->setupUi(this);
    const QDate last = maxDate.toDate();
    m_ui->deDate->setMaximumDate(last);
    m_ui->deDate->setDate(last.addDays(-1));
    m_ui->lbWarning->setText(QStringLiteral("Il n'est pas possible de créer une répartition applicable au dela du ") +
                             last.toString(QStringLiteral("dd/MM/yyyy")));
    // Each change of date, including one from SetDate, re-checks OK.
    connect(m_ui->deDate, &QDateEdit::dateChanged, this, &TAnaRepartAddDate_Frm::UpdateOK);
    connect(m_ui->bbOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->bbAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    // The first check is needed, since setting the default date happened before the connection.
    UpdateOK();
}

TAnaRepartAddDate_Frm::~TAnaRepartAddDate_Frm() = default;

rz::DateTime TAnaRepartAddDate_Frm::Date() const
{
    return rz::DateTime::fromDate(m_ui->deDate->date());
}

void TAnaRepartAddDate_Frm::SetDate(rz::DateTime date)
{
    m_ui->deDate->setDate(date.toDate());
}

void TAnaRepartAddDate_Frm::UpdateOK()
{
    // Only a date before the current distribution's.
    m_ui->bbOK->setEnabled(Date() < m_maxDate);
}
