// "Gestion des états" in its export and import modes: the two package lists,
// their commands and the drags between the tree, the object grid and them.
#include "platform/data/DataSet.h"
#include "platform/databind/DBGrid.h"
#include "platform/ui/ExceptionGuard.h"
#include "reports/repository/PackagePanel.h"
#include "reports/repository/ZEPHReportsExchange.h"
#include "reports/repository/ZEPHReportsManager.h"
#include "reports/repository/ZEPHReportsManagerDM.h"
#include "reports/repository/ZEPHReportsManagerFrm.h"
#include "ui_ZEPHReportsManagerFrm.h"

#include <QtCore/QMimeData>
#include <QtCore/QScopeGuard>
#include <QtGui/QAction>
#include <QtGui/QActionGroup>
#include <QtGui/QDrag>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QTreeWidgetItem>

using rz::DataSet;
using DM = TZEPHReportsManager_DM;
using Perimeter = TZEPHReportsExportPerimeter;

namespace {

// The payload of a folder drag from the tree: the folder ID as decimal text. Only the export list
// accepts it.
const QString FolderMime = QStringLiteral("application/x-riza-report-folder");
// The payload of a drag from the import list: the import list's record number as decimal text. The
// tree and the object grid accept it.
const QString ImportMime = QStringLiteral("application/x-riza-report-import");
// Each tree item keeps its folder ID in column 0 under this role. selectFolderID and the drops on
// the tree read it back.
constexpr int IdRole = Qt::UserRole;
// Dynamic property name under which an action stores its mode tag.
const char *const ModeTag = "modeTag";

} // namespace

void TZEPHReportsManager_Frm::setModeTag(QAction *action, int tag)
{
    action->setProperty(ModeTag, tag);
}

int TZEPHReportsManager_Frm::modeTag(const QAction *action)
{
    const QVariant tag = action->property(ModeTag);
    // An action that was never tagged counts as an editing command. That is why only the mode,
    // export and import commands, aClose and aRefresh need an explicit tag.
    return tag.isValid() ? tag.toInt() : ConceptTag;
}

