/*
 * Sets up and drives the datasets of one asset family: the asset rows, their annuities,
 * provisions, revaluations, entries, components and analytic distribution rows, the navigation
 * list, and the folder's reference lists. The constructor declares every dataset with its query,
 * hooks and calculated fields. It then creates one provider that saves the asset and its details
 * together, and creates the analytic module when the owner needs one. OpenDataSets opens the
 * reference tables, then the navigation list, and SynchroMain loads the family of the list's
 * current row through LoadCldsMain, which opens the details. The flags FbInhibSynchroMain and
 * FbInLoadingMain are held while lists scroll under code control, so a single move does not
 * trigger several loads.
 */
#include "assets/module/VazorDM.h"

#include "assets/module/ModuleFields.h"
#include "shell/YearsGuard.h"

#include "assets/engine/AssetTexts.h"
#include "assets/engine/DataSetAnnuityRows.h"
#include "framework/db/IdentifierPool.h"
#include "framework/db/ZEPHDbxUtils.h"
#include "platform/core/Format.h"
#include "platform/db/NameDictionary.h"
#include "platform/db/Procedures.h"
#include "platform/db/Query.h"
#include "shell/FolderCalendar.h"
#include "shell/GlobalDM.h"
#include "shell/RecordSaver.h"
#include "shell/ReferenceLists.h"
#include "shell/RowGuard.h"

#include <QtCore/QScopedValueRollback>

using namespace rz::fields;
namespace col = rz::col;

namespace {

using rz::DataSet;
using rz::Field;

// The queries of the module, as the folder reads them on both engines.
const QString MainSql =
    QStringLiteral("SELECT * FROM IMV_Biens WHERE (Id_Bien = :Id_Bien) OR (Id_Parent = :Id_BienParent) "
                   "ORDER BY DateAcquisition, Code");
const QString AnnuiteSql = QStringLiteral("SELECT * FROM IMV_Annuités WHERE Id_Bien = :Id_Bien");
const QString ProvSql = QStringLiteral("SELECT * FROM IM_Provisions WHERE Id_Bien = :Id_Bien");
const QString RevalSql = QStringLiteral("SELECT * FROM IM_Revalorisations WHERE Id_Bien = :Id_Bien");
const QString EcrSql = QStringLiteral("SELECT * FROM IM_Ecritures WHERE Id_Bien = :Id_Bien");
const QString ComponentSql = QStringLiteral(
    "SELECT Id_Parent AS Id_Bien, Id_Bien AS Id_BienComponent, Code, Intitulé, DateAcquisition, DateMiseEnService, "
    "Quantité, ValeurHT, MontantTVA, ValeurRésiduelle, DateCession, Id_TypeCession, MontantCession, Id_TypeRiza, "
    "DateModif FROM IMV_Biens WHERE Id_Parent = :Id_Bien");
// Only the rows with Historique = 0 are read, so the details show the distribution in force and
// not the earlier ones.
const QString AnaParamRepartSql =
    QStringLiteral("SELECT * FROM IM_AnaParamRepart WHERE Id_Bien = :Id_Bien AND Historique = 0");
const QString RizaBrowseSql = QStringLiteral("SELECT Id_Bien, Code, Intitulé, Id_Parent FROM IM_Biens");
const QString ExercicesSql = QStringLiteral("SELECT * FROM IM_Exercices");
const QString JournauxSql = QStringLiteral("SELECT * FROM IM_Journaux");
const QString KVJournauxSql = QStringLiteral("SELECT * FROM IMV_Journaux");
const QString EtablissementSql = QStringLiteral("SELECT * FROM IMVkv_Etablissements");
// DuréeMinimale is in months and is split by integer division and modulo: 30 gives DuréeMinAn 2
// and DuréeMinMois 6.
const QString RgCalcSql = QStringLiteral(
    "SELECT Id_RègleCalcul, Libellé, Id_Type, Id_DateRef, ExerciceProratisé, DérogatoireInterdit, DuréeMinimale, "
    "CAST(DuréeMinimale / 12 AS INTEGER) AS DuréeMinAn, CAST(DuréeMinimale % 12 AS INTEGER) AS DuréeMinMois, "
    "FormuleVO, FormuleDOTAcqu, FormuleDOTValRés, FormuleDOTRééval, FormuleDOTProv, Note, ReadOnly "
    "FROM IM_RèglesCalcul");
const QString ParCptsSql = QStringLiteral("SELECT * FROM IM_ParamsComptes");
const QString ParJournSql = QStringLiteral("SELECT * FROM IM_ParamsJournaux");
const QString ModelesSql = QStringLiteral("SELECT * FROM IMV_Profils");

// Fields of the view that are never written to IM_Biens and IM_Annuités.
const QString MainViewOnlyColumns[] = {col::DureeVieComptableAn,
                                       col::DureeVieComptableMois,
                                       col::DureeVieFiscaleAn,
                                       col::DureeVieFiscaleMois,
                                       col::LibRegr_1,
                                       col::LibRegr_2,
                                       col::LibRegr_3};
const QString AnnuiteComputedColumns[] = {col::VNCFinComptable,  col::VNCFinFiscale,        col::DotationComptable,
                                          col::DotationFiscale,  col::CumulDureeComptable,  col::CumulDureeFiscale,
                                          col::AmortDerogatoire, col::SoldeAmortDerogatoire};

// Field tags of the asset.
const QString MainAchatFields[] = {col::Id_Nature,    col::DateAcquisition, col::DateMiseEnService, col::Quantite,
                                   col::ValeurHT,     col::MontantTVA,      col::Id_Plafond,        col::CompteAchat,
                                   col::ValHTInduite, col::TVAInduite};
const QString MainCessionFields[] = {
    col::ValeurResiduelle,      col::DureeVieComptable, col::DureeVieFiscale,     col::DureeVieComptableAn,
    col::DureeVieComptableMois, col::DureeVieFiscaleAn, col::DureeVieFiscaleMois, col::Id_RegleCalculComptable,
    col::Id_RegleCalculFiscale, col::CompteCession,     col::Id_TypeCession,      col::DateCession,
    col::MontantCession,        col::TVAReversee,       col::DotationComp,        col::CessionInduite,
    col::TVAReversInduite};
const QString MainRequiredFields[] = {col::Code,        col::Intitule,        col::Id_Nature,
                                      col::ValeurHT,    col::DateAcquisition, col::DateMiseEnService,
                                      col::Id_TypeAnnee};
// The annuity columns computed by the view, and those the depreciation entry governs.
const QString AnnuiteTag5Fields[] = {col::VNCFinComptable,   col::VNCFinFiscale,    col::CumulDureeComptable,
                                     col::CumulDureeFiscale, col::AmortDerogatoire, col::SoldeAmortDerogatoire};
const QString AnnuiteTag6Fields[] = {col::DotationComptable, col::DotationFiscale,   col::DureeComptable,
                                     col::DureeFiscale,      col::DotCptAcquisition, col::DotCptValResid,
                                     col::DotCptReeval,      col::DotCptProv,        col::DotFiscAcquisition,
                                     col::DotFiscValResid,   col::DotFiscReeval,     col::DotFiscProv};
// The flags a new asset starts with false.
const QString MainFalseFlags[] = {col::Derogatoire,    col::GenererAchat,        col::GenererDotation,
                                  col::GenererCession, col::GenererReevaluation, col::GenererProvision,
                                  col::SoumisTaxeProf, col::CalculRetrospectif};

// Builds the definition of the index a detail dataset sorts by; as in the calls below, fields
// lists the names separated by ';'.
rz::IndexDef indexOn(const char *indexName, const char *fields)
{
    rz::IndexDef def;
    def.name = name(indexName);
    def.fields = name(fields);
    return def;
}

/// Tags the fields of \a names that \a dataSet has (a view may lack one).
template <std::size_t N> void setTags(DataSet &dataSet, const QString (&names)[N], int tag)
{
    for (const QString &n : names)
        if (Field *f = dataSet.findField(n))
            f->setTag(tag);
}

/// Sets a flag as the folder stores it: 0 or 1.
void setFlag(DataSet &dataSet, const QString &field, bool on)
{
    dataSet.fieldByName(field).setAsInteger(on ? 1 : 0);
}

} // namespace

