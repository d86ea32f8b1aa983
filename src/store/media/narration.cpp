#include "storyfields.h"

// Reading a newly settled passage aloud.

// Hands the latest passage to the narrator when the story asks for it and it
// is not the version that was latest before. The narrator does not speak yet.
void StoryStore::narrateIfAsked(const QString&) {}
