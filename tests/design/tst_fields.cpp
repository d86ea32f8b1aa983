/*
 * Drives the form controls as a user or a screen reader would and checks what they show, report
 * and emit. A typical test builds a control on the stack, shows it, attaches signal spies, sends
 * keys or clicks to its inner widgets, and then reads the state back through accessors. Tests
 * whose name has a twin ending in _data run once per row of that table. The colour scheme is
 * shared through the Theme singleton, which is set once before the tests; otherwise each test
 * builds its own widgets and does not depend on the order of the others.
 */
#include "bipolarslider.h"
#include "cleaned.h"
#include "disclosure.h"
#include "emberbutton.h"
#include "fieldbox.h"
#include "fonts.h"
#include "inkfield.h"
#include "picker.h"
#include "smallcontrols.h"
#include "studiofield.h"
#include "theme.h"
#include "tokeneditor.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QSlider>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

// Text entries and the studio's field controls, the bipolar slider, the
// disclosure, the search field and the token editor.
class TestFields : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once, before the first test. Later colour checks compare glyphs with
    // resolve(true), so the scheme has to be dark by then.
    void initTestCase()
    {
        Theme::instance().setPreferredDark(true);
        Theme::instance().setPalette(AccentPalette::ember());
    }

    // Shows where the constructor's strings end up: the identifier becomes the entry's object name
    // and not the heading's, and the label is upper-cased for the eye while the accessible name
    // keeps its own spelling.
    void inkFieldPlaceholderAndIdentifier()
    {
        InkField field(QStringLiteral("Email"), QStringLiteral("you@example.com"), std::nullopt, QStringLiteral("signin.email"));
        field.show();
        QCOMPARE(field.entry()->objectName(), QStringLiteral("signin.email"));
        QCOMPARE(field.heading()->objectName(), QString());
        QCOMPARE(field.entry()->accessibleName(), QStringLiteral("Email"));
        QCOMPARE(field.heading()->shownText(), QStringLiteral("EMAIL"));
        QVERIFY(field.isPromptShown());
        // The spy starts counting here, so the single key below must give exactly one signal. The
        // setText() calls come after the count is read and do not affect it.
        QSignalSpy typed(&field, &InkField::textChanged);
        QTest::keyClicks(field.entry(), QStringLiteral("a"));
        QCOMPARE(typed.count(), 1);
        QVERIFY(!field.isPromptShown());
        field.setText(QString());
        QVERIFY(field.isPromptShown());
        field.setText(QStringLiteral(" "));
        QVERIFY(!field.isPromptShown()); // a space is text
        QVERIFY(field.box()->minimumHeight() >= 32);
        // The placeholder is not read out; the entry's label names the field.
        auto* overlay = field.findChild<PromptOverlay*>();
        QVERIFY(overlay);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(overlay);
        QVERIFY(a && a->state().invisible);
        // Plain text keeps a prompt that contains markup characters from being rendered as rich
        // text.
        QCOMPARE(overlay->textFormat(), Qt::PlainText);
    }

    // One field box everywhere: every single-line entry of the kit stands in a
    // box of the one height (a picker's), with the one edge colour and its text
    // the same distance from the edge.
    void oneFieldBox_data()
    {
        // The column's type must match the QFETCH in the test. The row's name is only a label in
        // the output; the value in this column decides which control is built.
        QTest::addColumn<QString>("kind");
        QTest::newRow("ink field") << "ink";
        QTest::newRow("studio field") << "studio";
        QTest::newRow("search field") << "search";
        QTest::newRow("token editor") << "token";
    }
    // Puts one kind of field in a column with a picker, then measures the field's box against the
    // shared constants and the picker's height. The window owns the widgets once they are in its
    // layout.
    void oneFieldBox()
    {
        QFETCH(QString, kind);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        // The last branch takes whatever the first three do not match, so a new row in the table
        // needs its own branch here or it will silently test the token editor.
        if (kind == "ink")
            column->addWidget(new InkField(QStringLiteral("Dice"), QStringLiteral("d20")));
        else if (kind == "studio")
            column->addWidget(new StudioField({.rawValue = QStringLiteral("title"), .label = QStringLiteral("Title"), .face = Fonts::ui(14)}));
        else if (kind == "search")
            column->addWidget(new SearchField(QStringLiteral("Search"), QStringLiteral("Name")));
        else
            column->addWidget(new TokenEditor(QStringLiteral("Themes"), QStringLiteral("Add"), true, {}));
        auto* picker = new Picker;
        picker->addItem(QStringLiteral("One"));
        column->addWidget(picker);
        window.resize(400, 300);
        window.show();
        // Positions and heights are read below, and they are settled only once the window is up
        // and its layout has run.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* box = window.findChild<FieldBox*>();
        QVERIFY(box);
        QCOMPARE(box->height(), FieldBox::singleLineHeight);
        QCOMPARE(picker->height(), FieldBox::singleLineHeight);
        // The studio field's edge depends on whether it is held, so it is left out here;
        // studioFieldStates() checks both of its colours.
        if (kind != "studio")
            QCOMPARE(box->outline(), Ink::hairlineLit);
        auto* line = box->findChild<QLineEdit*>();
        QVERIFY(line);
        // The caret starts where every field's text starts, clear of the edge.
        const QRect cursor = line->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        // The caret rectangle is in the line edit's coordinates and textInset counts from the
        // box's edge, so it is mapped first. The check below takes the middle of the caret's width
        // and allows 2 pixels either way.
        const QPoint caret = line->mapTo(box, cursor.topLeft());
        if (kind != "search") // the search field's text follows its magnifier
            QVERIFY2(qAbs(caret.x() + cursor.width() / 2 - FieldBox::textInset) <= 2,
                     qPrintable(QString::number(caret.x())));
        // The line stands in the middle of the box.
        const int above = line->y();
        // QRect::bottom() is the last row inside the rectangle, hence the extra 1. In a box 32
        // high, a line at y 6 and 20 high has its bottom at 25, leaving 32 - 25 - 1 = 6 below,
        // equal to the 6 above. The tolerance of 1 lets an odd remainder split unevenly, such as 6
        // and 7.
        const int below = box->height() - line->geometry().bottom() - 1;
        QVERIFY(qAbs(above - below) <= 1);
    }

    // An empty field normally shows its prompt, but with no prompt text there is nothing to show,
    // even while the entry is empty. An empty identifier leaves the object name empty too.
    void inkFieldWithoutPromptOrIdentifier()
    {
        InkField field(QStringLiteral("Notes"), QString(), std::nullopt, QString());
        QVERIFY(!field.isPromptShown());
        QCOMPARE(field.entry()->objectName(), QString());
    }

    // The line range gives the least and the greatest height in lines. Five lines of text fall
    // inside 3 to 8 and show as 5, eleven are held at 8, and clearing the text shrinks the field
    // back to 3.
    void multiLineFieldGrows()
    {
        InkField field(QStringLiteral("History"), QStringLiteral("What happened"), LineRange{3, 8});
        field.resize(400, 400);
        field.show();
        // The cast doubles as a check that a field given a line range uses the growing editor, and
        // visibleLines() needs that type.
        auto* edit = qobject_cast<GrowingTextEdit*>(field.entry());
        QVERIFY(edit);
        QCOMPARE(edit->visibleLines(), 3);
        field.setText(QStringLiteral("one\ntwo\nthree\nfour\nfive"));
        QCOMPARE(edit->visibleLines(), 5);
        field.setText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11"));
        QCOMPARE(edit->visibleLines(), 8);
        field.setText(QString());
        QCOMPARE(edit->visibleLines(), 3);
        QVERIFY(field.isPromptShown());
        QVERIFY(!edit->acceptRichText());
    }

    // The toggle only reports clicks. Its symbol, names, tip and colour follow setLocked(), so the
    // owner decides whether a click takes effect.
    void lockToggle()
    {
        LockToggle toggle(false, QStringLiteral("Story idea"));
        QSignalSpy clicked(&toggle, &QAbstractButton::clicked);
        QCOMPARE(toggle.symbol(), QStringLiteral("lock.open"));
        QCOMPARE(toggle.accessibleName(), QStringLiteral("Lock Story idea"));
        QCOMPARE(toggle.toolTip(), QStringLiteral("Keep when rewritten"));
        QCOMPARE(toggle.glyphColor(), Ink::faint.resolve(true));
        // The toggle is never shown or laid out here, so it gets a size by hand. mouseClick()
        // without a position aims at the widget's centre.
        toggle.resize(26, 26);
        QTest::mouseClick(&toggle, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(toggle.symbol(), QStringLiteral("lock.open")); // the caller changes it
        toggle.setLocked(true);
        QCOMPARE(toggle.symbol(), QStringLiteral("lock.fill"));
        QCOMPARE(toggle.accessibleName(), QStringLiteral("Unlock Story idea"));
        QCOMPARE(toggle.toolTip(), QStringLiteral("Kept when rewritten"));
        QCOMPARE(toggle.glyphColor(), Ink::emberLit.resolve(true));
        QVERIFY(toggle.isChecked());
        // A locked toggle still takes clicks; otherwise it could not be unlocked.
        QTest::mouseClick(&toggle, Qt::LeftButton);
        QCOMPARE(clicked.count(), 2);
    }

    // The two expected columns follow from the first three. The sparkle is active when generating
    // is allowed and the field is neither locked nor busy; it keeps the accent colour when
    // generating is allowed and the field is not locked. Being busy therefore stops clicks but
    // does not fade it: "being written" expects false, then true.
    void studioFieldStates_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("canGenerate");
        QTest::addColumn<bool>("sparkleActive");
        QTest::addColumn<bool>("sparkleAccent");
        QTest::newRow("open") << false << false << true << true << true;
        QTest::newRow("being written") << false << true << true << false << true;
        QTest::newRow("not allowed") << false << false << false << false << false;
        QTest::newRow("busy, not allowed") << false << true << false << false << false;
        QTest::newRow("held") << true << false << true << false << false;
        QTest::newRow("held while written") << true << true << true << false << false;
    }
    // Builds a field in the row's state and clicks both of its buttons. Nothing but the spies
    // listens to the signals, so the field stays in that state throughout.
    void studioFieldStates()
    {
        QFETCH(bool, locked);
        QFETCH(bool, busy);
        QFETCH(bool, canGenerate);
        QFETCH(bool, sparkleActive);
        QFETCH(bool, sparkleAccent);
        StudioField field({.rawValue = QStringLiteral("protagonist.name"),
                           .label = QStringLiteral("Name"),
                           .prompt = QStringLiteral("Their name"),
                           .face = Fonts::ui(14),
                           .locked = locked,
                           .busy = busy,
                           .canGenerate = canGenerate});
        field.show();
        QSignalSpy generate(&field, &StudioField::generateClicked);
        QSignalSpy lock(&field, &StudioField::lockClicked);
        QCOMPARE(field.sparkleButton()->isActive(), sparkleActive);
        QCOMPARE(field.sparkleButton()->isBusy(), busy);
        QCOMPARE(field.sparkleButton()->glyphColor(), sparkleAccent ? Ink::ember.resolve(true) : Ink::faint.resolve(true));
        QCOMPARE(field.box()->outline(), locked ? Ink::hairlineLit : Ink::hairline);
        QCOMPARE(field.lockToggle()->isLocked(), locked);
        // An inactive sparkle must swallow the click, so the rows that expect it inactive count no
        // signal at all.
        QTest::mouseClick(field.sparkleButton(), Qt::LeftButton);
        QCOMPARE(generate.count(), sparkleActive ? 1 : 0);
        // The lock answers in all of the rows, including those where the field is busy or may not
        // generate.
        QTest::mouseClick(field.lockToggle(), Qt::LeftButton);
        QCOMPARE(lock.count(), 1);
        // The text stays editable while busy or held.
        QTest::keyClicks(field.entry(), QStringLiteral("Maren"));
        // The whole text is compared, so this also shows that the field started empty and that
        // rawValue did not end up in it.
        QCOMPARE(field.text(), QStringLiteral("Maren"));
    }

    // The rows pin the signs and the emphasis threshold. A pole is emphasised from 13 on its own
    // side, so -12 emphasises neither and -13 the left one. The reading carries a plus or minus,
    // while the spoken text drops the sign and names the pole.
    void bipolarReadings_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("reading");
        QTest::addColumn<QString>("spoken");
        QTest::addColumn<bool>("left");
        QTest::addColumn<bool>("right");
        // The dash is wrapped in a QString because a bare QChar would not match the column's type.
        // Plain string literals in the other rows are converted to QString by Qt Test.
        QTest::newRow("neutral") << 0 << QString(QChar(0x2014)) << "balanced" << false << false;
        QTest::newRow("-10") << -10 << "-10" << "10 toward Grounded" << false << false;
        QTest::newRow("-12") << -12 << "-12" << "12 toward Grounded" << false << false;
        QTest::newRow("-13") << -13 << "-13" << "13 toward Grounded" << true << false;
        QTest::newRow("-15") << -15 << "-15" << "15 toward Grounded" << true << false;
        QTest::newRow("7") << 7 << "+7" << "7 toward Fantastic" << false << false;
        QTest::newRow("13") << 13 << "+13" << "13 toward Fantastic" << false << true;
        QTest::newRow("100") << 100 << "+100" << "100 toward Fantastic" << false << true;
        QTest::newRow("-100") << -100 << "-100" << "100 toward Grounded" << true << false;
    }
    void bipolarReadings()
    {
        QFETCH(int, value);
        QFETCH(QString, reading);
        QFETCH(QString, spoken);
        QFETCH(bool, left);
        QFETCH(bool, right);
        const auto poles = BipolarSlider::poles(QStringLiteral("groundedFantasy"));
        // poles() may return nothing, and this check leaves the test before the pair is
        // dereferenced.
        QVERIFY(poles);
        BipolarSlider slider(poles->first, poles->second, value);
        QCOMPARE(slider.readingText(), reading);
        QCOMPARE(slider.spokenText(), spoken);
        QCOMPARE(slider.leftEmphasised(), left);
        QCOMPARE(slider.rightEmphasised(), right);
        // The value given to the constructor is kept as it is: -13 and 7 are not rounded to a
        // multiple of five.
        QCOMPARE(slider.value(), value);
        QCOMPARE(slider.slider()->accessibleName(), QStringLiteral("Grounded to Fantastic"));
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(slider.slider());
        QVERIFY(a);
        // A screen reader hears the spoken sentence as the slider's value, not the inner slider's
        // bare number.
        QCOMPARE(a->text(QAccessible::Value), spoken);
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Grounded to Fantastic"));
        QCOMPARE(slider.height(), 46);
    }

    void bipolarPoles()
    {
        QCOMPARE(BipolarSlider::poles(QStringLiteral("quietVolatile"))->second, QStringLiteral("Volatile"));
        QCOMPARE(BipolarSlider::poles(QStringLiteral("intimateEpic"))->first, QStringLiteral("Intimate"));
        // The lookup is case-sensitive: the same key with a capital first letter finds no poles.
        QVERIFY(!BipolarSlider::poles(QStringLiteral("GroundedFantasy")));
        QCOMPARE(BipolarSlider::nearest(2.5), 3);
        // Halves round away from zero on both sides. Adding 0.5 and rounding down would turn -2.5
        // into -2 and make the two sides uneven.
        QCOMPARE(BipolarSlider::nearest(-2.5), -3);
        QCOMPARE(BipolarSlider::nearest(-2.4), -2);
    }

    // Moves the inner slider in place of a real drag. A starting value off the grid, here 7, stays
    // until the first move, and what is reported from then on is a multiple of five.
    void bipolarDragWritesMultiplesOfFive()
    {
        BipolarSlider slider(QStringLiteral("Quiet"), QStringLiteral("Volatile"), 7);
        QSignalSpy changed(&slider, &BipolarSlider::valueChanged);
        QCOMPARE(slider.value(), 7); // shown unchanged until moved
        slider.slider()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.last().first().toInt() % 5, 0);
        // QAbstractSlider clamps a value beyond its range, so overshooting lands on the end. Going
        // through maximum() and minimum() keeps the test independent of the inner slider's own
        // units.
        slider.slider()->setValue(slider.slider()->maximum() + 10);
        QCOMPARE(slider.value(), 100);
        slider.slider()->setValue(slider.slider()->minimum());
        QCOMPARE(slider.value(), -100);
    }

    // The caller's wish to start open is followed only until the reader clicks the header. From
    // then on the reader's choice stands, and setStartsOpen() changes nothing.
    void disclosureFollowsClicks()
    {
        auto* body = new QLabel(QStringLiteral("body"));
        Disclosure section(QStringLiteral("Seed details"), QStringLiteral("two seeds"), false, body);
        // isVisible() is true only when the parents are shown as well, so without this the checks
        // on the body after opening would fail.
        section.show();
        QVERIFY(!section.isOpen());
        QVERIFY(!body->isVisible());
        QVERIFY(section.isSummaryShown());
        QCOMPARE(section.header()->accessibleName(), QStringLiteral("Seed details, two seeds"));
        QCOMPARE(section.header()->accessibleDescription(), QStringLiteral("Expand"));
        section.setStartsOpen(true); // followed until the first click
        QVERIFY(section.isOpen());
        QVERIFY(body->isVisible());
        QVERIFY(!section.isSummaryShown());
        QCOMPARE(section.header()->accessibleDescription(), QStringLiteral("Collapse"));
        QVERIFY(section.header()->isChecked());
        // A click anywhere on the header row, also far right of the title.
        QTest::mouseClick(section.header(), Qt::LeftButton, {}, QPoint(section.header()->width() - 3, 10));
        // The section was open, so the click closes it. This is also the first click, which ends
        // the hold of setStartsOpen().
        QVERIFY(!section.isOpen());
        QVERIFY(!body->isVisible());
        section.setStartsOpen(true); // ignored after the first click
        QVERIFY(!section.isOpen());
        QCOMPARE(section.header()->height(), 22);
    }

    // An empty summary is not shown even when the section is closed, and the accessible name
    // leaves out the joining comma. The section also accepts having no body.
    void disclosureWithEmptySummary()
    {
        Disclosure section(QStringLiteral("Voice"), QString(), false, nullptr);
        QVERIFY(!section.isSummaryShown());
        QCOMPARE(section.header()->accessibleName(), QStringLiteral("Voice"));
    }

    void searchField()
    {
        SearchField search(QStringLiteral("Search voices"), QStringLiteral("Name, accent, age"));
        // The clear button's visibility can be read only while the field itself is on screen.
        search.show();
        QSignalSpy changed(&search, &SearchField::textChanged);
        QVERIFY(search.isPromptShown());
        QVERIFY(!search.clearButton()->isVisible());
        QCOMPARE(search.entry()->accessibleName(), QStringLiteral("Search voices"));
        QCOMPARE(search.clearButton()->accessibleName(), QStringLiteral("Clear Search voices"));
        QTest::keyClicks(search.entry(), QStringLiteral("W"));
        QVERIFY(!search.isPromptShown());
        QVERIFY(search.clearButton()->isVisible());
        search.clearButton()->click();
        QCOMPARE(search.text(), QString());
        QVERIFY(search.isPromptShown());
        QVERIFY(!search.clearButton()->isVisible());
        // One change for the typed letter and one for the clearing: the clear button reports
        // through the same signal as typing.
        QCOMPARE(changed.count(), 2);
        // Spaces count as text here, so there is something to clear even though the field looks
        // empty.
        search.setText(QStringLiteral("  "));
        QVERIFY(search.clearButton()->isVisible());

        SearchField bare(QStringLiteral("Search"), QString());
        bare.show();
        QVERIFY(!bare.isPromptShown());
        QVERIFY(!bare.clearButton()->isVisible());
    }

    void tokenCleaning_data()
    {
        QTest::addColumn<QStringList>("input");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("trims and drops blanks") << QStringList{"x", " y ", ""} << QStringList{"x", "y"};
        // Repeats are compared after trimming and without regard to case, so "BRAVE " is a repeat
        // of "Brave" and the earliest spelling stays.
        QTest::newRow("first spelling wins") << QStringList{"Brave", "brave", "BRAVE "} << QStringList{"Brave"};
        QTest::newRow("commas kept") << QStringList{"a, b"} << QStringList{"a, b"};
        QTest::newRow("newlines trimmed") << QStringList{"\n tall\t"} << QStringList{"tall"};
    }
    // Calls cleaned() directly, without an editor, so that the rules for the list are checked
    // apart from the widget.
    void tokenCleaning()
    {
        QFETCH(QStringList, input);
        QFETCH(QStringList, expected);
        QCOMPARE(cleaned(input), expected);
    }

    // Return, the Add button and commit() must all follow one rule: a blank entry is left alone,
    // while other text sends the cleaned list and clears the entry.
    void tokenEditorCommitRule()
    {
        TokenEditor editor(QStringLiteral("Secrets"), QStringLiteral("Add a secret"), true,
                           {QStringLiteral("x"), QStringLiteral(" y "), QString()});
        editor.show();
        QSignalSpy changed(&editor, &TokenEditor::tokensChanged);
        QCOMPARE(editor.entry()->accessibleName(), QStringLiteral("Add a secret"));

        // Blank input: Add disabled, Return does nothing, the spaces stay.
        QTest::keyClicks(editor.entry(), QStringLiteral("   "));
        QVERIFY(!editor.addButton()->isEnabled());
        QTest::keyClick(editor.entry(), Qt::Key_Return);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(editor.entry()->text(), QStringLiteral("   "));

        editor.entry()->setText(QStringLiteral("z"));
        QVERIFY(editor.addButton()->isEnabled());
        QTest::keyClick(editor.entry(), Qt::Key_Return);
        QCOMPARE(changed.count(), 1);
        // The starting list held " y " and an empty string, yet the signal carries "y" and no
        // blank, so the list that goes out is cleaned as a whole. The extra parentheses keep the
        // macro from splitting the braces at their commas.
        QCOMPARE(changed.last().first().toStringList(), (QStringList{"x", "y", "z"}));
        QCOMPARE(editor.entry()->text(), QString());

        editor.entry()->setText(QStringLiteral("  Tall  "));
        editor.addButton()->click();
        QCOMPARE(changed.last().first().toStringList(), (QStringList{"x", "y", "z", "Tall"}));

        // A repeat in another case is dropped, and the entry is still cleared.
        editor.entry()->setText(QStringLiteral("TALL"));
        editor.commit();
        // "z", "Tall" and "TALL" make three. A repeat still sends the signal, with the list
        // unchanged, so a listener cannot take a signal to mean that something was added.
        QCOMPARE(changed.count(), 3);
        QCOMPARE(changed.last().first().toStringList(), (QStringList{"x", "y", "z", "Tall"}));
        QCOMPARE(editor.entry()->text(), QString());
        // QTRY_COMPARE keeps processing events until the count fits or time runs out, which allows
        // for chips that are rebuilt after the signal.
        QTRY_COMPARE(editor.chips().size(), 4);
    }

    // The starting list holds "b" twice and shows four chips. Clicking one of the two removes
    // both, leaving "a" and "c".
    void tokenEditorRemovesByChip()
    {
        TokenEditor editor(QStringLiteral("Secrets"), QString(), false, {"a", "b", "c", "b"});
        editor.show();
        // With no prompt to name the entry, the name is made from the editor's title instead.
        QCOMPARE(editor.entry()->accessibleName(), QStringLiteral("Add to Secrets"));
        QSignalSpy changed(&editor, &TokenEditor::tokensChanged);
        QTRY_COMPARE(editor.chips().size(), 4);
        QCOMPARE(editor.chips()[1]->accessibleName(), QStringLiteral("Remove b"));
        // chips() hands out plain widgets, and click() needs the button type.
        qobject_cast<QAbstractButton*>(editor.chips()[1])->click();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.last().first().toStringList(), (QStringList{"a", "c"}));
        QTRY_COMPARE(editor.chips().size(), 2);
        for (QWidget* chip : editor.chips())
            QCOMPARE(chip->height(), 28);
    }

    // Adding a token emits tokensChanged, and the listener deletes the editor inside that call.
    // Control then returns into the editor's own code, so that code must not touch the object
    // after emitting.
    void tokenEditorMayCloseOnItsOwnChange()
    {
        // A caller that takes the new list and closes the editor at once.
        QPointer<TokenEditor> editor = new TokenEditor(QStringLiteral("Secrets"), QString(), true, {});
        editor->show();
        QStringList stored;
        // The lambda captures both locals by reference and runs during the click below, while they
        // are still alive. The connection ends with the editor.
        connect(editor, &TokenEditor::tokensChanged, [&](const QStringList& tokens) {
            stored = tokens;
            // The QPointer becomes null on deletion, which the last check relies on.
            delete editor.data();
        });
        editor->entry()->setText(QStringLiteral("Tall"));
        editor->addButton()->click();
        QCOMPARE(stored, QStringList{"Tall"});
        QVERIFY(!editor);
    }

    // No chip may stand in for an empty list, and this holds straight after showing, without
    // waiting for events.
    void emptyTokenListShowsNoChips()
    {
        TokenEditor editor(QStringLiteral("Secrets"), QStringLiteral("Add a secret"), true, {});
        editor.show();
        QVERIFY(editor.chips().isEmpty());
    }
};

// Supplies main() with an application object, which widgets need before they are built. The moc
// include after it is needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestFields)
#include "tst_fields.moc"
