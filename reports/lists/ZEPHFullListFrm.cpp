/*
 * Shows a full list: a profile selector over a tree of the current profile's level values beside a
 * grid of rows, with a record count and warnings below. The data module holds the profiles and the
 * rows and calls ProfileApplied once a profile is loaded. From there the classic filter predicate
 * is built, the tree is rebuilt, and a single-shot display timer runs the rows' query. The
 * remaining rows arrive a packet at a time on an idle timer, and the tree query waits until all
 * rows are read. Layout changes (column widths, order and sort, splitter, frame size) are written
 * back into the profile by StoreSectionsProfil, except while the list's states say the window is
 * applying or closing.
 */
#include "reports/lists/ZEPHFullListFrm.h"

#include "framework/ZEPHUtils.h"
#include "framework/lists/GridIncSearch.h"
#include "framework/lists/ZEPHJvGridSortMan.h"
#include "platform/core/DateTimeFormat.h"
#include "platform/core/Format.h"
#include "platform/core/MessageBox.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSetModel.h"
#include "platform/databind/DBGrid.h"
#include "platform/db/Connection.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/ActionHint.h"
#include "platform/ui/DataAwareControl.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/SystemColors.h"
#include "platform/ui/WindowMessage.h"
#include "reports/lists/ListPrinter.h"
#include "reports/lists/ZEPHFullListClassicFilterFrm.h"
#include "reports/lists/ZEPHFullListColumnsFrm.h"
#include "reports/lists/ZEPHFullListDM.h"
#include "reports/lists/ZEPHFullListProfilsFrm.h"
#include "reports/lists/ZEPHFullListSearch.h"

#include <QtCore/QScopeGuard>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QCloseEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <memory>

// Filled by rz::Format with the list's title as %s in Create when no profile exists.
const QString TZEPHFullList_Frm::NoProfileText =
    QStringLiteral("Il n'existe aucun profil de liste pour '%s'. Souhaitez vous en créer un?");
// Filled with the current profile's owner in DisplayWarning.
const QString TZEPHFullList_Frm::NotOwnerText =
    QStringLiteral("Ce profil de liste appartient à %s, les éventuelles modifications ne seront pas enregistrées!");
// Text of a tree node whose level value gives an empty text; such a node stores no value and has
// EmptyRole set, so its branch condition can still match it.
const QString TZEPHFullList_Frm::EmptyValueText = QStringLiteral("<Non renseigné>");

namespace {

// Keys appended to the placement path: the current profile's code and the selected branch are
// saved and restored with the window's placement.
const QString ProfilNameValue = QStringLiteral("StoredValues\\ProfilName");
const QString BranchValue = QStringLiteral("Props\\Branche");
// Data roles of tree nodes, read back by BranchValues: the raw level value, and whether its text
// was empty.
constexpr int ValueRole = Qt::UserRole;
constexpr int EmptyRole = Qt::UserRole + 1;
constexpr int MinimumTreeWidth = 100;  // pixels
constexpr QSize DefaultSize(900, 560); // pixels

/// The text of a tree value as the list shows it.
QString valueText(const QVariant &v)
{
    // An invalid value (a NULL level) gives an empty text, which FillTree shows as EmptyValueText;
    // currency, date-time and double values use the list's field formatting so a node reads like
    // the grid's cell.
    if (!v.isValid())
        return {};
    const QMetaType type = v.metaType();
    if (type == QMetaType::fromType<rz::Currency>())
        return rz::value::toText(v, rz::FieldType::Currency);
    if (type == QMetaType::fromType<rz::DateTime>())
        return rz::value::toText(v, rz::FieldType::DateTime);
    if (type.id() == QMetaType::Double)
        return rz::value::toText(v, rz::FieldType::Float);
    return v.toString();
}

Qt::WindowStates normalState(Qt::WindowStates states)
{
    // Only the minimized, maximized and full-screen flags are kept, so WindowNoState means a plain
    // window whose size may be read and stored; flags such as active do not count.
    return states & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
}

} // namespace

// ---------------------------------------------------------------- creation

TZEPHFullList_Frm *TZEPHFullList_Frm::Create(TZEPHFullList &AOwner)
{
    // Held in a unique_ptr so that a window refused for lack of a profile is deleted when Create
    // returns.
    std::unique_ptr<TZEPHFullList_Frm> form(new TZEPHFullList_Frm(AOwner));
    // With no profile the user is offered the profile wizard; if there is still none afterwards,
    // nullptr is returned and no window exists.
    if (!form->DM().HasProfiles()) {
        const QString title = AOwner.Title().isEmpty() ? form->windowTitle() : AOwner.Title();
        if (rz::showMessage(rz::MessageIcon::Warning, rz::Format(NoProfileText, {title}),
                            rz::MessageButton::Yes | rz::MessageButton::No,
                            rz::MessageButton::Yes) == rz::MessageButton::Yes)
            form->EditProfiles();
        if (!form->DM().HasProfiles())
            return nullptr; // the window closes without showing rows
    }
    // The caller takes ownership only when a profile exists.
    return form.release();
}

