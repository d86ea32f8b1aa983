// The row of controls under a passage, the read-aloud button, the erase
// question and the undo bar, used as the reader uses them against the
// stand-in host.

#include "../store/fakeaudiopieces.h"
#include "common/eraseconfirmation.h"
#include "compactfit.h"
#include "emberbutton.h"
#include "focusring.h"
#include "glyphbutton.h"
#include "media/narrator.h"
#include "motionpreference.h"
#include "notice.h"
#include "openedstory.h"
#include "reading/eraseundobar.h"
#include "reading/passageactions.h"
#include "reading/passagecontrols.h"
#include "reading/passageview.h"
#include "reading/readerfoot.h"
#include "reading/readerview.h"
#include "reading/speakbutton.h"
#include "reading/variantstepper.h"
#include "readingtesting.h"
#include "root/readerpowersholder.h"
#include "storystore.h"
#include "voices.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QSignalSpy>
#include <QTest>

using readingtesting::finish;
using storyhost::Json;

namespace {

// Both route patterns are matched against what the host receives, so a zero count below proves
// something only while the text agrees with the route the host uses.
const std::string eraseRoute = "/v1/stories/:id/erase";
const std::string ttsRoute = "/v1/tts";

// Story "s1" of `turns` passages with the settings asked for, open in a store.
struct Open {
    // Declared before opened because the factory handed to the harness comes from it. Members are
    // destroyed in reverse order, so the store built on these pieces also goes before they do.
    FakeAudioPieces audio;
    testsupport::OpenedStory opened;
    // A short name for the harness inside opened, so it has to stay below opened in the member
    // list.
    testsupport::StoreHarness& h = opened.h;
    // An empty shape leaves the story as the host makes it. With fakeAudio false the harness keeps
    // its own audio player, and with probe false the connection is not ready until a test probes
    // it.
    explicit Open(int turns, const std::function<void(Json&, storyhost::HostState&)>& shape = {},
                  bool fakeAudio = true, bool probe = true)
        : opened({.turns = turns,
                  .shape = [&shape](storyhost::HostState& host, Json& story) {
                      // The harness hands over host then story, while the tests' functions take
                      // story then host, so the two are swapped here. The function is held by
                      // reference and therefore has to be run before this constructor returns.
                      if (shape)
                          shape(story, host);
                  },
                  .probed = probe,
                  .harness = options(audio, fakeAudio)})
    {
    }
    // Static because it runs while the members are still being built. It may touch audio, which is
    // passed in and already exists, but nothing else of Open.
    static testsupport::StoreHarness::Options options(FakeAudioPieces& audio, bool fake)
    {
        testsupport::StoreHarness::Options o;
        if (fake)
            o.audioPieces = audio.factory();
        return o;
    }
    StoryStore& store() { return h.store(); }
    storyhost::StoryHost& host() { return h.host(); }
    // The index counts from 0 while a passage's sequence counts from 1, so turn(11) is passage 12.
    // The reference points into the store's present story, so ask again after anything that
    // replaces that story.
    const Domain::Turn& turn(int index) { return store().story()->turns[index]; }
    const Domain::Turn& last() { return store().story()->turns.last(); }
    // Builds fresh arguments from the store each time. The turn is a copy, so a test can add
    // versions to one set of arguments and still get the untouched passage from the next call.
    // Whether the passage is the latest is the caller's word and is not checked against the index.
    PassageControls::Args args(int index, bool latest)
    {
        const Domain::Turn& t = turn(index);
        return {.turn = t,
                .variant = *t.selectedVariant(),
                .isLatest = latest,
                .settings = store().story()->settings};
    }
};

// The barrier before counting erases: the undo window closes inside the
// clock's advance and starts its erase there and then, and the store stays
// erasing until the host has answered it. So once time has passed the
// window's end and the store is not erasing, every erase it started is in
// the host's log, and one it never started cannot come later.
void eraseSettled(Open& o)
{
    // A timeout here leaves only this helper: the test is marked as failed, but its next line
    // still runs.
    QTRY_VERIFY(!o.store().isBusy(StoryStore::Busy::erasing));
}

// Fills in just the severity and the text, which is enough for the row to count a note and show
// its button.
Domain::AdvisorIssue note(const QString& detail)
{
    Domain::AdvisorIssue issue;
    issue.severity = QStringLiteral("warning");
    issue.detail = detail;
    return issue;
}

// Meets what the optional buttons ask of a story and its host: visuals on and comfy ready for
// Illustrate, a narrator's voice for Read aloud. Illustrate also needs a ready connection, which
// Open's default probe gives.
void everything(Json& story, storyhost::HostState& state)
{
    story["settings"]["visualsEnabled"] = true;
    storyhost::giveNarratorVoice(story);
    state.comfyReady = true;
}

// Finds a button by its exact text, so rewording the question breaks the lookup. No match, or a
// match that is not a push button, gives null, and the callers click the result unchecked.
QPushButton* buttonOf(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* button : box->buttons())
        if (button->text() == text)
            return qobject_cast<QPushButton*>(button);
    return nullptr;
}

} // namespace

