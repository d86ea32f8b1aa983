/*
 * Carries a story draft between the reader's edits, the host and a recovery copy. fillStoryTexts
 * feeds both request() and payload(); generateRequest() wraps that payload, and merge() can
 * compare it, as sent, with a fresh one to spot fields edited in between. Merging, restoring and
 * settling a theme write through the setters one field at a time, so observers may see a
 * half-updated draft meanwhile. Within the draft, locks hold back merge() only, not direct edits.
 * Characters are shared objects, and the draft compares them by pointer.
 */
#include "drafting/storydraft.h"

#include "drafting/bundledlibrary.h"
#include "cleaned.h"
#include "drafting/sparklibrary.h"

using HostAPI::DraftField;

namespace {
// The draft's text member that a text field of the host's answer fills.
struct TextTarget {
    DraftField field;
    // merge() reads the answer, the payload sent and the payload now through this one pointer. It
    // must name the same text as `field` and `set`; the compiler cannot check that.
    QString HostAPI::DraftPayload::*source;
    void (StoryDraft::*set)(const QString&);
};
// A field added here must also be filled by fillStoryTexts. Otherwise both payloads hold it empty,
// compare equal, and merge() misses the reader's edits.
constexpr TextTarget storyTexts[] = {
    {DraftField::title, &HostAPI::DraftPayload::title, &StoryDraft::setTitle},
    {DraftField::premise, &HostAPI::DraftPayload::premise, &StoryDraft::setPremise},
    {DraftField::world, &HostAPI::DraftPayload::world, &StoryDraft::setWorld},
    {DraftField::tone, &HostAPI::DraftPayload::tone, &StoryDraft::setTone},
    {DraftField::openingImage, &HostAPI::DraftPayload::openingImage, &StoryDraft::setOpeningImage},
};

struct CharacterTextTarget {
    DraftField field;
    QString Domain::CharacterSeed::*source;
    void (CharacterDraft::*set)(const QString&);
};
// Secrets are a list, so merge() handles them apart from this table. Pronouns have no row, so a
// merge leaves them as chosen.
constexpr CharacterTextTarget protagonistTexts[] = {
    {DraftField::protagonistName, &Domain::CharacterSeed::name, &CharacterDraft::setName},
    {DraftField::protagonistAge, &Domain::CharacterSeed::age, &CharacterDraft::setAge},
    {DraftField::protagonistRole, &Domain::CharacterSeed::role, &CharacterDraft::setRole},
    {DraftField::protagonistAppearance, &Domain::CharacterSeed::appearance, &CharacterDraft::setAppearance},
    {DraftField::protagonistNature, &Domain::CharacterSeed::nature, &CharacterDraft::setNature},
    {DraftField::protagonistHistory, &Domain::CharacterSeed::history, &CharacterDraft::setHistory},
    {DraftField::protagonistDesire, &Domain::CharacterSeed::desire, &CharacterDraft::setDesire},
    {DraftField::protagonistFear, &Domain::CharacterSeed::fear, &CharacterDraft::setFear},
};

// The story texts that the create-story request and the draft payload share:
// free texts trimmed, the theme's and setting's ids as stored, themes cleaned.
template <class Record>
void fillStoryTexts(Record& r, const StoryDraft& draft)
{
    // This trimming also decides what merge() counts as an edit: "Fog" sent and "Fog " now both
    // become "Fog", so the host's text may still replace it.
    r.title = draft.title().trimmed();
    r.premise = draft.premise().trimmed();
    r.openingImage = draft.openingImage().trimmed();
    r.worldTheme = draft.worldTheme();
    r.worldSetting = draft.worldSetting();
    r.world = draft.world().trimmed();
    r.tone = draft.tone().trimmed();
    r.themes = cleaned(draft.themes());
}

std::optional<QString> unlessEmpty(const QString& text)
{
    // Callers trim first where blanks should count as empty: "  " becomes "" and then no value,
    // while " war " becomes "war".
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}
} // namespace

StoryDraft::StoryDraft(const BundledLibrary& voices, QObject* parent)
    : QObject(parent)
    , m_protagonist(std::make_shared<CharacterDraft>())
    , m_voices(voices)
{
}

void StoryDraft::setProtagonist(const Character& v)
{
    // Ignoring null keeps m_protagonist set from construction on; request(), payload(), merge()
    // and remaining() dereference it without a check.
    if (!v || v == m_protagonist)
        return;
    m_protagonist = v;
    emit protagonistChanged();
}

void StoryDraft::setCompanions(const QList<Character>& v)
{
    // Compares the pointers in order, so editing a companion in place does not count as a change
    // of the list. Entries must not be null, since the loops over companions dereference each one.
    if (v == m_companions)
        return;
    m_companions = v;
    emit companionsChanged();
}

