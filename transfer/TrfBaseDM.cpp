/*
 * Prepares a transfer from a source folder into an integrated target on the same server. It
 * connects both folders (the source read-only) and checks their kind and version. It fills two
 * in-memory grids, one of the source's journals and one of the source's accounts missing from the
 * target's chart, where the user types target codes that are checked against the target on each
 * post. The grids save to and load from '|'-separated files under a fixed header.
 * CheckEquivalences then logs every undefined or unknown equivalence and the source entries the
 * copy would miss. The FbLoading flag, set through Loading, turns the row checks off while the
 * module writes rows itself.
 */
#include "transfer/TrfBaseDM.h"

#include "framework/ZEPHTokens.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/DateTimeFormat.h"
#include "platform/core/TextFile.h"
#include "platform/db/ColumnRule.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/Procedures.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QtCore/QFile>
#include <QtCore/QSet>

using rz::DataSet;
using rz::FieldType;
using rz::Query;

const QString TTrfBase_DM::SameServerText =
    QStringLiteral("ATTENTION : Le dossier source et le dossier cible doivent être localisés sur le même serveur.");
const QString TTrfBase_DM::JournauxFileHeader = QStringLiteral("KVRiza: Equivalence journaux");
const QString TTrfBase_DM::ComptesFileHeader = QStringLiteral("KVRiza: Equivalence comptes");

namespace {

/// The account columns of the source, table by table, in the order the
/// account grid lists them.
struct AccountColumns
{
    // The column's own name goes into TypeCpt, so the same account used by two columns gives two
    // rows.
    const char *table;
    std::initializer_list<const char *> columns;
};

const AccountColumns SourceAccountColumns[] = {
    {"IM_ParamsComptes",
     {"TVADeductible", "TVACollectée", "AmortDérog", "DotDérog", "ReprDotDérog", "DotExcept", "RepDotExcept",
      "EcartRevalorisation", "DotProvision", "ReprDotProvision", "VCEAC", "ProdCessElAct", "EcartEclatement"}},
    {"IM_Profils", {"CompteRiza", "CompteAmortissement", "CompteDotation", "CompteAchat", "CompteProvision"}},
    {"IM_Biens",
     {"CompteRiza", "CompteAmortissement", "CompteDotation", "CompteAchat", "CompteProvision", "CompteCession"}},
    {"IM_Ecritures", {"Compte"}},
};

/// The split-asset difference account exists from this version of the
/// folders on; compared as text.
const QString SplitAccountVersion = QStringLiteral("2.0");

QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

/// The same server: the same engine, and the same data directory (SQLite) or
/// host (PostgreSQL).
bool sameServer(const rz::Connection &a, const rz::Connection &b)
{
    if (a.engine() != b.engine())
        return false;
    if (a.engine() == rz::Engine::SQLite)
        return a.sqliteDirectory() == b.sqliteDirectory();
    // Only the host text is compared, trimmed and case-insensitively; two spellings of one host
    // count as different servers.
    return a.hostName().trimmed().compare(b.hostName().trimmed(), Qt::CaseInsensitive) == 0;
}

QString lineBreak()
{
#ifdef Q_OS_WIN
    // The saved files end their lines the platform's way. The reader accepts CR LF, LF or CR.
    return QStringLiteral("\r\n");
#else
    return QStringLiteral("\n");
#endif
}

} // namespace

/// While the module fills a table itself: the row checks are off, rows may
/// be added and the source columns written.
class TTrfBase_DM::Loading
{
public:
    // The first sourceFields fields are the source columns, read-only outside loading. Zero only
    // turns the checks off.
    Loading(TTrfBase_DM &dm, DataSet &table, int sourceFields) : m_dm(dm), m_table(table), m_count(sourceFields)
    {
        // The previous flag is kept so that a nested Loading does not turn the checks back on for
        // the outer one.
        m_was = dm.FbLoading;
        dm.FbLoading = true;
        for (int i = 0; i < m_count; ++i)
            table.field(i).setReadOnly(false);
    }
    ~Loading()
    {
        // The destructor relocks and restores on every exit, including an exception thrown by the
        // fill or a load.
        for (int i = 0; i < m_count; ++i)
            m_table.field(i).setReadOnly(true);
        m_dm.FbLoading = m_was;
    }
    Loading(const Loading &) = delete;
    Loading &operator=(const Loading &) = delete;

private:
    TTrfBase_DM &m_dm;
    DataSet &m_table;
    int m_count;
    bool m_was;
};

