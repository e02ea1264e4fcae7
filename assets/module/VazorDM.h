#pragma once

#include "assets/engine/AppConsts.h"
#include "assets/engine/AssetAnalytics.h"
#include "assets/engine/AssetValues.h"
#include "assets/engine/CalculationRules.h"
#include "assets/engine/CompositeSharing.h"
#include "assets/engine/DotsObject.h"
#include "assets/engine/EVazor_DM.h"
#include "assets/engine/EcrMatcher.h"
#include "assets/engine/ExpressionPlanFormulas.h"
#include "assets/engine/FinancialYears.h"
#include "assets/engine/PlanRebuild.h"
#include "assets/module/AssetModuleOwner.h"
#include "assets/module/CeilingCache.h"
#include "assets/module/DatesDotInterm.h"
#include "assets/module/FieldRefs.h"
#include "framework/data/ZEPHDbxData.h"
#include "platform/data/DataSet.h"
#include "platform/dataprovider/Provider.h"
#include "platform/dataprovider/QueryRowSource.h"
#include "shell/FolderRuleRates.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class TGlobalDataModule;

namespace rz {

class FolderCalendar;
class IdentifierPool;
struct MemberAnnuity;
class Query;
class RecordSaver;
class RowGuard;
class YearsGuard;
class StoredProc;

/// The tags of the asset module's fields that the entry states lock.
enum AssetFieldTag {
    TagAchat = 1,      ///< asset fields governed by the acquisition entry
    TagCession = 2,    ///< asset fields governed by the disposal entry
    TagProvision = 3,  ///< provision fields
    TagReval = 4,      ///< revaluation fields
    TagComputedAn = 5, ///< computed annuity columns, always read-only
    TagDotation = 6,   ///< annuity columns governed by the depreciation entry
};

} // namespace rz

/// The asset module: one asset "family" (a simple asset, or a composite with
/// its components) with its annuities, provisions, revaluations, entries,
/// component list and analytic distribution, the navigation list of the
/// folder's assets, and the reference tables that the card and the
/// depreciation engine look up. It loads a family, keeps its lookup tables in
/// step, gives a new asset its defaults, applies a template, computes the
/// display fields, and tells its owner when the record changed.
///
/// Each user creates its own module and frees it with itself: the asset card,
/// the rules editor, the report data, the import and the batch wizards. The
/// owner (rz::AssetModuleOwner) decides what the module does for it: only the
/// card gets the interactive branches (OwnedByCard).
///
/// The datasets are the module's components, named as the card and the other
/// modules reach them. The asset and its details are linked datasets: the
/// details follow the asset on Id_Bien, keep their rows and changes for every
/// member of the family, and one provider (dsProviMain) writes the asset and
/// its details in one transaction. Views are written through their tables
/// (IMV_Biens to IM_Biens, IMV_Annuités to IM_Annuités); the view's own
/// columns (labels, lives in years and months, the annuity's computed
/// columns) are never written.
///
/// The checks of a record, the rebuild of its plans and entries, their
/// states and the save live in one source file each (named in the sections
/// below). The public operations come first, section by section; the
/// module's own handlers and helpers follow them, in the same sections.
///
/// The virtual operations are seams for tests: a test module derives from
/// TVazor_DM to watch or stand in for a rebuild, a posting to the
/// accounting or the intermediate dates. The program itself never derives
/// from it; the owner interface is how a window adapts the module.
class TVazor_DM
{
public:
    /// \a globalData: the connected folder (not owned, outlives the module).
    /// \a owner: not owned; nullptr for a batch run without owner.
    TVazor_DM(TGlobalDataModule &globalData, rz::AssetModuleOwner *owner = nullptr);
    virtual ~TVazor_DM();
    TVazor_DM(const TVazor_DM &) = delete;
    TVazor_DM &operator=(const TVazor_DM &) = delete;

    // ---- the datasets -------------------------------------------------------
    rz::DataSet cldsMain;           ///< the family (IMV_Biens)
    rz::DataSet cldsAnnuite;        ///< annuities of both plans (IMV_Annuités)
    rz::DataSet cldsProv;           ///< provisions
    rz::DataSet cldsReval;          ///< revaluations
    rz::DataSet cldsEcr;            ///< accounting entries, filtered on the ones not reversed
    rz::DataSet cldsComponent;      ///< the components of a composite
    rz::DataSet cldsAnaParamRepart; ///< the current analytic distribution
    rz::DataSet cldsRizaBrowse;     ///< the navigation list of every asset, by code
    rz::DataSet cldsExercices;      ///< financial years, by start
    rz::DataSet cldsJournaux;       ///< journals (the accounting's in an integrated folder)
    rz::DataSet cldsEtablissement;  ///< establishments (integrated folder only)
    rz::DataSet cldsNatures;        ///< IM_Enums 101-199
    rz::DataSet cldsTypeAn;         ///< year types 201-299
    rz::DataSet cldsTypeCess;       ///< disposal types 301-399
    rz::DataSet cldsTypeEcr;        ///< entry types 401-499
    rz::DataSet cldsTypeJourn;      ///< entry types 401-499, for the journals
    rz::DataSet cldsTypePlafond;    ///< ceiling types 801-899
    rz::DataSet cldsTypeAmort;      ///< depreciation types 501-599
    rz::DataSet cldsDateRef;        ///< reference dates 601-699
    rz::DataSet cldsAnaParam;       ///< analytic types 1301-1399
    rz::DataSet cldsRegr1;          ///< groupings of type 1, by label
    rz::DataSet cldsRegr2;
    rz::DataSet cldsRegr3;
    rz::DataSet cldsRgCalc;     ///< calculation rules
    rz::DataSet cldsRgCalcFisc; ///< calculation rules, for the tax plan
    rz::DataSet cldsParCpts;    ///< accounts per nature
    rz::DataSet cldsParJourn;   ///< journal per entry type
    rz::DataSet cldsModeles;    ///< asset templates (IMV_Profils)

    // ---- duplication (VazorDMClone.cpp) -------------------------------------
    /// The numbering of a duplication, one row: FirstNum, IncludeSrc, Count
    /// (1 to 100), CodeCompletion, LibCompletion, LgCompletion (0 to 6).
    rz::DataSet JvMdDupHeader;
    /// The members of the family to copy, the composite first: IdSrc,
    /// SrcCode, SrcIntitule, IdType_Riza, LibTypeRiza, and the masks
    /// TargetCode (which must hold "%N") and TargetIntitule.
    rz::DataSet JvMdDupDetail;
    /// Raises EVazor_DM when the current asset cannot be duplicated: pending
    /// changes, or an acquisition in a closed financial year.
    void CheckCloningEnabled();
    /// Fills the two tables for the family of the current asset.
    void InitCloneFrm();
    /// Asks the user to confirm the copies; No stops silently (rz::Abort).
    void CheckCloningConfirm();
    /// Makes the copies of every member of JvMdDupDetail in one transaction
    /// of the folder and posts their entries to an integrated accounting;
    /// any failure raises and leaves nothing of the operation. The module is
    /// read again in every case. Returns the identifiers of the new assets.
    QList<int> Clone();

