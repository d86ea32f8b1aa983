/*
 * Renders the application's screens to pictures from made-up data and returns what the gallery
 * reports as written. Each group of pictures has its own block with its own settings file,
 * in-memory secrets where a store is needed, and a store that lives only as long as the block. The
 * gallery gets a factory for each picture and calls it with the scheme to build the widget. Those
 * factories mostly capture the block's locals by reference, so the store, selection and holders
 * must be declared before the render that uses them.
 */
#include "screenshots.h"

#include "appearance.h"
#include "gallery.h"
#include "jsonsettings.h"
#include "announcer.h"
#include "keychain.h"
#include "reading/readerview.h"
#include "powers/keepsakeeditor.h"
#include "powers/readerpowersview.h"
#include "root/readerpowersholder.h"
#include "library/librarymodel.h"
#include "library/libraryrowdelegate.h"
#include "library/libraryview.h"
#include "ink.h"
#include "root/libraryselection.h"
#include "signin/signinview.h"
#include "theme.h"
#include "settings/appearanceview.h"
#include "storystore.h"
#include "welcome/openingstoryview.h"
#include "welcome/shelfwelcomeview.h"

#include <QListView>
#include <QPainter>
#include <QSettings>
#include <QVBoxLayout>
#include <QTemporaryDir>

namespace ScreenShots {

namespace {

Domain::Turn sampleTurn(int sequence, Domain::ActionMode mode, const QString& move, const QString& prose)
{
    Domain::Turn turn;
    // The ids follow from the sequence: 2 gives the turn "turn_2" with the variant "turn_2_1".
    // Sequences must differ within a story, or its turns would share ids.
    turn.id = QStringLiteral("turn_%1").arg(sequence);
    turn.sequence = sequence;
    turn.action = {.mode = mode, .text = move, .director = std::nullopt, .rollID = std::nullopt};
    Domain::QuillmereVariant variant;
    variant.id = turn.id + QStringLiteral("_1");
    variant.quillmere = prose;
    turn.variants = {variant};
    // Has to name a variant in the list above; with a single variant there is no other version to
    // step to or compare.
    turn.selectedVariantID = variant.id;
    return turn;
}

// A story of three passages, as the reading screen shows it.
Domain::Story sampleStory()
{
    Domain::Story story;
    story.id = QStringLiteral("shots");
    story.title = QStringLiteral("The Lantern Road");
    // The three turns differ on purpose: one continues without a move of the reader's, one acts
    // and has both emphasis marks in its prose, and one speaks and has a blank line that parts two
    // paragraphs.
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

// The sunken column the sidebar's rows sit on.
class SunkenPage final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The colour is resolved at each paint, not stored, so the column follows the scheme in
        // force when it is drawn.
        p.fillRect(rect(), Ink::sunken.resolve());
    }
};

// Library rows of every shape: long excerpt, premise fallback, untitled, one passage, pictured.
QWidget* sampleRows(Clock& clock)
{
    // Made without a parent, so whoever receives the page must delete it; the list, the model and
    // the delegate hang below it and go with it.
    auto* page = new SunkenPage;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(6, 6, 6, 6);
    auto* list = new QListView(page);
    auto* model = new LibraryModel(clock, list);
    // Read once, so the rows' ages are all measured back from the same instant.
    const QDateTime now = clock.now();
    auto row = [&](QString id, QString title, QString premise, QString excerpt, qint64 turns, bool image, qint64 ago) {
        HostAPI::StorySummary s;
        s.id = std::move(id);
        s.title = std::move(title);
        s.premise = std::move(premise);
        s.lastExcerpt = std::move(excerpt);
        s.turnCount = turns;
        s.hasImage = image;
        // The age is given in seconds and counted backwards: 120 is two minutes ago, 26 * 3600 is
        // 26 hours and 9 * 86400 is nine days.
        s.updatedAt = now.addSecs(-ago);
        return s;
    };
    // Row "b" has an excerpt of two blanks rather than an empty one, so the fallback to the
    // premise is tried with text that only looks empty. Row "d" has neither premise, excerpt nor
    // turns, which leaves its title alone.
    model->setRows({row("a", "The Cartographer's Last Winter", "",
                        "Snow had buried the western road for eleven days when the cartographer admitted that the map "
                        "on her table was wrong, and the river it promised had never run where she drew it.",
                        12, true, 120),
                    row("b", "A Quiet Inn", "An innkeeper who remembers every guest is asked to forget one.", "  ", 2,
                        false, 26 * 3600),
                    row("c", "", "", "The door was already open.", 1, false, 9 * 86400),
                    row("d", "Glass Orchard", "", "", 0, false, 20)});
    list->setModel(model);
    // A view does not take ownership of its delegate, so the list is passed as the parent to free
    // it.
    list->setItemDelegate(new LibraryRowDelegate(clock, list));
    list->setFrameShape(QFrame::NoFrame);
    // Lets the sunken colour of the page show through behind the rows.
    list->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    // Needs the model in place, since the view has no selection model before that. It marks the
    // second row, "A Quiet Inn", as the current one.
    list->setCurrentIndex(model->index(1));
    layout->addWidget(list);
    return page;
}

} // namespace

