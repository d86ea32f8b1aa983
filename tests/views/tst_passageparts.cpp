// The parts under a passage: the choices and when they are due, the advisor
// notes, the scene image, the version stepper and the comparison sheet, read
// and pressed as the reader does, against the stand-in host.

#include "demo.h"
#include "emberbutton.h"
#include "glyphbutton.h"
#include "heardwords.h"
#include "imagedecode.h"
#include "laterrequest.h"
#include "inklabel.h"
#include "passagefixtures.h"
#include "picturebudget.h"
#include "pictures.h"
#include "reading/advisornotes.h"
#include "reading/livepassageview.h"
#include "reading/passagechoicesview.h"
#include "reading/passagecompareview.h"
#include "reading/passagecontrols.h"
#include "reading/passageview.h"
#include "reading/readerfoot.h"
#include "reading/sceneimageview.h"
#include "reading/variantstepper.h"
#include "readingtesting.h"
#include "selectchip.h"
#include "smallcontrols.h"
#include "storystore.h"
#include "tint.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QTest>
#include <limits>

using readingtesting::finish;

namespace {

// The "versions" story open in a store on the stand-in host.
struct Versions {
    // Owns both the host and the store that talks to it, so whatever store() and story() hand out
    // lives no longer than this fixture.
    testsupport::StoreHarness h;
    explicit Versions(const std::function<void(storyhost::Json&, storyhost::HostState&)>& shape = {})
    {
        {
            // The host's state is changed only under its lock. The inner block gives the lock back
            // before the store starts asking below.
            auto guard = h.host().lock();
            storyhost::Json& story = storyhost::seedVersionedStory(h.host().state(), "s1");
            // Runs after seeding and before the store opens the story, so what a test changes here
            // is already in the first story the store reads. The lock is held during the call.
            if (shape)
                shape(story, h.host().state());
        }
        // Probe first, then open, each waited for to its end, so a test starts from a settled
        // store.
        finish(store().probe({.announced = true, .catchUp = true}));
        finish(store().open(QStringLiteral("s1")));
        // A QVERIFY would only leave the constructor and let the test run on, and story() would
        // then dereference nothing. Stopping the program here keeps that from happening.
        if (!store().story())
            qFatal("The story did not open.");
        // Forgets the probing and opening, so sent() counts only the requests a test causes
        // itself.
        h.host().clearRequests();
    }
    StoryStore& store() { return h.store(); }
    // Reads through the store at each call, so a call after a refresh or a selection sees the
    // newer story. It needs an open story: after signing out there is none to dereference.
    const Domain::Story& story() { return *store().story(); }
    // Indices count from zero while the seeded ids count from one, so turn(2) is "turn_3". The
    // turn is returned as a copy and does not follow later changes; tests call this again once the
    // host has answered.
    Domain::Turn turn(int index) { return story().turns[index]; }
    std::vector<storyhost::Request> sent(const std::string& method, const std::string& pattern)
    {
        return h.host().requests(method, pattern);
    }
};

// Builds a turn whose single version is also the selected one, so it has a shown version; manual
// says whether that version was written by hand.
Domain::Turn turnWith(bool manual, const QString& id = QStringLiteral("t2"))
{
    Domain::QuillmereVariant variant;
    variant.id = QStringLiteral("v");
    variant.manual = manual;
    Domain::Turn turn;
    turn.id = id;
    turn.variants = {variant};
    turn.selectedVariantID = variant.id;
    return turn;
}

// Makes real PNG bytes of an exact size, so a test can tell by size and ratio which picture
// arrived.
QByteArray pngOf(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage holds uninitialised memory, so it is filled before it is written out.
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The arrows carry no identifier: they are found as the reader's tools find them, by name.
GlyphButton* named(QWidget* within, const QString& name)
{
    // The name must match exactly and the first match wins. Without a match the result is null,
    // which callers check before pressing.
    for (GlyphButton* button : within->findChildren<GlyphButton*>())
        if (button->accessibleName() == name)
            return button;
    return nullptr;
}

// Sets what the host answers for one image id. A second call for the same id replaces the first,
// and an empty body serves for a failed download.
void scriptPicture(storyhost::StoryHost& host, const std::string& id, int status, const QByteArray& body)
{
    auto guard = host.lock();
    host.state().scriptedPictures[id] = {status, body.toStdString()};
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name. Tests build their own host, store and views, so they do not lean on each
// other's order; the shared picture budget is the exception, and the test that changes it puts it
// back.
class TestPassageParts : public QObject {
    Q_OBJECT
private slots:
    // ---- Choices ----
    void choicesAreDueOnlyWhenAllFiveHold_data()
    {
        QTest::addColumn<bool>("choicesOn");
        QTest::addColumn<bool>("erasePending");
        QTest::addColumn<bool>("storyHasTurns");
        QTest::addColumn<bool>("footIsLast");
        QTest::addColumn<int>("shown"); // 0 none, 1 written, 2 by hand
        QTest::addColumn<bool>("due");
        // The baseline. The rows after it differ from it in a single column, so a failing row
        // points straight at the condition that was ignored.
        QTest::newRow("all hold") << true << false << true << true << 1 << true;
        QTest::newRow("choices off") << false << false << true << true << 1 << false;
        QTest::newRow("erase waiting") << true << true << true << true << 1 << false;
        QTest::newRow("story without turns") << true << false << false << true << 1 << false;
        QTest::newRow("foot not the last turn") << true << false << true << false << 1 << false;
        QTest::newRow("no shown version") << true << false << true << true << 0 << false;
        QTest::newRow("written by hand") << true << false << true << true << 2 << false;
    }
    void choicesAreDueOnlyWhenAllFiveHold()
    {
        QFETCH(bool, choicesOn);
        QFETCH(bool, erasePending);
        QFETCH(bool, storyHasTurns);
        QFETCH(bool, footIsLast);
        QFETCH(int, shown);
        QFETCH(bool, due);
        Domain::Turn foot = turnWith(shown == 2);
        // Both the list and the selected id are emptied, so the foot has no version to show and no
        // id pointing at a missing one.
        if (shown == 0) {
            foot.variants.clear();
            foot.selectedVariantID.clear();
        }
        Domain::Story story;
        story.settings.choices = choicesOn;
        // With footIsLast off the story ends in "t3" while the foot passed below is still "t2", so
        // the foot is not the story's last turn.
        if (storyHasTurns)
            story.turns = {turnWith(false, QStringLiteral("t1")), footIsLast ? foot : turnWith(false, QStringLiteral("t3"))};
        QCOMPARE(ReaderFoot::choicesDue(story, erasePending, foot), due);
    }

    void noneOrOneChoiceShowsOnlyThePendingLine_data()
    {
        // Two counts on the same side of the limit: a single choice is treated like none, since it
        // leaves nothing to choose between.
        QTest::addColumn<int>("count");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
    }
    void noneOrOneChoiceShowsOnlyThePendingLine()
    {
        QFETCH(int, count);
        QList<Domain::PassageChoice> choices;
        for (int i = 0; i < count; ++i)
            choices.append({QStringLiteral("Go"), QString()});
        int taken = 0;
        PassageChoicesView view(choices, [&](const Domain::PassageChoice&) { ++taken; });
        auto* pending = view.findChild<QLabel*>(QStringLiteral("reader.choices.pending"));
        QVERIFY(pending);
        QCOMPARE(pending->text(), QStringLiteral("Choices appear after the next passage."));
        QVERIFY(view.findChildren<PassageChoiceRow*>().isEmpty());
        // The name "reader.choices" belongs to the view with rows, so a search for it does not
        // find the view while it shows only the pending line.
        QVERIFY(view.objectName().isEmpty());
    }

    void rowsNameTheirChoiceAndHandItOverWhole()
    {
        // One choice with both parts, one without a description and one with only spaces for a
        // label, to cover the ways the spoken name is put together.
        const QList<Domain::PassageChoice> choices{{QStringLiteral("Follow the lantern"), QStringLiteral("Keep to the road.")},
                                                   {QStringLiteral("Wait for dawn"), QString()},
                                                   {QStringLiteral("  "), QStringLiteral("Nothing to say.")}};
        QList<Domain::PassageChoice> taken;
        PassageChoicesView view(choices, [&](const Domain::PassageChoice& choice) { taken.append(choice); });
        // Given a size and shown, so the rows are laid out before they are clicked.
        view.resize(500, 300);
        view.show();
        QCOMPARE(view.objectName(), QStringLiteral("reader.choices"));
        auto* first = view.findChild<PassageChoiceRow*>(QStringLiteral("reader.choice.0"));
        auto* second = view.findChild<PassageChoiceRow*>(QStringLiteral("reader.choice.1"));
        QVERIFY(first && second);
        // Label and description are joined by a full stop and a space. The next row has no
        // description and so is read as its label alone, with no stop added.
        QCOMPARE(first->accessibleName(), QStringLiteral("Follow the lantern. Keep to the road."));
        QCOMPARE(second->accessibleName(), QStringLiteral("Wait for dawn"));
        // A blank label is not read as a lone full stop.
        auto* third = view.findChild<PassageChoiceRow*>(QStringLiteral("reader.choice.2"));
        QVERIFY(third);
        QCOMPARE(third->accessibleName(), QStringLiteral("Nothing to say."));
        // The callback receives the whole choice, description included. What is sent to the host
        // is decided later, by the foot.
        QTest::mouseClick(first, Qt::LeftButton);
        QCOMPARE(taken.size(), 1);
        QCOMPARE(taken[0].label, QStringLiteral("Follow the lantern"));
        QCOMPARE(taken[0].description, QStringLiteral("Keep to the road."));
        // Disabled surroundings: faded, and clicks go nowhere.
        view.setEnabled(false);
        QVERIFY(second->graphicsEffect());
        QTest::mouseClick(second, Qt::LeftButton);
        QCOMPARE(taken.size(), 1);
    }

    void theFootSendsTheLabelAloneAndABlankLabelNothing()
    {
        readingtesting::Reading r(0);
        {
            // The seeded story replaces what the host held, while the store still has what it read
            // earlier; the refresh below brings the two together.
            auto guard = r.host().lock();
            storyhost::seedVersionedStory(r.host().state(), "s1");
        }
        finish(r.store().refreshStory());
        // Cleared before any click, so the count of one further down also proves that the blank
        // label posted nothing.
        r.host().clearRequests();
        // The foot is read only after the view has caught up with the refreshed story.
        r.settle();
        PassageChoicesView* choices = r.column->foot()->choices();
        QVERIFY(choices);
        // The blank choice is kept as a row of its own, so the rows keep the numbers of their
        // choices: 0 is the lantern and 1 the blank one.
        QCOMPARE(choices->choices().size(), 3);
        // The blank label: the store sends nothing.
        QTest::mouseClick(choices->findChild<PassageChoiceRow*>(QStringLiteral("reader.choice.1")), Qt::LeftButton);
        QVERIFY(!r.store().isGenerating());
        QTest::mouseClick(choices->findChild<PassageChoiceRow*>(QStringLiteral("reader.choice.0")), Qt::LeftButton);
        // The request goes out some time after the click, so the count is waited for. Exactly one
        // is expected from the two clicks.
        QTRY_COMPARE(r.host().requests("POST", readingtesting::turnsRoute).size(), size_t(1));
        const auto body = nlohmann::json::parse(r.host().requests("POST", readingtesting::turnsRoute)[0].body);
        QCOMPARE(body["mode"].get<std::string>(), std::string("act"));
        QCOMPARE(body["text"].get<std::string>(), std::string("Follow the lantern"));
        // The whole body is searched, not just "text", so the description cannot slip out in
        // another field.
        QVERIFY(body.dump().find("Keep to the road.") == std::string::npos);
    }

    // ---- Advisor notes ----
    void severityTints_data()
    {
        QTest::addColumn<QString>("severity");
        QTest::addColumn<QString>("label");
        QTest::addColumn<AdaptiveColor>("tint");
        // The tint ignores case, as "CRITICAL" and "Medium" show too, while the label returns the
        // severity just as it was written.
        QTest::newRow("High keeps its case") << "High" << "High" << Tint::danger;
        QTest::newRow("error") << "error" << "error" << Tint::danger;
        QTest::newRow("CRITICAL") << "CRITICAL" << "CRITICAL" << Tint::danger;
        QTest::newRow("Medium") << "Medium" << "Medium" << Ink::ember;
        QTest::newRow("warn") << "warn" << "warn" << Ink::ember;
        QTest::newRow("Warning") << "Warning" << "Warning" << Ink::ember;
        // Spaces are not trimmed: " high" matches no known severity, so it falls to the muted tint
        // and keeps its space in the label.
        QTest::newRow("padded") << " high" << " high" << Ink::muted;
        QTest::newRow("other") << "low" << "low" << Ink::muted;
        // An empty severity would leave an empty label, so it is given the word "note".
        QTest::newRow("empty reads note") << "" << "note" << Ink::muted;
    }
    void severityTints()
    {
        QFETCH(QString, severity);
        QFETCH(QString, label);
        QFETCH(AdaptiveColor, tint);
        QCOMPARE(AdvisorNotes::label(severity), label);
        QCOMPARE(AdvisorNotes::tint(severity), tint);
    }

    void everyNoteShowsAndEmptyLinesAreAbsent()
    {
        // The detail carries markup on purpose, to show below that a note's text is not rendered
        // as HTML.
        const Domain::AdvisorIssue full{QStringLiteral("high"), QStringLiteral("tone"), QStringLiteral("<b>Turns</b>"),
                                        QStringLiteral("Ease it.")};
        const Domain::AdvisorIssue bare{QStringLiteral("low"), QString(), QStringLiteral("Quiet."), QString()};
        AdvisorNotes notes({full, full, bare});
        // Two notes of one identity both show.
        QCOMPARE(notes.findChildren<QLabel*>(QStringLiteral("advisor.detail")).size(), 3);
        // Of the three notes the bare one has neither a code nor a last line. Those labels are
        // left out, not created empty, which gives two of each beside three details.
        QCOMPARE(notes.findChildren<QLabel*>(QStringLiteral("advisor.code")).size(), 2);
        QCOMPARE(notes.findChildren<QLabel*>(QStringLiteral("advisor.fix")).size(), 2);
        // A QLabel left to itself guesses the format, and would show "<b>Turns</b>" as bold text
        // instead of the characters the advisor sent.
        for (QLabel* label : notes.findChildren<QLabel*>())
            QCOMPARE(label->textFormat(), Qt::PlainText);
    }

    void notesShowUnderASettledPassageWhileAskedFor()
    {
        Versions v;
        PassageView view({.turn = v.turn(0), .story = &v.story(), .store = &v.store()});
        // This turn has notes, as the count below shows, but they stay away until they are asked
        // for.
        QVERIFY(!view.advisorNotes());
        view.setShowsNotes(true);
        QVERIFY(view.advisorNotes());
        QCOMPARE(view.advisorNotes()->notes().size(), 4);
        // A version without notes shows nothing and the flag stays.
        view.setPassage({.turn = v.turn(2), .story = &v.story(), .store = &v.store()});
        QVERIFY(!view.advisorNotes());
        // The wish to see notes belongs to the view, not to the passage, so it outlives a passage
        // that has none to show.
        QVERIFY(view.showsNotes());
    }

    void notesArrivingWhileWritingShowUnderTheLivePassage()
    {
        readingtesting::Reading r(2);
        // The stream is set up before the sending, so the test decides when each line of the
        // answer reaches the store.
        auto stream = r.commandNextTurn();
        r.store().send(Domain::ActionMode::act, QStringLiteral("Knock"));
        QTRY_VERIFY(r.column->foot()->live());
        // Checked before the issues line is sent, so the notes found later can only have come from
        // that line.
        QVERIFY(!r.column->foot()->live()->notes());
        // Text comes first and the notes after it, so they arrive in the middle of the writing.
        stream->send(readingtesting::line({{"type", "delta"}, {"text", "The door"}}));
        stream->send(readingtesting::line(
            {{"type", "issues"},
             {"issues", nlohmann::json::array({{{"severity", "warning"}, {"code", "x"}, {"detail", "Loose."}, {"fix", ""}}})}}));
        QTRY_VERIFY(r.column->foot()->live()->notes());
        QCOMPARE(r.column->foot()->live()->notes()->notes()[0].detail, QStringLiteral("Loose."));
        // The turn is brought to its end and the store waited for, so no writing is still under
        // way when the fixture is taken down.
        r.settleWith(*stream, 3, "The door opened.");
        QTRY_VERIFY(!r.store().isGenerating());
    }

    // ---- Scene image ----
    void boxSizes_data()
    {
        // Infinity stands for no height limit: the width it allows is infinite too, so the column
        // alone decides.
        const qreal infinite = std::numeric_limits<qreal>::infinity();
        QTest::addColumn<qreal>("column");
        QTest::addColumn<qreal>("aspect");
        QTest::addColumn<qreal>("maxHeight");
        QTest::addColumn<QSizeF>("box");
        // The width is the smaller of the column and maxHeight times aspect, and the height is
        // that width divided by aspect. Here 300 * 2 = 600 is less than 900, giving 600 by 300; in
        // the next row the column's 400 is less than 600, giving 400 by 200.
        QTest::newRow("limited by the height") << 900.0 << 2.0 << 300.0 << QSizeF(600, 300);
        QTest::newRow("limited by the column") << 400.0 << 2.0 << 300.0 << QSizeF(400, 200);
        QTest::newRow("no height limit") << 900.0 << 2.0 << infinite << QSizeF(900, 450);
        QTest::newRow("the placeholder's 3:2") << 300.0 << 1.5 << 1000.0 << QSizeF(300, 200);
    }
    void boxSizes()
    {
        QFETCH(qreal, column);
        QFETCH(qreal, aspect);
        QFETCH(qreal, maxHeight);
        QFETCH(QSizeF, box);
        QCOMPARE(PictureBox::boxSize(column, aspect, maxHeight), box);
    }

    void aPictureArrivesAtItsRatioAtTheLeadingEdge()
    {
        Versions v;
        // Held before the view is made, so the picture cannot arrive before the placeholder has
        // been looked at.
        auto held = v.h.host().hold("GET", "/v1/stories/:id/images/:imageId");
        scriptPicture(v.h.host(), "image_one", 200, pngOf(1000, 500));
        const Domain::SceneImage image = *v.story().image(v.turn(0));
        SceneImageView view(v.store(), image, 300, false);
        view.resize(900, 700);
        view.show();
        // Before the bytes: the 3:2 placeholder.
        QCOMPARE(view.box()->aspect(), 1.5);
        QVERIFY(!view.box()->hasPicture() && !view.box()->failed());
        QCOMPARE(view.box()->objectName(), QStringLiteral("reader.illustration"));
        held->release();
        QTRY_VERIFY(view.box()->hasPicture());
        // The ratio now comes from the picture itself, 1000 / 500, in place of the placeholder's
        // 1.5.
        QCOMPARE(view.box()->aspect(), 2.0);
        // The view is 900 wide and the height limit is 300, so the box is 600 by 300. Its left
        // edge stays at 0; centred, it would start at 150.
        QTRY_COMPARE(view.box()->boxRect(), QRectF(0, 0, 600, 300));
        // With a caption the picture is named by it; the fixed name "Scene illustration" is used
        // when the caption is empty.
        QCOMPARE(view.accessibleName(), QStringLiteral("The lamp room"));
        QVERIFY(view.caption());
        QVERIFY(!view.detail());
    }

    void theHostsPicturesDecodeAtTheirSize()
    {
        const std::string bytes = storyhost::pngPicture(30, 20);
        // No bound is passed, so the picture comes back at its full size, and 30 / 20 gives the
        // ratio of 1.5.
        const auto decoded = ImageDecode::decode(QByteArray::fromStdString(bytes));
        QVERIFY(decoded);
        QCOMPARE(decoded->image.size(), QSize(30, 20));
        QCOMPARE(decoded->aspect, 1.5);
    }

    void theDemosPictureShowsUnderItsPassage()
    {
        testsupport::StoreHarness h;
        storyhost::seedDemo(h.host());
        // The same order as in Versions: probe, then open, each finished before the next.
        finish(h.store().probe({.announced = true, .catchUp = true}));
        finish(h.store().open(QStringLiteral("demo-harbour")));
        const Domain::Story& story = *h.store().story();
        // A passage places no picture with visuals off, so this is checked first; otherwise a
        // failure below would point at the wrong place.
        QVERIFY(story.settings.visualsEnabled);
        PassageView row({.turn = story.turns[0], .illustrationHeight = 300, .story = &story, .store = &h.store()});
        QVERIFY(row.sceneImage());
        QTRY_VERIFY(row.sceneImage()->box()->hasPicture());
    }

    void aSheetGoesWithTheRowThatPresentedIt()
    {
        Versions v;
        QWidget host;
        host.show();
        // On the heap, because the test deletes the controls itself while the sheet is still open.
        auto* controls = new PassageControls(
            v.store(), {.turn = v.turn(2), .variant = *v.turn(2).selectedVariant(), .isLatest = true}, &host);
        // The button's signal is emitted directly, so the controls need not be laid out for a real
        // click.
        emit controls->stepper()->compareButton()->triggered();
        // A QPointer turns null when its object is destroyed, so the sheet's end can be seen
        // without touching freed memory.
        QPointer<PassageCompareView> sheet = controls->compareSheet();
        QVERIFY(sheet);
        delete controls;
        // Waited for, so it does not matter whether the sheet goes within the delete or a turn of
        // the event loop later.
        QTRY_VERIFY(!sheet);
    }

    void failuresShowTheSameNotice_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // The hex escape ends at the P, which is no hex digit. The download succeeds with status
        // 200, so the failure comes from decoding; in the next row it comes from the download.
        QTest::newRow("undecodable bytes") << 200 << QByteArray("\x89PNG not really");
        QTest::newRow("a failed download") << 404 << QByteArray();
    }
    void failuresShowTheSameNotice()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        Versions v;
        scriptPicture(v.h.host(), "image_one", status, body);
        SceneImageView view(v.store(), *v.story().image(v.turn(0)), 300, false);
        view.resize(600, 400);
        view.show();
        // Both failures end in the same state: failed, with no picture.
        QTRY_VERIFY(view.box()->failed());
        QVERIFY(!view.box()->hasPicture());
        QCOMPARE(PictureBox::failureText(), QStringLiteral("That picture didn't arrive."));
    }

    void anotherPictureStartsAfreshAndALateAnswerIsDropped()
    {
        Versions v;
        // The ratios tell the pictures apart: 400 / 400 is 1, 300 / 100 is 3, and the
        // placeholder's is 1.5, so the box's aspect shows which of them it holds.
        scriptPicture(v.h.host(), "image_one", 200, pngOf(400, 400));
        scriptPicture(v.h.host(), "image_two", 200, pngOf(300, 100));
        auto held = v.h.host().hold("GET", "/v1/stories/:id/images/:imageId");
        SceneImageView view(v.store(), *v.story().image(v.turn(0)), 1000, false);
        view.resize(600, 400);
        view.show();
        // Waits until the first request has reached the host. Changing the image sooner might mean
        // there is no late answer to drop.
        QTRY_COMPARE(held->arrived(), 1);
        // The id changes while the first answer is held back.
        view.setImage(*v.story().image(v.turn(1)), 1000, false);
        // Checked at once, without waiting: the change of id itself brings back the placeholder.
        QCOMPARE(view.box()->aspect(), 1.5);
        held->release();
        // Releasing lets both answers go, and the box takes the one for the id it now has.
        QTRY_VERIFY(view.box()->hasPicture());
        QTRY_COMPARE(v.sent("GET", "/v1/stories/:id/images/:imageId").size(), size_t(2));
        // Both answers are in once a later request is answered: the late one was dropped.
        QVERIFY(testsupport::laterRequestAnswered(v.store()));
        // Had the late answer been taken as well, the ratio would be 1.0 and the size 400 by 400.
        QCOMPARE(view.box()->aspect(), 3.0);
        QCOMPARE(view.box()->picture().size(), QSize(300, 100));
        // And from a drawn picture to another: the new one replaces it (the
        // store kept the first id's bytes when they came).
        view.setImage(*v.story().image(v.turn(0)), 1000, false);
        // Waited for, since the change first passes through the placeholder's ratio or the earlier
        // picture's before the new one is decoded.
        QTRY_COMPARE(view.box()->aspect(), 1.0);
        QCOMPARE(view.box()->picture().size(), QSize(400, 400));
    }

    // A large picture is read no larger than the box is ever drawn: as wide
    // as the column may grow, as tall as the screen, at the screen's ratio.
    void aPictureDecodesAtTheLargestSizeItIsDrawn()
    {
        Versions v;
        scriptPicture(v.h.host(), "image_one", 200, pngOf(2400, 1200));
        QWidget column;
        // The column's maximum width, not its width at the moment, sets the bound, so a picture
        // need not be read again when the column grows.
        column.setMaximumWidth(680);
        auto* view =
            new SceneImageView(v.store(), *v.story().image(v.turn(0)), 250, false, &column);
        column.resize(680, 400);
        column.show();
        QTRY_VERIFY(view->box()->hasPicture());
        // Sizes on screen are in logical pixels and decoded ones in device pixels, so both sides
        // of the bound are multiplied by the screen's ratio and rounded up.
        const qreal ratio = view->devicePixelRatioF();
        const DecodeBound bound = view->box()->decodeBound();
        // On a screen at least 680 wide with a ratio of 2, this comes to 1360 device pixels.
        QCOMPARE(bound.device.width(),
                 int(std::ceil(std::min<qreal>(680, view->screen()->geometry().width()) * ratio)));
        QCOMPARE(bound.device.height(),
                 int(std::ceil(view->screen()->geometry().height() * ratio)));
        const QSize picture = view->box()->picture().size();
        QCOMPARE(picture, ImageDecode::targetSize(QSize(2400, 1200), bound));
        // Guards against a bound that is worked out but not applied: the comparison above would
        // also hold for a picture kept at its full size.
        QVERIFY(picture.width() < 2400);
        // The ratio is still 2400 / 1200, so reading the picture smaller does not change the shape
        // of the box.
        QCOMPARE(view->box()->aspect(), 2.0);
    }

    // Past the pictures' budget, a picture out of sight is let go, and it is
    // decoded again when it is scrolled into sight (letting go the one now
    // out of sight); the column keeps its place meanwhile.
    void aPictureLetGoComesBackInSight()
    {
        Versions v;
        scriptPicture(v.h.host(), "image_one", 200, pngOf(400, 200));
        scriptPicture(v.h.host(), "image_two", 200, pngOf(400, 200));
        QScrollArea area;
        auto* column = new QWidget;
        auto* stack = new QVBoxLayout(column);
        // Made without a parent; adding them to the column's layout hands them to the column,
        // which the scroll area then owns.
        auto* first = new SceneImageView(v.store(), *v.story().image(v.turn(0)), 200, false);
        auto* second = new SceneImageView(v.store(), *v.story().image(v.turn(1)), 200, false);
        stack->addWidget(first);
        // Much more than the area's height of 300, so the two pictures cannot be in sight
        // together.
        stack->addSpacing(2000);
        stack->addWidget(second);
        area.setWidget(column);
        area.setWidgetResizable(true);
        area.resize(500, 300);
        area.show();
        // Both are decoded at first, even the one out of sight, because the budget has not been
        // narrowed yet.
        QTRY_VERIFY(first->box()->hasPicture() && second->box()->hasPicture());
        PictureBudget& budget = PictureBudget::shared();
        const qint64 limit = budget.limit();
        // The budget is shared by the whole process. The guard puts the limit back even when a
        // failed check leaves the test early, so later tests are not starved of pictures.
        const auto restore = qScopeGuard([&] { budget.setLimit(limit); });
        // Room for one picture more than the others held: the one out of sight goes.
        budget.setLimit(budget.used() - second->box()->picture().sizeInBytes());
        // Checked without waiting: the picture is let go within setLimit itself.
        QVERIFY(!second->box()->hasPicture());
        QVERIFY(first->box()->hasPicture());
        // Counted after both downloads, so any further fetch would show in the comparison at the
        // end.
        const int fetched = int(v.sent("GET", "/v1/stories/:id/images/:imageId").size());
        area.ensureWidgetVisible(second);
        QTRY_VERIFY(second->box()->hasPicture());
        // There is room for one only, so decoding the second pushes out the first, which has been
        // scrolled away.
        QVERIFY(!first->box()->hasPicture());
        QCOMPARE(second->box()->aspect(), 2.0);
        // The ratio stays known after the pixels are gone. Falling back to 1.5 would change the
        // height of the box and move the column under the reader.
        QCOMPARE(first->box()->aspect(), 2.0);
        // A picture that was let go is not a failed one, so the failure notice must not show for
        // it.
        QVERIFY(!second->box()->failed());
        // The bytes came from the store's cache; only the decoding was done again.
        QCOMPARE(int(v.sent("GET", "/v1/stories/:id/images/:imageId").size()), fetched);
        QVERIFY(budget.used() <= budget.limit());
    }

    void theDetailLineOnlyInStudioQuality()
    {
        Versions v;
        Domain::SceneImage image = *v.story().image(v.turn(0));
        image.caption.clear();
        // The largest unsigned 64-bit value. Passed through a signed number or a double it would
        // come out changed, so the text below proves that all digits survive.
        image.seed = 18446744073709551615ull;
        SceneImageView view(v.store(), image, 300, true);
        QCOMPARE(view.accessibleName(), QStringLiteral("Scene illustration"));
        QVERIFY(!view.caption());
        QVERIFY(view.detail());
        // Without a style its label is not made at all, while the seed still has its own.
        QVERIFY(!view.findChild<QLabel*>(QStringLiteral("reader.illustration.style")));
        QCOMPARE(view.findChild<QLabel*>(QStringLiteral("reader.illustration.seed"))->text(),
                 QStringLiteral("seed 18446744073709551615"));
        // Zero is a seed like any other and is shown, not taken for a missing one.
        image.seed = 0;
        image.style = QStringLiteral("ink wash");
        // The image keeps its id and only its details change, so the labels must follow the
        // image's contents and not just its id.
        view.setImage(image, 300, true);
        QCOMPARE(view.findChild<QLabel*>(QStringLiteral("reader.illustration.seed"))->text(), QStringLiteral("seed 0"));
        QCOMPARE(view.findChild<QLabel*>(QStringLiteral("reader.illustration.style"))->text(), QStringLiteral("ink wash"));
        view.setImage(image, 300, false);
        QVERIFY(!view.detail());
    }

    void passagesPlaceTheirPictureWithVisualsOn()
    {
        Versions v;
        PassageView first({.turn = v.turn(0), .story = &v.story(), .store = &v.store()});
        QVERIFY(first.sceneImage());
        QCOMPARE(first.sceneImage()->image().id, QStringLiteral("image_one"));
        // A picture without status counts as complete.
        PassageView second({.turn = v.turn(1), .story = &v.story(), .store = &v.store()});
        QVERIFY(second.sceneImage());
        // A picture of another version does not show.
        PassageView third({.turn = v.turn(2), .story = &v.story(), .store = &v.store()});
        QVERIFY(!third.sceneImage());
        // A copy with visuals turned off, so the store's own story keeps its setting.
        Domain::Story off = v.story();
        off.settings.visualsEnabled = false;
        // The same view is given the same turn again; only the story's setting differs, so that
        // alone takes the picture away.
        first.setPassage({.turn = v.turn(0), .story = &off, .store = &v.store()});
        QVERIFY(!first.sceneImage());
    }

    // ---- Version stepper ----
    void stepperIndicesAndTargets_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("next");
        // The index counts from one, as the reader sees it. An empty previous or next means there
        // is no target in that direction.
        QTest::newRow("first") << "a" << 1 << "" << "b";
        QTest::newRow("middle") << "b" << 2 << "a" << "c";
        QTest::newRow("last: no wrap") << "c" << 3 << "b" << "";
        // An id that is no longer among the versions is treated as the first, so it reads 1 and
        // can still step on to "b".
        QTest::newRow("missing reads 1/n") << "gone" << 1 << "" << "b";
    }
    void stepperIndicesAndTargets()
    {
        QFETCH(QString, shown);
        QFETCH(int, index);
        QFETCH(QString, previous);
        QFETCH(QString, next);
        Domain::Turn turn;
        for (const char* id : {"a", "b", "c"}) {
            Domain::QuillmereVariant variant;
            variant.id = QString::fromLatin1(id);
            turn.variants.append(variant);
        }
        QCOMPARE(VariantStepper::index(turn, shown), index);
        // The target is optional; value_or turns its absence into the empty text used in the rows.
        QCOMPARE(VariantStepper::target(turn, shown, -1).value_or(QString()), previous);
        QCOMPARE(VariantStepper::target(turn, shown, 1).value_or(QString()), next);
    }

