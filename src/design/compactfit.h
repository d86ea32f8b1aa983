#pragma once

// When a row of controls goes compact: the one rule for every row that keeps
// a tighter look for a narrow column (the mode chips, a passage's controls).
// At their normal size the controls stand on one line with their gaps; once
// that line would run past the width the row has, each takes less room round
// its title or symbol, never less than the least target a pointer can hit.

#include <QList>

namespace CompactFit {

// The least width and height of anything a click or tap must find.
inline constexpr int leastTarget = 24;

// Whether controls of these natural widths, `gap` apart, need their compact
// size to stand on one line `width` wide. A width of zero or less (a row not
// laid out yet) never does, nor does an empty row.
bool needed(const QList<int>& naturalWidths, int gap, int width);

} // namespace CompactFit
