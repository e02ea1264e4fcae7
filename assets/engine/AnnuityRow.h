#pragma once

#include "assets/engine/AppConsts.h"
#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"

#include <QtCore/QString>
#include <optional>
#include <vector>

namespace rz {

/// The columns of one plan type in a row of IM_Annuités (nullopt = null).
struct AnnuityPlanColumns
{
    bool Forced = false;                    ///< SaisieDCForcée / SaisieDFForcée
    std::optional<double> Duree;            ///< DuréeComptable / DuréeFiscale (months)
    std::optional<double> CumulDuree;       ///< CumulDuréeComptable / ... (read view only)
    std::optional<Currency> VNCDebut;       ///< VNCDébutComptable / VNCDébutFiscale
    std::optional<Currency> VNCFin;         ///< VNCFinComptable / ... (read view only)
    std::optional<Currency> ValRes;         ///< ValRésAmortCpt / ValRésAmortFisc
    std::optional<Currency> Reeval;         ///< RéévalAmortCpt / RéévalAmortFisc
    std::optional<Currency> Prov;           ///< ProvAmortCpt / ProvAmortFisc
    std::optional<Currency> Dotation;       ///< DotationComptable / ... (read view only)
    std::optional<Currency> DotAcquisition; ///< DotCptAcquisition / DotFiscAcquisition
    std::optional<Currency> DotValResid;    ///< DotCptValRésid / DotFiscValRésid
    std::optional<Currency> DotReeval;      ///< DotCptRééval / DotFiscRééval
    std::optional<Currency> DotProv;        ///< DotCptProv / DotFiscProv

    /// True when one of the four part columns holds a non-zero amount: only
    /// then does the row carry an annuity of this plan type.
    bool hasPart() const;

    bool operator==(const AnnuityPlanColumns &) const = default;
};

/// One row of the asset's annuities: one period, both plan types.
struct AnnuityRow
{
    int Id_Annuite = 0;             ///< Id_Annuité
    DateTime DebutEx;               ///< DébutEx
    DateTime FinEx;                 ///< FinEx
    std::optional<int> Id_Exercice; ///< Id_Exercice
    std::optional<bool> AnClos;     ///< AnClos; nullopt when the dataset has no such column
    AnnuityPlanColumns Plans[2];    ///< indexed by TDotType
    /// Derogatory depreciation: DotationFiscale - DotationComptable of the
    /// period (AmortDérogatoire) and its running balance (SoldeAmortDérogatoire).
    /// Columns of the read view, computed for display and never written to the table.
    std::optional<Currency> AmortDerogatoire;
    std::optional<Currency> SoldeAmortDerogatoire;

    AnnuityPlanColumns &plan(TDotType type) { return Plans[type]; }
    const AnnuityPlanColumns &plan(TDotType type) const { return Plans[type]; }

    bool operator==(const AnnuityRow &) const = default;

    /// True when the row carries an annuity of plan \a type in a period
    /// ending before \a date (a closed year, when \a date is the first day
    /// after the closed years).
    bool carriesPartBefore(TDotType type, DateTime date) const
    {
        return FinEx.datePart() < date && plan(type).hasPart();
    }
};

/// The closed years' depreciation of plan \a type that an asset carries
/// outside its annuities, for an asset acquired (\a acquired) before the
/// first open year (\a firstNotClosed): \a stored (its ExClosStockDotCpt or
/// ExClosStockDotFisc) when its first annuity of that plan (\a first, the
/// first row carrying a part; null: none) is not in the closed years (an
/// asset brought into the folder with what its closed years depreciated);
/// once the closed years hold its annuities, what stands behind the first of
/// them when the asset was acquired before it (\a base, the plan's base,
/// less that annuity's opening book value); nothing otherwise.
Currency carriedClosedDepreciation(TDotType type, DateTime acquired, DateTime firstNotClosed, Currency stored,
                                   Currency base, const AnnuityRow *first);

/// Column names of one plan type, for the adapters that bind AnnuityPlanColumns to a dataset.
struct AnnuityColumnNames
{
    QString Forced, Duree, CumulDuree, VNCDebut, VNCFin, ValRes, Reeval, Prov, Dotation, DotAcquisition, DotValResid,
        DotReeval, DotProv;

    static const AnnuityColumnNames &of(TDotType type);
};

/// The annuity rows of one asset as the plan objects see them: read in the
/// dataset's order (asset, DébutEx, Id_Annuité), located by key, edited and
/// posted, or inserted. The asset module plugs its dataset in behind it.
class AnnuityRows
{
public:
    virtual ~AnnuityRows() = default;

    virtual int rowCount() const = 0;
    virtual AnnuityRow row(int index) const = 0;
    /// Index of the row with this Id_Annuité, -1 when none.
    virtual int locate(int idAnnuite) const = 0;
    /// Edits the row at \a index with \a values and posts it.
    virtual void post(int index, const AnnuityRow &values) = 0;
    /// Inserts and posts a row; returns the Id_Annuité the dataset gave it.
    virtual int insert(const AnnuityRow &values) = 0;
};

/// Annuity rows held in memory, kept in the dataset's order; new rows take
/// identifiers above every one already present, and are not closed unless
/// their values say so (the list has an AnClos column).
class AnnuityRowList : public AnnuityRows
{
public:
    AnnuityRowList() = default;
    explicit AnnuityRowList(std::vector<AnnuityRow> rows);

    int rowCount() const override { return static_cast<int>(m_rows.size()); }
    AnnuityRow row(int index) const override { return m_rows.at(static_cast<std::size_t>(index)); }
    const AnnuityRow &at(int index) const { return m_rows.at(static_cast<std::size_t>(index)); }
    int locate(int idAnnuite) const override;
    void post(int index, const AnnuityRow &values) override;
    int insert(const AnnuityRow &values) override;
    /// Deletes the row at \a index.
    void remove(int index);

    const std::vector<AnnuityRow> &rows() const { return m_rows; }

private:
    void sort();

    std::vector<AnnuityRow> m_rows;
    int m_lastId = 0;
};

} // namespace rz
