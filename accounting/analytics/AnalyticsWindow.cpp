/*
 * Base of the analytic windows. It creates the close, help and refresh actions when built. A
 * concrete window lays out its form, calls setUpGrid for each grid and calls setUpCommands once
 * with its master dataset. The buttons only trigger the actions, so a button, a shortcut and the
 * context menu share one path.
 */
#include "accounting/analytics/AnalyticsWindow.h"

#include "framework/forms/ZEPHDBActions.h"
#include "framework/lists/ZEPHJvGridSortMan.h"
#include "platform/data/DataSetModel.h"
#include "platform/databind/DBGrid.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/HelpFile.h"

#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>

namespace rz {

AnalyticsWindow::AnalyticsWindow(QWidget *parent)
    : TKVMDIChildForm(parent), m_close(new QAction(QStringLiteral("Fermer"), this)),
      m_help(new QAction(QStringLiteral("Aide"), this)), m_refresh(new TZEPHDataSetRefresh(this))
{
    setHelpContext(this, HelpContext);
    m_close->setObjectName(QStringLiteral("aFermer"));
    m_help->setObjectName(QStringLiteral("aAide"));
    m_refresh->setObjectName(QStringLiteral("aRafraichir"));
    m_refresh->setText(QStringLiteral("Rafraichir les données"));
    m_refresh->setShortcut(QKeySequence(Qt::Key_F5));
    // F5 acts only while the focus is inside this window, so several open windows do not compete
    // for the shortcut.
    m_refresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addActions({m_close, m_help, m_refresh});
    // Closes Frame(), the window's frame, rather than this widget alone.
    connect(m_close, &QAction::triggered, this, [this] { Frame()->close(); });
    connect(m_help, &QAction::triggered, this,
            [this] { runGuarded([this] { HelpFile::showContext(helpContextOf(this)); }); });
}

QAction *AnalyticsWindow::refreshAction() const
{
    return m_refresh;
}

void AnalyticsWindow::setUpCommands(QPushButton *closeButton, QPushButton *helpButton, DataSet &master)
{
    m_refresh->setDataSet(&master);
    // Help is enabled only when HelpFile reports it available, checked once at setup. The button
    // mirrors the action.
    m_help->setEnabled(HelpFile::available());
    helpButton->setEnabled(m_help->isEnabled());
    // Each button triggers its action, so a click and the action's other triggers run the same
    // handler.
    connect(closeButton, &QPushButton::clicked, m_close, &QAction::trigger);
    connect(helpButton, &QPushButton::clicked, m_help, &QAction::trigger);
}

void AnalyticsWindow::setUpGrid(DBGrid *grid, DataSet &dataSet, const QString &widestField)
{
    grid->setDataSet(&dataSet);
    grid->setReadOnly(true);
    grid->setTitleButtons(true);
    grid->setWordWrap(false);
    // The column of widestField stretches into the room the others leave. columnOf maps the field
    // to the model's column.
    grid->horizontalHeader()->setSectionResizeMode(grid->dataSetModel()->columnOf(&dataSet.fieldByName(widestField)),
                                                   QHeaderView::Stretch);
    grid->addAction(m_refresh);
    // The refresh action added just before is what the grid's context menu shows.
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *sorter = new TZEPHJvGridSortManager(this);
    // The sorter's name is "gsm" plus the grid's name without its first three characters; for
    // example, dbgMain gives gsmMain.
    sorter->setObjectName(QStringLiteral("gsm") + grid->objectName().mid(3));
    sorter->SetjvDBUltimGrid(grid);
    // The window is the sorter's storage, so a grid's sort is kept with the window's placement.
    sorter->SetIniStorage(this);
}

} // namespace rz
