#pragma once

#include "platform/core/Exception.h"
#include "platform/core/StoppableWork.h"

#include <QtCore/QString>

namespace rz {

/// The preparation of a report (its data opened, its layout's queries run,
/// its pages laid) as a StoppableWork: the user sees it once it lasts and
/// may stop it, a query running then included (CancellableScope).
class StoppableReportWork
{
public:
    static const QString Text;    ///< "Préparation de l'état en cours..."
    static const QString Stopped; ///< "La préparation de l'état a été interrompue."

    /// The work's text with the page being laid.
    static QString pageText(int page);

    /// Runs \a prepare as that work (or within the work running); once the
    /// user asked to stop, whatever ends it raises rz::Exception(Stopped),
    /// nothing of it being shown.
    template <typename Prepare> static auto run(Prepare &&prepare) -> decltype(prepare())
    {
        StoppableWork work(Text);
        try {
            return prepare();
        } catch (...) {
            if (work.stopRequested())
                throw Exception(Stopped);
            throw;
        }
    }
};

} // namespace rz
