/*
 * A dialog that reads a duration bound as years and months. Execute returns it in months, or false
 * when the dialog is cancelled.
 */
#include "accounting/parameters/CoeffsAddColFrm.h"

#include "ui_CoeffsAddColFrm.h"

TCoeffsAddCol_Frm::TCoeffsAddCol_Frm(QWidget *parent) : QDialog(parent), m_ui(std::make_unique<Ui::TCoeffsAddCol_Frm>())
{
    m_ui->setupUi(this);
}

TCoeffsAddCol_Frm::~TCoeffsAddCol_Frm() = default;

int TCoeffsAddCol_Frm::Months() const
{
    // For example, 2 years and 6 months give 30, and 0 and 0 give 0, which means beyond the last
    // bound.
    return m_ui->seAnnees->value() * 12 + m_ui->seMois->value();
}

bool TCoeffsAddCol_Frm::Execute(QWidget *parent, int &months)
{
    TCoeffsAddCol_Frm dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    months = dialog.Months();
    return true;
}
