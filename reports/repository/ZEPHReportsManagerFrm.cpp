/*
 * Provides the window for managing reports and style sheets. A QTreeWidget mirrors the data
 * module's folder dataset (cldsReportTree), and a read-only grid shows the objects dataset
 * (cldsReportLayout), which appears to hold the rows of the current folder. Every command is a
 * QAction filed by name in m_actions. UpdateActions sets what each command may do from both
 * datasets' states, the current folder and the admin mode, and the popup lists the visible
 * commands in a fixed order. The data module calls back through OnTreeRebuilt and
 * OnLayoutScrolled, which the constructor sets and the destructor clears. Closing posts pending
 * edits, saves the placement and reports whether the menu needs rebuilding.
 */
#include "reports/repository/ZEPHReportsManagerFrm.h"

#include "framework/ZEPHUtils.h"
#include "framework/forms/KVAppOptions.h"
#include "framework/forms/ZEPHDBActions.h"
#include "framework/forms/ZEPHFormsUtils.h"
#include "platform/core/Exception.h"
#include "platform/data/DataSet.h"
#include "platform/report/ReportRenderer.h"
#include "platform/report/ReportXml.h"
#include "platform/report/StyleSheet.h"
#include "platform/reportui/FrameDialog.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/ActionHint.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/WindowPlacement.h"
#include "reports/repository/RepositoryColumns.h"
#include "reports/repository/ZEPHReportsManager.h"
#include "reports/repository/ZEPHReportsManagerDM.h"
#include "ui_ZEPHReportsManagerFrm.h"

#include <QtCore/QMimeData>
#include <QtGui/QAction>
#include <QtGui/QCloseEvent>
#include <QtGui/QDrag>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLayout>
#include <QtWidgets/QMenu>
#include <QtWidgets/QTreeWidgetItem>

using rz::DataSet;
using DM = TZEPHReportsManager_DM;

// Used by AdaptControls only when the manager gives no title of its own; the admin caption is
// picked while AdminMode() is true.
const QString TZEPHReportsManager_Frm::Caption = QStringLiteral("Gestion des états");
const QString TZEPHReportsManager_Frm::AdminCaption = QStringLiteral("Gestion des états - Mode administration");

namespace {

using rz::reportcol::ButtonIcon;
using rz::reportcol::Description;
using rz::reportcol::IdLayout;
using rz::reportcol::IdParent;
using rz::reportcol::IdTree;
using rz::reportcol::Standard;
// Carries the dragged object's IdLayout as decimal text from the grid's viewport to the tree's
// viewport; dragEvent refuses anything without this format.
const QString ObjectMime = QStringLiteral("application/x-riza-report-object");
// Each tree item keeps its folder id under this role; selection, renaming, drop targets and the
// folder walks read it back.
constexpr int IdRole = Qt::UserRole;

/// The captions of the object commands, for reports and for style sheets,
/// and the text of the sheet's hint where it is not its caption's.
struct ObjectCaptions
{
    // The objectName of the action whose text is swapped; showObjectPage skips names with no
    // action.
    const char *name;
    const char *report;
    const char *sheet;
    // Left null, the sheet hint is built from the sheet caption itself; set, it replaces that
    // caption in the hint only, never in the visible text.
    const char *sheetHint = nullptr;
};
// Walked by showObjectPage each time the object page changes, replacing the generic "objet"
// captions that the constructor gives these seven commands.
constexpr ObjectCaptions objectCaptions[] = {
    {"aAppendObject", "Ajouter un nouvel état", "Ajouter une nouvelle feuille"},
    {"aDeleteObject", "Supprimer l'état", "Supprimer la feuille"},
    {"aCopyObject", "Créer nouvel état comme", "Créer nouvelle feuille comme"},
    {"aAppendStdObject", "Ajouter un nouvel état standard", "Ajouter une nouvelle feuille standard",
     "Ajouter un nouvelle feuille standard"},
    {"aCopyStdObject", "Créer nouvel état standard comme", "Créer nouvelle feuille standard comme"},
    {"aLoadLayout", "Charger le dessin d'état depuis un fichier...", "Charger la feuille depuis un fichier...",
     "Charger la feuille de styles depuis un fichier"},
    {"aSaveLayout", "Sauver le dessin d'état dans un fichier...", "Sauver la feuille dans un fichier...",
     "Sauver la feuille de styles dans un fichier"},
};

/// A command's hint: its text without the closing dots, a bar, and again.
QString hintOf(const QString &text)
{
    QString shortText = text;
    // For example "Couleur..." gives "Couleur|Couleur", and a text with no dots is only doubled.
    while (shortText.endsWith(u'.'))
        shortText.chop(1);
    return shortText + u'|' + shortText;
}

} // namespace

