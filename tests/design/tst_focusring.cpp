#include "emberbutton.h"
#include "fieldbox.h"
#include "focusring.h"
#include "theme.h"
#include "tint.h"
#include "toggleswitch.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMenuBar>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

// The one focus ring: it follows the keyboard focus to every control, rings a
// field box around its entry, stays on the control's edges, and shows for
// the keyboard (and for text entries) but not for a click on a button.
class TestFocusRing : public QObject
{
    Q_OBJECT

    struct Screen {
        QWidget window;
        EmberButton* first;
        EmberButton* second;
        FieldBox* box;
        QLineEdit* entry;
        ToggleSwitch* toggle;
        QWidget* own;

        Screen()
        {
            auto* row = new QHBoxLayout(&window);
            row->setContentsMargins(20, 20, 20, 20);
            row->setSpacing(12);
            first = new EmberButton(QStringLiteral("First"), {});
            second =
                new EmberButton(QStringLiteral("Second"), {.tint = std::nullopt, .filled = true});
            box = new FieldBox;
            entry = new QLineEdit;
            dressEntry(entry, QFont());
            box->row()->addWidget(entry);
            box->setFixedSize(160, 32);
            toggle = new ToggleSwitch(false);
            own = new QWidget;
            own->setFocusPolicy(Qt::StrongFocus);
            own->setFixedSize(40, 20);
            FocusRing::setDrawsOwnFocus(own);
            for (QWidget* w : {static_cast<QWidget*>(first), static_cast<QWidget*>(second),
                               static_cast<QWidget*>(box), static_cast<QWidget*>(toggle), own})
                row->addWidget(w);
            window.resize(640, 100);
            window.show();
            window.activateWindow();
        }
    };

    static void tab(QWidget* w) { QTest::keyClick(w, Qt::Key_Tab); }
    // Focus on `w` while the reader works with the keyboard.
    static void keyboardFocus(QWidget* w)
    {
        w->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(w, Qt::Key_F20); // a key no control here takes
    }

private slots:
    void initTestCase() { Theme::instance().setPreferredDark(true); }

    void followsTheKeyboardFromControlToControl()
    {
        Screen s;
        QVERIFY(QTest::qWaitForWindowActive(&s.window));
        keyboardFocus(s.first);
        QTRY_VERIFY(FocusRing::shown());
        QCOMPARE(FocusRing::shown()->target(), s.first);
        QCOMPARE(FocusRing::shown()->parentWidget(), &s.window);
        // Assistive technology reads the control, not its ring.
        QVERIFY(QAccessible::queryAccessibleInterface(FocusRing::shown())->state().invisible);
        QCOMPARE(FocusRing::shown()->geometry(),
                 s.first->geometry().adjusted(-FocusRing::reach, -FocusRing::reach,
                                              FocusRing::reach, FocusRing::reach));

        tab(s.first);
        QTRY_COMPARE(FocusRing::shown() ? FocusRing::shown()->target() : nullptr, s.second);
        tab(s.second);
        // The entry's ring goes around its field box.
        QTRY_COMPARE(FocusRing::shown() ? FocusRing::shown()->target() : nullptr, s.entry);
        QCOMPARE(FocusRing::shown()->framed(), s.box);
        QCOMPARE(FocusRing::shown()->geometry(),
                 s.box->geometry().adjusted(-FocusRing::reach, -FocusRing::reach, FocusRing::reach,
                                            FocusRing::reach));
        tab(s.entry);
        QTRY_COMPARE(FocusRing::shown() ? FocusRing::shown()->target() : nullptr, s.toggle);
        QCOMPARE(FocusRing::radius(s.toggle), 10.0);
        // A control that marks its own focus gets no ring.
        tab(s.toggle);
        QTRY_VERIFY(s.own->hasFocus());
        QTRY_VERIFY(!FocusRing::shown());
    }

    void staysOnTheControlsEdges()
    {
        Screen s;
        QVERIFY(QTest::qWaitForWindowActive(&s.window));
        keyboardFocus(s.first);
        QTRY_VERIFY(FocusRing::shown());
        s.first->setFixedWidth(s.first->width() + 40);
        QTRY_COMPARE(FocusRing::shown()->geometry(),
                     s.first->geometry().adjusted(-FocusRing::reach, -FocusRing::reach,
                                                  FocusRing::reach, FocusRing::reach));
        s.first->hide();
        QTRY_VERIFY(!FocusRing::shown() || FocusRing::shown()->target() != s.first);
    }

    void findsRoomOutsideTightRowsButScrollsWithItsControl()
    {
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(20, 20, 20, 20);
        // A row with no margin of its own would cut the ring's edges.
        auto* row = new QWidget;
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto* tight = new EmberButton(QStringLiteral("Tight"), {});
        rowLayout->addWidget(tight);
        rowLayout->addStretch(1);
        row->setFixedHeight(tight->sizeHint().height());
        column->addWidget(row);
        auto* area = new QScrollArea;
        auto* content = new QWidget;
        auto* contentLayout = new QVBoxLayout(content);
        contentLayout->setContentsMargins(0, 0, 0, 0);
        auto* scrolled = new EmberButton(QStringLiteral("Scrolled"), {});
        contentLayout->addWidget(scrolled);
        contentLayout->addSpacing(600);
        area->setWidget(content);
        area->setWidgetResizable(true);
        area->setFixedHeight(120);
        column->addWidget(area);
        window.resize(300, 260);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        keyboardFocus(tight);
        QTRY_COMPARE(FocusRing::shown() ? FocusRing::shown()->target() : nullptr, tight);
        QCOMPARE(FocusRing::shown()->parentWidget(), &window);
        QCOMPARE(FocusRing::shown()->geometry(), QRect(tight->mapTo(&window, QPoint(0, 0)), tight->size())
                                                     .adjusted(-FocusRing::reach, -FocusRing::reach,
                                                               FocusRing::reach, FocusRing::reach));
        keyboardFocus(scrolled);
        QTRY_COMPARE(FocusRing::shown() ? FocusRing::shown()->target() : nullptr, scrolled);
        QCOMPARE(FocusRing::shown()->parentWidget(), content);
        // Moving the row moves the ring with it.
        keyboardFocus(tight);
        QTRY_COMPARE(FocusRing::shown() ? FocusRing::shown()->target() : nullptr, tight);
        column->insertSpacing(0, 30);
        QTRY_COMPARE(FocusRing::shown()->geometry().top(), tight->mapTo(&window, QPoint(0, 0)).y() - FocusRing::reach);
    }