// Every widget and timer is a Qt child of the window; the data module too, but the destructor
// deletes it explicitly before the widgets go.
TZEPHFullList_Frm::TZEPHFullList_Frm(TZEPHFullList &AOwner)
    : TKVMDIChildForm(nullptr), m_owner(AOwner), m_profileLabel(new QLabel(this)), m_profiles(new QComboBox(this)),
      m_editProfile(new QPushButton(this)), m_splitter(new QSplitter(Qt::Horizontal, this)),
      m_tree(new QTreeWidget(this)), m_grid(new rz::DBGrid(this)), m_recordCount(new QLabel(this)),
      m_warning(new QLabel(this)), m_status(new QLabel(this)), m_rowsMenu(new QMenu(this)),
      m_titlesMenu(new QMenu(this)), m_displayTimer(new QTimer(this)), m_fetchTimer(new QTimer(this)),
      m_treeTimer(new QTimer(this)), m_sortManager(new TZEPHJvGridSortManager(this)),
      m_incSearch(new rz::GridIncSearch(m_grid, this)), FZEPHList_DM(new TZEPHFullList_DM(AOwner, this))
{
    setObjectName(QStringLiteral("ZEPHFullList_Frm"));
    setWindowTitle(AOwner.Title().isEmpty() ? QStringLiteral("Liste") : AOwner.Title());
    // The placement is stored under the list's storage and path, where SavePlacementValues also
    // writes the profile code and the selected branch.
    SetPlacementStorage(AOwner.AppStorage());
    SetPlacementPath(AOwner.AppStoragePath());
    resize(DefaultSize);

    // CreateActions must come first: CreateLayout looks up aEditProfil by name for the button's
    // text and click.
    CreateActions();
    CreateLayout();

    m_displayTimer->setObjectName(QStringLiteral("tmDisplay"));
    // The first display fires after 1 ms; DisplayTimerFired then sets the interval to the list's
    // RefreshInterval, so later requests within that interval make a single query.
    m_displayTimer->setSingleShot(true);
    m_displayTimer->setInterval(1); // the first rows come as soon as the window can show them
    // guarded reports an exception instead of letting it leave the slot; while the connection is
    // busy the timer is restarted 100 ms later instead.
    connect(m_displayTimer, &QTimer::timeout, this, rz::guarded([this] {
                if (!DeferWhileConnectionBusy(m_displayTimer))
                    DisplayTimerFired();
            }));
    // The rows after the first screen come a packet at a time while the
    // window is idle, so that it answers meanwhile.
    m_fetchTimer->setObjectName(QStringLiteral("tmFetchRows"));
    m_fetchTimer->setSingleShot(true);
    m_fetchTimer->setInterval(0);
    connect(m_fetchTimer, &QTimer::timeout, this, rz::guarded([this] {
                if (!DeferWhileConnectionBusy(m_fetchTimer))
                    FetchRows();
            }));
    // The tree of the root's rows is read after they are shown: a query over
    // every row that the first screen does not need.
    m_treeTimer->setObjectName(QStringLiteral("tmTree"));
    m_treeTimer->setSingleShot(true);
    m_treeTimer->setInterval(0);
    connect(m_treeTimer, &QTimer::timeout, this, rz::guarded([this] {
                if (!DeferWhileConnectionBusy(m_treeTimer))
                    FillTree();
            }));

    // The data module calls this once it has loaded a profile; cleared in the destructor.
    DM().onProfileApplied = [this] { ProfileApplied(); };
    rz::DataSet &profiles = DM().cldsProfils();
    // The selector follows the profile list when it is reopened, moved or loses a row;
    // FillProfileSelector ignores calls made while it is filling.
    connect(&profiles, &rz::DataSet::dataReset, this, [this] { FillProfileSelector(); });
    connect(&profiles, &rz::DataSet::currentChanged, this, [this] { FillProfileSelector(); });
    connect(&profiles, &rz::DataSet::rowRemoved, this, [this] { FillProfileSelector(); });
    rz::DataSet &rows = DM().cldsDetail();
    const auto update = [this] { UpdateActions(); };
    // Row commands are enabled again whenever the rows are reopened or change state.
    connect(&rows, &rz::DataSet::dataReset, this, update);
    connect(&rows, &rz::DataSet::stateChanged, this, update);

    // The profile list is opened and the selector, command visibility and command states are set
    // from it; rows are shown only once a profile is applied.
    DM().OpenProfiles();
    FillProfileSelector();
    ApplyVisibleToDetailItems();
    UpdateActions();
}

TZEPHFullList_Frm::~TZEPHFullList_Frm()
{
    // Timers stopped and the callback cleared so nothing calls back into the window while it is
    // torn down.
    m_displayTimer->stop();
    m_treeTimer->stop();
    DM().onProfileApplied = nullptr;
    // The sort manager lets go of the grid before the grid is freed.
    m_sortManager->SetjvDBUltimGrid(nullptr);
    // The module goes first: closing its datasets signals the selector and
    // the grid, which the widget's own destruction would already have freed.
    delete FZEPHList_DM;
    FZEPHList_DM = nullptr;
}

void TZEPHFullList_Frm::CreateActions()
{
    // Each action is a direct child of the window, found by object name through Action(); its
    // handler is guarded so an exception is reported, not thrown out of the slot.
    const auto make = [this](const char *name, const QString &caption, auto handler) {
        auto *action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        addAction(action);
        connect(action, &QAction::triggered, this, rz::guarded(handler));
        return action;
    };
    QAction *aAddRecord =
        make("aAddRecord", QStringLiteral("Ajouter..."), [this] { ShowTarget(TZEPHFullList::TargetAdd); });
    QAction *aEditRecord =
        make("aEditRecord", QStringLiteral("Modifier..."), [this] { ShowTarget(TZEPHFullList::TargetEdit); });
    QAction *aDeleteRecord =
        make("aDeleteRecord", QStringLiteral("Supprimer"), [this] { ShowTarget(TZEPHFullList::TargetDelete); });
    QAction *aDupliqRecord =
        make("aDupliqRecord", QStringLiteral("Dupliquer..."), [this] { ShowTarget(TZEPHFullList::TargetDuplicate); });
    QAction *aPrintList = make("aPrintList", QStringLiteral("Imprimer..."), [this] { aPrintListExecute(); });
    QAction *aSendList =
        make("aSendList", QStringLiteral("Envoyer..."), [this] { NotImplemented(QStringLiteral("aSendList")); });
    QAction *aExportList = make("aExportList", QStringLiteral("Exporter..."), [this] {
        NotImplemented(QStringLiteral("aExportList"),
                       QStringLiteral("Toutefois l'export peut être réalisé via la prévisualisation d'impression'"));
    });
    QAction *aSeekRecord =
        make("aSeekRecord", QStringLiteral("Chercher..."), [this] { NotImplemented(QStringLiteral("aSeekRecord")); });
    aSeekRecord->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    QAction *aSearchCol = make("aSearchCol", QStringLiteral("Rechercher..."), [this] { aSearchColExecute(); });
    aSearchCol->setShortcut(QKeySequence(Qt::Key_F3));
    QAction *aFilterRecord = make("aFilterRecord", QStringLiteral("Filtrer..."), [this] { aFilterRecordExecute(); });
    // Shortcuts act only while focus is inside this window, so several list windows can share F3.
    for (QAction *a : {aSeekRecord, aSearchCol})
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);

    QAction *aHideColumn = make("aHideColumn", QStringLiteral("Masquer la colonne"), [this] { aHideColumnExecute(); });
    QAction *aChooseColumns =
        make("aChooseColumns", QStringLiteral("Choisir les colonnes..."), [this] { aChooseColumnsExecute(); });
    QAction *aSumColumn =
        make("aSumColumn", QStringLiteral("Totaliser"), [this] { NotImplemented(QStringLiteral("aSumColumn")); });
    QAction *aActiveColsFilter = make("aActiveColsFilter", QStringLiteral("Activation Filtrage"),
                                      [this] { NotImplemented(QStringLiteral("aActiveColsFilter")); });
    QAction *aSortColumns = make("aSortColumns", QStringLiteral("Trier les colonnes..."), [this] {
        NotImplemented(QStringLiteral("aSortColumns"),
                       QStringLiteral("Toutefois le tri multicritère peut être réalisé via "
                                      "'Click'(niveau 1), 'CTRL Click' (niveaux suivants) sur le "
                                      "titre des colonnes"));
    });
    QAction *aFillColumn = make("aFillColumn", QStringLiteral("Cadrage colonnes"), [this] {
        // The new widths are stored at once, so the profile keeps them.
        FitColumnsToContent();
        StoreSectionsProfil(spAllColumns);
    });
    QAction *aFillWindows = make("aFillWindows", QStringLiteral("Cadrage fenêtre"), [this] {
        FitColumnsToWindow();
        StoreSectionsProfil(spAllColumns);
    });
    QAction *aEditProfil = make("aEditProfil", QStringLiteral("Personnaliser..."), [this] { aEditProfilExecute(); });
    rz::setActionHint(aEditProfil, QStringLiteral("Personnalisation des listes"));

    // Commands that are not offered, whatever the list asks for.
    for (QAction *a : {aSendList, aExportList, aSeekRecord, aSumColumn, aActiveColsFilter, aSortColumns})
        a->setVisible(false);

    // The rows' menu pops up on the grid; the titles' menu on the column header, through
    // ShowTitlesMenu.
    m_rowsMenu->setObjectName(QStringLiteral("pmDetail"));
    m_rowsMenu->addActions({aAddRecord, aEditRecord, aDeleteRecord, aDupliqRecord});
    m_rowsMenu->addSeparator();
    m_rowsMenu->addActions({aPrintList, aSendList, aExportList});
    m_rowsMenu->addSeparator();
    m_rowsMenu->addActions({aSeekRecord, aSearchCol, aFilterRecord});

    m_titlesMenu->setObjectName(QStringLiteral("pmTitles"));
    m_titlesMenu->addActions({aHideColumn, aChooseColumns});
    m_titlesMenu->addSeparator();
    m_titlesMenu->addActions({aSumColumn, aActiveColsFilter, aSortColumns});
    m_titlesMenu->addSeparator();
    m_titlesMenu->addActions({aFillColumn, aFillWindows});
}

