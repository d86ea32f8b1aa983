/*
 * Builds the kit's controls one at a time, puts them into each state and compares what they
 * report: the look they would paint, their size hints, their signals and what assistive technology
 * reads. Colours are checked through look() rather than from pixels, against the dark variants of
 * the named inks and tints. The Theme singleton is shared by all tests: initTestCase sets it to
 * dark with the ember palette, and a test that changes either puts it back before it ends. The
 * closing tests cover image decoding and one icon of the application's style.
 */
#include "compactfit.h"
#include "contrast.h"
#include "emberbutton.h"
#include "fonts.h"
#include "glyphbutton.h"
#include "imagedecode.h"
#include "inklabel.h"
#include "kit.h"
#include "notice.h"
#include "selectchip.h"
#include "settingrow.h"
#include "smallcontrols.h"
#include "theme.h"
#include "tint.h"
#include "wheeltesting.h"

#include <QAccessible>
#include <QBuffer>
#include <QComboBox>
#include <QEnterEvent>
#include <QImageWriter>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QStyleFactory>
#include <QTest>

#include <memory>

// The button style and small controls: their looks in every state, their
// enabled and busy rules, and image decoding.
class TestControls : public QObject {
    Q_OBJECT

    static void hover(QWidget* w)
    {
        // A synthesized event, so hovering does not depend on where the real pointer is.
        // sendEvent() delivers it before returning, which lets look() be read on the next line.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(w, &enter);
    }
    static void unhover(QWidget* w)
    {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(w, &leave);
    }
    // Resolves the dark variant whatever the theme says, so it matches a control's look only while
    // the theme prefers dark.
    static QColor dark(const AdaptiveColor& c) { return c.resolve(true); }

private slots:
    void emberButtonLeadingSymbol()
    {
        // Both buttons have the same title and style, so any difference in size comes from what is
        // then set on `marked`.
        EmberButton plain(QStringLiteral("New story"), {std::nullopt, true});
        EmberButton marked(QStringLiteral("New story"), {std::nullopt, true});
        QCOMPARE(marked.contentAlignment(), Qt::Alignment(Qt::AlignHCenter));
        // Adds to the width alone: if `plain` asks for 100, `marked` must ask for 121 at the same
        // height.
        marked.setLeadingSymbol(QStringLiteral("plus"));
        marked.setContentAlignment(Qt::AlignLeft);
        QCOMPARE(marked.leadingSymbol(), std::optional<QString>(QStringLiteral("plus")));
        QCOMPARE(marked.contentAlignment(), Qt::Alignment(Qt::AlignLeft));
        // Room for the symbol and its gap beside the title.
        QCOMPARE(marked.sizeHint().width(), plain.sizeHint().width() + 21);
        QCOMPARE(marked.sizeHint().height(), plain.sizeHint().height());
        // The title always fits the width the button asks for.
        QVERIFY(plain.sizeHint().width() - 32 >= QFontMetricsF(plain.font()).horizontalAdvance(plain.text()));
    }

    // Qt Test runs this once before all the tests, wherever it is declared in the class. Fixing
    // both settings keeps the expected colours independent of the desktop's own scheme.
    void initTestCase()
    {
        Theme::instance().setPreferredDark(true);
        Theme::instance().setPalette(AccentPalette::ember());
    }

    void emberButtonLooks()
    {
        EmberButton filled(QStringLiteral("Begin"), {std::nullopt, true});
        auto look = filled.look();
        QCOMPARE(look.text, dark(Ink::page));
        QCOMPARE(look.fill, dark(Ink::ember));
        QCOMPARE(look.fillOpacity, 1.0);
        QCOMPARE(look.outline.alpha(), 0);
        // setDown() gives the pressed state without a mouse event. The fill's opacity falls from
        // 1.0 to 0.78 while the title keeps its colour.
        filled.setDown(true);
        look = filled.look();
        QCOMPARE(look.fillOpacity, 0.78);
        QCOMPARE(look.text, dark(Ink::page));

        // The tint colours the title only; the box keeps the neutral raised fill and gains an
        // outline, which the filled button lacks.
        EmberButton quiet(QStringLiteral("Sign out"), {Tint::danger, false});
        look = quiet.look();
        QCOMPARE(look.text, dark(Tint::danger));
        QCOMPARE(look.fill, dark(Ink::raised));
        QCOMPARE(look.outline, dark(Ink::hairlineLit));

        // Disabled filled stays a faded filled shape: never like an enabled
        // quiet button, nor like a disabled one.
        filled.setDown(false);
        filled.setEnabled(false);
        const auto off = filled.look();
        QCOMPARE(off.fill, dark(Ink::ember));
        QVERIFY(off.fillOpacity < 0.3);
        QCOMPARE(off.outline.alpha(), 0);
        // `look` still holds the quiet button as it was when enabled, so this compares a disabled
        // filled button with an enabled quiet one.
        QVERIFY(off.text != look.text);
        quiet.setEnabled(false);
        const auto quietOff = quiet.look();
        QCOMPARE(quietOff.text, dark(Ink::faint));
        QCOMPARE(quietOff.outline, dark(Ink::hairline));
        // And this tells the two disabled kinds apart, by their fills.
        QVERIFY(quietOff.fill != off.fill);
        QVERIFY(filled.sizeHint().height() >= 32);
    }

