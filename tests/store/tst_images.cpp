#include "storytesting.h"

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
    StoreInternals::setConnection(store, ready ? StoryStore::Connection::ready(imageHealth(false))
                                               : StoryStore::Connection::idle());
    f.fields().media.imageJobs = {job("j1", Status::running)};
    StoreInternals::startPollingJobs(store);
    const TaskHandle poll = *f.fields().media.jobPollTask;
    QSignalSpy busy(&store, &StoryStore::busyChanged);
    finish(store.refreshImageJobs());
    QVERIFY(store.imageJobs().isEmpty());
    QVERIFY(poll.isCancelled() && !f.fields().media.jobPollTask);
    QVERIFY(f.fake->calls().isEmpty());
    QCOMPARE(busy.count(), 0);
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
    QVERIFY(f.fields().media.jobPollTask);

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
    QVERIFY(f.fields().media.jobPollTask);

    f.fake->setDefault("imageJobs", QList<Domain::ImageJob>{job("j1", Status::complete), job("j2", Status::failed)});
    f.fake->answer("storyPage", page(story("a", 4, 1, 2)));
    f.clock().advance(pollMs);
    QCOMPARE(f.fake->count("imageJobs"), 4);
    QVERIFY(store.activeImageJobs().isEmpty());
    QVERIFY(!f.fields().media.jobPollTask);
    QCOMPARE(f.fake->count("storyPage"), 1);
    QCOMPARE(store.story()->revision, 4);
    QCOMPARE(busy.count(), 0);
    f.clock().advance(10 * pollMs);
    QCOMPARE(f.fake->count("imageJobs"), 4);
    QCOMPARE(f.fake->count("storyPage"), 1);

    // A later start makes a fresh poll.
    StoreInternals::startPollingJobs(store);
    QVERIFY(f.fields().media.jobPollTask);
}

void TestImages::pollEndsQuietly_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("a failed read") << "fails";
    QTest::newRow("no story open") << "closed";
    QTest::newRow("the story changed during the read") << "epoch";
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
        StoreInternals::setStory(store, std::nullopt);
    else
        held = f.fake->hold("imageJobs", QList<Domain::ImageJob>{job("j1", Status::complete)});
    f.clock().advance(pollMs);
    if (held) {
        ++f.fields().openStory.epoch;
        held->release();
    }
    QVERIFY(!f.fields().media.jobPollTask);
    QCOMPARE(store.imageJobs(), jobs);
    QVERIFY(!store.lastFailure());
    const int reads = f.fake->count("imageJobs");
    QCOMPARE(reads, how == "closed" ? 0 : 1);
    f.clock().advance(5 * pollMs);
    QCOMPARE(f.fake->count("imageJobs"), reads);
    QCOMPARE(f.fake->count("storyPage"), 0);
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
    const TaskHandle first = *f.fields().media.jobPollTask;
    auto late = f.fake->holdPastCancel("imageJobs", QList<Domain::ImageJob>{job("a1", Status::complete)}, answered);
    f.clock().advance(pollMs);
    QVERIFY(late->isWaiting());

    // Another story: the poll is cancelled and the new story's jobs start the next.
    f.fake->answer("storyPage", page(story("b", 2, 1, 1)));
    f.fake->setDefault("imageJobs", QList<Domain::ImageJob>{job("b1", Status::running)});
    finish(store.open("b"));
    QVERIFY(first.isCancelled());
    QVERIFY(f.fields().media.jobPollTask);
    const TaskHandle next = *f.fields().media.jobPollTask;

    late->release();
    QVERIFY(holdsTask(f.fields().media.jobPollTask, next));
    QCOMPARE(idsOf(store.imageJobs()), QStringList({"b1"}));
    QCOMPARE(f.fake->count("storyPage"), 1);

    // A later start keeps it: one read per interval.
    StoreInternals::startPollingJobs(store);
    const int before = f.fake->count("imageJobs");
    f.clock().advance(pollMs);
    QCOMPARE(f.fake->count("imageJobs"), before + 1);
    QVERIFY(holdsTask(f.fields().media.jobPollTask, next));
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
    QVERIFY(StoreInternals::fields(store).media.jobPollTask);
    {
        // Story b has a picture under way too.
        auto guard = harness.host().lock();
        auto& state = harness.host().state();
        storyhost::Json other = state.imageJobs["a"][0];
        other["id"] = "job_b";
        other["storyId"] = "b";
        state.imageJobs["b"] = storyhost::Json::array({other});
    }

    auto held = harness.host().hold("GET", "/v1/stories/:id/image-jobs");
    harness.clock().advance(pollMs);
    QTRY_COMPARE(held->arrived(), 1);
    // Another story: the poll is cancelled and the next one starts.
    finish(store.open("b"));
    auto& fields = StoreInternals::fields(store);
    QVERIFY(fields.media.jobPollTask);
    const TaskHandle current = *fields.media.jobPollTask;
    held->release();

    // A start while it runs keeps it; exactly one read per interval follows.
    // This read goes out after the cancelled one and is answered after it:
    // once it is, the cancelled poll's late end has come and left the next
    // poll and story b's list alone.
    finish(store.refreshImageJobs());
    QVERIFY(holdsTask(fields.media.jobPollTask, current));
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
        finish(store.refreshImageJobs());
        QCOMPARE(harness.host().count("GET", "/v1/stories/:id/image-jobs"), before + 2);
        QVERIFY(holdsTask(fields.media.jobPollTask, current));
    }
}

