// The telling controls shared by the story settings sheet and the new-story
// studio, driven as a reader uses them: the passage length picker, the writer
// picker and the choices switch. None keeps the value it shows.

#include "inklabel.h"
#include "selectchip.h"
#include "telling/choicesswitch.h"
#include "telling/passagelengthpicker.h"
#include "telling/writerpicker.h"
#include "toggleswitch.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QSignalSpy>
#include <QTest>

namespace {

// Records each length a picker reports, in order, so a test can also prove that nothing was
// reported or that a value came twice. The callback holds a pointer to this object, so it must be
// declared before the picker and stay where it is.
struct Picked {
    QList<int> values;
    std::function<void(int)> callback()
    {
        return [this](int words) { values.append(words); };
    }
};

// Style and description are fixed because only the id and name differ between the writers
// compared. The two fixed texts come back joined in a chip's accessible name as "Brisk. Short
// lines."
HostAPI::WriterProfile writer(const QString& id, const QString& name)
{
    return {.id = id, .name = name, .style = QStringLiteral("Brisk"), .description = QStringLiteral("Short lines.")};
}

// Lists every chip that is on, presets first and "custom" last. Returning a list and not a single
// value lets a comparison catch two chips on at once, or none.
QStringList onChips(const PassageLengthPicker& picker)
{
    QStringList on;
    for (int preset : PassageLengthPicker::presets())
        if (picker.presetChip(preset)->isOn())
            on.append(QString::number(preset));
    if (picker.customChip()->isOn())
        on.append(QStringLiteral("custom"));
    return on;
}

} // namespace

class TestTellingControls : public QObject {
    Q_OBJECT
private slots:
    void lengthNames_data();
    void lengthNames();
    void pickerComesOnScreen_data();
    void pickerComesOnScreen();
    void anUnstoredLengthIsNotSet();
    void customChipCallsNothing();
    void customStateSurvivesNewWords();
    void presetTapSendsAgain();
    void sliderReportsStepsInRange();
    void sliderStepRounding_data();
    void sliderStepRounding();
    void busyDisablesAndDragKeepsSlider();
    void readerMovesLandOnSteps_data();
    void readerMovesLandOnSteps();
    void oneClickOnTheTrackStepsOnce();
    void writerPicker();
    void writerPickerWithoutWriters();
    void choicesSwitch();
    void toggleSwitchOnlyAsks();
};

// Each name starts at its lower bound: 300, 700, 1100 and 1600 already take the longer name, while
// 299, 699, 1099 and 1599 keep the shorter one. Zero counts as a beat here, though the picker
// shows it as not set.
void TestTellingControls::lengthNames_data()
{
    QTest::addColumn<int>("words");
    QTest::addColumn<QString>("name");
    const QList<std::pair<int, const char*>> rows{{299, "beat"},       {300, "scene"},       {699, "scene"},
                                                   {700, "long scene"}, {1099, "long scene"}, {1100, "chapter"},
                                                   {1599, "chapter"},   {1600, "long chapter"}, {0, "beat"}};
    for (const auto& [words, name] : rows)
        QTest::addRow("%d", words) << words << QString::fromLatin1(name);
}

void TestTellingControls::lengthNames()
{
    QFETCH(int, words);
    QFETCH(QString, name);
    QCOMPARE(PassageLengthPicker::name(words), name);
}

void TestTellingControls::pickerComesOnScreen_data()
{
    QTest::addColumn<qint64>("words");
    QTest::addColumn<QStringList>("on");
    QTest::addColumn<bool>("sliderShown");
    QTest::addColumn<int>("sliderWords");
    // A preset keeps the slider hidden, so the slider words in this row are not compared.
    QTest::newRow("preset") << qint64(500) << QStringList{"500"} << false << 500;
    // A length between two steps shows and reads as stored until the reader moves it.
    QTest::newRow("between presets") << qint64(650) << QStringList{"custom"} << true << 650;
    QTest::newRow("between steps") << qint64(1233) << QStringList{"custom"} << true << 1233;
    // Out-of-range lengths move only the slider to its nearest end, 120 or 4000. The picker still
    // holds and shows the stored number.
    QTest::newRow("below the range") << qint64(50) << QStringList{"custom"} << true << 120;
    QTest::newRow("above the range") << qint64(5000) << QStringList{"custom"} << true << 4000;
}