void TZEPHFullList_Frm::CreateLayout()
{
    m_profileLabel->setObjectName(QStringLiteral("lbIntitule"));
    m_profileLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_profileLabel->setMinimumWidth(160);
    QFont bold = m_profileLabel->font();
    bold.setBold(true);
    m_profileLabel->setFont(bold);
    m_profiles->setObjectName(QStringLiteral("cbProfils"));
    m_profiles->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_profiles->setMinimumContentsLength(16);
    m_profiles->setToolTip(QStringLiteral("Profil de la liste"));
    // activated fires only on the user's choice, not on setCurrentIndex; ProfileChosen still
    // ignores it while the selector is refilled.
    connect(m_profiles, &QComboBox::activated, this,
            [this](int index) { rz::runGuarded([this, index] { ProfileChosen(index); }); });
    m_editProfile->setObjectName(QStringLiteral("bbEditProfil"));
    QAction *aEditProfil = Action(QStringLiteral("aEditProfil"));
    m_editProfile->setText(aEditProfil->text());
    m_editProfile->setToolTip(QStringLiteral("Personnalisation des listes"));
    // The button triggers the same action as the menu item, so both run aEditProfilExecute.
    connect(m_editProfile, &QPushButton::clicked, aEditProfil, &QAction::trigger);
    auto *profileLabel = new QLabel(QStringLiteral("Profil:"), this);
    profileLabel->setBuddy(m_profiles);

    m_tree->setObjectName(QStringLiteral("tvTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setMinimumWidth(MinimumTreeWidth);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // While the tree is built its signals are blocked, and TreeNodeChanged also ignores changes
    // under fsDisplayTree; a node chosen by the user shows its rows.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { rz::runGuarded([this] { TreeNodeChanged(); }); });
    connect(m_tree, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem *item) { item->setIcon(0, style()->standardIcon(QStyle::SP_DirOpenIcon)); });
    connect(m_tree, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem *item) { item->setIcon(0, style()->standardIcon(QStyle::SP_DirClosedIcon)); });

    m_grid->setObjectName(QStringLiteral("dbgDetail"));
    rz::setTag(m_grid, 1); // its colours are the profile's, not the options'
    m_grid->setReadOnly(true);
    m_grid->setTitleButtons(true);
    m_grid->setWordWrap(false);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Row height follows the font: its height plus 6 pixels.
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->setDataSet(&DM().cldsDetail());
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    m_grid->horizontalHeader()->setSectionsMovable(true);
    m_grid->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    // Key presses on the grid go to the incremental search; mouse presses on the grid and header
    // viewports record the clicked cell and reset the search.
    m_grid->installEventFilter(this);
    m_grid->viewport()->installEventFilter(this);
    m_grid->horizontalHeader()->viewport()->installEventFilter(this);
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_rowsMenu->popup(m_grid->viewport()->mapToGlobal(pos)); });
    connect(m_grid->horizontalHeader(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { ShowTitlesMenu(pos); });
    // A double click edits only when aEditRecord is enabled, that is when there are rows.
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && Action(QStringLiteral("aEditRecord"))->isEnabled())
            rz::runGuarded([this] { ShowTarget(TZEPHFullList::TargetEdit); });
    });
    // Sorting, resizing and moving columns are stored into the profile; StoreSectionsProfil
    // ignores them while the profile is being applied.
    connect(m_grid, &rz::DBGrid::sorted, this, [this] { rz::runGuarded([this] { StoreSectionsProfil(spSort); }); });
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int logical, int, int) { rz::runGuarded([this, logical] { ColumnResized(logical); }); });
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionMoved, this,
            [this] { rz::runGuarded([this] { StoreSectionsProfil(spAllColumns); }); });

    m_sortManager->setObjectName(QStringLiteral("gsmDetail"));
    m_sortManager->SetjvDBUltimGrid(m_grid);

    m_splitter->setObjectName(QStringLiteral("spTree"));
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(m_tree);
    m_splitter->addWidget(m_grid);
    // The tree keeps its width when the window is resized; the grid takes the rest.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    connect(m_splitter, &QSplitter::splitterMoved, this,
            [this] { rz::runGuarded([this] { StoreSectionsProfil(spTreeviewWidth); }); });

    m_recordCount->setObjectName(QStringLiteral("lbRecordCount"));
    m_warning->setObjectName(QStringLiteral("lbWarning"));
    m_warning->setStyleSheet(QStringLiteral("color: #a00000;"));
    m_warning->setWordWrap(true);
    m_status->setObjectName(QStringLiteral("lbStatus"));
    QFont strong = m_status->font();
    strong.setBold(true);
    m_status->setFont(strong);
    m_status->setStyleSheet(QStringLiteral("color: #b00000;"));

    auto *top = new QHBoxLayout;
    top->addWidget(m_profileLabel, 1);
    top->addWidget(profileLabel);
    top->addWidget(m_profiles);
    top->addWidget(m_editProfile);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_recordCount);
    bottom->addSpacing(16);
    bottom->addWidget(m_warning, 1);
    bottom->addWidget(m_status);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 4);
    layout->addLayout(top);
    layout->addWidget(m_splitter, 1);
    layout->addLayout(bottom);
}

// ---------------------------------------------------------------- rz::FullListWindow

void TZEPHFullList_Frm::refreshProfiles()
{
    // Forwarded to the data module, which reads the profiles again and applies the current one.
    DM().RefreshDataSet();
}

void TZEPHFullList_Frm::applyCurrentProfile()
{
    DM().ApplyCurentProfil();
}

void TZEPHFullList_Frm::setRefreshInterval(int milliseconds)
{
    // Ignored before the first profile is shown, so the 1 ms first display is not delayed, and
    // while a display is pending, so its wait is not changed.
    if (!m_displayTimer->isActive() && m_profileShown)
        m_displayTimer->setInterval(milliseconds);
}

