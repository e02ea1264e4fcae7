/*
 * Runs the asset card. It builds the pages over the module's datasets, turns each VazorCommand
 * into a QAction, and keeps those actions in step by reading the card and module into a
 * VazorCardState that rz::vazorCommandStates judges. The constructor creates the module before
 * anything binds to it, sets up actions, editors, grids and help lists, and only then opens the
 * datasets. Commands are refreshed when the event loop is about to wait, on focus changes, on
 * component and entry row changes, and after each command. m_created keeps the handlers quiet
 * while the card is built or torn down.
 */
#include "assets/card/VazorFrm.h"

#include "assets/card/CardGridModel.h"
#include "assets/card/DuplicationRizaFrm.h"
#include "assets/card/EclatementFrm.h"
#include "assets/module/ModuleFields.h"
#include "assets/module/VazorDM.h"
#include "framework/ZEPHUtils.h"
#include "framework/forms/KVAppOptions.h"
#include "framework/forms/RizaAddDotIntFrm.h"
#include "framework/forms/ValidationToolWindow.h"
#include "framework/forms/WindowCommands.h"
#include "framework/forms/ZEPHFormsUtils.h"
#include "framework/lists/AccountHelpList.h"
#include "framework/lists/CardHelpLists.h"
#include "framework/lists/ZEPHList.h"
#include "platform/core/Format.h"
#include "platform/data/DataSet.h"
#include "platform/databind/DBControls.h"
#include "platform/databind/DBGrid.h"
#include "platform/databind/DBLineEdits.h"
#include "platform/databind/DBLookupComboBox.h"
#include "platform/databind/DBRichEdit.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/DataAwareControl.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/HelpFile.h"
#include "platform/ui/SystemColors.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WindowMessage.h"
#include "shell/GlobalDM.h"
#include "shell/HelpListSql.h"
#include "ui_VazorAnalytiquePage.h"
#include "ui_VazorCessionPage.h"
#include "ui_VazorComposantsPage.h"
#include "ui_VazorComptaPage.h"
#include "ui_VazorDescriptionPage.h"
#include "ui_VazorDetailPage.h"
#include "ui_VazorFrm.h"
#include "ui_VazorPlansPage.h"

#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QScopeGuard>
#include <QtCore/QScopedValueRollback>
#include <QtGui/QAction>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCompleter>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>

using rz::DataSet;
using rz::VazorCommand;
using rz::VazorPage;
using namespace rz::fields;

namespace {

// Passed to ShowRecordCaption at each UMRecordChanged, to title the window for the asset shown.
const QString CaptionFormat = QStringLiteral("Fiche immobilisation: %s - %s");
// Formatted with the folder's default VAT rate in ApplyAmountsLayout; it replaces the plain
// caption that the Commands table gives AppliquerTVA.
const QString VatCaptionFormat = QStringLiteral("Appliquer la TVA à %2.2f");
// Value name, under the placement path, that keeps whether the cancelled entries are filtered out.
const QString EcrFilteredValue = QStringLiteral("cldsEcrFiltered");

/// What the card says of each command: its name, caption, hint and key.
struct CommandInfo
{
    // The slot of m_actions that the action fills; CreateActions indexes by this, not by the row's
    // position in the table.
    VazorCommand command;
    const char *name;
    const char *caption;
    const char *hint;
    // A default QKeyCombination holds Qt::Key_unknown, and CreateActions gives such a row no
    // shortcut.
    QKeyCombination key;
};

// One row per command, read once by CreateActions. The AppliquerTVA caption here only shows until
// ApplyAmountsLayout puts the rate into it.
const CommandInfo Commands[] = {
    {VazorCommand::Modifier, "aModifier", "Modifier l'immobilisation", "Modifier l'immobilisation courante",
     Qt::CTRL | Qt::Key_M},
    {VazorCommand::Supprimer, "aSupprimer", "Supprimer l'immobilisation", "Supprimer l'immobilisation courante",
     Qt::CTRL | Qt::Key_S},
    {VazorCommand::OK, "aOK", "OK", "Valider la saisie", QKeyCombination(Qt::Key_F8)},
    {VazorCommand::Annuler, "aAnnuler", "Annuler", "Annuler les modifications en cours", QKeyCombination()},
    {VazorCommand::Rafraichir, "aRafraichir", "Rafraichir les données", "", QKeyCombination(Qt::Key_F5)},
    {VazorCommand::Precedent, "aPrecedent", "Immobilisation précédente", "", QKeyCombination()},
    {VazorCommand::Suivant, "aSuivant", "Immobilisation suivante", "", QKeyCombination()},
    {VazorCommand::Ajouter, "aAjouter", "Ajouter une nouvelle immobilisation", "", Qt::CTRL | Qt::Key_A},
    {VazorCommand::ListeAide, "aListeAide", "Liste d'aide à la saisie", "", QKeyCombination()},
    {VazorCommand::AppliquerModele, "aAppliquerModele", "Appliquer un modèle...", "", QKeyCombination()},
    {VazorCommand::AppliquerTVA, "aAppliquerTVA", "Appliquer la TVA", "", Qt::CTRL | Qt::Key_T},
    {VazorCommand::AjouterReval, "aAjouterReval", "Ajouter une nouvelle réévaluation", "", QKeyCombination()},
    {VazorCommand::SupprimerReval, "aSupprimerReval", "Supprimer la réévaluation", "", QKeyCombination()},
    {VazorCommand::ValiderReval, "aValiderReval", "Valider la réévaluation", "", QKeyCombination()},
    {VazorCommand::AnnulerReval, "aAnnulerReval", "Annuler la réévaluation", "", QKeyCombination()},
    {VazorCommand::AjouterProv, "aAjouterProv", "Ajouter une nouvelle provision", "", QKeyCombination()},
    {VazorCommand::SupprimerProv, "aSupprimerProv", "Supprimer la provision", "", QKeyCombination()},
    {VazorCommand::ValiderProv, "aValiderProv", "Valider la provision", "", QKeyCombination()},
    {VazorCommand::AnnulerProv, "aAnnulerProv", "Annuler la provision", "", QKeyCombination()},
    {VazorCommand::ReinitPlans, "aReinitPlans", "Réinitialiser les plans", "", QKeyCombination()},
    {VazorCommand::ReinitPlanCpt, "aReinitPlanCpt", "Réinitialiser le plan comptable", "", QKeyCombination()},
    {VazorCommand::ReinitPlanFisc, "aReinitPlanFisc", "Réinitialiser le plan fiscal", "", QKeyCombination()},
    {VazorCommand::ReinitPlanCptFisc, "aReinitPlanCptFisc", "Réinitialiser le plan comptable et le plan fiscal", "",
     QKeyCombination()},
    {VazorCommand::VoirEcrAnnulees, "aVoirEcrAnnulees", "Voir les écritures annulées", "", QKeyCombination()},
    {VazorCommand::VerifEcr, "aVerifEcr", "Vérifier les écritures", "", QKeyCombination()},
    {VazorCommand::GenDotInt, "aGenDotInt", "Génére dotation intermédiaire...", "", QKeyCombination()},
    {VazorCommand::SupDotInt, "aSupDotInt", "Supprime la dotation intermédiaire", "", QKeyCombination()},
    {VazorCommand::Eclatement, "aEclatement", "Eclatement...", "", QKeyCombination()},
    {VazorCommand::SupprimerEclatement, "aSupprimerEclatement", "Supprimer l'éclatement", "", QKeyCombination()},
    {VazorCommand::Recoder, "aRecoder", "Recoder l'immobilisation...", "", QKeyCombination()},
    {VazorCommand::Dupliquer, "aDupliquer", "Dupliquer l'immobilisation...", "", QKeyCombination()},
    {VazorCommand::Aide, "aAide", "Aide", "", QKeyCombination()},
    {VazorCommand::AttacherComposant, "aAttacherComposant", "Attacher un composant...", "", QKeyCombination()},
    {VazorCommand::DetacherComposant, "aDetacherComposant", "Détacher le composant", "", QKeyCombination()},
    {VazorCommand::VoirComposant, "aVoirComposant", "Voir le composant", "", QKeyCombination()},
    {VazorCommand::VoirCompose, "aVoirCompose", "Voir le composé", "", QKeyCombination()},
    {VazorCommand::ComposantSuivant, "aComposantSuivant", "Voir le composant suivant", "", QKeyCombination()},
    {VazorCommand::ComposantPrecedent, "aComposantPrecedent", "Voir le composant précédent", "", QKeyCombination()},
    {VazorCommand::AjouterSection, "aAjouterSection", "Ajouter une nouvelle section", "", QKeyCombination()},
    {VazorCommand::SupprimerSection, "aSupprimerSection", "Supprimer la section", "", QKeyCombination()},
    {VazorCommand::ValiderSection, "aValiderSection", "Valider la section", "", QKeyCombination()},
    {VazorCommand::AnnulerSection, "aAnnulerSection", "Annuler la section", "", QKeyCombination()},
    {VazorCommand::HistoriqueAna, "aHistoriqueAna", "Historique des répartitions analytiques...", "",
     QKeyCombination()},
};

// The pages in the order of rz::VazorPage, with their help contexts.
struct PageInfo
{
    // Object name of the page widget, looked up under the content in the constructor to attach the
    // help context.
    const char *name;
    int helpContext;
    // Standard icon that ApplyTabImages puts on the page's tab while tab images are on.
    QStyle::StandardPixmap image;
};
// Indexed by tab position: ApplyTabImages reads Pages[i] for tab i, and CurrentPage casts the tab
// index to VazorPage, so the tabs of pcMain must keep this order. Composants and Analytique are
// appended last in the constructor, matching the last two rows.
const PageInfo Pages[] = {
    {"tsDescription", 2211000, QStyle::SP_FileDialogDetailedView},
    {"tsCompta", 2212000, QStyle::SP_FileDialogContentsView},
    {"tsPlans", 2213000, QStyle::SP_FileDialogListView},
    {"tsCession", 2214000, QStyle::SP_DialogDiscardButton},
    {"tsEcritures", 2215000, QStyle::SP_FileDialogInfoView},
    {"tsReval", 2216000, QStyle::SP_ArrowUp},
    {"tsProvis", 2217000, QStyle::SP_ArrowDown},
    {"tsNote", 2218000, QStyle::SP_FileIcon},
    {"tsComposants", 2219000, QStyle::SP_DirIcon},
    {"tsAnalytique", 2220000, QStyle::SP_FileDialogListView},
};

using Columns = QList<QPair<QString, QString>>;

// Pairs a dataset field with its grid title. Both are read as UTF-8 because field names carry
// accents, as in DébutEx.
QPair<QString, QString> column(const char *field, const char *title)
{
    return {QString::fromUtf8(field), QString::fromUtf8(title)};
}

/// The fields and editors of the asset that the pages bind.
template <typename Editor> void bind(Editor *editor, DataSet &dataSet, const QString &field)
{
    // The editor is pointed at the dataset before it is told which of its fields to show.
    editor->setDataSet(&dataSet);
    editor->setDataField(field);
}

void bindLookup(rz::DBLookupComboBox *combo, DataSet &dataSet, const QString &field, DataSet &list, const QString &key,
                const QString &shown)
{
    // The combo gets its list, key column and shown column before it is bound to the asset's
    // field.
    combo->setLookup(&list, key, shown);
    bind(combo, dataSet, field);
}

bool flagAt(const DataSet &dataSet, int row, const char *field)
{
    // A missing field, an invalid or null value and zero all read as false. Any other integer
    // reads as true, so AnClos = 1 marks a closed year.
    const rz::Field *f = dataSet.findField(QString::fromUtf8(field));
    if (!f)
        return false;
    const QVariant v = dataSet.valueAt(row, f->index());
    return v.isValid() && !v.isNull() && v.toLongLong() != 0;
}

rz::DataSetFacts factsOf(const DataSet &dataSet)
{
    rz::DataSetFacts facts;
    facts.active = dataSet.isActive();
    // Modifiable needs the dataset to be open as well as not read-only, so a closed dataset is
    // never modifiable.
    facts.modifiable = facts.active && !dataSet.isReadOnly();
    // Editing an existing row and inserting a new one both count as editing for the post and
    // cancel commands.
    facts.editing = dataSet.state() == rz::DataSetState::Edit || dataSet.state() == rz::DataSetState::Insert;
    facts.bof = dataSet.bof();
    facts.eof = dataSet.eof();
    return facts;
}

} // namespace

