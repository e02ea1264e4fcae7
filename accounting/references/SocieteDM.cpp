#include "accounting/references/SocieteDM.h"

#include "platform/data/DataSet.h"
#include "shell/GlobalDM.h"

namespace {

rz::RecordModuleValues companyValues()
{
    rz::RecordModuleValues v;
    v.name = QStringLiteral("Societe_DM");
    v.writeTable = QStringLiteral("IM_Sociétés");
    v.selectSql = QStringLiteral("SELECT * FROM IM_Sociétés");
    v.keyField = QStringLiteral("Id_Société");
    v.uniqueIndex = false;
    v.namingMask = QStringLiteral("la société %s");
    v.namingFields = {QStringLiteral("RaisonSociale")};
    v.lookupCode = TSociete_DM::LookupCode;
    // "supprimé" as the system words it.
    v.deletedText = QStringLiteral("La société vient d'être supprimé par un autre utilisateur");
    v.repositionText = QStringLiteral("La société vient d'être supprimée - La fiche courante va être repositionnée");
    return v;
}

rz::RecordModuleValues accountingCompanyValues()
{
    rz::RecordModuleValues v;
    v.name = QStringLiteral("SocieteKV_DM");
    v.writeTable = QStringLiteral("IMVkv_INFOSOCIETE");
    v.selectSql = QStringLiteral("SELECT * FROM IMVkv_INFOSOCIETE");
    v.keyField = QStringLiteral("SOCIETE_NOM");
    v.uniqueIndex = false;
    v.namingMask = QStringLiteral("la société %s");
    v.namingFields = {QStringLiteral("SOCIETE_NOM")};
    v.lookupCode = TSociete_DM::LookupCode;
    return v;
}

} // namespace

TSociete_DM::TSociete_DM(TGlobalDataModule &globals, QObject *parent)
    : rz::RecordEditModule(globals, companyValues(), rz::moduleErrorClass<ESociete_DM>(), parent)
{
    OpenMain();
}

void TSociete_DM::SetupFields(rz::DataSet &dataSet)
{
    dataSet.fieldByName(QStringLiteral("Id_Société")).setVisible(false);
}

void TSociete_DM::EditSociete()
{
    rz::DataSet &ds = cldsMain();
    if (ds.isEmpty())
        ds.append();
    else
        ds.edit();
}

TSocieteKV_DM::TSocieteKV_DM(TGlobalDataModule &globals, QObject *parent)
    : rz::RecordEditModule(globals, accountingCompanyValues(), rz::moduleErrorClass<ESociete_DM>(), parent)
{
    OpenMain();
    cldsMain().setReadOnly(true);
}
