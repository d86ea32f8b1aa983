#pragma once

// The store's stored fields, kept out of storystore.h so that the façade reads
// as an index: one object per concern (the session, the library, drafting,
// media, the open story, the passage road), each declared in its folder, and
// what the whole store shares. Only the store's own files (and its tests,
// through StoreInternals) include this.

#include "drafting/draftingstate.h"
#include "drafting/draftstore.h"
#include "drafting/storydraft.h"
#include "helper/storyhelper.h"
#include "library/librarystate.h"
#include "media/mediastate.h"
#include "media/narrator.h"
#include "signin/sessionstate.h"
#include "story/openstorystate.h"
#include "story/passagestate.h"
#include "storystore.h"
#include "taskhandle.h"

#include <QHash>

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
    Store::SessionState session;
    Store::LibraryState library;
    Store::DraftingState drafting;
    Store::MediaState media;
    Store::OpenStoryState openStory;
    Store::PassageState passage;

    // ---- Observed ----
    HostEndpoint endpoint;
    BusySet busy;
    std::optional<Trouble> lastFailure;
    std::optional<TurnGeneration::Origin> lastFailedOrigin;
    std::optional<Trouble> hostNotice;
    bool showsAccount = false;
    QList<HostAPI::WorldTheme> worldThemes;
    QMap<QString, Domain::GameState> readerGameDrafts;
    QMap<QString, QString> readerCarryDrafts;
    bool showsPaths = false;
    std::optional<QString> pathsFocusID;

    // ---- Plain ----
    // The world-theme request under way, shared by every caller of the same
    // session and host; a request of an ended session is shared by no one.
    struct WorldThemesRequest {
        quint64 session = 0;
        HostEndpoint endpoint;
    };
    std::optional<WorldThemesRequest> worldThemesRequest;

    // Change batching.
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