void TZEPHFullList_Frm::ApplyVisibleToDetailItems()
{
    // Action names paired with the list's detail items; each action is visible only when the list
    // says its item is.
    const std::pair<const char *, TZEPHFullList::TDetailItem> items[] = {
        {"aAddRecord", TZEPHFullList::diAddRecord},       {"aEditRecord", TZEPHFullList::diEditRecord},
        {"aDeleteRecord", TZEPHFullList::diDeleteRecord}, {"aDupliqRecord", TZEPHFullList::diDupliqueRecord},
        {"aPrintList", TZEPHFullList::diPrinList},        {"aSearchCol", TZEPHFullList::diSearchCol},
        {"aFilterRecord", TZEPHFullList::diFilterRecord}};
    for (const auto &[name, item] : items)
        Action(QString::fromLatin1(name))->setVisible(m_owner.IsDetailItemVisible(item));
}

// ---------------------------------------------------------------- profiles

void TZEPHFullList_Frm::FillProfileSelector()
{
    // Clearing and adding items may signal, and the profile list's signals may come while filling;
    // the flag stops reentry.
    if (m_fillingProfiles)
        return;
    m_fillingProfiles = true;
    const rz::DataSet &profiles = DM().cldsProfils();
    m_profiles->clear();
    int current = -1;
    if (profiles.isActive()) {
        const int codeField = profiles.fieldByName(QStringLiteral("Code")).index();
        const int idField = profiles.fieldByName(QStringLiteral("Id_Profil")).index();
        for (int row = 0; row < profiles.recordCount(); ++row)
            m_profiles->addItem(profiles.valueAt(row, codeField).toString(), profiles.valueAt(row, idField));
        // Items are added in row order from row 0, so the item index is recNo minus one.
        current = profiles.recNo() - 1;
    }
    m_profiles->setCurrentIndex(current);
    // An empty selector is disabled.
    m_profiles->setEnabled(m_profiles->count() > 0);
    m_fillingProfiles = false;
}

void TZEPHFullList_Frm::ProfileChosen(int index)
{
    // Choices made during a refill, or with no item, are ignored.
    if (m_fillingProfiles || index < 0)
        return;
    // The item's data is the profile's Id_Profil, set by FillProfileSelector.
    const int id = m_profiles->itemData(index).toInt();
    // Choosing the current profile does nothing; when the profile cannot be located, the selector
    // is refilled so it shows the current profile again.
    if (id == DM().ProfileId())
        return;
    // Moving saves the profile left (when it was changed) and applies the new one.
    if (!DM().LocateProfile(id))
        FillProfileSelector();
}

void TZEPHFullList_Frm::ProfileApplied()
{
    // The label and its tooltip show the profile's label as plain text.
    m_profileLabel->setText(DM().ProfileLabel());
    m_profileLabel->setToolTip(DM().ProfileLabel());
    FillProfileSelector();
    try {
        BuildClassicFilterPredicate();
    } catch (...) {
        // A filter the rows cannot take (a column gone): the rows show
        // unfiltered, and the user is told why.
        FClassicFilterPredicate = {};
        rz::handleException(std::current_exception());
    }
    // The filter comes first because the tree and the rows both use FClassicFilterPredicate;
    // m_profileShown is set last, after which layout changes are stored and the refresh interval
    // may change.
    DisplayTree();
    ActiveDisplayDetail();
    m_profileShown = true;
}

void TZEPHFullList_Frm::LoadClassicFilterRows()
{
    DM().LoadClassicFilterRows();
}

void TZEPHFullList_Frm::BuildClassicFilterPredicate()
{
    // An exception here leaves the previous predicate in place; ProfileApplied catches it and
    // clears the predicate.
    FClassicFilterPredicate = GetClassicFilterSQL();
}

rz::SqlPart TZEPHFullList_Frm::GetClassicFilterSQL()
{
    const QList<rz::ListFilterRow> rows = DM().ClassicFilterRows();
    // No filter rows give an empty SqlPart, meaning no condition; the columns are described only
    // when needed.
    if (rows.isEmpty())
        return {};
    // The SQL builder resolves field names against the described columns.
    DM().CheckColumns();
    return DM().Sql().filterCondition(rows);
}

QString TZEPHFullList_Frm::GetClassicFilterDescription()
{
    // The description names each field by its column title without its numeric prefix.
    return rz::listFilterDescription(
        DM().ClassicFilterRows(), [this](const QString &field) { return fnStripNumPrefix(DM().ColumnTitle(field)); });
}

// ---------------------------------------------------------------- tree

QTreeWidgetItem *TZEPHFullList_Frm::Root() const
{
    return m_tree->topLevelItemCount() > 0 ? m_tree->topLevelItem(0) : nullptr;
}

void TZEPHFullList_Frm::ApplyProfilToTreeView()
{
    const rz::FullListStateScope applying(m_owner, TZEPHFullList::fsApplyProfilToTree);
    rz::ListProfile profile = DM().Profile();
    const int pos = profile.treePos();
    // Only a left or right position shows the tree; otherwise it is hidden and the rows get no
    // branch condition.
    const bool shown = pos == rz::ListProfile::TreeLeft || pos == rz::ListProfile::TreeRight;
    m_tree->setVisible(shown);
    if (!shown)
        return;
    // insertWidget moves the existing tree to the splitter's first or second place.
    m_splitter->insertWidget(pos == rz::ListProfile::TreeLeft ? 0 : 1, m_tree);
    // Example: a profile width of 60 becomes 100; with a 500-pixel splitter and width 150, total
    // stays 500 and a left tree gets {150, 350}; a splitter not laid out yet uses width + 200.
    const int width = std::max(MinimumTreeWidth, profile.treeWidth());
    const int total = std::max(m_splitter->width(), width + 200);
    m_splitter->setSizes(pos == rz::ListProfile::TreeLeft ? QList<int>{width, total - width}
                                                          : QList<int>{total - width, width});
}

void TZEPHFullList_Frm::DisplayTree()
{
    const rz::FullListStateScope displaying(m_owner, TZEPHFullList::fsDisplayTree);
    ApplyProfilToTreeView();
    // The node shown before comes back when the new tree still has it.
    QStringList wanted = m_restoredBranch.isEmpty() ? SelectedBranch() : m_restoredBranch;
    m_restoredBranch.clear();

    // Signals are blocked so clearing and selecting the root do not reach TreeNodeChanged and
    // start a query.
    const QSignalBlocker quiet(m_tree);
    m_treeTimer->stop();
    m_treePending = false;
    m_tree->clear();
    m_treeLevels.clear();
    // The root stands for every row: with it selected, BranchValues is empty and the rows have no
    // branch condition.
    auto *root = new QTreeWidgetItem(m_tree, QStringList{m_owner.TreeLevel0()});
    root->setIcon(0, style()->standardIcon(QStyle::SP_DirClosedIcon));
    m_tree->setCurrentItem(root);
    // A hidden tree is never read.
    if (m_tree->isHidden())
        return;
    // The rows of the root need no node: its tree is read once they are
    // shown. A node to select again is looked for now, since its rows are
    // those shown first.
    if (wanted.isEmpty()) {
        m_treePending = true;
        return;
    }
    // When the branch is gone from the new tree, SelectBranch fails and the root stays selected.
    FillTree();
    SelectBranch(wanted);
}

