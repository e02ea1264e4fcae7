/*
 * Answers the folder's questions to its database over one connection, m_connection: counts,
 * financial-year bounds, enumeration labels, the company's identity and grouping-label ids. Each
 * method runs its own SQL through Query, Query::scalar, a cached query or a StoredProc, except the
 * year and journal checks, which go to a FolderCalendar built on the same connection and
 * m_integrated. When m_integrated is false, IsKVCptFound and IsEcrEcrValidated answer without a
 * query, and ReadSociete reads IM_Sociétés instead of IMVkv_INFOSOCIETE. Table and column names
 * put into SQL text pass checkedName first, while values are bound. GroupingLabelId is the only
 * method that writes, inserting a missing label.
 */
#include "shell/FolderQueries.h"

#include "framework/ZEPHException.h"
#include "framework/db/ZEPHDbxUtils.h"
#include "platform/db/Connection.h"
#include "platform/db/Procedures.h"
#include "platform/db/Query.h"
#include "shell/FolderCalendar.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>

namespace rz {
namespace {

// The two Id_TypeRiza values that VazorCount counts together. They are bound as parameters, not
// written into the SQL.
constexpr int TypeRizaSimple = 1001;
constexpr int TypeRizaComposite = 1002;

/// A table or column name written by the program: letters (accents
/// included), digits and underscores, not starting with a digit.
const QString &checkedName(const QString &name)
{
    // Compiled once per process. The anchors make the whole name match, so "IM_Biens" and "Début"
    // pass, while a name with a space, quote or dot throws.
    static const QRegularExpression plain(QStringLiteral("^[\\p{L}_][\\p{L}\\p{N}_]*$"));
    if (!plain.match(name).hasMatch())
        throw EZEPHException::CreateErrorProg(QStringLiteral("Nom de table ou de colonne invalide: '%s'"), {name});
    return name;
}

} // namespace

// Clos code 0 gives esNotClosed and 1 gives esClosed. Any other value, negative ones included,
// gives esNotOpen.
TExeState exeStateOfCode(int code)
{
    switch (code) {
    case 0:
        return esNotClosed;
    case 1:
        return esClosed;
    default:
        return esNotOpen;
    }
}

// A null scalar reads as 0, so a query whose result is null counts nothing.
int FolderQueries::count(const QString &sql, const QVariantList &values) const
{
    const QVariant value = Query::scalar(m_connection, sql, values);
    return value.isNull() ? 0 : value.toInt();
}

// The SQL text depends only on the two names, so each table and column pair gets its own cached
// statement. The scope guard finishes it on every exit, including when bind or exec throws.
int FolderQueries::RecordsCount(const QString &sTableName, const QString &sIdFieldName, int iID) const
{
    // Asked at each rebuild of an asset's plans: prepared once for the connection.
    Query &query = m_connection.cachedQuery(
        QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(checkedName(sTableName), checkedName(sIdFieldName)));
    const auto finish = qScopeGuard([&query] { query.finish(); });
    query.bind(0, iID);
    query.exec();
    const QVariant value = query.next() ? query.value(0) : QVariant();
    return value.isNull() ? 0 : value.toInt();
}

// Only the table name is checked. sWhere goes into the SQL verbatim, and its ? placeholders are
// filled from values in order.
int FolderQueries::RecordsCount(const QString &sTableName, const QString &sWhere, const QVariantList &values) const
{
    return count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(checkedName(sTableName), sWhere), values);
}

int FolderQueries::VazorCount() const
{
    return count(QStringLiteral("SELECT COUNT(*) AS Nombre FROM IM_Biens WHERE Id_TypeRiza IN (?, ?)"),
                 {TypeRizaSimple, TypeRizaComposite});
}

int FolderQueries::CreditsBailsCount() const
{
    return count(QStringLiteral("SELECT COUNT(*) AS Nombre FROM IM_CreditsBails"), {});
}

int FolderQueries::ClosedExercicesCount() const
{
    return count(QStringLiteral("SELECT COUNT(*) FROM IM_Exercices WHERE Clos = 1"), {});
}

// Rows come in Début order, so the result is the earliest-starting year with Clos = 0. The query
// is finished before that early return. With no open year, both bounds become today and the result
// is 0.
int FolderQueries::FirstNotClosedExerciceBounds(DateTime &dBegin, DateTime &dEnd) const
{
    Query query(m_connection, QStringLiteral("SELECT Id_Exercice, Début, Fin, Clos FROM IM_Exercices ORDER BY Début"));
    query.exec();
    while (query.next()) {
        if (query.integer(3) == 0) {
            dBegin = query.dateTime(1);
            dEnd = query.dateTime(2);
            const int id = int(query.integer(0));
            query.finish();
            return id;
        }
    }
    dBegin = DateTime::today();
    dEnd = dBegin;
    return 0;
}

// Every row is scanned, so if years overlapped, the last match in Début order would win. With no
// match, both bounds stay at dSearch and the result is 0.
int FolderQueries::ExerciceBounds(DateTime dSearch, DateTime &dBegin, DateTime &dEnd) const
{
    Query query(m_connection, QStringLiteral("SELECT Id_Exercice, Début, Fin FROM IM_Exercices ORDER BY Début"));
    query.exec();
    // Years are days: a search date carrying a time of day still lies in the
    // year that ends on that day.
    const DateTime day = dSearch.datePart();
    // Example: a search at 15:00 on a year's last day still matches, because its end is compared
    // by datePart.
    int found = 0;
    dBegin = dSearch;
    dEnd = dSearch;
    while (query.next()) {
        const DateTime begin = query.dateTime(1);
        const DateTime end = query.dateTime(2);
        if (begin.datePart() <= day && day <= end.datePart()) {
            found = int(query.integer(0));
            dBegin = begin;
            dEnd = end;
        }
    }
    return found;
}

