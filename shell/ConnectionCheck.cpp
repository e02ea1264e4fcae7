#include "shell/ConnectionCheck.h"

#include "platform/core/Format.h"
#include "platform/db/DbError.h"
#include "shell/DeliveredDataFixes.h"
#include "shell/GlobalDM.h"

namespace rz {

namespace {
const QString ApplicationName = QStringLiteral("Divavuzoduduviz");
}

ConnectionCheck::ConnectionCheck(TGlobalDataModule &module, ServerAlone serverAlone)
    : m_module(module), m_serverAlone(std::move(serverAlone))
{
}

void ConnectionCheck::Check(bool &bConnexionOK)
{
    if (!bConnexionOK)
        return;
    m_module.SetBaseCanWork(false);
    if (m_serverAlone && m_serverAlone())
        return;

    m_module.CheckBaseVersion();
    if (m_module.BaseAppName() != ApplicationName) {
        bConnexionOK = false;
        const QString name = m_module.SQLConnection().databaseName();
        m_module.SQLConnection().close();
        throw DbError(
            Format(QStringLiteral("Le dossier '%s' n'est pas une base contenant des immobilisations'"), {name}));
    }
    m_module.CheckUpgradeBaseNeeded();
    // A folder laid before a correction of the delivered data gets it now.
    const QString corrected = DeliveredDataFixes::notice(DeliveredDataFixes::apply(m_module.SQLConnection()));
    if (!corrected.isEmpty())
        TGlobalDataModule::ShowInfoMessage(corrected);
    m_module.LoadPreferences();
    // An integrated folder keeps its amounts to the accounting's decimals.
    if (m_module.KVIntegrated()) {
        const int accounting = m_module.KVnbDecDossierRequired();
        if (accounting != m_module.nbDecDossierRequired()) {
            m_module.SetnbDecDossierRequired(accounting);
            m_module.SavePreferences();
        }
    }
    if (m_module.nbDecDossierRequired() != m_module.nbDecDossier())
        TGlobalDataModule::ShowInfoMessage(Format(
            QStringLiteral("Les paramètres ont été modifiés: il a été demandé à ce que les montants soient exprimés "
                           "sur %d décimales au lieu de %d actuellement.\nCette modification ne sera effective "
                           "qu'après un recalcul complet des plans d'amortissement!"),
            {m_module.nbDecDossierRequired(), m_module.nbDecDossier()}));
}

} // namespace rz
