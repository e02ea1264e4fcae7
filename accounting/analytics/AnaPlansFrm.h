#pragma once

#include "accounting/analytics/AnalyticsWindow.h"

#include <memory>

class TAnaPlans_DM;
class TGlobalDataModule;

namespace Ui {
class TAnaPlans_Frm;
}

/// "Plans analytiques": the accounting's analytic plans in a grid, the
/// current plan's code, name, flags and default sections below it, and its
/// sections in the group " Sections". Nothing can be changed here: the
/// notice sends the user to the accounting.
class TAnaPlans_Frm : public rz::AnalyticsWindow
{
    Q_OBJECT
public:
    /// Does NOT take ownership of \a globals; creates the window's module.
    explicit TAnaPlans_Frm(TGlobalDataModule &globals, QWidget *parent = nullptr);
    ~TAnaPlans_Frm() override;

    TAnaPlans_DM &AnaPlans_DM() const { return *m_module; }

private:
    TAnaPlans_DM *m_module = nullptr; // Qt child
    std::unique_ptr<Ui::TAnaPlans_Frm> m_ui;
};