// ---------------------------------------------------------------- creation

TVazor_DM::TVazor_DM(TGlobalDataModule &globalData, rz::AssetModuleOwner *owner)
    : m_globalData(globalData), m_owner(owner), m_rates(globalData.SQLConnection()), m_ceilings(m_rates),
      m_formulas(std::make_unique<rz::ExpressionPlanFormulas>()), FDotsObject(std::make_unique<TDotsObject>())
{
    // The formulas read the asset as "Riza", its revaluations and provisions
    // inside SUMREVAL and SUMPROVI, and the folder's ceilings and coefficients.
    m_formulas->SetDataSets(cldsMain, cldsReval, cldsProv);
    // The formulas read ceilings through m_ceilings, which wraps m_rates; both are built on the
    // folder's connection in the initialiser list.
    m_formulas->SetRates(&m_ceilings);
    // The rules are created after the formulas because they take a reference to them, and they
    // work on cldsRgCalc.
    m_rules = std::make_unique<rz::CalculationRules>(cldsRgCalc, *m_formulas);
    // New calculation rules take their ids from the folder's counter for IM_RèglesCalcul, through
    // the same stored procedure as new assets.
    m_rules->SetNextId([this] { return nextId(QStringLiteral("IM_RèglesCalcul")); });
    m_rules->SetIsAdministrator([this] { return m_globalData.ISAdminUser(); });
    // Every dataset, with its handlers, is declared before the rules attach and their hooks are
    // installed, because cldsRgCalc only has its query once declareDataSets has run.
    declareDataSets();
    m_rules->Attach();
    installRuleHooks();
    // Runs last: the analytic module it may create is given cldsAnaParamRepart, which
    // declareDataSets has just declared.
    DataModuleCreate();
}

TVazor_DM::~TVazor_DM()
{
    // The provider and the analytic module name the datasets: they go first.
    dsProviMain.reset();
    FAnaModule.reset();
}

// Creates the analytic module only in an integrated folder that has an owner. That owner must be
// the card or the import; while components are being saved, OwnedByCard is false, so that case is
// left out too.
void TVazor_DM::DataModuleCreate()
{
    // The analytic module is the card's and the import's, in an integrated folder.
    if (!m_globalData.KVIntegrated() || !m_owner)
        return;
    if (!OwnedByCard() && m_owner->ownerKind() != rz::AssetOwnerKind::Import)
        return;
    // The owner may return no module; FAnaModule then stays null, and the analytic labels and
    // SynchroFrmCode's analytic steps are skipped.
    FAnaModule = m_owner->createAnaModule(*this);
    if (FAnaModule)
        FAnaModule->SetAnaVazorDataSet(&cldsAnaParamRepart);
}

// Gives dataSet its object name and a query row source on the folder's connection; m_queries owns
// the source, so it lives as long as the module. Returns the dataset so callers can chain on it.
DataSet &TVazor_DM::declareQuery(DataSet &dataSet, const char *objectName, const QString &sql, const QString &keyFields)
{
    dataSet.setObjectName(name(objectName));
    rz::Connection &connection = m_globalData.SQLConnection();
    // The spellings of the module's own names (aliases included) come back as
    // written here, on PostgreSQL too.
    connection.names().addIdentifiersFrom(sql);
    auto query = std::make_unique<rz::QueryRowSource>(connection, sql);
    // An empty keyFields leaves the source with no key fields set.
    if (!keyFields.isEmpty())
        query->setKeyFields(keyFields);
    dataSet.setRowSource(query.get());
    // Callers that need the query itself take m_queries.back() right after this call, so this must
    // stay the last push.
    m_queries.push_back(std::move(query));
    return dataSet;
}

