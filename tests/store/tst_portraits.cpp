/*
 * Drives the portrait side of StoryStore with a scripted fake client and a clock the test moves by
 * hand; the last test runs the store against a host over HTTP. A test first scripts what the fake
 * will answer, fail or hold back, then calls the store, and at the end compares the store's state,
 * its signals and the calls the fake recorded. The script has to be in place before the call that
 * uses it. A held answer stays in flight until the test releases it, which lets another action
 * land in between. Each test builds its own store, so no state passes from one test to the next.
 */
#include "laterrequest.h"
#include "storytesting.h"
#include "refusedkey.h"

#include "hoststate.h"

#include <QSignalSpy>
#include <QTest>

using namespace storytesting;
using testsupport::Pending;

namespace {

// The middle member is the same 7 for each portrait, so two portraits built here differ only in
// character and version, and comparing whole values tests just those two.
Domain::CharacterPortrait portrait(const QString& characterID, const QString& version)
{
    return Domain::CharacterPortrait{characterID, 7, version};
}

// With the defaults nothing is pending, so such an answer also ends a running poll; name an id in
// `pending` to start one or keep it going.
HostAPI::PortraitsResponse portraitsAnswer(QList<Domain::CharacterPortrait> portraits, QList<QString> pending = {},
                                           bool available = true)
{
    HostAPI::PortraitsResponse answer;
    answer.available = available;
    answer.portraits = std::move(portraits);
    answer.pending = std::move(pending);
    return answer;
}

// The interval the store is expected to leave between two reads of the poll.
// pollFollowsPendingPortraits pins it to the millisecond: 2499 sends nothing, 2500 sends one read.
constexpr qint64 pollMs = 2500;

} // namespace

class TestPortraits : public QObject {
    Q_OBJECT
private slots:
    void oneDrawAtATime();
    // Qt Test runs a slot ending in `_data` before the test of the same name and then runs that
    // test once per row.
    void lateDrawIsDropped_data();
    void lateDrawIsDropped();
    void refreshKeepsTheLaterPortraitOfACharacter();
    void pollFollowsPendingPortraits();
    void failingRefreshChangesNothing();
    void removingKeepsTheTroubleAndTheBytes();
    void bytesPerCharacterAndVersion();
    void noStoryGivesNoBytesAndNoRequest();
    void outsideCancelAndRestartLeaveOnePoll();
    void pendingThenReadyOverHttp();
};

void TestPortraits::oneDrawAtATime()
{
    FakeStore f;
    StoryStore& store = f.store();
    f.open(story("a", 3, 1, 2));
    // An earlier failure is put in place so that the check after the first draw can show that a
    // successful draw clears it.
    store.report(std::make_exception_ptr(StoryClientError::host(500, QString(), QString())));
    QSignalSpy busy(&store, &StoryStore::busyChanged);
    auto held = f.fake->hold("makePortrait", portrait("c1", "v1"));
    Pending<void> drawing(store.makePortrait("c1", false));
    QCOMPARE(store.drawingPortrait(), std::optional<QString>("c1"));

    // The second draw ends at once without a request or an error, even as a redraw, because c1 is
    // still being drawn. Its end must leave the mark on c1.
    finish(store.makePortrait("c2", true));
    QCOMPARE(f.fake->count("makePortrait"), 1);
    QCOMPARE(store.drawingPortrait(), std::optional<QString>("c1"));

    QSignalSpy portraits(&store, &StoryStore::portraitsChanged);
    held->release();
    QVERIFY(drawing.waitUntilDone());
    QCOMPARE(store.portraits().value("c1"), portrait("c1", "v1"));
    QCOMPARE(portraits.count(), 1);
    QVERIFY(!store.drawingPortrait());
    QVERIFY(!store.lastFailure());
    // A draw shows only in drawingPortrait(); the busy set is left alone.
    QCOMPARE(busy.count(), 0);
    QCOMPARE(f.fake->callsOf("makePortrait").front().arguments, QStringList({"a", "c1", "draw"}));

    // The same answer again still tells the cast editor.
    f.fake->answer("makePortrait", portrait("c1", "v1"));
    // The value is equal to the one already held, yet portraitsChanged goes from 1 to 2. A
    // portraits refresh behaves the other way: an equal answer there is silent.
    finish(store.makePortrait("c1", false));
    QCOMPARE(portraits.count(), 2);

    // A failed draw puts the host's message in lastFailure, takes the mark off and adds no
    // portrait for c2.
    f.fake->fail("makePortrait", StoryClientError::host(422, QString(), QStringLiteral("No painter.")));
    finish(store.makePortrait("c2", false));
    QCOMPARE(store.lastFailure()->message, QString("No painter."));
    QVERIFY(!store.drawingPortrait());
    QVERIFY(!store.portraits().contains("c2"));
}

