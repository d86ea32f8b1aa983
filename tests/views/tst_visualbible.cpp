// The visual bible sheet of one character, its approval rows, thumbnails and
// token lists, against the stand-in host.

#include "imagestesting.h"

#include "bipolarslider.h"
#include "disclosure.h"
#include "emberbutton.h"
#include "inklabel.h"
#include "common/changedelsewhere.h"
#include "glyphbutton.h"
#include "heardwords.h"
#include "inkfield.h"
#include "media/approvalrow.h"
#include "media/bibletokens.h"
#include "media/picturethumb.h"
#include "media/visualbibleview.h"
#include "inspector/storyinspectorview.h"
#include "notice.h"
#include "pictures.h"
#include "problemvoice.h"
#include "selectchip.h"
#include "tokeneditor.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace imagestesting;
using Domain::ShotKind;

namespace {

// The host's visualBibles are keyed by story id, a slash and character id. The tests that change
// the bible behind the store's back must use this same key.
const std::string bibleKey = "s1/mara";

// The defaults match the characterId in bibleJson(). Passing an empty id gives a character for
// whom no bible can be asked.
Domain::Character mara(const QString& id = QStringLiteral("mara"), const QString& name = QStringLiteral("Mara"),
                       const QString& pronouns = QStringLiteral("she/her"))
{
    Domain::Character character;
    character.id = id;
    character.name = name;
    character.pronouns = pronouns;
    return character;
}

// The bible as the host sends it. An empty image id stands for a shot that is not approved, and an
// empty preferredWorkflow leaves the choice to the host, so a sheet opened on this starts with the
// portrait approved and the Auto chip on.
Json bibleJson()
{
    return Json{{"characterId", "mara"},
                {"canonicalAppearance", "Grey braid"},
                {"approvedPortraitImageId", "p1"},
                {"approvedFullBodyImageId", ""},
                {"approvedSheetImageId", ""},
                {"clothingVariants", Json::array({"coat"})},
                {"props", Json::array({"keys"})},
                {"avoidTraits", Json::array()},
                {"preferredWorkflow", ""},
                {"referenceImageIds", Json::array({"p1", "p2"})},
                {"createdAt", storyhost::hostTimestamp()},
                {"updatedAt", storyhost::hostTimestamp()}};
}

// "s1" with pictures of several kinds and states, bytes for some, and Mara's bible on the host.
struct BibleStory : Opened {
    // With withBible false the pictures are still there but the host holds no bible, which lets a
    // test add one later and watch it arrive.
    explicit BibleStory(bool withBible = true)
        : Opened(true, true, 2)
    {
        onHost([withBible](storyhost::HostState& state) {
            Json& story = state.stories["s1"];
            // p2 has no state at all, p3 is still running and p4 failed, while k1 is complete but
            // has no kind. Together they cover the cases that candidates() must take or pass over.
            story["images"] = Json::array({storyhost::storyPictureFixture("p1", "portrait", "complete"),
                                           storyhost::storyPictureFixture("scene1", "scene", "complete"),
                                           storyhost::storyPictureFixture("p2", "portrait", ""),
                                           storyhost::storyPictureFixture("p3", "portrait", "running"),
                                           storyhost::storyPictureFixture("p4", "portrait", "failed"),
                                           storyhost::storyPictureFixture("f1", "full-body", "complete"),
                                           storyhost::storyPictureFixture("k1", "", "complete")});
            story["revision"] = story["revision"].get<int64_t>() + 1;
            // p1 is the one picture here that decodes. p2 answers 200 with bytes that are no
            // picture and f1 answers 404, so the two ways a thumb can fail are both at hand.
            state.scriptedPictures["p1"] = {200, storyhost::pngPicture(40, 50)};
            state.scriptedPictures["p2"] = {200, "not a picture"};
            state.scriptedPictures["f1"] = {404, ""};
            if (withBible)
                state.visualBibles[bibleKey] = bibleJson();
        });
        // The store has to read the story again before it knows the new pictures. The requests are
        // cleared after that, so the counts in the tests begin at zero with the opening of the
        // sheet.
        finish(store().refreshStory());
        host().clearRequests();
    }

    // The window owns the view, though a test may delete it and call this again. The layout is
    // made on the first call and used again by later ones.
    VisualBibleView* open(const Domain::Character& character = mara())
    {
        auto* view = new VisualBibleView(store(), character, window.get());
        if (!window->layout())
            new QVBoxLayout(window.get());
        window->layout()->addWidget(view);
        window->show();
        view->show();
        return view;
    }
};

// Gives the first visible button with exactly this accessible name, or null when there is none, so
// callers check the result or rely on the button being shown.
QAbstractButton* button(QWidget* within, const QString& name)
{
    for (QAbstractButton* b : within->findChildren<QAbstractButton*>()) {
        if (b->accessibleName() == name && b->isVisible())
            return b;
    }
    return nullptr;
}

QStringList ids(const QList<Domain::SceneImage>& images)
{
    QStringList out;
    for (const auto& image : images)
        out.append(image.id);
    return out;
}

// Commits the text into the working list of the tokens and does not press Save, so nothing is sent
// to the host by this alone.
void add(BibleTokens* tokens, const QString& text)
{
    tokens->editor()->entry()->setText(text);
    tokens->editor()->commit();
}

} // namespace