    void theStepperSelectsOnTheHostAndHoldsWhileSwitching()
    {
        Versions v;
        PassageView row({.turn = v.turn(2), .isLatest = true, .story = &v.story(), .store = &v.store()});
        VariantStepper* stepper = row.controls()->stepper();
        QVERIFY(stepper);
        QCOMPARE(stepper->counter()->text(), QStringLiteral("3/3"));
        QCOMPARE(stepper->counter()->accessibleName(), QStringLiteral("Version 3 of 3"));
        // Found by the spoken name, which checks that name as well; the check on the object names
        // shows that there is no other way to find them.
        GlyphButton* previous = named(&row, QStringLiteral("Previous version"));
        GlyphButton* next = named(&row, QStringLiteral("Next version"));
        QVERIFY(previous && next);
        QVERIFY(previous->objectName().isEmpty() && next->objectName().isEmpty());
        QVERIFY(previous->isEnabled());
        // The last version is shown and stepping does not wrap round, so there is nothing after
        // it.
        QVERIFY(!next->isEnabled());
        QCOMPARE(stepper->compareButton()->objectName(), QStringLiteral("passage.compare"));

        // Held, so the time between the press and the answer can be looked at; otherwise it might
        // pass unseen.
        auto held = v.h.host().hold("POST", "/v1/stories/:id/variants/select");
        row.show();
        // Created before the click, so it hears whatever is announced from then on.
        testsupport::HeardWords heard;
        QTest::mouseClick(previous, Qt::LeftButton);
        QTRY_COMPARE(held->arrived(), 1);
        QVERIFY(v.store().isBusy(Store::Busy::branching));
        // While the store is switching, all three buttons are off, so a second press cannot send
        // another selection before the first is answered.
        for (GlyphButton* button : {stepper->previousButton(), stepper->nextButton(), stepper->compareButton()})
            QVERIFY(!button->isEnabled());
        const auto body = nlohmann::json::parse(v.sent("POST", "/v1/stories/:id/variants/select")[0].body);
        // One step back from the third version asks for the second, and the host is told its id,
        // not its number.
        QCOMPARE(body["variantId"].get<std::string>(), std::string("variant_3_2"));
        held->release();
        QTRY_VERIFY(!v.store().isBusy(Store::Busy::branching));
        QCOMPARE(v.store().story()->turns[2].selectedVariantID, QStringLiteral("variant_3_2"));
        // This row stands alone, outside a column that would pass it the changed story, so the
        // test hands it the new turn. The stepper found earlier is used again below, so it must
        // survive the change.
        row.setPassage({.turn = v.turn(2), .isLatest = true, .story = &v.story(), .store = &v.store()});
        QCOMPARE(stepper->counter()->text(), QStringLiteral("2/3"));
        QVERIFY(stepper->nextButton()->isEnabled());
        // The step is told as the counter reads it, once.
        QCOMPARE(heard.texts, QStringList{QStringLiteral("Version 2 of 3")});
        // The same passage once more. Nothing has changed, so nothing is announced, and the list
        // still holds a single entry.
        row.setPassage({.turn = v.turn(2), .isLatest = true, .story = &v.story(), .store = &v.store()});
        QCOMPARE(heard.texts, QStringList{QStringLiteral("Version 2 of 3")});
    }

