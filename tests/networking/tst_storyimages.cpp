/*
 * Checks the client's picture, portrait and draft calls against a running test host, looking at
 * both the decoded answers and the exact requests recorded. Calls expected to succeed go through
 * await, while those expected to fail are held in Pending so that their error can be examined.
 * Picture and portrait bytes are fetched once and returned undecoded, whereas the job list is JSON
 * and is fetched again after a dropped connection, with the wait controlled by VirtualClock. Where
 * a test needs host state that no client call sets up, it writes it directly under the host's lock
 * before sending a request.
 */
#include "clienttesting.h"
#include "domainmodels.h"
#include "draftcontracts.h"
#include "faults.h"
#include "hoststate.h"
#include "imagecontracts.h"
#include "streamevent.h"

#include <QTest>

using namespace storyhost;
using testsupport::Pending;
using testsupport::await;

namespace {

const QString kStoryID = QStringLiteral("story_1");

// Two turns, turn_1 and turn_2, are what the image requests below refer to.
void seed(testsupport::RunningHost& host)
{
    clienttesting::seed(host, "story_1", 2);
}

// Title and protagonist name are written and the rest is left at its defaults. The draft test
// relies on this mix to tell kept fields from filled ones.
HostAPI::DraftPayload draft()
{
    HostAPI::DraftPayload d;
    d.title = QStringLiteral("Untitled draft");
    d.protagonist.name = QStringLiteral("Ada");
    return d;
}

} // namespace

class TestStoryImages : public QObject {
    Q_OBJECT
private slots:
    void illustratingAPassageAnswersWithAFrame();
    void imageJobsAreListedCancelledAndRetried();
    void theVisualDirectorPlansAndQueues();
    void visualBiblesAreReadAndChanged();
    void capabilitiesAndWorldThemes();
    void pictureBytesAskForImagesAndComeBackUnchanged();
    void pictureDownloadsAreTriedOnceWhileJobListsAreRetried();
    void portraitsAreMadeFetchedAndRemoved();
    void aPortraitWithoutVersionStillAsks();
    void draftsAreFilledByTheHost();
    void unreadableAnswers();
};

// The answer to an illustration request is a single stream frame holding the queued job, which the
// client returns as it is without reading the story again.
void TestStoryImages::illustratingAPassageAnswersWithAFrame()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    seed(host);
    const auto client = clienttesting::clientFor(host, clock);
    HostAPI::GenerateImageRequest request;
    request.turnID = QStringLiteral("turn_2");
    const auto frame = await(client.generateImage(kStoryID, request));
    QCOMPARE(frame.type, QStringLiteral("image_job"));
    // The job is optional in a frame, so its presence is checked before it is dereferenced.
    QVERIFY(frame.job);
    QCOMPARE(frame.job->turnID, QStringLiteral("turn_2"));
    const auto sent = host->requests().front();
    QCOMPARE(sent.path, std::string("/v1/stories/story_1/images"));
    QCOMPARE(sent.query, std::string("view=paged"));
    // Comparing the whole text shows that the unset prompt is left out and not sent as null or
    // empty.
    QCOMPARE(sent.body, std::string(R"({"turnId":"turn_2"})"));
}

// Follows one job through its states. The order matters: the job is cancelled first and then
// retried, which puts the same id back in the queue as attempt 2.
void TestStoryImages::imageJobsAreListedCancelledAndRetried()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    seed(host);
    const auto client = clienttesting::clientFor(host, clock);
    HostAPI::GenerateImageRequest request;
    request.turnID = QStringLiteral("turn_1");
    request.prompt = QStringLiteral("Rain on the lantern");
    await(client.generateImage(kStoryID, request));
    // The same request sent twice makes two jobs; the host does not merge them.
    await(client.generateImage(kStoryID, request));

    const auto jobs = await(client.imageJobs(kStoryID));
    QCOMPARE(jobs.size(), 2);
    QCOMPARE(jobs.first().id, QStringLiteral("job_1"));

    const auto cancelled = await(client.cancelImageJob(kStoryID, QStringLiteral("job_1")));
    QCOMPARE(cancelled.status, std::optional(Domain::ImageJobStatus::cancelled));
    const auto retried = await(client.retryImageJob(kStoryID, QStringLiteral("job_1")));
    QCOMPARE(retried.status, std::optional(Domain::ImageJobStatus::queued));
    QCOMPARE(retried.attempt, 2);

    // Neither call has anything to say beyond its path, but both must send an empty JSON object
    // with its content type, not an empty body.
    for (const char* pattern : {"/v1/stories/:id/image-jobs/:job/cancel", "/v1/stories/:id/image-jobs/:job/retry"}) {
        const auto sent = host->requests("POST", pattern);
        QCOMPARE(int(sent.size()), 1);
        QCOMPARE(sent.front().body, std::string("{}"));
        QCOMPARE(sent.front().header("Content-Type"), std::string("application/json"));
    }

    // Placed after the loop because this cancel would also match the pattern counted there and
    // turn the expected 1 into 2.
    Pending<Domain::ImageJob> missing(client.cancelImageJob(kStoryID, QStringLiteral("job_404")));
    QVERIFY(missing.waitUntilDone());
    QCOMPARE(missing.error<StoryClientError>()->status(), 404);
}

