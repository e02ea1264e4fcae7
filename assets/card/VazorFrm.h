#pragma once

#include "assets/card/VazorCardCommands.h"
#include "assets/engine/AssetAnalytics.h" // the owner interface hands one over
#include "assets/module/AssetModuleOwner.h"
#include "framework/forms/RecordCard.h"

#include <QtCore/QPoint>
#include <QtCore/QPointer>
#include <QtGui/QIcon>

#include <array>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QLabel;
class TGlobalDataModule;
class TVazor_DM;
class TZEPHHelpList;

namespace Ui {
class TVazor_Frm;
class VazorDescriptionPage;
class VazorComptaPage;
class VazorPlansPage;
class VazorCessionPage;
class VazorDetailPage;
class VazorComposantsPage;
class VazorAnalytiquePage;
} // namespace Ui

namespace rz {
class CardGridModel;
class DataSet;
class DBGrid;
class DBLineEdit;
class DBRichEdit;
class WindowMessage;
} // namespace rz

/// "Divavuzoduduviz": the card of one asset, with its plans, disposal,
/// entries, revaluations and provisions. It owns its asset module
/// ("Vazor_DM"), created before the editors bind to it, and is the module's
/// owner: it asks the confirmations, shows the record again when it changed,
/// applies the options, and shows the page and the control of a field that a
/// check refused. Every rule is the module's; the card lays out, enables its
/// commands (vazorCommandStates) and forwards, each command under the guard
/// that shows its errors.
///
/// Pages: "Description", "Comptabilité", "Plans" (accounting and tax plans,
/// "Dérogatoire" for a derogatory asset), "Cession", "Ecritures",
/// "Réévaluations", "Provisions", "Note". A page of a later kind (components,
/// analytic distribution) is one more page set up like these.
///
/// Messages: UM_SHOW_FORM (the asset WParam, then LParam 0 nothing more, 1 a
/// new asset, 2 its deletion), UM_RECORD_CHANGED, UM_OPTIONS_CHANGED and
/// UM_LOOKUP_CHANGED. Closing saves first and stays open when the save did
/// not happen. The placement ("Vazor_Frm\") keeps the dock of "Profil" and
/// whether the cancelled entries are hidden ("cldsEcrFiltered").
class TVazor_Frm : public rz::RecordCard, public rz::AssetModuleOwner
{
    Q_OBJECT
public:
    static constexpr int HelpContext = 2210000;

    explicit TVazor_Frm(TGlobalDataModule &globals, QWidget *parent = nullptr);
    ~TVazor_Frm() override;

    TVazor_DM &Vazor_DM() const { return *FDataModule; }
    QAction *Action(rz::VazorCommand command) const { return m_actions[size_t(command)]; }
    /// The page shown.
    rz::VazorPage CurrentPage() const;
    void ShowPage(rz::VazorPage page);
    /// What the commands depend on, now.
    rz::VazorCardState CardState() const;
    /// Enables and shows the commands for the card's state.
    void UpdateCommands() override;
    /// The popup menu of the current page (the commands it shows).
    QMenu *PopupMenu();
    /// The grids of the plans and of the entries (their models style the cells).
    rz::DBGrid *PlanGrid(int which) const;
    rz::DBGrid *EntriesGrid() const;

    // The module's owner.
    rz::AssetOwnerKind ownerKind() const override { return rz::AssetOwnerKind::Card; }
    bool windowCreated() const override { return m_created; }
    void recordChanged(bool analytic) override;
    void optionsChanged() override;
    void focusControl(const QString &page, const QString &control) override;
    bool askTemplate() override;
    bool confirmed(rz::AssetConfirmation what) override;
    std::unique_ptr<rz::AssetAnalytics> createAnaModule(TVazor_DM &module) override;
    void analyticTypeChanged() override;

    /// The close query: the module's save; false keeps the card open.
    bool CanClose() override;

