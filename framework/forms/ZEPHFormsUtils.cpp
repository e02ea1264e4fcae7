#include "framework/forms/ZEPHFormsUtils.h"

#include "platform/ui/FormRegistry.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WindowMessage.h"

#include <QtCore/QPointer>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QWidget>

namespace {

QSize screenSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize(1024, 768);
}

// The main window's client area: its MDI area's viewport when it has one.
QSize mainClientSize(const QWidget *main)
{
    if (const QMdiArea *area = rz::FormRegistry::instance().mdiArea())
        return area->viewport()->size();
    return main->contentsRect().size();
}

} // namespace

bool FitRectToArea(rz::EdgeRect &Rect, QSize Area)
{
    const rz::EdgeRect original = Rect;
    const int width = Area.width() - 4;
    const int height = Area.height() - 4;
    if (Rect.top < 0) {
        Rect.bottom -= Rect.top;
        Rect.top = 0;
    }
    if (Rect.left < 0) {
        Rect.right -= Rect.left;
        Rect.left = 0;
    }
    if (Rect.width() > width) {
        Rect.left = 0;
        Rect.right = width;
    }
    if (Rect.height() > height) {
        Rect.top = 0;
        Rect.bottom = height;
    }
    if (Rect.right > width) {
        const int shift = Rect.right - width;
        Rect.left -= shift;
        Rect.right -= shift;
    }
    if (Rect.bottom > height) {
        const int shift = Rect.bottom - height;
        Rect.top -= shift;
        Rect.bottom -= shift;
    }
    return Rect == original;
}

bool FitRectToDesktop(rz::EdgeRect &Rect, bool bScreen)
{
    const QWidget *main = rz::FormRegistry::instance().mainForm();
    const QSize area = (bScreen || !main) ? screenSize() : mainClientSize(main);
    return FitRectToArea(Rect, area);
}

void FitFormToDesktop(QWidget *Form, bool bMinSize)
{
    if (!Form)
        return;
    QMdiSubWindow *sub = rz::FormRegistry::subWindowOf(Form);
    QWidget *frame = sub ? static_cast<QWidget *>(sub) : Form;
    if (frame->isMinimized() || frame->isMaximized())
        frame->showNormal();
    // A window is placed by its frame; an MDI sub-window by its geometry in the area.
    const QRect bounds = frame->isWindow() ? frame->frameGeometry() : frame->geometry();
    rz::EdgeRect rect = rz::EdgeRect::fromQRect(bounds);
    if (bMinSize) {
        const QSize minimum = frame->minimumSize();
        rect.right = rect.left + minimum.width();
        rect.bottom = rect.top + minimum.height();
    }
    const bool mdiChild = sub != nullptr;
    if (FitRectToDesktop(rect, !mdiChild) && !bMinSize)
        return;
    const QRect fitted = rect.toQRect();
    if (frame->isWindow()) {
        // The frame's margins stay outside the client size.
        const QSize margins = frame->frameGeometry().size() - frame->geometry().size();
        frame->move(fitted.topLeft());
        frame->resize(fitted.size() - margins);
    } else {
        frame->setGeometry(fitted);
    }
}

bool IsChildControlOf(const QWidget *Control, const QWidget *Parent)
{
    if (!Control || !Parent)
        return false;
    for (const QWidget *w = Control; !w->isWindow();) {
        const QWidget *p = w->parentWidget();
        if (!p || qobject_cast<const QMdiSubWindow *>(p))
            break; // an MDI child has no parent control
        if (p == Parent)
            return true;
        w = p;
    }
    return false;
}

QWidget *ShowSingleForm(const QMetaObject &FormClass, const std::function<QWidget *()> &Create, qint32 WParam,
                        qint32 LParam)
{
    const rz::WaitCursor wait;
    QWidget *found = nullptr;
    for (QWidget *form : rz::FormRegistry::instance().forms()) {
        if (form->metaObject()->inherits(&FormClass)) {
            found = form;
            break;
        }
    }
    if (found) {
        const QPointer<QWidget> form = found;
        rz::requestWindowMessage(form, rz::UM_SHOW_FORM, WParam, LParam);
        if (!form)
            return nullptr; // the form closed itself on the message
        QMdiSubWindow *sub = rz::FormRegistry::subWindowOf(form);
        QWidget *frame = sub ? static_cast<QWidget *>(sub) : form.data();
        form->show();
        frame->show();
        if (frame->isMinimized())
            frame->showNormal();
        if (sub && sub->mdiArea())
            sub->mdiArea()->setActiveSubWindow(sub);
        frame->raise();
        if (frame->isWindow())
            frame->activateWindow();
        rz::FormRegistry::instance().activated(form);
        return form;
    }
    const QPointer<QWidget> form = Create();
    if (!form)
        return nullptr;
    if (!rz::FormRegistry::instance().contains(form))
        rz::FormRegistry::instance().add(form);
    form->show();
    rz::FormRegistry::instance().activated(form);
    if (form)
        rz::requestWindowMessage(form, rz::UM_SHOW_FORM, WParam, LParam);
    return form;
}

bool CloseAllOwnedForms()
{
    rz::FormRegistry &registry = rz::FormRegistry::instance();
    QList<QPointer<QWidget>> snapshot;
    for (QWidget *form : registry.forms())
        snapshot << form;
    for (const QPointer<QWidget> &form : snapshot) {
        if (!form || form == registry.mainForm() || !registry.isOwned(form))
            continue;
        QMdiSubWindow *sub = rz::FormRegistry::subWindowOf(form);
        QWidget *frame = sub ? static_cast<QWidget *>(sub) : form.data();
        if (!frame->close())
            return false;
        if (form) {
            // Closed: no longer an open form, even before it is freed.
            registry.remove(form);
            form->deleteLater();
        }
    }
    return true;
}
