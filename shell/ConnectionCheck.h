#pragma once

#include <functional>

class TGlobalDataModule;

namespace rz {

/// The check of a connection just opened, before the program works on it: a
/// connection to the server alone is accepted as it is; a folder must be one
/// of this program (or it is refused, naming it, with the connection closed),
/// of this program's version (an older one is upgraded after confirmation, a
/// newer one refused), the corrections of its delivered data are made
/// (DeliveredDataFixes), and its preferences are loaded, with the number of
/// decimals an integrated folder takes from its accounting.
///
/// Questions and notices go through the program's message boxes, so that
/// tests answer them.
class ConnectionCheck
{
public:
    /// True when the connection names no folder (OnlyDataBasesAdmin).
    using ServerAlone = std::function<bool()>;

    /// Does NOT take ownership of \a module.
    ConnectionCheck(TGlobalDataModule &module, ServerAlone serverAlone);

    /// The handler of the connection component: \a bConnexionOK comes in true
    /// when the connection is open. Refuses a database that is no folder of
    /// this program with a database error (the component shows it); the
    /// version checks raise EAdmin_DM after closing the connection.
    void Check(bool &bConnexionOK);

private:
    TGlobalDataModule &m_module;
    ServerAlone m_serverAlone;
};

} // namespace rz
