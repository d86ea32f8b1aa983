/*
 * Checks how StoryStore runs a reader's change, saves a place and forks a story. A change is a
 * function the store calls with its own client, the open story and a cancel token; the store
 * adopts the story it returns when that is newer and then reads the library again. Failures go to
 * the caller as exceptions and not into lastFailure, so most tests look at both. The helpers build
 * changes that wait, fail or make one host call, and a ChangeProbe records what a change was
 * given. Probes are captured by reference and must outlive the task that fills them.
 */
#include "storytesting.h"

#include "clockpause.h"
#include "hoststate.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace storytesting;
using Busy = StoryStore::Busy;
using testsupport::Pending;

namespace {

// A change that waits `ms` of the store's clock, then answers `answer`; it
// notes what it was handed.
struct ChangeProbe {
    // Still 0 after a call means the store refused without running the change, and the optionals
    // below are then empty too.
    int calls = 0;
    std::optional<QString> endpoint;
    std::optional<QString> key;
    std::optional<Domain::Story> handed;
};

StoryStore::ReaderChange waitingChange(Clock& clock, qint64 ms, Domain::Story answer, ChangeProbe& probe)
{
    // A lambda coroutine reads its captures from the closure, not from its own frame. Whoever runs
    // this change must keep the function object alive until the task is done, since `answer` is
    // read after the pause.
    return [&clock, ms, answer, &probe](StoryClientApi& client, Domain::Story story,
                                        CancelToken) -> QCoro::Task<Domain::Story> {
        // The probe is filled before the pause, so a test can look at it while the change is still
        // waiting.
        ++probe.calls;
        probe.endpoint = client.endpoint().baseURL().toString();
        probe.key = client.accessKey();
        probe.handed = story;
        // With 0 there is no suspension here, and the change answers within the call that started
        // it.
        if (ms > 0)
            co_await pauseFor(clock, ms);
        co_return answer;
    };
}

StoryStore::ReaderChange failingChange(ChangeProbe& probe)
{
    return [&probe](StoryClientApi&, Domain::Story, CancelToken) -> QCoro::Task<Domain::Story> {
        ++probe.calls;
        throw StoryClientError::host(409, QStringLiteral("revision_conflict"), QStringLiteral("The story has changed."));
        // Never reached, but it makes the body a coroutine. Without a co_return the throw would
        // leave the call itself and not be carried by the task.
        co_return Domain::Story{};
    };
}

// Runs one of the three operations by name, with nothing to wait for.
QCoro::Task<> run(StoryStore& store, const QString& operation, ChangeProbe& probe)
{
    if (operation == "change")
        return store.changeReader(waitingChange(Clock::system(), 0, story("a", 4, 1, 3), probe));
    if (operation == "place")
        return store.saveReaderPlace(QStringLiteral("Before the bridge"));
    // forkReaderStory gives back an id, so it is wrapped to fit Task<>. The store is passed as a
    // parameter and not captured, because the temporary lambda is gone once this function returns
    // while the parameter lives in the coroutine's frame.
    return [](StoryStore& s) -> QCoro::Task<> { co_await s.forkReaderStory(QStringLiteral("New path")); }(store);
}

// A change made with the client the store hands over: a keepsake removal,
// a return to a saved point, or an undo.
StoryStore::ReaderChange clientChange(const QString& operation)
{
    // The call carries the id and revision of the story the store handed over, so a test can tell
    // from the recorded arguments which story the change was given.
    return [operation](StoryClientApi& client, Domain::Story story,
                       CancelToken cancel) -> QCoro::Task<Domain::Story> {
        if (operation == "removeKeepsake")
            co_return co_await client.removeKeepsake(story.id, QStringLiteral("keepsake_1"), story.revision,
                                                     std::move(cancel));
        if (operation == "restoreSavepoint")
            co_return co_await client.restoreSavepoint(story.id, QStringLiteral("savepoint_1"), story.revision,
                                                       std::move(cancel));
        // Any other name ends up here, so a misspelt operation runs an undo.
        co_return co_await client.undo(story.id, story.revision, std::move(cancel));
    };
}

// Runs a reader change ("removeKeepsake"), a saved place ("savepoint") or a
// fork ("fork"), each one host call of that name.
QCoro::Task<> runReaderCall(StoryStore& store, const QString& operation)
{
    if (operation == "savepoint")
        return store.saveReaderPlace(QStringLiteral("Before the bridge"));
    if (operation == "fork")
        return [](StoryStore& s) -> QCoro::Task<> { co_await s.forkReaderStory(QStringLiteral("Path")); }(store);
    return store.changeReader(clientChange(operation));
}

// Text that is not a JSON object gives an empty object, so a lookup on it yields an empty string
// or 0 and fails the comparison, not the parsing.
QJsonObject objectOf(const QString& json)
{
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

} // namespace

class TestReaderChanges : public QObject {
    Q_OBJECT
private slots:
    void refusedCallsDoNothing_data();
    void refusedCallsDoNothing();
    void waitingEraseIsSentEvenWhenRefused();
    void changeAdoptsClearsAndRefreshes_data();
    void changeAdoptsClearsAndRefreshes();
    void failedChangeReachesTheCaller();
    void staleAnswerIsCancelled_data();
    void staleAnswerIsCancelled();
    void overlappingChangesShareBranching();
    void forkSendsOnlyTheKeysGiven_data();
    void forkSendsOnlyTheKeysGiven();
    void savedPlaceSendsItsLabelUntouched();
    void readerChangesOverHttp();
    void changesUseTheStoreClient_data();
    void changesUseTheStoreClient();
    void refusedKeySignsTheReaderOut_data();
    void refusedKeySignsTheReaderOut();
};

void TestReaderChanges::refusedCallsDoNothing_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("writing");
    // Three operations in two situations make six rows, and all six expect the same refusal.
    for (const char* operation : {"change", "place", "fork"}) {
        QTest::addRow("%s without a story", operation) << QString(operation) << false;
        QTest::addRow("%s while a passage is written", operation) << QString(operation) << true;
    }
}

