#pragma once

// For benchmarks only: the rows of a large folder of assets, as the asset
// benchmarks lay it.

#include "benchmarks/support/AssetDetailRows.h"
#include "platform/db/Transaction.h"

#include <random>

namespace rz::bench {

/// Above the keys of the rules every new folder is given.
inline constexpr int BenchRule = 9001;

/// The calendar years 2015 to \a lastYear, those before 2020 closed.
inline void layBenchYears(Connection &c, int lastYear)
{
    for (int year = 2015; year <= lastYear; ++year)
        Query::run(c, QStringLiteral("INSERT INTO IM_Exercices (Id_Exercice, Début, Fin, Clos) VALUES (?, ?, ?, ?)"),
                   {year, day(year, 1, 1), day(year, 12, 31), year < 2020 ? 1 : 0});
}

/// The linear rule BenchRule.
inline void layBenchRule(Connection &c)
{
    Query::run(c,
               QStringLiteral("INSERT INTO IM_RèglesCalcul (Id_RègleCalcul, Libellé, Id_Type, Id_DateRef) "
                              "VALUES (?, 'Linéaire', 501, 601)"),
               {BenchRule});
}

/// Writes, in one transaction: the calendar years 2015 to \a lastYear (those
/// before 2020 closed), the linear rule BenchRule, and \a assetCount simple
/// assets acquired at the start of one of the years 2015 to 2024 (drawn at
/// random, always the same draw), each with \a annuitiesPerAsset yearly
/// annuities and \a entriesPerAsset entries (AssetDetailRows).
inline void layAssetFolder(Connection &c, int assetCount, int annuitiesPerAsset, int entriesPerAsset, int lastYear)
{
    Transaction transaction(c);
    layBenchYears(c, lastYear);
    layBenchRule(c);

    std::mt19937 random(20240611);
    BulkInsert assets(c, QStringLiteral("IM_Biens"),
                      {QStringLiteral("Id_Bien"), QStringLiteral("Code"), QStringLiteral("Intitulé"),
                       QStringLiteral("Id_TypeRiza"), QStringLiteral("Id_Nature"), QStringLiteral("DateAcquisition"),
                       QStringLiteral("DateMiseEnService"), QStringLiteral("Id_TypeAnnée"), QStringLiteral("ValeurHT"),
                       QStringLiteral("MontantTVA"), QStringLiteral("DuréeVieComptable"),
                       QStringLiteral("Id_RègleCalculComptable"), QStringLiteral("CompteRiza")});
    AssetDetailRows details(c, annuitiesPerAsset, entriesPerAsset);
    for (int id = 1; id <= assetCount; ++id) {
        const int year = 2015 + int(random() % 10);
        const qint64 value = 100000 + qint64(random() % 10000000); // cents
        assets.add({id, QStringLiteral("IMMO-%1").arg(id, 6, 10, QLatin1Char('0')),
                    QStringLiteral("Immobilisation %1").arg(id), 1001, 101 + int(random() % 4), day(year, 1, 1),
                    day(year, 1, 1), 201, money(value), money(value / 5), annuitiesPerAsset * 12, BenchRule,
                    QStringLiteral("2183")});
        details.add(id, year, value);
    }
    assets.flush();
    details.flush();
    transaction.commit();
}

/// Makes both plans of every asset computable (the delivered linear rule,
/// both bases, both lives) and their entries complete (the accounts a card
/// fills in).
inline void completeBenchPlans(Connection &c)
{
    Query::run(c, QStringLiteral("UPDATE IM_Biens SET BaseComptable = ValeurHT, BaseFiscale = ValeurHT, "
                                 "Id_RègleCalculComptable = 1, Id_RègleCalculFiscale = 1, "
                                 "DuréeVieFiscale = DuréeVieComptable, CompteAmortissement = '28183', "
                                 "CompteDotation = '68112', CompteAchat = '404'"));
}

} // namespace rz::bench
