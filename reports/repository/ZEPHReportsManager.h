#pragma once

#include "reports/repository/ZEPHReportsManagerDM.h"

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtWidgets/QMenu>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

namespace rz {
class SettingsStore;
}
namespace rz {
class Field;
}
namespace rz::report {
class DataSourceRegistry;
struct PreparedReport;
struct Report;
} // namespace rz::report

namespace rz {
class ReportDesignerBridge;
}
class TZEPHReportsMenu;

/// The modes of the reports manager window.
enum class TManagerMode { mmConceptMode, mmExportMode, mmImportMode };

/// The program's way to its report repository: it names the folder's
/// connection, tables and identifier procedure, owns the repository module
/// and the manager window, previews a report and activates a style sheet by
/// identifier, and builds a classic menu of them.
class TZEPHReportsManager : public QObject
{
    Q_OBJECT

public:
    explicit TZEPHReportsManager(QObject *parent = nullptr);
    ~TZEPHReportsManager() override;

    // --- Properties ----------------------------------------------------------
    rz::Connection *SQLConnection() const { return m_settings.Connection; }
    void SetSQLConnection(rz::Connection *connection) { m_settings.Connection = connection; }
    QString TreeTableName() const { return m_settings.TreeTableName; }
    void SetTreeTableName(const QString &name) { m_settings.TreeTableName = name; }
    QString LayoutTableName() const { return m_settings.LayoutTableName; }
    void SetLayoutTableName(const QString &name) { m_settings.LayoutTableName = name; }
    QString IncIDProcName() const { return m_settings.IncIDProcName; }
    void SetIncIDProcName(const QString &name) { m_settings.IncIDProcName = name; }
    bool ErrorFullDisplay() const { return m_settings.ErrorFullDisplay; }
    void SetErrorFullDisplay(bool on) { m_settings.ErrorFullDisplay = on; }
    bool AdminMode() const { return m_settings.AdminMode; }
    /// Applies at once to the module and the window when they exist.
    void SetAdminMode(bool on);
    QString VersBD() const { return m_settings.VersBD; }
    void SetVersBD(const QString &version);
    QString Title() const { return m_title; }
    void SetTitle(const QString &title) { m_title = title; }
    /// Where the window keeps its placement (not owned; none: not kept).
    rz::SettingsStore *AppStorage() const { return m_storage; }
    void SetAppStorage(rz::SettingsStore *store) { m_storage = store; }
    QString AppStoragePath() const { return m_storagePath; }
    void SetAppStoragePath(const QString &path) { m_storagePath = path; }
    /// The name of the active style sheet; every activation stores its sheet's.
    QString DefaultStylesSheet() const { return m_defaultStylesSheet; }
    void SetDefaultStylesSheet(const QString &name) { m_defaultStylesSheet = name; }
    /// The selection forms a report may ask for; its `Formulaire` indexes them.
    QStringList AttachedForms() const { return m_attachedForms; }
    void SetAttachedForms(const QStringList &forms) { m_attachedForms = forms; }
    /// The 17 forms of the asset program.
    static QStringList RizaAttachedForms();
    /// The report class of the selection dialog for the form \a iForm (> 0),
    /// and whether its sort page shows.
    static int FormReportClass(int iForm) { return (iForm + 1) / 2; }
    static bool FormHasSortPage(int iForm) { return iForm % 2 == 1; }
    /// The item under which the classic menu is built (not owned).
    QMenu *MenuItem() const { return m_menuItem; }
    void SetMenuItem(QMenu *menu) { m_menuItem = menu; }

    /// The active style sheet of previews (its stored collection).
    const QByteArray &ActiveStylesSheet() const { return m_activeSheet; }

    // --- Module and window ------------------------------------------------------
    /// The module, created on first need.
    TZEPHReportsManager_DM &ReportsManagerDM();
    bool HasReportsManagerDM() const { return m_dm != nullptr; }
    /// The window, when open.
    QWidget *ReportsManagerFrm() const { return m_window; }
    /// Shows the manager window (the one open, refreshed, or a new one).
    void Execute();
    /// Frees the window and the module, and forgets the active style sheet:
    /// they are the folder's, built again on the folder connected next.
    void ForceInit();
    /// Reads the repository again and rebuilds the window's tree.
    void Refresh();
    /// The application options over the window again (read-only fields
    /// re-coloured).
    void RefreshOptions();
    TManagerMode ManagerMode() const;
    void SetManagerMode(TManagerMode mode);
    /// A new identifier from the plain counter of the layout table.
    int GetNewReportID();

    // --- Reports and style sheets by identifier ---------------------------------
    /// Previews the report \a iID; false when there is no connection or no
    /// such object. The selection form, asked first, may cancel it (true).
    bool ShowReport(int iID);
    /// Makes the style sheet \a iID the active sheet; false when there is no
    /// connection or no such style sheet (a report's identifier included).
    bool ApplyStylesSheet(int iID);
    /// Previews a layout (the module's own "Imprimer l'état").
    void PreviewLayout(const QByteArray &layout, const QString &description);
    /// Prepares a report with the sources the program registers and the
    /// layout's own queries, run on the folder. A preparation that lasts
    /// shows its progress and "Annuler" (StoppableReportWork); once stopped,
    /// it raises rz::Exception with StoppableReportWork::Stopped.
    rz::report::PreparedReport PrepareReport(const rz::report::Report &report);
    /// Opens the designer on a layout and its description, any pair of fields:
    /// what it saves lands there, the row left in edit.
    void DesignReport(rz::Field &aLayout, rz::Field &aDescription);
    /// Between the repository and the designer (created on first need).
    rz::ReportDesignerBridge &ReportBridge();

    // --- The classic menu --------------------------------------------------------
    /// Rebuilds the items under MenuItem: the reports of "Etats", a separator,
    /// then "Feuille de styles active" holding the style sheets.
    void GenerateReportsMenu();
    void ClearReportsMenu();

    // --- Events ------------------------------------------------------------------
    /// Before a report is previewed: its description, long description, SQL
    /// filter and form; \a bDoIt false cancels.
    std::function<void(const QString &Description, const QString &LongDescription, const QString &FiltreSQL, int IdForm,
                       bool bForDesign, bool &bDoIt)>
        OnCallForm;
    /// The window closed; \a bModified when something was written meanwhile.
    std::function<void(bool bModified)> OnCloseManagerForm;
    /// The sources a report's expressions read (the program registers them).
    std::function<void(rz::report::DataSourceRegistry &sources)> OnRegisterSources;
    /// Shows a prepared preview; the default opens the engine's preview
    /// window (a test counts the previews instead).
    std::function<void(const QByteArray &layout, const QString &description)> Previewer;

    static const QString ReportNotFound;
    static const QString StylesSheetNotFound;

private:
    struct LayoutRow;
    bool readLayout(int iID, LayoutRow &row);
    void defaultPreview(const QByteArray &layout, const QString &description);

    rz::RepositorySettings m_settings;
    QString m_title;
    rz::SettingsStore *m_storage = nullptr; // not owned
    QString m_storagePath;
    QString m_defaultStylesSheet;
    QStringList m_attachedForms;
    QPointer<QMenu> m_menuItem;
    QByteArray m_activeSheet;
    std::unique_ptr<TZEPHReportsManager_DM> m_dm;
    QPointer<QWidget> m_window;
    std::unique_ptr<TZEPHReportsMenu> m_classicMenu;
    std::unique_ptr<rz::ReportDesignerBridge> m_bridge;
};
