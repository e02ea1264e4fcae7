#pragma once

#include "framework/connect/ZEPHDbxConnect.h"

ZEPH_DECLARE_EXCEPTION(EKVDbxConnect, EZEPHCustomDbxConnect);

/// The program's one connection component, bound to the global data module's
/// connection, with the login dialog TKVDbxConnect_Frm when the owner supplies
/// none. A second instance raises EKVDbxConnect (a programming error).
class TKVDbxConnect : public TZEPHCustomDbxConnect
{
    Q_OBJECT
public:
    explicit TKVDbxConnect(QObject *parent = nullptr);
    ~TKVDbxConnect() override;

    /// The program's component, or null.
    static TKVDbxConnect *Instance();

protected:
    /// The owner's dialog, else a new TKVDbxConnect_Frm freed after use.
    rz::SuppliedDialog CreateDialog() override;
};
