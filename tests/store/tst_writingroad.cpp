// The writing road over real HTTP against the stand-in host: the move stored
// before its request leaves, streams that settle, break off or fail, joining
// a passage the host is writing, a restart mid-passage, "Try again", and a
// refused key. The virtual clock moves only while the store waits.

#include "passagetesting.h"
#include "laterrequest.h"

#include "faults.h"
#include "hoststate.h"
#include "stories.h"

#include <QFile>
#include <QJsonArray>
#include <QTest>

#include <mutex>

using namespace passagetesting;
using storyhost::HostState;
using storyhost::Json;
using Dropped = HostState::DroppedPassage;
// The macro specialises a Qt template and so stands at global scope, outside the namespace below.
// The dropped-stream and restart tables carry this type in a column.
Q_DECLARE_METATYPE(HostState::DroppedPassage)

namespace {

const std::string storyTurnsRoute = "/v1/stories/:id/turns";
const std::string liveRoute = "/v1/stories/:id/live";
// The same path as storyTurnsRoute; the method tells them apart, POST sending a move and GET
// reading a page of turns.
const std::string pageRoute = "/v1/stories/:id/turns";

// The host's story s1 with turns 1 to 5 at revision 6, opened by the store.
struct Road {
    // Holds both the host and the store under test, so each Road starts from a fresh pair.
    testsupport::StoreHarness h;

    Road()
    {
        {
            // The guard ends with this inner block, so the host's state is unlocked again before
            // the store asks for the story.
            auto guard = h.host().lock();
            storyhost::seedStory(h.host().state(), "s1", 5);
        }
        finish(store().open("s1"));
        // A failed QVERIFY would merely return from this constructor and let the test run on
        // without a story, so the program is stopped instead.
        if (!store().story())
            qFatal("The story did not open.");
        // Forgets the requests made by opening, so that posts(), reads() and lives() count from
        // zero and postBody(0) is the test's first move.
        h.host().clearRequests();
    }
    StoryStore& store() { return h.store(); }
    storyhost::StoryHost& host() { return h.host(); }
    int posts() { return h.host().count("POST", storyTurnsRoute); }
    int reads() { return h.host().count("GET", pageRoute); }
    int lives() { return h.host().count("GET", liveRoute); }
    // Adds to a queue kept for s1, so it has to be called before the send that is meant to run
    // into the fault.
    void fault(HostState::TurnFault fault)
    {
        auto guard = host().lock();
        host().state().turnFaults["s1"].push_back(fault);
    }
    Json hostStory()
    {
        auto guard = host().lock();
        return *storyhost::findStory(host().state(), "s1");
    }
    // The body of the n-th turns request.
    QJsonObject postBody(int n)
    {
        // n counts from 0, and the request must already have arrived: wait for the move to settle,
        // or for the count, before asking.
        const auto sent = host().requests("POST", storyTurnsRoute);
        return QJsonDocument::fromJson(QByteArray::fromStdString(sent.at(size_t(n)).body)).object();
    }
};

// The stored move as the settings file held it when each turns request arrived.
struct MoveAtArrival {
    // Guards seen, which the host's arrival callback fills while the test reads it.
    std::mutex mutex;
    // One entry for each turns request in order of arrival; an empty entry means that no move was
    // stored at that moment.
    QList<std::optional<QJsonObject>> seen;

