/*
 * Computes a year's non-deductible depreciation. A derogatory asset hands the difference between
 * its charges to DerogatoryBalance. Any other asset takes the larger of its excess over the tax
 * charge and its above-ceiling share, never below zero.
 */
#include "assets/engine/AddBack.h"

#include "assets/engine/DerogatoryBalance.h"
#include "framework/ZEPHUtils.h"

#include <algorithm>

namespace rz {

// Example: charges of 1000 and 800, a base of 30000 and a ceiling of 20000 give an excess of 200
// and a share of 333.33, so the result is 333.33.
Currency AddBack::of(const Asset &asset, Currency accountingCharge, Currency taxCharge, Currency movement, int decimals)
{
    if (asset.Derogatoire)
        return DerogatoryBalance::addBack(taxCharge - accountingCharge, movement);
    const Currency beyondTax = accountingCharge - taxCharge;
    const Currency aboveCeiling = ceilingShare(accountingCharge, asset.Base, asset.Ceiling, decimals);
    return std::max({beyondTax, aboveCeiling, Currency()});
}

Currency AddBack::ceilingShare(Currency charge, Currency base, Currency ceiling, int decimals)
{
    // Requiring base > ceiling > 0 also keeps the division away from zero.
    if (!(ceiling > Currency()) || !(base > ceiling))
        return Currency();
    return Currency::fromLongDouble(
        fnArrondi(charge.toLongDouble() * (base - ceiling).toLongDouble() / base.toLongDouble(), decimals));
}

} // namespace rz