// Order matters here: setupUi creates every ui member, the commands must be in m_actions before
// the buttons, the popup and UpdateActions look them up, and AdaptControls must run before the
// size is measured.
TZEPHReportsManager_Frm::TZEPHReportsManager_Frm(TZEPHReportsManager &manager, QWidget *parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::ZEPHReportsManagerFrm>()), m_manager(manager),
      m_dm(manager.ReportsManagerDM())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("ZEPHReportsManager_Frm"));
    // Qt deletes the window once it closes, so the destructor runs right after closeEvent.
    setAttribute(Qt::WA_DeleteOnClose);
    if (!m_manager.Title().isEmpty())
        setWindowTitle(m_manager.Title());
    // Clears the flag that closeEvent reads, so only changes made while this window is open lead
    // to a menu rebuild.
    m_dm.SetNeedRefreshMenu(false);

    DataSet &layouts = m_dm.cldsReportLayout();
    // Hidden only in the grid; bindFields still binds most of these fields to edit controls on the
    // panels.
    for (const char *hidden : {"Formulaire", "FiltreSQL", "MenuOrder", "ButtonIcon", "ButtonHeigth", "ButtonWidth"})
        layouts.fieldByName(QString::fromLatin1(hidden)).setVisible(false);
    layouts.fieldByName(rz::reportcol::VersBD).setDisplayLabel(QStringLiteral("Version"));
    ui->grdObjects->setDataSet(&layouts);
    ui->grdObjects->setReadOnly(true);
    // Width in pixels of the first grid column.
    ui->grdObjects->setColumnWidth(0, 240); // the name
    bindFields();

    // The commands, each in the popup.
    addCommand("aClose", QStringLiteral("Fermer"), {}, nullptr);
    connect(action(QStringLiteral("aClose")), &QAction::triggered, this, &QWidget::close);
    // Checkable and checked, with no handler connected here.
    QAction *conceptMode = addCommand("aConceptMode", QStringLiteral("Mode conception"), {}, nullptr);
    conceptMode->setCheckable(true);
    conceptMode->setChecked(true);
    addCommand("aInsertFolder", QStringLiteral("Insérer un nouveau dossier"), {},
               &TZEPHReportsManager_Frm::insertFolder);
    // Collected so that AdaptControls can hide them outside admin mode; PopupActions then leaves
    // them out because they are invisible.
    m_adminActions << addCommand("aInsertStdFolder", QStringLiteral("Insérer une nouveau dossier standard"), {},
                                 &TZEPHReportsManager_Frm::insertStandardFolder);
    addCommand("aDeleteFolder", QStringLiteral("Supprimer le dossier"), {}, &TZEPHReportsManager_Frm::deleteFolder);
    // The framework's post and cancel actions work on the dataset they are given. They are filed
    // by name by hand so that the popup order can find them.
    auto *postFolder = new TZEPHDataSetPost(this);
    postFolder->setText(QStringLiteral("Valider"));
    postFolder->setObjectName(QStringLiteral("aPostFolder"));
    postFolder->setDataSet(&m_dm.cldsReportTree());
    m_actions.insert(postFolder->objectName(), postFolder);
    auto *cancelFolder = new TZEPHDataSetCancel(this);
    cancelFolder->setText(QStringLiteral("Annuler les modifications"));
    cancelFolder->setObjectName(QStringLiteral("aCancelFolder"));
    cancelFolder->setDataSet(&m_dm.cldsReportTree());
    m_actions.insert(cancelFolder->objectName(), cancelFolder);
    // Because it has a shortcut, addCommand also adds it to the window so the key works anywhere
    // in it.
    addCommand("aAppendObject", QStringLiteral("Ajouter un nouvel objet"), QKeySequence(Qt::CTRL | Qt::Key_A),
               &TZEPHReportsManager_Frm::appendObject);
    m_adminActions << addCommand("aAppendStdObject", QStringLiteral("Ajouter un nouvel objet standard"), {},
                                 &TZEPHReportsManager_Frm::appendStandardObject);
    addCommand("aCopyObject", QStringLiteral("Créer nouvel objet comme"), QKeySequence(Qt::CTRL | Qt::Key_N),
               &TZEPHReportsManager_Frm::copyObject);
    m_adminActions << addCommand("aCopyStdObject", QStringLiteral("Créer nouvel objet standard comme"), {},
                                 &TZEPHReportsManager_Frm::copyStandardObject);
    addCommand("aDeleteObject", QStringLiteral("Supprimer l'objet"), {}, &TZEPHReportsManager_Frm::deleteObject);
    auto *postObject = new TZEPHDataSetPost(this);
    postObject->setText(QStringLiteral("Valider la saisie"));
    postObject->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    postObject->setObjectName(QStringLiteral("aPostObject"));
    postObject->setDataSet(&layouts);
    m_actions.insert(postObject->objectName(), postObject);
    auto *cancelObject = new TZEPHDataSetCancel(this);
    cancelObject->setText(QStringLiteral("Annuler les modifications en cours"));
    cancelObject->setObjectName(QStringLiteral("aCancelObject"));
    cancelObject->setDataSet(&layouts);
    m_actions.insert(cancelObject->objectName(), cancelObject);
    addCommand("aPrintReport", QStringLiteral("Imprimer l'état"), QKeySequence(Qt::CTRL | Qt::Key_P),
               &TZEPHReportsManager_Frm::printReport);
    addCommand("aDesignReport", QStringLiteral("Modifier le dessin d'état"), {},
               &TZEPHReportsManager_Frm::designReport);
    addCommand("aLoadLayout", QStringLiteral("Charger le dessin d'état depuis un fichier..."), {},
               &TZEPHReportsManager_Frm::loadLayout);
    addCommand("aSaveLayout", QStringLiteral("Sauvegarder le dessin d'état dans un fichier..."), {},
               &TZEPHReportsManager_Frm::saveLayout);
    addCommand("aImportObjectPicture", QStringLiteral("Importer une image pour l'objet..."), {},
               &TZEPHReportsManager_Frm::importObjectPicture);
    addCommand("aClearObjectPicture", QStringLiteral("Supprimer l'image de l'objet..."), {},
               &TZEPHReportsManager_Frm::clearObjectPicture);
    addCommand("aImportFolderPicture", QStringLiteral("Importer une image pour le dossier..."), {},
               &TZEPHReportsManager_Frm::importFolderPicture);
    addCommand("aClearFolderPicture", QStringLiteral("Supprimer l'image du dossier..."), {},
               &TZEPHReportsManager_Frm::clearFolderPicture);
    addCommand("aRefresh", QStringLiteral("Raffraichir"), QKeySequence(Qt::Key_F5), &TZEPHReportsManager_Frm::refresh);
    addCommand("aAddStyle", QStringLiteral("Ajouter un style"), {}, &TZEPHReportsManager_Frm::addStyle);
    addCommand("aDeleteStyle", QStringLiteral("Supprimer le style"), {}, &TZEPHReportsManager_Frm::deleteStyle);
    addCommand("aStyleColor", QStringLiteral("Couleur..."), {}, &TZEPHReportsManager_Frm::styleColor);
    addCommand("aStyleFont", QStringLiteral("Police..."), {}, &TZEPHReportsManager_Frm::styleFont);
    addCommand("aStyleFrame", QStringLiteral("Bordures..."), {}, &TZEPHReportsManager_Frm::styleFrame);

    buildExchange();

    // The panels' buttons run the same commands.
    ui->btReportPost->setDefaultAction(postObject);
    ui->btReportCancel->setDefaultAction(cancelObject);
    ui->btReportNew->setDefaultAction(action(QStringLiteral("aAppendObject")));
    ui->btReportDesign->setDefaultAction(action(QStringLiteral("aDesignReport")));
    ui->btReportPrint->setDefaultAction(action(QStringLiteral("aPrintReport")));
    ui->btSheetPost->setDefaultAction(postObject);
    ui->btSheetCancel->setDefaultAction(cancelObject);
    ui->btSheetNew->setDefaultAction(action(QStringLiteral("aAppendObject")));
    ui->btStyleAdd->setDefaultAction(action(QStringLiteral("aAddStyle")));
    ui->btStyleDelete->setDefaultAction(action(QStringLiteral("aDeleteStyle")));
    ui->btStyleColor->setDefaultAction(action(QStringLiteral("aStyleColor")));
    ui->btStyleFont->setDefaultAction(action(QStringLiteral("aStyleFont")));
    ui->btStyleFrame->setDefaultAction(action(QStringLiteral("aStyleFrame")));
    // The style buttons keep their whole captions, the dots included.
    for (const char *name : {"aStyleColor", "aStyleFont", "aStyleFrame"})
        action(QString::fromLatin1(name))->setIconText(action(QString::fromLatin1(name))->text());

    // Emptied and refilled on every request by popup().
    m_popup = new QMenu(this);
    connect(ui->TreeView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { popup(pos, ui->TreeView->viewport()); });
    connect(ui->grdObjects, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { popup(pos, ui->grdObjects->viewport()); });
    // While RefreshTreeView rebuilds the items, selectFolder and folderRenamed return at once on
    // m_buildingTree.
    connect(ui->TreeView, &QTreeWidget::currentItemChanged, this,
            rz::guarded([this](QTreeWidgetItem *item, QTreeWidgetItem *) { selectFolder(item); }));
    connect(ui->TreeView, &QTreeWidget::itemChanged, this,
            rz::guarded([this](QTreeWidgetItem *item, int) { folderRenamed(item); }));
    // Picking another style can change whether the per-style commands apply; each change to the
    // panel's sheet is written back into the layout field.
    connect(ui->pnlStyles, &rz::StyleSheetPanel::CurrentChanged, this, &TZEPHReportsManager_Frm::UpdateActions);
    connect(ui->pnlStyles, &rz::StyleSheetPanel::Changed, this, &TZEPHReportsManager_Frm::writeStyles);
    // The filters feed eventFilter: Ctrl+Del on the tree and grid, drag start on the grid's
    // viewport, drops on the tree's viewport and double-clicks on both pictures.
    ui->TreeView->installEventFilter(this);
    ui->grdObjects->installEventFilter(this);
    // An object dragged from the grid onto a folder of the tree moves there.
    ui->grdObjects->setDragEnabled(false);
    ui->grdObjects->viewport()->installEventFilter(this);
    ui->TreeView->setAcceptDrops(true);
    ui->TreeView->viewport()->setAcceptDrops(true);
    ui->TreeView->viewport()->installEventFilter(this);
    ui->imgFolder->installEventFilter(this);
    ui->imgReport->installEventFilter(this);

    // The commands follow the rows.
    for (DataSet *ds : {&m_dm.cldsReportTree(), &layouts}) {
        connect(ds, &DataSet::currentChanged, this, [this] {
            UpdateActions();
            showPicture();
        });
        connect(ds, &DataSet::stateChanged, this, &TZEPHReportsManager_Frm::UpdateActions);
        connect(ds, &DataSet::dataReset, this, [this] {
            UpdateActions();
            showPicture();
        });
    }
    // RefreshStylesPanel returns at once unless the sheet page is shown, so report rows cost
    // nothing here.
    connect(&layouts, &DataSet::currentChanged, this, &TZEPHReportsManager_Frm::RefreshStylesPanel);
    // The destructor sets both back to nullptr, so the data module never calls into a deleted
    // window.
    m_dm.OnTreeRebuilt = [this] { RefreshTreeView(); };
    m_dm.OnLayoutScrolled = [this] { RefreshStylesPanel(); };

    // Shows or hides the form and filter controls and sets the description height, which changes
    // the size hints measured next.
    AdaptControls();
    // Large enough for each page whole. The placement kept under the
    // manager's path places the window and keeps its size where it is
    // larger: one kept smaller than a page needs would cut that page.
    const QSize whole = wholePagesSize();
    rz::WindowPlacement placement;
    if (rz::SettingsStore *store = m_manager.AppStorage())
        placement = rz::WindowPlacement::read(*store, m_manager.AppStoragePath());
    if (placement.isValid()) {
        // For example a kept size of 800x500 with whole pages of 900x450 becomes 900x500; a larger
        // kept size is left as it is.
        placement.bounds.setSize(placement.bounds.size().expandedTo(whole));
        placement.applyTo(this);
    } else {
        resize(whole);
    }
    FitFormToDesktop(this, false);
    // Built last, once the callbacks and the size are set; it also selects the folder and the
    // object page that match it.
    RefreshTreeView();
}

