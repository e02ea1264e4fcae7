#pragma once

#include "framework/ZEPHException.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <utility>

namespace rz {
class Connection;
class DataSet;
class Field;
class Provider;
class QueryRowSource;
class StoredProc;
struct UpdateError;
} // namespace rz
class TZEPHDBXErrors;
class TZEPHReportsExchange;

ZEPH_DECLARE_EXCEPTION(EZEPHReportsManager, EZEPHException);

namespace rz {

/// What the reports manager component hands its repository: the folder's
/// connection, the names of the two tables and of the identifier procedure,
/// the administration flag and the folder's schema version.
struct RepositorySettings
{
    rz::Connection *Connection = nullptr; ///< not owned
    QString TreeTableName = QStringLiteral("ZEPH_SysReportTree");
    QString LayoutTableName = QStringLiteral("ZEPH_SysReportLayout");
    QString IncIDProcName = QStringLiteral("ZEPHsp_IncID");
    bool AdminMode = false;
    QString VersBD;
    bool ErrorFullDisplay = false;
};

} // namespace rz

/// The report repository of a folder: the tree of report folders and the
/// report layouts and style sheets they hold, edited through two cached
/// datasets (the folders, whole; the objects of the current folder as its
/// detail), each change written at once.
///
/// Rules it keeps: objects numbered at or below 65536 are standard and
/// read-only outside the administration mode (their folder and menu
/// visibility excepted); names are unique, whatever their case, among the
/// objects of one type and one standard number; the three fixed folders
/// (0 "Root", 1 "Etats", 2 "Feuilles de styles") are never deleted; a
/// branch is deleted whole or not at all.
class TZEPHReportsManager_DM : public QObject
{
    Q_OBJECT

public:
    static constexpr int RootFolderID = 0;
    static constexpr int ReportsFolderID = 1;
    static constexpr int StylesFolderID = 2;
    /// Identifiers at or below it are the standard objects'.
    static constexpr int LastStandardID = 65536;
    static constexpr int TypeReport = 1;
    static constexpr int TypeStylesSheet = 2;
    /// The fields outside the read-only rule carry this tag.
    static constexpr int FreeFieldTag = 1;

    /// Opens the folders, then the objects of the first folder; appends and
    /// writes the three fixed folders when the folder table is empty.
    explicit TZEPHReportsManager_DM(const rz::RepositorySettings &settings, QObject *parent = nullptr);
    ~TZEPHReportsManager_DM() override;

    rz::DataSet &cldsReportTree() const { return *m_tree; }
    rz::DataSet &cldsReportLayout() const { return *m_layouts; }
    const rz::RepositorySettings &Settings() const { return m_settings; }

    bool AdminMode() const { return m_settings.AdminMode; }
    /// Applies the read-only rule again under the new mode.
    void SetAdminMode(bool on);
    void SetVersBD(const QString &version) { m_settings.VersBD = version; }

    /// Set before an insert or a copy to number it as a standard object;
    /// cleared by the first new identifier that reads it.
    void SetStdRequired(bool on) { FbStdRequired = on; }
    /// Suppresses the confirmation of an object's delete.
    void SetNoVerbose(bool on) { FbNoVerbose = on; }
    /// Set after every successful write.
    bool NeedRefreshMenu() const { return FbNeedRefreshMenu; }
    void SetNeedRefreshMenu(bool on) { FbNeedRefreshMenu = on; }

    /// Leaves edit mode and writes the pending changes of \a DataSet (one of
    /// the two); shows each error in a box and returns true when none failed.
    bool ApplyUpdates(rz::DataSet &DataSet);
    /// Raises EZEPHReportsManager when another object of the same type and
    /// the same standard number bears the name \a sDescript (empty: the
    /// current object's own), whatever its case; for an object being changed
    /// that another user replaced meanwhile under its name, raises
    /// ReplacedMeanwhileMessage instead.
    void CheckReportObjectExist(rz::DataSet &ReportDataSet, const QString &sDescript = {});
    /// Copies the current object under \a sDescript (empty: "Copie de " and
    /// its name, cut to the column's 30 characters). The copy is posted and
    /// written; a refused name leaves it in insertion.
    void CreateNewReportAs(const QString &sDescript = {});
    /// Asks the confirmation, then checks that the current folder's branch
    /// holds nothing standard (outside the administration mode). False when
    /// declined.
    bool CheckDeleteTree();
    /// Deletes the current folder with its objects and sub-folders in one
    /// transaction; a failure leaves the whole branch in place. False when
    /// declined, refused or failed.
    bool DeleteTree();
    /// True when the current object is the pseudo-sheet of a report's own
    /// styles.
    bool IsLocalStylesSheet() const;
    /// Reads the folders, then the objects, again.
    void RefreshDataSet();
    /// Writes the current object's layout to \a FileName unchanged.
    void SaveLayoutToFile(const QString &FileName);
    /// Puts the current object in edit and loads \a FileName into its
    /// layout; posting is the caller's.
    void LoadLayoutFromFile(const QString &FileName);
    // --- Exchange packages ----------------------------------------------------
    /// The export and import lists, and the exchanges over them (created on
    /// first use). The export list refuses to close while an entry is being
    /// changed.
    rz::DataSet &cldsExport();
    rz::DataSet &cldsImport();
    TZEPHReportsExchange &ReportsExport();
    TZEPHReportsExchange &ReportsImport();

