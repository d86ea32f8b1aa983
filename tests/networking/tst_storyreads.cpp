/*
 * Checks the client's read calls: the paged turns of a story, its memory, savepoints, path preview
 * and helper thread, the path catalog and the library. Each case seeds or scripts a test host,
 * builds a client on it, and then either awaits the value or takes the error through failure().
 * What the client returned is compared with the host's state, and what it sent with the host's
 * request record. That record grows with every call, so counts and the latest query depend on
 * where in the case they are read. Seeded stories number their turns from 1 and stand at a
 * revision one above the turn count.
 */
#include "clienttesting.h"
#include "faults.h"
#include "helperthread.h"
#include "hoststate.h"
#include "pathcontracts.h"
#include "readercontracts.h"
#include "storypage.h"

#include <QTest>

using namespace storyhost;
using clienttesting::failure;
using clienttesting::seed;
using testsupport::Pending;
using testsupport::await;

namespace {

const QString kKey = QString::fromLatin1(kTestAccessKey);

// Reduces turns to their sequence numbers, so that one comparison catches a missing, repeated or
// misplaced turn.
QList<qint64> sequences(const QList<Domain::Turn>& turns)
{
    QList<qint64> out;
    for (const auto& turn : turns)
        out.append(turn.sequence);
    return out;
}

// Both ends are included: range(7, 30) holds 24 numbers. If first is greater than last, the list
// is empty.
QList<qint64> range(qint64 first, qint64 last)
{
    QList<qint64> out;
    for (qint64 s = first; s <= last; ++s)
        out.append(s);
    return out;
}

// The query of the newest request, still percent-encoded as the host recorded it. An empty string
// can mean either no request at all or one without a query, so call it right after the read in
// question.
QString lastQuery(testsupport::RunningHost& host)
{
    const auto requests = host->requests();
    return requests.empty() ? QString() : QString::fromStdString(requests.back().query);
}

} // namespace

class TestStoryReads : public QObject {
    Q_OBJECT
private slots:
    void storyComesFromTheFirstPage();
    void storyTakesTurnsAndRevisionFromThePage_data();
    void storyTakesTurnsAndRevisionFromThePage();
    void firstPageWithoutItsStory_data();
    void firstPageWithoutItsStory();
    void olderPagesFollowTheCursor();
    void beforeIsSentAsPlainDecimal_data();
    void beforeIsSentAsPlainDecimal();
    void otherReads();
    void helperThreadKeepsTheHostOrder();
    void libraryReadByItsCaller();
    void idsStayOnePathSegment();
    void readsCarryTheKeyExactlyWhenHeld();
    void aMissingStoryIsAHostError();
    void anUnreadablePageIsUnreadable();
    void aReadLostInTransitIsTriedOnceMore();
};

// story() is built from the newest page alone. With 30 turns and a limit of 24, that page starts
// at 30 - 24 + 1 = 7, so a long story comes back with its latest turns and not its whole history.
void TestStoryReads::storyComesFromTheFirstPage()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    seed(host, "s1", 30);
    const auto client = clienttesting::clientFor(host, clock);

    const auto story = await(client.story(QStringLiteral("s1")));
    QCOMPARE(story.id, QStringLiteral("s1"));
    QCOMPARE(story.revision, 31);
    QCOMPARE(sequences(story.turns), range(7, 30));

    // Taken before storyPage() runs, because that call reads the same route and would raise the
    // count to two.
    const auto requests = host->requests("GET", "/v1/stories/:id/turns");
    QCOMPARE(int(requests.size()), 1);
    QCOMPARE(QString::fromStdString(requests.front().query), QStringLiteral("limit=24&includeStory=true"));
    QCOMPARE(QString::fromStdString(requests.front().header("Authorization")), QStringLiteral("Bearer ") + kKey);
    QCOMPARE(QString::fromStdString(requests.front().header("Accept")), QStringLiteral("application/json"));

    const auto page = await(client.storyPage(QStringLiteral("s1")));
    QVERIFY(page.story);
    QCOMPARE(page.revision, 31);
    // The cursor is the lowest sequence on this page. It is exclusive when sent back, so the next
    // older page ends at 6.
    QCOMPARE(page.nextBefore, std::optional<qint64>(7));
    QCOMPARE(sequences(page.turns), range(7, 30));
}

