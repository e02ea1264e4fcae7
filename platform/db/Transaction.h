#pragma once

#include "platform/db/Connection.h"

#include <QtCore/QtGlobal>

namespace rz {

/// Who begins and ends the transactions of a connection when others must
/// hear of them: the global data module, whose hooks hold the windows'
/// broadcasts until the commit. The guards (Transaction, and the save's
/// ApplyTransaction built on it) begin and end the outermost transaction
/// through it.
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

/// The outermost writer's transaction as a scoped object: it begins a
/// transaction only when none is active, commits only the one it began, and
/// rolls it back in its destructor unless commit() ran. Inside an already
/// open transaction it does nothing, following the one-transaction rule: the
/// caller's transaction holds the work, and its guard commits or undoes it.
/// Over a TransactionOwner (the global data module) it begins and ends the
/// transaction through the owner, whose hooks hear of it; this is the guard
/// of writes that no provider makes (ApplyTransaction adds the providers).
/// On a connection alone it begins with the isolation asked (see
/// Connection::Isolation for what each engine makes of it); an owner's
/// transactions are the owner's, read committed.
/// Does NOT take ownership of the connection nor of the owner.
class Transaction
{
public:
    explicit Transaction(Connection &connection,
                         Connection::Isolation isolation = Connection::Isolation::ReadCommitted);
    explicit Transaction(TransactionOwner &owner);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    /// Commits when this object began the transaction (see Connection::endTrans):
    /// a refused commit rolls back and raises.
    void commit();
    /// Rolls back now when this object began the transaction (what the
    /// destructor does otherwise).
    void rollback();
    /// True when this object began the transaction and has not ended it.
    bool owns() const { return m_owns; }

private:
    Connection &m_connection;
    TransactionOwner *m_owner = nullptr; // not owned; null: the connection's own operations
    bool m_owns = false;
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