void TTrfBase_DM::ForwardLog::clearLog()
{
    if (m_dm.m_log)
        m_dm.m_log->clearLog();
}

void TTrfBase_DM::ForwardLog::writeLine(const QString &line, bool title)
{
    // The line is shaped here already; the panel receives it as a title so
    // that it is not indented twice.
    if (m_dm.m_log)
        m_dm.m_log->addLog(line, true);
    (void)title;
}

// Both connections exist from the start and are only replaced, never emptied, by connectFolder.
TTrfBase_DM::TTrfBase_DM() : m_source(std::make_unique<rz::Connection>()), m_target(std::make_unique<rz::Connection>())
{
    createTables();
}

TTrfBase_DM::~TTrfBase_DM() = default;

void TTrfBase_DM::createTables()
{
    // A field without a label is hidden. The identifiers and LibJournTarget are kept for the
    // module but not shown.
    auto add = [](DataSet &d, const char *name, FieldType type, int size, const char *label, bool readOnly) {
        rz::Field &f = d.addField(u8(name), type, size);
        if (label)
            f.setDisplayLabel(u8(label));
        f.setReadOnly(readOnly);
        // The grids show the fields that have a title.
        f.setVisible(label != nullptr);
    };
    // The first three journal fields and the first two account fields are the source side. Loading
    // and saveTable rely on this column order.
    add(jvmEquiJournaux, "Id_JournSource", FieldType::Integer, 0, nullptr, true);
    add(jvmEquiJournaux, "CodeJournSource", FieldType::String, 10, "Source Code", true);
    add(jvmEquiJournaux, "LibJournSource", FieldType::String, 30, "Source Intitulé", true);
    add(jvmEquiJournaux, "Id_JournTarget", FieldType::Integer, 0, nullptr, false);
    add(jvmEquiJournaux, "CodeJournTarget", FieldType::String, 10, "Dest Code", false);
    add(jvmEquiJournaux, "LibJournTarget", FieldType::String, 30, nullptr, false);
    add(jvmEquiComptes, "TypeCpt", FieldType::String, 20, "Type Compte", true);
    add(jvmEquiComptes, "CodeCptSource", FieldType::String, 20, "Source", true);
    add(jvmEquiComptes, "CodeCptTarget", FieldType::String, 20, "Destination", false);
    add(jvmEquiComptes, "LibCptTarget", FieldType::String, 20, nullptr, false);

    for (DataSet *d : {&jvmEquiJournaux, &jvmEquiComptes}) {
        // The rows are the source's: the user neither adds nor removes any.
        d->beforeInsert = [this](DataSet &) {
            // Rows may only be added by the module while it fills the table; a user insert is
            // aborted.
            if (!FbLoading)
                throw rz::Abort();
        };
        d->beforeDelete = [](DataSet &) { throw rz::Abort(); };
    }
    // The post checks look up the typed target code and refuse the post when it is unknown. They
    // are skipped while the module writes rows itself.
    jvmEquiJournaux.addPostCheck([this](DataSet &d) {
        if (!FbLoading)
            checkJournalRow(d);
    });
    jvmEquiComptes.addPostCheck([this](DataSet &d) {
        if (!FbLoading)
            checkAccountRow(d);
    });
}

void TTrfBase_DM::AddLog(const QString &text, bool header)
{
    m_run.addLog(text, header);
}

void TTrfBase_DM::connectFolder(std::unique_ptr<rz::Connection> &connection, const rz::Connection &server,
                                const QString &folder)
{
    connection->close();
    // The flags are compared against the connection still open before it is replaced. Any change
    // of host, folder or password marks both grids for rebuilding.
    if (connection->hostName() != server.hostName() || connection->databaseName() != folder ||
        connection->password() != server.password()) {
        FbRebuildJournaux = true;
        FbRebuildComptes = true;
    }
    connection = server.clone(folder);
    // Nothing in the transfer program may write the source.
    connection->setReadOnly(&connection == &m_source);
    connection->open();
}

void TTrfBase_DM::ConnectSource(const rz::Connection &server, const QString &folder)
{
    connectFolder(m_source, server, folder);
}

void TTrfBase_DM::ConnectTarget(const rz::Connection &server, const QString &folder)
{
    connectFolder(m_target, server, folder);
}