void TestReaderChanges::refusedCallsDoNothing()
{
    QFETCH(QString, operation);
    QFETCH(bool, writing);
    FakeStore f;
    StoryStore& store = f.store();
    std::shared_ptr<FrameFeed> feed;
    // Without `writing` no story is opened at all, which is the other ground for refusing.
    if (writing) {
        f.open(story("a", 3, 1, 2));
        feed = f.startWriting();
    }
    QSignalSpy busy(&store, &StoryStore::busyChanged);
    QSignalSpy troubles(&store, &StoryStore::lastFailureChanged);
    ChangeProbe probe;
    const auto refused = testsupport::failure<StoryClientError>(run(store, operation, probe));
    QVERIFY(refused);
    QVERIFY(refused->isHost());
    QCOMPARE(refused->status(), 409);
    QCOMPARE(refused->code(), QString("busy"));
    // The refusal reads the same in both situations: status 409, code "busy" and this one
    // sentence, also when no story is open.
    const auto trouble = StoryStore::Trouble::fromError(std::make_exception_ptr(*refused));
    QCOMPARE(trouble, (StoryStore::Trouble{"Let this passage finish first.", std::nullopt, false, false}));
    QCOMPARE(probe.calls, 0);
    QVERIFY(f.fake->calls().isEmpty());
    // The refusal comes before `branching` is set, so the busy set does not flicker, and the
    // trouble is left to the caller to show.
    QCOMPARE(busy.count(), 0);
    QCOMPARE(troubles.count(), 0);
}

