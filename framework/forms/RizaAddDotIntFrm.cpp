/*
 * Keeps the dialog's date in a one-field, one-row in-memory dataset so that the data-aware date
 * edit can bind to it. Every field change re-runs UpdateOK, which enables "OK" only while Date()
 * is not before FMinDate. Clicking "OK" posts the edit's pending text, then checks the date again
 * before accepting.
 */
#include "framework/forms/RizaAddDotIntFrm.h"

#include "platform/data/DataSet.h"
#include "platform/ui/ExceptionGuard.h"
#include "ui_RizaAddDotIntFrm.h"

namespace {
const QString DateField = QStringLiteral("DateEffet");
}

TRizaAddDotInt_Frm::TRizaAddDotInt_Frm(QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TRizaAddDotInt_Frm>()), m_values(std::make_unique<rz::DataSet>())
{
    m_ui->setupUi(this);
    m_values->addField(DateField, rz::FieldType::Date);
    m_values->open();
    // The single row starts at today's date; Date and SetDate always work on this row.
    m_values->appendLoadedRow({QVariant::fromValue(rz::DateTime::today())});
    m_ui->edDate->setDataSet(m_values.get());
    m_ui->edDate->setDataField(DateField);
    connect(m_values.get(), &rz::DataSet::fieldChanged, this, [this] { UpdateOK(); });
    connect(m_ui->bbOK, &QPushButton::clicked, this, [this] { rz::runGuarded([this] { bbOKClick(); }); });
    UpdateOK();
}

TRizaAddDotInt_Frm::~TRizaAddDotInt_Frm() = default;

rz::DateTime TRizaAddDotInt_Frm::Date() const
{
    const rz::Field &date = m_values->fieldByName(DateField);
    return date.isNull() ? rz::DateTime() : date.asDateTime();
}

void TRizaAddDotInt_Frm::SetDate(rz::DateTime date)
{
    m_values->edit();
    // A null date is stored as a null value, which Date reads back as a default DateTime.
    m_values->fieldByName(DateField).setValue(date.isNull() ? QVariant() : QVariant::fromValue(date));
    m_values->post();
}

void TRizaAddDotInt_Frm::SetMinDate(rz::DateTime date)
{
    FMinDate = date;
    UpdateOK();
}

void TRizaAddDotInt_Frm::UpdateOK()
{
    m_ui->bbOK->setEnabled(Date() >= FMinDate);
}

void TRizaAddDotInt_Frm::bbOKClick()
{
    // A date the edit holds but cannot give refuses the post, with its message.
    if (m_values->state() == rz::DataSetState::Browse)
        m_values->edit();
    m_values->post();
    // Checked again after the post, because the posted value decides, not the state UpdateOK last
    // saw.
    if (Date() >= FMinDate)
        accept();
}
