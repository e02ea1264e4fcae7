// The transfer itself: the target cleaned, then the source's register copied
// into it with the equivalences applied and its entries posted.
#include "assets/engine/EcrTrfStatus.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/Procedures.h"
#include "platform/db/Query.h"
#include "platform/db/TableCopy.h"
#include "shell/AdminDM.h"
#include "transfer/TrfBaseDM.h"

#include <QtCore/QHash>
#include <QtCore/QPair>
#include <QtCore/QSet>

#include <vector>

using rz::Query;

namespace {

QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

/// The folder's identity (version, integrated flag): the target keeps its own.
const char *const IdentityTable = "IM_SysAppInfo";

/// The copy, in order: what a table refers to comes before it.
const char *const CopiedTables[] = {
    "IM_Taches",
    "IM_SysReportClass",
    "IM_SysReportTree",
    "IM_SysReportLayout",
    "IM_SysReportHLists",
    "IM_SysReportSorts",
    "IM_SysReportSortRows",
    "IM_SysReportFilters",
    "IM_SysReportFilterRows",
    "IM_SysFullListHLists",
    "IM_SysProfilsList",
    "IM_Enums",
    "IM_Params",
    "IM_ParamsComptes",
    "IM_ParamsJournaux",
    "IM_Plafonds",
    "IM_Coefficients",
    "IM_Exercices",
    "IM_RèglesCalcul",
    "IM_Regroupements",
    "IM_Profils",
    "IM_Biens",
    "IM_CreditsBails",
    "IM_Provisions",
    "IM_Revalorisations",
    "IM_Annuités",
};

/// The account columns replaced through the equivalences, per table.
const char *const ParamsAccountColumns[] = {"TVADeductible",  "TVACollectée",     "AmortDérog",   "DotDérog",
                                            "ReprDotDérog",   "DotExcept",        "RepDotExcept", "EcartRevalorisation",
                                            "DotProvision",   "ReprDotProvision", "VCEAC",        "ProdCessElAct",
                                            "EcartEclatement"};
const char *const AssetAccountColumns[] = {"CompteRiza", "CompteAmortissement", "CompteDotation", "CompteAchat",
                                           "CompteProvision"};
/// The parameters' journal columns that must name a journal.
const char *const RequiredJournalColumns[] = {"Id_JournAcquisition", "Id_JournCession", "Id_JournReval",
                                              "Id_JournDotation", "Id_JournProvision"};
/// The intermediate depreciation journal may be left empty.
const char *const OptionalJournalColumn = "Id_JournDotInterm";

/// The split-asset difference account exists from this version of the
/// folders on; compared as text.
const QString SplitAccountVersion = QStringLiteral("2.0");

struct PostedType
{
    int type;
    const char *error;
    const char *name;
};
const PostedType PostedTypes[] = {
    {401, "Erreur (%1) d'intégration écriture d'achat", "achat"},
    {403, "Erreur (%1) d'intégration écriture de cession", "cession"},
    {404, "Erreur (%1) d'intégration écriture de réévaluation", "réévaluation"},
    {405, "Erreur (%1) d'intégration écriture de provision", "provision"},
};
/// Posting statuses up to this one leave the entry out of the accounting but
/// let the transfer go on.
constexpr int LastAcceptedStatus = rz::EcrTrfPeriodNotOpen;

bool isEmptyValue(const QVariant &value)
{
    return value.isNull() || value.toString().trimmed().isEmpty();
}

/// The transfer's look-ups, read once from the module's equivalence tables.
struct Equivalences
{
    QHash<QString, QVariant> journals; // source journal id (text) -> target journal id
    struct Journal
    {
        qint64 source;
        QString code;
    };
    std::vector<Journal> journalOrder;                 // the mapped source journals, in table order
    QHash<QString, QHash<QString, QVariant>> accounts; // TypeCpt -> source account -> target account

