/*
 * Generates or deletes the intermediate depreciation entries of a date over the assets in service
 * by then, and lists the dates that can still be deleted. setDateEffet checks a date and stores
 * the settings that Compute reads, so it must come before Compute. Compute counts the eligible
 * assets, then opens an asset module inside runAssetBatch and handles each asset in turn: it loads
 * the asset, builds or deletes its entry, saves it, and can post it. Each asset returns a closure
 * that writes its log lines once its block's outcome is known, so a save the block undid is logged
 * as a save error.
 */
#include "assets/batch/GenEcrDotIntDM.h"

#include "assets/engine/AppConsts.h"
#include "assets/engine/EcrTrfStatus.h"
#include "assets/module/DatesDotInterm.h"
#include "assets/module/VazorDM.h"
#include "framework/BatchRun.h"
#include "framework/forms/KVAppOptions.h"
#include "platform/core/DateTimeFormat.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "shell/GlobalDM.h"

#include <QtCore/QDate>

#include <memory>
#include <optional>
#include <vector>

namespace {

// Used in the journal checks; the query in FillDateEcr repeats the value literally in its Id_Type
// filter, so the two must change together.
constexpr int DotIntermType = 406;

// The statuses of an asset the run adds to those of the date.
constexpr int StatusNotFound = 8;
constexpr int StatusSaveError = 9;
constexpr int StatusComputeError = 10;

// Copied out of the asset query so that the query is finished before any asset is loaded or saved.
struct SelectedAsset
{
    int id = 0;
    QString code;
    QString label;
    int type = 0;
};

// Status 0 takes entry 0 with its "%s" replaced by the mode, e.g. "supprimée" when deleting; any
// other status indexes DotIntStatusLib directly.
QString statusText(int status, bool toDelete)
{
    if (status == 0)
        return QString(DotIntStatusLib[0])
            .replace(QStringLiteral("%s"), toDelete ? QStringLiteral("supprimée") : QStringLiteral("calculée"));
    return DotIntStatusLib[size_t(status)];
}

} // namespace

TGenEcrDotInt_DM::TGenEcrDotInt_DM(TGlobalDataModule &globalData) : m_globalData(globalData) {}

QList<TGenEcrDotInt_DM::DateChoice> TGenEcrDotInt_DM::FillDateEcr()
{
    // Called with an empty date only to read JnPerPremNonClos, the lower bound of the query.
    const rz::JournalCheck first = journalCheck(m_globalData, DotIntermType, rz::DateTime());
    rz::Query query(m_globalData.SQLConnection(),
                    QStringLiteral("SELECT DateEffet, count(distinct Id_Bien) NbBiens FROM IM_Ecritures WHERE "
                                   "DateEffet >= ? AND Id_Type in (406) AND Annulée = 0 AND CategEcr = 0 "
                                   "GROUP BY DateEffet ORDER BY DateEffet"));
    query.bindAll({QVariant::fromValue(first.JnPerPremNonClos)});
    query.exec();
    // The dates are collected and the query finished before the per-date journalCheck calls run
    // queries of their own.
    std::vector<rz::DateTime> dates;
    while (query.next())
        dates.push_back(query.dateTime(0));
    query.finish();
    QList<DateChoice> choices;
    for (const rz::DateTime date : dates) {
        const rz::JournalCheck check = journalCheck(m_globalData, DotIntermType, date);
        // A date is offered only when its journal exists and neither its year nor its journal
        // period is closed.
        if (check.JnFound && check.ExEtat == esNotClosed && check.JnPerEtat == esNotClosed)
            choices.append({rz::DateToStr(date), date});
    }
    return choices;
}

void TGenEcrDotInt_DM::setDateEffet(bool bToDelete, bool bToTrfInCpt, rz::DateTime date)
{
    if (date.isNull())
        throw EGenEcrDotInt_DM(QStringLiteral("Veuillez saisir la date de l'écriture de dotation intermédiaire."));
    TDatesDotInterm dates([this](int idType, rz::DateTime at) { return journalCheck(m_globalData, idType, at); });
    const int status = dates.AddDateDotInterm(date)->Status();
    // A refused date raises before anything is stored, so the previous settings stay as they were.
    if (status > 0)
        throw EVazor_DM(DotIntStatusLib[size_t(status)], status);
    FDateEffet = date;
    FbToDelete = bToDelete;
    FbToTrfInCpt = bToTrfInCpt;
}

