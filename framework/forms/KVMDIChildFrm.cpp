#include "framework/forms/KVMDIChildFrm.h"

#include "framework/forms/KVAppOptions.h"
#include "framework/forms/KVUtils.h"
#include "framework/forms/ZEPHFormsUtils.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/FormRegistry.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/WindowPlacement.h"

#include <QtGui/QCloseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QLayout>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QVBoxLayout>

TKVMDIChildForm::TKVMDIChildForm(QWidget *parent) : QWidget(parent)
{
    rz::FormRegistry::instance().add(this, true);
}

TKVMDIChildForm::~TKVMDIChildForm() = default;

void TKVMDIChildForm::SetPlacementPath(const QString &path)
{
    m_placementPath = path;
    if (!m_placementPath.isEmpty() && !m_placementPath.endsWith(u'\\') && !m_placementPath.endsWith(u'/'))
        m_placementPath += u'\\';
}

QString TKVMDIChildForm::PlacementPath() const
{
    if (!m_placementPath.isEmpty())
        return m_placementPath;
    QString name = objectName();
    if (name.isEmpty()) {
        name = QString::fromLatin1(metaObject()->className());
        if (name.startsWith(u'T'))
            name.remove(0, 1);
    }
    return name + u'\\';
}

QString TKVMDIChildForm::PropsPath() const { return PlacementPath() + QStringLiteral("Props\\"); }

rz::SettingsStore *TKVMDIChildForm::PlacementStorage() const
{
    if (m_storage)
        return m_storage;
    const TKVApplicationOptions *options = GetKVApplicationOptions();
    return options ? options->AppStorage() : nullptr;
}

QMdiSubWindow *TKVMDIChildForm::SubWindow() const { return rz::FormRegistry::subWindowOf(this); }

QWidget *TKVMDIChildForm::Frame()
{
    if (QMdiSubWindow *sub = SubWindow())
        return sub;
    return this;
}

void TKVMDIChildForm::setVisible(bool visible)
{
    if (visible && !m_prepared) {
        m_prepared = true;
        FirstShow();
        return;
    }
    QWidget::setVisible(visible);
}

void TKVMDIChildForm::FirstShow()
{
    // An MDI child of the main window when there is one (or of the area it
    // was put in); else a window that frees itself when closed.
    QMdiSubWindow *sub = SubWindow();
    if (!sub && !parentWidget()) {
        if (QMdiArea *area = rz::FormRegistry::instance().mdiArea())
            sub = area->addSubWindow(this);
    }
    if (sub) {
        sub->setAttribute(Qt::WA_DeleteOnClose);
        QWidget::setVisible(true);
        sub->show();
    } else {
        if (isWindow())
            setAttribute(Qt::WA_DeleteOnClose);
        QWidget::setVisible(true);
    }
    // Windows still open when the program ends are destroyed without being
    // closed: keep their placement all the same.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &TKVMDIChildForm::SavePlacement);
    RestorePlacement();
}

void TKVMDIChildForm::RestorePlacement()
{
    if (rz::SettingsStore *store = PlacementStorage()) {
        const QString path = PlacementPath();
        rz::WindowPlacement::read(*store, path).applyTo(Frame());
        if (m_dockHost) {
            rz::restoreDockState(*store, path, m_dockHost);
            for (QDockWidget *toolWindow : std::as_const(m_validToolWindows))
                if (toolWindow)
                    LayoutValidToolWindow(toolWindow);
            UpdateDockedMinimumSize();
        }
        RestorePlacementValues(*store, path);
        emit PlacementRestored(store, path);
    }
    FitFormToDesktop(this, false);
    if (TKVApplicationOptions *options = GetKVApplicationOptions())
        options->ApplyOptionsTo(this, true);
    rz::sendWindowMessage(this, rz::UM_OPTIONS_CHANGED);
}

