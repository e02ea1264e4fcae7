#pragma once

#include "framework/forms/RecordCard.h"

#include <memory>

class QAction;
class QWidget;
class TCreditsBails_DM;
class TGlobalDataModule;
class TZEPHHelpList;

namespace Ui {
class TCreditsBails_Frm;
}

/// "Biens en crédit bail ou location": the card of one leased or rented
/// good. It owns its module ("CreditsBails_DM"), created before the editors
/// bind to it, and forwards every command to it under the guard that shows
/// its errors. Pages "Description" (groups "Caractéristiques ",
/// "Acquisition ", "Taxe professionnelle ") and "Note".
///
/// The card pieces of rz::RecordCard: the code box (rename a new lease, move
/// to the lease of that code, start one carrying it), "Bien précédent"/"Bien
/// suivant" in code order beside the code and in "Intitulé;Code" order beside
/// the name and the lessor, the dockable "Profil" panel (OK, Annuler, Aide)
/// kept with the placement ("CreditsBails_Frm\"), and "Recoder le bien...".
/// Amounts entered with VAT (the folder's EditTTC) show one amount,
/// "Montant TTC:"; otherwise "Appliquer la TVA à <rate>" fills the VAT.
///
/// Messages: UM_SHOW_FORM (the lease WParam, then LParam 0 nothing more, 1 a
/// new lease, 2 its deletion after the confirmation), UM_RECORD_CHANGED,
/// UM_OPTIONS_CHANGED, UM_LOOKUP_CHANGED. Closing saves first and stays open
/// when the save fails.
class TCreditsBails_Frm : public rz::RecordCard
{
    Q_OBJECT
public:
    static constexpr int HelpContext = 1000000;
    static constexpr int DescriptionHelpContext = 2211000;
    static constexpr int NoteHelpContext = 2218000;

    /// Raises "Aucun exercice n'est défini" (no card) when the folder has no year.
    explicit TCreditsBails_Frm(TGlobalDataModule &globals, QWidget *parent = nullptr);
    ~TCreditsBails_Frm() override;

    TCreditsBails_DM &CreditsBails_DM() const { return *FDataModule; }
    /// The command of that object name ("aAjouter", "aOK" ...).
    QAction *Action(const QString &name) const;
    /// Enables and shows the commands for the card's state.
    void UpdateCommands() override;

    /// The close query: the module's save; false keeps the card open.
    bool CanClose() override;

    void aAjouterExecute() override;
    void aSupprimerExecute() override;
    void aOKExecute();
    void aAnnulerExecute();
    void aRafraichirExecute();
    void aAppliquerTVAExecute();
    void aRecoderExecute();

protected:
    void HandleMessage(rz::WindowMessage &message) override;
    void SelectRecord(qint32 id) override;
    void UMRecordChanged(qint32 WParam) override;
    void UMOptionsChanged() override;

    void StartRecord(const QString &code) override;

    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void CreateActions();
    void BindControls();
    void CreateHelpList();
    /// The business-tax base looks read-only while the lease is not subject.
    void ShowTaxBaseState();
    /// The page "Description" and the editor of a field a post refused.
    void FocusRefusedField(const QString &fieldName);

    TGlobalDataModule &m_globals;
    std::unique_ptr<TCreditsBails_DM> FDataModule;
    std::unique_ptr<Ui::TCreditsBails_Frm> m_ui;
    QWidget *m_content = nullptr;        // Qt child of the dock host
    TZEPHHelpList *m_helpList = nullptr; // Qt child
};

/// Shows the one lease card (created when none is open) on \a iID with the
/// action \a iAction of UM_SHOW_FORM.
TCreditsBails_Frm *ShowCreditsBailsFrm(TGlobalDataModule &globals, qint32 iID, qint32 iAction);