void TestReaderChanges::waitingEraseIsSentEvenWhenRefused()
{
    // The operations run in a loop, each with a fresh store. A failing check leaves the whole
    // function, so the operations after it are then not tried.
    for (const QString operation : {"change", "place", "fork"}) {
        FakeStore f;
        StoryStore& store = f.store();
        // The story opens onto a passage the host is still writing; the
        // reader erases the last passage before the store has joined it.
        auto live = f.fake->hold("liveStream", std::optional<FakeStoryClients::Live>(
                                                   FakeStoryClients::Live{false, std::make_shared<FrameFeed>()}));
        f.fake->answer("storyPage", page(story("a", 3, 1, 3)));
        Pending<void> opening(store.open("a"));
        QTRY_VERIFY(live->isWaiting());
        // The erase cannot go out yet, since the store is still waiting for the live passage. It
        // is kept as pending, also after the join.
        store.beginErase();
        QVERIFY(store.pendingErase());
        live->release();
        QVERIFY(opening.waitUntilDone());
        QVERIFY(store.isGenerating());
        QVERIFY(store.pendingErase());
        f.fake->answer("erase", story("a", 4, 1, 2));
        ChangeProbe probe;
        // The caller gets the refusal because a passage is being written, but by then the waiting
        // erase has gone out: one request, nothing pending, and the change not run.
        QVERIFY(testsupport::failure<StoryClientError>(run(store, operation, probe)));
        QCOMPARE(f.fake->count("erase"), 1);
        QVERIFY(!store.pendingErase());
        QCOMPARE(probe.calls, 0);
    }
}

// The story is opened at revision 4. An answer at 5 replaces it; one at 3 is older, so 4 stays.
void TestReaderChanges::changeAdoptsClearsAndRefreshes_data()
{
    QTest::addColumn<qint64>("answeredRevision");
    QTest::addColumn<qint64>("heldRevision");
    QTest::newRow("a newer story") << qint64(5) << qint64(5);
    QTest::newRow("an older story, not adopted") << qint64(3) << qint64(4);
}

void TestReaderChanges::changeAdoptsClearsAndRefreshes()
{
    QFETCH(qint64, answeredRevision);
    QFETCH(qint64, heldRevision);
    FakeStore f;
    StoryStore& store = f.store();
    f.open(story("a", 4, 1, 3));
    // Put in place to show that a change that succeeds clears an earlier trouble, also in the row
    // where its answer is not adopted.
    store.report(std::make_exception_ptr(StoryClientError::host(409, QString(), QStringLiteral("Earlier."))));
    // A re-read of the open story under way as the change lands: the change
    // leaves the open story as it was, so the re-read's answer still counts.
    auto reread = f.fake->hold("storyPage", page(story("a", 6, 1, 5)));
    Pending<void> rereading(store.refreshStory());
    QTRY_VERIFY(reread->isWaiting());
    // Holding the library read stops the operation after the answer is adopted and before it ends,
    // which is where the checks below look.
    auto library = f.fake->hold("stories", QList<HostAPI::StorySummary>{summary("a")});
    ChangeProbe probe;
    // The change itself waits for nothing, so it has run and its answer has been dealt with when
    // this line returns. The checks that follow need no waiting.
    Pending<void> changing(store.changeReader(waitingChange(f.clock(), 0, story("a", answeredRevision, 1, 4), probe)));

    QCOMPARE(probe.calls, 1);
    QCOMPARE(probe.handed->revision, 4);
    QCOMPARE(probe.key, std::optional<QString>(store.accessKey()));
    QCOMPARE(probe.endpoint, std::optional<QString>(store.endpoint().baseURL().toString()));
    QCOMPARE(store.story()->revision, heldRevision);
    QVERIFY(!store.lastFailure());
    // `branching` holds through the library refresh.
    QVERIFY(store.isBusy(Busy::branching));
    library->release();
    QVERIFY(changing.waitUntilDone());
    changing.result();
    QVERIFY(!store.isBusy(Busy::branching));
    QCOMPARE(store.library().size(), 1);
    // The re-read begun before the change still lands in the open story.
    reread->release();
    QVERIFY(rereading.waitUntilDone());
    // Revision 6 is newer than both 5 and 4, so the re-read replaces the story in either row.
    QCOMPARE(store.story()->revision, 6);
}

