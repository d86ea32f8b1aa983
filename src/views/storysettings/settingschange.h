#pragma once

// The one way the story's settings screens send a change: a task of its own
// that awaits the store's apply with a request of one field, drops the
// result and swallows every exception (the store has already reported a
// failure where the reader sees it). The task is not tied to the screen, so
// a change sent just before the screen closes still completes and is adopted.
// A value equal to the stored one is sent all the same.

#include "settingscontracts.h"

class StoryStore;

void sendSettingsChange(StoryStore& store, HostAPI::UpdateSettingsRequest request);
