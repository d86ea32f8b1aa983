#pragma once

// The editable form of one character of a new story: the reader's own
// character or a companion. Every change signal fires only when the value
// really changed.

#include "characterseed.h"
#include "observed.h"

#include <QObject>
#include <QUuid>

class BundledLibrary;

class CharacterDraft final : public QObject {
    Q_OBJECT
public:
    explicit CharacterDraft(QObject* parent = nullptr);
    // Takes the seed's texts, secrets and archetypes as they are; pronouns and
    // voice stay empty.
    explicit CharacterDraft(const Domain::CharacterSeed& seed, QObject* parent = nullptr);

    QUuid id() const { return m_id; }

    const QString& name() const { return m_name; }
    const QString& pronouns() const { return m_pronouns; }
    const QString& age() const { return m_age; }
    const QString& role() const { return m_role; }
    const QString& appearance() const { return m_appearance; }
    const QString& nature() const { return m_nature; }
    const QString& history() const { return m_history; }
    const QString& desire() const { return m_desire; }
    const QString& fear() const { return m_fear; }
    const QList<QString>& secrets() const { return m_secrets; }
    // Ids of the chosen voice archetypes, oldest choice first.
    const QList<QString>& archetypeIDs() const { return m_archetypeIDs; }
    // The reader's own notes on how the character talks.
    const Domain::VoiceProfile& voice() const { return m_voice; }

    void setName(const QString& value) { assignObserved(this, m_name, value, &CharacterDraft::nameChanged); }
    void setPronouns(const QString& value) { assignObserved(this, m_pronouns, value, &CharacterDraft::pronounsChanged); }
    void setAge(const QString& value) { assignObserved(this, m_age, value, &CharacterDraft::ageChanged); }
    void setRole(const QString& value) { assignObserved(this, m_role, value, &CharacterDraft::roleChanged); }
    void setAppearance(const QString& value) { assignObserved(this, m_appearance, value, &CharacterDraft::appearanceChanged); }
    void setNature(const QString& value) { assignObserved(this, m_nature, value, &CharacterDraft::natureChanged); }
    void setHistory(const QString& value) { assignObserved(this, m_history, value, &CharacterDraft::historyChanged); }
    void setDesire(const QString& value) { assignObserved(this, m_desire, value, &CharacterDraft::desireChanged); }
    void setFear(const QString& value) { assignObserved(this, m_fear, value, &CharacterDraft::fearChanged); }
    void setSecrets(const QList<QString>& value) { assignObserved(this, m_secrets, value, &CharacterDraft::secretsChanged); }
    void setArchetypeIDs(const QList<QString>& value) { assignObserved(this, m_archetypeIDs, value, &CharacterDraft::archetypeIDsChanged); }
    void setVoice(const Domain::VoiceProfile& value) { assignObserved(this, m_voice, value, &CharacterDraft::voiceChanged); }

    bool isNamed() const { return !m_name.trimmed().isEmpty(); }

    // Chooses or unchooses an archetype; beyond `limit` the oldest choices go.
    void toggleArchetype(const QString& archetypeID, int limit);
    // The seed sent at creation and kept in the recovery copy.
    Domain::CharacterSeed seed(bool playerOwned, const BundledLibrary& voices) const;
    // The reduced seed sent to draft generation: no pronouns, no voice.
    Domain::CharacterSeed payloadSeed() const;
    // Takes over a host suggestion's non-blank texts and, where the draft has
    // none of its own, its secrets and archetypes. Pronouns and voice stay.
    void adoptCreative(const Domain::CharacterSeed& seed);
    // A companion with content reaches the host: one of its eight texts is
    // not blank, or its secrets list holds any entry (blank ones included).
    bool hasContent() const;

signals:
    void nameChanged();
    void pronounsChanged();
    void ageChanged();
    void roleChanged();
    void appearanceChanged();
    void natureChanged();
    void historyChanged();
    void desireChanged();
    void fearChanged();
    void secretsChanged();
    void archetypeIDsChanged();
    void voiceChanged();

private:
    QUuid m_id;
    QString m_name;
    QString m_pronouns;
    QString m_age;
    QString m_role;
    QString m_appearance;
    QString m_nature;
    QString m_history;
    QString m_desire;
    QString m_fear;
    QList<QString> m_secrets;
    QList<QString> m_archetypeIDs;
    Domain::VoiceProfile m_voice;
};
