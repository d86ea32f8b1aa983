/*
 * Drives groups of chips and plain checkable buttons with synthesized keys and accessible actions,
 * then checks where the focus lands, which buttons emit clicked and what assistive technology is
 * told. Form builds the usual scene, three chips between two line edits, with one click spy per
 * chip. Key presses go to whatever widget holds the focus, so a test that sends keys first waits
 * for its window to become active and places the focus itself. The last tests leave keys aside and
 * compare size hints and laid-out sizes within a group.
 */
#include "choicegroup.h"
#include "selectchip.h"
#include "theme.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

// QTest data columns look their types up in Qt's meta-type system, so both enums are declared to
// it before addColumn and QFETCH use them.
Q_DECLARE_METATYPE(ChoiceGroup::Pick)
Q_DECLARE_METATYPE(SelectChip::Mark)

// Chips answering one question work as one control: one Tab stop, arrow keys
// inside that move without choosing, Space that chooses, and radio or toggle
// buttons for assistive technology whose action does what a click does.
class TestChoiceGroup : public QObject
{
    Q_OBJECT

    struct Form {
        // Declared first, so destroyed last: the spies go in the destructor's body, while the
        // chips they watch are still alive as children of this window.
        QWidget window;
        QLineEdit* before;
        QList<SelectChip*> chips;
        QLineEdit* after;
        ChoiceGroup* group;
        // In the same order as chips, so clicks[2] listens to chips[2]. The spies have no parent;
        // the Form owns them.
        QList<QSignalSpy*> clicks;

        // `on` is the index of the chip to turn on, and -1 leaves the question unanswered.
        explicit Form(ChoiceGroup::Pick pick, int on = -1)
        {
            auto* row = new QHBoxLayout(&window);
            before = new QLineEdit(&window);
            row->addWidget(before);
            group = new ChoiceGroup({.pick = pick}, &window);
            for (const char* title : {"Gentle", "Balanced", "Strict"}) {
                auto* chip = new SelectChip({.title = QString::fromLatin1(title)}, &window);
                chip->setObjectName(QString::fromLatin1(title));
                row->addWidget(chip);
                group->add(chip);
                chips.append(chip);
                clicks.append(new QSignalSpy(chip, &QAbstractButton::clicked));
            }
            // Runs after every chip has joined, so the group has to take account of a choice made
            // later than add().
            if (on >= 0)
                chips[on]->setOn(true);
            // Created after the chips because Qt's default Tab chain follows the order in which
            // widgets join the window. Made earlier, it would not be the stop that follows the
            // group.
            after = new QLineEdit(&window);
            row->addWidget(after);
            window.show();
            window.activateWindow();
        }
        ~Form() { qDeleteAll(clicks); }
        // The total over all chips. Compared beside a single spy's count, it shows that no other
        // chip was pressed.
        int clickCount() const
        {
            int count = 0;
            for (const QSignalSpy* spy : clicks)
                count += int(spy->count());
            return count;
        }
    };

    // Sends the key to the current focus widget, so a run of presses follows the focus as a
    // reader's would. Something must hold the focus already, or there is no widget to send to.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }

private slots:
    void initTestCase() { Theme::instance().setPreferredDark(true); }

