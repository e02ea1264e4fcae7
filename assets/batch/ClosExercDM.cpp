/*
 * Closes a financial year of the asset folder in two phases that the caller runs one after the
 * other. CheckEcrStatus groups the year's entry statuses and returns a verdict; CloseExercice then
 * marks that year and every earlier one closed in a single transaction. FillExercices decides
 * which years are offered: from the folder's own years, or, in a folder integrated with the
 * accounting, from the accounting's years matched day for day. FbNoExClosed is shared state, set
 * by FillExercices and yearOf and read by closedElsewhere and CloseExercice. After the closing,
 * CheckEntries rebuilds the correction entries of the assets whose closed totals moved.
 */
#include "assets/batch/ClosExercDM.h"

#include "assets/engine/AppConsts.h"
#include "assets/engine/EcrLabels.h"
#include "assets/module/ModuleFields.h"
#include "assets/module/VazorDM.h"
#include "framework/BatchRun.h"
#include "platform/core/DateTimeFormat.h"
#include "platform/db/Dialect.h"
#include "platform/db/Procedures.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "shell/FolderProcedures.h"
#include "shell/GlobalDM.h"
#include "shell/YearsGuard.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDate>

#include <set>

namespace {

// Groups the year's entries that are to be transferred but not asked to be generated; any group
// makes the verdict ClosingWithWarning. groupsOf reads column 0 (type) and column 4 (count).
const QString NotQueriedSql =
    QStringLiteral("SELECT Id_Type, ATransferer, Annulée, AGénérer, COUNT(*) AS Nombre FROM IMV_EcrStatus\r\n"
                   "WHERE     (DateEffet BETWEEN ? AND ?) AND (ATransferer = 1 AND AGénérer = 0)\r\n"
                   "GROUP BY Id_Type, ATransferer, AGénérer, Annulée\r\n"
                   "ORDER BY AGénérer DESC, Id_Type, Annulée DESC");
/// The entries that must be posted before the closing.
const QString QueriedCondition = QStringLiteral("((ATransferer = 1 AND AGénérer = 1) OR (ATransferer = 0 AND "
                                                "AGénérer = 0))");
// Same grouping under QueriedCondition; any group makes the verdict ClosingImpossible. Both
// queries bind the year's start and end.
const QString QueriedSql = QStringLiteral("SELECT Id_Type, ATransferer, Annulée, AGénérer, COUNT(*) AS Nombre FROM "
                                          "IMV_EcrStatus\r\nWHERE     (DateEffet BETWEEN ? AND ?) AND ") +
                           QueriedCondition +
                           QStringLiteral("\r\nGROUP BY Id_Type, ATransferer, AGénérer, Annulée\r\n"
                                          "ORDER BY AGénérer DESC, Id_Type, Annulée DESC");

/// The suffix of an entry type's identifier; empty outside 401 to 407.
QString suffixOf(int idType)
{
    if (idType < 401 || idType > 407)
        return {};
    // The table is indexed from 0 for type 401: type 403 reads entry 2.
    return EcrTypeSuffixLib[std::size_t(idType - 401)];
}

bool sameDay(rz::DateTime a, rz::DateTime b)
{
    // Only the dates are compared, so a folder year and an accounting year whose times of day
    // differ still match.
    return a.datePart() == b.datePart();
}

} // namespace

TClosExerc_DM::TClosExerc_DM(TGlobalDataModule &globalData) : m_globalData(globalData) {}

std::vector<TClosExerc_DM::Year> TClosExerc_DM::folderYears()
{
    std::vector<Year> years;
    rz::Query query(m_globalData.SQLConnection(),
                    QStringLiteral("SELECT Id_Exercice, Début, Fin, Clos FROM IM_Exercices ORDER BY Début"));
    query.exec();
    while (query.next())
        years.push_back({int(query.integer(0)), query.dateTime(1), query.dateTime(2), query.integer(3) != 0});
    return years;
}

std::vector<TClosExerc_DM::Year> TClosExerc_DM::accountingYears()
{
    std::vector<Year> years;
    rz::Query query(m_globalData.SQLConnection(),
                    QStringLiteral("SELECT Id_Exercice, Début, Fin, Clos FROM IMVkv_Exercices ORDER BY Début"));
    query.exec();
    while (query.next())
        years.push_back({int(query.integer(0)), query.dateTime(1), query.dateTime(2), query.integer(3) != 0});
    return years;
}