    // ---- loading, navigation, synchronisation -------------------------------
    /// Opens the reference tables; unless \a bOnlyRefTables, the navigation
    /// list and the first asset. No financial year raises EVazor_DM.
    void OpenDataSets(bool bOnlyRefTables);
    /// Opens the family of \a iIDParent (when not 0) or of \a iIDBien and
    /// stands on \a iIDBien; false when it is not there.
    bool LoadCldsMain(int iIDBien, int iIDParent);
    /// For a reader of plans (the report data): the reference tables opened
    /// when they are not yet (never the navigation list), then the family of
    /// \a iID (the asset and its components); false when no row was read.
    bool OpenDSRizaForID(int iID);
    /// Loads the asset of the navigation list's row; a row whose asset can no
    /// longer be loaded loses its parent, then its place in the list, until
    /// an asset loads or the list is empty. Returns whether the first load
    /// succeeded.
    bool SynchroMain();
    /// After a save: the list takes the family's rows that still exist, then
    /// stands on the current asset again. Returns whether it found it.
    bool SynchroBrowse();
    /// Moves the navigation list to the asset \a iID (0 does nothing); raises
    /// EVazor_DM "L'immobilisation n'existe plus!" (code 1001) when it is gone.
    void SelectRizaById(int iID);
    /// Starts a new asset, unless the pending changes cannot be saved.
    void NewRiza();
    /// Refreshes the reference tables of the lookup code \a idTable (0: all).
    void RefreshLookupSources(int idTable);
    /// Gives the analytic module the current asset and tells the card that
    /// the record changed.
    void SynchroFrmCode();
    /// Tells the owner that the options or the fields' states changed.
    void NotifyOwnerOptions();
    void DisableDetailControls();
    void EnableDetailControls();
    /// Cancels the pending changes of the entries, provisions,
    /// revaluations, annuities and of the asset, in this order.
    void CancelAllUpdates();

    // ---- families (VazorDMFamily.cpp) --------------------------------------
    /// The current asset is a composite (1002).
    bool IsComposite() const;
    /// The current asset is a component, attached (1003) or split (1004).
    bool IsComponent() const;
    /// The identifiers of the current composite's components, in the
    /// family's order; empty when the current asset is no composite.
    QList<int> ComponentIds() const;
    /// The current asset belongs to a family whose members the card walks.
    bool CanNavigateOnComponent() const;
    /// Stands on the member \a iID of the family, its entries and the
    /// composite's kept up to date; false when it is not in the family.
    bool PosMainOn(int iID);
    /// Moves to the next (previous) member of the family in its order,
    /// passing over the composite and the components detached since the
    /// last save, round from the last member to the first.
    void PosOnNextComponent();
    void PosOnPrevComponent();
    /// The query of the assets that may be attached to the current
    /// composite: simple assets of its nature acquired after it, and the
    /// components detached since the last save. Its values are bound by name
    /// from GetComponentListParams().
    QString GetComponentListSQLText() const;
    QVariantMap GetComponentListParams() const;
    /// Attaches the asset of code \a sCode to the current composite: a row
    /// of the component list, linked by the next save. A code already in
    /// the list only says so; an unknown code does nothing.
    void LinkComponent(const QString &sCode);
    /// Detaches the component of the current row of the component list
    /// (unlinked by the next save); one attached since the last save is
    /// simply taken back.
    void UnLinkComponent();
    /// The composite's plans wait to be aggregated from its members'.
    bool AgregatePlansNeeded() const { return FbAgregatePlans; }
    /// Shares the composite's values over its family when a change asks for
    /// it (UpdateComponentsNeeded; always with \a bSinceEcl): its amounts in
    /// proportion, the last component taking the remainder, its dates and
    /// nature copied; each changed member is rebuilt, and the composite's
    /// plans wait to be aggregated. Refusals that depend on the family alone
    /// come before anything changes; a failure halfway cancels the pending
    /// changes of the family.
    void UpdateComponents(bool bSinceEcl);

    // ---- splitting (VazorDMSplit.cpp) ---------------------------------------
    /// The working rows of the split dialog, one per component of the family
    /// (attached ones too): the asset fields a component row carries, named
    /// as in IM_Biens (see openSplitTables), Modified and Deleted, the
    /// rules' labels LibRegleComptable and LibRegleFiscale, the calculated
    /// DurCptStr, DurFiscStr (lives as text) and ValeurTTC. While the dialog
    /// runs it shows the split components not deleted only.
    rz::DataSet JvMdEclComponents;
    /// One row, the asset being split (or the composite): Id_Bien,
    /// DateEclatement, CalculRetrospectif, Dérogatoire, VREclat, the totals
    /// CumValeurHT, CumMontantTVA, CumValeurRésiduelle, CumVREclat,
    /// CumBaseTaxeProf, CumBaseComptable, CumBaseFiscale, CumCession,
    /// CumTVAReversee, CumValHTCedeInduit, CumNonEclValeurHT,
    /// PlusOuMoinsValueCT, PlusOuMoinsValueLT, ExClosComputedDotCpt,
    /// ExClosComputedDotFisc, and the booleans ReadOnly and Modified.
    rz::DataSet JvMdEclComposite;
    /// The current asset may be split: a simple asset or a composite, no
    /// ceiling, both rules set, and when disposed of a composite only.
    bool CanSplitMain() const;
    /// The current asset is a composite.
    bool CanUnSplitMain() const;
    /// Gets the module ready for the split dialog: the pending analytic
    /// distribution saved, the asset posted, another user's change refused
    /// (CheckRefresh with messages), a component refused ("Un composant ne
    /// peut être éclaté!"), the entries rebuilt, the working tables loaded
    /// and filtered.
    void PrepareSplit();
    /// Loads the family into the working tables (\a bFiltered: the dialog's filter on).
    void MdEclComponentsLoad(bool bFiltered);
    /// The current component row takes \a dCoeff of each of the asset's
    /// amounts, rounded at the folder's decimals (nothing when read-only).
    void MdEclComponentsApplyCoeff(double dCoeff);
    /// Marks the current component row deleted (its amounts leave the totals).
    void MdEclComponentsDelete();
    /// The composite row or a component row was changed since the load.
    bool EclModified() const;
    /// Checks the dialog's rows, then makes the asset the composite of its
    /// components: the family waits to be saved or cancelled with the asset.
    void SplitComposite();
    /// Undoes a split: the split components go, the composite becomes a
    /// simple asset again; refused while an attached component remains.
    void UnSplitComposite();
    /// "Nature: %s" with the asset's nature label, for the split dialog.
    QString SplitNatureText() const;
    /// "Comptable:" / "Fiscal:" with the rule's label and its life (" sur
    /// ..."), or "<Pas de calcul>" when the asset names no rule.
    QString SplitRuleText(TDotType type) const;

    // ---- new asset, template, display ---------------------------------------
    /// Copies the current template's values whose "App" flag is set into the
    /// asset, leaving its read-only fields; raises on a closed or read-only asset.
    void ApplyTemplate();
    /// The current record's place in its family.
    QString GetRizaTypeDescript() const;
    /// The ceiling of \a IdCateg in force at \a Date (0 for none).
    rz::Currency GetPlafond(int IdCateg, rz::DateTime Date);
    /// The earliest and latest date of the current asset's provisions
    /// (cldsProv) or revaluations (cldsReval); null when there is none.
    QVariant DateMin(const rz::DataSet &details) const;
    QVariant DateMax(const rz::DataSet &details) const;

