/*
 * Renders the app's screens, filled with sample data, and gathers what the render calls return
 * into one list of strings. The helpers in the unnamed namespace build that data: turns go into a
 * story, and the story goes into the views. renderAll then works through blocks that set up
 * settings, secrets and a store, and passes Gallery or StackedShots a callback that builds the
 * widget. Those callbacks mostly capture the block's locals by reference, so a callback and its
 * widget must be finished with before the block closes. One temporary folder holds the settings
 * files and outlives all the blocks.
 */
#include "screenshots.h"

#include "appearance.h"
#include "gallery.h"
#include "helper/helpersample.h"
#include "helper/helperview.h"
#include "helper/storyhelper.h"
#include "jsonsettings.h"
#include "announcer.h"
#include "keychain.h"
#include "reading/passagepartsshots.h"
#include "reading/controlsshots.h"
#include "media/imagestudioview.h"
#include "reading/readerview.h"
#include "glyphbutton.h"

#include <QApplication>
#include "sheets/sheet.h"
#include "sheets/stackedshots.h"
#include "cast/castshots.h"
#include "inspector/storyinspectorview.h"
#include "inspector/storymemoryview.h"
#include "inspector/charactercontrolpicker.h"
#include "inspector/memorydocumenteditor.h"
#include "inspector/storynoteseditor.h"
#include "powers/keepsakeeditor.h"
#include "powers/readerpowersview.h"
#include "powers/tabletoprules.h"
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
#include "storysettings/settingsshots.h"
#include "storysettings/storysettingsview.h"
#include "voices/voicepickerview.h"
#include "welcome/openingstoryview.h"
#include "welcome/shelfwelcomeview.h"
#include "account/accountview.h"
#include "media/imageshots.h"
#include "paths/pathsshots.h"
#include "studio/studioshots.h"
#include "studio/voicesshots.h"
#include "studio/worldsshots.h"
#include "studio/companionsshots.h"
#include "studio/storyfieldsshots.h"

#include <QListView>
#include <QPainter>
#include <QSettings>
#include <QVBoxLayout>
#include <QTemporaryDir>

