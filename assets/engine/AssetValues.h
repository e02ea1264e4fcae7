#pragma once

#include "assets/engine/DisposalGain.h"
#include "assets/engine/PlanEngine.h"

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>

namespace rz {

/// The values of one asset by column name, as IM_Biens spells them: a row
/// read from the folder (IM_Biens, IMV_Biens) or the asset module's row. A
/// null or absent column gives a null QVariant.
using AssetValues = std::function<QVariant(const QString &column)>;

/// What the plan computation reads of an asset row: dates, year type,
/// ceiling category, disposal, residual value, the depreciation its closed
/// years carry, and each plan's rule and life. The revaluations and
/// provisions, rows of their own, are left to the caller. So the plans of
/// many assets are computed from the rows of one read, and the asset module
/// passes its row the same way.
PlanAsset planAssetOf(const AssetValues &value);

/// What the disposal gain reads of an asset row; the folder's tax system,
/// the depreciation and the sums of the details are left to the caller.
DisposalFacts disposalFactsOf(const AssetValues &value);

} // namespace rz
