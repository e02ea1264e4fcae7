#pragma once

#include "framework/forms/KVMDIChildFrm.h"

#include <QtCore/QList>

#include <memory>

class QAction;
class QMenu;
class TGlobalDataModule;
class TParamsGenEcr_DM;
class TZEPHHelpList;

namespace rz {
class CoefficientCellDelegate;
class CoefficientGridModel;
class DBLineEdit;
} // namespace rz
namespace Ui {
class TParamsGenEcr_Frm;
}

/// "Paramètres généraux": on the page "Journaux" the journal of each kind of
/// entry, on the page "Comptes" one tab per asset nature with its thirteen
/// accounts, on the page "Coeff. dégressifs" the declining-balance
/// coefficients as a grid of application dates by duration bounds. One OK
/// saves the three pages together (the module's ApplyUpdates).
///
/// The window counts as modified while a dataset of the module holds a
/// change or a cell of the grid was typed in: "OK" and "Annuler" are enabled
/// then, and "Annuler" takes the place of "Fermer". Closing saves what is
/// pending; when that save fails the window stays open with everything
/// typed. "Rafraichir les données" (F5, at rest only) reads everything again,
/// the grid included.
///
/// Commands of the grid (its page only, also in its context menu): "Ajouter
/// une date de mise en application...", "Ajouter une frontière de
/// durée...", "Supprimer la date de mise en application" (not on "Depuis
/// l'origine") and "Supprimer la frontière de durée" (not on "au delà"). In
/// an integrated folder, "Liste des comptes..." (the options' help key, or a
/// double click on an account) picks an account of the accounting.
class TParamsGenEcr_Frm : public TKVMDIChildForm
{
    Q_OBJECT
public:
    static constexpr int HelpContext = 2242000;
    static constexpr int JournauxHelpContext = 2242100;
    static constexpr int ComptesHelpContext = 2242200;
    static constexpr int CoeffsHelpContext = 2242300;

    /// Does NOT take ownership of \a globals; creates the window's module
    /// and opens its datasets.
    explicit TParamsGenEcr_Frm(TGlobalDataModule &globals, QWidget *parent = nullptr);
    ~TParamsGenEcr_Frm() override;

    TParamsGenEcr_DM &ParamsGenEcr_DM() const { return *m_module; }

    /// Builds the grid from the coefficients and shows it.
    void LoadGridCoeffs();
    /// Writes the grid's cells into the coefficients (saved by the next OK).
    void SaveGridCoeffs();
    /// A dataset of the module holds a change or a cell was typed in.
    bool Modified() const;

    /// The commands of the context menu of the current page (the grid's
    /// deletions named after the current row and column).
    void FillContextMenu(QMenu &menu);

    /// The close query: saves what is pending; false keeps the window open.
    bool CanClose() override { return FormCloseQuery(); }
    bool FormCloseQuery();

protected:
    void UMOptionsChanged() override;
    void HandleMessage(rz::WindowMessage &message) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QAction *addCommand(const char *name, const QString &caption, const QString &hint = {});
    void createCommands();
    void aButtVisibleUpdate();
    /// The account edit with the focus, or null.
    rz::DBLineEdit *focusedAccountEdit() const;
    /// Writes the open cell editor into the grid and the grid into the rows.
    void settleGrid();

    void aOKExecute();
    void aAnnulerExecute();
    void aRafraichirExecute();
    void aAddDateExecute();
    void aAddDurationExecute();
    void aDeleteDateExecute();
    void aDeleteDurationExecute();
    void aListeComptesExecute();
    void aHelpExecute();

    TGlobalDataModule &m_globals;
    TParamsGenEcr_DM *m_module = nullptr; // Qt child
    std::unique_ptr<Ui::TParamsGenEcr_Frm> m_ui;
    rz::CoefficientGridModel *m_gridModel;       // Qt child
    rz::CoefficientCellDelegate *m_cellDelegate; // Qt child
    QList<rz::DBLineEdit *> m_accountEdits;
    bool m_cellTyped = false; // a cell editor was typed in since the grid was last written
    QAction *aOK = nullptr;
    QAction *aAnnuler = nullptr;
    QAction *aFermer = nullptr;
    QAction *aAide = nullptr;
    QAction *aRafraichir = nullptr;
    QAction *aAddDate = nullptr;
    QAction *aAddDuration = nullptr;
    QAction *aDeleteDate = nullptr;
    QAction *aDeleteDuration = nullptr;
    QAction *aListeComptes = nullptr;
};
