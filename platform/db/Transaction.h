#pragma once

#include <QtCore/QtGlobal>

namespace rz {

class Connection;

/// The outermost writer's transaction as a scoped object: it begins a
/// transaction only when none is active, commits only the one it began, and
/// rolls it back in its destructor unless commit() ran. Inside an already
/// open transaction it does nothing, following the one-transaction rule.
/// Does NOT take ownership of the connection.
class Transaction
{
public:
    explicit Transaction(Connection &connection);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    /// Commits when this object began the transaction (see Connection::endTrans).
    void commit();
    /// True when this object began the transaction.
    bool owns() const { return m_owns; }

private:
    Connection &m_connection;
    bool m_owns = false;
};

/// Who begins and ends the transactions of a connection when others must
/// hear of them: the global data module, whose hooks hold the windows'
/// broadcasts until the commit. The save's guard (ApplyTransaction) begins
/// and ends the outermost transaction through it.
class TransactionOwner
{
public:
    virtual ~TransactionOwner() = default;
    virtual Connection &transactionConnection() = 0;
    /// Begins a transaction (none is active when it is called).
    virtual void beginTransaction() = 0;
    /// Commits the active transaction; raises when the commit is refused
    /// (the transaction is then rolled back).
    virtual void commitTransaction() = 0;
    virtual void rollbackTransaction() = 0;
};

/// Runs the statements of a scope under a savepoint, for a statement that may
/// fail while the caller goes on (script batches, import rows, swallowed
/// checks): on failure only that statement is undone, and PostgreSQL does not
/// refuse every later statement of the transaction. Outside a transaction it
/// sets no savepoint (a failed statement then undoes itself) but still tells
/// whether a statement failed. Guards nest; they end in reverse order.
/// Does NOT take ownership of the connection.
class StatementGuard
{
public:
    explicit StatementGuard(Connection &connection);
    /// Rolls back to the savepoint unless release() ran.
    ~StatementGuard();
    StatementGuard(const StatementGuard &) = delete;
    StatementGuard &operator=(const StatementGuard &) = delete;

    /// Keeps the guarded work; returns false (having rolled it back) when a
    /// statement under the guard failed.
    bool release();

private:
    Connection &m_connection;
    quint64 m_id;
    bool m_done = false;
};

} // namespace rz
