/*
 * Plays the host's part in a helper conversation and checks what StoryHelper records of it. A
 * question opens a stream backed by a HelperFeed; pushing an event resumes the waiting reader
 * inside the call, so the exchange can usually be checked on the next line without an event loop.
 * Rig joins the helper to such a feed, counts the story re-reads and delays them on a virtual
 * clock. That lets a test place a reset, a stop or a second question exactly between the start and
 * the end of a re-read or a load. A feed serves one question, so tests put in a new one before
 * asking again.
 */
#include "clock.h"
#include "clockpause.h"
#include "helper/storyhelper.h"
#include "pendingtask.h"
#include "storyclienterror.h"
#include "trouble.h"

#include <QSignalSpy>
#include <QTest>
#include <coroutine>
#include <deque>
#include <stdexcept>

using testsupport::Pending;
using Outcome = HelperExchange::Outcome;
using Activity = HelperExchange::Activity;

namespace {

// An answer stream the test writes event by event. Like the host client's,
// it ends quietly once its reader's token is cancelled.
class HelperFeed
{
public:
    // When the reader is waiting, it handles the event before this returns. Otherwise the event
    // stays queued.
    void push(HelperEvent event)
    {
        m_events.push_back(std::move(event));
        wake();
    }
    // Events still queued are delivered first, because the stream looks at the queue before this
    // flag.
    void end()
    {
        m_ended = true;
        wake();
    }
    // The error is stored before the reader is woken, which then meets it as an exception thrown
    // out of the stream.
    template <class E> void fail(E error)
    {
        m_error = std::make_exception_ptr(std::move(error));
        end();
    }
    // True once the stream has seen its token cancelled; an ordinary end or an error leaves it
    // false.
    bool wasStopped() const { return m_stopped; }
    // True while the stream is suspended for lack of events, but not while it rests at a yielded
    // batch.
    bool isWaiting() const { return bool(m_waiting); }

    // Static, with the feed passed as a shared pointer: the coroutine frame keeps its own copy, so
    // the feed lives as long as the stream reading it.
    static StoryClient::HelperStream events(std::shared_ptr<HelperFeed> feed, CancelToken cancel)
    {
        while (true) {
            // Checked ahead of the queue, so events still queued at cancellation are not
            // delivered.
            if (cancel.isCancelled()) {
                feed->m_stopped = true;
                co_return;
            }
            if (!feed->m_events.empty()) {
                StoryClient::HelperBatch batch(std::make_move_iterator(feed->m_events.begin()),
                                               std::make_move_iterator(feed->m_events.end()));
                // Emptied before the yield, because a push may add new events while the reader is
                // busy with this batch.
                feed->m_events.clear();
                co_yield batch;
                // Goes round again to notice a cancel, or events that came during the yield,
                // before deciding to wait.
                continue;
            }
            if (feed->m_ended) {
                if (feed->m_error)
                    std::rethrow_exception(feed->m_error);
                co_return;
            }
            co_await Wait{feed.get(), &cancel};
        }
    }

private:
    // Suspends the stream until a push, an end or a cancel wakes it. It does not say which; the
    // loop finds out by checking again.
    struct Wait {
        HelperFeed* feed;
        const CancelToken* cancel;
        // With the token already cancelled there is nothing to wait for, and the loop then ends
        // the stream.
        bool await_ready() const { return cancel->isCancelled(); }
        void await_suspend(std::coroutine_handle<> waiting)
        {
            // Stored before subscribing, so a cancel finds a coroutine to resume.
            feed->m_waiting = waiting;
            // The callback captures the feed and not this awaiter, which lives in the coroutine
            // frame and is gone once the wait is over.
            HelperFeed* target = feed;
            feed->m_subscription = cancel->onCancel([target] { target->wake(); });
        }
        // Ends the subscription with the wait, so a cancel that comes later does not call in here.
        void await_resume() const { feed->m_subscription.reset(); }
    };
    void wake()
    {
        // The handle is cleared before resuming, because the stream may suspend again during
        // resume() and store a new one. Clearing it afterwards would lose that one and leave the
        // stream asleep. With nobody waiting this does nothing.
        if (auto waiting = std::exchange(m_waiting, {}))
            waiting.resume();
    }

