#pragma once

// The store's stored fields, kept out of storystore.h so that the façade reads
// as an index: what is set once, one object per concern (the store's status,
// the session, the library, drafting, media, the open story, the passage
// road), each declared in its folder, and the façade's change batching. Only
// the store's own files (and its tests, through StoreInternals) include this.

#include "drafting/draftingstate.h"
#include "drafting/draftstore.h"
#include "drafting/storydraft.h"
#include "helper/storyhelper.h"
#include "library/librarystate.h"
#include "media/mediastate.h"
#include "media/narrator.h"
#include "signin/sessionstate.h"
#include "statusstate.h"
#include "story/openstorystate.h"
#include "story/passagestate.h"
#include "storystore.h"
#include "taskhandle.h"

#include <vector>

struct StoryStore::Fields {
    explicit Fields(Environment& environment);

    // ---- Set once ----
    QSettings& defaults;
    SecretStore& secrets;
    const HostEndpoint production;
    const StoryClient::Timing timing;
    const StoryClientFactory clientFactory;
    DraftStore draftStore;
    Narrator narrator;
    StoryHelper helper;
    // Cancelled when the store goes.
    CancelToken lifetime;

    // ---- The concerns, each in its own folder ----
    Store::StatusState status;
    Store::SessionState session;
    Store::LibraryState library;
    Store::DraftingState drafting;
    Store::MediaState media;
    Store::OpenStoryState openStory;
    Store::PassageState passage;

    // ---- The façade's own: change batching (ChangeBatch) ----
    int batchDepth = 0;
    std::vector<Signal> deferredSignals;
};

template <class T>
void StoryStore::assign(T& field, T value, Signal changed)
{
    if (field == value)
        return;
    field = std::move(value);
    notify(changed);
}
