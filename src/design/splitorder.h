#pragma once

// A splitter's panes in the order it shows them, for assistive technology.
// Qt puts each pane a splitter takes beneath the others, first among the
// splitter's children, and children are what a screen reader reads in
// order: the pane added last (the reading page beside the library's column,
// the inspector beside the page) would be read before the panes it stands
// after. Tab follows the split by itself (Kit::orderTabsByLayout).

class QSplitter;

namespace Kit {

// Puts the panes of `split` in its order among its children, once its panes
// are in; only panes out of place move.
void orderChildrenBySplit(QSplitter* split);

} // namespace Kit