// ---------------------------------------------------------------- creation

TVazor_Frm::TVazor_Frm(TGlobalDataModule &globals, QWidget *parent)
    : rz::RecordCard(parent), m_globals(globals), m_ui(std::make_unique<Ui::TVazor_Frm>()),
      m_description(std::make_unique<Ui::VazorDescriptionPage>()), m_compta(std::make_unique<Ui::VazorComptaPage>()),
      m_plans(std::make_unique<Ui::VazorPlansPage>()), m_cession(std::make_unique<Ui::VazorCessionPage>()),
      m_reval(std::make_unique<Ui::VazorDetailPage>()), m_prov(std::make_unique<Ui::VazorDetailPage>()),
      m_composants(std::make_unique<Ui::VazorComposantsPage>()),
      m_analytique(std::make_unique<Ui::VazorAnalytiquePage>())
{
    setObjectName(QStringLiteral("Vazor_Frm"));
    // The module comes first: every editor binds to one of its datasets.
    FDataModule = std::make_unique<TVazor_DM>(globals, this);

    // m_content holds every page and editor. It is handed to the card by SetCardContent and
    // deleted by hand before the module, so the editors never outlive their datasets.
    m_content = new QWidget;
    m_ui->setupUi(m_content);
    // Each page's form is built into the tab that ui_VazorFrm already provides. The revaluation
    // and provision pages share one form, VazorDetailPage.
    m_description->setupUi(m_ui->tsDescription);
    m_compta->setupUi(m_ui->tsCompta);
    m_plans->setupUi(m_ui->tsPlans);
    m_cession->setupUi(m_ui->tsCession);
    m_reval->setupUi(m_ui->tsReval);
    m_prov->setupUi(m_ui->tsProvis);
    // "Composants" shows for a composite only.
    m_tsComposants = new QWidget;
    // Named so that the help-context loop and focusControl can find it by object name.
    m_tsComposants->setObjectName(QStringLiteral("tsComposants"));
    m_composants->setupUi(m_tsComposants);
    m_ui->pcMain->addTab(m_tsComposants, QStringLiteral("Composants"));
    // Hidden until UMRecordChanged finds a composite asset.
    m_ui->pcMain->setTabVisible(m_ui->pcMain->indexOf(m_tsComposants), false);
    // "Analytique" shows in an integrated folder only.
    m_tsAnalytique = new QWidget;
    m_tsAnalytique->setObjectName(QStringLiteral("tsAnalytique"));
    m_analytique->setupUi(m_tsAnalytique);
    m_ui->pcMain->addTab(m_tsAnalytique, QStringLiteral("Analytique"));
    // The tab shows exactly when the module has an analytic module.
    m_ui->pcMain->setTabVisible(m_ui->pcMain->indexOf(m_tsAnalytique), FDataModule->AnaModule() != nullptr);
    ScrollTabPages(m_ui->pcMain);
    SetCardContent(m_content);
    rz::setHelpContext(this, HelpContext);
    // Each page gets its own help context, found through the object names in Pages.
    for (const PageInfo &page : Pages)
        rz::setHelpContext(m_content->findChild<QWidget *>(QString::fromUtf8(page.name)), page.helpContext);

    // Actions come before the bindings because BindControls and SetUpDetailPage build buttons from
    // Action(...). SetUpGrids fills m_gridModels, which UMOptionsChanged colours later.
    CreateActions();
    BindControls();
    SetUpGrids();
    SetUpAnalyticPage();
    CreateHelpLists();

    // The record, the code box and the navigation list are handed to the RecordCard base, which
    // drives navigation through the Precedent and Suivant actions.
    SetUpRecord(&FDataModule->cldsMain);
    SetUpCodeBox(m_ui->edCodeExit);
    SetUpNavigation(&FDataModule->cldsRizaBrowse, Action(VazorCommand::Precedent), Action(VazorCommand::Suivant));
    AddNavigationBox(m_ui->edIntitule, QStringLiteral("Intitulé;Code"));
    AddNavigationArrows(m_ui->sbCodePrior, m_ui->sbCodeNext, QStringLiteral("Code"));
    AddNavigationArrows(m_ui->sbIntPrior, m_ui->sbIntNext, QStringLiteral("Intitulé;Code"));
    // The validation window reuses the OK, Annuler and Aide actions, so their enabled state
    // follows UpdateCommands.
    CreateValidToolWindow(Action(VazorCommand::OK), Action(VazorCommand::Annuler), Action(VazorCommand::Aide));
    // Small enough for the desk of a 1024 x 768 screen with "Profil" on any side.
    SetContentMinimumSize(QSize(640, 400));

    // Set before currentChanged is connected, so choosing the first page starts no page check.
    m_ui->pcMain->setCurrentWidget(m_ui->tsDescription);
    m_plans->pcPlans->setCurrentWidget(m_plans->tsPlanCpt);
    // m_created is checked because the connection stays alive while the card is torn down. A check
    // that raises is shown by runGuarded, and the commands are still refreshed.
    connect(m_ui->pcMain, &QTabWidget::currentChanged, this, [this] {
        if (!m_created)
            return;
        rz::runGuarded([this] { PageControlChange(); });
        UpdateCommands();
    });
    // The commands follow the card whenever it falls idle, and at once after each.
    if (auto *dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &TVazor_Frm::UpdateCommands);
    // Focus changes matter because AppliquerTVA is enabled only while the VAT editor has the
    // focus.
    connect(qApp, &QApplication::focusChanged, this, &TVazor_Frm::UpdateCommands);

    // Set before the datasets open, so that what opening triggers already updates the commands. On
    // failure it is reset before the content goes, so no handler reaches a half-built card.
    m_created = true;
    try {
        FDataModule->OpenDataSets(false);
        FDataModule->SynchroFrmCode();
    } catch (...) {
        // No card without its asset (no financial year...): the editors go
        // before the module.
        m_created = false;
        // The content is deleted here because the destructor does not run when the constructor
        // throws.
        delete m_content;
        m_content = nullptr;
        // The caller receives the module's exception, and no card comes into being.
        throw;
    }
    // One refresh once the datasets are open, since the idle and focus refreshes may not have come
    // yet.
    UpdateCommands();
}

