#pragma once

#include <QtWidgets/QDialog>

#include <memory>

class QAction;
class QPushButton;
class TAnaRepart_DM;
class TKVDBConfirmMsg;
class TVazor_DM;

namespace Ui {
class AnaRepartFrm;
}

/// "Historique des répartitions analytiques": the dated distributions of one
/// asset, the sections of each plan of the date chosen, and their save. It
/// owns its module ("AnaRepart_DM"). Ctrl+A and Ctrl+S add and delete in the
/// grid that has the focus: dates in the dates' grid, sections in the
/// sections' grid.
class TAnaRepart_Frm : public QDialog
{
    Q_OBJECT
public:
    /// The commands of the window.
    enum Command {
        AjouterDate,
        SupprimerDate,
        SupprimerPlan,
        AjouterSection,
        SupprimerSection,
        ValiderSection,
        AnnulerSection,
        Rafraichir,
        Enregistrer,
        AnnulerTout,
        Fermer,
        Aide,
        CommandCount
    };

    /// \a vazor: the asset's module (not owned, must outlive the window).
    explicit TAnaRepart_Frm(TVazor_DM &vazor, QWidget *parent = nullptr);
    ~TAnaRepart_Frm() override;

    TAnaRepart_DM &AnaRepart_DM() const { return *m_dm; }
    QAction *Action(Command command) const { return m_actions[command]; }
    /// Shows or hides the frames and swaps the buttons for the state of the module.
    void UpdateCommands();

    void aAjouterDateExecute();
    void aEnregistrerExecute();

protected:
    void reject() override;

private:
    void CreateActions();
    void ShowFrames();
    /// The save: false keeps the window open.
    bool Save();

    TVazor_DM &m_vazor;
    std::unique_ptr<TAnaRepart_DM> m_dm;
    std::unique_ptr<Ui::AnaRepartFrm> m_ui;
    TKVDBConfirmMsg *m_confirm = nullptr; // Qt child
    QAction *m_actions[CommandCount] = {};
    QPushButton *m_buttons[CommandCount] = {};
};

/// "Historique des répartitions analytiques...": the history window of the
/// asset of \a vazor, once the asset is saved and read again when another
/// user changed it.
void ShowAnaRepartFrm(TVazor_DM &vazor, QWidget *parent = nullptr);
