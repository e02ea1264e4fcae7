#pragma once

#include <QtCore/QString>

namespace rz {

class Connection;

/// Corrections of default data that earlier releases of the program
/// delivered wrong. A folder keeps the default data of its creation and of
/// its upgrades, and a folder already at the program's schema version runs
/// no upgrade step: the corrections are made when a folder is opened, after
/// its version checks. Each correction names a delivered row with every
/// value it was delivered with and the value it takes; a row the user has
/// changed since is left as it is, so a second pass changes nothing.
///
/// The declining-balance coefficients (IM_Coefficients): the second band
/// was once bounded at 49 months and the third at 84; they end at 60 and
/// 73 months ("trois ou quatre ans" up to 59 months, "supérieure à six ans"
/// from 73).
class DeliveredDataFixes
{
public:
    /// Makes the corrections the folder of \a connection still needs, inside
    /// the connection's transaction or in one of its own (a folder that needs
    /// none is only read). Returns the number of rows corrected.
    static int apply(Connection &connection);

    /// What the user is told once rows were corrected: the plans computed with
    /// the earlier values must be computed again.
    static QString notice();
};

} // namespace rz
