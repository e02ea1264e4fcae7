#pragma once

#include "assets/batch/BatchAssetModule.h"
#include "framework/ZEPHException.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>

class TGlobalDataModule;

namespace rz {
class BatchRun;
}

ZEPH_DECLARE_EXCEPTION(ECalcPlans_DM, EZEPHException);

/// The recomputation of the depreciation plans of a selection of assets:
/// every simple or composite asset, those of one calculation rule, of one
/// ceiling category or with an annuity in one financial year. Each asset is
/// loaded with its components, both plans are rebuilt and the asset saved in
/// its own transaction. A run over every asset also brings into force the
/// number of decimals asked for in the folder's settings, a reduction being
/// refused while a stored amount is more precise than the new number allows.
class TCalcPlans_DM
{
public:
    /// The selections of the first page (rbForks).
    enum Fork { AllAssets = 0, ByRule = 1, ByCeiling = 2, ByYear = 3 };

    /// An entry of a drop-down list of the first page.
    struct Choice
    {
        QString text;
        int id = 0;
    };

    /// The two queries of a selection and the values they bind.
    struct Selection
    {
        QString countSql;
        QString selectSql;
        QVariantList values;
    };

    static constexpr const char *ComponentName = "TCalcPlans_DM";

    /// \a globalData: the connected folder (not owned, outlives the module).
    explicit TCalcPlans_DM(TGlobalDataModule &globalData);

    /// The financial years not closed: "start - end", by start.
    QList<Choice> FillExercices();
    /// The calculation rules, by label.
    QList<Choice> FillRules();
    /// The ceiling categories.
    QList<Choice> FillPlafonds();

    /// The queries of \a fork for the chosen entry \a id (unused for AllAssets).
    static Selection ForkSelection(Fork fork, int id);

    /// The title of the run, its first log lines.
    const QString &Title() const { return FsTitle; }
    void SetTitle(const QString &title) { FsTitle = title; }

    /// The amounts that could not be stored with \a decimals decimals: the
    /// codes of the assets (once per joined revaluation and provision row),
    /// of the leases, and the labels of the ceiling categories.
    struct Precision
    {
        QStringList assets;
        QStringList leases;
        QStringList ceilings;
        bool empty() const { return assets.isEmpty() && leases.isEmpty() && ceilings.isEmpty(); }
    };
    Precision TooPreciseAmounts(int decimals);

    /// Recomputes the plans of \a selection, writing into \a run.
    /// \a bAllBiens: the run goes over every asset and switches the folder's
    /// number of decimals. \a bCalcForced: manually entered annuities are
    /// recomputed too. \a bRetroForced: retrospective computation for every
    /// asset, not only those asking for it. A run that does not complete
    /// (stopped, refused, broken) keeps the folder's decimals and raises
    /// ECalcPlans_DM with the code 1; the assets saved before stay saved.
    void Compute(rz::BatchRun &run, bool bAllBiens, bool bCalcForced, bool bRetroForced, const Selection &selection);

    /// The asset module of the runs (tests stand in for a save).
    void SetAssetModuleFactory(rz::AssetModuleFactory factory) { m_moduleFactory = std::move(factory); }

private:
    QList<Choice> choices(const QString &sql);
    /// The decimals check before a reduction: true when it found nothing;
    /// otherwise what it found is logged.
    bool CheckDecimals(rz::BatchRun &run, int d0, int d1);

    TGlobalDataModule &m_globalData;
    rz::AssetModuleFactory m_moduleFactory;
    QString FsTitle;
};