void TestTellingControls::pickerComesOnScreen()
{
    QFETCH(qint64, words);
    QFETCH(QStringList, on);
    QFETCH(bool, sliderShown);
    QFETCH(int, sliderWords);
    Picked picked;
    PassageLengthPicker picker(words, false, picked.callback());
    picker.show();
    QCOMPARE(onChips(picker), on);
    QCOMPARE(picker.slider()->isVisible(), sliderShown);
    QCOMPARE(picker.custom(), double(words));
    // What assistive technology reads follows the slider, not the stored length. For 5000 the
    // slider says "4000 words" while the header says "~5000 words".
    if (sliderShown) {
        QCOMPARE(PassageLengthSlider::words(picker.slider()->value()), sliderWords);
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(picker.slider());
        QVERIFY(spoken);
        QCOMPARE(spoken->text(QAccessible::Value), QStringLiteral("%1 words").arg(sliderWords));
    }
    // The header shows the real number, whatever the slider can show.
    QCOMPARE(picker.headerText(), QStringLiteral("~%1 words").arg(words));
    QCOMPARE(picker.presetChip(500)->accessibleName().startsWith(QStringLiteral("500")), true);
    // Coming on screen reports nothing, even when the slider had to be clamped. Otherwise merely
    // showing a story with 50 words would change it to 120.
    QVERIFY(picked.values.isEmpty());
}

// A story with no stored length: "Not set", and no chip on until the reader picks.
void TestTellingControls::anUnstoredLengthIsNotSet()
{
    Picked picked;
    // Zero stands for no stored length. It is not treated like 50, which is also below the range
    // but lights "Custom" and shows the slider.
    PassageLengthPicker picker(0, false, picked.callback());
    picker.show();
    QCOMPARE(picker.headerText(), QStringLiteral("Not set"));
    QCOMPARE(onChips(picker), QStringList{});
    QVERIFY(!picker.slider()->isVisible());
    QVERIFY(picked.values.isEmpty());
}

void TestTellingControls::customChipCallsNothing()
{
    Picked picked;
    // 900 is a preset, so the picker starts with that chip on. The click has to move it to
    // "Custom" and open the slider at the same 900, without reporting a change.
    PassageLengthPicker picker(900, false, picked.callback());
    picker.show();
    QCOMPARE(picker.customChip()->accessibleName(), QStringLiteral("Custom passage length"));
    // "Custom" stands in its group at the group's one size, as tall as the presets with their names.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Layout requests still in the queue are delivered first, so that the sizes compared are the
    // laid-out ones.
    QCOMPARE(picker.customChip()->size(), picker.presetChip(500)->size());
    QTest::mouseClick(picker.customChip(), Qt::LeftButton);
    QVERIFY(picked.values.isEmpty());
    QCOMPARE(onChips(picker), QStringList{"custom"});
    QVERIFY(picker.slider()->isVisible());
    QCOMPARE(PassageLengthSlider::words(picker.slider()->value()), 900);
    QCOMPARE(picker.slider()->accessibleName(), QStringLiteral("Custom passage length in words"));
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(picker.slider());
    QVERIFY(spoken);
    QCOMPARE(spoken->text(QAccessible::Value), QStringLiteral("900 words"));
}

void TestTellingControls::customStateSurvivesNewWords()
{
    Picked picked;
    PassageLengthPicker picker(900, false, picked.callback());
    picker.show();
    QTest::mouseClick(picker.customChip(), Qt::LeftButton);
    // Moving the slider only reports 500. The setWords() call below plays the caller that stores
    // the value and passes it back.
    picker.slider()->setValue(PassageLengthSlider::step(500));
    QCOMPARE(picked.values, QList<int>{500});
    picker.setWords(500);
    // Still custom: the "500" chip stays off though the length is a preset.
    QCOMPARE(onChips(picker), QStringList{"custom"});
    QCOMPARE(picker.headerText(), QStringLiteral("~500 words"));
    // Presets showing, a non-preset length from outside lights no chip until the next showing.
    QTest::mouseClick(picker.presetChip(200), Qt::LeftButton);
    // The preset click left the custom state, and new words alone do not bring it back. So 650,
    // which is no preset, lights nothing and the slider stays hidden.
    picker.setWords(650);
    QCOMPARE(onChips(picker), QStringList{});
    QVERIFY(!picker.slider()->isVisible());
    // Whether presets or "Custom" apply is decided anew when the picker is shown, and 650 then
    // counts as custom.
    picker.hide();
    picker.show();
    QCOMPARE(onChips(picker), QStringList{"custom"});
    QCOMPARE(picker.custom(), 650.0);
}