    void aClickShowsNoneButATextEntryAlwaysDoes()
    {
        Screen s;
        QVERIFY(QTest::qWaitForWindowActive(&s.window));
        keyboardFocus(s.first);
        QTRY_VERIFY(FocusRing::shown());
        QTest::mouseClick(s.second, Qt::LeftButton);
        s.second->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(!FocusRing::shown());
        QTest::mouseClick(s.entry, Qt::LeftButton);
        s.entry->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(FocusRing::shown());
        QCOMPARE(FocusRing::shown()->framed(), s.box);
        // A key press brings rings back for buttons too.
        QTest::keyClick(s.entry, Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_COMPARE(FocusRing::shown() ? FocusRing::shown()->target() : nullptr, s.second);
    }

    // A modifier alone is no work with the keyboard: Alt on its way to the
    // menu bar, Ctrl or Shift held before a click, rings nothing; and the
    // menu bar, which marks its open title itself, is never ringed.
    void aModifierAloneAndTheMenuBarRingNothing_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Alt") << int(Qt::Key_Alt);
        QTest::newRow("Ctrl") << int(Qt::Key_Control);
        QTest::newRow("Shift") << int(Qt::Key_Shift);
        QTest::newRow("Meta") << int(Qt::Key_Meta);
    }
    void aModifierAloneAndTheMenuBarRingNothing()
    {
        QFETCH(int, key);
        QMainWindow window;
        auto* button = new EmberButton(QStringLiteral("Done"), {});
        window.setCentralWidget(button);
        window.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("Quit"));
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::mouseClick(button, Qt::LeftButton);
        button->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(!FocusRing::shown());
        QTest::keyClick(button, Qt::Key(key));
        QCoreApplication::processEvents();
        QVERIFY(!FocusRing::shown());
        // The menu bar with the focus, as Alt gives it: no ring round the bar.
        window.menuBar()->setFocus(Qt::MenuBarFocusReason);
        QTest::keyClick(window.menuBar(), Qt::Key_F20);
        QCoreApplication::processEvents();
        QVERIFY(!FocusRing::shown());
        // A key that is work with the keyboard rings a control again.
        button->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(button, Qt::Key_F20);
        QTRY_COMPARE(FocusRing::shown() ? FocusRing::shown()->target() : nullptr, button);
    }

    // A dialog opened by mouse starts with no ring on its first button (Qt
    // tells that button its focus came by Tab as the dialog shows); one
    // opened from the keyboard shows it.
    void aDialogOpenedByMouseShowsNoRing_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("by mouse") << false;
        QTest::newRow("by key") << true;
    }
    void aDialogOpenedByMouseShowsNoRing()
    {
        QFETCH(bool, byKey);
        Screen s;
        QVERIFY(QTest::qWaitForWindowActive(&s.window));
        QDialog dialog(&s.window);
        auto* column = new QVBoxLayout(&dialog);
        auto* cancel = new EmberButton(QStringLiteral("Cancel"), {});
        column->addWidget(cancel);
        column->addWidget(new EmberButton(QStringLiteral("Done"), {}));
        QObject::connect(s.first, &QAbstractButton::clicked, &dialog, &QDialog::open);
        if (byKey) {
            keyboardFocus(s.first);
            QTest::keyClick(s.first, Qt::Key_Space);
        } else {
            QTest::mouseClick(s.first, Qt::LeftButton);
        }
        QTRY_VERIFY(dialog.isVisible());
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QTRY_COMPARE(QApplication::focusWidget(), cancel);
        QCoreApplication::processEvents();
        if (byKey)
            QTRY_COMPARE(FocusRing::shown() ? FocusRing::shown()->target() : nullptr, cancel);
        else
            QVERIFY(!FocusRing::shown());
        dialog.close();
    }

    void isDrawnInTheFocusTint_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }
    void isDrawnInTheFocusTint()
    {
        QFETCH(bool, dark);
        Theme::instance().setPreferredDark(dark);
        QImage image(60, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            FocusRing::paint(p, QRectF(10, 10, 40, 20), 8);
        }
        // The ring's middle is 2 pixels outside the shape, on every edge; inside stays clear.
        const QColor ring = image.pixelColor(30, 8);
        QCOMPARE(ring.rgb(), Tint::focus.resolve(dark).rgb());
        QCOMPARE(image.pixelColor(30, 31).rgb(), Tint::focus.resolve(dark).rgb());
        QCOMPARE(image.pixelColor(30, 20).alpha(), 0);
        QCOMPARE(image.pixelColor(30, 10).alpha(), 0); // the 1-pixel gap
        Theme::instance().setPreferredDark(true);
    }
};

QTEST_MAIN(TestFocusRing)
#include "tst_focusring.moc"
