#include "studio/voicesection.h"

VoiceSection::VoiceSection(const BundledLibrary& content, StoryDraft::Character character,
                           std::function<void()> onPickVoice, QWidget* parent)
    : QWidget(parent), m_content(content), m_character(std::move(character)), m_onPickVoice(std::move(onPickVoice))
{
}
