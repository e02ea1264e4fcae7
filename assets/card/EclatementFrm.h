#pragma once

#include <QtWidgets/QDialog>

#include <array>
#include <memory>

class QAction;
class QMenu;
class TVazor_DM;
namespace Ui {
class TEclatement_Frm;
}

/// "Eclatement de l'immobilisation [code] [label]": the components an asset
/// is split into, over the module's working rows (JvMdEclComponents, showing
/// the split components not deleted, and the composite row
/// JvMdEclComposite): the asset's starting values, the split date and
/// whether closed annuities are computed again, the rows with the current
/// one's editors, and the totals given so far.
///
/// "&Eclater" (while something changed or a row is typed, with "Annuler"
/// beside it) checks the rows and applies the split, then closes; otherwise
/// the button reads "Fermer". What a command raises is shown and the dialog
/// stays open with what was typed. The layout follows the folder's options
/// (UM_OPTIONS_CHANGED): amounts with or without VAT, the business-tax base
/// of an asset subject to it. The placement is kept under "Eclatement_Frm\".
class TEclatement_Frm : public QDialog
{
    Q_OBJECT
public:
    static constexpr int HelpContext = 2213600;

    /// The commands of the dialog.
    enum Command {
        Ajouter,
        Modifier,
        Supprimer,
        Valider,
        AnnulerLigne,
        AppliquerTVA,
        Pourcent,
        Eclater,
        Annuler,
        Aide,
        CommandCount
    };

    /// \a module: not owned, outlives the dialog; ready for a split (PrepareSplit).
    explicit TEclatement_Frm(TVazor_DM &module, QWidget *parent = nullptr);
    ~TEclatement_Frm() override;

    QAction *Action(Command command) const { return m_actions[command]; }
    /// Enables and shows the commands, the paired buttons and the caption
    /// of "&Eclater" / "Fermer" for the state of the rows.
    void UpdateCommands();
    /// The popup menu of the component rows.
    QMenu *PopupMenu();

    void aAppliquerTVAExecute();
    void aPourcentExecute();
    void aEclaterExecute();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void CreateActions();
    void BindControls();
    /// Lays the dialog out for the folder's options and the asset.
    void UMOptionsChanged();
    /// The grid's columns for the amounts with or without VAT and the business tax.
    void LayGridColumns();
    void RestorePlacement();
    void WidenToColumns();
    /// Something to apply: the composite row or a component row changed,
    /// or a row is being typed.
    bool SplitPending() const;

    TVazor_DM &m_module;
    std::unique_ptr<Ui::TEclatement_Frm> m_ui;
    std::array<QAction *, CommandCount> m_actions{};
    QMenu *m_popup = nullptr; // Qt child
    bool m_placed = false;
    bool m_amountsTTC = false; // as laid out by the last UM_OPTIONS_CHANGED
    bool m_taxPro = true;
};

/// "Eclatement...": readies the asset of \a module for a split, then runs the
/// split dialog once, modal; the dialog is freed when it closes.
void ShowEclatementFrm(TVazor_DM &module, QWidget *parent = nullptr);