// ---- Editing ------------------------------------------------------------

std::optional<QString> StoryDraft::remaining() const
{
    // The checks run in order and the first failure wins: a draft lacking both idea and pronouns
    // reports only the idea. Blanks alone do not count as an idea.
    if (m_premise.trimmed().isEmpty())
        return QStringLiteral("Add a story idea.");
    if (m_protagonist->pronouns().trimmed().isEmpty())
        return QStringLiteral("Choose pronouns.");
    if (!m_perspective)
        return QStringLiteral("Choose a perspective.");
    return std::nullopt;
}

void StoryDraft::adopt(const QList<HostAPI::WorldTheme>& worlds)
{
    // With no themes loaded the held ids stay as they are; the fallback below also needs a first
    // element to point at.
    if (worlds.isEmpty())
        return;
    auto picked = std::find_if(worlds.begin(), worlds.end(),
                               [&](const HostAPI::WorldTheme& t) { return t.id == m_worldTheme; });
    if (picked == worlds.end())
        picked = worlds.begin();
    setWorldTheme(picked->id);
    // Set even when the theme stays the same, so the draft follows the style in the loaded list
    // rather than the one it held.
    setWorldImageStyle(picked->imageStyle);
    // The held setting survives if the picked theme has it. Otherwise the theme's first setting is
    // taken, or an empty id when it has none.
    if (!picked->setting(m_worldSetting))
        setWorldSetting(picked->settings.isEmpty() ? QString() : picked->settings.first().id);
}

void StoryDraft::choose(const HostAPI::WorldTheme& theme)
{
    // Picking the held theme again must not throw away the setting chosen within it, which the
    // lines below reset to the first one.
    if (theme.id == m_worldTheme)
        return;
    setWorldTheme(theme.id);
    setWorldSetting(theme.settings.isEmpty() ? QString() : theme.settings.first().id);
    setWorldImageStyle(theme.imageStyle);
}

void StoryDraft::toggleLock(DraftField field)
{
    std::set<DraftField> locked = m_locked;
    // erase() returns how many elements it removed, so 0 means the field was not locked and is
    // added instead. The work is done on a copy because the setter needs the old set to detect the
    // change.
    if (!locked.erase(field))
        locked.insert(field);
    setLocked(locked);
}

QStringList StoryDraft::lockedIDs() const
{
    QStringList ids;
    for (DraftField field : m_locked)
        ids.append(wire::rawValue(field));
    // The set runs in enum order; sorting by text makes the result independent of how the enum is
    // arranged.
    ids.sort();
    return ids;
}

QMap<QString, qint64> StoryDraft::controlsByRawValue() const
{
    QMap<QString, qint64> controls;
    for (auto it = m_controls.cbegin(); it != m_controls.cend(); ++it)
        controls.insert(wire::rawValue(it.key()), it.value());
    return controls;
}

void StoryDraft::usePastedNotes(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty())
        setPremise(trimmed);
}

void StoryDraft::apply(const Spark& spark)
{
    setPremise(spark.premise);
    std::set<DraftField> locked = m_locked;
    // Without this a premise locked earlier would stay closed to later merges, although its text
    // has just been replaced.
    locked.erase(DraftField::premise);
    setLocked(locked);
}

void StoryDraft::addCompanion()
{
    setCompanions(m_companions + QList<Character>{std::make_shared<CharacterDraft>()});
}

void StoryDraft::removeCompanion(const QUuid& id)
{
    QList<Character> companions = m_companions;
    // An unknown id removes nothing, and the unchanged list then emits no signal.
    companions.removeIf([&](const Character& c) { return c->id() == id; });
    setCompanions(companions);
}

void StoryDraft::adopt(const Domain::CharacterSeed& suggestion)
{
    // A copy: the suggestion may live in the list that observers of the
    // companions change.
    const Domain::CharacterSeed adopted = suggestion;
    setCompanions(m_companions + QList<Character>{std::make_shared<CharacterDraft>(adopted)});
    dismissSuggestion(adopted);
}

void StoryDraft::dismissSuggestion(const Domain::CharacterSeed& suggestion)
{
    // The argument may refer into m_suggestedCompanions. Removing from a copy detaches it, so the
    // name being compared stays readable throughout the loop.
    QList<Domain::CharacterSeed> suggestions = m_suggestedCompanions;
    // Exact names: case and spaces count.
    suggestions.removeIf([&](const Domain::CharacterSeed& s) { return s.name == suggestion.name; });
    setSuggestedCompanions(suggestions);
}

