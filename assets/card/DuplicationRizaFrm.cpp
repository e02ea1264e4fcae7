/*
 * Runs the duplication dialog over the module's JvMdDupHeader and JvMdDupDetail tables.
 * InitCloneFrm fills them before any control is bound. Header values are edited in spin boxes and
 * check boxes. Detail rows show read-only in a grid, and the current row is edited in line edits
 * through the Modifier, Valider and Annuler actions, whose buttons UpdateButtons swaps as the
 * detail's state changes. Dupliquer posts pending edits, lets the module confirm, clones, and
 * keeps the created identifiers before closing.
 */
#include "assets/card/DuplicationRizaFrm.h"

#include "assets/card/CardGridModel.h"
#include "assets/module/VazorDM.h"
#include "framework/forms/KVAppOptions.h"
#include "framework/forms/WindowCommands.h"
#include "framework/forms/ZEPHDBActions.h"
#include "platform/data/DataSet.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/HelpFile.h"
#include "platform/ui/WaitCursor.h"
#include "ui_DuplicationRizaFrm.h"

#include <QtWidgets/QHeaderView>

namespace {

// A field and title pair for CardGridModel, read as UTF-8 because the titles carry accented
// letters.
QPair<QString, QString> column(const char *field, const char *title)
{
    return {QString::fromUtf8(field), QString::fromUtf8(title)};
}

// Gives a data-aware control its dataset, then the field it shows.
template <typename Control> void bind(Control *control, rz::DataSet &dataSet, const char *field)
{
    control->setDataSet(&dataSet);
    control->setDataField(QString::fromUtf8(field));
}

} // namespace

TDuplicationRiza_Frm::TDuplicationRiza_Frm(TVazor_DM &module, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TDuplicationRiza_Frm>()), m_module(module)
{
    m_ui->setupUi(this);
    // Runs before any binding, so the controls attach to the rows it has prepared.
    m_module.InitCloneFrm();
    rz::DataSet &header = m_module.JvMdDupHeader;
    rz::DataSet &detail = m_module.JvMdDupDetail;

    // The ranges go before the binding: a value a range clamps is written.
    m_ui->edCount->setRange(1, 100);
    m_ui->edFirstNum->setRange(0, 99);
    m_ui->edLgCompletion->setRange(0, 6);
    bind(m_ui->edCount, header, "Count");
    bind(m_ui->edFirstNum, header, "FirstNum");
    bind(m_ui->edLgCompletion, header, "LgCompletion");
    bind(m_ui->cbIncludeSrc, header, "IncludeSrc");
    bind(m_ui->cbCodeCompletion, header, "CodeCompletion");
    bind(m_ui->cbLibCompletion, header, "LibCompletion");

    // The grid is the model's parent and deletes it with itself. The empty Facts leaves the cells
    // unstyled.
    auto *model = new rz::CardGridModel(&detail,
                                        {column("LibTypeRiza", "Type"), column("SrcCode", "Code source"),
                                         column("SrcIntitule", "Intitulé source"), column("TargetCode", "Code cible"),
                                         column("TargetIntitule", "Intitulé cible")},
                                        {}, m_ui->grdDetail);
    m_ui->grdDetail->setDataSetModel(model);
    // Rows change only through the edits bound below and the three actions, never in the grid
    // itself.
    m_ui->grdDetail->setReadOnly(true);
    m_ui->grdDetail->horizontalHeader()->setStretchLastSection(true);

    bind(m_ui->edSrcCode, detail, "SrcCode");
    bind(m_ui->edSrcIntitule, detail, "SrcIntitule");
    bind(m_ui->edTargetCode, detail, "TargetCode");
    bind(m_ui->edTargetIntitule, detail, "TargetIntitule");

    aModifier = new TZEPHDataSetEdit(this);
    aModifier->setObjectName(QStringLiteral("aModifier"));
    rz::setUpWindowCommand(aModifier, this, QStringLiteral("Modifier"), QStringLiteral("Modifier le composant courant"),
                           QKeySequence(Qt::CTRL | Qt::Key_M));
    aModifier->SetFocusToControl(m_ui->edTargetCode);
    aValider = new TZEPHDataSetPost(this);
    aValider->setObjectName(QStringLiteral("aValider"));
    rz::setUpWindowCommand(aValider, this, QStringLiteral("Valider"), QString(), QKeySequence(Qt::CTRL | Qt::Key_E));
    aAnnulerDet = new TZEPHDataSetCancel(this);
    aAnnulerDet->setObjectName(QStringLiteral("aAnnulerDet"));
    rz::setUpWindowCommand(aAnnulerDet, this, QStringLiteral("Annuler"), QString(), QKeySequence());
    // All three actions work on the detail table. The header is edited directly through its bound
    // controls.
    for (rz::DataSetAction *action : std::initializer_list<rz::DataSetAction *>{aModifier, aValider, aAnnulerDet})
        action->setDataSet(&detail);
    rz::bindButtonToAction(m_ui->btModifier, aModifier);
    rz::bindButtonToAction(m_ui->btValider, aValider);
    rz::bindButtonToAction(m_ui->btAnnulerDet, aAnnulerDet);
    // Every change of the detail's state swaps the buttons again, so posting or cancelling brings
    // back Modifier.
    connect(&detail, &rz::DataSet::stateChanged, this, [this] { UpdateButtons(); });
    // Sets the buttons for the state the detail already has when the dialog opens.
    UpdateButtons();

    auto *aAide = new QAction(this);
    aAide->setObjectName(QStringLiteral("aAide"));
    aAide->setShortcut(QKeySequence(Qt::Key_F1));
    aAide->setVisible(false);
    addAction(aAide);
    connect(aAide, &QAction::triggered, this, [] { rz::HelpFile::showContext(HelpContext); });

    // runGuarded catches what posting, confirming or cloning throws, so accept() is not reached
    // and the dialog stays open.
    connect(m_ui->bbDupliquer, &QPushButton::clicked, this, [this] { rz::runGuarded([this] { bbDupliquerClick(); }); });
    if (TKVApplicationOptions *options = GetKVApplicationOptions())
        options->ApplyOptionsTo(this, true);
}

TDuplicationRiza_Frm::~TDuplicationRiza_Frm() = default;

void TDuplicationRiza_Frm::UpdateButtons()
{
    // Edit and Insert both count as editing; any other state shows only Modifier.
    const rz::DataSetState state = m_module.JvMdDupDetail.state();
    const bool editing = state == rz::DataSetState::Edit || state == rz::DataSetState::Insert;
    m_ui->btModifier->setVisible(!editing);
    m_ui->btValider->setVisible(editing);
    m_ui->btAnnulerDet->setVisible(editing);
}

void TDuplicationRiza_Frm::bbDupliquerClick()
{
    // Rows being edited are posted first: a target code without its number
    // stops here, with its message.
    for (rz::DataSet *table : {&m_module.JvMdDupHeader, &m_module.JvMdDupDetail}) {
        if (table->state() == rz::DataSetState::Edit || table->state() == rz::DataSetState::Insert)
            table->post();
    }
    // Runs after both posts, so it sees the values just written. If it throws, Clone and accept()
    // are skipped.
    m_module.CheckCloningConfirm();
    // Lives to the end of the method, covering Clone and accept().
    const rz::WaitCursor wait;
    // Replaces the identifiers of any earlier duplication with the ones this Clone returns.
    m_created = m_module.Clone();
    accept();
}