void TestStoryReads::storyTakesTurnsAndRevisionFromThePage_data()
{
    QTest::addColumn<int>("storyTurns"); // turns inside the page's story record
    QTest::addColumn<int>("storyRevision");
    // The revisions 3 and 90 lie on either side of the page's 42. Picking the smaller would fail
    // the first row and picking the larger would fail the second, so only the page's own value
    // passes both.
    QTest::newRow("story without turns, older revision") << 0 << 3;
    QTest::newRow("story with more turns, newer revision") << 5 << 90;
}

// The page and the story record inside it disagree on purpose here. Turns and revision must come
// from the page, while other fields such as the title must come from the record.
void TestStoryReads::storyTakesTurnsAndRevisionFromThePage()
{
    QFETCH(int, storyTurns);
    QFETCH(int, storyRevision);
    testsupport::RunningHost host;
    VirtualClock clock;
    Json record = makeStory("s1", "Mismatch");
    // With 5 the record carries turns 1 to 5, none of which may show up beside the page's 8 and 9.
    // With 0 the loop adds nothing.
    for (int s = 1; s <= storyTurns; ++s)
        record["turns"].push_back(makeTurn(s, "act", "a", "p"));
    record["revision"] = storyRevision;
    record["title"] = "Kept as sent";
    const Json page{{"story", record},
                    {"turns", Json::array({makeTurn(8, "speak", "Hello", "Eight"), makeTurn(9, "act", "Go", "Nine")})},
                    {"revision", 42},
                    {"nextBefore", 8}};
    host->script("GET", "/v1/stories/:id/turns", Response::json(200, page));
    const auto client = clienttesting::clientFor(host, clock);

    const auto story = await(client.story(QStringLiteral("s1")));
    QCOMPARE(story.revision, 42);
    QCOMPARE(sequences(story.turns), (QList<qint64>{8, 9}));
    QCOMPARE(story.turns.at(0).action.text, QStringLiteral("Hello"));
    QCOMPARE(story.title, QStringLiteral("Kept as sent"));
}

void TestStoryReads::firstPageWithoutItsStory_data()
{
    QTest::addColumn<QByteArray>("body");
    // An absent key and an explicit null must be treated alike.
    QTest::newRow("story missing") << QByteArray(R"({"turns":[],"revision":4})");
    QTest::newRow("story null") << QByteArray(R"({"story":null,"turns":[],"revision":4,"nextBefore":2})");
}

// The same body is acceptable to one call and not to the other: storyPage() hands back a page with
// no story, while story() has nothing to build its result from and fails.
void TestStoryReads::firstPageWithoutItsStory()
{
    QFETCH(QByteArray, body);
    testsupport::RunningHost host;
    VirtualClock clock;
    // Two answers are scripted, one for storyPage() and one for story(). With a single one, the
    // second call would fall through to the host, which has no such story, and fail with a
    // different error.
    host->script("GET", "/v1/stories/:id/turns", faults::rawBody(200, body.toStdString()), 2);
    const auto client = clienttesting::clientFor(host, clock);

    const auto page = await(client.storyPage(QStringLiteral("s1")));
    QVERIFY(!page.story);
    QCOMPARE(page.revision, 4);

    const auto error = failure(client.story(QStringLiteral("s1")));
    QVERIFY(error);
    QCOMPARE(*error, StoryClientError::unreadable(QStringLiteral("The host omitted the story from its first page.")));
    QCOMPARE(error->errorDescription(), QStringLiteral("Quillmere sent something this version can't read."));
    QCOMPARE(error->recoverySuggestion(), QStringLiteral("The host omitted the story from its first page."));
    // Not a transport failure: never sent again.
    QCOMPARE(host->count("GET", "/v1/stories/:id/turns"), 2);
}

