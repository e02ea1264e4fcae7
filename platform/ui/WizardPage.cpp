#include "platform/ui/WizardPage.h"

namespace rz {

WizardPage::WizardPage(QWidget *parent) : QWizardPage(parent) {}

void WizardPage::setCompleteCheck(std::function<bool()> check)
{
    m_completeCheck = std::move(check);
    recheck();
}

bool WizardPage::isComplete() const
{
    return !m_completeCheck || m_completeCheck();
}

void WizardPage::recheck()
{
    emit completeChanged();
}

} // namespace rz