// Needs aConceptMode, aClose and aRefresh to be registered already, because their lookups are
// passed straight to setModeTag and connect. SetMode, Mode and exchangeEvent rely on the panels
// created here.
void TZEPHReportsManager_Frm::buildExchange()
{
    // The modes.
    auto *modes = new QActionGroup(this);
    QAction *conceptMode = action(QStringLiteral("aConceptMode"));
    // No slot is given; the triggered connections below switch the mode instead.
    QAction *exportMode = addCommand("aExportMode", QStringLiteral("Mode exportation"), {}, nullptr);
    QAction *importMode = addCommand("aImportMode", QStringLiteral("Mode importation"), {}, nullptr);
    // The group makes the three modes mutually exclusive. AnyModeTag keeps them in the popup
    // whatever the mode.
    for (QAction *a : {conceptMode, exportMode, importMode}) {
        a->setCheckable(true);
        modes->addAction(a);
        setModeTag(a, AnyModeTag);
    }
    connect(conceptMode, &QAction::triggered, this, [this] { SetMode(TManagerMode::mmConceptMode); });
    connect(exportMode, &QAction::triggered, this, [this] { SetMode(TManagerMode::mmExportMode); });
    connect(importMode, &QAction::triggered, this, [this] { SetMode(TManagerMode::mmImportMode); });
    // Closing and refreshing stay in the popup in every mode.
    setModeTag(action(QStringLiteral("aClose")), AnyModeTag);
    setModeTag(action(QStringLiteral("aRefresh")), AnyModeTag);

    // The export list's commands.
    const auto tagged = [this](int tag, const char *name, const QString &caption,
                               void (TZEPHReportsManager_Frm::*run)()) {
        // Registers the command under its object name so action() and UpdateActions can find it,
        // then tags it for its mode's popup.
        QAction *a = addCommand(name, caption, {}, run);
        setModeTag(a, tag);
        return a;
    };
    tagged(ExportTag, "aExportObject", QStringLiteral("Ajouter l'objet sélectionné à la liste d'export"),
           &TZEPHReportsManager_Frm::exportObject);
    tagged(ExportTag, "aExportUserObjects", QStringLiteral("Ajouter tous les objets spécifiques à la liste d'export"),
           &TZEPHReportsManager_Frm::exportUserObjects);
    tagged(ExportTag, "aExportStdObjects", QStringLiteral("Ajouter tous les objets standard à la liste d'export"),
           &TZEPHReportsManager_Frm::exportStandardObjects);
    // Kept so the export panel can show the save command with its list.
    QAction *save = tagged(ExportTag, "aExportSave", QStringLiteral("Exporter la sélection..."),
                           &TZEPHReportsManager_Frm::exportSave);
    tagged(ExportTag, "aExportEmpty", QStringLiteral("Vider la liste d'export"), &TZEPHReportsManager_Frm::exportEmpty);
    tagged(ExportTag, "aExportRemove", QStringLiteral("Ne pas exporter cet objet"),
           &TZEPHReportsManager_Frm::exportRemove);

    // The import list's commands.
    QAction *open = tagged(ImportTag, "aImportOpen", QStringLiteral("Ouvrir un fichier d'import..."),
                           &TZEPHReportsManager_Frm::importOpen);
    tagged(ImportTag, "aImportHere", QStringLiteral("Importer l'objet sélectionné dans le dossier courant"),
           &TZEPHReportsManager_Frm::importHere);
    tagged(ImportTag, "aImportByPath", QStringLiteral("Importer l'objet sélectionné dans le dossier spécifié"),
           &TZEPHReportsManager_Frm::importByPath);
    tagged(ImportTag, "aImportAllHere", QStringLiteral("Importer tous les objets compatibles dans le dossier courant"),
           &TZEPHReportsManager_Frm::importAllHere);
    tagged(ImportTag, "aImportAllByPath", QStringLiteral("Importer tous les objets dans leur dossier respectif"),
           &TZEPHReportsManager_Frm::importAllByPath);
    tagged(ImportTag, "aImportEmpty", QStringLiteral("Vider la liste d' import"),
           &TZEPHReportsManager_Frm::importEmpty);

    // The two lists, under the object grid, one at a time.
    m_exportPanel = new rz::PackagePanel(QStringLiteral("pnlExport"), QStringLiteral(" Liste des objets à exporter "),
                                         m_dm.cldsExport(), save, ui->pnlRight);
    // The import panel gets the open command the same way the export panel gets the save command.
    // Both panels read their rows from the data module's export and import datasets.
    m_importPanel = new rz::PackagePanel(QStringLiteral("pnlImport"), QStringLiteral(" Liste des objets à importer "),
                                         m_dm.cldsImport(), open, ui->pnlRight);
    // Both panels share the right-hand layout with stretch 1 and start hidden; SetMode shows at
    // most one of them.
    for (rz::PackagePanel *panel : {m_exportPanel, m_importPanel}) {
        ui->layRight->addWidget(panel, 1);
        panel->hide();
        rz::DBGrid *grid = panel->grid();
        // The popup is placed in viewport coordinates, matching where the grid reports the
        // right-click.
        connect(grid, &QWidget::customContextMenuRequested, this,
                [this, grid](const QPoint &pos) { popup(pos, grid->viewport()); });
        // The filter on the grid itself sees key presses (Ctrl+Del) and focus changes. The filter
        // on the viewport sees the mouse, drags and drops.
        grid->installEventFilter(this);
        grid->viewport()->installEventFilter(this);
        grid->viewport()->setAcceptDrops(true);
        DataSet *list = panel->grid()->dataSet();
        // Re-enables the commands whenever a list's current row or contents change, because their
        // state depends on whether the list is empty.
        connect(list, &DataSet::currentChanged, this, &TZEPHReportsManager_Frm::UpdateActions);
        connect(list, &DataSet::dataReset, this, &TZEPHReportsManager_Frm::UpdateActions);
        connect(list, &DataSet::rowsAppended, this, &TZEPHReportsManager_Frm::UpdateActions);
    }
    // Lets an import entry be dropped onto the object grid, meaning into the current folder.
    ui->grdObjects->viewport()->setAcceptDrops(true);
    // The tree viewport both starts folder drags in export mode and receives import drops.
    ui->TreeView->viewport()->installEventFilter(this);
}

