/*
 * Drives a StoryClient against a running test host and checks how changes to a story are sent and
 * what comes back. A paged change goes out with view=paged and is followed by a read of the
 * story's first page of turns, which supplies the returned Story; a direct change takes its result
 * from its own answer. When the change was accepted but the re-read fails, the caller gets
 * ChangeNotReread with the accepted id and revision. Tests seed or script the host, wrap the
 * client's task in Pending and wait before reading a result or error. Seeding n turns leaves a
 * story at revision n + 1, and the revisions passed later count on that.
 */
#include "changenotreread.h"
#include "clienttesting.h"
#include "domainmodels.h"
#include "draftcontracts.h"
#include "faults.h"
#include "helperthread.h"
#include "passagerequests.h"
#include "hoststate.h"
#include "readercontracts.h"
#include "settingscontracts.h"

#include <QTest>

using namespace storyhost;
using testsupport::Pending;

namespace {

const QString kStory = QStringLiteral("story_1");

// The keys of a recorded request's JSON body, in order.
QStringList bodyKeys(const Request& request)
{
    QStringList keys;
    // Parsing with exceptions off turns a malformed body into a discarded value, which is not an
    // object. Such a body, like an array or a number, gives a single marker entry that matches
    // none of the expected key lists, so the comparison fails and shows why.
    const Json body = Json::parse(request.body, nullptr, false);
    if (!body.is_object())
        return {QStringLiteral("<not an object>")};
    // Json has to keep members in the order they were written: the expected lists, such as
    // expectedRevision, target, character, are not alphabetical.
    for (auto it = body.begin(); it != body.end(); ++it)
        keys.append(QString::fromStdString(it.key()));
    return keys;
}

// Reads the revision straight from the host's state, so a test can compare the client's answer
// with what was really stored. The lock is held until the return value has been computed. The id
// must name a story the host has, because the lookup's result is dereferenced at once.
int storedRevision(StoryHost& host, const std::string& id)
{
    auto guard = host.lock();
    return int(findStory(host.state(), id)->at("revision").get<int64_t>());
}

Domain::CharacterSeed companion(const QString& name)
{
    Domain::CharacterSeed seed;
    seed.name = name;
    return seed;
}

// Sets four members and leaves the rest at their defaults. The create row still expects 22 keys,
// so it also pins that untouched members of this request are written out.
HostAPI::CreateStoryRequest newStory()
{
    HostAPI::CreateStoryRequest request;
    request.title = QStringLiteral("The Salt Road");
    request.premise = QStringLiteral("A courier and a letter.");
    request.protagonist = companion(QStringLiteral("Ada"));
    request.responseWords = 220;
    return request;
}

// One value per data row; it picks the client call to make and, for create, the id that the
// re-read must use.
enum class Paged { create, select, edit, erase, settings, cast };

} // namespace

// Makes the enum known to Qt's meta-type system, through which test data columns are stored and
// fetched. The macro specialises a Qt template, so it has to stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Paged)

class TestStoryChanges : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with the one of the same name plus _data: the data slot runs first and
    // the test then runs once per row. Renaming one without the other breaks the pairing.
    void pagedChangesReReadOnceTheIdTheyWereGiven_data();
    void pagedChangesReReadOnceTheIdTheyWereGiven();
    void aPagedChangeReReadsTheGivenIdWhateverTheAnswerSays();
    void creationReReadsTheIdTheAnswerNames();
    void aFailedReReadSaysTheChangeWasMade();
    void aRefusedChangeIsNotReRead();
    void directChanges();
    void keepChoosesOnTheIdAlone();
    void keepRefusesIdsThatAddressTheCollection_data();
    void keepRefusesIdsThatAddressTheCollection();
    void keepsakeSavedPlaceAndTabletopChanges();
    void clearingTheHelperNeedsAThreadBack();
    void aChangeThatFailsInTransitIsNotRepeated();
    void withoutAKeyNoAuthorizationIsSent();
};

