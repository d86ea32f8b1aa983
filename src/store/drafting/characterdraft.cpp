/*
 * Turns an editable character into seeds for the host and takes a host suggestion back in. Text is
 * held as typed and trimmed only on the way out, when a seed is built, or on the way in, when a
 * suggestion is adopted. The fuller seed is built on top of the reduced one, so a field added to
 * the reduced one reaches both. Changes after construction go through the setters, which emit the
 * change signals.
 */
#include "drafting/characterdraft.h"

#include "drafting/bundledlibrary.h"
#include "cleaned.h"

namespace {
// Sets the target through `set` to the trimmed value, only when that is not blank.
void assign(CharacterDraft& draft, void (CharacterDraft::*set)(const QString&), const QString& value)
{
    const QString trimmed = value.trimmed();
    if (!trimmed.isEmpty())
        (draft.*set)(trimmed);
}
} // namespace

CharacterDraft::CharacterDraft(QObject* parent)
    : QObject(parent)
    , m_id(QUuid::createUuid())
{
}

CharacterDraft::CharacterDraft(const Domain::CharacterSeed& seed, QObject* parent)
    : CharacterDraft(parent)
{
    // Written straight to the members: nothing can be connected to a signal yet.
    m_name = seed.name;
    m_age = seed.age;
    m_role = seed.role;
    m_appearance = seed.appearance;
    m_nature = seed.nature;
    m_history = seed.history;
    m_desire = seed.desire;
    m_fear = seed.fear;
    m_secrets = seed.secrets;
    m_archetypeIDs = seed.archetypes;
}

void CharacterDraft::toggleArchetype(const QString& archetypeID, int limit)
{
    // Edited as a copy, so that the setter compares old with new and signals once.
    QList<QString> ids = m_archetypeIDs;
    const qsizetype found = ids.indexOf(archetypeID);
    if (found >= 0) {
        ids.removeAt(found);
    } else {
        ids.append(archetypeID);
        // A negative limit counts as 0, which leaves the list empty. With limit 2, adding c to [a,
        // b] gives [a, b, c], and one is cut from the front: [b, c].
        const qsizetype keep = std::max(limit, 0);
        if (ids.size() > keep)
            ids.remove(0, ids.size() - keep);
    }
    setArchetypeIDs(ids);
}

Domain::CharacterSeed CharacterDraft::payloadSeed() const
{
    Domain::CharacterSeed seed;
    seed.name = m_name.trimmed();
    seed.age = m_age.trimmed();
    seed.role = m_role.trimmed();
    seed.appearance = m_appearance.trimmed();
    seed.nature = m_nature.trimmed();
    seed.history = m_history.trimmed();
    seed.desire = m_desire.trimmed();
    seed.fear = m_fear.trimmed();
    seed.secrets = cleaned(m_secrets);
    seed.archetypes = m_archetypeIDs;
    seed.playerOwned = false;
    return seed;
}

Domain::CharacterSeed CharacterDraft::seed(bool playerOwned, const BundledLibrary& voices) const
{
    Domain::CharacterSeed seed = payloadSeed();
    seed.pronouns = m_pronouns.trimmed();
    // Composed from the chosen archetypes together with the reader's own notes.
    seed.voice = voices.composedVoice(m_archetypeIDs, m_voice);
    seed.playerOwned = playerOwned;
    return seed;
}

void CharacterDraft::adoptCreative(const Domain::CharacterSeed& seed)
{
    assign(*this, &CharacterDraft::setName, seed.name);
    assign(*this, &CharacterDraft::setAge, seed.age);
    assign(*this, &CharacterDraft::setRole, seed.role);
    assign(*this, &CharacterDraft::setAppearance, seed.appearance);
    assign(*this, &CharacterDraft::setNature, seed.nature);
    assign(*this, &CharacterDraft::setHistory, seed.history);
    assign(*this, &CharacterDraft::setDesire, seed.desire);
    assign(*this, &CharacterDraft::setFear, seed.fear);
    if (!seed.secrets.isEmpty())
        setSecrets(cleaned(seed.secrets));
    if (m_archetypeIDs.isEmpty() && !seed.archetypes.isEmpty())
        setArchetypeIDs(seed.archetypes);
}

bool CharacterDraft::hasContent() const
{
    // Pronouns, voice and archetypes do not count as content.
    for (const QString* text : {&m_name, &m_age, &m_role, &m_nature, &m_appearance, &m_history, &m_desire, &m_fear}) {
        if (!text->trimmed().isEmpty())
            return true;
    }
    return !m_secrets.isEmpty();
}