    /// An object brought in from a package.
    struct ImportedObject
    {
        QByteArray layout;
        QString description;
        QString longDescription;
        bool visibleInMenu = true;
        qint64 standard = 0; ///< 0: a user object
        qint64 form = 0;
        QString filter;
        QString version;
        qint64 type = TypeReport;
        bool stylesApplicable = true;
    };
    /// Writes \a object into the current folder under a new identifier (from
    /// the standard counter when it is standard), in place of the folder's
    /// object of the same name, whatever its case, as the table holds it
    /// when the import writes (an object another user renamed meanwhile is
    /// kept). The name is checked first, that object left out: a name taken
    /// elsewhere raises and changes nothing. The replacement is written in
    /// one transaction; raises rz::Abort (the errors shown, nothing changed)
    /// when it fails.
    bool ReplaceObject(const ImportedObject &object);
    /// A run of imports (the entries of a package, one after the other): the
    /// names of the repository's objects are read once for the run rather
    /// than by statements over every object at each entry, so that the time
    /// of an import grows with the size of the package only. Runs nest (the
    /// outermost reads). An object another user renames while the run goes
    /// on is still not replaced: each replacement checks its object's name
    /// in the table first. A name another user gives meanwhile is not seen
    /// by the run's name check.
    class ImportRun
    {
    public:
        explicit ImportRun(TZEPHReportsManager_DM &dm);
        ~ImportRun();
        ImportRun(const ImportRun &) = delete;
        ImportRun &operator=(const ImportRun &) = delete;

    private:
        TZEPHReportsManager_DM &m_dm;
        bool m_outermost = false;
    };
    /// Creates the folder \a name under \a parentID (shown in menus, not
    /// standard), written at once; gives its identifier.
    int appendFolder(int parentID, const QString &name);
    /// The identifier of the current folder (the root when there is none).
    int currentFolderID() const;

    /// The layout and name of the current object.
    QByteArray CurrentLayout() const;
    QString CurrentDescription() const;

    /// The read-only rule on the current row of \a DataSet; \a bForced tells
    /// the manager to re-colour even when nothing changed.
    void SetFieldsReadOnly(rz::DataSet &DataSet, bool bForced = false);

    /// The writers of the two tables (a test makes one refuse a change).
    rz::Provider &TreeProvider() const { return *m_treeProvider; }
    rz::Provider &LayoutProvider() const { return *m_layoutProvider; }

    // Hooks of the manager component (left empty: nothing).
    /// A field changed its read-only state (or a copy forced it): the
    /// application options go over the window again.
    std::function<void()> OnReadOnlyChanged;
    /// A copy switches the window to its editing view.
    std::function<void()> OnEditingView;
    /// A branch was deleted: the window's tree is built again.
    std::function<void()> OnTreeRebuilt;
    /// The current object changed (a style sheet's styles are shown).
    std::function<void()> OnLayoutScrolled;

    static const QString DuplicateReportMessage;
    static const QString DuplicateStylesMessage;
    static const QString DeleteBranchConfirmation;
    static const QString DeleteBranchRefused;
    static const QString DeleteObjectConfirmation;
    static const QString CopyPrefix;
    static const QString ReplacedMeanwhileMessage;

private:
    void openFolders();
    void appendFixedFolders();
    void setDisplay();
    int newID(const QString &table, rz::DataSet &dataSet);
    void treeAfterInsert(rz::DataSet &ds);
    void layoutAfterInsert(rz::DataSet &ds);
    void afterChange(rz::DataSet &ds, bool deleted);
    void updateError(const QString &mask, rz::UpdateError &error);
    /// The folders under \a folderID, deepest first, \a folderID last.
    QList<int> branchOf(int folderID) const;
    /// Raises when the branch holds a standard object or folder.
    void CheckBranch(int folderID, const QString &chosenName);
    void restoreCursors(int folderID, int layoutID);
    /// True when another object than \a ownID of type \a type and standard
    /// number \a standard bears \a name, whatever its case.
    bool nameTaken(const QString &name, qint64 type, qint64 standard, qint64 ownID);
    /// The object of the folder \a folderID named \a name (whatever its
    /// case) as the table holds it, locked for the transaction: its
    /// identifier (-1 when none) and its name as stored.
    std::pair<qint64, QString> objectNamed(int folderID, const QString &name);
    /// The object an import into \a folderID replaces: the run's object of
    /// that name while the table still names it so (locked for the
    /// transaction), else the table's; -1 when none.
    qint64 replacedObject(int folderID, const QString &name);

    rz::RepositorySettings m_settings;
    std::unique_ptr<rz::StoredProc> m_incId;
    std::unique_ptr<rz::QueryRowSource> m_treeSource;
    std::unique_ptr<rz::QueryRowSource> m_layoutSource;
    std::unique_ptr<rz::DataSet> m_tree;
    std::unique_ptr<rz::DataSet> m_layouts;
    std::unique_ptr<rz::Provider> m_treeProvider;
    std::unique_ptr<rz::Provider> m_layoutProvider;
    std::unique_ptr<TZEPHDBXErrors> FDbxErrors;
    bool FbStdRequired = false;
    bool FbNoVerbose = false;
    bool FbNeedRefreshMenu = false;
    int FiMasterKey = 0;
    bool m_insertHooksSuspended = false;
    bool m_applySuspended = false;
    bool m_nameChecked = false;  // the row being posted had its name checked already
    QString m_quotedLayoutTable; // checked against the catalogue once
    std::unique_ptr<rz::DataSet> m_export;
    std::unique_ptr<rz::DataSet> m_import;
    std::unique_ptr<TZEPHReportsExchange> FreportsExport;
    std::unique_ptr<TZEPHReportsExchange> FreportsImport;
    struct ObjectNames;
    std::unique_ptr<ObjectNames> m_importNames; // during a run of imports
};
