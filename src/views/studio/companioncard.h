#pragma once

// One companion of a new story, edited in place: its name, age, pronouns,
// role and nature, more about them folded away, and how they talk. Typing
// and choosing save nothing by themselves; the card follows the companion's
// own change signals, so a host fill shows at once and the cursor stays.

#include "drafting/storydraft.h"

#include <QWidget>

#include <functional>

class BundledLibrary;
class CompanionPronouns;
class Disclosure;
class GlyphButton;
class InkField;
class InkLabel;
class TokenEditor;
class VoiceSection;

struct CompanionCardArgs {
    std::function<void()> onRemove = {};
    std::function<void()> onPickVoice = {};
    // The voice archetypes; no voice section without them.
    const BundledLibrary* content = nullptr;
};

class CompanionCard final : public QWidget {
    Q_OBJECT
public:
    CompanionCard(StoryDraft::Character companion, CompanionCardArgs args, QWidget* parent = nullptr);

    const StoryDraft::Character& companion() const { return m_companion; }

    // The name trimmed, or "Unnamed" while it is blank.
    static QString shownName(const CharacterDraft& companion);
    // The hint beside "More about them" while nothing inside is filled in.
    static QString moreSummary(const CharacterDraft& companion);

    InkLabel* heading() const { return m_heading; }
    GlyphButton* removeButton() const { return m_remove; }
    InkField* nameField() const { return m_name; }
    InkField* ageField() const { return m_age; }
    InkField* roleField() const { return m_role; }
    InkField* natureField() const { return m_nature; }
    InkField* appearanceField() const { return m_appearance; }
    InkField* historyField() const { return m_history; }
    InkField* wantsField() const { return m_wants; }
    InkField* fearsField() const { return m_fears; }
    TokenEditor* secretsEditor() const { return m_secrets; }
    CompanionPronouns* pronouns() const { return m_pronouns; }
    Disclosure* more() const { return m_more; }
    VoiceSection* voiceSection() const { return m_voice; }

private:
    void refreshName();
    void refreshSummary();

    StoryDraft::Character m_companion;
    InkLabel* m_heading;
    GlyphButton* m_remove;
    InkField* m_name;
    InkField* m_age;
    InkField* m_role;
    InkField* m_nature;
    InkField* m_appearance;
    InkField* m_history;
    InkField* m_wants;
    InkField* m_fears;
    TokenEditor* m_secrets;
    CompanionPronouns* m_pronouns;
    Disclosure* m_more;
    VoiceSection* m_voice = nullptr;
};
