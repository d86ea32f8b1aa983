#pragma once

// What every block of the new-story studio is given: the store, the draft
// being edited, the story ideas, the studio's write and voice callbacks. Blocks edit
// the draft directly and call `changed()` after the edits that save the
// recovery copy (typing never does).

#include "draftcontracts.h"
#include "drafting/storydraft.h"

#include <QList>

#include <functional>

class BundledLibrary;
class DeveloperTools;
class SparkLibrary;
class StoryStore;
class StudioField;
class StudioTokens;

struct StudioContext {
    StoryStore* store = nullptr;
    StoryDraft* draft = nullptr;
    SparkLibrary* sparks = nullptr;
    // Has the host fill these fields; an empty list fills the whole draft.
    std::function<void(QList<HostAPI::DraftField>)> write = {};
    // The built-in voice archetypes characters' voices are chosen from.
    const BundledLibrary* content = nullptr;
    // Reveals the telling block's runner and reading controls; none hides them.
    DeveloperTools* developer = nullptr;
    // Opens the voice archetype picker for this character of the draft.
    std::function<void(StoryDraft::Character)> pickVoice = {};

    // The draft's edit hook: saves the recovery copy.
    void changed() const
    {
        if (draft && draft->onChange)
            draft->onChange();
    }
};

// Shows `text` in the field only when it differs, so the cursor of a reader
// typing there stays where it is.
void showText(StudioField* field, const QString& text);

// A field's hold, busy and write state from the draft and the store.
void followFieldState(StudioField* field, HostAPI::DraftField which, const StudioContext& context);

// The same for a list field of the draft.
void followFieldState(StudioTokens* tokens, HostAPI::DraftField which, const StudioContext& context);