void TestReaderChanges::failedChangeReachesTheCaller()
{
    FakeStore f;
    StoryStore& store = f.store();
    f.open(story("a", 4, 1, 3));
    store.report(std::make_exception_ptr(StoryClientError::host(409, QString(), QStringLiteral("Earlier."))));
    ChangeProbe probe;
    const auto failed = testsupport::failure<StoryClientError>(store.changeReader(failingChange(probe)));
    QVERIFY(failed);
    QCOMPARE(failed->code(), QString("revision_conflict"));
    QCOMPARE(probe.calls, 1);
    QCOMPARE(store.story()->revision, 4);
    // A failed change neither clears nor replaces the earlier trouble; the exception is the only
    // report.
    QCOMPARE(store.lastFailure()->message, QString("Earlier."));
    QVERIFY(!store.isBusy(Busy::branching));
    // Nothing changed as far as the store knows, so the library is not read again.
    QCOMPARE(f.fake->count("stories"), 0);

    f.fake->fail("fork", StoryClientError::unreachable("down"));
    const auto forkFailed = testsupport::failure<StoryClientError>(store.forkReaderStory(QStringLiteral("Path")));
    QVERIFY(forkFailed && forkFailed->kind() == StoryClientError::Kind::unreachable);
    QCOMPARE(store.lastFailure()->message, QString("Earlier."));
    QVERIFY(!store.isBusy(Busy::branching));
    // Even a fork that could not reach the host leaves the connection state alone.
    QVERIFY(store.connection().state() != StoryStore::Connection::State::unreachable);
}

void TestReaderChanges::staleAnswerIsCancelled_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("move");
    for (const char* operation : {"change", "fork"}) {
        QTest::addRow("%s, another story opened", operation) << QString(operation) << "open";
        QTest::addRow("%s, the story closed", operation) << QString(operation) << "close";
    }
}

// The operation starts in story "a" and is answered after the reader has left it. The host may
// have saved it by then, so the caller gets ReaderChangeCancelled, not an ordinary return.
void TestReaderChanges::staleAnswerIsCancelled()
{
    QFETCH(QString, operation);
    QFETCH(QString, move);
    FakeStore f;
    StoryStore& store = f.store();
    f.open(story("a", 4, 1, 3));
    ChangeProbe probe;
    // Only the fork rows use this held answer. The change rows wait on the clock for 1000 ms, and
    // both endings are triggered one after the other below, so one body serves all rows.
    auto forked = f.fake->hold("fork", story("a_path", 1, 1, 3));
    Pending<void> changing(
        operation == "change"
            ? store.changeReader(waitingChange(f.clock(), 1000, story("a", 5, 1, 4), probe))
            : [](StoryStore& s) -> QCoro::Task<> { co_await s.forkReaderStory(QStringLiteral("Path")); }(store));
    QVERIFY(store.isBusy(Busy::branching));
    if (move == "open") {
        f.fake->answer("storyPage", page(story("b", 2, 1, 1)));
        finish(store.open("b"));
    } else {
        f.closeVanished();
    }
    // Cleared after the move, so that the empty record further down shows the late answer starts
    // no library read.
    f.fake->clearCalls();
    f.clock().advance(1000);
    forked->release();
    QVERIFY(changing.waitUntilDone());
    const auto cancelled = changing.error<StoryStore::ReaderChangeCancelled>();
    QVERIFY(cancelled);
    // The screen must not read it as "nothing happened".
    const auto trouble = StoryStore::Trouble::fromError(std::make_exception_ptr(*cancelled));
    QCOMPARE(trouble.message, QString("This may already be saved in the story you left. Check it before doing it again."));
    QVERIFY(!trouble.suggestion);
    QCOMPARE(store.story().has_value(), move == "open");
    // In the open rows "b" must stay in place; a late answer for "a" may not bring the old story
    // back.
    if (store.story())
        QCOMPARE(store.story()->id, QString("b"));
    QVERIFY(f.fake->calls().isEmpty());
    QVERIFY(!store.isBusy(Busy::branching));
    QVERIFY(!store.lastFailure());
}