    explicit Equivalences(TTrfBase_DM &dm)
    {
        rz::DataSet &j = dm.jvmEquiJournaux;
        if (j.isActive()) {
            j.checkBrowseMode();
            for (int row = 0; row < j.recordCount(); ++row) {
                const QVariant source = j.valueAt(row, 0);
                const QVariant target = j.valueAt(row, 3);
                if (isEmptyValue(source) || isEmptyValue(target) || target.toLongLong() == 0)
                    continue;
                journals.insert(QString::number(source.toLongLong()), target.toLongLong());
                journalOrder.push_back(Journal{source.toLongLong(), j.valueAt(row, 1).toString()});
            }
        }
        rz::DataSet &c = dm.jvmEquiComptes;
        if (c.isActive()) {
            c.checkBrowseMode();
            for (int row = 0; row < c.recordCount(); ++row) {
                const QString target = c.valueAt(row, 2).toString();
                if (target.trimmed().isEmpty())
                    continue;
                accounts[c.valueAt(row, 0).toString()].insert(c.valueAt(row, 1).toString(), target);
            }
        }
    }

    /// Replaces the account columns of \a copy that have equivalences.
    template <std::size_t N>
    void replaceAccounts(rz::TableCopy &copy, const char *const (&columns)[N], const QString &skipped = {}) const
    {
        for (const char *column : columns) {
            const QString name = u8(column);
            if (name == skipped)
                continue;
            const auto found = accounts.constFind(name);
            if (found != accounts.constEnd() && !found->isEmpty())
                copy.replace(name, found.value());
        }
    }
};

/// What the copy reads before it writes anything: the equivalences, and
/// from the folders what decides how their rows are mapped.
struct TransferInputs
{
    explicit TransferInputs(TTrfBase_DM &dm) : equivalences(dm) {}

    Equivalences equivalences;
    /// The parameters' account column that the source's version lacks
    /// (empty: none).
    QString withoutSplit;
    /// The accounting's first establishment, every asset's and lease's.
    QVariant establishment;
    /// Rows of the source's analytic distribution, left out of the copy.
    qint64 distributionRows = 0;
    /// The source's entries, every one of which the copy must take.
    qint64 sourceEntries = 0;
};

/// Every table's copy with its columns mapped, ready to run.
struct CopyPlan
{
    CopyPlan(rz::Connection &source, rz::Connection &target) : entries(source, target, QStringLiteral("IM_Ecritures"))
    {
    }
    std::vector<rz::TableCopy> tables; // in the order of CopiedTables
    rz::TableCopy entries;             // run journal by journal
};

class Transfer
{
public:
    Transfer(TTrfBase_DM &dm, rz::LogSink *log) : m_dm(dm), m_source(dm.SQLCxSource()), m_target(dm.SQLCxTarget())
    {
        dm.SetLog(log);
    }

    void checkStop() const { m_dm.checkStop(); }

    std::vector<qint64> targetAssets()
    {
        std::vector<qint64> ids;
        Query q(m_target, QStringLiteral("SELECT Id_Bien FROM IM_Biens ORDER BY Id_Bien"));
        q.exec();
        while (q.next())
            ids.push_back(q.integer(0));
        return ids;
    }

    int DeleteAssetEntries(qint64 asset)
    {
        if (!m_delete) {
            m_delete = std::make_unique<rz::StoredProc>(m_target, QStringLiteral("IMkv_spDeleteEcritures"));
        }
        m_delete->setParamValue(QStringLiteral("IdBien"), asset);
        m_delete->setParamValue(QStringLiteral("Status"), 0);
        m_delete->execProc();
        return m_delete->paramValue(QStringLiteral("Status")).toInt();
    }

    int UpdateAssetEntries(qint64 asset, int type)
    {
        if (!m_update) {
            m_update = std::make_unique<rz::StoredProc>(m_target, QStringLiteral("IMkv_spUpdateEcritures"));
            // No date bound, only the entries marked to transfer, written.
            m_update->setParamValue(QStringLiteral("UpBoundDate"), QVariant());
            m_update->setParamValue(QStringLiteral("Force"), 0);
            m_update->setParamValue(u8("Simulé"), 0);
        }
        m_update->setParamValue(QStringLiteral("IdBien"), asset);
        m_update->setParamValue(QStringLiteral("Type"), type);
        m_update->setParamValue(QStringLiteral("Status"), 0);
        m_update->execProc();
        return m_update->paramValue(QStringLiteral("Status")).toInt();
    }