// m_created goes false first, so the focus and tab signals raised while the editors are deleted
// return early from UpdateCommands instead of reading a dying card.
TVazor_Frm::~TVazor_Frm()
{
    // The editors and grids go before the datasets they show.
    m_created = false;
    delete m_content;
    m_content = nullptr;
    // The module goes last, once nothing shows its datasets any more.
    FDataModule.reset();
}

void TVazor_Frm::CreateActions()
{
    for (const CommandInfo &info : Commands) {
        // Each action is a child of the card, which frees it.
        auto *action = new QAction(this);
        action->setObjectName(QString::fromUtf8(info.name));
        rz::setUpWindowCommand(action, this, QString::fromUtf8(info.caption), QString::fromUtf8(info.hint),
                               info.key.key() == Qt::Key_unknown ? QKeySequence() : QKeySequence(info.key));
        // Stored by command, so Action(command) finds it whatever the table's order.
        m_actions[size_t(info.command)] = action;
    }
    // The three plan resets are reached through the ReinitPlans submenu. PopupMenu skips them and
    // adds ReinitPlans, which carries this menu.
    m_reinitMenu = new QMenu(this);
    for (VazorCommand command :
         {VazorCommand::ReinitPlanCpt, VazorCommand::ReinitPlanFisc, VazorCommand::ReinitPlanCptFisc})
        m_reinitMenu->addAction(Action(command));
    Action(VazorCommand::ReinitPlans)->setMenu(m_reinitMenu);
    // This action is made checkable here, and UpdateCommands sets the tick only on checkable
    // actions.
    Action(VazorCommand::VoirEcrAnnulees)->setCheckable(true);

    // Each handler runs inside rz::guarded. If it raises, the UpdateCommands after it is skipped,
    // and the next idle refresh catches up.
    const auto on = [this](VazorCommand command, auto handler) {
        connect(Action(command), &QAction::triggered, this, rz::guarded([this, handler] {
                    handler();
                    UpdateCommands();
                }));
    };
    on(VazorCommand::Modifier, [this] { aModifierExecute(); });
    on(VazorCommand::Supprimer, [this] { aSupprimerExecute(); });
    on(VazorCommand::OK, [this] { aOKExecute(); });
    on(VazorCommand::Annuler, [this] { aAnnulerExecute(); });
    on(VazorCommand::Rafraichir, [this] { aRafraichirExecute(); });
    on(VazorCommand::Precedent, [this] { FDataModule->cldsRizaBrowse.prior(); });
    on(VazorCommand::Suivant, [this] { FDataModule->cldsRizaBrowse.next(); });
    on(VazorCommand::Ajouter, [this] { aAjouterExecute(); });
    on(VazorCommand::ListeAide, [this] { aListeAideExecute(); });
    on(VazorCommand::AppliquerModele, [this] { aAppliquerModeleExecute(); });
    on(VazorCommand::AppliquerTVA, [this] { aAppliquerTVAExecute(); });
    on(VazorCommand::AjouterReval, [this] {
        // The date editor takes the focus before the row is appended, so typing starts on the new
        // row's date.
        m_reval->edDate->setFocus();
        FDataModule->cldsReval.append();
    });
    on(VazorCommand::SupprimerReval, [this] { FDataModule->DeleteReval(); });
    on(VazorCommand::ValiderReval, [this] { FDataModule->cldsReval.post(); });
    on(VazorCommand::AnnulerReval, [this] { FDataModule->cldsReval.cancel(); });
    on(VazorCommand::AjouterProv, [this] {
        m_prov->edDate->setFocus();
        FDataModule->cldsProv.append();
    });
    on(VazorCommand::SupprimerProv, [this] { FDataModule->DeleteProv(); });
    on(VazorCommand::ValiderProv, [this] { FDataModule->cldsProv.post(); });
    on(VazorCommand::AnnulerProv, [this] { FDataModule->cldsProv.cancel(); });
    on(VazorCommand::ReinitPlanCpt, [this] { aReinitPlanExecute(true, false); });
    on(VazorCommand::ReinitPlanFisc, [this] { aReinitPlanExecute(false, true); });
    on(VazorCommand::ReinitPlanCptFisc, [this] { aReinitPlanExecute(true, true); });
    on(VazorCommand::VoirEcrAnnulees, [this] { aVoirEcrAnnuleesExecute(); });
    on(VazorCommand::VerifEcr, [this] { aVerifEcrExecute(); });
    on(VazorCommand::GenDotInt, [this] { aGenDotIntExecute(); });
    on(VazorCommand::SupDotInt, [this] { aSupDotIntExecute(); });
    on(VazorCommand::Eclatement, [this] { aEclatementExecute(); });
    on(VazorCommand::SupprimerEclatement, [this] { aSupprimerEclatementExecute(); });
    on(VazorCommand::Recoder, [this] { RecodingRiza(); });
    on(VazorCommand::Dupliquer, [this] { aDupliquerExecute(); });
    on(VazorCommand::Aide, [this] { aAideExecute(); });
    on(VazorCommand::AttacherComposant, [this] { aAttacherComposantExecute(); });
    on(VazorCommand::DetacherComposant, [this] { FDataModule->UnLinkComponent(); });
    on(VazorCommand::VoirComposant, [this] {
        // Moves the card to the asset whose id the current component row holds in
        // Id_BienComponent.
        FDataModule->PosMainOn(intOf(FDataModule->cldsComponent.fieldByName(QStringLiteral("Id_BienComponent"))));
    });
    // Moves to the composite, found through the asset's Id_Parent.
    on(VazorCommand::VoirCompose,
       [this] { FDataModule->PosMainOn(intOf(FDataModule->cldsMain.fieldByName(QStringLiteral("Id_Parent")))); });
    on(VazorCommand::ComposantSuivant, [this] { FDataModule->PosOnNextComponent(); });
    on(VazorCommand::ComposantPrecedent, [this] { FDataModule->PosOnPrevComponent(); });
}

