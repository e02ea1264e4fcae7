#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QDockWidget;
class QMainWindow;
class QMdiSubWindow;

namespace rz {
class SettingsStore;
class WindowMessage;
} // namespace rz

/// Base of every record card, reference-table editor and list window: an MDI
/// child of the main window, one instance per class (ShowSingleForm), that
/// keeps its placement under "<Name>\" in the settings store and frees itself
/// when closed.
///
/// At its first showing it moves into the main window's MDI area (or stays a
/// window of its own when there is none), restores its placement, fits into
/// the desk, takes the application options and sends itself
/// UM_OPTIONS_CHANGED, so that descendants apply what they draw from the
/// options in one handler.
class TKVMDIChildForm : public QWidget
{
    Q_OBJECT
public:
    explicit TKVMDIChildForm(QWidget *parent = nullptr);
    ~TKVMDIChildForm() override;

    /// The form's name (its object name, by default the class name without
    /// its leading T) followed by a backslash, or the path set below.
    QString PlacementPath() const;
    /// A path of the owner's choosing (a list keeps its window where its
    /// component says); a backslash is added when it has none. Empty: the default.
    void SetPlacementPath(const QString &path);
    /// Where extra values are kept: PlacementPath() + "Props\".
    QString PropsPath() const;
    /// The store of the placement: the one set here, else the application
    /// options' AppStorage (does NOT take ownership).
    rz::SettingsStore *PlacementStorage() const;
    void SetPlacementStorage(rz::SettingsStore *store) { m_storage = store; }

    void SavePlacement();
    void RestorePlacement();

    /// The sub-window holding the form in the MDI area, or null.
    QMdiSubWindow *SubWindow() const;
    /// What is moved and sized: the sub-window, or the form when it has none.
    QWidget *Frame();

    /// The close query: false keeps the form open. Default: true.
    virtual bool CanClose() { return true; }

    /// An inner main window that takes the form's content as its central
    /// widget and lets tool windows dock on its four sides; created on first
    /// use. Its dock positions are kept with the placement.
    QMainWindow *ToolDockHost();
    /// Docks \a toolWindow (with an objectName) and keeps its layout for where
    /// it lands; the form's minimum size follows its docks.
    void AddValidToolWindow(QDockWidget *toolWindow, Qt::DockWidgetArea area);
    /// The smallest size of the form's own content (pixels); the form's
    /// minimum size adds to it the depth of the docks on each side, computed
    /// again whenever a tool window changes dock.
    void SetContentMinimumSize(const QSize &size);
    const QSize &ContentMinimumSize() const { return m_contentMinimum; }
    void UpdateDockedMinimumSize();

    void setVisible(bool visible) override;

signals:
    /// Other components keep their own values with the placement (the sort
    /// manager, grids); \a path ends with a backslash.
    void PlacementSaving(rz::SettingsStore *store, const QString &path);
    void PlacementRestored(rz::SettingsStore *store, const QString &path);

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    /// Every window message; the default dispatches to the three below. What
    /// the handler of UM_SHOW_FORM raises goes back to the sender of the
    /// request (ShowSingleForm), the others' to the application's handler.
    virtual void HandleMessage(rz::WindowMessage &message);
    virtual void UMShowForm(qint32 /*WParam*/, qint32 /*LParam*/) {}
    virtual void UMOptionsChanged() {}
    virtual void UMRecordChanged(qint32 /*WParam*/) {}

    /// Descendants keep extra values under \a path (the placement path).
    virtual void SavePlacementValues(rz::SettingsStore & /*store*/, const QString & /*path*/) {}
    virtual void RestorePlacementValues(rz::SettingsStore & /*store*/, const QString & /*path*/) {}

private:
    void FirstShow();

    QMainWindow *m_dockHost = nullptr; // child widget
    QList<QPointer<QDockWidget>> m_validToolWindows;
    QSize m_contentMinimum;
    rz::SettingsStore *m_storage = nullptr; // not owned
    QString m_placementPath;
    bool m_prepared = false;
};
