/*
 * Holds the report data that layouts print: one read-only dataset per report class, detail
 * datasets for the current asset, the one-row parameters record EtatParams and the one-row
 * partial-depreciation record DotPart, all registered as named sources for the report engine.
 * OpenParams fills EtatParams first. OpenDataSets then runs the count query, asks before a long
 * report, swaps the selection's SQL in and opens the class's dataset, binding each parameter from
 * EtatParams and the selection. As the engine walks an asset dataset, its row hook marks every
 * detail stale so each reopens on its next read for the new Id_Bien, and in the
 * partial-depreciation report it recomputes DotPart through a TVazor_DM. Asset facts, read once
 * per report, feed the annuities' calculated derogatory fields and the tax-line sources' accounts.
 */
#include "reports/data/ReportsDM.h"

#include "assets/engine/AddBack.h"
#include "assets/module/AssetModuleOwner.h"
#include "assets/module/VazorDM.h"
#include "platform/core/Exception.h"
#include "platform/core/MessageBox.h"
#include "platform/data/Field.h"
#include "platform/dataprovider/QueryRowSource.h"
#include "platform/db/Query.h"
#include "platform/report/ReportDataSource.h"
#include "platform/ui/WaitCursor.h"
#include "reports/binding/DataSetReportSource.h"
#include "shell/GlobalDM.h"

#include <QtCore/QScopedValueRollback>

#include <algorithm>
#include <cmath>
#include <optional>