void TVazor_Frm::BindControls()
{
    TVazor_DM &dm = *FDataModule;
    DataSet &main = dm.cldsMain;

    // The header.
    bind(m_ui->edIntitule, main, rz::col::Intitule);
    bind(m_ui->txBienCedeLe, main, rz::col::BienCedeLe);
    bind(m_ui->txRizaTypeDescript, main, rz::col::RizaTypeDescript);

    // "Description".
    Ui::VazorDescriptionPage &d = *m_description;
    // The lookups store the list's key in the asset's Id_ field and show the list's Libelle.
    bindLookup(d.cbNature, main, rz::col::Id_Nature, dm.cldsNatures, rz::col::Id_Enum, rz::col::Libelle);
    bind(d.edRegr1, main, rz::col::LibRegr_1);
    bind(d.edRegr2, main, rz::col::LibRegr_2);
    bind(d.edRegr3, main, rz::col::LibRegr_3);
    bind(d.edCodeBarre, main, rz::col::CodeBarre);
    // A bar code is digits.
    d.edCodeBarre->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), this));
    bindLookup(d.cbEtablissement, main, rz::col::Id_Etablissement, dm.cldsEtablissement, rz::col::Id_Etablissement,
               rz::col::Libelle);
    bindLookup(d.cbPlafond, main, rz::col::Id_Plafond, dm.cldsTypePlafond, rz::col::Id_Enum, rz::col::Libelle);
    bind(d.txPlafonds, main, rz::col::Plafonds);
    bind(d.edMontantHT, main, rz::col::ValeurHT);
    bind(d.edTVA, main, rz::col::MontantTVA);
    bind(d.edValeurTTC, main, rz::col::ValeurTTC);
    bind(d.edValResid, main, rz::col::ValeurResiduelle);
    bind(d.edDateAcqu, main, rz::col::DateAcquisition);
    bind(d.edDateMES, main, rz::col::DateMiseEnService);
    bind(d.edQuantite, main, rz::col::Quantite);
    bindLookup(d.cbRegleCpt, main, rz::col::Id_RegleCalculComptable, dm.cldsRgCalc, rz::col::Id_RegleCalcul,
               rz::col::Libelle);
    bindLookup(d.cbRegleFisc, main, rz::col::Id_RegleCalculFiscale, dm.cldsRgCalcFisc, rz::col::Id_RegleCalcul,
               rz::col::Libelle);
    bindLookup(d.cbTypeAnnee, main, rz::col::Id_TypeAnnee, dm.cldsTypeAn, rz::col::Id_Enum, rz::col::Libelle);
    bind(d.edDureeCptAn, main, rz::col::DureeVieComptableAn);
    bind(d.edDureeCptMois, main, rz::col::DureeVieComptableMois);
    bind(d.edDureeFiscAn, main, rz::col::DureeVieFiscaleAn);
    bind(d.edDureeFiscMois, main, rz::col::DureeVieFiscaleMois);
    bind(d.edBaseCpt, main, rz::col::BaseComptable);
    bind(d.edBaseFisc, main, rz::col::BaseFiscale);
    bind(d.edDerogatoire, main, rz::col::Derogatoire);
    bind(d.edCalculRetro, main, rz::col::CalculRetrospectif);
    // The residual value's first cell is read before any option is applied, so ApplyAmountsLayout
    // can return it there when amounts are typed without VAT.
    const QGridLayout *acquisition = d.layAcquisition;
    int row = 0, col = 0, rowSpan = 0, colSpan = 0;
    acquisition->getItemPosition(acquisition->indexOf(d.lbValResid), &row, &col, &rowSpan, &colSpan);
    // Stored as (column, row): x is the column and y the row, which is how ApplyAmountsLayout
    // reads it.
    FValResidLeft = QPoint(col, row);

    // "Comptabilité".
    Ui::VazorComptaPage &c = *m_compta;
    // Six account editors, including the one on the cession page, are bound the same way.
    const std::pair<rz::DBLineEdit *, const QString &> accounts[] = {
        {c.edCptRiza, rz::col::CompteRiza},         {c.edCptAmort, rz::col::CompteAmortissement},
        {c.edCptDotation, rz::col::CompteDotation}, {c.edCptAchat, rz::col::CompteAchat},
        {c.edCptProv, rz::col::CompteProvision},    {m_cession->edCptCession, rz::col::CompteCession},
    };
    for (const auto &[edit, field] : accounts) {
        bind(edit, main, field);
        // The tag marks the editor as an account editor, which the help lists use to offer
        // accounts instead of assets.
        rz::setTag(edit, rz::AccountEditorTag);
    }
    bind(c.edGenAchat, main, rz::col::GenererAchat);
    bind(c.edGenDotation, main, rz::col::GenererDotation);
    bind(c.edGenCession, main, rz::col::GenererCession);
    bind(c.edGenReval, main, rz::col::GenererReevaluation);
    bind(c.edGenProv, main, rz::col::GenererProvision);
    bind(c.edSoumisTaxeProf, main, rz::col::SoumisTaxeProf);
    bind(c.edBaseTaxeProf, main, rz::col::BaseTaxeProf);

    // "Cession".
    Ui::VazorCessionPage &s = *m_cession;
    bindLookup(s.cbTypeCession, main, rz::col::Id_TypeCession, dm.cldsTypeCess, rz::col::Id_Enum, rz::col::Libelle);
    bind(s.edDateCession, main, rz::col::DateCession);
    bind(s.edPrixCession, main, rz::col::MontantCession);
    bind(s.edTVAReversee, main, rz::col::TVAReversee);
    bind(s.edDotComp, main, rz::col::DotationComp);
    bind(s.txPMV, main, rz::col::LibPMV);

    // "Réévaluations", "Provisions", "Note".
    SetUpDetailPage(m_ui->tsReval, *m_reval, dm.cldsReval, "Reeval", VazorCommand::AjouterReval,
                    VazorCommand::SupprimerReval, VazorCommand::ValiderReval, VazorCommand::AnnulerReval);
    // Same layout for provisions; the prefix Prov gives names such as edProvDate.
    SetUpDetailPage(m_ui->tsProvis, *m_prov, dm.cldsProv, "Prov", VazorCommand::AjouterProv,
                    VazorCommand::SupprimerProv, VazorCommand::ValiderProv, VazorCommand::AnnulerProv);
    bind(m_ui->edNote, main, rz::col::Note);

    // "Composants", and the walk between the members of a family in the header.
    Ui::VazorComposantsPage &k = *m_composants;
    bind(k.txDateEclatement, main, rz::col::DateEclatement);
    bind(k.txCpntListStatus, dm.cldsComponent, rz::col::CpntListStatus);
    // Component grid without cell facts, so its cells keep the grid's own look.
    auto *components = new rz::CardGridModel(
        &dm.cldsComponent,
        {column("Code", "Code"), column("Intitulé", "Intitulé"), column("DateAcquisition", "Date acquisition"),
         column("DateMiseEnService", "Date mise en service"), column("Quantité", "Quantité"),
         column("ValeurHT", "Montant HT"), column("DateCession", "Date cession"),
         column("MontantCession", "Prix de cession"), column("IssueEclatement", "Issu d'éclatement")},
        {}, k.grdComposants);
    k.grdComposants->setDataSetModel(components);
    k.grdComposants->setReadOnly(true);
    k.grdComposants->horizontalHeader()->setStretchLastSection(true);
    // The attach and detach buttons run the menu's actions, so they are enabled with them.
    for (const auto &[command, name] : {std::pair{VazorCommand::AttacherComposant, "bbAttacherComposant"},
                                        std::pair{VazorCommand::DetacherComposant, "bbDetacherComposant"}})
        k.layComposantsButtons->addWidget(
            rz::commandButton(Action(command), Action(command)->text(), QString::fromUtf8(name), m_tsComposants));
    // The three family buttons go on row 1 of the header, after its last column. With five columns
    // they take columns 5, 6 and 7.
    int headerColumn = m_ui->layHeader->columnCount();
    for (const auto &[command, name] : {std::pair{VazorCommand::ComposantPrecedent, "sbComposantPrecedent"},
                                        std::pair{VazorCommand::VoirCompose, "sbVoirCompose"},
                                        std::pair{VazorCommand::ComposantSuivant, "sbComposantSuivant"}}) {
        auto *button = new QToolButton(m_content);
        button->setObjectName(QString::fromUtf8(name));
        button->setDefaultAction(Action(command));
        button->setAutoRaise(true);
        m_ui->layHeader->addWidget(button, 1, headerColumn++);
    }
    Action(VazorCommand::ComposantPrecedent)->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
    Action(VazorCommand::VoirCompose)->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    Action(VazorCommand::ComposantSuivant)->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    // The detach and show commands depend on the current component row, so a row change refreshes
    // them.
    connect(&dm.cldsComponent, &DataSet::currentChanged, this, &TVazor_Frm::UpdateCommands);

    // Every amount with the folder's decimals.
    for (rz::DBDecimalEdit *amount : m_content->findChildren<rz::DBDecimalEdit *>())
        amount->setDecimals(m_globals.nbDecDossier());
}

void TVazor_Frm::SetUpDetailPage(QWidget *page, Ui::VazorDetailPage &ui, DataSet &details, const char *prefix,
                                 VazorCommand add, VazorCommand remove, VazorCommand post, VazorCommand cancel)
{
    // One layout for both pages: the names say which (the module's checks name them).
    const QString p = QString::fromUtf8(prefix);
    // Revaluation or provision is decided by which dataset was passed, not by the prefix.
    const bool revaluation = &details == &FDataModule->cldsReval;
    const char *dateField = revaluation ? "DateReval" : "DateProvision";
    // The shared form's names are replaced. With the prefix Reeval the grid becomes grdReeval and
    // the date editor edReevalDate, which are the names focusControl searches for.
    ui.grdDetail->setObjectName(QStringLiteral("grd") + p);
    ui.edDate->setObjectName(QStringLiteral("ed") + p + QStringLiteral("Date"));
    ui.edMontant->setObjectName(QStringLiteral("ed") + p + QStringLiteral("Montant"));
    ui.edNote->setObjectName(QStringLiteral("ed") + p + QStringLiteral("Note"));
    ui.lbDate->setObjectName(QStringLiteral("lb") + p + QStringLiteral("Date"));
    ui.lbMontant->setObjectName(QStringLiteral("lb") + p + QStringLiteral("Montant"));
    ui.lbNote->setObjectName(QStringLiteral("lb") + p + QStringLiteral("Note"));
    ui.txInduit->setObjectName(QStringLiteral("tx") + p + QStringLiteral("Induit"));
    ui.txEtat->setObjectName(QStringLiteral("txEtat") + p);
    ui.gbDonnees->setObjectName(QStringLiteral("gb") + p + QStringLiteral("Donnees"));
    bind(ui.edDate, details, revaluation ? rz::col::DateReval : rz::col::DateProvision);
    bind(ui.edMontant, details, rz::col::Montant);
    bind(ui.txInduit, details, rz::col::MtInduitStr);
    bind(ui.edNote, details, rz::col::Note);

    // The rows show the date, the amount and its induced part; with no cell facts, nothing is
    // coloured.
    auto *model = new rz::CardGridModel(
        &details, {column(dateField, "Date"), column("Montant", "Montant"), column("MontantInduit", "Dont induit")}, {},
        ui.grdDetail);
    ui.grdDetail->setDataSetModel(model);
    ui.grdDetail->setReadOnly(true);
    ui.grdDetail->horizontalHeader()->setStretchLastSection(true);

    const std::pair<VazorCommand, const char *> buttons[] = {{add, "Ajouter"},
                                                             {remove, "Supprimer"},
                                                             {post, "Valider"},
                                                             {cancel, "Annuler"}};
    // Buttons are named bb plus the prefix plus the caption, as in bbProvValider.
    for (const auto &[command, caption] : buttons)
        ui.layDetailButtons->addWidget(rz::commandButton(Action(command), QString::fromUtf8(caption),
                                                         QStringLiteral("bb") + p + QString::fromUtf8(caption), page));
    // Enter and Ctrl+E post the row being typed.
    for (QWidget *editor : ui.gbDonnees->findChildren<QWidget *>())
        editor->installEventFilter(this);
}

