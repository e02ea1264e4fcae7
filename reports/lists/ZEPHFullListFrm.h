#pragma once

#include "framework/forms/KVMDIChildFrm.h"
#include "framework/lists/ZEPHList.h"
#include "reports/lists/ZEPHFullListSearch.h"
#include "reports/selection/ListSql.h"

#include <QtCore/QPointer>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TZEPHFullList_DM;
class TZEPHJvGridSortManager;

namespace rz {
class DBGrid;
class GridIncSearch;
} // namespace rz

/// "Liste": the generic browse list of the program. The rows of its list
/// component's SQL text show in a grid, grouped in a tree by the levels of
/// the current profile and filtered by its classic filter; the columns, sort,
/// row colours, window size and tree are kept in the profile (see
/// TZEPHFullList_DM). From a row the user opens, adds, duplicates or deletes
/// the record through the component, and prints the list.
///
/// Created by its TZEPHFullList (Create, through the window factory
/// installed by installFullListWindow), which owns it; an MDI child that
/// frees itself when closed, saving its profile first.
class TZEPHFullList_Frm : public TKVMDIChildForm, public rz::FullListWindow
{
    Q_OBJECT
public:
    /// The sections of a profile the window writes (flags).
    enum TSectionProfil {
        spFormSize = 1,
        spAllColumns = 2,
        spColumn = 4,
        spSort = 8,
        spTreeViewPos = 16,
        spTreeviewWidth = 32,
        spRowsColor = 64,
        spTreeViewLayout = 128,
        spClassicFilter = 256,
        spRestrictFilter = 512
    };
    static const QString NoProfileText;
    static const QString NotOwnerText;
    static const QString EmptyValueText; ///< "<Non renseigné>"

    /// The window of \a AOwner with its profiles open. When the list has no
    /// profile, asks whether to create one (the wizard); null when none was
    /// created (the window is then gone). Errors of the SQL propagate.
    static TZEPHFullList_Frm *Create(TZEPHFullList &AOwner);
    ~TZEPHFullList_Frm() override;

    // rz::FullListWindow
    QWidget *widget() override { return this; }
    void refreshProfiles() override;
    void applyCurrentProfile() override;
    void setRefreshInterval(int milliseconds) override;
    void applyVisibleDetailItems() override { ApplyVisibleToDetailItems(); }

    TZEPHFullList &Owner() const { return m_owner; }
    TZEPHFullList_DM &DM() const { return *FZEPHList_DM; }

    // The window's operations.
    /// The tree's root at once; its nodes read now when a node is to be
    /// selected again, else once the root's first rows are shown.
    void DisplayTree();
    /// Reads the tree's nodes under its root.
    void FillTree();
    void DisplayDetails(const rz::SqlPart &sCommandText);
    void ActiveDisplayDetail();
    void ApplyProfilToDetail(bool bOnlyScreenSize);
    void ApplyProfilToTreeView();
    void ApplyVisibleToDetailItems();
    void StoreSectionsProfil(int sections, int index = -1);
    void BuildClassicFilterPredicate();
    void LoadClassicFilterRows();
    void DisplayRecordCount();
    void DisplayWarning();
    rz::SqlPart GetDetailCommandText();
    rz::SqlPart GetTreeCommandText();
    rz::SqlPart GetBranchCondition();
    rz::SqlPart GetClassicFilterSQL();
    QString GetClassicFilterDescription();
    /// Opens the record of the current row through the component (1 add, 0
    /// edit, 2 delete, 3 duplicate); an event of the owner ends it silently.
    void ShowTarget(int iAction);
    /// Fits each shown column to its title (every other use) and the texts of
    /// its rows (the first MaxRecordToScan rows, all when 0).
    void FitColumnsToContent();
    /// Fits the shown columns to the width of the grid.
    void FitColumnsToWindow();

    /// The path of the selected node below the root, levels joined by "/".
    const QString &BranchDescript() const { return FsBranchDescript; }
    const rz::SqlPart &ClassicFilterPredicate() const { return FClassicFilterPredicate; }
    bool FilterActive() const { return !FClassicFilterPredicate.isEmpty(); }

