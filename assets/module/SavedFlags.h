#pragma once

#include "assets/engine/AppConsts.h"
#include "platform/core/DateTime.h"

#include <array>

class TVazor_DM;

/// Keeps the rebuild flags of one asset while the module works on the other
/// members of its family, and gives them back to that asset afterwards.
///
/// Giving them back means standing on the asset again, which can fail: the
/// explicit Restore() raises then; the destructor gives them back too, unless
/// told not to or already done, but never raises (a failure there is dropped).
class TSavedFlags
{
public:
    /// Remembers the module's current asset and stores its flags. \a ImmDM
    /// is not owned and must outlive this object.
    explicit TSavedFlags(TVazor_DM &ImmDM);
    ~TSavedFlags();
    TSavedFlags(const TSavedFlags &) = delete;
    TSavedFlags &operator=(const TSavedFlags &) = delete;

    /// Copies the module's flags into this object; nothing unless the module
    /// stands on the remembered asset.
    void StoreFlags();
    /// Copies them back into the module, under the same condition.
    void RestoreFlags();
    /// The module stands on the asset whose flags this object holds.
    bool IsOnOrgRecord() const;
    /// Moves the module's asset dataset back to the remembered asset and gives
    /// it its flags; raises EVazor_DM "Immobilisation d'origine non retrouvée"
    /// when the asset is no longer in the family. Done once.
    void Restore();

    int IdBien() const { return FiIDBien; }
    bool IgnoreRestore() const { return FbIgnoreRestore; }
    void SetIgnoreRestore(bool on) { FbIgnoreRestore = on; }

private:
    TVazor_DM &FImmDM; // not owned
    int FiIDBien = 0;
    std::array<bool, 2> FbPlanBuildNeeded{};
    std::array<rz::DateTime, 2> FbPlanBuildBaseDate{};
    std::array<bool, rz::EcrTypeCount> FbEcrBuildNeeded{};
    bool FbCheckEcrStatesNeeded = false;
    bool FbUpdateComponentsNeeded = false;
    bool FbIgnoreRestore = false;
    bool m_restored = false;
};
