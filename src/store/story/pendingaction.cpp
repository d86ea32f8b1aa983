#include "storyfields.h"

// The reader's move kept until the host has written it.

// Decides from the saved story whether the stored move was written and tells
// the reader. No move is stored yet.
void StoryStore::recoverPendingAction(const Domain::Story&) {}