// Undoes the two callbacks set in the constructor; the data module outlives this window.
TZEPHReportsManager_Frm::~TZEPHReportsManager_Frm()
{
    m_dm.OnTreeRebuilt = nullptr;
    m_dm.OnLayoutScrolled = nullptr;
}

// Only actions with a shortcut are added to the window, with a window-wide context so the key
// works without a menu open. After the run method, the guarded wrapper calls UpdateActions. The
// name is the key in m_actions, and a second action with the same name would replace the first.
QAction *TZEPHReportsManager_Frm::addCommand(const char *name, const QString &caption, const QKeySequence &shortcut,
                                             void (TZEPHReportsManager_Frm::*run)())
{
    auto *a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty()) {
        a->setShortcut(shortcut);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    if (run)
        connect(a, &QAction::triggered, this, rz::guarded([this, run] {
                    (this->*run)();
                    UpdateActions();
                }));
    m_actions.insert(a->objectName(), a);
    return a;
}

// Returns nullptr for an unknown name. showObjectPage checks for that, while the visibility calls
// and the double-click handling take the action as present.
QAction *TZEPHReportsManager_Frm::action(const QString &name) const
{
    return m_actions.value(name);
}

void TZEPHReportsManager_Frm::bindFields()
{
    DataSet &tree = m_dm.cldsReportTree();
    DataSet &layouts = m_dm.cldsReportLayout();
    // Generic, so one binder serves line edits, check boxes and any other control with setDataSet
    // and setDataField.
    const auto bind = [](auto *control, DataSet &ds, const char *field) {
        control->setDataSet(&ds);
        control->setDataField(QString::fromLatin1(field));
    };
    bind(ui->edFolderName, tree, "Description");
    bind(ui->cbFolderMenu, tree, "VisibleInMenu");
    bind(ui->edFolderStd, tree, "Standard");
    bind(ui->edFolderOrder, tree, "MenuOrder");
    bind(ui->edFolderWidth, tree, "ButtonWidth");
    bind(ui->edFolderHeight, tree, "ButtonHeigth");
    bind(ui->cbSubMenu, tree, "CreateSubMenu");
    bind(ui->edReportName, layouts, "Description");
    bind(ui->edReportDescr, layouts, "DescriptionLongue");
    bind(ui->edReportStd, layouts, "Standard");
    bind(ui->edFilter, layouts, "FiltreSQL");
    bind(ui->cbReportMenu, layouts, "VisibleInMenu");
    bind(ui->edReportOrder, layouts, "MenuOrder");
    bind(ui->edReportWidth, layouts, "ButtonWidth");
    bind(ui->edReportHeight, layouts, "ButtonHeigth");
    bind(ui->edSheetName, layouts, "Description");
    bind(ui->edSheetDescr, layouts, "DescriptionLongue");
    bind(ui->edSheetStd, layouts, "Standard");
    bind(ui->cbSheetMenu, layouts, "VisibleInMenu");

    // Keeps the form combo on the current row's Formulaire value whenever the row, its data or its
    // fields change.
    const auto showForm = [this] { showReportForm(); };
    connect(&layouts, &DataSet::currentChanged, this, showForm);
    connect(&layouts, &DataSet::dataReset, this, showForm);
    connect(&layouts, &DataSet::fieldsChanged, this, showForm);
    connect(&layouts, &DataSet::fieldChanged, this, showForm);
    // activated fires only on a user choice, not on setCurrentIndex. An empty dataset is ignored,
    // and a browsing row is put into edit; the row stays in edit until it is posted.
    connect(ui->cbForm, &QComboBox::activated, this, rz::guarded([this](int index) {
                DataSet &l = m_dm.cldsReportLayout();
                if (l.isEmpty())
                    return;
                if (l.state() == rz::DataSetState::Browse)
                    l.edit();
                l.fieldByName(QStringLiteral("Formulaire")).setAsInteger(index);
            }));
    // Enter in a folder's name posts it; what is left in edit is posted when
    // the window closes.
    connect(ui->edFolderName, &QLineEdit::returnPressed, this, rz::guarded([this] {
                // Posts both a new folder and an edited one, since either state differs from
                // Browse.
                if (m_dm.cldsReportTree().state() != rz::DataSetState::Browse)
                    m_dm.cldsReportTree().post();
            }));
}