    // ---- state --------------------------------------------------------------
    /// The asset is being edited or inserted, or has pending changes.
    bool DataModified() const;
    /// The analytic distribution was modified or is being edited.
    bool AnaDataModified() const;
    rz::DateTime FirstNotClosedEx() const { return m_years.FirstNotClosedEx(); }
    rz::DateTime LastNotClosedEx() const { return m_years.LastNotClosedEx(); }
    /// The folder's financial years as last read into cldsExercices.
    const rz::FinancialYears &financialYears() const { return m_years; }
    const QString &DefaultCode() const { return FsDefaultCode; }
    void SetDefaultCode(const QString &code) { FsDefaultCode = code; }
    bool InhibCheckEcrState() const { return FbInhibCheckEcrState; }
    void SetInhibCheckEcrState(bool on) { FbInhibCheckEcrState = on; }
    bool InhibNotifyOptChange() const { return FbInhibNotifyOptChange; }
    void SetInhibNotifyOptChange(bool on) { FbInhibNotifyOptChange = on; }
    bool EcrBuildNeeded(TEcrType type) const { return getEcrBuildNeeded(type); }
    bool PlanBuildNeeded(TDotType type) const { return FbPlanBuildNeeded[type]; }
    /// The date from which the plan \a type is rebuilt (0: the whole plan).
    rz::DateTime PlanBuildBaseDate(TDotType type) const { return FbPlanBuildBaseDate[type]; }
    bool UpdateComponentsNeeded() const { return FbUpdateComponentsNeeded; }
    TDotsObject &DotsObject() { return *FDotsObject; }
    /// Not owned by the caller; nullptr without an analytic module.
    rz::AssetAnalytics *AnaModule() const { return FAnaModule.get(); }
    /// Writes a modified analytic distribution into the asset's rows, the
    /// asset being put in edit when it was not; before each save and before
    /// the splitting dialog.
    void SaveAnaParam();
    /// "La comptabilité n'autorise pas (ou plus) l'analytique ...": refused analytic change.
    static QString AnalyticRefusedMessage();
    rz::AssetModuleOwner *owner() const { return m_owner; }
    TGlobalDataModule &globalData() const { return m_globalData; }
    /// The plan engine's view of the annuities of the current asset.
    rz::AnnuityRows &annuityRows();
    /// The ceiling cache (its procedure calls, for tests).
    const rz::CeilingCache &ceilings() const { return m_ceilings; }

    // ---- calculation rules (VazorDMRules.cpp) -------------------------------
    /// Checks the five formulas of cldsRgCalc's current rule.
    void CheckRuleFormulas() { m_rules->CheckRuleFormulas(); }
    QString GetRuleLabel(int IdRule) { return m_rules->GetRuleLabel(IdRule); }
    bool IsDerogatoryForbidden(int IdRule) { return m_rules->IsDerogatoryForbidden(IdRule); }
    /// The minimum life in months of rule \a IdRule (0 for 0 or an unknown rule).
    int RuleMinimumLife(int IdRule) const;
    /// The declining-balance coefficient for a life of \a Duree months at \a Date.
    double GetCoeffDeg(double Duree, rz::DateTime Date);
    /// The five evaluators of the plan computation, bound to the asset's datasets.
    rz::ExpressionPlanFormulas &planFormulas() { return *m_formulas; }
    /// The behaviour of cldsRgCalc and the operations that read it.
    rz::CalculationRules &calculationRules() { return *m_rules; }
    /// Writes the pending changes of cldsRgCalc in one transaction. A rule
    /// that an asset names cannot be deleted (code 3), a rule that another
    /// user deleted cannot be changed (code 1), and a rule delivered
    /// read-only is changed only by an administrator. On success the
    /// folder's rule lookups are refreshed; on failure nothing is written,
    /// the dataset recovers, and the errors are shown one box each (kept in
    /// RuleErrors() for an owner without window). False when it failed.
    bool cldsRgCalcApplyUpdates();
    /// The errors of the last failed apply of the rules.
    const TZEPHDBXErrors &RuleErrors() const { return FDbxErrors; }
    /// The rules editor's sample asset (VazorDMSample.cpp): "immodefault.xml"
    /// of the formula folder loaded into cldsMain and its annuities,
    /// provisions and revaluations as unchanged rows (nothing of it is ever
    /// written), the accounting plan's parameters taken from it without a
    /// rule, no closed months, its first accounting annuity current, so that
    /// formulas are checked on its values. A file that cannot be read raises
    /// rz::Exception naming it.
    void OpenDSDefaultRiza();

    // ---- checks and rebuild flags (VazorDMValidation.cpp) --------------------
    /// Sets the flag of every plan of \a plans to \a value and lowers its
    /// base date to \a date; the texts that wait for a rebuild follow.
    void SetPlanBuildNeeded(TDotTypes plans, bool value, rz::DateTime date);
    bool getEcrBuildNeeded(TEcrType et) const { return FbEcrBuildNeeded[et]; }
    /// Setting a flag also asks for the entry states to be recomputed.
    void setEcrBuildNeeded(TEcrType et, bool value);
    void SetAllEcrBuildNeeded(bool value);
    /// The checks of the asset row before it is posted, then its rebuild flags.
    virtual void CheckMainBeforePost();
    /// A provision (revaluation) may go: the dataset is open, writable, not
    /// empty, its amount writable, and the row has a part of its own beyond
    /// what the family induces.
    bool CanDeleteProv() const { return canDeleteDetail(cldsProv); }
    bool CanDeleteReval() const { return canDeleteDetail(cldsReval); }
    /// Removes the current provision (revaluation); with an induced part only
    /// the row's own part goes (Montant := MontantInduit, the row left in edit).
    void DeleteProv() { deleteDetail(cldsProv); }
    void DeleteReval() { deleteDetail(cldsReval); }
    /// The asset's values as they were before its current edit (one null per
    /// field on a new asset); the edit's start fills it. Owned by the module.
    TZEPHStoredFieldsValue *MainSnapshot() const { return FcldsMainSFV.get(); }
    /// The parts of the asset's value and VAT that its composite gives it:
    /// all of them for a split component, none for any other asset.
    virtual void UpdateInducedAmounts();

    // ---- plans (VazorDMPlans.cpp) -------------------------------------------
    /// Rebuilds the flagged plans of the current asset.
    virtual void CheckPlans();
    /// Rebuilds the plans \a DotTypes of the current asset.
    virtual void BuildPlans(TDotTypes DotTypes, bool bRetrospective, bool bInvalideForcedDot);
    /// Recomputes the plans \a DotTypes whatever the flags.
    virtual void ReinitPlan(TDotTypes DotTypes, bool bRetrospective, bool bInvalideForcedDot);
    /// Refuses a forced annuity of the current annuity row larger than what
    /// remains to depreciate (called by the annuity's checks before post).
    virtual void CheckAnnuiteForcedDot();
    /// After an annuity is posted by the user: its depreciation entries when
    /// flagged, then the flagged plans rebuilt around it (the row stays current).
    virtual void AnnuiteAfterPost();
    /// The Montant of all the asset's revaluations / provisions.
    rz::Currency SumRevaluations() const;
    rz::Currency SumProvisions() const;
    /// The stored plan \a DotType of the current asset cut at \a dSince and
    /// \a dUntil into DotsObject(), for the reports; nothing is written back.
    void BuildPartialPlan(TDotType DotType, rz::DateTime dSince, rz::DateTime dUntil);
    /// The most that the annuity of the current annuity row may take in the
    /// plan \a type: what remains to depreciate at the start of its period.
    rz::Currency RemainingToDepreciate(TDotType type) const;