void TZEPHFullList_Frm::FillTree()
{
    const rz::FullListStateScope displaying(m_owner, TZEPHFullList::fsDisplayTree);
    const QSignalBlocker quiet(m_tree);
    m_treeTimer->stop();
    m_treePending = false;
    QTreeWidgetItem *root = Root();
    if (!root || m_tree->isHidden())
        return;
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    // The tree is read among the rows the classic filter leaves; its levels are kept for
    // GetBranchCondition.
    rz::ListTreeRows tree = DM().ReadTree(FClassicFilterPredicate);
    m_treeLevels = tree.levels;
    const int count = int(tree.levels.size());
    QStringList previous;
    // nodes[k] is the last node made at level k, the parent of the next node at level k + 1.
    QList<QTreeWidgetItem *> nodes(count, nullptr);
    for (const QVariantList &row : tree.rows) {
        QStringList texts;
        QList<bool> empties;
        for (int k = 0; k < count; ++k) {
            // A row shorter than the levels gives an invalid value, hence an empty text.
            const QVariant &v = row.value(k);
            const QString text = valueText(v);
            const bool empty = text.isEmpty();
            texts << (empty ? EmptyValueText : text);
            empties << empty;
        }
        bool differs = false;
        for (int k = 0; k < count; ++k) {
            // Rows come in display order, so a node is made from the first level whose text
            // differs from the previous row, and at every deeper level. Example: after [A, X], row
            // [A, Y] reuses A and adds Y under it; row [B, Y] adds B and a new Y.
            differs = differs || previous.size() <= k || previous[k] != texts[k];
            if (!differs)
                continue;
            QTreeWidgetItem *parent = k == 0 ? root : nodes[k - 1];
            auto *node = new QTreeWidgetItem(parent, QStringList{texts[k]});
            node->setIcon(0, closed);
            // Empty values store no value; EmptyRole tells them apart for the branch condition.
            node->setData(0, ValueRole, empties[k] ? QVariant() : row.value(k));
            node->setData(0, EmptyRole, empties[k]);
            nodes[k] = node;
        }
        previous = texts;
    }
    // The root is opened so the first level is visible.
    root->setExpanded(true);
    root->setIcon(0, style()->standardIcon(QStyle::SP_DirOpenIcon));
}

bool TZEPHFullList_Frm::TreePending() const
{
    return m_treePending;
}

bool TZEPHFullList_Frm::SelectBranch(const QStringList &texts)
{
    // From the root, each text is matched against the children in order, the first match taken;
    // any level missing returns false and the current node is unchanged. An empty list selects the
    // root.
    QTreeWidgetItem *node = Root();
    for (const QString &text : texts) {
        QTreeWidgetItem *found = nullptr;
        for (int i = 0; node && i < node->childCount() && !found; ++i)
            if (node->child(i)->text(0) == text)
                found = node->child(i);
        if (!found)
            return false;
        node = found;
    }
    // Null only when the tree has no root.
    if (!node)
        return false;
    // Every ancestor is opened so the selected node is visible.
    for (QTreeWidgetItem *up = node->parent(); up; up = up->parent())
        up->setExpanded(true);
    m_tree->setCurrentItem(node);
    return true;
}

QStringList TZEPHFullList_Frm::SelectedBranch() const
{
    QStringList texts;
    // The root's text is not included: the root gives an empty list, a node B under A gives [A,
    // B].
    for (QTreeWidgetItem *node = m_tree->currentItem(); node && node->parent(); node = node->parent())
        texts.prepend(node->text(0));
    return texts;
}

QList<rz::ListBranchValue> TZEPHFullList_Frm::BranchValues(QTreeWidgetItem *node) const
{
    QList<rz::ListBranchValue> values;
    // Same walk as SelectedBranch, collecting each level's stored value and empty flag instead of
    // its text.
    for (; node && node->parent(); node = node->parent())
        values.prepend({node->data(0, ValueRole), node->data(0, EmptyRole).toBool()});
    return values;
}

void TZEPHFullList_Frm::TreeNodeChanged()
{
    // Node changes made while the tree is built are ignored.
    if (m_owner.HasFullListState(TZEPHFullList::fsDisplayTree))
        return;
    ActiveDisplayDetail();
}

rz::SqlPart TZEPHFullList_Frm::GetTreeCommandText()
{
    const rz::ListSql sql = DM().Sql();
    // The tree's query over the profile's levels, with the classic filter.
    return sql.treeQuery(sql.treeLevels(DM().Profile().levels()), FClassicFilterPredicate);
}

rz::SqlPart TZEPHFullList_Frm::GetBranchCondition()
{
    // A hidden tree or the root selected gives no condition.
    if (m_tree->isHidden())
        return {};
    const QList<rz::ListBranchValue> values = BranchValues(m_tree->currentItem());
    if (values.isEmpty())
        return {};
    // Values are matched with the levels of the last FillTree, in the same order.
    return DM().Sql().branchCondition(m_treeLevels, values);
}

// ---------------------------------------------------------------- rows

void TZEPHFullList_Frm::ActiveDisplayDetail()
{
    // A pending display is not restarted, so repeated requests in one interval give one query.
    if (!m_displayTimer->isActive())
        m_displayTimer->start();
}

void TZEPHFullList_Frm::DisplayTimerFired()
{
    m_displayTimer->stop();
    // Later displays wait the list's refresh interval.
    m_displayTimer->setInterval(m_owner.RefreshInterval());
    DisplayDetails(GetDetailCommandText());
}

rz::SqlPart TZEPHFullList_Frm::GetDetailCommandText()
{
    DM().CheckColumns();
    const rz::SqlPart branch = GetBranchCondition();
    // The selected branch as text, e.g. "A/B" for node B under A; empty when the tree is hidden.
    FsBranchDescript = m_tree->isHidden() ? QString() : SelectedBranch().join(u'/');
    return DM().Sql().detailQuery(branch, FClassicFilterPredicate, ProfileSort());
}

rz::GridSortFields TZEPHFullList_Frm::ProfileSort()
{
    // Resolved on the rows' columns, known before the rows are first read.
    DM().CheckColumns();
    rz::GridSortFields sort;
    // Profile sort columns not among the rows' columns are dropped.
    for (const rz::GridSortField &s : DM().Profile().sortedColumns())
        if (const rz::ListColumn *column = DM().Columns().find(s.fieldName))
            sort.append({column->name, s.ascending});
    return sort;
}

bool TZEPHFullList_Frm::RowsPending() const
{
    return !DM().cldsDetail().allRowsRead();
}

void TZEPHFullList_Frm::ReadAllRows()
{
    // The idle fetching stops; the guard updates the count and may start the tree even when
    // fetchAll throws.
    m_fetchTimer->stop();
    rz::DataSet &rows = DM().cldsDetail();
    const auto shown = qScopeGuard([this] {
        DisplayRecordCount();
        StartTreeOnceRowsRead();
    });
    rows.fetchAll();
}

// Called after every packet and after all rows are read; it starts the tree only when one is
// pending.
void TZEPHFullList_Frm::StartTreeOnceRowsRead()
{
    // The tree's query waits for the rows' last packet: on a server, any
    // other statement would first take every row left in one go, the window
    // held meanwhile.
    if (m_treePending && !RowsPending())
        m_treeTimer->start();
}

bool TZEPHFullList_Frm::DeferWhileConnectionBusy(QTimer *timer)
{
    // An idle connection lets the caller go on at once.
    if (!DM().Connection().isBusy())
        return false;
    constexpr int RetryMs = 100;
    // The retry has the timer as context, so it is dropped if the timer is destroyed; the timer
    // then waits its own interval again.
    QTimer::singleShot(RetryMs, timer, [timer] { timer->start(); });
    return true;
}

