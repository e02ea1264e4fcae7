/*
 * Turns a cell's facts into its style, starting from defaults that leave the grid's own look, so a
 * plain cell of an open year changes nothing.
 */
#include "assets/card/GridCellStyle.h"

namespace rz {

GridCellStyle gridCellStyle(const GridCellFacts &facts, const GridColors &colors)
{
    GridCellStyle style;
    if (facts.annuityColumn && facts.forced) {
        style.bold = true;
        style.text = colors.forcedText;
        if (!facts.closedYear)
            style.background = colors.forcedBack;
    } else if (facts.closedYear) {
        style.text = colors.closedText;
    }
    if (facts.cancelled) {
        style.italic = true;
        style.pointSize = 6;
    }
    return style;
}

} // namespace rz