    // ---- entries (VazorDMEcrs.cpp) ------------------------------------------
    /// Lets the plans be rebuilt, then rebuilds every flagged entry type, or relabels.
    virtual void CheckEcrs(bool bToDelete);
    /// Rebuilds (or, with \a bToDelete, removes) the entries of \a EcrTypes.
    virtual void BuildEcrs(TEcrTypes EcrTypes, bool bToDelete);
    /// Rebuilds the entries of \a et for the current row of \a reference
    /// (nullptr: the entry of the asset itself).
    virtual void BuildEcrsOfType(TEcrType et, rz::Field *reference, bool bToDelete);
    /// Relabels all the asset's entries.
    virtual void UpdateLibEcrs();
    /// Whether an active entry of \a et with \a reference exists (null equal
    /// to null); the "ECART DOTATION" entry found in an open year becomes the
    /// current entry.
    bool ActiveEcrFound(TEcrType et, const QVariant &reference);

    // ---- entry states and posting (VazorDMStates.cpp) -----------------------
    /// Computes the entry states and locks the fields they govern: the
    /// acquisition and the disposal, then (unless \a bForInsert) every
    /// annuity, provision and revaluation row. Skipped while the states are
    /// inhibited, and unless \a bForced when nothing asked for it.
    virtual void CheckStates(bool bForInsert, bool bForced);
    /// Computes the state of the entries of \a et fed by the current row
    /// (\a bForInsert: a new row, free), locks or frees the fields of the
    /// type's tag and its "generate" box.
    virtual void CheckEcrState(TEcrType et, bool bForInsert);
    /// The state (0-8) last computed for \a et, and the set of states met
    /// since the sets were emptied (bit n for state n).
    int EcrState(TEcrType et) const { return FEcrState[et]; }
    quint16 EcrStates(TEcrType et) const { return FEcrStates[et]; }
    /// Every entry of \a et met is locked: a state among 4-8 met, and no free or transferred one.
    bool AllEcrsLocked(TEcrType et) const;
    /// \a field of the asset is governed by an entry its state locks (a
    /// closed year, a year not open, an entry validated), as CheckStates
    /// last computed it: a field of the acquisition's or the disposal's tag
    /// while that entry is locked, its date included (the date stays
    /// writable only so that the card can move the entry out of such a year,
    /// the date of service with it), or the "generate" box of a type whose
    /// entries are all locked. False while the states are inhibited.
    bool GovernedByLockedEcr(const rz::Field &field) const;
    /// The text of the current state of \a et, and that of the states met.
    QString getEcrStateStr(TEcrType et) const;
    QString EcrStateStr(TEcrType et) const { return getEcrStateStr(et); }
    QString getEcrStatesStr(TEcrType et) const;
    QString EcrStatesStr(TEcrType et) const { return getEcrStatesStr(et); }
    /// The disposal fields writable or not by the disposal type.
    void UpdateCessionReadOnly();
    /// Marks the active entries of \a et dated (or analytically dated) from
    /// \a from, in journal periods still open, to be transferred again and
    /// flags their rebuild; etDotation takes the intermediate entries of the
    /// open years with it. Does nothing for etPartDot and etEcartDot.
    virtual void MarkEcrsToTransfer(TEcrType et, rz::DateTime from);
    /// Marks every entry of the open years to be transferred again.
    void ForceAllEcrToTrf();
    /// Reloads the asset when another user changed it, then rebuilds every entry.
    void VerifEcr();
    /// Posts the current asset's entries of \a et up to \a upBound to the
    /// integrated accounting, inside the save's transaction, and raises
    /// EVazor_DM on a failure status (CheckKVUpdateEcr). A null bound (no
    /// open financial year) posts nothing.
    virtual void KVUpdateEcr(TEcrType et, rz::DateTime upBound);
    /// Posts the entries of \a et of the asset \a iID up to \a aBoundDate
    /// (\a bForce: every entry, changed or not); returns the procedure's
    /// status, 0 without a call in an independent folder or with a null bound.
    int KVUpdateEcr(int iID, TEcrType et, rz::DateTime aBoundDate, bool bForce = false);
    /// Removes the current asset's entries from the integrated accounting;
    /// raises EVazor_DM on a failure status (CheckKVDeleteEcr).
    virtual void KVDeleteEcr();
    /// Removes the entries of the asset \a iID from the integrated accounting;
    /// returns the procedure's status (0 in an independent folder).
    int KVDeleteEcr(int iID);
    /// Raise EVazor_DM, coded with the status, when \a iStatus is a failure.
    void CheckKVUpdateEcr(TEcrType et, int iStatus) const;
    void CheckKVDeleteEcr(int iStatus) const;
    /// Removes the current asset's analytic distribution rows no entry uses
    /// any more (integrated folder only).
    virtual void PurgeAnaRepart();
    void PurgeAnaRepart(int iID);

    // ---- intermediate depreciation dates (VazorDMDotInterm.cpp) -------------
    /// Whether the list of intermediate depreciation dates exists (it is
    /// created with the module).
    virtual bool DatesDotIntermLoaded() const;
    /// The current asset's intermediate dates whose financial year and
    /// journal period are not closed, in the list's order.
    virtual QList<rz::DateTime> OpenDatesDotInterm() const;
    /// The intermediate date the etPartDot entries being built refer to.
    virtual rz::DateTime CurrentDateDotInterm() const;
    /// Makes \a date the current intermediate date (added to the list when absent).
    virtual void SetCurrentDateDotInterm(rz::DateTime date);
    /// Reloads the intermediate dates after a plan change: the dates of the
    /// asset's intermediate entries of the open years, and a regularisation
    /// date for the last one lying in a closed period.
    virtual void LoadDatesDotInterm();
    /// The list of intermediate dates (its current item is the one being built).
    TDatesDotInterm &DatesDotInterm() { return *m_datesDotInterm; }
    /// The current intermediate date with its accounting context; nullptr when none.
    const TDateDotInterm *CurDateDotInterm() const;
    /// Makes \a aDate the only date of the list; returns its status.
    int SetDateDotInterm(rz::DateTime aDate);
    /// Builds (or, with \a bToDelete, removes) the intermediate entry of the
    /// current asset at \a aDate; returns the status (0 when built).
    int BuildEcrDotInt(rz::DateTime aDate, bool bToDelete);
    /// The same for the first date of the list (set by SetDateDotInterm).
    int BuildEcrDotInt(bool bToDelete);
    /// Raises EVazor_DM with the status' text when \a iStatus is above 0.
    void CheckEcrDotInt(int iStatus) const;
    /// The current entry is an intermediate entry of category 0.
    bool EcrIsDotInt() const;
    /// After the entries of the current intermediate date were written: links
    /// the analytic dates of the entry, its reversal and a regularisation.
    void UpdateDotIntAnaDates();
    /// 5 before the acquisition and the entry into service, 7 without a plan,
    /// 6 after the plan's last year, else 0.
    int CheckDateDotInt(rz::DateTime aDate) const;
    /// The latest FinEx of the asset's annuities; null without any.
    rz::DateTime GetLastFinEx() const;

