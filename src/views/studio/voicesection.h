#pragma once

// How one character of a new story talks: the voice archetypes chosen for it,
// with the button that opens the archetype picker, and its own voice profile
// whose filled fields win over the blend.

#include "drafting/storydraft.h"

#include <QWidget>

#include <functional>

class BundledLibrary;

class VoiceSection final : public QWidget {
    Q_OBJECT
public:
    VoiceSection(const BundledLibrary& content, StoryDraft::Character character, std::function<void()> onPickVoice,
                 QWidget* parent = nullptr);

private:
    const BundledLibrary& m_content;
    StoryDraft::Character m_character;
    std::function<void()> m_onPickVoice;
};