// One request yields both the planned shot and the job queued for it, so the caller does not have
// to ask for the image separately.
void TestStoryImages::theVisualDirectorPlansAndQueues()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    seed(host);
    const auto client = clienttesting::clientFor(host, clock);
    HostAPI::VisualDirectorRequest request;
    request.shotKind = Domain::ShotKind::lowLight;
    request.direction = QStringLiteral("Only the lantern lit.");
    const auto answer = await(client.directVisuals(kStoryID, request));
    QCOMPARE(answer.shots.size(), 1);
    QCOMPARE(answer.shots.first().kind, std::optional(Domain::ShotKind::lowLight));
    QCOMPARE(answer.jobs.size(), 1);
    QCOMPARE(answer.provider, QStringLiteral("storyhost"));
    // The enum value lowLight is spelled low-light on the wire. The exact text also fixes the
    // member order and shows that unset members are omitted.
    QCOMPARE(host->requests().front().body, std::string(R"({"shotKind":"low-light","direction":"Only the lantern lit."})"));
}

// Reads a bible, changes it and reads it again, so the last check proves that the host stored the
// change and did not just echo it.
void TestStoryImages::visualBiblesAreReadAndChanged()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    seed(host);
    const auto client = clienttesting::clientFor(host, clock);
    const auto fresh = await(client.visualBible(kStoryID, QStringLiteral("character_ada")));
    QCOMPARE(fresh.characterID, QStringLiteral("character_ada"));
    // A character without a stored bible gets a blank one with its id filled in, not an error.
    QVERIFY(fresh.approvedFullBodyImageID.isEmpty());

    // The store builds the change itself.
    const auto change = HostAPI::UpdateVisualBibleRequest::approve(Domain::ShotKind::fullBody, QStringLiteral("image_7"));
    // The general request and send pair is used here, with the expected answer type named at the
    // call.
    const auto changed = await(client.send<Domain::VisualBible>(client.request(
        "PATCH", {QStringLiteral("stories"), kStoryID, QStringLiteral("characters"), QStringLiteral("character_ada"),
                  QStringLiteral("visual-bible")},
        change)));
    QCOMPARE(changed.approvedFullBodyImageID, QStringLiteral("image_7"));
    const auto patch = host->requests("PATCH", "/v1/stories/:id/characters/:c/visual-bible").front();
    // Approving an image for one shot kind sends that kind's field alone, so approvals for other
    // kinds are not overwritten.
    QCOMPARE(patch.body, std::string(R"({"approvedFullBodyImageId":"image_7"})"));
    QCOMPARE(await(client.visualBible(kStoryID, QStringLiteral("character_ada"))).approvedFullBodyImageID,
             QStringLiteral("image_7"));
}

// Both answers are lists with lookup helpers, and the test goes through the helpers as well as the
// raw lists. No story is seeded because neither path contains a story id.
void TestStoryImages::capabilitiesAndWorldThemes()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    {
        // The braces end the lock before the first request, so it is not held while the host has
        // to answer.
        auto guard = host->lock();
        host->state().comfyReady = true;
    }
    const auto client = clienttesting::clientFor(host, clock);
    const auto capabilities =
        await(client.send<HostAPI::ImageCapabilitiesResponse>(client.get({QStringLiteral("image-capabilities")})));
    QVERIFY(capabilities.statusFor(Domain::ImageProvider::comfy)->available);
    QCOMPARE(capabilities.workflowsFor(Domain::ImageProvider::openAI).size(), 1);
    // Relies on the order in which the host lists its workflows: the second one is for portraits
    // alone.
    QCOMPARE(capabilities.workflows.at(1).kinds(), QList<Domain::ShotKind>{Domain::ShotKind::portrait});

    const auto themes = await(client.send<HostAPI::WorldThemesResponse>(client.get({QStringLiteral("world-themes")})));
    QCOMPARE(themes.themes.size(), 1);
    QCOMPARE(themes.themes.first().setting(QStringLiteral("deep-forest"))->label, QStringLiteral("Deep forest"));
}