namespace rz {

namespace {

// Each entry gives the dataset name, the name users see and the description. RegisterSources adds
// one source per entry, in this order, under the user name.
const std::array<ReportSourceName, 13> SourceNames{{
    {"Biens", "Divavuzoduduviz", "Divavuzoduduviz"},
    {"CentralisationEcrs", "Ecritures centralisées", "Ecritures centralisées"},
    {"Ecritures", "Ecritures", "Ecritures"},
    {"Provisions", "Provisions", "Provisions"},
    {"Revals", "Revalorisations", "Revalorisations"},
    {"Annuites", "Dotations",
     "Dotations (RepriseDérogatoire : la part négative du dérogatoire de l'annuité, sans le solde repris à la "
     "sortie du bien)"},
    {"BiensEx", "Biens", "Divavuzoduduviz et crédits baux"},
    {"AnnuitesDetail", "Détail-Annuités",
     "Annuités liées à l'immobilisation  en cours (RepriseDérogatoire : la part négative du dérogatoire de "
     "l'annuité, sans le solde repris à la sortie du bien)"},
    {"EcrituresDetail", "Détail-Ecritures", "Ecritures liées à l'immobilisation  en cours"},
    {"ProvisionsDetail", "Détail-Provisions", "Provisions liées à l'immobilisation  en cours"},
    {"RevalDetail", "Détail-Revalorisations", "Revalorisations liées à l'immobilisation  en cours"},
    {"DotPart", "Détail-Dotations prévisionnelles", "Dotations prévisionnelles liées à l'immobilisation  en cours"},
    {"EtatParams", "Paramètres", "Paramètres"},
}};

/// The main datasets and the query each holds until a report opens it.
struct MainDef
{
    int reportClass;
    const char *name;
    const char *sql; // UTF-8
};
// The ORDER BY on LibRegr_1 to LibRegr_3 groups the rows by the folder's three groupings, which
// layouts read as Critère1 to Critère3. A class with no entry has no main dataset, except the
// partial-depreciation class, which mainDataSet maps onto the assets entry.
const MainDef MainDefs[] = {
    {1, "Biens",
     "SELECT  *, LibRegr_1 AS Critère1,   LibRegr_2 AS Critère2,  LibRegr_3 AS Critère3 FROM IMV_ReportBiens ORDER BY "
     "LibRegr_1, LibRegr_2 , LibRegr_3"},
    {2, "Annuites",
     "SELECT  *, LibRegr_1 AS Critère1,   LibRegr_2 AS Critère2,  LibRegr_3 AS Critère3 FROM IMV_ReportAnnuités ORDER "
     "BY LibRegr_1, LibRegr_2 , LibRegr_3"},
    {3, "Revals",
     "SELECT  *, LibRegr_1 AS Critère1,   LibRegr_2 AS Critère2,  LibRegr_3 AS Critère3 FROM "
     "IMV_ReportRevalorisations ORDER BY LibRegr_1, LibRegr_2 , LibRegr_3"},
    {4, "Provisions",
     "SELECT  *, LibRegr_1 AS Critère1,   LibRegr_2 AS Critère2,  LibRegr_3 AS Critère3 FROM IMV_ReportProvisions "
     "ORDER BY LibRegr_1, LibRegr_2 , LibRegr_3"},
    {5, "Ecritures",
     "SELECT  *, LibRegr_1 AS Critère1,   LibRegr_2 AS Critère2,  LibRegr_3 AS Critère3 FROM IMV_ReportEcritures "
     "ORDER BY LibRegr_1, LibRegr_2 , LibRegr_3"},
    {7, "CentralisationEcrs", "SELECT * FROM IMV_ReportEcrCentral"},
    {8, "BiensEx",
     "SELECT  *, LibRegr_1 AS Critère1,   LibRegr_2 AS Critère2,  LibRegr_3 AS Critère3 FROM IMV_ReportBiensEx ORDER "
     "BY LibRegr_1, LibRegr_2 , LibRegr_3"},
};

struct DetailDef
{
    const char *name;
    const char *sql; // UTF-8
};
// Each query keeps the :Id_Bien parameter, which ensureDetail binds to the asset the main dataset
// stands on.
const DetailDef DetailDefs[] = {
    {"AnnuitesDetail", "SELECT * FROM IMV_Annuités WHERE Id_Bien = :Id_Bien ORDER BY DébutEx"},
    {"RevalDetail", "SELECT * FROM IM_Revalorisations WHERE Id_Bien = :Id_Bien ORDER BY DateReval"},
    {"ProvisionsDetail", "SELECT * FROM IM_Provisions WHERE Id_Bien = :Id_Bien ORDER BY DateProvision"},
    {"EcrituresDetail", "SELECT * FROM IM_Ecritures WHERE Id_Bien = :Id_Bien ORDER BY Id_Type, DateEffet"},
};

// The asset key: a column of the asset rows, the details' parameter and DotPart's first field.
const QString IdBien = QStringLiteral("Id_Bien");

/// The fields of EtatParams, in field order, with their types and sizes.
struct ParamDef
{
    const char *name;
    FieldType type;
    int size;
};
// OpenParams sets these fields by name. parametersOf, however, walks them in this order and keeps
// the last field name a parameter begins with, so moving an entry can change the value a parameter
// binds.
const ParamDef ParamDefs[] = {
    {"FourchetteCode", FieldType::Integer, 0},   {"Code", FieldType::String, 20},
    {"CodeDeb", FieldType::String, 20},          {"CodeFin", FieldType::String, 20},
    {"SelectionTypes", FieldType::Integer, 0},   {"FourchetteDate", FieldType::Integer, 0},
    {"DateRef", FieldType::DateTime, 0},         {"DateDeb", FieldType::DateTime, 0},
    {"DateFin", FieldType::DateTime, 0},         {"UniqtPresent", FieldType::Boolean, 0},
    {"DescrSelection", FieldType::Memo, 0},      {"DescrSelectionAvancee", FieldType::Memo, 0},
    {"DescrClassement", FieldType::String, 128}, {"Utilisateur", FieldType::String, 128},
    {"CritChamp_1", FieldType::String, 128},     {"CritChamp_2", FieldType::String, 128},
    {"CritChamp_3", FieldType::String, 128},     {"CritDescr_1", FieldType::String, 128},
    {"CritDescr_2", FieldType::String, 128},     {"CritDescr_3", FieldType::String, 128},
    {"CritRupt_1", FieldType::Boolean, 0},       {"CritRupt_2", FieldType::Boolean, 0},
    {"CritRupt_3", FieldType::Boolean, 0},       {"SautPageSurCrit", FieldType::Integer, 0},
    {"SocNom", FieldType::String, 40},           {"SocCodePostal", FieldType::String, 10},
    {"SocVille", FieldType::String, 40},         {"TypeVersion", FieldType::Integer, 0},
    {"DonneesBase", FieldType::String, 32},      {"RgLabel_1", FieldType::String, 64},
    {"RgLabel_2", FieldType::String, 64},        {"RgLabel_3", FieldType::String, 64},
    {"Id_Exercice", FieldType::Integer, 0},      {"NbDec", FieldType::Integer, 0},
    {"PartDec", FieldType::Integer, 0},          {"CodeDevise", FieldType::String, 16},
    {"LibDevise", FieldType::String, 64},
};

/// The partial-depreciation fields of one plan, Cpt or Fisc.
struct PlanFields
{
    // Entries before First are dates (the first and last annuity bounds) and the rest are amounts.
    // createDataSets and openDotPart split field types and display masks on First.
    enum Index {
        PremAnnuitDebEx,
        DernAnnuitDebEx,
        VO,
        First = VO, // the amounts start here
        VNCDebAnt,
        DotAnt,
        RevalAnt,
        ProvAnt,
        VNCFinAnt,
        VNCDebPart,
        DotPart,
        RevalPart,
        ProvPart,
        VNCFinPart,
        VNCDebPost,
        DotPost,
        RevalPost,
        ProvPost,
        VNCFinPost,
        Count
    };
};
// Indexed by PlanFields::Index, so both must keep the same order; %1 takes the plan suffix.
const char *const PlanFieldPatterns[PlanFields::Count] = {
    "PremAnnuitDebEx%1", "DernAnnuitDebEx%1", "VO%1",         "VNCDeb%1Ant", "Dot%1Ant",    "Reval%1Ant",
    "Prov%1Ant",         "VNCFin%1Ant",       "VNCDeb%1Part", "Dot%1Part",   "Reval%1Part", "Prov%1Part",
    "VNCFin%1Part",      "VNCDeb%1Post",      "Dot%1Post",    "Reval%1Post", "Prov%1Post",  "VNCFin%1Post",
};
const char *const PlanSuffix[2] = {"Cpt", "Fisc"};

// For example, plan 1 with DotAnt gives "DotFiscAnt", and plan 0 with VO gives "VOCpt".
QString planFieldName(int plan, int index)
{
    return QString::fromLatin1(PlanFieldPatterns[index]).arg(QLatin1String(PlanSuffix[plan]));
}

/// What the rows of annuities read of their asset: its derogatory facts and
/// its account (the line of a tax table).
struct AssetFacts
{
    bool derogatory = false; ///< Dérogatoire set: the entries book the derogatory depreciation
    bool capped = false;     ///< a ceiling caps the tax plan
    int taxRuleType = 0;  ///< 501 linear, 502 declining, 503 specific
    QString account;      ///< CompteRiza
    Currency taxBase;     ///< BaseFiscale
    Currency ceiling;     ///< the ceiling of its category in force at its acquisition (0: none)
};

// A plain owner of kind Reports for the TVazor_DM that computes DotPart.
class ReportsOwner : public AssetModuleOwner
{
public:
    AssetOwnerKind ownerKind() const override { return AssetOwnerKind::Reports; }
};

/// Dates are compared as whole days.
qint64 dayOf(DateTime date)
{
    // Rounding the serial of the date part gives one integer per day, so annuity bounds compare as
    // whole days whatever their time of day.
    return std::llround(date.datePart().serial());
}

bool flag(const QVariant &v)
{
    // An invalid, null or zero value is false; any other integer reading is true.
    return v.isValid() && !v.isNull() && v.toLongLong() != 0;
}

} // namespace

const std::array<ReportSourceName, 13> &reportSourceNames()
{
    return SourceNames;
}

QStringList etatParamsFieldNames()
{
    QStringList names;
    for (const ParamDef &p : ParamDefs)
        names.append(QString::fromLatin1(p.name));
    return names;
}

// ---------------------------------------------------------------- the sources

namespace {

/// The one record of EtatParams or DotPart: every read sees it, wherever a
/// band walking it left its cursor.
class RecordSource : public report::ReportDataSource
{
public:
    // m_inner only supplies the field types; values are read from m_dataSet directly.
    explicit RecordSource(const DataSet &dataSet) : m_dataSet(dataSet), m_inner(dataSet) {}
    QList<report::SourceField> fields() const override { return m_inner.fields(); }
    void first() override { m_row = 0; }
    void next() override { ++m_row; }
    // eof follows the source's own counter, so a band walks the record once while value keeps
    // answering from row 0.
    bool eof() const override { return !m_dataSet.isActive() || m_row >= m_dataSet.recordCount(); }
    QVariant value(const QString &field) const override
    {
        const Field *f = m_dataSet.findField(field);
        // A missing field, or a closed or empty record, reads as an empty QVariant rather than
        // failing.
        if (!f || !m_dataSet.isActive() || m_dataSet.isEmpty())
            return {};
        return m_dataSet.valueAt(0, f->index());
    }
    int recordNumber() const override { return m_row + 1; }

private:
    const DataSet &m_dataSet;
    DataSetReportSource m_inner; // for the fields' types
    int m_row = 0;
};

} // namespace

} // namespace rz