QList<TClosExerc_DM::Choice> TClosExerc_DM::FillExercices()
{
    const std::vector<Year> years = folderYears();
    // Years come ordered by start, so this is the earliest closed year.
    const Year *firstClosed = nullptr;
    for (const Year &year : years)
        if (year.clos && !firstClosed)
            firstClosed = &year;
    FbNoExClosed = firstClosed == nullptr;

    QList<Choice> list;
    auto offer = [&list](const Year &year) {
        list.append({rz::DateToStr(year.debut) + QStringLiteral(" - ") + rz::DateToStr(year.fin), year.id});
    };
    // The folder year with the same start and end day as a year of the accounting, or nullptr.
    auto folderYearLike = [&years](const Year &other) -> const Year * {
        for (const Year &year : years)
            if (sameDay(year.debut, other.debut) && sameDay(year.fin, other.fin))
                return &year;
        return nullptr;
    };
    if (m_globalData.KVIntegrated()) {
        const std::vector<Year> accounting = accountingYears();
        const Year *open = nullptr;   // Y: the accounting's first open year
        const Year *before = nullptr; // P: the one just before it
        // open ends as the accounting's first open year and before as the year just before it,
        // which is closed.
        for (const Year &year : accounting) {
            if (!year.clos) {
                open = &year;
                break;
            }
            before = &year;
        }
        // With no open year in the accounting, nothing is offered.
        if (!open)
            return list;
        // While no folder year is closed, the accounting's last closed year is offered too,
        // provided the folder holds a year with the same days.
        if (FbNoExClosed && before)
            if (const Year *year = folderYearLike(*before))
                offer(*year);
        // The accounting's first open year is offered only if the folder's matching year is still
        // open.
        if (const Year *year = folderYearLike(*open); year && !year->clos)
            offer(*year);
        return list;
    }
    // Without a closed year every open year is offered. Otherwise only the first open year
    // starting after the earliest closed one is offered: with A closed, then B and C open, only B
    // is.
    for (const Year &year : years) {
        if (year.clos)
            continue;
        if (FbNoExClosed) {
            offer(year);
        } else if (firstClosed->debut < year.debut) {
            offer(year);
            break;
        }
    }
    return list;
}

TClosExerc_DM::Year TClosExerc_DM::yearOf(int idExercice)
{
    const std::vector<Year> years = folderYears();
    // Recomputed from the folder, so verification and closing do not depend on FillExercices
    // having run first.
    FbNoExClosed = true;
    for (const Year &year : years)
        if (year.clos)
            FbNoExClosed = false;
    for (const Year &year : years)
        if (year.id == idExercice)
            return year;
    // Raised with code 1 when the identifier is none of the folder's years.
    throw EClosExerc_DM(QStringLiteral("Exercice non trouvé"), 1);
}

bool TClosExerc_DM::closedElsewhere(const Year &year, bool lastClosedElsewhere)
{
    // In an independent folder the user's word counts only while no folder year is closed.
    if (!m_globalData.KVIntegrated())
        return lastClosedElsewhere && FbNoExClosed;
    // In an integrated folder the accounting year with the same days decides, again only while no
    // folder year is closed; without one the call raises.
    for (const Year &accounting : accountingYears())
        if (sameDay(accounting.debut, year.debut) && sameDay(accounting.fin, year.fin))
            return accounting.clos && FbNoExClosed;
    throw EClosExerc_DM(QStringLiteral("Exercice non trouvé dans Kestrova Comptabilité"), 1);
}

QStringList TClosExerc_DM::groupsOf(const QString &sql, const Year &year)
{
    rz::Query query(m_globalData.SQLConnection(), sql);
    query.bindAll({QVariant::fromValue(year.debut), QVariant::fromValue(year.fin)});
    query.exec();
    QStringList lines;
    while (query.next()) {
        QCoreApplication::processEvents();
        // Count, then the type's suffix. Groups also split by ATransferer, AGénérer and Annulée,
        // so one type can give several lines.
        lines << QStringLiteral("%1 écritures %2 ").arg(query.integer(4)).arg(suffixOf(int(query.integer(0))));
    }
    return lines;
}

