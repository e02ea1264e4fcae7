#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QWidget>

class QMdiSubWindow;

namespace rz {

/// The open forms of the program, most recently activated first (a new form
/// goes to the end until it is activated). Qt nests MDI children inside the
/// main window's widget tree; the registry keeps them apart as forms of their own.
///
/// Forms are registered by the main window and the form base classes; the
/// registry does NOT take ownership and forgets a form when it is destroyed.
class FormRegistry : public QObject
{
    Q_OBJECT
public:
    static FormRegistry &instance();

    /// \a owned: the form has an owner (the application or another form) and
    /// may be closed by "close every child window"; forms without one stay open.
    void add(QWidget *form, bool owned = true);
    void remove(QWidget *form);
    bool contains(const QWidget *form) const;
    bool isOwned(const QWidget *form) const;

    /// The main window (also registered as a form, never "owned").
    void setMainForm(QWidget *form);
    QWidget *mainForm() const { return m_main; }
    /// The MDI area of the main window, or null.
    QMdiArea *mdiArea() const;

    /// Moves \a form to the front of the list (it became the active form).
    void activated(QWidget *form);
    /// The live forms, most recently activated first.
    QList<QWidget *> forms() const;
    /// The innermost registered form that holds \a widget (itself included).
    QWidget *formOf(QWidget *widget) const;

    /// The sub-window holding \a form when it is an MDI child, else null.
    static QMdiSubWindow *subWindowOf(const QWidget *form);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FormRegistry();
    struct Entry
    {
        QPointer<QWidget> form;
        bool owned = true;
    };
    qsizetype indexOf(const QWidget *form) const;
    void watchApplication();
    void watchMdiArea();

    QList<Entry> m_entries;
    QPointer<QWidget> m_main;
    QPointer<QMdiArea> m_watchedArea;
    bool m_watchingApp = false;
};

} // namespace rz