    // Pushed but not yet yielded to the reader.
    std::deque<HelperEvent> m_events;
    bool m_ended = false;
    // Null means the stream ends quietly.
    std::exception_ptr m_error;
    std::coroutine_handle<> m_waiting;
    CancelToken::Subscription m_subscription;
    bool m_stopped = false;
};

// Builds turns t0, t1 and so on with sequences from 1, so story(3) ends with t2 at sequence 3.
Domain::Story story(int turns, qint64 revision = 1)
{
    Domain::Story s;
    s.id = QStringLiteral("s1");
    s.revision = revision;
    for (int i = 0; i < turns; ++i) {
        Domain::Turn t;
        t.id = QStringLiteral("t%1").arg(i);
        t.sequence = i + 1;
        s.turns.append(t);
    }
    return s;
}

// By default it points at turn t2 with sequence 3, the last turn of story(3).
HelperEraseProposal proposal(qint64 sequence = 3)
{
    return HelperEraseProposal{QStringLiteral("s1"), QStringLiteral("t2"), 4, sequence};
}

// What a conversation under test was handed and did.
struct Rig {
    // Declared before the helper, so it is destroyed after it.
    VirtualClock clock;
    StoryHelper helper;
    // Read when a stream is opened. Replacing it later does not touch a stream already running,
    // which holds its own pointer.
    std::shared_ptr<HelperFeed> feed = std::make_shared<HelperFeed>();
    QStringList opened;
    // When set, opening throws this and no stream comes about.
    std::optional<std::exception_ptr> openFailure;
    int reloads = 0;
    qint64 reloadDelayMs = 0;
    // What a re-read returns. It has two turns where the default question is about three, so a
    // reported change is recorded as one passage removed. Without a value the re-read finds no
    // story.
    std::optional<Domain::Story> reread = story(2, 2);

    static QCoro::Task<StoryClient::HelperStream> open(Rig* rig, QString question,
                                                       CancelToken cancel)
    {
        // Noted before the failure check, so failed openings are listed too.
        rig->opened.append(question);
        if (rig->openFailure)
            std::rethrow_exception(*rig->openFailure);
        co_return HelperFeed::events(rig->feed, std::move(cancel));
    }
    static QCoro::Task<std::optional<Domain::Story>> reload(Rig* rig)
    {
        // Counted before the pause, so a test can see that a re-read has begun while its result is
        // still outstanding.
        ++rig->reloads;
        if (rig->reloadDelayMs > 0)
            co_await pauseFor(rig->clock, rig->reloadDelayMs);
        co_return rig->reread;
    }

    // Both callbacks keep a pointer to this rig, so it must stay where it is while the helper may
    // call them.
    void ask(const QString& question, Domain::Story about = story(3))
    {
        helper.ask(
            question, std::move(about), [this] { return reload(this); },
            [this](QString q, CancelToken c) { return open(this, std::move(q), std::move(c)); });
    }
    // Needs at least one exchange, since last() on an empty QList is not allowed.
    const HelperExchange& last() const { return helper.exchanges().last(); }
};

QCoro::Task<QList<HostAPI::HelperRecord>> fetchAfter(VirtualClock& clock, qint64 ms,
                                                     QList<HostAPI::HelperRecord> records,
                                                     bool fails, int* calls)
{
    // Counted at the start, so a fetch still paused already shows. The failure is thrown only
    // after the pause, as from a host that answers late.
    ++*calls;
    co_await pauseFor(clock, ms);
    if (fails)
        throw StoryClientError::unreachable(QStringLiteral("down"));
    co_return records;
}

// The answer is derived from the question: "first" gives "About first".
HostAPI::HelperRecord record(const QString& asked, std::optional<QString> repair = std::nullopt)
{
    HostAPI::HelperRecord r;
    r.asked = asked;
    r.answered = QStringLiteral("About ") + asked;
    r.steps = QList<QString>{QStringLiteral("Reading")};
    r.repair = std::move(repair);
    return r;
}

// The state of the last exchange after a row has played. The defaults stand for no proposal, no
// re-read and no repair.
struct Expected {
    // The text as shown, with a blank line where other activity interrupted the answer.
    QString answer;
    // The same text without those added breaks, which is what the final text from the host is
    // compared with.
    QString wireAnswer;
    QStringList steps;
    Activity activity;
    Outcome outcome;
    bool proposal = false;
    int reloads = 0;
    bool repaired = false;
};

} // namespace

