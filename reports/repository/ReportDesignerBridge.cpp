/*
 * Connects a repository row's layout and description fields to a modal report designer.
 * Report_Design builds the designer, lets frxDesignerShow wire it (a fresh source registry filled
 * by the manager's OnRegisterSources, the loaded report, the save hook, preview, expression editor
 * and styles pane), then runs it; m_sources holds the registry only for that run. Saving goes
 * through frxDesignerSaveReport, which writes the serialized report into the layout field and the
 * name into the description field. StylesSheets queries the repository for the sheets the styles
 * pane offers.
 */
#include "reports/repository/ReportDesignerBridge.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/Query.h"
#include "platform/report/ReportDataSource.h"
#include "platform/report/ReportXml.h"
#include "platform/reportui/ReportDesigner.h"
#include "reports/binding/ReportEvalExpressions.h"
#include "reports/repository/DesignerStylesForm.h"
#include "reports/repository/ZEPHFR4SaveAsFrm.h"
#include "reports/repository/ZEPHReportsManager.h"

#include <QtCore/QScopeGuard>
#include <QtWidgets/QApplication>

namespace rz {

ReportDesignerBridge::ReportDesignerBridge(TZEPHReportsManager &manager) : m_manager(manager) {}

ReportDesignerBridge::~ReportDesignerBridge() = default;

void ReportDesignerBridge::SetFields(rz::Field *layout, rz::Field *description)
{
    FLayoutField = layout;
    FDescriptField = description;
}

rz::report::Report ReportDesignerBridge::Report_LoadFromBlobField() const
{
    rz::report::Report report;
    // No layout field or an empty value yields an empty report, which may then take the active
    // sheet's styles.
    const QByteArray layout = FLayoutField ? FLayoutField->value().toByteArray() : QByteArray();
    if (!layout.isEmpty()) {
        report = rz::report::readReport(layout);
    } else if (!m_manager.ActiveStylesSheet().isEmpty()) {
        const rz::report::StyleSheet active = rz::report::readStyleSheet(m_manager.ActiveStylesSheet());
        if (!active.isEmpty())
            rz::report::replaceStyles(report, active);
    }
    if (FDescriptField)
        report.fileName = FDescriptField->asString();
    return report;
}

void ReportDesignerBridge::Report_Design()
{
    // Without a layout field there is nothing to load or save, so no designer opens.
    if (!FLayoutField)
        return;
    // The sources registered for the designer go with it.
    const auto release = qScopeGuard([this] { m_sources.reset(); });
    rz::report::ReportDesigner designer(QApplication::activeWindow());
    frxDesignerShow(designer);
    if (RunDesigner) {
        RunDesigner(designer);
    } else {
        // A layout wants the whole screen.
        designer.setWindowState(Qt::WindowMaximized);
        designer.exec();
    }
}

void ReportDesignerBridge::frxDesignerShow(rz::report::ReportDesigner &designer)
{
    // Each call makes a new registry, so the designer sees only the sources registered for this
    // session.
    m_sources = std::make_unique<rz::report::DataSourceRegistry>();
    if (m_manager.OnRegisterSources)
        m_manager.OnRegisterSources(*m_sources);
    designer.setSources(m_sources.get());
    designer.setReport(Report_LoadFromBlobField());
    designer.setSaveHook(
        [this](rz::report::Report &report, bool saveAs) { return frxDesignerSaveReport(report, saveAs); });
    designer.setPreparer([this](const rz::report::Report &report) { return m_manager.PrepareReport(report); });
    rz::report::DataSourceRegistry *sources = m_sources.get();
    // Captures the raw registry pointer, which stays valid while m_sources holds it, that is until
    // Report_Design returns.
    designer.setExpressionEditor(
        [sources](QString &text, QWidget *) { return rz::EditReportExpression(*sources, text); });
    designer.setStylePanelFactory(
        [this](rz::report::ReportDesigner &d) -> QWidget * { return new DesignerStylesForm(d, StylesSheets()); });
}

bool ReportDesignerBridge::frxDesignerSaveReport(rz::report::Report &report, bool saveAs)
{
    // Both fields are required: one takes the layout, the other the report's name.
    if (!FLayoutField || !FDescriptField)
        return false;
    if (saveAs) {
        TZEPHFR4SaveAs_Frm dialog(m_manager.ReportsManagerDM(), report.fileName, FDescriptField->size(),
                                  QApplication::activeWindow());
        // RunSaveAs replaces exec when set; any result but Accepted leaves the report and the
        // fields untouched.
        const int result = RunSaveAs ? RunSaveAs(dialog) : dialog.exec();
        if (result != QDialog::Accepted)
            return false;
        report.fileName = dialog.FinalName();
    }
    const QByteArray layout = rz::report::writeReport(report);
    rz::DataSet &ds = FLayoutField->dataSet();
    // Only a browsing row is put into edit; a row already in another state keeps it.
    if (ds.state() == rz::DataSetState::Browse)
        ds.edit();
    // An empty serialization is stored as a null value rather than an empty blob.
    FLayoutField->setValue(layout.isEmpty() ? QVariant() : QVariant(layout));
    FDescriptField->setAsString(report.fileName);
    return true;
}

QList<StyleSheetRow> ReportDesignerBridge::StylesSheets() const
{
    QList<StyleSheetRow> rows;
    rz::Connection *connection = m_manager.SQLConnection();
    // With no connection, or one not connected, the list is empty and the pane offers only the
    // report's own styles.
    if (!connection || !connection->isConnected())
        return rows;
    rz::Query query(*connection,
                    QStringLiteral("SELECT Id_ReportLayout, Description, Layout, FeuillesStylesApplicables FROM %1 "
                                   "WHERE TypeObjet = :Type ORDER BY Description")
                        .arg(connection->dialect().quoteTable(*connection, m_manager.LayoutTableName())));
    query.bind(QStringLiteral("Type"), TZEPHReportsManager_DM::TypeStylesSheet);
    query.exec();
    while (query.next()) {
        // A local sheet stands for a report's own styles: nothing to offer.
        if (query.value(3).toInt() == 0)
            continue;
        rows.append({query.value(0).toInt(), query.value(1).toString(), query.value(2).toByteArray()});
    }
    query.finish();
    return rows;
}

} // namespace rz
