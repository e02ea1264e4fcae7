#include "assets/batch/CalcPlansDM.h"

#include "assets/batch/BatchAssetModule.h"
#include "assets/module/ModuleFields.h"
#include "assets/module/VazorDM.h"
#include "framework/BatchRun.h"
#include "framework/forms/KVAppOptions.h"
#include "platform/core/DateTimeFormat.h"
#include "platform/db/Query.h"
#include "shell/GlobalDM.h"

#include <QtCore/QDate>

#include <memory>
#include <optional>
#include <vector>

namespace {

const QString StatusDone = QStringLiteral(" - Plans recalculés");
const QString StatusNotFound = QStringLiteral(" - Immobilisation non trouvée");
const QString StatusComputeError = QStringLiteral(" - Erreur dans le calcul");
const QString StatusSaveError = QStringLiteral(" - Erreur de mise à jour");

/// One asset of the selection.
struct SelectedAsset
{
    int id = 0;
    QString code;
    QString label;
};

/// An amount that \a decimals decimals cannot hold (a missing one is 0).
bool tooPrecise(const rz::Query &query, int column, int decimals)
{
    if (query.isNull(column))
        return false;
    std::int64_t unit = 1;
    for (int i = decimals; i < 4; ++i)
        unit *= 10;
    return query.currency(column).ticks() % unit != 0;
}

/// The first column of each row of \a sql whose other columns hold an
/// amount that \a decimals decimals cannot hold.
QStringList rowsTooPrecise(rz::Connection &connection, const QString &sql, int decimals)
{
    QStringList found;
    rz::Query query(connection, sql);
    query.exec();
    while (query.next()) {
        for (int column = 1; column < query.columnCount(); ++column)
            if (tooPrecise(query, column, decimals)) {
                found << query.text(0);
                break;
            }
    }
    return found;
}

} // namespace

TCalcPlans_DM::TCalcPlans_DM(TGlobalDataModule &globalData) : m_globalData(globalData) {}

QList<TCalcPlans_DM::Choice> TCalcPlans_DM::choices(const QString &sql)
{
    QList<Choice> list;
    rz::Query query(m_globalData.SQLConnection(), sql);
    query.exec();
    while (query.next())
        list.append({query.text(1), int(query.integer(0))});
    return list;
}

QList<TCalcPlans_DM::Choice> TCalcPlans_DM::FillExercices()
{
    QList<Choice> list;
    rz::Query query(m_globalData.SQLConnection(),
                    QStringLiteral("SELECT Id_Exercice, Début, Fin FROM IM_Exercices WHERE Clos = 0 ORDER BY Début"));
    query.exec();
    while (query.next())
        list.append({rz::DateToStr(query.dateTime(1)) + QStringLiteral(" - ") + rz::DateToStr(query.dateTime(2)),
                     int(query.integer(0))});
    return list;
}

QList<TCalcPlans_DM::Choice> TCalcPlans_DM::FillRules()
{
    return choices(QStringLiteral("SELECT Id_RègleCalcul, Libellé FROM IM_RèglesCalcul ORDER BY Libellé"));
}

QList<TCalcPlans_DM::Choice> TCalcPlans_DM::FillPlafonds()
{
    return choices(
        QStringLiteral("SELECT Id_Enum, Libellé FROM IM_Enums WHERE Id_Enum BETWEEN 800 AND 899 ORDER BY Id_Enum"));
}