using namespace rz;

struct TReports_DM::Impl
{
    // The private state of TReports_DM; q points back at the owner for its report counters and
    // ComputeDotPart.
    explicit Impl(TReports_DM &dm, TGlobalDataModule &global) : q(dm), globalData(global) {}

    struct Main
    {
        int reportClass = 0;
        QString name;
        std::unique_ptr<QueryRowSource> source;
        std::unique_ptr<DataSet> dataSet;
    };
    struct Detail
    {
        QString name;
        std::unique_ptr<QueryRowSource> source;
        std::unique_ptr<DataSet> dataSet;
        bool stale = true; // reopened on its next read
    };

    TReports_DM &q;
    TGlobalDataModule &globalData;
    std::vector<Main> mains;
    std::vector<Detail> details;
    std::unique_ptr<DataSet> etatParams;
    std::unique_ptr<DataSet> dotPart;
    std::array<std::array<Field *, PlanFields::Count>, 2> planFields{};
    // Set by assetRowChanged to the Id_Bien of the main row, or left invalid on an empty dataset;
    // ensureDetail binds it.
    QVariant currentAsset; // the asset the details stand on
    // While true, assetRowChanged does nothing; OpenDataSets holds it during the count query.
    bool rowHookSuspended = false;
    // The tax-line sources read their rows from here.
    DataSet *lastMain = nullptr; // the main dataset opened last

    std::unique_ptr<ReportsOwner> owner;
    std::unique_ptr<TVazor_DM> vazor;

    // Reset by OpenDataSets and filled on first need by assetFacts, so each report reads the asset
    // table at most once.
    std::optional<QHash<int, AssetFacts>> facts; // read once per report

    // A linear search by class number; null when the class has no main dataset.
    Main *main(int reportClass)
    {
        for (Main &m : mains)
            if (m.reportClass == reportClass)
                return &m;
        return nullptr;
    }

    void createDataSets();
    void addDerogatoryFields(DataSet &annuities);
    void calcDerogatory(DataSet &annuities);
    const QHash<int, AssetFacts> &assetFacts();
    QString accountOf(const DataSet &rows, int row);
    Parameters parametersOf(const QString &sql, const SqlPart &part) const;
    void assetRowChanged(DataSet &mainDataSet);
    void ensureDetail(Detail &detail);
    void openDotPart();
    void addPlanToDotPart(std::vector<QVariant> &row, TDotType plan, DateTime dSince, DateTime dUntil);
};

namespace {

/// A main dataset as the engine walks it: each row it reaches becomes the
/// dataset's current row, so that the details and the partial depreciation
/// follow it.
class MainSource : public report::ReportDataSource
{
public:
    // rowChanged is the engine's notice that its walk moved; follow brings the dataset itself to
    // that row so its hook can run.
    MainSource(DataSet &dataSet, std::function<void(DataSet &)> rowHook)
        : m_dataSet(dataSet), m_inner(dataSet), m_rowHook(std::move(rowHook))
    {
        rowChanged = [this] { follow(); };
    }
    QList<report::SourceField> fields() const override { return m_inner.fields(); }
    void first() override { m_inner.first(); }
    void next() override { m_inner.next(); }
    bool eof() const override { return m_inner.eof(); }
    QVariant value(const QString &field) const override { return m_inner.value(field); }
    int recordNumber() const override { return m_inner.recordNumber(); }

private:
    void follow()
    {
        // Past the end there is no row to follow.
        if (m_inner.eof())
            return;
        const int row = m_inner.recordNumber() - 1;
        // moveTo fires the dataset's afterScroll, which runs the row hook. When the dataset
        // already stands on that row no move happens, so the hook is called directly to keep the
        // details and DotPart on this row.
        if (m_dataSet.recNo() - 1 != row)
            m_dataSet.moveTo(row); // the dataset's row hook runs
        else if (m_rowHook)
            m_rowHook(m_dataSet);
    }

    DataSet &m_dataSet;
    DataSetReportSource m_inner;
    std::function<void(DataSet &)> m_rowHook;
};

/// A detail of the current asset, opened on its first read after the asset
/// changed: a layout that never prints it costs no query per asset.
class DetailSource : public report::ReportDataSource
{
public:
    // ensure is called before reads that could reach a stale dataset.
    DetailSource(DataSet &dataSet, std::function<void()> ensure)
        : m_dataSet(dataSet), m_inner(dataSet), m_ensure(std::move(ensure))
    {
    }
    QList<report::SourceField> fields() const override
    {
        m_ensure();
        return m_inner.fields();
    }
    void first() override
    {
        m_ensure();
        m_inner.first();
    }
    // next and recordNumber do not call ensure; first, eof, value and fields do, so a walk that
    // starts with first reads a detail opened for the current asset.
    void next() override { m_inner.next(); }
    bool eof() const override
    {
        m_ensure();
        return m_inner.eof();
    }
    QVariant value(const QString &field) const override
    {
        m_ensure();
        return m_inner.value(field);
    }
    int recordNumber() const override { return m_inner.recordNumber(); }

private:
    DataSet &m_dataSet;
    DataSetReportSource m_inner;
    std::function<void()> m_ensure;
};

/// The rows of the main dataset opened last, ordered by their line of a tax
/// table, with the line's fields; a line no row is on gets one empty row.
class TaxLineSource : public report::ReportDataSource
{
public:
    // The main dataset is fetched through a function at each use, because lastMain changes with
    // every report opened.
    TaxLineSource(TaxForm form, std::function<DataSet *()> mainDataSet,
                  std::function<QString(const DataSet &, int)> accountOf)
        : m_form(form), m_mainDataSet(std::move(mainDataSet)), m_accountOf(std::move(accountOf))
    {
        rowChanged = [this] {
            DataSet *ds = m_mainDataSet();
            // An empty line row (dataRow -1) has no asset row to move to. For any other row the
            // main dataset is moved to it, as MainSource does.
            if (eof() || !ds || m_rows[size_t(m_row)].dataRow < 0)
                return;
            const int row = m_rows[size_t(m_row)].dataRow;
            if (ds->recNo() - 1 != row)
                ds->moveTo(row);
        };
    }

