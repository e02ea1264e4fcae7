#include "shell/PostingProcedures.h"

#include "assets/engine/EcrTrfStatus.h"
#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"
#include "platform/db/Connection.h"
#include "platform/db/Procedures.h"
#include "platform/db/Query.h"
#include "shell/FolderProcedures.h"

#include <QtCore/QVariant>

#include <optional>
#include <utility>
#include <vector>

namespace rz {
namespace {

// Entries are "not accountable" when the accounting side marked them so.
constexpr int NotAccountable = -3;

// Parameter positions, after RETURN_VALUE.
constexpr int UpdIdBien = 1;
constexpr int UpdType = 2;
constexpr int UpdUpBoundDate = 3;
constexpr int UpdForce = 4;
constexpr int UpdSimule = 5;
constexpr int UpdStatus = 6;
constexpr int DelIdBien = 1;
constexpr int DelStatus = 2;

DateTime dateOf(const QVariant &value)
{
    if (!value.isValid() || value.isNull() || !value.canConvert<DateTime>())
        return {};
    return value.value<DateTime>();
}

QVariant amountValue(const std::optional<Currency> &amount)
{
    return amount ? QVariant::fromValue(*amount) : QVariant();
}

/// State of an accounting year or journal period at a date: the accounting
/// writes 'OU' for open, 'CL' for closed, anything else is not open yet.
enum class PeriodState { Open, Closed, NotOpen };

PeriodState stateOfCode(const QString &code)
{
    const QString state = code.trimmed().toUpper();
    if (state == u"CL")
        return PeriodState::Closed;
    return state == u"OU" ? PeriodState::Open : PeriodState::NotOpen;
}

/// Reads the state column of the last period (in start order) holding the
/// day; no period: not open.
PeriodState periodState(Query &query)
{
    query.exec();
    PeriodState state = PeriodState::NotOpen;
    while (query.next())
        state = stateOfCode(query.text(0));
    query.finish();
    return state;
}

/// The accounting's journals, years and journal periods as the posting
/// checks read them, each statement prepared once per call.
class Accounting
{
public:
    explicit Accounting(Connection &connection)
        : m_journal(connection, QStringLiteral("SELECT COUNT(*) FROM IMV_Journaux WHERE Id_Journal = ?")),
          m_year(connection, QStringLiteral("SELECT Etat FROM IMVkv_Exercices WHERE Début <= ? AND Fin >= ? "
                                            "ORDER BY Début")),
          m_period(connection, QStringLiteral("SELECT JPEETAT FROM JOURNAUXPERIODES WHERE JOUID = ? AND JPEDEBUT <= ? "
                                              "AND JPEFIN >= ? ORDER BY JPEDEBUT")),
          m_account(connection, QStringLiteral("SELECT COUNT(*) FROM IMVkv_LISTCOMPTES WHERE Compte = ?"))
    {
    }

    bool journalExists(const QVariant &journal)
    {
        if (journal.isNull())
            return false;
        m_journal.bindAll({journal});
        m_journal.exec();
        const bool found = m_journal.next() && m_journal.integer(0) > 0;
        m_journal.finish();
        return found;
    }

    PeriodState yearState(DateTime day)
    {
        if (day.isNull())
            return PeriodState::NotOpen;
        m_year.bindAll({QVariant::fromValue(day), QVariant::fromValue(day)});
        return periodState(m_year);
    }

    PeriodState journalPeriodState(const QVariant &journal, DateTime day)
    {
        if (day.isNull() || journal.isNull())
            return PeriodState::NotOpen;
        m_period.bindAll({journal, QVariant::fromValue(day), QVariant::fromValue(day)});
        return periodState(m_period);
    }

    bool accountExists(const QString &account)
    {
        if (account.trimmed().isEmpty())
            return false;
        m_account.bindAll({account.trimmed()});
        m_account.exec();
        const bool found = m_account.next() && m_account.integer(0) > 0;
        m_account.finish();
        return found;
    }

    /// Whether a line may be written in the journal at the day: 0, or the
    /// failure status.
    int checkWritable(const QVariant &journal, DateTime day)
    {
        if (!journalExists(journal))
            return EcrTrfJournalNotFound;
        for (const PeriodState state : {yearState(day), journalPeriodState(journal, day)}) {
            if (state == PeriodState::Closed)
                return EcrTrfPeriodClosed;
            if (state == PeriodState::NotOpen)
                return EcrTrfPeriodNotOpen;
        }
        return 0;
    }

