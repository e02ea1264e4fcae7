/*
 * Keeps an asset's analytic distribution in an in-memory buffer of section rows that follows the
 * selected plan. Each row is checked when it is posted, and the buffer is written back to the
 * asset's distribution rows. Read-only lists of templates, plans and sections come from the
 * folder. The sections are also indexed by identifier and by upper-case code, so loading and code
 * entry find a section without moving the list. Every load runs inside Loading, which detaches the
 * buffer from the plans, refills it and records the codes of the plans its rows use.
 */
#include "assets/module/VazorAnaDM.h"

#include "assets/engine/AssetColumns.h"
#include "platform/core/DateTime.h"
#include "platform/dataprovider/QueryRowSource.h"
#include "platform/db/Connection.h"
#include "platform/db/NameDictionary.h"
#include "platform/db/Query.h"
#include "shell/GlobalDM.h"

#include <QtCore/QScopeGuard>

using rz::Currency;
using rz::DataSet;
using rz::Field;
using rz::FieldKind;
using rz::FieldType;

namespace {

// The buffer holds percentages from 0 to 100, while the asset rows and template lines hold
// fractions; loading multiplies by 100 and saving divides by 100.
const Currency Hundred = Currency::fromUnits(100);

const QString TemplatesSql = QStringLiteral("SELECT * FROM IMVkv_ANAMODELEENT ORDER BY ANMCODE");
const QString PlansSql = QStringLiteral("SELECT * FROM IMVkv_ANAPLANS ORDER BY ANPCODE");
// LIBELLE puts the plan code in front of each section's label, for display in the section list.
const QString SectionsSql = QStringLiteral("SELECT *, '(Plan: ' || ANPCODE || ') ' || ANSINTITULE AS LIBELLE "
                                           "FROM IMVkv_ANAPLANSSECTIONS ORDER BY ANSCODE");
const QString TemplateLinesSql = QStringLiteral("SELECT * FROM IMVkv_ANAMODELELIG WHERE ANMID = ? ORDER BY ANSCODE");

const QString IdAnaParamBien = QStringLiteral("Id_AnaParamBien");
const QString IdPlan = QStringLiteral("Id_Plan");
const QString IDSection = QStringLiteral("ID_Section");
const QString ANSCODE = QStringLiteral("ANSCODE");
const QString ANSINTITULE = QStringLiteral("ANSINTITULE");
const QString ANEPOURCENT = QStringLiteral("ANEPOURCENT");
const QString &DateEffet = rz::col::DateEffet;
const QString ANPID = QStringLiteral("ANPID");
const QString ANPCODE = QStringLiteral("ANPCODE");
const QString ANSID = QStringLiteral("ANSID");

QString missingSection()
{
    return QStringLiteral("Section inexistante en comptabilité");
}

int intOf(const QVariant &value)
{
    return value.isValid() ? int(value.toLongLong()) : 0;
}

} // namespace