void TVazor_Frm::SetUpGrids()
{
    TVazor_DM &dm = *FDataModule;
    // One dataset feeds the accounting, tax and derogatory grids; only their columns differ.
    DataSet &annuities = dm.cldsAnnuite;
    const Columns accounting{column("DébutEx", "Début"),
                             column("FinEx", "Fin"),
                             column("CumulDCCalc", "Durée cumulée"),
                             column("VNCDébutComptable", "VNC début"),
                             column("DotationComptable", "Dotation"),
                             column("DotCptRééval", "Part réévaluation"),
                             column("DotCptProv", "Part provision"),
                             column("VNCFinComptable", "VNC fin"),
                             column("DotCptValRésid", "Part valeur résiduelle")};
    const Columns tax{column("DébutEx", "Début"),
                      column("FinEx", "Fin"),
                      column("CumulDFCalc", "Durée cumulée"),
                      column("VNCDébutFiscale", "VNC début"),
                      column("DotationFiscale", "Dotation"),
                      column("DotFiscRééval", "Part réévaluation"),
                      column("DotFiscProv", "Part provision"),
                      column("VNCFinFiscale", "VNC fin"),
                      column("DotFiscValRésid", "Part valeur résiduelle")};
    const Columns derogatory{column("DébutEx", "Début"),
                             column("FinEx", "Fin"),
                             column("DotationComptable", "Dotation comptable"),
                             column("DotationFiscale", "Dotation fiscale"),
                             column("AmortDérogatoire", "Amortissement dérogatoire"),
                             column("SoldeAmortDérogatoire", "Solde dérogatoire")};

    // An annuity cell: its plan's annuity, forced or not, in a closed year or not.
    const QString accountingAnnuity = QStringLiteral("DotationComptable");
    const QString taxAnnuity = QStringLiteral("DotationFiscale");
    // Every cell of a plan grid learns whether its year is closed. Only DotationComptable and
    // DotationFiscale, matched without regard to case, also read their plan's forced flag. A row
    // with AnClos 1 and SaisieDCForcée 1 thus shows its accounting annuity bold in the forced
    // colour, without the forced background.
    const auto annuityFacts = [&annuities, accountingAnnuity, taxAnnuity](int row, const rz::Field &field) {
        rz::GridCellFacts facts;
        facts.closedYear = flagAt(annuities, row, "AnClos");
        if (field.fieldName().compare(accountingAnnuity, Qt::CaseInsensitive) == 0) {
            facts.annuityColumn = true;
            facts.forced = flagAt(annuities, row, "SaisieDCForcée");
        } else if (field.fieldName().compare(taxAnnuity, Qt::CaseInsensitive) == 0) {
            facts.annuityColumn = true;
            facts.forced = flagAt(annuities, row, "SaisieDFForcée");
        }
        return facts;
    };
    const std::pair<rz::DBGrid *, const Columns *> plans[] = {{m_plans->grdPlanCpt, &accounting},
                                                              {m_plans->grdPlanFisc, &tax},
                                                              {m_plans->grdDerog, &derogatory}};
    // Slots 0 to 2 of m_gridModels hold the plan models in the same order PlanGrid uses; slot 3
    // holds the entries model.
    for (size_t i = 0; i < 3; ++i) {
        auto *model = new rz::CardGridModel(&annuities, *plans[i].second, annuityFacts, plans[i].first);
        // The grid's font becomes the model's base font for its styled cells.
        model->setBaseFont(plans[i].first->font());
        plans[i].first->setDataSetModel(model);
        m_gridModels[i] = model;
    }
    // Of the plan grids, only the derogatory one is made read-only here.
    m_plans->grdDerog->setReadOnly(true);

    DataSet &entries = dm.cldsEcr;
    Columns entryColumns{column("TypeEcr", "Type"),           column("CodeJournal", "Journal"),
                         column("DateEffet", "Date"),         column("Compte", "Compte"),
                         column("Libellé", "Libellé"),        column("Débit", "Débit"),
                         column("Crédit", "Crédit"),          column("AGénérer", "A comptabiliser"),
                         column("LibTransfert", "Transfert"), column("LocSeq", "Pièce")};
    // The analytic information exists only in an integrated folder.
    if (m_globals.KVIntegrated())
        entryColumns << column("InfoAnalytique", "Analytique");
    // Entry cells never count as an annuity column. They take only the closed-year colour and,
    // when cancelled, italics at size 6.
    const auto entryFacts = [&entries](int row, const rz::Field &) {
        rz::GridCellFacts facts;
        facts.closedYear = flagAt(entries, row, "AnClos");
        facts.cancelled = flagAt(entries, row, "Annulée");
        return facts;
    };
    auto *model = new rz::CardGridModel(&entries, entryColumns, entryFacts, m_ui->grdEcr);
    model->setBaseFont(m_ui->grdEcr->font());
    m_ui->grdEcr->setDataSetModel(model);
    m_ui->grdEcr->setReadOnly(true);
    m_gridModels[3] = model;
    // SupDotInt depends on the current entry, so moving between entries refreshes the commands.
    connect(&entries, &DataSet::currentChanged, this, &TVazor_Frm::UpdateCommands);

    // Every title read in full ("Part valeur résiduelle" over two lines),
    // every row on one line.
    for (rz::DBGrid *grid : m_content->findChildren<rz::DBGrid *>()) {
        grid->setWrappedTitles(true);
        grid->setWordWrap(false);
    }
}

void TVazor_Frm::CreateHelpLists()
{
    TVazor_DM &dm = *FDataModule;
    // Every help list shares the connection and the amount format, and keeps its own storage path.
    const auto create = [this](const char *name, const char *title, const char *path) {
        auto *list = new TZEPHHelpList(this);
        list->setObjectName(QString::fromUtf8(name));
        list->SetTitle(QString::fromUtf8(title));
        list->SetAppStoragePath(QString::fromUtf8(path));
        list->SetSQLConnection(&m_globals.SQLConnection());
        list->SetDisplayNumFormat(m_globals.MtMaskFormat());
        return list;
    };

    // The assets: kept in step with the navigation list; a first failure
    // reads the list again (another user's asset) and tries once more.
    m_helpListBiens = create("HelpListBiens", "Liste d'aide immobilisations", "HelpListBiens\\");
    m_helpListBiens->SetResultDataFieldName(QStringLiteral("Code"));
    m_helpListBiens->SetTargetDataSource(&dm.cldsRizaBrowse);
    // On the first failure, the browse list drops its pending updates and is read again, and the
    // list is told it was shown and should retry. A later failure returns with the message
    // untouched.
    m_helpListBiens->OnTargetSynchroFail = [this](QObject *, int attempt, QString &, bool &displayed, bool &retry) {
        if (attempt > 0)
            return;
        DataSet &browse = FDataModule->cldsRizaBrowse;
        browse.cancelUpdates();
        browse.refresh();
        displayed = true;
        retry = true;
    };

    m_helpListCpts = create("HelpListCpts", "Choisir un compte", "HelpListCpts\\");
    rz::setUpAccountHelpList(*m_helpListCpts);
    m_helpListCpts->SetModalShowing(true);

    m_helpListComposants = create("HelpListComposants", "Choisir un composant", "HelpListComposants\\");
    m_helpListComposants->SetResultDataFieldName(QStringLiteral("Code"));
    // The component choice gets its SQL and parameters at each use, in aAttacherComposantExecute.
    m_helpListComposants->SetModalShowing(true);

    m_helpListProfils = create("HelpListProfils", "Choisir un modèle d'immobilisation", "HelpListProfils\\");
    m_helpListProfils->SetCommandText(QStringLiteral("SELECT Code,Intitulé FROM IM_Profils"));
    m_helpListProfils->SetResultDataFieldName(QStringLiteral("Code"));
    m_helpListProfils->SetTargetDataSource(&dm.cldsModeles);
    m_helpListProfils->SetModalShowing(true);
    // On the first failure, the module refreshes that lookup source and the search retries. On the
    // second, the message says the template was not found.
    m_helpListProfils->OnTargetSynchroFail = [this](QObject *, int attempt, QString &message, bool &displayed,
                                                    bool &retry) {
        if (attempt == 0) {
            FDataModule->RefreshLookupSources(14);
            displayed = true;
            retry = true;
        } else {
            message = QStringLiteral("Le modèle n'a pas été trouvé");
        }
    };

    // "Liste d'aide": the accounts on an account editor of an integrated
    // folder, the assets elsewhere.
    SetUpHelpLists(
        rz::cardHelpLists(*m_helpListBiens, m_helpListCpts, m_content, [this] { return m_globals.KVIntegrated(); }));
}

// ---------------------------------------------------------------- state of the commands

VazorPage TVazor_Frm::CurrentPage() const
{
    // A tab index of -1 (no current tab) maps to Description. Other indices are cast unchanged,
    // which relies on the tab order matching VazorPage.
    return VazorPage(std::max(0, m_ui->pcMain->currentIndex()));
}

void TVazor_Frm::ShowPage(VazorPage page)
{
    m_ui->pcMain->setCurrentIndex(int(page));
}

