/*
 * Checks how StoryStore changes the settings or cast of the open story, and how it exports and
 * imports story packages. Most tests script a fake client: they queue an answer or failure per
 * operation, or hold one back to look at the store while the request is under way, then release it
 * and check the result. The tests named for HTTP and those about a pending erase run against a
 * test host instead, where the requests and their order can be read. Settings and cast changes
 * share one set of tests, steered by a "kind" string that the helpers below turn into a call, an
 * operation name and a busy member.
 */
#include "storytesting.h"

#include "hoststate.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace storytesting;
using Busy = StoryStore::Busy;
using testsupport::Pending;

namespace {

// `mature` is set in every case, so the request is never empty, even when autoPortraits is left
// out. The test of empty changes builds its own bare request for that reason.
HostAPI::UpdateSettingsRequest settingsChange(std::optional<bool> autoPortraits)
{
    HostAPI::UpdateSettingsRequest request;
    request.mature = true;
    request.autoPortraits = autoPortraits;
    return request;
}

HostAPI::UpdateCastRequest castChange()
{
    HostAPI::UpdateCastRequest request;
    request.target = HostAPI::UpdateCastRequest::Target::companion;
    Domain::CharacterSeed bram;
    bram.name = QStringLiteral("Bram");
    request.character = bram;
    return request;
}

// Runs the change of the given kind ("settings" or "cast").
QCoro::Task<bool> change(StoryStore& store, const QString& kind, std::optional<bool> autoPortraits = std::nullopt)
{
    // A kind other than "cast" counts as settings, here and in the two helpers below, so a
    // misspelt row would quietly test settings.
    return kind == "cast" ? store.updateCast(castChange()) : store.apply(settingsChange(autoPortraits));
}

// The name under which the fake queues answers and records calls for this kind.
QString operationOf(const QString& kind)
{
    return kind == "cast" ? QStringLiteral("updateCast") : QStringLiteral("updateSettings");
}

// The busy flag that must be up while a change of this kind runs.
Busy memberOf(const QString& kind)
{
    return kind == "cast" ? Busy::cast : Busy::settings;
}

// QJsonObject returns its keys sorted, so the order in which the client wrote them doesn't matter.
// A body that isn't a JSON object gives an empty list.
QStringList keysOf(const std::string& body)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(body)).object().keys();
}

} // namespace

class TestStoryChanges : public QObject {
    Q_OBJECT
private slots:
    void emptyOrStorylessChangesSendNothing();
    void changeAdoptsAndRefreshesPortraits_data();
    void changeAdoptsAndRefreshesPortraits();
    void answerAfterAnotherOpen_data();
    void answerAfterAnotherOpen();
    void olderRevisionIsNotAdoptedYetAnswersTrue_data();
    void olderRevisionIsNotAdoptedYetAnswersTrue();
    void failedChangeIsReported();
    void settingsAndCastOverHttp();

    void exportClearsOrReportsATrouble_data();
    void exportClearsOrReportsATrouble();
    void import_data();
    void import();
    void transferOverHttp();
    void exportingAnotherStoryNeverSendsTheOpenStorysErase();
    void eraseBeforeAnExport_data();
    void eraseBeforeAnExport();
};

void TestStoryChanges::emptyOrStorylessChangesSendNothing()
{
    FakeStore f;
    StoryStore& store = f.store();
    QSignalSpy busy(&store, &StoryStore::busyChanged);
    // No story is open yet, so both changes answer false without a call to the client or a flicker
    // of the busy state.
    QCOMPARE(finish(store.apply(settingsChange(true))), false);
    QCOMPARE(finish(store.updateCast(castChange())), false);
    QVERIFY(f.fake->calls().isEmpty());
    QCOMPARE(busy.count(), 0);

    // The numbers are the revision and the first and last turn: story "a" at revision 3 with turns
    // 1 and 2. The spy is cleared after it, so that the count covers the empty request alone.
    f.open(story("a", 3, 1, 2));
    busy.clear();
    QCOMPARE(finish(store.apply(HostAPI::UpdateSettingsRequest{})), false);
    QVERIFY(f.fake->calls().isEmpty());
    QCOMPARE(busy.count(), 0);
    QVERIFY(!store.lastFailure());
}

