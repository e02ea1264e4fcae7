#pragma once

#include "framework/BatchRun.h"
#include "platform/dataprovider/Provider.h"
#include "platform/db/Connection.h"

#include <QtCore/QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class TGlobalDataModule;
class TVazor_DM;

namespace rz {

/// Creates the asset module a batch run works through (tests give a module
/// that stands in for a save or a computation).
using AssetModuleFactory = std::function<std::unique_ptr<TVazor_DM>(TGlobalDataModule &)>;

/// An asset module without owner (no box, no focus: its errors come back to
/// the run) with its reference tables open, checking no entry state and
/// telling nobody of option changes. \a factory: empty for the plain module.
std::unique_ptr<TVazor_DM> openBatchAssetModule(TGlobalDataModule &globalData, const AssetModuleFactory &factory);

/// Saves the current asset of \a module; false when it was not saved (its
/// changes then cancelled), the reasons added to \a errors. Errors the save
/// reports while saving are added too, each as one text: what was refused,
/// then why ("Impossible de modifier Bien A1 (A1). L'immobilisation vient
/// d'être modifiée par un autre utilisateur").
bool saveBatchAsset(TVazor_DM &module, QStringList &errors);

/// The saves of a batch run committed in blocks: one transaction of the
/// folder over the assets processed within a block's time, instead of a
/// commit (on SQLite a disk sync) for each asset. Each asset's work runs
/// under a savepoint of its own, inside which its save keeps its own: an
/// asset refused or failing is undone alone and the others of the block
/// stay. An asset's log lines wait for the end of its block, so that the log
/// never calls saved what a refused commit undid.
///
/// Another user's save waiting behind a block (in this program or another)
/// announces itself while it waits (Connection::othersWaitingToWrite): the
/// run asks after each asset, and when someone waits it commits the block
/// at once and lets that save take the lock before it goes on. Such a save
/// waits about the time of one asset, never for the rest of a block. Where
/// waiting sessions cannot announce themselves (the folder's announcement
/// file cannot be opened), the run pauses after each block a little longer
/// than a waiting session sleeps between two tries of the lock, so that it
/// finds the lock free instead of the next block already begun.
///
/// Blocks serve SQLite, where each commit waits for the disk. On PostgreSQL
/// each asset's work runs on its own, as outside a batch (its save commits
/// alone): a commit there is one more round trip, which costs no more than
/// the savepoints of an asset inside a block, and a block would hold the
/// rows and counters it wrote from the other users for its whole length.
///
/// On PostgreSQL the pace of a run follows the server's latency rather than
/// the work: a recomputation makes about 50 round trips per asset (its
/// reads, the counters, the save's statements and its commit), each waiting
/// for the server's answer. With the server on the same machine it ran at
/// about 185 assets a second when the server's session shared the
/// program's core, and at 33 to 45 when it ran on another core; over a
/// network each round trip adds the network's latency. bench_batch says in
/// its output where the server ran.
///
/// The run calls commit() on every way out (end, stop, broken run): what
/// was done before stays, as when each asset committed alone. Destroyed with
/// a block open, the block is rolled back and its lines are not written.
/// Does NOT take ownership of the owner.
class BatchSaves
{
public:
    /// How long a block lasts on SQLite before it is committed.
    static constexpr qint64 BlockMilliseconds = 1000;
    /// Where waiting sessions cannot announce themselves, the pause after
    /// each block committed within the run: the lock stays free past a
    /// waiting session's next try.
    static constexpr qint64 PauseMilliseconds = Connection::LockRetryMilliseconds + 25;
    /// How long the run lets a session that waited take the lock at most
    /// (it takes it at its next try), and how often it looks whether it did.
    static constexpr qint64 YieldMilliseconds = 2 * Connection::LockRetryMilliseconds + 50;
    static constexpr qint64 YieldStepMilliseconds = 2;
    /// Waits the given milliseconds (tests give one that records).
    using Pause = std::function<void(qint64 milliseconds)>;
    /// The reason an asset's work was undone when one of its statements
    /// failed outside the save's own guard.
    static const QString StatementFailedText;

    /// Writes an asset's log lines once its block ended: \a undone is empty
    /// when its work was kept, else why it was undone.
    using Outcome = std::function<void(const QString &undone)>;

    /// \a clock: the run's (an empty one is the steady clock). The blocks
    /// follow the engine of the owner's connection.
    BatchSaves(TransactionOwner &owner, MonotonicClock clock);
    BatchSaves(const BatchSaves &) = delete;
    BatchSaves &operator=(const BatchSaves &) = delete;

    /// The time a block lasts; 0: no block, each asset's work runs on its own.
    qint64 blockMilliseconds() const { return m_blockMilliseconds; }
    void setBlockMilliseconds(qint64 milliseconds) { m_blockMilliseconds = milliseconds; }
    /// How the run pauses between two blocks (by default the thread sleeps).
    void setPause(Pause pause) { m_pause = std::move(pause); }

    /// Runs the work of one asset, which tells how to log it, under the
    /// asset's savepoint in the open block (begun when none is). An exception
    /// of \a work undoes that asset alone and propagates. The block is
    /// committed afterwards once it lasted blockMilliseconds(), or at once
    /// when another session waits to write, which then takes the lock before
    /// the run goes on. Without blocks, the work runs as it is and its lines
    /// are written at once.
    void process(const std::function<Outcome()> &work);
    /// Commits the open block, then writes its assets' lines. A refused
    /// commit writes them as undone by the commit's error and raises it.
    void commit();

private:
    /// Pauses until no session waits to write any more (the one that waited
    /// took the lock), YieldMilliseconds at most.
    void yieldToWaitingWriters();

    TransactionOwner &m_owner;
    MonotonicClock m_clock;
    Pause m_pause;
    qint64 m_blockMilliseconds;
    std::optional<ApplyTransaction> m_block;
    qint64 m_blockStart = 0;
    std::vector<std::pair<Outcome, QString>> m_pending; // each asset's lines and why it was undone
};

/// How a batch run over assets ends once its saves are committed: \a complete
/// when every asset was processed, \a cause the first exception met (null
/// when none). What it raises goes to the run's caller.
using BatchEnding = std::function<void(bool complete, std::exception_ptr cause)>;

/// Runs a batch over assets: \a steps prepares the run and processes its
/// assets through the saves it is given (BatchSaves over \a owner, its
/// blocks timed by the run's clock), returning true when every asset was
/// processed (BatchRun::forEach). Whatever ends them (their end, a stop, an
/// exception), what was done stays: the open block is committed, then
/// \a ending ends the run. What \a steps opens for the saves (the asset
/// module) must outlive this call: the last block commits after \a steps.
void runAssetBatch(BatchRun &run, TransactionOwner &owner, const std::function<bool(BatchSaves &saves)> &steps,
                   const BatchEnding &ending);

/// The run above with the ending most batch wizards share: nothing is
/// returned when the run completed; otherwise the run's ending is written
/// (BatchRun::endIncomplete, the first exception met as its cause) and its
/// text returned, which the module raises as its exception.
std::optional<QString> runAssetBatch(BatchRun &run, TransactionOwner &owner,
                                     const std::function<bool(BatchSaves &saves)> &steps);

} // namespace rz