void TVazor_DM::declareDataSets()
{
    using rz::FieldKind;
    using rz::FieldType;

    // ---- the family and its details
    declareQuery(cldsMain, "cldsMain", MainSql, col::Id_Bien);
    // The main query is kept so its column flags can be set; flags of 0 keep the view-only columns
    // out of what is written to IM_Biens.
    SQLQyMain = m_queries.back().get();
    for (const QString &column : MainViewOnlyColumns)
        SQLQyMain->setColumnFlags(column, 0);
    // These calculated fields are filled by cldsMainCalcFields on each row; the three analytic
    // ones are filled only when an analytic module exists.
    cldsMain.addField(col::ValeurTTC, FieldType::Currency, 0, FieldKind::Calculated);
    cldsMain.addField(col::Plafonds, FieldType::String, 128, FieldKind::Calculated);
    cldsMain.addField(col::BienCedeLe, FieldType::String, 64, FieldKind::Calculated);
    cldsMain.addField(col::LibPMV, FieldType::String, 128, FieldKind::Calculated);
    cldsMain.addField(col::RizaTypeDescript, FieldType::String, 256, FieldKind::Calculated);
    cldsMain.addField(col::LibAnaModele, FieldType::String, 50, FieldKind::Calculated);
    cldsMain.addField(col::LibAnaSection, FieldType::String, 50, FieldKind::Calculated);
    cldsMain.addField(col::WarningAnaSection, FieldType::String, 250, FieldKind::Calculated);
    cldsMain.afterOpen = [this](DataSet &) { cldsMainAfterOpen(); };
    // On close, the cached field pointers are dropped, so none of them points into the closed
    // dataset when it is opened again.
    cldsMain.afterClose = [this](DataSet &) { ClearFieldRefs(); };
    cldsMain.afterScroll = [this](DataSet &) { cldsMainAfterScroll(); };
    cldsMain.beforeInsert = [this](DataSet &) { cldsMainBeforeInsert(); };
    cldsMain.afterInsert = [this](DataSet &) { cldsMainAfterInsert(); };
    cldsMain.onCalcFields = [this](DataSet &d) { cldsMainCalcFields(d); };
    // Post errors go to cldsMainPostError, which only rewrites the message of a key violation.
    cldsMain.onPostError = [this](DataSet &, rz::DataSetError &error, rz::DataAction &action) {
        cldsMainPostError(error, action);
    };

    declareQuery(cldsAnnuite, "cldsAnnuite", AnnuiteSql, col::Id_Annuite);
    for (const QString &column : AnnuiteComputedColumns)
        m_queries.back()->setColumnFlags(column, 0);
    // Each detail follows the current row of cldsMain through Id_Bien, so it shows the rows of the
    // asset shown.
    cldsAnnuite.setMaster(&cldsMain, col::Id_Bien, col::Id_Bien);
    // Annuities are ordered by asset and start of year, and the id last gives one order to rows
    // with the same start.
    cldsAnnuite.addIndex(indexOn("IdxAnnuite", "Id_Bien;DébutEx;Id_Annuité"));
    cldsAnnuite.setIndexName(QStringLiteral("IdxAnnuite"));
    cldsAnnuite.addField(col::Annuite, FieldType::String, 30, FieldKind::Calculated);
    cldsAnnuite.addField(col::AnClos, FieldType::Boolean, 0, FieldKind::Calculated);
    cldsAnnuite.addField(col::CumulDCCalc, FieldType::Float, 0, FieldKind::Calculated);
    cldsAnnuite.addField(col::CumulDFCalc, FieldType::Float, 0, FieldKind::Calculated);
    cldsAnnuite.afterOpen = [this](DataSet &) { cldsAnnuiteAfterOpen(); };
    // A new annuity gets its id from the detail pool and its stored-values snapshot in
    // cldsDetailAfterInsert.
    cldsAnnuite.afterInsert = [this](DataSet &d) {
        cldsDetailAfterInsert(d, QStringLiteral("IM_Annuités"), FcldsAnnuiteSFV.get());
    };
    cldsAnnuite.onCalcFields = [this](DataSet &d) { cldsAnnuiteCalcFields(d); };
    // Forgetting the cached annuity fields on close matches ClearFieldRefs for cldsMain.
    cldsAnnuite.afterClose = [this](DataSet &) { m_annuityFields.forget(); };

    declareQuery(cldsProv, "cldsProv", ProvSql, col::Id_Provision);
    cldsProv.setMaster(&cldsMain, col::Id_Bien, col::Id_Bien);
    cldsProv.addIndex(indexOn("IdxProv", "Id_Bien;DateProvision;Id_Provision"));
    cldsProv.setIndexName(QStringLiteral("IdxProv"));
    cldsProv.addField(col::MtInduitStr, FieldType::String, 100, FieldKind::Calculated);
    // Provisions and revaluations share one open handler; each passes its own date field and tag.
    cldsProv.afterOpen = [this](DataSet &d) { cldsProvRevalAfterOpen(d, col::DateProvision, rz::TagProvision); };
    cldsProv.afterInsert = [this](DataSet &d) {
        cldsDetailAfterInsert(d, QStringLiteral("IM_Provisions"), FcldsProvSFV.get());
    };
    cldsProv.onCalcFields = [this](DataSet &d) { cldsMtInduitCalcFields(d); };
    cldsProv.afterClose = [this](DataSet &) { m_provFields.forget(); };

    declareQuery(cldsReval, "cldsReval", RevalSql, col::Id_Revalorisation);
    cldsReval.setMaster(&cldsMain, col::Id_Bien, col::Id_Bien);
    cldsReval.addIndex(indexOn("IdxReval", "Id_Bien;DateReval;Id_Revalorisation"));
    cldsReval.setIndexName(QStringLiteral("IdxReval"));
    cldsReval.addField(col::MtInduitStr, FieldType::String, 100, FieldKind::Calculated);
    cldsReval.afterOpen = [this](DataSet &d) { cldsProvRevalAfterOpen(d, col::DateReval, rz::TagReval); };
    cldsReval.afterInsert = [this](DataSet &d) {
        cldsDetailAfterInsert(d, QStringLiteral("IM_Revalorisations"), FcldsRevalSFV.get());
    };
    cldsReval.onCalcFields = [this](DataSet &d) { cldsMtInduitCalcFields(d); };
    cldsReval.afterClose = [this](DataSet &) { m_revalFields.forget(); };

    declareQuery(cldsEcr, "cldsEcr", EcrSql, col::Id_Ecriture);
    cldsEcr.setMaster(&cldsMain, col::Id_Bien, col::Id_Bien);
    // Entries are ordered by effect date, voucher number, type, cancel flag, external reference
    // and then id.
    cldsEcr.addIndex(indexOn("IdxEcr", "Id_Bien;DateEffet;LocSeq;Id_Type;Annulée;Id_RefExt;Id_Ecriture"));
    cldsEcr.setIndexName(QStringLiteral("IdxEcr"));
    // The entries shown are those not reversed; the entry steps switch the filter off and back.
    cldsEcr.setFilter([](DataSet &d) {
        const Field &cancelled = d.fieldByName(col::Annulee);
        // A null cancel flag counts as not cancelled, just like 0.
        return cancelled.isNull() || cancelled.asInteger() == 0;
    });
    cldsEcr.setFiltered(true);
    cldsEcr.afterOpen = [this](DataSet &d) {
        applyAmountFormat(d);
        // An entry built but not saved yet holds a provisional negative
        // voucher number, which its save replaces: it shows none until then.
        d.fieldByName(col::LocSeq).onGetText = [](const Field &, const QVariant &value, bool) {
            // A voucher of -3 shows as empty text, and 42 shows as "42".
            return value.isNull() || value.toLongLong() < 0 ? QString() : value.toString();
        };
    };
    cldsEcr.afterClose = [this](DataSet &) { m_ecrFields.forget(); };
    // The state and entry hooks are installed once cldsEcr has its filter and handlers.
    installStateHooks();
    installEcrHooks();

    // The query renames Id_Parent to Id_Bien, so a component row links to its composite through
    // the same master field as the other details. Its own id, Id_BienComponent, is the key.
    declareQuery(cldsComponent, "cldsComponent", ComponentSql, col::Id_BienComponent);
    SQLQyComponent = m_queries.back().get();
    cldsComponent.setMaster(&cldsMain, col::Id_Bien, col::Id_Bien);
    cldsComponent.addIndex(indexOn("IdxComponent", "Id_Bien;DateAcquisition;Id_BienComponent"));
    cldsComponent.setIndexName(QStringLiteral("IdxComponent"));
    cldsComponent.addField(col::BaseVBA, FieldType::Currency, 0, FieldKind::Calculated);
    // IssueEclatement and BaseVBA are derived per component row in cldsComponentCalcFields.
    cldsComponent.addField(col::IssueEclatement, FieldType::Boolean, 0, FieldKind::Calculated);
    cldsComponent.addField(col::CpntListStatus, FieldType::String, 256, FieldKind::Calculated);
    cldsComponent.onCalcFields = [this](DataSet &d) { cldsComponentCalcFields(d); };
    cldsComponent.afterOpen = [this](DataSet &d) { applyAmountFormat(d); };
    cldsComponent.afterClose = [this](DataSet &) { m_componentFields.forget(); };

    // These are the rows the analytic module writes its buffer into: DataModuleCreate hands this
    // dataset to it through SetAnaVazorDataSet.
    declareQuery(cldsAnaParamRepart, "cldsAnaParamRepart", AnaParamRepartSql, col::Id_AnaParamRepart);
    cldsAnaParamRepart.setMaster(&cldsMain, col::Id_Bien, col::Id_Bien);
    cldsAnaParamRepart.afterOpen = [this](DataSet &d) { applyAmountFormat(d); };

    // One provider writes the asset and its details in one transaction; the
    // component list is written by the save itself (it links and unlinks assets).
    rz::Connection &connection = m_globalData.SQLConnection();
    dsProviMain = std::make_unique<rz::Provider>(connection, cldsMain, QStringLiteral("IM_Biens"));
    // Updates and deletes find their row by key alone.
    dsProviMain->setUpdateMode(rz::UpdateMode::WhereKeyOnly);
    dsProviMain->addDetail(cldsAnnuite, QStringLiteral("IM_Annuités"), col::Id_Bien, col::Id_Bien);
    dsProviMain->addDetail(cldsProv, QStringLiteral("IM_Provisions"), col::Id_Bien, col::Id_Bien);
    dsProviMain->addDetail(cldsReval, QStringLiteral("IM_Revalorisations"), col::Id_Bien, col::Id_Bien);
    dsProviMain->addDetail(cldsEcr, QStringLiteral("IM_Ecritures"), col::Id_Bien, col::Id_Bien);
    dsProviMain->addDetail(cldsAnaParamRepart, QStringLiteral("IM_AnaParamRepart"), col::Id_Bien, col::Id_Bien);
    installSaveHooks();

    // ---- the navigation list
    declareQuery(cldsRizaBrowse, "cldsRizaBrowse", RizaBrowseSql, col::Id_Bien);
    // The navigation list is ordered by asset code.
    cldsRizaBrowse.setIndexFieldNames(col::Code);
    // The before-scroll handler may throw rz::Abort to stop a move whose save fails.
    cldsRizaBrowse.beforeScroll = [this](DataSet &) { cldsRizaBrowseBeforeScroll(); };
    cldsRizaBrowse.afterScroll = [this](DataSet &) { cldsRizaBrowseAfterScroll(); };

    // ---- the reference tables
    declareQuery(cldsExercices, "cldsExercices", ExercicesSql, col::Id_Exercice);
    cldsExercices.setIndexFieldNames(col::Debut);
    // The year bounds are rebuilt both when the years are opened and when they are refreshed.
    cldsExercices.afterOpen = [this](DataSet &) { cldsExercicesChanged(); };
    cldsExercices.afterRefresh = [this](DataSet &) { cldsExercicesChanged(); };

    declareQuery(cldsJournaux, "cldsJournaux", JournauxSql, col::Id_Journal);
    SQLQyJournaux = m_queries.back().get();
    // The journal view's names are registered here because its query text is swapped in later by
    // OpenDataSets, without going through declareQuery.
    connection.names().addIdentifiersFrom(KVJournauxSql);
    declareQuery(cldsEtablissement, "cldsEtablissement", EtablissementSql, col::Id_Etablissement);

    // Each of these reference lists reads the enumeration ids that lie between its two bounds,
    // through the query that enumerationRangeQuery builds, and is made read-only.
    const struct
    {
        DataSet *dataSet;
        const char *objectName;
        int above;
        int below;
    } enums[] = {{&cldsNatures, "cldsNatures", 100, 200},     {&cldsTypeAn, "cldsTypeAn", 200, 300},
                 {&cldsTypeCess, "cldsTypeCess", 300, 400},   {&cldsTypeEcr, "cldsTypeEcr", 400, 500},
                 {&cldsTypeJourn, "cldsTypeJourn", 400, 500}, {&cldsTypePlafond, "cldsTypePlafond", 800, 900},
                 {&cldsTypeAmort, "cldsTypeAmort", 500, 600}, {&cldsDateRef, "cldsDateRef", 600, 700},
                 {&cldsAnaParam, "cldsAnaParam", 1300, 1400}};
    for (const auto &e : enums) {
        const rz::ReferenceListQuery list = rz::enumerationRangeQuery(e.above, e.below);
        // The list's parameters are set on the dataset that declareQuery returns.
        list.setParamsOf(declareQuery(*e.dataSet, e.objectName, list.sql, col::Id_Enum));
        e.dataSet->setReadOnly(true);
    }

    const struct
    {
        DataSet *dataSet;
        const char *objectName;
    } groupings[] = {{&cldsRegr1, "cldsRegr1"}, {&cldsRegr2, "cldsRegr2"}, {&cldsRegr3, "cldsRegr3"}};
    // Grouping types 1 to 3 map to cldsRegr1 to cldsRegr3 through index type - 1.
    for (int type = 1; type <= 3; ++type) {
        const auto &g = groupings[type - 1];
        const rz::ReferenceListQuery list = rz::groupingListQuery(type);
        list.setParamsOf(declareQuery(*g.dataSet, g.objectName, list.sql, col::Id_Regroupement));
    }
    // Two datasets read the same rules, so the accounting lookup and the tax lookup each keep
    // their own current row.
    declareQuery(cldsRgCalc, "cldsRgCalc", RgCalcSql, col::Id_RegleCalcul);
    declareQuery(cldsRgCalcFisc, "cldsRgCalcFisc", RgCalcSql, col::Id_RegleCalcul);
    declareQuery(cldsParCpts, "cldsParCpts", ParCptsSql, col::Id_ParamComptes);
    declareQuery(cldsParJourn, "cldsParJourn", ParJournSql, col::Id_ParamJournaux);
    declareQuery(cldsModeles, "cldsModeles", ModelesSql, col::Id_Profil);
}

