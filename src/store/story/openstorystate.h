#pragma once

// The story open on screen: the story as the store holds it, the one being
// opened, the cursor for older turns, and the erase held back in its undo
// window. The store's story files (story/) change it; opening another story
// or ending the session starts it over.

#include "story/pendingerase.h"
#include "storypage.h"
#include "taskhandle.h"

#include <QString>

#include <optional>

namespace Store {

struct OpenStoryState {
    // ---- Observed ----
    std::optional<Domain::Story> story;
    std::optional<QString> openingStoryID;
    std::optional<qint64> nextTurnPageBefore;
    bool isLoadingEarlierTurns = false;
    std::optional<PendingErase> pendingErase;
    bool isConfirmingErase = false;

    // ---- Plain ----
    // Moves with every story opened or closed: a task remembers it at its
    // start and drops its result when it has moved on.
    quint64 epoch = 0;
    // The undo window's timer.
    std::optional<TaskHandle> eraseTask;
};

} // namespace Store