// Lets these types be used as columns of the receives table.
Q_DECLARE_METATYPE(QList<HelperEvent>)
Q_DECLARE_METATYPE(Expected)

class TestStoryHelper : public QObject
{
    Q_OBJECT
private slots:
    // A question of nothing but white space leaves no exchange and sends no signal.
    void asksTrimmedAndDropsBlank()
    {
        Rig rig;
        QSignalSpy changes(&rig.helper, &StoryHelper::exchangesChanged);
        rig.ask(QStringLiteral(" \n\t "));
        QVERIFY(rig.helper.exchanges().isEmpty());
        QCOMPARE(changes.count(), 0);
        rig.ask(QStringLiteral("  who is lying?\n"));
        QCOMPARE(rig.helper.exchanges().size(), 1);
        QCOMPARE(rig.last().question, QStringLiteral("who is lying?"));
        QCOMPARE(rig.last().liveActivity, Activity::deciding());
        QVERIFY(rig.helper.isRunning());
        QCOMPARE(rig.opened, QStringList({"who is lying?"}));
        // A second question while the first runs is dropped.
        rig.ask(QStringLiteral("and then?"));
        QCOMPARE(rig.helper.exchanges().size(), 1);
        QCOMPARE(rig.opened.size(), 1);
        // Done alone finishes the question; the feed was never ended.
        rig.feed->push(HelperEvent::done(QStringLiteral("Nobody."), false));
        QVERIFY(!rig.helper.isRunning());
        rig.feed = std::make_shared<HelperFeed>();
        rig.ask(QStringLiteral("and then?"));
        QCOMPARE(rig.helper.exchanges().size(), 2);
        QVERIFY(rig.helper.exchanges()[0].id != rig.helper.exchanges()[1].id);
    }

