#pragma once

// "More options": five sections, closed at first, for everything the reader
// may set but need not. Host fills write into them open or closed.

#include "studio/studiocontext.h"

#include <QList>
#include <QWidget>

class CharacterDetailsBlock;
class CompanionBlock;
class Disclosure;
class InkLabel;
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

    InkLabel* heading() const { return m_heading; }
    InkLabel* line() const { return m_line; }
    // The five sections, in the order shown.
    const QList<Disclosure*>& sections() const { return m_sections; }

private:
    // One section: the disclosure holding `content`, with a rule below it.
    void group(const QString& label, const QString& summary, QWidget* content);

    StudioContext m_context;
    CharacterDetailsBlock* m_character;
    StoryBlock* m_story;
    CompanionBlock* m_companions;
    NotesBlock* m_notes;
    TellingBlock* m_telling;
    InkLabel* m_heading;
    InkLabel* m_line;
    QList<Disclosure*> m_sections;
};