void TestImages::mergeReplacesInPlaceOrAppends()
{
    ImageStore f;
    StoryStore& store = f.store();
    f.fields().media.imageJobs = {job("a", Status::queued), job("b", Status::queued), job("c", Status::queued)};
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
    f.fields().media.imageJobs = {job("a", Status::running), job("b", Status::failed)};
    store.report(std::make_exception_ptr(StoryClientError::host(409, QString(), QStringLiteral("Earlier."))));
    QSignalSpy busy(&store, &StoryStore::busyChanged);

    f.fake->answer("cancelImageJob", job("a", Status::cancelled));
    finish(store.cancelImageJob("a"));
    QCOMPARE(store.imageJobs().front().status, std::optional(Status::cancelled));
    QVERIFY(!store.lastFailure());
    QVERIFY(!f.fields().media.jobPollTask);

    f.fake->answer("retryImageJob", job("b", Status::queued));
    finish(store.retryImageJob("b"));
    QCOMPARE(idsOf(store.imageJobs()), QStringList({"a", "b"}));
    QCOMPARE(store.imageJobs().back().status, std::optional(Status::queued));
    QVERIFY(f.fields().media.jobPollTask);
    QCOMPARE(f.fake->callsOf("retryImageJob").front().arguments, QStringList({"a", "b"}));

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
    f.fields().media.imageJobs = {job("old", Status::complete)};
    if (how == "none")
        StoreInternals::setStory(store, std::nullopt);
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
    QCOMPARE(f.fields().media.jobPollTask.has_value(), polls);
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
        QVERIFY(!f.fields().media.jobPollTask);
        return;
    }
    QVERIFY(!store.lastFailure());
    QCOMPARE(idsOf(store.imageJobs()), answered == "job" ? QStringList({"j1"}) : QStringList());
    QCOMPARE(f.fields().media.jobPollTask.has_value(), answered == "job");
    QCOMPARE(store.story()->revision, answered == "story" ? 4 : answered == "neither" ? 5 : 3);
    QCOMPARE(f.fake->count("storyPage"), answered == "neither" ? 1 : 0);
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
    QCOMPARE(f.fields().media.imageOrder.size(), 24);
    QCOMPARE(f.fields().media.imageOrder.front(), QString("image_2"));
    // The first picture left: asked for, it is fetched again.
    QVERIFY(finish(store.sceneImageData("image_1")));
    QCOMPARE(f.fake->count("imageData"), 26);
    QCOMPARE(f.fields().media.imageOrder.front(), QString("image_3"));

    // The cache outlives a sign-out and an opening.
    store.expireSession();
    f.fake->answer("storyPage", page(story("b", 2, 1, 1)));
    finish(store.open("b"));
    QVERIFY(finish(store.sceneImageData("image_25")));
    QCOMPARE(f.fake->count("imageData"), 26);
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
    QCOMPARE(f.fields().media.imageOrder, QStringList({"x", "x"}));
    QCOMPARE(finish(store.sceneImageData("x")), std::optional<QByteArray>("second"));

    // The older entry leaves with the bytes; the younger stays listed.
    fillCache(store, 1, 23);
    QCOMPARE(f.fields().media.imageOrder.size(), 24);
    QCOMPARE(f.fields().media.imageOrder.front(), QString("x"));
    // Its bytes left: asked for, they are fetched again.
    QCOMPARE(finish(store.sceneImageData("x")), std::optional<QByteArray>("picture x"));
    QCOMPARE(f.fields().media.imageOrder.count("x"), 1);
    QCOMPARE(f.fields().media.imageOrder.back(), QString("x"));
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
    QVERIFY(!f.fields().media.imageOrder.contains("y"));
    QVERIFY(finish(store.sceneImageData("y")));
    QCOMPARE(f.fake->count("imageData"), 2);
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
    QVERIFY(!StoreInternals::fields(store).media.jobPollTask);
    const QString imageID = store.story()->images.front().id;
    const auto bytes = finish(store.sceneImageData(imageID));
    QVERIFY(bytes && bytes->startsWith("\x89PNG"));

    QVERIFY(finish(store.directVisuals(HostAPI::VisualDirectorRequest{})));
    QCOMPARE(store.lastDirectorResult()->route, QString("director/standard"));
    QCOMPARE(store.imageJobs().size(), 2);
    QVERIFY(StoreInternals::fields(store).media.jobPollTask);

    finish(store.updateVisualBible("character_ada", lookChange("Tall, in a grey coat.")));
    QCOMPARE(store.visualBible("character_ada")->canonicalAppearance, QString("Tall, in a grey coat."));
    finish(store.loadVisualBible("character_ada"));
    QCOMPARE(store.visualBible("character_ada")->canonicalAppearance, QString("Tall, in a grey coat."));
    QVERIFY(!store.lastFailure());
}

QTEST_GUILESS_MAIN(TestImages)
#include "tst_images.moc"
