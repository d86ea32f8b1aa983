#include "laterrequest.h"
#include "storytesting.h"
#include "refusedkey.h"

#include "durations.h"
#include "hoststate.h"

#include <QSignalSpy>
#include <QTest>

using namespace storytesting;
using Busy = StoryStore::Busy;
using Status = Domain::ImageJobStatus;
using testsupport::Pending;

namespace {

constexpr qint64 pollMs = 2000;

// A store on the fake client with story "a" open and a ready image runner.
struct ImageStore : FakeStore {
    ImageStore()
    {
        fake->answer("health", imageHealth(true));
        if (!testsupport::finish(store().probe({})))
            qFatal("The host did not answer the probe.");
        open(story("a", 3, 1, 2));
    }
};

QStringList idsOf(const QList<Domain::ImageJob>& jobs)
{
    QStringList ids;
    for (const auto& j : jobs)
        ids.append(j.id);
    return ids;
}

HostAPI::VisualDirectorResponse directorAnswer(QList<Domain::ImageJob> jobs)
{
    HostAPI::VisualDirectorResponse answer;
    answer.route = QStringLiteral("director/standard");
    answer.jobs = std::move(jobs);
    return answer;
}

Domain::VisualBible bible(const QString& characterID, const QString& look)
{
    Domain::VisualBible b;
    b.characterID = characterID;
    b.canonicalAppearance = look;
    return b;
}

HostAPI::UpdateVisualBibleRequest lookChange(const QString& look)
{
    HostAPI::UpdateVisualBibleRequest change;
    change.canonicalAppearance = look;
    return change;
}

} // namespace

class TestImages : public QObject {
    Q_OBJECT
private slots:
    void withoutAReadyRunnerTheListEmpties_data();
    void withoutAReadyRunnerTheListEmpties();
    void pollFollowsActiveJobsThenRereadsOnce();
    void pollEndsQuietly_data();
    void pollEndsQuietly();
    void lateEndOfACancelledPollLeavesTheNextAlone_data();
    void lateEndOfACancelledPollLeavesTheNextAlone();
    void outsideCancelAndRestartLeaveOnePoll();
    void mergeReplacesInPlaceOrAppends();
    void cancelAndRetry();
    void directVisuals_data();
    void directVisuals();
    void illustrate_data();
    void illustrate();
    void sceneCacheDropsInInsertionOrder();
    void overlappingFetchesOfOnePicture();
    void noStoryOrEmptyReferenceGivesNone();
    void visualBiblesSendNothingUseless();
    void visualBiblesKeepTheRequestedID();
    void lateVisualBibleIsDropped();
    void jobsMoveOnOverHttp();

private:
    void fillCache(StoryStore& store, int first, int last)
    {
        for (int n = first; n <= last; ++n)
            QVERIFY(finish(store.sceneImageData(QStringLiteral("image_%1").arg(n))));
    }
};

void TestImages::withoutAReadyRunnerTheListEmpties_data()
{
    QTest::addColumn<bool>("ready");
    QTest::newRow("no ready connection") << false;
    QTest::newRow("ready, the runner is not") << true;
}

void TestImages::withoutAReadyRunnerTheListEmpties()
{
    QFETCH(bool, ready);
    ImageStore f;
    StoryStore& store = f.store();
    // A picture under way is being followed.
    f.fake->setDefault("imageJobs", QList<Domain::ImageJob>{job("j1", Status::running)});
    finish(store.refreshImageJobs());
    QCOMPARE(idsOf(store.activeImageJobs()), QStringList({"j1"}));
    if (ready) {
        // The host answers again, its image runner no longer ready.
        f.fake->answer("health", imageHealth(false));
        QVERIFY(finish(store.probe({})));
        QVERIFY(store.connection().isReady());
    } else {
        // The host stops answering past the grace a ready connection is given.
        f.fake->fail("health", StoryClientError::unreachable("down"), 100);
        QVERIFY(!finish(store.probe({})));
        f.clock().advance(StoreTimes::ms(StoreTimes::readyGrace));
        QVERIFY(!finish(store.probe({})));
        QCOMPARE(store.connection().state(), StoryStore::Connection::State::unreachable);
    }
    f.fake->clearCalls();
    QSignalSpy busy(&store, &StoryStore::busyChanged);
    finish(store.refreshImageJobs());
    QVERIFY(store.imageJobs().isEmpty());
    QVERIFY(f.fake->calls().isEmpty());
    QCOMPARE(busy.count(), 0);
    // The poll is over: the picture is asked about no more.
    f.clock().advance(5 * pollMs);
    QCOMPARE(f.fake->count("imageJobs"), 0);

    // With the runner ready again, the next picture under way is followed afresh.
    f.fake->clearScripts("health");
    f.fake->setDefault("health", imageHealth(true));
    QVERIFY(finish(store.probe({})));
    finish(store.refreshImageJobs());
    const int reads = f.fake->count("imageJobs");
    QCOMPARE(reads, 1);
    f.clock().advance(pollMs);
    QCOMPARE(f.fake->count("imageJobs"), reads + 1);
}

