/*
 * Checks the way to a new story in StoryStore: loading world themes and their starter ideas,
 * generating drafts, creating the story and starting its first passage. Tests on the fake client
 * hold answers back to see what the store shows in between and what becomes of answers that arrive
 * too late. Tests on the HTTP harness count and order the requests a host receives. A recurring
 * rule is that work belongs to the story or session it was started in: after a switch, late
 * results of the old one are dropped, while a failed creation leaves the old story fully alive.
 * Drafts come from draft(), which builds them on a library of voices loaded once for all tests.
 */
#include "storytesting.h"
#include "refusedkey.h"
#include "laterrequest.h"

#include "changenotreread.h"
#include "drafting/bundledlibrary.h"
#include "drafting/storydraft.h"
#include "faults.h"
#include "helper/storyhelper.h"
#include "hoststate.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace storytesting;
using Busy = StoryStore::Busy;
using testsupport::Pending;

namespace {

// Must be the key under which the store remembers an unfinished action; with another one, the
// check that creation removes it would prove nothing.
const QString storedPendingActionKey = QStringLiteral("story.pendingAction");

HostAPI::WorldSetting setting(const QString& id, QList<QString> primers = {})
{
    HostAPI::WorldSetting s;
    s.id = id;
    // The label repeats the id, since no test here looks at a setting's label.
    s.label = id;
    s.primers = std::move(primers);
    return s;
}

HostAPI::WorldTheme theme(const QString& id, QList<HostAPI::WorldSetting> settings, QList<QString> sparks)
{
    HostAPI::WorldTheme t;
    t.id = id;
    // Unlike the id, so an idea that carried the theme's id in place of its label would fail the
    // comparison.
    t.label = QStringLiteral("Label of ") + id;
    t.settings = std::move(settings);
    t.sparks = std::move(sparks);
    return t;
}

QJsonObject bodyOf(const storyhost::Request& request)
{
    // A body that isn't a JSON object gives an empty object, so a lookup in it fails the
    // comparison instead of crashing.
    return QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
}

// A generated draft as the host answers one.
HostAPI::DraftGenerateResponse generatedDraft()
{
    HostAPI::DraftGenerateResponse generated;
    // An arbitrary mark by which generateDraft() recognises that this very answer came through.
    generated.route = QStringLiteral("drafts/standard");
    return generated;
}

// A request to generate `fields` (none: the whole draft).
HostAPI::DraftGenerateRequest generationOf(const QList<QString>& fields)
{
    HostAPI::DraftGenerateRequest request;
    request.fields = fields;
    return request;
}

} // namespace

class TestStoryCreation : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this once before the first test; the loaded voices are then shared by all
    // drafts.
    void initTestCase() { m_voices.load(); }

    void starterIdeas_data();
    void starterIdeas();
    void worldThemeMatchesExactlyAndIdeasKeepTheOrder();
    void themesAnswered404AreNoTroubleAndHeldThemesSendNothing();
    void callersShareTheThemeRequestUnderWay();
    void generateDraft_data();
    void generateDraft();
    void aDraftAnswerOfAnEndedSessionFillsNothing();

    void creationAdoptsTheNewStoryAndLeavesTheOld();
    void failedCreationReturnsNone();
    void storyMadeButNotReadIsOpenedByItsID_data();
    void storyMadeButNotReadIsOpenedByItsID();
    void creationOverHttp();
    void storyMadeButNotReadOverHttpIsMadeOnce();

    void beginOpening_data();
    void beginOpening();
    void waitingEraseGoesToTheOldStoryFirst();
    void oldPassageNeverReachesTheNewStory();

private:
    std::unique_ptr<StoryDraft> draft(const QString& title = QStringLiteral("The Lantern Road"))
    {
        // The draft is built on m_voices, a member of the fixture, which outlives the drafts local
        // to a test.
        auto made = std::make_unique<StoryDraft>(m_voices);
        made->setTitle(title);
        made->setPremise(QStringLiteral("A lamplighter walks the last road out of the city."));
        return made;
    }

    BundledLibrary m_voices;
};

