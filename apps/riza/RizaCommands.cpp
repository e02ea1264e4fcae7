#include "apps/riza/RizaCommands.h"

#include "accounting/analytics/AnaModelesFrm.h"
#include "accounting/analytics/AnaPlansFrm.h"
#include "accounting/export/ExportEcrFrm.h"
#include "accounting/leases/CreditsBailsFrm.h"
#include "accounting/parameters/ParamsGenEcrFrm.h"
#include "accounting/references/ExercicesFrm.h"
#include "accounting/references/JournauxFrm.h"
#include "accounting/references/PlafondsFrm.h"
#include "accounting/references/RegroupementsFrm.h"
#include "accounting/references/SocieteFrm.h"
#include "accounting/templates/TemplatesFrm.h"
#include "assets/batch/CalcPlansFrm.h"
#include "assets/batch/ClosExercFrm.h"
#include "assets/batch/GenEcrDotIntFrm.h"
#include "assets/batch/ImportBiensFrm.h"
#include "assets/batch/TrfDotFrm.h"
#include "assets/card/VazorFrm.h"
#include "assets/rules/ReglesCalcFrm.h"
#include "framework/ZEPHException.h"
#include "framework/ZEPHUtils.h"
#include "framework/forms/ZEPHFormsUtils.h"
#include "platform/ui/CommandRegistry.h"
#include "platform/ui/FormRegistry.h"
#include "reports/data/ReportDiagHook.h"
#include "reports/repository/ZEPHReportsManager.h"
#include "shell/GlobalDM.h"
#include "shell/ShellGlobals.h"

namespace rz {

namespace {

TGlobalDataModule &globals()
{
    TGlobalDataModule *module = GlobalDataModule();
    if (!module)
        throw EZEPHException::CreateErrorProg(QStringLiteral("Le module de données global n'existe pas"));
    return *module;
}

/// Shows the one window of \a Form on the folder's global data module
/// (created when none is open).
template <typename Form> void showSingle()
{
    TGlobalDataModule &module = globals();
    const auto create = [&module] { return new Form(module); };
    ShowSingleForm(Form::staticMetaObject, create, 0, 0);
}

/// A command that shows the one window of \a Form.
template <typename Form> void addSingle(CommandRegistry &commands, const char *id)
{
    commands.add(QString::fromLatin1(id), OpenKind::Single, [](QWidget *) { showSingle<Form>(); });
}

QPointer<TZEPHReportsManager> &reportsManager()
{
    static QPointer<TZEPHReportsManager> manager;
    return manager;
}

} // namespace

void installRizaReportsManager(TZEPHReportsManager &manager)
{
    manager.SetTreeTableName(QStringLiteral("IM_SysReportTree"));
    manager.SetLayoutTableName(QStringLiteral("IM_SysReportLayout"));
    manager.SetIncIDProcName(QStringLiteral("IM_spIncID"));
    manager.SetAppStoragePath(QStringLiteral("Etats\\"));
    manager.SetErrorFullDisplay(false);
    manager.SetAttachedForms(TZEPHReportsManager::RizaAttachedForms());
    // A report without selection form gets its parameters; another opens the
    // selection dialog of its class, and its rows once the dialog closed with
    // OK. A design needs no data: the designer opens without the form's.
    manager.OnCallForm = [](const QString &description, const QString &, const QString &filterSql, int idForm,
                            bool bForDesign, bool &doIt) {
        if (bForDesign)
            return;
        TGlobalDataModule &module = globals();
        doIt = callReportForm(module, FormRegistry::instance().mainForm(), description, filterSql, idForm,
                              reportDataSeam(module));
    };
    reportsManager() = &manager;
}

void registerRizaCommands(CommandRegistry &commands)
{
    // The windows of the folder's data come with their modules: each
    // registers here, by the name of its command. A settings window as the
    // groupings below; a wizard run once the child windows closed as the
    // batch wizards; a card, which the rows of the lists open too, as the
    // asset card below.
    addSingle<TRegroupements_1_Frm>(commands, "aaRegroupement1");
    addSingle<TRegroupements_2_Frm>(commands, "aaRegroupement2");
    addSingle<TRegroupements_3_Frm>(commands, "aaRegroupement3");
    addSingle<TParamsGenEcr_Frm>(commands, "aParmGen");
    addSingle<TReglesCalc_Frm>(commands, "aRegles");
    addSingle<TAnaModeles_Frm>(commands, "aModeleAnalytique");
    addSingle<TAnaPlans_Frm>(commands, "aPlans");
    addSingle<TExercices_Frm>(commands, "aaExercices");
    addSingle<TJournaux_Frm>(commands, "aJournaux");
    addSingle<TPlafonds_Frm>(commands, "aPlafond");
    addSingle<TTemplates_Frm>(commands, "aModeles");
    // The company of an integrated folder is the accounting's.
    commands.add(QStringLiteral("aaPrefSociete"), OpenKind::Single, [](QWidget *) {
        globals().KVIntegrated() ? showSingle<TSocieteKV_Frm>() : showSingle<TSociete_Frm>();
    });
    commands.add(QStringLiteral("aaClotureEx"), OpenKind::ModalAfterClosing,
                 [](QWidget *owner) { TClosExerc_Frm(globals(), owner).exec(); });
    commands.add(QStringLiteral("aTrfDot"), OpenKind::ModalAfterClosing,
                 [](QWidget *owner) { TTrfDot_Frm(globals(), owner).exec(); });
    // "Gestion des états": one window, shown again when open.
    commands.add(QStringLiteral("aGenerateurEtat"), OpenKind::Single, [](QWidget *) {
        if (!reportsManager())
            throw EZEPHException::CreateErrorProg(QStringLiteral("Le gestionnaire des états n'existe pas"));
        reportsManager()->Execute();
    });
    commands.add(QStringLiteral("aRecalculPlan"), OpenKind::ModalAfterClosing,
                 [](QWidget *owner) { TCalcPlans_Frm(globals(), owner).exec(); });
    commands.add(QStringLiteral("aDotInt"), OpenKind::ModalAfterClosing,
                 [](QWidget *owner) { TGenEcrDotInt_Frm(globals(), owner).exec(); });
    // The export of the entries of an independent folder.
    commands.add(QStringLiteral("aExportEcr"), OpenKind::ModalAfterClosing,
                 [](QWidget *owner) { TExportEcr_Frm(globals(), owner).exec(); });
    // The import opens at once: the windows of the folder may stay open.
    commands.add(QStringLiteral("aImportRiza"), OpenKind::ModalAtOnce,
                 [](QWidget *owner) { TImportBiens_Frm(globals(), owner).exec(); });
    // The asset card, which the rows of the assets list open too.
    commands.addCard(QStringLiteral("aFicheRiza"),
                     [](QWidget *, int iID, int iAction) { ShowVazorFrm(globals(), iID, iAction); });
    // The leased goods' card, which the rows of the leased goods list open too.
    commands.addCard(QStringLiteral("aFicheCredBail"),
                     [](QWidget *, int iID, int iAction) { ShowCreditsBailsFrm(globals(), iID, iAction); });
}

} // namespace rz