QString TTrfBase_DM::TargetWarning(const QString &folder)
{
    // Empty text means the target holds no asset and needs no warning.
    if (Query::scalar(*m_target, QStringLiteral("SELECT COUNT(*) FROM IM_Biens")).toLongLong() <= 0)
        return {};
    return QStringLiteral("Le dossier Kestrova cible '%1' contient déja des immobilisations. Si vous effectuez le "
                          "transfert, TOUTES CES IMMOBILISATIONS SERONT PERDUES!")
        .arg(folder);
}

void TTrfBase_DM::GetAppInfo(rz::Connection &connection, QString &version, bool &integrated)
{
    // Cleared first, so every early return or failure reads as an unknown version and a folder
    // that is not integrated.
    version.clear();
    integrated = false;
    try {
        // Under a savepoint: a failed call must not spoil an open transaction.
        rz::StatementGuard guard(connection);
        rz::StoredProc proc(connection, QStringLiteral("IM_spAppInfo"));
        proc.execProc();
        // When release reports a failure, the outputs stay cleared.
        if (!guard.release())
            return;
        // Output parameters of IM_spAppInfo: the third holds the version, the fourth whether the
        // folder is integrated.
        version = proc.param(2).value.toString();
        integrated = proc.param(3).value.toBool();
    } catch (const std::exception &) {
        version.clear();
        integrated = false;
    }
}

void TTrfBase_DM::CheckFolders()
{
    // The order of checks decides which refusal the user sees: the server first, then the source
    // being independent, the target being integrated, and last the equal versions.
    if (!sameServer(*m_source, *m_target))
        throw ETrfBase_DM(SameServerText);
    QString sourceVersion;
    QString targetVersion;
    bool sourceIntegrated = false;
    bool targetIntegrated = false;
    GetAppInfo(*m_source, sourceVersion, sourceIntegrated);
    if (sourceIntegrated)
        throw ETrfBase_DM(QStringLiteral("Le dossier source est un dossier Kestrova"));
    GetAppInfo(*m_target, targetVersion, targetIntegrated);
    if (!targetIntegrated)
        throw ETrfBase_DM(QStringLiteral("Le dossier cible n'est pas un dossier Kestrova"));
    if (sourceVersion != targetVersion)
        throw ETrfBase_DM(QStringLiteral("Le dossier source et cible ne sont pas de la même version.\nVersion du "
                                         "dossier source : %1\nVersion du dossier cible : %2")
                              .arg(sourceVersion, targetVersion));
}

void TTrfBase_DM::rebuildTable(DataSet &d, int sourceFields, const std::function<void()> &fill)
{
    if (!d.isActive())
        d.open();
    // The table is emptied before Loading unlocks the columns, so a rebuild never keeps the user's
    // earlier equivalences.
    d.emptyDataSet();
    Loading loading(*this, d, sourceFields);
    d.disableControls();
    try {
        fill();
    } catch (...) {
        // A row appended but not posted is cancelled before the exception goes on, so the table is
        // not left in insert state.
        if (d.state() != rz::DataSetState::Browse)
            d.cancel();
        d.enableControls();
        throw;
    }
    d.enableControls();
    // After a successful fill the grid starts on the first row; on failure the position is left as
    // it is.
    d.first();
}

void TTrfBase_DM::BuildEquiJournaux()
{
    DataSet &d = jvmEquiJournaux;
    rebuildTable(d, 3, [&] {
        Query q(*m_source, QStringLiteral("SELECT Id_Journal, Code, Intitulé FROM IM_Journaux"));
        q.exec();
        while (q.next()) {
            // Skips a journal identifier already listed, should the query return it twice.
            if (d.locate(QStringLiteral("Id_JournSource"), q.value(0)))
                continue;
            d.append();
            d.field(0).setValue(q.value(0));
            d.field(1).setAsString(q.text(1));
            d.field(2).setAsString(q.text(2));
            d.post();
        }
    });
    FbRebuildJournaux = false;
}

