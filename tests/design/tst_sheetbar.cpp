/*
 * Builds real sheet bars in windows and checks them from outside: where the buttons and title
 * land, which key presses reach the main action, and what a bar holds when parts are left out.
 * Positions are read only after the window is exposed, and keys are sent only after the dialog is
 * active, since layout and focus are not settled before that. Clicks are counted by signal spies
 * whose totals run on through a test, so an expected count depends on the steps above it.
 */
#include "clickguard.h"
#include "emberbutton.h"
#include "inkfield.h"
#include "inklabel.h"
#include "sheetbar.h"
#include "theme.h"
#include "tokeneditor.h"

#include <QDialog>
#include <QLineEdit>
#include <QVBoxLayout>

#include <QSignalSpy>
#include <QSignalSpy>
#include <QTest>

// The one sheet bar: leaving button at the leading edge, main action filled at
// the trailing edge, the title in the middle, mirrored right to left.
class TestSheetBar : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test function, so the bars in this class are all built under the
    // same theme preference.
    void initTestCase() { Theme::instance().setPreferredDark(true); }

    // Each row runs the test of the same name once, with a fresh window and bar.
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
        // Set on the window, not the bar: a child widget inherits its parent's layout direction
        // unless it has its own.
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
        // Measured against the bar, because a button may sit in an inner container, where its own
        // x says nothing of its side.
        const int leading = bar->leadingButton()->mapTo(bar, QPoint(0, 0)).x();
        const int primary = bar->primaryButton()->mapTo(bar, QPoint(0, 0)).x();
        if (direction == Qt::LeftToRight)
            QVERIFY(leading < primary);
        else
            QVERIFY(leading > primary);
        // The title is centred on the bar, not on the space between the buttons.
        const QRect title =
            QRect(bar->titleLabel()->mapTo(bar, QPoint(0, 0)), bar->titleLabel()->size());
        // The bar is 600 wide, so the centre is 300. QRect::center() rounds down: a title 100 wide
        // starting at 250 ends at 349 and gives 299, which the tolerance of 1 allows.
        QVERIFY2(qAbs(title.center().x() - bar->width() / 2) <= 1,
                 qPrintable(QString::number(title.center().x())));
        // The mask leaves out the vertical alignment flags, which this test does not fix.
        QCOMPARE(bar->titleLabel()->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    }

    // Return that no control takes presses the main action, as a default
    // button: from a one-line field or a button, not from a multi-line field
    // or a token entry, and not while the action is unavailable or busy.
    void returnPressesTheMainAction()
    {
        QDialog sheet;
        auto* column = new QVBoxLayout(&sheet);
        auto* bar = new SheetBar({.title = QStringLiteral("Saved item"),
                                  .leading = QStringLiteral("Cancel"),
                                  .primary = QStringLiteral("Save")},
                                 &sheet);
        auto* line = new InkField(QStringLiteral("Title"), QString(), std::nullopt, QStringLiteral("item.title"));
        auto* text = new InkField(QStringLiteral("Text"), QString(), LineRange{2, 4}, QStringLiteral("item.text"));
        auto* tokens = new TokenEditor(QStringLiteral("Traits"), QStringLiteral("Add a trait"), true, {});
        // The fields are made without a parent; adding them to the sheet's layout hands them to
        // the sheet, which deletes them. The list names QWidget* because the pointers are of
        // different types.
        for (QWidget* w : std::initializer_list<QWidget*>{bar, line, text, tokens})
            column->addWidget(w);
        sheet.show();
        sheet.activateWindow();
        // setFocus() gives a widget the keyboard only in the active window.
        QVERIFY(QTest::qWaitForWindowActive(&sheet));
        QSignalSpy saved(bar->primaryButton(), &QAbstractButton::clicked);

        line->entry()->setFocus();
        QTest::keyClicks(line->entry(), QStringLiteral("A brass key"));
        QTest::keyClick(line->entry(), Qt::Key_Return);
        QCOMPARE(saved.size(), 1);
        // The keypad's Enter carries KeypadModifier by itself, so that modifier must not count as
        // one, unlike the Shift tried at the end.
        QTest::keyClick(line->entry(), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(saved.size(), 2);
        // The leaving button takes Return for the main action too.
        bar->leadingButton()->setFocus();
        QTest::keyClick(bar->leadingButton(), Qt::Key_Return);
        QCOMPARE(saved.size(), 3);

        text->entry()->setFocus();
        QTest::keyClicks(text->entry(), QStringLiteral("One"));
        QTest::keyClick(text->entry(), Qt::Key_Return);
        QCOMPARE(text->text(), QStringLiteral("One\n"));
        QLineEdit* entry = tokens->entry();
        // Stops the test here if there is no entry, before it is used.
        QVERIFY(entry);
        entry->setFocus();
        QTest::keyClicks(entry, QStringLiteral("brave"));
        QTest::keyClick(entry, Qt::Key_Return);
        QCOMPARE(tokens->tokens(), QStringList{QStringLiteral("brave")});
        // One check for both the multi-line field and the token entry: a press passed on by either
        // would make this 4.
        QCOMPARE(saved.size(), 3);

        line->entry()->setFocus();
        bar->primaryButton()->setEnabled(false);
        QTest::keyClick(line->entry(), Qt::Key_Return);
        // Enabled again before it is made busy, so that the second press is held back by the busy
        // state alone.
        bar->primaryButton()->setEnabled(true);
        bar->primaryButton()->setBusy(true);
        QTest::keyClick(line->entry(), Qt::Key_Return);
        // A modifier makes it another key.
        bar->primaryButton()->setBusy(false);
        QTest::keyClick(line->entry(), Qt::Key_Return, Qt::ShiftModifier);
        // Covers the disabled, busy and Shift presses together.
        QCOMPARE(saved.size(), 3);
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
        // The button has no parent until this call; the check below expects it inside a container
        // that is a direct child of the bar.
        bar->addTrailing(more);
        bar->setGeometry(0, 0, 500, SheetBar::barHeight);
        window.resize(500, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(more->parentWidget()->parentWidget(), bar);
        QVERIFY(more->mapTo(bar, QPoint(0, 0)).x() > bar->width() / 2);
        // The mapped point is just past the button's last column. In a bar 500 wide it may be at
        // 484 at most, which keeps 16 pixels free at the edge.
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
