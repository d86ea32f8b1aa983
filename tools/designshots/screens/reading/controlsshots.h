#pragma once

// Sample sheets for the design shots: the story head over a passage with its
// whole control row (read aloud, notes, the studio readout), the undo bar and
// the search bar with hits; and the passage editor with a recovered copy.

class QWidget;
class StoryStore;

namespace ControlsShots {

QWidget* controls(StoryStore& store);
QWidget* editor(StoryStore& store);

} // namespace ControlsShots