// Two changes run side by side, due after 1000 and 2000 ms. The first to end takes `branching` out
// while the second still runs, so a clear `branching` does not prove that no change is under way.
void TestReaderChanges::overlappingChangesShareBranching()
{
    FakeStore f;
    StoryStore& store = f.store();
    f.open(story("a", 4, 1, 3));
    ChangeProbe first;
    ChangeProbe second;
    Pending<void> a(store.changeReader(waitingChange(f.clock(), 1000, story("a", 5, 1, 4), first)));
    Pending<void> b(store.changeReader(waitingChange(f.clock(), 2000, story("a", 6, 1, 5), second)));
    f.clock().advance(1000);
    QVERIFY(a.waitUntilDone());
    // A set, not a count: the first to end takes the member out.
    QVERIFY(!store.isBusy(Busy::branching));
    QVERIFY(!b.isDone());
    f.clock().advance(1000);
    QVERIFY(b.waitUntilDone());
    // The second answer is still adopted: 6 is newer than the 5 the first one brought.
    QCOMPARE(store.story()->revision, 6);
}

// The bodies are compared as exact text, so the order of the keys counts as well as their
// presence. An argument left empty must add no key, not one with an empty value.
void TestReaderChanges::forkSendsOnlyTheKeysGiven_data()
{
    QTest::addColumn<std::optional<QString>>("title");
    QTest::addColumn<std::optional<QString>>("turnID");
    QTest::addColumn<std::optional<QString>>("savepointID");
    QTest::addColumn<QString>("body");
    const std::optional<QString> none;
    QTest::newRow("a title") << std::optional<QString>("Path") << none << none << R"({"revision":4,"title":"Path"})";
    QTest::newRow("a title and a passage") << std::optional<QString>("Path") << std::optional<QString>("turn_2") << none
                                           << R"({"revision":4,"title":"Path","turnId":"turn_2"})";
    QTest::newRow("a saved point, no title") << none << none << std::optional<QString>("savepoint_1")
                                             << R"({"revision":4,"savepointId":"savepoint_1"})";
}

void TestReaderChanges::forkSendsOnlyTheKeysGiven()
{
    QFETCH(std::optional<QString>, title);
    QFETCH(std::optional<QString>, turnID);
    QFETCH(std::optional<QString>, savepointID);
    QFETCH(QString, body);
    FakeStore f;
    StoryStore& store = f.store();
    f.open(story("a", 4, 1, 3));
    store.report(std::make_exception_ptr(StoryClientError::host(409, QString(), QStringLiteral("Earlier."))));
    f.fake->answer("fork", story("a_path_1", 1, 1, 2));
    f.fake->setDefault("stories", QList<HostAPI::StorySummary>{summary("a"), summary("a_path_1")});
    // The third argument is empty in each row, so no body has a key for it.
    const QString id = testsupport::await(store.forkReaderStory(title, turnID, std::nullopt, savepointID));
    QCOMPARE(id, QString("a_path_1"));
    QCOMPARE(f.fake->callsOf("fork").front().arguments, QStringList({"a", body}));
    // Forking does not move the reader: "a" stays open, and the new story shows up only as the
    // returned id and in the library.
    QCOMPARE(store.story()->id, QString("a"));
    QCOMPARE(store.library().size(), 2);
    QVERIFY(!store.isBusy(Busy::branching));
}

