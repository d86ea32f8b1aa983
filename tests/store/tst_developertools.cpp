/*
 * Drives DeveloperTools with made-up tap times and checks when the switch appears, what it stores
 * and how it is hidden again. Times are offsets from one fixed start, so the results do not hang
 * on the real clock. The tool keeps its state in a QSettings object passed to it, and a second
 * tool on the same object stands for the next launch.
 */
#include "developertools.h"
#include "jsonsettings.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>

// The hidden developer switch: five quick taps reveal it, it stays revealed
// across launches, hide() hides it.
class TestDeveloperTools : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Counts the settings files handed out: the first call gives d1.json, the next d2.json, so a
    // revealed flag from one row cannot leak into another.
    int m_n = 0;
    const QDateTime m_start = QDateTime::fromMSecsSinceEpoch(1'765'497'600'000, Qt::UTC);

    std::unique_ptr<QSettings> settings()
    {
        return std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("d%1.json").arg(++m_n)), JsonSettings::format());
    }
    QDateTime at(qint64 ms) const { return m_start.addMSecs(ms); }

private slots:
    void taps_data()
    {
        QTest::addColumn<QList<qint64>>("times");
        QTest::addColumn<bool>("revealed");
        QTest::addColumn<int>("taps");
        QTest::newRow("five at 1 s") << QList<qint64>{0, 1000, 2000, 3000, 4000} << true << 0;
        QTest::newRow("exactly 1.2 s apart") << QList<qint64>{0, 1200, 2400, 3600, 4800} << true << 0;
        QTest::newRow("1.21 s apart") << QList<qint64>{0, 1210, 2420, 3630, 4840} << false << 1;
        // The gap from 300 to 2300 is 2000 ms, over the 1200 ms allowed, so the tap at 2300 counts
        // as 1 and the run ends at 4.
        QTest::newRow("four, a pause, four") << QList<qint64>{0, 100, 200, 300, 2300, 2400, 2500, 2600} << false << 4;
        QTest::newRow("four, a pause, five") << QList<qint64>{0, 100, 200, 300, 2300, 2400, 2500, 2600, 2700} << true << 0;
        // The step from 5000 to 4000 is negative, not a long pause, so the run goes on and the
        // fifth tap reveals.
        QTest::newRow("a clock that went back continues") << QList<qint64>{5000, 4000, 4100, 4200, 4300} << true << 0;
        QTest::newRow("four only") << QList<qint64>{0, 100, 200, 300} << false << 4;
    }
    void taps()
    {
        QFETCH(QList<qint64>, times);
        QFETCH(bool, revealed);
        QFETCH(int, taps);
        auto defaults = settings();
        DeveloperTools tools(*defaults);
        QSignalSpy shown(&tools, &DeveloperTools::isRevealedChanged);
        for (qint64 t : times)
            tools.registerTap(at(t));
        QCOMPARE(tools.isRevealed(), revealed);
        QCOMPARE(tools.showsToast(), revealed);
        QCOMPARE(tools.taps(), taps);
        // One signal for the whole run: the four taps before the reveal must stay silent.
        QCOMPARE(shown.count(), revealed ? 1 : 0);
        QCOMPARE(defaults->value(QStringLiteral("developer.revealed"), false).toBool(), revealed);
    }

    void tapsWhileRevealedChangeNothing()
    {
        auto defaults = settings();
        DeveloperTools tools(*defaults);
        for (int i = 0; i < 5; ++i)
            tools.registerTap(at(i * 100));
        QVERIFY(tools.isRevealed());
        tools.setShowsToast(false);
        tools.registerTap(at(600));
        QCOMPARE(tools.taps(), 0);
        QVERIFY(!tools.showsToast());
        // Hidden again, the first tap starts a new run however soon it comes.
        tools.hide();
        QVERIFY(!tools.isRevealed());
        QCOMPARE(defaults->value(QStringLiteral("developer.revealed")).toBool(), false);
        for (int i = 0; i < 4; ++i)
            tools.registerTap(at(700 + i * 10));
        QVERIFY(!tools.isRevealed());
        QCOMPARE(tools.taps(), 4);
        tools.hide();
        // Hiding also drops an unfinished run. Were the four taps kept, the one at 800, only 70 ms
        // after the last, would be the fifth and reveal the switch.
        QCOMPARE(tools.taps(), 0);
        for (int i = 0; i < 4; ++i)
            tools.registerTap(at(800 + i * 10));
        QVERIFY(!tools.isRevealed());
    }

    void aRevealedSwitchStaysRevealedWithoutTheToast()
    {
        auto defaults = settings();
        {
            DeveloperTools tools(*defaults);
            for (int i = 0; i < 5; ++i)
                tools.registerTap(at(i * 100));
        }
        DeveloperTools relaunched(*defaults);
        QVERIFY(relaunched.isRevealed());
        QVERIFY(!relaunched.showsToast());
        DeveloperTools fresh(*settings());
        QVERIFY(!fresh.isRevealed());
    }
};

QTEST_MAIN(TestDeveloperTools)
#include "tst_developertools.moc"
