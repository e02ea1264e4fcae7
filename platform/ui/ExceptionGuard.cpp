#include "platform/ui/ExceptionGuard.h"

#include "platform/core/Exception.h"
#include "platform/core/MessageBox.h"

#include <QtCore/QDebug>
#include <QtCore/QString>
#include <QtGui/QGuiApplication>

namespace rz {

QString applicationTitle()
{
    const QString display = QGuiApplication::applicationDisplayName();
    return display.isEmpty() ? QCoreApplication::applicationName() : display;
}

void handleException(std::exception_ptr error) noexcept
{
    if (!error)
        return;
    try {
        QString text;
        try {
            std::rethrow_exception(error);
        } catch (const Abort &) {
            return;
        } catch (const Exception &e) {
            text = e.message();
        } catch (const std::exception &e) {
            text = QString::fromUtf8(e.what());
        } catch (...) {
            text = QStringLiteral("Erreur inconnue");
        }
        showMessage(MessageIcon::Error, text, int(MessageButton::Ok), MessageButton::Ok, applicationTitle());
    } catch (...) {
        // Showing the error failed too: nothing more can be done safely here.
        qCritical("An error could not be shown");
    }
}

} // namespace rz