// ---------------------------------------------------------------- opening

void TVazor_DM::OpenDataSets(bool bOnlyRefTables)
{
    // The years open first: their handler sets m_years, which the annuity calculations and
    // LoadCldsMain read.
    cldsExercices.open();
    // The journal query's text changes with the folder kind, so the dataset is closed first and
    // the loop below opens it with the new text.
    if (m_globalData.KVIntegrated()) {
        cldsJournaux.close();
        SQLQyJournaux->setSql(KVJournauxSql);
        cldsEtablissement.open();
    } else {
        cldsJournaux.close();
        SQLQyJournaux->setSql(JournauxSql);
    }
    for (DataSet *dataSet :
         {&cldsJournaux, &cldsNatures, &cldsParCpts, &cldsParJourn, &cldsRegr1, &cldsRegr2, &cldsRegr3, &cldsRgCalc,
          &cldsRgCalcFisc, &cldsTypeAn, &cldsTypeCess, &cldsTypeEcr, &cldsTypePlafond, &cldsTypeAmort, &cldsTypeJourn,
          &cldsDateRef, &cldsModeles, &cldsAnaParam})
        dataSet->open();

    // The stored-value snapshots are created anew at each opening; the insert handlers fill them
    // for new rows.
    FcldsMainSFV = std::make_unique<TZEPHStoredFieldsValue>();
    FcldsAnnuiteSFV = std::make_unique<TZEPHStoredFieldsValue>();
    FcldsProvSFV = std::make_unique<TZEPHStoredFieldsValue>();
    FcldsRevalSFV = std::make_unique<TZEPHStoredFieldsValue>();

    // With bOnlyRefTables, the navigation list and the family are left closed; OpenDSRizaForID
    // uses this.
    if (bOnlyRefTables)
        return;
    {
        // While the list opens and moves to its first row, its scroll handler must not load a
        // family per row. The flag goes back when the scope ends, so SynchroMain then loads the
        // first one.
        const QScopedValueRollback<bool> inhibit(FbInhibSynchroMain, true);
        cldsRizaBrowse.open();
        cldsRizaBrowse.first();
    }
    SynchroMain();
}

// The details open after cldsMain has its family, and the state field hooks are installed only
// once their fields exist.
void TVazor_DM::openDetails()
{
    for (DataSet *detail : {&cldsAnnuite, &cldsProv, &cldsReval, &cldsEcr, &cldsComponent, &cldsAnaParamRepart})
        detail->open();
    installStateFieldHooks();
}

// Loads the family of iID on its own, without a parent, and reports whether the family has any
// rows at all, not whether iID itself was found.
bool TVazor_DM::OpenDSRizaForID(int iID)
{
    cldsMain.close();
    // The navigation list of every asset is the card's: a reader of plans
    // needs the reference tables only.
    if (!cldsExercices.isActive())
        OpenDataSets(true);
    LoadCldsMain(iID, 0);
    return !cldsMain.isEmpty();
}

