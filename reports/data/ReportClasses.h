#pragma once

#include <QtCore/QString>

#include <optional>

namespace rz {

/// The classes of reports: what the main dataset of a report holds, and so
/// which ranges, filters and sorts its selection offers. The numbers are
/// those the folder's layouts store.
enum class ReportClass {
    Assets = 1,              ///< "Divavuzoduduviz"
    Annuities = 2,           ///< "Annuités"
    Revaluations = 3,        ///< "Revalorisations"
    Provisions = 4,          ///< "Provisions"
    Entries = 5,             ///< "Ecritures"
    PartialDepreciation = 6, ///< "Riza. pour dotations partielles": the assets, with their plans at a date
    CentralisedEntries = 7,  ///< "Ecritures centralisées"
    AssetsAndLeases = 8,     ///< "Divavuzoduduviz et biens en crédit bail"
};

/// The selection form a layout names (its form number): the class it
/// selects for and whether it offers the sort page. Form 0 ("<Aucun>") and
/// numbers past the last class have none.
struct SelectionForm
{
    ReportClass reportClass;
    bool withSorts;
};
std::optional<SelectionForm> selectionFormOf(int formNumber);

/// The dataset that holds the rows of a class, by the name layouts know it
/// under in the report data ("Biens", "Annuites" ...).
QString reportDataSetName(ReportClass reportClass);

} // namespace rz