// Picture downloads bypass JSON decoding, so the bytes must arrive exactly as sent. The request
// differs from the JSON calls in its Accept header but still carries the authorization.
void TestStoryImages::pictureBytesAskForImagesAndComeBackUnchanged()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    seed(host);
    const auto client = clienttesting::clientFor(host, clock);
    const QByteArray bytes = await(client.imageData(kStoryID, QStringLiteral("image_3")));
    // The length is given explicitly: 8 bytes of PNG signature plus the 7 characters of image_3
    // make 15.
    QCOMPARE(bytes, QByteArray("\x89PNG\r\n\x1a\nimage_3", 15));
    const auto sent = host->requests().front();
    QCOMPARE(sent.header("Accept"), std::string("image/*"));
    // The image type must replace the client's usual Accept value; a second header beside it would
    // leave the host to choose.
    QCOMPARE(sent.headers.count("Accept"), size_t(1));
    QVERIFY(sent.hasHeader("Authorization"));

    // Whatever a 2xx carries is handed back, JSON included.
    host->script("GET", "/v1/stories/:id/images/:image", faults::rawBody(200, "{\"not\":\"a picture\"}"));
    QCOMPARE(await(client.imageData(kStoryID, QStringLiteral("image_4"))), QByteArray("{\"not\":\"a picture\"}"));
}

// Contrasts two policies for GET requests. Pictures and portraits report their first failure, be
// it a 404 or a dropped connection, while the job list is asked for again after a drop.
void TestStoryImages::pictureDownloadsAreTriedOnceWhileJobListsAreRetried()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    seed(host);
    const auto client = clienttesting::clientFor(host, clock);

    Pending<QByteArray> gone(client.imageData(kStoryID, QStringLiteral("missing_1")));
    QVERIFY(gone.waitUntilDone());
    QCOMPARE(gone.error<StoryClientError>()->status(), 404);
    QCOMPARE(host->count("GET", "/v1/stories/:id/images/:image"), 1);

    host->script("GET", "/v1/stories/:id/images/:image", faults::dropAfterHeaders());
    Pending<QByteArray> dropped(client.imageData(kStoryID, QStringLiteral("image_1")));
    QVERIFY(dropped.waitUntilDone());
    QCOMPARE(dropped.error<StoryClientError>()->kind(), StoryClientError::Kind::unreachable);
    // The count is cumulative: one request for missing_1 and one for image_1. A retry of the
    // second would make it 3.
    QCOMPARE(host->count("GET", "/v1/stories/:id/images/:image"), 2);
    QCOMPARE(clock.pending(), 0);

    {
        auto guard = host->lock();
        // The portrait is put in place so that a second attempt would succeed. Since one drop is
        // scripted, a hidden retry would show up as a result where an error is expected.
        host->state().portraits["story_1"] = Json{{"c1", Json{{"characterId", "c1"}, {"seed", 1}, {"version", "v1"}}}};
    }
    host->script("GET", "/v1/stories/:id/portraits/:c", faults::dropAfterHeaders());
    Pending<QByteArray> portrait(client.portraitData(kStoryID, Domain::CharacterPortrait{QStringLiteral("c1"), 1, QStringLiteral("v1")}));
    QVERIFY(portrait.waitUntilDone());
    QCOMPARE(portrait.error<StoryClientError>()->kind(), StoryClientError::Kind::unreachable);
    QCOMPARE(host->count("GET", "/v1/stories/:id/portraits/:c"), 1);

    host->script("GET", "/v1/stories/:id/image-jobs", faults::dropAfterHeaders());
    Pending<QList<Domain::ImageJob>> jobs(client.imageJobs(kStoryID));
    // The retry waits on the virtual clock, and that wait exists once the first failure has been
    // handled. Advancing earlier would find nothing to release, so the test spins the event loop
    // until one wait is pending.
    QTRY_COMPARE(clock.pending(), 1);
    clock.advance(600);
    QVERIFY(jobs.waitUntilDone());
    // Empty because no image was requested in this test. The count of 2 is the dropped request
    // plus the one that succeeded.
    QVERIFY(jobs.result().isEmpty());
    QCOMPARE(host->count("GET", "/v1/stories/:id/image-jobs"), 2);
}