class TestVisualBible : public QObject {
    Q_OBJECT

private slots:
    void candidatesAreFinishedPicturesOfTheKindLastFirst();
    void bodyStates();
    void openingAsksForCapabilitiesThenTheBible();
    void canonicalFieldIsSeededOnceAndSavesTheTrimmedText();
    void approveAndWithdrawSendOneKey();
    void rowsAndTheirNames();
    void candidatesExistOnlyWhileOpen();
    void aLatePictureForAnOldIDChangesNothing();
    void rerollAndItsQueuedNothingPill();
    void workflowChipsAndReferences();
    void aBibleChangeInFlightLeavesRerollPressable();
    void tokenListRules();
    void savingOneListKeepsUnsavedEditsInAnother();
    void theInspectorPresentsTheSheet();
};

void TestVisualBible::candidatesAreFinishedPicturesOfTheKindLastFirst()
{
    BibleStory o;
    // p2 comes first because it stands later in the story, and its empty state counts as finished.
    // p3 and p4 are portraits too but are left out as running and failed.
    QCOMPARE(ids(VisualBibleView::candidates(o.store().story(), ShotKind::portrait)), QStringList({"p2", "p1"}));
    QCOMPARE(ids(VisualBibleView::candidates(o.store().story(), ShotKind::fullBody)), QStringList({"f1"}));
    QCOMPARE(ids(VisualBibleView::candidates(o.store().story(), ShotKind::sheet)), QStringList());
    // Without a story the answer is an empty list, so a caller need not check for one first.
    QCOMPARE(ids(VisualBibleView::candidates(std::nullopt, ShotKind::portrait)), QStringList());
    QCOMPARE(VisualBibleView::referenceText(1), QStringLiteral("1 reference"));
    QCOMPARE(VisualBibleView::referenceText(2), QStringLiteral("2 references"));
}

void TestVisualBible::bodyStates()
{
    BibleStory o(false);
    // With the capabilities already held, the sheet has just the bible left to ask for, and the
    // request counts below stay easy to read.
    finish(o.store().loadImageCapabilities());
    // No id: nothing is asked and nothing is held.
    VisualBibleView* empty = o.open(mara(QString(), QString(), QString()));
    QCOMPARE(empty->body(), VisualBibleView::Body::none);
    QCOMPARE(empty->nameLabel()->text(), QStringLiteral("Unnamed"));
    QVERIFY(!empty->pronounsLabel());
    auto* notice = qobject_cast<Notice*>(empty->bodyWidget());
    QVERIFY(notice);
    QCOMPARE(notice->messageLabel()->text(), QStringLiteral("No visual bible yet."));
    QCOMPARE(o.count("GET", bibleRoute), 0);
    delete empty;

    // Waiting, then trouble, heard once in its words however often the
    // sheet makes its notice again, then "Try again" asks only for the bible.
    testsupport::HeardWords heard;
    // The scripted error answers the first request for the bible. The hold keeps that answer back
    // until release(), which gives the test time to see the waiting state.
    o.host().script("GET", bibleRoute, storyhost::Response::error(500, "broken", "The archive is flooded."));
    auto held = o.host().hold("GET", bibleRoute);
    VisualBibleView* view = o.open();
    QTRY_COMPARE(held->arrived(), 1);
    QCOMPARE(view->body(), VisualBibleView::Body::waiting);
    held->release();
    QTRY_COMPARE(view->body(), VisualBibleView::Body::trouble);
    notice = qobject_cast<Notice*>(view->bodyWidget());
    QVERIFY(notice && notice->actionButton());
    QCOMPARE(notice->kind(), Notice::Kind::trouble);
    QVERIFY(ProblemVoice::wordsOf(notice).startsWith(QStringLiteral("The archive is flooded.")));
    QCOMPARE(heard.texts, QStringList{ProblemVoice::wordsOf(notice)});
    // New capabilities make the sheet update while the trouble still stands. The later request
    // then gives a second announcement time to show itself before the count is checked.
    finish(o.store().loadImageCapabilities());
    QVERIFY(testsupport::laterRequestAnswered(o.store()));
    QCOMPARE(heard.texts.size(), 1);
    // The notice is looked up again because the sheet may have replaced it since, and the earlier
    // pointer must not be clicked.
    notice = qobject_cast<Notice*>(view->bodyWidget());
    // The bible is put on the host before the click, so the second request finds one. The two
    // requests counted below are the failed one and this one.
    o.onHost([](storyhost::HostState& state) { state.visualBibles[bibleKey] = bibleJson(); });
    const int capabilityAsks = o.count("GET", capabilitiesRoute);
    click(notice->actionButton());
    QTRY_COMPARE(view->body(), VisualBibleView::Body::bible);
    QCOMPARE(o.count("GET", capabilitiesRoute), capabilityAsks);
    QCOMPARE(o.count("GET", bibleRoute), 2);
    // The bible that arrived after "Try again" seeds the field.
    QCOMPARE(view->canonicalField()->text(), QStringLiteral("Grey braid"));
}