    void tabReachesTheGroupOnceOnItsChosenChip_data()
    {
        QTest::addColumn<int>("on");
        QTest::addColumn<int>("stop");
        QTest::newRow("nothing chosen: the first") << -1 << 0;
        QTest::newRow("the chosen one") << 1 << 1;
        QTest::newRow("the last chosen") << 2 << 2;
    }
    // With chip 1 on, Tab goes from `before` to chips[1] and then straight to `after`, passing
    // over chips[2]. Shift+Tab retraces the same stops. The closing count shows that receiving the
    // focus never pressed a chip.
    void tabReachesTheGroupOnceOnItsChosenChip()
    {
        QFETCH(int, on);
        QFETCH(int, stop);
        Form form(ChoiceGroup::Pick::one, on);
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        form.before->setFocus(Qt::OtherFocusReason);
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.chips[stop]);
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.after);
        press(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), form.chips[stop]);
        press(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), form.before);
        QCOMPARE(form.clickCount(), 0);
    }

    void arrowsMoveWithoutChoosingAndSpaceChooses()
    {
        Form form(ChoiceGroup::Pick::one, 0);
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        form.chips[0]->setFocus(Qt::TabFocusReason);
        // The focus runs 0, 1, 2, wraps to 0, wraps back to 2, then Home gives 0 and End gives 2.
        // Down steps forward just as Right does.
        press(Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), form.chips[1]);
        press(Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), form.chips[2]);
        press(Qt::Key_Right); // round to the first
        QCOMPARE(QApplication::focusWidget(), form.chips[0]);
        press(Qt::Key_Left);
        QCOMPARE(QApplication::focusWidget(), form.chips[2]);
        press(Qt::Key_Home);
        QCOMPARE(QApplication::focusWidget(), form.chips[0]);
        press(Qt::Key_End);
        QCOMPARE(QApplication::focusWidget(), form.chips[2]);
        // Moving asked for nothing: no chip was pressed, the choice stands.
        QCOMPARE(form.clickCount(), 0);
        QVERIFY(form.chips[0]->isOn());

        press(Qt::Key_Space);
        // End left the focus on chips[2], so that chip gets the one click and the total shows that
        // no other did.
        QCOMPARE(form.clicks[2]->count(), 1);
        QCOMPARE(form.clickCount(), 1);

        // While inside, Tab leaves from the chip in focus, not from the chosen one.
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.after);
    }

    void arrowsPassOverChipsThatCannotTakeFocus()
    {
        Form form(ChoiceGroup::Pick::one);
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        form.chips[1]->setEnabled(false);
        // Chip 1 is disabled, so a single Right from chip 0 has to land on chip 2.
        form.chips[0]->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), form.chips[2]);
        // A chosen chip that is disabled gives the Tab stop to the next one.
        form.chips[1]->setOn(true);
        // The focus has to leave the group first, since the Tab stop on entering is what is tested
        // here.
        form.before->setFocus(Qt::OtherFocusReason);
        press(Qt::Key_Tab);
        // The stop is chips[0], neither the disabled chosen chip nor chips[2], which held the
        // focus last.
        QCOMPARE(QApplication::focusWidget(), form.chips[0]);
    }

    void chipsReadAsRadioOrToggleButtons_data()
    {
        QTest::addColumn<ChoiceGroup::Pick>("pick");
        QTest::addColumn<QAccessible::Role>("role");
        QTest::addColumn<SelectChip::Mark>("mark");
        QTest::newRow("one of them") << ChoiceGroup::Pick::one << QAccessible::RadioButton << SelectChip::Mark::radio;
        QTest::newRow("several") << ChoiceGroup::Pick::several << QAccessible::Button << SelectChip::Mark::check;
    }
    void chipsReadAsRadioOrToggleButtons()
    {
        QFETCH(ChoiceGroup::Pick, pick);
        QFETCH(QAccessible::Role, role);
        QFETCH(SelectChip::Mark, mark);
        Form form(pick, 1);
        for (int i = 0; i < form.chips.size(); ++i) {
            QAccessibleInterface* chip = QAccessible::queryAccessibleInterface(form.chips[i]);
            QVERIFY(chip);
            QCOMPARE(chip->role(), role);
            QVERIFY(chip->state().checkable);
            // The accessible state's flags are bit-fields, so the value is turned into a plain
            // bool for QCOMPARE, which needs both sides of one type. Only the chip at index 1 was
            // turned on.
            QCOMPARE(bool(chip->state().checked), i == 1);
            QCOMPARE(form.chips[i]->mark(), mark);
            // What the chip reports and what it would paint are separate readings and must agree.
            QCOMPARE(form.chips[i]->look().mark, mark);
        }
    }

    void theAccessibleActionPressesAsAClickDoes_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("press") << QAccessibleActionInterface::pressAction();
        QTest::newRow("toggle") << QAccessibleActionInterface::toggleAction();
    }
    void theAccessibleActionPressesAsAClickDoes()
    {
        QFETCH(QString, action);
        Form form(ChoiceGroup::Pick::one, 0);
        QAccessibleInterface* chip = QAccessible::queryAccessibleInterface(form.chips[1]);
        QVERIFY(chip->actionInterface());
        QVERIFY(chip->actionInterface()->actionNames().contains(action));
        chip->actionInterface()->doAction(action);
        // The chip asked, once; what is on stays the screen's to decide.
        QCOMPARE(form.clicks[1]->count(), 1);
        QCOMPARE(form.clickCount(), 1);
        QVERIFY(!form.chips[1]->isOn());
        QVERIFY(!chip->state().checked);
        QVERIFY(form.chips[0]->isOn());
        // A disabled chip does nothing, as it would for a click.
        form.chips[2]->setEnabled(false);
        QAccessible::queryAccessibleInterface(form.chips[2])->actionInterface()->doAction(action);
        // Still the one click from chips[1]: the disabled chip added nothing for either action
        // name.
        QCOMPARE(form.clickCount(), 1);
    }

    // Other checkable buttons that answer one question (cards, swatches,
    // segments) join a group and work as its chips do, keeping their look.
    void otherButtonsJoinAsChipsDo()
    {
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        auto* before = new QLineEdit(&window);
        row->addWidget(before);
        // Declared after the window, so it is destroyed first, while the buttons it holds still
        // exist.
        ChoiceGroup group({.pick = ChoiceGroup::Pick::one});
        QList<QPushButton*> buttons;
        QList<QSignalSpy*> clicks;
        for (const char* title : {"System", "Light", "Dark"}) {
            auto* button = new QPushButton(QString::fromLatin1(title), &window);
            // QAbstractButton ignores setChecked() on a button that is not checkable, so the later
            // setChecked(true) depends on this.
            button->setCheckable(true);
            row->addWidget(button);
            group.add(button);
            buttons.append(button);
            clicks.append(new QSignalSpy(button, &QAbstractButton::clicked));
        }
        auto* after = new QLineEdit(&window);
        row->addWidget(after);
        buttons[1]->setChecked(true);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        before->setFocus(Qt::OtherFocusReason);
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), buttons[1]);
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), after);
        press(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), buttons[1]);
        press(Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), buttons[2]);
        // The arrow moved the focus to buttons[2] but left the check on buttons[1].
        QVERIFY(buttons[1]->isChecked());
        QCOMPARE(clicks[2]->count(), 0);
        press(Qt::Key_Space);
        QCOMPARE(clicks[2]->count(), 1);
        for (int i = 0; i < buttons.size(); ++i) {
            QAccessibleInterface* read = QAccessible::queryAccessibleInterface(buttons[i]);
            QCOMPARE(read->role(), QAccessible::RadioButton);
            // Compared with the button's own isChecked() rather than a fixed index, so the check
            // holds whatever Space left checked.
            QCOMPARE(bool(read->state().checked), buttons[i]->isChecked());
            QCOMPARE(read->text(QAccessible::Name), buttons[i]->text());
        }
        QCOMPARE(group.members().size(), 3);
        // members() counts every button that joined, while chips() stays empty because none of
        // these is a SelectChip.
        QVERIFY(group.chips().isEmpty());
        qDeleteAll(clicks);
    }

    void aGroupMayShareOneWidth()
    {
        QWidget holder;
        ChoiceGroup group({.pick = ChoiceGroup::Pick::one, .oneWidth = true});
        auto* act = new SelectChip({.title = QStringLiteral("Act")}, &holder);
        auto* narrate = new SelectChip({.title = QStringLiteral("Continue the scene")}, &holder);
        group.add(act);
        group.add(narrate);
        // The premise: left to themselves the two widths differ. naturalWidth() is a chip's own
        // need and sizeHint() the shared answer, so both hints must equal the wider chip's natural
        // width.
        QVERIFY(act->naturalWidth() < narrate->naturalWidth());
        QCOMPARE(act->sizeHint().width(), narrate->sizeHint().width());
        QCOMPARE(act->sizeHint().width(), narrate->naturalWidth());
        // A chip that grows (its spinner) widens the whole group.
        act->setBusy(true);
        act->setDetail(QStringLiteral("a much longer detail line than any title"));
        // Now `act` is the wider one, so the shared width follows it and `narrate` grows without
        // having changed itself.
        QCOMPARE(narrate->sizeHint().width(), act->naturalWidth());
        QCOMPARE(act->sizeHint().width(), act->naturalWidth());
    }

    // One size within a group: a chip without a detail line ("Custom", "Auto")
    // stands as tall as its neighbours that have one, laid out as well.
    void aGroupSharesOneHeight()
    {
        QWidget holder;
        auto* row = new QHBoxLayout(&holder);
        ChoiceGroup group({.pick = ChoiceGroup::Pick::one, .oneWidth = true});
        auto* preset = new SelectChip({.title = QStringLiteral("250"), .detail = QStringLiteral("Short")}, &holder);
        auto* custom = new SelectChip({.title = QStringLiteral("Custom")}, &holder);
        for (SelectChip* chip : {preset, custom}) {
            row->addWidget(chip);
            group.add(chip);
        }
        // Without this difference in natural height, the equal sizes checked below would prove
        // nothing about the group.
        QVERIFY(custom->naturalHeight() < preset->naturalHeight());
        // size() is settled by the row's layout once the holder is shown; until then only hints
        // could be compared.
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        QCOMPARE(custom->size(), preset->size());
        // The detail going leaves the group at the height of what remains.
        preset->setDetail(std::nullopt);
        // Neither chip has a detail now, so the shared height drops to what a chip with a title
        // alone needs.
        QCOMPARE(preset->sizeHint().height(), custom->naturalHeight());
    }
};

QTEST_MAIN(TestChoiceGroup)
#include "tst_choicegroup.moc"
