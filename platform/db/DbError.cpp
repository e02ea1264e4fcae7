/*
 * Turns failures reported by either engine into DbError values: a QSqlError from QtSql's driver on
 * SQLite, or a libpq result on PostgreSQL. Each error carries a French summary for the user, the
 * engine's detail, a code and the failing statement. fromSqlError and fromPostgres first ask
 * alikeOnBothEngines for the cases that read the same on both engines: a value refused by a schema
 * trigger, a lock timeout, a user interruption or a malformed value. Otherwise they pick a summary
 * by SQLSTATE or by SQLite result code and let fromEngine join summary and detail. The named
 * builders valueRefused, lockTimeout, interrupted and loginRefused also set the flags and fields
 * that a code alone does not carry.
 */
#include "platform/db/DbError.h"

#include "platform/db/SchemaChecks.h"

#include <QtCore/QRegularExpression>
#include <QtSql/QSqlError>

#include <libpq-fe.h>

#include <algorithm>
#include <iterator>

namespace rz {

namespace {

// User-facing summaries, shared by the SQLSTATE table and the SQLite switch so that the same
// failure reads alike on both engines.
const QString GenericSummary = QStringLiteral("Erreur de la base de données.");
const QString UniqueSummary = QStringLiteral("Cet enregistrement existe déjà: une valeur en double viole une clé unique.");
const QString ForeignKeySummary = QStringLiteral("Cet enregistrement est lié à d'autres données, ou désigne une donnée "
                                                 "absente: l'opération est impossible.");
const QString NotNullSummary = QStringLiteral("Une valeur obligatoire est absente.");
const QString CheckSummary = QStringLiteral("Une valeur ne respecte pas une règle de contrôle de la base de données.");
const QString IntegritySummary = QStringLiteral("Une règle d'intégrité de la base de données n'est pas respectée.");
const QString ValueSummary = QStringLiteral("Une valeur n'a pas la forme attendue par la base de données.");
const QString StatementSummary = QStringLiteral("L'instruction SQL est incorrecte ou désigne un objet inconnu de la "
                                                "base de données.");
const QString LockedSummary = QStringLiteral("Des données sont verrouillées par un autre utilisateur: réessayez plus "
                                             "tard.");
const QString ConnectionSummary = QStringLiteral("La connexion au serveur de base de données est perdue ou "
                                                 "impossible.");
const QString ResourcesSummary = QStringLiteral("Le serveur de base de données manque de ressources (mémoire, disque "
                                                "ou connexions).");

const QString InterruptedMessage = QStringLiteral("La requête a été interrompue à la demande de l'utilisateur.");

const QString LockTimeoutMessage =
    QStringLiteral("Les données sont en cours de modification par un autre utilisateur : l'opération n'a pas pu "
                   "être faite. Réessayez dans un instant.");

// Only these SQLSTATEs count as a malformed value; any other code gives None, which both
// alikeOnBothEngines and summaryOfSqlState read as "not a value fault".
ValueFault faultOfSqlState(const QString &code)
{
    if (code == u"22001")
        return ValueFault::TooLong;
    if (code == u"22P02")
        return ValueFault::NotANumber;
    if (code == u"22003")
        return ValueFault::OutOfRange;
    if (code == u"22007" || code == u"22008")
        return ValueFault::NotADate;
    return ValueFault::None;
}

// SQLite's result codes are short numbers; SQLSTATEs have five characters.
bool isSqliteBusy(const QString &code)
{
    // Codes of five or more characters are SQLSTATEs and are never parsed, so ok stays false for
    // "55P03". An extended code such as "517" parses to 517, and 517 & 0xff is 5, so it counts as
    // busy.
    bool ok = false;
    const int value = code.size() < 5 ? code.toInt(&ok) : 0;
    return ok && (value & 0xff) == 5; // SQLITE_BUSY and its extended codes
}

// SQLITE_INTERRUPT, which has no extended codes.
bool isSqliteInterrupt(const QString &code)
{
    return code == u"9";
}

QString primaryField(const PGresult *result, int field)
{
    // A null result, as after a failure to connect, reads as an empty field rather than being
    // passed to libpq.
    const char *text = result ? PQresultErrorField(result, field) : nullptr;
    return text ? QString::fromUtf8(text).trimmed() : QString();
}

} // namespace

DbError::DbError(const QString &message, const QString &code, const QString &statement)
    : Exception(message), m_summary(message), m_code(code), m_statement(statement)
{
}

DbError DbError::fromEngine(const QString &summary, const QString &detail, const QString &code,
                            const QString &statement)
{
    // The detail is appended only when it adds something. An empty detail, or one equal to the
    // summary (as for P0001), leaves the message as the summary alone, while m_summary always
    // keeps the summary without the detail.
    const QString shownDetail = detail.trimmed();
    DbError error(shownDetail.isEmpty() || shownDetail == summary
                      ? summary
                      : summary + QStringLiteral("\nDétail: ") + shownDetail,
                  code, statement);
    error.m_summary = summary;
    error.m_detail = shownDetail;
    return error;
}

DbError DbError::fromSqlError(const QSqlError &error, const QString &statement)
{
    // The driver's text stands in only when the engine gave none, so the detail is rarely empty.
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    const QString code = error.nativeErrorCode();
    if (std::optional<DbError> alike = alikeOnBothEngines(code, text, statement))
        return *alike;
    QString summary;
    bool numeric = false;
    const int number = code.toInt(&numeric);
    // The length is tested before the number, because a SQLSTATE may be all digits. For example,
    // "2067" has four characters and is numeric, so it goes to summaryOfSqliteCode and gives
    // UniqueSummary. An empty code is neither and gives GenericSummary.
    if (code.size() == 5) // a SQLSTATE (SQLite's codes have at most four digits)
        summary = summaryOfSqlState(code);
    else if (numeric)
        summary = summaryOfSqliteCode(number, text);
    else
        summary = GenericSummary;
    return fromEngine(summary, text, code, statement);
}

DbError DbError::fromPostgres(const pg_result *result, const pg_conn *connection, const QString &statement)
{
    QString code = primaryField(result, PG_DIAG_SQLSTATE);
    // The primary message only: the server's further detail may quote the
    // whole row that failed, every value of it.
    QString detail = primaryField(result, PG_DIAG_MESSAGE_PRIMARY);
    // When the result has no message, as when no result came back, the session's last error stands
    // in.
    if (detail.isEmpty() && connection)
        detail = QString::fromUtf8(PQerrorMessage(connection)).trimmed();
    // A failure with no SQLSTATE on a dropped session takes a connection code, which falls in the
    // "08" class and so reads as ConnectionSummary.
    if (code.isEmpty() && connection && PQstatus(connection) == CONNECTION_BAD)
        code = QStringLiteral("08006"); // connection_failure
    if (std::optional<DbError> alike = alikeOnBothEngines(code, detail, statement))
        return *alike;
    // The folder's own SQL raises its messages in French for the user.
    if (code == u"P0001" && !detail.isEmpty())
        return fromEngine(detail, QString(), code, statement);
    return fromEngine(summaryOfSqlState(code), detail, code, statement);
}

QString DbError::summaryOfSqlState(const QString &sqlState)
{
    const QString conflict = QStringLiteral("Conflit avec un autre utilisateur: l'opération a été annulée, "
                                            "recommencez-la.");
    const QString refused = QStringLiteral("Connexion refusée: nom d'utilisateur ou mot de passe incorrect.");
    // A refused value reads as on SQLite, where no field is known either.
    if (const ValueFault fault = faultOfSqlState(sqlState); fault != ValueFault::None)
        return valueFaultMessage(fault, {}, 0);
    // Full codes first, then the classes (the first two characters).
    const struct
    {
        QStringView code;
        QString summary;
    } table[] = {
        {u"23505", UniqueSummary},
        {u"23503", ForeignKeySummary},
        {u"23502", NotNullSummary},
        {u"23514", CheckSummary},
        {u"22012", QStringLiteral("Division par zéro.")},
        {u"25P02", QStringLiteral("La transaction a été interrompue par une erreur précédente.")},
        {u"3D000", QStringLiteral("La base de données demandée n'existe pas.")},
        {u"40001", conflict},
        {u"40P01", conflict},
        {u"42501", QStringLiteral("Droits insuffisants pour cette opération sur la base de données.")},
        {u"55P03", LockTimeoutMessage},
        {u"57014", QStringLiteral("L'opération a été interrompue par le serveur (délai dépassé ou annulation).")},
        {u"57P01", ConnectionSummary},
        {u"57P02", ConnectionSummary},
        {u"57P03", ConnectionSummary},
        {u"23", IntegritySummary},
        {u"22", ValueSummary},
        {u"28", refused},
        {u"42", StatementSummary},
        {u"08", ConnectionSummary},
        {u"53", ResourcesSummary},
    };
    // The first matching entry wins, and full codes come before the two-character classes. For
    // example, "23505" gives UniqueSummary, while another "23" code gives IntegritySummary.
    for (const auto &entry : table) {
        // A five-character entry must match the whole code; a shorter entry matches by prefix.
        if (entry.code.size() == 5 ? sqlState == entry.code : sqlState.startsWith(entry.code))
            return entry.summary;
    }
    return GenericSummary;
}

QString DbError::summaryOfSqliteCode(int code, const QString &engineText)
{
    // The extended codes are tested first for an exact kind. Other codes fall to their primary
    // code in the low byte: for example, 2067 & 0xFF is 19, the constraint class.
    switch (code) {
    case 2067: // SQLITE_CONSTRAINT_UNIQUE
    case 1555: // SQLITE_CONSTRAINT_PRIMARYKEY
        return UniqueSummary;
    case 787: // SQLITE_CONSTRAINT_FOREIGNKEY
        return ForeignKeySummary;
    case 1299: // SQLITE_CONSTRAINT_NOTNULL
        return NotNullSummary;
    case 275: // SQLITE_CONSTRAINT_CHECK
        return CheckSummary;
    default:
        break;
    }
    switch (code & 0xFF) {
    case 19: // SQLITE_CONSTRAINT: the text names the kind
        // Any constraint code not listed above is told apart only by how the engine's text begins.
        // Unknown kinds give IntegritySummary.
        if (engineText.startsWith(u"UNIQUE") || engineText.startsWith(u"PRIMARY KEY"))
            return UniqueSummary;
        if (engineText.startsWith(u"NOT NULL"))
            return NotNullSummary;
        if (engineText.startsWith(u"FOREIGN KEY"))
            return ForeignKeySummary;
        if (engineText.startsWith(u"CHECK"))
            return CheckSummary;
        return IntegritySummary;
    case 1: { // SQLITE_ERROR: a faulty statement, or a function that raised
        static const QStringView faulty[] = {u"syntax error",
                                             u"has no column",
                                             u"incomplete input",
                                             u"unrecognized token",
                                             u"wrong number of arguments",
                                             u"misuse of ",
                                             u"ambiguous column name",
                                             u"multiple statements"};
        // The engine's text decides between a faulty statement and a function that raised.
        // Anything not listed reads as the generic error.
        if (engineText.startsWith(u"no such ") || engineText.startsWith(u"table ") ||
            std::any_of(std::begin(faulty), std::end(faulty),
                        [&engineText](QStringView text) { return engineText.contains(text); }))
            return StatementSummary;
        return GenericSummary;
    }
    case 5: // SQLITE_BUSY: the folder stayed locked for the whole lock timeout
        return LockTimeoutMessage;
    case 6: // SQLITE_LOCKED
        return LockedSummary;
    case 8: // SQLITE_READONLY
        return QStringLiteral("La base de données est en lecture seule.");
    case 10: // SQLITE_IOERR
        return QStringLiteral("Erreur de lecture ou d'écriture du fichier de la base de données.");
    case 11: // SQLITE_CORRUPT
    case 26: // SQLITE_NOTADB
        return QStringLiteral("Le fichier de la base de données est endommagé, ou n'est pas une base de données.");
    case 13: // SQLITE_FULL
        return QStringLiteral("Le disque de la base de données est plein.");
    case 14: // SQLITE_CANTOPEN
        return QStringLiteral("Le fichier de la base de données ne peut pas être ouvert.");
    case 18: // SQLITE_TOOBIG
        return QStringLiteral("Une valeur est trop grande pour la base de données.");
    case 20: // SQLITE_MISMATCH
        return ValueSummary;
    default:
        return GenericSummary;
    }
}

std::optional<DbError> DbError::alikeOnBothEngines(const QString &code, const QString &text,
                                                  const QString &statement)
{
    // A value refused by one of the layer's SQLite triggers: the marker
    // names the table and the field.
    if (const std::optional<SchemaChecks::Refusal> refusal = SchemaChecks::refusalOf(text))
        return valueRefused(refusal->fault, refusal->table, refusal->column, refusal->limit, statement);
    // The engines' busy and lock-timeout codes become one error, so both engines report a lock
    // timeout alike.
    if (isSqliteBusy(code) || code == u"55P03")
        return lockTimeout(statement, text);
    // PostgreSQL's query_canceled: the program asks for a cancel only when
    // the user stops a statement (it sets no statement timeout).
    if (isSqliteInterrupt(code) || code == u"57014")
        return interrupted(statement, text);
    // When nothing here applies, nullopt lets the caller choose a summary by code.
    const ValueFault fault = faultOfSqlState(code);
    if (fault == ValueFault::None)
        return std::nullopt;
    // The field is not in PostgreSQL's message: Query names it when it can.
    DbError refused = valueRefused(fault, {}, {}, 0, statement, text);
    // The engine's own code is kept rather than sqlStateOf's. For example, "22008" stays "22008",
    // though NotADate would give "22007".
    refused.m_code = code;
    return refused;
}

DbError DbError::valueRefused(ValueFault fault, const QString &table, const QString &field, int limit,
                              const QString &statement, const QString &detail)
{
    // The code is derived from the fault, so an error built by the layer itself carries a SQLSTATE
    // as the server's would.
    DbError error(valueFaultMessage(fault, field, limit), sqlStateOf(fault), statement);
    error.m_detail = detail.trimmed();
    error.m_fault = fault;
    error.m_table = table;
    error.m_field = field;
    return error;
}

DbError DbError::loginRefused(const QString &login, const QString &detail)
{
    DbError error(QStringLiteral("Connexion refusée : l'utilisateur '%1' est inconnu ou son mot de passe est "
                                 "incorrect.")
                      .arg(login),
                  QStringLiteral("28000"));
    error.m_detail = detail.trimmed();
    return error;
}

DbError DbError::fromFailedLogin(const QSqlError &error, const QString &login)
{
    const QString text = error.databaseText().trimmed();
    // Only a message that reads as a refused login names the login. Any other failure to connect,
    // such as an unreachable host, goes through the general mapping without a statement.
    if (readsAsLoginRefusal(text))
        return loginRefused(login, text);
    return fromSqlError(error);
}

bool DbError::readsAsLoginRefusal(const QString &text)
{
    // The server's refusals during authentication, in its English and French
    // messages (its lc_messages), and libpq's own when the server asked for
    // a password and none was given.
    static const QRegularExpression refusal(
        QStringLiteral("authentication failed for user|échouée pour l'utilisateur|"
                       "no password supplied|pg_hba\\.conf|is not permitted to log in|"
                       "n'est pas autorisé à se connecter|role \"[^\"]*\" does not exist|"
                       "le rôle « [^»]* » n'existe pas"),
        QRegularExpression::CaseInsensitiveOption);
    return refusal.match(text).hasMatch();
}

DbError DbError::lockTimeout(const QString &statement, const QString &detail)
{
    // The code is always "55P03", whatever the engine reported, and the flag marks the error as a
    // lock timeout.
    DbError error(LockTimeoutMessage, QStringLiteral("55P03"), statement);
    error.m_detail = detail.trimmed();
    error.m_lockTimeout = true;
    return error;
}

DbError DbError::interrupted(const QString &statement, const QString &detail)
{
    // The code is always "57014", on SQLite too, and the flag marks the error as stopped by the
    // user.
    DbError error(InterruptedMessage, QStringLiteral("57014"), statement);
    error.m_detail = detail.trimmed();
    error.m_interrupted = true;
    return error;
}

QString DbError::sqlStateOf(ValueFault fault)
{
    switch (fault) {
    case ValueFault::TooLong:
        return QStringLiteral("22001");
    case ValueFault::NotANumber:
    // Both numeric faults share one SQLSTATE, so the code alone cannot tell a non-integer from a
    // non-number. m_fault keeps the difference.
    case ValueFault::NotAnInteger:
        return QStringLiteral("22P02");
    case ValueFault::OutOfRange:
        return QStringLiteral("22003");
    case ValueFault::NotADate:
        return QStringLiteral("22007");
    case ValueFault::None:
        break;
    }
    // None has no SQLSTATE, so its code is empty.
    return {};
}

QString DbError::valueFaultMessage(ValueFault fault, const QString &field, int limit)
{
    // With no field name, every fault gives a general sentence. The limit is used only for
    // TooLong, and only when positive: for example, field "Code" with limit 10 names 10 characters
    // at most.
    const bool named = !field.isEmpty();
    switch (fault) {
    case ValueFault::TooLong:
        if (!named)
            return QStringLiteral("Une valeur est trop longue pour son champ.");
        if (limit > 0)
            return QStringLiteral("La valeur du champ '%1' est trop longue : %2 caractères au plus.")
                .arg(field, QString::number(limit));
        return QStringLiteral("La valeur du champ '%1' est trop longue.").arg(field);
    case ValueFault::NotANumber:
        return named ? QStringLiteral("La valeur du champ '%1' n'est pas un nombre.").arg(field)
                     : QStringLiteral("Une valeur n'est pas un nombre.");
    case ValueFault::NotAnInteger:
        return named ? QStringLiteral("La valeur du champ '%1' n'est pas un nombre entier.").arg(field)
                     : QStringLiteral("Une valeur n'est pas un nombre entier.");
    case ValueFault::OutOfRange:
        return named ? QStringLiteral("La valeur du champ '%1' dépasse la capacité du champ.").arg(field)
                     : QStringLiteral("Une valeur dépasse la capacité de son champ.");
    case ValueFault::NotADate:
        return named ? QStringLiteral("La valeur du champ '%1' n'est pas une date valide.").arg(field)
                     : QStringLiteral("Une valeur n'est pas une date valide.");
    case ValueFault::None:
        break;
    }
    // Reached only for None.
    return QStringLiteral("Valeur refusée par la base de données.");
}

} // namespace rz
