#include "shell/MainCommands.h"

#include "shell/MainCommandStates.h"

namespace rz {

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

MainCommandInfo command(const char *id, const char *caption, const char *hint, const char *icon, const char *page,
                        const char *group, const char *shortcut = "")
{
    return MainCommandInfo{s(id), s(caption), s(hint), s(icon), s(page), s(group), {}, s(shortcut), false};
}

/// An item of a drop-down holder: it shows the holder's picture.
MainCommandInfo item(const char *id, const char *caption, const char *hint, const char *page, const char *group,
                     const char *holder)
{
    return MainCommandInfo{s(id), s(caption), s(hint), {}, s(page), s(group), s(holder), {}, false};
}

MainCommandInfo menuCommand(const char *id, const char *caption, const char *hint, const char *icon,
                            const char *shortcut = "")
{
    MainCommandInfo info = command(id, caption, hint, icon, "", "", shortcut);
    info.inApplicationMenu = true;
    return info;
}

} // namespace

const QList<MainPageInfo> &MainCommands::pages()
{
    static const QList<MainPageInfo> list{
        {s(MainPages::Dossier), s("&Dossier"), -1},          {s(MainPages::Fichier), s("&Fichier"), 0},
        {s(MainPages::Comptabilite), s("&Comptabilité"), 0}, {s(MainPages::Analytique), s("&Analytique"), 0},
        {s(MainPages::Impression), s("&Impression"), 0},     {s(MainPages::Outils), s("&Outils"), 0},
        {s(MainPages::AdminOutils), s("Outils"), 1},         {s(MainPages::Administration), s("Administration"), 1},
        {s(MainPages::Transfert), s("Transfert"), 1},
    };
    return list;
}