    QList<report::SourceField> fields() const override
    {
        QList<report::SourceField> out;
        if (DataSet *ds = m_mainDataSet(); ds && ds->isActive())
            out = DataSetReportSource(*ds).fields();
        out.append({QStringLiteral("LigneOrdre"), report::FieldType::Integer});
        out.append({QStringLiteral("LigneCode"), report::FieldType::Text});
        out.append({QString::fromUtf8("LigneLibellé"), report::FieldType::Text});
        out.append({QStringLiteral("LigneGroupe"), report::FieldType::Integer});
        out.append({QString::fromUtf8("LigneGroupeLibellé"), report::FieldType::Text});
        out.append({QString::fromUtf8("NonVentilé"), report::FieldType::Boolean});
        out.append({QStringLiteral("LigneVide"), report::FieldType::Boolean});
        return out;
    }
    // The rows are rebuilt on each first, so they reflect the main dataset as it is when the band
    // starts.
    void first() override
    {
        build();
        m_row = 0;
    }
    void next() override { ++m_row; }
    bool eof() const override { return m_row >= qsizetype(m_rows.size()); }
    QVariant value(const QString &field) const override
    {
        if (eof())
            return {};
        const Row &r = m_rows[size_t(m_row)];
        const TaxLine &line = *r.line;
        // The line's own fields are matched without case before any field of the main dataset, so
        // a main column with one of these names is hidden.
        if (field.compare(QStringLiteral("LigneOrdre"), Qt::CaseInsensitive) == 0)
            return line.order;
        if (field.compare(QStringLiteral("LigneCode"), Qt::CaseInsensitive) == 0)
            return line.code;
        if (field.compare(QString::fromUtf8("LigneLibellé"), Qt::CaseInsensitive) == 0)
            return line.caption;
        if (field.compare(QStringLiteral("LigneGroupe"), Qt::CaseInsensitive) == 0)
            return line.group;
        if (field.compare(QString::fromUtf8("LigneGroupeLibellé"), Qt::CaseInsensitive) == 0)
            return line.groupCaption;
        if (field.compare(QString::fromUtf8("NonVentilé"), Qt::CaseInsensitive) == 0)
            return line.group == 0;
        if (field.compare(QStringLiteral("LigneVide"), Qt::CaseInsensitive) == 0)
            return r.dataRow < 0;
        DataSet *ds = m_mainDataSet();
        const Field *f = ds ? ds->findField(field) : nullptr;
        // An empty line, or a name the main dataset lacks, reads as empty.
        if (!f || r.dataRow < 0)
            return {};
        return ds->valueAt(r.dataRow, f->index());
    }
    int recordNumber() const override { return int(m_row) + 1; }

private:
    struct Row
    {
        const TaxLine *line;
        int dataRow; // -1: a line without asset
    };

    void build()
    {
        m_rows.clear();
        const QList<TaxLine> &lines = taxLines(m_form);
        DataSet *ds = m_mainDataSet();
        std::vector<bool> used(size_t(lines.size()), false);
        if (ds && ds->isActive()) {
            for (int row = 0; row < ds->recordCount(); ++row) {
                const TaxLine &line = taxLineOf(m_form, m_accountOf(*ds, row));
                // used is indexed by order - 1, so line orders run from 1 up to the number of
                // lines.
                used[size_t(line.order - 1)] = true;
                m_rows.push_back({&line, row});
            }
        }
        // Unused lines of group 0 get no empty row and do not appear.
        for (const TaxLine &line : lines)
            if (!used[size_t(line.order - 1)] && line.group != 0)
                m_rows.push_back({&line, -1});
        std::stable_sort(m_rows.begin(), m_rows.end(), [](const Row &a, const Row &b) {
            if (a.line->order != b.line->order)
                return a.line->order < b.line->order;
            return a.dataRow < b.dataRow;
        });
    }

    TaxForm m_form;
    std::function<DataSet *()> m_mainDataSet;
    std::function<QString(const DataSet &, int)> m_accountOf;
    std::vector<Row> m_rows;
    qsizetype m_row = 0;
};

} // namespace

// ---------------------------------------------------------------- the module

void TReports_DM::Impl::createDataSets()
{
    // Every main and detail dataset is read-only and owns its row source, which holds its SQL.
    // EtatParams and DotPart have no source and are filled by appending rows.
    Connection &connection = globalData.SQLConnection();
    for (const MainDef &def : MainDefs) {
        Main m;
        m.reportClass = def.reportClass;
        m.name = QString::fromLatin1(def.name);
        m.source = std::make_unique<QueryRowSource>(connection, QString::fromUtf8(def.sql));
        m.dataSet = std::make_unique<DataSet>();
        m.dataSet->setObjectName(m.name);
        m.dataSet->setRowSource(m.source.get());
        m.dataSet->setReadOnly(true);
        DataSet *ds = m.dataSet.get();
        ds->beforeOpen = [this](DataSet &) {
            // The count read just before tells how long the report may take.
            const int count = q.FiCurReportRecCount;
            // Resetting the count here means that an open with no fresh count never asks. If the
            // user answers No, Abort leaves open and OpenDataSets returns false.
            q.FiCurReportRecCount = 0;
            if (count > LargeReportRows &&
                showMessage(MessageIcon::Question,
                            QString::fromUtf8("La requête nécessaire à la construction de l'état porte sur %1 "
                                              "enregistrements - Le temps de traitement peut être de plusieurs "
                                              "minutes - Voulez-vous continuer?")
                                .arg(count),
                            MessageButton::Yes | MessageButton::No) != MessageButton::Yes)
                throw Abort();
        };
        // Only the asset classes 1 and 8 make their current row drive the details and DotPart.
        if (def.reportClass == 1 || def.reportClass == 8)
            ds->afterScroll = [this](DataSet &d) { assetRowChanged(d); };
        mains.push_back(std::move(m));
    }
    for (const DetailDef &def : DetailDefs) {
        Detail detail;
        detail.name = QString::fromLatin1(def.name);
        detail.source = std::make_unique<QueryRowSource>(connection, QString::fromUtf8(def.sql));
        detail.dataSet = std::make_unique<DataSet>();
        detail.dataSet->setObjectName(detail.name);
        detail.dataSet->setRowSource(detail.source.get());
        detail.dataSet->setReadOnly(true);
        details.push_back(std::move(detail));
    }

    // The fields follow ParamDefs order, which parametersOf depends on.
    etatParams = std::make_unique<DataSet>();
    etatParams->setObjectName(QStringLiteral("EtatParams"));
    for (const ParamDef &p : ParamDefs)
        etatParams->addField(QString::fromLatin1(p.name), p.type, p.size);

    dotPart = std::make_unique<DataSet>();
    dotPart->setObjectName(QStringLiteral("DotPart"));
    dotPart->addField(IdBien, FieldType::Integer);
    // Id_Bien is field 0, which ComputeDotPart relies on when it writes row[0]. Then come 18
    // fields per plan, Cpt first: dates before First, amounts after, 37 fields in all.
    for (int plan = 0; plan < 2; ++plan)
        for (int i = 0; i < PlanFields::Count; ++i)
            planFields[size_t(plan)][size_t(i)] = &dotPart->addField(
                planFieldName(plan, i), i < PlanFields::First ? FieldType::DateTime : FieldType::Currency);
}