// ---------------------------------------------------------------- the modes

TManagerMode TZEPHReportsManager_Frm::Mode() const
{
    // Read back from the list shown, the import list first.
    if (m_importPanel && !m_importPanel->isHidden())
        return TManagerMode::mmImportMode;
    // Neither panel visible, or the panels not yet built, means the editing mode.
    if (m_exportPanel && !m_exportPanel->isHidden())
        return TManagerMode::mmExportMode;
    return TManagerMode::mmConceptMode;
}

// Needs buildExchange to have run, since both panels are dereferenced.
void TZEPHReportsManager_Frm::SetMode(TManagerMode mode)
{
    // The folder box and the object page are visible only while editing; in the other modes the
    // package list takes their place.
    const bool editing = mode == TManagerMode::mmConceptMode;
    ui->gbFolder->setVisible(editing);
    ui->stkObject->setVisible(editing);
    m_exportPanel->setVisible(mode == TManagerMode::mmExportMode);
    m_importPanel->setVisible(mode == TManagerMode::mmImportMode);
    // Sets all three checks explicitly so the group matches a mode set from code as well as one
    // set from the menu.
    action(QStringLiteral("aConceptMode"))->setChecked(editing);
    action(QStringLiteral("aExportMode"))->setChecked(mode == TManagerMode::mmExportMode);
    action(QStringLiteral("aImportMode"))->setChecked(mode == TManagerMode::mmImportMode);
    // Forced so the report or style-sheet page is chosen again for the current top folder on
    // return to editing.
    if (editing)
        AdaptDataBox(true);
    UpdateActions();
}

rz::PackagePanel *TZEPHReportsManager_Frm::ExportPanel() const
{
    return m_exportPanel;
}

rz::PackagePanel *TZEPHReportsManager_Frm::ImportPanel() const
{
    return m_importPanel;
}

// ---------------------------------------------------------------- enabling

bool TZEPHReportsManager_Frm::CanImportTo(int folderID) const
{
    // Decides by the type of the import list's current row. Examples: an empty list gives false;
    // -1 (a drop beside the tree items) gives false; a style sheet into StylesFolderID gives true;
    // a report into the root gives false; a report into any other folder gives true.
    const DataSet &list = m_dm.cldsImport();
    if (list.isEmpty() || folderID < 0)
        return false;
    const bool sheet = list.fieldByName(TZEPHReportsExchange::TypeObjet).asInteger() == DM::TypeStylesSheet;
    if (folderID == DM::StylesFolderID)
        return sheet;
    return folderID != DM::RootFolderID && !sheet;
}

void TZEPHReportsManager_Frm::updateExchangeActions()
{
    // Skips a command that is not registered instead of failing.
    const auto set = [this](const char *name, bool on) {
        if (QAction *a = action(QString::fromLatin1(name)))
            a->setEnabled(on);
    };
    set("aExportRemove", !m_dm.cldsExport().isEmpty() && m_exportPanel->grid()->hasFocus());
    // The import commands that choose their own folder need only a non-empty list. importHere also
    // needs the current folder to accept the current entry.
    const bool entry = !m_dm.cldsImport().isEmpty();
    set("aImportHere", CanImportTo(currentFolderID()));
    set("aImportByPath", entry);
    set("aImportAllHere", entry);
    set("aImportAllByPath", entry);
}

// ---------------------------------------------------------------- commands

void TZEPHReportsManager_Frm::exportObject()
{
    // Copies the current object into the export list.
    m_dm.ReportsExport().LoadCurrentFromSource(true);
}

void TZEPHReportsManager_Frm::exportUserObjects()
{
    m_dm.ReportsExport().LoadFromSource(Perimeter::repNotStd);
    // The tree is rebuilt after the bulk load of user objects; the standard load below does the
    // same.
    RefreshTreeView();
}

void TZEPHReportsManager_Frm::exportStandardObjects()
{
    m_dm.ReportsExport().LoadFromSource(Perimeter::repStd);
    RefreshTreeView();
}