void TestImages::pollFollowsActiveJobsThenRereadsOnce()
{
    ImageStore f;
    StoryStore& store = f.store();
    auto held = f.fake->hold("imageJobs", QList<Domain::ImageJob>{job("j1", Status::complete), job("j2", Status::queued)});
    Pending<void> refreshing(store.refreshImageJobs());
    QVERIFY(store.isBusy(Busy::imageJobs));
    held->release();
    QVERIFY(refreshing.waitUntilDone());
    QVERIFY(!store.isBusy(Busy::imageJobs));
    QCOMPARE(idsOf(store.activeImageJobs()), QStringList({"j2"}));

    // A status this version cannot read counts as active: the poll goes on.
    f.fake->setDefault("imageJobs", QList<Domain::ImageJob>{job("j1", Status::complete), job("j2", std::nullopt)});
    QSignalSpy busy(&store, &StoryStore::busyChanged);
    f.clock().advance(pollMs - 1);
    QCOMPARE(f.fake->count("imageJobs"), 1);
    f.clock().advance(1);
    QCOMPARE(f.fake->count("imageJobs"), 2);
    f.clock().advance(pollMs);
    QCOMPARE(f.fake->count("imageJobs"), 3);
    QCOMPARE(idsOf(store.activeImageJobs()), QStringList({"j2"}));

    f.fake->setDefault("imageJobs", QList<Domain::ImageJob>{job("j1", Status::complete), job("j2", Status::failed)});
    f.fake->answer("storyPage", page(story("a", 4, 1, 2)));
    f.clock().advance(pollMs);
    QCOMPARE(f.fake->count("imageJobs"), 4);
    QVERIFY(store.activeImageJobs().isEmpty());
    QCOMPARE(f.fake->count("storyPage"), 1);
    QCOMPARE(store.story()->revision, 4);
    QCOMPARE(busy.count(), 0);
    f.clock().advance(10 * pollMs);
    QCOMPARE(f.fake->count("imageJobs"), 4);
    QCOMPARE(f.fake->count("storyPage"), 1);

    // A later start makes a fresh poll.
    f.fake->setDefault("imageJobs", QList<Domain::ImageJob>{job("j3", Status::queued)});
    finish(store.refreshImageJobs());
    QCOMPARE(f.fake->count("imageJobs"), 5);
    f.clock().advance(pollMs);
    QCOMPARE(f.fake->count("imageJobs"), 6);
}

void TestImages::pollEndsQuietly_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("a failed read") << "fails";
    QTest::newRow("no story open") << "closed";
    QTest::newRow("the session ended during the read") << "ended";
}

