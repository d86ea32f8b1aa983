#include "storyfields.h"

// Erasing the last passage with an undo window.

// Sends an erase still waiting in its undo window before an operation that
// needs the story's latest state. Nothing can wait yet.
QCoro::Task<bool> StoryStore::flushPendingErase()
{
    co_return true;
}

// The undo window arrives with the passage edits; until then nothing is hidden.
void StoryStore::beginErase() {}

void StoryStore::undoErase() {}