void TestStoryCreation::starterIdeas_data()
{
    QTest::addColumn<HostAPI::WorldTheme>("offered");
    QTest::addColumn<std::optional<StoryStore::StarterIdea>>("expected");
    using Idea = StoryStore::StarterIdea;
    const QString label = QStringLiteral("Label of t");

    // Shows the order of choice: a primer of the first setting wins over the theme's spark and
    // over primers of later settings. The text is trimmed at both ends.
    QTest::newRow("the first primer of the first setting")
        << theme("t", {setting("harbour", {"  A lighthouse goes dark.\n", "Later."}), setting("forest", {"No."})},
                 {"A spark."})
        << std::optional(Idea{"t", label, "harbour", "A lighthouse goes dark."});
    // Only the first setting is looked at. "Not this one." belongs to the second, so the spark is
    // taken, yet the idea still names "harbour" as its setting.
    QTest::newRow("a spark with the first setting when it has no primer")
        << theme("t", {setting("harbour"), setting("forest", {"Not this one."})}, {"\n A spark. \t"})
        << std::optional(Idea{"t", label, "harbour", "A spark."});
    // Without settings the idea carries an empty setting id and is still valid.
    QTest::newRow("a spark and no setting") << theme("t", {}, {"A spark."})
                                            << std::optional(Idea{"t", label, "", "A spark."});
    // The choice is made first and trimmed afterwards. The blank primer is chosen and comes out
    // empty, so there is no idea; neither "Later." nor the spark steps in.
    QTest::newRow("blank chosen text, though later ones have words")
        << theme("t", {setting("harbour", {" \n ", "Later."})}, {"A spark."}) << std::optional<Idea>();
    QTest::newRow("a blank spark") << theme("t", {}, {"  ", "Later."}) << std::optional<Idea>();
    QTest::newRow("nothing offered") << theme("t", {}, {}) << std::optional<Idea>();
}

void TestStoryCreation::starterIdeas()
{
    QFETCH(HostAPI::WorldTheme, offered);
    QFETCH(std::optional<StoryStore::StarterIdea>, expected);
    FakeStore f;
    f.fake->answer("worldThemes", QList<HostAPI::WorldTheme>{offered});
    finish(f.store().loadWorldThemes());
    const QList<StoryStore::StarterIdea> ideas = f.store().starterIdeas();
    // One theme yields one idea at most.
    QCOMPARE(ideas.size(), expected ? 1 : 0);
    if (expected)
        QCOMPARE(ideas.front(), *expected);
}

void TestStoryCreation::worldThemeMatchesExactlyAndIdeasKeepTheOrder()
{
    FakeStore f;
    // Two ids that differ only in letter case, one theme that offers nothing, and one id that
    // appears twice.
    f.fake->answer("worldThemes", QList<HostAPI::WorldTheme>{theme("coastal", {}, {"Salt."}), theme("nothing", {}, {}),
                                                            theme("Coastal", {}, {"Rope."}),
                                                            theme("coastal", {}, {"Second of its id."})});
    finish(f.store().loadWorldThemes());
    const StoryStore& store = f.store();
    // Of two themes with the same id, the lookup gives the first.
    QCOMPARE(store.worldTheme("coastal")->sparks, QList<QString>({"Salt."}));
    QCOMPARE(store.worldTheme("Coastal")->sparks, QList<QString>({"Rope."}));
    // The lookup neither trims nor folds case, so a near miss finds nothing.
    QVERIFY(!store.worldTheme(" coastal"));
    QVERIFY(!store.worldTheme("COASTAL"));
    QVERIFY(!store.worldTheme(""));

    QStringList premises;
    for (const auto& idea : store.starterIdeas())
        premises.append(idea.premise);
    // Ideas follow the order of the themes. The one without text is skipped, and the repeated id
    // still gives an idea of its own: four themes, three ideas.
    QCOMPARE(premises, QStringList({"Salt.", "Rope.", "Second of its id."}));
}