void TestVisualBible::openingAsksForCapabilitiesThenTheBible()
{
    BibleStory o;
    // The host published nothing so far: the sheet asks again.
    o.host().script("GET", capabilitiesRoute, storyhost::Response::json(200, Json{{"providers", Json::array()}}));
    // An empty provider list leaves the store without workflows even though the request succeeded.
    // That is the state in which opening the sheet asks for capabilities again.
    finish(o.store().loadImageCapabilities());
    QVERIFY(o.store().imageCapabilities().workflows.isEmpty());
    auto heldCapabilities = o.host().hold("GET", capabilitiesRoute);
    VisualBibleView* view = o.open();
    QTRY_COMPARE(heldCapabilities->arrived(), 1);
    // While the capabilities are held back, no request for the bible has gone out and the body is
    // none, not waiting. The waiting state belongs to the bible's own request.
    QCOMPARE(o.count("GET", bibleRoute), 0);
    QCOMPARE(view->body(), VisualBibleView::Body::none);
    heldCapabilities->release();
    QTRY_COMPARE(view->body(), VisualBibleView::Body::bible);
    QCOMPARE(view->pronounsLabel()->text(), QStringLiteral("she/her"));
    delete view;

    // Both held now: nothing is asked, and the field fills at once.
    o.host().clearRequests();
    view = o.open();
    QCOMPARE(view->body(), VisualBibleView::Body::bible);
    QCOMPARE(view->canonicalField()->text(), QStringLiteral("Grey braid"));
    // Once a later request has been answered, one that the sheet had sent on opening would have
    // been recorded too. Without this wait the zero counts could pass too early.
    QVERIFY(testsupport::laterRequestAnswered(o.store()));
    QCOMPARE(o.count("GET", capabilitiesRoute), 0);
    QCOMPARE(o.count("GET", bibleRoute), 0);
}

void TestVisualBible::canonicalFieldIsSeededOnceAndSavesTheTrimmedText()
{
    BibleStory o;
    VisualBibleView* view = o.open();
    QTRY_COMPARE(view->body(), VisualBibleView::Body::bible);
    QTRY_COMPARE(view->canonicalField()->text(), QStringLiteral("Grey braid"));
    EmberButton* save = view->canonicalSave();
    QCOMPARE(save->accessibleName(), QStringLiteral("Save the canonical appearance"));
    // Save is off because the field still equals the stored text. The next lines show how they are
    // compared: blanks at the ends don't count, so "Grey braid" with trailing spaces and a newline
    // is no change, but a different letter case is one.
    QVERIFY(!save->isEnabled());
    view->canonicalField()->setText("Grey braid  \n");
    QVERIFY(!save->isEnabled());
    view->canonicalField()->setText("grey braid");
    QVERIFY(save->isEnabled());
    view->canonicalField()->setText("  Grey braid, salt coat ");
    click(save);
    QTRY_COMPARE(o.count("PATCH", bibleRoute), 1);
    QVERIFY_JSON(lastBody(o.host(), "PATCH", bibleRoute), Json({{"canonicalAppearance", "Grey braid, salt coat"}}));
    // Save is also off while a change is in flight, so the test waits for that to end. After that,
    // a disabled Save can come from the equal texts alone.
    QTRY_VERIFY(!o.store().isBusy(StoryStore::Busy::visualBible));
    QVERIFY(!save->isEnabled()); // the stored text is the trimmed field now

    // The host changes the stored text: the field keeps the reader's.
    o.onHost([](storyhost::HostState& state) { state.visualBibles[bibleKey]["canonicalAppearance"] = "GREY BRAID"; });
    // The store now holds "GREY BRAID", which differs from the trimmed field, so Save comes on
    // again although the reader has typed nothing since the last save.
    finish(o.store().loadVisualBible("mara"));
    QCOMPARE(view->canonicalField()->text(), QStringLiteral("  Grey braid, salt coat "));
    QVERIFY(save->isEnabled());

    // Emptied: Save reads the host's copy first, finds it changed elsewhere
    // and shows it beside the reader's text, sending nothing; the second
    // Save, seen, sends the empty text.
    view->canonicalField()->setText(QString());
    // The count is taken before the click, so the check below shows exactly one read. The PATCH
    // count must stay at 1, as the first press sends nothing.
    const int reads = o.count("GET", bibleRoute);
    click(save);
    QTRY_VERIFY(view->canonicalElsewhere()->other().has_value());
    QCOMPARE(*view->canonicalElsewhere()->other(), QStringLiteral("GREY BRAID"));
    QCOMPARE(o.count("GET", bibleRoute), reads + 1);
    QCOMPARE(o.count("PATCH", bibleRoute), 1);
    // The host's text is shown beside the field and not put into it, so the reader's empty field
    // survives the first press.
    QCOMPARE(view->canonicalField()->text(), QString());
    click(save);
    QTRY_COMPARE(o.count("PATCH", bibleRoute), 2);
    // Emptying the field sends the key with an empty string. Leaving the key out would not tell
    // the host to clear the text.
    QVERIFY_JSON(lastBody(o.host(), "PATCH", bibleRoute), Json({{"canonicalAppearance", ""}}));
    // Saved: the other text goes from beside the field.
    QTRY_VERIFY(!view->canonicalElsewhere()->other().has_value());
    QTRY_VERIFY(!o.store().isBusy(StoryStore::Busy::visualBible));
}