// Walks 60 turns backwards in pages of 24: 37 to 60, then 13 to 36, then the remaining 1 to 12.
// The missing cursor on the last page is what tells a caller to stop.
void TestStoryReads::olderPagesFollowTheCursor()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    seed(host, "s1", 60);
    const auto client = clienttesting::clientFor(host, clock);

    const auto first = await(client.storyPage(QStringLiteral("s1")));
    QCOMPARE(sequences(first.turns), range(37, 60));
    // Checked first because the next call dereferences the cursor.
    QVERIFY(first.nextBefore);

    const auto second = await(client.olderTurns(QStringLiteral("s1"), *first.nextBefore));
    QCOMPARE(lastQuery(host), QStringLiteral("limit=24&includeStory=false&before=37"));
    QVERIFY(!second.story);
    // Older pages carry the story's current revision too, 60 + 1, even though they leave out the
    // story record.
    QCOMPARE(second.revision, 61);
    QCOMPARE(sequences(second.turns), range(13, 36));
    QCOMPARE(second.nextBefore, std::optional<qint64>(13));

    const auto last = await(client.olderTurns(QStringLiteral("s1"), *second.nextBefore));
    QCOMPARE(sequences(last.turns), range(1, 12));
    QVERIFY(!last.nextBefore);
}

// The cursor goes out as given: zero and negative values are neither dropped nor clamped. The
// large value does not fit in 32 bits, and number formatting with few significant digits would
// turn it into exponent form.
void TestStoryReads::beforeIsSentAsPlainDecimal_data()
{
    QTest::addColumn<qint64>("before");
    QTest::addColumn<QString>("query");
    QTest::newRow("zero") << qint64(0) << "limit=24&includeStory=false&before=0";
    QTest::newRow("negative") << qint64(-5) << "limit=24&includeStory=false&before=-5";
    QTest::newRow("large") << qint64(1234567890123) << "limit=24&includeStory=false&before=1234567890123";
}

void TestStoryReads::beforeIsSentAsPlainDecimal()
{
    QFETCH(qint64, before);
    QFETCH(QString, query);
    testsupport::RunningHost host;
    VirtualClock clock;
    seed(host, "s1", 3);
    const auto client = clienttesting::clientFor(host, clock);
    const auto page = await(client.olderTurns(QStringLiteral("s1"), before));
    QCOMPARE(lastQuery(host), query);
    // Sequences start at 1, so nothing lies before 0 or -5. The large cursor lies beyond all three
    // turns, so an empty page is not expected there.
    if (before <= 1)
        QVERIFY(page.turns.isEmpty());
}

void TestStoryReads::otherReads()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    seed(host, "s1", 3);
    {
        // The lock covers the changes to the host's state, and the block ends it before the client
        // sends its first request.
        auto guard = host->lock();
        host->state().memories["s1"] = "# Facts\n- The lantern is lit.";
        // The savepoint's own revision 3 and turn count 2 differ from the story's 4 and 3, so the
        // checks below can tell whether the list's revision was taken from the story or from an
        // entry.
        host->state().savepoints["s1"] = Json::array({Json{{"id", "sp1"},
                                                           {"label", "Before the bridge"},
                                                           {"kind", "manual"},
                                                           {"revision", 3},
                                                           {"turnCount", 2},
                                                           {"createdAt", hostTimestamp(5)}}});
    }
    const auto client = clienttesting::clientFor(host, clock);

    const auto memory = await(client.memory(QStringLiteral("s1")));
    QCOMPARE(memory.memory, QStringLiteral("# Facts\n- The lantern is lit."));
    QCOMPARE(memory.revision, 4);
    QCOMPARE(memory.throughSequence, 3);
    // count() is given the real path here instead of the route pattern, which also proves that the
    // id landed in the right place.
    QCOMPARE(host->count("GET", "/v1/stories/s1/memory"), 1);

    const auto saved = await(client.savepoints(QStringLiteral("s1")));
    QCOMPARE(saved.revision, 4);
    QCOMPARE(saved.savepoints.size(), 1);
    QCOMPARE(saved.savepoints.first().label, QStringLiteral("Before the bridge"));
    QVERIFY(!saved.undoID);
    QCOMPARE(host->count("GET", "/v1/stories/s1/savepoints"), 1);

    const auto preview = await(client.pathPreview(QStringLiteral("s1")));
    QCOMPARE(preview.path.id, QStringLiteral("s1"));
    QCOMPARE(preview.revision, 4);
    QVERIFY(preview.latest);
    QCOMPARE(preview.latest->sequence, 3);
    QCOMPARE(preview.savedPlaces.size(), 1);
    // Only passages that keep several versions are listed; each of these keeps one.
    QCOMPARE(preview.versions.size(), 0);
    QCOMPARE(host->count("GET", "/v1/stories/s1/path-preview"), 1);

    const auto thread = await(client.helperThread(QStringLiteral("s1")));
    QVERIFY(thread.isEmpty());
    QCOMPARE(host->count("GET", "/v1/stories/s1/helper"), 1);

    const auto catalog = await(client.pathCatalog());
    QCOMPARE(catalog.families.size(), 1);
    QCOMPARE(host->count("GET", "/v1/paths"), 1);
    // Unlike the turn pages, none of these five reads sends a query.
    for (const auto& request : host->requests())
        QVERIFY(request.query.empty());
}

