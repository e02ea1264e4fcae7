#include "accounting/templates/TemplatesDM.h"

#include "accounting/analytics/AnaModelesDM.h"
#include "accounting/analytics/AnalyticTable.h"
#include "accounting/records/AccountCheck.h"
#include "assets/engine/AssetAnalytics.h"
#include "assets/engine/AssetTexts.h"
#include "platform/data/DataSet.h"
#include "platform/ui/WindowMessage.h"
#include "shell/GlobalDM.h"
#include "shell/ReferenceLists.h"

#include <QtWidgets/QWidget>

using rz::DataSet;
using rz::Field;
using rz::FieldKind;
using rz::FieldType;

const QStringList TTemplates_DM::AccountFields = {
    QStringLiteral("CompteRiza"),  QStringLiteral("CompteAmortissement"), QStringLiteral("CompteDotation"),
    QStringLiteral("CompteAchat"), QStringLiteral("CompteProvision"),
};

namespace {

const QString ModelField = QStringLiteral("Id_AnaModele");
const QString SectionField = QStringLiteral("Id_AnaSection");

/// The value switches of a template; with the apply flags, every column a
/// new template starts false.
const char *const Switches[] = {"Dérogatoire",         "GénérerAchat",     "GénérerDotation", "GénérerCession",
                                "GénérerRéévaluation", "GénérerProvision", "SoumisTaxeProf",  "DotationComp"};

rz::RecordModuleValues templateValues()
{
    rz::RecordModuleValues v;
    v.name = QStringLiteral("Templates_DM");
    v.writeTable = QStringLiteral("IM_Profils");
    v.selectSql = QStringLiteral("SELECT * FROM IMV_Profils");
    v.keyField = QStringLiteral("Id_Profil");
    v.indexFieldNames = QStringLiteral("Code");
    v.joinedLabels = {QStringLiteral("LibRegr_1"),    QStringLiteral("LibRegr_2"),    QStringLiteral("LibRegr_3"),
                      QStringLiteral("AppLibRegr_1"), QStringLiteral("AppLibRegr_2"), QStringLiteral("AppLibRegr_3")};
    v.namingMask = QStringLiteral("le profil %s (%s)");
    v.namingFields = {QStringLiteral("Intitulé"), QStringLiteral("Code")};
    v.lookupCode = TTemplates_DM::LookupCode;
    v.deletedText = QStringLiteral("Le profil vient d'être supprimé par un autre utilisateur");
    v.repositionText = QStringLiteral("Le profil vient d'être supprimé - La fiche courante va être repositionnée");
    v.duplicateText = QStringLiteral("Intitulé dupliqué");
    return v;
}

int intOf(const QVariant &value)
{
    return value.isValid() && !value.isNull() ? value.toInt() : 0;
}

bool isApplyFlag(const Field &field)
{
    return field.kind() == FieldKind::Data && field.fieldName().startsWith(QStringLiteral("App")) &&
           !field.fieldName().startsWith(QStringLiteral("AppLibRegr_"));
}

} // namespace

TTemplates_DM::TTemplates_DM(TGlobalDataModule &globals, QObject *parent)
    : rz::RecordEditModule(globals, templateValues(), rz::moduleErrorClass<ETemplates_DM>(), parent)
{
    const auto enums = [this](const char *name, int first, int last) {
        return &openList(QString::fromUtf8(name), rz::enumerationRangeQuery(first, last));
    };
    m_natures = enums("cldsNatures", 100, 200);
    m_yearTypes = enums("cldsTypesAnnee", 200, 300);
    m_ceilings = enums("cldsPlafonds", 800, 900);
    m_analyticTypes = enums("cldsTypesAnalytiques", 1300, 1400);
    m_rules = &openList(QStringLiteral("cldsRegles"), {QStringLiteral("SELECT * FROM IM_RèglesCalcul"), {}});
    for (int n = 1; n <= 3; ++n)
        m_groupings[size_t(n - 1)] = &openList(QStringLiteral("cldsRegr%1").arg(n), rz::groupingListQuery(n));

    DataSet &ds = cldsMain();
    if (globals.KVIntegrated()) {
        m_models = &openList(QStringLiteral("cldsAnaModeles"),
                             {QStringLiteral("SELECT * FROM IMVkv_ANAMODELEENT ORDER BY ANMCODE"), {}});
        m_sections = &openList(QStringLiteral("cldsAnaSections"),
                               {QStringLiteral("SELECT * FROM IMVkv_ANAPLANSSECTIONS ORDER BY ANSCODE"), {}});
        FAnaModule = std::make_unique<TAnaModeles_DM>(globals);
        ds.addField(QStringLiteral("LibAnaModele"), FieldType::String, 50, FieldKind::Calculated);
        ds.addField(QStringLiteral("LibAnaSection"), FieldType::String, 50, FieldKind::Calculated);
        ds.addField(QStringLiteral("WarningAnaSection"), FieldType::String, 250, FieldKind::Calculated);
        ds.onCalcFields = [this](DataSet &d) { cldsMainCalcFields(d); };
    }
    // The window follows the template shown; a refresh reads the lists first.
    const DataSet::Hook afterCancel = std::exchange(ds.afterCancel, nullptr);
    ds.afterCancel = [this, afterCancel](DataSet &d) {
        afterCancel(d);
        SynchroFrmCode();
    };
    ds.afterPost = [this](DataSet &) { SynchroFrmCode(); };
    ds.afterScroll = [this](DataSet &) { SynchroFrmCode(); };
    ds.afterRefresh = [this](DataSet &) { SynchroFrmCode(); };
    ds.beforeRefresh = [this](DataSet &) {
        RefreshLookupSources(0);
        if (FAnaModule) {
            m_models->refresh();
            m_sections->refresh();
            FAnaModule->RefreshData();
        }
    };
    OpenMain();
}