    /// Whether a line already in the accounting may change or go: validated,
    /// marked, or in a closed year or journal period, it may not.
    int checkChangeable(const QVariant &journal, DateTime day, bool validated, bool marked)
    {
        if (validated)
            return EcrTrfEntryValidated;
        if (marked)
            return EcrTrfEntryMarked;
        if (yearState(day) == PeriodState::Closed || journalPeriodState(journal, day) == PeriodState::Closed)
            return EcrTrfPeriodClosed;
        return 0;
    }

private:
    Query m_journal;
    Query m_year;
    Query m_period;
    Query m_account;
};

/// A line of the accounting that came from one entry row of the folder.
struct PostedLine
{
    qint64 id = 0;
    QVariant journal;
    DateTime day;
    bool validated = false;
    bool marked = false;
};

/// The accounting line written from the entry row \a idEcriture, if any.
std::optional<PostedLine> postedLineOf(Query &query, qint64 idEcriture)
{
    query.bindAll({idEcriture});
    query.exec();
    std::optional<PostedLine> line;
    if (query.next()) {
        line = PostedLine{query.integer(0), query.value(1), query.dateTime(2).datePart(), query.integer(3) != 0,
                          query.integer(4) != 0};
    }
    query.finish();
    return line;
}

const QString PostedLineSql = QStringLiteral("SELECT ECRID, JOUID, ECRDATE, ECRISVALIDEE, ECRISMARQUEE FROM ECRITURES "
                                             "WHERE ECRAPPLIC = 'I' AND ECRIDAPPLIC = ?");

/// One entry row of the folder and what posting does with it.
struct EntryRow
{
    enum class Action { None, Write, Remove, Unmark };