rz::VazorCardState TVazor_Frm::CardState() const
{
    const TVazor_DM &dm = *FDataModule;
    const DataSet &main = dm.cldsMain;
    rz::VazorCardState s;
    s.page = CurrentPage();
    s.main = factsOf(main);
    s.browse = factsOf(dm.cldsRizaBrowse);
    s.revaluations = factsOf(dm.cldsReval);
    s.provisions = factsOf(dm.cldsProv);
    // There is no asset when the main dataset is closed, or when it is empty and not inserting, so
    // a new asset in an empty folder is not None. New is tested before Edited, so a changed new
    // asset stays New.
    if (!main.isActive() || (main.isEmpty() && main.state() != rz::DataSetState::Insert))
        s.record = rz::AssetRecord::None;
    else if (IsNewRecord())
        s.record = rz::AssetRecord::New;
    else if (dm.DataModified())
        s.record = rz::AssetRecord::Edited;
    else
        s.record = rz::AssetRecord::Unchanged;
    s.analyticChanged = dm.AnaDataModified();
    s.canDeleteMain = s.record != rz::AssetRecord::None && dm.CanDeleteMain();
    s.canDeleteReval = dm.CanDeleteReval();
    s.canDeleteProv = dm.CanDeleteProv();
    s.integrated = m_globals.KVIntegrated();
    // False while the code box holds text other than the record's code, as when a code is being
    // typed; the split commands wait for it.
    s.codeBoxIsCode = CodeBox()->text() == RecordCode();
    // The family, split and entry facts are read only when there is an asset; otherwise they keep
    // their default of false.
    if (s.record != rz::AssetRecord::None) {
        s.composite = dm.IsComposite();
        s.component = dm.IsComponent();
        s.familyWalk = dm.CanNavigateOnComponent();
        s.canSplit = dm.CanSplitMain();
        s.canUnSplit = dm.CanUnSplitMain();
        const DataSet &components = dm.cldsComponent;
        s.componentRow = components.isActive() && !components.isEmpty();
        // A component row counts as attached when its Id_TypeRiza holds this type value;
        // DetacherComposant needs it.
        s.attachedRow = s.componentRow && intOf(components.fieldByName(QStringLiteral("Id_TypeRiza"))) == 1003;
        s.entryIsDotInt = dm.cldsEcr.isActive() && !dm.cldsEcr.isEmpty() && dm.EcrIsDotInt();
    }
    // AnalyticState fills the snapshot's analytic facts.
    AnalyticState(s);
    // A filtered entries dataset hides the cancelled entries, so while it is open the facts say
    // shown exactly when it is not filtered.
    s.cancelledShown = dm.cldsEcr.isActive() && !dm.cldsEcr.isFiltered();
    s.amountsTTC = m_globals.EditTTC();
    // A default rate of zero or less hides the VAT command.
    s.vatRateSet = m_globals.DefaultTauxTVA() > rz::Currency();
    s.vatFocused = m_description->edTVA->hasFocus();
    s.vatWritable = s.record != rz::AssetRecord::None && !m_description->edTVA->fieldReadOnly();
    s.helpAvailable = rz::HelpFile::available();
    return s;
}

void TVazor_Frm::UpdateCommands()
{
    // Nothing is done before the constructor finishes or once the destructor has begun.
    if (!m_created || !FDataModule)
        return;
    const rz::VazorCommandStates states = rz::vazorCommandStates(CardState());
    // inPopup plays no part here; only PopupMenu reads it.
    for (int i = 0; i < rz::VazorCommandCount; ++i) {
        QAction *action = m_actions[size_t(i)];
        const rz::VazorCommandState &state = states[size_t(i)];
        // Enabled and visible are set on every action at each pass, whether or not they changed.
        action->setEnabled(state.enabled);
        action->setVisible(state.visible);
        if (action->isCheckable())
            action->setChecked(state.checked);
    }
}

QMenu *TVazor_Frm::PopupMenu()
{
    // The actions are refreshed first, so the menu's items carry their current enabled state. The
    // states are then computed again for the visible and popup flags.
    UpdateCommands();
    const rz::VazorCommandStates states = rz::vazorCommandStates(CardState());
    // One menu is kept and refilled at each call.
    if (!m_popup)
        m_popup = new QMenu(this);
    m_popup->clear();
    // Separators before these, when something precedes them.
    const VazorCommand groups[] = {
        VazorCommand::OK,          VazorCommand::Precedent,   VazorCommand::ListeAide,       VazorCommand::AjouterReval,
        VazorCommand::AjouterProv, VazorCommand::ReinitPlans, VazorCommand::VoirEcrAnnulees, VazorCommand::Recoder,
        VazorCommand::Aide};
    for (int i = 0; i < rz::VazorCommandCount; ++i) {
        const VazorCommand command = VazorCommand(i);
        if (command == VazorCommand::ReinitPlanCpt || command == VazorCommand::ReinitPlanFisc ||
            command == VazorCommand::ReinitPlanCptFisc)
            continue; // in the submenu
        const rz::VazorCommandState &state = states[size_t(i)];
        if (!state.inPopup || !state.visible)
            continue;
        // A group's command gets a separator only when the menu already holds something and its
        // last item is not a separator, so the menu never starts with one or doubles it. With
        // Modifier first, a separator goes before OK.
        if (std::find(std::begin(groups), std::end(groups), command) != std::end(groups) && !m_popup->isEmpty() &&
            !m_popup->actions().constLast()->isSeparator())
            m_popup->addSeparator();
        // The action itself is added, so the popup item shares its enabled state and handler.
        m_popup->addAction(Action(command));
    }
    return m_popup;
}

void TVazor_Frm::contextMenuEvent(QContextMenuEvent *event)
{
    // popup does not block; the menu stays owned by the card.
    PopupMenu()->popup(event->globalPos());
    event->accept();
}

rz::DBGrid *TVazor_Frm::PlanGrid(int which) const
{
    rz::DBGrid *grids[] = {m_plans->grdPlanCpt, m_plans->grdPlanFisc, m_plans->grdDerog};
    // 0 is the accounting plan, 1 the tax plan and 2 the derogatory plan; any other value gives
    // null.
    return which >= 0 && which < 3 ? grids[which] : nullptr;
}

rz::DBGrid *TVazor_Frm::EntriesGrid() const
{
    return m_ui->grdEcr;
}

// ---------------------------------------------------------------- the module's owner

void TVazor_Frm::recordChanged(bool analytic)
{
    // The analytic flag travels as wParam, 1 or 0.
    rz::sendWindowMessage(this, rz::UM_RECORD_CHANGED, analytic ? 1 : 0, 0);
}

void TVazor_Frm::optionsChanged()
{
    // The application options are applied to the card before UM_OPTIONS_CHANGED lays it out.
    if (TKVApplicationOptions *options = GetKVApplicationOptions())
        options->ApplyOptionsTo(this, true);
    rz::sendWindowMessage(this, rz::UM_OPTIONS_CHANGED);
}

void TVazor_Frm::focusControl(const QString &page, const QString &control)
{
    // The module is in the middle of its work: showing the page does not
    // start what entering it starts.
    const QScopedValueRollback<bool> changing(m_pageChanging, true);
    // The editor is found by object name anywhere under the content. Without one, the page itself
    // is brought forward.
    QWidget *editor = control.isEmpty() ? nullptr : m_content->findChild<QWidget *>(control);
    QWidget *shown = editor ? editor : m_content->findChild<QWidget *>(page);
    // Every page that holds it comes to the front, the plans' inner pages too.
    for (QWidget *w = shown; w && w != m_content; w = w->parentWidget()) {
        // A tab page's parent is the tab widget's inner stack, whose parent is the QTabWidget,
        // hence two steps up. From an editor on tsReval, the walk selects tsReval on pcMain; an
        // editor on a plan also brings forward its page of pcPlans.
        QWidget *stack = w->parentWidget();
        if (auto *pages = qobject_cast<QTabWidget *>(stack ? stack->parentWidget() : nullptr);
            pages && pages->indexOf(w) >= 0)
            pages->setCurrentWidget(w);
    }
    if (editor)
        FocusWithoutCodeBoxExit(editor);
}

bool TVazor_Frm::askTemplate()
{
    const DataSet &templates = FDataModule->cldsModeles;
    // With no template to choose from, the list is not shown and the answer is no.
    if (!templates.isActive() || templates.isEmpty())
        return false;
    return m_helpListProfils->Execute();
}

bool TVazor_Frm::confirmed(rz::AssetConfirmation what)
{
    const TKVApplicationOptions *options = GetKVApplicationOptions();
    // Without application options, every action counts as confirmed.
    if (!options)
        return true;
    switch (what) {
    case rz::AssetConfirmation::Insert:
        return options->InsertRecordConfirmed();
    case rz::AssetConfirmation::Update:
        return options->UpdateRecordConfirmed();
    case rz::AssetConfirmation::Delete:
        return options->DeleteRecordConfirmed();
    case rz::AssetConfirmation::CancelInsert:
        return options->CancelInsertRecordConfirmed();
    case rz::AssetConfirmation::CancelUpdate:
        return options->CancelUpdateRecordConfirmed();
    }
    return true;
}

bool TVazor_Frm::CanClose()
{
    // A save that raises is shown by runGuarded and leaves saved false, which is what CanClose
    // then returns.
    bool saved = false;
    rz::runGuarded([&] {
        const rz::WaitCursor wait;
        saved = FDataModule->ApplyPost(nullptr);
    });
    return saved;
}

// ---------------------------------------------------------------- messages

void TVazor_Frm::HandleMessage(rz::WindowMessage &message)
{
    // Lookup changes are handled here; every other message goes to RecordCard.
    if (message.msg() == rz::UM_LOOKUP_CHANGED) {
        UMLookupChanged(message.wParam());
        return;
    }
    rz::RecordCard::HandleMessage(message);
}

void TVazor_Frm::SelectRecord(qint32 id)
{
    FDataModule->SelectRizaById(id);
}