    /// The "IM_" tables of the source, as the server lists them.
    QStringList sourceTables()
    {
        TAdmin_DM admin(m_source, rz::ScriptsTree(), rz::TablesListErrors::Propagate);
        QStringList all;
        admin.GetTablesList(m_source.databaseName(), all);
        QStringList tables;
        for (const QString &table : std::as_const(all))
            if (table.startsWith(QStringLiteral("IM_")))
                tables.append(table);
        return tables;
    }

    void copied(const QString &table)
    {
        if (m_dm.afterTableCopied)
            m_dm.afterTableCopied(table);
    }

    TransferInputs readInputs();
    CopyPlan planCopies(const TransferInputs &inputs);
    static void mapColumns(rz::TableCopy &copy, const TransferInputs &inputs);
    static void mapParamsJournals(rz::TableCopy &copy, const QHash<QString, QVariant> &journals);
    void CopyTables(std::vector<rz::TableCopy> &copies);
    void CopyJournalEntries(rz::TableCopy &entries, const TransferInputs &inputs);
    int PostTargetEntries();

    TTrfBase_DM &m_dm;
    rz::Connection &m_source;
    rz::Connection &m_target;
    std::unique_ptr<rz::StoredProc> m_delete;
    std::unique_ptr<rz::StoredProc> m_update;
};

} // namespace

QStringList TTrfBase_DM::TransferredTables()
{
    QStringList tables;
    for (const char *name : CopiedTables)
        tables.append(u8(name));
    tables.append(QStringLiteral("IM_Ecritures"));
    return tables;
}

void TTrfBase_DM::CleanTarget(rz::LogSink *log)
{
    Transfer t(*this, log);
    AddLog(QStringLiteral("Nettoyage du dossier cible"), true);
    AddLog(QString(), true);

    // The accounting first: the target's old assets take their entries with them.
    for (const qint64 asset : t.targetAssets()) {
        t.checkStop();
        if (t.DeleteAssetEntries(asset) > 0) {
            const QString lines[] = {
                QStringLiteral("Le dossier cible contient des écritures intégrées à des exercices clos."),
                QStringLiteral("Il s'agit d'un dossier contenant des immobilisations depuis trop longtemps."),
                QStringLiteral("Veuillez respecter la procédure de transfert!"),
            };
            for (const QString &line : lines)
                AddLog(line);
            throw ETrfBase_DM(lines[0] + u' ' + lines[1] + QStringLiteral(" - ") + lines[2]);
        }
    }

    QStringList remaining = t.sourceTables();
    remaining.removeAll(u8(IdentityTable));
    AddLog(QStringLiteral("Table '%1' conservée (identité du dossier cible)").arg(u8(IdentityTable)));
    const rz::Dialect &dialect = SQLCxTarget().dialect();
    // A table that another still refers to empties once that one is empty:
    // pass after pass, each DELETE under its own savepoint, so that a refused
    // one leaves the transaction usable.
    while (!remaining.isEmpty()) {
        QStringList left;
        QString lastError;
        for (const QString &table : std::as_const(remaining)) {
            t.checkStop();
            Query empty(SQLCxTarget(), QStringLiteral("DELETE FROM %1").arg(dialect.quoteTable(SQLCxTarget(), table)));
            if (empty.execGuarded()) {
                AddLog(QStringLiteral("Table '%1' nettoyée").arg(table));
            } else {
                left.append(table);
                lastError = empty.lastError();
            }
        }
        if (left.size() == remaining.size())
            throw ETrfBase_DM(QStringLiteral("Les tables suivantes n'ont pas pu être vidées : %1\n%2")
                                  .arg(left.join(QStringLiteral(", ")), lastError));
        remaining = left;
    }
}

