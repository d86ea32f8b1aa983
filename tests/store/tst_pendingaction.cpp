/*
 * Covers the record of a sent move that the settings keep until its passage is known to be
 * written: its exact JSON, how strictly it is read back, which turn counts as carrying it, and
 * what becomes of it when the story is read again. The later cases follow a move from send to the
 * host, where the record enters the settings, is written to their file, and only then does the
 * request go out. They hold, refuse or count the writes, and compare the record as the settings
 * object gives it with the one in the file, since the two differ while a write is held or refused.
 */
#include "heldsettingswrites.h"
#include "laterrequest.h"
#include "passagetesting.h"
#include "recordedsettings.h"
#include "settingswriter.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>


using namespace passagetesting;
using PendingAction = Store::PendingAction;
// These three types appear as columns of the data tables or inside compared values, so QtTest has
// to be able to carry them in a QVariant.
Q_DECLARE_METATYPE(PendingAction)
Q_DECLARE_METATYPE(Domain::Turn)
Q_DECLARE_METATYPE(std::optional<PendingAction>)

namespace {

// Builds the record that sending "Open the gate." in act mode should leave, with neither direction
// nor roll. Tests that send a move must use this same text for their comparisons to hold.
PendingAction move(const QString& storyID, qint64 turnCount, std::optional<qint64> revision)
{
    return PendingAction{.storyID = storyID, .mode = Mode::act, .text = QStringLiteral("Open the gate."),
                         .turnCount = turnCount, .revision = revision};
}

// The stored move as the settings file holds it, none when it holds none.
std::optional<PendingAction> moveOnDisk(testsupport::StoreHarness& harness)
{
    // Reads the file itself and not the QSettings object, which already shows a value that has yet
    // to be written.
    QFile file(harness.settingsPath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A file that is not valid JSON yields an empty object, and a missing key an undefined value.
    // Neither is a string, so both end as no move.
    const QJsonValue kept = QJsonDocument::fromJson(file.readAll()).object().value(pendingActionKey);
    return kept.isString() ? PendingAction::decoded(kept.toString().toUtf8()) : std::nullopt;
}

// Waits for a write of the settings asked for now: once it is done, every
// write asked for before it is done and its waiting coroutine has gone on.
QCoro::Task<bool> writtenNow(QSettings& settings)
{
    // The settings are taken by reference, so they must live until the returned task is done.
    co_return co_await SettingsWriter::of(settings).written();
}

// Settings files of the recorded format refuse their writes until it ends.
struct RefusedSettingsWrites {
    explicit RefusedSettingsWrites(bool refusing) { testsupport::refuseSettingsWrites(refusing); }
    // Turns the refusal off whatever the constructor was given. A failed check returns early from
    // a test, and without this the cases after it would run with their writes still refused.
    ~RefusedSettingsWrites() { testsupport::refuseSettingsWrites(false); }
};

} // namespace

// The cases on the record itself need no store. The others each make a FakeStore with its
// settings, in the recorded format where writes are counted or refused.
class TestPendingAction : public QObject {
    Q_OBJECT
private slots:
    void writesExactlyItsKeys_data();
    void writesExactlyItsKeys();
    void readsStrictly_data();
    void readsStrictly();
    void matchingRule_data();
    void matchingRule();
    void recovery_data();
    void recovery();
    void lookupNeverChangesWhatIsStored();
    void aMoveSentIsWrittenOnce();
    void aMoveWaitsForItsWrite_data();
    void aMoveWaitsForItsWrite();
    void aFailedWriteIsTriedAgain_data();
    void aFailedWriteIsTriedAgain();
};

// The rows fix the order of the keys as well as their values. An optional that is not set leaves
// its key out altogether and is not written as null.
void TestPendingAction::writesExactlyItsKeys_data()
{
    QTest::addColumn<PendingAction>("action");
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("no direction or roll")
        << move("s1", 41, 7) << QByteArray(R"({"storyID":"s1","mode":"act","text":"Open the gate.","turnCount":41,"revision":7})");
    // Empty text is still written as a key, turnCount may be 0, and the spaces around the roll id
    // are kept, so nothing is trimmed on the way in or out.
    PendingAction full{.storyID = "s1", .mode = Mode::continue_, .text = "", .turnCount = 0,
                       .director = Director::quieter, .rollID = QStringLiteral(" roll_1 "), .revision = 3};
    QTest::newRow("everything")
        << full
        << QByteArray(R"({"storyID":"s1","mode":"continue","text":"","turnCount":0,"director":"quieter","rollID":" roll_1 ","revision":3})");
    QTest::newRow("no revision") << move("s1", 2, std::nullopt)
                                 << QByteArray(R"({"storyID":"s1","mode":"act","text":"Open the gate.","turnCount":2})");
}

// Checks both directions: the bytes must match exactly, and reading them must give back an equal
// record, including which optionals are unset.
void TestPendingAction::writesExactlyItsKeys()
{
    QFETCH(PendingAction, action);
    QFETCH(QByteArray, json);
    QCOMPARE(action.encoded(), json);
    QCOMPARE(PendingAction::decoded(json), std::optional<PendingAction>(action));
}

void TestPendingAction::readsStrictly_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("readable");
    // Has no braces of its own, so that a row can append further keys before closing the object.
    const QByteArray base = R"("storyID":"s1","mode":"act","text":"Go.","turnCount":3)";
    QTest::newRow("the four required keys") << "{" + base + "}" << true;
    QTest::newRow("extra keys are ignored") << "{" + base + R"(,"colour":"blue","n":[1]})" << true;
    QTest::newRow("null optionals mean none")
        << "{" + base + R"(,"director":null,"rollID":null,"revision":null})" << true;
    // The next three rows each leave out one required key. A record lacking one is unreadable as a
    // whole; no default is filled in.
    QTest::newRow("missing storyID") << QByteArray(R"({"mode":"act","text":"Go.","turnCount":3})") << false;
    QTest::newRow("missing text") << QByteArray(R"({"storyID":"s1","mode":"act","turnCount":3})") << false;
    QTest::newRow("missing turnCount") << QByteArray(R"({"storyID":"s1","mode":"act","text":"Go."})") << false;
    QTest::newRow("storyID a number") << QByteArray(R"({"storyID":1,"mode":"act","text":"Go.","turnCount":3})")
                                      << false;
    QTest::newRow("turnCount a string")
        << QByteArray(R"({"storyID":"s1","mode":"act","text":"Go.","turnCount":"3"})") << false;
    // A JSON number is not enough for turnCount: 3.5 is refused, not rounded to a whole number.
    QTest::newRow("turnCount a fraction")
        << QByteArray(R"({"storyID":"s1","mode":"act","text":"Go.","turnCount":3.5})") << false;
    QTest::newRow("unknown mode") << QByteArray(R"({"storyID":"s1","mode":"dance","text":"Go.","turnCount":3})")
                                  << false;
    QTest::newRow("mode in other letter case")
        << QByteArray(R"({"storyID":"s1","mode":"Act","text":"Go.","turnCount":3})") << false;
    // An optional key may be absent or null, but a value it cannot take spoils the whole record;
    // here and in the two rows below it is not merely treated as unset.
    QTest::newRow("unknown direction") << "{" + base + R"(,"director":"louder"})" << false;
    QTest::newRow("rollID a number") << "{" + base + R"(,"rollID":4})" << false;
    QTest::newRow("revision a string") << "{" + base + R"(,"revision":"7"})" << false;
    QTest::newRow("not an object") << QByteArray(R"(["s1"])") << false;
    QTest::newRow("not JSON") << QByteArray("story") << false;
    // An extra key would be ignored, yet 100000 arrays inside one another go past what the parser
    // accepts, so the document fails before its keys are looked at.
    QTest::newRow("nested past the limit")
        << "{" + base + ",\"n\":" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}" << false;
}

