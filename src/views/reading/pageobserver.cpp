/*
 * Turns scroll geometry into readings and compares two of them to decide which screen state
 * changes, keeping no state itself.
 */
#include "pageobserver.h"

#include <cmath>

namespace PageObserver {

Reading reading(qreal viewportHeight, qreal offset, qreal contentHeight)
{
    // With 1000 of content and a 600 view, offset 350 leaves 50 and is at the foot; 340 leaves 60
    // and is not.
    return {.area = std::round(viewportHeight),
            .atFoot = contentHeight - (offset + viewportHeight) <= footReach,
            .offset = offset,
            .contentHeight = contentHeight};
}

Outcome observe(const std::optional<Reading>& previous, const Reading& next, bool measured, bool atFoot)
{
    Outcome outcome{.measured = measured};
    if (previous && *previous == next)
        return outcome;
    if (!measured || !previous || previous->area != next.area) {
        const bool wasMeasured = measured;
        outcome.measured = true;
        outcome.readingArea = next.area < 0 ? 0 : next.area;
        // A resize at the foot returns before next.atFoot is looked at, so the new height alone
        // can't unset it.
        if (wasMeasured && atFoot) {
            outcome.keepFoot = next.area > 0;
            return outcome;
        }
    }
    if (atFoot != next.atFoot)
        outcome.atFoot = next.atFoot;
    return outcome;
}

} // namespace PageObserver
