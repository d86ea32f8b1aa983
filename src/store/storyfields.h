#pragma once

// The store's stored fields, kept out of storystore.h so that the façade reads
// as an index: what is set once, one object per concern (the store's status,
// the session, the library, drafting, media, the open story, the passage
// road), each declared in its folder, and the façade's change batching. Only
// the store's own files include this.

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

#include <QMetaMethod>

#include <algorithm>
#include <type_traits>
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

    // ---- The façade's own ----
    // Connects each concern's change signals to the façade's of the same name.
    void forwardTo(StoryStore& facade);
    // The concern whose change signals are C's.
    template <class C>
    C& owner();

    // Change batching (ChangeBatch): each signal held once, in the order first raised.
    struct HeldSignal {
        QObject* sender = nullptr;
        QMetaMethod signal;
        friend bool operator==(const HeldSignal&, const HeldSignal&) = default;
    };
    int batchDepth = 0;
    std::vector<HeldSignal> deferredSignals;
};

template <class C>
C& StoryStore::Fields::owner()
{
    if constexpr (std::is_same_v<C, Store::StatusState>)
        return status;
    else if constexpr (std::is_same_v<C, Store::SessionState>)
        return session;
    else if constexpr (std::is_same_v<C, Store::LibraryState>)
        return library;
    else if constexpr (std::is_same_v<C, Store::DraftingState>)
        return drafting;
    else if constexpr (std::is_same_v<C, Store::MediaState>)
        return media;
    else if constexpr (std::is_same_v<C, Store::OpenStoryState>)
        return openStory;
    else if constexpr (std::is_same_v<C, Store::PassageState>)
        return passage;
    else
        static_assert(sizeof(C) == 0, "a concern of the store owns every change signal");
}

template <class C>
void StoryStore::notify(void (C::*changed)())
{
    if (m_closing)
        return;
    C* sender = &m_f->template owner<C>();
    if (m_f->batchDepth > 0) {
        const Fields::HeldSignal held{sender, QMetaMethod::fromSignal(changed)};
        auto& list = m_f->deferredSignals;
        if (std::find(list.begin(), list.end(), held) == list.end())
            list.push_back(held);
        return;
    }
    emit(sender->*changed)();
}

template <class T, class C>
void StoryStore::assign(T& field, T value, void (C::*changed)())
{
    if (field == value)
        return;
    field = std::move(value);
    notify(changed);
}
