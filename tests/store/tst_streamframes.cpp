/*
 * Checks what each kind of stream frame does to a passage being written: which frames change the
 * visible generation, which stage a story for later, and which only raise a notice. Most cases are
 * rows of one table, each with the frames to send, the number of changes expected and a check of
 * its own. One runner feeds the frames to a store one at a time, lets the passage settle, and
 * hands the check what was seen before and after. The remaining tests call the frame reader
 * without a passage, or follow the notices for unknown kinds and their limits.
 */
#include "passagetesting.h"
#include "story/passageframes.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace passagetesting;
using Frame = HostAPI::StreamEvent;
// What a passage showed once its frames were read: the generation as the
// frames last changed it, the story shown meanwhile, and the story the
// passage settled into (what the frames staged, adopted).
struct Seen {
    // Copied at each change, because the store no longer has a generation once the passage
    // settles.
    TurnGeneration generation;
    Domain::Story shown;
    // Taken at the moment the generation goes away, before a later read can alter the story.
    Domain::Story settled;
};
using Check = std::function<void(const StoryStore&, const Seen&)>;
// The frame lists and the check functions are table columns, so both types have to be known to the
// meta-type system.
Q_DECLARE_METATYPE(QList<HostAPI::StreamEvent>)
Q_DECLARE_METATYPE(Check)

namespace {

// frames::of() gives a frame of that kind without its payload, which is added here. Rows that need
// a frame with its payload missing use frames::of() alone.
Frame withTurn(Domain::Turn t)
{
    Frame frame = frames::of("turn");
    frame.turn = std::move(t);
    return frame;
}

// Takes a frame of any kind, so the rows can show which kinds stage an attached story and which
// ignore it.
Frame withStory(Frame frame, Domain::Story s)
{
    frame.story = std::move(s);
    return frame;
}

Frame job(const QString& id, Domain::ImageJobStatus status)
{
    Frame frame = frames::of("image_job");
    Domain::ImageJob j;
    j.id = id;
    j.status = status;
    frame.job = j;
    return frame;
}

Domain::AdvisorIssue issue(const QString& note)
{
    Domain::AdvisorIssue i;
    i.detail = note;
    return i;
}

// Reduces the phases to their raw names, so a history can be compared with a plain list of
// strings.
QStringList raws(const QList<GenerationPhase>& phases)
{
    QStringList out;
    for (const auto& p : phases)
        out.append(p.raw);
    return out;
}

// Writes `frame` to the passage's stream and waits until the store has read
// it, alone in its read.
bool readAlone(FrameFeed& feed, Frame frame)
{
    // The count is taken before the push, so the wait is for this very frame. If it is not read
    // before the wait times out, the result is false and the caller's QVERIFY fails.
    const int before = feed.delivered();
    feed.push(std::move(frame));
    return QTest::qWaitFor([&] { return feed.delivered() == before + 1; });
}

// The open story of every case: turns 1 to 4 at revision 5.
Domain::Story openStory()
{
    return story("s1", 5, 1, 4);
}

} // namespace

class TestStreamFrames : public QObject {
    Q_OBJECT
private slots:
    void consume_data();
    void consume();
    void framesWithoutAPassageAreDropped();
    void unknownKindsAreNoticedOncePerKind();
    void unknownKindNoticesAreBounded();
};

