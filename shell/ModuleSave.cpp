#include "shell/ModuleSave.h"

#include "framework/data/ZEPHDbxData.h"
#include "platform/dataprovider/Provider.h"

#include <optional>

namespace rz {

ModuleSave::ModuleSave(Connection &connection, TZEPHDBXErrors &errors, QString failureText)
    : m_connection(&connection), m_errors(errors), m_failureText(std::move(failureText))
{
}

ModuleSave::ModuleSave(TransactionOwner &owner, TZEPHDBXErrors &errors, QString failureText)
    : m_owner(&owner), m_errors(errors), m_failureText(std::move(failureText))
{
}

bool ModuleSave::run()
{
    m_errors.Clear();
    bool saved = false;
    try {
        std::optional<ApplyTransaction> save;
        if (m_owner)
            save.emplace(*m_owner);
        else
            save.emplace(*m_connection);
        // An error the collector holds undoes the save, even for a change
        // the provider was told to pass over.
        if (write(*save) && m_errors.Count() == 0) {
            if (beforeCommit)
                beforeCommit();
            save->commit();
            saved = true;
        }
    } catch (...) {
        // The transaction is undone by now; the module hears of the failure.
        if (!collectFailure)
            throw;
        collectFailure(std::current_exception());
    }
    if (saved)
        return true;
    if (recover)
        recover();
    if (m_errors.Count() == 0 && !m_failureText.isEmpty()) // a failure nobody described
        m_errors.AddError(0, m_failureText, {});
    if (showsErrors && showsErrors())
        m_errors.DisplayErrors();
    return false;
}

} // namespace rz