namespace rz {

bool UsedPlans::contains(const QString &code) const
{
    // An empty token string holds no plan, so it is not searched; an empty code is never reported
    // as used.
    return !m_tokens.SourceString().isEmpty() && !code.isEmpty() && m_tokens.Find(code, 0) >= 0;
}

void UsedPlans::add(const QString &code)
{
    if (code.isEmpty() || contains(code))
        return;
    const QString source = m_tokens.SourceString();
    // Codes are kept as one '|'-separated string in the order they were added, so first() returns
    // the earliest code still present.
    m_tokens.SetSourceString(source.isEmpty() ? code : source + u'|' + code);
}

void UsedPlans::drop(const QString &code)
{
    if (!contains(code))
        return;
    // The last code clears the whole string, which leaves it empty as contains() expects.
    if (m_tokens.Count() == 1)
        clear();
    else
        m_tokens.Drop(code, 0);
}

QString UsedPlans::first() const
{
    return m_tokens.SourceString().isEmpty() ? QString() : m_tokens.getStringToken(0);
}

// Names the dataset, registers the query's identifiers with the connection's name dictionary, and
// gives the dataset a row source reading that SQL. The source is owned by sources, which must live
// as long as the dataset uses it.
QueryRowSource &readThrough(Connection &connection, DataSet &dataSet, const QString &name, const QString &sql,
                            std::vector<std::unique_ptr<QueryRowSource>> &sources)
{
    dataSet.setObjectName(name);
    connection.names().addIdentifiersFrom(sql);
    sources.push_back(std::make_unique<QueryRowSource>(connection, sql));
    dataSet.setRowSource(sources.back().get());
    return *sources.back();
}

void addInactivePlanWarning(DataSet &plans)
{
    plans.addField(QStringLiteral("WarningNonActif"), FieldType::String, 250, FieldKind::Calculated);
    // The warning is empty for an active plan and holds the text when ANPISACTIF is 0 or null.
    plans.onCalcFields = [](DataSet &d) {
        const Field &active = d.fieldByName(QStringLiteral("ANPISACTIF"));
        d.fieldByName(QStringLiteral("WarningNonActif"))
            .setAsString(!active.isNull() && active.asInteger() != 0
                             ? QString()
                             : QStringLiteral("Le plan étant inactif, la répartition ci dessous ne sera pas "
                                              "appliquée aux immobilisations."));
    };
}

// Returns the first reason to refuse a buffer row, or an empty string to accept it. The checks run
// in order: missing section, then a percent outside (0, 100], then a plan total above 100.
// Example: with 60 already in the plan, 40 passes and 40.01 is refused.
QString distributionRowRefusal(bool hasSection, Currency percent, Currency otherRowsOfPlan)
{
    if (!hasSection)
        return QStringLiteral("Veuillez renseigner la section");
    if (percent <= Currency() || percent > Hundred)
        return QStringLiteral("Le pourcentage de répartition doit être supérieur à 0 et inférieur ou égal à 100");
    // Amounts add exactly: thirds of 33.33, 33.33 and 33.34 make 100.
    if (otherRowsOfPlan + percent > Hundred)
        return QStringLiteral("La somme des pourcentages de répartition ne peut excéder 100%");
    return QString();
}

} // namespace rz

/// While the buffer is loaded: it leaves the plans, holds no row and no used
/// plan; at the end the plans stand on the first used plan and the buffer
/// follows them again.
class TVazorAna_DM::Loading
{
public:
    // The flag makes ANSCODEChange do nothing while the load lasts. The buffer is emptied only
    // after it has stopped following the plans.
    explicit Loading(TVazorAna_DM &module) : m_module(module)
    {
        m_module.FusedPlans.clear();
        m_module.detachFromPlans();
        m_module.cldsAnaRepartition.emptyDataSet();
        m_module.FbInLoadingAnaRepartition = true;
    }
    // The plans' warning fields are recalculated and their filter is applied again for the new
    // used plans. The plans then move to the first used plan, and only after that does the buffer
    // follow them again, so it shows that plan's rows.
    ~Loading()
    {
        m_module.FbInLoadingAnaRepartition = false;
        m_module.cldsAnaPlans.recalculateFields();
        m_module.positionPlans();
        m_module.attachToPlans();
    }
    Loading(const Loading &) = delete;
    Loading &operator=(const Loading &) = delete;

private:
    TVazorAna_DM &m_module;
};

TVazorAna_DM::TVazorAna_DM(TGlobalDataModule &globalData) : m_globalData(globalData)
{
    declareList(cldsAnaTemplates, "cldsAnaTemplates", TemplatesSql);
    declareList(cldsAnaPlans, "cldsAnaPlans", PlansSql);
    rz::addInactivePlanWarning(cldsAnaPlans);
    // Under a distribution by model only the plans the model uses are listed.
    cldsAnaPlans.setFilter(
        [this](DataSet &d) { return FiCurrentAnaType != ByTemplate || IsUsedPlan(d.fieldByName(ANPCODE).asString()); });
    declareList(cldsAnaSections, "cldsAnaSections", SectionsSql);
    // Shows only the sections of the current plan, or all sections when the plans list is closed
    // or empty; it applies only while SetFilterOnSections has switched it on.
    cldsAnaSections.setFilter([this](DataSet &d) {
        return !cldsAnaPlans.isActive() || cldsAnaPlans.isEmpty() ||
               d.fieldByName(ANPID).asInteger() == cldsAnaPlans.fieldByName(ANPID).asInteger();
    });
    for (DataSet *list : {&cldsAnaTemplates, &cldsAnaPlans, &cldsAnaSections})
        list->open();
    // readSections walks the sections list while it is still unfiltered, so every section of every
    // plan is indexed.
    readSections();
    cldsAnaPlans.setFiltered(true);
    // The buffer is declared last because it links to the plans list as its master.
    declareBuffer();
}

TVazorAna_DM::~TVazorAna_DM()
{
    // The buffer follows the plans: it leaves them before they go.
    cldsAnaRepartition.clearMaster();
}