void TestImages::pollEndsQuietly()
{
    QFETCH(QString, how);
    ImageStore f;
    StoryStore& store = f.store();
    const QList<Domain::ImageJob> jobs{job("j1", Status::running)};
    // The story's first read lists a picture under way: the poll begins.
    f.fake->answer("imageJobs", jobs);
    finish(store.refreshImageJobs());
    f.fake->clearCalls();
    std::shared_ptr<FakeStoryClients::Held> held;
    if (how == "fails")
        f.fake->fail("imageJobs", StoryClientError::host(500, QString(), QString()));
    else if (how == "closed")
        // The session ends while the poll waits: its story goes and the poll stays.
        testsupport::refuseTheKey(store);
    else
        held = f.fake->hold("imageJobs", QList<Domain::ImageJob>{job("j1", Status::complete)});
    // The list as the poll finds it: what it ends with must leave it so.
    QList<Domain::ImageJob> kept = store.imageJobs();
    f.clock().advance(pollMs);
    if (held) {
        // The read goes out for a session that then ends; its answer lands nowhere.
        QVERIFY(held->isWaiting());
        testsupport::refuseTheKey(store);
        kept = store.imageJobs();
        held->release();
    }
    QCOMPARE(store.imageJobs(), how == "fails" ? jobs : kept);
    QVERIFY(!store.lastFailure());
    const int reads = f.fake->count("imageJobs");
    QCOMPARE(reads, how == "closed" ? 0 : 1);
    f.clock().advance(5 * pollMs);
    QCOMPARE(f.fake->count("imageJobs"), reads);
    QCOMPARE(f.fake->count("storyPage"), 0);
    if (how == "fails") {
        // The poll that ended gives way: a later start makes a fresh one.
        f.fake->setDefault("imageJobs", jobs);
        finish(store.refreshImageJobs());
        f.clock().advance(pollMs);
        QCOMPARE(f.fake->count("imageJobs"), reads + 2);
    }
}

void TestImages::lateEndOfACancelledPollLeavesTheNextAlone_data()
{
    QTest::addColumn<bool>("answered");
    QTest::newRow("its read is cancelled late") << false;
    QTest::newRow("its answer lands late") << true;
}

void TestImages::lateEndOfACancelledPollLeavesTheNextAlone()
{
    QFETCH(bool, answered);
    ImageStore f;
    StoryStore& store = f.store();
    f.fake->answer("imageJobs", QList<Domain::ImageJob>{job("a1", Status::running)});
    finish(store.refreshImageJobs());
    auto late = f.fake->holdPastCancel("imageJobs", QList<Domain::ImageJob>{job("a1", Status::complete)}, answered);
    f.clock().advance(pollMs);
    QVERIFY(late->isWaiting());

    // Another story: the poll is cancelled and the new story's jobs start the next.
    f.fake->answer("storyPage", page(story("b", 2, 1, 1)));
    f.fake->setDefault("imageJobs", QList<Domain::ImageJob>{job("b1", Status::running)});
    finish(store.open("b"));

    late->release();
    // The cancelled poll's read was cancelled with it (a read whose answer
    // lands anyway shows no cancelling).
    QCOMPARE(late->wasCancelled(), !answered);
    QCOMPARE(idsOf(store.imageJobs()), QStringList({"b1"}));
    QCOMPARE(f.fake->count("storyPage"), 1);

    // A later start keeps the next poll: one read per interval. Were it
    // ended, nothing would be read; were its place emptied, the start would
    // add a second poll reading beside it.
    finish(store.refreshImageJobs());
    for (int beat = 1; beat <= 2; ++beat) {
        const int before = f.fake->count("imageJobs");
        f.clock().advance(pollMs);
        QCOMPARE(f.fake->count("imageJobs"), before + 1);
    }
}

void TestImages::outsideCancelAndRestartLeaveOnePoll()
{
    // Over HTTP, where a cancelled read ends after the next poll has started.
    testsupport::StoreHarness harness;
    {
        auto guard = harness.host().lock();
        auto& state = harness.host().state();
        state.comfyReady = true;
        state.imageJobsMoveOn = false;
        storyhost::seedStory(state, "a", 2);
        storyhost::seedStory(state, "b", 2);
    }
    StoryStore& store = harness.store();
    QVERIFY(finish(store.probe({.announced = true})));
    finish(store.open("a"));
    finish(store.illustrate("turn_1"));
    {
        // Story b has a picture under way too.
        auto guard = harness.host().lock();
        auto& state = harness.host().state();
        storyhost::Json other = state.imageJobs["a"][0];
        other["id"] = "job_b";
        other["storyId"] = "b";
        state.imageJobs["b"] = storyhost::Json::array({other});
    }

    // The picture is followed: its poll asks after one interval.
    auto held = harness.host().hold("GET", "/v1/stories/:id/image-jobs");
    harness.clock().advance(pollMs);
    QTRY_COMPARE(held->arrived(), 1);
    // Another story: the poll is cancelled and the next one starts.
    finish(store.open("b"));
    held->release();

    // A start while it runs keeps it; exactly one read per interval follows.
    // This read goes out after the cancelled one and is answered after it:
    // once it is, the cancelled poll's late end has come and left the next
    // poll and story b's list alone.
    finish(store.refreshImageJobs());
    QCOMPARE(idsOf(store.imageJobs()), QStringList({"job_b"}));

    // The interval counts from when the store read the last answer, which on
    // a loaded machine can be after any moment the test picks, so time moves
    // in short steps until the host is asked; a second poll would ask sooner.
    for (int beat = 1; beat <= 2; ++beat) {
        const int before = harness.host().count("GET", "/v1/stories/:id/image-jobs");
        qint64 waited = 0;
        const auto stepUntilAsked = [&] {
            if (harness.host().count("GET", "/v1/stories/:id/image-jobs") == before) {
                harness.clock().advance(pollMs / 4);
                waited += pollMs / 4;
            }
            return harness.host().count("GET", "/v1/stories/:id/image-jobs") > before;
        };
        QTRY_VERIFY(stepUntilAsked());
        QVERIFY2(waited >= pollMs, qPrintable(QString::number(waited)));
        // A second poll due in the same step would have asked before this
        // later read, answered before the count: exactly the one poll and it.
        // (No poll at all would never have asked.)
        finish(store.refreshImageJobs());
        QCOMPARE(harness.host().count("GET", "/v1/stories/:id/image-jobs"), before + 2);
    }
}