void TestStoryChanges::pagedChangesReReadOnceTheIdTheyWereGiven_data()
{
    // Column names and types must match the QFETCH lines of the test. The pattern column holds a
    // concrete path that is compared for equality, without placeholders.
    QTest::addColumn<Paged>("change");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("create") << Paged::create << QByteArray("POST") << "/v1/stories"
                            << QStringList{"title", "premise", "openingImage", "worldTheme", "worldSetting", "world",
                                           "tone", "themes", "protagonist", "companions", "perspective", "rules",
                                           "quality", "responseWords", "imageStyle", "autoIllustrate", "expression",
                                           "visualsEnabled", "imageFrequency", "imageProvider", "imageWorkflow",
                                           "agency"};
    QTest::newRow("select a version") << Paged::select << QByteArray("POST") << "/v1/stories/story_1/variants/select"
                                      << QStringList{"variantId"};
    QTest::newRow("edit a version") << Paged::edit << QByteArray("PATCH") << "/v1/stories/story_1/variants/variant_2_1"
                                    << QStringList{"quillmere"};
    QTest::newRow("erase") << Paged::erase << QByteArray("POST") << "/v1/stories/story_1/erase"
                           << QStringList{"expectedRevision", "turnId"};
    // The test sets these two settings to false and to an empty string. Both must still be sent,
    // since a set value differs from an unset one; the settings it leaves alone stay out of the
    // body.
    QTest::newRow("settings") << Paged::settings << QByteArray("PATCH") << "/v1/stories/story_1/settings"
                              << QStringList{"mature", "storyNotes"};
    QTest::newRow("cast") << Paged::cast << QByteArray("PATCH") << "/v1/stories/story_1/cast"
                          << QStringList{"expectedRevision", "target", "character"};
}

// Runs one paged change per row and checks the exact pair of requests: first the change with its
// method, path, query and keys, then one GET for the story's first page. The returned story must
// agree with what the host has stored after the change.
void TestStoryChanges::pagedChangesReReadOnceTheIdTheyWereGiven()
{
    QFETCH(Paged, change);
    QFETCH(QByteArray, method);
    QFETCH(QString, pattern);
    QFETCH(QStringList, keys);

    testsupport::RunningHost host;
    VirtualClock clock;
    clienttesting::seed(host, "story_1", 3);
    const auto client = clienttesting::clientFor(host, clock);
    // Three seeded turns leave the story at revision 4, which the erase and cast rows send as the
    // revision they expect.
    const qint64 revision = 4;

    // The lambda uses plain return, so it is not a coroutine itself: it runs at once and hands
    // back the task made by the client.
    QCoro::Task<Domain::Story> task = [&]() -> QCoro::Task<Domain::Story> {
        switch (change) {
        case Paged::create:
            return client.createStory(newStory());
        case Paged::select:
            return client.selectVariant(kStory, QStringLiteral("variant_1_1"));
        case Paged::edit:
            // This row builds the PATCH by hand and passes it to sendPagedChange. The story id is
            // given a second time because the re-read takes it from that argument and does not
            // pick it out of the path.
            return client.sendPagedChange(
                client.request("PATCH", {QStringLiteral("stories"), kStory, QStringLiteral("variants"), QStringLiteral("variant_2_1")},
                               HostAPI::EditVariantRequest{QStringLiteral("By hand.")}, StoryClient::pagedQuery()),
                kStory);
        case Paged::erase:
            return client.erase(kStory, revision, QStringLiteral("turn_3"));
        case Paged::settings: {
            HostAPI::UpdateSettingsRequest settings;
            settings.mature = false;
            settings.storyNotes = QString();
            return client.updateSettings(kStory, settings);
        }
        case Paged::cast: {
            HostAPI::UpdateCastRequest cast;
            cast.expectedRevision = revision;
            cast.target = HostAPI::UpdateCastRequest::Target::companion;
            cast.character = companion(QStringLiteral("Bram"));
            return client.updateCast(kStory, cast);
        }
        }
        // The switch covers the six values and each case returns, so control cannot get here.
        Q_UNREACHABLE();
    }();
    // A QCoro task can be moved but not copied, so Pending takes it over.
    Pending<Domain::Story> pending(std::move(task));
    QVERIFY(pending.waitUntilDone());
    const Domain::Story story = pending.result();

    const auto all = host->requests();
    // Checked before the list is indexed: QCOMPARE leaves the test on failure, so at(0) and at(1)
    // are reached with exactly two requests recorded.
    QCOMPARE(int(all.size()), 2);
    const Request& sent = all.at(0);
    QCOMPARE(QByteArray::fromStdString(sent.method), method);
    QCOMPARE(QString::fromStdString(sent.path), pattern);
    QCOMPARE(QString::fromStdString(sent.query), QStringLiteral("view=paged"));
    QCOMPARE(QString::fromStdString(sent.header("Content-Type")), QStringLiteral("application/json"));
    QCOMPARE(bodyKeys(sent), keys);
    // Members without a value must be left out or written as an empty value, not sent as JSON
    // null. The text search also covers nested objects such as the protagonist.
    QVERIFY(sent.body.find("null") == std::string::npos);

    // A new story's id is known from the host's answer alone; the other rows re-read the id the
    // caller passed in.
    const std::string id = change == Paged::create ? "story_new_1" : "story_1";
    const Request& reread = all.at(1);
    QCOMPARE(reread.method, std::string("GET"));
    QCOMPARE(reread.path, "/v1/stories/" + id + "/turns");
    // The re-read asks for one page of up to 24 turns and for the story itself, which the client
    // needs to build its result.
    QCOMPARE(reread.queryValue("limit"), std::optional<std::string>("24"));
    QCOMPARE(reread.queryValue("includeStory"), std::optional<std::string>("true"));
    QCOMPARE(story.id, QString::fromStdString(id));
    QCOMPARE(story.revision, storedRevision(*host, id));
}