bool TVazor_DM::LoadCldsMain(int iIDBien, int iIDParent)
{
    // CalendarScope covers the whole load, the details included.
    const CalendarScope calendar(*this);
    bool found = false;
    {
        // While this flag is set, cldsMainAfterScroll skips its step during the open and the
        // locate; MainAfterScrollStep runs once after the scope instead.
        const QScopedValueRollback<bool> loading(FbInLoadingMain, true);
        cldsMain.close();
        FsComponentDescript.clear();
        // Each family reads the ceilings in force again.
        m_ceilings.clear();
        // A component is loaded through its composite: for asset 57 with parent 12, the query
        // matches Id_Bien = 12 or Id_Parent = 12, and the locate below then moves to 57.
        const int id = iIDParent != 0 ? iIDParent : iIDBien;
        cldsMain.setParam(col::Id_Bien, id);
        cldsMain.setParam(QStringLiteral("Id_BienParent"), id);
        cldsMain.open();
        // What the family's rows hold of the closed years was read with them.
        m_firstNotClosedWithFamily = m_years.FirstNotClosedEx();
        openDetails();
        if (!cldsMain.isEmpty()) {
            const Field &type = cldsMain.fieldByName(col::Id_TypeRiza);
            // Only the first composite row is used: its code and label describe the components,
            // and its account is kept in FsMainCptRiza.
            for (int row = 0; row < cldsMain.recordCount(); ++row) {
                if (intAt(cldsMain, row, type) != rz::AssetTexts::CompositeAsset)
                    continue;
                auto at = [this, row](const QString &field) {
                    return cldsMain.valueAt(row, cldsMain.fieldByName(field).index()).toString();
                };
                FsComponentDescript = rz::AssetTexts::ComponentDescript(at(col::Code), at(col::Intitule));
                FsMainCptRiza = at(col::CompteRiza);
                // The components' descriptions were computed before the composite was known.
                cldsMain.recalculateFields();
                break;
            }
            const Field &current = cldsMain.fieldByName(col::Id_Bien);
            // found is true at once when the current row already is iIDBien; otherwise it is true
            // only if locate finds it. An empty family leaves it false.
            found = intOf(current) == iIDBien || cldsMain.locate(col::Id_Bien, iIDBien);
        }
    }
    // Every owner starts a loaded family afresh, batch owners too.
    MainAfterScrollStep();
    return found;
}

// Runs at each opening of cldsMain: it resets the required flags, tags, field refs and the lists
// of linked components.
void TVazor_DM::cldsMainAfterOpen()
{
    for (const QString &field : MainRequiredFields)
        cldsMain.fieldByName(field).setRequired(true);
    setTags(cldsMain, MainAchatFields, rz::TagAchat);
    setTags(cldsMain, MainCessionFields, rz::TagCession);
    InitFieldRefs();
    FiComponentLinkedAdded.clear();
    FiComponentLinkedRemoved.clear();
    m_attachedPart.reset();
    applyAmountFormat(cldsMain);
    Field &nature = cldsMain.fieldByName(col::Id_Nature);
    // The handler is installed only when none is set, so repeated openings do not replace it.
    if (!nature.onChange)
        nature.onChange = [this](Field &) { LocateParCpts(); };
    installValidationHooks();
}

// The columns the view computes are tagged and made read-only, and the depreciation columns get
// the tag for depreciation.
void TVazor_DM::cldsAnnuiteAfterOpen()
{
    applyAmountFormat(cldsAnnuite);
    for (const QString &column : AnnuiteTag5Fields)
        if (Field *f = cldsAnnuite.findField(column)) {
            f->setTag(rz::TagComputedAn);
            f->setReadOnly(true);
        }
    setTags(cldsAnnuite, AnnuiteTag6Fields, rz::TagDotation);
    InitFieldRefs();
    // The annuity rows wrapper is created once and then reused across openings.
    if (!m_annuityRows)
        m_annuityRows = std::make_unique<rz::DataSetAnnuityRows>(cldsAnnuite);
    installPlanHooks();
    NotifyOwnerOptions();
}

void TVazor_DM::cldsProvRevalAfterOpen(DataSet &dataSet, const QString &dateField, rz::AssetFieldTag tag)
{
    applyAmountFormat(dataSet);
    for (const QString &field : {dateField, col::Montant})
        dataSet.fieldByName(field).setRequired(true);
    for (const QString &field : {dateField, col::Montant, col::MontantInduit})
        dataSet.fieldByName(field).setTag(tag);
    InitFieldRefs();
}

void TVazor_DM::applyAmountFormat(DataSet &dataSet)
{
    m_globalData.SetFieldsMtMaskFormat(dataSet);
}

// Several open handlers call this; it fills the pointers only once cldsMain has its fields, and it
// keeps them until ClearFieldRefs runs.
void TVazor_DM::InitFieldRefs()
{
    if (FfMainRegleCalcul[dtComptable] || !cldsMain.findField(col::Id_RegleCalculComptable))
        return;
    auto f = [this](const QString &field) { return &cldsMain.fieldByName(field); };
    FfMainRegleCalcul = {f(col::Id_RegleCalculComptable), f(col::Id_RegleCalculFiscale)};
    FfMainDureeVie = {f(col::DureeVieComptable), f(col::DureeVieFiscale)};
    FfAGenerer[etAchat] = f(col::GenererAchat);
    FfAGenerer[etDotation] = f(col::GenererDotation);
    FfAGenerer[etCession] = f(col::GenererCession);
    FfAGenerer[etReval] = f(col::GenererReevaluation);
    FfAGenerer[etProvision] = f(col::GenererProvision);
    // Part and gap depreciation entries read the same flag as depreciation.
    FfAGenerer[etPartDot] = f(col::GenererDotation);
    FfAGenerer[etEcartDot] = f(col::GenererDotation);
}

void TVazor_DM::ClearFieldRefs()
{
    FfMainRegleCalcul.fill(nullptr);
    FfMainDureeVie.fill(nullptr);
    FfAGenerer.fill(nullptr);
    m_mainFields.forget();
}

// Any dataset not matched here, the entries included, uses the entries' cache.
rz::FieldRefs &TVazor_DM::fieldRefsOf(const DataSet &dataSet)
{
    if (&dataSet == &cldsMain)
        return m_mainFields;
    if (&dataSet == &cldsAnnuite)
        return m_annuityFields;
    if (&dataSet == &cldsProv)
        return m_provFields;
    if (&dataSet == &cldsReval)
        return m_revalFields;
    if (&dataSet == &cldsComponent)
        return m_componentFields;
    return m_ecrFields;
}

// ---------------------------------------------------------------- navigation

void TVazor_DM::cldsMainAfterScroll()
{
    // Skipped while LoadCldsMain is loading; that method runs the step itself once the family is
    // in place.
    if (!FbInLoadingMain)
        MainAfterScrollStep();
}

void TVazor_DM::MainAfterScrollStep()
{
    LocateParCpts();
    ReleaseFieldLocks();
    CheckStates(false, true);
    // Read before the flags are cleared: LibPMV in cldsMainCalcFields shows whether a rebuild is
    // pending, so the fields are recalculated only when that answer changes.
    const bool rebuildPending = FbPlanBuildNeeded[dtComptable] || FbPlanBuildNeeded[dtFiscale];
    FbPlanBuildNeeded.fill(false);
    FbEcrBuildNeeded.fill(false);
    FbUpdateComponentsNeeded = false;
    if (rebuildPending)
        cldsMain.recalculateFields(); // the gains no longer wait for a rebuild
}