// Qt Test runs each private slot as a test, with a slot ending in _data supplying the rows for the
// one it is named after. Each test opens its own story and host, so no erase, request or clock
// time carries over to the next.
class TestPassageControls : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test and every data row, so the preference is set before any
    // control is built.
    void init() { MotionPreference::setReduceMotion(true); }

    void rowOrderAndNames()
    {
        Open o(3, everything);
        PassageControls::Args args = o.args(2, true);
        // The note goes into the arguments alone. The store's passage stays without one, which is
        // why the row for the earlier passage below has no notes button.
        args.variant.advisorNotes = {note(QStringLiteral("One"))};
        PassageControls latest(o.store(), args);
        QCOMPARE(
            latest.shownControls(),
            (QStringList{"passage.retry", "passage.erase", "passage.edit", "passage.authorship",
                         "passage.illustrate", "passage.speak", "notes"}));
        QCOMPARE(latest.control("passage.retry")->accessibleName(),
                 QStringLiteral("Try another version"));
        QCOMPARE(latest.control("passage.erase")->accessibleName(), QStringLiteral("Erase"));
        QCOMPARE(latest.control("passage.edit")->accessibleName(), QStringLiteral("Edit by hand"));
        QCOMPARE(latest.control("passage.authorship")->accessibleName(),
                 QStringLiteral("Passage tools"));
        QCOMPARE(latest.control("passage.authorship")->symbol(), QStringLiteral("bookmark"));
        QCOMPARE(latest.control("passage.illustrate")->accessibleName(),
                 QStringLiteral("Illustrate"));
        QCOMPARE(latest.speakButton()->accessibleName(), QStringLiteral("Read aloud"));
        // No singular form, even for one note.
        QCOMPARE(latest.notesButton()->accessibleName(), QStringLiteral("Show 1 advisor notes"));

        // Not the latest, so Retry and Erase are missing, and Edit takes the longer name that
        // warns about the passages after it.
        PassageControls earlier(o.store(), o.args(0, false));
        QCOMPARE(earlier.shownControls(), (QStringList{"passage.edit", "passage.authorship",
                                                       "passage.illustrate", "passage.speak"}));
        QCOMPARE(earlier.control("passage.edit")->accessibleName(),
                 QStringLiteral("Edit by hand, dropping what follows"));

        // Two versions: the stepper and the rule come first.
        PassageControls::Args two = o.args(2, true);
        two.turn.variants.append(two.variant);
        // The appended version is a copy, so it needs an id of its own to count as a second
        // version beside the first.
        two.turn.variants.last().id = QStringLiteral("second");
        latest.setPassage(two);
        QCOMPARE(latest.shownControls().mid(0, 3),
                 (QStringList{"stepper", "rule", "passage.retry"}));
        // The fresh arguments hold one version again, so the same row has to take its stepper and
        // rule away.
        latest.setPassage(o.args(2, true));
        QCOMPARE(latest.shownControls().first(), QStringLiteral("passage.retry"));
    }

    void aRowMakesOnlyTheControlsItShows()
    {
        // Every row of a story that opens makes its controls: one it does
        // not show is made when it is first shown, in its place among the
        // row's children (the order assistive technology reads them in).
        Open o(3);
        const auto made = [](const PassageControls& row) {
            QStringList names;
            for (const GlyphButton* button : row.findChildren<GlyphButton*>())
                names << (button->objectName().isEmpty() ? QStringLiteral("notes") : button->objectName());
            return names;
        };
        PassageControls::Args args = o.args(0, false);
        // Visuals and voice are off so that Edit and Passage tools are the only controls this
        // earlier passage has a reason to show.
        args.settings.visualsEnabled = false;
        args.settings.voiceEnabled = false;
        PassageControls row(o.store(), args);
        QCOMPARE(made(row), (QStringList{"passage.edit", "passage.authorship"}));
        // The studio readout too: only the controls' own row is made.
        QCOMPARE(row.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 1);
        QVERIFY(!row.showsStudioReadout());

        args.isLatest = true;
        row.setPassage(args);
        // Retry and Erase are made later than Edit yet have to come first, so a row that merely
        // appended new buttons would fail here.
        QCOMPARE(made(row), (QStringList{"passage.retry", "passage.erase", "passage.edit", "passage.authorship"}));
        QCOMPARE(made(row), row.shownControls());

        args.isLatest = false;
        args.variant.advisorNotes = {note(QStringLiteral("One"))};
        row.setPassage(args);
        // Once made, Retry and Erase stay among the children when the passage is no longer the
        // latest. From here the made list has five names while the shown list has three.
        QCOMPARE(made(row),
                 (QStringList{"passage.retry", "passage.erase", "passage.edit", "passage.authorship", "notes"}));
        QCOMPARE(row.shownControls(), (QStringList{"passage.edit", "passage.authorship", "notes"}));
        QCOMPARE(row.notesButton()->accessibleName(), QStringLiteral("Show 1 advisor notes"));

        args.settings.quality = Domain::QualityMode::studio;
        row.setPassage(args);
        QVERIFY(row.showsStudioReadout());
        // The second direct child is the studio readout, made only now that the quality asks for
        // it.
        QCOMPARE(row.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 2);
    }

    void whileAPassageIsWritten()
    {
        Open o(3, everything);
        PassageControls::Args args = o.args(2, true);
        args.variant.advisorNotes = {note(QStringLiteral("One"))};
        PassageControls row(o.store(), args);
        // Shared between the host's scripted answer and this test, which keeps the stream open
        // until it calls drop. The row can then be examined in the middle of a passage with no
        // race.
        auto stream = std::make_shared<storyhost::faults::StreamControl>();
        // Scripted before the send, so that the send meets this stream and not the host's usual
        // answer.
        o.host().script("POST", readingtesting::turnsRoute, storyhost::faults::commanded(stream));
        o.store().send(Domain::ActionMode::act, QStringLiteral("Knock"));
        QVERIFY(o.store().isGenerating());
        // The same pointer is checked again after the passage ends, so the row has to update its
        // button in place and not replace it.
        GlyphButton* retry = row.control("passage.retry");
        QVERIFY(retry->isBusy());
        // Retry is both busy and disabled while a passage is written. Illustrate differs: it stays
        // enabled while its own request is out.
        QVERIFY(!retry->isEnabled());
        for (const char* id :
             {"passage.erase", "passage.edit", "passage.authorship", "passage.illustrate"})
            QVERIFY2(!row.control(id)->isEnabled(), id);
        // Reading aloud and showing notes remain usable during the writing, unlike the five
        // controls checked above.
        QVERIFY(row.speakButton()->isEnabled());
        QVERIFY(row.notesButton()->isEnabled());
        // The store is told to stop before the stream drops, so the dropped connection meets a
        // generation already cancelled. The state is then polled, since the end arrives through
        // the event loop.
        o.store().cancelGeneration(true);
        stream->drop();
        QTRY_VERIFY(!o.store().isGenerating());
        for (const char* id :
             {"passage.retry", "passage.erase", "passage.edit", "passage.authorship"})
            QVERIFY2(row.control(id)->isEnabled(), id);
        QVERIFY(!retry->isBusy());
    }

    void illustrateOnlyWhenTheHostCanDraw_data()
    {
        QTest::addColumn<bool>("visuals");
        QTest::addColumn<bool>("comfy");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<bool>("shown");
        // One row with all three conditions met, then one row for each condition missing alone, so
        // that no condition can be dropped from the rule unnoticed.
        QTest::newRow("all") << true << true << true << true;
        QTest::newRow("visuals off") << false << true << true << false;
        QTest::newRow("comfy not ready") << true << false << true << false;
        QTest::newRow("connection not ready") << true << true << false << false;
    }
    void illustrateOnlyWhenTheHostCanDraw()
    {
        QFETCH(bool, visuals);
        QFETCH(bool, comfy);
        QFETCH(bool, reachable);
        QFETCH(bool, shown);
        Open o(
            2,
            [&](Json& story, storyhost::HostState& state) {
                story["settings"]["visualsEnabled"] = visuals;
                state.comfyReady = comfy;
            },
            true, reachable);
        PassageControls row(o.store(), o.args(1, true));
        QCOMPARE(o.store().connection().isReady(), reachable);
        // A control that was never shown comes back as null, so its presence can be tested by the
        // pointer.
        QCOMPARE(row.control("passage.illustrate") != nullptr, shown);
        if (!reachable) {
            // Once the host answers ready, the control comes.
            finish(o.store().probe({.announced = true}));
            // Nobody calls setPassage here: the row itself has to notice the store's connection
            // becoming ready and add the button.
            QVERIFY(row.control("passage.illustrate"));
        }
    }

    void illustrateAsksForAPicture()
    {
        Open o(2, [](Json& story, storyhost::HostState& state) {
            everything(story, state);
            // Set to a particular style so that the request can be shown to carry the story's own
            // choice.
            story["settings"]["imageStyle"] = "ink wash";
        });
        PassageControls row(o.store(), o.args(1, true));
        // Held before the click, so the request stays unanswered while the busy state is looked
        // at.
        auto held = o.host().hold("POST", "/v1/stories/:id/images");
        row.control("passage.illustrate")->click();
        QTRY_COMPARE(held->arrived(), 1);
        QVERIFY(row.control("passage.illustrate")->isBusy());
        // Busy, never disabled, while the picture is asked for.
        QVERIFY(row.control("passage.illustrate")->isEnabled());
        const auto sent = o.host().requests("POST", "/v1/stories/:id/images");
        const Json body = Json::parse(sent.front().body);
        // A missing key reads as an empty string, so the comparison fails with a clear message
        // where a direct lookup could throw.
        QCOMPARE(QString::fromStdString(body.value("turnId", "")), o.last().id);
        QCOMPARE(QString::fromStdString(body.value("style", "")), QStringLiteral("ink wash"));
        QVERIFY(!body.contains("prompt"));
        held->release();
        // Lets the request finish before the row and the store are destroyed at the end of the
        // test.
        QTRY_VERIFY(!o.store().isBusy(StoryStore::Busy::illustrating));
    }

    void notesToggleAndStudioReadout()
    {
        Open o(2,
               [](Json& story, storyhost::HostState&) { story["settings"]["quality"] = "studio"; });
        Domain::Turn turn = o.turn(1);
        turn.variants[0].advisorNotes = {note(QStringLiteral("a")), note(QStringLiteral("b"))};
        // A copy of the story carries the passage with notes, and the store keeps its own. The
        // view is given a pointer to this copy, so the copy is declared first and outlives it.
        Domain::Story story = *o.store().story();
        story.turns[1] = turn;
        PassageView view({.turn = turn, .isLatest = true, .story = &story, .store = &o.store()});
        PassageControls* row = view.controls();
        QVERIFY(row->showsStudioReadout());
        GlyphButton* notes = row->notesButton();
        QCOMPARE(notes->accessibleName(), QStringLiteral("Show 2 advisor notes"));
        QCOMPARE(notes->symbol(), QStringLiteral("text.badge.star"));
        // The press travels from the row to the view, which shows the notes, and the button's name
        // and symbol then follow the view's state. The second press has to undo all of it.
        notes->click();
        QVERIFY(view.showsNotes());
        QVERIFY(view.advisorNotes());
        QCOMPARE(notes->accessibleName(), QStringLiteral("Hide advisor notes"));
        QCOMPARE(notes->symbol(), QStringLiteral("text.badge.checkmark"));
        notes->click();
        QVERIFY(!view.showsNotes());

        PassageControls immersive(o.store(), o.args(0, false));
        Domain::StorySettings settings = o.store().story()->settings;
        settings.quality = Domain::QualityMode::immersive;
        PassageControls::Args args = o.args(0, false);
        args.settings = settings;
        // The row was built with the story's studio quality, so this shows the readout going away
        // on a change and not merely failing to appear.
        immersive.setPassage(args);
        QVERIFY(!immersive.showsStudioReadout());
        QVERIFY(!immersive.notesButton());
    }

    void toolsAndEditAskTheScreen()
    {
        Open o(2);
        // The row reports these two presses through this object and opens nothing itself, so a row
        // without a screen is enough for the test.
        PassageActions actions;
        PassageControls::Args args = o.args(1, true);
        args.actions = &actions;
        PassageControls row(o.store(), args);
        QSignalSpy shape(&actions, &PassageActions::shapeRequested);
        QSignalSpy edit(&actions, &PassageActions::editRequested);
        row.control("passage.authorship")->click();
        QCOMPARE(shape.count(), 1);
        // The first emission's first argument, which is the passage's id.
        QCOMPARE(shape.first().first().toString(), o.last().id);
        row.control("passage.edit")->click();
        QCOMPARE(edit.count(), 1);
        // The edit request carries the selected version's details along with the passage's
        // sequence, so each is compared with what the store holds.
        const auto asked = edit.first().first().value<PassageEdit>();
        QCOMPARE(asked.variantID, o.last().selectedVariant()->id);
        QCOMPARE(asked.sequence, o.last().sequence);
        QCOMPARE(asked.quillmere, o.last().selectedVariant()->quillmere);
    }

    void speakFollowsTheNarrator()
    {
        Open o(3, everything);
        PassageControls row(o.store(), o.args(2, true));
        // Two rows on one store share one narrator, so this one would show it if a row reacted to
        // speech that belongs to another passage.
        PassageControls other(o.store(), o.args(1, false));
        SpeakButton* speak = row.speakButton();
        SpeakButton* elsewhere = other.speakButton();
        QVERIFY(speak);
        auto held = o.host().hold("POST", ttsRoute);
        speak->click();
        // With the speech request held, the button passes through three states that can be told
        // apart: busy under its old name, then playing as Stop reading, then back at rest.
        QTRY_COMPARE(held->arrived(), 1);
        QVERIFY(speak->isBusy());
        QCOMPARE(speak->accessibleName(), QStringLiteral("Read aloud"));
        QVERIFY(!elsewhere->isBusy());
        held->release();
        QTRY_VERIFY(o.audio.state().playing);
        QVERIFY(!speak->isBusy());
        QCOMPARE(speak->accessibleName(), QStringLiteral("Stop reading"));
        QCOMPARE(speak->symbol(), QStringLiteral("stop.circle"));
        // The button has to stay enabled during playback, since it is also the way to stop.
        QVERIFY(speak->isEnabled());
        // Another passage's speech leaves it alone.
        QCOMPARE(elsewhere->accessibleName(), QStringLiteral("Read aloud"));
        QCOMPARE(elsewhere->symbol(), QStringLiteral("speaker.wave.2"));
        // A second press stops the reading.
        speak->click();
        QTRY_VERIFY(o.store().narrator().speech().isSilent());
        QCOMPARE(speak->accessibleName(), QStringLiteral("Read aloud"));

        // Voice off: no read-aloud control at all.
        PassageControls::Args quiet = o.args(2, true);
        quiet.settings.voiceEnabled = false;
        row.setPassage(quiet);
        QVERIFY(!row.speakButton());
    }

    void speakFailsCalmlyWithoutAnAudioOutput()
    {
        // The real player: no audio device offscreen.
        Open o(
            2,
            [](Json& story, storyhost::HostState& state) {
                storyhost::giveNarratorVoice(story);
                state.speaksAudio = true;
            },
            false);
        PassageControls row(o.store(), o.args(1, true));
        row.speakButton()->click();
        // The trouble is an optional string, so the expected text is wrapped to give both sides
        // the same type. The wait is needed because the speech has to come back from the host
        // before the player can refuse it.
        QTRY_COMPARE(o.store().narrator().trouble(), std::optional<QString>(QStringLiteral(
                                                         "This device wouldn't play the audio.")));
        QVERIFY(o.store().narrator().speech().isSilent());
        QCOMPARE(row.speakButton()->accessibleName(), QStringLiteral("Read aloud"));
        QVERIFY(!row.speakButton()->isBusy());
    }

    void eraseQuestionAndUndo()
    {
        // Twelve passages make the index and the sequence differ visibly: index 11 has to be asked
        // about as passage 12.
        Open o(12);
        QWidget window;
        window.resize(600, 400);
        // The window owns the row. Both go before the store does, because o is declared first.
        auto* row = new PassageControls(o.store(), o.args(11, true), &window);
        window.show();
        row->control("passage.erase")->click();
        // The click returns with the question still open, so the test can go on to press its
        // buttons. A question that ran its own event loop would block at the click.
        QMessageBox* box = row->eraseQuestion();
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Erase passage 12?"));
        QCOMPARE(box->informativeText(), QStringLiteral("You can restore it from Saved points."));
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        // Keep it: nothing changes.
        buttonOf(box, QStringLiteral("Keep it"))->click();
        QTRY_VERIFY(!row->confirmsErase());
        QVERIFY(!o.store().pendingErase());
        // Escape keeps it too.
        row->control("passage.erase")->click();
        // The question is asked for again after each press, since the box from the previous round
        // has been closed.
        QTest::keyClick(row->eraseQuestion(), Qt::Key_Escape);
        QTRY_VERIFY(!row->confirmsErase());
        QVERIFY(!o.store().pendingErase());

        row->control("passage.erase")->click();
        buttonOf(row->eraseQuestion(), QStringLiteral("Erase it"))->click();
        // Confirming only marks the erase as pending in the store. The host hears of it when the
        // undo window closes.
        QVERIFY(o.store().pendingErase());
        QCOMPARE(o.store().pendingErase()->sequence, 12);
        // Undo inside the window: nothing reaches the host, however long after.
        o.store().undoErase();
        QVERIFY(!o.store().pendingErase());
        // 60 seconds is far beyond the 8 second window, so a timer that undo failed to stop would
        // have fired by now.
        o.h.clock().advance(60'000);
        eraseSettled(o);
        QCOMPARE(o.host().count("POST", eraseRoute), 0);
        QCOMPARE(o.store().story()->turns.size(), 12);
    }

    void notTheConfirmedPassage()
    {
        Open o(3);
        QWidget window;
        auto* row = new PassageControls(o.store(), o.args(2, true), &window);
        window.show();
        row->control("passage.erase")->click();
        QPointer<QMessageBox> box = row->eraseQuestion();
        // Taken before the re-read, so the later click answers the question as it was first asked,
        // about passage 3.
        QPushButton* erase = buttonOf(box, QStringLiteral("Erase it"));
        // A newer passage arrives (a re-read) while the question is open.
        {
            // Holds the host's state while the story is edited by hand. The block ends the hold
            // before the re-read needs an answer from the host.
            auto guard = o.host().lock();
            Json& story = *storyhost::findStory(o.host().state(), "s1");
            story["turns"].push_back(storyhost::makeTurn(4, "act", "Wait", "A newer passage."));
            // The revision goes up with the new passage, so the changed story is not served under
            // its old number.
            story["revision"] = story["revision"].get<int>() + 1;
        }
        finish(o.store().refreshStory());
        QCOMPARE(o.store().story()->turns.size(), 4);
        erase->click();
        // Passage 3 was confirmed but passage 4 is now the latest. The answer has to be dropped,
        // and not applied to whichever passage is last.
        QVERIFY(!o.store().pendingErase());
        o.h.clock().advance(20'000);
        eraseSettled(o);
        QCOMPARE(o.host().count("POST", eraseRoute), 0);
    }

    void undoBarOnTheScreen()
    {
        Open o(12);
        ReaderPowersHolder powers;
        ReaderView screen(
            {.store = &o.store(), .storyID = QStringLiteral("s1"), .powers = &powers});
        screen.resize(800, 700);
        screen.show();
        QVERIFY(!screen.undoBar());
        // The latest passage is reached through the column's foot, so the erase takes the same
        // path as on the real screen.
        PassageView* latest = screen.column()->foot()->footPassage();
        QVERIFY(latest);
        latest->controls()->control("passage.erase")->click();
        QMessageBox* box = latest->controls()->eraseQuestion();
        buttonOf(box, QStringLiteral("Erase it"))->click();
        // The passage is hidden and the bar names it.
        QTRY_VERIFY(screen.undoBar());
        QCOMPARE(screen.undoBar()->objectName(), QStringLiteral("passage.undoErase"));
        QCOMPARE(screen.undoBar()->notice()->messageLabel()->text(),
                 QStringLiteral("Passage 12 erased."));
        // Either the foot shows no passage or it shows another one; the null check has to come
        // first. During the window the passage is hidden but still in the store's story, so index
        // 11 remains valid.
        QTRY_VERIFY(!screen.column()->foot()->footPassage() ||
                    screen.column()->foot()->footPassage()->turnID() != o.turn(11).id);
        // Pressing Undo brings it back and sends nothing, even long after.
        screen.undoBar()->notice()->actionButton()->click();
        QTRY_VERIFY(!screen.undoBar());
        QTRY_COMPARE(screen.column()->foot()->footPassage()->turnID(), o.turn(11).id);
        o.h.clock().advance(60'000);
        eraseSettled(o);
        QCOMPARE(o.host().count("POST", eraseRoute), 0);

        // Without Undo: exactly one erase after the 8 s window, and the bar goes first.
        latest = screen.column()->foot()->footPassage();
        // The passage is fetched again above because hiding and restoring it may have put a
        // different view in the foot.
        latest->controls()->control("passage.erase")->click();
        buttonOf(latest->controls()->eraseQuestion(), QStringLiteral("Erase it"))->click();
        QTRY_VERIFY(screen.undoBar());
        // Measured from the second confirmation: 7,900 ms is still inside the 8,000 ms window, so
        // the erase is pending and unsent. The 200 ms added below make 8,100, which is past the
        // end.
        o.h.clock().advance(7'900);
        QVERIFY(o.store().pendingErase());
        eraseSettled(o);
        QCOMPARE(o.host().count("POST", eraseRoute), 0);
        o.h.clock().advance(200);
        QTRY_VERIFY(!screen.undoBar());
        QTRY_COMPARE(o.host().count("POST", eraseRoute), 1);
        // The store's own story shrinks from 12 to 11 only once the erase has gone through.
        QTRY_COMPARE(o.store().story()->turns.size(), 11);
        // A further minute shows that the erase is sent once and not repeated.
        o.h.clock().advance(60'000);
        eraseSettled(o);
        QCOMPARE(o.host().count("POST", eraseRoute), 1);
    }

    // A passage showing every control and its version stepper, beside the
    // inspector in a window at its least width: the buttons take their
    // compact size and the whole row stands on one line inside the column,
    // in order, each still a target a pointer can hit and a stop for the
    // keyboard with its ring; closing the inspector brings the normal size back.
    void theRowStaysOneLineAtTheLeastWidth()
    {
        Open o(3, [](Json& story, storyhost::HostState& state) {
            everything(story, state);
            Json& latest = story["turns"].back();
            Json second = storyhost::makeVariant("variant_3_2", "The lamp was lit again.");
            second["advisorNotes"] = Json::array(
                {Json{{"severity", "low"}, {"code", ""}, {"detail", "A quiet ending."}, {"fix", ""}}});
            latest["variants"].push_back(second);
            // Selecting the second version matters as well as adding it: the notes belong to that
            // version, and the row shows the notes of the selected one.
            latest["selectedVariantId"] = "variant_3_2";
        });
        ReaderPowersHolder powers;
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        // Without margins the reading screen gets the window's full 639 pixels.
        layout->setContentsMargins(0, 0, 0, 0);
        auto* screen = new ReaderView({.store = &o.store(), .storyID = QStringLiteral("s1"), .powers = &powers});
        layout->addWidget(screen);
        // What a window of 940 leaves the reading screen beside the library.
        window.resize(639, 620);
        window.show();
        // The sizes and the keyboard focus checked below need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        PassageView* latest = screen->column()->foot()->footPassage();
        QVERIFY(latest);
        PassageControls* row = latest->controls();
        const QStringList every{"stepper",           "rule",          "passage.retry", "passage.erase", "passage.edit",
                                "passage.authorship", "passage.illustrate", "passage.speak", "notes"};
        QCOMPARE(row->shownControls(), every);
        QVERIFY(row->stepper());
        // Listed from left to right, because oneLine depends on this order. The rule is a shown
        // name but not a control, so nine names give eight widgets.
        const QList<QWidget*> controls{row->stepper(),
                                       row->control("passage.retry"),
                                       row->control("passage.erase"),
                                       row->control("passage.edit"),
                                       row->control("passage.authorship"),
                                       row->control("passage.illustrate"),
                                       row->speakButton(),
                                       row->notesButton()};
        QList<GlyphButton*> buttons{row->stepper()->previousButton(), row->stepper()->nextButton(),
                                    row->stepper()->findChild<GlyphButton*>(QStringLiteral("passage.compare"))};
        // Starts at 1 because the stepper is not itself a glyph button; its three inner buttons
        // are already in the list. With the seven others that makes ten, and a failed cast leaves
        // a null for the next loop to catch.
        for (int i = 1; i < controls.size(); ++i)
            buttons << qobject_cast<GlyphButton*>(controls.at(i));
        for (GlyphButton* button : std::as_const(buttons))
            QVERIFY(button);
        // Measures afresh on each call, so it can be polled while the layout settles. Horizontal
        // positions are taken in the column, to catch a row that runs past it, and heights in the
        // row.
        const auto oneLine = [&] {
            QWidget* column = screen->column();
            int right = -1;
            const int y = controls.first()->mapTo(row, QPoint(0, 0)).y();
            for (QWidget* control : controls) {
                const QRect at(control->mapTo(column, QPoint(0, 0)), control->size());
                // QRect's right edge is the last pixel inside, left + width - 1. A 32 wide control
                // at 0 therefore ends at 31 and the next may start at 32, while starting at 31
                // counts as overlap. Starting right at -1 lets the first control stand at 0.
                if (!control->isVisible() || at.left() <= right || at.right() >= column->width() ||
                    control->mapTo(row, QPoint(0, 0)).y() != y ||
                    !QRect(QPoint(0, 0), row->size()).contains(QRect(control->mapTo(row, QPoint(0, 0)), control->size())))
                    return false;
                right = at.right();
            }
            return true;
        };

        // The inspector open: the page keeps too little for the normal row.
        QTest::mouseClick(screen->toolbarButton("reader.inspector"), Qt::LeftButton);
        QTRY_VERIFY(screen->inspector()->isVisible());
        QTRY_VERIFY(row->isCompact());
        QTRY_VERIFY2(oneLine(), qPrintable(QStringLiteral("row %1 wide in a column of %2")
                                               .arg(row->width())
                                               .arg(screen->column()->width())));
        // Becoming compact shrinks the controls and may not drop one to save room.
        QCOMPARE(row->shownControls(), every);
        // A row wrapped onto a second line would be at least two buttons high.
        QVERIFY(row->height() < 2 * buttons.first()->height());
        qInfo("inspector open: column %d, row %d, controls end at %d", screen->column()->width(), row->width(),
              controls.last()->mapTo(row, QPoint(0, 0)).x() + controls.last()->width());
        for (GlyphButton* button : std::as_const(buttons)) {
            QVERIFY2(button->isCompact(), qPrintable(button->accessibleName()));
            // A compact button has to fall between the two limits: no smaller than the least
            // target, and narrower than the normal 32.
            QVERIFY(button->width() >= CompactFit::leastTarget);
            QVERIFY(button->height() >= CompactFit::leastTarget);
            QVERIFY(button->width() < 32);
        }
        // Still a stop for the keyboard, ringed round its own edges.
        GlyphButton* tools = row->control("passage.authorship");
        // Focus is given with the Tab reason, as if the reader had arrived by keyboard. One Tab
        // from Edit then has to land on Passage tools, its neighbour in the row.
        row->control("passage.edit")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), tools);
        // There may be no ring yet, so the pointer is checked before its visibility.
        QTRY_VERIFY(FocusRing::shown() && FocusRing::shown()->isVisible());
        QCOMPARE(FocusRing::shown()->target(), tools);
        // Ring and button have different parents, so both are mapped to the window before they are
        // compared.
        const QRect ring(FocusRing::shown()->mapTo(window.window(), QPoint(0, 0)), FocusRing::shown()->size());
        const QRect edges(tools->mapTo(window.window(), QPoint(0, 0)), tools->size());
        QVERIFY(ring.contains(edges));
        // Taking the reach off each side has to give back the button exactly. With a reach of 3,
        // for example, a ring 34 wide fits a button 28 wide. This catches a ring still sized for
        // the normal button, which would pass the containment check above.
        QVERIFY(ring.adjusted(FocusRing::reach, FocusRing::reach, -FocusRing::reach, -FocusRing::reach) == edges);

        // The inspector closed: the normal size again, on one line as before.
        QTest::mouseClick(screen->toolbarButton("reader.inspector"), Qt::LeftButton);
        QTRY_VERIFY(!screen->inspector()->isVisible());
        QTRY_VERIFY(!row->isCompact());
        for (GlyphButton* button : std::as_const(buttons)) {
            QVERIFY2(!button->isCompact(), qPrintable(button->accessibleName()));
            // The width is polled although the button already reports its normal state, since the
            // new size may arrive with a later layout pass.
            QTRY_COMPARE(button->width(), 32);
        }
        QTRY_VERIFY(oneLine());
        qInfo("inspector closed: column %d, row %d, controls end at %d", screen->column()->width(), row->width(),
              controls.last()->mapTo(row, QPoint(0, 0)).x() + controls.last()->width());
    }

    void toolsOpenThePowerSheetForThePassage()
    {
        Open o(3);
        ReaderPowersHolder powers;
        ReaderView screen(
            {.store = &o.store(), .storyID = QStringLiteral("s1"), .powers = &powers});
        screen.show();
        // Here the screen itself has to connect the row's request to the powers holder; the test
        // with its own PassageActions covers only the row's half.
        screen.column()->foot()->footPassage()->controls()->control("passage.authorship")->click();
        // Checked before the target is dereferenced below.
        QVERIFY(powers.target());
        QCOMPARE(powers.target()->screen, ReaderPowerScreen::shape);
        QCOMPARE(powers.target()->turnID, std::optional<QString>(o.last().id));
    }
};

// Supplies main with a QApplication, which widgets need. The moc include after it is there because
// a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestPassageControls)
#include "tst_passagecontrols.moc"
