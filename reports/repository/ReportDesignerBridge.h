#pragma once

#include "platform/report/ReportModel.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <memory>

class TZEPHFR4SaveAs_Frm;
class TZEPHReportsManager;

namespace rz {
class Field;
}
namespace rz::report {
class DataSourceRegistry;
class ReportDesigner;
} // namespace rz::report

namespace rz {

/// A style sheet of the repository that reports may take.
struct StyleSheetRow
{
    int id = 0;
    QString description;
    QByteArray layout; // the sheet, as stored
};

/// Between the repository and the report designer: loads a layout field into
/// the designer and writes back what the designer saves, into the layout field
/// and the description field it was given (the row is left in edit; the manager
/// posts it when it leaves edit mode). Save as copies the current report of the
/// repository under the new name and saves into the copy.
class ReportDesignerBridge
{
public:
    explicit ReportDesignerBridge(TZEPHReportsManager &manager);
    ~ReportDesignerBridge();

    /// The fields the designer works on (not owned); none: nothing is loaded nor saved.
    void SetFields(rz::Field *layout, rz::Field *description);
    rz::Field *LayoutField() const { return FLayoutField; }
    rz::Field *DescriptField() const { return FDescriptField; }

    /// The report of the layout field; a report without a layout takes the active
    /// style sheet's styles. Its name is the description.
    rz::report::Report Report_LoadFromBlobField() const;
    /// Opens the designer on the layout field, modal, until it is closed.
    void Report_Design();
    /// Gives the designer its report, its caption, the sources, the preview, the
    /// expression builder, the styles panel and the save hook.
    void frxDesignerShow(rz::report::ReportDesigner &designer);
    /// The designer's save hook: false when no field is set or Save As is cancelled.
    bool frxDesignerSaveReport(rz::report::Report &report, bool saveAs);

    /// The style sheets reports may take, by name.
    QList<StyleSheetRow> StylesSheets() const;

    /// Runs the designer until it closes (default: ReportDesigner::exec); a test
    /// drives it instead.
    std::function<void(rz::report::ReportDesigner &designer)> RunDesigner;
    /// Runs the save-as dialog (default: its exec()); a test drives it instead.
    std::function<int(TZEPHFR4SaveAs_Frm &dialog)> RunSaveAs;

private:
    TZEPHReportsManager &m_manager;
    rz::Field *FLayoutField = nullptr;
    rz::Field *FDescriptField = nullptr;
    std::unique_ptr<rz::report::DataSourceRegistry> m_sources;
};

} // namespace rz