namespace ScreenShots {

namespace {

// What a window at its least size (940 by 642, a menu bar of 22 above)
// leaves the reading screen beside the library's column of 300 and its
// one-pixel edge.
const QSize readerAt940(639, 620);

// Builds a turn with a single version and derives the ids from the sequence number: sampleTurn(2,
// ...) gives the turn "turn_2" and its version "turn_2_1". Other samples rely on this pattern when
// they name a source turn or add a second version.
Domain::Turn sampleTurn(int sequence, Domain::ActionMode mode, const QString& move, const QString& prose)
{
    Domain::Turn turn;
    turn.id = QStringLiteral("turn_%1").arg(sequence);
    turn.sequence = sequence;
    // No roll is tied to the move here. The tabletop sample sets rollID on the last turn
    // afterwards.
    turn.action = {.mode = mode, .text = move, .director = std::nullopt, .rollID = std::nullopt};
    Domain::QuillmereVariant variant;
    variant.id = turn.id + QStringLiteral("_1");
    variant.quillmere = prose;
    turn.variants = {variant};
    // The selected id has to name an entry of variants, so code that adds a version and wants it
    // shown must move this id as well.
    turn.selectedVariantID = variant.id;
    return turn;
}

// A story of three passages, as the reading screen shows it.
Domain::Story sampleStory()
{
    // Returns a new value on each call, so a caller can switch settings on or add versions without
    // touching the story another shot gets. The id "shots" is also passed separately as the story
    // id to the reader and the editors, so the two must stay the same.
    Domain::Story story;
    story.id = QStringLiteral("shots");
    story.title = QStringLiteral("The Lantern Road");
    // The three turns cover different cases: a continuation with no move text, an action whose
    // prose has italic and bold marks, and a spoken line whose prose has a paragraph break. The
    // sequence runs from 1 to 3, and the inspector's memory sample counts on 3 being the last.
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

// The plans a host might offer: a highlighted monthly plan and a yearly one.
QList<AccountBilling::Plan> samplePlans()
{
    // Prices are whole cents, so 950 is 9.50 and 19900 is 199.00. The tagline is made from the
    // name, as in "Quill for every reader."
    auto plan = [](QString id, QString name, qint64 cents, QString interval, QStringList features, bool highlight) {
        AccountBilling::Plan p;
        p.id = id;
        p.name = name;
        p.tagline = name + QStringLiteral(" for every reader.");
        p.priceCents = cents;
        p.interval = interval;
        p.features = features;
        p.highlight = highlight;
        return p;
    };
    // Just one plan is highlighted, so the shot shows both looks side by side. The feature lists
    // differ in length, two against three, which shows how the plans line up when uneven.
    return {plan(QStringLiteral("quill"), QStringLiteral("Quill"), 950, QStringLiteral("month"),
                 {QStringLiteral("300 passages a month"), QStringLiteral("Scene images")}, true),
            plan(QStringLiteral("folio"), QStringLiteral("Folio"), 19900, QStringLiteral("year"),
                 {QStringLiteral("1000 passages a month"), QStringLiteral("Scene images"), QStringLiteral("Voices")}, false)};
}

// The sunken column the sidebar's rows sit on.
class SunkenPage final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The colour is resolved at each paint and not stored, so the page takes whatever the ink
    // resolves to at that moment.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Ink::sunken.resolve());
    }
};

// Library rows of every shape: long excerpt, premise fallback, untitled with
// emphasis in its blurb, one passage, pictured.
QWidget* sampleRows(Clock& clock)
{
    // The page has no parent, so whoever receives it owns it. Everything below hangs from it: the
    // list is its child, and the model and the delegate are children of the list, so deleting the
    // page frees them all.
    auto* page = new SunkenPage;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(6, 6, 6, 6);
    auto* list = new QListView(page);
    auto* model = new LibraryModel(clock, list);
    // Read once, so that the ages of all the rows are counted from the same instant.
    const QDateTime now = clock.now();
    // The last argument is an age in seconds that is taken off now: 120 is two minutes ago, 26 *
    // 3600 is 26 hours and 9 * 86400 is nine days. Ages and not fixed times keep the rows equally
    // old whenever the shots are made.
    auto row = [&](QString id, QString title, QString premise, QString excerpt, qint64 turns, bool image, qint64 ago) {
        HostAPI::StorySummary s;
        s.id = std::move(id);
        s.title = std::move(title);
        s.premise = std::move(premise);
        s.lastExcerpt = std::move(excerpt);
        s.turnCount = turns;
        s.hasImage = image;
        s.updatedAt = now.addSecs(-ago);
        return s;
    };
    // The second row's excerpt is two spaces and not an empty string, so the fallback to the
    // premise is tried on blank text too. The last row has neither premise nor excerpt and no
    // turns, which leaves the title to stand alone.
    model->setRows({row("a", "The Cartographer's Last Winter", "",
                        "Snow had buried the western road for eleven days when the cartographer admitted that the map "
                        "on her table was wrong, and the river it promised had never run where she drew it.",
                        12, true, 120),
                    row("b", "A Quiet Inn", "An innkeeper who remembers every guest is asked to forget one.", "  ", 2,
                        false, 26 * 3600),
                    row("c", "", "", "The door was *already* open, and the lamp **lit**.", 1, false, 9 * 86400),
                    row("d", "Glass Orchard", "", "", 0, false, 20)});
    // The view does not take ownership of a model or a delegate set on it, which is why both were
    // given the list as their parent.
    list->setModel(model);
    list->setItemDelegate(new LibraryRowDelegate(clock, list));
    list->setFrameShape(QFrame::NoFrame);
    // A list paints its own background by default, which would cover the sunken colour of the page
    // behind it.
    list->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    // This has to follow setModel, since setting a model gives the view a new selection model and
    // drops the current index. Index 1 is the second row, "A Quiet Inn", so the shot shows one
    // selected row among plain ones.
    list->setCurrentIndex(model->index(1));
    layout->addWidget(list);
    return page;
}

// The reading sample with notes, story memory records, threads and corrections.
Domain::Story inspectorStory()
{
    // Starts from the plain reading sample and adds only what the inspector shows, so the source
    // turn ids used below, "turn_1" to "turn_3", refer to turns that exist in it.
    Domain::Story story = sampleStory();
    // The memory handed to the inspector in renderAll carries revision 7 too. Change both
    // together, or the story and its memory will no longer be of the same revision.
    story.revision = 7;
    story.seed.direction = QStringLiteral("Keep the archive **quiet** and strange. Mara lies *only* about the key.");
    // The sixth argument is the id of the turn the thread came from, and a null string leaves the
    // thread without one.
    auto thread = [](QString id, QString title, QString description, qint64 urgency, bool open, QString from) {
        Domain::StoryThread t;
        t.id = std::move(id);
        t.title = std::move(title);
        t.description = std::move(description);
        t.urgency = urgency;
        t.open = open;
        t.sourceTurnID = std::move(from);
        return t;
    };
    // The threads vary one thing at a time: a pressing one with a description, an open one without
    // a description, and a closed one that has no source turn.
    story.continuity.threads = {
        thread("t1", "The ninth key", "Mara will not say where it went.", 4, true, "turn_1"),
        thread("t2", "Who signed the last ledger?", "", 2, true, "turn_3"),
        thread("t3", "The storm and the tide", "The sea wall held.", 1, false, QString())};
    Domain::Fact fact;
    fact.id = QStringLiteral("f1");
    fact.kind = QStringLiteral("Rumour");
    fact.subject = QStringLiteral("Mara");
    // The relation is written with an underscore, unlike the plain word in the second fact, so
    // both forms appear in the shot.
    fact.relation = QStringLiteral("keeps_the");
    fact.object = QStringLiteral("keys");
    fact.tags = {QStringLiteral("Harbour")};
    fact.active = true;
    // The second fact begins as a copy, so any field not set again below keeps the first one's
    // value. That is why the kind and the tags are cleared by hand: without it the old fact would
    // also be a rumour tagged "Harbour".
    Domain::Fact old = fact;
    old.id = QStringLiteral("f2");
    old.kind.clear();
    old.tags.clear();
    old.subject = QStringLiteral("The east door");
    old.relation = QStringLiteral("was");
    old.object = QStringLiteral("locked");
    // One active and one inactive fact let the pane show both states.
    old.active = false;
    old.sourceTurnID = QStringLiteral("turn_2");
    story.continuity.facts = {fact, old};
    Domain::Location place;
    place.id = QStringLiteral("l1");
    place.name = QStringLiteral("The lamp room");
    place.description = QStringLiteral("Glass on every side, salt on the glass.");
    place.state = QStringLiteral("lit");
    story.continuity.locations = {place};
    // The times here are free text and not dates, so "three hours" and "two days" appear as
    // written and do not depend on the clock.
    Domain::TemporalState time;
    time.currentMoment = QStringLiteral("Midnight of the first storm");
    time.elapsedSinceOpening = QStringLiteral("three hours");
    Domain::Deadline tide;
    tide.id = QStringLiteral("d1");
    tide.name = QStringLiteral("The spring tide");
    tide.remaining = QStringLiteral("two days");
    tide.status = QStringLiteral("pending");
    tide.active = true;
    time.deadlines = {tide};
    story.continuity.temporal = time;
    Domain::ContinuityOverride correction;
    correction.id = QStringLiteral("o1");
    correction.note = QStringLiteral("Mara is not the thief.");
    // Set three hours before the present, so a label that tells its age reads the same on any day
    // the shots are made.
    correction.createdAt = QDateTime::currentDateTimeUtc().addSecs(-3 * 3600);
    story.continuityOverrides = {correction};
    return story;
}

} // namespace