void TestStoryCreation::themesAnswered404AreNoTroubleAndHeldThemesSendNothing()
{
    FakeStore f;
    StoryStore& store = f.store();
    // A 404 here means that the host has no world themes, so the list stays empty and nothing is
    // reported, even though the answer has a message.
    f.fake->fail("worldThemes", StoryClientError::host(404, QString(), QStringLiteral("Not here.")));
    finish(store.loadWorldThemes());
    QVERIFY(store.worldThemes().isEmpty());
    QVERIFY(!store.lastFailure());
    QVERIFY(!store.isBusy(Busy::worlds));

    // An empty list asks again; a held one never does.
    f.fake->answer("worldThemes", QList<HostAPI::WorldTheme>{theme("coastal", {}, {"Salt."})});
    finish(store.loadWorldThemes());
    QCOMPARE(store.worldThemes().size(), 1);
    QSignalSpy busy(&store, &StoryStore::busyChanged);
    finish(store.loadWorldThemes());
    // The failed request and the one that filled the list make two; the third load sent nothing
    // and didn't touch the busy state.
    QCOMPARE(f.fake->count("worldThemes"), 2);
    QCOMPARE(busy.count(), 0);

    // Over HTTP: a host without world themes.
    testsupport::StoreHarness harness;
    {
        auto guard = harness.host().lock();
        harness.host().state().offersWorldThemes = false;
    }
    finish(harness.store().loadWorldThemes());
    QCOMPARE(harness.host().count("GET", "/v1/world-themes"), 1);
    QVERIFY(harness.store().worldThemes().isEmpty());
    QVERIFY(!harness.store().lastFailure());
}

// A second caller joins the request already sent instead of starting its own, and finishes when
// the first one's answer arrives.
void TestStoryCreation::callersShareTheThemeRequestUnderWay()
{
    FakeStore f;
    StoryStore& store = f.store();
    auto held = f.fake->hold("worldThemes", QList<HostAPI::WorldTheme>{theme("coastal", {}, {"Salt."})});
    Pending<void> first(store.loadWorldThemes());
    Pending<void> second(store.loadWorldThemes());
    // Checked while the answer is held: two loads have been started, but one request was sent.
    QCOMPARE(f.fake->count("worldThemes"), 1);
    QVERIFY(!second.isDone());

    held->release();
    QVERIFY(first.waitUntilDone());
    QVERIFY(second.waitUntilDone());
    QCOMPARE(f.fake->count("worldThemes"), 1);
    QCOMPARE(store.worldThemes().size(), 1);

    // A failed request leaves the next caller free to ask again.
    testsupport::refuseTheKey(store);
    f.fake->fail("worldThemes", StoryClientError::host(500, QString(), QString()));
    finish(store.loadWorldThemes());
    f.fake->answer("worldThemes", QList<HostAPI::WorldTheme>{theme("coastal", {}, {"Salt."})});
    finish(store.loadWorldThemes());
    QCOMPARE(f.fake->count("worldThemes"), 3);
    QCOMPARE(store.worldThemes().size(), 1);
}

void TestStoryCreation::generateDraft_data()
{
    QTest::addColumn<QList<QString>>("fields");
    QTest::addColumn<bool>("fails");
    const QList<QString> named{"title", "protagonist.name"};
    QTest::newRow("whole draft, answered") << QList<QString>() << false;
    QTest::newRow("whole draft, failed") << QList<QString>() << true;
    QTest::newRow("named fields, answered") << named << false;
    QTest::newRow("named fields, failed") << named << true;
}