// Takes one portrait through its life: made as v1, redrawn as v2, listed, downloaded and removed.
// Later steps use the redrawn portrait, so its version has to reach the download request.
void TestStoryImages::portraitsAreMadeFetchedAndRemoved()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    seed(host);
    const auto client = clienttesting::clientFor(host, clock);

    const auto made = await(client.makePortrait(kStoryID, QStringLiteral("character_ada"), false));
    QCOMPARE(made.characterID, QStringLiteral("character_ada"));
    QCOMPARE(made.version, QStringLiteral("v1"));
    const auto redrawn = await(client.makePortrait(kStoryID, QStringLiteral("character_ada"), true));
    QCOMPARE(redrawn.version, QStringLiteral("v2"));
    QCOMPARE(host->requests("POST", "/v1/stories/:id/portraits").back().body,
             std::string(R"({"characterId":"character_ada","redraw":true})"));

    const auto list = await(client.portraits(kStoryID));
    QVERIFY(list.available);
    QCOMPARE(list.portraits.size(), 1);
    // A redraw replaces the character's portrait, so the list holds one entry and it equals the
    // latest answer.
    QCOMPARE(list.portraits.first(), redrawn);

    const QByteArray bytes = await(client.portraitData(kStoryID, redrawn));
    QVERIFY(bytes.endsWith("character_ada@v2"));
    const auto fetch = host->requests("GET", "/v1/stories/:id/portraits/:c").back();
    QCOMPARE(fetch.path, std::string("/v1/stories/story_1/portraits/character_ada"));
    // The version travels in the query, so a redrawn portrait has a different URL from the one it
    // replaced.
    QCOMPARE(fetch.query, std::string("v=v2"));
    QCOMPARE(fetch.header("Accept"), std::string("image/*"));

    Pending<void> removed(client.removePortrait(kStoryID, QStringLiteral("character_ada")));
    QVERIFY(removed.waitUntilDone());
    QVERIFY(!removed.threw());  // a 204 with nothing in it
    // A second removal is sent to the host and its 404 is passed on; the client does not treat an
    // already missing portrait as success.
    Pending<void> again(client.removePortrait(kStoryID, QStringLiteral("character_ada")));
    QVERIFY(again.waitUntilDone());
    QCOMPARE(again.error<StoryClientError>()->status(), 404);
    QCOMPARE(host->count("DELETE", "/v1/stories/:id/portraits/:c"), 2);
}

// Two edge cases in one request: a character id with a space and a slash, and a portrait whose
// version is empty.
void TestStoryImages::aPortraitWithoutVersionStillAsks()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    seed(host);
    {
        auto guard = host->lock();
        host->state().portraits["story_1"] = Json{{"c 1/x", Json{{"characterId", "c 1/x"}, {"seed", 1}, {"version", ""}}}};
    }
    const auto client = clienttesting::clientFor(host, clock);
    const QByteArray bytes = await(client.portraitData(kStoryID, Domain::CharacterPortrait{QStringLiteral("c 1/x"), 1, QString()}));
    QVERIFY(bytes.endsWith("c 1/x@"));
    const auto fetch = host->requests().back();
    // The id must be escaped into a single path segment. Left as it is, the slash would split it
    // in two and the host would not find c 1/x.
    QCOMPARE(fetch.params.at("characterId"), std::string("c 1/x"));
    // The parameter must be present with an empty value. The optional compared here holds an empty
    // string, which is different from having no v at all.
    QCOMPARE(fetch.queryValue("v"), std::optional<std::string>(""));
}

