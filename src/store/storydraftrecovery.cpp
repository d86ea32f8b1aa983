/*
 * Turns a StoryDraft into a plain Recovery value and fills a draft from one again. Enum-keyed
 * settings travel as raw strings and the optional last generation as two strings, which the way
 * back decodes. The two methods mirror each other, so a field added to the draft needs a line in
 * both, or it is lost on the round trip.
 */
#include "storydraft.h"

#include "bundledlibrary.h"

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
    // The flag passed to seed() tells the protagonist (true) from the companions (false).
    r.protagonist = m_protagonist->seed(true, m_voices);
    r.protagonistPronouns = m_protagonist->pronouns();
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
    // No last generation is written as two empty strings, the pair restore() reads as none.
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
    return r;
}

// Works through the setters, so whatever they do beyond storing happens here too. It replaces the
// draft's content rather than merging: an empty list in the copy empties the draft's list.
void StoryDraft::restore(const Recovery& copy)
{
    setTitle(copy.title);
    setPremise(copy.premise);
    setWorld(copy.world);
    setWorldTheme(copy.worldTheme);
    setWorldSetting(copy.worldSetting);
    setWorldImageStyle(copy.worldImageStyle);
    setTone(copy.tone);
    setThemes(copy.themes);
    setOpeningImage(copy.openingImage);

    // Seeds carry no editable pronouns or voice back: the protagonist's
    // pronouns come from their own key, every voice starts empty again.
    auto protagonist = std::make_shared<CharacterDraft>(copy.protagonist);
    // Set before the handover, so setProtagonist receives a character that already has its
    // pronouns.
    protagonist->setPronouns(copy.protagonistPronouns);
    setProtagonist(protagonist);
    // New CharacterDraft objects are made in the copy's order, so pointers held to the earlier
    // characters do not lead to the restored ones.
    QList<Character> companions;
    for (const Domain::CharacterSeed& seed : copy.companions)
        companions.append(std::make_shared<CharacterDraft>(seed));
    setCompanions(companions);

    setDirection(copy.direction);
    setCurrent(copy.current);
    setGameMode(copy.gameMode);
    // The writer and choices may be absent from a copy; they then fall back to "current" and true.
    setWriter(copy.writer.value_or(QStringLiteral("current")));
    setChoices(copy.choices.value_or(true));
    setGenres(copy.genres);

    QMap<HostAPI::DraftControl, qint64> controls;
    // Keys that match no DraftControl are skipped, so one unknown name does not stop the rest: of
    // three entries with one unknown, two are restored.
    for (auto it = copy.controls.cbegin(); it != copy.controls.cend(); ++it) {
        if (const auto control = wire::fromRaw<HostAPI::DraftControl>(it.key()))
            controls.insert(*control, it.value());
    }
    setControls(controls);
    setRomance(copy.romance);
    std::set<HostAPI::DraftField> locked;
    // Unknown field names are dropped here as well, and the set folds a repeated ID into one lock.
    for (const QString& id : copy.locked) {
        if (const auto field = wire::fromRaw<HostAPI::DraftField>(id))
            locked.insert(*field);
    }
    setLocked(locked);
    setSuggestedCompanions(copy.suggestedCompanions);
    // Only when both strings are empty is there no generation. A route with an empty model still
    // restores a Generation, so half the information is kept.
    if (copy.lastGenerationRoute.isEmpty() && copy.lastGenerationModel.isEmpty())
        setLastGeneration(std::nullopt);
    else
        setLastGeneration(Generation{copy.lastGenerationRoute, copy.lastGenerationModel});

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