void TestVisualBible::approveAndWithdrawSendOneKey()
{
    BibleStory o;
    VisualBibleView* view = o.open();
    QTRY_COMPARE(view->body(), VisualBibleView::Body::bible);
    ApprovalRow* portrait = view->approvalRow(ShotKind::portrait);
    // The thumbs are made when the section opens, so it has to be opened before one can be
    // clicked.
    click(portrait->candidatesSection()->header());
    QTRY_COMPARE(portrait->candidateThumbs().size(), 2);
    CandidateThumb* p2 = portrait->candidateThumbs()[0];
    click(p2);
    QTRY_COMPARE(o.count("PATCH", bibleRoute), 1);
    QVERIFY_JSON(lastBody(o.host(), "PATCH", bibleRoute), Json({{"approvedPortraitImageId", "p2"}}));
    // The thumbs are read from the row again instead of through p2, so the test does not depend on
    // the row keeping the same objects after an answer.
    QTRY_VERIFY(portrait->candidateThumbs()[0]->isApproved());
    // The approved candidate stays pressable and sends its id again.
    QTRY_VERIFY(portrait->candidateThumbs()[0]->isEnabled());
    click(portrait->candidateThumbs()[0]);
    QTRY_COMPARE(o.count("PATCH", bibleRoute), 2);
    QVERIFY_JSON(lastBody(o.host(), "PATCH", bibleRoute), Json({{"approvedPortraitImageId", "p2"}}));
    // A click on a disabled button does nothing, so the test waits until the previous change is
    // done. Otherwise the third PATCH might not be sent.
    QTRY_VERIFY(portrait->withdrawButton()->isEnabled());
    click(portrait->withdrawButton());
    QTRY_COMPARE(o.count("PATCH", bibleRoute), 3);
    // Withdrawing uses the same key as approving, with an empty id, and sends no other field of
    // the bible.
    QVERIFY_JSON(lastBody(o.host(), "PATCH", bibleRoute), Json({{"approvedPortraitImageId", ""}}));
    // After the answer the row has no approved thumb at all, whereas the withdraw button still
    // exists and is merely hidden.
    QTRY_VERIFY(!portrait->approvedThumb());
    QCOMPARE(portrait->approvalPill()->accessibleName(), QStringLiteral("not approved"));
    QVERIFY(!portrait->withdrawButton()->isVisible());
}

