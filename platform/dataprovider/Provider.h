#pragma once

#include "platform/data/DataSet.h"
#include "platform/db/Transaction.h"

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace rz {

class Connection;
class StatementCache;

/// Which columns the WHERE clause of an UPDATE or DELETE compares with their
/// values as read: the key only (a concurrent change of another column is
/// overwritten), the key and every in-where column, or the key and the
/// in-where columns that the change modifies.
enum class UpdateMode { WhereKeyOnly, WhereAll, WhereChanged };

/// The answer of the update-error hook: keep the change pending and count
/// the error (Skip), count it and stop applying (Abort), or drop the change
/// as if it had been written, without counting an error (Ignore).
enum class ResolverResponse { Skip, Abort, Ignore };

/// One change that could not be written.
struct UpdateError
{
    ChangeRecord change;
    UpdateKind kind;
    /// The failure's message and code (the server's message for a refused
    /// statement; recordNotFoundMessage() when no row had the key).
    DataSetError error;
    /// The exception itself, so that a module can recognise its own class.
    std::exception_ptr cause;
    ResolverResponse response = ResolverResponse::Skip;
};

/// What the before- and after-apply hooks see.
struct ApplyContext
{
    QVariant ownerData;
    /// Errors counted so far.
    int errorCount = 0;
    /// After apply: true when the errors exceed the maximum; a hook may set it
    /// (its own collected errors) to undo the whole save.
    bool rollback = false;
};

/// Writes the change log of a dataset (and of its registered details) to the
/// folder: one INSERT, UPDATE or DELETE per change, every value bound, table
/// and column names checked against the catalogue and quoted by the dialect.
///
/// Transactions: applyUpdates() works inside the connection's transaction,
/// beginning one only when none is open. A transaction it began is committed
/// when the errors do not exceed the maximum (and no hook asked for a
/// rollback), and rolled back otherwise; only after the commit do the written
/// changes leave the change log. When it rolls back, every change stays
/// pending. Inside a caller's transaction the written changes are marked and
/// wait for the end of the outermost transaction (Connection's
/// afterTransaction): merged once it committed, left pending when it rolls
/// back. A later save inside the same transaction leaves the marked changes
/// alone (they are written): a written row is not to be changed again before
/// that transaction ends, since its new values would pass for written.
/// ApplyTransaction is the scoped form of all this.
///
/// Where part of a save may be undone alone (errors tolerated, or a
/// before-record hook that may run statements of its own), each change is
/// written under a savepoint: a refused statement undoes only that change's
/// work and the transaction stays usable (PostgreSQL included). Otherwise a
/// refused statement stops the save, which is undone whole, whatever the
/// update-error hook answers (a change whose key no row holds any more
/// wrote nothing, and may still be ignored).
///
/// Statements: an INSERT lists the in-update columns holding a value (a
/// null is left to the column's default); an UPDATE sets the in-update
/// columns the change modified; the WHERE clause follows the update mode. An
/// UPDATE or DELETE reaching no row fails with recordNotFoundMessage(); one
/// reaching several rows (a key that is not unique) fails and is undone.
///
/// Order: inserts and modifications of the master, then of each detail
/// (depth first), then deletions from the deepest details up to the master.
///
/// Does NOT take ownership of the connection nor of the datasets.
class Provider
{
public:
    Provider(Connection &connection, DataSet &dataSet, const QString &tableName);
    ~Provider();
    Provider(const Provider &) = delete;
    Provider &operator=(const Provider &) = delete;

    DataSet &dataSet() const;
    /// The table written (a view's query writes its base table).
    void setTableName(const QString &tableName);
    QString tableName() const;
    void setUpdateMode(UpdateMode mode) { m_updateMode = mode; }
    UpdateMode updateMode() const { return m_updateMode; }

    /// A detail dataset applied in the same transaction, written to
    /// \a tableName; \a masterFields of \a master (nullptr: the provider's
    /// dataset, or a detail registered before) hold the values of the
    /// detail's \a detailFields (";" lists).
    void addDetail(DataSet &detail, const QString &tableName, const QString &masterFields,
                   const QString &detailFields, DataSet *master = nullptr);
    /// The module deletes the details of a deleted master itself: no DELETE
    /// is sent for the detail rows of a master row deleted in the same save.
    void setMasterDeletesDetails(bool on) { m_masterDeletesDetails = on; }
    bool masterDeletesDetails() const { return m_masterDeletesDetails; }

    void setOwnerData(const QVariant &data) { m_ownerData = data; }

    /// Writes the pending changes; returns the number of errors (at least 1
    /// when the save was undone). \a maxErrors is the number of errors
    /// tolerated (0: stop at the first, -1: no limit); above it the save stops
    /// and is undone, inside a caller's transaction too (back to where the
    /// save began). Nothing pending: returns 0
    /// without opening a transaction or calling a hook. An exception of a
    /// before- or after-apply hook undoes a transaction begun here, leaves
    /// every change pending and propagates.
    int applyUpdates(int maxErrors = 0);

    /// The written changes become the state as read (done by itself once the
    /// outermost transaction committed).
    void mergeAppliedChanges();
    /// Every change pending again, as after a rollback (done by itself when
    /// the outermost transaction rolls back).
    void clearAppliedMarks();

    /// The changes written inside the open transaction and waiting for its
    /// end, as a mark to come back to (by dataset and row).
    using AppliedMarks = std::set<std::pair<const DataSet *, quint64>>;
    AppliedMarks appliedMarks();
    /// The changes written since \a marks was taken are pending again: their
    /// writes were undone (back to a savepoint); the others keep waiting.
    void restoreAppliedMarks(const AppliedMarks &marks);

    /// Runs inside the transaction, before the first change.
    std::function<void(ApplyContext &)> beforeApply;
    /// Runs inside the transaction after the last change (errors or not),
    /// before the commit or rollback; when the save stopped on an error, its
    /// writes are already undone. It must not end the transaction itself: it
    /// sets ApplyContext::rollback to undo the save.
    std::function<void(ApplyContext &)> afterApply;
    /// Before each change is written. Setting \a applied means the hook wrote
    /// (or dropped) the change itself; the provider then sends nothing for it.
    /// It may fill values through the record (a new key). Raising makes the
    /// exception that change's update error.
    std::function<void(ChangeRecord &change, UpdateKind kind, bool &applied)> beforeUpdateRecord;
    /// Limits beforeUpdateRecord to the changes of \a dataSets (the provider's
    /// dataset or its details): the changes of the others are written by the
    /// provider alone, as without a hook (no savepoint each, their writes of
    /// one shape in batches). By default the hook sees every change.
    void limitBeforeUpdateRecord(std::set<const DataSet *> dataSets) { m_hookedDataSets = std::move(dataSets); }
    /// For each change that failed; sets the response.
    std::function<void(UpdateError &error)> onUpdateError;

private:
    struct Target;
    struct Step
    {
        Target *target;
        ChangeRecord change;
    };

    std::vector<Step> collectSteps();
    void unmark(std::vector<Step> &steps);
    void collectNonDeletes(Target &target, std::vector<Step> &steps);
    void collectDeletes(Target &target, std::vector<Step> &steps);
    bool deletedWithMaster(const Target &target, const ChangeRecord &change) const;
    struct Statement
    {
        QString sql;
        QVariantList params;
    };
    /// The statement writing a change; none when it changes nothing the
    /// table holds.
    std::optional<Statement> statementOf(Target &target, const ChangeRecord &change);
    /// How a statement names a column: a value inserted, a value set, a
    /// condition on the value as read, or on its being null.
    enum class ColumnUse : char { Value = 'v', Set = 's', Equal = 'w', Null = 'n' };
    /// The text of the statements of \a shape (see statementOf()), built at
    /// its first use.
    QString sqlOfShape(Target &target, const QByteArray &shape);
    void write(Target &target, ChangeRecord &change);
    /// Writes the changes from steps[first] on that are of one kind and one
    /// statement (one table, the same columns) as one batch, when there are
    /// several: returns how many (0: none written), \a affected the rows
    /// each run wrote. A refused run raises its error, \a affected then
    /// holding the runs before it.
    qsizetype writeBatch(std::vector<Step> &steps, std::size_t first, QList<int> &affected);
    /// Raises the error of a write that reached no row, or several rows by
    /// a key.
    void checkWritten(const Target &target, UpdateKind kind, int rows);
    QString quotedTable(Target &target);
    QString quotedColumn(Target &target, const QString &field);
    void forEachTarget(const std::function<void(DataSet &)> &fn);

    Connection &m_connection;
    std::vector<std::unique_ptr<Target>> m_targets; // [0] = the provider's dataset
    std::unique_ptr<StatementCache> m_statements;
    UpdateMode m_updateMode = UpdateMode::WhereKeyOnly;
    QVariant m_ownerData;
    bool m_masterDeletesDetails = false;
    std::optional<std::set<const DataSet *>> m_hookedDataSets; // none: every dataset
};

/// The transaction of a save as a scoped object, and the one way to apply
/// providers in it. It begins a transaction when none is open (through the
/// connection's owner when it has one, so that its hooks hear of it), or
/// joins the one a caller holds: then its work goes under a savepoint, so
/// that a failed save undoes only itself and leaves the caller's transaction
/// usable. Only the outermost transaction commits (rz::Transaction begins
/// and ends it).
///
/// The changes that apply() wrote are merged once the outermost transaction
/// commits, and stay pending on every other way out: destroyed without
/// commit() (undone: rolled back, or back to the savepoint), a refused
/// commit, or a caller's transaction that rolls back after this save
/// committed into it. Several saves, of several providers, may wait for the
/// same outermost commit.
///
/// Does NOT take ownership of the connection, the owner nor the providers.
class ApplyTransaction
{
public:
    /// Begins or joins a transaction of \a connection (begun by the connection itself).
    explicit ApplyTransaction(Connection &connection);
    /// Begins or joins a transaction of the owner's connection (begun by the owner).
    explicit ApplyTransaction(TransactionOwner &owner);
    /// Without commit(): the save is undone and its changes stay pending.
    ~ApplyTransaction();
    ApplyTransaction(const ApplyTransaction &) = delete;
    ApplyTransaction &operator=(const ApplyTransaction &) = delete;

    /// True when a caller's transaction was open: this save commits into it.
    bool joined() const { return m_savepoint.has_value(); }

    /// Applies \a provider inside this transaction; returns its error count
    /// (see Provider::applyUpdates).
    int apply(Provider &provider, int maxErrors = 0);
    /// Keeps the save: commits an outermost transaction (the written changes
    /// are then merged), or keeps the work in the caller's transaction (merged
    /// once that one commits). When the commit fails, or a statement failed
    /// under a joined save, everything stays pending and the error propagates.
    void commit();

private:
    void undo();
    void restoreMarks();

    Connection &m_connection;
    Transaction m_transaction; // the outermost one, when none was open
    // The providers applied (not owned), each with what it held written
    // before this save, which a joined save that is undone comes back to.
    std::vector<std::pair<Provider *, Provider::AppliedMarks>> m_providers;
    std::optional<StatementGuard> m_savepoint;
    bool m_done = false;
};

} // namespace rz