void TZEPHReportsManager_Frm::exportSave()
{
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(TZEPHReportsExchange::PackageFilter);
    dialog.setDefaultSuffix(TZEPHReportsExchange::PackageExtension);
    // A cancelled dialog writes nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    TZEPHReportsExchange &exchange = m_dm.ReportsExport();
    // With the default suffix set, a name typed without an extension still receives the package
    // extension.
    exchange.SetFileName(dialog.selectedFiles().first());
    exchange.SaveToFile();
}

void TZEPHReportsManager_Frm::exportEmpty()
{
    m_dm.ReportsExport().EmptyDataSet();
}

void TZEPHReportsManager_Frm::exportRemove()
{
    m_dm.ReportsExport().Delete();
}

void TZEPHReportsManager_Frm::importOpen()
{
    // An empty name means the dialog was cancelled, and the import list is left as it was.
    const QString file = QFileDialog::getOpenFileName(this, QString(), QString(), TZEPHReportsExchange::PackageFilter);
    if (file.isEmpty())
        return;
    TZEPHReportsExchange &exchange = m_dm.ReportsImport();
    exchange.SetFileName(file);
    exchange.LoadFromFile();
}

void TZEPHReportsManager_Frm::importHere()
{
    // The flag is true here and in importAllHere, the "dossier courant" commands, and false in the
    // by-path ones.
    m_dm.ReportsImport().SaveCurrentToSource(true);
}

void TZEPHReportsManager_Frm::importByPath()
{
    // Folders may have been created on the way.
    const auto rebuild = qScopeGuard([this] { RefreshTreeView(); });
    m_dm.ReportsImport().SaveCurrentToSource(false);
}

void TZEPHReportsManager_Frm::importAllHere()
{
    m_dm.ReportsImport().SaveToSource(Perimeter::repAll, true);
}

void TZEPHReportsManager_Frm::importAllByPath()
{
    const auto rebuild = qScopeGuard([this] { RefreshTreeView(); });
    m_dm.ReportsImport().SaveToSource(Perimeter::repAll, false);
}

void TZEPHReportsManager_Frm::importEmpty()
{
    m_dm.ReportsImport().EmptyDataSet();
}

bool TZEPHReportsManager_Frm::ImportEntryTo(int folderID)
{
    // Refuses without touching the selection when the target cannot take the current entry.
    if (!CanImportTo(folderID))
        return false;
    // Makes the target the current folder first, because the import with true writes into the
    // current folder.
    if (folderID != currentFolderID())
        selectFolderID(folderID);
    return m_dm.ReportsImport().SaveCurrentToSource(true);
}

void TZEPHReportsManager_Frm::selectFolderID(int folderID)
{
    // Walks every item, nested ones included. An unknown ID leaves the selection unchanged.
    QTreeWidgetItemIterator it(ui->TreeView);
    for (; *it; ++it)
        if ((*it)->data(0, IdRole).toInt() == folderID) {
            ui->TreeView->setCurrentItem(*it);
            return;
        }
}

// ---------------------------------------------------------------- drags and keys

bool TZEPHReportsManager_Frm::dragStarts(QEvent *event, bool canStart)
{
    // Only a left press arms a drag; (-1,-1) marks it as not armed.
    if (event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        m_dragStart = mouse->button() == Qt::LeftButton ? mouse->position().toPoint() : QPoint(-1, -1);
        return false;
    }
    if (event->type() != QEvent::MouseMove)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    // A drag needs the left button still held, an armed press, permission from the caller, and
    // enough travel. Example: press at (10,10), move to (14,13) gives a Manhattan length of 7,
    // which stays below a start distance of 10, so there is no drag yet.
    if (!(mouse->buttons() & Qt::LeftButton) || m_dragStart.x() < 0 || !canStart ||
        (mouse->position().toPoint() - m_dragStart).manhattanLength() < QApplication::startDragDistance())
        return false;
    // Disarms so that one press starts at most one drag.
    m_dragStart = QPoint(-1, -1);
    return true;
}

void TZEPHReportsManager_Frm::startDrag(QWidget *source, const QString &mime, const QByteArray &payload)
{
    // The drag belongs to the source widget and takes ownership of the mime data; exec runs until
    // the drop or the cancel.
    auto *drag = new QDrag(source);
    auto *data = new QMimeData;
    data->setData(mime, payload);
    drag->setMimeData(data);
    drag->exec(Qt::MoveAction | Qt::CopyAction);
}

