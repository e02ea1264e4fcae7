/*
 * Runs administration scripts and imports data files on the module's connection, and sends their
 * progress and errors to the log panel or to an error text. ExecuteScript splits a script's lines
 * into titles, comments and batches at each "GO" line. It refuses the whole script if any batch
 * controls transactions, and otherwise passes each batch to sendBatch. ImportDataFile checks a
 * tab-separated file's header against the table, then updates or inserts each row through queries
 * it prepares once; cells that name files are resolved by scriptsFile, which keeps every read
 * inside the Scripts tree. All failures go through LogError, which writes to the panel when one is
 * set and otherwise appends to FsResultError.
 */
#include "shell/AdminDM.h"

#include "platform/core/Format.h"
#include "platform/core/LogSink.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/NameDictionary.h"
#include "platform/db/Procedures.h"
#include "platform/db/Query.h"
#include "platform/db/ServerAdmin.h"
#include "platform/db/Transaction.h"
#include "shell/BatchStatements.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

#include <algorithm>
#include <vector>

namespace {

const QString TitleStart = QStringLiteral("/*** ");
// The blank is part of the marker: "-- note" is logged as a comment, while "--note" joins the
// current batch and is sent with it.
const QString CommentStart = QStringLiteral("-- ");

/// "EXEC name" (or "EXECUTE name"), alone in its batch after any comments.
QString procedureOfBatch(const QString &batch)
{
    // Static so it is compiled once. Leading block and line comments are skipped and the name is
    // captured; anything after the name but an optional semicolon fails the match. So "--
    // run\nEXEC Rebuild;" gives "Rebuild", while "EXEC Rebuild 1" gives empty and is sent as plain
    // SQL.
    static const QRegularExpression exec(
        QStringLiteral(R"(^\s*(?:(?:/\*.*?\*/|--[^\n]*(?:\n|$))\s*)*EXEC(?:UTE)?\s+([A-Za-z_]\w*)\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = exec.match(batch);
    return match.hasMatch() ? match.captured(1) : QString();
}

// Every table and column comparison in this file goes through the name dictionary's key, so the
// header, the fixed rule lists and the database's column names compare alike.
bool sameName(const QString &a, const QString &b)
{
    return rz::NameDictionary::key(a) == rz::NameDictionary::key(b);
}

// Text cells are stored as written; Memo cells store the text of the named file, Blob cells its
// bytes.
enum class CellKind { Text, Memo, Blob };

/// Columns whose cell names a file: its text (memo) or its bytes (blob) is stored.
CellKind cellKind(const QString &table, const QString &column)
{
    static const QStringList ruleMemos{QStringLiteral("FormuleVO"),        QStringLiteral("FormuleDOT"),
                                       QStringLiteral("FormuleDOTAcqu"),   QStringLiteral("FormuleDOTValRés"),
                                       QStringLiteral("FormuleDOTRééval"), QStringLiteral("FormuleDOTProv")};
    const auto in = [&column](const QStringList &names) {
        return std::any_of(names.cbegin(), names.cend(), [&column](const QString &n) { return sameName(n, column); });
    };
    if (sameName(table, QStringLiteral("IM_RèglesCalcul")) && in(ruleMemos))
        return CellKind::Memo;
    if (sameName(table, QStringLiteral("IM_SysProfilsList")) && sameName(column, QStringLiteral("Profil")))
        return CellKind::Memo;
    if (sameName(table, QStringLiteral("IM_SysReportLayout")) &&
        in({QStringLiteral("Layout"), QStringLiteral("ButtonIcon")}))
        return CellKind::Blob;
    if (sameName(table, QStringLiteral("IM_SysReportTree")) && sameName(column, QStringLiteral("ButtonIcon")))
        return CellKind::Blob;
    return CellKind::Text;
}

// An empty folder would give "/name", an absolute path; callers pass the name alone when there is
// no folder.
QString joinPath(const QString &folder, const QString &name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

QByteArray readWholeFile(const QString &path)
{
    QFile file(path);
    // Any failure to open, including an empty path, raises, which fails the current row of the
    // import.
    if (!file.open(QIODevice::ReadOnly))
        throw EAdmin_DM(QStringLiteral("Fichier '%s' non trouvé."), {path}, 1);
    return file.readAll();
}

/// \a path is \a root or lies below it (both clean and absolute).
bool isInside(const QString &path, const QString &root)
{
    // The separator is appended before the prefix test, so "/s/Scripts2" is not inside
    // "/s/Scripts". An empty root contains nothing, and canonicalFilePath gives empty for a root
    // that does not exist, so every file is then refused.
    return !root.isEmpty() && (path == root || path.startsWith(root.endsWith(u'/') ? root : root + u'/'));
}

} // namespace

// Own exceptions give their formatted message; any other exception's what() is read as UTF-8.
QString TAdmin_DM::messageOf(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const rz::Exception *>(&error))
        return own->message();
    return QString::fromUtf8(error.what());
}

QString TAdmin_DM::scriptsFile(const QString &folder, const QString &name) const
{
    // A cell names a file of the delivered tree; a name that climbs out of it,
    // an absolute name or a link leading elsewhere must not make the import
    // read (and store in the folder) any file of the machine.
    const QString path = folder.isEmpty() ? name : joinPath(folder, name);
    const QFileInfo info(path);
    // The lexical test on the cleaned absolute path catches ".." and absolute names before the
    // disk is consulted. For example, folder "Data/1.0" with name "../../../x" cleans to a path
    // outside the root. So a name outside the tree is reported as outside even when no such file
    // exists.
    const QString root = QDir::cleanPath(QFileInfo(m_scripts.root()).absoluteFilePath());
    const auto outside = [&] {
        return EAdmin_DM(QStringLiteral("Le fichier '%s' est hors du dossier des scripts '%s'."), {path, root}, 1);
    };
    if (!isInside(QDir::cleanPath(info.absoluteFilePath()), root))
        throw outside();
    if (!info.isFile())
        throw EAdmin_DM(QStringLiteral("Fichier '%s' non trouvé."), {path}, 1);
    // The second test compares paths with links resolved, so a link inside the tree that points
    // elsewhere is refused too; the canonical path is what gets read.
    const QString canonical = info.canonicalFilePath();
    if (!isInside(canonical, QFileInfo(root).canonicalFilePath()))
        throw outside();
    return canonical;
}

TAdmin_DM::TAdmin_DM(rz::Connection &connection, rz::ScriptsTree scripts, rz::TablesListErrors tablesListErrors)
    : m_connection(connection), m_scripts(std::move(scripts)), m_tablesListErrors(tablesListErrors)
{
    // The in-memory tables are defined before the module is used.
    defineTables();
}

TAdmin_DM::~TAdmin_DM() = default;

// Records whether the sink is a QObject, so that ResultLogMemo can tell a destroyed panel
// (QPointer gone null) from a plain sink; a plain sink stays in use until it is replaced.
void TAdmin_DM::SetResultLogMemo(rz::LogSink *sink)
{
    FResultLogMemo = sink;
    m_logObject = dynamic_cast<QObject *>(sink);
    m_logIsObject = !m_logObject.isNull();
}

rz::LogSink *TAdmin_DM::ResultLogMemo() const
{
    // A panel that was destroyed is forgotten, never written to.
    if (m_logIsObject && m_logObject.isNull())
        return nullptr;
    return FResultLogMemo;
}

void TAdmin_DM::AddLog(const QString &text, bool title) const
{
    // Without a log, the line goes nowhere.
    if (rz::LogSink *log = ResultLogMemo())
        log->addLog(text, title);
}

void TAdmin_DM::ClearLog() const
{
    if (rz::LogSink *log = ResultLogMemo())
        log->clearLog();
}

void TAdmin_DM::LogError(const std::exception &error)
{
    LogError(messageOf(error));
}

void TAdmin_DM::LogError(const QString &message)
{
    // With a panel, the error goes only to the panel and FsResultError is untouched.
    if (ResultLogMemo()) {
        AddLog(QStringLiteral("Erreur: ") + message);
        AddLog(QString());
        return;
    }
    // Errors gathered without a panel are separated by line feeds: "a" and then "b" give "a\nb".
    if (!FsResultError.isEmpty())
        FsResultError += u'\n';
    FsResultError += message;
}

// Works in three passes: splitting the lines into items, checking every batch for transaction
// control, then logging and sending in the original order.
bool TAdmin_DM::ExecuteScript(const QStringList &lines, const QString &fileName)
{
    // The lines as the runner reads them: logged lines and batches, in order.
    struct Item
    {
        enum Kind { Title, Comment, Batch } kind;
        QString text;
        int firstLine = 0; // batches: the line where the batch starts, from 1
    };
    std::vector<Item> items;
    QString batch;
    int batchLine = 0;
    const auto closeBatch = [&] {
        // A batch of comments alone, a note for the script's reader, has
        // nothing to send (SQLite would refuse it as an empty statement).
        if (!batch.trimmed().isEmpty() && rz::BatchStatements(batch, m_connection.engine()).holdsStatement())
            items.push_back({Item::Batch, batch, batchLine});
        batch.clear();
        batchLine = 0;
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.startsWith(TitleStart)) {
            items.push_back({Item::Title, line.mid(5, std::max<qsizetype>(0, line.size() - 10))});
        } else if (line.startsWith(CommentStart)) {
            items.push_back({Item::Comment, line.mid(3)});
        } else if (line.trimmed().compare(QStringLiteral("GO"), Qt::CaseInsensitive) == 0) {
            closeBatch();
        } else {
            if (batchLine == 0 && !line.trimmed().isEmpty())
                batchLine = int(i + 1);
            batch += line;
            batch += u'\n';
        }
    }
    // A last batch with no closing GO is still kept.
    closeBatch();

    // The caller owns the transaction: a script that would commit, roll back
    // or open one is refused before anything is sent, so that the caller's
    // rollback still leaves the database as it was.
    bool refused = false;
    // Only kept batches are numbered, so a comment-only batch takes no number.
    int number = 0;
    for (const Item &item : items) {
        if (item.kind != Item::Batch)
            continue;
        ++number;
        // Every batch is checked rather than stopping at the first, so each refused statement gets
        // its own error.
        const QString control = rz::BatchStatements(item.text, m_connection.engine()).transactionControl();
        if (control.isEmpty())
            continue;
        const rz::FormatArgs args{number, item.firstLine, control};
        LogError(fileName.isEmpty()
                     ? rz::Format(QStringLiteral("Lot n° %d du script (ligne %d) : l'instruction '%s' est refusée, un "
                                                 "script ne termine ni n'ouvre de transaction."),
                                  args)
                     : rz::Format(QStringLiteral("Script '%s', lot n° %d (ligne %d) : l'instruction '%s' est refusée, "
                                                 "un script ne termine ni n'ouvre de transaction."),
                                  {fileName, number, item.firstLine, control}));
        refused = true;
    }
    if (refused)
        return false;

    bool result = true;
    for (const Item &item : items) {
        switch (item.kind) {
        case Item::Title:
            AddLog(QString(), true);
            AddLog(item.text, true);
            break;
        case Item::Comment:
            AddLog(QStringLiteral("- ") + item.text);
            break;
        case Item::Batch:
            // sendBatch is called first so that a failed batch never stops later batches from
            // being sent.
            result = sendBatch(item.text) && result;
            break;
        }
    }
    return result;
}

bool TAdmin_DM::sendBatch(const QString &batch)
{
    // Returns true at once for a blank batch, without opening a guard.
    const QString text = batch.trimmed();
    if (text.isEmpty())
        return true;
    QString error;
    try {
        rz::StatementGuard guard(m_connection);
        const QString procedure = procedureOfBatch(text);
        // A lone EXEC calls the stored procedure by name; any other text is executed as is.
        if (!procedure.isEmpty()) {
            rz::StoredProc proc(m_connection, procedure);
            proc.execProc();
        } else {
            m_connection.execute(text);
            // Reached only when execute did not throw, so only executed text adds identifiers to
            // the name dictionary.
            m_connection.names().addIdentifiersFrom(text);
        }
        if (guard.release())
            return true;
        // A guard that does not release is a failure; the message quotes at most the first 200
        // characters of the statement.
        error = QStringLiteral("L'instruction a échoué: %1").arg(text.left(200));
    } catch (const std::exception &e) {
        error = messageOf(e);
    }
    LogError(error);
    return false;
}

bool TAdmin_DM::ImportDataFile(const QString &tableName, const QString &dataFile, const QString &fileFolder1,
                               const QString &fileFolder2)
{
    AddLog(QStringLiteral("- ") + tableName);
    QStringList lines;
    try {
        lines = rz::readTextLines(dataFile);
    } catch (const std::exception &e) {
        LogError(messageOf(e));
        return false;
    }
    // An empty file, or one with a blank header, imports nothing and succeeds.
    if (lines.isEmpty() || lines.constFirst().trimmed().isEmpty())
        return true;

    const rz::Dialect &dialect = m_connection.dialect();
    const QStringList columns = lines.constFirst().split(u'\t');
    QString quotedTable;
    QStringList quotedColumns;
    try {
        // The header is checked against the table before anything is prepared:
        // a misspelt column must name itself, not fail every row.
        const QStringList existing = dialect.columns(m_connection, tableName);
        // An empty column list is taken to mean the table does not exist.
        if (existing.isEmpty())
            throw EAdmin_DM(QStringLiteral("La table '%s' n'existe pas."), {tableName}, 1);
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const QString &column = columns.at(i);
            const bool known = std::any_of(existing.cbegin(), existing.cend(),
                                           [&column](const QString &c) { return sameName(c, column); });
            if (!known)
                throw EAdmin_DM(QStringLiteral("La colonne '%s' n'existe pas dans la table '%s'."), {column, tableName},
                                1);
            // Each column is compared with the ones before it, so the second occurrence of a
            // duplicate is the one reported.
            for (qsizetype j = 0; j < i; ++j) {
                if (sameName(columns.at(j), column))
                    throw EAdmin_DM(QStringLiteral("La colonne '%s' est en double dans le fichier '%s'."),
                                    {column, dataFile}, 1);
            }
        }
        quotedColumns = dialect.quoteColumns(m_connection, tableName, columns);
        quotedTable = dialect.quoteTable(m_connection, tableName);
    } catch (const std::exception &e) {
        LogError(messageOf(e));
        return false;
    }

