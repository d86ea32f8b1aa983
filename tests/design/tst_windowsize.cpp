/*
 * Checks the window placement arithmetic on plain rectangles, with no window or screen involved.
 * Data rows feed two functions: one fits a wanted geometry into the free area, the other centres a
 * size over an existing window. Rectangles going in and coming out describe the content without
 * its frame, and the margins carry the title bar and borders. Both tests compare the exact result,
 * then add the margins back to check that the framed window lies within the free area.
 */
#include "windowsize.h"

#include <QTest>

// Where a window opens: its whole frame, title bar included, inside the
// screen's free area, and a second window centred on the one it came from.
class TestWindowSize : public QObject
{
    Q_OBJECT

private slots:
    void theWholeFrameFits_data()
    {
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QSize>("least");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("expected");
        const QRect laptop(0, 0, 1152, 692); // 1440×900 at 1.25, less a panel of 28
        // Margins run left, top, right, bottom, so this frame adds 2 to the width and 23 to the
        // height. The largest content on the laptop area is therefore 1152 - 2 = 1150 by 692 - 23
        // = 669, with its corner at (1, 22).
        const QMargins titled(1, 22, 1, 1);
        // Opened at the full free height: the title bar ran off the bottom.
        QTest::newRow("full height at 1.25") << QRect(0, 0, 1152, 692) << titled << QSize(940, 620) << laptop
                                             << QRect(1, 22, 1150, 669);
        QTest::newRow("fits already") << QRect(100, 80, 800, 500) << titled << QSize(400, 300) << laptop
                                      << QRect(100, 80, 800, 500);
        // The size is kept and only the position moves: the last x that leaves room for the right
        // border is 1152 - 1 - 800 = 351.
        QTest::newRow("past the right edge") << QRect(600, 80, 800, 500) << titled << QSize(400, 300) << laptop
                                             << QRect(351, 80, 800, 500);
        QTest::newRow("title bar above the top") << QRect(100, 5, 800, 500) << titled << QSize(400, 300) << laptop
                                                 << QRect(100, 22, 800, 500);
        // The free area need not start at zero: its top of 28 plus the title bar's 22 puts the
        // content at y = 50.
        QTest::newRow("a panel above") << QRect(0, 0, 800, 500) << titled << QSize(400, 300)
                                       << QRect(0, 28, 1152, 664) << QRect(1, 50, 800, 500);
        // Never below its least size, kept at the top-left when that cannot fit.
        QTest::newRow("least wins") << QRect(0, 0, 1000, 700) << titled << QSize(940, 680) << laptop
                                    << QRect(1, 22, 1000, 680);
        QTest::newRow("no frame") << QRect(0, 0, 1200, 820) << QMargins() << QSize(940, 620) << laptop
                                  << QRect(0, 0, 1152, 692);
    }
    void theWholeFrameFits()
    {
        QFETCH(QRect, geometry);
        QFETCH(QMargins, frame);
        QFETCH(QSize, least);
        QFETCH(QRect, available);
        QFETCH(QRect, expected);
        const QRect fitted = WindowSize::frameInside(geometry, frame, least, available);
        QCOMPARE(fitted, expected);
        // Containment can only hold when the framed result is no larger than the area. The "least
        // wins" row is the exception: 680 + 23 = 703 exceeds 692, so only its exact rectangle is
        // checked.
        if (fitted.width() + frame.left() + frame.right() <= available.width() &&
            fitted.height() + frame.top() + frame.bottom() <= available.height())
            QVERIFY(available.contains(fitted.marginsAdded(frame)));
    }

    void centresOnItsWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("over");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("expected");
        const QRect screen(0, 0, 1920, 1050);
        // The framed size is what gets centred: 623 high over 843 leaves 110 above, so the frame
        // starts at 210 and the content at 232. Across, 542 over 1200 gives 529, then 530.
        QTest::newRow("centred") << QSize(540, 600) << QRect(200, 100, 1200, 843) << screen
                                 << QRect(530, 232, 540, 600);
        // The window near the screen's edge: kept inside, not half off it.
        QTest::newRow("near the right edge") << QSize(540, 600) << QRect(1500, 100, 1200, 843) << screen
                                             << QRect(1379, 232, 540, 600);
        // Centring would put the content at y = 582, so it is pulled up to 1050 - 1 - 900 = 149,
        // while x stays centred.
        QTest::newRow("near the bottom") << QSize(540, 900) << QRect(200, 600, 1200, 843) << screen
                                         << QRect(530, 149, 540, 900);
    }
    void centresOnItsWindow()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, over);
        QFETCH(QRect, available);
        QFETCH(QRect, expected);
        const QMargins frame(1, 22, 1, 1);
        const QRect placed = WindowSize::centredOn(size, frame, over, available);
        QCOMPARE(placed, expected);
        QVERIFY(available.contains(placed.marginsAdded(frame)));
    }
};

QTEST_MAIN(TestWindowSize)
#include "tst_windowsize.moc"
