/*
 * Turns a column-lookup function into the input records of the plan engine and the disposal gain,
 * converting each value as the dataset's fields would. It keeps no state: each call reads its
 * columns by name through the function it is given, so a folder row and the module's row are
 * handled the same way.
 */
#include "assets/engine/AssetValues.h"

#include "assets/engine/AssetColumns.h"
#include "platform/data/FieldValue.h"

namespace rz {

namespace {

// Each read converts as the dataset's fields do (Field::asInteger and the
// like): a null is 0, the empty date or false.
int integerOf(const QVariant &v)
{
    // An invalid variant gives 0; anything else is coerced to integer and narrowed from long long
    // to int.
    return v.isValid() ? int(value::coerce(v, FieldType::Integer).toLongLong()) : 0;
}

Currency currencyOf(const QVariant &v)
{
    // When the coercion yields an invalid variant, the zero Currency is returned.
    const QVariant c = value::coerce(v, FieldType::Currency);
    return c.isValid() ? c.value<Currency>() : Currency();
}

DateTime dateOf(const QVariant &v)
{
    const QVariant d = value::coerce(v, FieldType::DateTime);
    return d.isValid() ? d.value<DateTime>() : DateTime();
}

bool flagOf(const QVariant &v)
{
    // There is no validity check here: an invalid variant converts to false through
    // QVariant::toBool.
    return value::coerce(v, FieldType::Boolean).toBool();
}

} // namespace

PlanAsset planAssetOf(const AssetValues &value)
{
    PlanAsset asset;
    asset.Id_TypeAnnee = integerOf(value(col::Id_TypeAnnee));
    asset.DateAcquisition = dateOf(value(col::DateAcquisition));
    asset.DateMiseEnService = dateOf(value(col::DateMiseEnService));
    asset.Id_RegleCalculComptable = integerOf(value(col::Id_RegleCalculComptable));
    asset.Id_RegleCalculFiscale = integerOf(value(col::Id_RegleCalculFiscale));
    asset.DureeVieComptable = integerOf(value(col::DureeVieComptable));
    asset.DureeVieFiscale = integerOf(value(col::DureeVieFiscale));
    asset.Id_Plafond = integerOf(value(col::Id_Plafond));
    asset.Id_TypeCession = integerOf(value(col::Id_TypeCession));
    asset.DateCession = dateOf(value(col::DateCession));
    asset.DotationComp = flagOf(value(col::DotationComp));
    asset.ValeurResiduelle = currencyOf(value(col::ValeurResiduelle));
    asset.ExClosStockDotCpt = currencyOf(value(col::ExClosStockDotCpt));
    asset.ExClosStockDotFisc = currencyOf(value(col::ExClosStockDotFisc));
    asset.BaseComptable = currencyOf(value(col::BaseComptable));
    asset.BaseFiscale = currencyOf(value(col::BaseFiscale));
    return asset;
}

DisposalFacts disposalFactsOf(const AssetValues &value)
{
    DisposalFacts facts;
    facts.MontantCession = currencyOf(value(col::MontantCession));
    facts.TVAReversee = currencyOf(value(col::TVAReversee));
    facts.ValeurHT = currencyOf(value(col::ValeurHT));
    // Only whether a rule id is set matters here, not which rule it is.
    facts.HasAccountingRule = integerOf(value(col::Id_RegleCalculComptable)) != 0;
    // The life is read as an integer and then widened, so any fraction is dropped before it
    // becomes a double.
    facts.DureeVieComptable = double(integerOf(value(col::DureeVieComptable)));
    facts.Id_Nature = integerOf(value(col::Id_Nature));
    facts.DateAcquisition = dateOf(value(col::DateAcquisition));
    return facts;
}

} // namespace rz