void TestPortraits::lateDrawIsDropped_data()
{
    QTest::addColumn<bool>("fails");
    QTest::newRow("answered late") << false;
    QTest::newRow("failed late") << true;
}

// The draw of c1 is asked for in story "a" and ends only after "b" is open. Neither its portrait
// nor its failure may reach "b".
void TestPortraits::lateDrawIsDropped()
{
    QFETCH(bool, fails);
    FakeStore f;
    StoryStore& store = f.store();
    f.open(story("a", 3, 1, 2));
    auto late = fails ? f.fake->holdFailure("makePortrait", StoryClientError::host(500, QString(), QString()))
                      : f.fake->hold("makePortrait", portrait("c1", "v1"));
    Pending<void> drawing(store.makePortrait("c1", false));
    f.fake->answer("storyPage", page(story("b", 2, 1, 1)));
    finish(store.open("b"));
    // Opening the other story takes the mark off at once, though the old request is still held.
    QVERIFY(!store.drawingPortrait());

    // A draw in the new story is under way when the old answer lands.
    auto current = f.fake->hold("makePortrait", portrait("c9", "v1"));
    Pending<void> drawingNew(store.makePortrait("c9", false));
    late->release();
    QVERIFY(drawing.waitUntilDone());
    // The end of the old draw must not clear a mark that now belongs to c9, or a second draw could
    // start beside the one under way.
    QCOMPARE(store.drawingPortrait(), std::optional<QString>("c9"));
    QVERIFY(store.portraits().isEmpty());
    QVERIFY(!store.lastFailure());
    current->release();
    QVERIFY(drawingNew.waitUntilDone());
    QCOMPARE(store.portraits().keys(), QStringList({"c9"}));
}

// The answer lists c1 twice, as v1 and then v2. The three entries become two portraits, and the
// later entry in the list wins.
void TestPortraits::refreshKeepsTheLaterPortraitOfACharacter()
{
    FakeStore f;
    StoryStore& store = f.store();
    f.open(story("a", 3, 1, 2));
    f.fake->answer("portraits",
                   portraitsAnswer({portrait("c1", "v1"), portrait("c2", "v1"), portrait("c1", "v2")}, {}, true));
    QSignalSpy available(&store, &StoryStore::portraitsAvailableChanged);
    f.rereadPortraits();
    QCOMPARE(store.portraits().size(), 2);
    QCOMPARE(store.portraits().value("c1"), portrait("c1", "v2"));
    QVERIFY(store.portraitsAvailable());
    // Availability went from false to true, hence one signal. The same answer further down leaves
    // this count at 1.
    QCOMPARE(available.count(), 1);
    QVERIFY(store.portraitsPending().isEmpty());
    // Nothing pending, nothing followed.
    f.clock().advance(pollMs);
    QCOMPARE(f.fake->count("portraits"), 1);

    // The same answer again notifies nobody.
    f.fake->answer("portraits",
                   portraitsAnswer({portrait("c1", "v1"), portrait("c2", "v1"), portrait("c1", "v2")}, {}, true));
    QSignalSpy portraits(&store, &StoryStore::portraitsChanged);
    f.rereadPortraits();
    // The comparison is made on the merged result. If c1 were set to v1 and then to v2 in the live
    // map, this would signal although nothing changed in the end.
    QCOMPARE(portraits.count(), 0);
    QCOMPARE(available.count(), 1);
}