void TGenEcrDotInt_DM::Compute(rz::BatchRun &run)
{
    // Clears any stop left from an earlier run.
    run.clearStop();
    rz::Connection &connection = m_globalData.SQLConnection();
    // The same date bounds both acquisition and service: an asset acquired on or before the date
    // but put into service after it is left out.
    const QVariantList bounds = {QVariant::fromValue(FDateEffet), QVariant::fromValue(FDateEffet)};
    const int count = int(rz::Query::scalar(connection,
                                            QStringLiteral("SELECT count(*) FROM IM_Biens WHERE (DateAcquisition <= ?) "
                                                           "AND (DateMiseEnService <= ?)"),
                                            bounds)
                              .toLongLong());
    run.writeOpening(FsTitle, m_globalData.UserName(), QDate::currentDate());
    // With no eligible asset, the run writes its opening and this line, and returns without
    // opening a module or raising.
    if (count == 0) {
        run.addLog(QStringLiteral("AUCUNE DOTATION INTERMEDIAIRE NE PEUX ETRE CALCULEE!"));
        return;
    }

    const rz::SilentConfirmations silent;
    // Opened by the run; they outlive the last block's commit, whose log
    // lines read the type of the asset before.
    std::unique_ptr<TVazor_DM> dm;
    int previousType = 0;
    const std::optional<QString> incomplete = rz::runAssetBatch(run, m_globalData, [&](rz::BatchSaves &saves) {
        dm = rz::openBatchAssetModule(m_globalData, m_moduleFactory);
        // The date is set on the module just opened; a refusal aborts the run with the library's
        // text and status.
        const int dateStatus = dm->SetDateDotInterm(FDateEffet);
        if (dateStatus > 0)
            throw EGenEcrDotInt_DM(DotIntStatusLib[size_t(dateStatus)], dateStatus);

        // Ordered by type, descending, so that assets of one type come together and each type gets
        // a single header line.
        std::vector<SelectedAsset> assets;
        {
            rz::Query query(connection,
                            QStringLiteral("SELECT Id_Bien, Code, Intitulé, Id_TypeRiza FROM IM_Biens WHERE "
                                           "(DateAcquisition <= ?) AND (DateMiseEnService <= ?) "
                                           "ORDER BY Id_TypeRiza desc, Code"));
            query.bindAll(bounds);
            query.exec();
            while (query.next())
                assets.push_back({int(query.integer(0)), query.text(1), query.text(2), int(query.integer(3))});
        }
        return run.forEach(
            count, int(assets.size()), [&](int index) {
                saves.process([&]() -> rz::BatchSaves::Outcome {
                    const SelectedAsset &asset = assets[size_t(index)];
                    int status = 0;
                    QStringList errors;
                    // An asset that cannot be loaded is neither built nor saved.
                    if (!dm->LoadCldsMain(asset.id, asset.id)) {
                        status = StatusNotFound;
                    } else {
                        try {
                            // The date is set for this asset: the save of the one
                            // before may have replaced the list with its own dates.
                            status = dm->BuildEcrDotInt(FDateEffet, FbToDelete);
                        } catch (...) {
                            // The message is kept and the module's updates are cancelled, so
                            // nothing half-built reaches the save.
                            status = StatusComputeError;
                            errors << rz::BatchRun::messageOf(std::current_exception());
                            dm->CancelAllUpdates();
                        }
                        // A refused save cancels its changes: nothing to post.
                        if (status == 0 && !rz::saveBatchAsset(*dm, errors))
                            status = StatusSaveError;
                    }
                    // Only an asset that saved without error is posted, and only when posting was
                    // asked; a failure becomes a separate log line.
                    QString posting;
                    if (status == 0 && FbToTrfInCpt) {
                        // A posting that fails leaves the asset's save as it is.
                        rz::StatementGuard guard(connection);
                        try {
                            const int postStatus = dm->KVUpdateEcr(asset.id, etPartDot, FDateEffet);
                            if (postStatus > 0)
                                posting = EcrTrfStatusLib[postStatus];
                        } catch (...) {
                            posting = rz::BatchRun::messageOf(std::current_exception());
                        }
                        guard.release();
                    }
                    // Captures the row's results by value; previousType is captured by reference
                    // so that the header logic carries from row to row.
                    return [this, &run, &previousType, index, asset, status, errors,
                            posting](const QString &undone) mutable {
                        // A non-empty undone means the block undid this save. For example, status
                        // 0 with undone "x" becomes status 9 with "x" among the errors, and its
                        // posting line is dropped.
                        if (!undone.isEmpty() && status == 0) {
                            status = StatusSaveError;
                            errors << undone;
                            posting.clear();
                        }
                        // Writes a header on the first row and whenever the type changes; rows
                        // that follow with the same type share it.
                        if (index == 0 || asset.type != previousType) {
                            run.addLog(QString(), true);
                            run.addLog(QStringLiteral("Divavuzoduduviz de type '") + m_globalData.EnumLib(asset.type) +
                                           QStringLiteral("'"),
                                       true);
                            previousType = asset.type;
                        }
                        run.writeRecord(asset.code, asset.label, QStringLiteral(" - ") + statusText(status, FbToDelete),
                                        errors);
                        if (!posting.isEmpty())
                            run.addLog(rz::BatchRun::recordLine(asset.code, asset.label) +
                                       QStringLiteral(" - ZUZuzevu: ") + posting);
                    };
                });
            });
    });
    if (incomplete)
        throw EGenEcrDotInt_DM(*incomplete, 1);
}
