/*
 * Builds six design shots: three of the studio with a new, an answered and a filled draft, and
 * three of the voice views. Each scene block makes its own ShotStore under its own name, then
 * hands Gallery::renderScreen a builder that returns the widget to draw. The builders reach the
 * store, the spark library and the bundled content by reference, so those are declared before the
 * call and live until their block ends. No store here is given an endpoint, so all of them use the
 * unreachable host, and what the shots show comes from bundled content and values set by hand.
 */
#include "studio/studioshots.h"

#include "disclosure.h"
#include "drafting/bundledlibrary.h"
#include "drafting/sparklibrary.h"
#include "drafting/storydraft.h"
#include "gallery.h"
#include "studio/draftstudioview.h"
#include "studio/studioshotkit.h"
#include "surfacefill.h"
#include "voices/voicecastrow.h"
#include "voices/voicepickerview.h"
#include "voices/voiceshelves.h"

#include <QVBoxLayout>

namespace StudioShots {

namespace {

using StudioShotKit::preparedStudio;
using StudioShotKit::ShotStore;

// Fills three fields and leaves the rest as a default SpokenVoice has them. The id is what a view
// is told to mark as chosen: below, `.chosen` is "wren" and the voice made with that id sits on
// the second shelf.
Domain::SpokenVoice voice(const QString& id, const QString& name, const QString& description = QString())
{
    Domain::SpokenVoice v;
    v.id = id;
    v.name = name;
    v.description = description;
    return v;
}

} // namespace

// The scenes run in order and append what renderScreen returns, so the result lists the shots in
// the order of the blocks. A new scene needs a store name of its own, or it would open with
// settings an earlier scene left in the same file.
QStringList render(const QString& folder, const QString& scratch)
{
    QStringList written;
    BundledLibrary content;
    {
        // No host: the themes load fails at once and the studio opens without them.
        ShotStore offline(scratch, QStringLiteral("studio-new"));
        // Works on the store's own settings, so ideas and store share one file. It is declared
        // after the store and therefore destroyed before it, while the settings it refers to still
        // exist.
        SparkLibrary sparks(offline.settings);
        written << Gallery::renderScreen(
            folder, QStringLiteral("studio-new"),
            [&](bool) -> QWidget* { return preparedStudio(offline.store, content, sparks); }, QSize(720, 760));
    }
    {
        // Every answer given and no fill yet: the footer's message slot is
        // empty and Begin stands where it stands with a message.
        ShotStore offline(scratch, QStringLiteral("studio-ready"));
        SparkLibrary sparks(offline.settings);
        written << Gallery::renderScreen(
            folder, QStringLiteral("studio-ready"),
            [&](bool) -> QWidget* {
                // preparedStudio pumps events until the first loads are over, so the edits below
                // land on a studio that has settled.
                DraftStudioView* view = preparedStudio(offline.store, content, sparks);
                view->draft()->setPremise(QStringLiteral("A ferry crosses at midnight."));
                view->draft()->protagonist()->setPronouns(QStringLiteral("they/them"));
                return view;
            },
            QSize(720, 760));
    }
    {
        ShotStore offline(scratch, QStringLiteral("studio-filled"));
        SparkLibrary sparks(offline.settings);
        written << Gallery::renderScreen(
            folder, QStringLiteral("studio-filled"),
            [&](bool) -> QWidget* {
                // The fill is imitated, not fetched: the draft's setters put in the values a host
                // fill would leave behind, which is why the offline store is enough here.
                DraftStudioView* view = preparedStudio(offline.store, content, sparks);
                StoryDraft* draft = view->draft();
                draft->setPremise(QStringLiteral("A lamplighter walks the last road out of the city, carrying the "
                                                 "one flame the new wardens want put out."));
                draft->protagonist()->setPronouns(QStringLiteral("she/her"));
                draft->protagonist()->setName(QStringLiteral("Mara"));
                draft->setPerspective(Domain::Perspective::third);
                // Locks two fields. The premise has its text from above; the title is locked
                // without being given any here.
                draft->setLocked({HostAPI::DraftField::premise, HostAPI::DraftField::title});
                draft->setGenres({QStringLiteral("Noir")});
                // Records a generation by hand, with its two strings, so the draft is in the state
                // that follows a fill although no request was made.
                draft->setLastGeneration(StoryDraft::Generation{QStringLiteral("drafts/standard"),
                                                                QStringLiteral("quill-1")});
                // The section is looked up by object name and clicked through its header, as a
                // reader would do it. If the name changes, findChild gives null, the click is
                // skipped and the shot is still taken, just without this step.
                if (auto* shape = view->findChild<Disclosure*>(QStringLiteral("create.shape")))
                    shape->header()->click();
                return view;
            },
            QSize(720, 1180));
    }
    {
        // One store serves the three voice shots below. It has to outlive their widgets, which are
        // given plain pointers to it or to its narrator.
        ShotStore offline(scratch, QStringLiteral("voices"));
        // Built outside the builder, so repeated runs show the same shelves. The names cover three
        // forms: a description after a hyphen, one after a long dash, and a plain name with its
        // description in the separate field.
        const QList<VoiceShelf> shelves{
            VoiceShelf{QStringLiteral("Suggested"), {voice(QStringLiteral("aria"), QStringLiteral("Aria - warm and bright"))}},
            VoiceShelf{QStringLiteral("Storytellers"),
                       {voice(QStringLiteral("harbor"), QStringLiteral("Harbor - warm and low")),
                        voice(QStringLiteral("wren"), QStringLiteral("Wren"), QStringLiteral("Quick and bright.")),
                        voice(QStringLiteral("gruff"), QStringLiteral("Gruff — a menacing growl"))}}};
        written << Gallery::renderScreen(
            folder, QStringLiteral("voices-shelves"),
            [&](bool) -> QWidget* {
                auto* page = new SurfaceFill;
                auto* column = new QVBoxLayout(page);
                column->setContentsMargins(18, 18, 18, 18);
                // `narrator` takes the address of what the store returns by reference, so the view
                // points into the store and is not given a separate narrator.
                column->addWidget(new VoiceShelves({.shelves = shelves,
                                                    .chosen = QStringLiteral("wren"),
                                                    .offersNarrator = true,
                                                    .narrator = &offline.store.narrator()},
                                                   page));
                // The stretch takes the spare height, so the shelves stay at the top of the page
                // and are not spread over its 420 pixels.
                column->addStretch(1);
                return page;
            },
            QSize(620, 420));
        written << Gallery::renderScreen(
            folder, QStringLiteral("voices-castrows"),
            [&](bool) -> QWidget* {
                auto* page = new SurfaceFill;
                auto* column = new QVBoxLayout(page);
                column->setContentsMargins(18, 18, 18, 18);
                column->setSpacing(10);
                // An assigned row: `voice` is set, so the text in `unassigned` is there for the
                // other state. Designated initialisers must keep the order in which the struct
                // declares its fields.
                column->addWidget(new VoiceCastRow({.store = &offline.store,
                                                    .title = QStringLiteral("Narrator"),
                                                    .unassigned = QStringLiteral("Not chosen"),
                                                    .voice = voice(QStringLiteral("harbor"),
                                                                   QStringLiteral("Harbor - warm and low")),
                                                    .identifier = QStringLiteral("settings.voice.narrator"),
                                                    .sampleIdentifier = QStringLiteral("settings.voice.sample.narrator")},
                                                   page));
                // The unassigned counterpart: `voice` and `sampleIdentifier` are left out and keep
                // their defaults, so the two rows show both states side by side.
                column->addWidget(new VoiceCastRow({.store = &offline.store,
                                                    .title = QStringLiteral("Mara's voice"),
                                                    .unassigned = QStringLiteral("Narrator reads them"),
                                                    .identifier = QStringLiteral("settings.voice.character.c1")},
                                                   page));
                column->addStretch(1);
                return page;
            },
            QSize(460, 160));
        written << Gallery::renderScreen(
            folder, QStringLiteral("voices-picker-empty"),
            [&](bool) -> QWidget* {
                // Nothing loads voices into this store and its host cannot be reached, which is
                // what leaves the picker empty.
                return new VoicePickerView({.store = &offline.store,
                                            .title = QStringLiteral("Mara's voice"),
                                            .casting = VoiceCasting::femaleLead,
                                            .line = QStringLiteral("Who goes there?")});
            },
            QSize(620, 420));
    }
    return written;
}

} // namespace StudioShots