    // ---- saving (VazorDMSave.cpp) -------------------------------------------
    /// Saves the pending changes of the family: the flagged plans and entries
    /// rebuilt, then the asset and its details written in one transaction
    /// holding the asset's row, refused when another user changed or deleted
    /// it since it was read. \a errors collects the errors instead of showing
    /// them (batch owners: no box, the pending changes cancelled).
    /// \a bRecursiveCall: the save of attached components (no confirmation,
    /// no navigation list update). False when nothing was saved; then nothing
    /// of the save is in the folder.
    virtual bool ApplyPost(TZEPHDBXErrors *errors, bool bRecursiveCall = false);
    /// Reloads the asset when another user changed or deleted it;
    /// \a bVerbose: the user is told, and the current action stops (rz::Abort).
    virtual void CheckRefresh(bool bVerbose);
    /// Deletes the family after the confirmation; refuses (EVazor_DM) when
    /// the entry states forbid it.
    void ApplyDelete();
    /// Whether the card may offer to delete the current asset.
    bool CanDeleteMain() const;
    /// Abandons the pending changes (\a bConfirm: asks the application
    /// options' confirmation first); a new asset gives way to the navigation
    /// list's current one.
    void ApplyCancel(bool bConfirm);
    /// Reads the family again from the folder, pending changes dropped.
    void RefreshMasterRecord();
    /// Reads the reference tables, the navigation list and the family again.
    void RefreshAll();
    /// The errors of the last save (its RefreshNeeded, DeleteQueried, MainID).
    const TZEPHDBXErrors &DbxErrors() const { return FDbxErrors; }

protected:
    // What a test module reaches besides the seams.
    /// A plan is being rebuilt: annuity rows may be inserted meanwhile.
    bool PlansIsInBuild() const { return FbPlansIsInBuild; }
    void SetPlansIsInBuild(bool on) { FbPlansIsInBuild = on; }

    /// A new identifier for \a tableName from the folder's counter.
    int nextId(const QString &tableName);
    /// A new identifier for the rows that a plan or an entry build adds by
    /// the dozen (annuities, entry lines, provisions, revaluations): from
    /// blocks reserved ahead, never handed to anyone else.
    int nextDetailId(const QString &tableName);

private:
    friend class TSavedFlags;

    // ---- construction and the datasets' handlers (VazorDM.cpp) --------------
    void DataModuleCreate();
    void declareDataSets();
    rz::DataSet &declareQuery(rz::DataSet &dataSet, const char *objectName, const QString &sql,
                              const QString &keyFields = {});

    void cldsMainAfterOpen();
    void cldsMainAfterScroll();
    void cldsMainBeforeInsert();
    void cldsMainAfterInsert();
    void cldsMainCalcFields(rz::DataSet &dataSet);
    void cldsMainPostError(rz::DataSetError &error, rz::DataAction &action);
    void cldsAnnuiteAfterOpen();
    void cldsAnnuiteCalcFields(rz::DataSet &dataSet);
    void cldsDetailAfterInsert(rz::DataSet &dataSet, const QString &tableName, TZEPHStoredFieldsValue *snapshot);
    void cldsProvRevalAfterOpen(rz::DataSet &dataSet, const QString &dateField, rz::AssetFieldTag tag);
    void cldsMtInduitCalcFields(rz::DataSet &dataSet);
    void cldsComponentCalcFields(rz::DataSet &dataSet);
    void cldsExercicesChanged();
    void cldsRizaBrowseBeforeScroll();
    void cldsRizaBrowseAfterScroll();

    void InitFieldRefs();
    void ClearFieldRefs();
    void LocateParCpts();
    /// The after-scroll step of the asset: accounts of its nature, entry
    /// states, rebuild flags cleared.
    void MainAfterScrollStep();
    bool OwnedByCard() const;
    void openDetails();
    void refresh(rz::DataSet &dataSet);
    void applyAmountFormat(rz::DataSet &dataSet);
    QString dateFieldOf(const rz::DataSet &details) const;
    /// The fields kept for \a dataSet (cldsMain, a detail or cldsEcr).
    rz::FieldRefs &fieldRefsOf(const rz::DataSet &dataSet);

    // ---- calculation rules (VazorDMRules.cpp) -------------------------------
    /// The handlers of cldsRgCalc that the module adds to the rules' own.
    void installRuleHooks();
    void cldsRgCalcBeforeEdit();
    void cldsRgCalcBeforeScroll();
    /// The current rule's fields read-only when it is delivered read-only
    /// and the user is not an administrator (rules editor only).
    void applyRuleReadOnly();
    /// The rules' own check of a change about to be written: a delivered
    /// rule is changed only by an administrator.
    void dsProviRgCalcBeforeUpdateRecord(rz::ChangeRecord &change, rz::UpdateKind kind);
    bool OwnedByRulesEditor() const;

    // ---- checks (VazorDMValidation.cpp) -------------------------------------
    // The datasets' and the asset fields' handlers of this section, installed
    // when the asset opens (its fields exist from then on).
    void installValidationHooks();
    /// Gives back their writability to the fields the disposal type and the
    /// business tax flag locked on the previous asset; run when the module
    /// stands on an asset, before the entry states lock theirs.
    void ReleaseFieldLocks();
    void cldsMainBeforePost();
    [[noreturn]] void failOn(const QString &page, const QString &control, const QString &message,
                             rz::Field *field) const;
    void CheckExercice(rz::Field &date, const QString &which, const QString &page, const QString &control);
    void CheckJournal(TEcrType et, rz::Field &date, const QString &which, const QString &page, const QString &control);
    void CheckCode();
    void CheckValeurHT();
    void CheckDateAcquisition();
    void CheckDateMiseEnService();
    void CheckValeurResiduelle();
    void CheckQuantite();
    void CheckDureeVie(TDotType dt);
    void CheckDerogatoire();
    void CheckDateAppAnalyt();
    void CheckAnaDateApp();
    void installAnalyticHooks();
    void cldsMainId_TypeAnalytiqueChange();
    void cldsMainId_AnaModeleChange();
    void cldsMainId_AnaSectionChange();
    void cldsMainDateAppAnalytChange();
    void cldsAnaParamRepartAfterInsert();
    /// The buffer follows the analytic type (a model, a section, the asset's own rows, none).
    void loadAnaBuffer();
    void CheckCession();
    void CheckProvDates();
    void CheckRevalDates();
    void CheckDetailDates(const rz::DataSet &details, const QString &page, const QString &before, const QString &after);
    void SetMainBuildFlags();
    void CheckDetail(rz::DataSet &details);
    void detailBeforePost(rz::DataSet &details);
    void detailAfterPost(rz::DataSet &details);
    void detailBeforeDelete(rz::DataSet &details);
    void detailAfterDelete();
    void cldsAnnuiteBeforeInsert();
    void cldsAnnuiteBeforePost();
    void cldsAnnuiteBeforeDelete();
    void detailAfterCancel(TEcrType et);
    bool canDeleteDetail(const rz::DataSet &details) const;
    void deleteDetail(rz::DataSet &details);
    void SyncDuration(TDotType dt, const rz::Field &changed);
    /// Keeps a life, its years and months parts and its rule in step after
    /// \a changed, on the asset or on a working row of a split.
    void SyncDurationFields(rz::Field *life, rz::Field *years, rz::Field *months, rz::Field *rule,
                            const rz::Field &changed);
    void IdTypeCessionChange();
    void DateAcquisitionChange();
    void SoumisTaxeProfChange();
    void ValeurHTChange();
    /// The bases of \a record (the asset, or a row of the split) follow its
    /// amount: both plans' bases, and the business-tax base when it is subject.
    void BasesFollowAmount(rz::DataSet &record);
    void IntituleChange();
    void CompteRizaChange();
    void GenererChange(const rz::Field &flag);
    bool InWriteBack() const { return FbEclComponentsSaving; }
    bool InFamily() const;
    bool HasDisposal() const;
    TZEPHStoredFieldsValue *snapshotOf(const rz::DataSet &details) const;