    // The rows also pin down when the story is re-read: once if done reports a change, and once if
    // the stream breaks off without done. A repair is recorded only in the first case. A cancelled
    // request causes no re-read.
    void receives_data()
    {
        QTest::addColumn<QList<HelperEvent>>("events");
        QTest::addColumn<int>(
            "ending"); // 0 open, 1 ends, 2 interrupted, 3 other error, 4 cancelled
        QTest::addColumn<Expected>("expected");
        const QString broke = QStringLiteral("The helper stopped before it finished.");
        const QString a = QStringLiteral("A"), b = QStringLiteral("B");

        QTest::newRow("thinking") << QList<HelperEvent>{HelperEvent::thinking()} << 0
                                  << Expected{{}, {}, {}, Activity::deciding(), Outcome::running()};
        // A blank step is listed as "Working", and a step that comes back later is listed again.
        QTest::newRow("steps trimmed, blank, repeated")
            << QList<HelperEvent>{HelperEvent::working(QStringLiteral("  look up \n")),
                                  HelperEvent::working("  "), HelperEvent::working("look up")}
            << 0
            << Expected{{},
                        {},
                        {"look up", "Working", "look up"},
                        Activity::working("look up"),
                        Outcome::running()};
        // The two A deltas join up. The step then interrupts, so B starts after a blank line:
        // "AA\n\nB" is shown, while the wire text stays "AAB".
        QTest::newRow("break only outside answering")
            << QList<HelperEvent>{HelperEvent::delta(a), HelperEvent::delta(a),
                                  HelperEvent::working(QStringLiteral(" look up ")),
                                  HelperEvent::delta(b)}
            << 0
            << Expected{"AA\n\nB", "AAB", {"look up"}, Activity::answering(), Outcome::running()};
        // Thinking interrupts the answer as a step does, but adds nothing to the steps.
        QTest::newRow("thinking then delta")
            << QList<HelperEvent>{HelperEvent::delta(a), HelperEvent::thinking(),
                                  HelperEvent::delta(b)}
            << 0 << Expected{"A\n\nB", "AB", {}, Activity::answering(), Outcome::running()};
        QTest::newRow("replace")
            << QList<HelperEvent>{HelperEvent::delta(a), HelperEvent::replace(QStringLiteral("C"))}
            << 0 << Expected{"C", "C", {}, Activity::answering(), Outcome::running()};
        // Trimmed, the final text "AB" equals the wire text, so the shown answer keeps its break.
        QTest::newRow("done keeps breaks")
            << QList<HelperEvent>{HelperEvent::delta(a), HelperEvent::working("x"),
                                  HelperEvent::delta(b),
                                  HelperEvent::done(QStringLiteral("  AB\n"), false)}
            << 0 << Expected{"A\n\nB", "AB", {"x"}, Activity::answering(), Outcome::answered()};
        // The final text differs from "A", so it replaces both texts, with its own spaces kept.
        QTest::newRow("done replaces")
            << QList<HelperEvent>{HelperEvent::delta(a),
                                  HelperEvent::done(QStringLiteral(" Other "), false)}
            << 0 << Expected{" Other ", " Other ", {}, Activity::answering(), Outcome::answered()};
        // The final text becomes the answer, but without a delta the activity never moves on to
        // answering.
        QTest::newRow("done alone")
            << QList<HelperEvent>{HelperEvent::done(QStringLiteral("Only"), false)} << 0
            << Expected{"Only", "Only", {}, Activity::deciding(), Outcome::answered()};
        // A blank message is replaced by a stock sentence. What was answered so far stays, and as
        // no done follows, the story is re-read.
        QTest::newRow("blank error")
            << QList<HelperEvent>{HelperEvent::delta(a), HelperEvent::error(QStringLiteral(" \n"))}
            << 1 << Expected{"A",
                             "A",
                             {},
                             Activity::answering(),
                             Outcome::failed("The helper couldn't finish that."),
                             false,
                             1};
        // The done after the error changes neither text nor outcome, but it does say that nothing
        // was changed, which spares the re-read.
        QTest::newRow("error trimmed, later events dropped")
            << QList<HelperEvent>{HelperEvent::error(QStringLiteral(" No room. ")),
                                  HelperEvent::delta(a), HelperEvent::done(b, false)}
            << 1 << Expected{{}, {}, {}, Activity::deciding(), Outcome::failed("No room.")};
        // Even after an error, a done that reports a change has the story re-read and the repair
        // recorded.
        QTest::newRow("error then done changed re-reads")
            << QList<HelperEvent>{HelperEvent::error(QStringLiteral("No.")),
                                  HelperEvent::done(b, true)}
            << 1
            << Expected{{}, {}, {}, Activity::deciding(), Outcome::failed("No."), false, 1, true};
        // The proposal outlasts the end of its answer, so the reader can still decide on it.
        QTest::newRow("proposal") << QList<HelperEvent>{HelperEvent::confirmation(proposal()),
                                                        HelperEvent::done(a, false)}
                                  << 0
                                  << Expected{a,   a, {}, Activity::deciding(), Outcome::answered(),
                                              true};
        QTest::newRow("no done") << QList<HelperEvent>{HelperEvent::delta(a)} << 1
                                 << Expected{
                                        a,     a, {}, Activity::answering(), Outcome::failed(broke),
                                        false, 1};
        // An interrupted connection reads the same to the user as a stream that just ends.
        QTest::newRow("interrupted")
            << QList<HelperEvent>{HelperEvent::delta(a)} << 2
            << Expected{a, a, {}, Activity::answering(), Outcome::failed(broke), false, 1};
        // Taken from Trouble itself, so the row follows its wording.
        const QString unreadable =
            Store::Trouble::fromError(
                std::make_exception_ptr(StoryClientError::unreadable(QStringLiteral("x"))))
                .message;
        QTest::newRow("other error")
            << QList<HelperEvent>{} << 3
            << Expected{{}, {}, {}, Activity::deciding(), Outcome::failed(unreadable), false, 1};
        // Cancellation is not a failure: the exchange is left as it stood, still running.
        QTest::newRow("cancelled")
            << QList<HelperEvent>{HelperEvent::delta(a)} << 4
            << Expected{a, a, {}, Activity::answering(), Outcome::running(), false, 0};
    }
    void receives()
    {
        QFETCH(QList<HelperEvent>, events);
        QFETCH(int, ending);
        QFETCH(Expected, expected);
        Rig rig;
        rig.ask(QStringLiteral("Why?"));
        // The helper handles each event before the next is pushed, so they arrive as separate
        // batches.
        for (const HelperEvent& event : events)
            rig.feed->push(event);
        switch (ending) {
        case 1:
            rig.feed->end();
            break;
        case 2:
            rig.feed->fail(StoryClientError::interrupted());
            break;
        case 3:
            rig.feed->fail(StoryClientError::unreadable(QStringLiteral("x")));
            break;
        case 4:
            // Thrown out of the stream as an error; the token itself is not cancelled here.
            rig.feed->fail(RequestCancelled());
            break;
        default:
            break;
        }
        const HelperExchange& exchange = rig.last();
        QCOMPARE(exchange.answer, expected.answer);
        QCOMPARE(exchange.wireAnswer, expected.wireAnswer);
        QCOMPARE(exchange.steps, expected.steps);
        QCOMPARE(exchange.liveActivity, expected.activity);
        QCOMPARE(exchange.outcome, expected.outcome);
        QCOMPARE(rig.helper.removal().has_value(), expected.proposal);
        QCOMPARE(rig.reloads, expected.reloads);
        QCOMPARE(exchange.repair.has_value(), expected.repaired);
    }

