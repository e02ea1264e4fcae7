/*
 * Defines the French texts shown while a report is prepared or once it is stopped, and the
 * progress text carrying the current page number.
 */
#include "reports/binding/StoppableReportWork.h"

namespace rz {

const QString StoppableReportWork::Text = QStringLiteral("Préparation de l'état en cours...");
const QString StoppableReportWork::Stopped = QStringLiteral("La préparation de l'état a été interrompue.");

QString StoppableReportWork::pageText(int page)
{
    return QStringLiteral("Préparation de l'état en cours... page %1").arg(page);
}

} // namespace rz
