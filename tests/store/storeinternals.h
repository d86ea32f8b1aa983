#pragma once

// What store tests look at below the façade: the plain fields (epochs, task
// handles, the watch's counters) and the private steps that later areas call.

#include "storyfields.h"

struct StoreInternals {
    static StoryStore::Fields& fields(StoryStore& store) { return *store.m_f; }

    static void scheduleLinkWatch(StoryStore& store, qint64 ms) { store.scheduleLinkWatch(ms); }

    // Stands in for a passage being written: a generation and its task.
    static TaskHandle startFakeStream(StoryStore& store)
    {
        auto& f = *store.m_f;
        f.passage.generation.emplace(TurnGeneration::Origin::action(Domain::ActionMode::act, QStringLiteral("Go on.")),
                             f.openStory.story ? f.openStory.story->revision : 0);
        const TaskHandle handle;
        f.passage.streamTask = handle;
        return handle;
    }
    static void setLastFailedOrigin(StoryStore& store, std::optional<TurnGeneration::Origin> origin)
    {
        store.setLastFailedOrigin(std::move(origin));
    }
    static void setConnection(StoryStore& store, Store::Connection connection)
    {
        store.setConnection(std::move(connection));
    }
    static void setStory(StoryStore& store, std::optional<Domain::Story> story) { store.setStory(std::move(story)); }

    // Pictures: what the passage stream does with an "image_job" frame.
    static void startPollingJobs(StoryStore& store) { store.startPolling(StoryStore::Poll::jobs); }
    // ---- The passage road ----
    static void narrateIfAsked(StoryStore& store, const QString& previousVariantID)
    {
        store.narrateIfAsked(previousVariantID);
    }
    static void recoverPendingAction(StoryStore& store, const Domain::Story& story)
    {
        store.recoverPendingAction(story);
    }
    static std::optional<Store::PendingAction> pendingAction(StoryStore& store, const QString& storyID)
    {
        return store.pendingAction(storyID);
    }
};