// ---------------------------------------------------------------- adapting

void TZEPHReportsManager_Frm::AdaptControls()
{
    // Can run again after the mode changes; the title is set only when the manager gives none.
    const bool admin = m_manager.AdminMode();
    if (m_manager.Title().isEmpty())
        setWindowTitle(admin ? AdminCaption : Caption);
    m_dm.SetAdminMode(admin);
    const QStringList forms = m_manager.AttachedForms();
    ui->cbForm->clear();
    ui->cbForm->addItems(forms);
    showReportForm();
    // With no attached forms, the form and filter controls are hidden, and the long description
    // gets 120 pixels of height instead of 41.
    const bool withForms = !forms.isEmpty();
    for (QWidget *w : {static_cast<QWidget *>(ui->cbForm), static_cast<QWidget *>(ui->lblForm),
                       static_cast<QWidget *>(ui->edFilter), static_cast<QWidget *>(ui->lblFilter)})
        w->setVisible(withForms);
    ui->edReportDescr->setMaximumHeight(withForms ? 41 : 120);
    ui->edReportDescr->setMinimumHeight(withForms ? 41 : 120);
    // The popup leaves out invisible actions, so hiding them here also removes them from the menu.
    for (QAction *a : std::as_const(m_adminActions))
        a->setVisible(admin);
    if (TKVApplicationOptions *options = GetKVApplicationOptions())
        options->ApplyOptionsTo(this, true);
    UpdateActions();
}

int TZEPHReportsManager_Frm::currentFolderID() const
{
    const DataSet &tree = m_dm.cldsReportTree();
    // An empty tree counts as the root folder, and UpdateActions then refuses the folder and
    // append commands.
    return tree.isEmpty() ? DM::RootFolderID : int(tree.fieldByName(IdTree).asInteger());
}

int TZEPHReportsManager_Frm::topFolderID() const
{
    QTreeWidgetItem *item = ui->TreeView->currentItem();
    // Climbs while the id is above StylesFolderID and a parent exists. It stops on the first
    // ancestor at or below that id, or on a top-level item; with no current item the result is -1.
    while (item && item->data(0, IdRole).toInt() > DM::StylesFolderID && item->parent())
        item = item->parent();
    return item ? item->data(0, IdRole).toInt() : -1;
}

// Uses the same climb as topFolderID, then titles the objects box with that folder's name padded
// by spaces and picks the report or sheet page.
void TZEPHReportsManager_Frm::AdaptDataBox(bool bForced)
{
    QTreeWidgetItem *item = ui->TreeView->currentItem();
    while (item && item->data(0, IdRole).toInt() > DM::StylesFolderID && item->parent())
        item = item->parent();
    if (!item) {
        ui->gbObjects->setTitle(QString());
        return;
    }
    ui->gbObjects->setTitle(QStringLiteral(" %1 ").arg(item->text(0)));
    Q_UNUSED(bForced) // only the editing mode is built: its panels always follow
    const bool sheets = item->data(0, IdRole).toInt() == DM::StylesFolderID;
    showObjectPage(sheets);
    if (sheets)
        RefreshStylesPanel();
}

void TZEPHReportsManager_Frm::showObjectPage(bool sheets)
{
    ui->stkObject->setCurrentWidget(sheets ? ui->pgSheet : ui->pgReport);
    for (const ObjectCaptions &c : objectCaptions) {
        if (QAction *a = action(QString::fromLatin1(c.name))) {
            const QString caption = QString::fromUtf8(sheets ? c.sheet : c.report);
            a->setText(caption);
            // For example, on the sheet page aLoadLayout shows "Charger la feuille depuis un
            // fichier..." while its hint uses the sheetHint text; on the report page the hint is
            // the caption without its dots.
            rz::setActionHint(a, hintOf(sheets && c.sheetHint ? QString::fromUtf8(c.sheetHint) : caption));
        }
    }
    // Hiding these on the sheet page also removes them from the popup, which skips invisible
    // actions.
    action(QStringLiteral("aPrintReport"))->setVisible(!sheets);
    action(QStringLiteral("aDesignReport"))->setVisible(!sheets);
}