void TestVisualBible::rowsAndTheirNames()
{
    BibleStory o;
    VisualBibleView* view = o.open();
    QTRY_COMPARE(view->body(), VisualBibleView::Body::bible);
    QVERIFY(view->findChild<ApprovalRow*>("bible.portrait"));
    QVERIFY(view->findChild<ApprovalRow*>("bible.sheet"));
    // The object name uses the spelling of the shot kind in the host's data, "full-body", with the
    // hyphen. Finding rows by name breaks if that spelling changes.
    ApprovalRow* full = view->findChild<ApprovalRow*>("bible.full-body");
    QVERIFY(full);
    QCOMPARE(full->rerollButton()->accessibleName(), QStringLiteral("Reroll the full body"));
    QCOMPARE(full->withdrawButton()->accessibleName(), QStringLiteral("Withdraw the approved full body"));
    QCOMPARE(full->approvalPill()->accessibleName(), QStringLiteral("not approved"));
    QVERIFY(!full->approvedThumb());
    click(full->candidatesSection()->header());
    QTRY_COMPARE(full->candidateThumbs().size(), 1);
    QCOMPARE(full->candidateThumbs()[0]->accessibleName(), QStringLiteral("Approve this full body"));
    QVERIFY(!full->candidateThumbs()[0]->isChecked());
    // No candidates: no section.
    QVERIFY(!view->approvalRow(ShotKind::sheet)->candidatesSection());

    ApprovalRow* portrait = view->approvalRow(ShotKind::portrait);
    QCOMPARE(portrait->approvalPill()->accessibleName(), QStringLiteral("approved"));
    QVERIFY(portrait->approvedThumb());
    QCOMPARE(portrait->approvedThumb()->accessibleName(), QStringLiteral("Approved portrait"));
    QTRY_VERIFY(portrait->approvedThumb()->hasPicture());
    // The approved p1 stays among the candidates, which is why the count is 2 and not 1. It is
    // told from the others by its checked state and its name.
    QCOMPARE(portrait->candidatesSection()->header()->accessibleName(), QStringLiteral("Candidates, 2"));
    click(portrait->candidatesSection()->header());
    QTRY_COMPARE(portrait->candidateThumbs().size(), 2);
    CandidateThumb* p1 = portrait->candidateThumbs()[1];
    QVERIFY(p1->isApproved() && p1->isChecked());
    QCOMPARE(p1->accessibleName(), QStringLiteral("Approved portrait"));
    // Undecodable bytes and a 404 end in the failed state, not a spinner turning on.
    QTRY_VERIFY(p1->hasPicture());
    // The first is p2, whose bytes don't decode, and the second is f1, which gets a 404. Both must
    // end in the same state and with the same words for a screen reader.
    for (CandidateThumb* failed : {portrait->candidateThumbs()[0], full->candidateThumbs()[0]}) {
        QTRY_VERIFY(failed->hasFailed());
        QVERIFY(!failed->hasPicture());
        QVERIFY(!failed->isSpinning());
        QCOMPARE(failed->accessibleDescription(), QStringLiteral("That picture didn't arrive."));
    }
    QVERIFY(!p1->hasFailed());
    QVERIFY(!p1->isSpinning());
    // A picture that arrived has no description, so the words about failure are not left on a good
    // thumb.
    QCOMPARE(p1->accessibleDescription(), QString());
}

void TestVisualBible::candidatesExistOnlyWhileOpen()
{
    BibleStory o;
    // Both answers are held before the sheet opens, so its rows are there at once and can be used
    // without waiting for the body.
    finish(o.store().loadImageCapabilities());
    finish(o.store().loadVisualBible("mara"));
    VisualBibleView* view = o.open();
    ApprovalRow* portrait = view->approvalRow(ShotKind::portrait);
    QTRY_VERIFY(portrait->approvedThumb()->hasPicture());
    QVERIFY(testsupport::laterRequestAnswered(o.store()));
    // With the section closed just p1 is fetched, for the approved thumb. The later request comes
    // first so that an unwanted fetch for p2 would be counted.
    QCOMPARE(o.count("GET", pictureRoute), 1); // the approved picture only
    QVERIFY(portrait->candidateThumbs().isEmpty());
    click(portrait->candidatesSection()->header());
    QTRY_COMPARE(o.count("GET", pictureRoute), 2); // p2; p1 comes from the cache
    QCOMPARE(portrait->candidateThumbs().size(), 2);
    QTRY_VERIFY(portrait->candidateThumbs()[1]->hasPicture());
    // p2's bytes are no picture: its thumb ends failed once they have come.
    // Closing before that would ask again, as nothing is cached yet.
    QTRY_VERIFY(portrait->candidateThumbs()[0]->hasFailed());
    click(portrait->candidatesSection()->header());
    // Closing the section removes its thumbs at once, and opening it makes new ones. What saves
    // the second round of requests is the cache and not the old thumbs.
    QVERIFY(portrait->candidateThumbs().isEmpty());
    click(portrait->candidatesSection()->header());
    QCOMPARE(portrait->candidateThumbs().size(), 2);
    QTRY_VERIFY(portrait->candidateThumbs()[1]->hasPicture());
    QVERIFY(testsupport::laterRequestAnswered(o.store()));
    // p1 from the cache again; p2 (not a picture, but bytes) from the cache too.
    QCOMPARE(o.count("GET", pictureRoute), 2);
}

void TestVisualBible::aLatePictureForAnOldIDChangesNothing()
{
    BibleStory o;
    o.onHost([](storyhost::HostState& state) {
        state.scriptedPictures["slow"] = {200, storyhost::pngPicture(30, 30)};
        state.scriptedPictures["quick"] = {200, storyhost::pngPicture(60, 20)};
    });
    // The thumb is tested alone, without a sheet around it, so the picture requests counted here
    // all come from its own changes of id.
    auto* thumb = new ApprovedThumb(o.store(), "p1", ShotKind::portrait, o.window.get());
    new QVBoxLayout(o.window.get());
    o.window->layout()->addWidget(thumb);
    o.window->show();
    QTRY_VERIFY(thumb->hasPicture());
    // The hold is set once p1 has arrived, so the first request it catches is the one for "slow".
    auto held = o.host().hold("GET", pictureRoute);
    thumb->setImageID("slow");
    QTRY_COMPARE(held->arrived(), 1);
    QVERIFY(thumb->hasPicture()); // the old picture stays meanwhile
    // The id changes while the answer for "slow" is still on its way. Shown on arrival, that
    // picture would stand under the wrong id.
    thumb->setImageID("missing");
    held->release();
    // The three requests are p1, "slow" and "missing". A request that was overtaken is not taken
    // back, it is just ignored when its answer comes.
    QTRY_COMPARE(o.count("GET", pictureRoute), 3);
    QVERIFY(testsupport::laterRequestAnswered(o.store()));
    // "slow" came late and was dropped; "missing" has no bytes: the spinner shows.
    QVERIFY(!thumb->hasPicture());
    QCOMPARE(thumb->fetches(), 3);
}