    // Reads the settings file itself and not the store's memory, which is what shows that the move
    // had reached the disk. It must be installed before the first send.
    void watch(storyhost::StoryHost& host, const QString& settingsPath)
    {
        host.onArrival("POST", storyTurnsRoute, [this, settingsPath](const storyhost::Request&) {
            QFile file(settingsPath);
            std::optional<QJsonObject> move;
            if (file.open(QIODevice::ReadOnly)) {
                // The file is JSON, and the move inside it is a string that holds JSON again,
                // hence the second parse below.
                const QJsonValue stored = QJsonDocument::fromJson(file.readAll()).object().value(pendingActionKey);
                if (stored.isString())
                    move = QJsonDocument::fromJson(stored.toString().toUtf8()).object();
            }
            // Taken after the file has been read, so the lock is held just for the append.
            std::lock_guard guard(mutex);
            seen.append(move);
        });
    }
    std::optional<QJsonObject> at(int n)
    {
        std::lock_guard guard(mutex);
        // value() gives an empty optional for an index that has not been reached, so a request
        // that did not arrive fails the comparison instead of crashing.
        return seen.value(n);
    }
};

// The stream is one JSON object to a line; the newline is what ends a frame.
std::string frameLine(const Json& frame)
{
    return frame.dump() + "\n";
}

// A turns answer that streams a phase, a word and the host's error, then ends.
storyhost::Response failingPassage()
{
    // The phase and the delta come first so that the error meets a passage already under way. No
    // done frame follows.
    return storyhost::faults::chunks({frameLine(Json{{"type", "phase"}, {"phase", "writing"}}),
                                      frameLine(Json{{"type", "delta"}, {"delta", "The "}}),
                                      frameLine(Json{{"type", "error"},
                                                {"error", Json{{"code", "writer_down"},
                                                               {"message", "The writer fell silent."}}}})});
}

// A store that has not sent anything also has no generation, so wait on this after a send.
// Failures and rereads may still follow it, which is why tests wait for those separately.
bool settled(StoryStore& store)
{
    return !store.generation();
}

} // namespace

// Each test builds its own Road, prepares the host's answers, sends a move and waits for it to
// settle. It then checks what the store shows, what is left in the settings and how many requests
// reached the host. The counts matter as much as the text, because a move posted twice could be
// written twice.
class TestWritingRoad : public QObject {
    Q_OBJECT
private slots:
    void theMoveIsOnDiskBeforeItsRequest();
    void aSettledStreamIsAdoptedThenReread();
    void noticesAndUnknownFramesOnTheWay();
    void aDroppedStream_data();
    void aDroppedStream();
    void liveAnswersWhileRejoining_data();
    void liveAnswersWhileRejoining();
    void theHostStillWriting_data();
    void theHostStillWriting();
    void aRestartSettlesTheStoredMove_data();
    void aRestartSettlesTheStoredMove();
    void anErrorFrameThenTryAgain_data();
    void anErrorFrameThenTryAgain();
    void aRefusedKeyEndsTheSession_data();
    void aRefusedKeyEndsTheSession();
};

