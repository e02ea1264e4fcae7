/*
 * A dialog that asks for an application date. The date edit is bound to a one-row in-memory
 * dataset so the edit can check what is typed. OK posts that row before accepting, and Execute
 * reads the date back from the row.
 */
#include "accounting/parameters/CoeffsAddRowFrm.h"

#include "platform/data/DataSet.h"
#include "platform/ui/ExceptionGuard.h"
#include "ui_CoeffsAddRowFrm.h"

namespace {
const QString DateField = QStringLiteral("DateDébut");
}

TCoeffsAddRow_Frm::TCoeffsAddRow_Frm(QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TCoeffsAddRow_Frm>()), m_values(std::make_unique<rz::DataSet>())
{
    m_ui->setupUi(this);
    m_values->addField(DateField, rz::FieldType::Date);
    m_values->open();
    // The only row starts as NULL, so an edit left empty gives the null date, meaning since the
    // origin.
    m_values->appendLoadedRow({QVariant()});
    m_ui->edDate->setDataSet(m_values.get());
    m_ui->edDate->setDataField(DateField);
    // If checkBrowseMode throws, accept is never reached and the dialog stays open.
    connect(m_ui->bbOK, &QPushButton::clicked, this, [this] { rz::runGuarded([this] { bbOKClick(); }); });
}

TCoeffsAddRow_Frm::~TCoeffsAddRow_Frm() = default;

void TCoeffsAddRow_Frm::bbOKClick()
{
    m_values->checkBrowseMode(); // a date the edit holds but cannot give refuses here
    accept();
}

rz::DateTime TCoeffsAddRow_Frm::Date() const
{
    return m_values->fieldByName(DateField).asDateTime();
}

bool TCoeffsAddRow_Frm::Execute(QWidget *parent, rz::DateTime &date)
{
    TCoeffsAddRow_Frm dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    date = dialog.Date();
    return true;
}