int FolderQueries::IsExerciceFound(DateTime DateRef, TExeState &ExEtat, DateTime &DebutEx, DateTime &FinEx,
                                   DateTime &NextExNotClos) const
{
    return FolderCalendar(m_connection, m_integrated).IsExerciceFound(DateRef, ExEtat, DebutEx, FinEx, NextExNotClos);
}

JournalCheck FolderQueries::CheckTypeJourn(int idType, DateTime DateEffet) const
{
    return FolderCalendar(m_connection, m_integrated).CheckTypeJourn(idType, DateEffet);
}

// The integrated folder asks IMkv_spCptFound, passing Compte and reading its output Found.
bool FolderQueries::IsKVCptFound(const QString &Cpt) const
{
    if (!m_integrated)
        return true;
    StoredProc proc(m_connection, QStringLiteral("IMkv_spCptFound"));
    proc.setParamValue(QStringLiteral("Compte"), Cpt);
    proc.execProc();
    return proc.paramValue(QStringLiteral("Found")).toBool();
}

bool FolderQueries::IsEcrEcrValidated(int idType, int idBien, int idRefExt) const
{
    if (!m_integrated)
        return false;
    Query query(m_connection, QStringLiteral("SELECT IMkv_IsEcrEcrValidated(?, ?, ?) AS ISVALIDATED"));
    query.bindAll({idType, idBien, idRefExt});
    query.exec();
    // With no row, next() fails first and the answer is false.
    const bool validated = query.next() && query.integer(0) != 0;
    query.finish();
    return validated;
}

QString FolderQueries::EnumLib(int iID) const
{
    return Query::scalar(m_connection, QStringLiteral("SELECT Libellé FROM IM_Enums WHERE Id_Enum = ?"), {iID})
        .toString();
}

void FolderQueries::EnumLibs(int iRacID, QStringList &sList) const
{
    // The list is cleared first, so a root with no labels leaves it empty.
    sList.clear();
    Query query(m_connection,
                QStringLiteral("SELECT Libellé FROM IM_Enums WHERE Id_Enum BETWEEN ? AND ? ORDER BY Id_Enum"));
    // A root covers a hundred ids: root 12 reads Id_Enum 1200 to 1299, in id order.
    query.bindAll({iRacID * 100, iRacID * 100 + 99});
    query.exec();
    while (query.next())
        sList.append(query.text(0));
}

CompanyIdentity FolderQueries::ReadSociete() const
{
    // The type and the name are joined here rather than in SQL, where a
    // company without a type would lose its name too.
    Query query(m_connection,
                m_integrated ? QStringLiteral("SELECT SOCIETE_TYPE, SOCIETE_NOM, SOCIETE_CODEPOSTAL, SOCIETE_VILLE "
                                              "FROM IMVkv_INFOSOCIETE")
                             : QStringLiteral("SELECT TypeSociété, RaisonSociale, CodePostal, Ville FROM IM_Sociétés "
                                              "ORDER BY Id_Société"));
    query.exec();
    CompanyIdentity company;
    // Only the first row is read, which for IM_Sociétés is the lowest Id_Société.
    if (query.next()) {
        // Example: type "SA" and name "Alpha" give "SA Alpha"; an empty type gives " Alpha", which
        // the outer trim makes "Alpha".
        company.Nom = (query.text(0).trimmed() + u' ' + query.text(1).trimmed()).trimmed();
        company.CodePostal = query.text(2);
        company.Ville = query.text(3);
    }
    query.finish();
    return company;
}

int FolderQueries::GroupingLabelId(int idType, const QString &label, bool &created) const
{
    // created is reset first, so it stays false on every path that finds an existing label.
    created = false;
    const QString typed = label.trimmed();
    if (typed.isEmpty())
        return 0;
    // The label is a value: bound as typed, quotes and all.
    const QString select =
        QStringLiteral("SELECT Id_Regroupement FROM IM_Regroupements WHERE Id_Type = ? AND Libellé = ?");
    QVariant id = Query::scalar(m_connection, select, {idType, typed});
    // A missing row for the type and label leaves id invalid, which leads on to the creation path.
    if (id.isValid())
        return id.toInt();
    StoredProc incId(m_connection, QStringLiteral("IM_spIncID"));
    // The new id comes from IM_spIncID for IM_Regroupements before the insert is tried. If the
    // insert does nothing, that id goes unused.
    const int newId = GetNextID(&incId, QStringLiteral("IM_Regroupements"));
    // A twin that another session inserted meanwhile makes this insert do
    // nothing; the label's row is then read again, the twin's.
    created =
        Query::run(m_connection,
                   QStringLiteral("INSERT INTO IM_Regroupements (Id_Regroupement, Id_Type, Libellé) VALUES (?, ?, "
                                  "?) ON CONFLICT (Id_Type, Libellé) DO NOTHING"),
                   {newId, idType, typed}) > 0;
    if (created)
        return newId;
    // This second lookup reads the row another session inserted. If it is still absent, the method
    // throws instead of returning 0.
    id = Query::scalar(m_connection, select, {idType, typed});
    if (!id.isValid())
        throw EZEPHException(QStringLiteral("Le regroupement '%1' n'a pas pu être enregistré").arg(typed));
    return id.toInt();
}

} // namespace rz
