/*
 * Saves the rebuild flags of the module's current asset while other assets of its family are
 * worked on, and gives them back afterwards. The asset's identifier is taken at construction.
 * Flags are copied in either direction only while the module's main dataset stands on that asset,
 * so the flags of another row are not touched. Restore moves the dataset back onto the asset
 * before copying the flags into the module.
 */
#include "assets/module/SavedFlags.h"

#include "assets/module/ModuleFields.h"
#include "assets/module/VazorDM.h"

namespace col = rz::col;

namespace {

int currentAsset(const TVazor_DM &module)
{
    // A closed or empty main dataset, or a null identifier, reads as 0, and IsOnOrgRecord never
    // matches 0.
    if (!module.cldsMain.isActive() || module.cldsMain.isEmpty())
        return 0;
    const rz::Field &id = module.cldsMain.fieldByName(col::Id_Bien);
    return id.isNull() ? 0 : int(id.asInteger());
}

} // namespace

TSavedFlags::TSavedFlags(TVazor_DM &ImmDM) : FImmDM(ImmDM), FiIDBien(currentAsset(ImmDM))
{
    StoreFlags();
}

TSavedFlags::~TSavedFlags()
{
    if (FbIgnoreRestore || m_restored)
        return;
    try {
        Restore();
    } catch (...) {
        // A destructor must not raise; a caller that needs the failure calls Restore().
    }
}

bool TSavedFlags::IsOnOrgRecord() const
{
    return FiIDBien != 0 && currentAsset(FImmDM) == FiIDBien;
}

void TSavedFlags::StoreFlags()
{
    if (!IsOnOrgRecord())
        return;
    FbPlanBuildNeeded = FImmDM.FbPlanBuildNeeded;
    FbPlanBuildBaseDate = FImmDM.FbPlanBuildBaseDate;
    FbEcrBuildNeeded = FImmDM.FbEcrBuildNeeded;
    FbCheckEcrStatesNeeded = FImmDM.FbCheckEcrStatesNeeded;
    FbUpdateComponentsNeeded = FImmDM.FbUpdateComponentsNeeded;
}

void TSavedFlags::RestoreFlags()
{
    if (!IsOnOrgRecord())
        return;
    FImmDM.FbPlanBuildNeeded = FbPlanBuildNeeded;
    FImmDM.FbPlanBuildBaseDate = FbPlanBuildBaseDate;
    FImmDM.FbEcrBuildNeeded = FbEcrBuildNeeded;
    FImmDM.FbCheckEcrStatesNeeded = FbCheckEcrStatesNeeded;
    FImmDM.FbUpdateComponentsNeeded = FbUpdateComponentsNeeded;
}

void TSavedFlags::Restore()
{
    if (m_restored)
        return;
    // The flag is set before the asset is located, so a failed Restore is not tried again by the
    // destructor.
    m_restored = true; // once, whatever happens
    if (!IsOnOrgRecord() && !(FImmDM.cldsMain.isActive() && FImmDM.cldsMain.locate(col::Id_Bien, FiIDBien)))
        throw EVazor_DM(QStringLiteral("Immobilisation d'origine non retrouvée"));
    RestoreFlags();
}
