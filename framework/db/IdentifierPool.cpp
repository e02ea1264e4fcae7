#include "framework/db/IdentifierPool.h"

#include "platform/db/Connection.h"
#include "platform/db/NameDictionary.h"
#include "platform/db/Procedures.h"

#include <algorithm>

namespace rz {

IdentifierPool::IdentifierPool(Connection &connection) : m_connection(connection)
{
    m_connection.onSavepointRollback(this, [this](quint64 guard) { undone(guard); });
}

IdentifierPool::~IdentifierPool()
{
    m_connection.forgetSavepointRollback(this);
    m_connection.forgetAfterTransaction(this);
}

int IdentifierPool::next(const QString &tableName)
{
    Block &block = m_blocks[NameDictionary::key(tableName)];
    if (block.next > block.last)
        reserve(block, tableName);
    block.handedOut = std::max(block.handedOut, block.next);
    return static_cast<int>(block.next++);
}

void IdentifierPool::reserve(Block &block, const QString &tableName)
{
    const int size = block.size == 0 ? FirstBlock : std::min(block.size * 2, LargestBlock);
    qint64 last = IdentCounters::reserve(m_connection, tableName, size);
    // A counter brought back by a rollback: the block goes past every
    // identifier already handed out.
    if (last - size + 1 <= block.handedOut)
        last = IdentCounters::reserve(m_connection, tableName, static_cast<int>(block.handedOut - (last - size)));
    block.next = last - size + 1;
    block.last = last;
    block.size = size;
    block.undoneBy = 0;
    if (m_connection.inTrans()) {
        block.undoneBy = m_connection.nextGuardId();
        m_connection.afterTransaction(this, [this](bool committed) {
            if (committed) {
                for (Block &b : m_blocks)
                    b.undoneBy = 0;
            } else {
                undone(0);
            }
        });
    }
}

void IdentifierPool::undone(quint64 guard)
{
    for (Block &block : m_blocks)
        if (block.undoneBy != 0 && guard < block.undoneBy) {
            block.next = block.last + 1;
            block.undoneBy = 0;
        }
}

} // namespace rz
