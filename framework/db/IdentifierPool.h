#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>

namespace rz {

class Connection;

/// New identifiers for tables that take many rows at a time (a plan's
/// annuities, an asset's entry lines), drawn from the folder's counters in
/// blocks rather than one by one: each block is reserved by one transaction
/// of the counter (IdentCounters::reserve, the logic of IM_spIncID), so a
/// save writing twenty rows no longer commits twenty times.
///
/// A block is reserved and committed before any of it is handed out, so no
/// other session or pool ever receives one of its identifiers, whatever
/// happens to the saves that use them. Inside a transaction of the connection
/// no block is reserved (its rollback would give the counter back while the
/// block stays here): the identifier then comes alone from the counter, in
/// that transaction, as IM_spIncID gives it; a block already reserved still
/// serves. What is left of the blocks when the pool dies is a harmless gap.
///
/// The block of a table starts at FirstBlock identifiers and doubles at
/// each new block up to LargestBlock, so that a table drawing a few keys
/// loses few and one drawing many reserves seldom. Table names are matched
/// without regard to case, as the counters match them.
///
/// Not for keys that people read in sequence (voucher numbers): blocks leave
/// gaps and interleave between sessions.
class IdentifierPool
{
public:
    static constexpr int FirstBlock = 8;
    static constexpr int LargestBlock = 64;

    /// Does NOT take ownership of \a connection, which must outlive the pool.
    explicit IdentifierPool(Connection &connection);

    /// The next identifier for \a tableName. Errors of the counter propagate
    /// unchanged (the pool then holds no block for that table).
    int next(const QString &tableName);

private:
    struct Block
    {
        qint64 next = 1; // the next identifier to hand out
        qint64 last = 0; // the last one reserved; next > last: none left
        int size = 0;    // of the last block reserved; 0: none yet
    };

    Connection &m_connection;
    QHash<QString, Block> m_blocks; // key: the table name case-folded
};

} // namespace rz
