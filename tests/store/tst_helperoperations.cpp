#include "faults.h"
#include "helper/storyhelper.h"
#include "hoststate.h"
#include "laterrequest.h"
#include "pendingtask.h"
#include "storeharness.h"
#include "stories.h"

#include <QSignalSpy>
#include <QTest>

using storyhost::Json;
using testsupport::Pending;
using Script = storyhost::HostState::AssistScript;
using storyhost::Response;

namespace {

const std::string assistRoute = "/v1/assist";
const std::string threadRoute = "/v1/stories/:id/helper";
const std::string pageRoute = "/v1/stories/:id/turns";

using testsupport::finish;

// Gives one event of an answer as text, ready for a script's list of lines. Tests that want a
// malformed event put a raw string in that list instead.
std::string line(const Json& frame)
{
    return frame.dump();
}

// Story "s1" of three passages open on the stand-in host, "s2" beside it.
struct Helping {
    testsupport::StoreHarness h;
    // The order matters: the stories are seeded before the store first talks to the host, and "s1"
    // is opened after the probe. With open false the store is connected but has no story, the case
    // in which helper calls must send nothing.
    explicit Helping(bool open = true)
    {
        {
            // The inner braces end the lock before the probe below sends its requests.
            auto guard = h.host().lock();
            storyhost::seedStory(h.host().state(), "s1", 3);
            storyhost::seedStory(h.host().state(), "s2", 1);
        }
        finish(store().probe({.announced = true, .catchUp = true}));
        if (open)
            finish(store().open(QStringLiteral("s1")));
        // Drops the probe and open requests, so a count of 0 or 1 in a test covers just what that
        // test caused.
        h.host().clearRequests();
    }
    StoryStore& store() { return h.store(); }
    StoryHelper& helper() { return h.store().helper(); }
    // Scripts are keyed by the question's text, so the key has to equal the question as the host
    // receives it, which is after trimming. A second script for the same question replaces the
    // first.
    void script(const std::string& question, Script script)
    {
        auto guard = h.host().lock();
        h.host().state().assistScripts[question] = std::move(script);
    }
    int abandoned()
    {
        auto guard = h.host().lock();
        return h.host().state().assistsAbandoned;
    }
    // The route is the pattern with ":id" in it, not a filled-in path, so requests for "s1" and
    // "s2" add up in one count.
    int count(const char* method, const std::string& route)
    {
        return h.host().count(method, route);
    }
};

} // namespace

class TestHelperOperations : public QObject
{
    Q_OBJECT
private slots:
    void asksWithExactlyTheStoryAndTrimmedQuestion()
    {
        Helping t;
        t.store().askHelper(QStringLiteral("  who is lying?\n"));
        QTRY_VERIFY(!t.helper().isRunning());
        const auto sent = t.h.host().requests("POST", assistRoute);
        QCOMPARE(int(sent.size()), 1);
        const Json body = Json::parse(sent[0].body);
        // Compares the whole body, so an extra field fails here just as a missing or untrimmed one
        // would.
        QVERIFY(body == (Json{{"storyId", "s1"}, {"message", "who is lying?"}}));
        QCOMPARE(sent[0].header("Authorization"),
                 std::string("Bearer ") + storyhost::kTestAccessKey);
        const HelperExchange& exchange = t.helper().exchanges().last();
        QCOMPARE(exchange.question, QStringLiteral("who is lying?"));
        QCOMPARE(exchange.answer, QStringLiteral("The lantern is still lit on the road."));
        QCOMPARE(exchange.steps, QStringList({"Reading the story"}));
        QCOMPARE(exchange.outcome, HelperExchange::Outcome::answered());
        // Nothing changed: no re-read.
        QCOMPARE(t.count("GET", pageRoute), 0);
    }