// The scripted answer names another story that does exist on the host. A client that followed the
// answer would therefore succeed with the wrong story, and the checks on id and GET counts would
// catch it.
void TestStoryChanges::aPagedChangeReReadsTheGivenIdWhateverTheAnswerSays()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    clienttesting::seed(host, "story_1", 2);
    clienttesting::seed(host, "other", 5);
    // A scripted answer stands in for the route's normal handling of one request, so story_1 is
    // not changed here and stays at revision 3, from two seeded turns.
    host->script("PATCH", "/v1/stories/:id/settings", Response::json(200, Json{{"storyId", "other"}, {"revision", 99}}));
    const auto client = clienttesting::clientFor(host, clock);
    HostAPI::UpdateSettingsRequest settings;
    settings.choices = true;
    Pending<Domain::Story> pending(client.updateSettings(kStory, settings));
    QVERIFY(pending.waitUntilDone());
    const auto story = pending.result();
    QCOMPARE(story.id, kStory);
    QCOMPARE(story.revision, 3);  // the page's revision; the answer's 99 is not used
    QCOMPARE(host->count("GET", "/v1/stories/story_1/turns"), 1);
    QCOMPARE(host->count("GET", "/v1/stories/other/turns"), 0);
}

// Creation is the paged change with no id to start from, so the answer's storyId decides what is
// read next. Both a named and an unnamed answer are tried.
void TestStoryChanges::creationReReadsTheIdTheAnswerNames()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    clienttesting::seed(host, "story_9", 1);
    // Two answers queued for one route are used up in order: the first createStory gets story_9
    // and the second gets an answer with a revision but no id.
    host->script("POST", "/v1/stories", Response::json(200, Json{{"storyId", "story_9"}, {"revision", 2}}));
    host->script("POST", "/v1/stories", Response::json(200, Json{{"revision", 2}}));
    const auto client = clienttesting::clientFor(host, clock);

    Pending<Domain::Story> named(client.createStory(newStory()));
    QVERIFY(named.waitUntilDone());
    QCOMPARE(named.result().id, QStringLiteral("story_9"));
    QCOMPARE(host->count("GET", "/v1/stories/story_9/turns"), 1);

    // An answer without "storyId" names no story: the empty id is refused
    // before anything is read, and the error still says the change was made.
    host->clearRequests();
    Pending<Domain::Story> unnamed(client.createStory(newStory()));
    QVERIFY(unnamed.waitUntilDone());
    const auto error = unnamed.error<ChangeNotReread>();
    QVERIFY(error);
    QCOMPARE(error->kind(), StoryClientError::Kind::unreadable);
    // The accepted part is kept as it was received: no id, but the revision 2 that the answer did
    // carry. The single recorded request is the POST, so no GET was tried with the missing id.
    QCOMPARE(error->accepted.storyID, QString());
    QCOMPARE(error->accepted.revision, 2);
    QCOMPARE(int(host->requests().size()), 1);
}