void TTrfBase_DM::BuildEquiComptes()
{
    DataSet &d = jvmEquiComptes;
    QString version;
    bool integrated = false;
    GetAppInfo(*m_source, version, integrated);
    // For example, a version of "1.9" sorts before "2.0", so EcartEclatement is then left out of
    // the columns read.
    const bool withSplit = version >= SplitAccountVersion;
    // The label comes from the accounting's chart, whose column may be
    // longer than the account numbers: the field takes its length.
    const int labelSize = accountLabelSize();
    rz::Field &label = d.fieldByName(QStringLiteral("LibCptTarget"));
    // The field's size can only change while the table is closed; rebuildTable opens it again.
    if (label.size() != labelSize) {
        d.close();
        label.setSize(labelSize);
    }
    rebuildTable(d, 2, [&] {
        QSet<QString> rows; // TypeCpt + '\n' + account
        // The accounting's chart read once: one look-up per account would
        // cost a round trip each on a server.
        QSet<QString> known;
        {
            Query chart(*m_target, QStringLiteral("SELECT Compte FROM IMVkv_LISTCOMPTES"));
            chart.exec();
            while (chart.next())
                known.insert(chart.text(0).toUpper());
        }
        for (const AccountColumns &group : SourceAccountColumns) {
            for (const char *column : group.columns) {
                const QString name = u8(column);
                if (name == u"EcartEclatement" && !withSplit)
                    continue;
                Query q(*m_source, QStringLiteral("SELECT DISTINCT %1 AS Compte FROM %2").arg(name, u8(group.table)));
                q.exec();
                while (q.next()) {
                    const QString account = q.text(0);
                    if (account.trimmed().isEmpty())
                        continue;
                    const QString key = name + u'\n' + account;
                    if (rows.contains(key))
                        continue;
                    // The comparison ignores case, so an account known to the chart under another
                    // case gets no row.
                    if (known.contains(account.toUpper()))
                        continue;
                    // Only accounts missing from the target's chart become rows, each once per
                    // source column.
                    rows.insert(key);
                    d.append();
                    d.field(0).setAsString(name);
                    d.field(1).setAsString(account);
                    d.post();
                }
            }
        }
    });
    FbRebuildComptes = false;
}

int TTrfBase_DM::accountLabelSize()
{
    const rz::Dialect &dialect = m_target->dialect();
    for (const rz::ColumnDeclaration &column :
         dialect.columnDeclarations(*m_target, QStringLiteral("IMVkv_LISTCOMPTES"))) {
        // The length comes from the declared type of the Intitulé column. If the view has no such
        // column, the size is 0.
        if (column.name.compare(QStringLiteral("Intitulé"), Qt::CaseInsensitive) == 0)
            return rz::ColumnRule::fromDeclaredType(column.type).length;
    }
    return 0;
}

// Looks up the code ignoring case and, when found, writes the target's own spelling back into
// code. For example, "ac" returns the identifier of "AC" and leaves code as "AC". A result of 0
// means not found.
int TTrfBase_DM::FindTargetJournal(QString &code)
{
    const rz::Dialect &dialect = m_target->dialect();
    Query q(*m_target, QStringLiteral("SELECT Id_Journal, Code FROM IMV_Journaux WHERE %1")
                           .arg(dialect.equalsIgnoreCase(QStringLiteral("Code"), QStringLiteral("?"))));
    q.bind(0, code);
    q.exec();
    if (!q.next())
        return 0;
    code = q.text(1);
    return int(q.integer(0));
}

// Like FindTargetJournal, but also returns the account's label. The account is rewritten in the
// chart's spelling.
bool TTrfBase_DM::FindTargetAccount(QString &account, QString &name)
{
    const rz::Dialect &dialect = m_target->dialect();
    Query q(*m_target, QStringLiteral("SELECT Compte, Intitulé FROM IMVkv_LISTCOMPTES WHERE %1")
                           .arg(dialect.equalsIgnoreCase(QStringLiteral("Compte"), QStringLiteral("?"))));
    q.bind(0, account);
    q.exec();
    if (!q.next())
        return false;
    account = q.text(0);
    name = q.text(1);
    return true;
}

void TTrfBase_DM::checkJournalRow(DataSet &d)
{
    rz::Field &code = d.fieldByName(QStringLiteral("CodeJournTarget"));
    rz::Field &id = d.fieldByName(QStringLiteral("Id_JournTarget"));
    const QString typed = code.asString();
    // A blank code is accepted and clears the identifier, which leaves the row undefined for
    // CheckEquivalences.
    if (typed.trimmed().isEmpty()) {
        id.clear();
        return;
    }
    QString stored = typed;
    const int found = FindTargetJournal(stored);
    if (found == 0)
        throw ETrfBase_DM(
            QStringLiteral("Le code '%1' n'a pas été trouvé dans la table des journaux de Kestrova").arg(typed));
    id.setAsInteger(found);
    code.setAsString(stored);
}