// The changes column counts generationChanged signals while a passage exists; the signal that
// comes with settling has no generation and is not counted.
void TestStreamFrames::consume_data()
{
    QTest::addColumn<QList<Frame>>("sent");
    QTest::addColumn<int>("changes");  // generationChanged signals
    QTest::addColumn<Check>("check");

    // A notice belongs to the store and not to the passage, hence no generation change.
    QTest::newRow("notice: trimmed, and nothing else")
        << QList<Frame>{frames::notice("  The writer is warming up.\n")} << 0 << Check([](auto& store, auto&) {
               QCOMPARE(store.hostNotice(), std::optional<Trouble>(Trouble{"The writer is warming up.", {}, false, false}));
           });
    QTest::newRow("blank notice") << QList<Frame>{frames::notice(" \n\t")} << 0
                                  << Check([](auto& store, auto&) { QVERIFY(!store.hostNotice()); });
    // Of the five frames four signal a change, yet the history holds three entries, so the two
    // numbers must not be taken for each other.
    QTest::newRow("phases: a repeat once, an empty one never")
        << QList<Frame>{frames::phase("writing"), frames::phase("writing"), frames::phase(""), frames::phase("reviewing"),
                        frames::phase("writing")}
        << 4 << Check([](auto&, auto& seen) {
               QCOMPARE(raws(seen.generation.phaseHistory), QStringList({"writing", "reviewing", "writing"}));
               QCOMPARE(seen.generation.phase.raw, QString("writing"));
           });
    QTest::newRow("deltas grow the prose; an empty one changes nothing")
        << QList<Frame>{frames::delta("The "), frames::delta(""), frames::delta("lantern")} << 2
        << Check([](auto&, auto& seen) { QCOMPARE(seen.generation.prose.revealed, QString("The lantern")); });
    // The error closes the prose, so the two changes are the first delta and the error; the late
    // delta adds neither text nor a signal.
    QTest::newRow("a delta after the prose closed")
        << QList<Frame>{frames::delta("Shown"), frames::error("Stopped."), frames::delta(" late")} << 2
        << Check([](auto&, auto& seen) { QCOMPARE(seen.generation.prose.revealed, QString("Shown")); });
    // The list is assigned whole. The second frame carries no issues, which clears the two before
    // it and counts as a change.
    QTest::newRow("issues replaced; an empty list clears them")
        << QList<Frame>{[] {
                            Frame f = frames::of("issues");
                            f.issues = {issue("Too long."), issue("Too loud.")};
                            return f;
                        }(),
                        frames::of("issues")}
        << 2 << Check([](auto&, auto& seen) { QVERIFY(seen.generation.issues.isEmpty()); });
    QTest::newRow("usage replaced; a frame without one clears it")
        << QList<Frame>{[] {
                            Frame f = frames::of("usage");
                            f.usage = Domain::ModelUsage{};
                            f.usage->outputTokens = 240;
                            return f;
                        }(),
                        frames::of("usage")}
        << 2 << Check([](auto&, auto& seen) { QVERIFY(!seen.generation.usage); });
    // Unlike usage, a missing attempt is no instruction to clear: the second frame is skipped
    // without a signal and the first attempt stays.
    QTest::newRow("model attempts appended; one without an attempt ignored")
        << QList<Frame>{[] {
                            Frame f = frames::of("model_attempt");
                            f.attempt = Domain::ModelAttempt{};
                            f.attempt->model = QStringLiteral("quill-1");
                            return f;
                        }(),
                        frames::of("model_attempt")}
        << 1 << Check([](auto&, auto& seen) { QCOMPARE(seen.generation.attempts.size(), 1); });
    // The turn's full text takes the place of the streamed "Draft" instead of being added to it.
    // The revision stays at 5, as a turn alone brings none.
    QTest::newRow("turn: its text shown closed, the turn staged")
        << QList<Frame>{frames::delta("Draft"), withTurn(writtenTurn(5, "The gate opens."))} << 2
        << Check([](auto&, auto& seen) {
               StreamingProseBuffer shown;
               shown.revealed = QStringLiteral("The gate opens.");
               shown.isOpen = false;
               QCOMPARE(seen.generation.prose, shown);
               QCOMPARE(sequences(seen.settled.turns), range(1, 5));
               QCOMPARE(seen.settled.revision, 5);
               QCOMPARE(seen.shown.turns.size(), 4);  // shown only once settled
           });
    // The open story already has a turn 3, so the count stays at four and index 2 holds the new
    // variant.
    QTest::newRow("turn of a staged sequence replaces it in place")
        << QList<Frame>{withTurn(writtenTurn(3, "Again.", "variant_other"))} << 1 << Check([](auto&, auto& seen) {
               QCOMPARE(sequences(seen.settled.turns), range(1, 4));
               QCOMPARE(seen.settled.turns[2].selectedVariantID, QString("variant_other"));
           });
    // Turn 9 is shown as prose but is absent from the settled story, which has just the turns 1 to
    // 5 that the attached story brought.
    QTest::newRow("turn with a story: the story staged, the turn not merged apart")
        << QList<Frame>{withStory(withTurn(writtenTurn(9, "Far ahead.")), story("s1", 6, 1, 5))} << 1
        << Check([](auto&, auto& seen) {
               QCOMPARE(seen.generation.prose.revealed, QString("Far ahead."));
               QCOMPARE(sequences(seen.settled.turns), range(1, 5));
               QCOMPARE(seen.settled.revision, 6);
           });
    // Jobs go to the store's own list, so the generation does not change. The second job_1 frame
    // updates the entry at index 0 from running to complete instead of adding a third.
    QTest::newRow("image jobs merged by id, the story staged")
        << QList<Frame>{job("job_1", Domain::ImageJobStatus::running), job("job_2", Domain::ImageJobStatus::queued),
                        withStory(job("job_1", Domain::ImageJobStatus::complete), story("s1", 6, 1, 4))}
        << 0 << Check([](auto& store, auto& seen) {
               QCOMPARE(store.imageJobs().size(), 2);
               QCOMPARE(store.imageJobs()[0].status, std::optional(Domain::ImageJobStatus::complete));
               QCOMPARE(seen.settled.revision, 6);
           });
    // The attached story holds only turns 2 to 6, and turn 1 is kept from the open story, giving 1
    // to 6. Its revision 7 wins over the 99 in the frame.
    QTest::newRow("done with a story stages it and closes the prose")
        << QList<Frame>{withStory(frames::done(99), story("s1", 7, 2, 6))} << 1 << Check([](auto&, auto& seen) {
               QVERIFY(!seen.generation.prose.isOpen);
               QCOMPARE(seen.settled.revision, 7);
               QCOMPARE(sequences(seen.settled.turns), range(1, 6));
           });
    // Only the number moves, from 5 to 9; the turns stay 1 to 4.
    QTest::newRow("done with a revision gives it to the staged story")
        << QList<Frame>{frames::done(9)} << 1 << Check([](auto&, auto& seen) {
               QCOMPARE(seen.settled.revision, 9);
               QCOMPARE(sequences(seen.settled.turns), range(1, 4));
           });
    QTest::newRow("done with neither only closes the prose")
        << QList<Frame>{frames::done()} << 1 << Check([](auto&, auto& seen) {
               QVERIFY(!seen.generation.prose.isOpen);
               QCOMPARE(seen.settled, openStory());
           });
    QTest::newRow("error: the record's message, not calm")
        << QList<Frame>{frames::error("The writer fell silent.", "writer_down")} << 1 << Check([](auto&, auto& seen) {
               QCOMPARE(seen.generation.failure, std::optional<QString>("The writer fell silent."));
               QVERIFY(!seen.generation.failureIsCalm);
               QVERIFY(!seen.generation.prose.isOpen);
           });
    // A record, once present, decides the message even when it is empty: the general text is
    // shown, not the frame's own words.
    QTest::newRow("error: a record with an empty message ignores the frame's")
        << QList<Frame>{[] {
                            Frame f = frames::error("", "writer_down");
                            f.message = QStringLiteral("Frame words.");
                            return f;
                        }()}
        << 1 << Check([](auto&, auto& seen) {
               QCOMPARE(seen.generation.failure, std::optional<QString>("The host stopped mid-passage."));
           });
    // The leading spaces are kept, whereas a host notice is trimmed.
    QTest::newRow("error: the frame's message without a record")
        << QList<Frame>{[] {
                            Frame f = frames::of("error");
                            f.message = QStringLiteral("  Frame words.");
                            return f;
                        }()}
        << 1 << Check([](auto&, auto& seen) {
               QCOMPARE(seen.generation.failure, std::optional<QString>("  Frame words."));
           });
    // Closed prose does not stop a later error from being taken, so both frames count as changes.
    QTest::newRow("error: a later one replaces the first")
        << QList<Frame>{frames::error("First."), frames::error("Second.")} << 2 << Check([](auto&, auto& seen) {
               QCOMPARE(seen.generation.failure, std::optional<QString>("Second."));
           });
    // The kind is not understood but its story is still used, so the settled revision is 8.
    // Nothing in the generation changes.
    QTest::newRow("unknown kind: its story staged, noticed")
        << QList<Frame>{withStory(frames::of("sparkle"), story("s1", 8, 1, 4))} << 0 << Check([](auto& store, auto& seen) {
               QCOMPARE(seen.settled.revision, 8);
               QVERIFY(store.protocolNotice());
           });
    // The phase itself is taken, which is the one change, while the attached revision 8 is dropped
    // and the story settles as it was opened.
    QTest::newRow("phase and usage frames ignore a story")
        << QList<Frame>{withStory(frames::phase("writing"), story("s1", 8, 1, 4))} << 1
        << Check([](auto&, auto& seen) { QCOMPARE(seen.settled, openStory()); });
}

