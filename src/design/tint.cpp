/*
 * Derives a selected tile's colours from the accent found at the moment of the call, so a kept
 * result goes stale once that accent changes.
 */
#include "tint.h"

#include "theme.h"

namespace Tint {

AdaptiveColor selectedFill(const QWidget* widget)
{
    return Theme::paletteFor(widget).base.withOpacity(selectedWash);
}

AdaptiveColor selectedOutline(const QWidget* widget)
{
    return Theme::paletteFor(widget).base;
}

AdaptiveColor selectedMark(const QWidget* widget)
{
    return Theme::paletteFor(widget).base;
}

AdaptiveColor selectedText(const QWidget* widget)
{
    return Theme::paletteFor(widget).lit;
}

} // namespace Tint