    void sendsNothingWithoutStoryOrWhileRunning()
    {
        Helping closed(false);
        closed.store().askHelper(QStringLiteral("Anyone?"));
        QVERIFY(closed.helper().exchanges().isEmpty());
        // With no story open both calls still have to finish, or finish() could not return
        // normally; they just leave no request behind.
        finish(closed.store().loadHelperConversation());
        finish(closed.store().startHelperOver());
        // Only the later library read reached the host.
        QVERIFY(testsupport::laterRequestAnswered(closed.store()));
        const auto sent = closed.h.host().requests();
        QCOMPARE(int(sent.size()), 1);
        QCOMPARE(sent.front().path, std::string("/v1/stories"));

        Helping t;
        // The stall keeps the answer open after its one line, so the helper is still running when
        // the second question is asked.
        t.script("Hold on", Script{.lines = {line(Json{{"kind", "working"}, {"action", "Looking"}})},
                                   .stall = true});
        t.store().askHelper(QStringLiteral("Hold on"));
        QTRY_COMPARE(t.count("POST", assistRoute), 1);
        // The answer has begun, not only reached the host (an exchange is
        // deciding from the start: a step shows the answer's first event).
        QTRY_COMPARE(t.helper().exchanges().last().liveActivity, HelperExchange::Activity::working("Looking"));
        t.store().askHelper(QStringLiteral("Another"));
        QCOMPARE(t.helper().exchanges().size(), 1);
        // Stop closes the connection: the host sees the client leave.
        t.helper().stop();
        QTRY_COMPARE(t.abandoned(), 1);
        // Still one after the stop: "Another" was dropped, not queued to go out once the first
        // question ended.
        QCOMPARE(t.count("POST", assistRoute), 1);
        QCOMPARE(t.helper().exchanges().last().outcome, HelperExchange::Outcome::stopped());
        // The broken-off answer has the story re-read once.
        QTRY_COMPARE(t.count("GET", pageRoute), 1);
    }

    void changedAnswerRereadsOnceAndRecordsRepair_data()
    {
        QTest::addColumn<int>("effect"); // 0 remove, 1 notes, 2 cast, 3 revision
        QTest::addColumn<int>("kind");
        // The answer's lines are the same in each row and say only that something changed. What
        // differs is the change made on the host, so the kind of repair has to come from comparing
        // the story, not from the answer.
        QTest::newRow("removed") << 0 << int(HelperRepair::Kind::passagesRemoved);
        QTest::newRow("notes") << 1 << int(HelperRepair::Kind::notesUpdated);
        QTest::newRow("cast") << 2 << int(HelperRepair::Kind::castUpdated);
        // The revision moves but no passage, note or cast entry differs, so the repair is recorded
        // without a name for what changed.
        QTest::newRow("revision") << 3 << int(HelperRepair::Kind::unnamed);
    }
    void changedAnswerRereadsOnceAndRecordsRepair()
    {
        QFETCH(int, effect);
        QFETCH(int, kind);
        Helping t;
        Script script{
            .lines = {line(Json{{"kind", "delta"}, {"text", "Done."}}),
                      line(Json{{"kind", "done"}, {"text", "Done."}, {"changed", true}})}};
        // Two of the three seeded passages go, which gives the count of 2 and the one passage left
        // that are checked below.
        if (effect == 0)
            script.removeTurns = 2;
        if (effect == 1)
            script.direction = "Quieter.";
        if (effect == 2)
            script.cast = Json{{"name", "Tobiah"}};
        if (effect == 3)
            script.bumpRevision = true;
        t.script("Fix it", script);
        t.store().askHelper(QStringLiteral("Fix it"));
        const qsizetype before = t.store().story()->turns.size();
        QCOMPARE(before, 3);
        // Waits for the repair, not for the end of the run, because the repair can be known only
        // once the story has been read again.
        QTRY_VERIFY(t.helper().exchanges().last().repair.has_value());
        QCOMPARE(int(t.helper().exchanges().last().repair->kind()), kind);
        if (effect == 0) {
            QCOMPARE(t.helper().exchanges().last().repair->count(), 2);
            QCOMPARE(t.store().story()->turns.size(), 1);
            QCOMPARE(
                t.helper().exchanges().last().repair->sentence(),
                QStringLiteral("2 passages were removed. Copies are available in Saved points."));
        }
        // Exactly one re-read, although the change is both announced by the answer and looked up
        // for the repair.
        QCOMPARE(t.count("GET", pageRoute), 1);
    }