// Once the host has accepted a change, a failing re-read must not look like a failed change, or a
// caller might make it again. ChangeNotReread carries the re-read's own kind, status or detail
// together with the accepted id and revision.
void TestStoryChanges::aFailedReReadSaysTheChangeWasMade()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    clienttesting::seed(host, "story_1", 2);
    // One 503 is queued. A client that repeated the re-read would meet the normal route next and
    // succeed, so the error also shows that it was tried once.
    host->script("GET", "/v1/stories/:id/turns", Response::error(503, "", ""));
    const auto client = clienttesting::clientFor(host, clock);
    Pending<Domain::Story> pending(client.selectVariant(kStory, QStringLiteral("variant_1_1")));
    QVERIFY(pending.waitUntilDone());
    const auto error = pending.error<ChangeNotReread>();
    QVERIFY(error);
    QCOMPARE(error->kind(), StoryClientError::Kind::host);
    QCOMPARE(error->status(), 503);
    // The scripted error has no code and no message, so this text is the client's own wording for
    // the status.
    QCOMPARE(error->errorDescription(), QStringLiteral("Quillmere is temporarily unavailable."));
    QCOMPARE(error->accepted.storyID, kStory);
    // Two seeded turns give revision 3, and selecting the variant makes it 4. The second selection
    // below raises it to 5 in the same way, although the caller got an error from the first.
    QCOMPARE(error->accepted.revision, 4);
    QCOMPARE(storedRevision(*host, "story_1"), 4);  // the change was made

    // A first page without its story is unreadable, and also a change made.
    host->script("GET", "/v1/stories/:id/turns", Response::json(200, Json{{"turns", Json::array()}, {"revision", 5}}));
    Pending<Domain::Story> second(client.selectVariant(kStory, QStringLiteral("variant_2_1")));
    QVERIFY(second.waitUntilDone());
    const auto unreadable = second.error<ChangeNotReread>();
    QVERIFY(unreadable);
    QCOMPARE(unreadable->detail(), QStringLiteral("The host omitted the story from its first page."));
    QCOMPARE(unreadable->accepted.revision, 5);
}

// Two ways to fail before a re-read is due: the host turns the change down, or it answers 200 with
// something the client cannot decode. Both give a plain StoryClientError, because there is no
// accepted id and revision to report.
void TestStoryChanges::aRefusedChangeIsNotReRead()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    clienttesting::seed(host, "story_1", 2);
    const auto client = clienttesting::clientFor(host, clock);
    Pending<Domain::Story> pending(client.erase(kStory, 1, QStringLiteral("turn_2")));  // stale revision
    QVERIFY(pending.waitUntilDone());
    QVERIFY(!pending.error<ChangeNotReread>());
    const auto error = pending.error<StoryClientError>();
    QVERIFY(error);
    QCOMPARE(error->status(), 409);
    QCOMPARE(error->code(), QStringLiteral("revision_conflict"));
    QCOMPARE(int(host->requests().size()), 1);

    // The body is valid JSON, but storyId is a number where a string is needed. A success status
    // alone is not enough for the client to go on to the re-read.
    host->script("PATCH", "/v1/stories/:id/cast", faults::rawBody(200, "{\"storyId\":5}"));
    HostAPI::UpdateCastRequest cast;
    cast.target = HostAPI::UpdateCastRequest::Target::protagonist;
    cast.character = companion(QStringLiteral("Ada"));
    Pending<Domain::Story> unreadable(client.updateCast(kStory, cast));
    QVERIFY(unreadable.waitUntilDone());
    QVERIFY(!unreadable.error<ChangeNotReread>());
    QCOMPARE(unreadable.error<StoryClientError>()->kind(), StoryClientError::Kind::unreadable);
    // The pattern matches a turns request for whichever story id, so this covers both failures
    // above.
    QCOMPARE(host->count("GET", "/v1/stories/:id/turns"), 0);
}

