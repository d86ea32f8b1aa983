/*
 * Builds three sheets about the people in a story and has each one painted in dark and light into
 * PNG files. The inspector and the cast editor each call castStory() inside their builder, so
 * every widget starts from a fresh copy of the same invented story, while the player-memory sheet
 * gets a record written out in place. One StoryStore, backed by scratch settings and an in-memory
 * secret store, serves all three sheets. It outlives them, since renderScreen deletes each widget
 * before it returns.
 */
#include "cast/castshots.h"

#include "account/playermemoryview.h"
#include "cast/casteditorview.h"
#include "gallery.h"
#include "inspector/storyinspectorview.h"
#include "jsonsettings.h"
#include "keychain.h"
#include "storystore.h"

#include <QDir>
#include <QSettings>

namespace {

// Fills six text fields and leaves the rest, such as secrets and voice, at their defaults for the
// caller to set. The arguments are all strings passed by position, so two swapped ones still
// compile and just show up in the wrong field.
Domain::CharacterSeed seed(const QString& name, const QString& pronouns, const QString& age, const QString& role,
                           const QString& appearance, const QString& nature)
{
    Domain::CharacterSeed s;
    s.name = name;
    s.pronouns = pronouns;
    s.age = age;
    s.role = role;
    s.appearance = appearance;
    s.nature = nature;
    return s;
}

// Gives an active character without mood, appearance or relationships. castStory() adds those for
// the ferryman and switches `active` off for the stranger.
Domain::Character person(const QString& id, const QString& name, const QString& role)
{
    Domain::Character c;
    c.id = id;
    c.name = name;
    c.role = role;
    c.active = true;
    return c;
}

Domain::Story castStory()
{
    Domain::Story story;
    story.id = QStringLiteral("shots");
    story.revision = 7;
    story.settings.autoPortraits = true;
    story.settings.visualsEnabled = true;
    Domain::CharacterSeed ada = seed(QStringLiteral("Ada"), QStringLiteral("she/her"), QStringLiteral("thirty-one"),
                                     QStringLiteral("lamplighter"), QStringLiteral("Soot on her cuffs, a brass key on a cord."),
                                     QStringLiteral("Patient until she is not."));
    ada.secrets = {QStringLiteral("She let the lamp go out once.")};
    story.seed.protagonist = ada;
    Domain::CharacterSeed mara = seed(QStringLiteral("Mara"), QStringLiteral("she/her"), QStringLiteral("late fifties"),
                                      QStringLiteral("keeper of keys"), QString(), QStringLiteral("Careful, dry, kind in secret."));
    mara.voice.cadence = QStringLiteral("Short sentences");
    mara.voice.humor = QStringLiteral("Dry");
    story.seed.companions = {mara};
    story.seed.others = {seed(QStringLiteral("The Registrar"), QString(), QString(), QStringLiteral("archive official"),
                              QString(), QStringLiteral("Polite as a locked door."))};
    story.seed.castChanges = {QStringLiteral("Mara joined the company.")};
    // The ferryman's sourceTurnID below names this turn, so the two ids have to stay equal.
    Domain::Turn turn;
    turn.id = QStringLiteral("turn_1");
    turn.sequence = 1;
    story.turns = {turn};
    Domain::Character ferryman = person(QStringLiteral("character_ferryman"), QStringLiteral("The Ferryman"),
                                        QStringLiteral("boatman"));
    ferryman.mood = QStringLiteral("impatient");
    ferryman.appearance = QStringLiteral("Hood up, oar across his knees.");
    // The first string is a character id, not a name; it has to match Mara's entry in the
    // continuity list below.
    ferryman.relationships = {{QStringLiteral("character_mara"), QStringLiteral("owes Mara a crossing")}};
    ferryman.sourceTurnID = QStringLiteral("turn_1");
    // The barest record of the sample: no name, no role and not active.
    Domain::Character stranger = person(QStringLiteral("character_child"), QString(), QString());
    stranger.active = false;
    // Ada, Mara and the Registrar repeat names from the seed and leave the role empty here, so
    // their roles stand only in the seed. The ferryman and the stranger are the reverse case: they
    // appear in this list and nowhere in the seed.
    story.continuity.characters = {person(QStringLiteral("character_ada"), QStringLiteral("Ada"), QString()),
                                   person(QStringLiteral("character_mara"), QStringLiteral("Mara"), QString()),
                                   person(QStringLiteral("character_registrar"), QStringLiteral("The Registrar"),
                                          QString()),
                                   ferryman, stranger};
    return story;
}

} // namespace

QStringList CastShots::render(const QString& folder, const QString& scratch)
{
    QStringList written;
    // Declared before the store, as are the secrets, so that both are destroyed after it; a
    // QSettings cannot be copied, so the store has to work on this very object.
    QSettings settings(QDir(scratch).filePath(QStringLiteral("cast.json")), JsonSettings::format());
    MemorySecretStore secrets;
    StoryStore store({.defaults = settings,
                      .secrets = secrets,
                      .draftFolder = QDir(scratch).filePath(QStringLiteral("cast-drafts")),
                      .endpoint = HostEndpoint::make(QUrl(QStringLiteral("http://127.0.0.1:1/v1")))});
    written << Gallery::renderScreen(
        folder, QStringLiteral("cast"),
        [&](bool) -> QWidget* {
            auto* inspector = new StoryInspectorView(store, StoryInspectorView::Placement::column);
            inspector->setStory(castStory());
            inspector->setPane(StoryInspectorView::Pane::cast);
            return inspector;
        },
        QSize(380, 1500));
    written << Gallery::renderScreen(
        folder, QStringLiteral("casteditor"),
        [&](bool) -> QWidget* {
            const Domain::Story story = castStory();
            // Index 0 and the seed passed beside it both mean Mara, so they must change together.
            // castStory() has to keep at least one companion for this lookup to be valid.
            auto* editor = new CastEditorView(store, CastEditing{CastEditing::Companion{0}, story.seed.companions[0]},
                                              nullptr);
            editor->show();
            return editor;
        },
        QSize(540, 900));
    written << Gallery::renderScreen(
        folder, QStringLiteral("playermemory"),
        [&](bool) -> QWidget* {
            auto* view = new PlayerMemoryView(store, store.clientFor(store.endpoint(), QString()));
            // The record is handed over directly instead of being fetched. `about` stays empty
            // while the other two texts are filled.
            view->showRecord(HostAPI::PlayerMemoryRecord{.enabled = true,
                                                   .preferences = QStringLiteral("Slow-burn mysteries. Fewer "
                                                                                 "cliffhangers, more quiet scenes."),
                                                   .about = {},
                                                   .learned = QStringLiteral("Likes maps and ledgers."),
                                                   .revision = 3});
            return view;
        },
        QSize(620, 900));
    return written;
}