void TestPortraits::pollFollowsPendingPortraits()
{
    FakeStore f;
    StoryStore& store = f.store();
    f.open(story("a", 3, 1, 2));
    f.fake->answer("portraits", portraitsAnswer({portrait("c1", "v1")}, {"c2"}));
    f.rereadPortraits();
    QCOMPARE(store.portraitsPending(), QSet<QString>({"c2"}));

    // Another refresh with pending ids keeps the running poll: one read per
    // interval follows, where a second poll would read beside it.
    f.fake->answer("portraits", portraitsAnswer({portrait("c1", "v1")}, {"c2"}));
    f.rereadPortraits();
    QCOMPARE(f.fake->count("portraits"), 2);

    // The default serves the reads from here on, however many the poll sends.
    f.fake->setDefault("portraits", portraitsAnswer({portrait("c1", "v1")}, {"c2"}));
    f.clock().advance(pollMs - 1);
    QCOMPARE(f.fake->count("portraits"), 2);
    f.clock().advance(1);
    QCOMPARE(f.fake->count("portraits"), 3);
    // It does not look at the open story: when the session's end takes the
    // story, its refresh sends nothing and the pending portraits stay.
    testsupport::refuseTheKey(store);
    f.clock().advance(pollMs);
    QCOMPARE(f.fake->count("portraits"), 3);
    QCOMPARE(store.portraitsPending(), QSet<QString>({"c2"}));

    // The story opened again follows its pending portraits until an answer clears them.
    f.open(story("a", 3, 1, 2));
    QCOMPARE(store.portraitsPending(), QSet<QString>({"c2"}));
    f.fake->setDefault("portraits", portraitsAnswer({portrait("c1", "v1"), portrait("c2", "v1")}));
    f.clock().advance(pollMs);
    // The count stood at 3 before f.open() and is 1 here: opening starts the record of calls
    // afresh, and this one read is the poll's.
    QCOMPARE(f.fake->count("portraits"), 1);
    QVERIFY(store.portraitsPending().isEmpty());
    QCOMPARE(store.portraits().size(), 2);
    f.clock().advance(10 * pollMs);
    QCOMPARE(f.fake->count("portraits"), 1);
}

// The script gives one good answer, then two failures, then the default. The reread and the first
// poll take the failures, which makes three requests; only the fourth sees the default with
// nothing pending and portraits unavailable.
void TestPortraits::failingRefreshChangesNothing()
{
    FakeStore f;
    StoryStore& store = f.store();
    f.open(story("a", 3, 1, 2));
    f.fake->answer("portraits", portraitsAnswer({portrait("c1", "v1")}, {"c2"}, true));
    f.rereadPortraits();

    f.fake->setDefault("portraits", portraitsAnswer({}, {}, false));
    f.fake->fail("portraits", StoryClientError::unreachable("down"), 2);
    QSignalSpy any(&store, &StoryStore::portraitsChanged);
    f.rereadPortraits();
    f.clock().advance(pollMs);
    QCOMPARE(f.fake->count("portraits"), 3);
    // The failed reads leave portraits, pending ids and availability as the first answer set them.
    // They also raise no trouble and do not mark the host unreachable, since nobody asked for them
    // on screen.
    QCOMPARE(any.count(), 0);
    QCOMPARE(store.portraits().keys(), QStringList({"c1"}));
    QCOMPARE(store.portraitsPending(), QSet<QString>({"c2"}));
    QVERIFY(store.portraitsAvailable());
    QVERIFY(!store.lastFailure());
    QVERIFY(store.connection().state() != StoryStore::Connection::State::unreachable);

    // The poll went on and now learns that nothing is pending.
    f.clock().advance(pollMs);
    QCOMPARE(f.fake->count("portraits"), 4);
    QVERIFY(!store.portraitsAvailable());
    // That ended it.
    f.clock().advance(10 * pollMs);
    QCOMPARE(f.fake->count("portraits"), 4);
}

