#include "platform/db/Transaction.h"

#include "platform/db/Connection.h"

namespace rz {

Transaction::Transaction(Connection &connection) : m_connection(connection)
{
    if (!m_connection.inTrans()) {
        m_connection.beginTrans();
        m_owns = true;
    }
}

Transaction::~Transaction()
{
    if (m_owns && m_connection.inTrans()) {
        try {
            m_connection.abortTrans();
        } catch (...) {
            // A destructor must not throw; the server drops the transaction
            // with the session anyway.
        }
    }
}

void Transaction::commit()
{
    if (m_owns) {
        m_owns = false;
        m_connection.endTrans();
    }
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
    m_done = true;
    return m_connection.popGuard(m_id, true);
}

} // namespace rz