Parameters TReports_DM::Impl::parametersOf(const QString &sql, const SqlPart &part) const
{
    // Each parameter takes the value of the fields of EtatParams its name
    // begins with, the last in field order winning; the selection's own
    // values, named exactly, come last.
    Query parsed(globalData.SQLConnection(), sql);
    Parameters out;
    // For example, a parameter named CodeFin begins with both Code and CodeFin. CodeFin comes
    // later in ParamDefs, so it supplies the value, unless the selection's part also names
    // CodeFin.
    for (int i = 0; i < parsed.paramCount(); ++i) {
        const QString name = parsed.paramName(i);
        if (name.isEmpty())
            continue;
        std::optional<QVariant> value;
        for (int f = 0; f < etatParams->fieldCount(); ++f) {
            const Field &field = etatParams->field(f);
            // An empty EtatParams still counts as a match, giving a null value.
            if (name.startsWith(field.fieldName(), Qt::CaseInsensitive))
                value = etatParams->isEmpty() ? QVariant() : etatParams->valueAt(0, f);
        }
        for (const Parameter &p : part.params)
            if (p.name.compare(name, Qt::CaseInsensitive) == 0)
                value = p.value;
        // A parameter matched nowhere is left out, not bound to null.
        if (value)
            out.append({name, *value});
    }
    return out;
}

// Every dataset is built here, once. The public pointers to EtatParams and DotPart point into Impl
// and live as long as the module.
TReports_DM::TReports_DM(TGlobalDataModule &globalData)
    : d(std::make_unique<Impl>(*this, globalData)), m_globalData(globalData)
{
    d->createDataSets();
    m_etatParams = d->etatParams.get();
    m_dotPart = d->dotPart.get();
}

TReports_DM::~TReports_DM() = default;

// Names match without case: mains first, then details, then the two records. A detail is opened
// for the current asset before it is handed out.
DataSet *TReports_DM::dataSet(const QString &name) const
{
    for (const Impl::Main &m : d->mains)
        if (m.name.compare(name, Qt::CaseInsensitive) == 0)
            return m.dataSet.get();
    for (const Impl::Detail &detail : d->details)
        if (detail.name.compare(name, Qt::CaseInsensitive) == 0) {
            d->ensureDetail(const_cast<Impl::Detail &>(detail));
            return detail.dataSet.get();
        }
    if (name.compare(QStringLiteral("EtatParams"), Qt::CaseInsensitive) == 0)
        return m_etatParams;
    if (name.compare(QStringLiteral("DotPart"), Qt::CaseInsensitive) == 0)
        return m_dotPart;
    return nullptr;
}

// The partial-depreciation report walks the assets dataset, so both classes return the same one.
DataSet *TReports_DM::mainDataSet(int iIDReport) const
{
    if (iIDReport == int(ReportClass::PartialDepreciation))
        iIDReport = int(ReportClass::Assets);
    Impl::Main *m = d->main(iIDReport);
    return m ? m->dataSet.get() : nullptr;
}

// Reopens EtatParams and writes its single row: the selection's fields when one is given, and
// always the folder's company, decimals and currency. Fields not set keep a default QVariant.
void TReports_DM::OpenParams(const ReportSelection *selection)
{
    DataSet &p = *m_etatParams;
    p.close();
    p.open();
    RowValues row(size_t(p.fieldCount()));
    auto set = [&](const char *name, const QVariant &value) {
        row[size_t(p.fieldByName(QString::fromLatin1(name)).index())] = value;
    };
    // A null date is stored as an empty value rather than a null DateTime.
    auto date = [](DateTime day) { return day.isNull() ? QVariant() : QVariant::fromValue(day); };
    if (selection) {
        const ReportSelection &s = *selection;
        set("FourchetteCode", s.FourchetteCode);
        set("Code", s.Code);
        set("CodeDeb", s.CodeDeb);
        set("CodeFin", s.CodeFin);
        set("SelectionTypes", s.SelectionTypes);
        set("FourchetteDate", s.FourchetteDate);
        set("DateRef", date(s.DateRef));
        set("DateDeb", date(s.DateDeb));
        set("DateFin", date(s.DateFin));
        set("UniqtPresent", s.UniqtPresent);
        set("DescrSelection", s.DescrSelection);
        set("DescrSelectionAvancee", s.DescrSelectionAvancee);
        set("DescrClassement", s.DescrClassement);
        set("Utilisateur", s.Utilisateur);
        const char *const champ[] = {"CritChamp_1", "CritChamp_2", "CritChamp_3"};
        const char *const descr[] = {"CritDescr_1", "CritDescr_2", "CritDescr_3"};
        const char *const rupt[] = {"CritRupt_1", "CritRupt_2", "CritRupt_3"};
        const char *const label[] = {"RgLabel_1", "RgLabel_2", "RgLabel_3"};
        for (size_t i = 0; i < 3; ++i) {
            set(champ[i], s.CritChamp[i]);
            set(descr[i], s.CritDescr[i]);
            set(rupt[i], s.CritRupt[i]);
            set(label[i], s.RgLabel[i]);
        }
        set("SautPageSurCrit", s.SautPageSurCrit);
        set("DonneesBase", s.DonneesBase);
        set("Id_Exercice", s.Id_Exercice);
    }
    set("SocNom", m_globalData.SocNom());
    set("SocCodePostal", m_globalData.SocCodePostal());
    set("SocVille", m_globalData.SocVille());
    const int nbDec = m_globalData.nbDecDossier();
    // PartDec is 10 to the power NbDec: 2 decimals give 100, and 0 decimals give 1.
    int partDec = 1;
    for (int i = 0; i < nbDec; ++i)
        partDec *= 10;
    set("NbDec", nbDec);
    set("PartDec", partDec);
    set("CodeDevise", m_globalData.DeviseCode());
    set("LibDevise", m_globalData.DeviseLibelle());
    // first puts the cursor on the single row, so field reads such as those in assetRowChanged see
    // it.
    p.appendLoadedRow(std::move(row));
    p.first();
}