void TestStreamFrames::consume()
{
    QFETCH(QList<Frame>, sent);
    QFETCH(int, changes);
    QFETCH(Check, check);

    FakeStore f;
    StoryStore& store = f.store();
    f.open(openStory());
    const auto feed = f.startWriting();
    // The re-read after the passage settles waits: the story stays as settled.
    f.fake->hold("storyPage", page(openStory()));
    // Starts from the generation as it stands, so rows that expect no change still have a real one
    // to check.
    Seen seen{*store.generation(), {}, {}};
    int generationChanges = 0;
    std::optional<Domain::Story> settled;
    // One signal reports both events: with a generation it is a change to record, without one the
    // passage has just settled and the story is final.
    connect(&store, &StoryStore::generationChanged, this, [&] {
        if (store.generation()) {
            ++generationChanges;
            seen.generation = *store.generation();
        } else {
            settled = store.story();
        }
    });
    // Each frame in a read of its own, as one change.
    for (const Frame& frame : sent)
        QVERIFY(readAlone(*feed, frame));
    // Compared before the closing "done" below, which would add a change of its own.
    QCOMPARE(generationChanges, changes);
    // Also taken before that "done", so staged turns must not be visible in it yet.
    seen.shown = *store.story();
    // A passage still being written settles on a bare "done".
    if (store.generation())
        QVERIFY(readAlone(*feed, frames::done()));
    // Stops the test if the passage never settled, before the optional is dereferenced.
    QVERIFY(settled);
    seen.settled = *settled;
    // A failed comparison inside the check returns from the check alone, but the row is still
    // recorded as failed.
    check(store, seen);
}