void TestStoryChanges::changeAdoptsAndRefreshesPortraits_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<std::optional<bool>>("autoPortraits");
    QTest::addColumn<bool>("refreshes");
    // Naming the portrait setting is enough to read the portraits again, whether it goes on or
    // off. A settings change that leaves it out doesn't, while a cast change does.
    QTest::newRow("settings turning portraits on") << "settings" << std::optional(true) << true;
    QTest::newRow("settings turning portraits off") << "settings" << std::optional(false) << true;
    QTest::newRow("settings without the portrait setting") << "settings" << std::optional<bool>() << false;
    QTest::newRow("a cast change") << "cast" << std::optional<bool>() << true;
}

void TestStoryChanges::changeAdoptsAndRefreshesPortraits()
{
    QFETCH(QString, kind);
    QFETCH(std::optional<bool>, autoPortraits);
    QFETCH(bool, refreshes);
    FakeStore f;
    StoryStore& store = f.store();
    // The reader paged back to turn 1; the answer's page starts at 2.
    f.open(story("a", 3, 1, 30));
    // The answer holds turns 2 to 31 and the store already has 1 to 30. The merged story must run
    // from 1 to 31: turn 1 survives although the answer lacks it, and turn 31 is added.
    f.fake->answer(operationOf(kind), story("a", 4, 2, 31));
    HostAPI::PortraitsResponse portraits;
    portraits.available = true;
    // Held so that the time between adopting the answer and finishing the refresh can be examined.
    // In the row without a refresh it is never asked for, and the change ends without a release.
    auto refresh = f.fake->hold("portraits", portraits);
    // Plants an earlier trouble, so that the check for none at the end proves the successful
    // change cleared it.
    store.report(std::make_exception_ptr(StoryClientError::host(500, QString(), QString())));

    Pending<bool> changing(change(store, kind, autoPortraits));
    if (refreshes) {
        // The member stays through the portrait refresh.
        QCOMPARE(store.story()->revision, 4);
        QVERIFY(store.isBusy(memberOf(kind)));
        QVERIFY(!changing.isDone());
        refresh->release();
    }
    QVERIFY(changing.waitUntilDone());
    QCOMPARE(changing.result(), true);
    QCOMPARE(sequences(store.story()->turns), range(1, 31));
    QVERIFY(!store.lastFailure());
    QVERIFY(!store.isBusy(memberOf(kind)));
    QCOMPARE(f.fake->count("portraits"), refreshes ? 1 : 0);
    QCOMPARE(store.portraitsAvailable(), refreshes);
    QCOMPARE(f.fake->callsOf(operationOf(kind)).front().arguments.front(), QString("a"));
    // A change to the open story doesn't fetch the library list again.
    QCOMPARE(f.fake->count("stories"), 0);
}

void TestStoryChanges::answerAfterAnotherOpen_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("fails");
    QTest::newRow("settings answered") << "settings" << false;
    QTest::newRow("settings failed") << "settings" << true;
    QTest::newRow("cast answered") << "cast" << false;
    QTest::newRow("cast failed") << "cast" << true;
}

// Opens story "b" while a change to "a" is still unanswered. The late answer or failure belongs to
// a story no longer open, so it must not be adopted, reported or followed by a portrait read, and
// the caller gets false.
void TestStoryChanges::answerAfterAnotherOpen()
{
    QFETCH(QString, kind);
    QFETCH(bool, fails);
    FakeStore f;
    StoryStore& store = f.store();
    f.open(story("a", 3, 1, 2));
    auto held = fails ? f.fake->holdFailure(operationOf(kind), StoryClientError::host(500, QString(), QString()))
                      : f.fake->hold(operationOf(kind), story("a", 4, 1, 3));
    Pending<bool> changing(change(store, kind, true));
    f.fake->answer("storyPage", page(story("b", 2, 1, 1)));
    finish(store.open("b"));
    // Counted after the open, because opening "b" may read portraits itself. Only a read caused by
    // the late answer would raise the number.
    const int portraitReads = f.fake->count("portraits");
    held->release();
    QVERIFY(changing.waitUntilDone());
    QCOMPARE(changing.result(), false);
    QCOMPARE(store.story()->id, QString("b"));
    QVERIFY(!store.lastFailure());
    QVERIFY(!store.isBusy(memberOf(kind)));
    QCOMPARE(f.fake->count("portraits"), portraitReads);
}