void TZEPHFullList_Frm::FetchRows()
{
    rz::DataSet &rows = DM().cldsDetail();
    // Nothing to do when the rows are closed or fully read.
    if (!rows.isActive() || rows.allRowsRead())
        return;
    const auto shown = qScopeGuard([this] {
        DisplayRecordCount();
        StartTreeOnceRowsRead();
    });
    // fetchPacket reports more rows to read; the next packet comes on the next idle turn (interval
    // 0).
    if (rows.fetchPacket())
        m_fetchTimer->start();
}

void TZEPHFullList_Frm::DisplayDetails(const rz::SqlPart &sCommandText)
{
    {
        // While fsDisplayDetail is set, column moves and resizes made by reopening the rows and
        // applying the profile are not stored.
        const rz::FullListStateScope displaying(m_owner, TZEPHFullList::fsDisplayDetail);
        m_incSearch->reset();
        m_fetchTimer->stop();
        // Reopening the rows prepares the list's fields again, so the profile's columns are
        // applied afterwards.
        DM().SetDetailCommandText(sCommandText);
        DisplayRecordCount();
        ApplyProfilToDetail(false);
        DisplayWarning();
    }
    // Actions are updated after leaving the state scope.
    UpdateActions();
    // The rows left after the first packets are read on the fetch timer.
    if (RowsPending())
        m_fetchTimer->start();
    // The tree comes once the rows are on screen, all of them read.
    StartTreeOnceRowsRead();
}

void TZEPHFullList_Frm::DisplayRecordCount()
{
    const rz::DataSet &rows = DM().cldsDetail();
    m_recordCount->setText(
        rz::Format(QStringLiteral("%d élément(s) dans la liste"), {rows.isActive() ? rows.recordCount() : 0}));
}

void TZEPHFullList_Frm::DisplayWarning()
{
    // The warning shows only for a profile owned by another user, whose changes stay in memory.
    m_warning->setText(DM().HasProfiles() && !DM().ProfileOwned() ? rz::Format(NotOwnerText, {DM().ProfileOwner()})
                                                                  : QString());
    // A line that stands out whenever a classic filter is active.
    m_status->setText(FilterActive() ? QStringLiteral("FILTRAGE ACTIF") : QString());
}

void TZEPHFullList_Frm::ApplyProfilToDetail(bool bOnlyScreenSize)
{
    const rz::FullListStateScope applying(m_owner, TZEPHFullList::fsApplyProfilToDetail);
    rz::ListProfile profile = DM().Profile();
    QWidget *frame = Frame();
    // Size is applied only to a window that is not minimized, maximized or full screen.
    if (normalState(frame->windowState()) == Qt::WindowNoState) {
        // A profile without a size keeps the window's; a window not shown
        // yet takes the list's default size first.
        const QSize current = m_profileShown ? frame->size() : frame->size().expandedTo(DefaultSize);
        // A profile without a width or height keeps the current one.
        int width = profile.formWidth().value_or(current.width());
        int height = profile.formHeight().value_or(current.height());
        // Example: a stored width of 1200 in a 1000-pixel desk becomes 1000.
        if (frame != this && frame->parentWidget()) {
            // Inside the desk, the window stays within the desk's view.
            width = std::min(width, frame->parentWidget()->width());
            height = std::min(height, frame->parentWidget()->height());
        }
        // A zero or negative size is never applied.
        if (width > 0 && height > 0)
            frame->resize(width, height);
    }
    if (bOnlyScreenSize)
        return;

    rz::DataSet &rows = DM().cldsDetail();
    // Columns can be laid out only once the rows are open and the grid has its model.
    if (!rows.isActive() || !m_grid->dataSetModel())
        return;
    // Painting is held until the columns, sort and colours are all set.
    m_grid->setUpdatesEnabled(false);
    QHeaderView *header = m_grid->horizontalHeader();
    const rz::DataSetModel *model = m_grid->dataSetModel();
    const QList<rz::ListColumnWidth> columns = profile.visibleColumns();
    if (columns.isEmpty()) {
        // A profile that names no column yet shows them all.
        for (int logical = 0; logical < header->count(); ++logical)
            header->showSection(logical);
    } else {
        for (int logical = 0; logical < header->count(); ++logical)
            header->hideSection(logical);
        // Every column placed while all are hidden, then sized and shown: the
        // grid lays itself out once, not again after each move (its titles
        // and row numbers measured each time). Nothing stores a move made here.
        QList<std::pair<int, int>> shown; // logical index, width
        {
            const QSignalBlocker placing(header);
            for (const rz::ListColumnWidth &column : columns) {
                const rz::Field *field = rows.findField(column.fieldName);
                // An unknown field or a negative width skips the column, which stays hidden.
                const int logical = field ? model->columnOf(field) : -1;
                if (logical < 0 || column.width < 0)
                    continue;
                // Each placed column goes to the next visual slot: the first to 0, the second to
                // 1, and so on.
                header->moveSection(header->visualIndex(logical), int(shown.size()));
                shown.append({logical, column.width});
            }
        }
        for (const auto &[logical, width] : shown) {
            header->resizeSection(logical, width);
            header->showSection(logical);
        }
    }

    // A profile without a usable sort clears the grid's sort.
    const rz::GridSortFields sort = ProfileSort();
    if (sort.isEmpty())
        m_sortManager->ClearSort();
    else
        m_grid->sortOn(sort);

    QPalette palette = m_grid->palette();
    // The profile's odd and even row colours become the base and alternate colours.
    palette.setColor(QPalette::Base, rz::colorFromTColor(profile.oddRowColor(), palette));
    palette.setColor(QPalette::AlternateBase, rz::colorFromTColor(profile.evenRowColor(), palette));
    m_grid->setPalette(palette);
    m_grid->setAlternatingRowColors(true);
    m_grid->setUpdatesEnabled(true);
}

// sections is a mask of sp flags; each selected part is written into the profile's ini, which puts
// the profile in edit.
void TZEPHFullList_Frm::StoreSectionsProfil(int sections, int index)
{
    // Nothing is stored while the window lays out what the profile says.
    if (!m_profileShown || m_owner.HasFullListState(TZEPHFullList::fsApplyProfilToDetail) ||
        m_owner.HasFullListState(TZEPHFullList::fsDisplayDetail) ||
        m_owner.HasFullListState(TZEPHFullList::fsFrmLoading) || m_owner.HasFullListState(TZEPHFullList::fsFrmClosing))
        return;
    rz::ListProfile profile = DM().Profile();
    const QHeaderView *header = m_grid->horizontalHeader();
    const rz::DataSetModel *model = m_grid->dataSetModel();
    if (sections & spFormSize) {
        const QWidget *frame = Frame();
        // Only a normal window's size is stored.
        if (normalState(frame->windowState()) == Qt::WindowNoState)
            profile.writeFormSize(frame->size());
    }
    // A hidden tree's width is not stored.
    if ((sections & spTreeviewWidth) && m_tree->isVisible())
        profile.writeTreeWidth(m_tree->width());
    if (sections & spSort)
        profile.writeSortedColumns(m_grid->sortedFields());
    // index is a logical column; out-of-range or hidden columns are ignored.
    if ((sections & spColumn) && model && index >= 0 && index < header->count() && !header->isSectionHidden(index))
        if (const rz::Field *field = model->fieldAt(index))
            profile.writeColumnWidth(field->fieldName(), header->sectionSize(index));
    if ((sections & spAllColumns) && model) {
        QList<rz::ListColumnWidth> columns;
        // Columns are walked in visual order, so the stored list is the screen's order, hidden
        // ones left out.
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (header->isSectionHidden(logical))
                continue;
            if (const rz::Field *field = model->fieldAt(logical))
                columns.append({field->fieldName(), header->sectionSize(logical)});
        }
        profile.writeVisibleColumns(columns);
    }
    // The filter rows of the memory table, as the classic filter window left them.
    if (sections & spClassicFilter)
        profile.writeFilterRows(DM().ClassicFilterRows());
}