// Just whether a record comes out matters here; writesExactlyItsKeys compares the values.
void TestPendingAction::readsStrictly()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, readable);
    QCOMPARE(PendingAction::decoded(json).has_value(), readable);
}

// Each failing row alters one part of the stored move: its mode, text, direction or roll. A turn
// that lacks a part the record has counts as different too.
void TestPendingAction::matchingRule_data()
{
    QTest::addColumn<Domain::Turn>("written");
    QTest::addColumn<bool>("carries");
    QTest::newRow("same move") << moveTurn(12, Mode::speak, "Hello there", Director::stay, "roll_7") << true;
    // Space around the written text is ignored in the comparison, so a move is still recognised
    // when the story keeps it with a line break at the end.
    QTest::newRow("text with a trailing newline and spaces")
        << moveTurn(12, Mode::speak, "  Hello there\n", Director::stay, "roll_7") << true;
    QTest::newRow("another mode") << moveTurn(12, Mode::act, "Hello there", Director::stay, "roll_7") << false;
    // moveTurn is given a mode, so the turn is built in full first and its mode cleared
    // afterwards.
    QTest::newRow("no mode") << [] {
        Domain::Turn t = moveTurn(12, Mode::speak, "Hello there", Director::stay, "roll_7");
        t.action.mode.reset();
        return t;
    }() << false;
    QTest::newRow("another text") << moveTurn(12, Mode::speak, "Hello", Director::stay, "roll_7") << false;
    QTest::newRow("another direction") << moveTurn(12, Mode::speak, "Hello there", Director::rest, "roll_7") << false;
    QTest::newRow("no direction") << moveTurn(12, Mode::speak, "Hello there", std::nullopt, "roll_7") << false;
    QTest::newRow("another roll") << moveTurn(12, Mode::speak, "Hello there", Director::stay, "roll_8") << false;
    QTest::newRow("no roll") << moveTurn(12, Mode::speak, "Hello there", Director::stay) << false;
}