void TestStoryChanges::olderRevisionIsNotAdoptedYetAnswersTrue_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("settings") << "settings";
    QTest::newRow("cast") << "cast";
}

// The store holds revision 5 and the answer brings 4, so the turns and title on hand are newer and
// stay. The host did accept the change, so the caller still gets true and the earlier trouble is
// cleared.
void TestStoryChanges::olderRevisionIsNotAdoptedYetAnswersTrue()
{
    QFETCH(QString, kind);
    FakeStore f;
    StoryStore& store = f.store();
    f.open(story("a", 5, 1, 4));
    f.fake->answer(operationOf(kind), story("a", 4, 1, 3, "Older"));
    store.report(std::make_exception_ptr(StoryClientError::host(500, QString(), QString())));
    QSignalSpy stories(&store, &StoryStore::storyChanged);
    QCOMPARE(finish(change(store, kind)), true);
    QCOMPARE(store.story()->revision, 5);
    QCOMPARE(sequences(store.story()->turns), range(1, 4));
    // Readers of the story are not told of a change, since nothing in it changed.
    QCOMPARE(stories.count(), 0);
    QVERIFY(!store.lastFailure());
}

void TestStoryChanges::failedChangeIsReported()
{
    FakeStore f;
    StoryStore& store = f.store();
    f.open(story("a", 3, 1, 2));
    // Both kinds run one after the other on the same store, which also shows that a failed change
    // doesn't block the next.
    for (const QString kind : {"settings", "cast"}) {
        f.fake->fail(operationOf(kind), StoryClientError::host(409, QStringLiteral("revision_conflict"),
                                                              QStringLiteral("The story has changed.")));
        QCOMPARE(finish(change(store, kind, true)), false);
        QCOMPARE(store.lastFailure()->message, QString("The story has changed."));
        QCOMPARE(store.story()->revision, 3);
        QVERIFY(!store.isBusy(memberOf(kind)));
        // Both failures carry the same message. Without this the second pass could succeed on the
        // trouble left by the first.
        store.clearLastFailure();
    }
    // A failed change isn't followed by a portrait read, although both requests would have led to
    // one on success.
    QCOMPARE(f.fake->count("portraits"), 0);
}

void TestStoryChanges::settingsAndCastOverHttp()
{
    testsupport::StoreHarness harness;
    {
        // The host's state is locked only while it is seeded; the block ends before the store
        // sends its first request.
        auto guard = harness.host().lock();
        storyhost::seedStory(harness.host().state(), "lantern", 3);
    }
    StoryStore& store = harness.store();
    finish(store.open("lantern"));
    // Opening may read portraits too, so the two changes are measured against this number.
    const int portraitReads = harness.host().count("GET", "/v1/stories/:id/portraits");

    QCOMPARE(finish(store.apply(settingsChange(false))), true);
    const auto patch = harness.host().requests("PATCH", "/v1/stories/:id/settings").front();
    QCOMPARE(patch.query, std::string("view=paged"));
    // Just the two fields that were set are sent. Fields left unset are absent from the body, not
    // written as null.
    QCOMPARE(keysOf(patch.body), QStringList({"autoPortraits", "mature"}));
    QCOMPARE(store.story()->revision, 5);
    QCOMPARE(store.story()->settings.mature, true);

    QCOMPARE(finish(store.updateCast(castChange())), true);
    QCOMPARE(store.story()->revision, 6);
    QCOMPARE(store.story()->seed.companions.size(), 1);
    QCOMPARE(store.story()->seed.companions.front().name, QString("Bram"));
    // One read for each change: the settings request names autoPortraits, if only to turn it off,
    // and a cast change reads them as well.
    QCOMPARE(harness.host().count("GET", "/v1/stories/:id/portraits"), portraitReads + 2);
    QVERIFY(!store.lastFailure());
}

void TestStoryChanges::exportClearsOrReportsATrouble_data()
{
    QTest::addColumn<bool>("fails");
    QTest::newRow("answered") << false;
    QTest::newRow("failed") << true;
}

