#pragma once

#include "framework/data/ZEPHDbxData.h"
#include "tests/assets/module/AssetModuleTestSupport.h"
#include "tests/support/HeadlessRun.h"

namespace rz::test {

/// A module whose save of one asset is refused, as the folder refuses one:
/// its changes cancelled, "Enregistrement refusé" in the errors.
class RefusingModule : public TVazor_DM
{
public:
    RefusingModule(TGlobalDataModule &globalData, int refusedId) : TVazor_DM(globalData), m_refusedId(refusedId) {}
    bool ApplyPost(TZEPHDBXErrors *errors, bool bRecursiveCall) override
    {
        if (cldsMain.fieldByName(QStringLiteral("Id_Bien")).asInteger() != m_refusedId)
            return TVazor_DM::ApplyPost(errors, bRecursiveCall);
        CancelAllUpdates();
        errors->AddError(1, QStringLiteral("Enregistrement refusé"), QString());
        return false;
    }

private:
    int m_refusedId;
};

/// Runs \a call, which must raise \a E with the code 1 and \a message.
template <typename E, typename F>::testing::AssertionResult endsIncomplete(F &&call, const QString &message)
{
    try {
        call();
    } catch (const E &e) {
        if (e.ErrorIndex() == 1 && e.message() == message)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "raised " << e.message().toStdString() << " code " << e.ErrorIndex();
    }
    return ::testing::AssertionFailure() << "nothing raised";
}

} // namespace rz::test
