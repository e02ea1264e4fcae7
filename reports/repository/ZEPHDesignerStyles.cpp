/*
 * Runs the styles pane of the report designer on a TZEPHStylesPanel. Its combo box lists the
 * report's own styles first and then each repository sheet, so index i above 0 reads
 * m_sheets[i-1]; refresh fills the panel from that choice and sets the Add and Apply buttons and
 * the not-applicable label. Panel changes to the own styles become designer style changes, while
 * m_changing keeps the resulting undo-stack signal from reloading the panel. Repository sheets are
 * only shown and applied to the report here.
 */
#include "reports/repository/ZEPHDesignerStyles.h"

#include "platform/report/ReportXml.h"
#include "platform/reportui/ReportDesigner.h"
#include "platform/ui/ExceptionGuard.h"
#include "reports/repository/ZEPHStylesPanel.h"

#include "ui_ZEPHDesignerStyles.h"

#include <QtCore/QScopeGuard>
#include <QtGui/QUndoStack>

const QString TZEPHDesignerStyles_Frm::OwnStyles = QStringLiteral("Styles de l'état");

TZEPHDesignerStyles_Frm::TZEPHDesignerStyles_Frm(rz::report::ReportDesigner &designer,
                                                 QList<TZEPHStylesSheetRow> sheets, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::ZEPHDesignerStyles>()), m_designer(designer), m_sheets(std::move(sheets))
{
    ui->setupUi(this);
    ui->pnlStyles->SetVertical(true);
    // Entry 0 stands for the report itself; every index check below depends on that position.
    ui->cbSheets->addItem(OwnStyles);
    for (const TZEPHStylesSheetRow &sheet : std::as_const(m_sheets))
        ui->cbSheets->addItem(sheet.description);
    // Choosing another entry reloads the panel and the buttons at once.
    connect(ui->cbSheets, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    TZEPHStylesPanel *panel = ui->pnlStyles;
    connect(ui->btAddStyle, &QPushButton::clicked, this, rz::guarded([panel] { panel->AddStyle(); }));
    connect(ui->btDeleteStyle, &QPushButton::clicked, this, rz::guarded([panel] { panel->DeleteStyle(); }));
    connect(ui->btColor, &QPushButton::clicked, this, rz::guarded([panel] { panel->StyleColor(); }));
    connect(ui->btFont, &QPushButton::clicked, this, rz::guarded([panel] { panel->StyleFont(); }));
    connect(ui->btFrame, &QPushButton::clicked, this, rz::guarded([panel] { panel->StyleFrame(); }));
    connect(ui->btApply, &QPushButton::clicked, this, rz::guarded([this] { ApplyStyle(); }));
    // The report's own styles, changed here, are a step of the designer's undo stack.
    connect(panel, &TZEPHStylesPanel::Changed, this, rz::guarded([this] {
                // Changes made while a repository sheet is shown never reach the report.
                if (ui->cbSheets->currentIndex() != 0)
                    return;
                // The panel already shows the change: it is not filled again meanwhile.
                m_changing = true;
                // The guard clears the flag however setReportStyles ends, so later refreshes are
                // not skipped.
                const auto done = qScopeGuard([this] { m_changing = false; });
                m_designer.setReportStyles(rz::report::readStyleSheet(ui->pnlStyles->Sheet()));
            }));
    // The style buttons act only on the own styles with a style selected.
    connect(panel, &TZEPHStylesPanel::CurrentChanged, this, [this] {
        const bool own = ui->cbSheets->currentIndex() == 0;
        ui->btDeleteStyle->setEnabled(own && ui->pnlStyles->HasCurrentStyle());
        ui->btColor->setEnabled(own && ui->pnlStyles->HasCurrentStyle());
        ui->btFont->setEnabled(own && ui->pnlStyles->HasCurrentStyle());
        ui->btFrame->setEnabled(own && ui->pnlStyles->HasCurrentStyle());
    });
    // Any undo or redo in the designer reloads the panel from the report's styles.
    connect(&designer.undoStack(), &QUndoStack::indexChanged, this, [this] { refresh(); });
    refresh();
}

TZEPHDesignerStyles_Frm::~TZEPHDesignerStyles_Frm() = default;

void TZEPHDesignerStyles_Frm::SelectSheet(int index)
{
    ui->cbSheets->setCurrentIndex(index);
}

int TZEPHDesignerStyles_Frm::SheetCount() const
{
    return ui->cbSheets->count();
}

TZEPHStylesPanel &TZEPHDesignerStyles_Frm::Panel() const
{
    return *ui->pnlStyles;
}

bool TZEPHDesignerStyles_Frm::NotApplicable() const
{
    const int index = ui->cbSheets->currentIndex();
    // Index -1 or 0: no repository sheet to compare.
    if (index <= 0)
        return false;
    // An empty stored layout is treated as a sheet with no styles, so any style the report uses
    // makes it not applicable.
    const QByteArray &stored = m_sheets[index - 1].layout;
    const rz::report::StyleSheet sheet =
        stored.isEmpty() ? rz::report::StyleSheet() : rz::report::readStyleSheet(stored);
    return !sheet.definesAll(rz::report::usedStyleNames(m_designer.report()));
}

bool TZEPHDesignerStyles_Frm::ApplyStyle()
{
    const int index = ui->cbSheets->currentIndex();
    // Nothing is applied while the own styles are shown.
    if (index <= 0)
        return false;
    const QByteArray &stored = m_sheets[index - 1].layout;
    // The result is whatever the designer reports for applying the sheet.
    return m_designer.applyStyleSheet(stored.isEmpty() ? rz::report::StyleSheet() : rz::report::readStyleSheet(stored));
}

void TZEPHDesignerStyles_Frm::refresh()
{
    // Skipped while a panel change is being sent to the designer, so the list is not refilled
    // under the user.
    if (m_changing)
        return;
    const int index = ui->cbSheets->currentIndex();
    const bool own = index <= 0;
    bool notApplicable = false;
    // A sheet that fails to read keeps the label hidden and the refresh going.
    rz::runGuarded([&] { notApplicable = NotApplicable(); });
    // The own styles are serialized from the report each time; a repository sheet is passed as
    // stored.
    ui->pnlStyles->SetSheet(own ? rz::report::writeStyleSheet(m_designer.report().styles) : m_sheets[index - 1].layout);
    ui->btAddStyle->setEnabled(own);
    ui->btApply->setEnabled(!own);
    ui->lblNotApplicable->setVisible(notApplicable);
}