void TTrfBase_DM::checkAccountRow(DataSet &d)
{
    rz::Field &account = d.fieldByName(QStringLiteral("CodeCptTarget"));
    rz::Field &label = d.fieldByName(QStringLiteral("LibCptTarget"));
    const QString typed = account.asString();
    if (typed.trimmed().isEmpty()) {
        // A blank account is accepted as undefined.
        account.clear();
        return;
    }
    QString stored = typed;
    QString name;
    if (!FindTargetAccount(stored, name))
        throw ETrfBase_DM(
            QStringLiteral("Le compte '%1' n'a pas été trouvé dans la table des comptes de Kestrova").arg(typed));
    account.setAsString(stored);
    label.setAsString(name);
}

void TTrfBase_DM::saveTable(DataSet &table, const QString &header, const QString &fileName)
{
    // Posts any pending edit first, so the row being typed is saved too.
    table.checkBrowseMode();
    QString text = header + lineBreak();
    if (table.isActive()) {
        for (int row = 0; row < table.recordCount(); ++row) {
            QStringList fields;
            for (int f = 0; f < table.fieldCount(); ++f) {
                const QVariant v = table.valueAt(row, f);
                // Every field is written, hidden identifiers included, in field order. Null values
                // become empty tokens.
                fields.append(v.isValid() ? v.toString() : QString());
            }
            text += fields.join(u'|') + lineBreak();
        }
    }
    if (const auto failed = rz::writeFileAtomically(fileName, text.toUtf8()))
        throw ETrfBase_DM(QStringLiteral("Impossible d'écrire le fichier '%1' : %2").arg(fileName, failed->reason));
}

void TTrfBase_DM::loadTable(DataSet &table, const QString &header, const QString &refusal, int keyFields,
                            const QString &fileName)
{
    QStringList lines;
    // Files written by the older program are in Windows-1252, so they are read with that fallback.
    if (!rz::readTextFileLines(fileName, lines, rz::TextFallback::Utf8OrWindows1252))
        throw ETrfBase_DM(QStringLiteral("Impossible de lire le fichier '%1'").arg(fileName));
    // The first line must be the exact header. An account file is thus refused as journals, and
    // the other way round.
    if (lines.isEmpty() || lines.first() != header)
        throw ETrfBase_DM(refusal);
    table.checkBrowseMode();
    if (!table.isActive())
        table.open();
    const rz::Bookmark current = table.bookmark();
    // The source columns are unlocked as well, so every field on a matched line is written from
    // the file, and the row checks stay off. Codes are only verified later by CheckEquivalences.
    Loading loading(*this, table, keyFields == 1 ? 3 : 2);
    auto restore = [&] {
        if (current.isValid() && table.bookmarkValid(current))
            table.gotoBookmark(current);
    };
    for (int n = 1; n < lines.size(); ++n) {
        if (lines[n].isEmpty())
            continue;
        bool found = false;
        QStringList values;
        try {
            TDispatchTokens tokens(lines[n], u'|');
            // Journal lines match on the source identifier, account lines on the pair of column
            // name and source account.
            if (keyFields == 1)
                found = table.locate(QStringLiteral("Id_JournSource"), tokens.getIntegerToken(0));
            else
                found = table.locate(QStringLiteral("TypeCpt;CodeCptSource"),
                                     QVariantList{tokens.getStringToken(0), tokens.getStringToken(1)});
            // A line for a journal or account that is no longer in the grid is skipped without a
            // message.
            if (!found)
                continue;
            for (int f = 0; f < table.fieldCount(); ++f)
                values.append(tokens.getStringToken(f));
        } catch (const rz::Exception &e) {
            restore();
            throw ETrfBase_DM(QStringLiteral("Ligne %1 du fichier '%2' : %3").arg(n + 1).arg(fileName, e.message()));
        }
        table.edit();
        for (int f = 0; f < table.fieldCount(); ++f) {
            rz::Field &field = table.field(f);
            if (field.isReadOnly())
                continue;
            // An empty token clears the field. An integer field takes toLongLong, which reads text
            // that is not a number as 0.
            if (values[f].isEmpty())
                field.clear();
            else if (field.dataType() == FieldType::Integer)
                field.setAsInteger(values[f].toLongLong());
            else
                field.setAsString(values[f]);
        }
        table.post();
    }
    restore();
}