DataSet &TVazorAna_DM::declareList(DataSet &dataSet, const char *objectName, const QString &sql)
{
    rz::readThrough(m_globalData.SQLConnection(), dataSet, QString::fromUtf8(objectName), sql, m_queries);
    dataSet.setReadOnly(true);
    return dataSet;
}

void TVazorAna_DM::declareBuffer()
{
    DataSet &d = cldsAnaRepartition;
    d.setObjectName(QStringLiteral("cldsAnaRepartition"));
    d.addField(IdAnaParamBien, FieldType::Integer);
    d.addField(IdPlan, FieldType::Integer);
    d.addField(IDSection, FieldType::Integer);
    d.addField(ANSCODE, FieldType::String, 20).setDisplayLabel(QStringLiteral("Code section"));
    d.addField(ANSINTITULE, FieldType::String, 50).setDisplayLabel(QStringLiteral("Intitulé section"));
    Field &percent = d.addField(ANEPOURCENT, FieldType::Currency);
    percent.setDisplayLabel(QStringLiteral("Pourcentage"));
    percent.setDisplayFormat(QStringLiteral("#0.00%"));
    d.addField(DateEffet, FieldType::DateTime);
    for (const QString &hidden : {IdAnaParamBien, IdPlan, IDSection, DateEffet})
        d.fieldByName(hidden).setVisible(false);
    // IdxPlan orders the buffer by Id_Plan, the field the master link to the plans matches against
    // ANPID.
    d.addIndex(rz::IndexDef{QStringLiteral("IdxPlan"), IdPlan, {}, {}, false});
    d.setIndexName(QStringLiteral("IdxPlan"));
    d.open();
    d.fieldByName(ANSCODE).onChange = [this](Field &) { ANSCODEChange(); };
    // A new row takes -1 as its parameter identifier, as template and section loads do, and
    // today's date. setModified(false) keeps these defaults from counting as an edit.
    d.onNewRecord = [this](DataSet &row) {
        row.fieldByName(IdAnaParamBien).setAsInteger(-1);
        row.fieldByName(DateEffet).setAsDateTime(rz::DateTime::today());
        row.setModified(false);
    };
    d.beforeInsert = [this](DataSet &) { cldsAnaRepartitionBeforeInsert(); };
    d.beforePost = [this](DataSet &) { cldsAnaRepartitionBeforePost(); };
    d.afterPost = [this](DataSet &) { cldsAnaRepartitionAfterPost(); };
    d.beforeDelete = [this](DataSet &) { cldsAnaRepartitionBeforeDelete(); };
    d.afterDelete = [this](DataSet &) { cldsAnaRepartitionAfterDelete(); };
    // Cancelling an edit lifts the sections filter, as a post or a delete does.
    d.afterCancel = [this](DataSet &) { SetFilterOnSections(false); };
    attachToPlans();
}

void TVazorAna_DM::attachToPlans()
{
    cldsAnaRepartition.setMaster(&cldsAnaPlans, ANPID, IdPlan);
}

void TVazorAna_DM::detachFromPlans()
{
    cldsAnaRepartition.clearMaster();
}

// ---------------------------------------------------------------- the asset's rows

void TVazorAna_DM::SetAnaVazorDataSet(DataSet *dataSet)
{
    FAnaVazorDataSet = dataSet;
    // All descriptors are reset first, so a null or closed dataset leaves none pointing into a
    // previous dataset.
    FfIdAnaParamRepart = FfIdBien = FfIdSection = FfAnEPourcent = FfDateEffet = nullptr;
    // The descriptors are read once the rows are open (their fields come from the table).
    if (!dataSet || !dataSet->isActive())
        return;
    FfIdAnaParamRepart = &dataSet->fieldByName(rz::col::Id_AnaParamRepart);
    FfIdBien = &dataSet->fieldByName(rz::col::Id_Bien);
    FfIdSection = &dataSet->fieldByName(QStringLiteral("Id_Section"));
    FfAnEPourcent = &dataSet->fieldByName(QStringLiteral("AnEPourcent"));
    FfDateEffet = &dataSet->fieldByName(DateEffet);
}

void TVazorAna_DM::SetCurrentAnaType(int anaType)
{
    FiCurrentAnaType = anaType;
    filterPlans();
}

void TVazorAna_DM::filterPlans()
{
    // The filter reads the type and the used plans: it runs again.
    if (!cldsAnaPlans.isActive())
        return;
    cldsAnaPlans.setFiltered(false);
    cldsAnaPlans.setFiltered(true);
}