    // With no stream opened, the host cannot have reported anything, so the story is not read
    // again.
    void openingFailureFailsWithoutReread()
    {
        Rig rig;
        rig.openFailure = std::make_exception_ptr(StoryClientError::host(500, "oops", "Broken."));
        rig.ask(QStringLiteral("Why?"));
        QTRY_VERIFY(!rig.helper.isRunning());
        QCOMPARE(rig.last().outcome.kind, Outcome::Kind::failed);
        QCOMPARE(rig.last().outcome.failure, StoryHelper::sentence(*rig.openFailure));
        QCOMPARE(rig.reloads, 0);

        // A cancel while opening leaves the exchange running, as a cancel in the middle of the
        // stream does.
        Rig cancelled;
        cancelled.openFailure = std::make_exception_ptr(RequestCancelled());
        cancelled.ask(QStringLiteral("Why?"));
        QCOMPARE(cancelled.last().outcome, Outcome::running());
    }

    // The question is about three turns and the re-read brings two, so the repair is 3 - 2 = 1
    // passage removed.
    void changedAnswerRecordsRepair()
    {
        Rig rig;
        rig.ask(QStringLiteral("Cut it."), story(3));
        rig.feed->push(HelperEvent::done(QStringLiteral("Done."), true));
        QCOMPARE(rig.reloads, 1);
        QCOMPARE(rig.last().repair, std::optional(HelperRepair::passagesRemoved(1)));
        // The stream is left between frames after done.
        QVERIFY(!rig.feed->isWaiting());

        // Without a story to compare with, the question still counts as answered but gets no
        // repair.
        Rig nothing;
        nothing.reread = std::nullopt;
        nothing.ask(QStringLiteral("Cut it."));
        nothing.feed->push(HelperEvent::done(QStringLiteral("Done."), true));
        QCOMPARE(nothing.reloads, 1);
        QCOMPARE(nothing.last().outcome, Outcome::answered());
        QVERIFY(!nothing.last().repair);
    }