// Calls PassageFrames::consume() directly, with no store, so its outcome and the values passed to
// it can be looked at one by one.
void TestStreamFrames::framesWithoutAPassageAreDropped()
{
    std::optional<TurnGeneration> none;
    std::optional<Domain::Story> staged;
    const std::optional<Domain::Story> open = openStory();
    for (const Frame& frame : {frames::delta("x"), withTurn(writtenTurn(5, "x")), frames::done(9),
                               withStory(frames::of("sparkle"), story("s1", 9, 1, 5)), job("j", {})}) {
        const PassageFrames::Outcome outcome = PassageFrames::consume(frame, none, staged, open);
        QVERIFY(!outcome.generationChanged);
        QVERIFY(!outcome.job);
        // Even the unknown "sparkle" goes unreported here, as there is no passage it could belong
        // to.
        QVERIFY(!outcome.unknownKind);
        QVERIFY(!outcome.hostNotice);
    }
    // Looked at after the whole loop: a generation or staged story started by one of the frames
    // would still be there.
    QVERIFY(!none);
    QVERIFY(!staged);
    QCOMPARE(open, std::optional<Domain::Story>(openStory()));
    // A notice needs no passage.
    const PassageFrames::Outcome notice =
        PassageFrames::consume(frames::notice("Maintenance at noon."), none, staged, open);
    QCOMPARE(notice.hostNotice, std::optional<QString>("Maintenance at noon."));
}

