/*
 * Builds a titled group box holding a read-only grid on a package's data set and a push button
 * that mirrors a given action. The button copies the action's text and enabled state at once and
 * on every change of the action, and a click triggers the action.
 */
#include "reports/repository/PackagePanel.h"

#include "platform/databind/DBGrid.h"
#include "ui_PackagePanel.h"

#include <QtGui/QAction>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>

namespace rz {

PackagePanel::PackagePanel(const QString &objectName, const QString &title, rz::DataSet &list, QAction *fileAction,
                           QWidget *parent)
    : QGroupBox(parent), ui(std::make_unique<Ui::PackagePanel>())
{
    ui->setupUi(this);
    setObjectName(objectName);
    setTitle(title);
    ui->grdList->setDataSet(&list);
    ui->grdList->setReadOnly(true);
    // The path is the widest column.
    ui->grdList->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    ui->grdList->horizontalHeader()->setStretchLastSection(true);
    // Column 0 starts at 360 pixels and column 1 at 240; the last column stretches over what
    // remains.
    ui->grdList->setColumnWidth(0, 360);
    ui->grdList->setColumnWidth(1, 240);
    // A push button keeps the command's whole caption, its dots included.
    const auto follow = [this, fileAction] {
        ui->btFile->setText(fileAction->text());
        ui->btFile->setEnabled(fileAction->isEnabled());
    };
    // Called once so the button is right before the action first changes.
    follow();
    connect(fileAction, &QAction::changed, this, follow);
    connect(ui->btFile, &QPushButton::clicked, fileAction, &QAction::trigger);
}

PackagePanel::~PackagePanel() = default;

rz::DBGrid *PackagePanel::grid() const
{
    return ui->grdList;
}

QPushButton *PackagePanel::fileButton() const
{
    return ui->btFile;
}

} // namespace rz
