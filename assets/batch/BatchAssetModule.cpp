#include "assets/batch/BatchAssetModule.h"

#include "assets/module/VazorDM.h"
#include "framework/BatchRun.h"
#include "framework/data/ZEPHDbxData.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"

#include <QtCore/QThread>

namespace rz {

std::unique_ptr<TVazor_DM> openBatchAssetModule(TGlobalDataModule &globalData, const AssetModuleFactory &factory)
{
    std::unique_ptr<TVazor_DM> module = factory ? factory(globalData) : std::make_unique<TVazor_DM>(globalData);
    module->OpenDataSets(true);
    module->SetInhibCheckEcrState(true);
    module->SetInhibNotifyOptChange(true);
    return module;
}

bool saveBatchAsset(TVazor_DM &module, QStringList &errors)
{
    TZEPHDBXErrors saveErrors;
    bool saved = false;
    try {
        saved = module.ApplyPost(&saveErrors, false);
    } catch (...) {
        errors << BatchRun::messageOf(std::current_exception());
        module.CancelAllUpdates();
    }
    // Each as the card shows it: what was refused, then why.
    for (int i = 0; i < saveErrors.Count(); ++i) {
        const TZEPHDBXError &e = *saveErrors.getError(i);
        const QString &why = e.LongDescript();
        errors << (why.isEmpty() || why == e.ShortDescript() ? e.ShortDescript() : e.ShortDescript() + u' ' + why);
    }
    if (!saved && errors.isEmpty())
        errors << QStringLiteral("L'immobilisation n'a pas été enregistrée");
    return saved;
}

const QString BatchSaves::StatementFailedText =
    QStringLiteral("Une instruction a échoué pendant le traitement de l'immobilisation : rien n'en est enregistré");

BatchSaves::BatchSaves(TransactionOwner &owner, MonotonicClock clock)
    : m_owner(owner), m_clock(clock ? std::move(clock) : steadyClock()),
      m_pause([](qint64 milliseconds) { QThread::msleep(static_cast<unsigned long>(milliseconds)); }),
      m_blockMilliseconds(owner.transactionConnection().engine() == Engine::SQLite ? BlockMilliseconds : 0)
{
}

void BatchSaves::process(const std::function<Outcome()> &work)
{
    if (m_blockMilliseconds <= 0) {
        work()(QString());
        return;
    }
    if (!m_block) {
        m_block.emplace(m_owner);
        m_blockStart = m_clock();
    }
    Outcome outcome;
    QString undone;
    {
        StatementGuard asset(m_owner.transactionConnection());
        outcome = work();
        // A statement failed outside the save's own savepoint (a read, a
        // reservation): the asset is undone whole, whatever it concluded.
        if (!asset.release())
            undone = StatementFailedText;
    }
    m_pending.emplace_back(std::move(outcome), undone);
    // SQLite hands the lock to no one in particular: a save waiting behind
    // the block would otherwise find the next block begun when it wakes.
    const std::optional<bool> waiting = m_owner.transactionConnection().othersWaitingToWrite();
    if (waiting == true) {
        commit();
        yieldToWaitingWriters();
    } else if (m_clock() - m_blockStart >= m_blockMilliseconds) {
        commit();
        // Nobody can tell that they wait: the lock stays free past their next try.
        if (!waiting && m_pause)
            m_pause(PauseMilliseconds);
    }
}

void BatchSaves::yieldToWaitingWriters()
{
    Connection &connection = m_owner.transactionConnection();
    for (qint64 waited = 0; waited < YieldMilliseconds && m_pause; waited += YieldStepMilliseconds) {
        m_pause(YieldStepMilliseconds);
        if (connection.othersWaitingToWrite() != true)
            return;
    }
}

void BatchSaves::commit()
{
    if (!m_block)
        return;
    std::exception_ptr failure;
    try {
        m_block->commit();
    } catch (...) {
        failure = std::current_exception();
    }
    m_block.reset();
    const QString undone = failure ? BatchRun::messageOf(failure) : QString();
    std::vector<std::pair<Outcome, QString>> pending;
    pending.swap(m_pending);
    for (const auto &[outcome, reason] : pending)
        outcome(reason.isEmpty() ? undone : reason);
    if (failure)
        std::rethrow_exception(failure);
}

void runAssetBatch(BatchRun &run, TransactionOwner &owner, const std::function<bool(BatchSaves &saves)> &steps,
                   const BatchEnding &ending)
{
    bool complete = false;
    std::exception_ptr cause;
    try {
        BatchSaves saves(owner, run.clock());
        try {
            complete = steps(saves);
        } catch (...) {
            cause = std::current_exception();
        }
        // What was done stays, whatever ended the run.
        saves.commit();
    } catch (...) {
        if (!cause)
            cause = std::current_exception();
        complete = false;
    }
    ending(complete, cause);
}

std::optional<QString> runAssetBatch(BatchRun &run, TransactionOwner &owner,
                                     const std::function<bool(BatchSaves &saves)> &steps)
{
    std::optional<QString> incomplete;
    runAssetBatch(run, owner, steps, [&](bool complete, std::exception_ptr cause) {
        if (!complete)
            incomplete = run.endIncomplete(cause);
    });
    return incomplete;
}

} // namespace rz
