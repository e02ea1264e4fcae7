#pragma once

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtWidgets/QFrame>
#include <QtWidgets/QWidget>

class QAction;
class QHBoxLayout;
class QLabel;
class QMenu;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace rz {

/// A captioned group of command buttons on a ribbon page. Each button is bound
/// to a QAction and follows it: caption, icon, enabled, visible, checked, and a
/// rich tooltip (the caption in bold, then the long part of the hint). A
/// caption longer than about 28 characters is shown cut short with "…" (the
/// tooltip keeps it whole), so that no button grows with it. A group whose
/// buttons are all hidden hides itself.
class RibbonGroup : public QFrame
{
    Q_OBJECT
public:
    explicit RibbonGroup(const QString &caption, QWidget *parent = nullptr);

    QString caption() const;
    /// A large button for \a action (does NOT take ownership of the action).
    QToolButton *addAction(QAction *action);
    /// A drop-down button: \a holder gives its caption, icon and enabled
    /// state; a click opens the menu of \a items (the group owns the menu,
    /// not the actions).
    QToolButton *addDropDown(QAction *holder, const QList<QAction *> &items);
    QList<QToolButton *> buttons() const { return m_buttons; }
    /// The button bound to \a action, or null.
    QToolButton *buttonOf(const QAction *action) const;

    /// The group's own tooltip (over its caption and free space).
    void setHint(const QString &hint);
    QString hint() const { return m_hint; }

private:
    void bind(QToolButton *button, QAction *action);
    void sync(QToolButton *button, QAction *action);
    void updateVisibility();

    QHBoxLayout *m_row;
    QLabel *m_caption;
    QList<QToolButton *> m_buttons;
    QString m_hint;
};

/// One page of the ribbon: a row of groups. Its tag tells the modes in which
/// the owner shows it (the main window's rule: -1 always, 0 and 1 per mode).
class RibbonPage : public QWidget
{
    Q_OBJECT
public:
    RibbonPage(const QString &caption, int tag, QWidget *parent = nullptr);

    const QString &caption() const { return m_caption; }
    int tag() const { return m_tag; }
    /// A new group at the end, owned by the page; a group freed elsewhere
    /// leaves the page.
    RibbonGroup *addGroup(const QString &caption);
    QList<RibbonGroup *> groups() const;
    /// Removes every group (a page built at run time is rebuilt this way).
    void clear();

private:
    QString m_caption;
    int m_tag;
    QHBoxLayout *m_row;
    QList<QPointer<RibbonGroup>> m_groups; // a group freed elsewhere reads null
};

/// The ribbon: the application button, a row of page tabs, and the current
/// page below them. Pages are shown, hidden, enabled and disabled by their
/// owner; a hidden current page gives way to the first visible one. A
/// double-click on a tab folds the pages away (the tabs stay) and another
/// unfolds them.
class Ribbon : public QWidget
{
    Q_OBJECT
public:
    explicit Ribbon(QWidget *parent = nullptr);

    /// A new page at the end, owned by the ribbon.
    RibbonPage *addPage(const QString &caption, int tag);
    QList<RibbonPage *> pages() const { return m_pages; }
    /// The page whose caption is \a caption (with its "&"), or null.
    RibbonPage *page(const QString &caption) const;

    void setPageVisible(RibbonPage *page, bool visible);
    bool isPageVisible(const RibbonPage *page) const;
    void setPageEnabled(RibbonPage *page, bool enabled);
    bool isPageEnabled(const RibbonPage *page) const;
    void setCurrentPage(RibbonPage *page);
    RibbonPage *currentPage() const;

    /// The button at the left of the tabs; it opens \a menu (not owned).
    QToolButton *applicationButton() const { return m_appButton; }
    void setApplicationMenu(QMenu *menu);

    bool isFolded() const { return m_folded; }
    void setFolded(bool folded);

    QTabBar *tabBar() const { return m_tabs; }

signals:
    void foldedChanged(bool folded);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int indexOf(const RibbonPage *page) const;
    void showFirstVisiblePage();

    QToolButton *m_appButton;
    QTabBar *m_tabs;
    QStackedWidget *m_stack;
    QList<RibbonPage *> m_pages;
    bool m_folded = false;
};

} // namespace rz
