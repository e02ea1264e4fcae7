#pragma once

#include "assets/batch/BatchAssetModule.h"
#include "framework/ZEPHException.h"
#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <array>
#include <map>
#include <optional>
#include <vector>

class TGlobalDataModule;

namespace rz {
class BatchRun;
}

ZEPH_DECLARE_EXCEPTION(EClosExerc_DM, EZEPHException);

/// The closing of a financial year: the years that may be closed, the
/// verification of the year's entries (a verdict), and the closing itself,
/// all or nothing, after which each asset's closed totals are those of the
/// years now closed and its entries are checked again.
class TClosExerc_DM
{
public:
    /// The verdicts of the verification.
    enum Verdict { ClosingPossible = 0, ClosingImpossible = 1, ClosingWithWarning = 2 };

    /// A year offered: "start - end" and its identifier.
    struct Choice
    {
        QString text;
        int id = 0;
    };

    static constexpr const char *ComponentName = "ClosExerc_DM";

    /// \a globalData: the connected folder (not owned, outlives the module).
    explicit TClosExerc_DM(TGlobalDataModule &globalData);

    /// The years that may be closed, in order; sets NoExClosed().
    QList<Choice> FillExercices();
    /// No year of the folder is closed yet (read by FillExercices()).
    bool NoExClosed() const { return FbNoExClosed; }

    /// Verifies the entries of the year \a idExercice, writing into \a run;
    /// \a lastClosedElsewhere: the user said the year is the last one closed
    /// in the accounting (independent folder without a closed year). A
    /// verification that fails raises after "CLOTURE IMPOSSIBLE".
    int CheckEcrStatus(rz::BatchRun &run, int idExercice, bool lastClosedElsewhere);

    /// Closes the year \a idExercice and every earlier one in one
    /// transaction; true when it was committed, else the failure is raised
    /// after "LA CLOTURE A ECHOUE". \a lastClosedElsewhere: a register taken
    /// over, whose closed years' entries never reached the books.
    bool CloseExercice(rz::BatchRun &run, int idExercice, bool lastClosedElsewhere);

    /// The asset module of the entries check (tests stand in for it).
    void SetAssetModuleFactory(rz::AssetModuleFactory factory) { m_moduleFactory = std::move(factory); }

private:
    struct Year
    {
        int id = 0;
        rz::DateTime debut, fin;
        bool clos = false;
    };
    std::vector<Year> folderYears();
    std::vector<Year> accountingYears();
    Year yearOf(int idExercice);
    /// The year counts as closed already (in the accounting, or by the user's word).
    bool closedElsewhere(const Year &year, bool lastClosedElsewhere);
    /// Each asset's closed totals: computed and stored, both plans.
    using ClosedTotals = std::map<int, std::array<rz::Currency, 4>>;
    ClosedTotals closedTotals();
    /// Checks the entries of each asset whose closed totals differ from
    /// \a before and whose correction entry has something to do (a gap
    /// between its totals, or a correction left in the open years).
    void CheckEntries(const ClosedTotals &before);
    /// Raises EClosExerc_DM naming the assets of the entries dated up to
    /// \a end whose voucher number is still provisional (zero or below).
    void RefuseProvisionalVouchers(rz::DateTime end);
    /// The log lines of the groups that \a sql finds in the year.
    QStringList groupsOf(const QString &sql, const Year &year);
    /// After the entries that must be posted before the closing: the assets
    /// that hold them, code and label, and what to do with them.
    void WriteQueriedAssets(rz::BatchRun &run, const Year &year);

    TGlobalDataModule &m_globalData;
    rz::AssetModuleFactory m_moduleFactory;
    bool FbNoExClosed = true;
};
