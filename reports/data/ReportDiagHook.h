#pragma once

#include "reports/data/ReportsDM.h"
#include "reports/selection/ListSql.h"

#include <QtCore/QString>

#include <functional>

class QWidget;
class TGlobalDataModule;
class TZEPHReportDiag_DM;

namespace rz {

/// What the report data does for the reports manager's form hook.
struct ReportDataSeam
{
    /// A layout without selection form: the report's parameters only.
    std::function<void()> openParams;
    /// After the selection closed with OK: the parameters from \a selection,
    /// then the rows of its class through \a count (the question before a
    /// long report) and \a target. False when the report is not to be shown.
    std::function<bool(TZEPHReportDiag_DM &selection, const SqlPart &target, const SqlPart &count)> openSelection;
};

/// The parameters of the report that \a selection chose (built by BuildParams).
ReportSelection reportSelectionOf(const TZEPHReportDiag_DM &selection);

/// The seam over the program's one report data module (Reports_DM) of the
/// folder of \a globals: the parameters, then the rows of the class.
ReportDataSeam reportDataSeam(TGlobalDataModule &globals);

/// The reports manager's form hook: form 0 fills the parameters only; any
/// other form opens the selection dialog of class (form + 1) div 2, with its
/// sort page when the form is odd, the layout's stored filter, the user and
/// the description as caption. True when the report is to be shown: the
/// dialog ended with OK and the report data opened its rows. The dialog is
/// freed in all cases; a form number past the last class shows nothing.
bool callReportForm(TGlobalDataModule &globals, QWidget *parent, const QString &description, const QString &filterSql,
                    int formNumber, const ReportDataSeam &seam);

} // namespace rz
