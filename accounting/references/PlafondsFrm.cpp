#include "accounting/references/PlafondsFrm.h"

#include "accounting/references/PlafondsDM.h"
#include "platform/data/DataSet.h"
#include "platform/databind/DBGrid.h"
#include "platform/ui/HelpFile.h"
#include "shell/GlobalDM.h"
#include "ui_PlafondsFrm.h"

#include <QtWidgets/QHeaderView>

TPlafonds_Frm::TPlafonds_Frm(TGlobalDataModule &globals, QWidget *parent)
    : rz::RecordEditForm(new TPlafonds_DM(globals), parent), m_ui(std::make_unique<Ui::PlafondsFrm>())
{
    setWindowTitle(QStringLiteral("Plafonds"));
    setMinimumSize(640, 400);
    rz::setHelpContext(this, HelpContext);
    m_ui->setupUi(dataBox());
    grid()->setTitleButtons(true);
    // The categories' labels are long; the amount takes what is left.
    QHeaderView *header = grid()->horizontalHeader();
    header->resizeSection(
        0, header->fontMetrics().horizontalAdvance(QStringLiteral("Véhicule de tourisme faiblement émetteur")));
    header->resizeSection(1, header->fontMetrics().horizontalAdvance(QStringLiteral("Applicable à partir du")) + 24);

    rz::DataSet *ds = &Plafonds_DM().cldsMain();
    m_ui->cbCategorie->setLookup(&Plafonds_DM().cldsCategories(), QStringLiteral("Id_Enum"), QStringLiteral("Libellé"));
    m_ui->cbCategorie->setEmptyItemShown(false);
    m_ui->cbCategorie->setDataSet(ds);
    m_ui->cbCategorie->setDataField(QStringLiteral("Id_Catégorie"));
    m_ui->edDateDebut->setDataSet(ds);
    m_ui->edDateDebut->setDataField(QStringLiteral("DateDébut"));
    m_ui->edPlafond->setDecimals(globals.nbDecDossier());
    m_ui->edPlafond->setDataSet(ds);
    m_ui->edPlafond->setDataField(QStringLiteral("Plafond"));
    setFirstEdit(m_ui->cbCategorie);
}

TPlafonds_Frm::~TPlafonds_Frm() = default;

TPlafonds_DM &TPlafonds_Frm::Plafonds_DM() const
{
    return static_cast<TPlafonds_DM &>(module());
}
