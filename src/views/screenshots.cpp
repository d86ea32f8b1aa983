#include "screenshots.h"

#include "appearance.h"
#include "gallery.h"
#include "jsonsettings.h"
#include "announcer.h"
#include "keychain.h"
#include "reading/readerview.h"
#include "root/readerpowersholder.h"
#include "settings/appearanceview.h"
#include "storystore.h"
#include "welcome/openingstoryview.h"
#include "welcome/shelfwelcomeview.h"

#include <QSettings>
#include <QTemporaryDir>

namespace ScreenShots {

namespace {

Domain::Turn sampleTurn(int sequence, Domain::ActionMode mode, const QString& move, const QString& prose)
{
    Domain::Turn turn;
    turn.id = QStringLiteral("turn_%1").arg(sequence);
    turn.sequence = sequence;
    turn.action = {.mode = mode, .text = move, .director = std::nullopt, .rollID = std::nullopt};
    Domain::QuillmereVariant variant;
    variant.id = turn.id + QStringLiteral("_1");
    variant.quillmere = prose;
    turn.variants = {variant};
    turn.selectedVariantID = variant.id;
    return turn;
}

// A story of three passages, as the reading screen shows it.
Domain::Story sampleStory()
{
    Domain::Story story;
    story.id = QStringLiteral("shots");
    story.title = QStringLiteral("The Lantern Road");
    story.turns = {
        sampleTurn(1, Domain::ActionMode::continue_, QString(),
                   QStringLiteral("Rain worked at the glass of the lamp room. Below, the harbour bells counted "
                                  "the hour, and the last ferry was long gone.")),
        sampleTurn(2, Domain::ActionMode::act, QStringLiteral("Wind the clockwork and light the great lamp"),
                   QStringLiteral("The gears catch with a sound like a held breath. *Not tonight,* you think, and "
                                  "wind them anyway. Light spills over the water in a long, **golden** arm.")),
        sampleTurn(3, Domain::ActionMode::speak, QStringLiteral("Who's there?"),
                   QStringLiteral("Your voice comes back from the stairwell, smaller than you sent it. Then "
                                  "footsteps, unhurried, climbing.\n\nA woman in an oilskin coat stops on the "
                                  "last step and raises a lantern of her own.")),
    };
    return story;
}

} // namespace

QStringList renderAll(const QString& folder)
{
    QStringList written;
    QTemporaryDir settingsDir;
    {
        // Each scheme gets its own appearance, kept alive with the view it shows.
        QSettings settings(settingsDir.filePath(QStringLiteral("appearance.json")), JsonSettings::format());
        std::unique_ptr<Appearance> appearance;
        written << Gallery::renderScreen(
            folder, QStringLiteral("appearance"),
            [&](bool dark) -> QWidget* {
                appearance = std::make_unique<Appearance>(settings);
                appearance->use(dark ? Appearance::Stock::dark : Appearance::Stock::system);
                appearance->useAccentHex(dark ? 0xD4BA92 : 0x4E9FB5);
                return new AppearanceView(*appearance);
            },
            QSize(540, 470));
    }
    {
        // The welcome before the first probe: its line, "Try again" and the status line.
        QSettings settings(settingsDir.filePath(QStringLiteral("store.json")), JsonSettings::format());
        MemorySecretStore secrets;
        StoryStore store(StoryStore::Environment{.defaults = settings,
                                                 .secrets = secrets,
                                                 .draftFolder = settingsDir.filePath(QStringLiteral("drafts"))});
        written << Gallery::renderScreen(
            folder, QStringLiteral("welcome"), [&](bool) -> QWidget* { return new ShelfWelcomeView(store); },
            QSize(860, 620));
        written << Gallery::renderScreen(
            folder, QStringLiteral("opening"), [](bool) -> QWidget* { return new OpeningStoryView; }, QSize(860, 620));
    }
    {
        // The reading screen of a story of three passages, on a store that
        // talks to no host (nothing is sent while nothing is pressed).
        QSettings settings(settingsDir.filePath(QStringLiteral("reading.json")), JsonSettings::format());
        MemorySecretStore secrets;
        StoryStore store({.defaults = settings,
                          .secrets = secrets,
                          .draftFolder = settingsDir.filePath(QStringLiteral("reading-drafts")),
                          .production = HostEndpoint::production()});
        RecordingAnnouncer announcer;
        ReaderPowersHolder powers;
        written << Gallery::renderScreen(
            folder, QStringLiteral("reading"),
            [&](bool) -> QWidget* {
                return new ReaderView({.store = &store,
                                       .storyID = QStringLiteral("shots"),
                                       .story = sampleStory(),
                                       .powers = &powers,
                                       .announcer = &announcer});
            },
            QSize(860, 760));
    }
    return written;
}

} // namespace ScreenShots