void TestVisualBible::rerollAndItsQueuedNothingPill()
{
    BibleStory o;
    VisualBibleView* view = o.open();
    QTRY_COMPARE(view->body(), VisualBibleView::Body::bible);
    ApprovalRow* portrait = view->approvalRow(ShotKind::portrait);
    // The host accepts the reroll but returns an empty job list, and this is what makes the pill
    // appear. The script serves one answer, so the next reroll gets the host's usual one with a
    // job.
    o.host().script("POST", directorRoute, storyhost::Response::json(200, Json{{"jobs", Json::array()}}));
    click(portrait->rerollButton());
    QTRY_VERIFY(portrait->queuedNothingPill()->isVisible());
    QVERIFY_JSON(lastBody(o.host(), "POST", directorRoute), Json({{"shotKind", "portrait"}, {"characterId", "mara"}}));
    // The pill belongs to the kind that was rerolled, so the full body row stays without one.
    QVERIFY(!view->approvalRow(ShotKind::fullBody)->queuedNothingPill()->isVisible());

    // Gone at the start of the next reroll; the button is busy meanwhile.
    auto held = o.host().hold("POST", directorRoute);
    click(portrait->rerollButton());
    QTRY_COMPARE(held->arrived(), 1);
    QVERIFY(!portrait->queuedNothingPill()->isVisible());
    QVERIFY(portrait->rerollButton()->isBusy());
    held->release();
    QTRY_VERIFY(!portrait->rerollButton()->isBusy());
    QVERIFY(!portrait->queuedNothingPill()->isVisible()); // this answer queued a job

    // A failed reroll follows the previous answer, which queued a job.
    o.host().script("POST", directorRoute, storyhost::Response::error(500, "broken", "No."));
    click(portrait->rerollButton());
    QTRY_VERIFY(!portrait->rerollButton()->isBusy());
    // The failed answer is in by now, and the later request gives a pill that should not appear
    // the time to do so before it is checked.
    QVERIFY(testsupport::laterRequestAnswered(o.store()));
    QVERIFY(!portrait->queuedNothingPill()->isVisible());

    o.host().script("POST", directorRoute, storyhost::Response::json(200, Json{{"jobs", Json::array()}}));
    click(portrait->rerollButton());
    QTRY_VERIFY(portrait->queuedNothingPill()->isVisible());
    // The note that nothing was queued is held by the view and not by the store, so a sheet opened
    // afresh starts without it, even right after such an answer.
    delete view;
    view = o.open();
    QVERIFY(view->queuedNothing().isEmpty());
    QVERIFY(!view->approvalRow(ShotKind::portrait)->queuedNothingPill()->isVisible());
}

