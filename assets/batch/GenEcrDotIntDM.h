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

ZEPH_DECLARE_EXCEPTION(EGenEcrDotInt_DM, EZEPHException);

/// The intermediate depreciation entries of every asset acquired and put
/// into service on or before a date: generated at that date, or deleted for
/// a date already generated; in an integrated folder each asset's entry can
/// be posted to the accounting at once. Components come first, then
/// composites, then simple assets.
class TGenEcrDotInt_DM
{
public:
    /// A date of intermediate entries that can still be deleted.
    struct DateChoice
    {
        QString text;
        rz::DateTime date;
    };

    static constexpr const char *ComponentName = "TGenEcrDotInt_DM";

    /// \a globalData: the connected folder (not owned, outlives the module).
    explicit TGenEcrDotInt_DM(TGlobalDataModule &globalData);

    /// The dates of the intermediate entries (not cancelled, of category 0)
    /// from the first journal period not closed on, whose journal exists and
    /// whose year and journal period are not closed.
    QList<DateChoice> FillDateEcr();

    /// Checks \a date and keeps the run's settings: \a bToDelete deletes the
    /// entries of that date, \a bToTrfInCpt posts each asset's entry at once.
    /// An empty date raises EGenEcrDotInt_DM; a date the intermediate
    /// journal refuses raises EVazor_DM with the reason.
    void setDateEffet(bool bToDelete, bool bToTrfInCpt, rz::DateTime date);

    bool ToDelete() const { return FbToDelete; }
    bool ToTrfInCpt() const { return FbToTrfInCpt; }
    rz::DateTime DateEffet() const { return FDateEffet; }
    const QString &Title() const { return FsTitle; }
    void SetTitle(const QString &title) { FsTitle = title; }

    /// Generates or deletes the entries, writing into \a run. A run that
    /// does not complete raises EGenEcrDotInt_DM with the code 1; the assets
    /// saved before stay saved.
    void Compute(rz::BatchRun &run);

    /// The asset module of the runs (tests stand in for a save).
    void SetAssetModuleFactory(rz::AssetModuleFactory factory) { m_moduleFactory = std::move(factory); }

private:
    TGlobalDataModule &m_globalData;
    rz::AssetModuleFactory m_moduleFactory;
    bool FbToDelete = false;
    bool FbToTrfInCpt = false;
    QString FsTitle;
    rz::DateTime FDateEffet;
};