void TestStoryChanges::exportClearsOrReportsATrouble()
{
    QFETCH(bool, fails);
    FakeStore f;
    StoryStore& store = f.store();
    f.open(story("a", 3, 1, 2));
    // An earlier trouble is in place in both rows: success has to clear it, and failure has to
    // replace "Earlier." with its own message.
    store.report(std::make_exception_ptr(StoryClientError::host(409, QString(), QStringLiteral("Earlier."))));
    auto held = fails ? f.fake->holdFailure("storyTransfer", StoryClientError::host(404, QString(), QStringLiteral("Gone.")))
                      : f.fake->hold("storyTransfer", QByteArray("PK bytes"));
    // The exported story is not the open one. The id goes to the client as given, and the open
    // story stays as it was.
    Pending<std::optional<QByteArray>> exporting(store.storyTransfer("other"));
    QVERIFY(store.isBusy(Busy::transferring));
    held->release();
    QVERIFY(exporting.waitUntilDone());
    QVERIFY(!store.isBusy(Busy::transferring));
    QCOMPARE(f.fake->callsOf("storyTransfer").front().arguments, QStringList({"other"}));
    if (fails) {
        QVERIFY(!exporting.result());
        QCOMPARE(store.lastFailure()->message, QString("Gone."));
    } else {
        QCOMPARE(exporting.result(), std::optional<QByteArray>("PK bytes"));
        QVERIFY(!store.lastFailure());
    }
    QCOMPARE(store.story()->id, QString("a"));
}

void TestStoryChanges::import_data()
{
    QTest::addColumn<bool>("importFails");
    QTest::addColumn<bool>("refreshFails");
    // No row has both fail, because a refused import never gets as far as the library refresh.
    QTest::newRow("imported and listed") << false << false;
    QTest::newRow("imported, the library refresh failed") << false << true;
    QTest::newRow("refused") << true << false;
}

void TestStoryChanges::import()
{
    QFETCH(bool, importFails);
    QFETCH(bool, refreshFails);
    FakeStore f;
    StoryStore& store = f.store();
    f.open(story("a", 3, 1, 2));
    store.report(std::make_exception_ptr(StoryClientError::host(409, QString(), QStringLiteral("Earlier."))));
    if (importFails)
        f.fake->fail("importStoryTransfer",
                     StoryClientError::host(422, QString(), QStringLiteral("That file is not a story package.")));
    else
        f.fake->answer("importStoryTransfer", story("imported", 3, 1, 2));
    // In the refused row this held answer is not used; the count of 0 for "stories" below confirms
    // it.
    auto refresh = refreshFails ? f.fake->holdFailure("stories", StoryClientError::host(500, QString(), QString()))
                                : f.fake->hold("stories", QList<HostAPI::StorySummary>{summary("imported")});

    Pending<std::optional<QString>> importing(store.importStoryTransfer("PK package"));
    if (!importFails) {
        // `transferring` holds through the library refresh.
        QVERIFY(store.isBusy(Busy::transferring));
        QVERIFY(!importing.isDone());
        refresh->release();
    }
    QVERIFY(importing.waitUntilDone());
    QVERIFY(!store.isBusy(Busy::transferring));
    QCOMPARE(f.fake->callsOf("importStoryTransfer").front().arguments, QStringList({"PK package"}));
    // Importing adds a story to the library but doesn't open it.
    QCOMPARE(store.story()->id, QString("a"));
    if (importFails) {
        QVERIFY(!importing.result());
        QCOMPARE(store.lastFailure()->message, QString("That file is not a story package."));
        QCOMPARE(f.fake->count("stories"), 0);
    } else {
        // Once the host has taken the package, the caller gets the new id even if the refresh
        // fails. That failure is still reported, and the library, empty before, stays empty.
        QCOMPARE(importing.result(), std::optional<QString>("imported"));
        QCOMPARE(store.lastFailure().has_value(), refreshFails);
        QCOMPARE(store.library().size(), refreshFails ? 0 : 1);
    }
}

// Sends a package round the full way: the bytes exported from "lantern" are handed back unchanged
// as an import, and the host stores them as a new story beside the original.
void TestStoryChanges::transferOverHttp()
{
    testsupport::StoreHarness harness;
    {
        auto guard = harness.host().lock();
        storyhost::seedStory(harness.host().state(), "lantern", 3, "Salt and Rope");
    }
    StoryStore& store = harness.store();
    finish(store.open("lantern"));
    const auto package = finish(store.storyTransfer("lantern"));
    // "PK" are the bytes a zip file begins with, so this tells a package from, say, a JSON error
    // body.
    QVERIFY(package && package->startsWith("PK"));
    QCOMPARE(harness.host().requests("GET", "/v1/stories/:id/transfer").front().header("Accept"),
             std::string("application/vnd.quillmere.story+zip"));

    const auto imported = finish(store.importStoryTransfer(*package));
    QCOMPARE(imported, std::optional<QString>("story_imported_1"));
    QCOMPARE(store.story()->id, QString("lantern"));
    QStringList listed;
    for (const auto& summary : store.library())
        listed.append(summary.id);
    QVERIFY(listed.contains("story_imported_1"));
    QVERIFY(!store.lastFailure());
}

