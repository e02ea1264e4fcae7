/*
 * Gives the program one object for its report repository. It keeps the connection, table names and
 * identifier procedure, creates the repository module when first needed and builds the manager
 * window over it. It reads single layout rows by identifier, either to preview a report or to make
 * a style sheet active. A preview reads the layout, applies the active sheet, then prepares it
 * inside a stoppable work with the sources the program registers and the layout's own queries; the
 * preview window can prepare it again with another page setup. ForceInit frees the window before
 * the module and forgets the active sheet, and the destructor empties the classic menu before
 * that.
 */
#include "reports/repository/ZEPHReportsManager.h"

#include "framework/db/ZEPHDbxUtils.h"
#include "framework/forms/KVAppOptions.h"
#include "platform/core/Exception.h"
#include "platform/data/DataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/Procedures.h"
#include "platform/db/Query.h"
#include "platform/report/ReportDataSource.h"
#include "platform/report/ReportModel.h"
#include "platform/report/ReportPreparer.h"
#include "platform/report/ReportXml.h"
#include "platform/reportui/PreviewWindow.h"
#include "platform/settings/SettingsStore.h"
#include "reports/binding/QueryReportSource.h"
#include "reports/binding/ReportEvalExpressions.h"
#include "reports/binding/StoppableReportWork.h"
#include "reports/repository/ReportDesignerBridge.h"
#include "reports/repository/ZEPHReportsManagerFrm.h"
#include "reports/repository/ZEPHReportsMenu.h"

#include <QtCore/QScopeGuard>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QWidget>

const QString TZEPHReportsManager::ReportNotFound = QStringLiteral("L'état '%s' n'a pas été trouvé!");
const QString TZEPHReportsManager::StylesSheetNotFound =
    QStringLiteral("La feuille de style '%s' n'a pas été trouvée!");

// The columns readLayout takes from one layout row: ShowReport passes the texts and the form to
// OnCallForm and previews the layout, while ApplyStylesSheet checks the type and keeps the layout
// and description.
struct TZEPHReportsManager::LayoutRow
{
    QByteArray layout;
    QString description;
    QString longDescription;
    QString filter;
    // The row's Formulaire, an index into AttachedForms; with RizaAttachedForms as that list, 0 is
    // "<Aucun>".
    int form = 0;
    int type = 0;
};

TZEPHReportsManager::TZEPHReportsManager(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("ZEPHReportsManager"));
}

TZEPHReportsManager::~TZEPHReportsManager()
{
    // The classic menu empties its items while the window and module still exist; ForceInit then
    // frees both.
    ClearReportsMenu();
    ForceInit();
}

QStringList TZEPHReportsManager::RizaAttachedForms()
{
    // Index 0 is "<Aucun>", then each name twice: plain at an odd index, then with " - Sans onglet
    // classement" at the next even one, 17 entries for the eight names. So forms 1 and 2 both give
    // FormReportClass (1+1)/2 = 1 and (2+1)/2 = 1, and only form 1 has FormHasSortPage true.
    QStringList forms{QStringLiteral("<Aucun>")};
    for (const char *name :
         {"Divavuzoduduviz", "Annuités", "Revalorisations", "Provisions", "Ecritures",
          "Riza. pour dotations partielles", "Ecritures centralisées", "Divavuzoduduviz et biens en crédit bail"}) {
        // The literals are UTF-8 source text with accented letters, read as such.
        const QString text = QString::fromUtf8(name);
        forms << text << text + QStringLiteral(" - Sans onglet classement");
    }
    return forms;
}

void TZEPHReportsManager::SetAdminMode(bool on)
{
    // Stored here for a module created later, and passed on at once to the module when it already
    // exists.
    m_settings.AdminMode = on;
    if (m_dm)
        m_dm->SetAdminMode(on);
}

void TZEPHReportsManager::SetVersBD(const QString &version)
{
    m_settings.VersBD = version;
    if (m_dm)
        m_dm->SetVersBD(version);
}

TZEPHReportsManager_DM &TZEPHReportsManager::ReportsManagerDM()
{
    if (!m_dm) {
        // The module is built from the settings as they stand at this moment.
        m_dm = std::make_unique<TZEPHReportsManager_DM>(m_settings);
        // A read-only change re-applies the application options to the window; a request to edit
        // puts the window in concept mode.
        m_dm->OnReadOnlyChanged = [this] { RefreshOptions(); };
        m_dm->OnEditingView = [this] { SetManagerMode(TManagerMode::mmConceptMode); };
    }
    return *m_dm;
}

void TZEPHReportsManager::Execute()
{
    // An open window is shown again over freshly read datasets instead of a second one being
    // built.
    if (m_window) {
        ReportsManagerDM().RefreshDataSet();
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
        return;
    }
    // The module is created before the window, which is built on this manager and parented to the
    // active window.
    ReportsManagerDM();
    m_window = new TZEPHReportsManager_Frm(*this, QApplication::activeWindow());
    SetManagerMode(TManagerMode::mmConceptMode);
    m_window->show();
}