void TestImages::mergeReplacesInPlaceOrAppends()
{
    ImageStore f;
    StoryStore& store = f.store();
    f.fake->answer("imageJobs", QList<Domain::ImageJob>{job("a", Status::queued), job("b", Status::queued), job("c", Status::queued)});
    finish(store.refreshImageJobs());
    // The jobs a passage's stream brings, each alone in its read.
    const auto feed = f.startWriting();
    const auto stream = [&](const Domain::ImageJob& j) {
        HostAPI::StreamEvent frame = frames::of("image_job");
        frame.job = j;
        const int before = feed->delivered();
        feed->push(frame);
        return QTest::qWaitFor([&] { return feed->delivered() == before + 1; });
    };
    QSignalSpy jobs(&store, &StoryStore::imageJobsChanged);
    QVERIFY(stream(job("b", Status::running)));
    QCOMPARE(idsOf(store.imageJobs()), QStringList({"a", "b", "c"}));
    QCOMPARE(store.imageJobs().at(1).status, std::optional(Status::running));
    QVERIFY(stream(job("d", Status::queued)));
    QCOMPARE(idsOf(store.imageJobs()), QStringList({"a", "b", "c", "d"}));
    // An unchanged job still tells the image studio.
    QVERIFY(stream(job("d", Status::queued)));
    QCOMPARE(jobs.count(), 3);
}

void TestImages::cancelAndRetry()
{
    ImageStore f;
    StoryStore& store = f.store();
    // The jobs are listed and no poll follows them any more: its read failed.
    f.fake->answer("imageJobs", QList<Domain::ImageJob>{job("a", Status::running), job("b", Status::failed)});
    finish(store.refreshImageJobs());
    f.fake->fail("imageJobs", StoryClientError::host(500, QString(), QString()));
    f.clock().advance(pollMs);
    QCOMPARE(f.fake->count("imageJobs"), 2);
    QCOMPARE(idsOf(store.imageJobs()), QStringList({"a", "b"}));
    f.fake->setDefault("imageJobs", QList<Domain::ImageJob>{job("a", Status::cancelled), job("b", Status::queued)});
    f.fake->clearCalls();
    store.report(std::make_exception_ptr(StoryClientError::host(409, QString(), QStringLiteral("Earlier."))));
    QSignalSpy busy(&store, &StoryStore::busyChanged);

    f.fake->answer("cancelImageJob", job("a", Status::cancelled));
    finish(store.cancelImageJob("a"));
    QCOMPARE(store.imageJobs().front().status, std::optional(Status::cancelled));
    QVERIFY(!store.lastFailure());
    // A cancel starts no poll.
    f.clock().advance(pollMs);
    QCOMPARE(f.fake->count("imageJobs"), 0);

    f.fake->answer("retryImageJob", job("b", Status::queued));
    finish(store.retryImageJob("b"));
    QCOMPARE(idsOf(store.imageJobs()), QStringList({"a", "b"}));
    QCOMPARE(store.imageJobs().back().status, std::optional(Status::queued));
    QCOMPARE(f.fake->callsOf("retryImageJob").front().arguments, QStringList({"a", "b"}));
    // A retry does: the retried job is followed.
    f.clock().advance(pollMs);
    QCOMPARE(f.fake->count("imageJobs"), 1);

    f.fake->fail("cancelImageJob", StoryClientError::host(404, QString(), QStringLiteral("Not being made.")));
    finish(store.cancelImageJob("zz"));
    QCOMPARE(store.lastFailure()->message, QString("Not being made."));
    QCOMPARE(busy.count(), 0);

    f.closeVanished();
    f.fake->clearCalls();
    finish(store.cancelImageJob("a"));
    finish(store.retryImageJob("a"));
    QVERIFY(f.fake->calls().isEmpty());
}