void TZEPHFullList_Frm::ColumnResized(int logical)
{
    // Only the resized column's width is written.
    StoreSectionsProfil(spColumn, logical);
}

void TZEPHFullList_Frm::FitColumnsToContent()
{
    rz::DataSet &rows = DM().cldsDetail();
    const rz::DataSetModel *model = m_grid->dataSetModel();
    if (!rows.isActive() || !model)
        return;
    QHeaderView *header = m_grid->horizontalHeader();
    const QFontMetrics cells(m_grid->font());
    const QFontMetrics titles(header->font());
    // Every row is read first; the scan is limited to MaxRecordToScan when it is positive, e.g.
    // 500 of 2000 rows.
    ReadAllRows();
    const int scan =
        m_owner.MaxRecordToScan() <= 0 ? rows.recordCount() : std::min(m_owner.MaxRecordToScan(), rows.recordCount());
    {
        const rz::ControlsDisabler keep(rows, true);
        for (int logical = 0; logical < header->count(); ++logical) {
            if (header->isSectionHidden(logical))
                continue;
            const rz::Field *field = model->fieldAt(logical);
            if (!field)
                continue;
            // FbTitleInColWidth flips after each fit, so successive fits alternate between
            // counting the titles and ignoring them.
            int width = FbTitleInColWidth ? titles.horizontalAdvance(m_grid->titleCaption(logical)) : 0;
            QString longest;
            for (int row = 0; row < scan; ++row) {
                const QString text = field->textOf(rows.valueAt(row, field->index()), true);
                if (text.size() > longest.size())
                    longest = text;
            }
            width = std::max(width, cells.horizontalAdvance(longest));
            // 8 pixels are added for the cell's margins.
            header->resizeSection(logical, width + 8);
        }
    }
    FbTitleInColWidth = !FbTitleInColWidth;
}

void TZEPHFullList_Frm::FitColumnsToWindow()
{
    QHeaderView *header = m_grid->horizontalHeader();
    int total = 0;
    QList<int> shown;
    for (int logical = 0; logical < header->count(); ++logical)
        if (!header->isSectionHidden(logical)) {
            shown << logical;
            total += header->sectionSize(logical);
        }
    const int available = m_grid->viewport()->width();
    if (shown.isEmpty() || total <= 0 || available <= 0)
        return;
    int used = 0;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const int logical = shown[i];
        // Each column keeps its share of the total; the last takes what is left. Example: widths
        // 100 and 300 with 800 available give 200, then 800 − 200 = 600.
        const int width =
            i == shown.size() - 1 ? available - used : int(qint64(header->sectionSize(logical)) * available / total);
        header->resizeSection(logical, std::max(width, header->minimumSectionSize()));
        // The width actually set, after the minimum section size, is what counts as used.
        used += header->sectionSize(logical);
    }
}

// ---------------------------------------------------------------- commands

void TZEPHFullList_Frm::UpdateActions()
{
    const rz::DataSet &rows = DM().cldsDetail();
    const bool open = rows.isActive();
    // Row commands need at least one row.
    const bool some = open && !rows.isEmpty();
    for (const char *name : {"aEditRecord", "aDeleteRecord", "aDupliqRecord", "aPrintList", "aSendList", "aExportList",
                             "aSeekRecord", "aSearchCol"})
        Action(QString::fromLatin1(name))->setEnabled(some);
    // Filtering stays enabled on an empty filtered list, so the filter can be changed again.
    Action(QStringLiteral("aFilterRecord"))->setEnabled(open && (!rows.isEmpty() || FilterActive()));
}

void TZEPHFullList_Frm::ShowTarget(int iAction)
{
    rz::DataSet &rows = DM().cldsDetail();
    // TargetEdit and any other value edit the current row.
    switch (iAction) {
    case TZEPHFullList::TargetAdd:
        m_owner.AddRecord(rows);
        break;
    case TZEPHFullList::TargetDelete:
        m_owner.DeleteRecord(rows);
        break;
    case TZEPHFullList::TargetDuplicate:
        m_owner.DupliqRecord(rows);
        break;
    default:
        m_owner.EditRecord(rows);
        break;
    }
}

QAction *TZEPHFullList_Frm::Action(const QString &name) const
{
    // Only the window's own actions are searched.
    return findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}

void TZEPHFullList_Frm::NotImplemented(const QString &actionName, const QString &extra)
{
    fnNotImplemented(Action(actionName)->text(), extra);
}

void TZEPHFullList_Frm::aPrintListExecute()
{
    // The enabled state is evaluated again because a shortcut can run the command while the rows
    // change.
    UpdateActions();
    if (!Action(QStringLiteral("aPrintList"))->isEnabled())
        return;
    rz::ListPrinter printer(*this);
    printer.Preview();
}

void TZEPHFullList_Frm::aSearchColExecute()
{
    UpdateActions();
    if (!Action(QStringLiteral("aSearchCol"))->isEnabled())
        return;
    // The search window is made once, as a child of this window.
    if (!FZEPHFullList_Search)
        FZEPHFullList_Search = new TZEPHFullList_Search(this);
    FZEPHFullList_Search->ShowSearch(false);
}

void TZEPHFullList_Frm::aFilterRecordExecute()
{
    UpdateActions();
    if (!Action(QStringLiteral("aFilterRecord"))->isEnabled())
        return;
    // A cancelled filter window changes nothing.
    if (!TZEPHFullListClassicFilter_Frm::Execute(*this))
        return;
    // The filter rows are stored, then the predicate, tree and rows follow them in that order.
    StoreSectionsProfil(spClassicFilter);
    BuildClassicFilterPredicate();
    DisplayTree();
    ActiveDisplayDetail();
}

void TZEPHFullList_Frm::SetColumnOnPopupHeader(int logicalColumn)
{
    // The logical column under the click, or -1 outside any column.
    FiColOnPopupHeader = logicalColumn;
    const rz::DataSetModel *model = m_grid->dataSetModel();
    const bool over = model && logicalColumn >= 0 && logicalColumn < model->columnCount();
    QAction *aHideColumn = Action(QStringLiteral("aHideColumn"));
    aHideColumn->setEnabled(over);
    const QString title = over ? fnStripNumPrefix(m_grid->titleCaption(logicalColumn)) : QString();
    rz::setActionHint(aHideColumn,
                      over ? QStringLiteral("Masquer la colonne sélectionnée|Masquer la colonne : '") + title + u'\''
                           : QStringLiteral("Masquer la colonne sélectionnée"));
}