int TClosExerc_DM::CheckEcrStatus(rz::BatchRun &run, int idExercice, bool lastClosedElsewhere)
{
    const Year year = yearOf(idExercice);
    const bool alreadyClosed = closedElsewhere(year, lastClosedElsewhere);
    run.writeOpening(QStringLiteral("Demande de clôture pour l'exercice %1 - %2")
                         .arg(rz::DateToStr(year.debut), rz::DateToStr(year.fin)),
                     m_globalData.UserName(), QDate::currentDate());
    run.addLog(QStringLiteral("VERIFICATION DES ECRITURES"), true);
    run.addLog(QString());
    // Step 0 can lower it to ClosingWithWarning and step 1, which runs after, to
    // ClosingImpossible, so an impossible closing overrides a warning.
    int verdict = ClosingPossible;
    try {
        // A year already closed elsewhere skips both queries and keeps ClosingPossible.
        if (alreadyClosed) {
            run.addLog(m_globalData.KVIntegrated()
                           ? QStringLiteral("L'EXERCICE EST DEJA CLOS DANS Kestrova Comptabilité")
                           : QStringLiteral("L'EXERCICE EST DEJA CLOS DANS LA COMPTABILITE EXTERNE"),
                       true);
        } else {
            // Two steps on the bar: the entries not asked for, then those
            // that must go first. The verification has no stop.
            run.clearStop();
            run.forEach(2, 2, [&](int step) {
                if (step == 0) {
                    const QStringList notQueried = groupsOf(NotQueriedSql, year);
                    if (notQueried.isEmpty())
                        return;
                    run.addLog(QStringLiteral("DES COMPTABILISATIONS NON DEMANDEES ONT ETE DETECTEES"), true);
                    run.addLog(QStringLiteral("(Voir fiche immobilisations onglet 'Comptabilité'"), true);
                    run.addLog(QString());
                    verdict = ClosingWithWarning;
                    for (const QString &line : notQueried)
                        run.addLog(line);
                    run.addLog(QString());
                    return;
                }
                const QStringList queried = groupsOf(QueriedSql, year);
                if (queried.isEmpty())
                    return;
                run.addLog(QStringLiteral("DES COMPTABILISATIONS OBLIGATOIRES AVANT CLOTURE ONT ETE DETECTEES"), true);
                run.addLog(QString());
                verdict = ClosingImpossible;
                for (const QString &line : queried)
                    run.addLog(line);
                run.addLog(QString());
                // Only reached when the mandatory entries exist.
                WriteQueriedAssets(run, year);
            });
        }
    } catch (...) {
        // The failure is logged and then rethrown, so the caller still receives it.
        run.addLog(QStringLiteral("CLOTURE IMPOSSIBLE"), true);
        throw;
    }
    switch (verdict) {
    case ClosingPossible:
        run.addLog(QStringLiteral("CLOTURE POSSIBLE"), true);
        break;
    case ClosingImpossible:
        run.addLog(QStringLiteral("CLOTURE IMPOSSIBLE"), true);
        break;
    default:
        run.addLog(QStringLiteral("CLOTURE POSSIBLE, CEPENDANT DES COMPTABILISATIONS NON DEMANDEES ONT ETE DETECTEES"),
                   true);
        run.addLog(QStringLiteral("CELLES CI NE POURRONT PLUS ETRE EFFECTUEES UNE FOIS L'EXERCICE CLOS"), true);
        break;
    }
    return verdict;
}