// Returns false when the class has no main dataset or the user declined the long report; returns
// true once the dataset is open with its money masks set.
bool TReports_DM::OpenDataSets(int iIDReport, const SqlPart &sql, const SqlPart &sqlRecCount)
{
    FiIDReport = iIDReport;
    DataSet *ds = mainDataSet(iIDReport);
    if (!ds)
        return false;
    // The same class mapping as mainDataSet, needed here for the row source that holds the SQL.
    Impl::Main &m = *d->main(iIDReport == int(ReportClass::PartialDepreciation) ? int(ReportClass::Assets) : iIDReport);
    if (!m_etatParams->isActive())
        OpenParams(nullptr);
    const WaitCursor wait;
    ds->close();
    // Cleared before the open, so the tax-line sources see no dataset until this one has opened.
    d->lastMain = nullptr;
    d->facts.reset();
    // The partial plans of this report read the rules and years as they are now.
    d->vazor.reset();
    {
        // The count: no asset row is reached, so nothing follows it.
        const QScopedValueRollback<bool> suspended(d->rowHookSuspended, true);
        FiCurReportRecCount = 0;
        // A blank count query leaves the count at 0, so the open never asks.
        if (!sqlRecCount.text.trimmed().isEmpty()) {
            Query count(m_globalData.SQLConnection(), sqlRecCount.text);
            for (const Parameter &p : d->parametersOf(sqlRecCount.text, sqlRecCount))
                count.bind(p.name, p.value);
            count.exec();
            // An empty result counts as 0. beforeOpen reads this value and then resets it.
            FiCurReportRecCount = count.next() ? int(count.value(0).toLongLong()) : 0;
            count.finish();
        }
    }
    // The class's stored SQL is replaced by the selection's on every report.
    m.source->setSql(sql.text);
    // The fields are cleared so the new SQL's columns are taken afresh. The annuities' calculated
    // fields therefore have to be added after the clear and before the open.
    ds->clearFields();
    if (iIDReport == int(ReportClass::Annuities))
        d->addDerogatoryFields(*ds);
    for (const Parameter &p : d->parametersOf(sql.text, sql))
        ds->setParam(p.name, p.value);
    // Only Abort, raised by beforeOpen when the user answers No, is caught here; any other failure
    // of the query leaves this call by exception.
    try {
        ds->open();
    } catch (const Abort &) {
        FiCurReportRecCount = 0;
        return false;
    }
    d->globalData.SetFieldsMtMaskFormat(*ds);
    d->lastMain = ds;
    return true;
}

// Adds four calculated money fields and one integer cause, computed for each row by
// calcDerogatory.
void TReports_DM::Impl::addDerogatoryFields(DataSet &annuities)
{
    for (const QString &name : {DerogatoryFieldNames::DotDerogatoire(), DerogatoryFieldNames::RepriseDerogatoire(),
                                DerogatoryFieldNames::SoldeDerogatoire(), DerogatoryFieldNames::Reintegration()})
        annuities.addField(name, FieldType::Currency, 0, FieldKind::Calculated);
    annuities.addField(DerogatoryFieldNames::CauseDerogatoire(), FieldType::Integer, 0, FieldKind::Calculated);
    annuities.onCalcFields = [this](DataSet &a) { calcDerogatory(a); };
}

const QHash<int, AssetFacts> &TReports_DM::Impl::assetFacts()
{
    if (facts)
        return *facts;
    // The derogatory depreciation is what the entries book: every annuity's
    // difference of an asset whose Dérogatoire is set, whatever its rules or ceiling.
    QHash<int, AssetFacts> read;
    // The subquery takes, for the asset's ceiling category, the latest ceiling starting on or
    // before its acquisition. The LEFT JOIN keeps assets without a tax rule; their rule type reads
    // as 0.
    Query rows(globalData.SQLConnection(),
               QString::fromUtf8("SELECT B.Id_Bien, B.Dérogatoire, B.Id_Plafond, RF.Id_Type, B.CompteRiza, "
                                 "B.BaseFiscale, (SELECT P.Plafond FROM IM_Plafonds P WHERE P.Id_Catégorie = "
                                 "B.Id_Plafond AND P.DateDébut <= B.DateAcquisition ORDER BY P.DateDébut DESC "
                                 "LIMIT 1) FROM IM_Biens B "
                                 "LEFT JOIN IM_RèglesCalcul RF ON RF.Id_RègleCalcul = B.Id_RègleCalculFiscale"));
    rows.exec();
    while (rows.next()) {
        AssetFacts f;
        f.derogatory = flag(rows.value(1));
        // An asset counts as capped when its ceiling category is above 0, even if no ceiling was
        // in force at its acquisition.
        f.capped = rows.value(2).toLongLong() > 0;
        f.taxRuleType = int(rows.value(3).toLongLong());
        f.account = rows.value(4).toString();
        f.taxBase = rows.currency(5);
        f.ceiling = rows.currency(6);
        read.insert(int(rows.value(0).toLongLong()), f);
    }
    rows.finish();
    // Kept until the next OpenDataSets resets it.
    facts = std::move(read);
    return *facts;
}

QString TReports_DM::Impl::accountOf(const DataSet &rows, int row)
{
    // Rows without the account (annuities, entries) take their asset's.
    if (const Field *account = rows.findField(QStringLiteral("CompteRiza")))
        return rows.valueAt(row, account->index()).toString();
    const Field *id = rows.findField(IdBien);
    // An asset missing from the facts gives a default entry and so an empty account; a dataset
    // with neither field also gives an empty account.
    return id ? assetFacts().value(int(rows.valueAt(row, id->index()).toLongLong())).account : QString();
}

