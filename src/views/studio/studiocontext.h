#pragma once

// What every block of the new-story studio is given: the store, the draft
// being edited, the story ideas and the studio's write callback. Blocks edit
// the draft directly and call `changed()` after the edits that save the
// recovery copy (typing never does).

#include "draftcontracts.h"
#include "drafting/storydraft.h"

#include <QList>

#include <functional>

class SparkLibrary;
class StoryStore;
class StudioField;

struct StudioContext {
    StoryStore* store = nullptr;
    StoryDraft* draft = nullptr;
    SparkLibrary* sparks = nullptr;
    // Has the host fill these fields; an empty list fills the whole draft.
    std::function<void(QList<HostAPI::DraftField>)> write = {};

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
