#include "platform/ui/FormRegistry.h"

#include <QtCore/QEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QWidget>

namespace rz {

FormRegistry::FormRegistry() = default;

FormRegistry &FormRegistry::instance()
{
    static FormRegistry registry;
    return registry;
}

qsizetype FormRegistry::indexOf(const QWidget *form) const
{
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        if (m_entries.at(i).form == form)
            return i;
    return -1;
}

void FormRegistry::add(QWidget *form, bool owned)
{
    if (!form)
        return;
    const qsizetype i = indexOf(form);
    if (i >= 0) {
        m_entries[i].owned = owned;
        return;
    }
    m_entries.append({form, owned});
    connect(form, &QObject::destroyed, this, [this](QObject *gone) {
        m_entries.removeIf([gone](const Entry &e) { return e.form.isNull() || e.form == gone; });
    });
    watchApplication();
    watchMdiArea();
}

void FormRegistry::remove(QWidget *form)
{
    const qsizetype i = indexOf(form);
    if (i >= 0) {
        disconnect(form, &QObject::destroyed, this, nullptr);
        m_entries.removeAt(i);
    }
    if (m_main == form)
        m_main = nullptr;
}

bool FormRegistry::contains(const QWidget *form) const { return form && indexOf(form) >= 0; }

bool FormRegistry::isOwned(const QWidget *form) const
{
    const qsizetype i = indexOf(form);
    return i >= 0 && m_entries.at(i).owned;
}

void FormRegistry::setMainForm(QWidget *form)
{
    m_main = form;
    if (form)
        add(form, false);
    watchMdiArea();
}

QMdiArea *FormRegistry::mdiArea() const
{
    if (!m_main)
        return nullptr;
    if (auto *area = qobject_cast<QMdiArea *>(m_main.data()))
        return area;
    return m_main->findChild<QMdiArea *>();
}

void FormRegistry::watchMdiArea()
{
    QMdiArea *area = mdiArea();
    if (area == m_watchedArea)
        return;
    if (m_watchedArea)
        disconnect(m_watchedArea, nullptr, this, nullptr);
    m_watchedArea = area;
    if (area)
        connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *sub) {
            if (sub && sub->widget())
                activated(sub->widget());
        });
}

void FormRegistry::activated(QWidget *form)
{
    const qsizetype i = indexOf(form);
    if (i > 0)
        m_entries.move(i, 0);
}

QList<QWidget *> FormRegistry::forms() const
{
    QList<QWidget *> list;
    for (const Entry &e : m_entries)
        if (e.form)
            list << e.form.data();
    return list;
}

QWidget *FormRegistry::formOf(QWidget *widget) const
{
    for (QWidget *w = widget; w; w = w->parentWidget())
        if (contains(w))
            return w;
    return nullptr;
}

QMdiSubWindow *FormRegistry::subWindowOf(const QWidget *form)
{
    return form ? qobject_cast<QMdiSubWindow *>(form->parentWidget()) : nullptr;
}

void FormRegistry::watchApplication()
{
    if (m_watchingApp || !qApp)
        return;
    qApp->installEventFilter(this);
    m_watchingApp = true;
}

bool FormRegistry::eventFilter(QObject *watched, QEvent *event)
{
    // Follow the user's activations: a window that becomes active, or a
    // control that takes the focus, brings its form to the front. Activation
    // is also passed down to every child widget: only the window itself counts.
    const bool activation = event->type() == QEvent::WindowActivate;
    if ((activation || event->type() == QEvent::FocusIn) && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (!activation || widget->isWindow()) {
            if (QWidget *form = formOf(widget))
                activated(form);
        }
    }
    return false;
}

} // namespace rz
