#pragma once

#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"

#include <optional>

namespace rz {

/// What the disposal gain of an asset reads: the asset's disposal, its amounts,
/// its accounting plan and its folder's tax system.
struct DisposalFacts
{
    int Id_TypeCession = 0; ///< 0: not disposed of; 301: a sale
    Currency MontantCession;
    Currency TVAReversee;
    Currency ValeurHT;
    Currency CumsDot; ///< accounting depreciation of the plan: its annuities and what the closed years carry
    bool HasAccountingRule = false;
    double DureeVieComptable = 0; ///< months
    Currency SumRevaluations;
    Currency SumProvisions;
    int TypeImpot = 0; ///< 901: the folder is taxed on income; 902: corporate tax
    int Id_Nature = 0;
    DateTime DateAcquisition;
    DateTime DateCession;
};

/// The gain (or loss, negative) of a disposal split into its short-term and
/// long-term parts, as the asset row stores them in PlusOuMoinsValueCT and
/// PlusOuMoinsValueLT. Both are null for an asset not disposed of, and for the
/// disposal types that carry no gain (302 to 305).
struct DisposalGain
{
    std::optional<Currency> PlusOuMoinsValueCT;
    std::optional<Currency> PlusOuMoinsValueLT;

    /// The gain of the disposal described by \a facts, exact to the last decimal.
    static DisposalGain compute(const DisposalFacts &facts);

    /// True when the asset was held at least two years: the disposal day is on
    /// or after the acquisition day two years later. Times of day are ignored.
    /// Two years after a 29 February is 28 February, the last day of that month.
    /// This is a calendar rule on purpose, not a month span above 24: the law
    /// makes short-term the gain on goods "acquis depuis moins de deux ans"
    /// (CGI art. 39 duodecies), so a disposal on the day before the second
    /// anniversary stays short-term, whereas its month span, whose partial
    /// months count in days, already exceeds 24.
    static bool isLongTerm(DateTime dateAcquisition, DateTime dateCession);

    /// True when the stored columns must be rewritten with this result: a null
    /// result clears columns that hold a non-zero amount; an amount is written
    /// when it differs from the stored one (a null column counts as 0).
    bool differsFrom(const std::optional<Currency> &storedCT, const std::optional<Currency> &storedLT) const;

    bool operator==(const DisposalGain &) const = default;
};

} // namespace rz