void TestPendingAction::matchingRule()
{
    QFETCH(Domain::Turn, written);
    QFETCH(bool, carries);
    // The record was made at turnCount 10 and the written turns are number 12, so a mismatch in a
    // row cannot come from the turn's place in the story.
    const PendingAction stored{.storyID = "s1", .mode = Mode::speak, .text = "Hello there", .turnCount = 10,
                               .director = Director::stay, .rollID = QStringLiteral("roll_7")};
    QCOMPARE(stored.isCarriedBy(written), carries);
}

// The outcome depends on the record's story, on the turns after its turnCount, and then on the
// revision, or on the last turn when the record has no revision.
void TestPendingAction::recovery_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QList<Domain::Turn>>("turns");
    QTest::addColumn<qint64>("revision");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QString>("message");  // empty: no trouble
    QTest::addColumn<bool>("offered");     // "Try again" offers the move

    // Most rows store this record: made in s1 when its last turn was 10 and its revision 21.
    const QByteArray act = move("s1", 10, 21).encoded();
    const QByteArray noRevision = move("s1", 10, std::nullopt).encoded();
    const QString notWritten = QStringLiteral("Your last move wasn't written.");
    const QString movedOn = QStringLiteral("The story moved on before your last move was written.");
    const QList<Domain::Turn> unrelated{turn(9), turn(10), turn(11), turn(12)};

    // Turn 12 comes after 10 and carries the same text apart from its line break, so the move was
    // written: the record goes and no message stays.
    QTest::newRow("written in a later turn")
        << act << QList<Domain::Turn>{turn(10), turn(11), moveTurn(12, Mode::act, "Open the gate.\n")} << qint64(23)
        << false << QString() << false;
    // Turns 9 and 10 were there before the move was sent, so the same words in them are an earlier
    // move. Counting them would drop a move that was never written.
    QTest::newRow("an identical move at or before turnCount does not count")
        << act << QList<Domain::Turn>{moveTurn(9, Mode::act, "Open the gate."), moveTurn(10, Mode::act, "Open the gate."), turn(11)}
        << qint64(21) << true << notWritten << true;
    QTest::newRow("not written, same revision") << act << unrelated << qint64(21) << true << notWritten << true;
    // The same turns as in the row above, but revision 22 is no longer the stored 21. The
    // revision, not the extra turns, picks the message that the story moved on.
    QTest::newRow("not written, the story moved on") << act << unrelated << qint64(22) << true << movedOn << true;
    // Without a stored revision the last turn decides: 10 equals turnCount, so the story stands
    // where it was, and the saved revision of 40 plays no part.
    QTest::newRow("no revision: last turn still turnCount")
        << noRevision << QList<Domain::Turn>{turn(9), turn(10)} << qint64(40) << true << notWritten << true;
    // Here the last turn is 12, past 10, so the story has moved on, although nothing in the record
    // can be compared with revision 11.
    QTest::newRow("no revision: later turns") << noRevision << unrelated << qint64(11) << true << movedOn << true;
    // A record of s2 is neither judged nor removed while s1 is read, since the turns of s1 say
    // nothing about it.
    QTest::newRow("another story's move stays") << move("s2", 10, 21).encoded() << unrelated << qint64(21) << true
                                                << QString() << false;
    QTest::newRow("unreadable record removed silently") << QByteArray("{\"storyID\":\"s1\"}") << unrelated
                                                       << qint64(21) << false << QString() << false;
}

