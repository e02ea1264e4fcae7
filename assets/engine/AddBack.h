#pragma once

#include "platform/core/Currency.h"

namespace rz {

/// What a year's depreciation of an asset adds back to the taxable result:
/// the part of its accounting charge that is not deductible ("Amortissements
/// excédentaires (art. 39-4 du CGI) et autres amortissements non
/// déductibles"). The tax forms, the report data and the derogatory
/// provision read this one rule.
class AddBack
{
public:
    /// What the rule reads of the asset.
    struct Asset
    {
        /// The entries book its derogatory depreciation ("Amortissement dérogatoire").
        bool Derogatoire = false;
        /// Its tax base (BaseFiscale) and the ceiling that caps it: the
        /// ceiling of its category in force at its acquisition, as the tax
        /// rules' base reads it (0: none).
        Currency Base, Ceiling;
    };

    /// The add-back of a year whose accounting and tax charges are
    /// \a accountingCharge and \a taxCharge, and whose derogatory provision
    /// moved by \a movement (DerogatoryBalance::add):
    /// - with derogatory depreciation, the accounting charge beyond the tax
    ///   charge and beyond what the provision takes back; below zero, the
    ///   earlier add-backs the tax charge's excess deducts
    ///   (DerogatoryBalance::addBack): the derogatory bridges the accounting
    ///   charge to the tax plan, each year deducting the tax charge;
    /// - without it, the tax deduction is the accounting charge at most, and
    ///   never its share of the value above the ceiling: the larger of the
    ///   accounting charge beyond the tax charge and that share
    ///   (ceilingShare), never below zero.
    /// Amounts at the folder's \a decimals.
    static Currency of(const Asset &asset, Currency accountingCharge, Currency taxCharge, Currency movement,
                       int decimals);

    /// The share of \a charge that answers for the part of \a base above
    /// \a ceiling: charge x (base - ceiling) / base, rounded to \a decimals
    /// (fnArrondi); 0 without a ceiling or for a base at or under it.
    static Currency ceilingShare(Currency charge, Currency base, Currency ceiling, int decimals);
};

} // namespace rz