    void aSingleVersionHasNoStepperAndWritingDoesNotHoldIt()
    {
        readingtesting::Reading r(2);
        {
            auto guard = r.host().lock();
            storyhost::Json& story = *storyhost::findStory(r.host().state(), "s1");
            // Only the first turn gets a second version, so one row has a stepper while the foot,
            // with a single version, has none.
            story["turns"][0]["variants"].push_back(storyhost::makeVariant("variant_1_2", "Another."));
        }
        finish(r.store().refreshStory());
        r.settle();
        PassageView* first = r.column->row(QStringLiteral("turn_1"));
        QVERIFY(first && first->controls() && first->controls()->stepper());
        QVERIFY(!r.column->foot()->footPassage()->controls()->stepper());
        auto stream = r.commandNextTurn();
        r.store().send(Domain::ActionMode::act, QStringLiteral("Knock"));
        QTRY_VERIFY(r.store().isGenerating());
        // Looked up afresh, since the row is read here after the store has begun to write.
        VariantStepper* stepper = r.column->row(QStringLiteral("turn_1"))->controls()->stepper();
        // Writing a new turn is not switching versions: older passages can still be stepped and
        // compared meanwhile. Next is on because the added version follows the shown one.
        QVERIFY(stepper->nextButton()->isEnabled());
        QVERIFY(stepper->compareButton()->isEnabled());
        r.settleWith(*stream, 3, "The door opened.");
        QTRY_VERIFY(!r.store().isGenerating());
    }