// Makes a move fail, puts the row's record in its place, and lets "Try again" meet a changed
// story. The store then has to settle the record's fate without sending anything.
void TestPendingAction::recovery()
{
    QFETCH(QByteArray, stored);
    QFETCH(QList<Domain::Turn>, turns);
    QFETCH(qint64, revision);
    QFETCH(bool, kept);
    QFETCH(QString, message);
    QFETCH(bool, offered);

    // The move is checked against the saved story when "Try again" finds the
    // story changed since the move failed; the banner saying so is the one
    // from before, and only the outcomes that decide replace it.
    FakeStore f;
    StoryStore& store = f.store();
    // Turns 1 to 0 make an empty story, here at revision 0. Every row saves a higher revision,
    // which is the change that "Try again" comes upon.
    f.open(story("s1", 0, 1, 0));
    f.failWriting();
    // Comes after the failure so that the check finds these bytes and not a record left by the
    // move that has just failed.
    storeMoveBytes(f.harness.settings(), stored);
    const Trouble earlier{"Your story has changed. Read the latest passage before writing again.", std::nullopt,
                          false, false};
    Domain::Story saved = story("s1", revision, 1, 0);
    saved.turns = turns;
    f.fake->answer("storyPage", page(saved));

    store.retryFailed(*store.lastFailedOrigin());
    // retryFailed goes on after it returns, so the test waits until the store shows the saved
    // revision before it looks at the outcome.
    QTRY_COMPARE(store.story()->revision, revision);
    QCOMPARE(sequences(store.story()->turns), sequences(turns));
    // A changed story stops the retry. The move is at most offered again, so that the reader can
    // see the new passages first.
    QCOMPARE(f.fake->count("streamTurn"), 0);
    QCOMPARE(f.harness.settings().contains(pendingActionKey), kept);
    if (kept)
        QCOMPARE(f.harness.settings().value(pendingActionKey).toByteArray(), stored);
    if (!message.isEmpty()) {
        QCOMPARE(store.lastFailure()->message, message);
        QVERIFY(store.lastFailure()->calm);
        QVERIFY(!store.lastFailure()->needsPlan);
        // The failure is tied to the revision just read, not to the empty story that was open when
        // the move failed.
        QCOMPARE(store.failedRevision(), std::optional<qint64>(revision));
    } else if (!kept && stored == move("s1", 10, 21).encoded()) {
        QVERIFY(!store.lastFailure());  // written: the banner goes
        QVERIFY(!store.failedRevision());
    } else {
        // Reached by the record of another story and by the unreadable one: nothing was decided
        // about a move in s1, so the banner from before stays as it was.
        QCOMPARE(store.lastFailure(), std::optional<Trouble>(earlier));
    }
    // The offer can go while the banner stays: in those two rows there is no stored move of s1
    // left to try again.
    QCOMPARE(store.lastFailedOrigin().has_value(), offered);
    if (offered)
        QCOMPARE(*store.lastFailedOrigin(), Origin::action(Mode::act, "Open the gate."));
}

// Looking a record up must be free of side effects. Bytes that cannot be read and a record of
// another story both give none, and both remain stored; removing is left to the check made when a
// story is read.
void TestPendingAction::lookupNeverChangesWhatIsStored()
{
    FakeStore f;
    QSettings& kept = f.harness.settings();
    QVERIFY(!PendingAction::keptFor(kept, "s1"));
    storeMoveBytes(kept, "not a record");
    QVERIFY(!PendingAction::keptFor(kept, "s1"));
    QCOMPARE(kept.value(pendingActionKey).toByteArray(), QByteArray("not a record"));

    storeMove(kept, move("s1", 4, 5));
    QCOMPARE(PendingAction::keptFor(kept, "s1"), std::optional<PendingAction>(move("s1", 4, 5)));
    QVERIFY(!PendingAction::keptFor(kept, "s2"));

    // Nothing stored at all: the check as the story opens removes the key and shows nothing.
    kept.remove(pendingActionKey);
    f.open(story("s1", 5, 1, 4));
    QVERIFY(!kept.contains(pendingActionKey));
    QVERIFY(!f.store().lastFailure());
}