void TestReaderChanges::savedPlaceSendsItsLabelUntouched()
{
    FakeStore f;
    StoryStore& store = f.store();
    f.open(story("a", 4, 1, 3));
    QSignalSpy busy(&store, &StoryStore::busyChanged);
    QSignalSpy stories(&store, &StoryStore::storyChanged);
    testsupport::await(store.saveReaderPlace(QStringLiteral("  Before the bridge\n")));
    // A null QString still sends the key, with an empty string as its value; the store does not
    // judge the label.
    testsupport::await(store.saveReaderPlace(QString()));
    const auto calls = f.fake->callsOf("savepoint");
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls.front().arguments.front(), QString("a"));
    QCOMPARE(objectOf(calls.front().arguments.back()).value("label").toString(), QString("  Before the bridge\n"));
    QCOMPARE(objectOf(calls.front().arguments.back()).value("revision").toInt(), 4);
    QCOMPARE(calls.back().arguments.back(), QString(R"({"revision":4,"label":""})"));
    // Unlike a change or a fork, saving a place does not touch the busy set, the open story or the
    // library.
    QCOMPARE(busy.count(), 0);
    QCOMPARE(stories.count(), 0);
    QCOMPARE(f.fake->count("stories"), 0);

    f.fake->fail("savepoint", StoryClientError::host(400, QString(), QStringLiteral("A label, please.")));
    const auto failed = testsupport::failure<StoryClientError>(store.saveReaderPlace(QString()));
    QVERIFY(failed && failed->status() == 400);
    // The host's 400 reaches the caller and is not stored as a trouble.
    QVERIFY(!store.lastFailure());
}

// The three steps depend on their order. The roll brings the story to revision 5, and the place
// and the fork after it both send that 5.
void TestReaderChanges::readerChangesOverHttp()
{
    testsupport::StoreHarness harness;
    {
        auto guard = harness.host().lock();
        storyhost::seedStory(harness.host().state(), "lantern", 3);
    }
    StoryStore& store = harness.store();
    finish(store.open("lantern"));

    // A tabletop roll, sent by the change with the client it was handed.
    testsupport::await(store.changeReader([](StoryClientApi& client, Domain::Story story,
                                             CancelToken cancel) -> QCoro::Task<Domain::Story> {
        // The roll is built from the story handed in and not from the store, so its revision is
        // the one the store passed to this change.
        HostAPI::RollRequest roll;
        roll.revision = story.revision;
        roll.expression = QStringLiteral("1d6");
        co_return co_await client.roll(story.id, roll, std::move(cancel));
    }));
    QCOMPARE(store.story()->revision, 5);
    QCOMPARE(store.story()->reader->rolls.size(), 1);
    // The client handed over carries the reader's key: the request arrives with it as a bearer
    // token.
    QCOMPARE(harness.host().requests("POST", "/v1/stories/:id/rolls").front().header("Authorization"),
             std::string("Bearer ") + storyhost::kTestAccessKey);

    testsupport::await(store.saveReaderPlace(QStringLiteral(" Before the bridge ")));
    QCOMPARE(harness.host().requests("POST", "/v1/stories/:id/savepoints").front().body,
             std::string(R"({"revision":5,"label":" Before the bridge "})"));

    const QString forked = testsupport::await(store.forkReaderStory(QStringLiteral("The other road"), QStringLiteral("turn_2")));
    QCOMPARE(forked, QString("lantern_path_1"));
    // Still revision 5: saving a place just before did not move the open story on.
    QCOMPARE(harness.host().requests("POST", "/v1/stories/:id/fork").front().body,
             std::string(R"({"revision":5,"title":"The other road","turnId":"turn_2"})"));
    QCOMPARE(store.story()->id, QString("lantern"));
    QStringList listed;
    for (const auto& summary : store.library())
        listed.append(summary.id);
    // The fork has refreshed the library by the time its task is done, so the new story is already
    // listed.
    QVERIFY(listed.contains("lantern_path_1"));
}