void TestStoryChanges::exportingAnotherStoryNeverSendsTheOpenStorysErase()
{
    testsupport::StoreHarness harness;
    {
        auto guard = harness.host().lock();
        storyhost::seedStory(harness.host().state(), "open", 3);
        storyhost::seedStory(harness.host().state(), "other", 2);
    }
    StoryStore& store = harness.store();
    finish(store.open("open"));
    // The erase is pending from here on but not yet sent. Exporting "other" gives no reason to
    // send it, as that package doesn't depend on the open story.
    store.beginErase();
    QVERIFY(store.pendingErase());
    QVERIFY(finish(store.storyTransfer("other")));
    QCOMPARE(harness.host().count("POST", "/v1/stories/:id/erase"), 0);
    QVERIFY(store.pendingErase());
    // Withdraws the erase, so that none is still waiting when the test tears down the store.
    store.undoErase();
}

void TestStoryChanges::eraseBeforeAnExport_data()
{
    QTest::addColumn<int>("eraseStatus");
    QTest::newRow("the erase is accepted") << 200;
    QTest::newRow("the erase fails") << 500;
    QTest::newRow("the session ends during the erase") << 401;
}

// A package of the open story has to reflect a pending erase, so the store sends the erase first
// and fetches only once the host has accepted it. If the erase is refused, the export gives up and
// answers with nothing.
void TestStoryChanges::eraseBeforeAnExport()
{
    QFETCH(int, eraseStatus);
    testsupport::StoreHarness harness;
    {
        auto guard = harness.host().lock();
        storyhost::seedStory(harness.host().state(), "open", 3);
    }
    StoryStore& store = harness.store();
    finish(store.open("open"));
    store.beginErase();
    QVERIFY(store.pendingErase());
    // For 200 the host's ordinary handling of an erase is left in place.
    if (eraseStatus != 200)
        harness.host().script("POST", "/v1/stories/:id/erase",
                              storyhost::Response::error(eraseStatus, "refused", "The erase was refused."));
    // Created after the open and beginErase(), so it counts just the signals that the export and
    // its erase cause.
    QSignalSpy troubles(&store, &StoryStore::lastFailureChanged);
    const auto package = finish(store.storyTransfer("open"));
    QCOMPARE(harness.host().count("POST", "/v1/stories/:id/erase"), 1);
    QVERIFY(!store.isBusy(Busy::transferring));
    if (eraseStatus == 200) {
        QVERIFY(package);
        const auto requests = harness.host().requests();
        // Both searches run over the requests in the order the host received them, so the lower
        // iterator is the earlier request. The second condition is needed because a missing fetch
        // would give end(), which also lies after the erase.
        const auto erase = std::find_if(requests.begin(), requests.end(),
                                        [](const auto& r) { return r.method == "POST"; });
        const auto fetch = std::find_if(requests.begin(), requests.end(),
                                        [](const auto& r) { return r.path == "/v1/stories/open/transfer"; });
        QVERIFY(erase < fetch && fetch != requests.end());
        return;
    }
    // Nothing is fetched, and no second trouble follows the erase's own.
    QVERIFY(!package);
    QCOMPARE(harness.host().count("GET", "/v1/stories/:id/transfer"), 0);
    // A 401 ends the session: the key is dropped and no trouble is shown. Other failures leave one
    // trouble with the host's message.
    if (eraseStatus == 401) {
        QVERIFY(store.accessKey().isEmpty());
        QVERIFY(!store.lastFailure());
    } else {
        QCOMPARE(store.lastFailure()->message, QString("The erase was refused."));
        QCOMPARE(troubles.count(), 1);
    }
}

QTEST_GUILESS_MAIN(TestStoryChanges)
#include "tst_storychanges.moc"
