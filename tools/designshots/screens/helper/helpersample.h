#pragma once

// A helper conversation of every shape, for the design sheets: answered
// exchanges with folded steps and repairs, a stopped and a failed one, a
// pending removal, and (when `live`) an answer still being written.

class StoryHelper;

namespace HelperSample {

void fill(StoryHelper& helper, bool live);

} // namespace HelperSample