void TestVisualBible::workflowChipsAndReferences()
{
    BibleStory o;
    o.host().script("GET", capabilitiesRoute, storyhost::Response::json(200, storyhost::imageCapabilitiesFixture()));
    finish(o.store().loadImageCapabilities());
    VisualBibleView* view = o.open();
    QTRY_COMPARE(view->body(), VisualBibleView::Body::bible);
    // The fixture's three workflows and Auto make four chips.
    QTRY_COMPARE(view->workflowChips().size(), 4);
    QVERIFY(view->autoWorkflowChip()->isOn());
    QCOMPARE(view->autoWorkflowChip()->accessibleName(), QStringLiteral("Workflow chosen by the host"));
    QVERIFY(view->workflowChips()[1]->accessibleName().startsWith("wide-scenes, scene, low light"));
    // One group, one size: "Auto" without a detail as wide and tall as the workflows with one.
    for (SelectChip* chip : view->workflowChips())
        QCOMPARE(chip->sizeHint(), view->autoWorkflowChip()->sizeHint());
    // Auto has no second line of its own and would naturally be shorter. A size hint above its
    // natural height shows that it was really stretched to match the others.
    QVERIFY(view->autoWorkflowChip()->sizeHint().height() > view->autoWorkflowChip()->naturalHeight());
    QCOMPARE(view->referencePill()->accessibleName(), QStringLiteral("2 references"));
    click(view->workflowChips()[2]);
    QTRY_COMPARE(o.count("PATCH", bibleRoute), 1);
    QVERIFY_JSON(lastBody(o.host(), "PATCH", bibleRoute), Json({{"preferredWorkflow", "codex-sheets"}}));
    // The size is checked before the index because this condition runs again and again while the
    // chips may be changing, and an index past the end would stop the test.
    QTRY_VERIFY(view->workflowChips().size() == 4 && view->workflowChips()[2]->isOn());
    QVERIFY(!view->autoWorkflowChip()->isOn());
    // The whole section is disabled while a change is in flight, so the next click has to wait for
    // it.
    QTRY_VERIFY(view->workflowSection()->isEnabled());
    click(view->autoWorkflowChip());
    QTRY_COMPARE(o.count("PATCH", bibleRoute), 2);
    // Going back to Auto is sent as an empty workflow name, the same value that turned the Auto
    // chip on at the start.
    QVERIFY_JSON(lastBody(o.host(), "PATCH", bibleRoute), Json({{"preferredWorkflow", ""}}));
    // Its answer has come before the host's bible changes below.
    QTRY_VERIFY(view->workflowSection()->isEnabled());
    QVERIFY(view->autoWorkflowChip()->isOn());

    // An unknown preferred workflow leaves every chip off.
    o.onHost([](storyhost::HostState& state) {
        state.visualBibles[bibleKey]["preferredWorkflow"] = "gone";
        state.visualBibles[bibleKey]["referenceImageIds"] = Json::array();
    });
    finish(o.store().loadVisualBible("mara"));
    QVERIFY(!view->autoWorkflowChip()->isOn());
    for (SelectChip* chip : view->workflowChips())
        QVERIFY(!chip->isOn());
    // With no references the pill is missing altogether, not shown with a zero.
    QVERIFY(!view->referencePill());
}

void TestVisualBible::aBibleChangeInFlightLeavesRerollPressable()
{
    BibleStory o;
    VisualBibleView* view = o.open();
    QTRY_COMPARE(view->body(), VisualBibleView::Body::bible);
    ApprovalRow* portrait = view->approvalRow(ShotKind::portrait);
    // The section is opened first so that there are candidate thumbs to look at. With it closed,
    // the loop further down would have nothing to check and would pass.
    click(portrait->candidatesSection()->header());
    // An unsaved token turns this Save on beforehand, so when it goes off below, the change in
    // flight is the cause.
    add(view->tokens(0), "cape");
    QVERIFY(view->tokens(0)->saveButton()->isEnabled());
    auto held = o.host().hold("PATCH", bibleRoute);
    // Auto is already the choice, as the bible names no workflow, yet pressing it still sends a
    // PATCH. That gives the test a change to hold.
    click(view->autoWorkflowChip());
    QTRY_COMPARE(held->arrived(), 1);
    QVERIFY(!view->canonicalSection()->isEnabled());
    QVERIFY(!view->workflowSection()->isEnabled());
    QVERIFY(!view->tokens(0)->saveButton()->isEnabled());
    QVERIFY(!portrait->withdrawButton()->isEnabled());
    for (CandidateThumb* thumb : portrait->candidateThumbs())
        QVERIFY(!thumb->isEnabled());
    QVERIFY(portrait->rerollButton()->isEnabled() && !portrait->rerollButton()->isBusy());
    // The reroll goes out while the PATCH is still held, so the two kinds of request don't wait
    // for each other.
    click(portrait->rerollButton());
    QTRY_COMPARE(o.count("POST", directorRoute), 1);
    held->release();
    // The unsaved "cape" outlives the answer to the other change, so Save comes back on by itself.
    QTRY_VERIFY(view->tokens(0)->saveButton()->isEnabled());
}

