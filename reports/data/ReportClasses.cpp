/*
 * Maps a layout's selection form number to its report class and sort-page flag, and maps each
 * report class to the name of the dataset holding its rows.
 */
#include "reports/data/ReportClasses.h"

namespace rz {

namespace {
constexpr int LastClass = int(ReportClass::AssetsAndLeases);
}

std::optional<SelectionForm> selectionFormOf(int formNumber)
{
    // Each class has two forms, the first with the sort page, the second without.
    if (formNumber < 1 || formNumber > 2 * LastClass)
        return std::nullopt;
    // Forms pair up per class. Form 5 gives class (5+1)/2 = 3 with sorts, and form 6 gives class 3
    // without; valid forms run from 1 to 16.
    return SelectionForm{ReportClass((formNumber + 1) / 2), formNumber % 2 == 1};
}

QString reportDataSetName(ReportClass reportClass)
{
    switch (reportClass) {
    case ReportClass::Assets:
    case ReportClass::PartialDepreciation:
        return QStringLiteral("Biens");
    case ReportClass::Annuities:
        return QStringLiteral("Annuites");
    case ReportClass::Revaluations:
        return QStringLiteral("Revals");
    case ReportClass::Provisions:
        return QStringLiteral("Provisions");
    case ReportClass::Entries:
        return QStringLiteral("Ecritures");
    case ReportClass::CentralisedEntries:
        return QStringLiteral("CentralisationEcrs");
    case ReportClass::AssetsAndLeases:
        return QStringLiteral("BiensEx");
    }
    return {};
}

} // namespace rz