void TZEPHReportsManager::ForceInit()
{
    if (m_window) {
        // The window works on the module: it goes first.
        QWidget *window = m_window;
        // Cleared before the delete, so any call made while the window is being destroyed finds no
        // window; delete-on-close is turned off so closing during destruction schedules no second
        // deletion.
        m_window = nullptr;
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        delete window;
    }
    // The module goes only after the window that works on it.
    m_dm.reset();
    // The active sheet is the folder's: the next folder starts without one.
    m_activeSheet.clear();
}

void TZEPHReportsManager::Refresh()
{
    if (!m_dm)
        return;
    // Pending edits are posted or cancelled on the objects, then on the folders, before both are
    // read again; the tree hook then lets the window rebuild.
    m_dm->cldsReportLayout().checkBrowseMode();
    m_dm->cldsReportTree().checkBrowseMode();
    m_dm->RefreshDataSet();
    if (m_dm->OnTreeRebuilt)
        m_dm->OnTreeRebuilt();
}

void TZEPHReportsManager::RefreshOptions()
{
    if (!m_window)
        return;
    // With no options object nothing is applied.
    if (TKVApplicationOptions *options = GetKVApplicationOptions())
        options->ApplyOptionsTo(m_window, true);
}

TManagerMode TZEPHReportsManager::ManagerMode() const
{
    // A closed window (the guarded pointer is then null) or one of another class reports concept
    // mode.
    const auto *window = qobject_cast<TZEPHReportsManager_Frm *>(m_window.data());
    return window ? window->Mode() : TManagerMode::mmConceptMode;
}

void TZEPHReportsManager::SetManagerMode(TManagerMode mode)
{
    if (auto *window = qobject_cast<TZEPHReportsManager_Frm *>(m_window.data()))
        window->SetMode(mode);
}

int TZEPHReportsManager::GetNewReportID()
{
    if (!m_settings.Connection)
        throw EZEPHReportsManager(QStringLiteral("Aucun dossier n'est ouvert."));
    // Drawn from the plain counter of the layout table, never its standard one; a new procedure
    // object is built on each call.
    rz::StoredProc proc(*m_settings.Connection, m_settings.IncIDProcName);
    return GetNextID(&proc, m_settings.LayoutTableName);
}

// ---------------------------------------------------------------- by identifier

bool TZEPHReportsManager::readLayout(int iID, LayoutRow &row)
{
    rz::Connection &connection = *m_settings.Connection;
    // Callers check the connection first; the table name goes through the dialect's quoting before
    // it reaches the statement.
    rz::Query query(connection,
                    QStringLiteral("SELECT Layout, Description, DescriptionLongue, FiltreSQL, Formulaire, TypeObjet "
                                   "FROM %1 WHERE Id_ReportLayout = :Id")
                        .arg(connection.dialect().quoteTable(connection, m_settings.LayoutTableName)));
    query.bind(QStringLiteral("Id"), iID);
    query.exec();
    // No row for iID: false, with row left untouched.
    if (!query.next())
        return false;
    row.layout = query.value(0).toByteArray();
    row.description = query.value(1).toString();
    row.longDescription = query.value(2).toString();
    row.filter = query.value(3).toString();
    row.form = query.value(4).toInt();
    row.type = query.value(5).toInt();
    query.finish();
    return true;
}

bool TZEPHReportsManager::ShowReport(int iID)
{
    if (!m_settings.Connection || !m_settings.Connection->isConnected())
        return false;
    LayoutRow row;
    if (!readLayout(iID, row))
        return false;
    bool doIt = true;
    // bForDesign is false here; the handler may clear doIt to cancel the preview, and ShowReport
    // still returns true.
    if (OnCallForm)
        OnCallForm(row.description, row.longDescription, row.filter, row.form, false, doIt);
    if (doIt)
        PreviewLayout(row.layout, row.description);
    return true;
}

bool TZEPHReportsManager::ApplyStylesSheet(int iID)
{
    if (!m_settings.Connection || !m_settings.Connection->isConnected())
        return false;
    LayoutRow row;
    // A report's identifier reads a row too, but its type makes this false and the active sheet
    // stays as it was.
    if (!readLayout(iID, row) || row.type != TZEPHReportsManager_DM::TypeStylesSheet)
        return false;
    // The sheet's bytes serve every later preview; its description becomes DefaultStylesSheet.
    m_activeSheet = row.layout;
    m_defaultStylesSheet = row.description;
    return true;
}

void TZEPHReportsManager::PreviewLayout(const QByteArray &layout, const QString &description)
{
    // A Previewer set by the program replaces the engine's preview window.
    if (Previewer)
        Previewer(layout, description);
    else
        defaultPreview(layout, description);
}

