#pragma once

// What store tests look at below the façade: the plain fields (epochs, task
// handles, the watch's counters) and the private steps that later areas call.

#include "storyfields.h"

struct StoreInternals {
    static StoryStore::Fields& fields(StoryStore& store) { return *store.m_f; }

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
    static void setStory(StoryStore& store, std::optional<Domain::Story> story) { store.setStory(std::move(story)); }

    // ---- The passage road ----
    static void consume(StoryStore& store, const HostAPI::StreamEvent& frame) { store.consume(frame); }
    static void endStream(StoryStore& store, std::optional<StoryStore::Trouble> failure)
    {
        store.endStream(std::move(failure));
    }
    static void commitSettledStream(StoryStore& store) { store.commitSettledStream(); }
    // A generation as a stream would hold it, without a task.
    static void setGeneration(StoryStore& store, std::optional<TurnGeneration> generation)
    {
        store.assign(store.m_f->passage.generation, std::move(generation), &Store::PassageState::generationChanged);
    }
};