void TestPendingAction::aMoveSentIsWrittenOnce()
{
    FakeStore f({.settingsFormat = testsupport::recordedSettingsFormat()});
    f.open(story("s1", 5, 1, 4));
    auto feed = f.fake->stream("streamTurn");
    // Taken after the story is open, so that writes made while setting up are not counted as the
    // move's.
    const int before = testsupport::settingsWritesSoFar();
    // Made and then asked for, with nothing between to change it: one
    // synced write puts it on disk before anything is sent.
    f.store().send(Mode::act, "Open the gate.");
    QTRY_COMPARE(f.fake->count("streamTurn"), 1);
    QCOMPARE(testsupport::settingsWritesSoFar() - before, 1);
    // The 4 and 5 come from the open story, its last turn and its revision at the moment of
    // sending.
    QCOMPARE(moveOnDisk(f.harness), std::optional<PendingAction>(move("s1", 4, 5)));
}

// In every row but the first, something interrupts the move while its write is held. The text then
// goes back to the composer, but the record is dropped only when the reader stops or leaves the
// story; after a sign-out or a lost session it stays.
void TestPendingAction::aMoveWaitsForItsWrite_data()
{
    QTest::addColumn<QString>("meanwhile");  // what happens while the move is being written
    QTest::addColumn<bool>("sent");
    QTest::addColumn<bool>("handedBack");  // the move went back to its composer
    QTest::addColumn<bool>("kept");        // the settings still hold the move
    QTest::newRow("nothing") << QString() << true << false << true;
    QTest::newRow("Stop waiting") << QStringLiteral("stop") << false << true << false;
    QTest::newRow("another story opened") << QStringLiteral("switch") << false << true << false;
    QTest::newRow("signed out") << QStringLiteral("signOut") << false << true << true;
    QTest::newRow("the session ends") << QStringLiteral("sessionEnds") << false << true << true;
}

// Holds the write of the move's record, so that the time between the click and the request can be
// examined and interrupted.
void TestPendingAction::aMoveWaitsForItsWrite()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, sent);
    QFETCH(bool, handedBack);
    QFETCH(bool, kept);

    FakeStore f;
    StoryStore& store = f.store();
    QSettings& settings = f.harness.settings();
    f.open(story("s1", 5, 1, 4));
    auto feed = f.fake->stream("streamTurn");
    QSignalSpy handed(&store, &StoryStore::moveHandedBack);
    // Must stand before the send, so that the write of the move is caught and stays held until
    // letGo.
    testsupport::HeldSettingsWrites held(settings);
    const std::optional<PendingAction> sentMove = move("s1", 4, 5);

    store.send(Mode::act, "Open the gate.");
    // From the click on the store is as after a move sent: the passage is
    // begun, the move is stored, and a second move is refused.
    QVERIFY(store.isGenerating());
    QCOMPARE(PendingAction::keptFor(settings, "s1"), sentMove);
    // Had this second move been accepted, its text and mode would have replaced the stored record.
    store.send(Mode::speak, "Knock twice.");
    QCOMPARE(PendingAction::keptFor(settings, "s1"), sentMove);
    // Nothing goes while the file does not hold the move.
    QTRY_VERIFY(held.arrived() >= 1);
    // No recorded call proves little while a request may still be on its way, so the host has to
    // be idle before the count is read.
    QVERIFY(testsupport::hostIdle(f.harness.hostEndpoint(), &f.clock()));
    QCOMPARE(f.fake->count("streamTurn"), 0);
    QVERIFY(!moveOnDisk(f.harness));

    if (meanwhile == "stop") {
        store.cancelGeneration(true);
    } else if (meanwhile == "switch") {
        f.fake->answer("storyPage", page(story("s2", 3, 1, 2)));
        finish(store.open(QStringLiteral("s2")));
    } else if (meanwhile == "signOut") {
        finish(store.signOut());
    } else if (meanwhile == "sessionEnds") {
        store.report(hostError(401));
    }
    // The interruption comes first and the write finishes afterwards. This is the moment when the
    // waiting send goes on, and when one that missed the interruption would still reach the host.
    held.letGo();
    if (sent) {
        QTRY_COMPARE(f.fake->count("streamTurn"), 1);
        QCOMPARE(bodyOf(f.fake->callsOf("streamTurn").first()).value("text").toString(), QStringLiteral("Open the gate."));
        // Sent once the file held it.
        QCOMPARE(moveOnDisk(f.harness), sentMove);
    } else {
        // Waits out the move's own write, so that the zero below is read after the send has had
        // its chance to go.
        testsupport::Pending<bool> later(writtenNow(settings));
        QVERIFY(later.waitUntilDone());
        QVERIFY(testsupport::hostIdle(f.harness.hostEndpoint(), &f.clock()));
        QCOMPARE(f.fake->count("streamTurn"), 0);
        QVERIFY(!store.isGenerating());
    }
    // Exactly one signal, even where several steps of an interruption could each give the move
    // back.
    QCOMPARE(handed.count(), handedBack ? 1 : 0);
    QCOMPARE(PendingAction::keptFor(settings, "s1"), kept ? sentMove : std::nullopt);
}