void TKVMDIChildForm::SavePlacement()
{
    rz::SettingsStore *store = PlacementStorage();
    if (!store)
        return;
    const QString path = PlacementPath();
    rz::WindowPlacement::of(Frame()).write(*store, path);
    if (m_dockHost)
        rz::writeDockState(*store, path, m_dockHost);
    SavePlacementValues(*store, path);
    emit PlacementSaving(store, path);
}

QMainWindow *TKVMDIChildForm::ToolDockHost()
{
    if (!m_dockHost) {
        m_dockHost = new QMainWindow(this);
        // A main window is made a window of its own: here it is a plain
        // child, shown with the form.
        m_dockHost->setWindowFlags(Qt::Widget);
        m_dockHost->setObjectName(QStringLiteral("DockHost"));
        QLayout *box = layout();
        if (!box) {
            box = new QVBoxLayout(this);
            box->setContentsMargins(0, 0, 0, 0);
        }
        box->addWidget(m_dockHost);
        if (isVisible())
            m_dockHost->show();
    }
    return m_dockHost;
}

void TKVMDIChildForm::AddValidToolWindow(QDockWidget *toolWindow, Qt::DockWidgetArea area)
{
    QMainWindow *host = ToolDockHost();
    host->addDockWidget(area, toolWindow);
    m_validToolWindows << toolWindow;
    const auto follow = [this, toolWindow] {
        LayoutValidToolWindow(toolWindow);
        UpdateDockedMinimumSize();
    };
    connect(toolWindow, &QDockWidget::dockLocationChanged, this, follow);
    connect(toolWindow, &QDockWidget::topLevelChanged, this, follow);
    follow();
}

void TKVMDIChildForm::SetContentMinimumSize(const QSize &size)
{
    m_contentMinimum = size;
    UpdateDockedMinimumSize();
}

void TKVMDIChildForm::UpdateDockedMinimumSize()
{
    // No content size set yet counts as none.
    int width = std::max(0, m_contentMinimum.width());
    int height = std::max(0, m_contentMinimum.height());
    if (m_dockHost) {
        // Each side counts once, as deep as its deepest tool window.
        int left = 0, right = 0, top = 0, bottom = 0;
        for (QDockWidget *dock : m_dockHost->findChildren<QDockWidget *>(Qt::FindDirectChildrenOnly)) {
            if (dock->isFloating() || dock->isHidden())
                continue;
            const QSize size = dock->sizeHint();
            switch (m_dockHost->dockWidgetArea(dock)) {
            case Qt::LeftDockWidgetArea:
                left = std::max(left, size.width());
                break;
            case Qt::RightDockWidgetArea:
                right = std::max(right, size.width());
                break;
            case Qt::TopDockWidgetArea:
                top = std::max(top, size.height());
                break;
            case Qt::BottomDockWidgetArea:
                bottom = std::max(bottom, size.height());
                break;
            default:
                break;
            }
        }
        width += left + right;
        height += top + bottom;
    }
    setMinimumSize(width, height);
}

bool TKVMDIChildForm::event(QEvent *event)
{
    if (rz::WindowMessage *message = rz::WindowMessage::from(event)) {
        if (message->msg() != rz::UM_SHOW_FORM) {
            HandleMessage(*message);
            return true;
        }
        // Asked to show a record: whoever asked learns that it failed (a
        // record deleted meanwhile, code 1001, makes a list refresh).
        try {
            HandleMessage(*message);
        } catch (...) {
            message->setFailure(std::current_exception());
        }
        return true;
    }
    return QWidget::event(event);
}

void TKVMDIChildForm::HandleMessage(rz::WindowMessage &message)
{
    switch (message.msg()) {
    case rz::UM_SHOW_FORM:
        UMShowForm(message.wParam(), message.lParam());
        break;
    case rz::UM_OPTIONS_CHANGED:
        UMOptionsChanged();
        break;
    case rz::UM_RECORD_CHANGED:
        UMRecordChanged(message.wParam());
        break;
    default:
        break;
    }
}

void TKVMDIChildForm::closeEvent(QCloseEvent *event)
{
    if (!CanClose()) {
        event->ignore();
        return;
    }
    if (m_prepared)
        SavePlacement();
    event->accept();
}
