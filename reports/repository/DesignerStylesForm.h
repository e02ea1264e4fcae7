#pragma once

#include "reports/repository/ReportDesignerBridge.h"

#include <QtWidgets/QWidget>

#include <memory>

namespace rz::report {
class ReportDesigner;
}

namespace Ui {
class DesignerStylesForm;
}

namespace rz {

class StyleSheetPanel;

/// The styles beside the report designer: the report's own styles ("Styles de
/// l'état"), edited in place, or a style sheet of the repository, shown as it
/// is and applied to the report with "Appliquer le style".
class DesignerStylesForm : public QWidget
{
    Q_OBJECT

public:
    DesignerStylesForm(rz::report::ReportDesigner &designer, QList<StyleSheetRow> sheets, QWidget *parent = nullptr);
    ~DesignerStylesForm() override;

    static const QString OwnStyles;

    /// Shows the sheet of that index in the list (0: the report's own styles).
    void SelectSheet(int index);
    int SheetCount() const;
    StyleSheetPanel &Panel() const;
    /// "Appliquer le style" on the sheet shown; false when nothing was applied.
    bool ApplyStyle();
    /// True when the report uses a style the sheet shown lacks.
    bool NotApplicable() const;

private:
    void refresh();

    std::unique_ptr<Ui::DesignerStylesForm> ui;
    rz::report::ReportDesigner &m_designer;
    QList<StyleSheetRow> m_sheets;
    bool m_changing = false;
};

} // namespace rz