QList<StoryDraft::Character> StoryDraft::companionsWithContent() const
{
    QList<Character> kept;
    for (const Character& c : m_companions) {
        if (c->hasContent())
            kept.append(c);
    }
    return kept;
}

// ---- Create-story request -----------------------------------------------

HostAPI::CreateStoryRequest StoryDraft::request() const
{
    HostAPI::CreateStoryRequest r;
    fillStoryTexts(r, *this);
    r.protagonist = m_protagonist->seed(true, m_voices);
    // Companions without content are left out here, though they stay in the draft and in its
    // recovery copy.
    for (const Character& c : companionsWithContent())
        r.companions.append(c->seed(false, m_voices));
    // The perspective can be unset, which remaining() reports; this method does not call
    // remaining(), so it needs a value of its own.
    r.perspective = m_perspective.value_or(Domain::Perspective::second);
    r.rules = m_rules;
    r.mature = true;
    r.quality = m_quality;
    r.responseWords = m_responseWords;
    const QString ownStyle = m_imageStyle.trimmed();
    // The reader's own style wins over the theme's; a style of blanks counts as none.
    r.imageStyle = ownStyle.isEmpty() ? m_worldImageStyle : ownStyle;
    r.autoIllustrate = m_autoIllustrate;
    r.expression = m_expression;
    r.visualsEnabled = m_visualsEnabled;
    r.imageFrequency = m_imageFrequency;
    r.imageProvider = m_imageProvider;
    r.imageWorkflow = m_imageWorkflow;
    r.agency = m_agency;
    r.current = unlessEmpty(m_current.trimmed());
    r.gameMode = unlessEmpty(m_gameMode);
    r.storyNotes = unlessEmpty(m_direction.trimmed());
    r.writer = m_writer;
    r.choices = m_choices;
    return r;
}

// ---- Draft generation ---------------------------------------------------

HostAPI::DraftPayload StoryDraft::payload() const
{
    HostAPI::DraftPayload p;
    fillStoryTexts(p, *this);
    p.protagonist = m_protagonist->payloadSeed();
    for (const Character& c : companionsWithContent())
        p.companions.append(c->payloadSeed());
    return p;
}

HostAPI::DraftGenerateRequest StoryDraft::generateRequest(const QList<DraftField>& fields) const
{
    HostAPI::DraftGenerateRequest r;
    r.draft = payload();
    for (DraftField field : fields)
        r.fields.append(wire::rawValue(field));
    r.lockedFields = lockedIDs();
    // Collecting lines first avoids a stray line break when one part is blank. Direction "Slow
    // burn" with focus "revenge" gives "Slow burn", a line break, then "Story focus: revenge"; the
    // focus alone gives just its own line.
    QStringList lines;
    const QString direction = m_direction.trimmed();
    if (!direction.isEmpty())
        lines.append(direction);
    const QString focus = m_current.trimmed();
    if (!focus.isEmpty())
        lines.append(QStringLiteral("Story focus: ") + focus);
    r.direction = lines.join(u'\n');
    r.genres = cleaned(m_genres);
    r.controls = controlsByRawValue();
    r.romance = m_romance;
    return r;
}

void StoryDraft::merge(const HostAPI::DraftGenerateResponse& answer, const QList<DraftField>& fields,
                       const std::optional<HostAPI::DraftPayload>& sent)
{
    std::set<DraftField> asked(fields.begin(), fields.end());
    if (asked.empty()) {
        const QList<DraftField> all = wire::allCases<DraftField>();
        asked.insert(all.begin(), all.end());
    }
    // The draft as the host would see it now, to tell which fields the reader
    // changed while the host worked.
    const HostAPI::DraftPayload now = sent ? payload() : HostAPI::DraftPayload{};
    // If the title was sent as "A" and now reads "B", the two differ and the host's title is
    // dropped. Each field is judged alone, so the others can still be merged.
    const auto unchanged = [&](auto member) { return !sent || now.*member == (*sent).*member; };
    const auto unchangedHero = [&](auto member) {
        return !sent || now.protagonist.*member == sent->protagonist.*member;
    };
    // The locks of this moment count, not those of the request.
    const auto wanted = [&](DraftField field) { return asked.count(field) && !m_locked.count(field); };
    const HostAPI::DraftPayload& draft = answer.draft;

    for (const TextTarget& target : storyTexts) {
        const QString value = (draft.*target.source).trimmed();
        if (wanted(target.field) && !value.isEmpty() && unchanged(target.source))
            (this->*target.set)(value);
    }
    for (const CharacterTextTarget& target : protagonistTexts) {
        const QString value = (draft.protagonist.*target.source).trimmed();
        if (wanted(target.field) && !value.isEmpty() && unchangedHero(target.source))
            ((*m_protagonist).*target.set)(value);
    }
    // A list made only of blanks is no value: the list stays.
    const QList<QString> themes = cleaned(draft.themes);
    if (wanted(DraftField::themes) && !themes.isEmpty() && unchanged(&HostAPI::DraftPayload::themes))
        setThemes(themes);
    const QList<QString> secrets = cleaned(draft.protagonist.secrets);
    if (wanted(DraftField::protagonistSecrets) && !secrets.isEmpty()
        && unchangedHero(&Domain::CharacterSeed::secrets))
        m_protagonist->setSecrets(secrets);
    // The companions are compared as one list: editing a single one with content keeps the host's
    // whole list out.
    if (wanted(DraftField::companions) && unchanged(&HostAPI::DraftPayload::companions))
        mergeCompanions(draft.companions);

    // Suggestions follow neither the asked fields nor the locks. Each answer replaces them, even
    // with an empty list.
    setSuggestedCompanions(answer.suggestedCompanions);
    if (!answer.route.isEmpty() || !answer.model.isEmpty())
        setLastGeneration(Generation{answer.route, answer.model});
}