void TestPortraits::removingKeepsTheTroubleAndTheBytes()
{
    FakeStore f;
    StoryStore& store = f.store();
    f.open(story("a", 3, 1, 2));
    f.fake->answer("portraits", portraitsAnswer({portrait("c1", "v1"), portrait("c2", "v1")}));
    f.rereadPortraits();
    // This fetch puts the bytes of c1@v1 in the cache, which the check after the removal relies
    // on.
    QVERIFY(finish(store.portraitData(portrait("c1", "v1"))));
    store.report(std::make_exception_ptr(StoryClientError::host(409, QString(), QStringLiteral("Earlier."))));

    finish(store.removePortrait("c1"));
    QCOMPARE(store.portraits().keys(), QStringList({"c2"}));
    // A removal that succeeds leaves an earlier trouble standing, where a successful draw clears
    // it.
    QCOMPARE(store.lastFailure()->message, QString("Earlier."));
    QCOMPARE(f.fake->callsOf("removePortrait").front().arguments, QStringList({"a", "c1"}));
    // The bytes still come back after the portrait is gone, and the request count stays at 1, so
    // they come from the cache.
    QCOMPARE(finish(store.portraitData(portrait("c1", "v1"))), std::optional<QByteArray>("portrait c1@v1"));
    QCOMPARE(f.fake->count("portraitData"), 1);

    f.fake->fail("removePortrait", StoryClientError::host(404, QString(), QStringLiteral("No portrait.")));
    // When the host refuses, the portrait stays in the store and the refusal replaces the earlier
    // trouble.
    finish(store.removePortrait("c2"));
    QCOMPARE(store.portraits().keys(), QStringList({"c2"}));
    QCOMPARE(store.lastFailure()->message, QString("No portrait."));
}

// The running request count tells cache hits from fetches: c1@v1 makes 1, c1@v2 makes 2, the
// failed c2@v1 makes 3 and its second try 4. After another story opens, c1@v1 has to be fetched
// again, which makes 5.
void TestPortraits::bytesPerCharacterAndVersion()
{
    FakeStore f;
    StoryStore& store = f.store();
    f.open(story("a", 3, 1, 2));
    QCOMPARE(finish(store.portraitData(portrait("c1", "v1"))), std::optional<QByteArray>("portrait c1@v1"));
    QCOMPARE(finish(store.portraitData(portrait("c1", "v1"))), std::optional<QByteArray>("portrait c1@v1"));
    QCOMPARE(f.fake->count("portraitData"), 1);

    // A redraw brings a new version: its bytes are fetched, the old ones stay cached.
    finish(store.makePortrait("c1", true));
    const Domain::CharacterPortrait redrawn = store.portraits().value("c1");
    QCOMPARE(redrawn.version, QString("v2"));
    QCOMPARE(finish(store.portraitData(redrawn)), std::optional<QByteArray>("portrait c1@v2"));
    QCOMPARE(finish(store.portraitData(portrait("c1", "v1"))), std::optional<QByteArray>("portrait c1@v1"));
    QCOMPARE(f.fake->count("portraitData"), 2);

    // A failed fetch gives none and is asked again next time.
    f.fake->fail("portraitData", StoryClientError::unreachable("down"));
    QCOMPARE(finish(store.portraitData(portrait("c2", "v1"))), std::optional<QByteArray>());
    // A failed fetch is reported only through the empty result; lastFailure stays clear.
    QVERIFY(!store.lastFailure());
    QCOMPARE(finish(store.portraitData(portrait("c2", "v1"))), std::optional<QByteArray>("portrait c2@v1"));

    // An open empties the cache (the one after a sign-out too; the sign-out
    // alone leaves no story to ask with).
    QVERIFY(finish(store.portraitData(portrait("c1", "v1"))));
    QCOMPARE(f.fake->count("portraitData"), 4);
    testsupport::refuseTheKey(store);
    f.fake->answer("storyPage", page(story("b", 2, 1, 1)));
    finish(store.open("b"));
    QVERIFY(finish(store.portraitData(portrait("c1", "v1"))));
    QCOMPARE(f.fake->count("portraitData"), 5);
}

