#pragma once

#include "assets/batch/CalcPlansDM.h"
#include "framework/forms/BatchWizard.h"

#include <memory>

class QButtonGroup;
class QComboBox;

namespace Ui {
class CalcPlans_Frm;
}

/// "Recalculer les plans d'amortissement": page 1 chooses the assets (every
/// one, those of a rule, of a ceiling or with an annuity in a year) and the
/// options; the log page runs the recomputation.
class TCalcPlans_Frm : public rz::BatchWizard
{
    Q_OBJECT
public:
    static constexpr int HelpContext = 2410000;

    /// \a globalData: the connected folder (not owned, outlives the form).
    explicit TCalcPlans_Frm(TGlobalDataModule &globalData, QWidget *parent = nullptr);
    ~TCalcPlans_Frm() override;

    TCalcPlans_DM &DataModule() const { return *FDataModule; }
    int Fork() const;

    int JvWizardSelectNextPage(int from, int to) override;

protected:
    void process() override;

private:
    void FormCreate();
    void rbForksClick();
    /// The combo of the current fork; nullptr for "Toutes".
    QComboBox *ForkList() const;

    std::unique_ptr<TCalcPlans_DM> FDataModule;
    std::unique_ptr<Ui::CalcPlans_Frm> m_ui;
    QButtonGroup *m_forks = nullptr; // owned by the form
};