// Rebuilds the list in the host's order, reusing existing objects by name, then by position. From
// Ana and Bo, an answer of Ana and Cy keeps Ana and turns Bo's object into Cy. An answer of Ana
// alone drops Bo.
void StoryDraft::mergeCompanions(const QList<Domain::CharacterSeed>& incoming)
{
    if (incoming.isEmpty())
        return;
    const auto keyOf = [](const QString& name) { return name.trimmed().toLower(); };
    // The companions as the merge began: taking over a seed notifies observers,
    // which may edit the list meanwhile.
    const QList<Character> current = m_companions;

    // Names shared by two or more companions match nobody by name.
    QHash<QString, Character> byName;
    QSet<QString> shared;
    for (const Character& c : current) {
        const QString key = keyOf(c->name());
        if (key.isEmpty() || shared.contains(key))
            continue;
        if (byName.contains(key)) {
            byName.remove(key);
            // Remembering the key matters from the third namesake on: after "Ana" and "ana "
            // cancel out, "ANA" would otherwise enter the map as if unique.
            shared.insert(key);
        } else {
            byName.insert(key, c);
        }
    }

    // Position means something only between lists of equal length; this also keeps current.at(i)
    // within bounds.
    const bool sameCount = incoming.size() == current.size();
    QList<Character> merged;
    QSet<CharacterDraft*> used;
    for (qsizetype i = 0; i < incoming.size(); ++i) {
        const Domain::CharacterSeed& seed = incoming.at(i);
        Character match;
        // A blank or unknown name yields a null pointer, since blank keys never enter the map.
        const Character named = byName.value(keyOf(seed.name));
        if (named && !used.contains(named.get()))
            match = named;
        else if (sameCount && !used.contains(current.at(i).get()))
            match = current.at(i);

        if (match) {
            // Each companion can take one seed only; a second use would put the same object in the
            // list twice.
            used.insert(match.get());
            match->adoptCreative(seed);
            merged.append(match);
        } else {
            merged.append(std::make_shared<CharacterDraft>(seed));
        }
    }
    setCompanions(merged);
}


// The recovery copy keeps the draft's texts as typed; only the characters
// become full seeds.
StoryDraft::Recovery StoryDraft::recovery() const
{
    Recovery r;
    r.title = m_title;
    r.premise = m_premise;
    r.world = m_world;
    r.worldTheme = m_worldTheme;
    r.worldSetting = m_worldSetting;
    r.worldImageStyle = m_worldImageStyle;
    r.tone = m_tone;
    r.themes = m_themes;
    r.openingImage = m_openingImage;
    r.protagonist = m_protagonist->seed(true, m_voices);
    r.protagonistPronouns = m_protagonist->pronouns();
    // Every companion is saved, blank ones too, unlike in the requests.
    for (const Character& c : m_companions)
        r.companions.append(c->seed(false, m_voices));
    r.direction = m_direction;
    r.current = m_current;
    r.gameMode = m_gameMode;
    r.genres = m_genres;
    r.controls = controlsByRawValue();
    r.romance = m_romance;
    r.locked = lockedIDs();
    r.suggestedCompanions = m_suggestedCompanions;
    // Two empty strings stand for no generation, and restore() reads them back that way. merge()
    // never records a generation with both empty.
    r.lastGenerationRoute = m_lastGeneration ? m_lastGeneration->route : QString();
    r.lastGenerationModel = m_lastGeneration ? m_lastGeneration->model : QString();
    r.perspective = m_perspective;
    r.agency = m_agency;
    r.rules = m_rules;
    r.quality = m_quality;
    r.responseWords = m_responseWords;
    r.imageStyle = m_imageStyle;
    r.autoIllustrate = m_autoIllustrate;
    r.expression = m_expression;
    r.visualsEnabled = m_visualsEnabled;
    r.imageFrequency = m_imageFrequency;
    r.imageProvider = m_imageProvider;
    r.imageWorkflow = m_imageWorkflow;
    r.writer = m_writer;
    r.choices = m_choices;
    const Domain::VoiceProfile none;
    if (!(m_protagonist->voice() == none))
        r.protagonistVoice = m_protagonist->voice();
    QList<Domain::VoiceProfile> companionVoices;
    bool companionNotes = false;
    for (const Character& c : m_companions) {
        // Default voices are added too, so that entry i belongs to companion i when restore()
        // pairs them.
        companionVoices.append(c->voice());
        companionNotes = companionNotes || !(c->voice() == none);
    }
    if (companionNotes)
        r.companionVoices = companionVoices;
    return r;
}