void TReports_DM::Impl::calcDerogatory(DataSet &a)
{
    const Field *id = a.findField(IdBien);
    const Field *amort = a.findField(QString::fromUtf8("AmortDérogatoire"));
    // Rows without Id_Bien or AmortDérogatoire leave every calculated field as it is.
    if (!id || !amort)
        return;
    const AssetFacts fact = assetFacts().value(int(id->asInteger()));
    const Currency diff = amort->asCurrency(); // the provision's movement
    const auto dotation = [&a](const char *name) {
        const Field *f = a.findField(QString::fromUtf8(name));
        return f ? f->asCurrency() : Currency();
    };
    Field &dot = a.fieldByName(DerogatoryFieldNames::DotDerogatoire());
    Field &reprise = a.fieldByName(DerogatoryFieldNames::RepriseDerogatoire());
    Field &cause = a.fieldByName(DerogatoryFieldNames::CauseDerogatoire());
    Field &excess = a.fieldByName(DerogatoryFieldNames::Reintegration());
    Field &balance = a.fieldByName(DerogatoryFieldNames::SoldeDerogatoire());
    // What the entries book as derogatory is never an excess to add back; what
    // the provision could not take back is, and what a capped car deducts
    // beyond its ceiling.
    const Currency addBack = AddBack::of({fact.derogatory, fact.taxBase, fact.ceiling}, dotation("DotationComptable"),
                                         dotation("DotationFiscale"), diff, globalData.nbDecDossier());
    // The excess is set for any capped asset, and for a derogatory one only when the add-back is
    // positive; a negative add-back is floored to 0.
    if (fact.capped || (fact.derogatory && addBack > Currency()))
        excess.setAsCurrency(std::max(addBack, Currency()));
    else
        excess.clear();
    // A non-derogatory asset keeps only the excess.
    if (!fact.derogatory) {
        dot.clear();
        reprise.clear();
        cause.clear();
        balance.clear();
        return;
    }
    if (const Field *solde = a.findField(QString::fromUtf8("SoldeAmortDérogatoire")))
        balance.setValue(solde->value());
    // The movement splits by sign: diff = 150 gives an allowance of 150 and a reversal of 0, while
    // diff = -150 gives an allowance of 0 and a reversal of 150.
    dot.setAsCurrency(diff > Currency() ? diff : Currency());
    reprise.setAsCurrency(diff < Currency() ? Currency() - diff : Currency());
    const Field *forced = a.findField(QString::fromUtf8("SaisieDFForcée"));
    // The cause is none without movement, 3 when the row is marked forced, 2 for a tax rule of
    // type 502, and 1 otherwise. The forced mark wins over the rule type.
    if (diff == Currency())
        cause.clear();
    else if (forced && flag(forced->value()))
        cause.setAsInteger(3);
    else if (fact.taxRuleType == 502)
        cause.setAsInteger(2);
    else
        cause.setAsInteger(1);
}

// Runs on each move of an asset row. The details go stale and reopen on their next read, and
// DotPart is recomputed for the new asset when the partial-depreciation report is open.
void TReports_DM::Impl::assetRowChanged(DataSet &mainDataSet)
{
    if (rowHookSuspended)
        return;
    currentAsset = mainDataSet.isEmpty() ? QVariant() : mainDataSet.fieldByName(IdBien).value();
    // Marking alone costs no query; a layout that never prints a detail never reopens it.
    for (Detail &detail : details)
        detail.stale = true;
    if (q.FiIDReport == int(ReportClass::PartialDepreciation) && currentAsset.isValid() && !currentAsset.isNull()) {
        const DataSet &p = *etatParams;
        // Without an active, filled EtatParams both bounds are null dates.
        auto date = [&p](const char *name) {
            return p.isActive() && !p.isEmpty() ? p.fieldByName(QString::fromLatin1(name)).asDateTime() : DateTime();
        };
        q.ComputeDotPart(int(currentAsset.toLongLong()), date("DateDeb"), date("DateFin"));
    }
}

void TReports_DM::Impl::ensureDetail(Detail &detail)
{
    // A detail reopens when the asset changed since its last open or when it is closed; otherwise
    // reads reuse it.
    if (!detail.stale && detail.dataSet->isActive())
        return;
    DataSet &ds = *detail.dataSet;
    ds.close();
    // Annuity details get the derogatory fields only while the dataset has no fields.
    if (detail.name == QLatin1String("AnnuitesDetail") && ds.fieldCount() == 0)
        addDerogatoryFields(ds);
    // An invalid asset binds a null Id_Bien, which the detail queries' equality matches no row
    // for.
    ds.setParam(IdBien, currentAsset.isValid() ? currentAsset : QVariant());
    ds.open();
    globalData.SetFieldsMtMaskFormat(ds);
    detail.stale = false;
}

// Registers one source per SourceNames entry, plus one tax-line source per tax form. Each source
// captures this module and its datasets by reference.
void TReports_DM::RegisterSources(report::DataSourceRegistry &sources)
{
    // Both the registered name and the user name are the entry's user name.
    auto nameOf = [](const ReportSourceName &n) {
        return std::tuple(QString::fromUtf8(n.userName), QString::fromUtf8(n.userName),
                          QString::fromUtf8(n.description));
    };
    for (const ReportSourceName &n : SourceNames) {
        const QString dataSetName = QString::fromLatin1(n.dataSet);
        const auto [name, user, description] = nameOf(n);
        std::unique_ptr<report::ReportDataSource> source;
        if (dataSetName == QLatin1String("EtatParams"))
            source = std::make_unique<RecordSource>(*m_etatParams);
        else if (dataSetName == QLatin1String("DotPart"))
            source = std::make_unique<RecordSource>(*m_dotPart);
        else
            for (Impl::Main &m : d->mains)
                if (m.name == dataSetName) {
                    std::function<void(DataSet &)> hook;
                    // Only the asset mains get a hook, so that the engine's walk drives the
                    // details and DotPart.
                    if (m.reportClass == int(ReportClass::Assets) || m.reportClass == int(ReportClass::AssetsAndLeases))
                        hook = [this](DataSet &ds) { d->assetRowChanged(ds); };
                    source = std::make_unique<MainSource>(*m.dataSet, std::move(hook));
                }
        // Detail names are sought only when no record or main matched the entry.
        if (!source)
            for (Impl::Detail &detail : d->details)
                if (detail.name == dataSetName)
                    source =
                        std::make_unique<DetailSource>(*detail.dataSet, [this, &detail] { d->ensureDetail(detail); });
        sources.add(name, std::move(source), user, description);
    }
    // The tax-line sources read whichever main dataset was opened last, through lastMain.
    for (TaxForm form : {TaxForm::Form2054, TaxForm::Form2055, TaxForm::Ohada}) {
        const QString name = taxLineSourceName(form);
        sources.add(name,
                    std::make_unique<TaxLineSource>(
                        form, [this] { return d->lastMain; },
                        [this](const DataSet &rows, int row) { return d->accountOf(rows, row); }),
                    name, name);
    }
}

// ---------------------------------------------------------------- partial depreciation

