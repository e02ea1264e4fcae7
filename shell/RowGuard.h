#pragma once

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <memory>

namespace rz {

class Connection;
class Query;

/// Two DateModif closer than this (2.1 ms, in days) are the same save: the
/// folder keeps milliseconds, the module's clock finer.
inline constexpr double DateModifTolerance = 2.4305555555555556e-8;

/// Whether two DateModif values (rz::DateTime, or null) stand for different
/// saves: apart by the tolerance or more.
bool dateModifDiffers(const QVariant &stored, const QVariant &read);

/// The guard of a record that its card saves against other users (the asset,
/// the leased good): pessimistic at save time, the row locked for the rest of
/// the transaction, then its DateModif compared with the one the card read.
/// The statements are prepared once and reused.
///
/// \a table and \a keyColumn are the program's own names. Does NOT take
/// ownership of the connection, which must outlive the guard.
class RowGuard
{
public:
    RowGuard(Connection &connection, QString table, QString keyColumn);
    ~RowGuard();
    RowGuard(const RowGuard &) = delete;
    RowGuard &operator=(const RowGuard &) = delete;

    /// Holds the row of key \a id until the transaction ends: the dialect's
    /// row lock on PostgreSQL; SQLite's write transaction (BEGIN IMMEDIATE)
    /// already holds the whole folder, and nothing is run.
    void lock(int id);
    /// True when no row has the key \a id, or when its stored DateModif
    /// differs from \a readDateModif (dateModifDiffers).
    bool modifiedByOther(int id, const QVariant &readDateModif);

private:
    Connection &m_connection;
    QString m_table;
    QString m_keyColumn;
    std::unique_ptr<Query> m_lockQuery;
    std::unique_ptr<Query> m_dateModifQuery;
};

} // namespace rz