QSize TZEPHReportsManager_Frm::wholePagesSize()
{
    // Each object page as it shows, with its commands' captions: a page
    // never shown keeps the hints its layouts took before its buttons had
    // their captions, so its layouts are laid out afresh before measuring.
    QSize whole;
    // Leaves the sheet page shown after the last pass; RefreshTreeView then shows the page that
    // matches the folder through AdaptDataBox.
    for (const bool sheets : {false, true}) {
        showObjectPage(sheets);
        QWidget *page = ui->stkObject->currentWidget();
        for (QLayout *l : page->findChildren<QLayout *>())
            l->invalidate();
        for (QWidget *w = page; w && w != this; w = w->parentWidget())
            w->updateGeometry();
        layout()->activate();
        whole = whole.expandedTo(sizeHint());
    }
    // The splitter's hint leaves out its handles.
    whole.rwidth() += ui->splitter->handleWidth() * (ui->splitter->count() - 1);
    if (const QScreen *shown = screen())
        whole = whole.boundedTo(shown->availableGeometry().size());
    return whole;
}

void TZEPHReportsManager_Frm::RefreshTreeView()
{
    DataSet &tree = m_dm.cldsReportTree();
    // Read before clear(), while the dataset row still names the folder to select again.
    const int current = currentFolderID();
    // Clearing and adding items emit currentItemChanged and itemChanged; this flag makes their
    // handlers do nothing meanwhile.
    m_buildingTree = true;
    ui->TreeView->clear();
    QHash<int, QTreeWidgetItem *> items;
    QList<std::pair<int, int>> links; // (id, parent)
    const int idField = tree.fieldByName(IdTree).index();
    const int parentField = tree.fieldByName(IdParent).index();
    const int nameField = tree.fieldByName(Description).index();
    // Every item is created in a first pass and linked in a second, so a child row that comes
    // before its parent's row still finds that parent.
    for (int row = 0; row < tree.recordCount(); ++row) {
        const int id = tree.valueAt(row, idField).toInt();
        auto *item = new QTreeWidgetItem(QStringList{tree.valueAt(row, nameField).toString()});
        item->setData(0, IdRole, id);
        item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsDropEnabled);
        items.insert(id, item);
        const QVariant parent = tree.valueAt(row, parentField);
        // A null parent becomes -1. That id matches no item, so the folder goes to the top level.
        links.append({id, parent.isValid() ? parent.toInt() : -1});
    }
    for (const auto &[id, parent] : links) {
        QTreeWidgetItem *item = items.value(id);
        // A row that names itself as parent, or names a parent with no row, is placed at the top
        // level.
        if (QTreeWidgetItem *p = parent != id ? items.value(parent) : nullptr)
            p->addChild(item);
        else
            ui->TreeView->addTopLevelItem(item);
    }
    if (QTreeWidgetItem *first = ui->TreeView->topLevelItem(0))
        first->setExpanded(true);
    // When the tree was empty or on the root, the reports folder is selected instead.
    const int select = current == DM::RootFolderID ? DM::ReportsFolderID : current;
    // Cleared before setCurrentItem, so selecting the item goes through selectFolder and moves the
    // dataset row.
    m_buildingTree = false;
    if (QTreeWidgetItem *item = items.value(select)) {
        for (QTreeWidgetItem *p = item->parent(); p; p = p->parent())
            p->setExpanded(true);
        ui->TreeView->setCurrentItem(item);
    }
    AdaptDataBox(true);
}

void TZEPHReportsManager_Frm::selectFolder(QTreeWidgetItem *item)
{
    if (m_buildingTree || !item)
        return;
    DataSet &tree = m_dm.cldsReportTree();
    // Posts any pending edit of the folder being left before the row moves; if the post throws,
    // the locate below never runs.
    tree.checkBrowseMode();
    tree.locate(IdTree, item->data(0, IdRole));
    AdaptDataBox();
    UpdateActions();
}

void TZEPHReportsManager_Frm::folderRenamed(QTreeWidgetItem *item)
{
    if (m_buildingTree || !item)
        return;
    DataSet &tree = m_dm.cldsReportTree();
    // Locating also moves the dataset's current row to the renamed folder.
    if (!tree.locate(IdTree, item->data(0, IdRole)))
        return;
    const QString name = item->text(0);
    // itemChanged fires for other changes to the item too, and this check avoids a needless edit
    // and post.
    if (name == tree.fieldByName(Description).asString())
        return;
    try {
        tree.edit();
        tree.fieldByName(Description).setAsString(name);
        tree.post();
    } catch (...) {
        tree.cancel();
        const QSignalBlocker block(ui->TreeView);
        item->setText(0, tree.fieldByName(Description).asString());
        throw;
    }
}

void TZEPHReportsManager_Frm::RefreshStylesPanel()
{
    if (ui->stkObject->currentWidget() != ui->pgSheet)
        return;
    // A local sheet gives the panel an empty byte array.
    ui->pnlStyles->SetSheet(m_dm.IsLocalStylesSheet() ? QByteArray() : m_dm.CurrentLayout());
}

// ---------------------------------------------------------------- enabling

bool TZEPHReportsManager_Frm::isUserRowOrAdmin(bool layout) const
{
    // An inactive or empty dataset allows nothing, even in admin mode.
    const DataSet &ds = layout ? m_dm.cldsReportLayout() : m_dm.cldsReportTree();
    if (!ds.isActive() || ds.isEmpty())
        return false;
    // Admin mode allows any row. Otherwise the first field must be null, as on a row not yet
    // posted, or above LastStandardID; standard rows at or below it stay read-only.
    return m_manager.AdminMode() || ds.field(0).isNull() || ds.field(0).asInteger() > DM::LastStandardID;
}