    // ---- plans (VazorDMPlans.cpp) -------------------------------------------
    /// The handlers of the annuity fields that make an annuity forced.
    void installPlanHooks();
    void annuiteDotationChange(TDotType type);
    /// What the plan engine reads of the current asset and its details.
    rz::PlanAsset planAsset() const;
    rz::DisposalFacts disposalFacts() const;
    /// The asset row's values by column name, as the engine reads a row.
    rz::AssetValues mainValues() const;
    /// Writes on the asset row what a rebuild changed there.
    void writeRebuildResult(const rz::PlanRebuildResult &result);
    /// Deletes the annuity rows of these Id_Annuité.
    void deleteAnnuities(const std::vector<int> &ids);
    /// The evaluators of the plan \a type computed by the rule \a rule: the
    /// tax plans have their own, one set per rule, bound as the rules' five,
    /// so that asset after asset each rule stays compiled.
    rz::ExpressionPlanFormulas &formulasOf(TDotType type, int rule);

    // ---- entries (VazorDMEcrs.cpp) ------------------------------------------
    /// Installs the behaviour of cldsEcr: rows are inserted only by a build,
    /// and every post stamps DateModif.
    void installEcrHooks();
    /// Everything the entry lines read, taken from the current asset, its
    /// details and the parameters of its nature.
    rz::EcrSources ecrSources();
    /// The lines of \a et for the current row of \a reference (or the
    /// current intermediate date).
    std::vector<TEcrLine> buildEcrLines(TEcrType et, const rz::EcrSources &sources, const rz::Field *reference,
                                        const rz::EcrInterimDate *interim);
    /// The intermediate date the etPartDot entries are built for, with its
    /// accounting context; \a jnFound: its journal exists.
    rz::EcrInterimDate currentInterimDate(bool &jnFound);
    /// The list's item of the current intermediate date; nullptr when the
    /// date is not the list's current one.
    const TDateDotInterm *currentInterimItem() const;
    /// The partial plans of the current asset.
    rz::PartialPlanSource ecrPartialPlans();
    /// The bookmarks of the asset's entries of \a idType and \a reference
    /// (reversed ones included), by Id_Ecriture.
    std::vector<rz::Bookmark> ecrRowsOf(int idType, const QVariant &reference);
    /// Whether the active entries of \a et and \a reference differ from \a lines.
    bool EcrsChanged(TEcrType et, const QVariant &reference, const std::vector<TEcrLine> *lines);
    /// The journal of the entries of \a et in the parameters (0: none).
    int ecrJournal(TEcrType et) const;
    /// Refuses \a lines when one of those to write lacks its date, journal or
    /// account; on the card the faulty account's control is focused.
    void CheckEcrLines(TEcrType et, const std::vector<TEcrLine> &lines, bool journalFound);
    /// Writes the lines of open years as entries; true when \a lines held one.
    /// The new voucher numbers that an operation's entries take are drawn
    /// together, in one reservation of the folder's counter rather than one
    /// for each: meanwhile they are provisional (negative, in the order
    /// drawn). Inside a transaction (a batch's block) the outermost scope
    /// numbers them on leaving, also when an exception leaves it (the
    /// entries written stay); outside one they stay provisional until the
    /// save numbers them inside its transaction, so that an operation whose
    /// entries are not saved takes no number from the folder.
    class VoucherDraw
    {
    public:
        explicit VoucherDraw(TVazor_DM &module);
        ~VoucherDraw() noexcept(false);
        VoucherDraw(const VoucherDraw &) = delete;
        VoucherDraw &operator=(const VoucherDraw &) = delete;

    private:
        TVazor_DM &m_module;
        int m_exceptions;
    };
    /// A new voucher number: provisional inside a VoucherDraw, else from the counter.
    int nextVoucher();
    /// Gives the entries holding provisional voucher numbers their numbers,
    /// those of every member of the family loaded, reserved in one go in the
    /// order drawn; returns the rows numbered with their provisional numbers,
    /// for a save that fails to put back.
    std::vector<std::pair<rz::Bookmark, int>> numberProvisionalVouchers();
    /// Puts back the provisional numbers of \a numbered, whose numbers went
    /// with the transaction that drew them.
    void restoreProvisionalVouchers(const std::vector<std::pair<rz::Bookmark, int>> &numbered);
    /// Sorts the current member's entries again after their numbers changed.
    void resortEcrs();
    bool WriteEcrLines(TEcrType et, const std::vector<TEcrLine> &lines, const QVariant &reference,
                       const rz::SavedVouchers &saved);
    /// The etAchat entries of the split components of a composite, each on
    /// its row, the composite's rebuild flags kept.
    void BuildSplitComponentsAchat(bool bToDelete);
    /// Runs \a build on every row of \a details, the position kept.
    void forEachDetailRow(rz::DataSet &details, const std::function<void()> &build);
    /// After a save of the card's family: the navigation list and the card
    /// brought to the family as saved, read once.
    void synchroAfterSave();
    /// Builds the entries of \a et for every row of \a details (\a id: its
    /// key field), what the lines read taken once for all the rows.
    void buildDetailEcrs(TEcrType et, rz::DataSet &details, rz::Field &id, bool bToDelete);
    /// Builds the depreciation entries of the annuities a rebuild posted
    /// (m_annuityEcrsDeferred), each on its row, in the order they were posted.
    void buildDeferredAnnuityEcrs(const std::vector<qint64> &annuities);