// ---------------------------------------------------------------- loading

void TVazorAna_DM::useSection(rz::RowValues &row, const QVariant &idSection)
{
    const DataSet &d = cldsAnaRepartition;
    // at returns the slot of a buffer field in the row being built, so each value lands at that
    // field's index.
    auto at = [&](const QString &field) -> QVariant & { return row[size_t(d.fieldByName(field).index())]; };
    const SectionRow *section = sectionById(idSection);
    // A section missing from the folder still gives a row, with plan -1, no code and the
    // missing-section label, and adds no used plan.
    if (!section) {
        at(IdPlan) = -1;
        at(ANSCODE) = QString();
        at(ANSINTITULE) = missingSection();
        return;
    }
    at(IdPlan) = section->plan;
    at(ANSCODE) = section->code;
    at(ANSINTITULE) = section->label;
    FusedPlans.add(section->planCode);
}

const TVazorAna_DM::SectionRow *TVazorAna_DM::sectionById(const QVariant &id) const
{
    if (!id.isValid())
        return nullptr;
    const auto found = m_sections.find(id.toLongLong());
    return found == m_sections.end() ? nullptr : &found.value();
}

const TVazorAna_DM::SectionRow *TVazorAna_DM::sectionByCode(const QString &code) const
{
    const auto found = m_sectionsByCode.find(code.toUpper());
    // Codes match regardless of case, because both the key and the code are upper-cased.
    return found == m_sectionsByCode.end() ? nullptr : sectionById(found.value());
}

void TVazorAna_DM::readSections()
{
    // The sections are kept by identifier and code apart from the list, which
    // the card filters by plan.
    m_sections.clear();
    m_sectionsByCode.clear();
    DataSet &d = cldsAnaSections;
    auto of = [&](const char *column) { return d.fieldByName(QString::fromUtf8(column)).value(); };
    // The walk moves the list's cursor with its controls disabled.
    const rz::ControlsDisabler quiet(d, true);
    for (d.first(); !d.eof(); d.next()) {
        SectionRow row{of("ANSID").toLongLong(),     of("ANPID").toLongLong(),     of("ANSCODE").toString(),
                       of("ANSINTITULE").toString(), of("ANSTYPE").toString(),     intOf(of("ANSISACTIVE")) != 0,
                       of("ANPCODE").toString(),     of("ANPINTITULE").toString(), intOf(of("ANPISACTIF")) != 0};
        // If two sections share an upper-cased code, the last one read wins the code index.
        m_sectionsByCode.insert(row.code.toUpper(), row.id);
        m_sections.insert(row.id, std::move(row));
    }
}

void TVazorAna_DM::appendRow(int idParamBien, const QVariant &idSection, Currency percent, const QVariant &dateEffet)
{
    DataSet &d = cldsAnaRepartition;
    // The row is built complete in the buffer's field order and appended as a loaded row;
    // useSection fills in its plan, code and label.
    rz::RowValues row(size_t(d.fieldCount()));
    row[size_t(d.fieldByName(IdAnaParamBien).index())] = idParamBien;
    row[size_t(d.fieldByName(IDSection).index())] = idSection;
    row[size_t(d.fieldByName(ANEPOURCENT).index())] = QVariant::fromValue(percent);
    row[size_t(d.fieldByName(DateEffet).index())] = dateEffet;
    useSection(row, idSection);
    d.appendLoadedRow(std::move(row));
}

void TVazorAna_DM::LoadFromCurrentRiza()
{
    {
        const Loading loading(*this);
        DataSet *rows = FAnaVazorDataSet;
        if (rows && rows->isActive()) {
            // The descriptors are read again here, because they stay null if the rows were closed
            // when the dataset was set.
            SetAnaVazorDataSet(rows);
            const rz::ControlsDisabler quiet(*rows, true);
            for (rows->first(); !rows->eof(); rows->next()) {
                // The asset rows store fractions, so 0.25 loads as 25.
                appendRow(intOf(FfIdAnaParamRepart->value()), FfIdSection->value(), FfAnEPourcent->asCurrency() * 100,
                          FfDateEffet->value());
            }
        }
    }
    // Loading the asset's own rows leaves nothing to save, unlike the template, section and empty
    // loads.
    FbAnaRepartitionModified = false;
}