// Positions the account parameters on the asset's nature; a null nature leaves them where they
// are.
void TVazor_DM::LocateParCpts()
{
    if (!cldsParCpts.isActive() || !cldsMain.isActive())
        return;
    const Field *nature = m_mainFields.find(cldsMain, col::Id_Nature);
    if (nature && !nature->isNull())
        cldsParCpts.locate(col::Id_Nature, nature->value());
}

void TVazor_DM::cldsRizaBrowseBeforeScroll()
{
    // A move the user makes saves the asset first; a save that fails keeps
    // the list where it is (the save showed its errors).
    if (!FbInhibSynchroMain && DataModified() && !ApplyPost(nullptr))
        throw rz::Abort();
}

void TVazor_DM::cldsRizaBrowseAfterScroll()
{
    SynchroMain();
}

// Loads the family of the navigation list's current row and returns whether that first attempt
// found the asset; it returns false at once while synchronisation is held.
bool TVazor_DM::SynchroMain()
{
    if (FbInhibSynchroMain)
        return false;
    bool firstLoaded = false;
    {
        const QScopedValueRollback<bool> inhibit(FbInhibSynchroMain, true);
        // The Enable guard re-enables the controls when the scope ends, even if a load throws.
        DisableDetailControls();
        struct Enable
        {
            TVazor_DM &module;
            ~Enable() { module.EnableDetailControls(); }
        } enable{*this};

        const Field &id = cldsRizaBrowse.fieldByName(col::Id_Bien);
        const Field &parent = cldsRizaBrowse.fieldByName(col::Id_Parent);
        bool first = true;
        // A row that cannot be loaded is handled in turn: a component row loses its parent and is
        // tried again alone, and any other row is deleted, so the next loop loads the row the list
        // lands on. For row 57 with parent 12, once 12 is gone, 57 is tried alone and then dropped
        // if it is gone too.
        for (;;) {
            const bool loaded = LoadCldsMain(intOf(id), intOf(parent));
            if (first)
                firstLoaded = loaded;
            first = false;
            if (loaded || cldsRizaBrowse.isEmpty())
                break;
            // A component is tried again on its own, any other asset leaves the list.
            if (intOf(parent) != 0) {
                cldsRizaBrowse.edit();
                cldsRizaBrowse.fieldByName(col::Id_Parent).clear();
                cldsRizaBrowse.post();
            } else {
                cldsRizaBrowse.deleteRecord();
            }
            // The list is never saved: what it holds is the state as read.
            cldsRizaBrowse.mergeChangeLog();
        }
    }
    // Runs once the flag is back, so the owner and the analytic module see the family that was
    // finally loaded.
    SynchroFrmCode();
    return firstLoaded;
}

// Writes each row of the loaded family that exists in IM_Biens into the navigation list, updating
// or appending it, and then puts the list on the current asset and reloads through SynchroMain.
bool TVazor_DM::SynchroBrowse()
{
    bool found = false;
    {
        const QScopedValueRollback<bool> inhibit(FbInhibSynchroMain, true);
        const Field &mainId = cldsMain.fieldByName(col::Id_Bien);
        const int current = intOf(mainId);
        const QString columns[] = {col::Id_Bien, col::Code, col::Intitule, col::Id_Parent};
        for (int row = 0; row < cldsMain.recordCount(); ++row) {
            const int id = intAt(cldsMain, row, mainId);
            if (m_globalData.RecordsCount(QStringLiteral("IM_Biens"), col::Id_Bien, id) == 0)
                continue;
            if (cldsRizaBrowse.locate(col::Id_Bien, id))
                cldsRizaBrowse.edit();
            else
                cldsRizaBrowse.append();
            for (const QString &column : columns)
                cldsRizaBrowse.fieldByName(column).setValue(
                    cldsMain.valueAt(row, cldsMain.fieldByName(column).index()));
            cldsRizaBrowse.post();
        }
        cldsRizaBrowse.mergeChangeLog();
        // The row written last is mostly the current one: the list stays on it.
        const Field &browseId = cldsRizaBrowse.fieldByName(col::Id_Bien);
        // The cheaper check comes first: the row written last is often the current asset, so
        // locate runs only when it is not.
        found = (!cldsRizaBrowse.isEmpty() && !browseId.isNull() && intOf(browseId) == current) ||
                cldsRizaBrowse.locate(col::Id_Bien, current);
    }
    SynchroMain();
    return found;
}

// Locating the row scrolls the list: the old asset is saved and SynchroMain loads the new one. If
// that asset was deleted, SynchroMain loads another, and the id check then throws with code 1001.
void TVazor_DM::SelectRizaById(int iID)
{
    if (iID == 0)
        return;
    // The list may still hold an asset another user deleted: moving to it
    // drops it and shows the next one instead.
    if (!cldsRizaBrowse.locate(col::Id_Bien, iID) || intOf(cldsMain.fieldByName(col::Id_Bien)) != iID)
        throw EVazor_DM(QStringLiteral("L'immobilisation n'existe plus!"), 1001);
}

// Pending changes are saved first; if the save is refused, the current asset stays shown and no
// row is inserted.
void TVazor_DM::NewRiza()
{
    if (DataModified() && !ApplyPost(nullptr))
        return;
    LoadCldsMain(0, 0);
    // The insert runs cldsMainBeforeInsert and cldsMainAfterInsert, which fill in the defaults of
    // the new asset.
    cldsMain.insert();
    SynchroFrmCode();
}

void TVazor_DM::DisableDetailControls()
{
    // The asset itself stays shown while its details are held.
    cldsMain.enableControls();
    for (DataSet *detail : {&cldsAnnuite, &cldsProv, &cldsReval, &cldsEcr})
        detail->disableControls();
}

void TVazor_DM::EnableDetailControls()
{
    // The controls are re-enabled detail by detail, with cldsMain last.
    for (DataSet *dataSet : {&cldsEcr, &cldsReval, &cldsProv, &cldsAnnuite, &cldsMain})
        dataSet->enableControls();
}

// Cancels the pending changes of the asset and of its annuities, provisions, revaluations and
// entries, and forgets the attached part.
void TVazor_DM::CancelAllUpdates()
{
    for (DataSet *dataSet : {&cldsEcr, &cldsProv, &cldsReval, &cldsAnnuite, &cldsMain})
        dataSet->cancelUpdates();
    m_attachedPart.reset();
}

// ---------------------------------------------------------------- lookups and owner

void TVazor_DM::refresh(DataSet &dataSet)
{
    if (dataSet.isActive())
        dataSet.refresh();
}

void TVazor_DM::RefreshLookupSources(int idTable)
{
    // idTable picks which lists are refreshed; 0 refreshes them all.
    const bool all = idTable == 0;
    if (all || idTable == 16)
        for (DataSet *dataSet : {&cldsRegr1, &cldsRegr2, &cldsRegr3})
            refresh(*dataSet);
    if (all || idTable == 18) {
        refresh(cldsRgCalc);
        refresh(cldsRgCalcFisc);
    }
    if (all || idTable == 11)
        refresh(cldsParCpts);
    if (all || idTable == 12)
        refresh(cldsParJourn);
    if (all || idTable == 9)
        refresh(cldsJournaux);
    if (all || idTable == 8)
        refresh(cldsExercices); // the bounds of the open years follow (cldsExercicesChanged)
    if (all || idTable == 14)
        refresh(cldsModeles);
    if (all || idTable == 13) {
        // The ceilings changed: the ceiling texts read them again.
        m_ceilings.clear();
        cldsMain.recalculateFields();
    }
}

