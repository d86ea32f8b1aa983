// The kit's press guard as a reader meets it: a busy control keeps the focus
// and ignores every press, a control disabled while focused leaves the focus
// near it rather than on its neighbour, and a control brought forth by a
// press ignores that press's second half, from the mouse or the keyboard.

#include "buttonmaker.h"
#include "clickguard.h"
#include "emberbutton.h"
#include "glyphbutton.h"
#include "selectchip.h"
#include "stampedkeys.h"
#include "toggleswitch.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using testsupport::stampedKey;

namespace {

// A mouse press and release at the middle of `button`, stamped `at`.
void clickAt(QAbstractButton* button, quint64 at)
{
    const QPoint middle = button->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, middle, button->mapToGlobal(middle), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    press.setTimestamp(at);
    QApplication::sendEvent(button, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, middle, button->mapToGlobal(middle), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    release.setTimestamp(at + 1);
    QApplication::sendEvent(button, &release);
}

quint64 interval()
{
    return quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

// A window with a kit control and a quiet button after it, the control focused.
struct Row {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QWidget* box = new QWidget(window.get());
    QAbstractButton* control = nullptr;
    EmberButton* next = new EmberButton(QStringLiteral("Remove"), {}, box);

    explicit Row(QAbstractButton* made)
    {
        auto* column = new QVBoxLayout(window.get());
        column->addWidget(box);
        auto* line = new QHBoxLayout(box);
        made->setParent(box);
        made->setFocusPolicy(Qt::StrongFocus);
        control = made;
        line->addWidget(control);
        line->addWidget(next);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        control->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), control);
    }
};

using Maker = ButtonMaker;

} // namespace