// Needs a running QApplication, since it creates widgets and processes events. The strings come
// back in the order in which the shots are made.
QStringList renderAll(const QString& folder)
{
    QStringList written;
    // Declared before the blocks so that it is destroyed last: the folder and its contents are
    // removed only after the settings and stores that use it are gone. Nothing is read from or
    // written to the user's own settings files through these objects.
    QTemporaryDir settingsDir;
    {
        // Each scheme gets its own appearance, kept alive with the view it shows.
        QSettings settings(settingsDir.filePath(QStringLiteral("appearance.json")), JsonSettings::format());
        // Held outside the callback because the view keeps using it after the callback returns. It
        // is declared after settings, so it is destroyed before the settings it was built on.
        std::unique_ptr<Appearance> appearance;
        written << Gallery::renderScreen(
            folder, QStringLiteral("appearance"),
            [&](bool dark) -> QWidget* {
                // On the second scheme this assignment destroys the first scheme's appearance, so
                // the earlier view must not be used once the callback runs again.
                appearance = std::make_unique<Appearance>(settings);
                appearance->use(dark ? Appearance::Stock::dark : Appearance::Stock::system);
                // Stock and accent are both set on each pass, because the two passes share one
                // settings object and neither should depend on what the other left there.
                appearance->useAccentHex(dark ? 0xD4BA92 : 0x4E9FB5);
                return new AppearanceView(*appearance);
            },
            QSize(540, 470));
    }
    {
        // The welcome before the first probe: its line, "Try again" and the status line.
        QSettings settings(settingsDir.filePath(QStringLiteral("store.json")), JsonSettings::format());
        MemorySecretStore secrets;
        // QSettings cannot be copied, so the store works on this very object. Settings and secrets
        // are therefore declared before the store, which makes them outlive it. The later blocks
        // keep the same order.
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
                // The client is made for the endpoint the store itself reports, so the sheet and
                // the store refer to the same host.
                return new SignInView(store, store.clientFor(store.endpoint(), QString()), {.allowsDismiss = true});
            },
            QSize(420, 520));
    }
    {
        // The sidebar before the first probe: toolbar, search and docked bar
        // around a library still loading. Its first load goes to a closed loopback port.
        QSettings settings(settingsDir.filePath(QStringLiteral("library.json")), JsonSettings::format());
        MemorySecretStore secrets;
        StoryStore store(StoryStore::Environment{.defaults = settings,
                                                 .secrets = secrets,
                                                 .draftFolder = settingsDir.filePath(QStringLiteral("drafts")),
                                                 .endpoint = HostEndpoint::make(QUrl(QStringLiteral("http://127.0.0.1:1/v1")))});
        // The view gets plain pointers to the store and to this selection, so both live in the
        // block and not in the callback, whose locals are gone when it returns.
        LibrarySelection selection;
        written << Gallery::renderScreen(
            folder, QStringLiteral("library"),
            [&](bool) -> QWidget* {
                auto* page = new SunkenPage;
                auto* layout = new QVBoxLayout(page);
                // Without this the layout would add the style's default margins, and the view
                // would be narrower than the 300 pixels of the column.
                layout->setContentsMargins(0, 0, 0, 0);
                layout->addWidget(new LibraryView({.store = &store, .selection = &selection}));
                return page;
            },
            QSize(300, 620));
        // The store's library never gets past loading, so the filled rows are shown apart, from a
        // model with fixed rows. This shot needs the system clock and nothing else from the block.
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
        // The announcer and the powers holder are shared by the readers built below through
        // pointers, so they must stay in scope until the last shot of this block is done.
        RecordingAnnouncer announcer;
        ReaderPowersHolder powers;
        written << Gallery::renderScreen(
            folder, QStringLiteral("reading"),
            [&](bool) -> QWidget* {
                // Story id and story are passed separately. They agree because sampleStory uses
                // the same "shots" as its id.
                return new ReaderView({.store = &store,
                                       .storyID = QStringLiteral("shots"),
                                       .story = sampleStory(),
                                       .powers = &powers,
                                       .announcer = &announcer});
            },
            QSize(860, 760));
        // The reading screen as a window at its least width (940) gives it
        // beside the library's column, with the inspector column open: the
        // narrowest the page's tools, chips and move field must fit. Its latest
        // passage shows a stepper of two versions and every control this
        // store, which talks to no host, can show (all but "Illustrate"): the
        // buttons take their compact size and stay on one line.
        written << Gallery::renderScreen(
            folder, QStringLiteral("reading-inspector-940"),
            [&](bool) -> QWidget* {
                // The changes are made to a local copy inside the callback, so each scheme starts
                // from the unchanged sample and does not collect a third version on its second
                // pass.
                Domain::Story story = sampleStory();
                story.settings.voiceEnabled = true;
                story.settings.visualsEnabled = true;
                // A reference into the story's list of turns. Do not add or remove turns while it
                // is in use, since that can move the elements and leave it dangling.
                Domain::Turn& latest = story.turns.last();
                // Copied from the first version, so fields that are not set again stay equal, and
                // the two differ in id, prose and notes.
                Domain::QuillmereVariant second = latest.variants.first();
                second.id = latest.id + QStringLiteral("_2");
                second.quillmere = QStringLiteral("The stairwell answers with a cough, then a lantern, then a woman in "
                                                  "an oilskin coat who does not climb the last step.");
                Domain::AdvisorIssue note;
                note.severity = QStringLiteral("low");
                note.detail = QStringLiteral("A quiet ending.");
                second.advisorNotes = {note};
                // The list stores a copy, so the version has to be complete, notes included,
                // before it is added.
                latest.variants << second;
                // Selects "turn_3_2", the second of the two versions. Without this line the page
                // would still show the first one, and the advisor's note with its version would
                // stay out of sight.
                latest.selectedVariantID = second.id;
                auto* reader = new ReaderView({.store = &store,
                                               .storyID = QStringLiteral("shots"),
                                               .story = story,
                                               .powers = &powers,
                                               .announcer = &announcer});
                // Opened as the reader opens it, on the screen at its size.
                reader->setAttribute(Qt::WA_DontShowOnScreen);
                // The same size is passed to renderScreen below, so the layout the inspector opens
                // in is the one that is drawn. It comes from 940 - 300 - 1 = 639 and 642 - 22 =
                // 620.
                reader->resize(readerAt940);
                reader->show();
                // Handles the events that showing the widget has queued, so the page is laid out
                // at its size before the button is looked up and clicked.
                QApplication::processEvents();
                // The lookup may give null. The shot is then still made, but with the inspector
                // column closed.
                if (GlyphButton* memory = reader->toolbarButton(QStringLiteral("reader.inspector")))
                    memory->click();
                return reader;
            },
            readerAt940);
        // Images over the reading screen, at the size it opens in a window
        // too small for its content: the sheet scrolls within its rim.
        written << StackedShots::render(
            folder, QStringLiteral("stacked-images"),
            {.lower = [&]() -> QWidget* {
                 return new ReaderView({.store = &store,
                                        .storyID = QStringLiteral("shots"),
                                        .story = sampleStory(),
                                        .powers = &powers,
                                        .announcer = &announcer});
             },
             .lowerSize = QSize(860, 640),
             .upper = [&](QWidget* lower) -> QWidget* {
                 // Images are switched on only in the sheet's copy of the story. The reader
                 // beneath keeps the sample's own settings.
                 Domain::Story story = sampleStory();
                 story.settings.visualsEnabled = true;
                 // The sheet is made a child of the page beneath it, so the page owns it. The last
                 // size given to sheetFrame repeats lowerSize above, so change the two together.
                 auto* sheet = new Sheet({.identifier = QStringLiteral("sheet.images"),
                                          .title = QStringLiteral("Images"),
                                          .frame = sheetFrame(QSize(620, 560), QSize(380, 320), QSize(860, 640))},
                                         lower);
                 sheet->setContent(new ImageStudioView(store, nullptr, story));
                 return sheet;
             }});
        // Story settings over the reading screen, as the window shows it: no
        // frame of the window manager's, centred over the dimmed page; then
        // the voice picker stacked over it, dimming it in turn.
        const auto readerWindow = [&]() -> QWidget* {
            // The three lambdas are recipes and not widgets, because two shots use them and each
            // needs widgets of its own.
            return new ReaderView({.store = &store,
                                   .storyID = QStringLiteral("shots"),
                                   .story = sampleStory(),
                                   .powers = &powers,
                                   .announcer = &announcer});
        };
        // The explicit QWidget* return type gives this recipe and the voice picker's the same
        // signature, although they build different classes. That lets both stand in one list of
        // sheets.
        const auto settingsSheet = [&](QWidget* beneath) -> QWidget* {
            return new StorySettingsView(store, nullptr, sampleStory(), beneath);
        };
        const auto voicePicker = [&](QWidget* beneath) -> QWidget* {
            auto* sheet = new Sheet({.identifier = QStringLiteral("sheet.voicepicker.narrator"),
                                     .title = QStringLiteral("Narrator"),
                                     .frame = sheetFrame(QSize(860, 560), QSize(420, 320), std::nullopt)},
                                    beneath);
            sheet->setContent(new VoicePickerView(
                {.store = &store, .title = QStringLiteral("Narrator"), .casting = VoiceCasting::narrator}, sheet));
            // Sized by hand within the bounds given to the frame: 560 by 480 lies between 420 by
            // 320 and 860 by 560.
            sheet->resize(560, 480);
            return sheet;
        };
        written << StackedShots::renderOverWindow(
            folder, QStringLiteral("window-sheet"),
            {.window = readerWindow, .windowSize = QSize(1200, 820), .sheets = {settingsSheet}});
        // The order of the list is the stacking order: settings first, then the picker, which
        // takes the settings sheet as the widget beneath it. The window has the same size as in
        // the shot before, so the two can be compared.
        written << StackedShots::renderOverWindow(
            folder, QStringLiteral("window-stacked"),
            {.window = readerWindow, .windowSize = QSize(1200, 820), .sheets = {settingsSheet, voicePicker}});
        written << Gallery::renderScreen(
            folder, QStringLiteral("passageparts"),
            [&](bool) -> QWidget* { return PassagePartsShots::passageParts(store); }, QSize(720, 1240));
        written << Gallery::renderScreen(
            folder, QStringLiteral("compare"),
            [&](bool) -> QWidget* { return PassagePartsShots::comparison(store); }, QSize(820, 560));
        written << Gallery::renderScreen(
            folder, QStringLiteral("passagecontrols"),
            [&](bool) -> QWidget* { return ControlsShots::controls(store); }, QSize(760, 1000));
        written << Gallery::renderScreen(
            folder, QStringLiteral("passageeditor"),
            [&](bool) -> QWidget* { return ControlsShots::editor(store); }, QSize(620, 560));
    }
    {
        // The account sheet as read from a host (nothing is sent): a reader on
        // the free plan choosing one, with a newer build out; and signed out.
        QSettings settings(settingsDir.filePath(QStringLiteral("account.json")), JsonSettings::format());
        // The signed-out store has its own settings file and its own secrets, so nothing the
        // signed-in store saves can show up in the signed-out shot.
        QSettings outSettings(settingsDir.filePath(QStringLiteral("account-out.json")), JsonSettings::format());
        MemorySecretStore signedIn;
        // Put in place before the store is built on these secrets, so the key is there from the
        // store's first read on. The account name comes from Keychain, so it is stored under the
        // name the app's own code defines.
        signedIn.set(QStringLiteral("qm-shots-key"), Keychain::accessKeyAccount());
        MemorySecretStore signedOut;
        const auto endpoint = HostEndpoint::make(QUrl(QStringLiteral("http://127.0.0.1:1/v1")));
        StoryStore in({.defaults = settings, .secrets = signedIn,
                       .draftFolder = settingsDir.filePath(QStringLiteral("account-drafts")), .endpoint = endpoint});
        StoryStore out({.defaults = outSettings, .secrets = signedOut,
                        .draftFolder = settingsDir.filePath(QStringLiteral("account-out-drafts")), .endpoint = endpoint});
        const auto plans = samplePlans();
        AccountBilling::Status account;
        account.email = QStringLiteral("reader@example.test");
        account.plan = QStringLiteral("free");
        account.status = QStringLiteral("free");
        account.renewsAt = QStringLiteral("2026-12-12T10:00:00Z");
        // 21 of 30 passages used leaves 9, so the usage shows as partly spent, neither untouched
        // nor at its limit.
        account.turnsUsed = 21;
        account.turnsIncluded = 30;
        account.canWrite = true;
        AppUpdate::Release release;
        release.version = QStringLiteral("2.4");
        release.build = 311;
        release.state = QStringLiteral("ready");
        written << Gallery::renderScreen(
            folder, QStringLiteral("account"),
            [&](bool) -> QWidget* {
                // Refreshing is turned off, and show then hands the backend its account, plans and
                // release directly. The sheet thus holds this data and not the answer of a host.
                auto* view = new AccountView(in, {.refreshes = false});
                view->backend().show(account, plans, AppUpdate::State::available(release));
                return view;
            },
            QSize(620, 1040));
        written << Gallery::renderScreen(
            folder, QStringLiteral("account-linknotopened"),
            [&](bool) -> QWidget* {
                auto* view = new AccountView(in, {.refreshes = false});
                // Two things differ from the shot before: the app counts as up to date, and a
                // checkout link is reported as not opened. The account itself is the same.
                view->backend().show(account, plans, AppUpdate::State::current());
                view->backend().showUnopenedLink(QUrl(QStringLiteral("https://checkout.pay.quillmere.test/c/quill")));
                return view;
            },
            QSize(620, 1040));
        written << Gallery::renderScreen(
            folder, QStringLiteral("account-signedout"),
            [&](bool) -> QWidget* {
                auto* view = new AccountView(out, {.refreshes = false});
                // No account at all, rather than an empty one, stands for being signed out. The
                // plans are still passed.
                view->backend().show(std::nullopt, plans, AppUpdate::State::current());
                return view;
            },
            QSize(620, 900));
    }
    {
        // The story inspector on a store that talks to no host: its memory as the host answered it.
        QSettings settings(settingsDir.filePath(QStringLiteral("inspector.json")), JsonSettings::format());
        MemorySecretStore secrets;
        StoryStore store({.defaults = settings,
                          .secrets = secrets,
                          .draftFolder = settingsDir.filePath(QStringLiteral("inspector-drafts")),
                          .endpoint = HostEndpoint::make(QUrl(QStringLiteral("http://127.0.0.1:1/v1")))});
        // One store serves both panes, and the pane decides the name of the shot, the part that is
        // shown and the height. The callback captures pane by reference, so it must run within its
        // own turn of the loop.
        for (const auto pane : {StoryInspectorView::Pane::memory, StoryInspectorView::Pane::threads}) {
            written << Gallery::renderScreen(
                folder, pane == StoryInspectorView::Pane::memory ? QStringLiteral("inspector")
                                                                 : QStringLiteral("inspectorthreads"),
                [&](bool) -> QWidget* {
                    auto* inspector = new StoryInspectorView(store, StoryInspectorView::Placement::column);
                    inspector->setStory(inspectorStory());
                    // Revision 7 and sequence 3 match the story set just above: its revision is 7
                    // and its last turn is number 3. The text has a line before the first heading
                    // and headings of two levels, so sections of different kinds appear.
                    inspector->memoryView()->adopt(
                        {.memory = QStringLiteral("The lamp is lit at midnight.\n# Cast\nAda keeps the light.\n"
                                                  "Mara keeps the keys and *will not* say where the ninth went.\n"
                                                  "## Places\nThe lamp room, glass on every side."),
                         .revision = 7,
                         .throughSequence = 3});
                    inspector->setPane(pane);
                    return inspector;
                },
                pane == StoryInspectorView::Pane::memory ? QSize(360, 1560) : QSize(360, 520));
        }
        // The sheets the memory pane opens, and the control picker other screens embed.
        written << Gallery::renderScreen(
            folder, QStringLiteral("memoryeditor"),
            [&](bool) -> QWidget* {
                MemoryEdit edit;
                edit.title = QStringLiteral("Cast");
                edit.snapshot = {.memory = QStringLiteral("# Cast\nAda keeps the light.\nMara keeps the keys."),
                                 .revision = 7,
                                 .throughSequence = 3};
                // The snapshot has three lines, numbered 0 to 2, so this range starts at the
                // heading and takes in the whole text. That is why the edited text on the next
                // line can simply be the full memory. A longer snapshot would need the range and
                // the text cut to match.
                edit.range = SectionLines{0, 3};
                edit.text = edit.snapshot.memory;
                edit.recoveryKey = QStringLiteral("memory:section:Cast");
                return new MemoryDocumentEditor(store, QStringLiteral("shots"), edit, {});
            },
            QSize(620, 560));
        written << Gallery::renderScreen(
            folder, QStringLiteral("storynotes"),
            [&](bool) -> QWidget* {
                return new StoryNotesEditorView(store, QStringLiteral("shots"),
                                                QStringLiteral("Keep the archive quiet and strange."));
            },
            QSize(520, 460));
        written << Gallery::renderScreen(
            folder, QStringLiteral("charactercontrol"),
            [](bool) -> QWidget* {
                auto* page = new QWidget;
                auto* column = new QVBoxLayout(page);
                column->setContentsMargins(20, 20, 20, 20);
                column->addWidget(new CharacterControlPicker(QStringLiteral("Ada"), QStringLiteral("player")));
                // Takes up the spare height, so the picker stays at the top at its own height
                // instead of being spread over the page.
                column->addStretch(1);
                return page;
            },
            QSize(420, 260));
    }
    // These helpers receive the path of the same temporary folder, so a settings file name chosen
    // in one of them should not repeat a name used here. They must also finish with the folder
    // before this function returns.
    written << PathsShots::render(folder, settingsDir.path());
    written << StudioShots::render(folder, settingsDir.path());
    written << WorldsShots::render(folder, settingsDir.path());
    written << CompanionsShots::render(folder, settingsDir.path());
    written << StoryFieldsShots::render(folder, settingsDir.path());
    written << ImageShots::render(folder, settingsDir.path());
    // The number picks the name as well as the content: 0 is the opening, 1 the settled
    // conversation and 2 the answer being written. A new shape needs a name in the array, or the
    // index runs past its end.
    for (const int shape : {0, 1, 2}) {
        // The helper sheet: its opening, a settled conversation with a
        // pending removal, and an answer being written.
        static const QString names[] = {QStringLiteral("helperopening"), QStringLiteral("helper"),
                                        QStringLiteral("helperlive")};
        // Settings and drafts are named after the shape, so a conversation stored for one shape
        // cannot turn up in the next.
        QSettings settings(settingsDir.filePath(names[shape] + QStringLiteral(".json")), JsonSettings::format());
        MemorySecretStore secrets;
        StoryStore store({.defaults = settings,
                          .secrets = secrets,
                          .draftFolder = settingsDir.filePath(names[shape] + QStringLiteral("-drafts")),
                          .endpoint = HostEndpoint::make(QUrl(QStringLiteral("http://127.0.0.1:1/v1")))});
        // Shape 0 skips the filling and so keeps the helper as a new store has it, which gives the
        // opening. The flag is true for shape 2 alone and asks for the answer in progress.
        if (shape > 0)
            HelperSample::fill(store.helper(), shape == 2);
        written << Gallery::renderScreen(
            folder, names[shape], [&](bool) -> QWidget* { return new HelperView(store, sampleStory()); },
            QSize(560, 760));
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
        // Taken from the second passage itself and not typed again, so the saved quote always
        // matches the prose it was taken from.
        quote.text = story.turns[1].variants[0].quillmere;
        quote.pinned = true;
        Domain::Keepsake note;
        note.id = QStringLiteral("k2");
        note.kind = QStringLiteral("note");
        note.title = QStringLiteral("Private note");
        note.text = QStringLiteral("Ask her about the ferry.");
        // This item has both a text and a note on it, while the quote above has no note and is
        // pinned, so the two cover different rows and the editor shot below has both fields
        // filled.
        note.note = QStringLiteral("She knew the bells.");
        reader.keepsakes = {quote, note};
        // The reader state is copied into the story, so the items have to be in it by now. Items
        // added to reader later would not reach the pages.
        story.reader = reader;
        for (ReaderPowerScreen screen : {ReaderPowerScreen::shape, ReaderPowerScreen::hearth, ReaderPowerScreen::keepsakes,
                                         ReaderPowerScreen::places, ReaderPowerScreen::fork}) {
            // The name of the shot follows the raw value of the screen, so changing that value
            // also renames the picture.
            written << Gallery::renderScreen(
                folder, QStringLiteral("powers-") + rawValue(screen),
                [&](bool) -> QWidget* {
                    return new ReaderPowersView({.context = {.store = &store, .story = story}, .screen = screen});
                },
                QSize(660, 760));
        }
        // The draft is made from the private note, so the editor opens on an existing item and not
        // on a blank one.
        written << Gallery::renderScreen(
            folder, QStringLiteral("powers-keepsake-editor"),
            [&](bool) -> QWidget* { return new NativeKeepsakeEditor(store, NativeKeepDraft::of(note), nullptr); },
            QSize(600, 640));
    }
    {
        // The tabletop page, off and on: two sheets and three rolls, one used.
        QSettings settings(settingsDir.filePath(QStringLiteral("tabletop.json")), JsonSettings::format());
        MemorySecretStore secrets;
        StoryStore store({.defaults = settings,
                          .secrets = secrets,
                          .draftFolder = settingsDir.filePath(QStringLiteral("tabletop-drafts")),
                          .production = HostEndpoint::production()});
        // The same story object serves the off and the on shot, and the callbacks see it by
        // reference. The off shot must therefore be rendered before the tabletop settings below
        // are applied.
        Domain::Story story = sampleStory();
        written << Gallery::renderScreen(
            folder, QStringLiteral("powers-tabletop-off"),
            [&](bool) -> QWidget* {
                return new ReaderPowersView({.context = {.store = &store, .story = story},
                                             .screen = ReaderPowerScreen::tabletop});
            },
            QSize(660, 560));
        story.settings.gameMode = QStringLiteral("tabletop");
        Domain::GameState game;
        // The new sheet is made from the game as it stands, here still without sheets. The second
        // call further down sees a game that already holds Ada, so keep the calls and the appends
        // in this order.
        Domain::CharacterSheet ada = Tabletop::newSheet(game, story);
        ada.name = QStringLiteral("Ada Vell");
        ada.description = QStringLiteral("Keeps the lamps of the last road lit.");
        // These indexes count on a new sheet having at least three attributes and one resource,
        // since the list does not grow when indexed. One raised and one lowered modifier show both
        // signs.
        ada.attributes[0].modifier = 2;
        ada.attributes[2].modifier = -1;
        ada.resources[0].current = 7;
        ada.inventory.append({.name = QStringLiteral("Lantern"), .quantity = 1, .note = QStringLiteral("Brass, dented")});
        // The list keeps a copy, so Ada's fields have to be filled in before this line.
        game.sheets.append(ada);
        game.sheets.append(Tabletop::newSheet(game, story));
        // The sample story carries no reader state, so this starts from an empty one. If the
        // sample ever gains one, its contents are kept and only the game and the rolls are
        // replaced.
        Domain::ReaderState reader = story.reader.value_or(Domain::ReaderState{});
        reader.game = game;
        // Success is passed in and not worked out from the total, so the caller has to keep it in
        // line with the dice, the modifier and the target.
        const auto roll = [](QString id, QString label, QList<qint64> dice, qint64 modifier,
                             std::optional<qint64> target, std::optional<bool> success) {
            Domain::GameRoll r;
            r.id = std::move(id);
            r.expression = QStringLiteral("d20");
            r.label = std::move(label);
            r.dice = std::move(dice);
            r.modifier = modifier;
            // The total starts at the modifier and the dice are added to it: 2 + 9 = 11 for the
            // first roll, -1 + 17 = 16 for the second.
            r.total = modifier;
            // Runs over the stored dice, because the parameter of that name has already been moved
            // from.
            for (qint64 die : r.dice)
                r.total += die;
            r.target = target;
            r.success = success;
            return r;
        };
        // The first roll misses its target, 11 against 12, and the third beats it, 2 + 14 = 16
        // against 12. The second has no label, target or result, which shows a bare roll.
        reader.rolls = {roll(QStringLiteral("r1"), QStringLiteral("Cross the flooded ford"), {9}, 2, 12, false),
                        roll(QStringLiteral("r2"), QString(), {17}, -1, std::nullopt, std::nullopt),
                        roll(QStringLiteral("r3"), QStringLiteral("Talk the ferryman down"), {14}, 2, 12, true)};
        // Assigned after the game and the rolls are in place, since the story takes a copy.
        story.reader = reader;
        // Asking an empty list for its last element is not allowed, hence the check. Tying "r1" to
        // the last turn's move is what makes that roll the used one, so the id must match a roll
        // in the list above.
        if (!story.turns.isEmpty())
            story.turns.last().action.rollID = QStringLiteral("r1");
        written << Gallery::renderScreen(
            folder, QStringLiteral("powers-tabletop"),
            [&](bool) -> QWidget* {
                return new ReaderPowersView({.context = {.store = &store, .story = story},
                                             .screen = ReaderPowerScreen::tabletop});
            },
            QSize(660, 2000));
    }
    // The story is passed in because sampleStory is private to this file, so these shots show the
    // same story as the reading screen.
    written << SettingsShots::render(folder, settingsDir.path(), sampleStory());
    written << CastShots::render(folder, settingsDir.path());
    written << VoicesShots::render(folder, settingsDir.path());
    return written;
}

} // namespace ScreenShots
