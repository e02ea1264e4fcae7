#include "assets/batch/BatchAssetModule.h"

#include "assets/module/VazorDM.h"
#include "framework/BatchRun.h"
#include "framework/data/ZEPHDbxData.h"

namespace rz {

std::unique_ptr<TVazor_DM> openBatchAssetModule(TGlobalDataModule &globalData, const AssetModuleFactory &factory)
{
    std::unique_ptr<TVazor_DM> module = factory ? factory(globalData) : std::make_unique<TVazor_DM>(globalData);
    module->OpenDataSets(true);
    module->SetInhibCheckEcrState(true);
    module->SetInhibNotifyOptChange(true);
    return module;
}

bool saveBatchAsset(TVazor_DM &module, QStringList &errors)
{
    TZEPHDBXErrors saveErrors;
    bool saved = false;
    try {
        saved = module.ApplyPost(&saveErrors, false);
    } catch (...) {
        errors << BatchRun::messageOf(std::current_exception());
        module.CancelAllUpdates();
    }
    QStringList texts;
    saveErrors.GetErrors(texts);
    errors << texts;
    if (!saved && errors.isEmpty())
        errors << QStringLiteral("L'immobilisation n'a pas été enregistrée");
    return saved;
}

} // namespace rz