    void brokenOffAnswerFailsAndRereads()
    {
        Helping t;
        // The connection drops after the fourth line, with no "done" event. The second line is not
        // JSON and the third has "Delta" with a capital, so both are skipped without ending the
        // answer: "Half" and " more" join to "Half more".
        t.script("Break", Script{.lines = {line(Json{{"kind", "delta"}, {"text", "Half"}}),
                                           "not json at all",
                                           line(Json{{"kind", "Delta"}, {"text", "odd kind"}}),
                                           line(Json{{"kind", "delta"}, {"text", " more"}})},
                                 .dropAfter = 4});
        t.store().askHelper(QStringLiteral("Break"));
        QTRY_VERIFY(!t.helper().isRunning());
        const HelperExchange& exchange = t.helper().exchanges().last();
        QCOMPARE(exchange.answer, QStringLiteral("Half more"));
        QCOMPARE(exchange.outcome.kind, HelperExchange::Outcome::Kind::failed);
        QCOMPARE(exchange.outcome.failure,
                 QStringLiteral("The helper stopped before it finished."));
        // A broken-off answer may have changed the story before it stopped, so it is read again.
        // Here nothing differs, hence no repair, and the failure stays on the exchange instead of
        // becoming the store's.
        QTRY_COMPARE(t.count("GET", pageRoute), 1);
        QVERIFY(!exchange.repair);
        QVERIFY(!t.store().lastFailure());
    }

    void loadsOnceAndAgainAfterAnotherStory()
    {
        Helping t;
        {
            auto guard = t.h.host().lock();
            // A stored thread keeps a repair as text: "removed:2" has to come back as the same
            // value a live removal of two passages would give.
            t.h.host().state().helperThreads["s1"] = Json::array({Json{
                {"seq", 1}, {"asked", "Old?"}, {"answered", "Yes."}, {"repair", "removed:2"}}});
        }
        finish(t.store().loadHelperConversation());
        // The second load for the same story is answered from what is held, so the count stays at
        // 1. Opening "s2" empties the conversation and makes the next load fetch again, which
        // brings it to 2.
        finish(t.store().loadHelperConversation());
        QCOMPARE(t.count("GET", threadRoute), 1);
        QCOMPARE(t.helper().exchanges().size(), 1);
        QCOMPARE(t.helper().exchanges()[0].repair, std::optional(HelperRepair::passagesRemoved(2)));
        finish(t.store().open(QStringLiteral("s2")));
        QVERIFY(t.helper().exchanges().isEmpty());
        finish(t.store().loadHelperConversation());
        QCOMPARE(t.count("GET", threadRoute), 2);
        QCOMPARE(t.helper().loadedStoryID(), std::optional<QString>("s2"));
    }

    void startsOver()
    {
        Helping t;
        t.store().askHelper(QStringLiteral("Hello"));
        QTRY_VERIFY(!t.helper().isRunning());
        finish(t.store().startHelperOver());
        QCOMPARE(t.count("DELETE", threadRoute), 1);
        QVERIFY(t.helper().exchanges().isEmpty());
        {
            auto guard = t.h.host().lock();
            // The thread must be gone on the host as well, or it would come back at the next
            // fetch.
            QVERIFY(t.h.host().state().helperThreads.count("s1") == 0);
        }
        // Counts as loaded: nothing is fetched for the same story.
        finish(t.store().loadHelperConversation());
        QCOMPARE(t.count("GET", threadRoute), 0);
    }

    void startOverWhileRunningOrFailingKeepsConversation()
    {
        Helping t;
        t.script("Hold on", Script{.lines = {line(Json{{"kind", "thinking"}})}, .stall = true});
        t.store().askHelper(QStringLiteral("Hold on"));
        QTRY_COMPARE(t.count("POST", assistRoute), 1);
        // While an answer runs, starting over finishes without sending a DELETE and leaves the
        // exchange in place.
        finish(t.store().startHelperOver());
        QCOMPARE(t.count("DELETE", threadRoute), 0);
        QCOMPARE(t.helper().exchanges().size(), 1);
        // Ends the run first; otherwise the next attempt would be turned away before reaching the
        // scripted 500.
        t.helper().stop();

        t.h.host().script("DELETE", threadRoute, Response::error(500, "oops", "Not now."));
        Pending<void> failing(t.store().startHelperOver());
        QVERIFY(failing.waitUntilDone());
        // The failure goes to the caller of startHelperOver() as a typed error with its status,
        // and lastFailure() stays empty.
        const auto error = failing.error<StoryClientError>();
        QVERIFY(error);
        QCOMPARE(error->status(), 500);
        QCOMPARE(t.helper().exchanges().size(), 1);
        QVERIFY(!t.store().lastFailure());
    }