// Walks one story through four direct changes. Each call waits for the one before it and states
// the revision that one left behind: undo takes 4 to 5, the fork leaves the source at 5, the roll
// moves it to 6 and the memory update to 7. Reordering the calls means working these numbers out
// again.
void TestStoryChanges::directChanges()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    clienttesting::seed(host, "story_1", 3);
    const auto client = clienttesting::clientFor(host, clock);

    Pending<Domain::Story> undone(client.undo(kStory, 4));
    QVERIFY(undone.waitUntilDone());
    QCOMPARE(undone.result().turns.size(), 2);
    QCOMPARE(undone.result().revision, 5);

    HostAPI::ForkRequest forkRequest;
    forkRequest.revision = 5;
    forkRequest.turnID = QStringLiteral("turn_1");
    Pending<Domain::Story> forked(client.fork(kStory, forkRequest));
    QVERIFY(forked.waitUntilDone());
    // The fork answers with a new story, cut after turn_1, so one turn is left. The later calls go
    // on with the original story.
    QCOMPARE(forked.result().id, QStringLiteral("story_1_path_1"));
    QCOMPARE(forked.result().turns.size(), 1);

    HostAPI::RollRequest rollRequest;
    rollRequest.revision = 5;
    rollRequest.expression = QStringLiteral("1d6");
    rollRequest.target = 3;
    Pending<Domain::Story> rolled(client.roll(kStory, rollRequest));
    QVERIFY(rolled.waitUntilDone());
    QCOMPARE(rolled.result().reader->rolls.size(), 1);

    Pending<HostAPI::StoryMemoryResponse> memory(client.updateMemory(kStory, QStringLiteral("# Facts\n- Salt."), 6));
    QVERIFY(memory.waitUntilDone());
    QCOMPARE(memory.result().memory, QStringLiteral("# Facts\n- Salt."));
    QCOMPARE(memory.result().revision, 7);

    // Listed in the order of the calls above, which is also the order in which the host recorded
    // them. The size check before the loop keeps the index within this list.
    const auto expectations = std::vector<std::tuple<std::string, std::string, QStringList>>{
        {"POST", "/v1/stories/story_1/undo", {"revision"}},
        {"POST", "/v1/stories/story_1/fork", {"revision", "turnId"}},
        {"POST", "/v1/stories/story_1/rolls", {"revision", "expression", "target"}},
        {"PATCH", "/v1/stories/story_1/memory", {"memory", "revision"}}};
    const auto all = host->requests();
    QCOMPARE(all.size(), expectations.size());  // no re-read after a direct change
    for (size_t i = 0; i < all.size(); ++i) {
        QCOMPARE(all[i].method, std::get<0>(expectations[i]));
        QCOMPARE(all[i].path, std::get<1>(expectations[i]));
        // Without view=paged the host sends the full result in the answer, which is why these
        // calls need no second request.
        QVERIFY(all[i].query.empty());
        QCOMPARE(bodyKeys(all[i]), std::get<2>(expectations[i]));
    }
}

// Passing std::nullopt as the id adds a keepsake with a POST to the collection; passing an id
// changes that one with a PATCH. The request object is nearly the same both times, so its contents
// cannot be what decides.
void TestStoryChanges::keepChoosesOnTheIdAlone()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    clienttesting::seed(host, "story_1", 2);
    const auto client = clienttesting::clientFor(host, clock);
    HostAPI::KeepsakeRequest keepsake;
    keepsake.revision = 3;
    keepsake.kind = QStringLiteral("excerpt");
    keepsake.title = QStringLiteral("The bend");
    keepsake.text = QStringLiteral("the road bends");

    Pending<Domain::Story> added(client.keep(kStory, keepsake, std::nullopt));
    QVERIFY(added.waitUntilDone());
    const auto story = added.result();
    QCOMPARE(story.reader->keepsakes.size(), 1);
    const QString id = story.reader->keepsakes.first().id;

    // Adding the keepsake moved the story on, so the second request must carry the revision from
    // that answer and not the 3 used before.
    keepsake.revision = story.revision;
    keepsake.pinned = true;
    Pending<Domain::Story> changed(client.keep(kStory, keepsake, id));
    QVERIFY(changed.waitUntilDone());
    QVERIFY(changed.result().reader->keepsakes.first().pinned);

    QCOMPARE(host->count("POST", "/v1/stories/story_1/keepsakes"), 1);
    QCOMPARE(host->count("PATCH", "/v1/stories/story_1/keepsakes/" + id.toStdString()), 1);
    // The note and pinned members were not set for the first request, yet they are sent too.
    QCOMPARE(bodyKeys(host->requests().front()), (QStringList{"revision", "kind", "title", "text", "note", "pinned"}));
}