void TestImages::directVisuals_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("polls");
    QTest::newRow("no story") << "none" << false << false;
    QTest::newRow("an answer without jobs") << "plain" << true << false;
    QTest::newRow("an answer with jobs") << "jobs" << true << true;
    QTest::newRow("a failure") << "fails" << false << false;
    QTest::newRow("an answer after another open") << "late" << false << false;
}

void TestImages::directVisuals()
{
    QFETCH(QString, how);
    QFETCH(bool, result);
    QFETCH(bool, polls);
    ImageStore f;
    StoryStore& store = f.store();
    f.fake->answer("imageJobs", QList<Domain::ImageJob>{job("old", Status::complete)});
    finish(store.refreshImageJobs());
    if (how == "none")
        f.closeVanished();
    store.report(std::make_exception_ptr(StoryClientError::host(409, QString(), QStringLiteral("Earlier."))));
    const auto answer = directorAnswer(how == "jobs" ? QList<Domain::ImageJob>{job("new", Status::queued)}
                                                     : QList<Domain::ImageJob>{});
    std::shared_ptr<FakeStoryClients::Held> held;
    if (how == "fails")
        f.fake->fail("directVisuals", StoryClientError::host(422, QString(), QStringLiteral("The director is out.")));
    else
        held = f.fake->hold("directVisuals", answer);
    QSignalSpy busy(&store, &StoryStore::busyChanged);

    HostAPI::VisualDirectorRequest request;
    request.direction = QStringLiteral("Only the lantern lit.");
    Pending<bool> directing(store.directVisuals(request));
    if (held && how != "none") {
        QVERIFY(store.isBusy(Busy::directing));
        if (how == "late") {
            f.fake->answer("storyPage", page(story("b", 2, 1, 1)));
            finish(store.open("b"));
        }
        held->release();
    }
    QVERIFY(directing.waitUntilDone());
    QCOMPARE(directing.result(), result);
    QVERIFY(!store.isBusy(Busy::directing));
    QCOMPARE(busy.count() > 0, how != "none");
    if (result) {
        QCOMPARE(store.lastDirectorResult(), std::optional(answer));
        QCOMPARE(idsOf(store.imageJobs()), polls ? QStringList({"old", "new"}) : QStringList({"old"}));
        QVERIFY(!store.lastFailure());
        QCOMPARE(f.fake->callsOf("directVisuals").front().arguments,
                 QStringList({"a", R"({"direction":"Only the lantern lit."})"}));
    } else {
        QVERIFY(!store.lastDirectorResult());
    }
    if (how == "fails")
        QCOMPARE(store.lastFailure()->message, QString("The director is out."));
    if (how == "late")
        QVERIFY(!store.lastFailure());
    // The new jobs, and only they, are followed.
    f.fake->clearCalls();
    f.clock().advance(pollMs);
    QCOMPARE(f.fake->count("imageJobs"), polls ? 1 : 0);
}

void TestImages::illustrate_data()
{
    QTest::addColumn<QString>("answered");
    QTest::newRow("an error and a job") << "error";
    QTest::newRow("a job") << "job";
    QTest::newRow("a story") << "story";
    QTest::newRow("neither") << "neither";
}

