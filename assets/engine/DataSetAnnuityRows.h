#pragma once

#include "assets/engine/AnnuityRow.h"

#include <QtCore/QVariant>

#include <array>
#include <utility>
#include <vector>

namespace rz {

class DataSet;
class Field;

/// The annuity rows of the asset that the annuity dataset shows, as the plan
/// objects read and write them: rows in the dataset's order, which must be
/// "Id_Bien;DébutEx;Id_Annuité" (the asset module's index), edited and posted
/// through the dataset, new rows taking the Id_Annuité that the dataset's own
/// insert handler gives them.
///
/// Columns the view computes (the annuity, its net book value at the end,
/// the cumulated months, the derogatory amount and its running balance) are
/// read-only for the user: they are written here,
/// in memory, for the display, and the provider never sends them. A field is
/// written only when its value changes, and an edit that changes nothing is
/// cancelled, so that rewriting a plan that did not move logs no change.
///
/// Does NOT take ownership of the dataset, which must be open.
class DataSetAnnuityRows : public AnnuityRows
{
public:
    explicit DataSetAnnuityRows(DataSet &annuities);

    int rowCount() const override;
    AnnuityRow row(int index) const override;
    int locate(int idAnnuite) const override;
    void post(int index, const AnnuityRow &values) override;
    int insert(const AnnuityRow &values) override;

private:
    struct PlanFields
    {
        Field *Forced, *Duree, *CumulDuree, *VNCDebut, *VNCFin, *ValRes, *Reeval, *Prov, *Dotation, *DotAcquisition,
            *DotValResid, *DotReeval, *DotProv;
    };

    /// The fields of a row and the values \a values gives them.
    std::vector<std::pair<Field *, QVariant>> cells(const AnnuityRow &values) const;
    void write(const AnnuityRow &values);

    DataSet &m_dataSet;
    Field *m_id;
    Field *m_debutEx;
    Field *m_finEx;
    Field *m_idExercice;
    Field *m_anClos; // nullptr when the dataset has no such field
    // The derogatory columns of the read view; nullptr when the dataset has none.
    Field *m_amortDerogatoire;
    Field *m_soldeAmortDerogatoire;
    std::array<PlanFields, 2> m_plans;
};

} // namespace rz