// The trailing "4" is the revision of the open story. An undo names no item, so it has one
// argument fewer.
void TestReaderChanges::changesUseTheStoreClient_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("a keepsake removed") << "removeKeepsake" << QStringList({"a", "keepsake_1", "4"});
    QTest::newRow("a saved point restored") << "restoreSavepoint" << QStringList({"a", "savepoint_1", "4"});
    QTest::newRow("a move undone") << "undo" << QStringList({"a", "4"});
}

void TestReaderChanges::changesUseTheStoreClient()
{
    QFETCH(QString, operation);
    QFETCH(QStringList, arguments);
    FakeStore f;
    StoryStore& store = f.store();
    f.open(story("a", 4, 1, 3));
    // Clears what opening the story recorded, so the list of operations at the end holds only what
    // the change caused.
    f.fake->clearCalls();
    // The operation's name serves twice: it picks the client call in clientChange() and the fake's
    // scripted answer.
    f.fake->answer(operation, story("a", 5, 1, 3));
    testsupport::await(store.changeReader(clientChange(operation)));
    // The change went out through the store's own client, with the reader's key.
    const auto calls = f.fake->callsOf(operation);
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.front().arguments, arguments);
    QCOMPARE(calls.front().accessKey, store.accessKey());
    // Without this check two empty keys would compare equal and the line above would prove
    // nothing.
    QVERIFY(!store.accessKey().isEmpty());
    QCOMPARE(store.story()->revision, 5);
    // The order is part of the check: first the change, then the library read that follows it.
    QCOMPARE(f.fake->operations(), QStringList({operation, "stories"}));
}

void TestReaderChanges::refusedKeySignsTheReaderOut_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("signsOut");
    // These are the names the fake knows the calls by, so one string both scripts the failure and
    // selects the call. Four operations with three statuses make twelve rows; 401 and 403 end the
    // session, 409 does not.
    for (const char* operation : {"removeKeepsake", "restoreSavepoint", "savepoint", "fork"}) {
        QTest::addRow("%s refused with 401", operation) << QString(operation) << 401 << true;
        QTest::addRow("%s refused with 403", operation) << QString(operation) << 403 << true;
        QTest::addRow("%s in conflict", operation) << QString(operation) << 409 << false;
    }
}

void TestReaderChanges::refusedKeySignsTheReaderOut()
{
    QFETCH(QString, operation);
    QFETCH(int, status);
    QFETCH(bool, signsOut);
    FakeStore f;
    StoryStore& store = f.store();
    f.open(story("a", 4, 1, 3));
    // Copied now, because a refused key is emptied in the store, and the conflict rows need the
    // old value to compare with.
    const QString key = store.accessKey();
    QVERIFY(!key.isEmpty());
    f.fake->fail(operation, StoryClientError::host(status, QStringLiteral("refused"), QStringLiteral("No.")));
    // The screen that asked still hears of the failure itself.
    const auto failed = testsupport::failure<StoryClientError>(runReaderCall(store, operation));
    QVERIFY(failed);
    QCOMPARE(failed->status(), status);
    // One request only: the store does not try again after a refusal.
    QCOMPARE(f.fake->count(operation), 1);
    if (signsOut) {
        // As a refused library read does: the session ends and says why.
        QVERIFY(store.accessKey().isEmpty());
        QVERIFY(!store.story());
        QCOMPARE(store.sessionNotice(), std::optional<StoryStore::Trouble>(StoryStore::Trouble::sessionEnded()));
    } else {
        // A conflict says nothing about the key, so the session, the story and its revision stay
        // as they were.
        QCOMPARE(store.accessKey(), key);
        QCOMPARE(store.story()->revision, 4);
        QVERIFY(!store.sessionNotice());
    }
    // Holds in all rows: the end of a session is told through sessionNotice, and a conflict only
    // through the exception.
    QVERIFY(!store.lastFailure());
    QVERIFY(!store.isBusy(Busy::branching));
}

QTEST_GUILESS_MAIN(TestReaderChanges)
#include "tst_readerchanges.moc"
