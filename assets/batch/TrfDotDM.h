#pragma once

#include "assets/batch/BatchAssetModule.h"
#include "framework/ZEPHException.h"
#include "platform/core/DateTime.h"

#include <QtCore/QList>
#include <QtCore/QString>

class TGlobalDataModule;

namespace rz {
class BatchRun;
}

ZEPH_DECLARE_EXCEPTION(ETrfDot_DM, EZEPHException);

/// The transfer of the depreciation entries (main and intermediate) of
/// every asset acquired and put into service by a date into the integrated
/// accounting, asset after asset, each asset's outcome logged.
class TTrfDot_DM
{
public:
    /// A date offered: "P:" (main) or "I:" (intermediate) and the date, and
    /// the date's day number.
    struct DateChoice
    {
        QString text;
        int dayNumber = 0;
    };

    static constexpr const char *ComponentName = "TrfDot_DM";

    /// \a globalData: the connected folder (not owned, outlives the module).
    explicit TTrfDot_DM(TGlobalDataModule &globalData);

    /// The dates with entries still to post from the first open year on,
    /// whose journal exists and whose year and journal period are open.
    QList<DateChoice> FillDateDot();

    /// The status text of one asset from the answers of its two calls:
    /// " - I:" then the intermediate entries' status, " - P:" then the main
    /// ones'; nothing for an entry already handled (0) or a closed journal
    /// or year (3).
    static QString StatusText(int intermediate, int main);

    /// Posts the entries up to \a upBound, writing into \a run. A run that
    /// does not complete raises ETrfDot_DM with the code 1; the assets
    /// handled before stay handled.
    void ProcessTrf(rz::BatchRun &run, rz::DateTime upBound);

    /// The asset module of the runs (tests stand in for it).
    void SetAssetModuleFactory(rz::AssetModuleFactory factory) { m_moduleFactory = std::move(factory); }

private:
    TGlobalDataModule &m_globalData;
    rz::AssetModuleFactory m_moduleFactory;
};
