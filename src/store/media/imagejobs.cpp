#include "storyfields.h"

// The open story's image jobs.

// Reloads the open story's jobs and starts or stops their poll. Not yet followed.
QCoro::Task<> StoryStore::refreshImageJobs()
{
    co_return;
}
