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
///
/// The linear formulas of the delivered linear rules (IM_RèglesCalcul, rules
/// 1, 3, 5 and 6): they once counted the months of an annuity from the
/// reference date whatever the rule's prorata; they take the months the plan
/// counts (DVA) over the months left (DVR). A formula column is corrected
/// only while it holds the whole text it was delivered with.
class DeliveredDataFixes
{
public:
    /// The rows corrected, by kind.
    struct Corrections
    {
        int coefficients = 0; ///< rows of IM_Coefficients
        int formulas = 0;     ///< formula columns of IM_RèglesCalcul
    };

    /// Makes the corrections the folder of \a connection still needs, inside
    /// the connection's transaction or in one of its own (a folder that needs
    /// none is only read).
    static Corrections apply(Connection &connection);

    /// What the user is told of \a made: what was corrected, and that the
    /// plans computed with the earlier values must be computed again. Empty
    /// when nothing was.
    static QString notice(const Corrections &made);
};

} // namespace rz