void TestPendingAction::aFailedWriteIsTriedAgain_data()
{
    QTest::addColumn<bool>("refusing");
    QTest::newRow("the move was written") << false;
    QTest::newRow("the file refused the move") << true;
}

// A refused write must not hold the move back, but it must be remembered: the retry writes the
// record again if the file lacks it, and skips the write if it is there already.
void TestPendingAction::aFailedWriteIsTriedAgain()
{
    QFETCH(bool, refusing);
    FakeStore f({.settingsFormat = testsupport::recordedSettingsFormat()});
    StoryStore& store = f.store();
    f.open(story("s1", 5, 1, 4));
    auto feed = f.fake->stream("streamTurn");
    // Comes after the opening, so just the writes from the send on are refused. Being declared
    // after the store, it is also destroyed first, and the store closes with writes allowed again.
    const RefusedSettingsWrites refused(refusing);

    // Sent all the same, the move kept where the settings are read from.
    store.send(Mode::act, "Open the gate.");
    QTRY_COMPARE(f.fake->count("streamTurn"), 1);
    QVERIFY(store.isGenerating());
    QVERIFY(!store.lastFailure());
    QCOMPARE(PendingAction::keptFor(f.harness.settings(), "s1"), std::optional<PendingAction>(move("s1", 4, 5)));
    // The lookup above succeeds in both rows; only the file tells whether the write got through.
    QCOMPARE(moveOnDisk(f.harness).has_value(), !refusing);

    // The passage fails and "Try again" finds the story unchanged: the same
    // move goes again, written first unless it is on disk already.
    f.fake->answer("storyPage", page(*store.story()));
    feed->push(frames::error(QStringLiteral("The writer fell silent.")));
    feed->end();
    // The retry needs the failed move's origin, which is there only once the store has dealt with
    // the error frame.
    QTRY_VERIFY(store.lastFailedOrigin().has_value());
    // Clears the first send from the record, so that the count of 1 below can come only from the
    // retry.
    f.fake->clearCalls();
    auto again = f.fake->stream("streamTurn");
    // The host returns the store's own copy, so the retry finds the revision unchanged and sends
    // the same move, where a changed story would have stopped it as in recovery.
    f.fake->answer("storyPage", page(*store.story()));
    const int before = testsupport::settingsWritesSoFar();
    store.retryFailed(*store.lastFailedOrigin());
    QTRY_COMPARE(f.fake->count("streamTurn"), 1);
    // Writes are still refused at this point, so the count rises with the attempt and not with its
    // success. In the other row the file already holds the same record, and a second write would
    // be needless.
    if (refusing)
        QVERIFY(testsupport::settingsWritesSoFar() > before);
    else
        QCOMPARE(testsupport::settingsWritesSoFar(), before);
}

QTEST_GUILESS_MAIN(TestPendingAction)
#include "tst_pendingaction.moc"
