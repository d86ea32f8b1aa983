#pragma once

// The read-aloud control of a passage's row. It follows the narrator: busy
// while this passage's speech is being fetched, "Stop reading" in the
// accent's colour while it is spoken, "Read aloud" otherwise (speech about
// another passage and voice samples leave it alone). A press starts reading
// this version of the passage, or stops it. It is never disabled.

#include "domainmodels.h"
#include "glyphbutton.h"

class StoryStore;

class SpeakButton : public GlyphButton
{
    Q_OBJECT
public:
    SpeakButton(StoryStore& store, Domain::Turn turn, Domain::QuillmereVariant variant,
                QWidget* parent = nullptr);

    void setPassage(Domain::Turn turn, Domain::QuillmereVariant variant);
    bool isSpeaking() const;
    bool isFetching() const;

private:
    void refresh();

    StoryStore& m_store;
    Domain::Turn m_turn;
    Domain::QuillmereVariant m_variant;
};