    void filledButtonFollowsTheAccent()
    {
        EmberButton button(QStringLiteral("Go"), {std::nullopt, true});
        Theme::instance().setPalette(AccentPalette::fromHex(0x4E9FB5));
        // The button was made before the palette changed, so its look has to follow the current
        // accent and not one remembered from construction.
        QCOMPARE(button.look().fill, colorFromHex(0x4E9FB5));
        // Goes back to ember both to see the button follow again and because other tests compare
        // with the ember colours.
        Theme::instance().setPalette(AccentPalette::ember());
        QCOMPARE(button.look().fill, dark(Ink::ember));
    }

    void glyphButtonRules()
    {
        GlyphButton button(QStringLiteral("arrow.triangle.branch"), QStringLiteral("New path"), std::nullopt, Ink::proseDim);
        // No layout sizes a button that stands alone, and mouseClick() aims at the widget's
        // middle, so it first gets the size it asks for.
        button.resize(button.sizeHint());
        QCOMPARE(button.sizeHint(), QSize(32, 32));
        QCOMPARE(button.accessibleName(), QStringLiteral("New path"));
        QCOMPARE(button.toolTip(), QStringLiteral("New path"));
        QSignalSpy triggered(&button, &GlyphButton::triggered);

        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(triggered.count(), 1);
        QCOMPARE(button.look().glyph, dark(Ink::proseDim));
        QCOMPARE(button.look().highlightOpacity, 0.0);

        hover(&button);
        QCOMPARE(button.look().highlightOpacity, 1.0);

        // Busy: spinner, same size, clicks ignored, the highlight still shows.
        button.setBusy(true);
        QCOMPARE(button.sizeHint(), QSize(32, 32));
        QVERIFY(button.look().showsSpinner);
        QCOMPARE(button.look().glyph, dark(Ink::proseDim));
        QCOMPARE(button.look().highlightOpacity, 1.0);
        QTest::mouseClick(&button, Qt::LeftButton);
        // Besides the mouse, a press can come from click() or from Space, and all three must be
        // ignored: the count stays at the 1 from before the button became busy.
        button.click();
        QTest::keyClick(&button, Qt::Key_Space);
        QCOMPARE(triggered.count(), 1);
        // Busy is not done by disabling: the button stays enabled while it refuses presses.
        QVERIFY(button.isEnabled());

        // Disabled by its surroundings: faint, no highlight, no clicks.
        button.setBusy(false);
        button.setEnabled(false);
        QCOMPARE(button.look().glyph, dark(Ink::faint));
        // No leave event has been sent since hover(), so this shows that being disabled outweighs
        // the pointer resting on the button.
        QCOMPARE(button.look().highlightOpacity, 0.0);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(triggered.count(), 1);
        unhover(&button);
        QVERIFY(!button.isHovering());
    }

    // A row goes compact only once its controls at their normal size, with
    // the gaps between them, would run past its width.
    void aRowGoesCompactOnlyWhenOneLineWouldNotFit_data()
    {
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("compact");
        const QList<int> four{32, 32, 32, 32};
        // Four controls of 32 with three gaps of 4 need 4 * 32 + 3 * 4 = 140, so 140 fits and 139
        // does not.
        QTest::newRow("fits exactly") << four << 140 << false;
        QTest::newRow("one short") << four << 139 << true;
        QTest::newRow("room to spare") << four << 400 << false;
        // A single control has no gap to add, so its limit is its own 32.
        QTest::newRow("one control") << QList<int>{32} << 32 << false;
        QTest::newRow("one control, too wide") << QList<int>{32} << 31 << true;
        // A width of 0 means that the row has no size yet. Answering true here would make a row
        // compact before its real width is known.
        QTest::newRow("not laid out yet") << four << 0 << false;
        QTest::newRow("an empty row") << QList<int>{} << 10 << false;
    }
    void aRowGoesCompactOnlyWhenOneLineWouldNotFit()
    {
        QFETCH(QList<int>, widths);
        QFETCH(int, width);
        // QTEST compares the result with the "compact" column of the current data row. The 4 is
        // the gap between neighbours.
        QTEST(CompactFit::needed(widths, 4, width), "compact");
    }

