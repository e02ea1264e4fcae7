#include "accounting/references/JournauxDM.h"

#include "platform/data/DataSet.h"
#include "shell/GlobalDM.h"

namespace {

rz::RecordModuleValues journalValues()
{
    rz::RecordModuleValues v;
    v.name = QStringLiteral("Journaux_DM");
    v.writeTable = QStringLiteral("IM_Journaux");
    v.selectSql = QStringLiteral("SELECT * FROM IMV_Journaux");
    v.existenceTable = QStringLiteral("IMV_Journaux");
    v.keyField = QStringLiteral("Id_Journal");
    v.indexFieldNames = QStringLiteral("Code");
    v.namingMask = QStringLiteral("le journal %s (%s)");
    v.namingFields = {QStringLiteral("Intitulé"), QStringLiteral("Code")};
    v.lookupCode = TJournaux_DM::LookupCode;
    v.deletedText = QStringLiteral("Le journal vient d'être supprimé par un autre utilisateur");
    v.repositionText = QStringLiteral("Le journal vient d'être supprimé - La fiche courante va être repositionnée");
    v.inUseText = QStringLiteral("Le journal est utilisé");
    v.duplicateText = QStringLiteral("Libellé dupliqué");
    return v;
}

} // namespace

TJournaux_DM::TJournaux_DM(TGlobalDataModule &globals, QObject *parent)
    : rz::RecordEditModule(globals, journalValues(), rz::moduleErrorClass<EJournaux_DM>(), parent),
      m_integrated(globals.KVIntegrated())
{
    OpenMain();
    cldsMain().setReadOnly(m_integrated);
}

void TJournaux_DM::SetupFields(rz::DataSet &dataSet)
{
    dataSet.disableControls();
    dataSet.fieldByName(QStringLiteral("Id_Journal")).setVisible(false);
    for (const char *name : {"Code", "Intitulé"})
        dataSet.fieldByName(QString::fromUtf8(name)).setRequired(true);
    dataSet.enableControls();
}

bool TJournaux_DM::IsInUse(int id)
{
    // Every journal of the entry parameters, the intermediate depreciation's
    // included: its entries (type 406) are written into it.
    const QString parameters =
        QStringLiteral("Id_JournAcquisition = ? OR Id_JournDotation = ? OR Id_JournCession = ? OR Id_JournReval = ? OR "
                       "Id_JournProvision = ? OR Id_JournDotInterm = ?");
    return Globals().RecordsCount(QStringLiteral("IM_ParamsJournaux"), parameters, {id, id, id, id, id, id}) > 0 ||
           Globals().RecordsCount(QStringLiteral("IM_Ecritures"), QStringLiteral("Id_Journal"), id) > 0;
}

void TJournaux_DM::CheckUpdateRecord(rz::ChangeRecord &, rz::UpdateKind)
{
    if (m_integrated)
        RaiseModuleError(
            QStringLiteral("Le dossier est intégré, la modification du fichier journal doit se faire depuis la "
                           "comptabilité"),
            0);
}
