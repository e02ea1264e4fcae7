#pragma once

#include <array>

namespace rz {

/// The pages of the asset card, in their order.
enum class VazorPage {
    Description,
    Comptabilite,
    Plans,
    Cession,
    Ecritures,
    Reevaluations,
    Provisions,
    Note,
    Composants,
    Analytique
};

/// The commands of the asset card, in the order of its menu.
enum class VazorCommand {
    Modifier,            ///< "Modifier l'immobilisation"
    Supprimer,           ///< "Supprimer l'immobilisation"
    OK,                  ///< "OK"
    Annuler,             ///< "Annuler"
    Rafraichir,          ///< "Rafraichir les données"
    Precedent,           ///< "Immobilisation précédente"
    Suivant,             ///< "Immobilisation suivante"
    Ajouter,             ///< "Ajouter une nouvelle immobilisation"
    ListeAide,           ///< "Liste d'aide à la saisie"
    AppliquerModele,     ///< "Appliquer un modèle..."
    AppliquerTVA,        ///< "Appliquer la TVA à %2.2f"
    AjouterReval,        ///< "Ajouter une nouvelle réévaluation"
    SupprimerReval,      ///< "Supprimer la réévaluation"
    ValiderReval,        ///< "Valider la réévaluation"
    AnnulerReval,        ///< "Annuler la réévaluation"
    AjouterProv,         ///< "Ajouter une nouvelle provision"
    SupprimerProv,       ///< "Supprimer la provision"
    ValiderProv,         ///< "Valider la provision"
    AnnulerProv,         ///< "Annuler la provision"
    ReinitPlans,         ///< the submenu "Réinitialiser les plans"
    ReinitPlanCpt,       ///< "Réinitialiser le plan comptable"
    ReinitPlanFisc,      ///< "Réinitialiser le plan fiscal"
    ReinitPlanCptFisc,   ///< "Réinitialiser le plan comptable et le plan fiscal"
    VoirEcrAnnulees,     ///< "Voir les écritures annulées"
    VerifEcr,            ///< "Vérifier les écritures"
    GenDotInt,           ///< "Génére dotation intermédiaire..."
    SupDotInt,           ///< "Supprime la dotation intermédiaire"
    Eclatement,          ///< "Eclatement..."
    SupprimerEclatement, ///< "Supprimer l'éclatement"
    Recoder,             ///< "Recoder l'immobilisation..."
    Dupliquer,           ///< "Dupliquer l'immobilisation..."
    Aide,                ///< "Aide"
    AttacherComposant,   ///< "Attacher un composant..."
    DetacherComposant,   ///< "Détacher le composant"
    VoirComposant,       ///< "Voir le composant"
    VoirCompose,         ///< "Voir le composé"
    ComposantSuivant,    ///< "Voir le composant suivant"
    ComposantPrecedent,  ///< "Voir le composant précédent"
    AjouterSection,      ///< "Ajouter une nouvelle section"
    SupprimerSection,    ///< "Supprimer la section"
    ValiderSection,      ///< "Valider la section"
    AnnulerSection,      ///< "Annuler la section"
    HistoriqueAna,       ///< "Historique des répartitions analytiques..."
};
inline constexpr int VazorCommandCount = int(VazorCommand::HistoriqueAna) + 1;

/// A dataset as its record commands see it.
struct DataSetFacts
{
    bool active = true;     ///< open
    bool modifiable = true; ///< open and not read-only
    bool editing = false;   ///< in edit or insert
    bool bof = false;       ///< at the beginning
    bool eof = false;       ///< at the end
};

/// Where the asset stands.
enum class AssetRecord {
    None,      ///< no asset (an empty folder)
    Unchanged, ///< as read
    Edited,    ///< being edited, or changed and not saved
    New,       ///< a new asset not saved yet
};

/// What the commands of the asset card depend on, read from the card and its
/// module at one moment.
struct VazorCardState
{
    VazorPage page = VazorPage::Description;
    AssetRecord record = AssetRecord::Unchanged;
    DataSetFacts main;            ///< the asset (cldsMain)
    DataSetFacts browse;          ///< the navigation list
    DataSetFacts revaluations;    ///< cldsReval
    DataSetFacts provisions;      ///< cldsProv
    bool analyticChanged = false; ///< the analytic distribution was changed
    bool canDeleteMain = false;   ///< the module allows deleting the asset
    bool canDeleteReval = false;
    bool canDeleteProv = false;
    bool integrated = false;     ///< an integrated folder
    bool codeBoxIsCode = true;   ///< the code box shows the asset's code
    bool composite = false;      ///< the asset is a composite
    bool component = false;      ///< the asset is a component of a composite
    bool familyWalk = false;     ///< the module can move between the members of the family
    bool canSplit = false;       ///< the module allows splitting the asset
    bool canUnSplit = false;     ///< the module allows undoing its split
    bool componentRow = false;   ///< the component list has a current row
    bool attachedRow = false;    ///< that row is an attached component (not issued from a split)
    bool entryIsDotInt = false;  ///< the current entry is an intermediate depreciation
    bool cancelledShown = false; ///< the cancelled entries show
    bool amountsTTC = false;     ///< amounts are typed including VAT
    bool vatRateSet = false;     ///< the folder's default VAT rate is above 0
    bool vatFocused = false;     ///< the VAT edit has the focus
    bool vatWritable = false;    ///< the VAT field can be modified
    bool helpAvailable = false;
    bool analyticModule = false;     ///< the asset module has its analytic module
    int analyticType = 0;            ///< the asset's analytic type (Id_TypeAnalytique)
    DataSetFacts analyticSections;   ///< the distribution being typed
    bool analyticSectionRow = false; ///< that distribution shows a row
};

/// One command: whether it may run, shows, shows ticked, and shows in the
/// card's popup menu (on the current page).
struct VazorCommandState
{
    bool enabled = false;
    bool visible = true;
    bool checked = false;
    bool inPopup = true;
};

using VazorCommandStates = std::array<VazorCommandState, VazorCommandCount>;

/// Every command of the asset card for \a state: the one place that says
/// what may run.
VazorCommandStates vazorCommandStates(const VazorCardState &state);

inline const VazorCommandState &at(const VazorCommandStates &states, VazorCommand command)
{
    return states[size_t(command)];
}

} // namespace rz
