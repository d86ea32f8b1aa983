#pragma once

// The read-aloud control of a passage's row. It follows the narrator: busy
// while this passage's speech is being fetched, "Stop reading" in the
// accent's colour while it is spoken, "Read aloud" otherwise (speech about
// another passage and voice samples leave it alone). A press starts reading
// this version of the passage, or stops it. It is never disabled. When the
// reading it started fails (no audio device, say), it tells why right there:
// shown at the button, heard once, and kept as its tooltip until the next press.

#include "domainmodels.h"
#include "glyphbutton.h"

#include <optional>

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
    // Why the reading this button started failed, while it is told.
    const std::optional<QString>& told() const { return m_told; }

private:
    void refresh();
    void tellTrouble();

    StoryStore& m_store;
    Domain::Turn m_turn;
    Domain::QuillmereVariant m_variant;
    // Pressed, and no other reading started since.
    bool m_asked = false;
    std::optional<QString> m_told;
};