void TestImages::illustrate()
{
    QFETCH(QString, answered);
    ImageStore f;
    StoryStore& store = f.store();
    store.report(std::make_exception_ptr(StoryClientError::host(409, QString(), QStringLiteral("Earlier."))));
    HostAPI::StreamEvent answer;
    answer.type = QStringLiteral("image_job");
    if (answered == "error" || answered == "job")
        answer.job = job("j1", Status::queued);
    if (answered == "error")
        answer.error = HostAPI::ErrorResponse{QStringLiteral("no_runner"), QStringLiteral("No runner is free.")};
    if (answered == "story")
        answer.story = story("a", 4, 1, 3);
    f.fake->answer("generateImage", answer);
    auto reread = f.fake->hold("storyPage", page(story("a", 5, 1, 3)));

    Pending<void> drawing(store.illustrate("turn_2", QStringLiteral("Rain on the lantern"), std::nullopt));
    if (answered == "neither") {
        // The story is read again before `illustrating` leaves.
        QVERIFY(reread->isWaiting());
        QVERIFY(store.isBusy(Busy::illustrating));
        QVERIFY(!drawing.isDone());
        reread->release();
    }
    QVERIFY(drawing.waitUntilDone());
    QVERIFY(!store.isBusy(Busy::illustrating));
    QCOMPARE(f.fake->callsOf("generateImage").front().arguments,
             QStringList({"a", R"({"turnId":"turn_2","prompt":"Rain on the lantern"})"}));
    if (answered == "error") {
        QCOMPARE(store.lastFailure()->message, QString("No runner is free."));
        QVERIFY(store.imageJobs().isEmpty());
        // Nothing is followed.
        f.fake->clearCalls();
        f.clock().advance(pollMs);
        QCOMPARE(f.fake->count("imageJobs"), 0);
        return;
    }
    QVERIFY(!store.lastFailure());
    QCOMPARE(idsOf(store.imageJobs()), answered == "job" ? QStringList({"j1"}) : QStringList());
    QCOMPARE(store.story()->revision, answered == "story" ? 4 : answered == "neither" ? 5 : 3);
    QCOMPARE(f.fake->count("storyPage"), answered == "neither" ? 1 : 0);
    // Only a job to follow is followed.
    f.fake->clearCalls();
    f.clock().advance(pollMs);
    QCOMPARE(f.fake->count("imageJobs"), answered == "job" ? 1 : 0);
}

void TestImages::sceneCacheDropsInInsertionOrder()
{
    ImageStore f;
    StoryStore& store = f.store();
    fillCache(store, 1, 24);
    QCOMPARE(f.fake->count("imageData"), 24);
    // A hit does not make the first picture younger.
    QCOMPARE(finish(store.sceneImageData("image_1")), std::optional<QByteArray>("picture image_1"));
    QCOMPARE(f.fake->count("imageData"), 24);
    fillCache(store, 25, 25);
    // The first picture left: asked for, it is fetched again.
    QVERIFY(finish(store.sceneImageData("image_1")));
    QCOMPARE(f.fake->count("imageData"), 26);
    // That made the second the oldest of 24 and let it go; the third stays.
    QVERIFY(finish(store.sceneImageData("image_3")));
    QCOMPARE(f.fake->count("imageData"), 26);
    QVERIFY(finish(store.sceneImageData("image_2")));
    QCOMPARE(f.fake->count("imageData"), 27);

    // The cache outlives a sign-out and an opening.
    testsupport::refuseTheKey(store);
    f.fake->answer("storyPage", page(story("b", 2, 1, 1)));
    finish(store.open("b"));
    QVERIFY(finish(store.sceneImageData("image_25")));
    QCOMPARE(f.fake->count("imageData"), 27);
}

void TestImages::overlappingFetchesOfOnePicture()
{
    ImageStore f;
    StoryStore& store = f.store();
    auto first = f.fake->hold("imageData", QByteArray("first"));
    auto second = f.fake->hold("imageData", QByteArray("second"));
    Pending<std::optional<QByteArray>> a(store.sceneImageData("x"));
    Pending<std::optional<QByteArray>> b(store.sceneImageData("x"));
    first->release();
    second->release();
    QVERIFY(a.waitUntilDone() && b.waitUntilDone());
    QCOMPARE(a.result(), std::optional<QByteArray>("first"));
    QCOMPARE(b.result(), std::optional<QByteArray>("second"));
    QCOMPARE(finish(store.sceneImageData("x")), std::optional<QByteArray>("second"));

    // Both stores of x stand in the order: 23 more fill the 24 places and
    // one over, so the older entry leaves with the bytes; the younger stays
    // listed, now the oldest.
    fillCache(store, 1, 23);
    QCOMPARE(f.fake->count("imageData"), 25);
    QVERIFY(finish(store.sceneImageData("image_1")));
    QCOMPARE(f.fake->count("imageData"), 25);
    // Its bytes left: asked for, they are fetched again, and the entry that
    // goes for them is x's younger one, not the first picture's.
    QCOMPARE(finish(store.sceneImageData("x")), std::optional<QByteArray>("picture x"));
    QCOMPARE(f.fake->count("imageData"), 26);
    QVERIFY(finish(store.sceneImageData("image_1")));
    QCOMPARE(f.fake->count("imageData"), 26);
    // x now stands once, last: the next picture stored lets the first go,
    // and the second stays.
    QVERIFY(finish(store.sceneImageData("y")));
    QVERIFY(finish(store.sceneImageData("image_2")));
    QCOMPARE(f.fake->count("imageData"), 27);
    QVERIFY(finish(store.sceneImageData("image_1")));
    QCOMPARE(f.fake->count("imageData"), 28);
}