/// Read: the equivalences, the source's version and the accounting's first
/// establishment; the counts the copy reports against.
TransferInputs Transfer::readInputs()
{
    TransferInputs inputs(m_dm);
    QString version;
    bool integrated = false;
    TTrfBase_DM::GetAppInfo(m_source, version, integrated);
    if (version < SplitAccountVersion)
        inputs.withoutSplit = u8("EcartEclatement");
    inputs.establishment = Query::scalar(
        m_target,
        QStringLiteral("SELECT Id_Etablissement FROM IMVkv_Etablissements ORDER BY Id_Etablissement LIMIT 1"));
    inputs.distributionRows =
        Query::scalar(m_source, QStringLiteral("SELECT COUNT(*) FROM IM_AnaParamRepart")).toLongLong();
    inputs.sourceEntries = Query::scalar(m_source, QStringLiteral("SELECT COUNT(*) FROM IM_Ecritures")).toLongLong();
    return inputs;
}

/// Compute: every table's copy, the journals and accounts replaced through
/// the equivalences and the establishment set.
CopyPlan Transfer::planCopies(const TransferInputs &inputs)
{
    CopyPlan plan(m_source, m_target);
    plan.tables.reserve(std::size(CopiedTables));
    for (const char *name : CopiedTables) {
        plan.tables.emplace_back(m_source, m_target, u8(name));
        mapColumns(plan.tables.back(), inputs);
    }
    const Equivalences &equivalences = inputs.equivalences;
    plan.entries.replace(QStringLiteral("Id_Journal"), equivalences.journals);
    const QString account = QStringLiteral("Compte");
    if (equivalences.accounts.contains(account))
        plan.entries.replace(account, equivalences.accounts.value(account));
    return plan;
}

void Transfer::mapColumns(rz::TableCopy &copy, const TransferInputs &inputs)
{
    const QString &table = copy.table();
    const Equivalences &equivalences = inputs.equivalences;
    if (table == u"IM_ParamsComptes") {
        equivalences.replaceAccounts(copy, ParamsAccountColumns, inputs.withoutSplit);
    } else if (table == u"IM_ParamsJournaux") {
        mapParamsJournals(copy, equivalences.journals);
    } else if (table == u"IM_Profils") {
        equivalences.replaceAccounts(copy, AssetAccountColumns);
    } else if (table == u"IM_Biens") {
        equivalences.replaceAccounts(copy, AssetAccountColumns);
        const QString disposal = QStringLiteral("CompteCession");
        if (equivalences.accounts.contains(disposal))
            copy.replace(disposal, equivalences.accounts.value(disposal));
        copy.setValue(QStringLiteral("Id_Etablissement"), inputs.establishment);
    } else if (table == u"IM_CreditsBails") {
        copy.setValue(QStringLiteral("Id_Etablissement"), inputs.establishment);
    }
}

void Transfer::mapParamsJournals(rz::TableCopy &copy, const QHash<QString, QVariant> &journals)
{
    for (const char *column : RequiredJournalColumns) {
        const QString columnName = u8(column);
        copy.replace(columnName, journals, [columnName](const QVariant &) -> QVariant {
            throw ETrfBase_DM(
                QStringLiteral("Correspondance journal non trouvée pour 'Paramètes journaux:%1'").arg(columnName));
        });
    }
    const QString optional = u8(OptionalJournalColumn);
    copy.replace(optional, journals, [optional](const QVariant &value) -> QVariant {
        if (isEmptyValue(value))
            return QVariant();
        throw ETrfBase_DM(
            QStringLiteral("Correspondance journal non trouvée pour 'Paramètes journaux:%1'").arg(optional));
    });
}

void Transfer::CopyTables(std::vector<rz::TableCopy> &copies)
{
    for (rz::TableCopy &copy : copies) {
        checkStop();
        const int rows = copy.run();
        m_dm.AddLog(QStringLiteral("Table %1 : nombre : %2").arg(copy.table()).arg(rows));
        copied(copy.table());
    }
}