bool TZEPHReportsManager_Frm::isReport() const
{
    const DataSet &l = m_dm.cldsReportLayout();
    // Both isReport and isSheet are false on an empty dataset, so neither set of commands applies.
    return !l.isEmpty() && l.fieldByName(rz::reportcol::TypeObjet).asInteger() != DM::TypeStylesSheet;
}

bool TZEPHReportsManager_Frm::isSheet() const
{
    const DataSet &l = m_dm.cldsReportLayout();
    return !l.isEmpty() && l.fieldByName(rz::reportcol::TypeObjet).asInteger() == DM::TypeStylesSheet;
}

void TZEPHReportsManager_Frm::UpdateActions()
{
    // Does nothing until the constructor has created the commands.
    if (m_actions.isEmpty())
        return;
    const DataSet &tree = m_dm.cldsReportTree();
    const DataSet &l = m_dm.cldsReportLayout();
    const int folder = currentFolderID();
    // While either dataset is inserting or editing, the commands that add, copy or delete rows are
    // disabled.
    const bool browsing = tree.state() == rz::DataSetState::Browse && l.state() == rz::DataSetState::Browse;
    const bool object = !l.isEmpty();
    const bool local = m_dm.IsLocalStylesSheet();
    const bool userObject = isUserRowOrAdmin(true);
    const bool userFolder = isUserRowOrAdmin(false);
    const auto set = [this](const char *name, bool on) {
        if (QAction *a = action(QString::fromLatin1(name)))
            a->setEnabled(on);
    };
    set("aInsertFolder", browsing && folder != DM::RootFolderID && folder != DM::StylesFolderID);
    set("aInsertStdFolder", browsing && folder != DM::RootFolderID && folder != DM::StylesFolderID);
    set("aDeleteFolder", browsing && userFolder && folder > DM::StylesFolderID);
    set("aAppendObject", browsing && folder != DM::RootFolderID);
    set("aAppendStdObject", browsing && folder != DM::RootFolderID && m_manager.AdminMode());
    set("aCopyObject", browsing && object && !local);
    set("aCopyStdObject", browsing && object && !local && m_manager.AdminMode());
    set("aDeleteObject", browsing && object && userObject && !local);
    set("aPrintReport", object && isReport() && !m_dm.CurrentLayout().isEmpty());
    set("aDesignReport", object && isReport() && userObject);
    set("aLoadLayout", object && userObject);
    set("aSaveLayout", object && !m_dm.CurrentLayout().isEmpty());
    set("aImportObjectPicture", object && userObject);
    set("aClearObjectPicture", object && userObject);
    set("aImportFolderPicture", !tree.isEmpty() && userFolder);
    set("aClearFolderPicture", !tree.isEmpty() && userFolder);
    // Styles can be added only on a non-local sheet the user may change; delete, colour, font and
    // frame also need a current style in the panel.
    const bool styles = isSheet() && !local && userObject;
    const bool style = styles && ui->pnlStyles->HasCurrentStyle();
    set("aAddStyle", styles);
    set("aDeleteStyle", style);
    set("aStyleColor", style);
    set("aStyleFont", style);
    set("aStyleFrame", style);
    updateExchangeActions();
    // A style takes a new name in place under the same conditions.
    ui->pnlStyles->SetEditable(styles);
}

QList<QAction *> TZEPHReportsManager_Frm::PopupActions() const
{
    static const char *const order[] = {"aInsertFolder",
                                        "aInsertStdFolder",
                                        "aDeleteFolder",
                                        "aPostFolder",
                                        "aCancelFolder",
                                        "aAppendObject",
                                        "aAppendStdObject",
                                        "aCopyObject",
                                        "aCopyStdObject",
                                        "aDeleteObject",
                                        "aPostObject",
                                        "aCancelObject",
                                        "aPrintReport",
                                        "aDesignReport",
                                        "aLoadLayout",
                                        "aSaveLayout",
                                        "aImportObjectPicture",
                                        "aClearObjectPicture",
                                        "aImportFolderPicture",
                                        "aClearFolderPicture",
                                        "aAddStyle",
                                        "aDeleteStyle",
                                        "aStyleColor",
                                        "aStyleFont",
                                        "aStyleFrame",
                                        "aExportObject",
                                        "aExportUserObjects",
                                        "aExportStdObjects",
                                        "aExportRemove",
                                        "aExportEmpty",
                                        "aExportSave",
                                        "aImportOpen",
                                        "aImportHere",
                                        "aImportByPath",
                                        "aImportAllHere",
                                        "aImportAllByPath",
                                        "aImportEmpty",
                                        "aRefresh",
                                        "aConceptMode",
                                        "aExportMode",
                                        "aImportMode",
                                        "aClose"};
    // An entry shows when its tag is 0 or the current mode + 1; the standard
    // ones are hidden outside the administration mode.
    const int current = int(Mode()) + 1;
    QList<QAction *> list;
    for (const char *name : order) {
        QAction *a = action(QString::fromLatin1(name));
        // Names with no action, and actions hidden by admin mode or by the sheet page, are
        // skipped.
        if (!a || !a->isVisible())
            continue;
        const int tag = modeTag(a);
        if (tag == AnyModeTag || tag == current)
            list << a;
    }
    return list;
}

void TZEPHReportsManager_Frm::popup(const QPoint &pos, QWidget *from)
{
    // Opening the popup leaves the folder's edit.
    rz::runGuarded([this] { m_dm.cldsReportTree().checkBrowseMode(); });
    UpdateActions();
    m_popup->clear();
    m_popup->addActions(PopupActions());
    // pos comes in viewport coordinates, so it is mapped from the viewport that raised the
    // request.
    m_popup->popup(from->mapToGlobal(pos));
}

// ---------------------------------------------------------------- keys, pictures, drops

