/*
 * Adds up a row's widths and gaps.
 */
#include "compactfit.h"

namespace CompactFit {

bool needed(const QList<int>& naturalWidths, int gap, int width)
{
    if (width <= 0 || naturalWidths.isEmpty())
        return false;
    int line = gap * int(naturalWidths.size() - 1);
    for (int natural : naturalWidths)
        line += natural;
    // An exact fit stays normal: 40 + 40, gap 8, fits 88.
    return line > width;
}

} // namespace CompactFit
