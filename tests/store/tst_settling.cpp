#include "passagetesting.h"
#include "exceptionvalue.h"
#include "story/failedpassage.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace passagetesting;
Q_DECLARE_METATYPE(std::optional<Trouble>)

namespace {

HostAPI::StreamEvent turnFrame(Domain::Turn t, std::optional<Domain::Story> s = std::nullopt)
{
    auto frame = frames::of("turn");
    frame.turn = std::move(t);
    frame.story = std::move(s);
    return frame;
}

// A story open at revision 7 (turns 1 to 5) whose passage, the reader's
// move "Go.", ended in the host's error frame with `message`; the check of
// the saved story that follows waits for the test.
struct Failed {
    FakeStore f;
    std::shared_ptr<FakeStoryClients::Held> check;

    Failed(const QString& message, const HostAPI::TurnPageResponse& saved,
           testsupport::StoreHarness::Options options = {})
        : f(std::move(options))
    {
        f.open(story("s1", 7, 1, 5));
        auto feed = f.fake->stream("streamTurn");
        f.store().send(Mode::act, "Go.");
        check = f.fake->hold("storyPage", saved);
        feed->push(frames::error(message));
        feed->end();
    }
};

// Fails the reader's move "Go." on the open story as the host would for
// `failure`: a refusal for want of a plan answers the request itself with
// status 402 and the code "plan"; any other failure is an error frame that
// ends the stream.
void failMove(FakeStore& f, const Trouble& failure)
{
    if (failure.needsPlan) {
        f.fake->fail("streamTurn", StoryClientError::host(402, "plan", failure.message));
        f.store().send(Mode::act, "Go.");
        return;
    }
    auto feed = f.fake->stream("streamTurn");
    f.store().send(Mode::act, "Go.");
    feed->push(frames::error(failure.message));
    feed->end();
}

} // namespace

class TestSettling : public QObject {
    Q_OBJECT
private slots:
    void aSettledStreamAdoptsThenRefreshes();
    void aLowerRevisionSnapshotLoses();
    void theMoveIsRemovedOnlyForTheReadersOwnPassage_data();
    void theMoveIsRemovedOnlyForTheReadersOwnPassage();
    void theSettledMoveLeavesTheFileAfterItsTurnForGood();
    void aFailureShowsTwoStages_data();
    void aFailureShowsTwoStages();
    void aCalmFailureIsToldCalmly();
    void aCheckAfterAnotherStreamOrStoryChangesNothing_data();
    void aCheckAfterAnotherStreamOrStoryChangesNothing();
    void tryAgain_data();
    void tryAgain();
    void tryAgainTwiceQuicklySendsOnce();
    void noFailedRevisionCountsAsChanged();
};