    // Compact, a glyph button keeps less room beside its symbol or caption
    // but stays 32 high and no smaller than the least target; its name and
    // its click stay as they were.
    void aCompactGlyphButtonIsStillATarget()
    {
        GlyphButton plain(QStringLiteral("bookmark"), QStringLiteral("Passage tools"), std::nullopt, Ink::proseDim);
        GlyphButton captioned(QStringLiteral("book.closed"), QStringLiteral("Memory"), QStringLiteral("Memory"),
                              Ink::proseDim);
        // Taken before setCompact() so that the compact width can be compared with it afterwards.
        const QSize normal = captioned.sizeHint();
        plain.setCompact(true);
        captioned.setCompact(true);
        QVERIFY(plain.isCompact());
        // With a symbol alone the width falls exactly to the least target. The captioned button
        // has to keep room for its text, so it is only bounded: at least that target, yet narrower
        // than before.
        QCOMPARE(plain.sizeHint(), QSize(CompactFit::leastTarget, 32));
        QCOMPARE(captioned.sizeHint().height(), 32);
        QVERIFY(captioned.sizeHint().width() >= CompactFit::leastTarget);
        QVERIFY(captioned.sizeHint().width() < normal.width());
        QCOMPARE(plain.accessibleName(), QStringLiteral("Passage tools"));
        plain.resize(plain.sizeHint());
        QSignalSpy triggered(&plain, &GlyphButton::triggered);
        QTest::mouseClick(&plain, Qt::LeftButton);
        QCOMPARE(triggered.count(), 1);
        plain.setCompact(false);
        // Leaving compact restores the full 32 square, so the change can be undone as a row widens
        // again.
        QCOMPARE(plain.sizeHint(), QSize(32, 32));
    }

    // A glyph button that shows and hides something is heard as a toggle:
    // checkable, and checked only while its owner says it is on. A click
    // only asks.
    void aToggleGlyphButtonSaysWhetherItIsOn_data()
    {
        QTest::addColumn<bool>("on");
        QTest::newRow("off") << false;
        QTest::newRow("on") << true;
    }

    void aToggleGlyphButtonSaysWhetherItIsOn()
    {
        QFETCH(bool, on);
        // Never told whether it is on, so it must stay an ordinary button to assistive technology.
        GlyphButton plain(QStringLiteral("magnifyingglass"), QStringLiteral("Search"), std::nullopt, Ink::proseDim);
        QAccessibleInterface* plainRead = QAccessible::queryAccessibleInterface(&plain);
        QCOMPARE(plainRead->role(), QAccessible::Button);
        QVERIFY(!plainRead->state().checkable);

        GlyphButton button(QStringLiteral("book.closed"), QStringLiteral("Memory"), QStringLiteral("Memory"),
                           Ink::proseDim);
        button.resize(button.sizeHint());
        // Calling setOn() at all is what makes the button a toggle: in the "off" row it is passed
        // false and the role still becomes a check box.
        button.setOn(on);
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&button);
        QCOMPARE(read->text(QAccessible::Name), QStringLiteral("Memory"));
        QCOMPARE(read->role(), QAccessible::CheckBox);
        QVERIFY(read->state().checkable);
        QCOMPARE(bool(read->state().checked), on);

