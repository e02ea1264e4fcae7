#pragma once

#include "platform/core/Currency.h"

namespace rz {

/// The derogatory depreciation of an asset, annuity after annuity.
///
/// Each year, the tax charge's excess over the accounting charge builds the
/// provision (account 145) and a year whose accounting charge is the larger
/// takes it back. The provision never falls below zero: a year takes back at
/// most what it holds, and what the accounting charge exceeds beyond that is
/// not deductible (an add-back); the later years whose tax charge is the
/// larger deduct those add-backs first, and only then build the provision
/// again. So the provision is the running difference of the two plans while
/// that is above zero, and zero otherwise; the add-backs not yet deducted are
/// that difference below zero.
class DerogatoryBalance
{
public:
    /// Starts from the running difference \a difference (the tax plan's
    /// depreciation less the accounting plan's so far).
    explicit DerogatoryBalance(Currency difference = {}) : m_difference(difference) {}

    /// Goes on after annuities left as they are: the last of them holds the
    /// provision \a balance, and their running difference is \a difference.
    /// A provision above zero is the whole difference (nothing is waiting to
    /// be deducted); at zero, the add-backs still to deduct are what the
    /// difference says, if it is below zero.
    static DerogatoryBalance resumedAt(Currency balance, Currency difference);

    /// Adds a year whose tax charge exceeds its accounting charge by
    /// \a yearDifference (below zero: the accounting charge is the larger).
    /// Returns the year's movement of the provision: a charge above zero, a
    /// reversal below, never more than the provision held.
    Currency add(Currency yearDifference);

    /// The provision after the years added.
    Currency balance() const { return positivePart(m_difference); }
    /// The running difference of the two plans after the years added.
    Currency difference() const { return m_difference; }

    /// What a year of \a yearDifference whose provision moved by \a movement
    /// adds back (above zero: the accounting charge beyond the tax charge and
    /// beyond the provision) or deducts (below zero: earlier add-backs the
    /// tax charge's excess takes first).
    static Currency addBack(Currency yearDifference, Currency movement) { return movement - yearDifference; }

    /// What the correction of the closed years moves the provision by, in
    /// the first open year: the books hold the provision of the depreciation
    /// they were given for those years (\a storedDifference, the tax less
    /// the accounting ExClosStockDot), while the open years' movements go on
    /// from the provision of what the plans give for them
    /// (\a computedDifference, from ExClosComputedDot). Above zero a charge,
    /// below zero a reversal; zero once the books hold what the plans give.
    static Currency closedYearsCorrection(Currency computedDifference, Currency storedDifference)
    {
        return DerogatoryBalance(computedDifference).balance() - DerogatoryBalance(storedDifference).balance();
    }

private:
    static Currency positivePart(Currency amount) { return amount > Currency() ? amount : Currency(); }

    Currency m_difference;
};

} // namespace rz