TCalcPlans_DM::Selection TCalcPlans_DM::ForkSelection(Fork fork, int id)
{
    switch (fork) {
    case AllAssets:
        break;
    case ByRule:
        return {QStringLiteral("SELECT COUNT(*) FROM IM_Biens WHERE (Id_TypeRiza IN (1001,1002)) AND "
                               "((Id_RègleCalculComptable = ?) OR (Id_RègleCalculFiscale = ?))"),
                QStringLiteral("SELECT Id_Bien, Code, Intitulé FROM IM_Biens WHERE (Id_TypeRiza IN (1001,1002)) AND "
                               "((Id_RègleCalculComptable = ?) OR (Id_RègleCalculFiscale = ?)) ORDER BY Code"),
                {id, id}};
    case ByCeiling:
        return {QStringLiteral("SELECT COUNT(*) FROM IM_Biens WHERE (Id_Plafond = ?) AND (Id_TypeRiza IN (1001,1002))"),
                QStringLiteral("SELECT Id_Bien, Code, Intitulé FROM IM_Biens WHERE (Id_Plafond = ?) AND "
                               "(Id_TypeRiza IN (1001,1002)) ORDER BY Code"),
                {id}};
    case ByYear:
        return {QStringLiteral("SELECT COUNT(*) FROM IM_Annuités LEFT OUTER JOIN IM_Biens ON IM_Annuités.Id_Bien = "
                               "IM_Biens.Id_Bien WHERE (IM_Annuités.Id_Exercice = ?) AND (IM_Biens.Id_TypeRiza IN "
                               "(1001,1002))"),
                QStringLiteral("SELECT IM_Biens.Id_Bien, IM_Biens.Code, IM_Biens.Intitulé FROM IM_Annuités LEFT OUTER "
                               "JOIN IM_Biens ON IM_Annuités.Id_Bien = IM_Biens.Id_Bien WHERE (IM_Annuités.Id_Exercice "
                               "= ?) AND (IM_Biens.Id_TypeRiza IN (1001,1002)) ORDER BY IM_Biens.Code"),
                {id}};
    }
    return {
        QStringLiteral("SELECT COUNT(*) FROM IM_Biens WHERE Id_TypeRiza IN (1001,1002)"),
        QStringLiteral("SELECT Id_Bien, Code, Intitulé FROM IM_Biens WHERE Id_TypeRiza IN (1001,1002) ORDER BY Code"),
        {}};
}

TCalcPlans_DM::Precision TCalcPlans_DM::TooPreciseAmounts(int decimals)
{
    // The engines round differently (SQLite on floating values): the amounts
    // are compared here, on their exact stored value.
    rz::Connection &connection = m_globalData.SQLConnection();
    Precision found;
    found.assets = rowsTooPrecise(
        connection,
        QStringLiteral("SELECT IM_Biens.Code, IM_Biens.ValeurHT, IM_Biens.MontantTVA, IM_Biens.ValeurRésiduelle, "
                       "IM_Biens.BaseTaxeProf, IM_Biens.MontantCession, IM_Biens.TVAReversée, IM_Biens.BaseComptable, "
                       "IM_Biens.BaseFiscale, IM_Provisions.Montant, IM_Revalorisations.Montant FROM IM_Biens "
                       "LEFT OUTER JOIN IM_Revalorisations ON IM_Biens.Id_Bien = IM_Revalorisations.Id_Bien "
                       "LEFT OUTER JOIN IM_Provisions ON IM_Biens.Id_Bien = IM_Provisions.Id_Bien "
                       "ORDER BY IM_Biens.Code"),
        decimals);
    found.leases = rowsTooPrecise(
        connection,
        QStringLiteral("SELECT Code, ValeurHT, MontantTVA, BaseTaxeProf FROM IM_CreditsBails ORDER BY Code"), decimals);
    found.ceilings = rowsTooPrecise(connection,
                                    QStringLiteral("SELECT IM_Enums.Libellé, IM_Plafonds.Plafond FROM IM_Plafonds "
                                                   "INNER JOIN IM_Enums ON IM_Plafonds.Id_Catégorie = IM_Enums.Id_Enum "
                                                   "ORDER BY IM_Enums.Libellé, IM_Plafonds.DateDébut"),
                                    decimals);
    return found;
}

bool TCalcPlans_DM::CheckDecimals(rz::BatchRun &run, int d0, int d1)
{
    const Precision found = TooPreciseAmounts(d1);
    const struct
    {
        const QStringList &values;
        QString header;
    } checks[] = {
        {found.assets, QStringLiteral("Les immobilisations suivantes possèdent des montants saisis ayant une valeur "
                                      "significative sur la décimale n° %1. ")},
        {found.leases, QStringLiteral("Les biens en crédit-bail suivants possèdent des montants saisis ayant une "
                                      "valeur significative sur la décimale n° %1. ")},
        {found.ceilings, QStringLiteral("Les plafonds suivants possèdent des montants saisis ayant une valeur "
                                        "significative sur la décimale n° %1. ")},
    };
    for (const auto &check : checks) {
        if (check.values.isEmpty())
            continue;
        run.addLog(check.header.arg(d1 + 1), true);
        for (const QString &value : check.values)
            run.addLog(QStringLiteral("- ") + value);
        run.addLog(QString());
    }
    if (found.empty())
        return true;
    run.addLog(QStringLiteral("Le nombre de décimales pour les montants ne pourra être modifié de %1 à %2 que lorsque "
                              "les montants pour les objets indiqués ci-dessus auront été corrigés.")
                   .arg(d0)
                   .arg(d1),
               true);
    return false;
}