bool TZEPHReportsManager_Frm::dragEvent(QObject *watched, QEvent *event)
{
    // The drag starts only when dragStarts accepts the event and the grid has a row; the event is
    // then consumed.
    if (watched == ui->grdObjects->viewport()) {
        if (!dragStarts(event, !m_dm.cldsReportLayout().isEmpty()))
            return false;
        startDrag(ui->grdObjects, ObjectMime,
                  QByteArray::number(m_dm.cldsReportLayout().fieldByName(IdLayout).asInteger()));
        return true;
    }
    if (watched != ui->TreeView->viewport())
        return false;
    const auto targetOf = [this](const QPointF &pos) {
        QTreeWidgetItem *item = ui->TreeView->itemAt(pos.toPoint());
        return item ? item->data(0, IdRole).toInt() : -1;
    };
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDropEvent *>(event);
        // Empty space yields -1, which CanMoveObjectTo refuses, so the cursor shows no drop there.
        const int target = targetOf(drag->position());
        if (drag->mimeData()->hasFormat(ObjectMime) && CanMoveObjectTo(target))
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const int target = targetOf(drop->position());
        if (drop->mimeData()->hasFormat(ObjectMime))
            rz::runGuarded([this, target] { MoveObjectToFolder(target); });
        // The drop is accepted even when the move is refused or fails, and ends the drag either
        // way.
        drop->acceptProposedAction();
        return true;
    }
    default:
        return false;
    }
}