void TestStoryChanges::keepRefusesIdsThatAddressTheCollection_data()
{
    // As a path segment, "." resolves to the keepsake collection and ".." to the story above it,
    // and an empty id leaves the collection's own path. None of them can name a single keepsake.
    QTest::addColumn<QString>("id");
    QTest::newRow("empty") << QString();
    QTest::newRow("dot") << QStringLiteral(".");
    QTest::newRow("dot dot") << QStringLiteral("..");
}

// The refusal happens in the client: the error is reported through the task and the host sees no
// request. That is why no story needs to be seeded.
void TestStoryChanges::keepRefusesIdsThatAddressTheCollection()
{
    QFETCH(QString, id);
    testsupport::RunningHost host;
    VirtualClock clock;
    const auto client = clienttesting::clientFor(host, clock);
    HostAPI::KeepsakeRequest keepsake;
    // An empty id still counts as a given id and takes the change path; it is not treated like
    // std::nullopt, which would add a keepsake.
    Pending<Domain::Story> pending(client.keep(kStory, keepsake, id));
    QVERIFY(pending.waitUntilDone());
    const auto error = pending.error<StoryClientError>();
    QVERIFY(error);
    QCOMPARE(error->kind(), StoryClientError::Kind::unreadable);
    QVERIFY(host->requests().empty());
}

// Another chain of direct changes in which later steps use ids and revisions from earlier answers.
// Making the savepoint leaves the story at revision 3, so the restore can state 3 again, and the
// restore then gives the 4 that the keepsake request uses.
void TestStoryChanges::keepsakeSavedPlaceAndTabletopChanges()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    clienttesting::seed(host, "story_1", 2);
    const auto client = clienttesting::clientFor(host, clock);

    Pending<Domain::Savepoint> saved(client.makeSavepoint(kStory, 3, QStringLiteral("Before the gate")));
    QVERIFY(saved.waitUntilDone());
    const auto savepoint = saved.result();
    QCOMPARE(savepoint.label, QStringLiteral("Before the gate"));
    QCOMPARE(bodyKeys(host->requests("POST", "/v1/stories/:id/savepoints").front()), (QStringList{"revision", "label"}));

    Pending<Domain::Story> restored(client.restoreSavepoint(kStory, savepoint.id, 3));
    QVERIFY(restored.waitUntilDone());
    QCOMPARE(restored.result().revision, 4);
    // Compared with the concrete id because a pattern would accept a request for some other
    // savepoint.
    QCOMPARE(host->count("POST", "/v1/stories/story_1/savepoints/" + savepoint.id.toStdString() + "/restore"), 1);
    QCOMPARE(bodyKeys(host->requests("POST", "/v1/stories/:id/savepoints/:savepointId/restore").front()),
             QStringList{"revision"});

    HostAPI::KeepsakeRequest keepsake;
    keepsake.revision = 4;
    keepsake.kind = QStringLiteral("item");
    Pending<Domain::Story> kept(client.keep(kStory, keepsake, std::nullopt));
    QVERIFY(kept.waitUntilDone());
    const auto withKeepsake = kept.result();

    // Removing a keepsake is a DELETE that carries its JSON body.
    Pending<Domain::Story> removed(
        client.removeKeepsake(kStory, withKeepsake.reader->keepsakes.first().id, withKeepsake.revision));
    QVERIFY(removed.waitUntilDone());
    QVERIFY(removed.result().reader->keepsakes.isEmpty());
    const auto deletes = host->requests("DELETE", "/v1/stories/:id/keepsakes/:keepsakeId");
    QCOMPARE(int(deletes.size()), 1);
    QCOMPARE(deletes.front().header("Content-Type"), std::string("application/json"));
    QCOMPARE(bodyKeys(deletes.front()), QStringList{"revision"});

    // A default GameState is still a game: it is sent under its own key and comes back as a
    // present value, not as an absent one.
    Pending<Domain::Story> played(client.saveGame(kStory, removed.result().revision, Domain::GameState{}));
    QVERIFY(played.waitUntilDone());
    QVERIFY(played.result().reader->game.has_value());
    const auto patches = host->requests("PATCH", "/v1/stories/:id/game");
    QCOMPARE(bodyKeys(patches.front()), (QStringList{"revision", "game"}));
    QVERIFY(patches.front().query.empty());
}

