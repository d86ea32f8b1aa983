// The pause on the injectable clock: how long it lasts and what it answers.

#include "clockpause.h"
#include "pendingtask.h"

#include <QTest>

using testsupport::Pending;

namespace {
// Keeps its own copy of the token for as long as the pause lasts. The clock is held by reference
// and must outlive the task.
QCoro::Task<bool> pause(Clock& clock, qint64 ms, CancelToken cancel)
{
    co_return co_await pauseFor(clock, ms, std::move(cancel));
}
} // namespace

class TestClockPause : public QObject {
    Q_OBJECT
private slots:
    void aWholePauseAnswersTrue();
    void aPauseCutShortAnswersFalse();
    void aPauseOnACancelledTokenAnswersFalseAtOnce();
};

void TestClockPause::aWholePauseAnswersTrue()
{
    VirtualClock clock;
    Pending<bool> paused(pause(clock, 600, {}));
    // One millisecond short of 600 the pause is still running; the next one ends it.
    clock.advance(599);
    QVERIFY(!paused.isDone());
    clock.advance(1);
    QVERIFY(paused.isDone());
    QCOMPARE(paused.result(), true);
}

void TestClockPause::aPauseCutShortAnswersFalse()
{
    VirtualClock clock;
    CancelToken cancel;
    Pending<bool> paused(pause(clock, 600, cancel));
    clock.advance(100);
    cancel.cancel();
    // Done with only 100 of 600 ms gone and no further advance, so cancelling itself ends the
    // pause.
    QVERIFY(paused.isDone());
    QCOMPARE(paused.result(), false);
}

void TestClockPause::aPauseOnACancelledTokenAnswersFalseAtOnce()
{
    VirtualClock clock;
    CancelToken cancel;
    cancel.cancel();
    Pending<bool> paused(pause(clock, 600, cancel));
    QVERIFY(paused.isDone());
    QCOMPARE(paused.result(), false);
    // With the token already cancelled, nothing may be left waiting on the clock.
    QCOMPARE(clock.pending(), 0);
}

QTEST_GUILESS_MAIN(TestClockPause)
#include "tst_clockpause.moc"