void TZEPHFullList_Frm::ShowTitlesMenu(const QPoint &pos)
{
    SetColumnOnPopupHeader(m_grid->horizontalHeader()->logicalIndexAt(pos));
    m_titlesMenu->popup(m_grid->horizontalHeader()->viewport()->mapToGlobal(pos));
}

void TZEPHFullList_Frm::aHideColumnExecute()
{
    // Nothing is hidden when the click was outside the columns.
    if (FiColOnPopupHeader < 0)
        return;
    m_grid->horizontalHeader()->hideSection(FiColOnPopupHeader);
    // Reset so the next use needs a new click.
    FiColOnPopupHeader = -1;
    StoreSectionsProfil(spAllColumns);
}

void TZEPHFullList_Frm::aChooseColumnsExecute()
{
    if (TZEPHFullListColumns_Frm::Execute(*this))
        StoreSectionsProfil(spAllColumns);
}

bool TZEPHFullList_Frm::EditProfiles()
{
    rz::DataSet &profiles = DM().cldsProfils();
    // The current profile's pending changes are written first so the wizard reads them; their
    // errors are shown and the wizard still opens.
    if (profiles.isActive())
        DM().ApplyUpdates(profiles); // the changes of the list's profile first
    bool accepted = false;
    {
        // While fsEditProfil is set, applying a profile does nothing; the wizard's copy is closed
        // by the guard even on an exception.
        const rz::FullListStateScope editing(m_owner, TZEPHFullList::fsEditProfil);
        const auto closeEdit = qScopeGuard([this] { DM().CloseEditProfiles(); });
        int edited = 0;
        accepted = TZEPHFullListProfils_Frm::Execute(*this, edited);
        if (accepted) {
            // The profiles are read again and the edited profile located, 0 meaning none.
            DM().RefreshDataSet();
            if (edited != 0)
                DM().LocateProfile(edited);
        }
    }
    // Applied after leaving the editing state, so it is not skipped.
    if (accepted)
        DM().ApplyCurentProfil();
    return accepted;
}

void TZEPHFullList_Frm::aEditProfilExecute()
{
    EditProfiles();
    // A window without any profile closes.
    if (!DM().HasProfiles())
        close(); // no profile left: nothing to show
}

// ---------------------------------------------------------------- window

void TZEPHFullList_Frm::HandleMessage(rz::WindowMessage &message)
{
    // This message with this wParam reads the tree and the rows at once, bypassing the display
    // timer; other messages go to the base form.
    if (message.msg() == rz::UM_LIST_REFRESH && message.wParam() == 2) {
        rz::runGuarded([this] {
            // Ignored before the first profile is shown.
            if (!m_profileShown)
                return;
            DisplayTree();
            m_displayTimer->stop();
            DisplayDetails(GetDetailCommandText());
        });
        return;
    }
    TKVMDIChildForm::HandleMessage(message);
}

bool TZEPHFullList_Frm::CanClose()
{
    // fsFrmClosing keeps layout changes made during closing out of the profile.
    const rz::FullListStateScope closing(m_owner, TZEPHFullList::fsFrmClosing);
    rz::DataSet &profiles = DM().cldsProfils();
    if (!profiles.isActive())
        return true;
    bool saved = false;
    // The window stays open when the profile cannot be written; an exception also counts as not
    // saved.
    rz::runGuarded([&] { saved = DM().ApplyUpdates(profiles); });
    return saved;
}

void TZEPHFullList_Frm::closeEvent(QCloseEvent *event)
{
    // The base form decides; only an accepted close stops the timers and the search.
    TKVMDIChildForm::closeEvent(event);
    if (!event->isAccepted())
        return;
    m_displayTimer->stop();
    m_fetchTimer->stop();
    m_treeTimer->stop();
    m_incSearch->reset();
    if (FZEPHFullList_Search)
        FZEPHFullList_Search->close();
}

void TZEPHFullList_Frm::SavePlacementValues(rz::SettingsStore &store, const QString &path)
{
    // The code, not the key, names the profile saved with the placement.
    store.writeString(path + ProfilNameValue, DM().ProfileCode());
    store.writeStringList(path + BranchValue, SelectedBranch());
}

void TZEPHFullList_Frm::RestorePlacementValues(rz::SettingsStore &store, const QString &path)
{
    // An unknown code keeps the current profile.
    DM().LocateProfileCode(store.readString(path + ProfilNameValue));
    m_restoredBranch = store.readStringList(path + BranchValue);
    // The located profile's ini is loaded before its size is applied; columns come later, with the
    // rows.
    DM().BlobIniFile().LoadValues();
    ApplyProfilToDetail(true);
    WatchFrame();
}

void TZEPHFullList_Frm::WatchFrame()
{
    QWidget *frame = Frame();
    // The frame can change when the window is placed; the event filter moves with it.
    if (m_watchedFrame == frame)
        return;
    if (m_watchedFrame)
        m_watchedFrame->removeEventFilter(this);
    m_watchedFrame = frame;
    // The starting state lets FrameResized tell a plain resize from a state change.
    FOldWindowState = normalState(frame->windowState());
    frame->installEventFilter(this);
}

void TZEPHFullList_Frm::FrameResized()
{
    const Qt::WindowStates state = normalState(Frame()->windowState());
    // A size is stored only when the window was normal before and after, so maximizing or
    // restoring does not overwrite it.
    if (FOldWindowState == Qt::WindowNoState && state == Qt::WindowNoState)
        StoreSectionsProfil(spFormSize);
    FOldWindowState = state;
}

bool TZEPHFullList_Frm::eventFilter(QObject *watched, QEvent *event)
{
    // The resize still goes on to the frame.
    if (watched == m_watchedFrame && event->type() == QEvent::Resize) {
        rz::runGuarded([this] { FrameResized(); });
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress &&
        (watched == m_grid->viewport() || watched == m_grid->horizontalHeader()->viewport())) {
        m_incSearch->reset();
        const QPoint pos = static_cast<QMouseEvent *>(event)->position().toPoint();
        if (watched == m_grid->viewport()) {
            // The clicked row and column are kept; a press on the header keeps only the column.
            FiClickedRow = m_grid->rowAt(pos.y());
            FiClickedCol = m_grid->columnAt(pos.x());
        } else {
            FiClickedRow = -1;
            FiClickedCol = m_grid->horizontalHeader()->logicalIndexAt(pos);
        }
        return false;
    }
    if (watched == m_grid && event->type() == QEvent::KeyPress)
        return m_incSearch->keyPressed(*static_cast<QKeyEvent *>(event));
    return TKVMDIChildForm::eventFilter(watched, event);
}

namespace rz {

void installFullListWindow()
{
    // The list creates its window through this factory; Create may return nullptr when no profile
    // exists.
    TZEPHFullList::SetWindowFactory(
        [](TZEPHFullList &list) -> FullListWindow * { return TZEPHFullList_Frm::Create(list); });
}

} // namespace rz