    void storyOpenedDuringClearKeepsItsConversation()
    {
        Helping t;
        {
            auto guard = t.h.host().lock();
            t.h.host().state().helperThreads["s2"] =
                Json::array({Json{{"seq", 1}, {"asked", "Two?"}, {"answered", "Two."}}});
        }
        // Holds back the answer to the DELETE for "s1", so another story can be opened while the
        // clear is still under way.
        auto held = t.h.host().hold("DELETE", threadRoute);
        Pending<void> clearing(t.store().startHelperOver());
        // Without this wait "s2" might be opened before the request had reached the host, and the
        // overlap would go untested.
        QTRY_COMPARE(held->arrived(), 1);
        finish(t.store().open(QStringLiteral("s2")));
        finish(t.store().loadHelperConversation());
        QCOMPARE(t.helper().exchanges().size(), 1);
        held->release();
        QVERIFY(clearing.waitUntilDone());
        // The late answer belongs to "s1". If it cleared whatever is on show, the one exchange of
        // "s2" would vanish here.
        QCOMPARE(t.helper().exchanges().size(), 1);
        QCOMPARE(t.helper().loadedStoryID(), std::optional<QString>("s2"));
    }

    // A 401 on a question empties the access key, as the sign-in no longer holds, yet the exchange
    // stays and is marked failed.
    void refusedSignInOnAssistEndsSession()
    {
        Helping t;
        t.h.host().script("POST", assistRoute,
                          Response::error(401, "unauthorized", "Sign in again."));
        t.store().askHelper(QStringLiteral("Hello"));
        QTRY_VERIFY(t.store().accessKey().isEmpty());
        // The helper keeps its own text.
        QCOMPARE(t.helper().exchanges().size(), 1);
        QCOMPARE(t.helper().exchanges()[0].outcome.kind, HelperExchange::Outcome::Kind::failed);
    }

    void demoHelperProposesRemovalsAndUpdatesNotes()
    {
        Helping t;
        {
            auto guard = t.h.host().lock();
            t.h.host().state().demoHelper = true;
        }
        t.store().askHelper(QStringLiteral("Please remove the last passage"));
        QTRY_VERIFY(!t.helper().isRunning());
        // A removal is held as a proposal, tied to the last passage's id and sequence and to the
        // story's revision at that moment.
        QVERIFY(t.helper().removal());
        const Domain::Story& story = *t.store().story();
        QCOMPARE(t.helper().removal()->turnID, story.turns.last().id);
        QCOMPARE(t.helper().removal()->sequence, story.turns.last().sequence);
        QCOMPARE(t.helper().removal()->revision, story.revision);

        t.store().askHelper(QStringLiteral("Add to the notes: she never lies"));
        QTRY_VERIFY(t.helper().exchanges().last().repair.has_value());
        QCOMPARE(t.helper().exchanges().last().repair, std::optional(HelperRepair::notesUpdated()));
        // Asks the store for the story again, because the notes were changed on the host and reach
        // it through the re-read.
        QVERIFY(t.store().story()->seed.direction.contains(QStringLiteral("she never lies")));
    }

    // The counterpart of the refused sign-in: a 500 fails the exchange but leaves the access key
    // and the store's own failure untouched.
    void otherFailuresStayTheHelpers()
    {
        Helping t;
        t.h.host().script("POST", assistRoute, Response::error(500, "oops", "The helper tripped."));
        t.store().askHelper(QStringLiteral("Hello"));
        QTRY_VERIFY(!t.helper().isRunning());
        QCOMPARE(t.helper().exchanges()[0].outcome.kind, HelperExchange::Outcome::Kind::failed);
        QVERIFY(!t.store().lastFailure());
        QVERIFY(!t.store().accessKey().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestHelperOperations)
#include "tst_helperoperations.moc"
