#include "reports/data/ReportDiagHook.h"

#include "reports/data/ReportClasses.h"
#include "reports/data/ReportDiagDM.h"
#include "reports/data/ZEPHReportDiagFrm.h"
#include "shell/GlobalDM.h"

namespace rz {

bool callReportForm(TGlobalDataModule &globals, QWidget *parent, const QString &description, const QString &filterSql,
                    int formNumber, const ReportDataSeam &seam)
{
    if (formNumber == 0) {
        if (seam.openParams)
            seam.openParams();
        return true;
    }
    const std::optional<SelectionForm> form = selectionFormOf(formNumber);
    if (!form)
        return false;
    TZEPHReportDiag_Frm dialog(globals, int(form->reportClass), globals.UserName(), filterSql, form->withSorts, true,
                               parent);
    dialog.setWindowTitle(description);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (!seam.openSelection)
        return false;
    TZEPHReportDiag_DM &selection = dialog.DM();
    return seam.openSelection(selection, selection.SQLTarget(), selection.SQLTargetRecCount());
}

} // namespace rz