// The blocks run in order, and each ends its store before the next one starts, so no state in
// memory passes from one group of pictures to another.
QStringList renderAll(const QString& folder)
{
    QStringList written;
    // Declared ahead of all the blocks, so the folder outlives every settings object and store
    // that writes into it. It is removed with its contents on return.
    QTemporaryDir settingsDir;
    {
        // Each scheme gets its own appearance, kept alive with the view it shows.
        QSettings settings(settingsDir.filePath(QStringLiteral("appearance.json")), JsonSettings::format());
        // Held outside the factory because the view is given a reference, which has to stay valid
        // after the factory returns. It is declared after the settings it is built from and so is
        // destroyed before them.
        std::unique_ptr<Appearance> appearance;
        written << Gallery::renderScreen(
            folder, QStringLiteral("appearance"),
            [&](bool dark) -> QWidget* {
                appearance = std::make_unique<Appearance>(settings);
                // The two pictures differ in more than the scheme: the dark one shows the dark
                // stock chosen, the other the system stock, and each has an accent of its own.
                appearance->use(dark ? Appearance::Stock::dark : Appearance::Stock::system);
                appearance->useAccentHex(dark ? 0xD4BA92 : 0x4E9FB5);
                return new AppearanceView(*appearance);
            },
            QSize(540, 470));
    }
    {
        // The welcome before the first probe: its line, "Try again" and the status line.
        QSettings settings(settingsDir.filePath(QStringLiteral("store.json")), JsonSettings::format());
        // The settings and the secrets come before the store, so they are destroyed after it.
        // QSettings cannot be copied, so the store's environment can only refer to this one.
        MemorySecretStore secrets;
        StoryStore store(StoryStore::Environment{.defaults = settings,
                                                 .secrets = secrets,
                                                 .draftFolder = settingsDir.filePath(QStringLiteral("drafts"))});
        written << Gallery::renderScreen(
            folder, QStringLiteral("welcome"), [&](bool) -> QWidget* { return new ShelfWelcomeView(store); },
            QSize(860, 620));
        written << Gallery::renderScreen(
            folder, QStringLiteral("opening"), [](bool) -> QWidget* { return new OpeningStoryView; }, QSize(860, 620));
        written << Gallery::renderScreen(
            folder, QStringLiteral("signin"),
            [&](bool) -> QWidget* {
                // The client is aimed at the store's own endpoint, so the view and the store agree
                // on the host.
                return new SignInView(store, StoryClient(store.endpoint(), QString()), {.allowsDismiss = true});
            },
            QSize(420, 520));
    }
    {
        // The sidebar before the first probe: toolbar, search and docked bar
        // around an empty list. Its first load goes to a closed loopback port.
        QSettings settings(settingsDir.filePath(QStringLiteral("library.json")), JsonSettings::format());
        MemorySecretStore secrets;
        StoryStore store(StoryStore::Environment{.defaults = settings,
                                                 .secrets = secrets,
                                                 .draftFolder = settingsDir.filePath(QStringLiteral("drafts")),
                                                 .endpoint = HostEndpoint::make(QUrl(QStringLiteral("http://127.0.0.1:1/v1")))});
        // Starts with no story chosen, so no row is selected in the picture. The view gets its
        // address, and both schemes share it.
        LibrarySelection selection;
        written << Gallery::renderScreen(
            folder, QStringLiteral("library"),
            [&](bool) -> QWidget* {
                // The library view is put on the sunken column it sits on in the sidebar; zero
                // margins let it fill the whole picture.
                auto* page = new SunkenPage;
                auto* layout = new QVBoxLayout(page);
                layout->setContentsMargins(0, 0, 0, 0);
                layout->addWidget(new LibraryView({.store = &store, .selection = &selection}));
                return page;
            },
            QSize(300, 620));
        // The library picture above has an empty list, so the shapes of the rows get a picture of
        // their own, fed straight from sample data without a store.
        written << Gallery::renderScreen(
            folder, QStringLiteral("libraryrows"), [](bool) -> QWidget* { return sampleRows(Clock::system()); },
            QSize(300, 420));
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
        // Holds neither a target nor an opening path, so the reading screen is drawn with no sheet
        // asked for and not as busy.
        ReaderPowersHolder powers;
        written << Gallery::renderScreen(
            folder, QStringLiteral("reading"),
            [&](bool) -> QWidget* {
                // The id given here must equal the one sampleStory sets. The story is built anew
                // for each call, so nothing a view does to it reaches the next picture.
                return new ReaderView({.store = &store,
                                       .storyID = QStringLiteral("shots"),
                                       .story = sampleStory(),
                                       .powers = &powers,
                                       .announcer = &announcer});
            },
            QSize(860, 760));
    }
    {
        // The reader-power sheet's pages over the sample story with two saved
        // items, on a store that talks to no host.
        QSettings settings(settingsDir.filePath(QStringLiteral("powers.json")), JsonSettings::format());
        MemorySecretStore secrets;
        StoryStore store({.defaults = settings,
                          .secrets = secrets,
                          .draftFolder = settingsDir.filePath(QStringLiteral("powers-drafts")),
                          .production = HostEndpoint::production()});
        Domain::Story story = sampleStory();
        Domain::ReaderState reader;
        Domain::Keepsake quote;
        quote.id = QStringLiteral("k1");
        quote.kind = QStringLiteral("quote");
        quote.title = QStringLiteral("The great lamp");
        // Quotes the second passage as it is stored, so the emphasis marks come along and the
        // quote matches its source exactly.
        quote.text = story.turns[1].variants[0].quillmere;
        quote.pinned = true;
        Domain::Keepsake note;
        note.id = QStringLiteral("k2");
        note.kind = QStringLiteral("note");
        note.title = QStringLiteral("Private note");
        note.text = QStringLiteral("Ask her about the ferry.");
        note.note = QStringLiteral("She knew the bells.");
        reader.keepsakes = {quote, note};
        // Assignment copies the reader state, so the keepsakes have to be in it by now; a later
        // change to the local would not reach the story.
        story.reader = reader;
        for (ReaderPowerScreen screen : {ReaderPowerScreen::shape, ReaderPowerScreen::hearth, ReaderPowerScreen::keepsakes,
                                         ReaderPowerScreen::places, ReaderPowerScreen::fork}) {
            // The screen's raw value ends the picture's name, so the five pages come out under
            // separate names as long as those values differ.
            written << Gallery::renderScreen(
                folder, QStringLiteral("powers-") + rawValue(screen),
                [&](bool) -> QWidget* {
                    return new ReaderPowersView({.context = {.store = &store, .story = story}, .screen = screen});
                },
                QSize(660, 760));
        }
        // The editor opens on a draft of the note, the one of the two items that has both a text
        // and a note of its own, so both have something to show.
        written << Gallery::renderScreen(
            folder, QStringLiteral("powers-keepsake-editor"),
            [&](bool) -> QWidget* { return new NativeKeepsakeEditor(store, NativeKeepDraft::of(note), nullptr); },
            QSize(600, 640));
    }
    return written;
}

} // namespace ScreenShots