    // The commands.
    void aModifierExecute();
    void aSupprimerExecute() override;
    void aOKExecute();
    void aAnnulerExecute();
    void aRafraichirExecute();
    void aAjouterExecute() override;
    void aAppliquerModeleExecute();
    void aAppliquerTVAExecute();
    void aReinitPlanExecute(bool accounting, bool tax);
    void aVoirEcrAnnuleesExecute();
    void aVerifEcrExecute();
    void aGenDotIntExecute();
    void aSupDotIntExecute();
    /// "Recoder l'immobilisation...": the new code goes into the code box
    /// and the asset, saved with it.
    void RecodingRiza();
    /// Lays out "Analytique" for the asset's analytic type.
    void AdaptAnaTabset();
    /// "Dupliquer l'immobilisation...": the duplication dialog, after the
    /// module's checks.
    void aDupliquerExecute() override;
    /// "Eclatement...": the split dialog, then what entering the page shown starts.
    void aEclatementExecute();
    /// "Supprimer l'éclatement": the composite becomes a simple asset again.
    void aSupprimerEclatementExecute();
    void aAideExecute();
    /// "Attacher un composant...": the candidates' help list, then the chosen code attached.
    void aAttacherComposantExecute();
    /// Entering a page: its plans, entries or entry states brought up to date.
    void PageControlChange();

protected:
    void HandleMessage(rz::WindowMessage &message) override;
    void SelectRecord(qint32 id) override;
    void UMOptionsChanged() override;
    void UMRecordChanged(qint32 WParam) override;
    void UMLookupChanged(qint32 WParam);
    void SavePlacementValues(rz::SettingsStore &store, const QString &path) override;
    void RestorePlacementValues(rz::SettingsStore &store, const QString &path) override;

    void StartRecord(const QString &code) override;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void CreateActions();
    void BindControls();
    void SetUpGrids();
    void SetUpDetailPage(QWidget *page, Ui::VazorDetailPage &ui, rz::DataSet &details, const char *prefix,
                         rz::VazorCommand add, rz::VazorCommand remove, rz::VazorCommand post, rz::VazorCommand cancel);
    void CreateHelpLists();
    void ApplyAmountsLayout();
    void RefreshStateTexts();
    void RefreshGroupingLists();
    void ApplyTabImages();
    /// Posts the revaluation or provision being typed (Enter, Ctrl+E in its frame).
    void PostDetail(rz::DataSet &details);
    /// The gross value of the components in service, under the component list.
    void RefreshComponentTotal();
    /// "Analytique": in an integrated folder only, bound to the analytic module.
    void SetUpAnalyticPage();
    /// The analytic facts of the commands.
    void AnalyticState(rz::VazorCardState &s) const;

    std::unique_ptr<TVazor_DM> FDataModule;
    TGlobalDataModule &m_globals;
    std::unique_ptr<Ui::TVazor_Frm> m_ui;
    std::unique_ptr<Ui::VazorDescriptionPage> m_description;
    std::unique_ptr<Ui::VazorComptaPage> m_compta;
    std::unique_ptr<Ui::VazorPlansPage> m_plans;
    std::unique_ptr<Ui::VazorCessionPage> m_cession;
    std::unique_ptr<Ui::VazorDetailPage> m_reval;
    std::unique_ptr<Ui::VazorDetailPage> m_prov;
    std::unique_ptr<Ui::VazorComposantsPage> m_composants;
    QWidget *m_tsComposants = nullptr; // Qt child of the pages
    std::unique_ptr<Ui::VazorAnalytiquePage> m_analytique;
    QWidget *m_tsAnalytique = nullptr; // Qt child of the pages
    QWidget *m_content = nullptr; // Qt child of the dock host
    std::array<QAction *, rz::VazorCommandCount> m_actions{};
    QMenu *m_reinitMenu = nullptr;
    QMenu *m_popup = nullptr;
    std::array<rz::CardGridModel *, 4> m_gridModels{}; // accounting, tax, derogatory plans; entries
    TZEPHHelpList *m_helpListBiens = nullptr;          // Qt child
    TZEPHHelpList *m_helpListCpts = nullptr;           // Qt child
    TZEPHHelpList *m_helpListProfils = nullptr;        // Qt child
    TZEPHHelpList *m_helpListComposants = nullptr;     // Qt child
    QPoint FValResidLeft;                              // the residual value's designed place (row, column of its grid)
    bool m_created = false;
    bool m_pageChanging = false;
    QList<QIcon> m_tabImages;             // the pages' pictures, made at their first showing
    std::optional<bool> m_tabImagesShown; // as last applied; none yet
    int m_tabImagesCount = 0;             // pages when last applied
};

/// Shows the one asset card on the folder of \a globals (created when none
/// is open) and asks it for the asset \a iID with the action \a iAction (0
/// nothing more, 1 a new asset, 2 its deletion): "&Fiche" and the rows of the
/// assets list. What the card raises doing so reaches the caller (code 1001:
/// the asset is gone).
TVazor_Frm *ShowVazorFrm(TGlobalDataModule &globals, qint32 iID = 0, qint32 iAction = 0);
