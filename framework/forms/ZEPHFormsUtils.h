#pragma once

#include <QtCore/QMetaObject>
#include <QtCore/QRect>
#include <QtCore/QSize>
#include <functional>

class QWidget;

namespace rz {

/// A rectangle measured by its edges: right and bottom are exclusive
/// (width = right - left), unlike QRect::right(). Pixels.
struct EdgeRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    static EdgeRect fromQRect(const QRect &r) { return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }
    QRect toQRect() const { return QRect(left, top, width(), height()); }
    bool operator==(const EdgeRect &) const = default;
};

} // namespace rz

/// Keeps \a Rect inside an area of \a Area pixels, less 4 on each dimension:
/// a negative origin moves to 0, an oversize dimension is cut to the area
/// from 0, an edge beyond the area moves back. True when nothing changed.
bool FitRectToArea(rz::EdgeRect &Rect, QSize Area);
/// The same inside the screen (\a bScreen, or no main window) or the main
/// window's client area (its MDI area when it has one).
bool FitRectToDesktop(rz::EdgeRect &Rect, bool bScreen);
/// Puts \a Form in its normal state and fits its bounds (with \a bMinSize, its
/// position with its minimum size): an MDI child into the main window's client
/// area, any other form into the screen.
void FitFormToDesktop(QWidget *Form, bool bMinSize);

/// True when \a Parent holds \a Control at any depth within Control's window
/// (an MDI child is a window of its own); false for a null Parent or Control
/// itself.
bool IsChildControlOf(const QWidget *Control, const QWidget *Parent);

/// Shows the one instance of a form class: an open form of that class (or a
/// derived one) gets UM_SHOW_FORM with the two arguments, is shown and, when
/// minimized, restored; otherwise \a Create makes one, which is shown and then
/// gets UM_SHOW_FORM. The hourglass shows meanwhile. Returns the form. What
/// the form's handler of UM_SHOW_FORM raises is raised here (the form stays).
QWidget *ShowSingleForm(const QMetaObject &FormClass, const std::function<QWidget *()> &Create, qint32 WParam,
                        qint32 LParam);

/// The usual form: ShowSingleForm<TPlafonds_Frm>(id, action). A created form
/// has no parent: it frees itself when closed (TKVMDIChildForm), and the MDI
/// area owns it while it is an MDI child.
template <typename Form>
Form *ShowSingleForm(qint32 WParam = 0, qint32 LParam = 0)
{
    return qobject_cast<Form *>(ShowSingleForm(Form::staticMetaObject, [] { return new Form(); }, WParam, LParam));
}

/// Asks every open form that has an owner, except the main window, to close,
/// in the order of the form list; each that agrees is released. Stops at the
/// first refusal and returns false (the forms before it are already closed).
bool CloseAllOwnedForms();
