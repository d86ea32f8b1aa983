#include "signalwait.h"

#include <QCoroTask>
#include <QTest>

#include <optional>

namespace {

class Sender : public QObject {
    Q_OBJECT
signals:
    void changed();
    void valued(int value);
};

// The shape of a caller: waits once, records what it saw and ends, so that
// its frame is freed right after the wait (AddressSanitizer sees any later
// resumption).
QCoro::Task<> waitOnce(Sender* sender, VirtualClock& clock, std::optional<bool>& seen, int& resumed)
{
    seen = co_await waitForSignal(sender, &Sender::changed, 250, clock);
    ++resumed;
}

} // namespace

class TestSignalWait : public QObject {
    Q_OBJECT
private slots:
    void theFirstOfSignalAndTimeoutWinsAndTheOtherNeverArrives_data();
    void theFirstOfSignalAndTimeoutWinsAndTheOtherNeverArrives();
    void aSignalWithArgumentsEndsTheWait();
    void aSenderThatGoesEndsTheWait();
    void neverResumesInsideTheEmit();
};

void TestSignalWait::theFirstOfSignalAndTimeoutWinsAndTheOtherNeverArrives_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<bool>("signalled");
    QTest::newRow("signal, then the timeout in the same turn") << "signal,timeout" << true;
    QTest::newRow("timeout, then the signal in the same turn") << "timeout,signal" << false;
    QTest::newRow("signal twice, then the timeout") << "signal,signal,timeout" << true;
    QTest::newRow("timeout, then the signal a turn later") << "timeout,turn,signal" << false;
    QTest::newRow("signal, then the timeout a turn later") << "signal,turn,timeout" << true;
}

void TestSignalWait::theFirstOfSignalAndTimeoutWinsAndTheOtherNeverArrives()
{
    QFETCH(QString, order);
    QFETCH(bool, signalled);
    VirtualClock clock;
    Sender sender;
    std::optional<bool> seen;
    int resumed = 0;
    {
        QCoro::Task<> task = waitOnce(&sender, clock, seen, resumed);
    }
    for (const QString& step : order.split(u',')) {
        if (step == QLatin1String("signal"))
            emit sender.changed();
        else if (step == QLatin1String("timeout"))
            clock.advance(250);
        else
            QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(seen, std::optional(signalled));
    QCOMPARE(resumed, 1);
    // Nothing of the wait is left behind to reach the ended coroutine.
    QCOMPARE(clock.pending(), 0);
    emit sender.changed();
    clock.advance(1000);
    QCoreApplication::processEvents();
    QCOMPARE(resumed, 1);
}

void TestSignalWait::aSignalWithArgumentsEndsTheWait()
{
    VirtualClock clock;
    Sender sender;
    std::optional<bool> seen;
    const auto wait = [&]() -> QCoro::Task<> { seen = co_await waitForSignal(&sender, &Sender::valued, 250, clock); };
    QCoro::Task<> task = wait();
    emit sender.valued(7);
    QTRY_COMPARE(seen, std::optional(true));
}

// The signal can no longer come: the wait ends then, as if its time had run
// out, instead of leaving the coroutine (and all that awaits it) suspended
// when the time's clock goes too.
void TestSignalWait::aSenderThatGoesEndsTheWait()
{
    VirtualClock clock;
    auto* sender = new Sender;
    std::optional<bool> seen;
    int resumed = 0;
    QCoro::Task<> task = waitOnce(sender, clock, seen, resumed);
    delete sender;
    QCOMPARE(resumed, 0);
    QTRY_COMPARE(resumed, 1);
    QCOMPARE(seen, std::optional(false));
    QCOMPARE(clock.pending(), 0);
    clock.advance(250);
    QCoreApplication::processEvents();
    QCOMPARE(resumed, 1);
}

void TestSignalWait::neverResumesInsideTheEmit()
{
    VirtualClock clock;
    Sender sender;
    std::optional<bool> seen;
    int resumed = 0;
    QCoro::Task<> task = waitOnce(&sender, clock, seen, resumed);
    emit sender.changed();
    QCOMPARE(resumed, 0);
    QTRY_COMPARE(resumed, 1);
}

QTEST_GUILESS_MAIN(TestSignalWait)
#include "tst_signalwait.moc"
