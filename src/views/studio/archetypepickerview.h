#pragma once

// Picks up to two voice archetypes of the built-in library for one character
// of the draft. Every choice goes straight into the character; nothing is
// saved on close.

#include "drafting/storydraft.h"

#include <QWidget>

#include <functional>

class BundledLibrary;

class ArchetypePickerView final : public QWidget {
    Q_OBJECT
public:
    // `dismiss` closes the sheet that holds the picker.
    ArchetypePickerView(const BundledLibrary& content, StoryDraft::Character character, std::function<void()> dismiss,
                        QWidget* parent = nullptr);

private:
    const BundledLibrary& m_content;
    StoryDraft::Character m_character;
    std::function<void()> m_dismiss;
};