void TestPortraits::noStoryGivesNoBytesAndNoRequest()
{
    FakeStore f;
    StoryStore& store = f.store();
    f.open(story("a", 3, 1, 2));
    // The bytes are fetched once while the story is open, so the empty result further down shows
    // that earlier bytes are not handed out without a story.
    QVERIFY(finish(store.portraitData(portrait("c1", "v1"))));
    f.fake->fail("storyPage", StoryClientError::host(404, QString(), QStringLiteral("Gone.")));
    // A 404 on the re-read closes the open story, which is how this test gets to a store without
    // one.
    finish(store.refreshStory());
    QVERIFY(!store.story());
    // From here the record must stay empty, so the open and the re-read are cleared out of it
    // first.
    f.fake->clearCalls();
    QCOMPARE(finish(store.portraitData(portrait("c1", "v1"))), std::optional<QByteArray>());
    f.rereadPortraits();
    finish(store.makePortrait("c1", false));
    finish(store.removePortrait("c1"));
    QVERIFY(f.fake->calls().isEmpty());
    QVERIFY(!store.drawingPortrait());
}

// Both answers name c1 as pending, so a first poll that went on after the switch would read beside
// the second and show up as two reads per interval.
void TestPortraits::outsideCancelAndRestartLeaveOnePoll()
{
    FakeStore f;
    StoryStore& store = f.store();
    f.open(story("a", 3, 1, 2));
    f.fake->setDefault("portraits", portraitsAnswer({}, {"c1"}));
    f.rereadPortraits();

    // The first poll's refresh is in flight when another story opens and its
    // own refresh starts the next poll.
    auto late = f.fake->hold("portraits", portraitsAnswer({}, {"c1"}));
    f.clock().advance(pollMs);
    QVERIFY(late->isWaiting());
    f.fake->answer("storyPage", page(story("b", 2, 1, 1)));
    finish(store.open("b"));
    late->release();

    // Exactly one poll reads on: the first did not go on beside the next,
    // and its end left the next alone.
    const int before = f.fake->count("portraits");
    f.clock().advance(pollMs);
    QCOMPARE(f.fake->count("portraits"), before + 1);
    f.clock().advance(pollMs);
    QCOMPARE(f.fake->count("portraits"), before + 2);
}

void TestPortraits::pendingThenReadyOverHttp()
{
    testsupport::StoreHarness harness;
    {
        // The host's state is seeded under its lock, and the block ends, releasing it, before the
        // store sends its first request.
        auto guard = harness.host().lock();
        storyhost::seedStory(harness.host().state(), "lantern", 3);
        harness.host().state().pendingPortraits["lantern"] = storyhost::Json::array({"character_ada"});
    }
    StoryStore& store = harness.store();
    finish(store.open("lantern"));
    QCOMPARE(store.portraitsPending(), QSet<QString>({"character_ada"}));
    QVERIFY(store.portraits().isEmpty());

    // The pending portrait is followed until it is ready, and no longer.
    harness.clock().advance(pollMs);
    // Moving the clock only makes the poll send. The answer travels over a real connection, so the
    // test has to spin the event loop until it arrives.
    QTRY_VERIFY(store.portraitsPending().isEmpty());
    QCOMPARE(store.portraits().value("character_ada").version, QString("v1"));
    // One read came from the open, which reported the character as pending, and one from the poll,
    // which found it ready.
    QCOMPARE(harness.host().count("GET", "/v1/stories/:id/portraits"), 2);
    harness.clock().advance(5 * pollMs);
    // A stray request could still be on its way; the count says something only once the host has
    // gone idle.
    QVERIFY(testsupport::hostIdle(harness.hostEndpoint(), &harness.clock()));
    QCOMPARE(harness.host().count("GET", "/v1/stories/:id/portraits"), 2);

    const auto bytes = finish(store.portraitData(store.portraits().value("character_ada")));
    QVERIFY(bytes && bytes->endsWith("character_ada@v1"));
    finish(store.makePortrait("character_ada", true));
    QCOMPARE(store.portraits().value("character_ada").version, QString("v2"));
    const auto redrawn = finish(store.portraitData(store.portraits().value("character_ada")));
    QVERIFY(redrawn && redrawn->endsWith("character_ada@v2"));
    // Two versions, two fetches: the redraw to v2 needed bytes of its own.
    QCOMPARE(harness.host().count("GET", "/v1/stories/:id/portraits/:c"), 2);
}

// Gives the tests a QCoreApplication with an event loop but no display. The class with Q_OBJECT
// lives in this .cpp, so the .moc include below has to stay or the test will not link.
QTEST_GUILESS_MAIN(TestPortraits)
#include "tst_portraits.moc"