/// Each source journal's entries into its target journal. Every row is
/// renumbered from its source journal alone, so journals whose identifiers
/// cross never mix.
void Transfer::CopyJournalEntries(rz::TableCopy &entries, const TransferInputs &inputs)
{
    checkStop();
    qint64 copiedEntries = 0;
    for (const Equivalences::Journal &journal : inputs.equivalences.journalOrder) {
        checkStop();
        entries.setFilter(QStringLiteral("Id_Journal = ?"), {journal.source});
        const int rows = entries.run();
        copiedEntries += rows;
        m_dm.AddLog(QStringLiteral("Table IM_Ecritures - Journal %1 : nombre : %2").arg(journal.code).arg(rows));
    }
    // A journal added to the source after the equivalences were built would
    // leave its entries behind without a word.
    if (copiedEntries != inputs.sourceEntries)
        throw ETrfBase_DM(QStringLiteral("%1 écritures du dossier source sur %2 n'ont pas été copiées (journal sans "
                                         "correspondance)")
                              .arg(inputs.sourceEntries - copiedEntries)
                              .arg(inputs.sourceEntries));
    copied(entries.table());
}

/// Posts every asset's entries into the accounting, type by type; returns
/// how many were accepted without reaching it.
int Transfer::PostTargetEntries()
{
    struct Asset
    {
        qint64 id;
        QString code;
        QString label;
    };
    std::vector<Asset> assets;
    {
        Query q(m_target, QStringLiteral("SELECT Id_Bien, Code, Intitulé FROM IM_Biens ORDER BY Id_Bien"));
        q.exec();
        while (q.next())
            assets.push_back(Asset{q.integer(0), q.text(1), q.text(2)});
    }
    // An asset's entries of a type have something for the accounting only
    // when one of them is to transfer or reversed: the posting of the others
    // answers "nothing to do" (0) and writes nothing, so it is not called.
    // Most entries of a register in use were exported long ago.
    QSet<QPair<qint64, int>> pending;
    {
        Query q(m_target, QStringLiteral("SELECT DISTINCT Id_Bien, Id_Type FROM IM_Ecritures WHERE Id_Type IN (401, "
                                         "403, 404, 405) AND (ATransferer <> 0 OR Annulée <> 0)"));
        q.exec();
        while (q.next())
            pending.insert({q.integer(0), int(q.integer(1))});
    }
    int warnings = 0;
    for (const Asset &asset : assets) {
        checkStop();
        QString errors;
        for (const PostedType &posted : PostedTypes) {
            if (!pending.contains({asset.id, posted.type}))
                continue;
            const int status = UpdateAssetEntries(asset.id, posted.type);
            if (status > LastAcceptedStatus) {
                errors += u8(posted.error).arg(status) + u'\n';
            } else if (status > 0) {
                // Accepted, but that entry is not in the accounting: said.
                ++warnings;
                m_dm.AddLog(QStringLiteral("Avertissement : immobilisation [%1] %2, écriture %3 non intégrée : %4")
                                .arg(asset.code, asset.label, u8(posted.name), EcrTrfStatusLib[status]));
            }
        }
        if (!errors.isEmpty()) {
            const QString text =
                QStringLiteral("Immobilisation: [%1] %2").arg(asset.code, asset.label) + u'\n' + errors;
            m_dm.AddLog(text);
            throw ETrfBase_DM(text);
        }
    }
    return warnings;
}

void TTrfBase_DM::TransferData(rz::LogSink *log)
{
    Transfer t(*this, log);
    AddLog(QStringLiteral("Mise à jour du dossier cible"), true);
    AddLog(QString(), true);

    const TransferInputs inputs = t.readInputs();
    CopyPlan plan = t.planCopies(inputs);

    t.CopyTables(plan.tables);
    // The analytic distribution names sections of the source, not the
    // accounting's: left out, the user hears of it.
    if (inputs.distributionRows > 0)
        AddLog(QStringLiteral("Table IM_AnaParamRepart : %1 lignes de répartition analytique non reprises (sections "
                              "propres au dossier source)")
                   .arg(inputs.distributionRows));
    t.CopyJournalEntries(plan.entries, inputs);
    const int warnings = t.PostTargetEntries();

    AddLog(QStringLiteral("Validation des identifiants"), true);
    AddLog(QString(), true);
    rz::StoredProc(SQLCxTarget(), QStringLiteral("IM_spCheckIDs")).execProc();

    if (warnings > 0)
        AddLog(QStringLiteral("%1 écriture(s) non intégrée(s) à la comptabilité (voir les avertissements ci-dessus)")
                   .arg(warnings));
    AddLog(QStringLiteral("Transfert OK"), true);
    AddLog(QString(), true);
}