void TVazorAna_DM::LoadFromTemplate(int IdTemplate)
{
    {
        const Loading loading(*this);
        rz::Query lines(m_globalData.SQLConnection(), TemplateLinesSql);
        lines.bind(0, IdTemplate);
        lines.exec();
        const int section = lines.columnIndex(ANSID);
        const int value = lines.columnIndex(QStringLiteral("ANMVALUE"));
        // Each template line becomes a row for its section dated today, with ANMVALUE multiplied
        // by 100 to the buffer's scale.
        while (lines.next())
            appendRow(-1, lines.value(section), lines.currency(value) * 100,
                      QVariant::fromValue(rz::DateTime::today()));
    }
    FbAnaRepartitionModified = true;
}

void TVazorAna_DM::LoadFromSection(int IdSection)
{
    {
        const Loading loading(*this);
        // An unknown section leaves the buffer empty, but the buffer still counts as modified.
        if (sectionById(IdSection))
            appendRow(-1, IdSection, Hundred, QVariant::fromValue(rz::DateTime::today()));
    }
    FbAnaRepartitionModified = true;
}

void TVazorAna_DM::EmptyDataSet()
{
    {
        // The empty Loading scope does all of the clearing: the used plans and the buffer are
        // emptied, and the plans are positioned again.
        const Loading loading(*this);
    }
    FbAnaRepartitionModified = true;
}

void TVazorAna_DM::positionPlans()
{
    if (!cldsAnaPlans.isActive())
        return;
    filterPlans();
    const QString first = FusedPlans.first();
    // With no used plan, or one the filtered list no longer shows, the plans stand on their first
    // row.
    if (first.isEmpty() || !cldsAnaPlans.locate(ANPCODE, first))
        cldsAnaPlans.first();
}

bool TVazorAna_DM::IsUsedPlan(const QString &sCodePlan) const
{
    return FusedPlans.contains(sCodePlan);
}

// ---------------------------------------------------------------- saving

void TVazorAna_DM::SaveToRiza(int IdBien)
{
    DataSet *rows = FAnaVazorDataSet;
    if (!rows || !rows->isActive())
        return;
    SetAnaVazorDataSet(rows);
    DataSet &buffer = cldsAnaRepartition;
    // checkBrowseMode ends any edit in progress before the buffer is read.
    buffer.checkBrowseMode();
    // The buffer leaves the plans so the loop below sees the rows of every plan, not only the
    // current one; the guard reattaches it on every exit, including a throw.
    detachFromPlans();
    const auto relink = qScopeGuard([this] { attachToPlans(); });
    const rz::ControlsDisabler quietRows(*rows);
    rows->first();
    // Every existing row of the asset is deleted first, and the buffer replaces them entirely.
    while (!rows->isEmpty())
        rows->deleteRecord();
    const int section = buffer.fieldByName(IDSection).index();
    const int percent = buffer.fieldByName(ANEPOURCENT).index();
    for (int i = 0; i < buffer.recordCount(); ++i) {
        const QVariant idSection = buffer.valueAt(i, section);
        // A code that names no section leaves nothing to write.
        if (!idSection.isValid() || idSection.toLongLong() < 0)
            continue;
        rows->append();
        FfIdBien->setAsInteger(IdBien);
        FfIdSection->setValue(idSection);
        // A value of 25 in the buffer is written as 0.25.
        FfAnEPourcent->setAsCurrency(buffer.valueAt(i, percent).value<Currency>() / 100);
        rows->post();
    }
    FbAnaRepartitionModified = false;
}

bool TVazorAna_DM::DataModified() const
{
    const rz::DataSetState state = cldsAnaRepartition.state();
    // A row still being edited or inserted counts as a change before its post sets the flag.
    return FbAnaRepartitionModified || state == rz::DataSetState::Edit || state == rz::DataSetState::Insert;
}

// ---------------------------------------------------------------- lists

void TVazorAna_DM::SetFilterOnSections(bool bFiltered)
{
    m_sectionsFiltered = bFiltered;
    if (cldsAnaSections.isActive())
        cldsAnaSections.setFiltered(bFiltered);
}

Currency TVazorAna_DM::TotalRepart() const
{
    if (cldsAnaRepartition.isEmpty())
        return Currency();
    // Sums ANEPOURCENT over the buffer's rows; an empty buffer or an invalid result gives 0.
    const QVariant total = cldsAnaRepartition.aggregate(rz::AggregateKind::Sum, ANEPOURCENT, 1);
    return total.isValid() ? total.value<Currency>() : Currency();
}

