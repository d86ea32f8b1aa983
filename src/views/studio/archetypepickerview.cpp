#include "studio/archetypepickerview.h"

ArchetypePickerView::ArchetypePickerView(const BundledLibrary& content, StoryDraft::Character character,
                                         std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), m_content(content), m_character(std::move(character)), m_dismiss(std::move(dismiss))
{
}
