#pragma once

// The store's plain fields, for the one test that plants a state no public
// operation reaches: a newer erase timer in place when an older one fires.

#include "storyfields.h"

struct StoreInternals {
    static StoryStore::Fields& fields(StoryStore& store) { return *store.m_f; }

};