class TestClickGuard : public QObject {
    Q_OBJECT

private slots:
    void everyKitActionIsGuarded()
    {
        EmberButton ember(QStringLiteral("Save"));
        GlyphButton glyph(QStringLiteral("gear"), QStringLiteral("Settings"), std::nullopt, Ink::muted);
        SelectChip chip({.title = QStringLiteral("Gentle")});
        ToggleSwitch toggle;
        for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{&ember, &glyph, &chip, &toggle})
            QVERIFY2(ClickGuard::isGuarded(button), button->metaObject()->className());
    }

    // A button with other children (a timer, the glyph's spinner) is
    // guarded all the same, once, and its guard works.
    void childrenDoNotPassForTheGuard()
    {
        auto* button = new EmberButton(QStringLiteral("Roll"));
        new QTimer(button);
        std::unique_ptr<QWidget> holder(new QWidget);
        auto* column = new QVBoxLayout(holder.get());
        column->addWidget(button);
        holder->show();
        QVERIFY(QTest::qWaitForWindowExposed(holder.get()));
        const int children = button->children().size();
        ClickGuard::guard(button);
        QCOMPARE(button->children().size(), children);

        auto* plain = new QPushButton(QStringLiteral("Plain"), holder.get());
        new QTimer(plain);
        ClickGuard::guard(plain);
        QVERIFY(ClickGuard::isGuarded(plain));
        column->addWidget(plain);
        QSignalSpy clicked(plain, &QAbstractButton::clicked);
        // The press that brought the button forth, then its echo and a later press.
        plain->hide();
        clickAt(button, 10'000);
        plain->show();
        column->activate();
        clickAt(plain, 10'050);
        QCOMPARE(clicked.size(), 0);
        clickAt(plain, 10'000 + interval() + 10);
        QCOMPARE(clicked.size(), 1);
    }

    void busyKeepsTheFocusAndIgnoresPresses_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::newRow("ember button") << Maker([] { return new EmberButton(QStringLiteral("Save sheets")); });
        QTest::newRow("glyph button") << Maker([] {
            return new GlyphButton(QStringLiteral("gear"), QStringLiteral("Settings"), std::nullopt, Ink::muted);
        });
        // (A chip's own busy spinner leaves it pressable; the guard's busy state holds it all the same.)
        QTest::newRow("chip") << Maker([] { return new SelectChip({.title = QStringLiteral("Gentle")}); });
        QTest::newRow("switch") << Maker([] { return new ToggleSwitch; });
    }

    void busyKeepsTheFocusAndIgnoresPresses()
    {
        QFETCH(Maker, make);
        Row row(make());
        QSignalSpy pressed(row.control, &QAbstractButton::clicked);
        QSignalSpy next(row.next, &QAbstractButton::clicked);
        ClickGuard::setBusy(row.control, true);
        QVERIFY(ClickGuard::isBusy(row.control));
        QVERIFY(row.control->isEnabled());
        quint64 at = 50'000;
        clickAt(row.control, at);
        for (Qt::Key key : {Qt::Key_Space, Qt::Key_Space, Qt::Key_Select, Qt::Key_Return}) {
            stampedKey(key, at += 1000);
            QCOMPARE(QApplication::focusWidget(), row.control);
        }
        QCOMPARE(pressed.size(), 0);
        QCOMPARE(next.size(), 0);

        // Idle again, it ignores the echo of the press it was busy with, then answers.
        ClickGuard::setBusy(row.control, false);
        stampedKey(Qt::Key_Space, at + 40);
        QCOMPARE(pressed.size(), 0);
        stampedKey(Qt::Key_Space, at += interval() + 100);
        QCOMPARE(pressed.size(), 1);
        clickAt(row.control, at += interval() + 100);
        QCOMPARE(pressed.size(), 2);
        QCOMPARE(next.size(), 0);
    }

    // Disabled while focused, a control leaves the focus with what holds it,
    // not with the next control, and takes it back when enabled again.
    void disablingKeepsTheFocusNear()
    {
        Row row(new EmberButton(QStringLiteral("Save sheets")));
        QSignalSpy next(row.next, &QAbstractButton::clicked);
        row.control->setEnabled(false);
        QVERIFY(QApplication::focusWidget() != row.next);
        QCOMPARE(QApplication::focusWidget(), row.box);
        stampedKey(Qt::Key_Space, 90'000);
        stampedKey(Qt::Key_Space, 95'000);
        QCOMPARE(next.size(), 0);
        row.control->setEnabled(true);
        QCOMPARE(QApplication::focusWidget(), row.control);
        // Tab from where the focus waited goes on to the next control.
        row.control->setEnabled(false);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), row.next);
    }

    // A key press that takes the focused control away hands the focus on;
    // the press's quick second half does not press what it landed on.
    void aKeyDoesNotPressWhatItsFirstPressBroughtForth()
    {
        Row row(new EmberButton(QStringLiteral("Roll")));
        QSignalSpy next(row.next, &QAbstractButton::clicked);
        QObject::connect(row.control, &QAbstractButton::clicked, row.control, &QWidget::hide);
        stampedKey(Qt::Key_Space, 200'000);
        QVERIFY(row.control->isHidden());
        QCOMPARE(QApplication::focusWidget(), row.next);
        stampedKey(Qt::Key_Space, 200'080);
        QCOMPARE(next.size(), 0);
        stampedKey(Qt::Key_Space, 200'000 + interval() + 10);
        QCOMPARE(next.size(), 1);
        // Arrived by Tab, the control takes the next key at once.
        row.control->show();
        row.control->setFocus(Qt::TabFocusReason);
        QTest::keyClick(row.control, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), row.next);
        stampedKey(Qt::Key_Space, 300'000);
        stampedKey(Qt::Key_Space, 300'000 + interval() + 10);
        QCOMPARE(next.size(), 3);
    }

    // Last: it starts the application's press log, which every later press would arm by.
    // A plain push or tool button with the focus takes Return and Enter as
    // Space, as the kit's controls beside it do; a dialog's button still
    // presses itself, once; a check box and a Return with a modifier are left alone.
    void returnPressesAFocusedPlainButton_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("presses");
        QTest::newRow("push, Return") << "push" << int(Qt::Key_Return) << int(Qt::NoModifier) << 1;
        QTest::newRow("push, keypad Enter") << "push" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1;
        QTest::newRow("push, Shift+Return") << "push" << int(Qt::Key_Return) << int(Qt::ShiftModifier) << 0;
        QTest::newRow("tool, Return") << "tool" << int(Qt::Key_Return) << int(Qt::NoModifier) << 1;
        QTest::newRow("check box, Return") << "check" << int(Qt::Key_Return) << int(Qt::NoModifier) << 0;
        QTest::newRow("a dialog's push, Return") << "dialog" << int(Qt::Key_Return) << int(Qt::NoModifier) << 1;
    }

    void returnPressesAFocusedPlainButton()
    {
        QFETCH(QString, kind);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, presses);
        ClickGuard::logPresses(*qApp);
        std::unique_ptr<QWidget> window(kind == QLatin1String("dialog") ? new QDialog : new QWidget);
        auto* column = new QVBoxLayout(window.get());
        QAbstractButton* button = nullptr;
        if (kind == QLatin1String("tool"))
            button = new QToolButton(window.get());
        else if (kind == QLatin1String("check"))
            button = new QCheckBox(window.get());
        else
            button = new QPushButton(window.get());
        button->setText(QStringLiteral("Account"));
        button->setFocusPolicy(Qt::StrongFocus);
        column->addWidget(button);
        column->addWidget(new QPushButton(QStringLiteral("Beside"), window.get()));
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        button->setFocus(Qt::TabFocusReason);
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        QTest::keyClick(button, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(clicked.size(), presses);
        QVERIFY(!button->isDown());
        QCOMPARE(QApplication::focusWidget(), button);
        // Space presses it as before.
        QTest::keyClick(button, Qt::Key_Space);
        QCOMPARE(clicked.size(), presses + 1);
    }
};

QTEST_MAIN(TestClickGuard)
#include "tst_clickguard.moc"