    QList<CellKind> kinds;
    int labelColumn = -1;
    // Only the rules table has a label column to rename.
    const bool isRules = sameName(tableName, QStringLiteral("IM_RèglesCalcul"));
    for (qsizetype i = 0; i < columns.size(); ++i) {
        kinds.append(cellKind(tableName, columns.at(i)));
        if (isRules && sameName(columns.at(i), QStringLiteral("Libellé")))
            labelColumn = int(i);
    }

    // The first header column is the key: it is used in WHERE and left out of the SET list.
    const QString &key = quotedColumns.constFirst();
    QStringList marks;
    QStringList assignments;
    for (qsizetype i = 0; i < quotedColumns.size(); ++i) {
        marks.append(QStringLiteral("?"));
        if (i > 0)
            assignments.append(quotedColumns.at(i) + QStringLiteral(" = ?"));
    }
    // The statements are prepared once and bound again for each row.
    rz::Query exists(m_connection,
                     QStringLiteral("SELECT COUNT(*) AS RECCOUNT FROM %1 WHERE %2 = ?").arg(quotedTable, key));
    rz::Query insert(m_connection,
                     QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                         .arg(quotedTable, quotedColumns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    rz::Query update(
        m_connection,
        QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(quotedTable, assignments.join(QStringLiteral(", ")), key));
    // The label goes in as a value: a label holding a quote must not change the statement.
    std::unique_ptr<rz::Query> relabel;
    if (labelColumn >= 0) {
        const QString label = quotedColumns.at(labelColumn);
        relabel = std::make_unique<rz::Query>(
            m_connection, QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?").arg(quotedTable, label));
    }

    bool result = true;
    // Row indexes count from the header, so row + 1 is the file's line number used in messages.
    for (qsizetype row = 1; row < lines.size(); ++row) {
        const QString &line = lines.at(row);
        if (line.trimmed().isEmpty())
            continue;
        try {
            const QStringList cells = line.split(u'\t');
            // A short row is allowed and its missing cells become NULL; only a row with extra
            // cells is refused.
            if (cells.size() > columns.size())
                throw EAdmin_DM(QStringLiteral("La ligne %d du fichier '%s' a plus de cellules que de colonnes."),
                                {int(row + 1), dataFile}, 1);
            QVariantList values;
            for (qsizetype i = 0; i < columns.size(); ++i) {
                const QString cell = i < cells.size() ? cells.at(i) : QString();
                // An empty cell is NULL whatever its kind, so an empty memo or blob cell reads no
                // file.
                if (cell.isEmpty()) {
                    values.append(QVariant());
                } else if (kinds.at(i) == CellKind::Memo) {
                    // Memo files are looked up in the first folder only.
                    values.append(rz::readText(scriptsFile(fileFolder1, cell)));
                } else if (kinds.at(i) == CellKind::Blob) {
                    // The first folder when it holds the file, else the second;
                    // the message names the last path tried.
                    QStringList folders;
                    for (const QString &folder : {fileFolder1, fileFolder2}) {
                        if (!folder.isEmpty())
                            folders.append(folder);
                    }
                    // With no folder at all, the name is resolved on its own.
                    if (folders.isEmpty())
                        folders.append(QString());
                    QString path;
                    for (qsizetype f = 0; f < folders.size() && path.isEmpty(); ++f) {
                        // The last folder is taken without checking that the file is there, so
                        // scriptsFile reports its path. For example, with both folders set and the
                        // file only in the second, the first fails the test and the second is
                        // used.
                        if (f + 1 == folders.size() || QFileInfo(joinPath(folders.at(f), cell)).isFile())
                            path = scriptsFile(folders.at(f), cell);
                    }
                    values.append(readWholeFile(path));
                } else {
                    values.append(cell);
                }
            }

            rz::StatementGuard guard(m_connection);
            // Before the row is written, an existing row carrying the same label is renamed with a
            // trailing "*": "Linéaire" becomes "Linéaire*".
            if (relabel && !values.at(labelColumn).isNull()) {
                const QString label = values.at(labelColumn).toString();
                relabel->bindAll({label + u'*', label});
                relabel->exec();
            }
            exists.bind(0, values.constFirst());
            exists.exec();
            // A count query that returns no row counts as zero, so the row is inserted.
            const qint64 count = exists.next() ? exists.integer(0) : 0;
            // Finished before the insert or update runs on the same connection.
            exists.finish();
            if (count > 0) {
                // With a header that holds only the key, an existing row is left as it is.
                if (!assignments.isEmpty()) {
                    // The non-key values come first and the key last, to match the SET list and
                    // then WHERE: [K, A, B] is bound as [A, B, K].
                    QVariantList updateValues = values.mid(1);
                    updateValues.append(values.constFirst());
                    update.bindAll(updateValues);
                    update.exec();
                }
            } else {
                insert.bindAll(values);
                insert.exec();
            }
            if (!guard.release())
                throw EAdmin_DM(QStringLiteral("La ligne %d du fichier '%s' n'a pas pu être écrite."),
                                {int(row + 1), dataFile}, 1);
        } catch (const std::exception &e) {
            // A failed row is logged and the import carries on with the next one.
            LogError(messageOf(e));
            result = false;
        }
    }
    return result;
}

QString TAdmin_DM::requireFile(const QString &path, const QString &shown) const
{
    // An empty path (no script found) and a path that does not exist both log the message and then
    // raise it.
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        const QString message = rz::Format(QStringLiteral("Script '%s' non trouvé."), {shown});
        AddLog(message);
        throw EAdmin_DM(message, 1);
    }
    return path;
}

QString TAdmin_DM::CreateScriptFileName(const QString &version, const QString &name) const
{
    const QString found = m_scripts.findScript(version, QStringLiteral("Create"), name, m_connection.engine());
    // The path shown in the message is the version's subfolder and name, even though findScript
    // may have looked elsewhere for this engine.
    return requireFile(found, joinPath(m_scripts.subFolder(version, QStringLiteral("Create")), name));
}

QString TAdmin_DM::DropScriptFileName(const QString &version, const QString &name) const
{
    const QString found = m_scripts.findScript(version, QStringLiteral("Drop"), name, m_connection.engine());
    return requireFile(found, joinPath(m_scripts.subFolder(version, QStringLiteral("Drop")), name));
}

QString TAdmin_DM::DataFileName(const QString &version, const QString &name) const
{
    // Data files are not looked up by engine: the path is the Data subfolder and the name.
    const QString path = joinPath(m_scripts.subFolder(version, QStringLiteral("Data")), name);
    return requireFile(path, path);
}
