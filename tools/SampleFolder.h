#pragma once

#include <QtCore/QString>

class TGlobalDataModule;

namespace rz {

/// A folder to look at and try the program on, written into a folder just
/// laid: a company (an independent folder; an integrated one has its
/// accounting's), the years 2021 to 2026 with 2021 to 2023 closed, groupings,
/// a few dozen assets of every kind made through the asset module as the card
/// makes them (so that their plans and entries are the program's own: linear
/// and declining machines, passenger cars under their ceilings, one with
/// derogatory depreciation, a composite with attached components, an asset
/// split into components, assets sold or scrapped with their gains, a
/// revaluation, a provision, assets carried in with the depreciation of the
/// closed years) and leased goods.
///
/// \a global is connected to the folder, its preferences loaded. Raises
/// rz::Exception with the French reason when an asset is refused.
void fillSampleFolder(TGlobalDataModule &global);

/// What the sample holds, for whoever checks it.
struct SampleFolderCounts
{
    static constexpr int Years = 6;
    static constexpr int ClosedYears = 3;
    static constexpr int Leases = 4;
};

} // namespace rz
