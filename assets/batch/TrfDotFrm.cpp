/*
 * A two-page batch wizard for the depreciation transfer. The first page fills a combo with the
 * module's date choices, each item holding its day number. Next stays disabled while nothing is
 * chosen. On leaving the first page, the log page is titled with the chosen text. process() turns
 * the item's day number back into a date and hands it to ProcessTrf.
 */
#include "assets/batch/TrfDotFrm.h"

#include "platform/core/DateTime.h"

#include "ui_TrfDotFrm.h"

TTrfDot_Frm::TTrfDot_Frm(TGlobalDataModule &globalData, QWidget *parent)
    : rz::BatchWizard({QStringLiteral("Transfert des écritures de dotation en comptabilité"), HelpContext,
                       QStringLiteral("Divavuzoduduviz : Transfert des dotations"), QStringLiteral("TTrfDot_Frm\\"),
                       false, true},
                      parent),
      FDataModule(std::make_unique<TTrfDot_DM>(globalData)), m_ui(std::make_unique<Ui::TrfDot_Frm>())
{
    setObjectName(QStringLiteral("TrfDot_Frm"));
    m_page = new rz::WizardPage(this);
    m_ui->setupUi(m_page);
    // Next only while a date is chosen.
    m_page->setCompleteCheck([this] { return m_ui->edDateDot->currentIndex() >= 0; });
    addPage(m_page);
    addLogPage();
    // The page's complete check is re-run on each change of choice, so Next follows the combo.
    connect(m_ui->edDateDot, &QComboBox::currentIndexChanged, this, [this] { m_page->recheck(); });
    FormCreate();
}

TTrfDot_Frm::~TTrfDot_Frm() = default;

void TTrfDot_Frm::FormCreate()
{
    for (const TTrfDot_DM::DateChoice &choice : FDataModule->FillDateDot())
        m_ui->edDateDot->addItem(choice.text, choice.dayNumber);
    // With no date offered the index is -1, which keeps the first page incomplete.
    m_ui->edDateDot->setCurrentIndex(m_ui->edDateDot->count() > 0 ? 0 : -1);
}

int TTrfDot_Frm::JvWizardSelectNextPage(int from, int to)
{
    // Only the move out of the first page is checked; later moves pass through unchanged.
    if (from != startId())
        return to;
    // -1 refuses the move.
    if (m_ui->edDateDot->currentIndex() < 0)
        return -1;
    logPage().setTitleText(
        QStringLiteral("Transférer les écritures de dotation pour l'exercice %1").arg(m_ui->edDateDot->currentText()));
    return to;
}

void TTrfDot_Frm::process()
{
    // The item's data is the int day number stored by FormCreate, read as a double for fromSerial.
    FDataModule->ProcessTrf(run(), rz::DateTime::fromSerial(m_ui->edDateDot->currentData().toDouble()));
}
