#pragma once

// Everything about the reader's own character beyond name, pronouns and point
// of view: age, role, looks, nature, history, wants, fears, secrets, voice.
// Every binding reads and writes the draft's protagonist of the moment.

#include "studio/studiocontext.h"

#include <QWidget>

#include <functional>

class CharacterDetailsBlock final : public QWidget {
    Q_OBJECT
public:
    // `onPickVoice` opens the voice archetype picker for the protagonist.
    CharacterDetailsBlock(StudioContext context, std::function<void()> onPickVoice, QWidget* parent = nullptr);

private:
    StudioContext m_context;
    std::function<void()> m_onPickVoice;
};
