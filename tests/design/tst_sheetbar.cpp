#include "emberbutton.h"
#include "inklabel.h"
#include "sheetbar.h"
#include "theme.h"

#include <QSignalSpy>
#include <QSignalSpy>
#include <QTest>

// The one sheet bar: leaving button at the leading edge, main action filled at
// the trailing edge, the title in the middle, mirrored right to left.
class TestSheetBar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Theme::instance().setPreferredDark(true); }

    void placesLeavingMainActionAndTitle_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("left to right") << Qt::LeftToRight;
        QTest::newRow("right to left") << Qt::RightToLeft;
    }
    void placesLeavingMainActionAndTitle()
    {
        QFETCH(Qt::LayoutDirection, direction);
        QWidget window;
        window.setLayoutDirection(direction);
        auto* bar = new SheetBar({.title = QStringLiteral("Story notes"),
                                  .leading = QStringLiteral("Done"),
                                  .primary = QStringLiteral("Save")},
                                 &window);
        bar->setGeometry(0, 0, 600, SheetBar::barHeight);
        window.resize(600, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QCOMPARE(bar->height(), SheetBar::barHeight);
        QCOMPARE(bar->leadingButton()->text(), QStringLiteral("Done"));
        QCOMPARE(bar->primaryButton()->text(), QStringLiteral("Save"));
        QVERIFY(!bar->leadingButton()->buttonStyle().filled);
        QVERIFY(bar->primaryButton()->buttonStyle().filled);
        const int leading = bar->leadingButton()->mapTo(bar, QPoint(0, 0)).x();
        const int primary = bar->primaryButton()->mapTo(bar, QPoint(0, 0)).x();
        if (direction == Qt::LeftToRight)
            QVERIFY(leading < primary);
        else
            QVERIFY(leading > primary);
        // The title is centred on the bar, not on the space between the buttons.
        const QRect title =
            QRect(bar->titleLabel()->mapTo(bar, QPoint(0, 0)), bar->titleLabel()->size());
        QVERIFY2(qAbs(title.center().x() - bar->width() / 2) <= 1,
                 qPrintable(QString::number(title.center().x())));
        QCOMPARE(bar->titleLabel()->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    }

    void barsWithoutButtonsOrWithMore()
    {
        SheetBar plain({.title = QStringLiteral("Paths")});
        QVERIFY(!plain.leadingButton());
        QVERIFY(!plain.primaryButton());
        QCOMPARE(plain.titleLabel()->text(), QStringLiteral("Paths"));
        plain.setTitle(QStringLiteral("Every path"));
        QCOMPARE(plain.titleLabel()->text(), QStringLiteral("Every path"));

        QWidget window;
        auto* bar = new SheetBar(
            {.title = QStringLiteral("Helper"), .leading = QStringLiteral("Done")}, &window);
        auto* more =
            new EmberButton(QStringLiteral("Start over"), {.tint = Ink::proseDim, .filled = false});
        bar->addTrailing(more);
        bar->setGeometry(0, 0, 500, SheetBar::barHeight);
        window.resize(500, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(more->parentWidget()->parentWidget(), bar);
        QVERIFY(more->mapTo(bar, QPoint(0, 0)).x() > bar->width() / 2);
        QVERIFY(more->mapTo(bar, QPoint(more->width(), 0)).x() <= bar->width() - 16);
        // A wider trailing side still leaves the title centred.
        const QRect title =
            QRect(bar->titleLabel()->mapTo(bar, QPoint(0, 0)), bar->titleLabel()->size());
        QVERIFY(qAbs(title.center().x() - bar->width() / 2) <= 1);
        QSignalSpy left(bar->leadingButton(), &QAbstractButton::clicked);
        bar->leadingButton()->click();
        QCOMPARE(left.count(), 1);
    }
};

QTEST_MAIN(TestSheetBar)
#include "tst_sheetbar.moc"
