/*
 * Resumes a running derogatory difference and turns each year's difference into a provision
 * movement.
 */
#include "assets/engine/DerogatoryBalance.h"

namespace rz {

DerogatoryBalance DerogatoryBalance::resumedAt(Currency balance, Currency difference)
{
    if (balance > Currency())
        return DerogatoryBalance(balance);
    return DerogatoryBalance(difference < Currency() ? difference : Currency());
}

Currency DerogatoryBalance::add(Currency yearDifference)
{
    const Currency before = balance();
    m_difference += yearDifference;
    // The movement is the change in the positive part: from -100, adding 150 returns 50.
    return balance() - before;
}

} // namespace rz
