#include "accounting/references/PlafondsDM.h"

#include "platform/data/DataSet.h"
#include "platform/dataprovider/QueryRowSource.h"
#include "shell/GlobalDM.h"
#include "shell/ReferenceLists.h"

namespace {

const QString CategoryField = QStringLiteral("Id_Catégorie");

rz::RecordModuleValues ceilingValues()
{
    rz::RecordModuleValues v;
    v.name = QStringLiteral("Plafonds_DM");
    v.writeTable = QStringLiteral("IM_Plafonds");
    v.selectSql = QStringLiteral("SELECT * FROM IM_Plafonds");
    v.keyField = QStringLiteral("Id_Plafond");
    v.indexFieldNames = CategoryField + QStringLiteral(";DateDébut");
    v.namingMask = QStringLiteral("le plafond %s (%s)");
    v.namingFields = {QStringLiteral("Catégorie"), QStringLiteral("DateDébut")};
    v.lookupCode = TPlafonds_DM::LookupCode;
    v.deletedText = QStringLiteral("Le plafond vient d'être supprimé par un autre utilisateur");
    v.repositionText = QStringLiteral("Le plafond vient d'être supprimé - La fiche courante va être repositionnée");
    v.inUseText = QStringLiteral("Le plafond est utilisé");
    v.duplicateText = QStringLiteral("Libellé dupliqué");
    return v;
}

} // namespace

TPlafonds_DM::TPlafonds_DM(TGlobalDataModule &globals, QObject *parent)
    : rz::RecordEditModule(globals, ceilingValues(), rz::moduleErrorClass<EPlafonds_DM>(), parent)
{
    const rz::ReferenceListQuery categories = rz::enumerationRangeQuery(800, 900);
    m_categoryQuery = std::make_unique<rz::QueryRowSource>(globals.SQLConnection(), categories.sql);
    m_categoryQuery->setKeyFields(QStringLiteral("Id_Enum"));
    m_categories = std::make_unique<rz::DataSet>();
    m_categories->setObjectName(QStringLiteral("cldsCategories"));
    m_categories->setRowSource(m_categoryQuery.get());
    categories.setParamsOf(*m_categories);
    m_categories->setIndexFieldNames(QStringLiteral("Id_Enum"));
    m_categories->open();
    m_categories->setReadOnly(true);

    rz::DataSet &ds = cldsMain();
    ds.addField(QStringLiteral("Catégorie"), rz::FieldType::String, 30, rz::FieldKind::Lookup)
        .setLookup(m_categories.get(), CategoryField, QStringLiteral("Id_Enum"), QStringLiteral("Libellé"));
    ds.beforeInsert = [this](rz::DataSet &d) {
        m_categoryShown = d.isEmpty() ? QVariant() : d.fieldByName(CategoryField).value();
    };
    OpenMain();
}

TPlafonds_DM::~TPlafonds_DM() = default;

void TPlafonds_DM::SetupFields(rz::DataSet &dataSet)
{
    dataSet.disableControls();
    dataSet.fieldByName(QStringLiteral("Id_Plafond")).setVisible(false);
    dataSet.fieldByName(CategoryField).setVisible(false);
    dataSet.fieldByName(QStringLiteral("DateDébut")).setRequired(true);
    dataSet.fieldByName(QStringLiteral("DateDébut")).setDisplayLabel(QStringLiteral("Applicable à partir du"));
    dataSet.fieldByName(QStringLiteral("Plafond")).setRequired(true);
    Globals().SetFieldsMtMaskFormat(dataSet);
    dataSet.enableControls();
}

void TPlafonds_DM::SetNewRecordDefaults(rz::DataSet &dataSet)
{
    // The category of the ceiling shown, else the first type.
    QVariant category = m_categoryShown;
    if ((!category.isValid() || category.isNull()) && !m_categories->isEmpty())
        category = m_categories->valueAt(0, m_categories->fieldByName(QStringLiteral("Id_Enum")).index());
    if (category.isValid() && !category.isNull())
        dataSet.fieldByName(CategoryField).setValue(category);
}