// A request without fields stands for the whole draft and raises Busy::drafting, while one with
// fields marks just those in draftingFields(). Both kinds run here beside an unrelated request for
// "premise", which must keep its mark until its own answer arrives.
void TestStoryCreation::generateDraft()
{
    QFETCH(QList<QString>, fields);
    QFETCH(bool, fails);
    FakeStore f;
    StoryStore& store = f.store();
    // Another generation's field is left alone.
    auto other = f.fake->hold("generateDraft", generatedDraft());
    Pending<std::optional<HostAPI::DraftGenerateResponse>> otherGenerating(
        store.generateDraft(generationOf({QStringLiteral("premise")})));
    QCOMPARE(store.draftingFields(), QSet<QString>({"premise"}));
    // Planted only where the request succeeds, to show that success clears it. In the failing rows
    // any trouble found afterwards must then come from the request itself.
    if (!fails)
        store.report(std::make_exception_ptr(StoryClientError::host(500, QString(), QString())));

    // Queued after the first request has been sent, so this answer goes to the second one.
    auto held = fails ? f.fake->holdFailure("generateDraft", StoryClientError::host(500, QString(), QString()))
                      : f.fake->hold("generateDraft", generatedDraft());
    Pending<std::optional<HostAPI::DraftGenerateResponse>> generating(store.generateDraft(generationOf(fields)));

    QCOMPARE(store.isBusy(Busy::drafting), fields.isEmpty());
    // What must be marked while both run: "premise" alone for a whole draft, or "premise", "title"
    // and "protagonist.name" for the named fields.
    QSet<QString> marked{"premise"};
    for (const QString& field : fields)
        marked.insert(field);
    QCOMPARE(store.draftingFields(), marked);

    held->release();
    QVERIFY(generating.waitUntilDone());
    const auto answer = generating.result();
    QCOMPARE(answer.has_value(), !fails);
    if (answer)
        QCOMPARE(answer->route, QString("drafts/standard"));
    QVERIFY(!store.isBusy(Busy::drafting));
    // A finished request takes back its own marks and no others, whether it succeeded or failed.
    QCOMPARE(store.draftingFields(), QSet<QString>({"premise"}));
    QCOMPARE(store.lastFailure().has_value(), fails);
    other->release();
    QVERIFY(otherGenerating.waitUntilDone());
    QVERIFY(store.draftingFields().isEmpty());
}

void TestStoryCreation::aDraftAnswerOfAnEndedSessionFillsNothing()
{
    FakeStore f;
    StoryStore& store = f.store();
    auto held = f.fake->hold("generateDraft", generatedDraft());
    Pending<std::optional<HostAPI::DraftGenerateResponse>> generating(
        store.generateDraft(generationOf({QStringLiteral("title")})));

    // The session must end before the answer is released; the late draft then counts for nothing,
    // with no result, no mark left and no trouble shown.
    testsupport::refuseTheKey(store);
    held->release();
    QVERIFY(generating.waitUntilDone());
    QVERIFY(!generating.result());
    QVERIFY(store.draftingFields().isEmpty());
    QVERIFY(!store.lastFailure());
}