    /// The grid of the rows, which the printer, the columns dialog and the
    /// search read. Tests reach the other controls by their object names.
    rz::DBGrid *Grid() const { return m_grid; }
    /// True while rows of the list are still to be read (they come a packet
    /// at a time after the first screen).
    bool RowsPending() const;
    /// True while the tree's nodes wait for the first rows to be shown.
    bool TreePending() const;
    /// Reads at once the rows still to come (printing, fitting columns).
    void ReadAllRows();
    /// Selects the tree node reached from the root through these texts;
    /// false when there is none.
    bool SelectBranch(const QStringList &texts);
    /// The texts of the selected node and its ancestors below the root.
    QStringList SelectedBranch() const;
    /// Sets the column under the title menu (as a right click on its title does).
    void SetColumnOnPopupHeader(int logicalColumn);

    /// The window's command named \a name, or null. The rows' menu ("pmDetail")
    /// holds "aAddRecord", "aEditRecord", "aDeleteRecord", "aDupliqRecord",
    /// "aPrintList", "aSendList", "aExportList", "aSeekRecord", "aSearchCol"
    /// and "aFilterRecord"; the titles' menu ("pmTitles") "aHideColumn",
    /// "aChooseColumns", "aSumColumn", "aActiveColsFilter", "aSortColumns",
    /// "aFillColumn" and "aFillWindows"; "aEditProfil" opens the profile
    /// wizard.
    QAction *Action(const QString &name) const;

    void aPrintListExecute();
    void aSearchColExecute();
    void aFilterRecordExecute();
    void aHideColumnExecute();
    void aChooseColumnsExecute();
    void aEditProfilExecute();

protected:
    explicit TZEPHFullList_Frm(TZEPHFullList &AOwner);

    void HandleMessage(rz::WindowMessage &message) override;
    bool CanClose() override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void SavePlacementValues(rz::SettingsStore &store, const QString &path) override;
    void RestorePlacementValues(rz::SettingsStore &store, const QString &path) override;

private:
    void CreateActions();
    void CreateLayout();
    void ProfileApplied();
    void FillProfileSelector();
    void ProfileChosen(int index);
    void UpdateActions();
    void DisplayTimerFired();
    void FetchRows();
    /// True when the folder's connection is busy with a query the user may
    /// stop (a report's, its progress window showing): \a timer then fires
    /// again a little later, nothing read meanwhile.
    bool DeferWhileConnectionBusy(QTimer *timer);
    /// Starts the tree's reading once no row is left to read (and a tree waits).
    void StartTreeOnceRowsRead();
    /// The current profile's sort, on the columns the rows have.
    rz::GridSortFields ProfileSort();
    void TreeNodeChanged();
    void ShowTitlesMenu(const QPoint &pos);
    void ColumnResized(int logical);
    void FrameResized();
    void WatchFrame();
    bool EditProfiles();
    void NotImplemented(const QString &actionName, const QString &extra = {});
    QList<rz::ListBranchValue> BranchValues(QTreeWidgetItem *node) const;
    QTreeWidgetItem *Root() const;

    TZEPHFullList &m_owner;
    QLabel *m_profileLabel;
    QComboBox *m_profiles;
    QPushButton *m_editProfile;
    QSplitter *m_splitter;
    QTreeWidget *m_tree;
    rz::DBGrid *m_grid;
    QLabel *m_recordCount;
    QLabel *m_warning;
    QLabel *m_status;
    QMenu *m_rowsMenu;
    QMenu *m_titlesMenu;
    QTimer *m_displayTimer;
    QTimer *m_fetchTimer;
    QTimer *m_treeTimer;
    bool m_treePending = false;
    TZEPHJvGridSortManager *m_sortManager;
    rz::GridIncSearch *m_incSearch;
    QPointer<QWidget> m_watchedFrame;
    QList<rz::ListTreeLevelExpr> m_treeLevels; // of the tree shown
    QStringList m_restoredBranch;              // the node to select once the tree shows
    bool m_fillingProfiles = false;
    bool m_profileShown = false; // the first profile was applied: changes may be stored

    // The window's fields as the system names them.
    int FiColOnPopupHeader = -1;
    int FiClickedCol = -1;
    int FiClickedRow = -1;
    bool FbTitleInColWidth = false;
    TZEPHFullList_DM *FZEPHList_DM; // a Qt child
    QString FsBranchDescript;
    rz::SqlPart FClassicFilterPredicate;
    Qt::WindowStates FOldWindowState = Qt::WindowNoState;
    QPointer<TZEPHFullList_Search> FZEPHFullList_Search;
};

namespace rz {
/// Installs the list window behind every TZEPHFullList of the program.
void installFullListWindow();
} // namespace rz
