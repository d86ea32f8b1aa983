#pragma once

// Everything about the reader's own character beyond name, pronouns and point
// of view: age, role, looks, nature, history, wants, fears, secrets, voice.
// Every binding reads and writes the draft's protagonist of the moment.

#include "studio/studiocontext.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class FieldPair;
class QVBoxLayout;
class StudioField;
class StudioTokens;
class VoiceSection;
class WorldSuggestions;

class CharacterDetailsBlock final : public QWidget {
    Q_OBJECT
public:
    // `onPickVoice` opens the voice archetype picker for the protagonist.
    CharacterDetailsBlock(StudioContext context, std::function<void()> onPickVoice, QWidget* parent = nullptr);

    // The text field of one of the protagonist's fields; none for others.
    StudioField* field(HostAPI::DraftField which) const;
    StudioTokens* secrets() const { return m_secrets; }
    WorldSuggestions* roleSuggestions() const { return m_roles; }
    FieldPair* wantsAndFears() const { return m_pair; }
    // The protagonist's voice; none without the built-in voice library.
    VoiceSection* voiceSection() const { return m_voice; }
    // What the voice section's button runs.
    void pickVoice() const;

private:
    using Read = const QString& (CharacterDraft::*)() const;
    using Write = void (CharacterDraft::*)(const QString&);
    using Changed = void (CharacterDraft::*)();
    struct TextField {
        HostAPI::DraftField which;
        StudioField* field;
        Read read;
        Changed changed;
    };

    StudioField* addField(HostAPI::DraftField which, const QString& prompt, std::optional<std::pair<int, int>> lines,
                          Read read,
                          Write write, Changed changed);
    // Follows the protagonist the draft holds now.
    void bindProtagonist();
    void refreshTexts();
    void refreshStates();
    void refreshRoles();

    StudioContext m_context;
    std::function<void()> m_onPickVoice;
    QList<TextField> m_fields;
    WorldSuggestions* m_roles;
    FieldPair* m_pair;
    StudioTokens* m_secrets;
    QVBoxLayout* m_column;
    VoiceSection* m_voice = nullptr;
    QList<QMetaObject::Connection> m_watches;
};
