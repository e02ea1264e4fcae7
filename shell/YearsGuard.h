#pragma once

#include "assets/engine/FinancialYears.h"
#include "platform/core/DateTime.h"

#include <memory>

namespace rz {

class Connection;
class Query;

/// The financial years as the folder holds them at the time of a save of
/// an asset, read inside its transaction and held until that transaction
/// ends: on PostgreSQL each year's row is shared, so that a closing (which
/// takes the years it closes first, holdYearsToClose) either waits for the
/// save or makes the save wait for its commit, and the save then reads the
/// years it closed. SQLite's write transaction already holds the whole
/// folder. Read before the asset's row is locked: the closing holds the
/// years before it writes anything of the assets, so both take their locks
/// in one order. The statement is prepared once and reused.
///
/// Does NOT take ownership of the connection, which must outlive the guard.
class YearsGuard
{
public:
    explicit YearsGuard(Connection &connection);
    ~YearsGuard();
    YearsGuard(const YearsGuard &) = delete;
    YearsGuard &operator=(const YearsGuard &) = delete;

    /// The folder's years, held for the rest of the transaction.
    FinancialYears heldYears();

private:
    Connection &m_connection;
    std::unique_ptr<Query> m_query;
};

/// The closing's hold on the years it closes (those ending on or before
/// \a end) until its transaction ends, taken before it writes anything: it
/// waits for the saves under way, and the saves that come later wait for it.
void holdYearsToClose(Connection &connection, DateTime end);

} // namespace rz
