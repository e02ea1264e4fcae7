/*
 * Implements and registers IM_spDuplicateVazor, a procedure run in C++ that copies one asset of
 * IM_Biens a given number of times, together with its annuities, revaluations, provisions,
 * non-historical analytic splits and non-reversed entries. duplicateVazor reads its inputs from
 * ProcParams and builds every code and label from masks with duplicateTarget. It checks all of
 * them before writing, then, inside one transaction, can rename the source as the first clone and
 * writes the copies. RowCopier reads a table's rows for the source once and writes them again with
 * identifiers from blocks reserved on the counters, so entry references and shared voucher numbers
 * are remapped for each copy. The outcome is given in the Status and FirstIdBien parameters.
 */
#include "shell/DuplicateProcedure.h"

#include "assets/engine/EcrLabels.h"
#include "platform/core/DateTime.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Dialect.h"
#include "platform/db/Procedures.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "shell/FolderProcedures.h"

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <algorithm>
#include <memory>
#include <vector>

namespace rz {
namespace {

// Parameter positions, after RETURN_VALUE.
constexpr int PIdSrc = 1;
constexpr int PIdParent = 2;
constexpr int PFirstNum = 3;
constexpr int PIncludeSrc = 4;
constexpr int PCount = 5;
constexpr int PCodeCompletion = 6;
constexpr int PLibCompletion = 7;
constexpr int PMskCompletion = 8;
constexpr int PCode = 9;
constexpr int PLibelle = 10;
// Output: identifier of the first copy; it stays 0 unless copies were written and committed.
constexpr int PFirstIdBien = 11;
// Output: a DuplicateStatus, written on every return path of duplicateVazor.
constexpr int PStatus = 12;

// Widths of IM_Biens.Code and IM_Biens.Intitulé.
constexpr int CodeWidth = 20;
// Labels are cut to this width; a code longer than CodeWidth is refused instead.
constexpr int IntituleWidth = 80;

// Entry types whose reference is a detail row of the asset.
constexpr int EcrDotation = 402;
constexpr int EcrReval = 404;
constexpr int EcrProvision = 405;

// Reads an integer parameter as a boolean: invalid, null and 0 give false, any other integer gives
// true.
bool flag(const QVariant &value)
{
    return value.isValid() && !value.isNull() && value.toInt() != 0;
}

/// The rows of one table that belong to the source asset, read once, and the
/// statement that writes them again for a copy. The columns come from the
/// catalogue, so that every column of a row is copied.
class RowCopier
{
public:
    /// \a where holds one marker, the asset's identifier.
    RowCopier(Connection &connection, const QString &table, const QString &where, int idBien)
    {
        const Dialect &dialect = connection.dialect();
        m_columns = dialect.columns(connection, table);
        const QStringList quoted = dialect.quoteColumns(connection, table, m_columns);
        const QString quotedTable = dialect.quoteTable(connection, table);
        // where is appended as it is, so it may end with an ORDER BY, as it does for the entries
        // copier; its one marker is bound at position 0.
        Query select(connection,
                     QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(quoted.join(u','), quotedTable, where));
        select.bind(0, idBien);
        select.exec();
        while (select.next()) {
            QVariantList row;
            row.reserve(m_columns.size());
            // Values are kept in catalogue order, the same order as the INSERT's column list.
            for (int i = 0; i < m_columns.size(); ++i)
                row.append(select.value(i));
            m_rows.push_back(std::move(row));
        }
        select.finish();
        // With no row the INSERT is never prepared; callers write only within count(), so write is
        // not reached for an empty copier.
        if (m_rows.empty())
            return;
        QStringList markers;
        for (qsizetype i = 0; i < m_columns.size(); ++i)
            markers.append(QStringLiteral("?"));
        // One prepared INSERT with one marker per column, reused for every row of every copy.
        m_insert = std::make_unique<Query>(
            connection,
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(quotedTable, quoted.join(u','), markers.join(u',')));
    }