void TReports_DM::Impl::openDotPart()
{
    // Created on first need after each OpenDataSets reset, so the partial plans read the current
    // rules and years.
    if (!vazor) {
        owner = std::make_unique<ReportsOwner>();
        vazor = std::make_unique<TVazor_DM>(globalData, owner.get());
    }
    // The money display mask is set when the record opens.
    if (!dotPart->isActive()) {
        dotPart->open();
        const QString mask = globalData.MtMaskFormat();
        for (auto &plan : planFields)
            for (int i = PlanFields::First; i < PlanFields::Count; ++i)
                plan[size_t(i)]->setDisplayFormat(mask);
    }
    // Emptied on every call, so DotPart holds at most the row of the asset being computed.
    dotPart->emptyDataSet();
}

// Computes both plans from dSince to dUntil and writes them as DotPart's single row. A composite
// asset has each component add into that same row.
void TReports_DM::ComputeDotPart(int idBien, DateTime dSince, DateTime dUntil)
{
    d->openDotPart();
    TVazor_DM &vazor = *d->vazor;
    vazor.SetInhibCheckEcrState(true);
    // When the asset cannot be opened or located, DotPart stays empty.
    if (!vazor.OpenDSRizaForID(idBien) || !vazor.cldsMain.locate(IdBien, idBien))
        return;
    std::vector<QVariant> row(size_t(m_dotPart->fieldCount()));
    const QList<int> members = vazor.IsComposite() ? vazor.ComponentIds() : QList<int>{idBien};
    row[0] = idBien;
    for (int member : members) {
        // A component the vazor cannot locate is skipped.
        if (!vazor.cldsMain.locate(IdBien, member))
            continue;
        for (TDotType plan : {dtComptable, dtFiscale})
            d->addPlanToDotPart(row, plan, dSince, dUntil);
    }
    m_dotPart->appendLoadedRow(std::move(row));
    m_dotPart->first();
}

// Builds one plan for the period for the member the vazor stands on, and adds its amounts and
// bounds into the row.
void TReports_DM::Impl::addPlanToDotPart(std::vector<QVariant> &row, TDotType plan, DateTime dSince, DateTime dUntil)
{
    vazor->BuildPartialPlan(plan, dSince, dUntil);
    const TDotsObject &dots = vazor->DotsObject();
    // Rows of the other plan alone are no annuity of this one.
    if (dots.Count() == 0 || !dots.LastDot())
        return;
    const auto &fields = planFields[size_t(plan)];
    auto slot = [&](int index) -> QVariant & { return row[size_t(fields[size_t(index)]->index())]; };
    auto add = [&](int index, Currency amount) {
        QVariant &v = slot(index);
        v = QVariant::fromValue((v.isValid() ? v.value<Currency>() : Currency()) + amount);
    };
    auto dateOf = [&](int index) { return slot(index).isValid() ? slot(index).value<DateTime>() : DateTime(); };
    // Annuities are bucketed by whole days. With since = day 100 and until = day 199, an annuity
    // over days 50 to 99 goes to Ant and its VNF to VNCFinAnt; one over 100 to 199 goes to Part
    // with both VNCDebPart and VNCFinPart; one over 200 to 299 goes to Post with VNCDebPost.
    const qint64 since = dayOf(dSince);
    const qint64 until = dayOf(dUntil);

    // Every member of a family adds its value at its first annuity, wherever
    // that annuity starts: the family's first start is the earliest of them.
    const TDotObject &firstDot = *dots.getDotObject(0);
    if (dateOf(PlanFields::PremAnnuitDebEx).isNull() || firstDot.debutPer() < dateOf(PlanFields::PremAnnuitDebEx))
        slot(PlanFields::PremAnnuitDebEx) = QVariant::fromValue(firstDot.debutPer());
    // Each member adds its first annuity's opening value to both VNCDebAnt and VO.
    add(PlanFields::VNCDebAnt, firstDot.VNC());
    add(PlanFields::VO, firstDot.VNC());

    for (int i = 0; i < dots.Count(); ++i) {
        const TDotObject &dot = *dots.getDotObject(i);
        const qint64 start = dayOf(dot.debutPer());
        const qint64 end = dayOf(dot.finPer());
        // An annuity starting before since counts wholly in Ant, even when it runs past since.
        if (start < since) {
            add(PlanFields::DotAnt, dot.Dot());
            add(PlanFields::RevalAnt, dot.Reeval());
            add(PlanFields::ProvAnt, dot.Provision());
            if (end == since - 1)
                add(PlanFields::VNCFinAnt, dot.VNF());
        } else if (end <= until) {
            if (start == since)
                add(PlanFields::VNCDebPart, dot.VNC());
            add(PlanFields::DotPart, dot.Dot());
            add(PlanFields::RevalPart, dot.Reeval());
            add(PlanFields::ProvPart, dot.Provision());
            if (end == until)
                add(PlanFields::VNCFinPart, dot.VNF());
        } else {
            if (start == until + 1)
                add(PlanFields::VNCDebPost, dot.VNC());
            add(PlanFields::DotPost, dot.Dot());
            add(PlanFields::RevalPost, dot.Reeval());
            add(PlanFields::ProvPost, dot.Provision());
        }
    }

    // And each adds its final value, the family's last end being the latest.
    const TDotObject &lastDot = *dots.getDotObject(dots.Count() - 1);
    if (dateOf(PlanFields::DernAnnuitDebEx).isNull() || dateOf(PlanFields::DernAnnuitDebEx) < lastDot.finPer())
        slot(PlanFields::DernAnnuitDebEx) = QVariant::fromValue(lastDot.finPer());
    // VNCFinPost sums the last closing value of each member.
    add(PlanFields::VNCFinPost, lastDot.VNF());
}

// ---------------------------------------------------------------- the program's instance

namespace {
// The pointer stays empty until Reports_DM first asks for the module.
std::unique_ptr<TReports_DM> &instance()
{
    static std::unique_ptr<TReports_DM> dm;
    return dm;
}
} // namespace

TReports_DM &Reports_DM(TGlobalDataModule &globalData)
{
    // Only the first call's globals are used; later calls return the existing module whatever they
    // pass.
    if (!instance())
        instance() = std::make_unique<TReports_DM>(globalData);
    return *instance();
}

bool HasReports_DM()
{
    return instance() != nullptr;
}

void FreeReports_DM()
{
    // After this, the next Reports_DM builds a fresh module, so references to the old one must not
    // be used.
    instance().reset();
}