void TClosExerc_DM::WriteQueriedAssets(rz::BatchRun &run, const Year &year)
{
    rz::Connection &connection = m_globalData.SQLConnection();
    // The subquery uses the same QueriedCondition, so the assets listed are exactly those holding
    // the groups just logged, ordered by code with the dialect's French collation.
    rz::Query query(connection,
                    QStringLiteral("SELECT B.Code, B.Intitulé FROM IM_Biens B WHERE B.Id_Bien IN (SELECT S.Id_Bien "
                                   "FROM IMV_EcrStatus S WHERE (S.DateEffet BETWEEN ? AND ?) AND %1) ORDER BY %2")
                        .arg(QueriedCondition, connection.dialect().collateFrench(QStringLiteral("B.Code"))));
    query.bindAll({QVariant::fromValue(year.debut), QVariant::fromValue(year.fin)});
    query.exec();
    // The header is written before the first asset only, and the blank line only when some asset
    // was listed.
    bool any = false;
    while (query.next()) {
        if (!any)
            run.addLog(QStringLiteral("IMMOBILISATIONS CONCERNEES"), true);
        any = true;
        QCoreApplication::processEvents();
        run.writeRecord(query.text(0), query.text(1), QString());
    }
    if (any)
        run.addLog(QString());
    // What to do: the entries leave by the export in an independent folder,
    // by the posting in an integrated one.
    if (m_globalData.KVIntegrated()) {
        run.addLog(QStringLiteral("VEUILLEZ TRANSFERER CES ECRITURES EN COMPTABILITE AVANT DE CLOTURER L'EXERCICE"),
                   true);
        run.addLog(
            QStringLiteral("(Comptabilité, \"Transfert des dotations\", ou \"Vérifier les écritures\" sur la fiche)"),
            true);
    } else {
        run.addLog(QStringLiteral("VEUILLEZ EXPORTER CES ECRITURES AVANT DE CLOTURER L'EXERCICE"), true);
        run.addLog(QStringLiteral("(Comptabilité, \"Exporter des écritures\")"), true);
    }
    run.addLog(QString());
}

TClosExerc_DM::ClosedTotals TClosExerc_DM::closedTotals()
{
    // Keyed by asset id; the four amounts are the computed and stored book totals, then the
    // computed and stored tax totals.
    ClosedTotals totals;
    rz::Query query(m_globalData.SQLConnection(),
                    QStringLiteral("SELECT Id_Bien, ExClosComputedDotCpt, ExClosStockDotCpt, ExClosComputedDotFisc, "
                                   "ExClosStockDotFisc FROM IM_Biens"));
    query.exec();
    while (query.next())
        totals[int(query.integer(0))] = {query.currency(1), query.currency(2), query.currency(3), query.currency(4)};
    return totals;
}

void TClosExerc_DM::CheckEntries(const ClosedTotals &before)
{
    // Only a gap between the totals (the tax ones too, for the derogatory
    // provision), or a correction entry of the open years that no longer
    // stands, gives its correction entry anything to do.
    std::set<int> concerned;
    {
        // Assets whose totals differ, whose tax totals differ under the derogatory flag, or that
        // keep an unreferenced, not cancelled type 402 entry dated after the last closed year's
        // end.
        rz::Query query(m_globalData.SQLConnection(),
                        QStringLiteral("SELECT B.Id_Bien FROM IM_Biens B WHERE COALESCE(B.ExClosComputedDotCpt, 0) <> "
                                       "COALESCE(B.ExClosStockDotCpt, 0) OR (B.Dérogatoire = 1 AND "
                                       "COALESCE(B.ExClosComputedDotFisc, 0) <> COALESCE(B.ExClosStockDotFisc, 0)) "
                                       "OR EXISTS (SELECT 1 FROM IM_Ecritures E WHERE "
                                       "E.Id_Bien = B.Id_Bien AND E.Id_Type = 402 AND COALESCE(E.Id_RefExt, 0) = 0 AND "
                                       "E.Annulée = 0 AND E.DateEffet > (SELECT MAX(Fin) FROM IM_Exercices WHERE "
                                       "Clos = 1))"));
        query.exec();
        while (query.next())
            concerned.insert(int(query.integer(0)));
    }
    std::vector<int> changed;
    // An asset counts when it is new or its totals changed, and it is also concerned; assets
    // present before but gone afterwards are ignored.
    for (const auto &[id, after] : closedTotals()) {
        const auto found = before.find(id);
        if ((found == before.end() || found->second != after) && concerned.count(id))
            changed.push_back(id);
    }
    if (changed.empty())
        return;
    // Each asset's correction entry follows its new totals, dated in the
    // first open year; those of the closed years stay as the books hold them.
    const std::unique_ptr<TVazor_DM> module = rz::openBatchAssetModule(m_globalData, m_moduleFactory);
    for (const int id : changed) {
        // An asset that does not load is skipped without error.
        if (!module->LoadCldsMain(id, id))
            continue;
        // Only the etEcartDot entries are rebuilt.
        module->BuildEcrs(TEcrTypes{etEcartDot}, false);
        QStringList errors;
        // The first failed save raises with code 1, out of CloseExercice's step and before its
        // commit.
        if (!rz::saveBatchAsset(*module, errors))
            throw EClosExerc_DM(QStringLiteral("Les écritures de l'immobilisation %1 n'ont pu être vérifiées : %2")
                                    .arg(module->cldsMain.fieldByName(rz::col::Code).asString(), errors.join(u' ')),
                                1);
    }
}