TTemplates_DM::~TTemplates_DM() = default;

DataSet &TTemplates_DM::openList(const QString &name, const rz::ReferenceListQuery &query)
{
    m_lists.push_back(std::make_unique<rz::AnalyticTable>(Globals().SQLConnection(), name, query.sql));
    DataSet &list = m_lists.back()->dataSet();
    query.setParamsOf(list);
    list.open();
    return list;
}

DataSet &TTemplates_DM::cldsNatures() const
{
    return *m_natures;
}
DataSet &TTemplates_DM::cldsTypesAnnee() const
{
    return *m_yearTypes;
}
DataSet &TTemplates_DM::cldsPlafonds() const
{
    return *m_ceilings;
}
DataSet &TTemplates_DM::cldsTypesAnalytiques() const
{
    return *m_analyticTypes;
}
DataSet &TTemplates_DM::cldsRegles() const
{
    return *m_rules;
}
DataSet &TTemplates_DM::cldsRegroupements(int n) const
{
    return *m_groupings.at(size_t(n - 1));
}
DataSet *TTemplates_DM::cldsAnaModeles() const
{
    return m_models;
}
DataSet *TTemplates_DM::cldsAnaSections() const
{
    return m_sections;
}

void TTemplates_DM::SetupFields(DataSet &dataSet)
{
    const rz::ControlsDisabler quiet(dataSet);
    dataSet.fieldByName(QStringLiteral("Id_Profil")).setVisible(false);
    for (const char *name : {"Code", "Intitulé"})
        dataSet.fieldByName(QString::fromUtf8(name)).setRequired(true);
}

void TTemplates_DM::SetNewRecordDefaults(DataSet &dataSet)
{
    dataSet.fieldByName(QStringLiteral("Code")).setAsString(FsDefaultCode);
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        Field &field = dataSet.field(i);
        if (isApplyFlag(field))
            field.setAsInteger(0);
    }
    for (const char *name : Switches)
        dataSet.fieldByName(QString::fromUtf8(name)).setAsInteger(0);
}

void TTemplates_DM::BeforePost(DataSet &dataSet)
{
    rz::AccountCheck check([this](const QString &account) { return Globals().IsKVCptFound(account); });
    for (const QString &name : AccountFields)
        check.check(dataSet.fieldByName(name).asString());
    const QString notFound = check.notFoundMessage();
    if (!notFound.isEmpty())
        throw ETemplates_DM(notFound);
    // The distribution is applied whole or not at all.
    const QVariant apply = dataSet.fieldByName(QStringLiteral("AppId_TypeAnalytique")).value();
    dataSet.fieldByName(QStringLiteral("AppId_AnaModele")).setValue(apply);
    dataSet.fieldByName(QStringLiteral("AppId_AnaSection")).setValue(apply);
}

void TTemplates_DM::CheckUpdateRecord(rz::ChangeRecord &change, rz::UpdateKind kind)
{
    if (kind != rz::UpdateKind::Delete)
        rz::resolveGroupingLabels(Globals(), cldsMain(), change);
}

void TTemplates_DM::RefreshLookupSources(int idTable)
{
    const auto refresh = [](DataSet *list) {
        if (list->isActive())
            list->refresh();
    };
    if (idTable == 16 || idTable == 0)
        for (DataSet *list : m_groupings)
            refresh(list);
    if (idTable == 18 || idTable == 0)
        refresh(m_rules);
}

void TTemplates_DM::RefreshData()
{
    cldsMain().refresh();
}

bool TTemplates_DM::SynchroFrmCode(bool forced)
{
    auto *window = qobject_cast<QWidget *>(parent());
    if (!window && !forced)
        return false;
    const DataSet &ds = cldsMain();
    const bool modelFound = FAnaModule && ds.isActive() && !ds.isEmpty() &&
                            FAnaModule->SynchroAnaModele(intOf(ds.fieldByName(ModelField).value()));
    if (window)
        rz::sendWindowMessage(window, rz::UM_RECORD_CHANGED, modelFound ? 1 : 0, 0);
    return modelFound;
}

void TTemplates_DM::cldsMainCalcFields(DataSet &dataSet)
{
    const int model = intOf(dataSet.fieldByName(ModelField).value());
    dataSet.fieldByName(QStringLiteral("LibAnaModele"))
        .setValue(m_models->lookup(QStringLiteral("ANMID"), {model}, QStringLiteral("ANMINTITULE")));
    const QVariantList section{intOf(dataSet.fieldByName(SectionField).value())};
    const auto of = [&](const char *column) {
        return m_sections->lookup(QStringLiteral("ANSID"), section, QString::fromUtf8(column));
    };
    if (of("ANSID").isNull()) {
        dataSet.fieldByName(QStringLiteral("LibAnaSection")).setValue(QVariant());
        dataSet.fieldByName(QStringLiteral("WarningAnaSection")).setValue(QVariant());
        return;
    }
    const rz::AssetAnalytics::Section found{of("ANSINTITULE").toString(), intOf(of("ANSISACTIVE")) != 0,
                                            of("ANSTYPE").toString(),     of("ANPCODE").toString(),
                                            of("ANPINTITULE").toString(), intOf(of("ANPISACTIF")) != 0};
    dataSet.fieldByName(QStringLiteral("LibAnaSection")).setAsString(found.label);
    dataSet.fieldByName(QStringLiteral("WarningAnaSection")).setAsString(rz::AssetTexts::WarningAnaSection(found));
}