QVariant TVazorAna_DM::DateRepart() const
{
    // The latest effective date among the buffer's rows, as the aggregate returns it.
    return cldsAnaRepartition.aggregate(rz::AggregateKind::Max, DateEffet);
}

std::optional<QString> TVazorAna_DM::TemplateLabel(int idModele) const
{
    const QVariant label = cldsAnaTemplates.lookup(QStringLiteral("ANMID"), {idModele}, QStringLiteral("ANMINTITULE"));
    return label.isValid() ? std::optional<QString>(label.toString()) : std::nullopt;
}

std::optional<rz::AssetAnalytics::Section> TVazorAna_DM::FindSection(int idSection) const
{
    const SectionRow *row = sectionById(idSection);
    if (!row)
        return std::nullopt;
    return Section{row->label, row->active, row->type, row->planCode, row->planLabel, row->planActive};
}

// ---------------------------------------------------------------- editing the buffer

Currency TVazorAna_DM::planTotalWithoutCurrent() const
{
    const DataSet &d = cldsAnaRepartition;
    const int plan = d.fieldByName(IdPlan).index();
    const int percent = d.fieldByName(ANEPOURCENT).index();
    // recNo counts from 1, so current is the index of the record being edited, which is left out
    // of the sum.
    const int current = d.recNo() - 1;
    const QVariant ownPlan = d.fieldByName(IdPlan).value();
    Currency total;
    for (int i = 0; i < d.recordCount(); ++i) {
        // Only rows of the same plan count. For example, with rows of 30 and 20 in plan A and 50
        // in plan B, editing the 30 gives 20.
        if (i == current || d.valueAt(i, plan) != ownPlan)
            continue;
        const QVariant v = d.valueAt(i, percent);
        if (v.isValid())
            total += v.value<Currency>();
    }
    return total;
}

void TVazorAna_DM::cldsAnaRepartitionBeforeInsert()
{
    // An insert is checked against this total of the whole buffer, taken before the row is added;
    // edits use planTotalWithoutCurrent instead.
    FdBufferTotPct = TotalRepart();
}

void TVazorAna_DM::cldsAnaRepartitionBeforePost()
{
    const DataSet &d = cldsAnaRepartition;
    const Field &percent = d.fieldByName(ANEPOURCENT);
    // For example, when the buffer totals 80, inserting 30 is refused and inserting 20 passes.
    const Currency others = d.state() == rz::DataSetState::Insert ? FdBufferTotPct : planTotalWithoutCurrent();
    const QString refusal = rz::distributionRowRefusal(!d.fieldByName(ANSCODE).asString().isEmpty(),
                                                       percent.isNull() ? Currency() : percent.asCurrency(), others);
    if (!refusal.isEmpty())
        throw EVazorAna_DM(refusal);
}

void TVazorAna_DM::cldsAnaRepartitionAfterPost()
{
    FbAnaRepartitionModified = true;
    SetFilterOnSections(false);
    // A row whose code names no section has identifier -1 and adds no plan.
    if (const SectionRow *section = sectionById(cldsAnaRepartition.fieldByName(IDSection).value()))
        FusedPlans.add(section->planCode);
}

void TVazorAna_DM::cldsAnaRepartitionBeforeDelete()
{
    // The section is read before the row is removed, while its identifier can still be read.
    if (const SectionRow *section = sectionById(cldsAnaRepartition.fieldByName(IDSection).value()))
        FusedPlans.drop(section->planCode);
}

void TVazorAna_DM::cldsAnaRepartitionAfterDelete()
{
    FbAnaRepartitionModified = true;
    SetFilterOnSections(false);
}

void TVazorAna_DM::ANSCODEChange()
{
    // Rows loaded from the asset, a template or a section arrive with their plan and label already
    // set.
    if (FbInLoadingAnaRepartition)
        return;
    DataSet &d = cldsAnaRepartition;
    const SectionRow *section = sectionByCode(d.fieldByName(ANSCODE).asString());
    // An unknown code keeps the row but sets its plan and section to -1, which SaveToRiza skips,
    // and shows the missing-section label.
    if (!section) {
        d.fieldByName(IdPlan).setAsInteger(-1);
        d.fieldByName(IDSection).setAsInteger(-1);
        d.fieldByName(ANSINTITULE).setAsString(missingSection());
        return;
    }
    d.fieldByName(IdPlan).setAsInteger(section->plan);
    d.fieldByName(IDSection).setAsInteger(section->id);
    d.fieldByName(ANSINTITULE).setAsString(section->label);
}
