#include "framework/db/IdentifierPool.h"

#include "platform/db/Connection.h"
#include "platform/db/NameDictionary.h"
#include "platform/db/Procedures.h"

#include <algorithm>

namespace rz {

IdentifierPool::IdentifierPool(Connection &connection) : m_connection(connection) {}

int IdentifierPool::next(const QString &tableName)
{
    Block &block = m_blocks[NameDictionary::key(tableName)];
    if (block.next > block.last) {
        if (m_connection.inTrans())
            return static_cast<int>(IdentCounters::reserve(m_connection, tableName, 1));
        const int size = block.size == 0 ? FirstBlock : std::min(block.size * 2, LargestBlock);
        const qint64 last = IdentCounters::reserve(m_connection, tableName, size);
        block = Block{last - size + 1, last, size};
    }
    return static_cast<int>(block.next++);
}

} // namespace rz