const QList<MainCommandInfo> &MainCommands::commands()
{
    using P = MainPages;
    static const QList<MainCommandInfo> list{
        // "&Dossier"
        command("aClose", "&Fermer", "Ferme un dossier", "SP_DialogCloseButton", P::Dossier, "Dossier"),
        command("aOpen", "&Ouvrir", "Ouvre un dossier", "SP_DialogOpenButton", P::Dossier, "Dossier", "Ctrl+O"),
        command("aQuit", "&Quitter", "Quitte l'application", "SP_BrowserStop", P::Dossier, "Dossier", "Ctrl+Q"),
        command("aSetAdminMode", "Administration", "Ouverture du mode administration", "SP_DialogResetButton",
                P::Dossier, "Mode"),
        command("aSetRizaMode", "Immobilisation", "Retour au mode immobilisation", "SP_FileIcon", P::Dossier, "Mode"),
        command("aPrefDossier", "Dossier", "Préférences du dossier, informations société", "SP_FileDialogInfoView",
                P::Dossier, "Préférences"),
        item("aaPrefDossier", "Dossier", "Préférences du dossier", P::Dossier, "Préférences", "aPrefDossier"),
        item("aaPrefSociete", "Société", "Informations société", P::Dossier, "Préférences", "aPrefDossier"),
        command("aExercices", "Exercices", "Exercices et clôture", "SP_FileDialogListView", P::Dossier, "Exercices"),
        item("aaExercices", "Exercices", "Paramétrage des exercices", P::Dossier, "Exercices", "aExercices"),
        item("aaClotureEx", "Clôture exercice", "Clôture d'exercice", P::Dossier, "Exercices", "aExercices"),
        // "&Fichier"
        command("aJournaux", "Journaux", "Visualisation des intitulés de journaux comptables",
                "SP_FileDialogDetailedView", P::Fichier, "Configuration"),
        command("aParmGen", "Paramétres &généraux", "Affectation comptes, journaux. Coefficients dégressifs",
                "SP_FileDialogInfoView", P::Fichier, "Configuration"),
        command("aPlafond", "&Plafonds", "Plafonds montants amortis", "SP_ArrowUp", P::Fichier, "Configuration"),
        command("aModeles", "&Modèles", "Modèles d'immobiliations", "SP_FileLinkIcon", P::Fichier, "Configuration"),
        command("aRegles", "Règles de calculs", "Règles pour les caluls d'amortissements", "SP_FileDialogContentsView",
                P::Fichier, "Configuration"),
        command("aListesRiza", "&Listes", "Listes d'immobilisations", "SP_FileDialogListView", P::Fichier,
                "Divavuzoduduviz"),
        command("aFicheRiza", "&Fiche", "Fiche de saisie/visualisation pour les immobilisations", "SP_FileIcon",
                P::Fichier, "Divavuzoduduviz"),
        command("aRegroupements", "Regroupements", "Regroupements", "SP_DirIcon", P::Fichier, "Regroupements"),
        item("aaRegroupement1", "Regroupements de type 1...", "", P::Fichier, "Regroupements", "aRegroupements"),
        item("aaRegroupement2", "Regroupements de type 2...", "", P::Fichier, "Regroupements", "aRegroupements"),
        item("aaRegroupement3", "Regroupements de type 3...", "", P::Fichier, "Regroupements", "aRegroupements"),
        command("aListesCredBail", "&Listes", "Listes de crédits bails", "SP_FileDialogListView", P::Fichier,
                "Crédits Bails"),
        command("aFicheCredBail", "&Fiche", "Fiche de saisie/visualisation pour les crédits bails", "SP_FileLinkIcon",
                P::Fichier, "Crédits Bails"),
        // "&Comptabilité"
        command("aTrfDot", "Transfert des &dotations", "Transferts des écritures de dotation définitives",
                "SP_ArrowRight", P::Comptabilite, "Ecritures"),
        command("aDotInt", "Dotations &Intermédiaires", "Génération des écritures de dotations intermédiaires",
                "SP_MediaSeekForward", P::Comptabilite, "Ecritures"),
        command("aExportEcr", "Exporter des écritures", "Exporter des écritures vers une comptabilité externe",
                "SP_DialogSaveButton", P::Comptabilite, "Ecritures"),
        // "&Analytique"
        command("aModeleAnalytique", "Modèles", "Modèles de ventilations analytiques", "SP_FileIcon", P::Analytique,
                "Analytique"),
        command("aPlans", "Plans", "Plans analytiques", "SP_FileDialogListView", P::Analytique, "Analytique"),
        // "&Outils"
        command("aGenerateurEtat", "&Générateur d'états", "Accès au générateur d'états", "SP_FileDialogContentsView",
                P::Outils, "Etats"),
        command("aRecalculPlan", "&Recalcul", "Recalcul des plans d'amortissements", "SP_BrowserReload", P::Outils,
                "Plans"),
        // "Outils" of the administration
        command("aBaseCreate", "Créer", "Créer un dossier", "SP_FileDialogNewFolder", P::AdminOutils, "Dossier"),
        command("aBaseDelete", "Supprimer", "Supprimer un dossier", "SP_TrashIcon", P::AdminOutils, "Dossier"),
        command("aBaseDetach", "Détacher", "Détacher un dossier", "SP_FileDialogToParent", P::AdminOutils, "Dossier"),
        command("aBaseAttach", "Attacher", "Attacher un dossier", "SP_FileDialogBack", P::AdminOutils, "Dossier"),
        command("aBaseSave", "Sauvegarder un dossier", "Sauvegarder un dossier", "SP_DialogSaveButton", P::AdminOutils,
                "Sauvegarde"),
        command("aBaseRestore", "Restaurer un dossier", "Restaurer un dossier", "SP_ArrowBack", P::AdminOutils,
                "Sauvegarde"),
        command("aVerif", "Vérifier le dossier", "Vérifier le dossier", "SP_DialogApplyButton", P::AdminOutils,
                "Outils"),
        // "Administration"
        command("aUserList", "Liste", "Liste des utilisateurs", "SP_DirHomeIcon", P::Administration, "Utilisateurs"),
        // "Transfert"
        command("aImportRiza", "Importation", "Importation d'immobilisations", "SP_ArrowDown", P::Transfert,
                "Importation"),
        // The application menu.
        menuCommand("aHelpSummary", "Sommaire de l'aide...", "Sommaire de l'aide", "SP_DialogHelpButton", "F1"),
        menuCommand("aHelpIndex", "Index de l'aide...", "Index de l'aide", "SP_FileDialogContentsView"),
        menuCommand("aHelpSearch", "Rechercher dans l'aide...", "Rechercher dans l'aide", "SP_FileDialogInfoView"),
        menuCommand("aAboutBox", "A propos...", "A propos", "SP_MessageBoxInformation"),
    };
    return list;
}

const MainCommandInfo *MainCommands::find(const QString &id)
{
    for (const MainCommandInfo &info : commands())
        if (info.id == id)
            return &info;
    return nullptr;
}

QString MainCommands::iconOf(const MainCommandInfo &info)
{
    if (info.parent.isEmpty())
        return info.icon;
    const MainCommandInfo *holder = find(info.parent);
    return holder ? holder->icon : QString();
}

QList<const MainCommandInfo *> MainCommands::itemsOf(const QString &holder)
{
    QList<const MainCommandInfo *> items;
    for (const MainCommandInfo &info : commands())
        if (info.parent == holder)
            items << &info;
    return items;
}

} // namespace rz