    // The re-read belongs to a conversation that has been reset. When it finishes, its result must
    // not land on the new question.
    void resetDuringRereadRecordsNothing()
    {
        Rig rig;
        rig.reloadDelayMs = 100;
        rig.ask(QStringLiteral("Cut it."));
        rig.feed->push(HelperEvent::done(QStringLiteral("Done."), true));
        QCOMPARE(rig.reloads, 1);
        rig.helper.reset();
        rig.feed = std::make_shared<HelperFeed>();
        rig.ask(QStringLiteral("Next"));
        rig.feed->push(HelperEvent::done(QStringLiteral("Fine."), false));
        // The old re-read finishes here, after the new question was answered.
        rig.clock.advance(100);
        QCOMPARE(rig.helper.exchanges().size(), 1);
        QVERIFY(!rig.last().repair);
    }

    // The helper takes a new question while the re-read of the last one is still outstanding, so
    // the repair has to find its own exchange and not simply the last.
    void secondQuestionDuringRereadKeepsRepairOnItsOwn()
    {
        Rig rig;
        rig.reloadDelayMs = 100;
        rig.ask(QStringLiteral("Cut it."));
        rig.feed->push(HelperEvent::done(QStringLiteral("Done."), true));
        rig.feed = std::make_shared<HelperFeed>();
        rig.ask(QStringLiteral("Next"));
        QCOMPARE(rig.helper.exchanges().size(), 2);
        rig.clock.advance(100);
        QCOMPARE(rig.helper.exchanges()[0].repair, std::optional(HelperRepair::passagesRemoved(1)));
        QVERIFY(!rig.helper.exchanges()[1].repair);
        // The new feed has sent nothing yet, and the finished re-read must not end that question.
        QVERIFY(rig.helper.isRunning());
    }

    void stopEndsTheStreamAndLateEventsChangeNothing()
    {
        Rig rig;
        rig.ask(QStringLiteral("Why?"));
        rig.feed->push(HelperEvent::delta(QStringLiteral("Part")));
        QVERIFY(rig.feed->isWaiting());
        // Cancels the token, which wakes the waiting stream; the stream sees the cancel and ends,
        // all within this call.
        rig.helper.stop();
        QCOMPARE(rig.last().outcome, Outcome::stopped());
        QVERIFY(rig.feed->wasStopped());
        // The broken-off answer has the story re-read once, with no repair.
        QCOMPARE(rig.reloads, 1);
        // Nobody reads this stream any more, so the events stay in the queue and the reported
        // change starts no further re-read.
        rig.feed->push(HelperEvent::delta(QStringLiteral("late")));
        rig.feed->push(HelperEvent::done(QStringLiteral("late"), true));
        QCOMPARE(rig.last().answer, QStringLiteral("Part"));
        QCOMPARE(rig.last().outcome, Outcome::stopped());
        QVERIFY(!rig.last().repair);
        // Nothing running: stop does nothing.
        QSignalSpy changes(&rig.helper, &StoryHelper::exchangesChanged);
        rig.helper.stop();
        QCOMPARE(changes.count(), 0);
    }

    void resetDropsTheConversation()
    {
        Rig rig;
        rig.ask(QStringLiteral("Why?"));
        rig.feed->push(HelperEvent::confirmation(proposal()));
        const quint64 epoch = rig.helper.epoch();
        rig.helper.setLoadedStoryID(QStringLiteral("s1"));
        // Created after the proposal arrived, so it counts just the signal for clearing it.
        QSignalSpy removal(&rig.helper, &StoryHelper::removalChanged);
        rig.helper.reset();
        QCOMPARE(rig.helper.epoch(), epoch + 1);
        QVERIFY(rig.helper.exchanges().isEmpty());
        QVERIFY(!rig.helper.removal());
        QCOMPARE(removal.count(), 1);
        QVERIFY(!rig.helper.loadedStoryID());
        QVERIFY(rig.feed->wasStopped());
        // Reset began a new epoch: no re-read of the old story.
        QCOMPARE(rig.reloads, 0);
    }