    qint64 id = 0;
    QVariant journal;
    DateTime day;
    QString account;
    QString label;
    std::optional<Currency> debit;
    std::optional<Currency> credit;
    QVariant voucher;
    std::optional<PostedLine> posted;
    Action action = Action::None;
};

/// The "generate" flag of the asset for an entry type (401 to 406): the
/// intermediate depreciation follows the depreciation's flag. Null when the
/// asset does not exist.
std::optional<bool> generateFlag(Connection &connection, int idBien, int type)
{
    Query query(connection, QStringLiteral("SELECT GénérerAchat, GénérerDotation, GénérerCession, "
                                           "GénérerRéévaluation, GénérerProvision FROM IM_Biens WHERE Id_Bien = ?"));
    query.bindAll({idBien});
    query.exec();
    if (!query.next())
        return std::nullopt;
    int column = type - 401;
    if (column == 5)
        column = 1;
    const bool flag = column >= 0 && column < 5 && query.integer(column) != 0;
    query.finish();
    return flag;
}

QVariant establishmentOf(Connection &connection, int idBien)
{
    return Query::scalar(connection, QStringLiteral("SELECT Id_Etablissement FROM IM_Biens WHERE Id_Bien = ?"),
                         {idBien});
}

/// The entry rows of the asset and type up to the bound (null: no bound), in
/// date and voucher order, each with its accounting line and what posting
/// does with it.
std::vector<EntryRow> readEntries(Connection &connection, int idBien, int type, DateTime bound, bool force)
{
    QString sql = QStringLiteral("SELECT Id_Ecriture, Id_Journal, DateEffet, Compte, Libellé, Débit, Crédit, "
                                 "ATransferer, Annulée, Id_EcrWS, LocSeq FROM IM_Ecritures "
                                 "WHERE Id_Bien = ? AND Id_Type = ?");
    QVariantList values{idBien, type};
    if (!bound.isNull()) {
        sql += QStringLiteral(" AND DateEffet <= ?");
        values.append(QVariant::fromValue(bound.datePart()));
    }
    sql += QStringLiteral(" ORDER BY DateEffet, LocSeq, Id_Ecriture");
    Query query(connection, sql);
    query.bindAll(values);
    query.exec();
    struct Read
    {
        EntryRow row;
        bool toTransfer;
        bool reversed;
        bool notAccountable;
    };
    std::vector<Read> read;
    while (query.next()) {
        EntryRow row;
        row.id = query.integer(0);
        row.journal = query.value(1);
        row.day = query.dateTime(2).datePart();
        row.account = query.text(3).trimmed();
        row.label = query.text(4);
        if (!query.isNull(5))
            row.debit = query.currency(5);
        if (!query.isNull(6))
            row.credit = query.currency(6);
        row.voucher = query.value(10);
        read.push_back(Read{row, query.integer(7) != 0, query.integer(8) != 0,
                            !query.isNull(9) && query.integer(9) == NotAccountable});
    }
    query.finish();

    // A reversed row leaves the accounting (or, never posted, only loses its
    // mark); a row to transfer, or with Force any row not reversed, is
    // written; a row the accounting marked not accountable never is.
    Query posted(connection, PostedLineSql);
    std::vector<EntryRow> rows;
    rows.reserve(read.size());
    for (Read &entry : read) {
        EntryRow &row = rows.emplace_back(std::move(entry.row));
        row.posted = postedLineOf(posted, row.id);
        if (entry.reversed)
            row.action = row.posted ? EntryRow::Action::Remove
                                    : (entry.toTransfer ? EntryRow::Action::Unmark : EntryRow::Action::None);
        else if (!entry.notAccountable && (entry.toTransfer || force))
            row.action = EntryRow::Action::Write;
    }
    return rows;
}

// IMkv_spUpdateEcritures
void updateEcritures(Connection &connection, ProcParams &params)
{
    params[0].value = 0;
    params[UpdStatus].value = int(EcrTrfAlreadyDone);
    const int idBien = params[UpdIdBien].value.toInt();
    const int type = params[UpdType].value.toInt();
    const DateTime bound = dateOf(params[UpdUpBoundDate].value);
    const bool force = params[UpdForce].value.toBool();
    const bool simulate = params[UpdSimule].value.toBool();

    const std::optional<bool> generate = generateFlag(connection, idBien, type);
    if (!generate)
        return;
    std::vector<EntryRow> rows = readEntries(connection, idBien, type, bound, force);

    // Every row is checked before anything is written, so that a failure
    // leaves both sides as they were. Rows of a type the asset does not
    // generate keep their mark: they are not for the accounting.
    Accounting accounting(connection);
    int failure = 0;
    bool written = false;
    bool removed = false;
    for (EntryRow &row : rows) {
        if (row.action == EntryRow::Action::Write && !*generate)
            row.action = EntryRow::Action::None;
        if (failure)
            continue;
        switch (row.action) {
        case EntryRow::Action::Remove:
            failure = accounting.checkChangeable(row.posted->journal, row.posted->day, row.posted->validated,
                                                 row.posted->marked);
            removed = true;
            break;
        case EntryRow::Action::Write:
            if (row.posted)
                failure = accounting.checkChangeable(row.posted->journal, row.posted->day, row.posted->validated,
                                                     row.posted->marked);
            if (!failure)
                failure = accounting.checkWritable(row.journal, row.day);
            if (!failure && !accounting.accountExists(row.account))
                failure = EcrTrfAccountMissing;
            // A provisional number (zero or below) would file the line under
            // a number other vouchers of the journal take.
            if (!failure && (row.voucher.isNull() || row.voucher.toLongLong() < 1))
                failure = EcrTrfNoVoucherNumber;
            written = true;
            break;
        case EntryRow::Action::Unmark:
        case EntryRow::Action::None:
            break;
        }
    }
    if (failure) {
        params[UpdStatus].value = failure;
        return;
    }
    params[UpdStatus].value = int(written ? EcrTrfInserted : removed ? EcrTrfDeleted : EcrTrfAlreadyDone);
    if (simulate)
        return;

    const QVariant establishment = establishmentOf(connection, idBien);
    const QVariant now = QVariant::fromValue(DateTime::now());
    qint64 nextId =
        Query::scalar(connection, QStringLiteral("SELECT COALESCE(MAX(ECRID), 0) FROM ECRITURES")).toLongLong();
    Query insert(connection, QStringLiteral("INSERT INTO ECRITURES (ECRID, JOUID, ECRDATE, ECRPIECE, CPTNUMERO, "
                                            "ECRLIBELLE, ECRDEBIT, ECRCREDIT, ETAID, ECRISVALIDEE, ECRISMARQUEE, "
                                            "ECRAPPLIC, ECRORIGINE, ECRIDAPPLIC) "
                                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 'I', 'I', ?)"));
    Query update(connection, QStringLiteral("UPDATE ECRITURES SET JOUID = ?, ECRDATE = ?, ECRPIECE = ?, "
                                            "CPTNUMERO = ?, ECRLIBELLE = ?, ECRDEBIT = ?, ECRCREDIT = ?, ETAID = ? "
                                            "WHERE ECRID = ?"));
    Query remove(connection, QStringLiteral("DELETE FROM ECRITURES WHERE ECRID = ?"));
    Query posted(connection, QStringLiteral("UPDATE IM_Ecritures SET ATransferer = 0, DateTransfert = ?, "
                                            "Id_EcrWS = ? WHERE Id_Ecriture = ?"));
    Query unposted(connection, QStringLiteral("UPDATE IM_Ecritures SET ATransferer = 0, Id_EcrWS = NULL "
                                              "WHERE Id_Ecriture = ?"));
    for (const EntryRow &row : rows) {
        switch (row.action) {
        case EntryRow::Action::Write: {
            const QVariant day = QVariant::fromValue(row.day);
            const QString voucher = row.voucher.toString();
            qint64 lineId = 0;
            if (row.posted) {
                lineId = row.posted->id;
                update.bindAll({row.journal, day, voucher, row.account, row.label, amountValue(row.debit),
                                amountValue(row.credit), establishment, lineId});
                update.exec();
            } else {
                lineId = ++nextId;
                insert.bindAll({lineId, row.journal, day, voucher, row.account, row.label, amountValue(row.debit),
                                amountValue(row.credit), establishment, row.id});
                insert.exec();
            }
            posted.bindAll({now, lineId, row.id});
            posted.exec();
            break;
        }
        case EntryRow::Action::Remove:
            remove.bindAll({row.posted->id});
            remove.exec();
            [[fallthrough]];
        case EntryRow::Action::Unmark:
            unposted.bindAll({row.id});
            unposted.exec();
            break;
        case EntryRow::Action::None:
            break;
        }
    }
}

// IMkv_spDeleteEcritures
void deleteEcritures(Connection &connection, ProcParams &params)
{
    params[0].value = 0;
    params[DelStatus].value = int(EcrTrfAlreadyDone);
    const int idBien = params[DelIdBien].value.toInt();

    Query read(connection, QStringLiteral("SELECT ECRID, JOUID, ECRDATE, ECRISVALIDEE, ECRISMARQUEE FROM ECRITURES "
                                          "WHERE ECRAPPLIC = 'I' AND ECRIDAPPLIC IN "
                                          "(SELECT Id_Ecriture FROM IM_Ecritures WHERE Id_Bien = ?) "
                                          "ORDER BY ECRDATE, ECRID"));
    read.bindAll({idBien});
    read.exec();
    std::vector<PostedLine> lines;
    while (read.next()) {
        lines.push_back(PostedLine{read.integer(0), read.value(1), read.dateTime(2).datePart(), read.integer(3) != 0,
                                   read.integer(4) != 0});
    }
    read.finish();
    if (lines.empty())
        return;

    Accounting accounting(connection);
    for (const PostedLine &line : lines) {
        if (const int failure = accounting.checkChangeable(line.journal, line.day, line.validated, line.marked)) {
            params[DelStatus].value = failure;
            return;
        }
    }
    Query remove(connection, QStringLiteral("DELETE FROM ECRITURES WHERE ECRID = ?"));
    for (const PostedLine &line : lines) {
        remove.bindAll({line.id});
        remove.exec();
    }
    // The asset's entries are no longer in the accounting: they wait to be
    // transferred again, as entries never transferred do.
    Query::run(connection,
               QStringLiteral("UPDATE IM_Ecritures SET ATransferer = 1, DateTransfert = NULL, Id_EcrWS = NULL "
                              "WHERE Id_Bien = ? AND (Id_EcrWS IS NULL OR Id_EcrWS <> ?)"),
               {idBien, NotAccountable});
    params[DelStatus].value = int(EcrTrfDeleted);
}

} // namespace

void registerPostingProcedures(ProcedureRegistry &registry)
{
    const ProcParam returnValue = procParam("RETURN_VALUE", ParamDirection::Return, ColumnType::Integer);
    registry.addProcedure(ProcedureDef{
        QStringLiteral("IMkv_spUpdateEcritures"),
        {returnValue, procParam("IdBien", ParamDirection::Input, ColumnType::Integer),
         procParam("Type", ParamDirection::Input, ColumnType::Integer),
         procParam("UpBoundDate", ParamDirection::Input, ColumnType::DateTime),
         procParam("Force", ParamDirection::Input, ColumnType::Integer),
         procParam("Simulé", ParamDirection::Input, ColumnType::Integer),
         procParam("Status", ParamDirection::InputOutput, ColumnType::Integer)},
        updateEcritures,
    });
    registry.addProcedure(ProcedureDef{
        QStringLiteral("IMkv_spDeleteEcritures"),
        {returnValue, procParam("IdBien", ParamDirection::Input, ColumnType::Integer),
         procParam("Status", ParamDirection::InputOutput, ColumnType::Integer)},
        deleteEcritures,
    });
}

} // namespace rz
