#pragma once

#include "framework/forms/RecordCard.h"

#include <memory>

class QAction;
class QWidget;
class TGlobalDataModule;
class TTemplates_DM;
class TZEPHHelpList;

namespace rz {
class DBLineEdit;
}

namespace Ui {
class TTemplates_Frm;
}

/// "Modèles": the card of the asset templates. It owns its module
/// ("Templates_DM"), created before the editors bind to it. Each value of a
/// template sits beside its apply box ("Appliquer") on the pages "Données
/// références" (groupings, typed freely, nature, year type, ceiling
/// category, rules, lives, derogatory), "Autres données" (accounts, entries
/// to post, business tax, complementary depreciation), "Analytique"
/// (integrated folders: the distribution type and, by type, the model with
/// its distribution or the section with its warning) and "Note".
///
/// The card pieces of rz::RecordCard: the code box (rename a new template,
/// move to a template of that code, start one carrying it), "Profil
/// précédent"/"Profil suivant" in code order beside the code and in
/// "Intitulé;Code" order beside the name, and the dockable "Profil" panel
/// (OK, Annuler, Aide). The help list ("Liste d'aide à la saisie", the
/// options' key): on an account box of an integrated folder the accounting's
/// accounts, elsewhere the templates.
///
/// Messages: UM_RECORD_CHANGED (WParam 1 when the template's model exists),
/// UM_OPTIONS_CHANGED, UM_LOOKUP_CHANGED. Closing saves first and stays open
/// when the save fails.
class TTemplates_Frm : public rz::RecordCard
{
    Q_OBJECT
public:
    static constexpr int HelpContext = 2244000;
    /// The analytic types whose panels the page "Analytique" shows.
    static constexpr int ModelType = 1301;
    static constexpr int SectionType = 1302;

    explicit TTemplates_Frm(TGlobalDataModule &globals, QWidget *parent = nullptr);
    ~TTemplates_Frm() override;

    TTemplates_DM &Templates_DM() const { return *FDataModule; }
    /// The command of that object name ("aAjouter", "aOK" ...).
    QAction *Action(const QString &name) const;

    /// The close query: the module's save; false keeps the card open.
    bool CanClose() override;

    void aAnnulerExecute();
    /// Shows the analytic panels of the template's type; the distribution
    /// when \a modelFound.
    void ShowAnalyticPanels(bool modelFound);

protected:
    void HandleMessage(rz::WindowMessage &message) override;
    void UMRecordChanged(qint32 WParam) override;
    void UMOptionsChanged() override;

    void StartRecord(const QString &code) override;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void CreateActions();
    void BindControls();
    void CreateHelpLists();

    TGlobalDataModule &m_globals;
    std::unique_ptr<TTemplates_DM> FDataModule;
    std::unique_ptr<Ui::TTemplates_Frm> m_ui;
    QWidget *m_content = nullptr;               // Qt child of the dock host
    TZEPHHelpList *m_helpListCpts = nullptr;    // Qt child
    TZEPHHelpList *m_helpListProfils = nullptr; // Qt child
};
