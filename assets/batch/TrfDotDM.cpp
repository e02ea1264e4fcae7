/*
 * Lists the dates whose depreciation entries are still to post, and posts them asset by asset into
 * the accounting. FillDateDot groups the entries of types 402 and 406 by date from the first open
 * year on. It keeps a date only when some asset of it has an entry to transfer and its journal,
 * year and journal period are open. ProcessTrf selects the assets acquired and put into service by
 * the bound and opens the log. Inside one batch of the asset module, it asks that module twice per
 * asset, for the intermediate and the main entries, in a transaction of its own. Each asset's log
 * record is written through a callback the batch calls afterwards with the part left undone.
 */
#include "assets/batch/TrfDotDM.h"

#include "assets/engine/EcrTrfStatus.h"
#include "assets/module/DatesDotInterm.h"
#include "assets/module/VazorDM.h"
#include "framework/BatchRun.h"
#include "platform/core/DateTimeFormat.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "shell/GlobalDM.h"

#include <QtCore/QDate>

#include <vector>

namespace {

constexpr int MainType = 402;

struct SelectedAsset
{
    int id = 0;
    QString code;
    QString label;
};

/// The part of one call in an asset's status text.
QString statusPart(const QString &prefix, int status)
{
    // 0: nothing to do; 3: a closed journal or year, where nothing is expected.
    if (status == 0 || status == 3)
        return {};
    return prefix + EcrTrfStatusLib[status];
}

} // namespace

TTrfDot_DM::TTrfDot_DM(TGlobalDataModule &globalData) : m_globalData(globalData) {}

QList<TTrfDot_DM::DateChoice> TTrfDot_DM::FillDateDot()
{
    // Only ExPremNonClos of this check is used: it is the lower bound of the query below.
    const rz::JournalCheck first = journalCheck(m_globalData, MainType, rz::DateTime());
    struct Row
    {
        rz::DateTime date;
        int type = 0;
        bool toTransfer = false;
    };
    std::vector<Row> rows;
    {
        rz::Query query(
            m_globalData.SQLConnection(),
            QStringLiteral("SELECT DateEffet, Id_Type, \r\ncount(distinct IM_Ecritures.Id_Bien) NbBiens, \r\n"
                           "MAX(case when (IM_Biens.GénérerDotation = 1 and ATransferer = 1 ) or "
                           "(IM_Biens.GénérerDotation = 0 and DateTransfert is not null) then 1 else 0 end) EcrToTrf"
                           "\r\nFROM IM_Ecritures INNER JOIN IM_Biens On (IM_Ecritures.Id_Bien = IM_Biens.Id_Bien)"
                           "\r\nWHERE Id_Type in (402, 406) AND  DateEffet >= ? AND CategEcr = 0 "
                           "GROUP BY Id_Type, DateEffet ORDER BY DateEffet, Id_Type"));
        query.bindAll({QVariant::fromValue(first.ExPremNonClos)});
        query.exec();
        while (query.next())
            rows.push_back({query.dateTime(0), int(query.integer(1)), query.integer(3) != 0});
    }
    QList<DateChoice> choices;
    for (const Row &row : rows) {
        if (!row.toTransfer)
            continue;
        const rz::JournalCheck check = journalCheck(m_globalData, row.type, row.date);
        // A date whose journal is missing, or whose year or journal period is not esNotClosed, is
        // not offered.
        if (!check.JnFound || check.ExEtat != esNotClosed || check.JnPerEtat != esNotClosed)
            continue;
        // A row of type 402 gives "P:" and the date, any other type "I:" and the date; the day
        // number is the serial of the date part, which the form turns back into the bound.
        choices.append({(row.type == MainType ? QStringLiteral("P:") : QStringLiteral("I:")) + rz::DateToStr(row.date),
                        int(row.date.datePart().serial())});
    }
    return choices;
}

QString TTrfDot_DM::StatusText(int intermediate, int main)
{
    // For example, StatusText(0, 2) gives only " - P:" followed by entry 2 of EcrTrfStatusLib, and
    // StatusText(0, 0) gives an empty string.
    return statusPart(QStringLiteral(" - I:"), intermediate) + statusPart(QStringLiteral(" - P:"), main);
}

void TTrfDot_DM::ProcessTrf(rz::BatchRun &run, rz::DateTime upBound)
{
    run.clearStop();
    rz::Connection &connection = m_globalData.SQLConnection();
    std::vector<SelectedAsset> assets;
    {
        // Both dates must be on or before the bound; the order by code is the order of the log
        // records.
        rz::Query query(connection,
                        QStringLiteral("SELECT Id_Bien, Code, Intitulé, DateModif FROM  IM_Biens WHERE "
                                       "(DateAcquisition <= ?) AND (DateMiseEnService <= ?) ORDER BY Code"));
        query.bindAll({QVariant::fromValue(upBound), QVariant::fromValue(upBound)});
        query.exec();
        while (query.next())
            assets.push_back({int(query.integer(0)), query.text(1), query.text(2)});
    }
    run.writeOpening(QStringLiteral("Transfert des dotations jusqu'au %1 en comptabilité ").arg(rz::DateToStr(upBound)),
                     m_globalData.UserName(), QDate::currentDate());
    // With no asset selected, the message is logged and the method returns without opening the
    // asset module or raising.
    if (assets.empty()) {
        run.addLog(QStringLiteral("IL N'Y A AUCUNE DOTATION A TRANSFERER POUR LA PERIODE DEMANDEE!"));
        return;
    }

    std::unique_ptr<TVazor_DM> dm; // outlives the last block's commit
    // runAssetBatch yields a message only when the run does not complete; it is raised below.
    const std::optional<QString> incomplete = rz::runAssetBatch(run, m_globalData, [&](rz::BatchSaves &saves) {
        dm = rz::openBatchAssetModule(m_globalData, m_moduleFactory);
        return run.forEach(int(assets.size()), int(assets.size()), [&](int index) {
            saves.process([&]() -> rz::BatchSaves::Outcome {
                const SelectedAsset &asset = assets[size_t(index)];
                // Each asset on its own: within a block this joins the block.
                rz::Transaction transaction(m_globalData);
                // Each call returns the status code of its kind of entry (etPartDot, then
                // etDotation), which StatusText turns into the record's text.
                const int intermediate = dm->KVUpdateEcr(asset.id, etPartDot, upBound);
                const int main = dm->KVUpdateEcr(asset.id, etDotation, upBound);
                // A card opened before the transfer sees at its save that the asset changed.
                rz::Query::run(connection, QStringLiteral("UPDATE IM_Biens SET DateModif = ? WHERE Id_Bien = ?"),
                               {QVariant::fromValue(rz::DateTime::now()), asset.id});
                transaction.commit();
                const QString status = StatusText(intermediate, main);
                // The asset and its status are captured by value because the batch calls this
                // writer after the lambda has returned; a non-empty undone text becomes one more
                // column of the record.
                return [&run, asset, status](const QString &undone) {
                    run.writeRecord(asset.code, asset.label, status,
                                    undone.isEmpty() ? QStringList() : QStringList{undone});
                };
            });
        });
    });
    // Assets committed before the run stopped keep their posted entries; only the exception
    // reports the stop.
    if (incomplete)
        throw ETrfDot_DM(*incomplete, 1);
}