void TTrfBase_DM::SaveEquiJournaux(const QString &fileName)
{
    saveTable(jvmEquiJournaux, JournauxFileHeader, fileName);
}

void TTrfBase_DM::LoadEquiJournaux(const QString &fileName)
{
    loadTable(jvmEquiJournaux, JournauxFileHeader, QStringLiteral("Ce fichier ne contient pas d'équivalences journaux"),
              1, fileName);
}

void TTrfBase_DM::SaveEquiComptes(const QString &fileName)
{
    saveTable(jvmEquiComptes, ComptesFileHeader, fileName);
}

void TTrfBase_DM::LoadEquiComptes(const QString &fileName)
{
    loadTable(jvmEquiComptes, ComptesFileHeader, QStringLiteral("Ce fichier ne contient pas d'équivalences comptes"), 2,
              fileName);
}

bool TTrfBase_DM::CheckEquivalences(rz::LogSink *log)
{
    // Later AddLog calls go to this sink until it is changed.
    SetLog(log);
    // Every section runs and writes its lines, whatever the one before found.
    const bool journals = checkJournalEquivalences();
    const bool accounts = checkAccountEquivalences();
    const bool entries = checkSourceEntries();
    return journals && accounts && entries;
}

bool TTrfBase_DM::checkJournalEquivalences()
{
    // The identifier is taken again from the accounting for every
    // row it accepts: a file saved against another folder holds that
    // folder's identifiers.
    AddLog(QStringLiteral("Vérification des équivalences 'Journaux'"), true);
    AddLog(QString(), true);
    bool sectionOk = true;
    DataSet &j = jvmEquiJournaux;
    if (j.isActive()) {
        j.checkBrowseMode();
        const rz::Bookmark current = j.bookmark();
        // Zero fields: only the flag is set, so the corrections posted below are not checked again
        // by checkJournalRow.
        Loading loading(*this, j, 0);
        for (j.first(); !j.eof(); j.next()) {
            const QString source = j.fieldByName(QStringLiteral("CodeJournSource")).asString();
            rz::Field &id = j.fieldByName(QStringLiteral("Id_JournTarget"));
            // A row whose identifier is 0 or null counts as undefined, even when its code is
            // filled.
            if (id.isNull() || id.asInteger() == 0) {
                AddLog(QStringLiteral("Equivalence pour le journal '%1' non définie").arg(source));
                sectionOk = false;
                continue;
            }
            QString code = j.fieldByName(QStringLiteral("CodeJournTarget")).asString();
            const int found = FindTargetJournal(code);
            if (found == 0) {
                AddLog(
                    QStringLiteral("Equivalence pour le journal '%1' non trouvée dans le dossier cible").arg(source));
                sectionOk = false;
                continue;
            }
            // The stored identifier or spelling is replaced with the target's current one. A file
            // loaded from another folder is corrected here.
            if (found != id.asInteger() || code != j.fieldByName(QStringLiteral("CodeJournTarget")).asString()) {
                j.edit();
                id.setAsInteger(found);
                j.fieldByName(QStringLiteral("CodeJournTarget")).setAsString(code);
                j.post();
            }
        }
        if (current.isValid() && j.bookmarkValid(current))
            j.gotoBookmark(current);
    }
    if (sectionOk)
        AddLog(QStringLiteral("Equivalences 'Journaux' OK"));
    return sectionOk;
}

bool TTrfBase_DM::checkAccountEquivalences()
{
    AddLog(QString(), true);
    AddLog(QStringLiteral("Vérification des équivalences 'Comptes'"), true);
    AddLog(QString(), true);
    bool sectionOk = true;
    DataSet &c = jvmEquiComptes;
    if (c.isActive()) {
        c.checkBrowseMode();
        // Reads the rows in place without moving the cursor. An unknown account is only logged;
        // the row is left unchanged.
        for (int row = 0; row < c.recordCount(); ++row) {
            const QString type = c.valueAt(row, 0).toString();
            const QString source = c.valueAt(row, 1).toString();
            QString target = c.valueAt(row, 2).toString();
            if (target.trimmed().isEmpty()) {
                AddLog(QStringLiteral("Equivalence pour le compte '%1'  de type '%2' non définie").arg(source, type));
                sectionOk = false;
                continue;
            }
            QString name;
            if (!FindTargetAccount(target, name)) {
                AddLog(QStringLiteral("Equivalence pour le compte '%1'  de type '%2' non trouvée dans le dossier cible")
                           .arg(source, type));
                sectionOk = false;
            }
        }
    }
    if (sectionOk)
        AddLog(QStringLiteral("Equivalences 'Comptes' OK"));
    return sectionOk;
}