    // ---- Comparison ----
    void startIndices_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("leading");
        QTest::addColumn<int>("trailing");
        // The left side starts at the selected version and the right side at the one after it. The
        // last version has none after it and takes the one before: selected 2 of 3 gives 2 and 1,
        // selected 1 of 2 gives 1 and 0.
        QTest::newRow("first of two") << 0 << 2 << 0 << 1;
        QTest::newRow("middle of three") << 1 << 3 << 1 << 2;
        QTest::newRow("last of three") << 2 << 3 << 2 << 1;
        QTest::newRow("last of two") << 1 << 2 << 1 << 0;
    }
    void startIndices()
    {
        QFETCH(int, selected);
        QFETCH(int, count);
        QFETCH(int, leading);
        QFETCH(int, trailing);
        QCOMPARE(PassageCompareView::startIndices(selected, count), std::pair(leading, trailing));
    }

    void markNames_data()
    {
        QTest::addColumn<bool>("shows");
        QTest::addColumn<int>("changed");
        QTest::addColumn<QString>("name");
        // With the marks off the count does not matter: five changed words still read as an offer
        // to show them.
        QTest::newRow("off") << false << 5 << "Show differences";
        QTest::newRow("none") << true << 0 << "No differences";
        // One word takes the singular "differs", more take "differ", and none gets a wording of
        // its own in the row above.
        QTest::newRow("one") << true << 1 << "Hide changes, 1 word differs";
        QTest::newRow("many") << true << 4 << "Hide changes, 4 words differ";
    }
    void markNames()
    {
        QFETCH(bool, shows);
        QFETCH(int, changed);
        QFETCH(QString, name);
        QCOMPARE(PassageCompareView::markName(shows, changed), name);
    }

    void theSheetComparesAndClampsAsTheVersionsChange()
    {
        Versions v;
        QWidget host;
        host.resize(900, 700);
        host.show();
        // The sheet is given only the passage's id and reads the versions from the store, which is
        // how it can follow the refresh further down.
        auto* sheet = new PassageCompareView(v.store(), {QStringLiteral("turn_3")}, &host);
        sheet->open();
        QTRY_VERIFY(sheet->isVisible());
        QCOMPARE(sheet->title(), QStringLiteral("Passage 3, two versions"));
        // Positions count from zero. The third version is selected, so the left side is at 2, and
        // as nothing follows it the right side takes 1.
        QCOMPARE(sheet->leading(), 2);
        QCOMPARE(sheet->trailing(), 1);
        // Left: version 3 "The dog sat on the rug."; right: version 2 "The dog sat on the mat.".
        QVERIFY(sheet->changes());
        // Words are compared with their punctuation, so the marked word is "rug." with its full
        // stop.
        QCOMPARE(sheet->changes()->dropped().washedTexts(), QStringList{"rug."});
        auto* highlighter = sheet->findChild<GlyphButton*>(QStringLiteral("compare.changes"));
        // The count covers both sides: "rug." on the left and "mat." on the right make two.
        QCOMPARE(highlighter->accessibleName(), QStringLiteral("Hide changes, 2 words differ"));
        auto* useCurrent = sheet->findChild<EmberButton*>(QStringLiteral("compare.use.variant_3_3"));
        auto* useOther = sheet->findChild<EmberButton*>(QStringLiteral("compare.use.variant_3_2"));
        QVERIFY(useCurrent && useOther);
        // The version already selected cannot be chosen again, and its button says why.
        QVERIFY(!useCurrent->isEnabled());
        QCOMPARE(useCurrent->accessibleName(), QStringLiteral("Current version"));
        QVERIFY(useOther->isEnabled());
        QCOMPARE(useOther->accessibleName(), QStringLiteral("Use this version"));
        // Three versions: chips on both sides; the same version both sides: no diff.
        auto* chip = sheet->findChild<SelectChip*>(QStringLiteral("compare.trailing.version.3"));
        QVERIFY(chip);
        QTest::mouseClick(chip, Qt::LeftButton);
        QVERIFY(!sheet->changes());
        QCOMPARE(highlighter->accessibleName(), QStringLiteral("No differences"));
        // Turning the marks off changes the button's wording even when there is nothing to mark.
        // The second press turns them on again for the steps that follow.
        emit highlighter->triggered();
        QCOMPARE(highlighter->accessibleName(), QStringLiteral("Show differences"));
        emit highlighter->triggered();

        // The versions shrink to two while open: indices are clamped when read.
        {
            auto guard = v.h.host().lock();
            storyhost::Json& story = *storyhost::findStory(v.h.host().state(), "s1");
            // Removes the third version. The selected id is moved along with it, or it would name
            // a version that is no longer there.
            story["turns"][2]["variants"].erase(2);
            story["turns"][2]["selectedVariantId"] = "variant_3_2";
        }
        finish(v.store().refreshStory());
        // The stored position is left at 2 although two versions remain. It is brought down to 1
        // only when read, so the left side shows variant_3_2, as the button's id confirms.
        QCOMPARE(sheet->leading(), 2);
        QVERIFY(sheet->findChild<EmberButton*>(QStringLiteral("compare.use.variant_3_2")));
        QVERIFY(!sheet->findChild<SelectChip*>(QStringLiteral("compare.leading.version.3")));
        delete sheet;
    }

    void useThisOneClosesTheSheetWhenTheHostAnswers_data()
    {
        QTest::addColumn<bool>("fails");
        // Both rows end with the sheet closed; they differ only in the version that stays
        // selected.
        QTest::newRow("accepted") << false;
        QTest::newRow("refused") << true;
    }
    void useThisOneClosesTheSheetWhenTheHostAnswers()
    {
        QFETCH(bool, fails);
        Versions v;
        QWidget host;
        host.resize(900, 700);
        host.show();
        PassageControls controls(v.store(), {.turn = v.turn(2), .variant = *v.turn(2).selectedVariant(), .isLatest = true},
                                 &host);
        controls.show();
        emit controls.stepper()->compareButton()->triggered();
        QVERIFY(controls.comparing());
        // Held weakly, because the sheet is expected to be gone before the test ends.
        QPointer<PassageCompareView> sheet = controls.compareSheet();
        QTRY_VERIFY(sheet && sheet->isVisible());
        // The refusal is set before the press, so the held request has it waiting when it is
        // released.
        if (fails)
            v.h.host().script("POST", "/v1/stories/:id/variants/select",
                              storyhost::Response::error(500, "server_error", "No."));
        auto held = v.h.host().hold("POST", "/v1/stories/:id/variants/select");
        auto* use = sheet->findChild<EmberButton*>(QStringLiteral("compare.use.variant_3_2"));
        QTest::mouseClick(use, Qt::LeftButton);
        // Waits until the selection has reached the host, so the checks below look at the time
        // before the answer.
        QTRY_COMPARE(held->arrived(), 1);
        // While switching, no version can be chosen.
        QVERIFY(!use->isEnabled());
        QVERIFY(sheet->isVisible());
        held->release();
        // The sheet stays up until the host has answered, then closes and is destroyed, whether
        // the answer was yes or no.
        QTRY_VERIFY(!controls.comparing());
        QTRY_VERIFY(!sheet);
        // A refused selection leaves the third version selected; an accepted one moves to the
        // second.
        QCOMPARE(v.store().story()->turns[2].selectedVariantID,
                 fails ? QStringLiteral("variant_3_3") : QStringLiteral("variant_3_2"));
    }

    void aClosedStoryShowsOnlyOneVersionNow()
    {
        Versions v;
        // A turn of one version keeps its passage title.
        PassageCompareView single(v.store(), {QStringLiteral("turn_1")});
        QCOMPARE(single.title(), QStringLiteral("Passage 1, two versions"));
        QCOMPARE(single.findChild<QStackedWidget*>()->currentWidget()->objectName(), QStringLiteral("compare.empty"));
        PassageCompareView sheet(v.store(), {QStringLiteral("turn_3")});
        // Page 1 holds the comparison. Checking it here shows that the later change to the empty
        // page comes from the story closing.
        QCOMPARE(sheet.findChild<QStackedWidget*>()->currentIndex(), 1);
        // Signing out takes the story from the store while the sheet still stands, so it must cope
        // with having no passage to read.
        finish(v.store().signOut());
        QVERIFY(!v.store().story());
        // Without a story the passage's number cannot be worked out, so the title drops it.
        QCOMPARE(sheet.title(), QStringLiteral("Two versions"));
        auto* content = sheet.findChild<QStackedWidget*>();
        QCOMPARE(content->currentWidget()->objectName(), QStringLiteral("compare.empty"));
        // The cast is unchecked and relies on the empty page being a QLabel, which is why the
        // page's name is compared first.
        QCOMPARE(static_cast<QLabel*>(content->currentWidget())->text(), QStringLiteral("Only one version now."));
    }
};

// Provides main with an application object and runs the slots above. The moc output is included
// after it because the Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(TestPassageParts)
#include "tst_passageparts.moc"