void TZEPHReportsManager::defaultPreview(const QByteArray &layout, const QString &description)
{
    // The description fills the %s of the message.
    if (layout.isEmpty())
        throw EZEPHReportsManager(QStringLiteral("L'état '%s' n'a pas de dessin."), {description});
    rz::report::Report report = rz::report::readReport(layout);
    // The active sheet is applied once to the read report; every preparation below starts from
    // that styled copy.
    if (!m_activeSheet.isEmpty())
        rz::report::applyActiveSheet(report, rz::report::readStyleSheet(m_activeSheet));
    // Captures its own copy of the styled report, so each preparation copies it again and changes
    // only the first page's setup; with setup null the layout's own setup is kept.
    const auto prepare = [this, report](const rz::report::Page *setup) {
        rz::report::Report r = report;
        if (setup && !r.pages.isEmpty())
            rz::report::copyPageSetup(r.pages.first(), *setup);
        return PrepareReport(r);
    };
    rz::report::PreparedReport prepared = prepare(nullptr);
    prepared.name = description;
    rz::report::PreviewWindow preview(std::move(prepared), QApplication::activeWindow());
    preview.setWindowTitle(description);
    // A page setup changed in the preview prepares the report again through the same lambda; a
    // report without pages starts from a default Page.
    preview.setReprepare([prepare](const rz::report::Page &setup) { return prepare(&setup); },
                         report.pages.isEmpty() ? rz::report::Page() : report.pages.first());
    // The settings store lives on the stack for the duration of the modal preview only.
    rz::SettingsStore settings;
    preview.setSettings(&settings);
    preview.exec();
}

rz::report::PreparedReport TZEPHReportsManager::PrepareReport(const rz::report::Report &report)
{
    // A preparation that lasts shows its window, where the user may stop it,
    // a layout's query running then included.
    return rz::StoppableReportWork::run([&] {
        rz::report::DataSourceRegistry sources;
        // A new registry for every preparation, filled by the program's handler when one is set.
        if (OnRegisterSources)
            OnRegisterSources(sources);
        const rz::ReportEvalExpressions expressions;
        std::unique_ptr<rz::LayoutQuerySources> queries;
        // A connection is needed only when the layout has queries of its own; the query sources
        // stay alive until prepare returns.
        if (!report.queries.isEmpty()) {
            if (!m_settings.Connection)
                throw EZEPHReportsManager(QStringLiteral("Aucun dossier n'est ouvert."));
            queries = std::make_unique<rz::LayoutQuerySources>(*m_settings.Connection, report, sources, expressions);
        }
        rz::report::ReportPreparer preparer(report, sources, expressions);
        // Each prepared page updates the text of the current stoppable work when there is one; the
        // value handed back to the preparer comes from StoppableWork::serve.
        preparer.setProgress([](int page, int) {
            if (rz::StoppableWork *work = rz::StoppableWork::current())
                work->setText(rz::StoppableReportWork::pageText(page));
            return !rz::StoppableWork::serve();
        });
        return preparer.prepare();
    });
}

rz::ReportDesignerBridge &TZEPHReportsManager::ReportBridge()
{
    if (!m_bridge)
        m_bridge = std::make_unique<rz::ReportDesignerBridge>(*this);
    return *m_bridge;
}

void TZEPHReportsManager::DesignReport(rz::Field &aLayout, rz::Field &aDescription)
{
    // The module exists before the designer works through the bridge.
    ReportsManagerDM();
    rz::ReportDesignerBridge &bridge = ReportBridge();
    rz::Field *layout = bridge.LayoutField();
    rz::Field *description = bridge.DescriptField();
    // The bridge's own fields are put back when the designer returns or throws.
    const auto restore = qScopeGuard([&] { bridge.SetFields(layout, description); });
    bridge.SetFields(&aLayout, &aDescription);
    bridge.Report_Design();
}

// ---------------------------------------------------------------- the classic menu

void TZEPHReportsManager::ClearReportsMenu()
{
    // The classic menu clears its own state before the QMenu loses its actions.
    if (m_classicMenu)
        m_classicMenu->Clear();
    if (m_menuItem)
        m_menuItem->clear();
}

void TZEPHReportsManager::GenerateReportsMenu()
{
    // Built only with an open connection and a menu item to fill.
    if (!m_settings.Connection || !m_settings.Connection->isConnected() || !m_menuItem)
        return;
    ClearReportsMenu();
    // Created once and reused by every later generation.
    if (!m_classicMenu)
        m_classicMenu = std::make_unique<TZEPHReportsMenu>(this, TZEPHReportsMenu::Rules::Classic);
    m_classicMenu->Generate(TZEPHReportsManager_DM::ReportsFolderID, *m_menuItem);
    m_menuItem->addSeparator();
    // The style sheets go under their own sub-menu after the separator.
    m_classicMenu->Generate(TZEPHReportsManager_DM::StylesFolderID,
                            *m_classicMenu->AddSubMenu(*m_menuItem, QStringLiteral("Feuille de styles active")));
}