// The host lists seq 2 before seq 1, so a client that sorted the thread would fail. Each entry
// also leaves out a field that the other has, repair or steps, and both must still decode.
void TestStoryReads::helperThreadKeepsTheHostOrder()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    seed(host, "s1", 1);
    {
        auto guard = host->lock();
        host->state().helperThreads["s1"] =
            Json::array({Json{{"seq", 2}, {"asked", "Who?"}, {"answered", "Ada."}, {"repair", "cast"}},
                         Json{{"seq", 1}, {"asked", "Where?"}, {"answered", "Vell."}, {"steps", Json::array({"Looked"})}}});
    }
    const auto client = clienttesting::clientFor(host, clock);
    const auto thread = await(client.helperThread(QStringLiteral("s1")));
    QCOMPARE(thread.size(), 2);
    QCOMPARE(thread.at(0).seq, 2);
    QCOMPARE(thread.at(0).repair, QStringLiteral("cast"));
    QCOMPARE(thread.at(1).steps, (QList<QString>{QStringLiteral("Looked")}));

    // A null list is an unreadable answer, not an empty thread. A story without exchanges gives an
    // empty list and no error, so a caller can tell the two apart.
    host->script("GET", "/v1/stories/:id/helper", faults::rawBody(200, R"({"exchanges":null})"));
    const auto error = failure(client.helperThread(QStringLiteral("s1")));
    QVERIFY(error);
    QCOMPARE(error->kind(), StoryClientError::Kind::unreadable);
}

void TestStoryReads::libraryReadByItsCaller()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    seed(host, "a", 2);
    seed(host, "b", 0);
    const auto client = clienttesting::clientFor(host, clock);
    // The library is read through the general get() and send() pair; the type given to send()
    // decides how the answer is decoded.
    const auto library = await(client.send<HostAPI::StoriesResponse>(client.get({QStringLiteral("stories")})));
    QCOMPARE(library.stories.size(), 2);
    QCOMPARE(library.stories.at(0).id, QStringLiteral("a"));
    QCOMPARE(library.stories.at(0).turnCount, 2);
    QVERIFY(!library.stories.at(0).lastExcerpt.isEmpty());
    // A story without turns is still listed, with a zero count and a valid creation time.
    QCOMPARE(library.stories.at(1).turnCount, 0);
    QVERIFY(library.stories.at(1).createdAt.isValid());
}

// Each odd character would change the address if sent raw: the slash would split the id into two
// segments, the question mark would start a query, and the hash would start a fragment, which is
// not sent to a host at all. Getting the same id back shows that it was escaped and restored once.
void TestStoryReads::idsStayOnePathSegment()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    seed(host, "odd/id ?#", 2);
    const auto client = clienttesting::clientFor(host, clock);
    const auto story = await(client.story(QStringLiteral("odd/id ?#")));
    QCOMPARE(story.id, QStringLiteral("odd/id ?#"));
    const auto memory = await(client.memory(QStringLiteral("odd/id ?#")));
    QCOMPARE(memory.throughSequence, 2);
}

