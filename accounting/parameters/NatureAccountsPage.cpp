/*
 * A tab of thirteen data-bound line edits, each bound to one account column of the nature's row in
 * the dataset it is given.
 */
#include "accounting/parameters/NatureAccountsPage.h"

#include "accounting/parameters/ParamsGenEcrDM.h"
#include "ui_NatureAccountsPage.h"

namespace rz {

NatureAccountsPage::NatureAccountsPage(DataSet &accounts, QWidget *parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::NatureAccountsPage>())
{
    m_ui->setupUi(this);
    // This order must match TParamsGenEcr_DM::AccountFields, because the loop binds edit i to
    // column i, and AccountEdits gives the edits back in this order.
    m_edits = {m_ui->edTVADeductible,  m_ui->edTVACollectee,     m_ui->edAmortDerog,   m_ui->edDotDerog,
               m_ui->edReprDotDerog,   m_ui->edDotExcept,        m_ui->edRepDotExcept, m_ui->edEcartRevalorisation,
               m_ui->edDotProvision,   m_ui->edReprDotProvision, m_ui->edVCEAC,        m_ui->edProdCessElAct,
               m_ui->edEcartEclatement};
    for (int i = 0; i < m_edits.size(); ++i) {
        m_edits[i]->setDataSet(&accounts);
        m_edits[i]->setDataField(TParamsGenEcr_DM::AccountFields.at(i));
    }
}

NatureAccountsPage::~NatureAccountsPage() = default;

} // namespace rz
