/*
 * Runs the styles pane beside the report designer. A combo box chooses between the report's own
 * styles (index 0) and each repository sheet (index i shows m_sheets[i-1]), and refresh fills the
 * shared StyleSheetPanel from that choice. Panel edits on the own styles go to the designer
 * through setReportStyles, and m_changing stops the undo-stack signal this causes from reloading
 * the panel mid-change. Each combo change or undo-stack move calls refresh, which also toggles Add
 * and Apply and shows the not-applicable label.
 */
#include "reports/repository/DesignerStylesForm.h"

#include "platform/report/ReportXml.h"
#include "platform/reportui/ReportDesigner.h"
#include "platform/ui/ExceptionGuard.h"
#include "reports/repository/StyleSheetPanel.h"

#include "ui_DesignerStylesForm.h"

#include <QtCore/QScopeGuard>
#include <QtGui/QUndoStack>

namespace rz {

const QString DesignerStylesForm::OwnStyles = QStringLiteral("Styles de l'état");

DesignerStylesForm::DesignerStylesForm(rz::report::ReportDesigner &designer, QList<StyleSheetRow> sheets,
                                       QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::DesignerStylesForm>()), m_designer(designer), m_sheets(std::move(sheets))
{
    ui->setupUi(this);
    ui->pnlStyles->SetVertical(true);
    // The own styles must be entry 0: every index test below treats 0 as the report and shifts the
    // others by one.
    ui->cbSheets->addItem(OwnStyles);
    for (const StyleSheetRow &sheet : std::as_const(m_sheets))
        ui->cbSheets->addItem(sheet.description);
    connect(ui->cbSheets, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    StyleSheetPanel *panel = ui->pnlStyles;
    connect(ui->btAddStyle, &QPushButton::clicked, this, rz::guarded([panel] { panel->AddStyle(); }));
    connect(ui->btDeleteStyle, &QPushButton::clicked, this, rz::guarded([panel] { panel->DeleteStyle(); }));
    connect(ui->btColor, &QPushButton::clicked, this, rz::guarded([panel] { panel->StyleColor(); }));
    connect(ui->btFont, &QPushButton::clicked, this, rz::guarded([panel] { panel->StyleFont(); }));
    connect(ui->btFrame, &QPushButton::clicked, this, rz::guarded([panel] { panel->StyleFrame(); }));
    connect(ui->btApply, &QPushButton::clicked, this, rz::guarded([this] { ApplyStyle(); }));
    // The report's own styles, changed here, are a step of the designer's undo stack.
    connect(panel, &StyleSheetPanel::Changed, this, rz::guarded([this] {
                // Edits made while a repository sheet is shown are not sent to the report.
                if (ui->cbSheets->currentIndex() != 0)
                    return;
                // The panel already shows the change: it is not filled again meanwhile.
                m_changing = true;
                const auto done = qScopeGuard([this] { m_changing = false; });
                m_designer.setReportStyles(rz::report::readStyleSheet(ui->pnlStyles->Sheet()));
            }));
    connect(panel, &StyleSheetPanel::CurrentChanged, this, [this] {
        const bool own = ui->cbSheets->currentIndex() == 0;
        ui->btDeleteStyle->setEnabled(own && ui->pnlStyles->HasCurrentStyle());
        ui->btColor->setEnabled(own && ui->pnlStyles->HasCurrentStyle());
        ui->btFont->setEnabled(own && ui->pnlStyles->HasCurrentStyle());
        ui->btFrame->setEnabled(own && ui->pnlStyles->HasCurrentStyle());
    });
    // Undo and redo in the designer reload the panel so it shows the report's current styles.
    connect(&designer.undoStack(), &QUndoStack::indexChanged, this, [this] { refresh(); });
    refresh();
}

DesignerStylesForm::~DesignerStylesForm() = default;

void DesignerStylesForm::SelectSheet(int index)
{
    ui->cbSheets->setCurrentIndex(index);
}

int DesignerStylesForm::SheetCount() const
{
    return ui->cbSheets->count();
}

StyleSheetPanel &DesignerStylesForm::Panel() const
{
    return *ui->pnlStyles;
}

bool DesignerStylesForm::NotApplicable() const
{
    const int index = ui->cbSheets->currentIndex();
    // Index -1 (empty combo) or 0 has no repository sheet to check against.
    if (index <= 0)
        return false;
    // An empty stored layout counts as a sheet without styles, so any style the report uses makes
    // it not applicable.
    const QByteArray &stored = m_sheets[index - 1].layout;
    const rz::report::StyleSheet sheet =
        stored.isEmpty() ? rz::report::StyleSheet() : rz::report::readStyleSheet(stored);
    return !sheet.definesAll(rz::report::usedStyleNames(m_designer.report()));
}

bool DesignerStylesForm::ApplyStyle()
{
    const int index = ui->cbSheets->currentIndex();
    if (index <= 0)
        return false;
    const QByteArray &stored = m_sheets[index - 1].layout;
    // The result is the designer's own answer to applying the sheet; an empty layout is applied as
    // an empty sheet.
    return m_designer.applyStyleSheet(stored.isEmpty() ? rz::report::StyleSheet() : rz::report::readStyleSheet(stored));
}

void DesignerStylesForm::refresh()
{
    // Set while a panel change is being pushed to the designer; refilling the list then would
    // clear it under the user.
    if (m_changing)
        return;
    const int index = ui->cbSheets->currentIndex();
    const bool own = index <= 0;
    bool notApplicable = false;
    // A sheet that fails to read leaves the label hidden rather than stopping the refresh.
    rz::runGuarded([&] { notApplicable = NotApplicable(); });
    ui->pnlStyles->SetSheet(own ? rz::report::writeStyleSheet(m_designer.report().styles) : m_sheets[index - 1].layout);
    ui->btAddStyle->setEnabled(own);
    ui->btApply->setEnabled(!own);
    ui->lblNotApplicable->setVisible(notApplicable);
}

} // namespace rz
