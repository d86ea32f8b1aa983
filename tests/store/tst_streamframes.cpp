#include "passagetesting.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace passagetesting;
using Frame = HostAPI::StreamEvent;
using Fields = std::remove_reference_t<decltype(StoreInternals::fields(std::declval<StoryStore&>()))>;
using Check = std::function<void(const StoryStore&, Fields&)>;
Q_DECLARE_METATYPE(QList<HostAPI::StreamEvent>)
Q_DECLARE_METATYPE(Check)

namespace {

Frame withTurn(Domain::Turn t)
{
    Frame frame = frames::of("turn");
    frame.turn = std::move(t);
    return frame;
}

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
    const int before = feed.delivered();
    feed.push(std::move(frame));
    return QTest::qWaitFor([&] { return feed.delivered() == before + 1; });
}

const TurnGeneration& generationOf(const StoryStore& store)
{
    return *store.generation();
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

void TestStreamFrames::consume_data()
{
    QTest::addColumn<QList<Frame>>("sent");
    QTest::addColumn<int>("changes");  // generationChanged signals
    QTest::addColumn<Check>("check");

    QTest::newRow("notice: trimmed, and nothing else")
        << QList<Frame>{frames::notice("  The writer is warming up.\n")} << 0 << Check([](auto& store, auto&) {
               QCOMPARE(store.hostNotice(), std::optional<Trouble>(Trouble{"The writer is warming up.", {}, false, false}));
           });
    QTest::newRow("blank notice") << QList<Frame>{frames::notice(" \n\t")} << 0
                                  << Check([](auto& store, auto&) { QVERIFY(!store.hostNotice()); });
    QTest::newRow("phases: a repeat once, an empty one never")
        << QList<Frame>{frames::phase("writing"), frames::phase("writing"), frames::phase(""), frames::phase("reviewing"),
                        frames::phase("writing")}
        << 4 << Check([](auto& store, auto&) {
               QCOMPARE(raws(generationOf(store).phaseHistory), QStringList({"writing", "reviewing", "writing"}));
               QCOMPARE(generationOf(store).phase.raw, QString("writing"));
           });
    QTest::newRow("deltas grow the prose; an empty one changes nothing")
        << QList<Frame>{frames::delta("The "), frames::delta(""), frames::delta("lantern")} << 2
        << Check([](auto& store, auto&) { QCOMPARE(generationOf(store).prose.revealed, QString("The lantern")); });
    QTest::newRow("a delta after the prose closed")
        << QList<Frame>{frames::delta("Shown"), frames::done(), frames::delta(" late")} << 2
        << Check([](auto& store, auto&) { QCOMPARE(generationOf(store).prose.revealed, QString("Shown")); });
    QTest::newRow("issues replaced; an empty list clears them")
        << QList<Frame>{[] {
                            Frame f = frames::of("issues");
                            f.issues = {issue("Too long."), issue("Too loud.")};
                            return f;
                        }(),
                        frames::of("issues")}
        << 2 << Check([](auto& store, auto&) { QVERIFY(generationOf(store).issues.isEmpty()); });
    QTest::newRow("usage replaced; a frame without one clears it")
        << QList<Frame>{[] {
                            Frame f = frames::of("usage");
                            f.usage = Domain::ModelUsage{};
                            f.usage->outputTokens = 240;
                            return f;
                        }(),
                        frames::of("usage")}
        << 2 << Check([](auto& store, auto&) { QVERIFY(!generationOf(store).usage); });
    QTest::newRow("model attempts appended; one without an attempt ignored")
        << QList<Frame>{[] {
                            Frame f = frames::of("model_attempt");
                            f.attempt = Domain::ModelAttempt{};
                            f.attempt->model = QStringLiteral("quill-1");
                            return f;
                        }(),
                        frames::of("model_attempt")}
        << 1 << Check([](auto& store, auto&) { QCOMPARE(generationOf(store).attempts.size(), 1); });
    QTest::newRow("turn: its text shown closed, the turn staged")
        << QList<Frame>{frames::delta("Draft"), withTurn(writtenTurn(5, "The gate opens."))} << 2
        << Check([](auto& store, auto& f) {
               StreamingProseBuffer shown;
               shown.revealed = QStringLiteral("The gate opens.");
               shown.isOpen = false;
               QCOMPARE(generationOf(store).prose, shown);
               QCOMPARE(sequences(f.passage.settledStory->turns), range(1, 5));
               QCOMPARE(f.passage.settledStory->revision, 5);
               QCOMPARE(store.story()->turns.size(), 4);  // shown only once settled
           });
    QTest::newRow("turn of a staged sequence replaces it in place")
        << QList<Frame>{withTurn(writtenTurn(3, "Again.", "variant_other"))} << 1 << Check([](auto&, auto& f) {
               QCOMPARE(sequences(f.passage.settledStory->turns), range(1, 4));
               QCOMPARE(f.passage.settledStory->turns[2].selectedVariantID, QString("variant_other"));
           });
    QTest::newRow("turn with a story: the story staged, the turn not merged apart")
        << QList<Frame>{withStory(withTurn(writtenTurn(9, "Far ahead.")), story("s1", 6, 1, 5))} << 1
        << Check([](auto& store, auto& f) {
               QCOMPARE(generationOf(store).prose.revealed, QString("Far ahead."));
               QCOMPARE(sequences(f.passage.settledStory->turns), range(1, 5));
               QCOMPARE(f.passage.settledStory->revision, 6);
           });
    QTest::newRow("image jobs merged by id, the story staged")
        << QList<Frame>{job("job_1", Domain::ImageJobStatus::running), job("job_2", Domain::ImageJobStatus::queued),
                        withStory(job("job_1", Domain::ImageJobStatus::complete), story("s1", 6, 1, 4))}
        << 0 << Check([](auto& store, auto& f) {
               QCOMPARE(store.imageJobs().size(), 2);
               QCOMPARE(store.imageJobs()[0].status, std::optional(Domain::ImageJobStatus::complete));
               QCOMPARE(f.passage.settledStory->revision, 6);
           });
    QTest::newRow("done with a story stages it and closes the prose")
        << QList<Frame>{withStory(frames::done(99), story("s1", 7, 2, 6))} << 1 << Check([](auto& store, auto& f) {
               QVERIFY(!generationOf(store).prose.isOpen);
               QCOMPARE(f.passage.settledStory->revision, 7);
               QCOMPARE(sequences(f.passage.settledStory->turns), range(1, 6));
           });
    QTest::newRow("done with a revision gives it to the staged story")
        << QList<Frame>{frames::done(9)} << 1 << Check([](auto&, auto& f) {
               QCOMPARE(f.passage.settledStory->revision, 9);
               QCOMPARE(sequences(f.passage.settledStory->turns), range(1, 4));
           });
    QTest::newRow("done with neither only closes the prose")
        << QList<Frame>{frames::done()} << 1 << Check([](auto& store, auto& f) {
               QVERIFY(!generationOf(store).prose.isOpen);
               QVERIFY(!f.passage.settledStory);
           });
    QTest::newRow("error: the record's message, not calm")
        << QList<Frame>{frames::error("The writer fell silent.", "writer_down")} << 1 << Check([](auto& store, auto&) {
               QCOMPARE(generationOf(store).failure, std::optional<QString>("The writer fell silent."));
               QVERIFY(!generationOf(store).failureIsCalm);
               QVERIFY(!generationOf(store).prose.isOpen);
           });
    QTest::newRow("error: a record with an empty message ignores the frame's")
        << QList<Frame>{[] {
                            Frame f = frames::error("", "writer_down");
                            f.message = QStringLiteral("Frame words.");
                            return f;
                        }()}
        << 1 << Check([](auto& store, auto&) {
               QCOMPARE(generationOf(store).failure, std::optional<QString>("The host stopped mid-passage."));
           });
    QTest::newRow("error: the frame's message without a record")
        << QList<Frame>{[] {
                            Frame f = frames::of("error");
                            f.message = QStringLiteral("  Frame words.");
                            return f;
                        }()}
        << 1 << Check([](auto& store, auto&) {
               QCOMPARE(generationOf(store).failure, std::optional<QString>("  Frame words."));
           });
    QTest::newRow("error: a later one replaces the first")
        << QList<Frame>{frames::error("First."), frames::error("Second.")} << 2 << Check([](auto& store, auto&) {
               QCOMPARE(generationOf(store).failure, std::optional<QString>("Second."));
           });
    QTest::newRow("unknown kind: its story staged, noticed")
        << QList<Frame>{withStory(frames::of("sparkle"), story("s1", 8, 1, 4))} << 0 << Check([](auto& store, auto& f) {
               QCOMPARE(f.passage.settledStory->revision, 8);
               QVERIFY(store.protocolNotice());
           });
    QTest::newRow("phase and usage frames ignore a story")
        << QList<Frame>{withStory(frames::phase("writing"), story("s1", 8, 1, 4))} << 1
        << Check([](auto&, auto& f) { QVERIFY(!f.passage.settledStory); });
}

void TestStreamFrames::consume()
{
    QFETCH(QList<Frame>, sent);
    QFETCH(int, changes);
    QFETCH(Check, check);

    FakeStore f;
    StoryStore& store = f.store();
    f.open(openStory());
    StoreInternals::setGeneration(store, TurnGeneration(Origin::action(Mode::act, "Go."), 5));
    QSignalSpy generationChanges(&store, &StoryStore::generationChanged);
    for (const Frame& frame : sent)
        StoreInternals::consume(store, frame);
    QCOMPARE(generationChanges.count(), changes);
    check(store, f.fields());
}

void TestStreamFrames::framesWithoutAPassageAreDropped()
{
    FakeStore f;
    StoryStore& store = f.store();
    f.open(openStory());
    QSignalSpy anything(&store, &StoryStore::generationChanged);
    for (const Frame& frame : {frames::delta("x"), withTurn(writtenTurn(5, "x")), frames::done(9),
                               withStory(frames::of("sparkle"), story("s1", 9, 1, 5)), job("j", {})})
        StoreInternals::consume(store, frame);
    QCOMPARE(anything.count(), 0);
    QVERIFY(!f.fields().passage.settledStory);
    QVERIFY(store.imageJobs().isEmpty());
    QVERIFY(!store.protocolNotice());
    // A notice needs no passage.
    StoreInternals::consume(store, frames::notice("Maintenance at noon."));
    QCOMPARE(store.hostNotice()->message, QString("Maintenance at noon."));
}

void TestStreamFrames::unknownKindsAreNoticedOncePerKind()
{
    FakeStore f;
    StoryStore& store = f.store();
    f.open(openStory());
    const auto feed = f.startWriting();
    QSignalSpy logChanges(&store, &StoryStore::protocolNoticeLogChanged);
    for (const char* kind : {"sparkle", "sparkle", " sparkle \n", "", "  ", "Delta"})
        QVERIFY(readAlone(*feed, frames::of(QString::fromUtf8(kind))));
    const Trouble sparkle{QStringLiteral("This host sends “sparkle”, which this version doesn't read."),
                          QStringLiteral("Nothing is lost on disk. Update the app to see what it does."), false, false};
    const Trouble delta{QStringLiteral("This host sends “Delta”, which this version doesn't read."),
                        sparkle.suggestion, false, false};
    QCOMPARE(store.protocolNoticeLog(), QList<Trouble>({sparkle, delta}));
    QCOMPARE(store.protocolNotice(), std::optional<Trouble>(delta));
    QCOMPARE(logChanges.count(), 2);

    // A reading screen dismisses the notice; the log stays, the kind stays noticed.
    store.clearProtocolNotice();
    QVERIFY(readAlone(*feed, frames::of("sparkle")));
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
    QVERIFY(store.protocolNotice()->message.contains(wide + QStringLiteral("”")));

    for (int i = 0; i < 120; ++i)
        QVERIFY(readAlone(*feed, frames::of(QStringLiteral("kind_%1").arg(i))));
    // 100 kinds in all are remembered; later ones are not noticed.
    QCOMPARE(store.protocolNoticeLog().size(), 100);
    QCOMPARE(f.fields().passage.seenUnknownFrames.size(), 100);
    QCOMPARE(store.protocolNotice()->message, QString("This host sends “kind_97”, which this version doesn't read."));
    QCOMPARE(store.protocolNoticeLog().last(), *store.protocolNotice());
}

QTEST_GUILESS_MAIN(TestStreamFrames)
#include "tst_streamframes.moc"
