/*
 * Connects the selection dialog to the program's report data. callReportForm runs the dialog for a
 * form number. The seam's openSelection copies the dialog's choices into a ReportSelection, loads
 * it into the parameters record, and then opens the class's rows with the dialog's two queries.
 * reportSelectionOf only reads the dialog's data module, so BuildParams must already have filled
 * its sort criteria and descriptions. Form 0 skips the dialog and fills the parameters alone.
 */
#include "reports/data/ReportDiagHook.h"

#include "platform/db/CancellableScope.h"
#include "reports/binding/StoppableReportWork.h"
#include "reports/data/ReportClasses.h"
#include "reports/data/ReportDiagDM.h"
#include "reports/data/ZEPHReportDiagFrm.h"
#include "shell/GlobalDM.h"

namespace rz {

// Copies field by field. The three sort slots count from 0 while RgLabel counts from 1, so slot 0
// takes RgLabel(1) and slot 2 takes RgLabel(3).
ReportSelection reportSelectionOf(const TZEPHReportDiag_DM &selection)
{
    const ReportRanges &r = selection.Ranges();
    ReportSelection out;
    out.FourchetteCode = r.CodeForks;
    out.Code = r.Code;
    out.CodeDeb = r.CodeDeb;
    out.CodeFin = r.CodeFin;
    out.SelectionTypes = r.TypImmForks;
    out.FourchetteDate = r.DateForks;
    out.DateRef = r.DateRef;
    out.DateDeb = r.DateDeb;
    out.DateFin = r.DateFin;
    out.UniqtPresent = r.Present;
    out.DescrSelection = selection.WhereGenDescript();
    out.DescrSelectionAvancee = selection.WhereAdvDescript();
    out.DescrClassement = selection.OrderDescript();
    out.Utilisateur = selection.UserName();
    for (int i = 0; i < TZEPHReportDiag_DM::MaxSortRows; ++i) {
        const ReportSortCriterion &c = selection.SortCriterion(i);
        out.CritChamp[size_t(i)] = c.fieldName;
        out.CritDescr[size_t(i)] = c.label;
        out.CritRupt[size_t(i)] = c.rupture;
        out.RgLabel[size_t(i)] = selection.RgLabel(i + 1);
    }
    out.SautPageSurCrit = selection.NewPageOnCrit();
    out.DonneesBase = selection.ClassCode();
    out.Id_Exercice = r.Id_Exercice;
    return out;
}

ReportDataSeam reportDataSeam(TGlobalDataModule &globals)
{
    ReportDataSeam seam;
    // With no selection, OpenParams fills only the folder's own fields of the parameters record:
    // company, decimals and currency.
    seam.openParams = [&globals] { Reports_DM(globals).OpenParams(nullptr); };
    seam.openSelection = [&globals](TZEPHReportDiag_DM &selection, const SqlPart &target, const SqlPart &count) {
        TReports_DM &data = Reports_DM(globals);
        const ReportSelection params = reportSelectionOf(selection);
        // The parameters go in before the rows because OpenDataSets binds each query parameter
        // from this record.
        data.OpenParams(&params);
        // The report's own filter is SQL of its layout's row: a selection
        // that never ends is stopped as a layout's query is.
        return StoppableReportWork::run([&] {
            const CancellableScope cancellable(globals.SQLConnection());
            return data.OpenDataSets(selection.ClassReport(), target, count);
        });
    };
    return seam;
}

bool callReportForm(TGlobalDataModule &globals, QWidget *parent, const QString &description, const QString &filterSql,
                    int formNumber, const ReportDataSeam &seam)
{
    // Form 0 is a layout without a selection form: it returns true without any dialog, after
    // filling the parameters when the seam supplies that step.
    if (formNumber == 0) {
        if (seam.openParams)
            seam.openParams();
        return true;
    }
    // An unknown form number gives no form and ends the call with false before any dialog is
    // built.
    const std::optional<SelectionForm> form = selectionFormOf(formNumber);
    if (!form)
        return false;
    TZEPHReportDiag_Frm dialog(globals, int(form->reportClass), globals.UserName(), filterSql, form->withSorts, true,
                               parent);
    dialog.setWindowTitle(description);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Without openSelection the dialog's choices have nowhere to go, so the report is not shown.
    if (!seam.openSelection)
        return false;
    TZEPHReportDiag_DM &selection = dialog.DM();
    // Both queries are built here from the dialog's current choices, while the dialog and its data
    // module still exist.
    return seam.openSelection(selection, selection.SQLTarget(), selection.SQLTargetRecCount());
}

} // namespace rz