void TCalcPlans_DM::Compute(rz::BatchRun &run, bool bAllBiens, bool bCalcForced, bool bRetroForced,
                            const Selection &selection)
{
    run.clearStop();
    rz::Connection &connection = m_globalData.SQLConnection();
    const int count = int(rz::Query::scalar(connection, selection.countSql, selection.values).toLongLong());
    run.writeOpening(FsTitle, m_globalData.UserName(), QDate::currentDate());
    if (count == 0) {
        run.addLog(QStringLiteral("AUCUN PLAN N'EST A RECALCULER POUR LA SELECTION DEMANDEE!"));
        return;
    }

    const rz::SilentConfirmations silent;
    const int d0 = m_globalData.nbDecDossier();
    int failed = 0;
    // Opened by the run; it outlives the last block's commit.
    std::unique_ptr<TVazor_DM> dm;
    const std::optional<QString> incomplete = rz::runAssetBatch(run, m_globalData, [&](rz::BatchSaves &saves) {
        if (bAllBiens) {
            m_globalData.SetnbDecDossier(m_globalData.nbDecDossierRequired());
            const int d1 = m_globalData.nbDecDossier();
            if (d1 < d0 && !CheckDecimals(run, d0, d1))
                return false;
        }
        dm = rz::openBatchAssetModule(m_globalData, m_moduleFactory);

        std::vector<SelectedAsset> assets;
        {
            rz::Query query(connection, selection.selectSql);
            query.bindAll(selection.values);
            query.exec();
            while (query.next())
                assets.push_back({int(query.integer(0)), query.text(1), query.text(2)});
        }
        return run.forEach(count, int(assets.size()), [&](int index) {
            saves.process([&]() -> rz::BatchSaves::Outcome {
                const SelectedAsset &asset = assets[size_t(index)];
                QString status = StatusDone;
                QStringList errors;
                if (!dm->LoadCldsMain(asset.id, asset.id)) {
                    status = StatusNotFound;
                } else {
                    try {
                        const bool retrospective =
                            bRetroForced || dm->cldsMain.fieldByName(rz::col::CalculRetrospectif).asBoolean();
                        dm->ReinitPlan(TDotTypes{dtComptable, dtFiscale}, retrospective, bCalcForced);
                    } catch (...) {
                        status = StatusComputeError;
                        errors << rz::BatchRun::messageOf(std::current_exception());
                        dm->CancelAllUpdates();
                    }
                    // A refused save cancels its changes: the asset keeps its stored plans.
                    if (status == StatusDone && !rz::saveBatchAsset(*dm, errors))
                        status = StatusSaveError;
                }
                return [&run, &failed, asset, status, errors](const QString &undone) mutable {
                    if (!undone.isEmpty() && status == StatusDone) {
                        status = StatusSaveError;
                        errors << undone;
                    }
                    if (status != StatusDone)
                        ++failed;
                    run.writeRecord(asset.code, asset.label, status, errors);
                };
            });
        });
    });
    const bool complete = !incomplete;

    if (complete && m_globalData.nbDecDossier() != d0) {
        const int d1 = m_globalData.nbDecDossier();
        if (d1 < d0 && failed > 0) {
            // Those assets keep amounts at the old precision: the folder keeps it too.
            m_globalData.SetnbDecDossier(d0);
            run.addLog(QString(), true);
            run.addLog(QStringLiteral("Le nombre de décimales pour les montants reste à %1 : %2 immobilisation(s) "
                                      "n'ont pu être recalculée(s).")
                           .arg(d0)
                           .arg(failed),
                       true);
            return;
        }
        try {
            m_globalData.SavePreferences();
        } catch (...) {
            m_globalData.SetnbDecDossier(d0);
            throw;
        }
        run.addLog(QStringLiteral("Le nombre de décimales pour les montants est passé de %1 à %2.").arg(d0).arg(d1),
                   true);
        return;
    }
    if (complete)
        return;
    m_globalData.SetnbDecDossier(d0);
    throw ECalcPlans_DM(*incomplete, 1);
}
