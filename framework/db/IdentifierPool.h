#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>

namespace rz {

class Connection;

/// New identifiers for tables that take many rows at a time (a plan's
/// annuities, an asset's entry lines), drawn from the folder's counters in
/// blocks rather than one by one: each block is reserved by one statement of
/// the counter (IdentCounters::reserve, the logic of IM_spIncID), so a save
/// writing twenty rows no longer draws twenty times.
///
/// Outside a transaction a block is reserved and committed before any of it
/// is handed out. Inside one (a batch's block of saves) it is reserved in
/// that transaction, which may still undo the reservation: the counter then
/// goes back while the block would stay here. So the pool hears of the ends
/// of the transaction and of each rollback to a savepoint
/// (Connection::onSavepointRollback): a block whose reservation was undone is
/// dropped, and the next block of its table starts after every identifier
/// the pool ever handed out, so that none is handed out twice, whatever
/// rows still hold them. Once the transaction committed its blocks serve as
/// any other. What is left of the blocks when the pool dies is a harmless
/// gap.
///
/// The block of a table starts at FirstBlock identifiers and doubles at
/// each new block up to LargestBlock, so that a table drawing a few keys
/// loses few and one drawing many reserves seldom: a run rebuilding the
/// plans of many assets outside any transaction (a report, a check) would
/// otherwise commit a reservation every few assets. Table names are matched
/// without regard to case, as the counters match them.
///
/// Not for keys that people read in sequence (voucher numbers): blocks leave
/// gaps and interleave between sessions.
class IdentifierPool
{
public:
    static constexpr int FirstBlock = 8;
    static constexpr int LargestBlock = 1024;

    /// Does NOT take ownership of \a connection, which must outlive the pool.
    explicit IdentifierPool(Connection &connection);
    ~IdentifierPool();
    IdentifierPool(const IdentifierPool &) = delete;
    IdentifierPool &operator=(const IdentifierPool &) = delete;

    /// The next identifier for \a tableName. Errors of the counter propagate
    /// unchanged (the pool then holds no block for that table).
    int next(const QString &tableName);

private:
    struct Block
    {
        qint64 next = 1;      // the next identifier to hand out
        qint64 last = 0;      // the last one reserved; next > last: none left
        int size = 0;         // of the last block reserved; 0: none yet
        qint64 handedOut = 0; // the highest identifier ever handed out
        quint64 undoneBy = 0; // inside a transaction: a rollback to a guard below this undoes it; 0: committed
    };

    void reserve(Block &block, const QString &tableName);
    /// Drops the blocks that a rollback to the savepoint of \a guard undid
    /// (0: the transaction's rollback).
    void undone(quint64 guard);

    Connection &m_connection;
    QHash<QString, Block> m_blocks; // key: the table name case-folded
};

} // namespace rz