    // Asking again withdraws the pending proposal, so a reader cannot confirm a removal the talk
    // has moved past.
    void newQuestionClearsProposal()
    {
        Rig rig;
        rig.ask(QStringLiteral("Remove it"));
        rig.feed->push(HelperEvent::confirmation(proposal()));
        rig.feed->push(HelperEvent::done(QStringLiteral("Shall I?"), false));
        QVERIFY(rig.helper.removal());
        rig.feed = std::make_shared<HelperFeed>();
        rig.ask(QStringLiteral("No, wait"));
        QVERIFY(!rig.helper.removal());
    }

    void removalCompleted()
    {
        // With no exchange to attach anything to, completing a removal simply clears the proposal.
        StoryHelper empty;
        empty.setRemoval(proposal());
        empty.removalCompleted();
        QVERIFY(!empty.removal());
        QVERIFY(empty.exchanges().isEmpty());

        Rig rig;
        rig.ask(QStringLiteral("Fix notes"));
        rig.feed->push(HelperEvent::confirmation(proposal()));
        rig.feed->push(HelperEvent::done(QStringLiteral("Ok"), true));
        QCOMPARE(rig.last().repair, std::optional(HelperRepair::passagesRemoved(1)));
        // A re-read would now bring three turns again, but the repair already on the exchange must
        // stay as it was recorded.
        rig.reread = story(3, 9);
        rig.helper.removalCompleted();
        QVERIFY(!rig.helper.removal());
        QCOMPARE(rig.last().repair, std::optional(HelperRepair::passagesRemoved(1)));
    }

    // Setting an equal value sends no signal. The two proposals are built separately, so they are
    // compared by value.
    void setterSignalsOnlyRealChanges()
    {
        StoryHelper helper;
        QSignalSpy removal(&helper, &StoryHelper::removalChanged);
        QSignalSpy loaded(&helper, &StoryHelper::loadedStoryIDChanged);
        helper.setRemoval(proposal());
        helper.setRemoval(proposal());
        helper.setLoadedStoryID(QStringLiteral("a"));
        helper.setLoadedStoryID(QStringLiteral("a"));
        QCOMPARE(removal.count(), 1);
        QCOMPARE(loaded.count(), 1);
    }

    // The second load of the same story returns at once and does not fetch, although the first is
    // still under way.
    void loadsOncePerStory()
    {
        VirtualClock clock;
        StoryHelper helper;
        int calls = 0;
        const QList<HostAPI::HelperRecord> records{record("first", QStringLiteral("removed:2")),
                                                   record("second")};
        auto fetch = [&] { return fetchAfter(clock, 50, records, false, &calls); };
        Pending<void> first(helper.load(QStringLiteral("s1"), fetch));
        Pending<void> second(helper.load(QStringLiteral("s1"), fetch));
        QVERIFY(second.isDone());
        QVERIFY(helper.isLoading());
        // Set when the load begins and not when it ends.
        QCOMPARE(helper.loadedStoryID(), std::optional<QString>("s1"));
        clock.advance(50);
        QVERIFY(first.isDone());
        QCOMPARE(calls, 1);
        QVERIFY(!helper.isLoading());
        QCOMPARE(helper.exchanges().size(), 2);
        const HelperExchange& loaded = helper.exchanges()[0];
        QCOMPARE(loaded.question, QStringLiteral("first"));
        QCOMPARE(loaded.answer, QStringLiteral("About first"));
        QCOMPARE(loaded.wireAnswer, loaded.answer);
        QCOMPARE(loaded.steps, QStringList({"Reading"}));
        QCOMPARE(loaded.liveActivity, Activity::none());
        QCOMPARE(loaded.outcome, Outcome::answered());
        // Read from the record's text "removed:2".
        QCOMPARE(loaded.repair, std::optional(HelperRepair::passagesRemoved(2)));
        QVERIFY(!helper.exchanges()[1].repair);
    }

