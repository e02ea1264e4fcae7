#include "framework/connect/KVDbxConnect.h"

#include "framework/connect/KVDbxConnectFrm.h"
#include "platform/ui/FormRegistry.h"

namespace {
TKVDbxConnect *g_instance = nullptr;
}

TKVDbxConnect::TKVDbxConnect(QObject *parent) : TZEPHCustomDbxConnect(parent)
{
    if (g_instance)
        throw EKVDbxConnect::CreateErrorProg(QStringLiteral("Un composant 'Connect' existe déja!"));
    g_instance = this;
}

TKVDbxConnect::~TKVDbxConnect()
{
    if (g_instance == this)
        g_instance = nullptr;
}

TKVDbxConnect *TKVDbxConnect::Instance()
{
    return g_instance;
}

rz::SuppliedDialog TKVDbxConnect::CreateDialog()
{
    if (rz::SuppliedDialog supplied = TZEPHCustomDbxConnect::CreateDialog())
        return supplied;
    return rz::SuppliedDialog::given(std::make_unique<TKVDbxConnect_Frm>(rz::FormRegistry::instance().mainForm()));
}
