#pragma once

#include "accounting/analytics/AnalyticsWindow.h"

#include <memory>

class QComboBox;
class TAnaModeles_DM;
class TGlobalDataModule;

namespace Ui {
class TAnaModeles_Frm;
}

/// "Modèles de répartitions analytiques": the accounting's distribution
/// models in a grid, the current model's code and name; in the group
/// " Plan ", a box to choose one of the model's plans by its code, with the
/// plan's name, its warning when it is inactive, its flags and default
/// sections; in the group " Répartition ", the total of the plan's
/// distribution and its sections with their percentages. Nothing can be
/// changed here: the notice sends the user to the accounting.
class TAnaModeles_Frm : public rz::AnalyticsWindow
{
    Q_OBJECT
public:
    /// Does NOT take ownership of \a globals; creates the window's module.
    explicit TAnaModeles_Frm(TGlobalDataModule &globals, QWidget *parent = nullptr);
    ~TAnaModeles_Frm() override;

    TAnaModeles_DM &AnaModeles_DM() const { return *m_module; }

private:
    /// Lists the current model's plans in the plan box.
    void fillPlans();
    /// Shows the current plan in the plan box and its warning.
    void showPlan();
    void cbPlanActivated(int index);

    TAnaModeles_DM *m_module = nullptr; // Qt child
    std::unique_ptr<Ui::TAnaModeles_Frm> m_ui;
};