void TestImages::noStoryOrEmptyReferenceGivesNone()
{
    ImageStore f;
    StoryStore& store = f.store();
    QVERIFY(finish(store.sceneImageData("x")));
    f.fake->clearCalls();
    QCOMPARE(finish(store.sceneImageData("")), std::optional<QByteArray>());
    QVERIFY(f.fake->calls().isEmpty());
    f.closeVanished();
    f.fake->clearCalls();
    QCOMPARE(finish(store.sceneImageData("x")), std::optional<QByteArray>());
    QVERIFY(f.fake->calls().isEmpty());

    // A failed fetch is neither reported nor remembered.
    f.open(story("a", 3, 1, 2));
    f.fake->fail("imageData", StoryClientError::unreachable("down"));
    QCOMPARE(finish(store.sceneImageData("y")), std::optional<QByteArray>());
    QVERIFY(!store.lastFailure());
    QVERIFY(finish(store.sceneImageData("y")));
    QCOMPARE(f.fake->count("imageData"), 2);
    // Nor does it take a place: x and y and 22 more fit, x the oldest kept.
    fillCache(store, 1, 22);
    QVERIFY(finish(store.sceneImageData("x")));
    QCOMPARE(f.fake->count("imageData"), 24);
}

void TestImages::visualBiblesSendNothingUseless()
{
    ImageStore f;
    StoryStore& store = f.store();
    QSignalSpy busy(&store, &StoryStore::busyChanged);
    finish(store.loadVisualBible(""));
    finish(store.updateVisualBible("", lookChange("Tall.")));
    finish(store.updateVisualBible("c1", HostAPI::UpdateVisualBibleRequest{}));
    // An approval for a shot kind without an approval field is empty too.
    finish(store.updateVisualBible("c1", HostAPI::UpdateVisualBibleRequest::approve(Domain::ShotKind::scene, "image_1")));
    QVERIFY(f.fake->calls().isEmpty());
    QCOMPARE(busy.count(), 0);
    f.closeVanished();
    f.fake->clearCalls();
    busy.clear();
    finish(store.loadVisualBible("c1"));
    finish(store.updateVisualBible("c1", lookChange("Tall.")));
    QVERIFY(f.fake->calls().isEmpty());
    QCOMPARE(busy.count(), 0);
}

void TestImages::visualBiblesKeepTheRequestedID()
{
    ImageStore f;
    StoryStore& store = f.store();
    store.report(std::make_exception_ptr(StoryClientError::host(409, QString(), QStringLiteral("Earlier."))));
    f.fake->answer("visualBible", bible("someone_else", "Grey coat."));
    QSignalSpy bibles(&store, &StoryStore::visualBiblesChanged);
    finish(store.loadVisualBible("c1"));
    QCOMPARE(store.visualBible("c1")->canonicalAppearance, QString("Grey coat."));
    QVERIFY(!store.visualBible("someone_else"));
    QVERIFY(!store.lastFailure());
    QVERIFY(!store.isBusy(Busy::visualBible));

    f.fake->answer("visualBible", bible("someone_else", "Grey coat."));
    finish(store.loadVisualBible("c1"));
    QCOMPARE(bibles.count(), 2);

    finish(store.updateVisualBible("c1", lookChange("Tall, in a grey coat.")));
    QCOMPARE(store.visualBible("c1")->canonicalAppearance, QString("Tall, in a grey coat."));
    QCOMPARE(f.fake->callsOf("updateVisualBible").front().arguments,
             QStringList({"a", "c1", R"({"canonicalAppearance":"Tall, in a grey coat."})"}));

    f.fake->fail("updateVisualBible", StoryClientError::host(400, QString(), QStringLiteral("Nothing to change.")));
    finish(store.updateVisualBible("c1", lookChange("Short.")));
    QCOMPARE(store.visualBible("c1")->canonicalAppearance, QString("Tall, in a grey coat."));
    QCOMPARE(store.lastFailure()->message, QString("Nothing to change."));
    QVERIFY(!store.isBusy(Busy::visualBible));
}

