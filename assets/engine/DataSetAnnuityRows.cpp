/*
 * Adapts an open annuity dataset to the AnnuityRows interface. The constructor looks up every
 * column's Field once. row() reads one record by index into an AnnuityRow. post() and insert()
 * write one back through cells(), which pairs each field with its new value. The AnClos and
 * derogatory columns may be absent: they are held as null pointers and skipped both when reading
 * and when writing. post() compares before it edits, and assign() writes only the fields whose
 * value changes, so rewriting an unchanged plan leaves the dataset untouched.
 */
#include "assets/engine/DataSetAnnuityRows.h"

#include "assets/engine/AssetColumns.h"
#include "platform/data/DataSet.h"

#include <algorithm>

namespace rz {

namespace {

// A null cell (an invalid variant) reads as empty; any other type is coerced to Currency.
std::optional<Currency> currencyOf(const QVariant &v)
{
    if (!v.isValid())
        return std::nullopt;
    // Currency fields hold Currency values: converted only when not.
    if (v.metaType() == QMetaType::fromType<Currency>())
        return *static_cast<const Currency *>(v.constData());
    return value::coerce(v, FieldType::Currency).value<Currency>();
}

// Same rule as currencyOf, for the floating-point columns such as Duree and CumulDuree.
std::optional<double> floatOf(const QVariant &v)
{
    if (!v.isValid())
        return std::nullopt;
    if (v.metaType() == QMetaType::fromType<double>())
        return *static_cast<const double *>(v.constData());
    return value::coerce(v, FieldType::Float).toDouble();
}

// Empty becomes an invalid QVariant, so assign() writes a null into the field.
QVariant variantOf(const std::optional<Currency> &v)
{
    return v ? QVariant::fromValue(*v) : QVariant();
}

QVariant variantOf(const std::optional<double> &v)
{
    return v ? QVariant(*v) : QVariant();
}

/// Writes \a v into \a field when it differs from what the field holds; the
/// field's read-only state is lifted for the write.
void assign(Field &field, const QVariant &v)
{
    // The value is coerced to the field's type before the comparison, so that both sides are
    // compared in the same type.
    const QVariant converted = v.isValid() ? value::coerce(v, field.dataType()) : QVariant();
    if (value::same(field.value(), converted, field.dataType()))
        return;
    const bool readOnly = field.isReadOnly();
    if (readOnly)
        field.setReadOnly(false);
    // The read-only flag is restored whether setValue succeeds or throws, so a failed write never
    // leaves a computed column editable.
    try {
        field.setValue(converted);
    } catch (...) {
        if (readOnly)
            field.setReadOnly(true);
        throw;
    }
    if (readOnly)
        field.setReadOnly(true);
}

} // namespace

// Required columns come from fieldByName. AnClos and the two derogatory columns come from
// findField and stay null when the dataset lacks them.
DataSetAnnuityRows::DataSetAnnuityRows(DataSet &annuities)
    : m_dataSet(annuities), m_id(&annuities.fieldByName(col::Id_Annuite)),
      m_debutEx(&annuities.fieldByName(col::DebutEx)), m_finEx(&annuities.fieldByName(col::FinEx)),
      m_idExercice(&annuities.fieldByName(col::Id_Exercice)), m_anClos(annuities.findField(col::AnClos)),
      m_amortDerogatoire(annuities.findField(col::AmortDerogatoire)),
      m_soldeAmortDerogatoire(annuities.findField(col::SoldeAmortDerogatoire))
{
    // m_plans is indexed by the TDotType value, so both types must fall within its two entries;
    // each plan takes its column names from AnnuityColumnNames.
    for (const TDotType type : {dtComptable, dtFiscale}) {
        const AnnuityColumnNames &n = AnnuityColumnNames::of(type);
        auto f = [&annuities](const QString &name) { return &annuities.fieldByName(name); };
        m_plans[type] = PlanFields{
            f(n.Forced), f(n.Duree),    f(n.CumulDuree),     f(n.VNCDebut),    f(n.VNCFin),    f(n.ValRes), f(n.Reeval),
            f(n.Prov),   f(n.Dotation), f(n.DotAcquisition), f(n.DotValResid), f(n.DotReeval), f(n.DotProv)};
    }
}

int DataSetAnnuityRows::rowCount() const
{
    return m_dataSet.recordCount();
}

AnnuityRow DataSetAnnuityRows::row(int index) const
{
    auto at = [this, index](const Field *field) { return m_dataSet.valueAt(index, field->index()); };
    AnnuityRow r;
    r.Id_Annuite = int(at(m_id).toLongLong());
    r.DebutEx = at(m_debutEx).value<DateTime>();
    r.FinEx = at(m_finEx).value<DateTime>();
    const QVariant exercice = at(m_idExercice);
    // A null Id_Exercice leaves the optional empty rather than 0.
    if (exercice.isValid())
        r.Id_Exercice = int(exercice.toLongLong());
    // AnClos stays empty when the column is absent, and a null cell reads as false. LoadFromRecord
    // takes an empty AnClos as closed, and LoadFromDataSet loads such rows whatever states are
    // asked for.
    if (m_anClos) {
        const QVariant closed = at(m_anClos);
        r.AnClos = closed.isValid() && closed.toBool();
    }
    if (m_amortDerogatoire)
        r.AmortDerogatoire = currencyOf(at(m_amortDerogatoire));
    if (m_soldeAmortDerogatoire)
        r.SoldeAmortDerogatoire = currencyOf(at(m_soldeAmortDerogatoire));
    for (const TDotType type : {dtComptable, dtFiscale}) {
        const PlanFields &f = m_plans[type];
        AnnuityPlanColumns &c = r.plan(type);
        const QVariant forced = at(f.Forced);
        // Forced is stored as an integer: null or 0 reads false, and cells() writes it back as 1
        // or 0.
        c.Forced = forced.isValid() && forced.toLongLong() != 0;
        c.Duree = floatOf(at(f.Duree));
        c.CumulDuree = floatOf(at(f.CumulDuree));
        c.VNCDebut = currencyOf(at(f.VNCDebut));
        c.VNCFin = currencyOf(at(f.VNCFin));
        c.ValRes = currencyOf(at(f.ValRes));
        c.Reeval = currencyOf(at(f.Reeval));
        c.Prov = currencyOf(at(f.Prov));
        c.Dotation = currencyOf(at(f.Dotation));
        c.DotAcquisition = currencyOf(at(f.DotAcquisition));
        c.DotValResid = currencyOf(at(f.DotValResid));
        c.DotReeval = currencyOf(at(f.DotReeval));
        c.DotProv = currencyOf(at(f.DotProv));
    }
    return r;
}

// Linear scan on Id_Annuité; -1 when no row matches, and UpdateDataSet then inserts a new row.
int DataSetAnnuityRows::locate(int idAnnuite) const
{
    const int count = m_dataSet.recordCount();
    for (int i = 0; i < count; ++i)
        if (m_dataSet.valueAt(i, m_id->index()).toLongLong() == idAnnuite)
            return i;
    return -1;
}

std::vector<std::pair<Field *, QVariant>> DataSetAnnuityRows::cells(const AnnuityRow &values) const
{
    std::vector<std::pair<Field *, QVariant>> cells;
    // 31 cells at most: DébutEx, FinEx and Id_Exercice, the two optional derogatory columns, and
    // 13 columns for each of the two plans (3 + 2 + 26). Id_Annuité and AnClos are never written.
    cells.reserve(31);
    cells.emplace_back(m_debutEx, QVariant::fromValue(values.DebutEx));
    cells.emplace_back(m_finEx, QVariant::fromValue(values.FinEx));
    cells.emplace_back(m_idExercice, values.Id_Exercice ? QVariant(qint64(*values.Id_Exercice)) : QVariant());
    if (m_amortDerogatoire)
        cells.emplace_back(m_amortDerogatoire, variantOf(values.AmortDerogatoire));
    if (m_soldeAmortDerogatoire)
        cells.emplace_back(m_soldeAmortDerogatoire, variantOf(values.SoldeAmortDerogatoire));
    for (const TDotType type : {dtComptable, dtFiscale}) {
        const PlanFields &f = m_plans[type];
        const AnnuityPlanColumns &c = values.plan(type);
        cells.emplace_back(f.Forced, QVariant(qint64(c.Forced ? 1 : 0)));
        cells.emplace_back(f.Duree, variantOf(c.Duree));
        cells.emplace_back(f.CumulDuree, variantOf(c.CumulDuree));
        cells.emplace_back(f.VNCDebut, variantOf(c.VNCDebut));
        cells.emplace_back(f.VNCFin, variantOf(c.VNCFin));
        cells.emplace_back(f.ValRes, variantOf(c.ValRes));
        cells.emplace_back(f.Reeval, variantOf(c.Reeval));
        cells.emplace_back(f.Prov, variantOf(c.Prov));
        cells.emplace_back(f.Dotation, variantOf(c.Dotation));
        cells.emplace_back(f.DotAcquisition, variantOf(c.DotAcquisition));
        cells.emplace_back(f.DotValResid, variantOf(c.DotValResid));
        cells.emplace_back(f.DotReeval, variantOf(c.DotReeval));
        cells.emplace_back(f.DotProv, variantOf(c.DotProv));
    }
    return cells;
}

void DataSetAnnuityRows::write(const AnnuityRow &values)
{
    for (const auto &[field, v] : cells(values))
        assign(*field, v);
}

void DataSetAnnuityRows::post(int index, const AnnuityRow &values)
{
    // A row that already holds these values is left alone: no edit, no move.
    const std::vector<std::pair<Field *, QVariant>> wanted = cells(values);
    // Uses the same coercion and comparison as assign(), so the dataset enters edit mode only when
    // at least one cell would really change.
    const bool differs = std::any_of(wanted.begin(), wanted.end(), [this, index](const auto &cell) {
        const Field &field = *cell.first;
        const QVariant converted = cell.second.isValid() ? value::coerce(cell.second, field.dataType()) : QVariant();
        return !value::same(m_dataSet.valueAt(index, field.index()), converted, field.dataType());
    });
    if (!differs)
        return;
    // The row must be current before edit(). Any exception from write() cancels the edit before it
    // is rethrown.
    m_dataSet.moveTo(index);
    m_dataSet.edit();
    try {
        write(values);
    } catch (...) {
        m_dataSet.cancel();
        throw;
    }
    // An edit that ends with no modification is cancelled rather than posted, so no change is
    // logged.
    if (m_dataSet.isModified())
        m_dataSet.post();
    else
        m_dataSet.cancel();
}

int DataSetAnnuityRows::insert(const AnnuityRow &values)
{
    // The record is appended and posted in one step, and is cancelled on failure. The new
    // Id_Annuité is read from the field after the post, once the dataset has filled it in.
    m_dataSet.append();
    try {
        write(values);
        m_dataSet.post();
    } catch (...) {
        m_dataSet.cancel();
        throw;
    }
    return int(m_id->asInteger());
}

} // namespace rz