        QSignalSpy triggered(&button, &GlyphButton::triggered);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(triggered.count(), 1);
        // The click was reported but the state did not flip. An owner that wants it to change has
        // to call setOn() itself.
        QCOMPARE(button.isOn(), on);
        QCOMPARE(bool(read->state().checked), on);
        button.setOn(!on);
        QCOMPARE(button.isOn(), !on);
        // The interface fetched before the change is read again, so it must report the button's
        // present state and not a copy taken at the first query.
        QCOMPARE(bool(read->state().checked), !on);
    }

    void toolTipsStayPlainText()
    {
        // Qt draws a tooltip as rich text when it looks like markup, so a name containing a tag
        // has to be escaped there. The accessible name is not rendered and keeps the raw
        // characters.
        GlyphButton button(QStringLiteral("photo"), QStringLiteral("<img src=\"/etc/hosts\">Scene"), std::nullopt, Ink::proseDim);
        QVERIFY(!button.toolTip().contains(QStringLiteral("<img")));
        QVERIFY(button.toolTip().contains(QStringLiteral("&lt;img")));
        QCOMPARE(button.accessibleName(), QStringLiteral("<img src=\"/etc/hosts\">Scene"));
        // Text without special characters passes through unchanged.
        QCOMPARE(Kit::plainToolTip(QStringLiteral("Versions")), QStringLiteral("Versions"));
    }

    // A wrapped label keeps the heights it measured: each follows what the
    // label then shows, as a label made afresh with it measures.
    void aWrappedLabelsHeightFollowsWhatItShows_data()
    {
        QTest::addColumn<QString>("change");
        for (const char* change : {"text", "font", "margins", "margin", "indent", "no wrap"})
            QTest::newRow(change) << QString::fromLatin1(change);
    }
    // Two labels get the same change, but only the first has been measured beforehand. If it went
    // on using a height kept from before the change, it would differ from the fresh one.
    void aWrappedLabelsHeightFollowsWhatItShows()
    {
        QFETCH(QString, change);
        // Any name not listed ends in the last branch, which turns wrapping off, so a new data row
        // needs a branch of its own ahead of that.
        const auto apply = [&](InkLabel* l) {
            if (change == u"text")
                l->setText(QStringLiteral("A much longer line of words that needs several lines at this width, "
                                          "and a few more besides, to be sure of it."));
            else if (change == u"font")
                l->setFont(Fonts::ui(22));
            else if (change == u"margins")
                l->setContentsMargins(0, 10, 0, 12);
            else if (change == u"margin")
                l->setMargin(9);
            else if (change == u"indent")
                l->setIndent(60);
            else
                l->setWordWrap(false);
        };
        const QString words = QStringLiteral("Some words that wrap over two lines or so at this width.");
        auto make = [&] { return std::unique_ptr<InkLabel>(wrapped(new InkLabel(words, Fonts::ui(13), Ink::prose))); };
        auto label = make();
        // Has to run before apply(): measuring is what gives the label heights to keep for these
        // three widths.
        for (int width : {80, 160, 320})
            QVERIFY(label->heightForWidth(width) > 0);
        apply(label.get());
        auto fresh = make();
        apply(fresh.get());
        // The first three widths were measured before the change and could be stale; 640 was not,
        // so it covers a width met only afterwards.
        for (int width : {80, 160, 320, 640})
            QCOMPARE(label->heightForWidth(width), fresh->heightForWidth(width));
    }

    void sectionLabelIsAHeading()
    {
        SectionLabel label(QStringLiteral("Theme"));
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&label);
        QVERIFY(a);
        // The heading role lets a screen reader's user jump from section to section.
        QCOMPARE(a->role(), QAccessible::Heading);
    }

    void glyphButtonWithCaptionStays32High()
    {
        GlyphButton button(QStringLiteral("sparkles"), QStringLiteral("Illustrate"), QStringLiteral("A rather long caption"), Ink::arcane);
        // A caption makes the button wider only, so it lines up with the square ones in a row.
        QCOMPARE(button.sizeHint().height(), 32);
        QVERIFY(button.sizeHint().width() > 32);
    }

    void captionedGlyphButtonsSayWhatTheyShow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("description");
        // The caption is given as the description only when the name does not already contain it:
        // "Ask" is news beside "Helper", while "Latest" within "Latest passage" would be heard
        // twice.
        QTest::newRow("caption differs") << "Helper" << "Ask" << "Ask";
        QTest::newRow("caption is the name") << "Memory" << "Memory" << "";
        QTest::newRow("caption within the name") << "Latest passage" << "Latest" << "";
    }
    void captionedGlyphButtonsSayWhatTheyShow()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, description);
        GlyphButton button(QStringLiteral("ellipsis.bubble"), name, caption, Ink::proseDim);
        QCOMPARE(button.accessibleName(), name);
        QCOMPARE(button.accessibleDescription(), description);
    }

    void selectChipLooks()
    {
        SelectChip chip({.title = QStringLiteral("Act")});
        auto look = chip.look();
        QCOMPARE(look.title, dark(Ink::proseDim));
        QVERIFY(!look.semibold);
        QCOMPARE(look.fill, dark(Ink::raised));
        QCOMPARE(look.outline, dark(Ink::hairline));
        // setOn() is the owner's call; a click alone does not turn a chip on.
        chip.setOn(true);
        look = chip.look();
        // Every selected chip wears the selected tint: the accent's wash, its lit text.
        QCOMPARE(look.title, dark(Ink::emberLit));
        QVERIFY(look.semibold);
        QCOMPARE(look.fill, dark(Tint::selectedFill(&chip)));
        QCOMPARE(look.outline, dark(Tint::selectedOutline(&chip)));
        // Compared with a tolerance because QColor stores its channels as integers, so a
        // fractional alpha need not come back exactly.
        QVERIFY(qAbs(look.fill.alphaF() - Tint::selectedWash) < 0.01);
        QVERIFY(chip.isChecked());
        // The choice shows by shape too: the filled mark and a heavier edge.
        QVERIFY(look.markFilled);
        // A fresh chip, never turned on, serves as the unselected side of the comparison.
        QVERIFY(!SelectChip({.title = QStringLiteral("Act")}).look().markFilled);
        QVERIFY(look.outlineWidth > SelectChip({.title = QStringLiteral("Act")}).look().outlineWidth);
        QCOMPARE(chip.look().opacity, 1.0);
        // The chip is still on here. Disabling fades the whole of it, from an opacity of 1.0 to
        // 0.4.
        chip.setEnabled(false);
        QCOMPARE(chip.look().opacity, 0.4);
    }

    void aSelectedChipStandsOutWithoutColourAlone_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }
    void aSelectedChipStandsOutWithoutColourAlone()
    {
        // This local hides the class's dark() helper, so colours in this test are resolved with
        // the flag itself.
        QFETCH(bool, dark);
        // Has to come before the looks are taken, since a look holds colours already resolved for
        // the theme of that moment.
        Theme::instance().setPreferredDark(dark);
        SelectChip off({.title = QStringLiteral("Gentle")});
        SelectChip on({.title = QStringLiteral("Strict"), .on = true});
        const SelectChip::Look offLook = off.look();
        const SelectChip::Look onLook = on.look();
        // Its edge reads 3:1 against the unselected tile beside it and the
        // ground under both; its mark 3:1 against its own wash.
        const QColor ground = Ink::surface.resolve(dark);
        // A fill can be a translucent wash, and a contrast ratio needs the colour that is finally
        // seen, so both fills are first blended over the ground.
        const QColor offFill = Contrast::over(offLook.fill, ground);
        const QColor onFill = Contrast::over(onLook.fill, ground);
        QVERIFY(Contrast::ratio(onLook.outline, offFill) >= Contrast::nonText);
        QVERIFY(Contrast::ratio(onLook.outline, ground) >= Contrast::nonText);
        QVERIFY(Contrast::ratio(onLook.markColor, onFill) >= Contrast::nonText);
        QVERIFY(onLook.markFilled && !offLook.markFilled);
        // The theme outlives this test, and the others expect the dark colours.
        Theme::instance().setPreferredDark(true);
    }

    void chipsKeepTheirWidthAndAGroupSharesOne()
    {
        SelectChip beat({.title = QStringLiteral("200"), .detail = QStringLiteral("beat")});
        SelectChip longScene({.title = QStringLiteral("900"), .detail = QStringLiteral("long scene")});
        // Measured while off. A selected chip sets its title in semibold, and its width must not
        // move when that happens, or its neighbours would shift on every choice.
        const int off = beat.sizeHint().width();
        beat.setOn(true);
        QCOMPARE(beat.sizeHint().width(), off);
        // Raises each chip's minimum width to the widest hint among them. Here "long scene"
        // decides, so `beat` takes that width and `longScene` keeps its own.
        Kit::shareOneWidth({&beat, &longScene});
        QCOMPARE(beat.minimumWidth(), longScene.sizeHint().width());
        QCOMPARE(longScene.minimumWidth(), longScene.sizeHint().width());
    }

    void selectChipClicksAndAccessibility()
    {
        // The detail is present but empty, so the name must come out as "Strict" with no comma
        // trailing after it.
        SelectChip chip({.title = QStringLiteral("Strict"), .detail = QString(), .busy = true});
        chip.resize(chip.sizeHint());
        QCOMPARE(chip.accessibleName(), QStringLiteral("Strict"));
        QSignalSpy clicked(&chip, &QAbstractButton::clicked);
        QTest::mouseClick(&chip, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1); // a busy chip still runs its action
        QVERIFY(!chip.isOn());        // and does not change its own state
        QVERIFY(!chip.isChecked());
        chip.setDetail(QStringLiteral("Rules are enforced"));
        // The name is put together again when the detail changes, with title and detail joined by
        // a comma.
        QCOMPARE(chip.accessibleName(), QStringLiteral("Strict, Rules are enforced"));
        chip.setEnabled(false);
        // The chip is still busy here, which did not stop the earlier click, so it is being
        // disabled that holds the count at 1.
        QTest::mouseClick(&chip, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
    }

    void busyChipIsWider()
    {
        SelectChip chip({.title = QStringLiteral("Gemma")});
        // Taken before setBusy(), which changes the hint: a chip asking for 80 when idle must ask
        // for 80 + 8 + 14 = 102 when busy.
        const int idle = chip.sizeHint().width();
        chip.setBusy(true);
        // The spinner and the gap before it: idle, the padding is even.
        QCOMPARE(chip.sizeHint().width(), idle + 8 + 14);
    }

    void stackedChipWrapsItsDetail()
    {
        SelectChip chip({.title = QStringLiteral("Idea"),
                         .detail = QStringLiteral("A long detail that has to wrap over several lines when narrow"),
                         .stacked = true});
        QVERIFY(chip.hasHeightForWidth());
        // At 140 the detail breaks over more lines than at 1000, so the narrower width has to ask
        // for more height.
        QVERIFY(chip.heightForWidth(140) > chip.heightForWidth(1000));
        // The same kind of chip without `stacked` has a height that does not depend on its width,
        // so a layout can go by its size hint alone.
        SelectChip flat({.title = QStringLiteral("Idea"), .detail = QStringLiteral("A long detail")});
        QVERIFY(!flat.hasHeightForWidth());
    }

    void sectionLabelAndRule()
    {
        SectionLabel label(QStringLiteral("Story idea"));
        QCOMPARE(label.shownText(), QStringLiteral("STORY IDEA"));
        // Upper-casing can change a text's length, here from 6 letters to 7, so positions in the
        // shown text need not match those in the original.
        QCOMPARE(SectionLabel(QStringLiteral("straße")).shownText(), QStringLiteral("STRASSE"));
        QCOMPARE(label.font().letterSpacing(), 1.5);
        Rule rule(16);
        QCOMPARE(rule.height(), 1);
        // The maximum is fixed as well as the height, which keeps a layout from stretching the
        // line into a band.
        QCOMPARE(rule.maximumHeight(), 1);
    }

    void noticeParts_data()
    {
        // The kind travels as an int and is cast back to Notice::Kind in the test, so the numbers
        // in the rows depend on the order of that enum.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<bool>("title");
        QTest::addColumn<bool>("action");
        QTest::addColumn<bool>("detailShown");
        QTest::addColumn<bool>("buttonShown");
        QTest::newRow("trouble, full") << 0 << "Your story is as you left it." << true << true << true << true;
        QTest::newRow("empty detail") << 1 << "" << true << true << false << true;
        // A button needs both a title and something to run. This row and the next each leave one
        // out, and neither may show a button.
        QTest::newRow("title without action") << 0 << "x" << true << false << true << false;
        QTest::newRow("action without title") << 1 << "x" << false << true << true << false;
    }
    void noticeParts()
    {
        QFETCH(int, kind);
        QFETCH(QString, detail);
        QFETCH(bool, title);
        QFETCH(bool, action);
        QFETCH(bool, detailShown);
        QFETCH(bool, buttonShown);
        // Declared before the notice because the action captures it by reference and must not
        // outlive it.
        int ran = 0;
        Notice notice({.kind = Notice::Kind(kind),
                       .message = QStringLiteral("<b>Host</b> said no"),
                       .detail = detail,
                       .actionTitle = title ? std::optional<QString>(QStringLiteral("Try again")) : std::nullopt,
                       .action = action ? std::function<void()>([&ran] { ++ran; }) : std::function<void()>()});
        // With plain text the message's tags appear as typed characters and are not read as
        // formatting.
        QCOMPARE(notice.messageLabel()->textFormat(), Qt::PlainText);
        // A part that is not shown is a null pointer, not a hidden widget, so callers have to test
        // for it. An empty detail counts as none.
        QCOMPARE(notice.detailLabel() != nullptr, detailShown);
        if (notice.detailLabel())
            QCOMPARE(notice.detailLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(notice.actionButton() != nullptr, buttonShown);
        if (notice.actionButton()) {
            // The button's title takes the tone of its notice. Resolving with true picks the dark
            // variant, which is the theme in force.
            QCOMPARE(notice.actionButton()->look().text, Notice::tone(notice.kind()).resolve(true));
            notice.actionButton()->click();
            QCOMPARE(ran, 1);
        }
    }

    void noticeJoinsMessageAndDetailOnce_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("message with its full stop")
            << "Quillmere is not answering right now."
            << "Try again in a moment."
            << "Quillmere is not answering right now. Try again in a moment.";
        // A full stop is added only where the message does not end its own sentence: "Saved" gains
        // one, while a question mark or an ellipsis is followed by a space alone.
        QTest::newRow("message without one") << "Saved"
                                             << "Carry on."
                                             << "Saved. Carry on.";
        QTest::newRow("question") << "Still there?"
                                  << "Sign in again."
                                  << "Still there? Sign in again.";
        QTest::newRow("ellipsis") << "Checking your saved story…"
                                  << "Hold on."
                                  << "Checking your saved story… Hold on.";
        // With no detail the message stands alone, without a trailing space.
        QTest::newRow("no detail") << "Your sign-in has expired."
                                   << ""
                                   << "Your sign-in has expired.";
    }
    void noticeJoinsMessageAndDetailOnce()
    {
        QFETCH(QString, message);
        QFETCH(QString, detail);
        QFETCH(QString, spoken);
        Notice notice({.kind = Notice::Kind::trouble, .message = message, .detail = detail});
        QCOMPARE(notice.accessibleName(), spoken);
        // Catches a doubled full stop in any row. The ellipsis is a single character, so it does
        // not trip this.
        QVERIFY(!notice.accessibleName().contains(QStringLiteral("..")));
    }

    void emberButtonNameFollowsItsTitle()
    {
        EmberButton begin(QStringLiteral("Begin"), {std::nullopt, true});
        // No accessible name has been set on this button, so its name has to keep up with the
        // title.
        begin.setText(QStringLiteral("Beginning…"));
        QCOMPARE(begin.accessibleName(), QStringLiteral("Beginning…"));
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(&begin);
        QVERIFY(spoken);
        QCOMPARE(spoken->text(QAccessible::Name), QStringLiteral("Beginning…"));
        begin.setText(QStringLiteral("Begin"));
        // Read through the interface obtained before the title changed back, so a screen reader
        // holding on to it hears the new title too.
        QCOMPARE(spoken->text(QAccessible::Name), QStringLiteral("Begin"));
        // A name of its own stays whatever the title says.
        EmberButton named(QStringLiteral("Edit"));
        // Set before the title changes: once given, an explicit name is not replaced by later
        // calls to setText().
        named.setAccessibleName(QStringLiteral("Edit the notes"));
        named.setText(QStringLiteral("Editing…"));
        QCOMPARE(named.accessibleName(), QStringLiteral("Edit the notes"));
    }

    void formControlsTakeTheWheelOnlyWhenFocused_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("changes");
        for (const char* control : {"slider", "picker", "spin field"}) {
            QTest::addRow("%s, unfocused", control) << control << false << false;
            QTest::addRow("%s, focused", control) << control << true << true;
        }
        // A scroll bar exists to be scrolled, so it is the exception and answers the wheel without
        // the focus.
        QTest::newRow("scroll bar, unfocused") << "scroll bar" << false << true;
    }
    void formControlsTakeTheWheelOnlyWhenFocused()
    {
        QFETCH(QString, control);
        QFETCH(bool, focused);
        QFETCH(bool, changes);
        // A tall page in a scroll area, with the control on it.
        QScrollArea area;
        auto* page = new QWidget;
        // Far taller than the 400 the area gets, so the page has somewhere to scroll when the
        // control lets the wheel pass.
        page->setFixedSize(300, 2000);
        auto* column = new QVBoxLayout(page);
        // Somewhere else for the focus to rest in the rows where the control must not have it.
        auto* other = new QSpinBox(page);
        column->addWidget(other);
        QAbstractSlider* slider = nullptr;
        QComboBox* picker = nullptr;
        QSpinBox* spin = nullptr;
        QWidget* widget = nullptr;
        // Each branch sets `widget` and exactly one of the three typed pointers, which the later
        // code relies on to read the value. Starting values lie inside the range, so a turn in
        // either direction could move them.
        if (control == "slider") {
            widget = slider = new QSlider(Qt::Horizontal, page);
            slider->setRange(0, 100);
            slider->setValue(50);
        } else if (control == "picker") {
            widget = picker = new QComboBox(page);
            picker->addItems(
                {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
            picker->setCurrentIndex(1);
        } else if (control == "spin field") {
            widget = spin = new QSpinBox(page);
            spin->setValue(50);
        } else {
            widget = slider = new QScrollBar(Qt::Vertical, page);
            slider->setRange(0, 100);
            slider->setValue(50);
        }
        column->addWidget(widget);
        column->addStretch(1);
        // The scroll area takes ownership of the page, and the controls on it go with it.
        area.setWidget(page);
        area.resize(320, 400);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QApplication::setActiveWindow(&area);
        // The wheel never hands a picker the focus on its way.
        QVERIFY(widget->focusPolicy() != Qt::WheelFocus);
        if (focused)
            widget->setFocus();
        else
            other->setFocus();
        // Window activation and focus can arrive through the event loop, so this polls until they
        // settle instead of checking once.
        QTRY_COMPARE(widget->hasFocus(), focused);
        const auto value = [&] {
            return slider ? slider->value() : picker ? picker->currentIndex() : spin->value();
        };
        const int before = value();
        QScrollBar* pageBar = area.verticalScrollBar();
        // Starts partway down, so a page that scrolls toward the reader must end above 200.
        pageBar->setValue(200);
        // A turn toward the reader: down the page, or a value down.
        QWidget* target = spin ? spin->findChild<QWidget*>() : widget;
        // A spin box is covered by its inner line edit, which is what the pointer would really be
        // over, so the wheel is turned there. The other controls take it directly.
        testsupport::turnWheel(target ? target : widget, -1);
        QCOMPARE(value() != before, changes);
        // It is not enough for the control to ignore the turn: the event also has to travel on to
        // the page, or the reader would be stuck over the control.
        if (!changes)
            QVERIFY2(pageBar->value() > 200, "the page scrolls in the control's place");
        // The turn itself must not move the focus onto a control that lacked it.
        QVERIFY(!widget->hasFocus() || focused);
    }

    void noticeTones()
    {
        QCOMPARE(Notice::tone(Notice::Kind::trouble), Tint::danger);
        QCOMPARE(Notice::glyph(Notice::Kind::trouble), QStringLiteral("exclamationmark.triangle"));
        // Information is never tinted like a problem.
        QCOMPARE(Notice::tone(Notice::Kind::info), Tint::info);
        // The two are compared as adaptive colours, not as resolved for one scheme.
        QVERIFY(Notice::tone(Notice::Kind::info) != Ink::arcane);
        QCOMPARE(Notice::glyph(Notice::Kind::info), QStringLiteral("info.circle"));
    }

    void settingRowKeepsTitleAsPlainText()
    {
        auto* control = new QLabel(QStringLiteral("x"));
        SettingRow row(QStringLiteral("<i>Voice</i>"), control);
        QVERIFY(row.minimumHeight() >= 32);
        QCOMPARE(row.control(), control);
        const auto labels = row.findChildren<QLabel*>();
        // The control passed in is a label too, and its text format is its maker's business, so it
        // is left out of the check.
        for (QLabel* l : labels)
            if (l != control)
                QCOMPARE(l->textFormat(), Qt::PlainText);
    }

    void fieldPairStacksWhenNarrow()
    {
        auto* a = new QLabel(QStringLiteral("A field of some width"));
        auto* b = new QLabel(QStringLiteral("Another field"));
        FieldPair pair(a, b);
        // Shown so that each resize below is laid out at once and the children's geometry can be
        // read.
        pair.show();
        // The narrowest width that holds both with the gap of 12. For hints of 120 and 90 that is
        // 222: side by side at 222, stacked at 221.
        const int wide = a->sizeHint().width() + 12 + b->sizeHint().width();
        QVERIFY(pair.fitsSideBySide(wide));
        QVERIFY(!pair.fitsSideBySide(wide - 1));
        pair.resize(wide, 100);
        // QRect::right() is left + width - 1, hence the extra 1. A first field covering 0 to 119
        // with the second starting at 132 gives 132 - 119 - 1 = 12.
        QCOMPARE(b->geometry().left() - a->geometry().right() - 1, 12);
        pair.resize(wide - 1, 200);
        // The same reckoning downward, with a gap of 14 once the fields are stacked.
        QCOMPARE(b->geometry().top() - a->geometry().bottom() - 1, 14);
        QVERIFY(!pair.isSideBySide());
    }

    void imageDecode()
    {
        // Bytes that cannot be decoded give an empty optional, and so does an empty array, so
        // callers check for a value and need no error handling of their own.
        QCOMPARE(ImageDecode::decode(QByteArray("not an image")).has_value(), false);
        QCOMPARE(ImageDecode::decode(QByteArray()).has_value(), false);
        QImage image(1200, 800, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray bytes;
        // The buffer writes into `bytes`, so the PNG is made in memory and the test needs no image
        // file beside it.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&buffer, "PNG"));
        const auto decoded = ImageDecode::decode(bytes);
        QVERIFY(decoded.has_value());
        // 1200 / 800 = 1.5, so the aspect is width over height.
        QCOMPARE(decoded->aspect, 1.5);
        QCOMPARE(decoded->image.size(), QSize(1200, 800));
    }

    void imageDecodeRefusesHugeImages()
    {
        // A tiny file that announces an enormous image is refused before
        // anything is allocated for its pixels.
        QByteArray header("P5\n20000 20000\n255\n");
        // The header is that of a binary grey PGM announcing 20000 * 20000 = 400 million pixels,
        // and only these 16 bytes follow it.
        header.append(QByteArray(16, '\0'));
        QCOMPARE(ImageDecode::decode(header).has_value(), false);
    }

    // The menu bar's overflow button keeps the stock picture, read only when
    // it is drawn (not as every window's menu bar is made).
    void theMenuBarsOverflowButtonKeepsItsPicture()
    {
        // A fresh Fusion style supplies the stock pictures to compare with. The factory hands
        // ownership to its caller, hence the unique_ptr.
        std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        for (const QStyle::StandardPixmap which :
             {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
            const QIcon icon = QApplication::style()->standardIcon(which);
            QVERIFY(!icon.isNull());
            // Asking for a pixmap makes the icon produce its picture, so one that is read late has
            // to turn up here and not come out empty.
            const QImage drawn = icon.pixmap(QSize(16, 16)).toImage();
            QVERIFY(!drawn.isNull());
            // QImage's comparison goes by content, so the two pictures must match pixel for pixel
            // at this size.
            QCOMPARE(drawn, fusion->standardIcon(which).pixmap(QSize(16, 16)).toImage());
        }
    }
};

// Supplies main() with the QApplication that widgets need. The class is declared in a .cpp, so its
// moc output is included after it.
QTEST_MAIN(TestControls)
#include "tst_controls.moc"
