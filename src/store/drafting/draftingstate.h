#pragma once

// What the store holds of a new story being drafted: the identity its
// drafts are kept under, the studio's draft and its recovery copy, the idea
// it was started from, and the fields the host is filling in.

#include "creation/starteridea.h"
#include "drafting/storydraft.h"
#include "drafting/storydraftrecovery.h"

#include <QPointer>
#include <QSet>
#include <QString>

#include <optional>

namespace Store {

struct DraftingState {
    QString draftIdentity;
    bool isCreatingStory = false;
    QSet<QString> draftingFields;
    QPointer<StoryDraft> creationDraft;
    std::optional<StoryDraftRecovery> creationRecovery;
    std::optional<StarterIdea> creationIdea;
};

} // namespace Store
