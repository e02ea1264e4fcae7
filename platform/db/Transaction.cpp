/*
 * Transaction begins a transaction only when the connection has none and records that in m_owns,
 * so commit and rollback each act once, and only on the one it began. StatementGuard takes an id
 * from the connection's pushGuard and pops that guard with release(), keeping the work, or from
 * its destructor, undoing it.
 */
#include "platform/db/Transaction.h"

#include "platform/db/Connection.h"

namespace rz {

Transaction::Transaction(Connection &connection, Connection::Isolation isolation) : m_connection(connection)
{
    if (!m_connection.inTrans()) {
        m_connection.beginTrans(isolation);
        m_owns = true;
    }
}

Transaction::Transaction(TransactionOwner &owner) : m_connection(owner.transactionConnection()), m_owner(&owner)
{
    if (!m_connection.inTrans()) {
        m_owner->beginTransaction();
        m_owns = true;
    }
}

Transaction::~Transaction()
{
    try {
        rollback();
    } catch (...) {
        // A destructor must not throw; the server drops the transaction
        // with the session anyway.
    }
}

void Transaction::commit()
{
    if (!m_owns)
        return;
    // Cleared before committing, so a refused commit that raises is not rolled back again by the
    // destructor.
    m_owns = false;
    if (m_owner)
        m_owner->commitTransaction();
    else
        m_connection.endTrans();
}

void Transaction::rollback()
{
    if (!m_owns)
        return;
    m_owns = false;
    // Nothing is rolled back when the connection is already out of its transaction.
    if (!m_connection.inTrans())
        return;
    if (m_owner)
        m_owner->rollbackTransaction();
    else
        m_connection.abortTrans();
}

StatementGuard::StatementGuard(Connection &connection) : m_connection(connection), m_id(connection.pushGuard()) {}

StatementGuard::~StatementGuard()
{
    if (!m_done) {
        try {
            m_connection.popGuard(m_id, false);
        } catch (...) {
            // See Transaction's destructor.
        }
    }
}

bool StatementGuard::release()
{
    // Set before popGuard, so a pop that raises is not repeated by the destructor.
    m_done = true;
    return m_connection.popGuard(m_id, true);
}

} // namespace rz
