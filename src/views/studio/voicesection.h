#pragma once

// How one character of a new story talks: the voice archetypes chosen for it,
// with the button that opens the archetype picker, and its own voice profile
// whose filled fields win over the blend. It follows the character in place:
// choices made in the picker and edits elsewhere show at once, and typing
// here keeps the cursor.

#include "drafting/storydraft.h"

#include <QWidget>

#include <functional>

class BundledLibrary;
class Disclosure;
class EmberButton;
class InkField;
class QLabel;

class VoiceSection final : public QWidget {
    Q_OBJECT
public:
    VoiceSection(const BundledLibrary& content, StoryDraft::Character character, std::function<void()> onPickVoice,
                 QWidget* parent = nullptr);

    const StoryDraft::Character& character() const { return m_character; }
    // Shows and edits another character in the same place (the draft's
    // protagonist was replaced); the group stays open or closed.
    void setCharacter(StoryDraft::Character character);
    // The button and the names line, shown only while the library holds archetypes.
    QWidget* voiceRow() const { return m_voiceRow; }
    EmberButton* voiceButton() const { return m_button; }
    // The names of the chosen archetypes on one line, whole (the label cuts
    // what does not fit); hidden while none is known.
    QLabel* namesLabel() const { return m_names; }
    Disclosure* talk() const { return m_talk; }
    // Cadence, Diction, Figures, Humour, Gives away, In a fight.
    const QList<InkField*>& fields() const { return m_fields; }

private:
    void follow();
    void refreshVoiceRow();
    void refreshProfile();

    const BundledLibrary& m_content;
    StoryDraft::Character m_character;
    std::function<void()> m_onPickVoice;
    QWidget* m_voiceRow;
    EmberButton* m_button;
    QLabel* m_names;
    Disclosure* m_talk;
    QList<InkField*> m_fields;
};