    // Loaded history goes in front of a question asked in the meantime.
    void questionDuringLoadStaysLast()
    {
        Rig rig;
        int calls = 0;
        Pending<void> load(rig.helper.load(QStringLiteral("s1"), [&] {
            return fetchAfter(rig.clock, 50, {record("old")}, false, &calls);
        }));
        rig.ask(QStringLiteral("new"));
        rig.clock.advance(50);
        QVERIFY(load.isDone());
        QCOMPARE(rig.helper.exchanges().size(), 2);
        QCOMPARE(rig.helper.exchanges()[0].question, QStringLiteral("old"));
        QCOMPARE(rig.last().question, QStringLiteral("new"));
        QVERIFY(rig.helper.isRunning());
        // The running exchange has moved from index 0 to 1, and its events must still reach it.
        rig.feed->push(HelperEvent::delta(QStringLiteral("x")));
        QCOMPARE(rig.last().answer, QStringLiteral("x"));
    }

    // The reset ends the loading state at once. The fetch itself runs on, and what it brings is
    // dropped.
    void resetDuringLoadDropsIt()
    {
        VirtualClock clock;
        StoryHelper helper;
        int calls = 0;
        Pending<void> load(helper.load(QStringLiteral("s1"), [&] {
            return fetchAfter(clock, 50, {record("old")}, false, &calls);
        }));
        helper.reset();
        QVERIFY(!helper.isLoading());
        clock.advance(50);
        QVERIFY(load.isDone());
        QVERIFY(helper.exchanges().isEmpty());
        QVERIFY(!helper.loadedStoryID());
    }

    // A failed load is not tried again for the same story until a reset, so the second call
    // returns without fetching.
    void failedLoadWaitsForReset()
    {
        VirtualClock clock;
        StoryHelper helper;
        int calls = 0;
        auto failing = [&] { return fetchAfter(clock, 10, {}, true, &calls); };
        Pending<void> load(helper.load(QStringLiteral("s1"), failing));
        clock.advance(10);
        QVERIFY(load.isDone());
        QVERIFY(!helper.isLoading());
        QVERIFY(helper.exchanges().isEmpty());
        Pending<void> again(helper.load(QStringLiteral("s1"), failing));
        QVERIFY(again.isDone());
        QCOMPARE(calls, 1);
        helper.reset();
        Pending<void> afterReset(helper.load(QStringLiteral("s1"), failing));
        QCOMPARE(calls, 2);
        // Lets the last fetch finish, so no coroutine is left paused on the clock when the test
        // ends.
        clock.advance(10);
    }

    // The feed is shared and outlives the helper, which is destroyed at the end of the inner block
    // with its answer half received. That must cancel the stream and start no re-read.
    void helperGoneMidAnswer()
    {
        auto feed = std::make_shared<HelperFeed>();
        int reloads = 0;
        {
            StoryHelper helper;
            helper.ask(
                QStringLiteral("Why?"), story(1),
                [&reloads]() -> QCoro::Task<std::optional<Domain::Story>> {
                    ++reloads;
                    co_return std::nullopt;
                },
                [feed](QString, CancelToken cancel) -> QCoro::Task<StoryClient::HelperStream> {
                    co_return HelperFeed::events(feed, std::move(cancel));
                });
            feed->push(HelperEvent::delta(QStringLiteral("A")));
        }
        QVERIFY(feed->wasStopped());
        // The stream has ended, so this reaches nobody, even though it reports a change.
        feed->push(HelperEvent::done(QStringLiteral("A"), true));
        QCOMPARE(reloads, 0);
    }
};

QTEST_GUILESS_MAIN(TestStoryHelper)
#include "tst_storyhelper.moc"
