#include "platform/ui/WaitCursor.h"

#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>

namespace rz {

WaitCursor::WaitCursor() : m_active(qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
{
    if (m_active)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

WaitCursor::~WaitCursor()
{
    if (m_active)
        QGuiApplication::restoreOverrideCursor();
}

} // namespace rz
