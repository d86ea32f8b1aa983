#include "storyfields.h"

// Following and rejoining a passage the host is writing.

// Joins the passage the host is still writing for a story just opened; true
// when one was joined. Nothing is joined yet.
QCoro::Task<bool> StoryStore::adoptLivePassage(Domain::Story, quint64)
{
    co_return false;
}