bool TTrfBase_DM::checkSourceEntries()
{
    bool result = true;
    // Entries in no journal of the source: the copy goes journal by journal
    // and would leave them behind.
    {
        // The LEFT JOIN keeps the entries whose journal has no row in IM_Journaux. A null
        // Id_Journal forms its own group and is shown as "vide".
        Query q(*m_source, QStringLiteral("SELECT IM_Ecritures.Id_Journal, COUNT(*) FROM IM_Ecritures LEFT OUTER "
                                          "JOIN IM_Journaux ON IM_Ecritures.Id_Journal = IM_Journaux.Id_Journal "
                                          "WHERE IM_Journaux.Id_Journal IS NULL GROUP BY IM_Ecritures.Id_Journal "
                                          "ORDER BY IM_Ecritures.Id_Journal"));
        q.exec();
        bool first = true;
        while (q.next()) {
            // The blank separator line is written only when at least one row is found, so a clean
            // folder adds nothing to this part of the log.
            if (first) {
                AddLog(QString(), true);
                first = false;
            }
            const QString journal = q.isNull(0) ? QStringLiteral("vide") : q.text(0);
            AddLog(QStringLiteral("Des écritures du dossier source n'ont pas de journal connu (journal %1 : %2 "
                                  "écritures)")
                       .arg(journal)
                       .arg(q.integer(1)));
            result = false;
        }
    }

    // Cancellations not marked for generation.
    {
        // Cancelled entries whose generation flag is off.
        Query q(*m_source, QStringLiteral("SELECT Libellé, DateEffet FROM IMV_EcrStatus WHERE (AGénérer = 0) AND "
                                          "(Annulée = 1)"));
        q.exec();
        bool first = true;
        while (q.next()) {
            if (first) {
                AddLog(QString(), true);
                AddLog(QStringLiteral("Les écritures suivantes sont en attente d'annulation"), true);
                AddLog(QStringLiteral("mais ne sont pas cochées comme à comptabiliser"), true);
                first = false;
            }
            AddLog(
                QStringLiteral("%1 (%2)").arg(q.text(0), q.isNull(1) ? QString() : rz::DateTimeToStr(q.dateTime(1))));
            result = false;
        }
        // The closing advice follows the list only when the list is not empty.
        if (!first) {
            AddLog(QStringLiteral("Veuillez cocher les cases 'à comptabiliser' des"), true);
            AddLog(QStringLiteral("immobilisations concernant ces écritures"), true);
        }
    }

    // Cancellations not transferred yet.
    {
        // One line per entry type: the latest effect date among the cancellations still waiting to
        // be transferred. The type's label comes from IM_Enums and may be empty when the type is
        // unknown there.
        Query q(*m_source,
                QStringLiteral(
                    "SELECT IMV_EcrStatus.Id_Type, MAX(IMV_EcrStatus.DateEffet) AS DateEffet, "
                    "IMV_EcrStatus.ATransferer, IMV_EcrStatus.Annulée, IM_Enums.Libellé AS TypeJourn FROM "
                    "IMV_EcrStatus LEFT OUTER JOIN IM_Enums ON IMV_EcrStatus.Id_Type = IM_Enums.Id_Enum GROUP BY "
                    "IMV_EcrStatus.Id_Type, IMV_EcrStatus.ATransferer, IMV_EcrStatus.Annulée, IM_Enums.Libellé "
                    "HAVING (IMV_EcrStatus.ATransferer = 1) AND (IMV_EcrStatus.Annulée = 1)"));
        q.exec();
        bool first = true;
        while (q.next()) {
            if (first) {
                AddLog(QString(), true);
                AddLog(QStringLiteral("Des annulations d'écriture sont en attente de transfert:"), true);
                first = false;
            }
            AddLog(QStringLiteral("Ecritures:%1 date la plus récente: %2")
                       .arg(q.text(4), q.isNull(1) ? QString() : rz::DateTimeToStr(q.dateTime(1))));
            result = false;
        }
        if (!first)
            AddLog(QStringLiteral("Veuillez effectuer le transfert de ces écritures"), true);
    }
    // False when any of the three queries returned a row. Each row found has already been logged.
    return result;
}
