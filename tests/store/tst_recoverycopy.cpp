// An editor's recovery copy is written after a pause in typing, never on every
// keystroke, and never later than the longest wait after the first unwritten
// change; a write that fails leaves the change pending, tried again after the
// longest wait and at once when asked, until one reaches the disk, also when
// the failure is told later from the thread that wrote it.

#include "clock.h"
#include "drafting/recoverycopy.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <thread>
#include <vector>

namespace {

// Everything told so far on the application's thread has run: a call
// queued now runs after it.
void toldSoFar()
{
    bool after = false;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&after] { after = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(after);
}

// A copy kept by the background writer: each copy handed off waits here to
// be told its result, from the writer's thread.
struct HandedOff {
    VirtualClock clock;
    std::vector<RecoveryCopy::Told> told;
    RecoveryCopy copy{clock, [this](RecoveryCopy::Told result) {
                          told.push_back(std::move(result));
                          return true;
                      }};
    void tell(size_t handOff, bool ok)
    {
        std::thread([this, handOff, ok] { told[handOff](ok); }).join();
    }
};

} // namespace

class TestRecoveryCopy : public QObject {
    Q_OBJECT

private slots:
    void writtenAfterAPauseNotPerKeystroke()
    {
        VirtualClock clock;
        int writes = 0;
        RecoveryCopy copy(clock, [&] {
            ++writes;
            return true;
        });
        for (int i = 0; i < 3; ++i) {
            copy.changed();
            clock.advance(RecoveryCopy::pauseMs / 4);
        }
        QCOMPARE(writes, 0);
        QVERIFY(copy.isPending());
        clock.advance(RecoveryCopy::pauseMs);
        QCOMPARE(writes, 1);
        QVERIFY(!copy.isPending());

        // Typing without a pause is written once the longest wait has passed.
        for (qint64 t = 0; t <= RecoveryCopy::longestWaitMs; t += RecoveryCopy::pauseMs / 2) {
            copy.changed();
            clock.advance(RecoveryCopy::pauseMs / 2);
        }
        QCOMPARE(writes, 2);

        // Asked at once (the field lost the focus, the editor closes).
        copy.changed();
        copy.flush();
        QCOMPARE(writes, 3);
        copy.flush();
        QCOMPARE(writes, 3);
        clock.advance(RecoveryCopy::longestWaitMs);
        QCOMPARE(writes, 3);
    }

    void aFailedWriteStaysPending()
    {
        VirtualClock clock;
        bool disk = false;
        int tries = 0;
        RecoveryCopy copy(clock, [&] {
            ++tries;
            return disk;
        });
        QSignalSpy written(&copy, &RecoveryCopy::written);
        copy.changed();
        clock.advance(RecoveryCopy::pauseMs);
        QCOMPARE(tries, 1);
        QCOMPARE(written.takeFirst().value(0).toBool(), false);
        QVERIFY(copy.isPending());

        // Not asked again at each keystroke, but after the longest wait.
        copy.changed();
        clock.advance(RecoveryCopy::pauseMs / 2);
        QCOMPARE(tries, 1);
        clock.advance(RecoveryCopy::longestWaitMs);
        QCOMPARE(tries, 2);
        QVERIFY(copy.isPending());

        // Asked at once, and written once the disk takes it.
        disk = true;
        copy.flush();
        QCOMPARE(tries, 3);
        QVERIFY(!copy.isPending());
        QCOMPARE(written.last().value(0).toBool(), true);
        clock.advance(10 * RecoveryCopy::longestWaitMs);
        QCOMPARE(tries, 3);

        // The first copy of an editor that fails is kept trying too.
        disk = false;
        QVERIFY(!copy.writeNow());
        QVERIFY(copy.isPending());
        disk = true;
        clock.advance(RecoveryCopy::longestWaitMs);
        QCOMPARE(tries, 5);
        QVERIFY(!copy.isPending());
    }

    // A write handed to another thread returns at once; a failure told from
    // there later keeps the change pending as a write that failed at once.
    void aFailureToldFromAnotherThreadStaysPending()
    {
        VirtualClock clock;
        int writes = 0;
        RecoveryCopy copy(clock, [&] {
            ++writes;
            return true;
        });
        const std::function<void(bool)> result = copy.resultElsewhere();
        copy.changed();
        clock.advance(RecoveryCopy::pauseMs);
        QCOMPARE(writes, 1);
        QVERIFY(!copy.isPending());

        QSignalSpy written(&copy, &RecoveryCopy::written);
        std::thread([result] { result(false); }).join();
        QTRY_VERIFY(copy.isPending());
        QCOMPARE(written.last().value(0).toBool(), false);
        clock.advance(RecoveryCopy::longestWaitMs - 1);
        QCOMPARE(writes, 1);
        clock.advance(1);
        QCOMPARE(writes, 2);
        QVERIFY(!copy.isPending());
    }