// The call yields nothing to its caller, yet the client reads the answer and fails if it does not
// have the expected form. Its DELETE has no body and so no Content-Type, unlike the DELETE that
// removes a keepsake.
void TestStoryChanges::clearingTheHelperNeedsAThreadBack()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    clienttesting::seed(host, "story_1", 1);
    const auto client = clienttesting::clientFor(host, clock);
    Pending<void> cleared(client.clearHelper(kStory));
    QVERIFY(cleared.waitUntilDone());
    QVERIFY(!cleared.threw());
    const auto sent = host->requests("DELETE", "/v1/stories/:id/helper");
    QCOMPARE(int(sent.size()), 1);
    QVERIFY(sent.front().body.empty());
    QVERIFY(!sent.front().hasHeader("Content-Type"));

    // A 200 with an object that merely says the helper was cleared does not count as a thread, so
    // the call must fail as unreadable.
    host->script("DELETE", "/v1/stories/:id/helper", faults::rawBody(200, "{\"cleared\":true}"));
    Pending<void> odd(client.clearHelper(kStory));
    QVERIFY(odd.waitUntilDone());
    QCOMPARE(odd.error<StoryClientError>()->kind(), StoryClientError::Kind::unreadable);
}

// After a dropped connection the client cannot know whether the host made the change, so sending
// it again could apply it twice. A direct and a paged change are both tried.
void TestStoryChanges::aChangeThatFailsInTransitIsNotRepeated()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    clienttesting::seed(host, "story_1", 2);
    host->script("POST", "/v1/stories/:id/undo", faults::dropAfterHeaders());
    host->script("PATCH", "/v1/stories/:id/settings", faults::dropAfterHeaders());
    const auto client = clienttesting::clientFor(host, clock);

    Pending<Domain::Story> undo(client.undo(kStory, 3));
    QVERIFY(undo.waitUntilDone());
    QCOMPARE(undo.error<StoryClientError>()->kind(), StoryClientError::Kind::unreachable);
    HostAPI::UpdateSettingsRequest settings;
    settings.mature = true;
    Pending<Domain::Story> change(client.updateSettings(kStory, settings));
    QVERIFY(change.waitUntilDone());
    QCOMPARE(change.error<StoryClientError>()->kind(), StoryClientError::Kind::unreachable);
    // No answer was read, so nothing is known to have been accepted and the plain error is the
    // right one.
    QVERIFY(!change.error<ChangeNotReread>());
    // Retries wait on the virtual clock. No pending wait means that none is planned, and the two
    // recorded requests are one for each call.
    QCOMPARE(clock.pending(), 0);
    QCOMPARE(int(host->requests().size()), 2);
}

// The request still goes out and the host answers 401. The header must be absent altogether, not
// present with a blank value.
void TestStoryChanges::withoutAKeyNoAuthorizationIsSent()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    clienttesting::seed(host, "story_1", 1);
    const auto client = clienttesting::clientFor(host, clock, QString());
    Pending<Domain::Story> pending(client.undo(kStory, 2));
    QVERIFY(pending.waitUntilDone());
    const auto error = pending.error<StoryClientError>();
    QVERIFY(error);
    QCOMPARE(error->status(), 401);
    QVERIFY(!host->requests().front().hasHeader("Authorization"));
}

// Gives the tests a QCoreApplication, whose event loop the network calls need, without a GUI. The
// moc include after it is required because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestStoryChanges)
#include "tst_storychanges.moc"