// Fills the store with as much state of an old story as it can, creates a new story, and checks
// that all of it is gone at once. Then it lets the old story's unfinished requests answer and
// checks that nothing of them appears in the new one.
void TestStoryCreation::creationAdoptsTheNewStoryAndLeavesTheOld()
{
    FakeStore f;
    StoryStore& store = f.store();
    f.fake->setDefault("storyPage", page(story("old", 5, 1, 4)));
    finish(store.open("old"));

    // Everything of the old story that a switch forgets, by the store's own
    // operations: the visual director's answer, a visual bible, portraits
    // (one drawn, its picture fetched, one still being made and polled for,
    // one being drawn), a passage being written that brought a running
    // picture job (polled for) and a notice, and a re-read under way.
    f.fake->answer("directVisuals", HostAPI::VisualDirectorResponse{});
    QVERIFY(finish(store.directVisuals(HostAPI::VisualDirectorRequest{})));
    finish(store.loadVisualBible(QStringLiteral("c1")));
    const Domain::CharacterPortrait drawn{"c1", 1, "v1"};
    HostAPI::PortraitsResponse portraits;
    portraits.available = true;
    portraits.portraits = {drawn};
    // "c2" is still being made by the host, which keeps the store asking for portraits until the
    // switch.
    portraits.pending = {QStringLiteral("c2")};
    f.fake->answer("portraits", portraits);
    f.rereadPortraits();
    // Fetches the picture once, so that the last lines of the test can tell whether it was kept.
    QVERIFY(finish(store.portraitData(drawn)));
    // Held until after the switch, to see where a portrait drawn for the old story ends up.
    auto drawing = f.fake->hold("makePortrait", Domain::CharacterPortrait{"c3", 1, "v1"});
    Pending<void> making(store.makePortrait(QStringLiteral("c3"), false));
    const auto stream = f.startWriting();
    HostAPI::StreamEvent jobFrame = frames::of(QStringLiteral("image_job"));
    jobFrame.job = job("j1", Domain::ImageJobStatus::running);
    stream->push(jobFrame);
    stream->push(frames::notice(QStringLiteral("Notice.")));
    QTRY_VERIFY(store.hostNotice());
    // Written by hand in place of an action left unfinished, so that its removal can be observed.
    f.harness.settings().setValue(storedPendingActionKey, QByteArray(R"({"storyID":"old"})"));
    // These checks come first because finding everything empty after the creation would mean
    // nothing if it had been empty before.
    QCOMPARE(store.imageJobs().size(), 1);
    QVERIFY(!store.visualBibles().isEmpty() && !store.portraits().isEmpty() && store.lastDirectorResult());
    QCOMPARE(store.portraitsPending(), QSet<QString>({"c2"}));
    QCOMPARE(store.drawingPortrait(), std::optional<QString>("c3"));
    store.report(std::make_exception_ptr(StoryClientError::host(500, QString(), QString())));
    // This late answer carries a higher revision than the one held, so it would be adopted if the
    // story were still open.
    auto reread = f.fake->hold("storyPage", page(story("old", 6, 1, 5)));
    Pending<void> rereading(store.refreshStory());
    const quint64 helperEpoch = store.helper().epoch();

    f.fake->answer("createStory", story("new", 1, 1, 0));
    // From here on the record holds only what the creation sends, which the exact list of
    // operations below relies on.
    f.fake->clearCalls();
    auto library = f.fake->hold("stories", QList<HostAPI::StorySummary>{summary("new"), summary("old")});
    const auto made = draft();
    Pending<std::optional<QString>> creating(store.create(*made));

    // The library answer is still held, so these checks show that the switch happens as soon as
    // the host has answered the creation.
    QCOMPARE(store.story()->id, QString("new"));
    QVERIFY(store.story()->turns.isEmpty());
    QVERIFY(!store.nextTurnPageBefore());
    QVERIFY(stream->wasStopped() && !store.generation());
    QVERIFY(!f.harness.settings().contains(storedPendingActionKey));
    QVERIFY(store.imageJobs().isEmpty() && store.visualBibles().isEmpty() && store.portraits().isEmpty());
    QVERIFY(store.portraitsPending().isEmpty() && !store.drawingPortrait());
    QVERIFY(!store.lastDirectorResult() && !store.hostNotice() && !store.lastFailure());
    // The helper moves to a later epoch with the new story, which sets its earlier work apart from
    // what follows.
    QVERIFY(store.helper().epoch() > helperEpoch);
    // `creating` stays until the library lists the new story.
    QVERIFY(store.isBusy(Busy::creating));
    QVERIFY(!creating.isDone());

    library->release();
    QVERIFY(creating.waitUntilDone());
    QCOMPARE(creating.result(), std::optional<QString>("new"));
    QVERIFY(!store.isBusy(Busy::creating));
    QCOMPARE(store.library().front().id, QString("new"));
    // The answer to the creation already holds the story, so no page is read: the creation and the
    // library list are the only requests.
    QCOMPARE(f.fake->operations(), QStringList({"createStory", "stories"}));
    // The fake records the request as JSON text, which allows a look at what was sent.
    const QJsonObject sent = QJsonDocument::fromJson(f.fake->callsOf("createStory").front().arguments.front().toUtf8()).object();
    QCOMPARE(sent.value("title").toString(), QString("The Lantern Road"));

    // What the old story still had under way lands nowhere: its re-read, the
    // portrait being drawn, and the polls for its job and portraits, which stopped.
    reread->release();
    QVERIFY(rereading.waitUntilDone());
    drawing->release();
    QVERIFY(making.waitUntilDone());
    QCOMPARE(store.story()->id, QString("new"));
    QVERIFY(store.portraits().isEmpty() && !store.drawingPortrait());
    // Moves the clock on, so that a poll still running for the old job or portraits would have
    // come due. The calls were cleared before the creation, so each count must be 0.
    f.clock().advance(60'000);
    QCOMPARE(f.fake->count("imageJobs"), 0);
    QCOMPARE(f.fake->count("portraits"), 0);
    // The old portrait's picture was forgotten: asked for again, it is fetched again.
    f.fake->clearCalls();
    finish(store.portraitData(drawn));
    QCOMPARE(f.fake->count("portraitData"), 1);
}

// The counterpart of the test above: the host refuses, so the old story stays open and its work
// under way still counts.
void TestStoryCreation::failedCreationReturnsNone()
{
    FakeStore f;
    StoryStore& store = f.store();
    f.fake->setDefault("storyPage", page(story("old", 5, 1, 4)));
    finish(store.open("old"));
    // A re-read of the old story under way.
    auto reread = f.fake->hold("storyPage", page(story("old", 6, 1, 5)));
    Pending<void> rereading(store.refreshStory());
    f.fake->fail("createStory", StoryClientError::host(422, QString(), QStringLiteral("A story needs a title.")));
    // An empty title doesn't stop the request here; the refusal and its message come from the
    // host.
    const auto made = draft(QString());
    QCOMPARE(finish(store.create(*made)), std::optional<QString>());
    QCOMPARE(store.story()->id, QString("old"));
    QCOMPARE(store.lastFailure()->message, QString("A story needs a title."));
    QVERIFY(!store.isBusy(Busy::creating));
    // Without a new story there is no reason to list the library again.
    QCOMPARE(f.fake->count("stories"), 0);
    // The old story is still the one open: its re-read lands.
    reread->release();
    QVERIFY(rereading.waitUntilDone());
    QCOMPARE(store.story()->revision, 6);
}

void TestStoryCreation::storyMadeButNotReadIsOpenedByItsID_data()
{
    QTest::addColumn<bool>("secondReadFails");
    QTest::newRow("the open reads it") << false;
    QTest::newRow("the open fails as well") << true;
}

// The host made the story, but reading it back failed. The error carries the accepted id, and the
// store uses it to open the story instead of creating it a second time or reporting a failed
// creation.
void TestStoryCreation::storyMadeButNotReadIsOpenedByItsID()
{
    QFETCH(bool, secondReadFails);
    FakeStore f;
    StoryStore& store = f.store();
    f.fake->setDefault("storyPage", page(story("old", 5, 1, 4)));
    finish(store.open("old"));
    const auto stream = f.startWriting();

    // What the host confirmed before the read failed: the new story's id and its revision.
    HostAPI::StoryMutationResponse accepted;
    accepted.storyID = QStringLiteral("new");
    accepted.revision = 1;
    f.fake->fail("createStory",
                 ChangeNotReread(StoryClientError::host(503, QString(), QStringLiteral("Busy right now.")), accepted));
    if (secondReadFails)
        f.fake->fail("storyPage", StoryClientError::host(422, QString(), QStringLiteral("Still busy.")));
    else
        f.fake->answer("storyPage", page(story("new", 1, 1, 0)));
    f.fake->clearCalls();

    const auto made = draft();
    // The id is returned even if the open fails too, because the story exists and a caller that
    // took this for a failure would make a second one.
    QCOMPARE(finish(store.create(*made)), std::optional<QString>("new"));
    QCOMPARE(f.fake->count("createStory"), 1);
    QCOMPARE(f.fake->callsOf("storyPage").front().arguments, QStringList({"new"}));
    QCOMPARE(f.fake->count("stories"), 1);
    QVERIFY(stream->wasStopped());
    QVERIFY(!store.isBusy(Busy::creating) && !store.isBusy(Busy::story));
    if (secondReadFails) {
        // The old story has been left by then and doesn't come back. The trouble shown is that of
        // the open, not the "Busy right now." of the first read.
        QVERIFY(!store.story());
        QCOMPARE(store.lastFailure()->message, QString("Still busy."));
    } else {
        QCOMPARE(store.story()->id, QString("new"));
        QVERIFY(!store.lastFailure());
    }
}

void TestStoryCreation::creationOverHttp()
{
    testsupport::StoreHarness harness;
    StoryStore& store = harness.store();
    const auto made = draft(QStringLiteral("  Salt and Rope "));
    const auto id = finish(store.create(*made));
    QCOMPARE(id, std::optional<QString>("story_new_1"));
    QCOMPARE(store.story()->id, QString("story_new_1"));
    QCOMPARE(store.story()->title, QString("Salt and Rope"));
    QCOMPARE(harness.host().count("POST", "/v1/stories"), 1);
    // The title is trimmed before it is sent, so the host never sees the spaces around "  Salt and
    // Rope ".
    QCOMPARE(bodyOf(harness.host().requests("POST", "/v1/stories").front()).value("title").toString(),
             QString("Salt and Rope"));
    QCOMPARE(store.library().size(), 1);
    QCOMPARE(store.library().front().id, QString("story_new_1"));
    QVERIFY(!store.lastFailure());

    // The draft is the studio's to clear, once it has the id.
    store.setCreationDraft(made.get());
    QCOMPARE(store.creationDraft(), made.get());
    QSignalSpy drafts(&store, &StoryStore::creationDraftChanged);
    store.clearCreationDraft();
    QVERIFY(!store.creationDraft());
    QVERIFY(!store.creationRecovery());
    // The spy was created after the draft was set, so the one signal is that of the clearing.
    QCOMPARE(drafts.count(), 1);
}

void TestStoryCreation::storyMadeButNotReadOverHttpIsMadeOnce()
{
    testsupport::StoreHarness harness;
    {
        auto guard = harness.host().lock();
        // Lets the first read of the created story fail and later ones succeed.
        harness.host().state().createdStoryFailedReads = 1;
    }
    StoryStore& store = harness.store();
    const auto made = draft();
    QCOMPARE(finish(store.create(*made)), std::optional<QString>("story_new_1"));
    QCOMPARE(harness.host().count("POST", "/v1/stories"), 1);
    // The client's read back failed; the open read it again.
    QCOMPARE(harness.host().count("GET", "/v1/stories/:id/turns"), 2);
    QCOMPARE(store.story()->id, QString("story_new_1"));
    QVERIFY(!store.lastFailure());
    QCOMPARE(store.library().size(), 1);
}

void TestStoryCreation::beginOpening_data()
{
    QTest::addColumn<int>("turns");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<bool>("writing");
    QTest::addColumn<bool>("sends");
    // The opening passage is asked for only if a story is open, has no turns and has nothing being
    // written; each of the other rows breaks one of these conditions.
    QTest::newRow("an empty, idle story") << 0 << true << false << true;
    QTest::newRow("a story with a passage") << 1 << true << false << false;
    QTest::newRow("while a passage is being written") << 0 << true << true << false;
    QTest::newRow("no story open") << 0 << false << false << false;
}

void TestStoryCreation::beginOpening()
{
    QFETCH(int, turns);
    QFETCH(bool, opened);
    QFETCH(bool, writing);
    QFETCH(bool, sends);
    testsupport::StoreHarness harness;
    {
        auto guard = harness.host().lock();
        // Seeded in every row, also where it isn't opened, so the last row differs only in the
        // missing open.
        storyhost::seedStory(harness.host().state(), "fresh", turns);
        // The host writing a passage the open joins, and keeps on writing.
        if (writing) {
            auto& live = harness.host().state().livePassages["fresh"];
            live.prose = "The gate opens.";
            live.keepOpen = true;
        }
    }
    StoryStore& store = harness.store();
    if (opened)
        finish(store.open("fresh"));
    // Confirms the starting point: the open has joined the host's passage in the writing row, and
    // nothing is running in the others.
    QCOMPARE(store.isGenerating(), writing);
    store.beginOpening();
    if (sends) {
        // beginOpening() gives nothing to wait on, so the test polls until the request reaches the
        // host.
        QTRY_COMPARE(harness.host().count("POST", "/v1/stories/:id/turns"), 1);
        const QJsonObject body = bodyOf(harness.host().requests("POST", "/v1/stories/:id/turns").front());
        QCOMPARE(body.value("mode").toString(), QString("continue"));
        // The fallback "absent" tells a missing text from an empty one: the field has to be sent,
        // with an empty string.
        QCOMPARE(body.value("text").toString(QStringLiteral("absent")), QString());
    } else {
        // A count of 0 taken at once could merely be too early. Waiting for a later request to be
        // answered gives a wrongly sent one time to show up.
        QVERIFY(testsupport::laterRequestAnswered(store));
        QCOMPARE(harness.host().count("POST", "/v1/stories/:id/turns"), 0);
    }
}

// An erase still pending for the open story would be lost if the store simply moved on, so it is
// sent to the old story before the creation.
void TestStoryCreation::waitingEraseGoesToTheOldStoryFirst()
{
    testsupport::StoreHarness harness;
    {
        auto guard = harness.host().lock();
        storyhost::seedStory(harness.host().state(), "old", 3);
    }
    StoryStore& store = harness.store();
    finish(store.open("old"));
    store.beginErase();
    QVERIFY(store.pendingErase());
    const auto made = draft();
    QCOMPARE(finish(store.create(*made)), std::optional<QString>("story_new_1"));
    QStringList order;
    for (const auto& request : harness.host().requests()) {
        // Only POST requests are kept, which leaves out the reads made by opening and listing.
        if (request.method == "POST")
            order.append(QString::fromStdString(request.path));
    }
    QCOMPARE(order, QStringList({"/v1/stories/old/erase", "/v1/stories"}));
    QVERIFY(!store.pendingErase());
    QCOMPARE(store.story()->id, QString("story_new_1"));
}

// Leaves a story in the middle of a passage, then has the host finish that passage properly, to
// show that none of it lands in the newly created story.
void TestStoryCreation::oldPassageNeverReachesTheNewStory()
{
    testsupport::StoreHarness harness;
    {
        auto guard = harness.host().lock();
        storyhost::seedStory(harness.host().state(), "old", 2);
    }
    StoryStore& store = harness.store();
    finish(store.open("old"));
    // Shared with the scripted response, so the test decides when each line of the stream is sent
    // and when it ends.
    auto control = std::make_shared<storyhost::faults::StreamControl>();
    harness.host().script("POST", "/v1/stories/:id/turns", storyhost::faults::commanded(control));
    store.send(Domain::ActionMode::act, QStringLiteral("Follow the lantern."));
    QTRY_COMPARE(harness.host().count("POST", "/v1/stories/:id/turns"), 1);
    control->send(R"({"type":"delta","delta":"The old road "})" "\n");
    // Waits until the store is really writing, as otherwise there would be no passage to leave
    // behind.
    QTRY_VERIFY(store.generation());

    const auto made = draft();
    QCOMPARE(finish(store.create(*made)), std::optional<QString>("story_new_1"));
    QVERIFY(!store.generation());
    // Turn 3 follows the two seeded ones, so the old story, were it still open, could take it as
    // its next turn.
    const storyhost::Json turn = storyhost::makeTurn(3, "act", "Follow the lantern.", "The old road bends.");
    control->send(R"({"type":"delta","delta":"bends."})" "\n");
    control->send(storyhost::Json{{"type", "turn"}, {"turn", turn}}.dump() + "\n");
    control->send(R"({"type":"done","revision":4})" "\n");
    control->end();
    // Gives the late lines time to arrive before the new story is checked for being empty.
    QVERIFY(testsupport::laterRequestAnswered(store));
    QCOMPARE(store.story()->id, QString("story_new_1"));
    QVERIFY(store.story()->turns.isEmpty());
    QVERIFY(!store.generation());
}

QTEST_GUILESS_MAIN(TestStoryCreation)
#include "tst_storycreation.moc"