void TVazor_Frm::UMRecordChanged(qint32 /*WParam*/)
{
    ShowRecordCaption(CaptionFormat);
    // "Dérogatoire" for a derogatory asset only.
    const bool derogatory = HasRecord() && flagOf(FDataModule->cldsMain.fieldByName(QStringLiteral("Dérogatoire")));
    m_plans->pcPlans->setTabVisible(m_plans->pcPlans->indexOf(m_plans->tsDerogatoire), derogatory);
    // "Composants" for a composite only; leaving it shows "Description".
    const bool composite = HasRecord() && FDataModule->IsComposite();
    // The composite tab is left before it is hidden, so the card never stays on a hidden page.
    if (!composite && m_ui->pcMain->currentWidget() == m_tsComposants)
        m_ui->pcMain->setCurrentWidget(m_ui->tsDescription);
    m_ui->pcMain->setTabVisible(m_ui->pcMain->indexOf(m_tsComposants), composite);
    RefreshComponentTotal();
    AdaptAnaTabset();
    RefreshStateTexts();
    // The commands follow the new record at once, without waiting for the idle refresh.
    UpdateCommands();
}

void TVazor_Frm::UMOptionsChanged()
{
    // 1. The code box is a required field.
    PaintCodeBoxRequired();
    // 2. The groupings, by the folder's captions.
    const std::pair<QLabel *, QWidget *> groupings[] = {{m_description->lbRegr1, m_description->edRegr1},
                                                        {m_description->lbRegr2, m_description->edRegr2},
                                                        {m_description->lbRegr3, m_description->edRegr3}};
    // The folder numbers its groupings 1 to 3, while the array is 0-based.
    for (int i = 1; i <= 3; ++i) {
        const auto &[caption, edit] = groupings[i - 1];
        caption->setText(m_globals.RgLabels(i));
        caption->setVisible(m_globals.IsRgVisible(i));
        edit->setVisible(m_globals.IsRgVisible(i));
    }
    RefreshGroupingLists();
    // 3. The help list's key.
    if (const TKVApplicationOptions *options = GetKVApplicationOptions())
        Action(VazorCommand::ListeAide)->setShortcut(options->HelpDataEntryKey());
    // 4. The assets' help list under the folder's grouping captions.
    m_helpListBiens->SetCommandText(
        rz::groupedHelpListSql(m_globals.Preferences(), QStringLiteral("IM_Biens"), QStringLiteral("Id_TypeRiza")));
    // 5. The establishment is the accounting's.
    m_description->lbEtablissement->setVisible(m_globals.KVIntegrated());
    m_description->cbEtablissement->setVisible(m_globals.KVIntegrated());
    // 6. Amounts with or without VAT.
    ApplyAmountsLayout();
    // 7. The grids' colours and the entry states.
    const QPalette palette = m_plans->grdPlanCpt->palette();
    // The folder's colours are resolved against the plan grid's palette and given to every grid
    // model, the entries model included.
    const rz::GridColors colors{rz::colorFromTColor(m_globals.ForcedDotEditColor(), palette),
                                rz::colorFromTColor(m_globals.ForcedDotBackColor(), palette),
                                rz::colorFromTColor(m_globals.ClosedAnTextColor(), palette)};
    // Slots that were never filled are skipped.
    for (rz::CardGridModel *model : m_gridModels)
        if (model)
            model->setColors(colors);
    RefreshStateTexts();
    // 8. The pages' images.
    ApplyTabImages();
    UpdateCommands();
}

// wParam names the lookup source that changed. The grouping completers are rebuilt as well, since
// their lists come from the module's datasets.
void TVazor_Frm::UMLookupChanged(qint32 WParam)
{
    FDataModule->RefreshLookupSources(WParam);
    RefreshGroupingLists();
}

void TVazor_Frm::ApplyAmountsLayout()
{
    Ui::VazorDescriptionPage &d = *m_description;
    const bool ttc = m_globals.EditTTC();
    d.lbMontant->setText(ttc ? QStringLiteral("Montant TTC:") : QStringLiteral("Montant HT:"));
    for (QWidget *w : {static_cast<QWidget *>(d.lbTVA), static_cast<QWidget *>(d.edTVA),
                       static_cast<QWidget *>(d.lbValeurTTC), static_cast<QWidget *>(d.edValeurTTC)})
        w->setVisible(!ttc);
    // The residual value takes the VAT's place when there is no VAT.
    QGridLayout *grid = d.layAcquisition;
    // The VAT label's cell is read even while that label is hidden. With amounts including VAT,
    // the residual value moves there, its label in that column and its editor in the next. If
    // lbTVA sits at row 2, column 0, the residual label goes to (2, 0) and its editor to (2, 1).
    int row = 0, col = 0, rowSpan = 0, colSpan = 0;
    grid->getItemPosition(grid->indexOf(d.lbTVA), &row, &col, &rowSpan, &colSpan);
    const QPoint place = ttc ? QPoint(col, row) : FValResidLeft;
    // Both widgets leave the layout first, so that addWidget places them once instead of adding a
    // second item.
    grid->removeWidget(d.lbValResid);
    grid->removeWidget(d.edValResid);
    grid->addWidget(d.lbValResid, place.y(), place.x());
    grid->addWidget(d.edValResid, place.y(), place.x() + 1);
    QAction *vat = Action(VazorCommand::AppliquerTVA);
    // The caption shows the folder's default rate.
    vat->setText(rz::Format(VatCaptionFormat, {m_globals.DefaultTauxTVA()}));
}

void TVazor_Frm::RefreshStateTexts()
{
    const TVazor_DM &dm = *FDataModule;
    // The single state texts each describe one kind of entry; the Comptabilité page lists the
    // states of every kind.
    m_description->txEtatAchat->setText(dm.getEcrStateStr(etAchat));
    m_cession->txEtatCession->setText(dm.getEcrStateStr(etCession));
    m_reval->txEtat->setText(dm.getEcrStateStr(etReval));
    m_prov->txEtat->setText(dm.getEcrStateStr(etProvision));
    m_compta->txEtatsAchat->setText(dm.getEcrStatesStr(etAchat));
    m_compta->txEtatsDotation->setText(dm.getEcrStatesStr(etDotation));
    m_compta->txEtatsCession->setText(dm.getEcrStatesStr(etCession));
    m_compta->txEtatsReval->setText(dm.getEcrStatesStr(etReval));
    m_compta->txEtatsProv->setText(dm.getEcrStatesStr(etProvision));
}

void TVazor_Frm::RefreshGroupingLists()
{
    // The labels already used, offered as the grouping is typed.
    const std::pair<rz::DBLineEdit *, DataSet *> groupings[] = {{m_description->edRegr1, &FDataModule->cldsRegr1},
                                                                {m_description->edRegr2, &FDataModule->cldsRegr2},
                                                                {m_description->edRegr3, &FDataModule->cldsRegr3}};
    // An inactive list gives an empty completer.
    for (const auto &[edit, list] : groupings) {
        QStringList labels;
        if (list->isActive()) {
            const rz::Field &label = list->fieldByName(QStringLiteral("Libellé"));
            for (int row = 0; row < list->recordCount(); ++row)
                labels << list->valueAt(row, label.index()).toString();
        }
        auto *completer = new QCompleter(labels, edit);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        // The old completer is deleted before the new one is set, so rebuilding at each option or
        // lookup change does not pile completers up under the editor.
        delete edit->completer();
        edit->setCompleter(completer);
    }
}

void TVazor_Frm::ApplyTabImages()
{
    // The options are applied again at every record loaded: the pictures are
    // made once per card, and set again only when the setting or the pages changed.
    const bool shown = m_globals.TabImageVisible();
    const int count = m_ui->pcMain->count();
    // Nothing changes while the setting and the tab count are as last applied.
    if (m_tabImagesShown == shown && m_tabImagesCount == count)
        return;
    for (int i = 0; i < count; ++i) {
        // Icons are made on the first pass with images on, and kept. Turning images off only
        // clears the tab icons. m_tabImages follows Pages by index.
        if (shown && i >= m_tabImages.size())
            m_tabImages.append(style()->standardIcon(Pages[i].image));
        m_ui->pcMain->setTabIcon(i, shown ? m_tabImages.at(i) : QIcon());
    }
    m_tabImagesShown = shown;
    m_tabImagesCount = count;
}

void TVazor_Frm::SavePlacementValues(rz::SettingsStore &store, const QString &path)
{
    store.writeBool(path + EcrFilteredValue, FDataModule->cldsEcr.isFiltered());
}

void TVazor_Frm::RestorePlacementValues(rz::SettingsStore &store, const QString &path)
{
    // With no stored value, the entries stay filtered and the cancelled ones stay hidden.
    FDataModule->cldsEcr.setFiltered(store.readBool(path + EcrFilteredValue, true));
}

// ---------------------------------------------------------------- the code box

void TVazor_Frm::StartRecord(const QString &code)
{
    TVazor_DM &dm = *FDataModule;
    dm.SetDefaultCode(code);
    // The default code is cleared when StartRecord leaves, even if NewRiza raises, so it cannot
    // carry over into a later new asset.
    const auto forget = qScopeGuard([&dm] { dm.SetDefaultCode(QString()); });
    dm.NewRiza();
}

// ---------------------------------------------------------------- the commands