void TestTellingControls::presetTapSendsAgain()
{
    Picked picked;
    PassageLengthPicker picker(1400, false, picked.callback());
    picker.show();
    // The 1400 chip is on from the start, yet each tap on it is reported. The picker does not
    // filter out a choice that equals the current length.
    QTest::mouseClick(picker.presetChip(1400), Qt::LeftButton);
    QTest::mouseClick(picker.presetChip(1400), Qt::LeftButton);
    QTest::mouseClick(picker.presetChip(200), Qt::LeftButton);
    QCOMPARE(picked.values, (QList<int>{1400, 1400, 200}));
    // The picker does not keep the length: the caller did not store 200.
    QCOMPARE(onChips(picker), QStringList{"1400"});
}

void TestTellingControls::sliderReportsStepsInRange()
{
    Picked picked;
    PassageLengthPicker picker(650, false, picked.callback());
    picker.show();
    // Positions are in words, so the loop also passes through values between two steps. Those must
    // not be reported as they are: each reported length has to be a multiple of 20.
    for (int step = picker.slider()->minimum(); step <= picker.slider()->maximum(); ++step)
        picker.slider()->setValue(step);
    // Zero lies below the slider's range and must not come out as a length under 120.
    picker.slider()->setValue(0);
    // From 120 to 4000 in steps of 20 there are 195 lengths, so more than 190 reports mean the
    // walk really covered the range.
    QVERIFY(picked.values.size() > 190);
    for (int words : std::as_const(picked.values)) {
        QVERIFY2(words % 20 == 0 && words >= 120 && words <= 4000, qPrintable(QString::number(words)));
    }
    QCOMPARE(picked.values.first(), 120);
    QVERIFY(picked.values.contains(4000));
}

void TestTellingControls::sliderStepRounding_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("rounded");
    QTest::newRow("half up") << 2.5 << 3;
    QTest::newRow("below half") << 2.49 << 2;
    // Halves move away from zero, so -2.5 becomes -3, where plain rounding up would give -2.
    QTest::newRow("negative half away from zero") << -2.5 << -3;
    QTest::newRow("whole") << 500.0 << 500;
}

void TestTellingControls::sliderStepRounding()
{
    QFETCH(double, value);
    QFETCH(int, rounded);
    QCOMPARE(PassageLengthPicker::rounded(value), rounded);
    // Steps: 130 words lies halfway between 120 and 140 and goes up.
    QCOMPARE(PassageLengthSlider::words(PassageLengthSlider::step(130)), 140);
    // 129 is 9 above 120 and 11 below 140, so it goes down.
    QCOMPARE(PassageLengthSlider::words(PassageLengthSlider::step(129)), 120);
}

void TestTellingControls::readerMovesLandOnSteps_data()
{
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("reported");
    // The expected values fit one rule: take the step behind the stored length, then move by whole
    // steps. From 650 an arrow up goes 640 + 20 = 660 and a page up 640 + 100 = 740; a page down
    // goes 660 - 100 = 560.
    QTest::newRow("a step up from between two") << qint64(650) << int(Qt::Key_Right) << 660;
    QTest::newRow("a step down from between two") << qint64(650) << int(Qt::Key_Left) << 640;
    QTest::newRow("a page up from between two") << qint64(650) << int(Qt::Key_PageUp) << 740;
    QTest::newRow("a page down from between two") << qint64(650) << int(Qt::Key_PageDown) << 560;
    QTest::newRow("a step up from a step") << qint64(660) << int(Qt::Key_Right) << 680;
    QTest::newRow("a page down from a step") << qint64(660) << int(Qt::Key_PageDown) << 560;
    // From 3980 a page would reach 4080, so the move ends at the top of the range.
    QTest::newRow("up at the top") << qint64(3990) << int(Qt::Key_PageUp) << 4000;
}

