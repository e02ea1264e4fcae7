#include "accounting/references/JournauxFrm.h"

#include "accounting/references/JournauxDM.h"
#include "platform/data/DataSet.h"
#include "platform/databind/DBGrid.h"
#include "platform/ui/HelpFile.h"
#include "ui_JournauxFrm.h"

TJournaux_Frm::TJournaux_Frm(TGlobalDataModule &globals, QWidget *parent)
    : rz::RecordEditForm(new TJournaux_DM(globals), parent), m_ui(std::make_unique<Ui::JournauxFrm>())
{
    setWindowTitle(QStringLiteral("Journaux"));
    setMinimumSize(520, 400);
    rz::setHelpContext(this, HelpContext);
    m_ui->setupUi(dataBox());
    grid()->setTitleButtons(true);

    rz::DataSet *ds = &Journaux_DM().cldsMain();
    m_ui->edCode->setDataSet(ds);
    m_ui->edCode->setDataField(QStringLiteral("Code"));
    m_ui->edIntitule->setDataSet(ds);
    m_ui->edIntitule->setDataField(QStringLiteral("Intitulé"));
    m_ui->lbIntegre->setVisible(Journaux_DM().Integrated());
    setFirstEdit(m_ui->edCode);
}

TJournaux_Frm::~TJournaux_Frm() = default;

TJournaux_DM &TJournaux_Frm::Journaux_DM() const
{
    return static_cast<TJournaux_DM &>(module());
}