void TVazor_Frm::aModifierExecute()
{
    m_ui->edIntitule->setFocus();
    FDataModule->cldsMain.edit();
}

void TVazor_Frm::aSupprimerExecute()
{
    const rz::WaitCursor wait;
    FDataModule->ApplyDelete();
}

void TVazor_Frm::aOKExecute()
{
    // A code typed for a new asset is its code, even before the box is left.
    if (CodeBox()->hasFocus() && IsNewRecord())
        CodeBoxExitHandler();
    const rz::WaitCursor wait;
    FDataModule->ApplyPost(nullptr);
}

void TVazor_Frm::aAnnulerExecute()
{
    FDataModule->ApplyCancel(true);
}

void TVazor_Frm::aRafraichirExecute()
{
    const rz::WaitCursor wait;
    FDataModule->RefreshAll();
}

void TVazor_Frm::aAjouterExecute()
{
    // The code box is emptied after the new asset starts, so its code is typed there.
    FDataModule->NewRiza();
    CodeBox()->setFocus();
    CodeBox()->clear();
}

void TVazor_Frm::aAppliquerModeleExecute()
{
    // The template is applied only when one was chosen.
    if (m_helpListProfils->Execute())
        FDataModule->ApplyTemplate();
}

void TVazor_Frm::aAppliquerTVAExecute()
{
    DataSet &main = FDataModule->cldsMain;
    // The VAT is the folder's default rate applied to the HT value, written through the VAT
    // editor's data link.
    const rz::Currency ht = currencyOf(main.fieldByName(QStringLiteral("ValeurHT")));
    m_description->edTVA->dataLink().write([&](rz::Field &f) { f.setAsCurrency(m_globals.DefaultTVAOf(ht)); });
}

void TVazor_Frm::aReinitPlanExecute(bool accounting, bool tax)
{
    TVazor_DM &dm = *FDataModule;
    // The plans to reset are accounting, tax or both, as the submenu item chose.
    TDotTypes plans;
    if (accounting)
        plans.insert(dtComptable);
    if (tax)
        plans.insert(dtFiscale);
    const rz::WaitCursor wait;
    // The asset's CalculRetrospectif flag is passed along with the plans.
    dm.ReinitPlan(plans, flagOf(dm.cldsMain.fieldByName(QStringLiteral("CalculRetrospectif"))), true);
}

void TVazor_Frm::aVoirEcrAnnuleesExecute()
{
    DataSet &entries = FDataModule->cldsEcr;
    // Each run toggles between showing and hiding the cancelled entries; UpdateCommands then sets
    // the action's tick to match.
    entries.setFiltered(!entries.isFiltered());
}

void TVazor_Frm::aVerifEcrExecute()
{
    const rz::WaitCursor wait;
    FDataModule->VerifEcr();
}

void TVazor_Frm::aGenDotIntExecute()
{
    TRizaAddDotInt_Frm dialog(this);
    // Cancelling the date dialog builds nothing.
    if (dialog.exec() != QDialog::Accepted)
        return;
    TVazor_DM &dm = *FDataModule;
    const rz::WaitCursor wait;
    dm.CheckEcrDotInt(dm.BuildEcrDotInt(dialog.Date(), false));
}

void TVazor_Frm::aSupDotIntExecute()
{
    TVazor_DM &dm = *FDataModule;
    // The date of the current entry, which the enabling rule requires to be an intermediate
    // depreciation.
    const rz::DateTime date = dateOf(dm.cldsEcr.fieldByName(QStringLiteral("DateEffet")));
    const rz::WaitCursor wait;
    dm.CheckEcrDotInt(dm.BuildEcrDotInt(date, true));
}

void TVazor_Frm::RecodingRiza()
{
    RecodeRecord();
}

void TVazor_Frm::aDupliquerExecute()
{
    // A code still in the focused box is processed before the module checks cloning.
    if (CodeBox()->hasFocus())
        CodeBoxExitHandler();
    TVazor_DM &dm = *FDataModule;
    // Checked before the dialog opens; if the check raises, no dialog shows.
    dm.CheckCloningEnabled();
    TDuplicationRiza_Frm dialog(dm, this);
    // The title names the asset by its Code and Intitulé.
    dialog.setWindowTitle(rz::Format(QStringLiteral("Dupliquer [%s] [%s]"),
                                     {dm.cldsMain.fieldByName(QStringLiteral("Code")).asString(),
                                      dm.cldsMain.fieldByName(QStringLiteral("Intitulé")).asString()}));
    dialog.exec();
}

void TVazor_Frm::aEclatementExecute()
{
    ExitCodeBoxIfFocused();
    ShowEclatementFrm(*FDataModule, this);
    // Once the modal dialog closes, the current page's check runs again.
    PageControlChange();
}

void TVazor_Frm::aSupprimerEclatementExecute()
{
    // Undoing rebuilds the plans and entries of the whole family.
    const rz::WaitCursor wait;
    FDataModule->UnSplitComposite();
}

void TVazor_Frm::aAideExecute()
{
    rz::HelpFile::showContext(HelpContext);
}

void TVazor_Frm::PageControlChange()
{
    // Re-entry is refused: a check that changes the page, or a page shown by focusControl, does
    // not start another check.
    if (m_pageChanging)
        return;
    const QScopedValueRollback<bool> changing(m_pageChanging, true);
    TVazor_DM &dm = *FDataModule;
    // Without an asset there is nothing to check.
    if (!dm.cldsMain.isActive() || dm.cldsMain.isEmpty())
        return;
    switch (CurrentPage()) {
    case VazorPage::Plans: {
        const rz::WaitCursor wait;
        dm.CheckPlans();
        break;
    }
    case VazorPage::Ecritures: {
        const rz::WaitCursor wait;
        dm.CheckEcrs(false);
        break;
    }
    case VazorPage::Comptabilite:
        dm.CheckStates(false, false);
        break;
    // The component total follows the updated list.
    case VazorPage::Composants: {
        const rz::WaitCursor wait;
        dm.UpdateComponents(false);
        RefreshComponentTotal();
        break;
    }
    default:
        break;
    }
}

// ---------------------------------------------------------------- keys

void TVazor_Frm::PostDetail(DataSet &details)
{
    // Only a row in edit or insert is posted. Otherwise the key is still consumed by eventFilter.
    if (details.state() == rz::DataSetState::Edit || details.state() == rz::DataSetState::Insert)
        details.post();
}

bool TVazor_Frm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const bool ctrlE = key->key() == Qt::Key_E && (key->modifiers() & Qt::ControlModifier);
        const std::pair<QWidget *, DataSet *> frames[] = {{m_reval->gbDonnees, &FDataModule->cldsReval},
                                                          {m_prov->gbDonnees, &FDataModule->cldsProv}};
        auto *widget = qobject_cast<QWidget *>(watched);
        for (const auto &[frame, details] : frames) {
            // The filter is installed on the editors of both frames; the key goes to the frame
            // that holds the widget.
            if (!widget || !frame->isAncestorOf(widget))
                continue;
            // Enter belongs to a memo; Ctrl+E posts from anywhere in the frame.
            const bool memo = qobject_cast<rz::DBRichEdit *>(widget) != nullptr;
            // A rich-text memo keeps Enter for its new lines, while Ctrl+E posts from any editor
            // of the frame. Either way the key is consumed and the commands are refreshed.
            if ((enter && !memo) || ctrlE) {
                // The dataset pointer is copied into the guarded lambda.
                rz::runGuarded([this, details = details] { PostDetail(*details); });
                UpdateCommands();
                return true;
            }
        }
    }
    return rz::RecordCard::eventFilter(watched, event);
}

TVazor_Frm *ShowVazorFrm(TGlobalDataModule &globals, qint32 iID, qint32 iAction)
{
    // ShowSingleForm receives the factory; the cast gives null when it returns something other
    // than a TVazor_Frm.
    return qobject_cast<TVazor_Frm *>(ShowSingleForm(
        TVazor_Frm::staticMetaObject, [&globals] { return new TVazor_Frm(globals); }, iID, iAction));
}

// ---------------------------------------------------------------- the family

void TVazor_Frm::aAttacherComposantExecute()
{
    // The list's query comes from the module at each use, so it reflects the composite being
    // shown.
    m_helpListComposants->SetCommandText(FDataModule->GetComponentListSQLText());
    m_helpListComposants->SetCommandParams(FDataModule->GetComponentListParams());
    // The last choice is cleared, so a stale code is never linked.
    m_helpListComposants->SetResultData(QVariant());
    if (!m_helpListComposants->Execute())
        return;
    const QString code = m_helpListComposants->ResultData().toString();
    // An empty result links nothing; the total is refreshed either way once the list was
    // confirmed.
    if (!code.isEmpty())
        FDataModule->LinkComponent(code);
    RefreshComponentTotal();
}

void TVazor_Frm::RefreshComponentTotal()
{
    // The gross value of the components in service (VBA).
    const DataSet &components = FDataModule->cldsComponent;
    // Sum of BaseVBA over the component rows. A closed list or an invalid result shows zero with
    // the folder's decimals.
    const QVariant total =
        components.isActive() ? components.aggregate(rz::AggregateKind::Sum, QStringLiteral("BaseVBA")) : QVariant();
    m_composants->txVBA->setText(
        (total.isValid() ? total.value<rz::Currency>() : rz::Currency()).toFrench(m_globals.nbDecDossier()));
}