void TestWritingRoad::theMoveIsOnDiskBeforeItsRequest()
{
    Road road;
    MoveAtArrival arrival;
    arrival.watch(road.host(), road.h.settingsPath());

    // The spaces and the newline around the text are there to be trimmed: both the stored move and
    // the request body hold "Open the gate."
    road.store().send(Mode::act, "  Open the gate.\n");
    QTRY_VERIFY(settled(road.store()));
    // turnCount and revision describe the story before the move, 5 turns at revision 6, so that a
    // later check can tell whether the move was written.
    QCOMPARE(arrival.at(0), std::optional<QJsonObject>(QJsonObject{
                                {"storyID", "s1"}, {"mode", "act"}, {"text", "Open the gate."}, {"turnCount", 5},
                                {"revision", 6}}));
    // The request carries the stored revision as expectedRevision; the story id and the turn count
    // stay in the settings.
    QCOMPARE(road.postBody(0), QJsonObject({{"mode", "act"}, {"text", "Open the gate."}, {"expectedRevision", 6}}));

    // An erase in its undo window goes first; the move then carries the new revision.
    QTRY_COMPARE(road.store().story()->revision, 7);
    // A move of its own, past the double-press window of the first.
    road.h.clock().advance(1'000);
    road.store().beginErase();
    road.store().send(Mode::speak, "Hello?", Director::stay);
    QTRY_VERIFY(settled(road.store()));
    QCOMPARE(road.host().count("POST", "/v1/stories/:id/erase"), 1);
    // The first move made 6 turns at revision 7. The erase takes one turn away and raises the
    // revision to 8, so the second move is stored with 5 turns and revision 8.
    QCOMPARE(arrival.at(1), std::optional<QJsonObject>(QJsonObject{
                                {"storyID", "s1"}, {"mode", "speak"}, {"text", "Hello?"}, {"turnCount", 5},
                                {"director", "stay"}, {"revision", 8}}));
    QCOMPARE(road.postBody(1).value("expectedRevision").toInteger(), 8);
}

void TestWritingRoad::aSettledStreamIsAdoptedThenReread()
{
    Road road;
    road.store().send(Mode::act, "Open the gate.");
    QTRY_VERIFY(settled(road.store()));
    // Refers into the store's story, so it is used before the next wait, during which the reread
    // may replace the turns.
    const Domain::Turn& written = road.store().story()->turns.last();
    QCOMPARE(written.sequence, 6);
    QCOMPARE(written.action.text, QString("Open the gate."));
    QCOMPARE(road.store().story()->revision, 7);
    // Once the passage is adopted there is nothing left to recover, and the stored move is
    // removed.
    QVERIFY(!storedMove(road.h.settings()));
    QVERIFY(!road.store().lastFailure());
    // Then the newest page and the library are read again; the move is never posted twice.
    QTRY_COMPARE(road.reads(), 1);
    QTRY_COMPARE(road.host().count("GET", "/v1/stories"), 1);
    QCOMPARE(road.posts(), 1);
    // A stream that ended properly gives no reason to ask for a live passage.
    QCOMPARE(road.lives(), 0);
}

void TestWritingRoad::noticesAndUnknownFramesOnTheWay()
{
    Road road;
    // The scripted frames hold a notice with stray spaces and a type the store does not know;
    // neither may keep the delta and the done frame from being handled.
    road.host().script(
        "POST", storyTurnsRoute,
        storyhost::faults::chunks({frameLine(Json{{"type", "notice"}, {"message", " The writer is warming up. "}}),
                                   frameLine(Json{{"type", "sparkle"}, {"glitter", 3}}),
                                   frameLine(Json{{"type", "delta"}, {"delta", "The gate opens."}}),
                                   frameLine(Json{{"type", "done"}, {"revision", 7}})}));
    road.store().send(Mode::act, "Open the gate.");
    QTRY_VERIFY(settled(road.store()));
    StoryStore& store = road.store();
    QCOMPARE(store.hostNotice()->message, QString("The writer is warming up."));
    // An unknown frame type is named to the reader but is not a failure: the passage still
    // settles.
    QCOMPARE(store.protocolNotice()->message, QString("This host sends “sparkle”, which this version doesn't read."));
    // The story was at 6; the done frame's revision, 7, is what it ends with.
    QCOMPARE(store.story()->revision, 7);
    QVERIFY(!store.lastFailure());
    QVERIFY(!storedMove(road.h.settings()));
}

// After a drop the store cannot tell from the stream which of these happened, so it has to ask the
// host.
void TestWritingRoad::aDroppedStream_data()
{
    QTest::addColumn<Dropped>("outcome");
    QTest::newRow("the host finished it") << Dropped::finished;
    QTest::newRow("the host is still writing it") << Dropped::stillWriting;
    QTest::newRow("the host wrote nothing") << Dropped::nothing;
}

void TestWritingRoad::aDroppedStream()
{
    QFETCH(Dropped, outcome);
    Road road;
    // Three frames arrive before the connection breaks, so the store has already begun to show the
    // passage.
    road.fault({.framesBeforeDrop = 3, .outcome = outcome});
    road.store().send(Mode::act, "Open the gate.");
    QTRY_VERIFY(settled(road.store()));
    QCOMPARE(road.posts(), 1);
    // The store recovers by asking for the live passage once, not by posting the move again.
    QCOMPARE(road.lives(), 1);
    StoryStore& store = road.store();
    if (outcome == Dropped::nothing) {
        // Calmly told, the move kept and offered again.
        QCOMPARE(store.lastFailure(), std::optional<Trouble>(Trouble{"This passage didn't finish.",
                                                                     "Your story is as you left it.", false, true}));
        QCOMPARE(store.lastFailedOrigin(), std::optional<Origin>(Origin::action(Mode::act, "Open the gate.")));
        // The revision the move was sent against, 6, which a later "Try again" can compare with
        // the host's.
        QCOMPARE(store.failedRevision(), std::optional<qint64>(6));
        QVERIFY(storedMove(road.h.settings()));
        QCOMPARE(store.story()->turns.size(), 5);
    } else {
        // Found written: nothing shown, nothing kept.
        QTRY_COMPARE(store.story()->turns.size(), 6);
        QCOMPARE(store.story()->turns.last().action.text, QString("Open the gate."));
        QVERIFY(!store.lastFailure());
        QVERIFY(!store.lastFailedOrigin());
        QVERIFY(!storedMove(road.h.settings()));
    }
    // A resend waiting on the store's clock would fall due within this minute, so the count of
    // posts is checked again after it.
    road.h.clock().advance(60'000);
    QVERIFY(testsupport::laterRequestAnswered(store));
    QCOMPARE(road.posts(), 1);
}

// A second status of 0 means that the first answer settles the matter and no other live request is
// scripted.
void TestWritingRoad::liveAnswersWhileRejoining_data()
{
    QTest::addColumn<int>("first");    // the first live answer's status
    QTest::addColumn<int>("second");   // after a wait, if the first is waited out
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing live (204)") << 204 << 0 << "This passage didn't finish.";
    QTest::newRow("nothing live (404)") << 404 << 0 << "This passage didn't finish.";
    QTest::newRow("unavailable, then nothing live") << 503 << 204 << "This passage didn't finish.";
    // A refusal is not waited out, and the host's own words are shown instead of the general
    // message.
    QTest::newRow("refused (400)") << 400 << 0 << "That request is not understood.";
}

void TestWritingRoad::liveAnswersWhileRejoining()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(QString, message);
    Road road;
    // A 204 has no body and is built bare. Of the errors only 400 carries a code and a text, so
    // for 404 and 503 the message must come from the store.
    const auto answer = [](int status) {
        if (status == 204) {
            storyhost::Response none;
            none.status = 204;
            return none;
        }
        return storyhost::Response::error(status, status == 400 ? "bad_request" : "",
                                          status == 400 ? "That request is not understood." : "");
    };
    // The host writes nothing in any row, so each must end with a failure and the move still
    // stored.
    road.fault({.framesBeforeDrop = 2, .outcome = Dropped::nothing});
    road.host().script("GET", liveRoute, answer(first));
    if (second)
        road.host().script("GET", liveRoute, answer(second));
    road.store().send(Mode::act, "Open the gate.");
    QTRY_COMPARE(road.lives(), 1);
    if (second) {
        // Waited out: the next attempt comes after a second of the store's clock,
        // counted from when the answer was read (on a loaded machine that can be
        // after any moment this test picks), so time moves in short steps.
        testsupport::settle(50);
        // Real time has passed but the store's clock has stood still, so there must be no second
        // request yet.
        QCOMPARE(road.lives(), 1);
        QVERIFY(road.store().generation());
        qint64 waited = 0;
        // QTRY_VERIFY calls this again and again; each call moves the clock by 200 ms until the
        // second request is seen.
        const auto stepUntilAskedAgain = [&] {
            if (road.lives() < 2) {
                road.h.clock().advance(200);
                waited += 200;
            }
            return road.lives() == 2;
        };
        QTRY_VERIFY(stepUntilAskedAgain());
        // Five steps make the full second. A store that asked again after four would leave 800
        // here and fail.
        QVERIFY(waited >= 1000);
    }
    QTRY_VERIFY(settled(road.store()));
    // The failure may be set after the generation has ended, hence the wait. The empty string
    // stands in while there is no failure to read.
    QTRY_COMPARE(road.store().lastFailure() ? road.store().lastFailure()->message : QString(), message);
    QCOMPARE(road.posts(), 1);
    QVERIFY(storedMove(road.h.settings()));
}

void TestWritingRoad::theHostStillWriting_data()
{
    QTest::addColumn<bool>("rewrite");
    QTest::newRow("a continue") << false;
    QTest::newRow("a rewrite") << true;
}

void TestWritingRoad::theHostStillWriting()
{
    QFETCH(bool, rewrite);
    Road road;
    {
        auto guard = road.host().lock();
        // Puts a passage this store did not ask for in the way of the move; the first value says
        // whether it is a rewrite.
        road.host().state().livePassages["s1"] = {rewrite, "The host keeps writing.", false, nullptr};
    }
    std::vector<std::pair<Origin, bool>> generations;
    // The signal can fire repeatedly for one passage, so a generation is recorded only when its
    // origin differs from the last one recorded.
    connect(&road.store(), &StoryStore::generationChanged, this, [&] {
        if (const auto& g = road.store().generation()) {
            if (generations.empty() || !(generations.back().first == g->origin))
                generations.emplace_back(g->origin, g->adopted);
        }
    });
    road.store().send(Mode::act, "Open the gate.");
    QTRY_VERIFY(settled(road.store()));
    // The joined passage is shown as what it is: a rewrite appears as a retry, anything else as a
    // continue without text.
    const Origin joined = rewrite ? Origin::retry() : Origin::action(Mode::continue_, "");
    QCOMPARE(generations.back().first, joined);
    // Adopted marks a passage that is not the reader's own move. In the restart test the reader's
    // own passage is joined and the flag is false.
    QVERIFY(generations.back().second);
    QCOMPARE(road.posts(), 1);
    QCOMPARE(road.lives(), 1);
    // The passage in the way is settled, then the recovery decides: the move was not written.
    QTRY_VERIFY(road.store().lastFailure());
    QCOMPARE(road.store().lastFailure()->message, QString("The story moved on before your last move was written."));
    QCOMPARE(road.store().lastFailedOrigin(), std::optional<Origin>(Origin::action(Mode::act, "Open the gate.")));
    QVERIFY(storedMove(road.h.settings()));
    QCOMPARE(road.posts(), 1);
}

void TestWritingRoad::aRestartSettlesTheStoredMove_data()
{
    QTest::addColumn<Dropped>("outcome");
    QTest::addColumn<QString>("message");  // empty: nothing shown
    QTest::newRow("written while the app was away") << Dropped::finished << QString();
    QTest::newRow("never written") << Dropped::nothing << "Your last move wasn't written.";
    QTest::newRow("still being written: joined as the reader's move") << Dropped::stillWriting << QString();
}

void TestWritingRoad::aRestartSettlesTheStoredMove()
{
    QFETCH(Dropped, outcome);
    QFETCH(QString, message);
    Road road;
    // No frame arrives before the drop, so the stored move is all that is left to recover from.
    road.fault({.framesBeforeDrop = 0, .outcome = outcome});
    // The application quits while its rejoin waits for the host.
    auto held = road.host().hold("GET", liveRoute);
    road.store().send(Mode::narrate, "Rain on the roofs.");
    // The restart must come after the rejoin has reached the host; earlier, the test would be
    // quitting in the middle of the send.
    QTRY_COMPARE(held->arrived(), 1);
    // Later steps use this new store; the settings are what carries the move across.
    StoryStore& store = road.h.restart();
    QCOMPARE(storedMove(road.h.settings())->value("text").toString(), QString("Rain on the roofs."));

    // Keeps a copy of the first generation seen after the restart, because the store's own one is
    // gone once it settles.
    std::vector<TurnGeneration> joined;
    connect(&store, &StoryStore::generationChanged, this, [&] {
        if (store.generation() && joined.empty())
            joined.push_back(*store.generation());
    });
    finish(store.open("s1"));
    QTRY_VERIFY(settled(store));
    // Released after the new store has settled, so the answer held back from the first run cannot
    // have helped it.
    held->release();
    QCOMPARE(store.lastFailure() ? store.lastFailure()->message : QString(), message);
    // The move is kept only when it was not written, so that it can be offered again.
    QCOMPARE(storedMove(road.h.settings()).has_value(), outcome == Dropped::nothing);
    if (outcome == Dropped::stillWriting) {
        QCOMPARE(joined.size(), size_t(1));
        QCOMPARE(joined.front().origin, Origin::action(Mode::narrate, "Rain on the roofs."));
        QVERIFY(!joined.front().adopted);
        QTRY_COMPARE(store.story()->turns.size(), 6);
    }
    // The open asked for a live passage after the revision it saw.
    const auto lives = road.host().requests("GET", liveRoute);
    // If the host had finished, the open already saw the new turn at revision 7 and asks for what
    // comes after that; otherwise it saw 6.
    QCOMPARE(lives.back().queryValue("after"),
             std::optional<std::string>(outcome == Dropped::finished ? "7" : "6"));
    // The one post dates from before the restart: recovery reads and joins but does not send the
    // move again.
    QCOMPARE(road.posts(), 1);
}

// posts is the total for the test, the failed first request included, so 2 means one retry and 1
// means none.
void TestWritingRoad::anErrorFrameThenTryAgain_data()
{
    QTest::addColumn<QString>("meanwhile");  // "", "moved", "offline", "twice"
    QTest::addColumn<int>("posts");
    QTest::addColumn<QString>("message");
    QTest::newRow("unchanged: sent once more") << "" << 2 << QString();
    QTest::newRow("two quick taps: sent once") << "twice" << 2 << QString();
    QTest::newRow("the story moved on: nothing sent") << "moved" << 1
                                                     << "The story moved on before your last move was written.";
    QTest::newRow("offline: nothing sent") << "offline" << 1 << "Could not check your saved story.";
}

void TestWritingRoad::anErrorFrameThenTryAgain()
{
    QFETCH(QString, meanwhile);
    QFETCH(int, posts);
    QFETCH(QString, message);
    Road road;
    StoryStore& store = road.store();
    road.host().script("POST", storyTurnsRoute, failingPassage());
    store.send(Mode::act, "Open the gate.");
    QTRY_VERIFY(settled(store));
    QTRY_COMPARE(store.lastFailure(), std::optional<Trouble>(Trouble{
                                          "The writer fell silent.",
                                          "Your saved story is shown. We’ll check it again before retrying.", false,
                                          false}));
    // A copy, since the store may clear its own record of the failed move once the retry begins.
    const Origin offered = *store.lastFailedOrigin();
    QCOMPARE(offered, Origin::action(Mode::act, "Open the gate."));
    // An error frame is the host's definite answer, so unlike a dropped connection it leads to no
    // rejoin.
    QCOMPARE(road.lives(), 0);

    if (meanwhile == "moved") {
        auto guard = road.host().lock();
        Json& s = *storyhost::findStory(road.host().state(), "s1");
        // Another device's turn becomes the sixth and the revision goes from 6 to 7, so it no
        // longer matches the one the move was sent against.
        s["turns"].push_back(storyhost::makeTurn(6, "act", "Someone else's move", "Elsewhere."));
        s["revision"] = 7;
    } else if (meanwhile == "offline") {
        // Two drops are scripted, since one read may be tried a second time and would otherwise
        // succeed.
        road.host().script("GET", pageRoute, storyhost::faults::dropConnection(), 2);
    }
    // Settling may already have caused reads, so the retry's own read is counted from here.
    const int readsBefore = road.reads();
    store.retryFailed(offered);
    if (meanwhile == "twice")
        store.retryFailed(offered);
    if (meanwhile == "offline") {
        // A failed read may be tried once more after a pause: the clock moves while the store waits.
        for (int i = 0; i < 100 && !store.lastFailure()->message.startsWith("Could not"); ++i) {
            // Real time comes first so that an answer can arrive and start the pause, then the
            // virtual clock runs through it. The 100 rounds allow at most 10 seconds of virtual
            // time.
            testsupport::settle(20);
            road.h.clock().advance(100);
        }
    }
    // A retry starts by reading the saved story; whether the move is posted depends on what that
    // read finds.
    QTRY_VERIFY(road.reads() >= readsBefore + 1);
    if (posts == 2) {
        QTRY_COMPARE(road.posts(), 2);
        QTRY_VERIFY(settled(store));
        // The revision is unchanged, so the move goes again with it.
        QCOMPARE(road.postBody(1).value("expectedRevision").toInteger(), 6);
        QCOMPARE(road.postBody(1).value("text").toString(), QString("Open the gate."));
        QTRY_COMPARE(store.story()->turns.size(), 6);
    } else {
        QTRY_COMPARE(store.lastFailure() ? store.lastFailure()->message : QString(), message);
    }
    QVERIFY(testsupport::laterRequestAnswered(store));
    QCOMPARE(road.posts(), posts);
    // Checked again at the end, so that a failure arriving late in the rows that succeed is not
    // missed.
    QCOMPARE(store.lastFailure() ? store.lastFailure()->message : QString(), message);
}

void TestWritingRoad::aRefusedKeyEndsTheSession_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("the turns request") << "turns";
    QTest::newRow("a live request") << "live";
    QTest::newRow("the saved-story check") << "check";
}

