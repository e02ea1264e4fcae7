#pragma once

#include "assets/batch/TrfDotDM.h"
#include "framework/forms/BatchWizard.h"

#include <memory>

namespace Ui {
class TrfDot_Frm;
}

/// "Transfert des écritures de dotation en comptabilité" (integrated folder
/// only): page 1 chooses the date up to which the entries are posted, "P:"
/// for the main depreciation and "I:" for the intermediate one; the log
/// page posts them asset after asset. No remaining time.
class TTrfDot_Frm : public rz::BatchWizard
{
    Q_OBJECT
public:
    static constexpr int HelpContext = 2430000;

    /// \a globalData: the connected folder (not owned, outlives the form).
    explicit TTrfDot_Frm(TGlobalDataModule &globalData, QWidget *parent = nullptr);
    ~TTrfDot_Frm() override;

    TTrfDot_DM &DataModule() const { return *FDataModule; }

    int JvWizardSelectNextPage(int from, int to) override;

protected:
    void process() override;

private:
    void FormCreate();

    std::unique_ptr<TTrfDot_DM> FDataModule;
    std::unique_ptr<Ui::TrfDot_Frm> m_ui;
    rz::WizardPage *m_page = nullptr; // owned by the wizard
};
