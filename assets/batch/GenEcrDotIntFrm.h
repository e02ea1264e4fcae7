#pragma once

#include "assets/batch/GenEcrDotIntDM.h"
#include "framework/forms/BatchWizard.h"

#include <memory>

class QButtonGroup;

namespace Ui {
class GenEcrDotInt_Frm;
}

/// "Ecritures de dotation intermédiaire": page 1 chooses to generate the
/// entries at a date typed (edDate) or to delete those of a date already
/// generated (edDateEcr), and in an integrated folder whether each asset's
/// entry is posted at once (edComptabilisation); the log page runs it.
class TGenEcrDotInt_Frm : public rz::BatchWizard
{
    Q_OBJECT
public:
    static constexpr int HelpContext = 2410000;

    /// \a globalData: the connected folder (not owned, outlives the form).
    explicit TGenEcrDotInt_Frm(TGlobalDataModule &globalData, QWidget *parent = nullptr);
    ~TGenEcrDotInt_Frm() override;

    TGenEcrDotInt_DM &DataModule() const { return *FDataModule; }
    int Fork() const;

    int JvWizardSelectNextPage(int from, int to) override;

protected:
    void process() override;

private:
    void FormCreate(bool integrated);
    void rbForksClick();
    /// Checks page 1 and keeps its choice in the module; raises what refuses it.
    void CheckPage1();

    std::unique_ptr<TGenEcrDotInt_DM> FDataModule;
    std::unique_ptr<Ui::GenEcrDotInt_Frm> m_ui;
    QButtonGroup *m_forks = nullptr; // owned by the form
};