// The same 401 is met at three points of the road, and each must end in the same signed-out state.
void TestWritingRoad::aRefusedKeyEndsTheSession()
{
    QFETCH(QString, where);
    Road road;
    const auto refusal = storyhost::Response::error(401, "unauthorized", "Sign in to continue.");
    if (where == "turns") {
        road.host().script("POST", storyTurnsRoute, refusal);
    } else if (where == "live") {
        road.fault({.framesBeforeDrop = 2, .outcome = Dropped::nothing});
        road.host().script("GET", liveRoute, refusal);
    } else {
        // The check of the saved story follows a failure, so the turns request has to fail with an
        // error frame before the refusal can be reached.
        road.host().script("POST", storyTurnsRoute, failingPassage());
        road.host().script("GET", pageRoute, refusal);
    }
    road.store().send(Mode::act, "Open the gate.");
    // The cleared key is the sign that the refusal has been handled; the checks below rely on it.
    QTRY_VERIFY(road.store().accessKey().isEmpty());
    StoryStore& store = road.store();
    QVERIFY(store.requiresSignIn());
    QVERIFY(!store.story());
    QVERIFY(!store.generation());
    // A refused key asks the reader to sign in and is not shown as trouble with the passage.
    QVERIFY(!store.lastFailure());
    // With the key gone, neither a resend nor another live request may follow, even a minute
    // later.
    road.h.clock().advance(60'000);
    testsupport::settle(100);
    QCOMPARE(road.posts(), 1);
    QCOMPARE(road.lives(), where == "live" ? 1 : 0);
    QVERIFY(!store.lastFailure());
    // The stored move stays until a key change forgets it.
    QVERIFY(storedMove(road.h.settings()));
}

// The QCoreApplication made here supplies the event loop that the store's HTTP replies and the
// QTRY waits depend on.
QTEST_GUILESS_MAIN(TestWritingRoad)
#include "tst_writingroad.moc"
