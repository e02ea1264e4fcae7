#pragma once

#include <QtCore/QStringList>

#include <functional>
#include <memory>

class TGlobalDataModule;
class TVazor_DM;

namespace rz {

/// Creates the asset module a batch run works through (tests give a module
/// that stands in for a save or a computation).
using AssetModuleFactory = std::function<std::unique_ptr<TVazor_DM>(TGlobalDataModule &)>;

/// An asset module without owner (no box, no focus: its errors come back to
/// the run) with its reference tables open, checking no entry state and
/// telling nobody of option changes. \a factory: empty for the plain module.
std::unique_ptr<TVazor_DM> openBatchAssetModule(TGlobalDataModule &globalData, const AssetModuleFactory &factory);

/// Saves the current asset of \a module; false when it was not saved (its
/// changes then cancelled), the reasons added to \a errors. Errors the save
/// reports while saving are added too.
bool saveBatchAsset(TVazor_DM &module, QStringList &errors);

} // namespace rz