// An empty key means no Authorization header at all, not a header with an empty token.
void TestStoryReads::readsCarryTheKeyExactlyWhenHeld()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    seed(host, "s1", 1);
    const auto anonymous = clienttesting::clientFor(host, clock, QString());
    const auto error = failure(anonymous.story(QStringLiteral("s1")));
    QVERIFY(error);
    QCOMPARE(error->status(), 401);
    QVERIFY(failure(anonymous.olderTurns(QStringLiteral("s1"), 1)));
    QVERIFY(failure(anonymous.pathPreview(QStringLiteral("s1"))));
    QVERIFY(failure(anonymous.memory(QStringLiteral("s1"))));
    QVERIFY(failure(anonymous.savepoints(QStringLiteral("s1"))));
    QVERIFY(failure(anonymous.helperThread(QStringLiteral("s1"))));
    // Six calls, six requests: a refusal for lack of a key is not tried again.
    QCOMPARE(int(host->requests().size()), 6);
    for (const auto& request : host->requests())
        QVERIFY(!request.hasHeader("Authorization"));

    // Without this, front() below would still be the first anonymous request.
    host->clearRequests();
    const auto keyed = clienttesting::clientFor(host, clock, QStringLiteral("k"));
    // The host refuses this key, but the client sends it all the same; judging a key is left to
    // the host.
    QVERIFY(failure(keyed.memory(QStringLiteral("s1"))));
    QCOMPARE(QString::fromStdString(host->requests().front().header("Authorization")), QStringLiteral("Bearer k"));
}

void TestStoryReads::aMissingStoryIsAHostError()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    const auto client = clienttesting::clientFor(host, clock);
    const auto error = failure(client.story(QStringLiteral("gone")));
    QVERIFY(error);
    QCOMPARE(error->status(), 404);
    QCOMPARE(error->recoverySuggestion(), QStringLiteral("That story may have been removed."));
}

// One turn that has only an id makes the whole page unreadable instead of being skipped. The
// missing story is not the cause, since storyPage() accepts a page without one.
void TestStoryReads::anUnreadablePageIsUnreadable()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    host->script("GET", "/v1/stories/:id/turns", faults::rawBody(200, R"({"turns":[{"id":"t1"}],"revision":2})"));
    const auto client = clienttesting::clientFor(host, clock);
    const auto error = failure(client.storyPage(QStringLiteral("s1")));
    QVERIFY(error);
    QCOMPARE(error->kind(), StoryClientError::Kind::unreadable);
    QVERIFY(!error->detail().isEmpty());
}

void TestStoryReads::aReadLostInTransitIsTriedOnceMore()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    seed(host, "s1", 2);
    Response dropped;
    dropped.dropConnection = true;
    host->script("GET", "/v1/stories/:id/turns", dropped, 1);
    const auto client = clienttesting::clientFor(host, clock);
    Pending<Domain::Story> read(client.story(QStringLiteral("s1")));
    // The first try is lost; the second waits for the retry pause.
    QDeadlineTimer deadline(10'000);
    // Both conditions are needed: the first request has arrived and the retry timer is set. Each
    // round lets the event loop work for up to 5 ms, and the deadline ends the loop after ten
    // seconds so that the next check fails instead of hanging.
    while (!(host->count("GET", "/v1/stories/:id/turns") == 1 && clock.pending() == 1) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCOMPARE(clock.pending(), 1);
    clock.advance(600);
    QVERIFY(read.waitUntilDone());
    QCOMPARE(sequences(read.result().turns), range(1, 2));
    QCOMPARE(host->count("GET", "/v1/stories/:id/turns"), 2);
}

QTEST_GUILESS_MAIN(TestStoryReads)
#include "tst_storyreads.moc"
