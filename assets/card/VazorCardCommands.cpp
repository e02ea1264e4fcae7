#include "assets/card/VazorCardCommands.h"

#include "assets/engine/AssetAnalytics.h"

namespace rz {

namespace {

// The rules of the record commands (the data-set actions): move while not
// at that end; start a record or an edit on a modifiable dataset that is not
// editing; post or cancel an edit in progress.
bool canMovePrior(const DataSetFacts &d)
{
    return d.active && !d.bof;
}
bool canMoveNext(const DataSetFacts &d)
{
    return d.active && !d.eof;
}
bool canStartEdit(const DataSetFacts &d)
{
    return d.active && d.modifiable && !d.editing;
}
bool canEndEdit(const DataSetFacts &d)
{
    return d.active && d.modifiable && d.editing;
}

} // namespace

VazorCommandStates vazorCommandStates(const VazorCardState &s)
{
    VazorCommandStates states;
    const auto set = [&states](VazorCommand command, bool enabled) -> VazorCommandState & {
        VazorCommandState &state = states[size_t(command)];
        state.enabled = enabled;
        return state;
    };
    const bool asset = s.record != AssetRecord::None && s.main.active;
    const bool pending = s.record == AssetRecord::Edited || s.record == AssetRecord::New || s.analyticChanged;
    const bool writable = s.main.active && s.main.modifiable;

    set(VazorCommand::Modifier, asset && canStartEdit(s.main));
    set(VazorCommand::Supprimer, asset && s.canDeleteMain);
    set(VazorCommand::OK, pending);
    set(VazorCommand::Annuler, pending);
    set(VazorCommand::Rafraichir, s.main.active && !pending);
    set(VazorCommand::Precedent, canMovePrior(s.browse));
    set(VazorCommand::Suivant, canMoveNext(s.browse));
    set(VazorCommand::Ajouter, canStartEdit(s.main));
    set(VazorCommand::ListeAide, true);
    set(VazorCommand::AppliquerModele, asset && writable);

    // Amounts typed including VAT have no VAT of their own.
    const bool vatShown = !s.amountsTTC && s.vatRateSet;
    VazorCommandState &vat = set(VazorCommand::AppliquerTVA, vatShown && s.vatFocused && s.vatWritable);
    vat.visible = vatShown;
    vat.inPopup = vatShown && s.page == VazorPage::Description;

    const bool revaluationsPage = s.page == VazorPage::Reevaluations;
    set(VazorCommand::AjouterReval, asset && canStartEdit(s.revaluations)).inPopup = revaluationsPage;
    set(VazorCommand::SupprimerReval, asset && s.canDeleteReval).inPopup = revaluationsPage;
    set(VazorCommand::ValiderReval, canEndEdit(s.revaluations)).inPopup = revaluationsPage;
    set(VazorCommand::AnnulerReval, canEndEdit(s.revaluations)).inPopup = revaluationsPage;
    const bool provisionsPage = s.page == VazorPage::Provisions;
    set(VazorCommand::AjouterProv, asset && canStartEdit(s.provisions)).inPopup = provisionsPage;
    set(VazorCommand::SupprimerProv, asset && s.canDeleteProv).inPopup = provisionsPage;
    set(VazorCommand::ValiderProv, canEndEdit(s.provisions)).inPopup = provisionsPage;
    set(VazorCommand::AnnulerProv, canEndEdit(s.provisions)).inPopup = provisionsPage;

    const bool plansPage = asset && s.page == VazorPage::Plans;
    for (VazorCommand command : {VazorCommand::ReinitPlans, VazorCommand::ReinitPlanCpt, VazorCommand::ReinitPlanFisc,
                                 VazorCommand::ReinitPlanCptFisc})
        set(command, plansPage);

    const bool entriesPage = asset && s.page == VazorPage::Ecritures;
    set(VazorCommand::VoirEcrAnnulees, entriesPage).checked = s.cancelledShown;
    set(VazorCommand::VerifEcr, entriesPage);
    set(VazorCommand::GenDotInt, entriesPage && !s.composite);
    set(VazorCommand::SupDotInt, entriesPage && s.entryIsDotInt);
    // A split works on the asset shown, not on a code being typed.
    set(VazorCommand::Eclatement, asset && s.canSplit && s.codeBoxIsCode);
    set(VazorCommand::SupprimerEclatement, asset && s.canUnSplit && s.codeBoxIsCode);
    set(VazorCommand::Recoder, asset && writable);
    set(VazorCommand::Dupliquer, asset && writable);
    set(VazorCommand::Aide, s.helpAvailable);

    // The family: the components of a composite are attached, detached and
    // shown from its "Composants" page; every member leads to the others.
    const bool componentsPage = s.page == VazorPage::Composants;
    const bool composite = asset && s.composite;
    set(VazorCommand::AttacherComposant, composite && s.main.modifiable).inPopup = componentsPage;
    set(VazorCommand::DetacherComposant, composite && s.main.modifiable && s.componentRow && s.attachedRow).inPopup =
        componentsPage;
    set(VazorCommand::VoirComposant, composite && s.componentRow).inPopup = componentsPage;
    set(VazorCommand::VoirCompose, asset && s.component).inPopup = false;
    for (VazorCommand command : {VazorCommand::ComposantSuivant, VazorCommand::ComposantPrecedent}) {
        VazorCommandState &walk = set(command, asset && s.familyWalk);
        walk.visible = asset && (s.composite || s.component);
        walk.inPopup = false;
    }
    states[size_t(VazorCommand::VoirCompose)].visible = asset && (s.composite || s.component);

    // The distribution of the asset's own, typed section by section on "Analytique".
    const bool ownDistribution =
        asset && s.analyticModule && s.analyticType == AssetAnalytics::OwnDistribution && s.main.modifiable;
    const bool sectionsInPopup = s.page == VazorPage::Analytique && s.analyticType == AssetAnalytics::OwnDistribution;
    set(VazorCommand::AjouterSection, ownDistribution && canStartEdit(s.analyticSections)).inPopup = sectionsInPopup;
    set(VazorCommand::SupprimerSection, ownDistribution && s.analyticSectionRow && !s.analyticSections.editing)
        .inPopup = sectionsInPopup;
    set(VazorCommand::ValiderSection, ownDistribution && canEndEdit(s.analyticSections)).inPopup = sectionsInPopup;
    set(VazorCommand::AnnulerSection, ownDistribution && canEndEdit(s.analyticSections)).inPopup = sectionsInPopup;
    // The history needs the analytic module, which only an integrated folder has.
    set(VazorCommand::HistoriqueAna,
        asset && s.analyticModule && (s.page == VazorPage::Ecritures || s.page == VazorPage::Analytique))
        .inPopup = s.integrated && s.analyticModule;
    return states;
}

} // namespace rz
