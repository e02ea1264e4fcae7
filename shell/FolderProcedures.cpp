#include "shell/FolderProcedures.h"

#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Dialect.h"
#include "platform/db/NameDictionary.h"
#include "platform/db/Procedures.h"
#include "platform/db/Query.h"
#include "platform/db/SqlValues.h"
#include "platform/db/SqliteCallReader.h"
#include "shell/DuplicateProcedure.h"
#include "shell/FolderCalendar.h"
#include "shell/PostingProcedures.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QSet>

#include <cmath>
#include <limits>
#include <mutex>
#include <optional>

namespace rz {
namespace {

DateTime dateOf(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (value.metaType() == QMetaType::fromType<DateTime>())
        return value.value<DateTime>();
    if (value.metaType().id() == QMetaType::QDate)
        return DateTime::fromDate(value.toDate());
    if (value.metaType().id() == QMetaType::QDateTime)
        return DateTime::fromDateTime(value.toDateTime());
    if (value.metaType().id() == QMetaType::QString) {
        DateTime out;
        return dateTimeFromSqlText(value.toString(), out) ? out : DateTime();
    }
    bool ok = false;
    const double serial = value.toDouble(&ok);
    return ok ? DateTime::fromSerial(serial) : DateTime();
}

QVariant dateValue(DateTime value)
{
    return QVariant::fromValue(value);
}

ProcParam returnValue()
{
    return procParam("RETURN_VALUE", ParamDirection::Return, ColumnType::Integer);
}

void setPeriodOutputs(ProcParams &params, int first, const CalendarPeriod &period)
{
    params[first].value = period.state;
    params[first + 1].value = dateValue(period.begin);
    params[first + 2].value = dateValue(period.end);
    params[first + 3].value = dateValue(period.firstNotClosed);
}

ProcParams checkTypeJournParams()
{
    return {
        returnValue(),
        procParam("DateEffet", ParamDirection::Input, ColumnType::DateTime),
        procParam("IdType", ParamDirection::Input, ColumnType::Integer),
        procParam("JnFound", ParamDirection::InputOutput, ColumnType::Integer),
        procParam("ExEtat", ParamDirection::InputOutput, ColumnType::Integer),
        procParam("ExDebut", ParamDirection::InputOutput, ColumnType::DateTime),
        procParam("ExFin", ParamDirection::InputOutput, ColumnType::DateTime),
        procParam("ExPremNonClos", ParamDirection::InputOutput, ColumnType::DateTime),
        procParam("JnPerEtat", ParamDirection::InputOutput, ColumnType::Integer),
        procParam("JnPerDebut", ParamDirection::InputOutput, ColumnType::DateTime),
        procParam("JnPerFin", ParamDirection::InputOutput, ColumnType::DateTime),
        procParam("JnPerPremNonClos", ParamDirection::InputOutput, ColumnType::DateTime),
    };
}

// ---- the procedures -------------------------------------------------------

void appInfo(Connection &connection, ProcParams &params)
{
    // A database without the identity table is no folder: the call fails as
    // a missing procedure fails, and the identity check reads that as "no
    // folder here". A login without the right to read the table is told so:
    // the catalogue hides such a table from it, so its absence is not asked there.
    Query query(connection,
                QStringLiteral("SELECT AppName, Version, Integrated FROM IM_SysAppInfo WHERE Id_AppInfo = 1"));
    try {
        query.exec();
    } catch (const DbError &e) {
        if (e.code() == u"42501")
            throw;
        throw DbError(QStringLiteral("Procédure stockée 'IM_spAppInfo' introuvable: la base n'est pas un dossier"));
    }
    if (!query.next())
        throw DbError(QStringLiteral("Le dossier n'a pas d'identité (IM_SysAppInfo est vide)"));
    params[1].value = query.text(0).trimmed();
    params[2].value = query.text(1).trimmed();
    params[3].value = query.integer(2) != 0;
    params[0].value = 0;
}

struct Counter
{
    const char *name;
    const char *table;
    const char *column; ///< the column whose largest value the counter follows (the table's key, mostly)
    int range;          ///< 0 every id, 1 standard objects (<= 65536), 2 user objects (> 65536)
};

constexpr int StandardLimit = 65536;

const Counter Counters[] = {
    {"IM_Biens", "IM_Biens", "Id_Bien", 0},
    {"IM_Annuités", "IM_Annuités", "Id_Annuité", 0},
    {"IM_Provisions", "IM_Provisions", "Id_Provision", 0},
    {"IM_Revalorisations", "IM_Revalorisations", "Id_Revalorisation", 0},
    {"IM_Ecritures", "IM_Ecritures", "Id_Ecriture", 0},
    {"IM_Ecritures_Seq", "IM_Ecritures", "LocSeq", 0},
    {"IM_AnaParamRepart", "IM_AnaParamRepart", "Id_AnaParamRepart", 0},
    {"IM_RèglesCalcul", "IM_RèglesCalcul", "Id_RègleCalcul", 0},
    {"IM_Regroupements", "IM_Regroupements", "Id_Regroupement", 0},
    {"IM_Sociétés", "IM_Sociétés", "Id_Société", 0},
    {"IM_Journaux", "IM_Journaux", "Id_Journal", 0},
    {"IM_Plafonds", "IM_Plafonds", "Id_Plafond", 0},
    {"IM_Exercices", "IM_Exercices", "Id_Exercice", 0},
    {"IM_ParamsJournaux", "IM_ParamsJournaux", "Id_ParamJournaux", 0},
    {"IM_ParamsComptes", "IM_ParamsComptes", "Id_ParamComptes", 0},
    {"IM_Coefficients", "IM_Coefficients", "Id_Coefficient", 0},
    {"IM_Profils", "IM_Profils", "Id_Profil", 0},
    {"IM_CreditsBails", "IM_CreditsBails", "Id_CreditBail", 0},
    {"IM_SysReportTree", "IM_SysReportTree", "Id_ReportTree", 2},
    {"IM_SysReportTree_STD", "IM_SysReportTree", "Id_ReportTree", 1},
    {"IM_SysReportLayout", "IM_SysReportLayout", "Id_ReportLayout", 2},
    {"IM_SysReportLayout_STD", "IM_SysReportLayout", "Id_ReportLayout", 1},
    {"IM_SysReportFilters", "IM_SysReportFilters", "Id_ReportFilter", 0},
    {"IM_SysReportFilterRows", "IM_SysReportFilterRows", "Id_ReportFilterRow", 0},
    {"IM_SysReportSorts", "IM_SysReportSorts", "Id_ReportSort", 0},
    {"IM_SysReportSortRows", "IM_SysReportSortRows", "Id_ReportSortRow", 0},
    {"IM_SysProfilsList", "IM_SysProfilsList", "Id_Profil", 0},
};

// IM_spCheckIDs: every counter is raised (never lowered) to the largest
// identifier present, so that no identifier drawn later collides with a row
// that a script or a copy wrote with its own key.
void checkIds(Connection &connection, ProcParams &params)
{
    const Dialect &dialect = connection.dialect();
    QSet<QString> tables;
    for (const QString &table : dialect.tables(connection))
        tables.insert(NameDictionary::key(table));
    Query raise(connection, QStringLiteral("INSERT INTO IM_SysCompteurs (ObjectName, Ident) VALUES (?, ?) "
                                           "ON CONFLICT (ObjectName) DO UPDATE SET Ident = excluded.Ident "
                                           "WHERE IM_SysCompteurs.Ident < excluded.Ident"));
    for (const Counter &counter : Counters) {
        // The names are the program's own constants, never data: they go
        // into the text as they are.
        const QString table = QString::fromUtf8(counter.table);
        if (!tables.contains(NameDictionary::key(table)))
            continue;
        // The key columns are the program's own constants: each step of an
        // upgrade calls this routine, which must not read the catalogue for
        // every table each time.
        const QString column = QString::fromUtf8(counter.column);
        QString sql = QStringLiteral("SELECT MAX(%1) FROM %2").arg(column, table);
        if (counter.range == 1)
            sql += QStringLiteral(" WHERE %1 <= %2").arg(column).arg(StandardLimit);
        else if (counter.range == 2)
            sql += QStringLiteral(" WHERE %1 > %2").arg(column).arg(StandardLimit);
        qint64 highest = Query::scalar(connection, sql).toLongLong();
        if (counter.range == 2)
            highest = std::max<qint64>(highest, StandardLimit);
        raise.bindAll({QString::fromUtf8(counter.name), highest});
        raise.exec();
    }
    params[0].value = 0;
}

void exerciceFound(Connection &connection, ProcParams &params)
{
    const CalendarPeriod year = FolderCalendar(connection, false).folderYear(dateOf(params[1].value));
    params[2].value = year.id;
    setPeriodOutputs(params, 3, year);
    params[0].value = 0;
}

void checkTypeJourn(Connection &connection, ProcParams &params)
{
    const DateTime date = dateOf(params[1].value);
    FolderCalendar calendar(connection, false);
    params[3].value = calendar.journalExists(calendar.journalOfType(params[2].value.toInt()));
    const CalendarPeriod year = calendar.folderYear(date);
    setPeriodOutputs(params, 4, year);
    // An independent folder has no journal periods: the year stands for them.
    setPeriodOutputs(params, 8, year);
    params[0].value = 0;
}

void kvCheckTypeJourn(Connection &connection, ProcParams &params)
{
    const DateTime date = dateOf(params[1].value);
    FolderCalendar calendar(connection, true);
    const int journal = calendar.journalOfType(params[2].value.toInt());
    const bool found = calendar.journalExists(journal);
    params[3].value = found;
    setPeriodOutputs(params, 4, calendar.accountingYear(date));
    setPeriodOutputs(params, 8, found ? calendar.journalPeriod(journal, date) : CalendarPeriod());
    params[0].value = 0;
}

void kvCptFound(Connection &connection, ProcParams &params)
{
    const QVariant count =
        Query::scalar(connection, QStringLiteral("SELECT COUNT(*) FROM IMVkv_LISTCOMPTES WHERE Compte = ?"),
                      {params[1].value.toString().trimmed()});
    params[2].value = count.toLongLong() > 0;
    params[0].value = 0;
}

// IM_spPurgeAnaRepart: the asset's historical distributions dated after the
// date from which its current distribution applies can no longer serve any
// entry (the current one covers those dates): they go. An asset without that
// date keeps its history.
void purgeAnaRepart(Connection &connection, ProcParams &params)
{
    const int idBien = params[1].value.toInt();
    Query::run(connection,
               QStringLiteral("DELETE FROM IM_AnaParamRepart WHERE Id_Bien = ? AND Historique = 1 AND DateEffet > "
                              "(SELECT B.DateAppAnalyt FROM IM_Biens B WHERE B.Id_Bien = ?)"),
               {idBien, idBien});
    params[0].value = 0;
}

// IM_spGetCoeff: the coefficients in force at the date are those of the
// latest date of application not after it (no date: the oldest rules); among
// them the band of the life is the one with the smallest bound (in months)
// above the life, the band without bound taking the longest lives.
void getCoeff(Connection &connection, ProcParams &params)
{
    const DateTime date = dateOf(params[1].value).datePart();
    const int months = params[2].value.toInt();
    params[0].value = 0;
    params[3].value = QVariant::fromValue(Currency::fromUnits(1));
    if (date.isNull() || months <= 0)
        return;
    // Asked at each plan of a declining rule: prepared once for the connection.
    Query &query = connection.cachedQuery(QStringLiteral("SELECT DateDébut, Durée, Coefficient FROM IM_Coefficients"));
    query.exec();
    struct Row
    {
        DateTime from;
        std::optional<int> bound;
        Currency coeff;
    };
    std::vector<Row> rows;
    std::optional<DateTime> inForce;
    while (query.next()) {
        Row row{query.dateTime(0).datePart(), std::nullopt, query.currency(2)};
        if (!query.isNull(1))
            row.bound = int(query.integer(1));
        if (row.from <= date && (!inForce || *inForce < row.from))
            inForce = row.from;
        rows.push_back(row);
    }
    query.finish();
    if (!inForce)
        return;
    const Row *best = nullptr;
    for (const Row &row : rows) {
        if (row.from != *inForce)
            continue;
        if (row.bound) {
            if (months < *row.bound && (!best || !best->bound || *row.bound < *best->bound))
                best = &row;
        } else if (!best) {
            best = &row;
        }
    }
    if (best)
        params[3].value = QVariant::fromValue(best->coeff);
}

// IM_spGetPlafond: the ceiling of the category whose date of application is
// the latest not after the date; 0 when none is in force yet.
void getPlafond(Connection &connection, ProcParams &params)
{
    const DateTime date = dateOf(params[2].value).datePart();
    Currency ceiling;
    if (!date.isNull()) {
        // Asked at each load of a capped asset: prepared once for the connection.
        Query &query = connection.cachedQuery(
            QStringLiteral("SELECT DateDébut, Plafond FROM IM_Plafonds WHERE Id_Catégorie = ? ORDER BY DateDébut"));
        query.bind(0, params[1].value.toInt());
        query.exec();
        while (query.next()) {
            if (query.dateTime(0).datePart() <= date)
                ceiling = query.currency(1);
        }
        query.finish();
    }
    params[3].value = QVariant::fromValue(ceiling);
    params[0].value = 0;
}

// ---- IM_spUpdateClosedDot ----------------------------------------------------

/// The columns of one plan that the closed totals read and write.
struct ClosedPlanColumns
{
    const char *vo, *vr, *reval, *prov; ///< the annuity's parts
    const char *vncDebut;               ///< VNCDébut of the annuity
    const char *base;                   ///< the asset's base of the plan
    const char *computed, *stored;      ///< K and S on the asset row
};

const ClosedPlanColumns ClosedPlans[] = {
    {"DotCptAcquisition", "DotCptValRésid", "DotCptRééval", "DotCptProv", "VNCDébutComptable", "BaseComptable",
     "ExClosComputedDotCpt", "ExClosStockDotCpt"},
    {"DotFiscAcquisition", "DotFiscValRésid", "DotFiscRééval", "DotFiscProv", "VNCDébutFiscale", "BaseFiscale",
     "ExClosComputedDotFisc", "ExClosStockDotFisc"},
};

/// The update of one plan's closed total K (and, \a storeToo, of its stored
/// total S with it), its two markers the end of the last closed year. K is
/// what the plan depreciated in the closed years (the stored parts, forced
/// or computed, as the plan counts them), plus, for an asset carried in,
/// what it brought behind its first annuity: the base less that annuity's
/// opening book value, when the asset was acquired before that annuity's
/// period. Only the assets with a part in the closed years change: one
/// without any keeps what it carries (nothing, or the depreciation it was
/// brought in with, from which its plan continues). One pass over the
/// annuities, joined to the assets.
QString closedPlanSql(const ClosedPlanColumns &c, bool storeToo)
{
    const QString vo = QString::fromUtf8(c.vo), vr = QString::fromUtf8(c.vr), reval = QString::fromUtf8(c.reval),
                  prov = QString::fromUtf8(c.prov);
    const QString part =
        QStringLiteral("(COALESCE(A.%1, 0) - COALESCE(A.%2, 0) + COALESCE(A.%3, 0) - COALESCE(A.%4, 0))")
            .arg(vo, vr, reval, prov);
    const QString hasPart = QStringLiteral("(COALESCE(A.%1, 0) <> 0 OR COALESCE(A.%2, 0) <> 0 OR COALESCE(A.%3, 0) "
                                           "<> 0 OR COALESCE(A.%4, 0) <> 0)")
                                .arg(vo, vr, reval, prov);
    const QString plans =
        QStringLiteral("(SELECT A.Id_Bien, SUM(CASE WHEN A.FinEx <= ? THEN %1 ELSE 0 END) AS Closed, "
                       "MIN(A.DébutEx) AS FirstStart, MAX(CASE WHEN A.FinEx <= ? THEN 1 ELSE 0 END) AS AnyClosed "
                       "FROM IM_Annuités A WHERE %2 GROUP BY A.Id_Bien) T")
            .arg(part, hasPart);
    const QString opening =
        QStringLiteral("CASE WHEN IM_Biens.DateAcquisition < T.FirstStart THEN (SELECT CASE WHEN "
                       "COALESCE(IM_Biens.%1, 0) > MIN(A.%2) THEN COALESCE(IM_Biens.%1, 0) - MIN(A.%2) ELSE 0 END "
                       "FROM IM_Annuités A WHERE A.Id_Bien = IM_Biens.Id_Bien AND %3 AND A.DébutEx = T.FirstStart) "
                       "ELSE 0 END")
            .arg(QString::fromUtf8(c.base), QString::fromUtf8(c.vncDebut), hasPart);
    const QString total = QStringLiteral("ROUND(T.Closed + %1, 3)").arg(opening);
    QString set = QStringLiteral("%1 = %2").arg(QString::fromUtf8(c.computed), total);
    if (storeToo)
        set += QStringLiteral(", %1 = %2").arg(QString::fromUtf8(c.stored), total);
    return QStringLiteral("UPDATE IM_Biens SET %1 FROM %2 WHERE T.Id_Bien = IM_Biens.Id_Bien AND T.AnyClosed = 1")
        .arg(set, plans);
}

void updateClosedDot(Connection &connection, ProcParams &params)
{
    updateClosedDepreciation(connection, ClosedDepreciation::Booked);
    params[0].value = 0;
}

// IM_BienPresent: acquired on or before the date and not disposed of before
// it (an asset is still present on the day of its disposal).
QVariant bienPresent(const QVariantList &args)
{
    if (args.size() < 3)
        return 0;
    const DateTime date = dateOf(args.at(0)).datePart();
    const DateTime acquired = dateOf(args.at(1)).datePart();
    const DateTime disposed = dateOf(args.at(2)).datePart();
    if (date.isNull() || acquired.isNull() || date < acquired)
        return 0;
    return (disposed.isNull() || disposed >= date) ? 1 : 0;
}

ScalarFunction bienPresentFunction()
{
    return ScalarFunction{
        QStringLiteral("IM_BienPresent"),
        3,
        bienPresent,
        QStringLiteral(
            "CREATE OR REPLACE FUNCTION IM_BienPresent(d TIMESTAMP, acq TIMESTAMP, ces TIMESTAMP) "
            "RETURNS INTEGER LANGUAGE SQL IMMUTABLE AS $$ SELECT CASE WHEN d IS NOT NULL AND acq IS NOT NULL "
            "AND CAST(acq AS DATE) <= CAST(d AS DATE) AND (ces IS NULL OR CAST(ces AS DATE) >= CAST(d AS DATE)) "
            "THEN 1 ELSE 0 END $$"),
    };
}

// IMkv_IsEcrEcrValidated: 1 when the accounting holds a validated line
// posted from an entry of the asset (p_bien) of the entry type (p_type) for
// the reference (p_ref: the entry's Id_RefExt; 0 or null for the entries of
// the asset itself, acquisition and disposal), else 0. Posting writes the
// entry row's Id_Ecriture into ECRIDAPPLIC, so the accounting lines are found
// through the asset's entries. One query text serves both engines, so that
// they give the same answers; the three markers are the arguments in order.
QString ecrValidatedSql(const QString &type, const QString &bien, const QString &reference)
{
    return QStringLiteral("SELECT CASE WHEN EXISTS (SELECT 1 FROM IM_Ecritures E JOIN ECRITURES A "
                          "ON A.ECRIDAPPLIC = E.Id_Ecriture WHERE E.Id_Type = %1 AND E.Id_Bien = %2 "
                          "AND COALESCE(E.Id_RefExt, 0) = COALESCE(%3, 0) AND A.ECRAPPLIC = 'I' "
                          "AND A.ECRISVALIDEE = 1) THEN 1 ELSE 0 END")
        .arg(type, bien, reference);
}

/// An argument of an INTEGER parameter, read as PostgreSQL reads one: a
/// whole number within 32 bits, given as an integer, a real or a text; null
/// stays null; anything else is refused rather than compared.
QVariant integerArgument(const QVariantList &args, int index)
{
    const QVariant &value = args.at(index);
    if (!value.isValid() || value.isNull())
        return {};
    bool ok = false;
    qint64 number = 0;
    switch (value.metaType().id()) {
    case QMetaType::LongLong:
        number = value.toLongLong();
        ok = true;
        break;
    case QMetaType::Double: {
        const double real = value.toDouble();
        ok = real == std::trunc(real) && std::abs(real) <= double(std::numeric_limits<qint32>::max()) + 1;
        number = ok ? qint64(real) : 0;
        break;
    }
    case QMetaType::QString:
        number = value.toString().trimmed().toLongLong(&ok);
        break;
    default:
        break;
    }
    if (!ok || number < std::numeric_limits<qint32>::min() || number > std::numeric_limits<qint32>::max())
        throw Exception(QStringLiteral("IMkv_IsEcrEcrValidated : valeur entière attendue, reçu '%1'")
                            .arg(value.toString()));
    return QVariant(number);
}

QVariant ecrValidated(const QVariantList &args, const SqliteCallReader &tables)
{
    // The arguments are checked as PostgreSQL checks them.
    const QVariant type = integerArgument(args, 0);
    const QVariant bien = integerArgument(args, 1);
    const QVariant reference = integerArgument(args, 2);
    const QString marker = QStringLiteral("?");
    return tables.scalar(ecrValidatedSql(marker, marker, marker), {type, bien, reference}).toLongLong() != 0 ? 1 : 0;
}

ScalarFunction ecrValidatedFunction()
{
    // PL/pgSQL: the body names the accounting's tables, which an independent
    // folder does not have; it is checked only when called (as on SQLite,
    // where the reading fails then).
    return ScalarFunction{
        QStringLiteral("IMkv_IsEcrEcrValidated"),
        3,
        ecrValidated,
        QStringLiteral("CREATE OR REPLACE FUNCTION IMkv_IsEcrEcrValidated(p_type INTEGER, p_bien INTEGER, "
                       "p_ref INTEGER) RETURNS INTEGER LANGUAGE plpgsql STABLE AS $$ BEGIN RETURN (%1); END $$")
            .arg(ecrValidatedSql(QStringLiteral("p_type"), QStringLiteral("p_bien"), QStringLiteral("p_ref"))),
    };
}

} // namespace

void updateClosedDepreciation(Connection &connection, ClosedDepreciation closing)
{
    const QVariant closedEnd =
        Query::scalar(connection, QStringLiteral("SELECT MAX(Fin) FROM IM_Exercices WHERE Clos = 1"));
    if (!closedEnd.isValid() || closedEnd.isNull())
        return;
    const QVariant end = dateValue(dateOf(closedEnd));
    // The books received what the plans give for the closed years, unless
    // the register was taken over.
    for (const ClosedPlanColumns &plan : ClosedPlans)
        Query::run(connection, closedPlanSql(plan, closing == ClosedDepreciation::Booked), {end, end});
}

ProcParam procParam(const char *name, ParamDirection direction, ColumnType type)
{
    return ProcParam{QString::fromUtf8(name), direction, type, {}};
}

void registerFolderProcedures(ProcedureRegistry &registry)
{
    registry.addProcedure(ProcedureDef{
        QStringLiteral("IM_spAppInfo"),
        {returnValue(), procParam("AppName", ParamDirection::InputOutput, ColumnType::Text),
         procParam("Version", ParamDirection::InputOutput, ColumnType::Text),
         procParam("Integrated", ParamDirection::InputOutput, ColumnType::Integer)},
        appInfo,
    });
    registry.addProcedure(ProcedureDef{QStringLiteral("IM_spCheckIDs"), {returnValue()}, checkIds});
    registry.addProcedure(ProcedureDef{
        QStringLiteral("IM_spExerciceFound"),
        {returnValue(), procParam("DateEffet", ParamDirection::Input, ColumnType::DateTime),
         procParam("IdExercice", ParamDirection::InputOutput, ColumnType::Integer),
         procParam("ExEtat", ParamDirection::InputOutput, ColumnType::Integer),
         procParam("ExDebut", ParamDirection::InputOutput, ColumnType::DateTime),
         procParam("ExFin", ParamDirection::InputOutput, ColumnType::DateTime),
         procParam("ExPremNonClos", ParamDirection::InputOutput, ColumnType::DateTime)},
        exerciceFound,
    });
    registry.addProcedure(ProcedureDef{QStringLiteral("IM_spCheckTypeJourn"), checkTypeJournParams(), checkTypeJourn});
    registry.addProcedure(
        ProcedureDef{QStringLiteral("IMkv_spCheckTypeJourn"), checkTypeJournParams(), kvCheckTypeJourn});
    registry.addProcedure(ProcedureDef{
        QStringLiteral("IMkv_spCptFound"),
        {returnValue(), procParam("Compte", ParamDirection::Input, ColumnType::Text),
         procParam("Found", ParamDirection::InputOutput, ColumnType::Integer)},
        kvCptFound,
    });
    registry.addProcedure(ProcedureDef{
        QStringLiteral("IM_spGetCoeff"),
        {returnValue(), procParam("Date", ParamDirection::Input, ColumnType::DateTime),
         procParam("Duree", ParamDirection::Input, ColumnType::Integer),
         procParam("Coeff", ParamDirection::InputOutput, ColumnType::Currency)},
        getCoeff,
    });
    registry.addProcedure(ProcedureDef{
        QStringLiteral("IM_spGetPlafond"),
        {returnValue(), procParam("IdCateg", ParamDirection::Input, ColumnType::Integer),
         procParam("Date", ParamDirection::InputOutput, ColumnType::DateTime),
         procParam("Plafond", ParamDirection::InputOutput, ColumnType::Currency)},
        getPlafond,
    });
    registry.addProcedure(ProcedureDef{
        QStringLiteral("IM_spPurgeAnaRepart"),
        {returnValue(), procParam("IdBien", ParamDirection::Input, ColumnType::Integer)},
        purgeAnaRepart,
    });
    registry.addProcedure(ProcedureDef{QStringLiteral("IM_spUpdateClosedDot"), {returnValue()}, updateClosedDot});
    registry.addFunction(bienPresentFunction());
    registry.addFunction(ecrValidatedFunction());
    registerPostingProcedures(registry);
    registerDuplicateProcedure(registry);
}

void installFolderProcedures()
{
    static std::once_flag once;
    std::call_once(once, [] { registerFolderProcedures(*ProcedureRegistry::standard()); });
}

} // namespace rz
