#pragma once

// For benchmarks only: the stored details of the scratch folders' assets
// (annuities, entries, a revaluation and a provision each), written in bulk.

#include "benchmarks/support/BulkInsert.h"

#include <algorithm>

namespace rz::bench {

/// Adds the details of one asset after another, each with its own keys
/// counted from 1. Call flush() after the last asset. Must not outlive
/// \a connection.
class AssetDetailRows
{
public:
    AssetDetailRows(Connection &connection, int annuitiesPerAsset, int entriesPerAsset)
        : m_annuitiesPerAsset(annuitiesPerAsset), m_entriesPerAsset(entriesPerAsset),
          m_annuities(connection, QStringLiteral("IM_Annuités"),
                      {QStringLiteral("Id_Annuité"), QStringLiteral("Id_Bien"), QStringLiteral("Id_Exercice"),
                       QStringLiteral("DébutEx"), QStringLiteral("FinEx"), QStringLiteral("DuréeComptable"),
                       QStringLiteral("VNCDébutComptable"), QStringLiteral("DotCptAcquisition"),
                       QStringLiteral("DuréeFiscale"), QStringLiteral("VNCDébutFiscale"),
                       QStringLiteral("DotFiscAcquisition")}),
          m_entries(connection, QStringLiteral("IM_Ecritures"),
                    {QStringLiteral("Id_Ecriture"), QStringLiteral("Id_Type"), QStringLiteral("Id_Bien"),
                     QStringLiteral("DateEffet"), QStringLiteral("Compte"), QStringLiteral("Libellé"),
                     QStringLiteral("Débit"), QStringLiteral("Crédit"), QStringLiteral("LocSeq"),
                     QStringLiteral("Id_RefExt")}),
          m_revaluations(connection, QStringLiteral("IM_Revalorisations"),
                         {QStringLiteral("Id_Revalorisation"), QStringLiteral("Id_Bien"), QStringLiteral("DateReval"),
                          QStringLiteral("Montant")}),
          m_provisions(connection, QStringLiteral("IM_Provisions"),
                       {QStringLiteral("Id_Provision"), QStringLiteral("Id_Bien"), QStringLiteral("DateProvision"),
                        QStringLiteral("Montant")})
    {
    }

    /// The details of asset \a id, acquired at the start of \a year for
    /// \a value cents: one annuity per year, alternating acquisition and
    /// depreciation entries at the years' ends. A depreciation entry refers
    /// to its annuity (Id_RefExt), as the asset module writes it: that of its
    /// year, or the last one for an entry after the annuities.
    void add(int id, int year, qint64 value)
    {
        const qint64 part = value / m_annuitiesPerAsset;
        const int firstAnnuity = m_annuity + 1;
        for (int a = 0; a < m_annuitiesPerAsset; ++a)
            m_annuities.add({++m_annuity, id, year + a, day(year + a, 1, 1), day(year + a, 12, 31), 12,
                             money(value - a * part), money(part), 12, money(value - a * part), money(part)});
        for (int e = 0; e < m_entriesPerAsset; ++e) {
            const bool depreciation = e % 2 == 1;
            const QVariant annuity = depreciation ? QVariant(std::min(firstAnnuity + e, m_annuity)) : QVariant();
            m_entries.add({++m_entry, 401 + (e % 2), id, day(year + e, 12, 31), QStringLiteral("2183"),
                           QStringLiteral("Écriture %1").arg(m_entry), depreciation ? QVariant() : money(part),
                           depreciation ? money(part) : QVariant(), m_entry, annuity});
        }
        m_revaluations.add({id, id, day(year + 2, 6, 30), money(value / 10)});
        m_provisions.add({id, id, day(year + 3, 6, 30), money(value / 20)});
    }

    void flush()
    {
        for (BulkInsert *bulk : {&m_annuities, &m_entries, &m_revaluations, &m_provisions})
            bulk->flush();
    }

private:
    int m_annuitiesPerAsset;
    int m_entriesPerAsset;
    BulkInsert m_annuities;
    BulkInsert m_entries;
    BulkInsert m_revaluations;
    BulkInsert m_provisions;
    int m_annuity = 0;
    int m_entry = 0;
};

} // namespace rz::bench
