#pragma once

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class QAction;
class QListWidgetItem;
class QMenu;
class QTreeWidgetItem;
class TZEPHReportsManager;
class TZEPHReportsManager_DM;
class TZEPHDataSetAction;
namespace rz {
class PackagePanel;
}
enum class TManagerMode;

namespace Ui {
class ZEPHReportsManagerFrm;
}

/// "Gestion des états", in its editing mode: the tree of report folders, the
/// objects of the selected folder, the panel of the folder and the panel of
/// the current report or style sheet, and the commands that organise them.
/// Not modal; frees itself when closed, once its pending edits are written.
class TZEPHReportsManager_Frm : public QWidget
{
    Q_OBJECT

public:
    explicit TZEPHReportsManager_Frm(TZEPHReportsManager &manager, QWidget *parent = nullptr);
    ~TZEPHReportsManager_Frm() override;

    /// The caption by the administration mode, the standard numbers
    /// writable in it, the list of selection forms (hidden with the SQL
    /// filter when there is none).
    void AdaptControls();
    /// Titles the object grid with the selected top folder and shows the
    /// style-sheet panel for "Feuilles de styles", the report panel elsewhere.
    void AdaptDataBox(bool bForced = false);
    /// Builds the tree again from the folders and selects the current one.
    void RefreshTreeView();
    /// The styles of the current style sheet.
    void RefreshStylesPanel();
    /// Moves the current object into \a folderID (a drop on the tree); false
    /// when refused (the root, the style sheets' folder, or a style sheet).
    bool MoveObjectToFolder(int folderID);
    /// Whether an object may be dropped onto the folder \a folderID.
    bool CanMoveObjectTo(int folderID) const;
    /// Gives the style \a oldName of the current sheet the name \a newName
    /// (trimmed) and writes the sheet; raises when the name is empty or taken.
    bool RenameStyle(const QString &oldName, const QString &newName);
    /// Enables the commands by the current rows.
    void UpdateActions();

    /// The mode, read from the list shown; setting it shows the panels of
    /// the folder and the object (editing), or the export or import list.
    TManagerMode Mode() const;
    void SetMode(TManagerMode mode);
    rz::PackagePanel *ExportPanel() const;
    rz::PackagePanel *ImportPanel() const;
    /// Whether the current import entry may go into the folder \a folderID:
    /// a style sheet into "Feuilles de styles" only, a report neither there
    /// nor into the root.
    bool CanImportTo(int folderID) const;
    /// Selects the folder \a folderID and imports the current entry into it
    /// (a drop); false when refused or abandoned.
    bool ImportEntryTo(int folderID);

    /// The popup shows a command tagged with the current mode + 1, or with 0.
    enum ModeTags { AnyModeTag = 0, ConceptTag = 1, ExportTag = 2, ImportTag = 3 };
    static void setModeTag(QAction *action, int tag);
    static int modeTag(const QAction *action);

    /// The command of that object name ("aInsertFolder"...), or null.
    QAction *action(const QString &name) const;
    /// The popup's entries in the current mode.
    QList<QAction *> PopupActions() const;

    static const QString Caption;
    static const QString AdminCaption;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    /// The drag of an object from the grid and its drop on the tree.
    bool dragEvent(QObject *watched, QEvent *event);

private:
    QAction *addCommand(const char *name, const QString &caption, const QKeySequence &shortcut,
                        void (TZEPHReportsManager_Frm::*run)());
    void bindFields();
    /// Shows the report or the style-sheet page, the object commands
    /// captioned for its kind of object.
    void showObjectPage(bool sheets);
    /// The window's size hint with each object page shown, the largest,
    /// within the screen's available area.
    QSize wholePagesSize();
    void selectFolder(QTreeWidgetItem *item);
    void folderRenamed(QTreeWidgetItem *item);
    bool isUserRowOrAdmin(bool layout) const;
    int currentFolderID() const;
    int topFolderID() const;
    bool isReport() const;
    bool isSheet() const;
    void showPicture();
    void insertFolder();
    void insertStandardFolder();
    void deleteFolder();
    void appendObject();
    void appendStandardObject();
    void copyObject();
    void copyStandardObject();
    void deleteObject();
    /// The manager's OnCallForm on the current report, before its preview
    /// (its selection form, whose rows it prints) or its design; false when
    /// it cancels.
    bool callForm(bool bForDesign);
    /// Shows the current report's selection form in the form list.
    void showReportForm();
    void printReport();
    void designReport();
    void loadLayout();
    void saveLayout();
    void importObjectPicture();
    void clearObjectPicture();
    void importFolderPicture();
    void clearFolderPicture();
    void refresh();
    void addStyle();
    void deleteStyle();
    void styleColor();
    void styleFont();
    void styleFrame();
    /// Writes the sheet the style panel holds into the current row.
    void writeStyles();
    void popup(const QPoint &pos, QWidget *from);

    // The export and import modes.
    void buildExchange();
    void updateExchangeActions();
    void exportObject();
    void exportUserObjects();
    void exportStandardObjects();
    void exportSave();
    void exportEmpty();
    void exportRemove();
    void importOpen();
    void importHere();
    void importByPath();
    void importAllHere();
    void importAllByPath();
    void importEmpty();
    void selectFolderID(int folderID);
    /// The keys, drags and drops of the package lists.
    bool exchangeEvent(QObject *watched, QEvent *event);
    /// Follows a press and the moves after it: true when a drag begins.
    bool dragStarts(QEvent *event, bool canStart);
    static void startDrag(QWidget *source, const QString &mime, const QByteArray &payload);

    std::unique_ptr<Ui::ZEPHReportsManagerFrm> ui;
    TZEPHReportsManager &m_manager;
    TZEPHReportsManager_DM &m_dm;
    QHash<QString, QAction *> m_actions;
    QList<QAction *> m_adminActions;
    QMenu *m_popup = nullptr;
    bool m_buildingTree = false;
    QPoint m_dragStart{-1, -1};
    rz::PackagePanel *m_exportPanel = nullptr;
    rz::PackagePanel *m_importPanel = nullptr;
};