void TestVisualBible::tokenListRules()
{
    QList<QStringList> saved;
    QWidget window;
    new QVBoxLayout(&window);
    auto* tokens = new BibleTokens({.label = "Clothing",
                                    .prompt = "Add a variant",
                                    .tokens = {" coat", "Coat", "", "cape"},
                                    .onChange = [&](QStringList list) { saved.append(list); }},
                                   &window);
    window.layout()->addWidget(tokens);
    QVERIFY(tokens->working().isEmpty()); // taken at the first showing
    window.show();
    // The saved list is taken over as it stands, with its blank, its repeat and its empty entry.
    // As nothing was edited, Save stays off even though the list is not tidy.
    QCOMPARE(tokens->working(), QStringList({" coat", "Coat", "", "cape"}));
    QCOMPARE(tokens->saveButton()->accessibleName(), QStringLiteral("Save clothing"));
    QVERIFY(!tokens->saveButton()->isEnabled());
    // Adding a repeat still cleans the whole list.
    add(tokens, "CAPE");
    QCOMPARE(tokens->working(), QStringList({"coat", "cape"}));
    QVERIFY(tokens->saveButton()->isEnabled());
    click(tokens->saveButton());
    QCOMPARE(saved, QList<QStringList>({{"coat", "cape"}}));
    QCOMPARE(tokens->working(), QStringList({"coat", "cape"}));

    // Saved as sent: nothing changes and Save goes quiet.
    tokens->setSaved({"coat", "cape"}, false);
    QVERIFY(!tokens->saveButton()->isEnabled());
    // Adding then removing the same token leaves it unchanged.
    add(tokens, "hat");
    QVERIFY(tokens->saveButton()->isEnabled());
    QAbstractButton* remove = button(tokens, "Remove hat");
    QVERIFY(remove);
    click(remove);
    QTRY_VERIFY(!tokens->saveButton()->isEnabled());

    // A new saved list arriving while busy is not taken; later it is, when new.
    add(tokens, "scarf");
    tokens->setSaved({"boots"}, true);
    QCOMPARE(tokens->working(), QStringList({"coat", "cape", "scarf"}));
    QVERIFY(!tokens->saveButton()->isEnabled());
    // This list was already seen during the busy call, so it does not count as new and the
    // reader's "scarf" stays. Save comes on because the working list differs from the saved one.
    tokens->setSaved({"boots"}, false);
    QCOMPARE(tokens->working(), QStringList({"coat", "cape", "scarf"})); // the same list seen again
    QVERIFY(tokens->saveButton()->isEnabled());
    tokens->setSaved({"boots", "belt"}, false);
    // A list that really is new replaces the working one entirely, and the unsaved "scarf" goes
    // with it.
    QCOMPARE(tokens->working(), QStringList({"boots", "belt"}));

    // Removing takes every equal entry.
    BibleTokens twice({.label = "Props", .tokens = {"key", "lamp", "key"}});
    twice.show();
    // Two buttons carry the name "Remove key", and the helper clicks the first of them. Both equal
    // tokens must go with that one click.
    click(button(&twice, "Remove key"));
    QTRY_COMPARE(twice.working(), QStringList({"lamp"}));
}

void TestVisualBible::savingOneListKeepsUnsavedEditsInAnother()
{
    BibleStory o;
    VisualBibleView* view = o.open();
    QTRY_COMPARE(view->body(), VisualBibleView::Body::bible);
    // The token lists are found by position: 0 is clothing and 1 is props. A new list put before
    // them would shift these numbers.
    BibleTokens* clothing = view->tokens(0);
    BibleTokens* props = view->tokens(1);
    QCOMPARE(clothing->working(), QStringList({"coat"}));
    add(clothing, "rain cape");
    add(props, "lantern");
    click(props->saveButton());
    QTRY_COMPARE(o.count("PATCH", bibleRoute), 1);
    // Just the list whose Save was pressed is sent. If clothing went along, the reader's
    // unfinished edit would be stored without being asked for.
    QVERIFY_JSON(lastBody(o.host(), "PATCH", bibleRoute), Json({{"props", Json::array({"keys", "lantern"})}}));
    QTRY_VERIFY(!o.store().isBusy(StoryStore::Busy::visualBible));
    QVERIFY(!props->saveButton()->isEnabled());
    // The host's clothing is still just "coat", the same list as before, so the answer to the
    // props change is no reason to replace the working list with "rain cape" in it.
    QCOMPARE(clothing->working(), QStringList({"coat", "rain cape"}));
    QVERIFY(clothing->saveButton()->isEnabled());
}

void TestVisualBible::theInspectorPresentsTheSheet()
{
    BibleStory o;
    auto* inspector = new StoryInspectorView(o.store(), StoryInspectorView::Placement::column, o.window.get());
    // The story is read without a check, which is sound here because the fixture has already
    // refreshed it into the store.
    inspector->setStory(*o.store().story());
    new QVBoxLayout(o.window.get());
    o.window->layout()->addWidget(inspector);
    o.window->show();
    inspector->setVisualBibleFor(mara());
    QDialog* sheet = inspector->visualBibleSheet();
    QVERIFY(sheet);
    auto* view = sheet->findChild<VisualBibleView*>();
    QVERIFY(view);
    QCOMPARE(view->character().id, QStringLiteral("mara"));
    QTRY_COMPARE(view->body(), VisualBibleView::Body::bible);
    // Another character's id is a new sheet; the same id keeps this one.
    inspector->setVisualBibleFor(mara(QStringLiteral("mara"), QStringLiteral("Mara Vell")));
    QCOMPARE(inspector->visualBibleSheet(), sheet);
    click(sheet->findChild<QAbstractButton*>(QStringLiteral("sheet.visualBible.done")));
    // Closing is waited for, as the sheet need not be gone when the click returns. The character
    // it was opened for has to be cleared too, or the inspector would still count the sheet as
    // wanted.
    QTRY_VERIFY(!inspector->visualBibleSheet());
    QVERIFY(!inspector->visualBibleFor());
}

// These tests show real widgets, so they need the QApplication that this macro sets up when Qt
// Widgets is in use.
QTEST_MAIN(TestVisualBible)
#include "tst_visualbible.moc"