bool TZEPHReportsManager_Frm::eventFilter(QObject *watched, QEvent *event)
{
    // Exchange events come first, then drags; only the events left over reach the key and
    // double-click checks.
    if (exchangeEvent(watched, event) || dragEvent(watched, event))
        return true;
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier) {
            if (watched == ui->TreeView) {
                // Ctrl+Del is consumed even on a fixed folder, where nothing is deleted.
                if (currentFolderID() > DM::StylesFolderID)
                    rz::runGuarded([this] { deleteFolder(); });
                return true;
            }
            if (watched == ui->grdObjects) {
                // Checks only part of aDeleteObject's rule: the browsing and empty-grid checks are
                // left to deleteObject itself.
                if (isUserRowOrAdmin(true) && !m_dm.IsLocalStylesSheet())
                    rz::runGuarded([this] { deleteObject(); });
                return true;
            }
        }
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        // A double-click imports only when the matching menu command is enabled, so both follow
        // the same rules.
        if (watched == ui->imgFolder && action(QStringLiteral("aImportFolderPicture"))->isEnabled()) {
            action(QStringLiteral("aImportFolderPicture"))->trigger();
            return true;
        }
        if (watched == ui->imgReport && action(QStringLiteral("aImportObjectPicture"))->isEnabled()) {
            action(QStringLiteral("aImportObjectPicture"))->trigger();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TZEPHReportsManager_Frm::showPicture()
{
    const auto show = [](QLabel *label, const DataSet &ds) {
        QPixmap picture;
        // An empty dataset, or bytes that are not an image, leave a null pixmap, which clears the
        // label.
        if (!ds.isEmpty())
            picture.loadFromData(ds.fieldByName(ButtonIcon).value().toByteArray());
        label->setPixmap(picture);
    };
    show(ui->imgFolder, m_dm.cldsReportTree());
    show(ui->imgReport, m_dm.cldsReportLayout());
}

bool TZEPHReportsManager_Frm::CanMoveObjectTo(int folderID) const
{
    // Style sheets stay in their folder, and nothing goes to the root.
    if (m_dm.cldsReportLayout().isEmpty() || folderID < 0 || folderID == DM::RootFolderID ||
        folderID == DM::StylesFolderID)
        return false;
    // Refuses a move while the styles folder is current, so sheets never leave it. Example: target
    // 7 from the styles folder gives false.
    return currentFolderID() != DM::StylesFolderID;
}

bool TZEPHReportsManager_Frm::MoveObjectToFolder(int folderID)
{
    DataSet &l = m_dm.cldsReportLayout();
    // Moving to the folder the object is already in does nothing and returns false.
    if (!CanMoveObjectTo(folderID) || folderID == currentFolderID())
        return false;
    if (l.state() == rz::DataSetState::Browse)
        l.edit();
    l.fieldByName(IdTree).setAsInteger(folderID);
    // Posted at once, so the drop is written with no further step.
    l.post();
    return true;
}

// ---------------------------------------------------------------- commands

void TZEPHReportsManager_Frm::insertFolder()
{
    DataSet &tree = m_dm.cldsReportTree();
    // Posts any pending edit first; the new row then waits for Enter in the name field or for the
    // window to close.
    tree.checkBrowseMode();
    tree.append();
    ui->edFolderName->setFocus();
}

void TZEPHReportsManager_Frm::insertStandardFolder()
{
    // The data module's flag is set before the shared insertion path runs.
    m_dm.SetStdRequired(true);
    insertFolder();
}

void TZEPHReportsManager_Frm::deleteFolder()
{
    m_dm.DeleteTree();
}

void TZEPHReportsManager_Frm::appendObject()
{
    DataSet &l = m_dm.cldsReportLayout();
    l.checkBrowseMode();
    // Focus goes to the name field of whichever page is shown.
    l.append();
    (ui->stkObject->currentWidget() == ui->pgSheet ? static_cast<QWidget *>(ui->edSheetName)
                                                   : static_cast<QWidget *>(ui->edReportName))
        ->setFocus();
}

void TZEPHReportsManager_Frm::appendStandardObject()
{
    m_dm.SetStdRequired(true);
    appendObject();
}

void TZEPHReportsManager_Frm::copyObject()
{
    // The copy is left to the data module's CreateNewReportAs.
    m_dm.CreateNewReportAs();
}

void TZEPHReportsManager_Frm::copyStandardObject()
{
    m_dm.SetStdRequired(true);
    m_dm.CreateNewReportAs();
}

void TZEPHReportsManager_Frm::deleteObject()
{
    // Deletes the current row with no confirmation asked here.
    m_dm.cldsReportLayout().deleteRecord();
}

// The form list: its index is the stored number.
void TZEPHReportsManager_Frm::showReportForm()
{
    DataSet &l = m_dm.cldsReportLayout();
    // Keeps the programmatic index change from being reported as a change.
    const QSignalBlocker block(ui->cbForm);
    // -1 leaves the combo with no selection when there is no row.
    ui->cbForm->setCurrentIndex(l.isEmpty() ? -1 : int(l.fieldByName(QStringLiteral("Formulaire")).asInteger()));
    // The combo is disabled on an empty dataset or a read-only Formulaire field.
    ui->cbForm->setEnabled(!l.isEmpty() && !l.fieldByName(QStringLiteral("Formulaire")).isReadOnly());
}

bool TZEPHReportsManager_Frm::callForm(bool bForDesign)
{
    DataSet &l = m_dm.cldsReportLayout();
    bool doIt = true;
    // The hook may set doIt to false to stop the print or design; with no hook the answer is
    // always true.
    if (m_manager.OnCallForm)
        m_manager.OnCallForm(l.fieldByName(Description).asString(),
                             l.fieldByName(QStringLiteral("DescriptionLongue")).asString(),
                             l.fieldByName(QStringLiteral("FiltreSQL")).asString(),
                             int(l.fieldByName(QStringLiteral("Formulaire")).asInteger()), bForDesign, doIt);
    return doIt;
}

void TZEPHReportsManager_Frm::printReport()
{
    // A preview as from the print page: the selection form's rows, not a design's.
    if (callForm(false))
        m_manager.PreviewLayout(m_dm.CurrentLayout(), m_dm.CurrentDescription());
}

void TZEPHReportsManager_Frm::designReport()
{
    // The mode is set before the hook runs, even when the hook then cancels.
    m_manager.SetManagerMode(TManagerMode::mmConceptMode);
    if (!callForm(true))
        return;
    DataSet &l = m_dm.cldsReportLayout();
    m_manager.DesignReport(l.fieldByName(rz::reportcol::LayoutField), l.fieldByName(Description));
}

void TZEPHReportsManager_Frm::loadLayout()
{
    const bool sheet = isSheet();
    // The file filter depends on whether the current object is a sheet. A cancelled dialog returns
    // an empty name, and nothing happens.
    const QString file = QFileDialog::getOpenFileName(
        this, QString(), QString(), sheet ? rz::report::styleSheetFilter() : rz::report::reportFilter());
    if (file.isEmpty())
        return;
    m_dm.LoadLayoutFromFile(file);
    if (sheet)
        RefreshStylesPanel();
}

void TZEPHReportsManager_Frm::saveLayout()
{
    const bool sheet = isSheet();
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(sheet ? rz::report::styleSheetFilter() : rz::report::reportFilter());
    // The default suffix is added when the chosen name has none.
    dialog.setDefaultSuffix(sheet ? rz::report::styleSheetExtension() : rz::report::reportExtension());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    m_dm.SaveLayoutToFile(dialog.selectedFiles().first());
}

namespace {

// The file must open and decode as an image before the field changes; otherwise an exception is
// thrown and the dataset stays untouched. On success the row is left in edit, unposted.
void loadPicture(QWidget *owner, DataSet &ds)
{
    const QString file = QFileDialog::getOpenFileName(owner, QStringLiteral("Sélectionner une image32x32"), QString(),
                                                      QStringLiteral("Fichier image BMP (*.bmp)"));
    if (file.isEmpty())
        return;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw EZEPHReportsManager(QStringLiteral("Impossible de lire le fichier '%s'."), {file});
    const QByteArray bytes = in.readAll();
    QPixmap check;
    if (!check.loadFromData(bytes))
        throw EZEPHReportsManager(QStringLiteral("Le fichier '%s' n'est pas une image."), {file});
    if (ds.state() == rz::DataSetState::Browse)
        ds.edit();
    ds.fieldByName(ButtonIcon).setValue(bytes);
}

// Puts a browsing row into edit and leaves it unposted, as loadPicture does.
void clearPicture(DataSet &ds)
{
    if (ds.state() == rz::DataSetState::Browse)
        ds.edit();
    ds.fieldByName(ButtonIcon).clear();
}

} // namespace

void TZEPHReportsManager_Frm::importObjectPicture()
{
    loadPicture(this, m_dm.cldsReportLayout());
    showPicture();
}

void TZEPHReportsManager_Frm::clearObjectPicture()
{
    clearPicture(m_dm.cldsReportLayout());
    showPicture();
}

void TZEPHReportsManager_Frm::importFolderPicture()
{
    loadPicture(this, m_dm.cldsReportTree());
    showPicture();
}

void TZEPHReportsManager_Frm::clearFolderPicture()
{
    clearPicture(m_dm.cldsReportTree());
    showPicture();
}

void TZEPHReportsManager_Frm::refresh()
{
    // The tree is rebuilt after the manager refresh and reselects the folder read from
    // currentFolderID.
    m_manager.Refresh();
    RefreshTreeView();
}

// ---------------------------------------------------------------- styles

void TZEPHReportsManager_Frm::writeStyles()
{
    DataSet &l = m_dm.cldsReportLayout();
    if (l.state() == rz::DataSetState::Browse)
        l.edit();
    l.fieldByName(rz::reportcol::LayoutField).setValue(ui->pnlStyles->Sheet());
}

void TZEPHReportsManager_Frm::addStyle()
{
    ui->pnlStyles->AddStyle();
}

void TZEPHReportsManager_Frm::deleteStyle()
{
    ui->pnlStyles->DeleteStyle();
}

void TZEPHReportsManager_Frm::styleColor()
{
    ui->pnlStyles->StyleColor();
}

void TZEPHReportsManager_Frm::styleFont()
{
    ui->pnlStyles->StyleFont();
}

void TZEPHReportsManager_Frm::styleFrame()
{
    ui->pnlStyles->StyleFrame();
}

bool TZEPHReportsManager_Frm::RenameStyle(const QString &oldName, const QString &newName)
{
    // Returns the panel's own result.
    return ui->pnlStyles->RenameStyle(oldName, newName);
}

// ---------------------------------------------------------------- closing

void TZEPHReportsManager_Frm::closeEvent(QCloseEvent *event)
{
    // Pending edits are written first; one refused keeps the window open.
    const bool posted = rz::runGuarded([this] {
        m_dm.cldsReportTree().checkBrowseMode();
        m_dm.cldsReportLayout().checkBrowseMode();
    });
    if (!posted) {
        event->ignore();
        return;
    }
    event->accept();
    // Placement is saved under the manager's storage path, which the constructor reads on the next
    // opening.
    if (rz::SettingsStore *store = m_manager.AppStorage())
        rz::WindowPlacement::of(this).write(*store, m_manager.AppStoragePath());
    // Reads the flag cleared in the constructor. A hook decides itself what to do with it; without
    // a hook the menu is rebuilt only when modified is true.
    const bool modified = m_dm.NeedRefreshMenu();
    if (m_manager.OnCloseManagerForm)
        m_manager.OnCloseManagerForm(modified);
    else if (modified)
        m_manager.GenerateReportsMenu();
}