    // A copy handed off counts as written at once; a failure told later of
    // the newest hand-off keeps the change pending, one of an older hand-off
    // is not told (the newer one's result is), nor one of a dropped change.
    void aHandedOffCopyIsToldItsNewestResult()
    {
        HandedOff h;
        QSignalSpy written(&h.copy, &RecoveryCopy::written);
        h.copy.changed();
        h.clock.advance(RecoveryCopy::pauseMs);
        h.copy.changed();
        h.clock.advance(RecoveryCopy::pauseMs);
        QCOMPARE(h.told.size(), size_t(2));
        QCOMPARE(written.size(), 2);
        QVERIFY(written.last().value(0).toBool());
        QVERIFY(!h.copy.isPending());

        h.tell(0, false);
        h.tell(1, false);
        QTRY_VERIFY(h.copy.isPending());
        QCOMPARE(written.size(), 3);
        QCOMPARE(written.last().value(0).toBool(), false);
        h.clock.advance(RecoveryCopy::longestWaitMs);
        QCOMPARE(h.told.size(), size_t(3));
        QVERIFY(!h.copy.isPending());

        h.copy.changed();
        h.clock.advance(RecoveryCopy::pauseMs);
        h.copy.drop();
        h.tell(3, false);
        // Told on the application's thread in order.
        toldSoFar();
        QVERIFY(!h.copy.isPending());
        // Handed off after the failure, neither copy is told written until
        // the writer says so.
        QCOMPARE(written.size(), 3);
    }

    // After a failure, a copy handed off again leaves the failure standing
    // until the writer tells it reached the disk; a second failure is told
    // as the first was, a success ends it.
    void aFailureStandsUntilAHandedOffCopyReachesTheDisk()
    {
        HandedOff h;
        QSignalSpy written(&h.copy, &RecoveryCopy::written);
        h.copy.changed();
        h.clock.advance(RecoveryCopy::pauseMs);
        h.tell(0, false);
        QTRY_COMPARE(written.size(), 2);
        QCOMPARE(written.last().value(0).toBool(), false);

        // Tried again at once (the focus left the window): nothing told yet.
        h.copy.flush();
        QCOMPARE(h.told.size(), size_t(2));
        QCOMPARE(written.size(), 2);
        h.tell(1, false);
        QTRY_COMPARE(written.size(), 3);
        QCOMPARE(written.last().value(0).toBool(), false);
        QVERIFY(h.copy.isPending());

        h.clock.advance(RecoveryCopy::longestWaitMs);
        QCOMPARE(h.told.size(), size_t(3));
        QCOMPARE(written.size(), 3);
        h.tell(2, true);
        QTRY_COMPARE(written.size(), 4);
        QCOMPARE(written.last().value(0).toBool(), true);

        // Written well again: a copy handed off counts as written at once,
        // and its success is not told a second time.
        h.copy.changed();
        h.clock.advance(RecoveryCopy::pauseMs);
        QCOMPARE(written.size(), 5);
        QVERIFY(written.last().value(0).toBool());
        h.tell(3, true);
        toldSoFar();
        QCOMPARE(written.size(), 5);
    }

    // writeNow keeps the copy in place, its result known at once; a change
    // written later (here, the retry of a failure) is handed off, and told
    // written once the writer says so.
    void writeNowKeepsTheCopyInPlace()
    {
        VirtualClock clock;
        QList<bool> handedOff;
        RecoveryCopy::Told last;
        RecoveryCopy copy(clock, [&](const RecoveryCopy::Told& told) {
            handedOff.append(bool(told));
            last = told;
            // In place it fails; handed off it goes.
            return bool(told);
        });
        QSignalSpy written(&copy, &RecoveryCopy::written);
        QVERIFY(!copy.writeNow());
        QCOMPARE(handedOff, QList<bool>{false});
        QVERIFY(copy.isPending());
        QCOMPARE(written.last().value(0).toBool(), false);
        clock.advance(RecoveryCopy::longestWaitMs);
        QCOMPARE(handedOff, (QList<bool>{false, true}));
        QVERIFY(!copy.isPending());
        QCOMPARE(written.size(), 1);
        std::thread([&last] { last(true); }).join();
        QTRY_COMPARE(written.size(), 2);
        QCOMPARE(written.last().value(0).toBool(), true);
    }

    void aDroppedChangeIsNotWritten()
    {
        VirtualClock clock;
        int writes = 0;
        RecoveryCopy copy(clock, [&] {
            ++writes;
            return true;
        });
        copy.changed();
        copy.drop();
        clock.advance(10 * RecoveryCopy::longestWaitMs);
        copy.flush();
        QCOMPARE(writes, 0);
    }
};

QTEST_GUILESS_MAIN(TestRecoveryCopy)
#include "tst_recoverycopy.moc"
