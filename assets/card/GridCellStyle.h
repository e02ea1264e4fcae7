#pragma once

#include <QtGui/QColor>

namespace rz {

/// What the look of a cell of the card's plan and entry grids depends on.
struct GridCellFacts
{
    bool annuityColumn = false; ///< the annuity of the cell's plan (DotationComptable, DotationFiscale)
    bool forced = false;        ///< that annuity was typed (SaisieDCForcée, SaisieDFForcée)
    bool closedYear = false;    ///< the row's financial year is closed (AnClos)
    bool cancelled = false;     ///< an entry that was cancelled (Annulée)
};

/// The folder's display colours of the grids.
struct GridColors
{
    QColor forcedText; ///< ForcedDotEditColor
    QColor forcedBack; ///< ForcedDotBackColor
    QColor closedText; ///< ClosedAnTextColor
};

/// How a cell looks when it is not selected (a selected cell takes the
/// selection's colours); an invalid colour and a point size 0 leave the
/// grid's own.
struct GridCellStyle
{
    bool bold = false;
    bool italic = false;
    int pointSize = 0;
    QColor text;
    QColor background;
    bool operator==(const GridCellStyle &) const = default;
};

/// The one rule of the grid colours: a forced annuity is bold in the forced
/// colour, on the forced background while its year is open; the other cells
/// of a closed year take the closed-year colour; a cancelled entry is italic
/// at size 6.
GridCellStyle gridCellStyle(const GridCellFacts &facts, const GridColors &colors);

} // namespace rz
