#pragma once

#include "assets/batch/ClosExercDM.h"
#include "framework/forms/BatchWizard.h"

#include <memory>

namespace Ui {
class ClosExerc_Frm;
}

/// "Clôture de l'exercice courant": page 1 chooses the year; on the log
/// page "Vérifier" verifies its entries, "Clôturer" closes it once the user
/// confirms (disabled when the verification found closing impossible or
/// failed), "Fermer" closes the dialog. No stop, no remaining time.
class TClosExerc_Frm : public rz::BatchWizard
{
    Q_OBJECT
public:
    static constexpr int HelpContext = 2430000;

    /// \a globalData: the connected folder (not owned, outlives the form).
    explicit TClosExerc_Frm(TGlobalDataModule &globalData, QWidget *parent = nullptr);
    ~TClosExerc_Frm() override;

    TClosExerc_DM &DataModule() const { return *FDataModule; }

    int JvWizardSelectNextPage(int from, int to) override;

protected:
    void process() override;

private:
    void FormCreate();
    void edExerciceChange();

    TGlobalDataModule &m_globalData;
    std::unique_ptr<TClosExerc_DM> FDataModule;
    std::unique_ptr<Ui::ClosExerc_Frm> m_ui;
    rz::WizardPage *m_page = nullptr; // owned by the wizard
    bool m_lastClosShown = false;
};