void TestStreamFrames::unknownKindsAreNoticedOncePerKind()
{
    FakeStore f;
    StoryStore& store = f.store();
    f.open(openStory());
    const auto feed = f.startWriting();
    QSignalSpy logChanges(&store, &StoryStore::protocolNoticeLogChanged);
    // The name is trimmed before it is compared, so three of these count as one "sparkle"; the
    // empty and the blank one are passed over. Case matters: "Delta" is not the known "delta" and
    // gets a notice.
    for (const char* kind : {"sparkle", "sparkle", " sparkle \n", "", "  ", "Delta"})
        QVERIFY(readAlone(*feed, frames::of(QString::fromUtf8(kind))));
    const Trouble sparkle{QStringLiteral("This host sends “sparkle”, which this version doesn't read."),
                          QStringLiteral("Nothing is lost on disk. Update the app to see what it does."), false, false};
    const Trouble delta{QStringLiteral("This host sends “Delta”, which this version doesn't read."),
                        sparkle.suggestion, false, false};
    QCOMPARE(store.protocolNoticeLog(), QList<Trouble>({sparkle, delta}));
    // The single notice is the latest one, while the log keeps both in the order they came.
    QCOMPARE(store.protocolNotice(), std::optional<Trouble>(delta));
    QCOMPARE(logChanges.count(), 2);

    // A reading screen dismisses the notice; the log stays, the kind stays noticed.
    store.clearProtocolNotice();
    QVERIFY(readAlone(*feed, frames::of("sparkle")));
    // Which kinds were noticed is remembered apart from the notice shown, so dismissing it does
    // not let "sparkle" raise it again.
    QVERIFY(!store.protocolNotice());
    QCOMPARE(store.protocolNoticeLog().size(), 2);
}

void TestStreamFrames::unknownKindNoticesAreBounded()
{
    FakeStore f;
    StoryStore& store = f.store();
    f.open(openStory());
    const auto feed = f.startWriting();

    // A long kind shows its first 64 characters, then "…".
    const QString longKind = QString(70, QLatin1Char('k'));
    QVERIFY(readAlone(*feed, frames::of(longKind)));
    QCOMPARE(store.protocolNotice()->message,
             QStringLiteral("This host sends “") + QString(64, QLatin1Char('k')) +
                 QStringLiteral("…”, which this version doesn't read."));
    // Exactly 64 is shown whole; characters outside the basic plane count once.
    const QString wide = QString(63, QLatin1Char('w')) + QString::fromUcs4(U"\U0001F56F");
    QVERIFY(readAlone(*feed, frames::of(wide)));
    // The closing quote straight after the text shows that nothing was cut. The last character
    // takes two UTF-16 units, so `wide` is 65 units long but 64 characters.
    QVERIFY(store.protocolNotice()->message.contains(wide + QStringLiteral("”")));

    // The two kinds above are already in the log, so kind_0 to kind_97 fill it to 100 and kind_98
    // to kind_119 find no room.
    for (int i = 0; i < 120; ++i)
        QVERIFY(readAlone(*feed, frames::of(QStringLiteral("kind_%1").arg(i))));
    // 100 kinds in all are remembered; later ones are not noticed.
    QCOMPARE(store.protocolNoticeLog().size(), 100);
    // The refused kinds do not replace the notice either: it still names the last one that was
    // logged.
    QCOMPARE(store.protocolNotice()->message, QString("This host sends “kind_97”, which this version doesn't read."));
    QCOMPARE(store.protocolNoticeLog().last(), *store.protocolNotice());
    // With 100 kinds remembered, neither a new kind nor a remembered one is noticed again.
    store.clearProtocolNotice();
    // One new kind and one remembered kind, because each is turned away for a different reason:
    // the first by the limit, the second as a repeat.
    QVERIFY(readAlone(*feed, frames::of(QStringLiteral("kind_200"))));
    QVERIFY(readAlone(*feed, frames::of(QStringLiteral("kind_5"))));
    QVERIFY(!store.protocolNotice());
    QCOMPARE(store.protocolNoticeLog().size(), 100);
}

// Runs the slots without a GUI application; the event loop it provides is what the waits in
// readAlone() turn.
QTEST_GUILESS_MAIN(TestStreamFrames)
#include "tst_streamframes.moc"