bool TZEPHReportsManager_Frm::exchangeEvent(QObject *watched, QEvent *event)
{
    // Before buildExchange the panels do not exist, so every event passes through untouched.
    if (!m_exportPanel)
        return false;
    rz::DBGrid *exportGrid = m_exportPanel->grid();
    rz::DBGrid *importGrid = m_importPanel->grid();
    QWidget *exportView = exportGrid->viewport();
    QWidget *importView = importGrid->viewport();

    // Ctrl+Del: drops an export entry, does nothing in the import list.
    if (event->type() == QEvent::KeyPress && (watched == exportGrid || watched == importGrid)) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Only Ctrl alone counts; Delete with Shift or no modifier reaches the grid as usual.
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier) {
            if (watched == exportGrid)
                rz::runGuarded([this] { exportRemove(); });
            // Consumed in both lists, so Ctrl+Del never reaches the grids' own handling.
            return true;
        }
        return false;
    }
    // aExportRemove depends on the export grid having focus, so focus changes recompute the
    // commands. The event is not consumed.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        UpdateActions();

    // Drags that start here: an import entry, a folder of the tree (in the export mode).
    if (watched == importView) {
        if (dragStarts(event, !m_dm.cldsImport().isEmpty())) {
            startDrag(importGrid, ImportMime, QByteArray::number(m_dm.cldsImport().recNo()));
            return true;
        }
        return false;
    }
    // Folders can be dragged only in export mode, and only press and move events are examined
    // here. The tree's drag events continue to the drop handling below.
    if (watched == ui->TreeView->viewport() && Mode() == TManagerMode::mmExportMode &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove)) {
        if (dragStarts(event, ui->TreeView->currentItem() != nullptr)) {
            startDrag(ui->TreeView, FolderMime, QByteArray::number(currentFolderID()));
            return true;
        }
        return false;
    }

    // DragEnter and DragMove only accept or refuse; only the Drop runs the work. Each action runs
    // inside runGuarded.
    const bool dragging = event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove;
    if (!dragging && event->type() != QEvent::Drop)
        return false;
    auto *drop = static_cast<QDropEvent *>(event);
    const QMimeData *mime = drop->mimeData();
    if (watched == exportView) {
        // The current object, or the whole folder with everything below it.
        const bool folder = mime->hasFormat(FolderMime);
        // The kind carried by a drag of an object from the grid.
        const bool object = mime->hasFormat(QStringLiteral("application/x-riza-report-object"));
        if (!folder && !object) {
            drop->ignore();
            return true;
        }
        // Accepting on enter and move shows the drop as allowed while the cursor is over the
        // export list.
        drop->acceptProposedAction();
        if (!dragging)
            rz::runGuarded([this, folder] {
                if (folder) {
                    m_dm.ReportsExport().LoadFromSource(Perimeter::repAll);
                    RefreshTreeView();
                } else {
                    m_dm.ReportsExport().LoadCurrentFromSource(true);
                }
            });
        return true;
    }
    // Other payloads return false so the tree's own drops, such as moving an object to a folder,
    // are handled elsewhere.
    if (!mime->hasFormat(ImportMime))
        return false; // the tree's own drops
    if (watched == ui->TreeView->viewport()) {
        // A drop beside every item gives -1, which CanImportTo refuses.
        QTreeWidgetItem *item = ui->TreeView->itemAt(drop->position().toPoint());
        const int target = item ? item->data(0, IdRole).toInt() : -1;
        if (!CanImportTo(target)) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        if (!dragging)
            rz::runGuarded([this, target] { ImportEntryTo(target); });
        return true;
    }
    // A drop on the object grid targets the folder whose objects it shows.
    if (watched == ui->grdObjects->viewport()) {
        if (!CanImportTo(currentFolderID())) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        if (!dragging)
            rz::runGuarded([this] { ImportEntryTo(currentFolderID()); });
        return true;
    }
    // Drops and drags on any other watched widget are left to the default handling.
    return false;
}