// Covers both forms of the request: named fields, which are filled even when already written, and
// no fields, which asks for the whole draft. Drafts do not belong to a story, so nothing is
// seeded.
void TestStoryImages::draftsAreFilledByTheHost()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    const auto client = clienttesting::clientFor(host, clock);
    HostAPI::DraftGenerateRequest request;
    request.draft = draft();
    request.fields = {QStringLiteral("title"), QStringLiteral("protagonist.fear")};
    request.lockedFields = {QStringLiteral("world")};
    request.controls = {{QStringLiteral("hopefulBleak"), 1}};
    const auto answer = await(client.generateDraft(request));
    // The title was already written but is named in the request's fields, so it is replaced. The
    // protagonist's name is not named and stays Ada.
    QCOMPARE(answer.draft.title, QStringLiteral("The Lantern Road"));
    QCOMPARE(answer.draft.protagonist.fear, QStringLiteral("Filled fear"));
    QCOMPARE(answer.draft.protagonist.name, QStringLiteral("Ada"));
    QVERIFY(answer.usage);
    QCOMPARE(answer.usage->inputTokens, 300);
    QCOMPARE(answer.suggestedCompanions.size(), 1);
    const auto sent = host->requests().front();
    QCOMPARE(sent.path, std::string("/v1/drafts/generate"));
    const Json body = Json::parse(sent.body);
    // The control has to go out as the integer 1; 1.0 would give a different text.
    QCOMPARE(body["controls"].dump(), std::string(R"({"hopefulBleak":1})"));

    // No fields asks for the whole draft: blank fields are filled, written and locked ones kept.
    HostAPI::DraftGenerateRequest whole;
    whole.draft = draft();
    // Spaces alone count as blank, so this premise is filled like an empty one.
    whole.draft.premise = QStringLiteral("   ");
    whole.lockedFields = {QStringLiteral("world")};
    const auto filled = await(client.generateDraft(whole));
    QCOMPARE(filled.draft.title, QStringLiteral("Untitled draft"));
    QCOMPARE(filled.draft.protagonist.name, QStringLiteral("Ada"));
    QCOMPARE(filled.draft.premise, QStringLiteral("A lamplighter walks the last road out of the city."));
    QCOMPARE(filled.draft.tone, QStringLiteral("quiet"));
    // World is blank too but locked, and the lock wins: it stays empty while tone and premise are
    // filled.
    QCOMPARE(filled.draft.world, QString());
    QCOMPARE(filled.draft.protagonist.fear, QStringLiteral("Filled fear"));
    QCOMPARE(filled.draft.themes, (QList<QString>{QStringLiteral("home"), QStringLiteral("trust")}));
}

// Three answers with status 200 and valid JSON that the client must still refuse. Handing back a
// half-filled value would hide the problem from the caller.
void TestStoryImages::unreadableAnswers()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    seed(host);
    const auto client = clienttesting::clientFor(host, clock);
    // An array cannot be a stream frame, which has to be an object.
    host->script("POST", "/v1/stories/:id/images", faults::rawBody(200, "[1,2]"));
    HostAPI::GenerateImageRequest request;
    request.turnID = QStringLiteral("turn_1");
    Pending<HostAPI::StreamEvent> frame(client.generateImage(kStoryID, request));
    QVERIFY(frame.waitUntilDone());
    QCOMPARE(frame.error<StoryClientError>()->kind(), StoryClientError::Kind::unreadable);

    // The expected member types and an empty list are there, but that does not make a complete
    // portraits answer.
    host->script("GET", "/v1/stories/:id/portraits", Response::json(200, Json{{"available", true}, {"auto", false}, {"portraits", Json::array()}}));
    Pending<HostAPI::PortraitsResponse> portraits(client.portraits(kStoryID));
    QVERIFY(portraits.waitUntilDone());
    QCOMPARE(portraits.error<StoryClientError>()->kind(), StoryClientError::Kind::unreadable);

    // The portrait has an id and a seed but no version. A missing version is an error, although
    // the client accepts an empty one when it fetches the bytes.
    host->script("POST", "/v1/stories/:id/portraits", Response::json(200, Json{{"portrait", Json{{"characterId", "c"}, {"seed", 1}}}}));
    Pending<Domain::CharacterPortrait> made(client.makePortrait(kStoryID, QStringLiteral("c"), false));
    QVERIFY(made.waitUntilDone());
    QCOMPARE(made.error<StoryClientError>()->kind(), StoryClientError::Kind::unreadable);
}

// As a console test this needs the core event loop and no GUI; the picture bytes are compared and
// not decoded.
QTEST_GUILESS_MAIN(TestStoryImages)
#include "tst_storyimages.moc"