    /// The position of \a name in a row (case ignored); raises DbError when
    /// the table has no such column.
    int column(const QString &name) const
    {
        // Case-insensitive linear search over the catalogue names; it runs once per name, before
        // the copy loop.
        for (int i = 0; i < m_columns.size(); ++i) {
            if (m_columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
                return i;
        }
        throw DbError(QStringLiteral("IM_spDuplicateVazor : colonne '%1' introuvable").arg(name));
    }

    const std::vector<QVariantList> &rows() const { return m_rows; }
    int count() const { return int(m_rows.size()); }

    /// The identifier of the row \a index in its column \a key, and the
    /// index of each, to find a reference's copy.
    QHash<qint64, int> indexOf(int key) const
    {
        // Maps each row's key value, read as qint64, to its position; copied() uses this map to
        // find which row a reference points to.
        QHash<qint64, int> index;
        for (int i = 0; i < count(); ++i)
            index.insert(m_rows[size_t(i)].at(key).toLongLong(), i);
        return index;
    }

    void write(const QVariantList &row)
    {
        // Binds the whole row in column order and runs the prepared INSERT; the caller has already
        // replaced the identifiers.
        m_insert->bindAll(row);
        m_insert->exec();
    }

private:
    QStringList m_columns;
    std::vector<QVariantList> m_rows;
    std::unique_ptr<Query> m_insert; // made when there is a row to copy
};

/// The first of \a count new identifiers of the counter \a name, reserved at
/// once (0 when none is asked).
qint64 reserveBlock(Connection &connection, const char *name, int count)
{
    // No counter is touched for an empty block, as for a table with no source rows or entries with
    // no voucher.
    if (count <= 0)
        return 0;
    // The counter's result is taken as the last identifier of the block: if reserving 5 returns
    // 120, the block is 116 to 120 and 116 is returned.
    return IdentCounters::reserve(connection, QString::fromUtf8(name), count) - count + 1;
}

/// The codes of the folder's assets, case folded, but the one of \a except.
QSet<QString> takenCodes(Connection &connection, int except)
{
    // Codes are case-folded so that codes differing only in case collide.
    QSet<QString> codes;
    // except is the source when it takes a new code, so a clone may reuse the source's current
    // code; with except 0 only an asset numbered 0 is left out.
    Query query(connection, QStringLiteral("SELECT Code FROM IM_Biens WHERE Id_Bien <> ?"));
    query.bind(0, except);
    query.exec();
    while (query.next())
        codes.insert(query.text(0).toCaseFolded());
    query.finish();
    return codes;
}

struct Clone
{
    QString code;
    QString label;
};

/// The source asset takes the first clone's code and label; its active
/// entries follow, as a change of code relabels them.
void renameSource(Connection &connection, int idSrc, const Clone &clone, DateTime now)
{
    // Renames the source row itself, with the same time stamp as the copies.
    Query::run(connection,
               QStringLiteral("UPDATE IM_Biens SET Code = ?, Intitulé = ?, DateModif = ? WHERE Id_Bien = ?"),
               {clone.code, clone.label, QVariant::fromValue(now), idSrc});
    struct Entry
    {
        qint64 id;
        QString label;
    };
    std::vector<Entry> entries;
    // All active entries are read, and their new labels computed, before the read is finished; a
    // second prepared statement then updates each one.
    Query read(connection, QStringLiteral("SELECT Id_Ecriture, Id_Type, CategEcr, Libellé FROM IM_Ecritures "
                                          "WHERE Id_Bien = ? AND COALESCE(Annulée, 0) = 0"));
    read.bind(0, idSrc);
    read.exec();
    while (read.next())
        entries.push_back({read.integer(0), EcrLabels::RelabelledEcr(int(read.integer(1)), int(read.integer(2)),
                                                                     read.text(3), clone.label, clone.code)});
    read.finish();
    Query relabel(connection, QStringLiteral("UPDATE IM_Ecritures SET Libellé = ? WHERE Id_Ecriture = ?"));
    for (const Entry &entry : entries) {
        relabel.bindAll({entry.label, entry.id});
        relabel.exec();
    }
}

void duplicateVazor(Connection &connection, ProcParams &params)
{
    // RETURN_VALUE and FirstIdBien start at 0, so an early return reports no identifier.
    params[0].value = 0;
    params[PFirstIdBien].value = 0;
    // Each exit writes its status through this lambda; returning its void result keeps each check
    // and its answer in one statement.
    const auto answer = [&params](DuplicateStatus status) { params[PStatus].value = int(status); };

    const int idSrc = params[PIdSrc].value.toInt();
    // A null parent reads as 0, which leaves each copy with the source's parent.
    const int idParent = params[PIdParent].value.isNull() ? 0 : params[PIdParent].value.toInt();
    const int firstNum = params[PFirstNum].value.toInt();
    const bool includeSrc = flag(params[PIncludeSrc].value);
    const int count = params[PCount].value.toInt();
    const bool codeCompletion = flag(params[PCodeCompletion].value);
    const bool libCompletion = flag(params[PLibCompletion].value);
    const int mskCompletion = params[PMskCompletion].value.toInt();
    const QString codeMask = params[PCode].value.toString();
    const QString labelMask = params[PLibelle].value.toString();
    // A count outside 1 to DuplicateMaxCount is refused before any transaction is opened.
    if (count < 1 || count > DuplicateMaxCount)
        return answer(DuplicateBadCount);

    // Every read and write below runs in this transaction; the early returns after this point skip
    // commit.
    Transaction transaction(connection);
    RowCopier assets(connection, QStringLiteral("IM_Biens"), QStringLiteral("Id_Bien = ?"), idSrc);
    // The source's own row; when there is none, the identifier names no asset.
    if (assets.count() == 0)
        return answer(DuplicateSourceMissing);

    // Every code is checked before anything is written.
    std::vector<Clone> clones;
    // With includeSrc the source's own code is left out of the taken set, since the source takes
    // the first clone's code.
    const QSet<QString> taken = takenCodes(connection, includeSrc ? idSrc : 0);
    QSet<QString> given;
    // Clone k gets the number firstNum + k: firstNum 1 and count 3 give 1, 2 and 3, and with
    // includeSrc the first goes to the source.
    for (int k = 0; k < count; ++k) {
        Clone clone{
            duplicateTarget(codeMask, firstNum + k, codeCompletion, mskCompletion),
            EcrLabels::Cut(duplicateTarget(labelMask, firstNum + k, libCompletion, mskCompletion), IntituleWidth)};
        // A code longer than its column is refused, while a label too long was cut.
        if (clone.code.size() > CodeWidth)
            return answer(DuplicateCodeTooLong);
        const QString key = clone.code.toCaseFolded();
        // A code is refused when another asset already has it or an earlier clone of this run was
        // given it, case ignored; this happens before anything is written.
        if (taken.contains(key) || given.contains(key))
            return answer(DuplicateCodeExists);
        given.insert(key);
        clones.push_back(std::move(clone));
    }

    // One time stamp for the renamed source and for every copied row that has DateModif.
    const DateTime now = Dialect::now();
    const QVariant stamp = QVariant::fromValue(now);
    if (includeSrc)
        renameSource(connection, idSrc, clones.front(), now);
    // With includeSrc the source uses the first clone, so count 3 makes 2 copies, and count 1 only
    // renames the source and commits.
    const int copies = duplicateCopyCount(count, includeSrc);
    if (copies == 0) {
        transaction.commit();
        return answer(DuplicateDone);
    }

    const QString byAsset = QStringLiteral("Id_Bien = ?");
    // Detail rows are read only when copies are made. Entries are ordered by Id_Ecriture, so
    // voucher indexes follow the order of the entries.
    RowCopier annuities(connection, QStringLiteral("IM_Annuités"), byAsset, idSrc);
    RowCopier revaluations(connection, QStringLiteral("IM_Revalorisations"), byAsset, idSrc);
    RowCopier provisions(connection, QStringLiteral("IM_Provisions"), byAsset, idSrc);
    RowCopier analytics(connection, QStringLiteral("IM_AnaParamRepart"),
                        QStringLiteral("Id_Bien = ? AND COALESCE(Historique, 0) = 0"), idSrc);
    RowCopier entries(connection, QStringLiteral("IM_Ecritures"),
                      QStringLiteral("Id_Bien = ? AND COALESCE(Annulée, 0) = 0 ORDER BY Id_Ecriture"), idSrc);

    // Positions in the asset row; a missing column raises DbError.
    const int aId = assets.column(QStringLiteral("Id_Bien"));
    const int aCode = assets.column(QStringLiteral("Code"));
    const int aIntitule = assets.column(QStringLiteral("Intitulé"));
    const int aParent = assets.column(QStringLiteral("Id_Parent"));
    const int aModif = assets.column(QStringLiteral("DateModif"));

    struct Detail
    {
        RowCopier &rows;
        int key;
        int bien;
        int modif; // -1: no time stamp
        // First identifier of the block reserved for this table.
        qint64 first;
    };
    // Column positions are looked up only for a table that has rows, -1 otherwise. Each table
    // reserves rows × copies identifiers on its own counter, and a table with no rows reserves
    // none.
    const auto detail = [&](RowCopier &rows, const char *key, const char *counter, bool stamped) {
        const QString keyName = QString::fromUtf8(key);
        return Detail{rows, rows.count() ? rows.column(keyName) : -1,
                      rows.count() ? rows.column(QStringLiteral("Id_Bien")) : -1,
                      rows.count() && stamped ? rows.column(QStringLiteral("DateModif")) : -1,
                      reserveBlock(connection, counter, rows.count() * copies)};
    };
    // Assets are reserved as one block, so copy j is firstBien + j.
    const qint64 firstBien = reserveBlock(connection, "IM_Biens", copies);
    // Within each copy the asset is written first, then the details in this order, so entries come
    // after the annuities, revaluations and provisions their references point to.
    Detail details[] = {
        detail(annuities, "Id_Annuité", "IM_Annuités", true),
        detail(revaluations, "Id_Revalorisation", "IM_Revalorisations", true),
        detail(provisions, "Id_Provision", "IM_Provisions", true),
        detail(analytics, "Id_AnaParamRepart", "IM_AnaParamRepart", false),
        detail(entries, "Id_Ecriture", "IM_Ecritures", true),
    };
    const Detail &annuityRows = details[0];
    const Detail &revaluationRows = details[1];
    const Detail &provisionRows = details[2];
    const Detail &entryRows = details[4];

    // What an entry's reference points to, and its voucher, in the copy.
    const QHash<qint64, int> annuityIndex =
        annuities.count() ? annuities.indexOf(annuityRows.key) : QHash<qint64, int>();
    const QHash<qint64, int> revaluationIndex =
        revaluations.count() ? revaluations.indexOf(revaluationRows.key) : QHash<qint64, int>();
    const QHash<qint64, int> provisionIndex =
        provisions.count() ? provisions.indexOf(provisionRows.key) : QHash<qint64, int>();
    // Distinct LocSeq values of the source entries, each mapped to the order in which it first
    // appears.
    QHash<qint64, int> voucherIndex;
    int eType = -1, eRef = -1, eSeq = -1, eLabel = -1, eCateg = -1, eToTransfer = -1, eTransferred = -1, eReversed = -1,
        eExternal = -1;
    if (entries.count()) {
        eType = entries.column(QStringLiteral("Id_Type"));
        eRef = entries.column(QStringLiteral("Id_RefExt"));
        eSeq = entries.column(QStringLiteral("LocSeq"));
        eLabel = entries.column(QStringLiteral("Libellé"));
        eCateg = entries.column(QStringLiteral("CategEcr"));
        eToTransfer = entries.column(QStringLiteral("ATransferer"));
        eTransferred = entries.column(QStringLiteral("DateTransfert"));
        eReversed = entries.column(QStringLiteral("Annulée"));
        eExternal = entries.column(QStringLiteral("Id_EcrWS"));
        for (const QVariantList &row : entries.rows()) {
            // An entry with a null LocSeq takes no voucher; entries that share a value will share
            // one new value in each copy.
            if (!row.at(eSeq).isNull() && !voucherIndex.contains(row.at(eSeq).toLongLong()))
                voucherIndex.insert(row.at(eSeq).toLongLong(), int(voucherIndex.size()));
        }
    }
    const int vouchers = int(voucherIndex.size());
    // Reserves vouchers × copies numbers: with 2 vouchers and 3 copies, copy j uses firstVoucher +
    // 2j and firstVoucher + 2j + 1.
    const qint64 firstVoucher = reserveBlock(connection, "IM_Ecritures_Seq", vouchers * copies);

    // Maps a reference to the same row in copy number copy: a source row at index 1 of 3, with a
    // block starting at 500, becomes 500 + 3 × copy + 1, so 504 for copy 1. A null reference, or
    // one to no row of the source, is kept as it is.
    const auto copied = [](const Detail &rows, const QHash<qint64, int> &index, int copy, const QVariant &id) {
        const auto found = index.constFind(id.toLongLong());
        if (id.isNull() || found == index.constEnd())
            return id;
        return QVariant(rows.first + qint64(copy) * rows.rows.count() + *found);
    };

    for (int j = 0; j < copies; ++j) {
        // The clones are shifted by one when the source took clones[0].
        const Clone &clone = clones[size_t(includeSrc ? j + 1 : j)];
        const qint64 idBien = firstBien + j;
        QVariantList asset = assets.rows().front();
        asset[aId] = idBien;
        asset[aCode] = clone.code;
        asset[aIntitule] = clone.label;
        // A positive idParent gives copy j the parent idParent + j; otherwise the source's parent
        // is kept.
        if (idParent > 0)
            asset[aParent] = qint64(idParent) + j;
        asset[aModif] = stamp;
        assets.write(asset);

        for (const Detail &d : details) {
            for (int i = 0; i < d.rows.count(); ++i) {
                QVariantList row = d.rows.rows()[size_t(i)];
                const QVariant source = row.at(d.key);
                // Same formula as copied(): row i of copy j takes first + j × count + i, so
                // references remapped there point to rows written here.
                row[d.key] = d.first + qint64(j) * d.rows.count() + i;
                row[d.bien] = idBien;
                if (d.modif >= 0)
                    row[d.modif] = stamp;
                // Only entries get remapped references, a new voucher, a new label and a reset
                // transfer state.
                if (&d == &entryRows) {
                    const int type = row.at(eType).toInt();
                    if (type == EcrDotation)
                        row[eRef] = copied(annuityRows, annuityIndex, j, row.at(eRef));
                    else if (type == EcrReval)
                        row[eRef] = copied(revaluationRows, revaluationIndex, j, row.at(eRef));
                    else if (type == EcrProvision)
                        row[eRef] = copied(provisionRows, provisionIndex, j, row.at(eRef));
                    // The voucher's index from the source LocSeq, offset into this copy's part of
                    // the reserved block.
                    if (!row.at(eSeq).isNull())
                        row[eSeq] = firstVoucher + qint64(j) * vouchers + voucherIndex.value(row.at(eSeq).toLongLong());
                    row[eLabel] = EcrLabels::RelabelledEcr(type, row.at(eCateg).toInt(), row.at(eLabel).toString(),
                                                           clone.label, clone.code);
                    // Each copied entry is set to be transferred, with no transfer date, not
                    // reversed and no external identifier, whatever the source entry held.
                    row[eToTransfer] = 1;
                    row[eTransferred] = QVariant();
                    row[eReversed] = 0;
                    row[eExternal] = QVariant();
                }
                d.rows.write(row);
            }
        }
    }
    // Commits only after every copy is written; FirstIdBien is set after the commit.
    transaction.commit();
    params[PFirstIdBien].value = int(firstBien);
    answer(DuplicateDone);
}

} // namespace

// count 3 gives 2 with includeSrc and 3 without; the result is never below 0.
int duplicateCopyCount(int count, bool includeSrc)
{
    return std::max(0, includeSrc ? count - 1 : count);
}

QString duplicateTarget(const QString &mask, int number, bool padded, int mskCompletion)
{
    int width = 0;
    if (padded) {
        // width is the number of digits of mskCompletion minus one: 1000 gives 3, so number 7
        // becomes 007; when not padded, or when mskCompletion is below 10, it stays 7.
        for (qint64 m = mskCompletion; m >= 10; m /= 10)
            ++width;
    }
    QString text = mask;
    // Every %N in the mask is replaced; a mask with no %N comes back unchanged, so every clone
    // gets the same text and the duplicate check refuses the second code.
    return text.replace(QStringLiteral("%N"), QStringLiteral("%1").arg(number, width, 10, QChar(u'0')));
}

// The parameters are declared in the order the P constants index, with RETURN_VALUE at 0;
// FirstIdBien and Status are input-output so the caller reads them back.
void registerDuplicateProcedure(ProcedureRegistry &registry)
{
    registry.addProcedure(ProcedureDef{
        QStringLiteral("IM_spDuplicateVazor"),
        {
            procParam("RETURN_VALUE", ParamDirection::Return, ColumnType::Integer),
            procParam("IdSrc", ParamDirection::Input, ColumnType::Integer),
            procParam("IdParent", ParamDirection::Input, ColumnType::Integer),
            procParam("FirstNum", ParamDirection::Input, ColumnType::Integer),
            procParam("IncludeSrc", ParamDirection::Input, ColumnType::Integer),
            procParam("Count", ParamDirection::Input, ColumnType::Integer),
            procParam("CodeCompletion", ParamDirection::Input, ColumnType::Integer),
            procParam("LibCompletion", ParamDirection::Input, ColumnType::Integer),
            procParam("MskCompletion", ParamDirection::Input, ColumnType::Integer),
            procParam("Code", ParamDirection::Input, ColumnType::Text),
            procParam("Libelle", ParamDirection::Input, ColumnType::Text),
            procParam("FirstIdBien", ParamDirection::InputOutput, ColumnType::Integer),
            procParam("Status", ParamDirection::InputOutput, ColumnType::Integer),
        },
        duplicateVazor,
    });
}

} // namespace rz