void TestTellingControls::readerMovesLandOnSteps()
{
    QFETCH(qint64, stored);
    QFETCH(int, key);
    QFETCH(int, reported);
    Picked picked;
    PassageLengthPicker picker(stored, false, picked.callback());
    picker.show();
    QTest::keyClick(picker.slider(), Qt::Key(key));
    // One key press gives exactly one report, and the slider comes to rest on the reported length
    // instead of staying between two steps.
    QCOMPARE(picked.values, QList<int>{reported});
    QCOMPARE(picker.slider()->value(), reported);
}

void TestTellingControls::oneClickOnTheTrackStepsOnce()
{
    // A caller that is busy from the first change on, as story settings is
    // while the host has not answered.
    QList<int> reported;
    std::unique_ptr<PassageLengthPicker> picker;
    // The callback captures the pointer variable by reference, so the variable has to exist before
    // the picker is made. It is read only once the slider moves, and then makes the picker busy
    // while the slider is still handling the press.
    picker = std::make_unique<PassageLengthPicker>(2040, false, [&](int words) {
        reported.append(words);
        picker->setBusy(true);
    });
    picker->resize(400, 120);
    picker->show();
    // The press below is aimed by position, so the window has to be on screen with its final
    // geometry first.
    QVERIFY(QTest::qWaitForWindowExposed(picker.get()));
    PassageLengthSlider* slider = picker->slider();
    // The point lies at the far left of the track, well away from the handle near the middle, so
    // the press moves one page down: 2040 - 100 = 1940.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(4, slider->height() / 2));
    QCOMPARE(reported, QList<int>{1940});
    // While the button is held nothing is set to step again: the slider's own
    // repeat would step on after its first pause, however long the host takes.
    QVERIFY(slider->isPressed());
    QVERIFY(!slider->isStepping());
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(4, slider->height() / 2));
    // The release reached the slider and nothing keeps stepping.
    QVERIFY(!slider->isPressed());
    QVERIFY(!slider->isStepping());
    // Disabling had to wait for the release. Qt sends no mouse events to a disabled widget, so a
    // slider disabled during the press would have missed it and stayed pressed.
    QVERIFY(!slider->isEnabled());
    picker->setBusy(false);
    QVERIFY(slider->isEnabled());
    // Enabling the slider again must not let a leftover step through.
    QCOMPARE(reported, QList<int>{1940});
}

void TestTellingControls::busyDisablesAndDragKeepsSlider()
{
    Picked picked;
    // Built busy from the start, so the preset click must be ignored without any setBusy() call.
    PassageLengthPicker picker(650, true, picked.callback());
    picker.show();
    QTest::mouseClick(picker.presetChip(500), Qt::LeftButton);
    QVERIFY(picked.values.isEmpty());
    QVERIFY(!picker.customChip()->isEnabled());
    QVERIFY(!picker.slider()->isEnabled());
    picker.setBusy(false);
    QVERIFY(picker.slider()->isEnabled());
    // A slider in the reader's hand stays enabled while a change is sent.
    picker.slider()->setSliderDown(true);
    // Only the held slider is spared. The chips are disabled at once, as the preset check below
    // shows.
    picker.setBusy(true);
    QVERIFY(picker.slider()->isEnabled());
    QVERIFY(!picker.presetChip(500)->isEnabled());
    // The picker is still busy, so letting go applies the disabling that was put off.
    picker.slider()->setSliderDown(false);
    QVERIFY(!picker.slider()->isEnabled());
    picker.setBusy(false);
    QVERIFY(picker.slider()->isEnabled());
}

void TestTellingControls::writerPicker()
{
    QStringList chosen;
    WriterPicker picker({.writers = {writer("current", "Current"), writer("quill", "Quill")},
                         .writer = QString(),
                         .identifier = QStringLiteral("create.writer"),
                         .note = QStringLiteral("A note."),
                         .choose = [&chosen](const QString& id) { chosen.append(id); }});
    picker.show();
    // Chips are named after the identifier and the writer's id, and the note after the identifier
    // and "note". Two pickers with different identifiers can thus be told apart.
    auto* current = picker.findChild<SelectChip*>(QStringLiteral("create.writer.current"));
    auto* quill = picker.findChild<SelectChip*>(QStringLiteral("create.writer.quill"));
    QVERIFY(current && quill);
    // An empty writer counts as "current".
    QVERIFY(current->isOn());
    QVERIFY(!quill->isOn());
    QVERIFY(current->accessibleName().contains(QStringLiteral("Brisk. Short lines.")));
    // This writer is already on, and the click still calls choose, so a caller has to expect the
    // current writer as an answer.
    QTest::mouseClick(current, Qt::LeftButton);
    QTest::mouseClick(quill, Qt::LeftButton);
    QCOMPARE(chosen, (QStringList{"current", "quill"}));
    // Stateless: nothing changes until the builder passes a new writer.
    QVERIFY(current->isOn());
    picker.setWriter(QStringLiteral("quill"));
    QVERIFY(quill->isOn() && !current->isOn());
    auto* note = picker.findChild<InkLabel*>(QStringLiteral("create.writer.note"));
    QVERIFY(note && note->isVisible());
    QCOMPARE(note->text(), QStringLiteral("A note."));
    // No writer "current" in the list: nothing is on for an empty writer.
    picker.setWriters({writer("quill", "Quill"), writer("ink", "Ink")});
    picker.setWriter(QString());
    // The chips are read afresh, because the pointers found earlier belong to the former list of
    // writers.
    for (SelectChip* chip : picker.chips())
        QVERIFY(!chip->isOn());
}

