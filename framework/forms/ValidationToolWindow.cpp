/*
 * Builds the "Profil" dock: a client widget without a layout that holds OK, Annuler, a sunken
 * vertical line and Aide, each button bound to its action by commandButton and set at a fixed
 * pixel position. The dock can be moved to any side and turns its title bar vertical whenever it
 * lands in the top or bottom area.
 */
#include "framework/forms/ValidationToolWindow.h"

#include "framework/forms/WindowCommands.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QPushButton>

namespace rz {

namespace {

// Pixels: the buttons fit the 70-pixel column of a side dock.
constexpr int ButtonWidth = 58;
constexpr int ButtonHeight = 26;

} // namespace

ValidationToolWindow::ValidationToolWindow(QAction *ok, QAction *cancel, QAction *help, QWidget *parent)
    : QDockWidget(QStringLiteral("Profil"), parent)
{
    setObjectName(QStringLiteral("ValidToolWindow"));
    // With neither DockWidgetClosable nor DockWidgetFloatable, the user can neither close the
    // window nor float it.
    setFeatures(QDockWidget::DockWidgetMovable);
    setAllowedAreas(Qt::AllDockWidgetAreas);
    // No layout: LayoutValidToolWindow places the controls itself.
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("ValidToolClient"));
    m_ok = commandButton(ok, QStringLiteral("OK"), QStringLiteral("bbOK"), client);
    m_cancel = commandButton(cancel, QStringLiteral("Annuler"), QStringLiteral("bbAnnuler"), client);
    m_separator = new QFrame(client);
    m_separator->setObjectName(QStringLiteral("Bevel"));
    m_separator->setFrameShape(QFrame::VLine);
    m_separator->setFrameShadow(QFrame::Sunken);
    m_help = commandButton(help, QStringLiteral("Aide"), QStringLiteral("bbAide"), client);
    // Traced: OK at x 8, Annuler at 70, the line at 129 (three wide), Aide at 136, so the client
    // is 136 + 58 + 8 = 202 pixels wide and 48 high.
    int left = 8;
    for (QPushButton *button : {m_ok, m_cancel}) {
        button->setGeometry(left, 4, ButtonWidth, ButtonHeight);
        left += ButtonWidth + 4;
    }
    // The separator stands one pixel right of "Annuler".
    m_separator->setGeometry(left - 3, 4, 3, 40);
    m_help->setGeometry(left + 4, 4, ButtonWidth, ButtonHeight);
    client->resize(left + 4 + ButtonWidth + 8, 48);
    setWidget(client);
    connect(this, &QDockWidget::dockLocationChanged, this, &ValidationToolWindow::followDock);
}

void ValidationToolWindow::followDock(Qt::DockWidgetArea area)
{
    const bool row = area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea;
    QDockWidget::DockWidgetFeatures f = features();
    // Left or right clears the flag again, so the title bar returns to the top of the column.
    f.setFlag(QDockWidget::DockWidgetVerticalTitleBar, row);
    setFeatures(f);
}

} // namespace rz