void TestSettling::aSettledStreamAdoptsThenRefreshes()
{
    FakeStore f;
    StoryStore& store = f.store();
    // The reader paged back: turns 1 to 40 are held.
    f.open(story("s1", 10, 1, 40));
    auto feed = f.fake->stream("streamTurn");
    store.send(Mode::act, "Go.");
    QVERIFY(f.asked("streamTurn"));
    Domain::Story snapshot = story("s1", 11, 18, 40);
    snapshot.turns.append(writtenTurn(41, "The gate opens."));
    feed->push(frames::delta("The gate"));
    feed->push(turnFrame(snapshot.turns.last(), snapshot));
    // The re-read after the passage finds a turn written since.
    Domain::Story reread = snapshot;
    reread.revision = 12;
    reread.turns.append(writtenTurn(42, "The road bends."));
    f.fake->answer("storyPage", page(reread));

    // At the commit the story is adopted and the move removed; the re-reads come after it.
    QStringList callsAtCommit;
    connect(&store, &StoryStore::generationChanged, this, [&] {
        if (!store.generation())
            callsAtCommit = f.fake->operations();
    });
    feed->push(frames::done(11));
    QCOMPARE(callsAtCommit, QStringList({"streamTurn"}));
    QVERIFY(!store.generation());
    QCOMPARE(sequences(store.story()->turns), range(1, 41));
    QCOMPARE(store.story()->revision, 11);
    QVERIFY(!storedMove(f.harness.settings()));
    QTRY_COMPARE(f.fake->count("stories"), 1);
    QCOMPARE(f.fake->count("storyPage"), 1);
    QCOMPARE(f.fake->count("streamTurn"), 1);
    QTRY_COMPARE(store.story()->revision, 12);

    // The settled copy went with the passage: the next passage's revision
    // goes onto the story as re-read (turn 42 included), not onto that copy.
    auto next = f.fake->stream("streamTurn");
    // A move of its own, past the double-press window of the last.
    f.harness.clock().advance(1'000);
    store.send(Mode::act, "On.");
    QVERIFY(f.asked("streamTurn", 2));
    next->push(frames::done(13));
    QVERIFY(!store.generation());
    QCOMPARE(store.story()->revision, 13);
    QCOMPARE(store.story()->turns.last().sequence, 42);
}

void TestSettling::aLowerRevisionSnapshotLoses()
{
    FakeStore f;
    StoryStore& store = f.store();
    f.open(story("s1", 10, 1, 5));
    auto feed = f.fake->stream("streamTurn");
    store.send(Mode::act, "Go.");
    QVERIFY(f.asked("streamTurn"));
    auto done = frames::done();
    done.story = story("s1", 9, 1, 6);
    feed->push(done);
    QVERIFY(!store.generation());
    QCOMPARE(store.story()->revision, 10);
    QCOMPARE(sequences(store.story()->turns), range(1, 5));
}

void TestSettling::theMoveIsRemovedOnlyForTheReadersOwnPassage_data()
{
    QTest::addColumn<QString>("passage");
    QTest::addColumn<bool>("removed");
    QTest::newRow("the reader's move") << "move" << true;
    QTest::newRow("a joined passage") << "joined" << false;
    QTest::newRow("a rewrite") << "rewrite" << false;
}

void TestSettling::theMoveIsRemovedOnlyForTheReadersOwnPassage()
{
    QFETCH(QString, passage);
    QFETCH(bool, removed);
    FakeStore f;
    StoryStore& store = f.store();
    std::shared_ptr<FrameFeed> feed;
    if (passage == "joined") {
        // The story opens onto a passage the host is writing of its own accord.
        feed = f.fake->live();
        f.open(story("s1", 7, 1, 5));
        QVERIFY(store.generation() && store.generation()->adopted);
    } else {
        f.open(story("s1", 7, 1, 5));
        feed = f.fake->stream(passage == "move" ? "streamTurn" : "streamRetry");
        if (passage == "move") {
            store.send(Mode::act, "Go.");
            QVERIFY(f.asked("streamTurn"));
        } else {
            store.retryLatest();
        }
    }
    storeMove(f.harness.settings(), {.storyID = "s1", .text = "Go.", .turnCount = 5, .revision = 7});
    feed->push(frames::done());
    QVERIFY(!f.store().generation());
    QCOMPARE(storedMove(f.harness.settings()).has_value(), !removed);
    QVERIFY(!f.store().lastFailure());
}

void TestSettling::theSettledMoveLeavesTheFileAfterItsTurnForGood()
{
    FakeStore f;
    StoryStore& store = f.store();
    const auto moveInFile = [&] {
        QFile file(f.harness.settingsPath());
        return file.open(QIODevice::ReadOnly) &&
               QJsonDocument::fromJson(file.readAll()).object().contains(pendingActionKey);
    };
    f.open(story("s1", 7, 1, 5));
    auto feed = f.fake->stream("streamTurn");
    store.send(Mode::act, "Go.");
    QVERIFY(f.asked("streamTurn"));
    QVERIFY(moveInFile());

    // The settling turn forgets the move but leaves the file to be written
    // later, off the main thread.
    std::optional<bool> inFileAtCommit;
    connect(&store, &StoryStore::generationChanged, this, [&] {
        if (!store.generation())
            inFileAtCommit = moveInFile();
    });
    f.fake->answer("storyPage", page(story("s1", 8, 1, 6)));
    feed->push(frames::done(8));
    QVERIFY(!store.generation());
    QVERIFY(!storedMove(f.harness.settings()));
    QCOMPARE(inFileAtCommit, std::optional<bool>(true));
    QTRY_VERIFY(!moveInFile());

    // A restart finds no move to tell the reader about.
    StoryStore& again = f.harness.restart();
    QVERIFY(!storedMove(f.harness.settings()));
    f.open(story("s1", 8, 1, 6));
    QVERIFY(!again.lastFailure());
    QVERIFY(!again.lastFailedOrigin());
}

void TestSettling::aFailureShowsTwoStages_data()
{
    QTest::addColumn<Trouble>("failure");
    QTest::addColumn<std::optional<HostAPI::TurnPageResponse>>("saved");  // none: the read fails
    QTest::addColumn<std::optional<Trouble>>("shown");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<bool>("kept");

    const Trouble loud{"The writer fell silent.", std::nullopt, false, false};
    const Trouble plan{"Your plan has no passages left.", std::nullopt, true, false};
    const auto unchanged = std::optional(page(story("s1", 7, 1, 5)));
    Domain::Story written = story("s1", 8, 1, 5);
    written.turns.append(moveTurn(6, Mode::act, "Go."));

    QTest::newRow("not calm, nothing written")
        << loud << unchanged
        << std::optional(Trouble{loud.message, "Your saved story is shown. We’ll check it again before retrying.", false,
                                 false})
        << true << true;
    QTest::newRow("a plan refusal offers only the plans")
        << plan << unchanged << std::optional(Trouble{plan.message, "Your story is as you left it.", true, false})
        << false << false;
    QTest::newRow("written after all") << loud << std::optional(page(written)) << std::optional<Trouble>() << false
                                       << false;
    QTest::newRow("moved on without the move")
        << loud << std::optional(page(story("s1", 8, 1, 6)))
        << std::optional(Trouble{"The story moved on before your last move was written.",
                                 "Read the latest passage, then send it again if you still want it.", false, true})
        << true << true;
    QTest::newRow("the check cannot read the story")
        << loud << std::optional<HostAPI::TurnPageResponse>()
        << std::optional(Trouble{"The connection was interrupted.",
                                 "We could not check whether the passage was saved. Reconnect and try again.", false,
                                 false})
        << true << true;
}

void TestSettling::aFailureShowsTwoStages()
{
    QFETCH(Trouble, failure);
    QFETCH(std::optional<HostAPI::TurnPageResponse>, saved);
    QFETCH(std::optional<Trouble>, shown);
    QFETCH(bool, offered);
    QFETCH(bool, kept);

    FakeStore f;
    StoryStore& store = f.store();
    f.open(story("s1", 7, 1, 5));
    auto check = saved ? f.fake->hold("storyPage", *saved)
                       : f.fake->holdFailure("storyPage", StoryClientError::unreachable("down"));
    failMove(f, failure);
    QTRY_VERIFY(!store.generation());

    // First the failure itself, while the saved story is checked.
    QCOMPARE(store.lastFailure(), std::optional<Trouble>(Trouble{failure.message, "Checking your saved story…",
                                                                 failure.needsPlan, failure.calm}));
    QVERIFY(!store.lastFailedOrigin());
    QCOMPARE(store.failedRevision(), std::optional<qint64>(7));
    QVERIFY(!store.generation());
    QTRY_VERIFY(check->isWaiting());

    check->release();
    QTRY_VERIFY(!check->isWaiting());
    QCOMPARE(store.lastFailure(), shown);
    QCOMPARE(store.lastFailedOrigin().has_value(), offered);
    if (offered)
        QCOMPARE(*store.lastFailedOrigin(), Origin::action(Mode::act, "Go."));
    QCOMPARE(storedMove(f.harness.settings()).has_value(), kept);
    // Only the reader's own send: settling sends nothing again.
    QCOMPARE(f.fake->count("streamTurn"), 1);
}

// A calm failure (one the app deals with by itself) is told as calm in both
// stages: while the saved story is checked, and once it shows nothing written.
void TestSettling::aCalmFailureIsToldCalmly()
{
    TurnGeneration ended(Origin::action(Mode::act, "Go."), 7);
    ended.failure = QStringLiteral("This passage didn't finish.");
    ended.failureIsCalm = true;
    QCOMPARE(FailedPassage::whileChecking(ended),
             Trouble({"This passage didn't finish.", "Checking your saved story…", false, true}));
    QCOMPARE(FailedPassage::nothingWritten(ended),
             Trouble({"This passage didn't finish.", "Your story is as you left it.", false, true}));
}

void TestSettling::aCheckAfterAnotherStreamOrStoryChangesNothing_data()
{
    QTest::addColumn<bool>("anotherStory");
    QTest::newRow("a new move") << false;
    QTest::newRow("another story") << true;
}

void TestSettling::aCheckAfterAnotherStreamOrStoryChangesNothing()
{
    QFETCH(bool, anotherStory);
    Failed failed("The writer fell silent.", page(story("s1", 9, 1, 7)));
    FakeStore& f = failed.f;
    StoryStore& store = f.store();
    QTRY_VERIFY(failed.check->isWaiting());
    if (anotherStory) {
        f.fake->answer("storyPage", page(story("s2", 3, 1, 2)));
        finish(store.open("s2"));
    } else {
        f.fake->stream("streamTurn");
        // A move of its own, past the double-press window of the last.
        f.harness.clock().advance(1'000);
        store.send(Mode::act, "Run.");
    }
    const auto storyBefore = store.story();
    const auto failureBefore = store.lastFailure();
    failed.check->release();
    testsupport::settle();
    QCOMPARE(store.story(), storyBefore);
    QCOMPARE(store.lastFailure(), failureBefore);
    QVERIFY(!store.lastFailedOrigin());
}

void TestSettling::tryAgain_data()
{
    QTest::addColumn<TurnGeneration::Origin>("origin");
    QTest::addColumn<std::optional<HostAPI::TurnPageResponse>>("saved");  // none: offline
    QTest::addColumn<QString>("sent");      // the stream operation, or empty
    QTest::addColumn<QString>("message");   // the trouble after, or empty

    const Origin move = Origin::action(Mode::act, "Go.");
    const auto unchanged = std::optional(page(story("s1", 7, 1, 5)));
    Domain::Story written = story("s1", 8, 1, 5);
    written.turns.append(moveTurn(6, Mode::act, "Go."));
    QTest::newRow("unchanged: the move once more") << move << unchanged << "streamTurn" << QString();
    QTest::newRow("unchanged: the rewrite once more")
        << Origin::retry(Director::quieter, " softer") << unchanged << "streamRetry" << QString();
    QTest::newRow("moved on: nothing sent, the check explains")
        << move << std::optional(page(story("s1", 8, 1, 6))) << QString()
        << "The story moved on before your last move was written.";
    QTest::newRow("moved on with the move written") << move << std::optional(page(written)) << QString() << QString();
    QTest::newRow("offline") << move << std::optional<HostAPI::TurnPageResponse>() << QString()
                             << "Could not check your saved story.";
}

void TestSettling::tryAgain()
{
    QFETCH(TurnGeneration::Origin, origin);
    QFETCH(std::optional<HostAPI::TurnPageResponse>, saved);
    QFETCH(QString, sent);
    QFETCH(QString, message);

    FakeStore f;
    StoryStore& store = f.store();
    f.open(story("s1", 7, 1, 5));
    // The move or rewrite failed at revision 7 and the host wrote nothing:
    // "Try again" is offered.
    auto feed = f.fake->stream(origin.isRetry() ? "streamRetry" : "streamTurn");
    if (const auto* retry = origin.asRetry())
        store.retryLatest(retry->director, retry->text);
    else
        store.send(Mode::act, "Go.");
    f.fake->answer("storyPage", page(story("s1", 7, 1, 5)));
    feed->push(frames::error("The writer fell silent."));
    feed->end();
    QTRY_COMPARE(store.lastFailedOrigin(), std::optional<Origin>(origin));
    QCOMPARE(store.failedRevision(), std::optional<qint64>(7));
    QCOMPARE(store.lastFailure(),
             std::optional<Trouble>(Trouble{"The writer fell silent.",
                                            "Your saved story is shown. We’ll check it again before retrying.", false,
                                            false}));
    storeMove(f.harness.settings(), {.storyID = "s1", .text = "Go.", .turnCount = 5, .revision = 7});
    f.fake->clearCalls();
    if (saved)
        f.fake->answer("storyPage", *saved);
    else
        f.fake->fail("storyPage", StoryClientError::unreachable("down"));
    f.fake->stream("streamTurn");
    f.fake->stream("streamRetry");

    store.retryFailed(origin);
    QTRY_COMPARE(f.fake->count("storyPage"), 1);
    QCOMPARE(f.fake->count("streamTurn"), sent == "streamTurn" ? 1 : 0);
    QCOMPARE(f.fake->count("streamRetry"), sent == "streamRetry" ? 1 : 0);
    QCOMPARE(store.lastFailure() ? store.lastFailure()->message : QString(), message);
    if (!sent.isEmpty()) {
        const QJsonObject body = bodyOf(f.fake->callsOf(sent).value(0));
        QCOMPARE(body.value("expectedRevision").toInteger(), 7);
        QCOMPARE(store.generation()->origin, origin);
    }
    if (!saved)
        QCOMPARE(store.lastFailedOrigin(), std::optional<Origin>(origin));  // still offered
}

void TestSettling::tryAgainTwiceQuicklySendsOnce()
{
    FakeStore f;
    StoryStore& store = f.store();
    f.open(story("s1", 7, 1, 5));
    f.failWriting();
    const Origin move = Origin::action(Mode::act, "Go on.");
    QCOMPARE(store.lastFailedOrigin(), std::optional<Origin>(move));
    QCOMPARE(store.failedRevision(), std::optional<qint64>(7));
    auto first = f.fake->hold("storyPage", page(story("s1", 7, 1, 5)));
    auto second = f.fake->hold("storyPage", page(story("s1", 7, 1, 5)));
    f.fake->stream("streamTurn");
    store.retryFailed(move);
    store.retryFailed(move);
    first->release();
    second->release();
    QTRY_VERIFY(!second->isWaiting());
    testsupport::settle();
    QCOMPARE(f.fake->count("streamTurn"), 1);

    // Nothing is checked while a passage is being written or without a story.
    QVERIFY(store.isGenerating());
    store.retryFailed(move);
    store.cancelGeneration(false);
    QCOMPARE(f.fake->count("storyPage"), 2);
    f.closeVanished();
    const int reads = f.fake->count("storyPage");
    store.retryFailed(move);
    testsupport::settle();
    QCOMPARE(f.fake->count("storyPage"), reads);
}

// "Try again" with no failed revision noted counts the story as changed, so
// nothing is sent again; with one, only a different saved revision does.
void TestSettling::noFailedRevisionCountsAsChanged()
{
    QVERIFY(FailedPassage::storyChanged(std::nullopt, 7));
    QVERIFY(FailedPassage::storyChanged(7, 8));
    QVERIFY(!FailedPassage::storyChanged(7, 7));
}

QTEST_GUILESS_MAIN(TestSettling)
#include "tst_settling.moc"