void StoryDraft::restore(const Recovery& copy)
{
    setTitle(copy.title);
    setPremise(copy.premise);
    setWorld(copy.world);
    // The setters are used rather than choose(), which would replace the saved setting with the
    // theme's first one.
    setWorldTheme(copy.worldTheme);
    setWorldSetting(copy.worldSetting);
    setWorldImageStyle(copy.worldImageStyle);
    setTone(copy.tone);
    setThemes(copy.themes);
    setOpeningImage(copy.openingImage);

    // What the reader chose comes back as chosen: the protagonist's pronouns
    // from their own key, a companion's from its seed, each character's own
    // voice notes from the voice keys (a seed's voice is blended with the
    // archetypes, so it is not taken back).
    auto protagonist = std::make_shared<CharacterDraft>(copy.protagonist);
    protagonist->setPronouns(copy.protagonistPronouns);
    if (copy.protagonistVoice)
        protagonist->setVoice(*copy.protagonistVoice);
    setProtagonist(protagonist);
    QList<Character> companions;
    for (qsizetype i = 0; i < copy.companions.size(); ++i) {
        auto companion = std::make_shared<CharacterDraft>(copy.companions.at(i));
        companion->setPronouns(copy.companions.at(i).pronouns);
        // A missing or shorter voice list is accepted: companions beyond its end get no voice
        // notes set here.
        if (copy.companionVoices && i < copy.companionVoices->size())
            companion->setVoice(copy.companionVoices->at(i));
        companions.append(companion);
    }
    setCompanions(companions);

    setDirection(copy.direction);
    setCurrent(copy.current);
    setGameMode(copy.gameMode);
    // Copies lacking these two values get the same defaults as a new draft.
    setWriter(copy.writer.value_or(QStringLiteral("current")));
    setChoices(copy.choices.value_or(true));
    setGenres(copy.genres);

    QMap<HostAPI::DraftControl, qint64> controls;
    for (auto it = copy.controls.cbegin(); it != copy.controls.cend(); ++it) {
        // Keys that match no known control are dropped, and the rest are still restored; the
        // locked fields below follow the same rule.
        if (const auto control = wire::fromRaw<HostAPI::DraftControl>(it.key()))
            controls.insert(*control, it.value());
    }
    setControls(controls);
    setRomance(copy.romance);
    std::set<HostAPI::DraftField> locked;
    for (const QString& id : copy.locked) {
        if (const auto field = wire::fromRaw<HostAPI::DraftField>(id))
            locked.insert(*field);
    }
    setLocked(locked);
    setSuggestedCompanions(copy.suggestedCompanions);
    if (copy.lastGenerationRoute.isEmpty() && copy.lastGenerationModel.isEmpty())
        setLastGeneration(std::nullopt);
    else
        setLastGeneration(Generation{copy.lastGenerationRoute, copy.lastGenerationModel});

    // An unset perspective is restored as unset, so remaining() asks for it again.
    setPerspective(copy.perspective);
    setAgency(copy.agency);
    setRules(copy.rules);
    setQuality(copy.quality);
    setResponseWords(copy.responseWords);
    setImageStyle(copy.imageStyle);
    setAutoIllustrate(copy.autoIllustrate);
    setExpression(copy.expression);
    setVisualsEnabled(copy.visualsEnabled);
    setImageFrequency(copy.imageFrequency);
    setImageProvider(copy.imageProvider);
    setImageWorkflow(copy.imageWorkflow);
}
