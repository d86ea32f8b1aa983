/*
 * Steps a VirtualClock by hand to check that delayed calls run in order of due time, and that a
 * call does not run once it is cancelled or its context object is gone.
 */
#include "clock.h"

#include <QTest>

class TestClock : public QObject {
    Q_OBJECT
private slots:
    void virtualCallsRunInTimeOrderWhenDue();
    void cancelledAndOrphanedCallsNeverRun();
};

void TestClock::virtualCallsRunInTimeOrderWhenDue()
{
    VirtualClock clock;
    QObject context;
    QList<int> ran;
    QList<qint64> at;
    clock.after(300, &context, [&] { ran << 3; at << clock.elapsedMs(); });
    clock.after(100, &context, [&] {
        ran << 1;
        at << clock.elapsedMs();
        clock.after(100, &context, [&] { ran << 2; at << clock.elapsedMs(); });
    });
    clock.advance(99);
    QVERIFY(ran.isEmpty());
    // One step from 99 to 349 covers 100, 200 and 300. The nested call, made at 100, is due at 200
    // and so runs before the older one for 300; each sees its own due time, not 349.
    clock.advance(250);
    QCOMPARE(ran, (QList<int>{1, 2, 3}));
    QCOMPARE(at, (QList<qint64>{100, 200, 300}));
    QCOMPARE(clock.elapsedMs(), 349);
    QCOMPARE(clock.now(), QDateTime::fromMSecsSinceEpoch(1'765'497'600'000 + 349, Qt::UTC));
}

void TestClock::cancelledAndOrphanedCallsNeverRun()
{
    VirtualClock clock;
    bool ran = false;
    QObject context;
    auto timer = clock.after(10, &context, [&] { ran = true; });
    QVERIFY(timer.isActive());
    timer.cancel();
    {
        QObject gone;
        clock.after(10, &gone, [&] { ran = true; });
    }
    // Both calls are dropped before time moves.
    QCOMPARE(clock.pending(), 0);
    clock.advance(20);
    QVERIFY(!ran);
}

QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