void TClosExerc_DM::RefuseProvisionalVouchers(rz::DateTime end)
{
    // The closing hands the entries of the year over for good: one whose
    // voucher number is still provisional must get its own first.
    rz::Connection &connection = m_globalData.SQLConnection();
    rz::Query query(connection,
                    QStringLiteral("SELECT DISTINCT B.Code FROM IM_Ecritures E LEFT JOIN IM_Biens B ON B.Id_Bien = "
                                   "E.Id_Bien WHERE E.DateEffet <= ? AND E.LocSeq <= 0"));
    query.bindAll({QVariant::fromValue(end)});
    query.exec();
    bool found = false;
    QStringList codes;
    while (query.next()) {
        found = true;
        codes << query.text(0).trimmed();
    }
    // The result set is finished before the exception is raised.
    query.finish();
    if (!found)
        return;
    throw EClosExerc_DM(rz::EcrLabels::ProvisionalVouchers(codes), 1);
}

bool TClosExerc_DM::CloseExercice(rz::BatchRun &run, int idExercice, bool lastClosedElsewhere)
{
    try {
        const Year year = yearOf(idExercice);
        // The user's word counts only while no year of the folder is closed.
        const bool takenOver = !m_globalData.KVIntegrated() && lastClosedElsewhere && FbNoExClosed;
        rz::Connection &connection = m_globalData.SQLConnection();
        const QVariant end = QVariant::fromValue(year.fin);
        // Every write below belongs to this transaction; an exception anywhere skips the commit.
        rz::Transaction transaction(m_globalData);
        // The years first, as every save of an asset takes them: a save under
        // way finishes before the closing writes, a later one reads them closed.
        rz::holdYearsToClose(connection, year.fin);
        RefuseProvisionalVouchers(year.fin);
        // Taken before any update, so CheckEntries can compare against the totals the closing
        // changes.
        const ClosedTotals totalsBefore = closedTotals();
        // The closing has no stop: each step runs to its end.
        run.clearStop();
        run.forEach(2, 2, [&](int step) {
            if (step == 0) {
                // Step 0: every entry up to the year's end stops being marked for transfer.
                rz::Query::run(connection,
                               QStringLiteral("UPDATE IM_Ecritures SET ATransferer = 0 WHERE DateEffet <= ?"), {end});
                return;
            }
            // Fin <= end closes the chosen year and every earlier one still open.
            rz::Query::run(connection, QStringLiteral("UPDATE IM_Exercices SET Clos = 1 WHERE Fin <= ?"), {end});
            if (takenOver) {
                // A register taken over records its closed depreciation as taken over rather than
                // computed by the procedure.
                rz::updateClosedDepreciation(connection, rz::ClosedDepreciation::TakenOver);
                // The corrections dated in the years closed elsewhere never reached the books.
                rz::Query::run(connection,
                               QStringLiteral("DELETE FROM IM_Ecritures WHERE Id_Type = 402 AND COALESCE(Id_RefExt, "
                                              "0) = 0 AND DateEffet <= ? AND DateTransfert IS NULL"),
                               {end});
            } else {
                rz::StoredProc procedure(connection, QStringLiteral("IM_spUpdateClosedDot"));
                procedure.execProc();
            }
            // Runs inside the same step and transaction, so a failed save also stops the commit.
            CheckEntries(totalsBefore);
        });
        transaction.commit();
    } catch (...) {
        run.addLog(QStringLiteral("LA CLOTURE A ECHOUE"), true);
        throw;
    }
    // Logged only after the commit has succeeded.
    run.addLog(QStringLiteral("LA CLOTURE A ETE EFFECTUEE"), true);
    // Failures leave as exceptions, so a returned value is always true.
    return true;
}
