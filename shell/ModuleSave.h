#pragma once

#include <QtCore/QString>

#include <exception>
#include <functional>

class TZEPHDBXErrors;

namespace rz {

class ApplyTransaction;
class Connection;
class TransactionOwner;

/// The shape every module's save takes, once: the error collector cleared,
/// the module's writes made in one rz::ApplyTransaction (which joins a
/// caller's transaction) and committed only when they all succeeded and the
/// collector holds no error. A failed save keeps nothing of what it wrote
/// and leaves every change pending; the module then recovers its screen,
/// the collector gets the module's own failure text when nobody described
/// the failure, and shows its errors when the module asks it to.
///
/// rz::RecordSaver saves through it; so do the modules whose save writes
/// more than one dataset or more than the providers (the asset, its analytic
/// history, the entry parameters, the report repository, the saved filters).
///
/// Does NOT take ownership of the connection, the owner nor the collector,
/// which must outlive it.
class ModuleSave
{
public:
    /// A save over \a connection (begun by the connection itself).
    ModuleSave(Connection &connection, TZEPHDBXErrors &errors, QString failureText);
    /// A save over the owner's connection (begun by the owner, whose hooks hear of it).
    ModuleSave(TransactionOwner &owner, TZEPHDBXErrors &errors, QString failureText);
    ModuleSave(const ModuleSave &) = delete;
    ModuleSave &operator=(const ModuleSave &) = delete;

    /// The save's writes, inside its transaction: applies the providers
    /// (and what the module locks or checks first); false when one of them
    /// failed or the module refuses the save. Required.
    std::function<bool(ApplyTransaction &save)> write;
    /// Runs once everything is written without error, just before the
    /// commit: writes that follow the providers' (the entries sent to the
    /// accounting). An exception undoes the save (none: nothing).
    std::function<void()> beforeCommit;
    /// Takes an exception raised inside the save, once the save is undone:
    /// describes it in the collector, or raises it again to let it leave
    /// the save (none: every exception leaves the save, which is undone,
    /// without recovery nor message).
    std::function<void(const std::exception_ptr &failure)> collectFailure;
    /// After a failed save, before the failure is described: the module
    /// puts its screen back (none: nothing).
    std::function<void()> recover;
    /// Whether a failed save shows the collector's errors, one box each
    /// (none: never; the caller shows them).
    std::function<bool()> showsErrors;

    /// Runs the save; true when it was committed (or kept in the caller's
    /// transaction).
    bool run();

private:
    Connection *m_connection = nullptr;  // not owned; null: the owner's
    TransactionOwner *m_owner = nullptr; // not owned
    TZEPHDBXErrors &m_errors;
    /// "Impossible d'enregistrer ..." (empty: a failure nobody described stays silent).
    QString m_failureText;
};

} // namespace rz
