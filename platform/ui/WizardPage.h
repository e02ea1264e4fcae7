#pragma once

#include <QtWidgets/QWizardPage>

#include <functional>

namespace rz {

/// A wizard page whose wizard decides when it is complete, that is when its
/// Next or Finish button is enabled: from the wizard's own state (the record
/// it works on, the action chosen) rather than from fields of the page.
class WizardPage : public QWizardPage
{
    Q_OBJECT
public:
    explicit WizardPage(QWidget *parent = nullptr);

    /// What isComplete() answers; without a check the page is complete.
    void setCompleteCheck(std::function<bool()> check);
    bool isComplete() const override;
    /// Makes the wizard ask isComplete() again, and show its buttons anew
    /// (Next or Finish follow the wizard's nextId()).
    void recheck();

private:
    std::function<bool()> m_completeCheck;
};

} // namespace rz