void TestImages::lateVisualBibleIsDropped()
{
    ImageStore f;
    StoryStore& store = f.store();
    finish(store.loadVisualBible("c1"));
    QVERIFY(store.visualBible("c1"));
    auto held = f.fake->hold("updateVisualBible", bible("c1", "Changed."));
    Pending<void> changing(store.updateVisualBible("c1", lookChange("Changed.")));
    QVERIFY(store.isBusy(Busy::visualBible));
    f.fake->answer("storyPage", page(story("b", 2, 1, 1)));
    finish(store.open("b"));
    QVERIFY(!store.visualBible("c1"));
    held->release();
    QVERIFY(changing.waitUntilDone());
    QVERIFY(!store.isBusy(Busy::visualBible));
    QVERIFY(store.visualBibles().isEmpty());
    QVERIFY(!store.lastFailure());
}

void TestImages::jobsMoveOnOverHttp()
{
    testsupport::StoreHarness harness;
    {
        auto guard = harness.host().lock();
        harness.host().state().comfyReady = true;
        storyhost::seedStory(harness.host().state(), "lantern", 3);
    }
    StoryStore& store = harness.store();
    QVERIFY(finish(store.probe({.announced = true})));
    finish(store.open("lantern"));
    QVERIFY(store.imageJobs().isEmpty());

    finish(store.illustrate("turn_2", QStringLiteral("Rain on the lantern"), std::nullopt));
    QCOMPARE(idsOf(store.imageJobs()), QStringList({"job_1"}));
    QCOMPARE(store.imageJobs().front().status, std::optional(Status::queued));
    QCOMPARE(harness.host().requests("POST", "/v1/stories/:id/images").front().body,
             std::string(R"({"turnId":"turn_2","prompt":"Rain on the lantern"})"));

    harness.clock().advance(pollMs);
    QTRY_COMPARE(store.imageJobs().front().status, std::optional(Status::running));
    harness.clock().advance(pollMs);
    QTRY_COMPARE(store.imageJobs().front().status, std::optional(Status::complete));
    // The finished picture comes with the story read once more.
    QTRY_COMPARE(store.story()->images.size(), 1);
    // The poll is over: the host is asked about the jobs no more.
    const int reads = harness.host().count("GET", "/v1/stories/:id/image-jobs");
    harness.clock().advance(5 * pollMs);
    QVERIFY(testsupport::hostIdle(harness.hostEndpoint(), &harness.clock()));
    QCOMPARE(harness.host().count("GET", "/v1/stories/:id/image-jobs"), reads);
    const QString imageID = store.story()->images.front().id;
    const auto bytes = finish(store.sceneImageData(imageID));
    QVERIFY(bytes && bytes->startsWith("\x89PNG"));

    QVERIFY(finish(store.directVisuals(HostAPI::VisualDirectorRequest{})));
    QCOMPARE(store.lastDirectorResult()->route, QString("director/standard"));
    QCOMPARE(store.imageJobs().size(), 2);
    // They are followed.
    harness.clock().advance(pollMs);
    QTRY_COMPARE(harness.host().count("GET", "/v1/stories/:id/image-jobs"), reads + 1);

    finish(store.updateVisualBible("character_ada", lookChange("Tall, in a grey coat.")));
    QCOMPARE(store.visualBible("character_ada")->canonicalAppearance, QString("Tall, in a grey coat."));
    finish(store.loadVisualBible("character_ada"));
    QCOMPARE(store.visualBible("character_ada")->canonicalAppearance, QString("Tall, in a grey coat."));
    QVERIFY(!store.lastFailure());
}

QTEST_GUILESS_MAIN(TestImages)
#include "tst_images.moc"