// The year bounds are rebuilt from cldsExercices, the annuities' closed flags are recalculated,
// and only then does checkDefined run.
void TVazor_DM::cldsExercicesChanged()
{
    m_years = rz::financialYearsOf(cldsExercices);
    // Whether an annuity lies in a closed year follows the bounds.
    cldsAnnuite.recalculateFields();
    m_years.checkDefined();
}

// True only for a card owner and not during the saving of split components, so those saves do not
// reach the card.
bool TVazor_DM::OwnedByCard() const
{
    return m_owner && m_owner->ownerKind() == rz::AssetOwnerKind::Card && !FbEclComponentsSaving;
}

// The analytic module gets the asset's analytic type; a row being inserted loads no distribution,
// since it has none yet.
void TVazor_DM::SynchroFrmCode()
{
    if (FAnaModule && cldsMain.isActive()) {
        FAnaModule->SetCurrentAnaType(intOf(cldsMain.fieldByName(col::Id_TypeAnalytique)));
        if (cldsMain.state() != rz::DataSetState::Insert)
            FAnaModule->LoadFromCurrentRiza();
    }
    // The card window is told that the record changed, and whether analytic data exists for it.
    if (OwnedByCard() && m_owner->windowCreated())
        m_owner->recordChanged(FAnaModule != nullptr);
}

// Only a card or rules editor whose window exists is told about option changes, and only while no
// inhibit is set.
void TVazor_DM::NotifyOwnerOptions()
{
    if (FbInhibNotifyOptChange || !m_owner)
        return;
    const rz::AssetOwnerKind kind = m_owner->ownerKind();
    if ((kind == rz::AssetOwnerKind::Card || kind == rz::AssetOwnerKind::RulesEditor) && m_owner->windowCreated())
        m_owner->optionsChanged();
}

// ---------------------------------------------------------------- state

bool TVazor_DM::DataModified() const
{
    // A closed cldsMain counts as unmodified; otherwise an edit, an insert or pending changes in
    // its log count as modified.
    if (!cldsMain.isActive())
        return false;
    const rz::DataSetState state = cldsMain.state();
    return state == rz::DataSetState::Edit || state == rz::DataSetState::Insert || cldsMain.hasPendingChanges();
}

bool TVazor_DM::AnaDataModified() const
{
    return FAnaModule && FAnaModule->DataModified();
}

QString TVazor_DM::GetRizaTypeDescript() const
{
    if (!cldsMain.isActive())
        return {};
    return rz::AssetTexts::RizaTypeDescript(intOf(cldsMain.fieldByName(col::Id_TypeRiza)), FsComponentDescript);
}

// m_ceilings keeps the ceilings it has read; LoadCldsMain and RefreshLookupSources empty it so
// they are read again.
rz::Currency TVazor_DM::GetPlafond(int IdCateg, rz::DateTime Date)
{
    return m_ceilings.GetPlafond(IdCateg, Date);
}

// The wrapper exists only after the annuities have been opened once; before that, this throws a
// programming error.
rz::AnnuityRows &TVazor_DM::annuityRows()
{
    if (!m_annuityRows)
        throw EVazor_DM::CreateErrorProg(QStringLiteral("Les annuités ne sont pas ouvertes"));
    return *m_annuityRows;
}

// The earliest date in the details, using the date field that dateFieldOf picks.
QVariant TVazor_DM::DateMin(const DataSet &details) const
{
    return details.aggregate(rz::AggregateKind::Min, dateFieldOf(details));
}

QVariant TVazor_DM::DateMax(const DataSet &details) const
{
    return details.aggregate(rz::AggregateKind::Max, dateFieldOf(details));
}

// Only provisions and revaluations have a date field here; any other dataset throws a programming
// error naming it.
QString TVazor_DM::dateFieldOf(const DataSet &details) const
{
    if (&details == &cldsProv)
        return col::DateProvision;
    if (&details == &cldsReval)
        return col::DateReval;
    throw EVazor_DM::CreateErrorProg(QStringLiteral("Pas de date pour '%s'"), {details.objectName()});
}

// The stored procedure is created on first use and serves asset and rule ids.
int TVazor_DM::nextId(const QString &tableName)
{
    if (!SQLspInc)
        SQLspInc = std::make_unique<rz::StoredProc>(m_globalData.SQLConnection(), QStringLiteral("IM_spIncID"));
    return GetNextID(SQLspInc.get(), tableName);
}

// Detail ids come from a separate identifier pool, also created on first use.
int TVazor_DM::nextDetailId(const QString &tableName)
{
    if (!m_detailIds)
        m_detailIds = std::make_unique<rz::IdentifierPool>(m_globalData.SQLConnection());
    return m_detailIds->next(tableName);
}

// ---------------------------------------------------------------- new rows

void TVazor_DM::cldsMainBeforeInsert()
{
    CheckStates(true, true);
}

void TVazor_DM::cldsMainAfterInsert()
{
    // If any default fails, the insert is cancelled and the error is passed on, so no half-filled
    // row remains.
    try {
        cldsMain.fieldByName(col::Id_Bien).setAsInteger(nextId(QStringLiteral("IM_Biens")));
        // An empty default code leaves the code empty, for the required check to name it.
        if (!FsDefaultCode.isEmpty())
            cldsMain.fieldByName(col::Code).setAsString(FsDefaultCode);
        cldsMain.fieldByName(col::Id_Nature).setAsInteger(102);
        cldsMain.fieldByName(col::Id_TypeAnnee).setAsInteger(201);
        for (const QString &flag : MainFalseFlags)
            setFlag(cldsMain, flag, false);
        // Depreciation runs up to the disposal date: a disposal takes its own
        // year's depreciation unless a template or the user says otherwise.
        setFlag(cldsMain, col::DotationComp, true);
        // Both the accounting and the tax rule default to the rule on cldsRgCalc's current row.
        if (cldsRgCalc.isActive() && !cldsRgCalc.isEmpty()) {
            const QVariant rule = cldsRgCalc.fieldByName(col::Id_RegleCalcul).value();
            cldsMain.fieldByName(col::Id_RegleCalculComptable).setValue(rule);
            cldsMain.fieldByName(col::Id_RegleCalculFiscale).setValue(rule);
        }
        cldsMain.fieldByName(col::Id_TypeRiza).setAsInteger(rz::AssetTexts::SimpleAsset);
        // In an integrated folder, the establishment defaults to the current row of the
        // establishment list.
        if (m_globalData.KVIntegrated() && cldsEtablissement.isActive() && !cldsEtablissement.isEmpty())
            cldsMain.fieldByName(col::Id_Etablissement)
                .setValue(cldsEtablissement.fieldByName(col::Id_Etablissement).value());
        cldsMain.fieldByName(col::Quantite).setAsInteger(1);
        // A template is offered only if the folder asks for it on creation, the owner is the card,
        // and the owner says yes.
        if (m_globalData.AskTemplateOnCreate() && OwnedByCard() && m_owner->askTemplate())
            ApplyTemplate();
    } catch (...) {
        cldsMain.cancel();
        throw;
    }
    // A row holding only its defaults is not a change.
    cldsMain.setModified(false);
    if (FcldsMainSFV)
        FcldsMainSFV->InitValues(cldsMain);
}

// The first key field of the new detail row gets an id from the detail pool; if that fails, the
// row is cancelled and the error is passed on.
void TVazor_DM::cldsDetailAfterInsert(DataSet &dataSet, const QString &tableName, TZEPHStoredFieldsValue *snapshot)
{
    const QList<int> keys = rz::keyFieldIndexes(dataSet);
    try {
        dataSet.field(keys.value(0)).setAsInteger(nextDetailId(tableName));
    } catch (...) {
        dataSet.cancel();
        throw;
    }
    // The new row is marked as unmodified, as cldsMain's rows are, and its snapshot is taken from
    // it.
    dataSet.setModified(false);
    if (snapshot)
        snapshot->InitValues(dataSet);
}

