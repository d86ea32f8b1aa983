/*
 * Works out who is who in the cast: which continuity record belongs to a seeded person, what cards
 * and editors show, and what a save sends. It keeps no state, and each answer is computed from the
 * arguments. The positions rest on one order of the continuity's characters: the protagonist, the
 * companions, the others, then the people the storyteller brought in. An open editor is matched to
 * a newer story by `memberNow` or, for someone being added, `newCompanionNow`, and both compare
 * content because positions shift. `editorSave` then turns the edited dossier into a request or a
 * message.
 */
#include "cast/castrules.h"

#include <algorithm>

namespace Cast {

namespace {

const QString kDot = QStringLiteral(" \u00B7 ");

// Skips empty parts, so a missing one leaves no stray separator at either end.
QString joined(const QStringList& parts)
{
    QStringList kept;
    for (const QString& part : parts)
        if (!part.isEmpty())
            kept.append(part);
    return kept.join(kDot);
}

} // namespace

int protagonistPosition()
{
    return 0;
}

// Companions directly follow the protagonist, so the story is not needed to place them: companion
// 0 is at 1.
int companionPosition(const Domain::Story&, int index)
{
    return index + 1;
}

// With two companions, the first of the others is at 2 + 1 + 0 = 3. Adding or removing a companion
// therefore moves them all.
int otherPosition(const Domain::Story& story, int index)
{
    return int(story.seed.companions.size()) + 1 + index;
}

// Goes by position alone. Where the seed and the continuity may disagree, `seededCharacter` is the
// stricter lookup.
QString memoryID(const Domain::Story& story, int position)
{
    const auto& characters = story.continuity.characters;
    if (position < 0 || position >= characters.size())
        return {};
    return characters[position].id;
}

// A position can point at somebody else's record when the seed has changed and the continuity has
// not, so the names must agree too.
std::optional<Domain::Character> seededCharacter(const Domain::Story& story, int position,
                                                 const Domain::CharacterSeed& seed)
{
    const auto& characters = story.continuity.characters;
    if (position < 0 || position >= characters.size())
        return std::nullopt;
    const Domain::Character& character = characters[position];
    // Ignores case and extra white space: "Ana  Reed" matches "ana reed". A renamed person does
    // not match until the record carries the new name.
    if (character.name.simplified().compare(seed.name.simplified(), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return character;
}

QList<Domain::Character> storytellerPeople(const Domain::Story& story)
{
    // One of the others may have been adopted from a storyteller record that still sits further
    // down the list. Leaving out those ids keeps that person from appearing twice.
    QSet<QString> adopted;
    for (const Domain::CharacterSeed& other : story.seed.others)
        if (!other.storytellerID.isEmpty())
            adopted.insert(other.storytellerID);
    const auto& characters = story.continuity.characters;
    // The first position after the seeded people: one companion and two others give 1 + 2 + 1 = 4.
    // If the continuity is shorter than that, the loop does not run.
    const qsizetype first = story.seed.companions.size() + story.seed.others.size() + 1;
    QList<Domain::Character> people;
    for (qsizetype i = first; i < characters.size(); ++i)
        if (!adopted.contains(characters[i].id))
            people.append(characters[i]);
    return people;
}

// Does not compare names; the cast pane makes that check with `seededCharacter` before it offers
// the action.
std::optional<Domain::Character> visualBible(const Domain::Story& story, int position)
{
    if (!story.settings.visualsEnabled)
        return std::nullopt;
    if (position < 0 || position >= story.continuity.characters.size())
        return std::nullopt;
    return story.continuity.characters[position];
}

// A field that holds nothing but a record id is treated like a blank one, so ids do not reach the
// reader as text.
std::optional<QString> CastEntry::prose(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || Domain::isRecordID(trimmed))
        return std::nullopt;
    return trimmed;
}

CastEntry::CastEntry(const Domain::Character& character, const Domain::ContinuityState& continuity)
{
    if (character.playerOwned)
        marks.append({QStringLiteral("you"), true});
    if (!character.active)
        marks.append({QStringLiteral("off-stage"), false});
    // Holds pointers to the fields to avoid copying them; they stay valid because the character
    // outlives this constructor.
    const std::pair<QString, const QString*> traits[] = {
        {QStringLiteral("Appearance"), &character.appearance},
        {QStringLiteral("Nature"), &character.nature},
        {QStringLiteral("Wants"), &character.desire},
        {QStringLiteral("Fears"), &character.fear}};
    for (const auto& [label, field] : traits)
        if (auto text = prose(*field))
            portrait.append({label, *text});
    // The location is looked up through the continuity, and the line is left out when no name is
    // found.
    if (auto place = continuity.placeName(character.location))
        lines.append({QStringLiteral("Where"), *place});
    if (auto mood = prose(character.mood))
        lines.append({QStringLiteral("Mood"), *mood});
    if (auto condition = prose(character.condition))
        lines.append({QStringLiteral("Condition"), *condition});
    for (const Domain::Relationship& relationship : character.relationships) {
        // The written dynamic comes first and the other person's name is the fallback. A
        // relationship with neither is skipped.
        if (auto dynamic = prose(relationship.dynamic))
            relationships.append(*dynamic);
        else if (auto person = continuity.personName(relationship.characterID))
            relationships.append(*person);
    }
    for (const QString& secret : character.secrets)
        if (auto text = prose(secret))
            secrets.append(*text);
}

QString characterDisplayName(const Domain::Character& character)
{
    if (!character.name.isEmpty())
        return character.name;
    return character.playerOwned ? QStringLiteral("Your character") : QStringLiteral("Unnamed");
}

// Age "34" with a blank role gives just "34", and two blanks give an empty string.
QString headline(const QString& age, const QString& role)
{
    return joined({age.trimmed(), role.trimmed()});
}

Dossier::Dossier(const Domain::CharacterSeed& seed, bool isReader)
{
    name = seed.name.trimmed();
    if (name.isEmpty())
        name = isReader ? QStringLiteral("Your character") : QStringLiteral("Someone new");
    pronouns = seed.pronouns.trimmed();
    // Needs the `Cast::` prefix, because inside this constructor plain `headline` is the member
    // being set.
    headline = Cast::headline(seed.age, seed.role);
    const std::pair<QString, const QString*> traits[] = {
        {QStringLiteral("Appearance"), &seed.appearance}, {QStringLiteral("Nature"), &seed.nature},
        {QStringLiteral("History"), &seed.history},       {QStringLiteral("Wants"), &seed.desire},
        {QStringLiteral("Fears"), &seed.fear}};
    for (const auto& [label, field] : traits) {
        const QString text = field->trimmed();
        if (!text.isEmpty())
            lines.append({label, text});
    }
    const std::pair<QString, const QString*> voice[] = {
        {QStringLiteral("Cadence"), &seed.voice.cadence},
        {QStringLiteral("Diction"), &seed.voice.diction},
        {QStringLiteral("Figures"), &seed.voice.figurativeLanguage},
        {QStringLiteral("Humour"), &seed.voice.humor},
        {QStringLiteral("Gives away"), &seed.voice.emotionalLeakage},
        {QStringLiteral("In a fight"), &seed.voice.conflictStyle}};
    // Voice traits become single strings with the label inside, unlike the label and text pairs
    // above.
    for (const auto& [label, field] : voice) {
        const QString text = field->trimmed();
        if (!text.isEmpty())
            voiceLines.append(label + QStringLiteral(": ") + text);
    }
    secrets = cleanedSecrets(seed.secrets);
}

PortraitState portraitState(const QString& characterID,
                            const QMap<QString, Domain::CharacterPortrait>& portraits,
                            const std::optional<QString>& drawing, const QSet<QString>& pending)
{
    PortraitState state;
    // A person without a memory record has no portrait and is not busy.
    if (characterID.isEmpty())
        return state;
    if (auto it = portraits.constFind(characterID); it != portraits.constEnd())
        state.portrait = *it;
    // Drawing counts as busy even over an existing portrait, since that is a redraw. Waiting
    // counts only without one, so a character with a portrait who is also pending keeps the usual
    // buttons.
    if (drawing && *drawing == characterID)
        state.busy = true;
    else if (!state.portrait)
        state.busy = pending.contains(characterID);
    return state;
}

// Others and storyteller people share the last title; a companion's depends on whether it has a
// position yet.
QString editorTitle(const CastEditing::Target& target)
{
    if (std::holds_alternative<CastEditing::Protagonist>(target))
        return QStringLiteral("Your character");
    if (const auto* companion = std::get_if<CastEditing::Companion>(&target))
        return companion->position ? QStringLiteral("Companion") : QStringLiteral("New companion");
    return QStringLiteral("In the story");
}

bool isProtagonist(const CastEditing::Target& target)
{
    return std::holds_alternative<CastEditing::Protagonist>(target);
}

// Tapping the chosen option again clears it, except for the protagonist, whom `editorSave` refuses
// without pronouns.
QString tappedPronouns(const QString& current, const QString& option, const CastEditing::Target& target)
{
    if (current == option && !isProtagonist(target))
        return {};
    return option;
}

bool voiceWritten(const Domain::VoiceProfile& voice)
{
    return !(voice == Domain::VoiceProfile{});
}

// Keeps order and duplicates. Display, saving and comparison all go through here, so a blank row
// left in the editor does not count as a change.
QStringList cleanedSecrets(const QStringList& secrets)
{
    QStringList cleaned;
    for (const QString& secret : secrets) {
        const QString text = secret.trimmed();
        if (!text.isEmpty())
            cleaned.append(text);
    }
    return cleaned;
}

// Returns either a request or a message for the reader. Blank pronouns on a protagonist are the
// one thing that stops a save here.
EditorSave editorSave(const CastEditing::Target& target, const Domain::CharacterSeed& dossier,
                      std::optional<qint64> revision)
{
    Domain::CharacterSeed character = dossier;
    character.secrets = cleanedSecrets(dossier.secrets);
    if (isProtagonist(target) && character.pronouns.trimmed().isEmpty())
        return {std::nullopt, QStringLiteral("Choose pronouns for your character.")};
    HostAPI::UpdateCastRequest request;
    using Slot = HostAPI::UpdateCastRequest::Target;
    request.expectedRevision = revision;
    if (std::holds_alternative<CastEditing::Protagonist>(target)) {
        request.target = Slot::protagonist;
    } else if (const auto* companion = std::get_if<CastEditing::Companion>(&target)) {
        request.target = Slot::companion;
        // A new companion has no position, and the index is then left untouched.
        if (companion->position)
            request.index = *companion->position;
    } else if (const auto* other = std::get_if<CastEditing::Other>(&target)) {
        request.target = Slot::other;
        request.index = other->position;
    } else if (const auto* storyteller = std::get_if<CastEditing::Storyteller>(&target)) {
        // Saving a storyteller's person files them among the others without an index. The id
        // stored with the dossier ties it to the original record, and `storytellerPeople` uses it
        // to leave that record out.
        request.target = Slot::other;
        character.storytellerID = storyteller->characterID;
    }
    request.character = character;
    return {request, {}};
}

// Trusts the target's position, so it can return someone else after the list has shifted;
// `memberNow` is the lookup that allows for that. A new companion has nothing in the story yet and
// gives no dossier.
std::optional<Domain::CharacterSeed> dossierNow(const Domain::Story& story, const CastEditing::Target& target)
{
    if (std::holds_alternative<CastEditing::Protagonist>(target))
        return story.seed.protagonist;
    if (const auto* companion = std::get_if<CastEditing::Companion>(&target)) {
        if (companion->position && *companion->position >= 0 && *companion->position < story.seed.companions.size())
            return story.seed.companions[*companion->position];
        return std::nullopt;
    }
    if (const auto* other = std::get_if<CastEditing::Other>(&target)) {
        if (other->position >= 0 && other->position < story.seed.others.size())
            return story.seed.others[other->position];
        return std::nullopt;
    }
    // The three other kinds have returned by now; `std::get` would throw on one of them.
    const QString id = std::get<CastEditing::Storyteller>(target).characterID;
    // The others are searched first, because an adopted person's current dossier is there and
    // `storytellerPeople` no longer lists them.
    for (const Domain::CharacterSeed& other : story.seed.others)
        if (other.storytellerID == id)
            return other;
    for (const Domain::Character& character : storytellerPeople(story))
        if (character.id == id)
            return character.dossier();
    return std::nullopt;
}

namespace {

// The storyteller id is preferred because it survives a rename. The prefixes keep an id from
// matching a name with the same letters.
QString seedKey(const Domain::CharacterSeed& seed)
{
    if (!seed.storytellerID.trimmed().isEmpty())
        return QStringLiteral("id:") + seed.storytellerID.trimmed();
    return QStringLiteral("name:") + seed.name.trimmed().toLower();
}

} // namespace

// Leaves the position out for companions and others, so the identity holds when the list shifts.
// It is built from the dossier as opened, so typing a new name does not change it.
QString memberIdentity(const CastEditing::Target& target, const Domain::CharacterSeed& opened)
{
    if (const auto* companion = std::get_if<CastEditing::Companion>(&target)) {
        if (!companion->position)
            return QStringLiteral("companion-new");
        return QStringLiteral("companion:") + seedKey(opened);
    }
    if (std::holds_alternative<CastEditing::Other>(target))
        return QStringLiteral("other:") + seedKey(opened);
    return CastEditing{.target = target}.id();
}

// Finds the person an editor was opened on in a possibly newer story, trying the strongest
// evidence first: equal content, then an equal key. An empty result means gone or impossible to
// tell apart.
MemberNow memberNow(const Domain::Story& story, const CastEditing::Target& target,
                    const Domain::CharacterSeed& opened, const Domain::CharacterSeed& mine)
{
    std::optional<int> place;
    const QList<Domain::CharacterSeed>* list = nullptr;
    if (const auto* companion = std::get_if<CastEditing::Companion>(&target)) {
        if (!companion->position)
            return {};
        place = companion->position;
        list = &story.seed.companions;
    } else if (const auto* other = std::get_if<CastEditing::Other>(&target)) {
        place = other->position;
        list = &story.seed.others;
    } else {
        return {.dossier = dossierNow(story, target)};
    }
    const auto at = [list](int i) { return MemberNow{.dossier = (*list)[i], .position = i}; };
    const bool placed = *place >= 0 && *place < list->size();
    // The text as opened is looked for first, then the reader's own version, which is what the
    // story holds once their save has landed.
    for (const Domain::CharacterSeed* wanted : {&opened, &mine}) {
        // The original position is tried before the scan, so of two identical dossiers the one in
        // the expected place wins.
        if (placed && sameDossier((*list)[*place], *wanted))
            return at(*place);
        for (int i = 0; i < list->size(); ++i)
            if (sameDossier((*list)[i], *wanted))
                return at(i);
    }
    // Reached when the content matches neither version, as when the person was edited elsewhere.
    // Opened at 1 as "Mara", with Mara now rewritten at 0 and Tom at 1, the single key match gives
    // 0.
    const QString key = seedKey(opened);
    QList<int> keyed;
    for (int i = 0; i < list->size(); ++i)
        if (seedKey((*list)[i]) == key)
            keyed.append(i);
    if (keyed.size() == 1)
        return at(keyed.first());
    // Several people share the key, so only the one still in the original place is accepted;
    // otherwise no guess is made.
    if (placed && keyed.contains(*place))
        return at(*place);
    return {};
}

bool isNewCompanion(const CastEditing::Target& target)
{
    const auto* companion = std::get_if<CastEditing::Companion>(&target);
    return companion && !companion->position;
}

// Tells whether a companion who joined since `opened` is the reader's own or a namesake. With Tom
// in `opened` and a differently written Mara now beside him, a draft named "mara" gives
// `madeElsewhere` along with her dossier.
NewCompanionNow newCompanionNow(const QList<Domain::CharacterSeed>& opened, const QList<Domain::CharacterSeed>& seen,
                                const QList<Domain::CharacterSeed>& now, const Domain::CharacterSeed& mine)
{
    const auto among = [](const QList<Domain::CharacterSeed>& list, const Domain::CharacterSeed& seed) {
        return std::any_of(list.begin(), list.end(),
                           [&seed](const Domain::CharacterSeed& one) { return sameDossier(one, seed); });
    };
    QList<Domain::CharacterSeed> added;
    for (const Domain::CharacterSeed& companion : now)
        if (!among(opened, companion))
            added.append(companion);
    // The exact match is tried first and ignores `seen`, so the reader's own companion is not
    // reported as somebody else's.
    for (const Domain::CharacterSeed& companion : added)
        if (sameDossier(companion, mine))
            return {.found = NewCompanionNow::Found::readersOwn};
    const QString name = mine.name.trimmed();
    // Those already in `seen` are passed over, so the same namesake is not reported again.
    for (const Domain::CharacterSeed& companion : added)
        if (!among(seen, companion) && companion.name.trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return {.found = NewCompanionNow::Found::madeElsewhere, .theirs = companion};
    return {};
}

// The storyteller id is not compared, so adopting a person without editing them still counts as
// the same dossier. Other than secrets, text must match exactly, down to a trailing space.
bool sameDossier(const Domain::CharacterSeed& a, const Domain::CharacterSeed& b)
{
    return a.name == b.name && a.pronouns == b.pronouns && a.age == b.age && a.role == b.role
           && a.appearance == b.appearance && a.nature == b.nature && a.history == b.history
           && a.desire == b.desire && a.fear == b.fear && cleanedSecrets(a.secrets) == cleanedSecrets(b.secrets)
           && a.voice == b.voice;
}

QString dossierText(const Domain::CharacterSeed& seed)
{
    using Seed = Domain::CharacterSeed;
    using Voice = Domain::VoiceProfile;
    // Pairs each label with a pointer to a member, so one loop can read the fields in a fixed
    // order.
    const std::pair<QString, QString Seed::*> fields[] = {
        {QStringLiteral("Name"), &Seed::name},           {QStringLiteral("Pronouns"), &Seed::pronouns},
        {QStringLiteral("Age"), &Seed::age},             {QStringLiteral("Role"), &Seed::role},
        {QStringLiteral("Appearance"), &Seed::appearance}, {QStringLiteral("Nature"), &Seed::nature},
        {QStringLiteral("History"), &Seed::history},     {QStringLiteral("Wants"), &Seed::desire},
        {QStringLiteral("Fears"), &Seed::fear}};
    const std::pair<QString, QString Voice::*> voiceFields[] = {
        {QStringLiteral("Cadence"), &Voice::cadence},
        {QStringLiteral("Diction"), &Voice::diction},
        {QStringLiteral("Figures"), &Voice::figurativeLanguage},
        {QStringLiteral("Humour"), &Voice::humor},
        {QStringLiteral("Gives away"), &Voice::emotionalLeakage},
        {QStringLiteral("In a fight"), &Voice::conflictStyle}};
    QStringList lines;
    // Blank fields give no line, but the text that is written keeps its own outer spaces, for
    // example "Name: Mara" and then "Age: 34".
    for (const auto& [label, member] : fields)
        if (!(seed.*member).trimmed().isEmpty())
            lines << label + QStringLiteral(": ") + seed.*member;
    const QStringList secrets = cleanedSecrets(seed.secrets);
    // Secrets share one line, separated by semicolons, between the personal traits and the voice.
    if (!secrets.isEmpty())
        lines << QStringLiteral("Secrets: ") + secrets.join(QStringLiteral("; "));
    for (const auto& [label, member] : voiceFields)
        if (!(seed.voice.*member).trimmed().isEmpty())
            lines << label + QStringLiteral(": ") + seed.voice.*member;
    return lines.join(QLatin1Char('\n'));
}

} // namespace Cast