void TestTellingControls::writerPickerWithoutWriters()
{
    WriterPicker picker({.identifier = QStringLiteral("settings.writer")});
    picker.show();
    // With no writers and no note the picker is simply empty. No label is made for a missing note,
    // so noteLabel() is null and callers must check it.
    QVERIFY(picker.chips().isEmpty());
    QVERIFY(!picker.noteLabel());
    QVERIFY(!picker.findChild<InkLabel*>(QStringLiteral("settings.writer.note")));
}

void TestTellingControls::choicesSwitch()
{
    QList<bool> asked;
    // The callback only records what was asked and stores nothing, which makes visible whether the
    // switch changes by itself.
    ChoicesSwitch ignored(false, QStringLiteral("settings.choices"), [&asked](bool on) { asked.append(on); });
    ignored.show();
    auto* toggle = ignored.findChild<ToggleSwitch*>(QStringLiteral("settings.choices"));
    auto* note = ignored.findChild<InkLabel*>(QStringLiteral("settings.choices.note"));
    QVERIFY(toggle && note);
    QCOMPARE(toggle->accessibleName(), QStringLiteral("Choices"));
    QCOMPARE(note->text(), QStringLiteral("You write what happens next."));
    QTest::mouseClick(toggle, Qt::LeftButton);
    QCOMPARE(asked, QList<bool>{true});
    // The builder ignored it: the switch and its note are unchanged.
    QVERIFY(!toggle->isOn());
    QCOMPARE(note->text(), QStringLiteral("You write what happens next."));
    // The builder's own change updates switch and note together and does not come back through the
    // callback: the list at the end holds only the two clicks.
    ignored.setOn(true);
    QVERIFY(toggle->isOn());
    QCOMPARE(note->text(), QStringLiteral("After each passage, pick what happens next from a few choices. You can "
                                          "still write your own."));
    QTest::mouseClick(toggle, Qt::LeftButton);
    // The request is the opposite of what is shown: true while it was off, false now that it is
    // on.
    QCOMPARE(asked, (QList<bool>{true, false}));
}

void TestTellingControls::toggleSwitchOnlyAsks()
{
    ToggleSwitch toggle(true);
    toggle.show();
    QSignalSpy asked(&toggle, &ToggleSwitch::toggleRequested);
    QTest::mouseClick(&toggle, Qt::LeftButton);
    QCOMPARE(asked.count(), 1);
    // The signal carries the wanted state, not the current one, so a switch that is on asks for
    // false and stays on until setOn() is called.
    QCOMPARE(asked.first().first().toBool(), false);
    QVERIFY(toggle.isOn());
    QVERIFY(toggle.isChecked());  // read as checked by assistive technology
    // setOn() emits no request, otherwise the count after the space key would be three.
    toggle.setOn(false);
    QTest::keyClick(&toggle, Qt::Key_Space);
    QCOMPARE(asked.count(), 2);
    QCOMPARE(asked.last().first().toBool(), true);
    QVERIFY(!toggle.isOn());
    toggle.setEnabled(false);
    QTest::mouseClick(&toggle, Qt::LeftButton);
    // A disabled switch ignores the click, so the count stays at the two earlier requests.
    QCOMPARE(asked.count(), 2);
}

QTEST_MAIN(TestTellingControls)
#include "tst_tellingcontrols.moc"