    // ---- entry states and posting (VazorDMStates.cpp) -----------------------
    /// Installs the state hooks of the details and the entries' calculated
    /// fields (at construction, before the datasets open).
    void installStateHooks();
    /// Installs the date-change hooks of the asset, provisions and
    /// revaluations, once their fields exist.
    void installStateFieldHooks();
    struct EcrStateSource;
    EcrStateSource stateSourceOf(TEcrType et);
    int computeEcrState(TEcrType et, rz::DateTime date, int reference);
    bool transferredEcrFound(TEcrType et, int reference) const;
    void setTagReadOnly(rz::DataSet &dataSet, int tag, bool readOnly, const rz::Field *except);
    void applyTypeRules(TEcrType et);
    void walkDetailStates(rz::DataSet &dataSet, TEcrType et);
    void cldsEcrCalcFields(rz::DataSet &dataSet);
    /// Keeps one calendar of the folder (its years and journals, read once)
    /// from its start to its end when none is kept yet: a load, a save or a
    /// walk of the entry states reads them once, never for the next one.
    class CalendarScope
    {
    public:
        explicit CalendarScope(TVazor_DM &module);
        ~CalendarScope();
        CalendarScope(const CalendarScope &) = delete;
        CalendarScope &operator=(const CalendarScope &) = delete;

    private:
        TVazor_DM &m_module;
        bool m_kept;
    };
    /// The journal check of an entry type at a date, from the calendar kept.
    rz::JournalCheck journalAt(int idType, rz::DateTime date);
    rz::StoredProc &procedure(std::unique_ptr<rz::StoredProc> &proc, const char *name);

    // ---- splitting (VazorDMSplit.cpp) ---------------------------------------
    /// Gives the two working tables of the split their fields and hooks, once.
    void openSplitTables();
    /// The defaults of a new component row: the asset's group-1 fields and
    /// what is not yet given to the other rows.
    void MdEclComponentsInitRecord();
    /// The totals of the composite row kept from the component row just
    /// posted (its values before the edit taken out, its new ones added).
    void JvMdEclComponentsAfterPost();
    /// The totals written on the composite row, marked Modified unless loading.
    void writeEclTotals();
    /// The checks of the dialog's rows: codes, labels, totals against the asset.
    void CheckSplit();
    /// The composite row written on the asset: type, totals, split date and flags.
    void MdEclCompositeToMain();
    /// The component rows written into the family: new members inserted,
    /// changed ones updated, deleted ones deleted; returns the members written.
    std::vector<int> MdEclComponentsToMain();

    // ---- duplication (VazorDMClone.cpp) -------------------------------------
    /// Gives the two duplication tables their fields and checks, once.
    void openCloneTables();
    /// Posts the entries of the new asset \a iID (integrated folder only).
    void postCopyToAccounting(int iID);

    // ---- intermediate depreciation dates (VazorDMDotInterm.cpp) -------------
    void setDotIntAnaDate(int reference, int category, const QVariant &date);
    QVariant nextDotDateAfter(rz::DateTime date) const;

    // ---- saving (VazorDMSave.cpp) -------------------------------------------
    void installSaveHooks();
    void cldsMainBeforeEdit();
    /// True when the asset \a id is gone or its DateModif differs from
    /// \a storedDateModif by 2.1 ms or more.
    bool IsModifiedByOther(int id, const QVariant &storedDateModif);
    /// Writes the change log in one transaction holding the row of the asset
    /// \a ownerId; false with FDbxErrors filled.
    bool applyMainUpdates(int ownerId);
    /// Holds the row of the asset \a id for the transaction, its family's
    /// composite's row first.
    void lockMainRow(int id);
    rz::RowGuard &rowGuard();
    rz::YearsGuard &yearsGuard();
    /// A detail-only save: the asset's row takes a change of its own (a new
    /// DateModif), so that the save checks and moves its concurrency key.
    void touchMainRow();
    /// Refuses the save of the member \a id (of type \a type) another user
    /// deleted (EVazor_DM 1) or saved (2) since its DateModif \a readDateModif
    /// was read.
    void checkNotChangedByOther(int id, int type, const QVariant &readDateModif);
    /// The asset or one of its details holds changes to save.
    bool hasPendingSave() const;
    /// True, with FDbxErrors filled and asking for a refresh, when another
    /// user deleted or saved a member of the family since it was read.
    bool familyChangedByOther();
    /// True, with FDbxErrors filled and asking for a refresh, when the save
    /// would rewrite a year that the folder's years \a folder show closed
    /// since the module read the years or the family: an annuity, an entry,
    /// a provision or a revaluation of such a year, or an asset's stored
    /// closed totals.
    bool rewritesYearsClosedSinceRead(const rz::FinancialYears &folder);
    /// An annuity the save deletes, as read.
    struct DeletedAnnuity
    {
        qint64 Id;
        qint64 Asset;
        rz::DateTime Start, End;
    };
    std::vector<DeletedAnnuity> deletedAnnuities();
    /// True, with FDbxErrors filled, when depreciation entries of an annuity
    /// of \a deleted are still stored once the save wrote everything (those
    /// of a closed year stay with it): they would point at nothing.
    bool leavesEntriesOf(const std::vector<DeletedAnnuity> &deleted);
    /// FDbxErrors holds only the refusal of the save for \a reason, named
    /// after the asset saved as a refusal of its row is.
    void refuseSave(const QString &reason);
    void dsProviMainBeforeUpdateRecord(rz::ChangeRecord &change, rz::UpdateKind kind, bool &applied);
    void dsProviMainUpdateError(rz::UpdateError &error);
    void deleteAssetRows(int id);
    /// Links or unlinks the component of a row of the component list,
    /// unless another user deleted or changed it (EVazor_DM 1 or 2).
    void linkComponent(const rz::ChangeRecord &change);
    void postToAccounting();
    /// The entry types an asset posts to the accounting, in their order,
    /// each with the bound date of its posting.
    std::array<std::pair<TEcrType, rz::DateTime>, 6> PostingBounds() const;
    void collectFailure(const std::exception_ptr &failure);
    void agregateFamilyPlans();
    void saveAttachedComponents(TZEPHDBXErrors *errors);
    /// Loads the navigation list's asset again (the family alone without the list).
    void reloadFromBrowse();
    bool confirmed(rz::AssetConfirmation what) const;
    void broadcastListRefresh();

    // ---- families (VazorDMFamily.cpp) --------------------------------------
    /// The current member is passed over by the walks of the family.
    bool skippedInWalk() const;
    void moveOnComponent(bool forward);
    /// After an attach or a detach: the composite's plans follow the family.
    void componentsChanged();
    /// When the composite's plans wait for it: its annuities rewritten as
    /// the aggregation of its components', and its gains and closed-years
    /// totals as theirs summed (VazorDMFamilySave.cpp).
    void CheckAgregatePlans();
    /// The current split component's annuities of the composite's periods
    /// take \a plan, its share of the composite's plan; true when one changed.
    bool writeSharedPlan(const std::vector<rz::AnnuityRow> &plan);
    /// The plans \a DotTypes of every component of the current composite
    /// recomputed, their entries rebuilt, and the composite's aggregated.
    void ReinitFamilyPlans(TDotTypes DotTypes, bool bRetrospective, bool bInvalideForcedDot);
    /// The family as a propagation reads it, and what it writes on each member.
    struct FamilyPropagation;
    /// UpdateComponents in three steps: the family read from the datasets
    /// (a detach that closed years forbid is refused), its values shared
    /// over its components through rz::CompositeSharing, and written back
    /// member by member, each rebuilt.
    FamilyPropagation readFamily();
    static void shareFamily(FamilyPropagation &family);
    void writeFamily(const FamilyPropagation &family);
    /// Moves onto the member \a id of the family read; a member missing
    /// raises the programming error of a broken family.
    void locateMember(int id);
    /// The current member's annuities as an aggregation reads them.
    void appendAnnuities(std::vector<rz::MemberAnnuity> &annuities);
    /// The days of a year in the current member's month spans.
    double daysPerYear() const;
    /// The Id_Bien of the family's components, those detached since the last save left out.
    std::vector<int> familyComponents() const;
    /// The fields a component inherits from its composite are read-only on
    /// its card (not while the family is written back): nature and
    /// derogatory flag, and for a split component its dates and
    /// retrospective flag too.
    void SetComponentFieldsReadOnly();

