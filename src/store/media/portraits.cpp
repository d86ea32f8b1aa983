#include "storyfields.h"

// The open story's portraits.

// Reloads the open story's portrait state and starts or stops its poll. Not yet followed.
QCoro::Task<> StoryStore::refreshPortraits()
{
    co_return;
}
