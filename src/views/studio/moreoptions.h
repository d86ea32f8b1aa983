#pragma once

// "More options": five sections, closed at first, for everything the reader
// may set but need not. Host fills write into them open or closed.

#include "studio/studiocontext.h"

#include <QWidget>

class CharacterDetailsBlock;
class CompanionBlock;
class Disclosure;
class NotesBlock;
class StoryBlock;
class TellingBlock;

class MoreOptions final : public QWidget {
    Q_OBJECT
public:
    explicit MoreOptions(StudioContext context, QWidget* parent = nullptr);

    CharacterDetailsBlock* characterDetails() const { return m_character; }
    StoryBlock* storyBlock() const { return m_story; }
    CompanionBlock* companions() const { return m_companions; }
    NotesBlock* notes() const { return m_notes; }
    TellingBlock* telling() const { return m_telling; }

private:
    StudioContext m_context;
    CharacterDetailsBlock* m_character;
    StoryBlock* m_story;
    CompanionBlock* m_companions;
    NotesBlock* m_notes;
    TellingBlock* m_telling;
};