    // ---- the module's data --------------------------------------------------
    // Built in this order, destroyed in the reverse one; the datasets above outlive them all.
    std::unique_ptr<rz::Provider> dsProviRgCalc;
    std::unique_ptr<rz::RecordSaver> m_rulesSaver;             // over cldsRgCalc and dsProviRgCalc
    struct SampleAsset;
    std::shared_ptr<SampleAsset> m_sampleAsset; // what the evaluators read outside a computation
    std::map<int, std::unique_ptr<rz::ExpressionPlanFormulas>> m_taxFormulas; // by rule, at its first tax plan
    std::array<int, rz::EcrTypeCount> FEcrState{};
    std::array<quint16, rz::EcrTypeCount> FEcrStates{};
    std::unique_ptr<rz::StoredProc> SQLkvspUpdateEcritures;
    std::unique_ptr<rz::StoredProc> SQLkvspDeleteEcritures;
    std::unique_ptr<rz::StoredProc> SQLspPurgeAnaRepart;
    std::unique_ptr<TDatesDotInterm> m_datesDotInterm;
    int m_datesDotIntermAsset = 0; // the asset the list was filled for
    // The save's guard of the asset's row, its statements prepared once.
    std::unique_ptr<rz::RowGuard> m_rowGuard;
    std::unique_ptr<rz::YearsGuard> m_yearsGuard;
    TGlobalDataModule &m_globalData; // not owned
    rz::AssetModuleOwner *m_owner;   // not owned; nullptr: batch use
    rz::FinancialYears m_years;      // read from cldsExercices

    // The queries behind the datasets, and the provider of the family.
    std::vector<std::unique_ptr<rz::QueryRowSource>> m_queries;
    rz::QueryRowSource *SQLQyMain = nullptr;      // one of m_queries
    rz::QueryRowSource *SQLQyComponent = nullptr; // one of m_queries
    rz::QueryRowSource *SQLQyJournaux = nullptr;  // one of m_queries
    std::unique_ptr<rz::Provider> dsProviMain;
    std::unique_ptr<rz::StoredProc> SQLspInc; // bound at the first new identifier
    std::unique_ptr<rz::IdentifierPool> m_detailIds; // made at the first new detail row
    // While a rebuild writes the annuities: those whose posts asked for their
    // depreciation entries, in the order posted, built once the rebuild ends.
    std::optional<std::vector<qint64>> m_annuityEcrsDeferred;
    // The part of the composite's amounts (by column) that its attached
    // components give it, as the last propagation left it; unknown after the
    // family is read or its changes cancelled (readFamily then takes it from
    // the family as read).
    std::optional<std::map<QString, rz::Currency>> m_attachedPart;
    // While one entry type is built over the rows of a detail table: what the
    // lines read, taken once (those builds write entries only). Not owned.
    const rz::EcrSources *m_detailEcrSources = nullptr;
    std::unique_ptr<rz::FolderCalendar> m_calendar;  // kept by a CalendarScope only
    int m_voucherDraws = 0;                          // VoucherDraw scopes open
    rz::StampClock m_stamps;                         // the time the rows of a save or a rebuild are stamped with
    int m_provisionalVouchers = 0;                   // provisional voucher numbers handed out (-1 to -n)
    rz::FolderRuleRates m_rates;
    rz::CeilingCache m_ceilings; // over m_rates: the one way to the folder's rates
    std::unique_ptr<rz::ExpressionPlanFormulas> m_formulas;
    std::unique_ptr<rz::CalculationRules> m_rules;
    std::unique_ptr<rz::AnnuityRows> m_annuityRows;

    // The module's state, as the system names it.
    std::array<bool, 2> FbPlanBuildNeeded{};
    std::array<rz::DateTime, 2> FbPlanBuildBaseDate{};
    std::array<bool, rz::EcrTypeCount> FbEcrBuildNeeded{};
    bool FbCheckEcrStatesNeeded = false;
    bool FbUpdateComponentsNeeded = false;
    bool FbAgregatePlans = false;
    bool FbDurationChange = false;
    TZEPHDBXErrors FDbxErrors;
    QString FsDefaultCode;
    bool FbInhibCheckEcrState = false;
    bool FbInhibNotifyOptChange = false;
    bool FbPlansIsInBuild = false;
    bool FbEcrsIsInBuild = false;
    bool FbCancelling = false;
    bool FbInhibSynchroMain = false;
    bool FbInLoadingMain = false;
    std::unique_ptr<TZEPHStoredFieldsValue> FcldsMainSFV;
    std::unique_ptr<TZEPHStoredFieldsValue> FcldsAnnuiteSFV;
    std::unique_ptr<TZEPHStoredFieldsValue> FcldsProvSFV;
    std::unique_ptr<TZEPHStoredFieldsValue> FcldsRevalSFV;
    std::unique_ptr<TDotsObject> FDotsObject;
    QString FsComponentDescript;
    QString FsMainCptRiza;
    QList<int> FiComponentLinkedAdded;
    QList<int> FiComponentLinkedRemoved;
    bool FbClosedEcrFound = false;
    bool FbNotClosedEcrFound = false;
    bool FbEclComponentsLoading = false;
    bool FbEclComponentsSaving = false;
    std::unique_ptr<TZEPHStoredFieldsValue> m_eclSnapshot; // the component row before its edit
    rz::CompositeTotals m_eclTotals;                       // the composite row's totals
    bool FbInSaveAnaParam = false;
    int m_savedAssetId = 0;                                 // the asset whose save is being written
    rz::DateTime m_firstNotClosedWithFamily;                // FirstNotClosedEx when the family was read
    std::array<rz::Field *, 2> FfMainRegleCalcul{};         // fields of cldsMain, not owned
    std::array<rz::Field *, 2> FfMainDureeVie{};            // fields of cldsMain, not owned
    std::array<rz::Field *, rz::EcrTypeCount> FfAGenerer{}; // fields of cldsMain, not owned
    std::unique_ptr<rz::AssetAnalytics> FAnaModule;
    // The fields the handlers read on every scroll and every computed row,
    // one set per dataset, forgotten when it closes.
    rz::FieldRefs m_mainFields;
    rz::FieldRefs m_annuityFields;
    rz::FieldRefs m_provFields;
    rz::FieldRefs m_revalFields;
    rz::FieldRefs m_componentFields;
    rz::FieldRefs m_ecrFields;
};