// Throws when cldsMain is closed or read-only. Otherwise it puts the asset in edit even when there
// is no template, and then copies the template's fields.
void TVazor_DM::ApplyTemplate()
{
    if (!cldsMain.isActive() || cldsMain.isReadOnly())
        throw EVazor_DM(QStringLiteral("Impossible d'appliquer un modèle à une immobilisation en lecture seule!"));
    cldsMain.edit();
    if (!cldsModeles.isActive() || cldsModeles.isEmpty())
        return;
    // A flag column AppX set to true copies column X: AppValeurHT copies ValeurHT. Both datasets
    // must have X, and the asset's X must be a writable data field.
    for (int i = 0; i < cldsModeles.fieldCount(); ++i) {
        const Field &flag = cldsModeles.field(i);
        if (!flag.fieldName().startsWith(QStringLiteral("App"), Qt::CaseInsensitive) || flag.isNull() ||
            !flag.asBoolean())
            continue;
        const QString target = flag.fieldName().mid(3);
        const Field *source = cldsModeles.findField(target);
        Field *field = cldsMain.findField(target);
        if (!source || !field || field->isReadOnly() || field->kind() != rz::FieldKind::Data)
            continue;
        // Through the field's value: its change handlers run as if typed.
        field->setValue(source->value());
    }
}

// ---------------------------------------------------------------- calculated fields

void TVazor_DM::cldsMainCalcFields(DataSet &dataSet)
{
    // Field lookups go through m_mainFields, which caches them per dataset.
    auto f = [this, &dataSet](const QString &field) -> Field & { return m_mainFields.in(dataSet, field); };
    // ValeurTTC is ValeurHT plus MontantTVA: 1000 + 200 gives 1200.
    f(col::ValeurTTC).setAsCurrency(f(col::ValeurHT).asCurrency() + f(col::MontantTVA).asCurrency());

    // A category of 0 means no ceiling, and Plafonds is told so through its last argument.
    const int category = intOf(f(col::Id_Plafond));
    const rz::Currency atAcquisition = GetPlafond(category, f(col::DateAcquisition).asDateTime());
    const rz::Currency atService = GetPlafond(category, f(col::DateMiseEnService).asDateTime());
    f(col::Plafonds).setAsString(rz::AssetTexts::Plafonds(atAcquisition, atService, category != 0));

    const Field &dateCession = f(col::DateCession);
    // The disposal texts are filled only when a disposal date is set; LibPMV is told whether a
    // depreciation rebuild is still pending.
    if (!dateCession.isNull()) {
        f(col::BienCedeLe)
            .setAsString(rz::AssetTexts::BienCedeLe(dateCession.asDateTime(), !f(col::CessionInduite).isNull()));
        const bool rebuildPending = FbPlanBuildNeeded[dtComptable] || FbPlanBuildNeeded[dtFiscale];
        f(col::LibPMV)
            .setAsString(rz::AssetTexts::LibPMV(rebuildPending, f(col::PlusOuMoinsValueCT).asCurrency(),
                                                f(col::PlusOuMoinsValueLT).asCurrency()));
    }
    f(col::RizaTypeDescript)
        .setAsString(rz::AssetTexts::RizaTypeDescript(intOf(f(col::Id_TypeRiza)), FsComponentDescript));

    if (!FAnaModule)
        return;
    // A model or section the module does not know leaves its label untouched.
    if (const std::optional<QString> label = FAnaModule->TemplateLabel(intOf(f(col::Id_AnaModele))))
        f(col::LibAnaModele).setAsString(*label);
    if (const std::optional<rz::AssetAnalytics::Section> section =
            FAnaModule->FindSection(intOf(f(col::Id_AnaSection)))) {
        f(col::LibAnaSection).setAsString(section->label);
        f(col::WarningAnaSection).setAsString(rz::AssetTexts::WarningAnaSection(*section));
    }
}

void TVazor_DM::cldsMainPostError(rz::DataSetError &error, rz::DataAction &action)
{
    // Only a key that the dataset's own index refuses is a duplicate; any
    // other error (a required field, a value out of range) keeps its message.
    (void)action;
    // Only key violations get the duplicate message, followed by their error code.
    if (error.errorCode() != rz::DataSetError::KeyViolation)
        return;
    error.setMessage(QStringLiteral("Intitulé dupliqué") + u' ' +
                     rz::Format(QStringLiteral("(Error N° : %d)"), {error.errorCode()}));
}

void TVazor_DM::cldsAnnuiteCalcFields(DataSet &dataSet)
{
    auto f = [this, &dataSet](const QString &field) -> Field & { return m_annuityFields.in(dataSet, field); };
    const rz::DateTime finEx = f(col::FinEx).asDateTime();
    f(col::Annuite).setAsString(rz::AssetTexts::Annuite(f(col::DebutEx).asDateTime(), finEx));
    // An annuity is closed when its year ends before the first year not closed.
    f(col::AnClos).setAsBoolean(finEx < FirstNotClosedEx());
    const struct
    {
        const QString &duree, &cumul, &calc;
    } cumuls[] = {{col::DureeComptable, col::CumulDureeComptable, col::CumulDCCalc},
                  {col::DureeFiscale, col::CumulDureeFiscale, col::CumulDFCalc}};
    // The cumulated duration is copied only for a year with a duration: with DureeComptable 12,
    // CumulDCCalc takes CumulDureeComptable, while 0 or null leaves it unset.
    for (const auto &c : cumuls)
        if (!f(c.duree).isNull() && f(c.duree).asFloat() != 0)
            f(c.calc).setValue(f(c.cumul).value());
}

void TVazor_DM::cldsMtInduitCalcFields(DataSet &dataSet)
{
    // The asset type comes from cldsMain's current row, and is 0 when cldsMain is closed.
    const int type = cldsMain.isActive() ? intOf(m_mainFields.in(cldsMain, col::Id_TypeRiza)) : 0;
    rz::FieldRefs &fields = fieldRefsOf(dataSet);
    fields.in(dataSet, col::MtInduitStr)
        .setAsString(rz::AssetTexts::MtInduitStr(fields.in(dataSet, col::MontantInduit).asCurrency(), type));
}

void TVazor_DM::cldsComponentCalcFields(DataSet &dataSet)
{
    auto f = [this, &dataSet](const QString &field) -> Field & { return m_componentFields.in(dataSet, field); };
    const int type = intOf(f(col::Id_TypeRiza));
    // BaseVBA is ValeurHT only for a component with no disposal type (Id_TypeCession 0); otherwise
    // it is zero.
    const bool inService = rz::AssetTexts::isComponent(type) && intOf(f(col::Id_TypeCession)) == 0;
    f(col::BaseVBA).setAsCurrency(inService ? f(col::ValeurHT).asCurrency() : rz::Currency());
    f(col::IssueEclatement).setAsBoolean(type == rz::AssetTexts::SplitComponent);
    // The notice shows while components are attached but not yet aggregated; cldsMainAfterOpen
    // clears that list.
    if (!FiComponentLinkedAdded.isEmpty())
        f(col::CpntListStatus)
            .setAsString(QStringLiteral("Des composants viennent d'être attachés - L'agrégation au "
                                        "composé se fera lors de la validation de l'immobilisation"));
}
