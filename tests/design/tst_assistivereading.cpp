// What assistive technology reads of the kit and what its actions do, read
// back through the accessibility interface: every action of a kit button
// runs the button's own click, Return presses a focused button as Space
// does, a picker is named by its label, the status element announces, the
// long-text editors read a very long paragraph with its own spaces, a
// column's children come in the order they stand, and the focus a disabled
// button leaves goes to a named place, never through the next control.

#include "announcer.h"
#include "buttonmaker.h"
#include "clickguard.h"
#include "disclosure.h"
#include "emberbutton.h"
#include "focustrail.h"
#include "fonts.h"
#include "glyphbutton.h"
#include "inkfield.h"
#include "inklabel.h"
#include "kit.h"
#include "longtext.h"
#include "pastedtext.h"
#include "prose.h"
#include "proseview.h"
#include "picker.h"
#include "scrollpane.h"
#include "selectchip.h"
#include "stampedkeys.h"
#include "studiofield.h"
#include "toggleswitch.h"
#include "tokeneditor.h"

#include <QAccessible>
#include <QTextLayout>
#include <QTextBlock>
#include <QPlainTextEdit>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QTextDocument>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using testsupport::FocusTrail;
using testsupport::stampedKey;

namespace {

using Maker = ButtonMaker;

QString longParagraph()
{
    QString text;
    while (text.size() < 20000)
        text += QStringLiteral("The tide comes in over the stones and goes out again ");
    return text;
}

} // namespace


class TestAssistiveReading : public QObject {
    Q_OBJECT

private slots:
    // "Toggle" on a switch asks as a click does and changes nothing by itself.
    void toggleOnASwitchAsksAsAClickDoes()
    {
        ToggleSwitch toggle;
        toggle.show();
        QSignalSpy asked(&toggle, &ToggleSwitch::toggleRequested);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&toggle);
        QVERIFY(a && a->actionInterface());
        QVERIFY(a->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        a->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.at(0).at(0).toBool(), true);
        QVERIFY(!a->state().checked); // the owner has not said so yet
        toggle.setOn(true);
        QVERIFY(a->state().checked);
        a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked.at(1).at(0).toBool(), false);
        toggle.setEnabled(false);
        a->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(asked.size(), 2);
    }

    // "Toggle" on a disclosure opens and closes it as a click does.
    void toggleOnADisclosureOpensIt()
    {
        Disclosure section(QStringLiteral("Story focus"), std::nullopt, false, new QLabel(QStringLiteral("x")));
        section.show();
        QSignalSpy changed(&section, &Disclosure::openChanged);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(section.header());
        QVERIFY(a && a->actionInterface());
        a->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(changed.size(), 1);
        QVERIFY(section.isOpen());
        QVERIFY(section.content()->isVisible());
        QVERIFY(a->state().checked);
        a->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(!section.isOpen());
        QVERIFY(!a->state().checked);
    }

    void pressIsAClick_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::newRow("button") << Maker([] { return new EmberButton(QStringLiteral("Begin")); });
        QTest::newRow("glyph") << Maker([] {
            return new GlyphButton(QStringLiteral("plus"), QStringLiteral("Add"), std::nullopt, Ink::muted);
        });
        QTest::newRow("chip") << Maker([] { return new SelectChip({.title = QStringLiteral("Gentle")}); });
        QTest::newRow("switch") << Maker([] { return new ToggleSwitch; });
    }

    // Every action a kit button offers clicks it; while busy none does.
    void pressIsAClick()
    {
        QFETCH(Maker, make);
        std::unique_ptr<QAbstractButton> button(make());
        button->show();
        QSignalSpy clicked(button.get(), &QAbstractButton::clicked);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(button.get());
        QVERIFY(a && a->actionInterface());
        const QStringList actions = a->actionInterface()->actionNames();
        QVERIFY(actions.contains(QAccessibleActionInterface::pressAction()));
        for (const QString& action : actions)
            a->actionInterface()->doAction(action);
        QCOMPARE(clicked.size(), actions.size());
        QVERIFY(!button->isChecked() || qobject_cast<SelectChip*>(button.get()));
        ClickGuard::setBusy(button.get(), true);
        for (const QString& action : actions)
            a->actionInterface()->doAction(action);
        QCOMPARE(clicked.size(), actions.size());
    }

    void returnPressesTheFocusedButton_data() { pressIsAClick_data(); }

    // Return and Enter on a focused kit button press it, as Space does,
    // under the same double-press guard.
    void returnPressesTheFocusedButton()
    {
        QFETCH(Maker, make);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        QAbstractButton* button = make();
        column->addWidget(button);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        button->setFocus(Qt::TabFocusReason);
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        stampedKey(Qt::Key_Return, 1'000'000);
        QCOMPARE(clicked.size(), 1);
        stampedKey(Qt::Key_Enter, 2'000'000, Qt::KeypadModifier);
        QCOMPARE(clicked.size(), 2);
        // A modifier makes it another key.
        stampedKey(Qt::Key_Return, 3'000'000, Qt::ShiftModifier);
        QCOMPARE(clicked.size(), 2);
        ClickGuard::setBusy(button, true);
        stampedKey(Qt::Key_Return, 4'000'000);
        QCOMPARE(clicked.size(), 2);
    }

    // A picker is named by its label; its value is the chosen option.
    void aPickerIsNamedByItsLabel()
    {
        Picker picker;
        picker.addItems({QStringLiteral("Note"), QStringLiteral("Excerpt")});
        picker.setAccessibleName(QStringLiteral("Kind"));
        picker.show();
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&picker);
        QVERIFY(a);
        QCOMPARE(a->role(), QAccessible::ComboBox);
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Kind"));
        QCOMPARE(a->text(QAccessible::Value), QStringLiteral("Note"));
        picker.setCurrentIndex(1);
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Kind"));
        QCOMPARE(a->text(QAccessible::Value), QStringLiteral("Excerpt"));
        QCOMPARE(a->childCount(), 1);
    }

    // The status element is shown to assistive technology, and each
    // announcement becomes its name; also that of a scrolling pane, which
    // shows assistive technology only its viewport and bars.
    void announcementsChangeAShownStatus_data()
    {
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("box") << false;
        QTest::newRow("scrolling pane") << true;
    }

    void announcementsChangeAShownStatus()
    {
        QFETCH(bool, scrolls);
        std::unique_ptr<QWidget> made;
        if (scrolls) {
            auto* pane = new ScrollPane;
            pane->setWidget(new QLabel(QStringLiteral("A page that scrolls")));
            made.reset(pane);
        } else {
            made = std::make_unique<QWidget>();
        }
        QWidget& host = *made;
        host.resize(200, 100);
        StatusAnnouncer announcer(&host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QAccessibleInterface* status = QAccessible::queryAccessibleInterface(announcer.status());
        QVERIFY(status);
        QCOMPARE(status->role(), QAccessible::StatusBar);
        QVERIFY(!status->state().invisible);
        announcer.announce(QStringLiteral("Writing the passage…"));
        QCOMPARE(status->text(QAccessible::Name), QStringLiteral("Writing the passage…"));
        announcer.announce(QStringLiteral("Passage written."));
        QCOMPARE(status->text(QAccessible::Name), QStringLiteral("Passage written."));
        QVERIFY(!status->state().invisible);
        // Found in the host, as a screen reader walks the window.
        const std::function<bool(QAccessibleInterface*, int)> holds = [&](QAccessibleInterface* at, int depth) {
            if (at->object() == announcer.status())
                return true;
            for (int i = 0; depth < 4 && i < at->childCount(); ++i)
                if (QAccessibleInterface* child = at->child(i); child && holds(child, depth + 1))
                    return true;
            return false;
        };
        QVERIFY(holds(QAccessible::queryAccessibleInterface(&host), 0));
        QVERIFY(host.isAncestorOf(announcer.status()));
        // It draws nothing, takes no pointer and no focus.
        QVERIFY(announcer.status()->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(announcer.status()->focusPolicy(), Qt::NoFocus);
    }

    // The long-text editors read a paragraph held as several blocks with its
    // own spaces, in their value and their text.
    void longTextIsReadWithItsSpaces()
    {
        const QString text = longParagraph();
        GrowingTextEdit growing({2, 6}, 1.2);
        growing.setText(text);
        PlainTextEditor plain;
        plain.setText(text);
        LongText shown(text, QFont(), Ink::prose);
        for (QWidget* editor : std::initializer_list<QWidget*>{&growing, &plain, &shown}) {
            editor->resize(400, 200);
            editor->show();
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(editor);
            QVERIFY(a && a->textInterface());
            QCOMPARE(a->textInterface()->characterCount(), int(text.size()));
            QCOMPARE(a->text(QAccessible::Value), text);
            QCOMPARE(a->textInterface()->text(8180, 8210), text.mid(8180, 30));
            QVERIFY(!a->textInterface()->text(0, a->textInterface()->characterCount()).contains(QLatin1Char('\n')));
        }
        // An edit through it goes through the editor.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&growing);
        QVERIFY(a->editableTextInterface());
        a->editableTextInterface()->insertText(0, QStringLiteral("Then "));
        QCOMPARE(growing.text(), QStringLiteral("Then ") + text);
    }

    // A screen reader asked for the line at an offset reads the line as
    // drawn, as Qt's own text edit gives it, not the whole paragraph: in the
    // composer's field, the plain editor, the long text and a passage's prose
    // alike, a paragraph held in pieces included.
    void linesAreReadAsDrawn()
    {
        const QString shortText = QStringLiteral("The tide comes in over the stones and goes out again, "
                                                 "and the gulls follow it down the beach.\nA second paragraph.");
        const QString longText = longParagraph().left(9400) + QStringLiteral("\nThe end.");
        // Qt's own plain editor, the yardstick where no paragraph is held in pieces.
        QPlainTextEdit bare;
        bare.setFont(QFont());
        bare.resize(300, 200);
        bare.setPlainText(shortText);
        bare.show();
        QAccessibleInterface* yardstick = QAccessible::queryAccessibleInterface(&bare);
        QVERIFY(yardstick && yardstick->textInterface());
        for (const QString& text : {shortText, longText}) {
            GrowingTextEdit growing({2, 6}, 1.2);
            growing.setText(text);
            PlainTextEditor plain;
            plain.setFont(QFont());
            plain.setText(text);
            LongText shown(text, QFont(), Ink::prose);
            ProseView prose(14, Ink::prose);
            Prose::fill(prose.document(), Prose::attributed(text));
            for (QWidget* editor : std::initializer_list<QWidget*>{&growing, &plain, &shown, &prose}) {
                editor->resize(300, 200);
                editor->show();
                QAccessibleInterface* a = QAccessible::queryAccessibleInterface(editor);
                QVERIFY(a && a->textInterface());
                QAccessibleTextInterface* t = a->textInterface();
                QCOMPARE(t->text(0, t->characterCount()), text);
                // Walked line by line from the start, the lines are the text
                // with a space or a line break between them, and there are
                // as many as the editor draws.
                int drawn = 0;
                const auto* rich = qobject_cast<QTextEdit*>(editor);
                QTextDocument* document = rich ? rich->document() : qobject_cast<QPlainTextEdit*>(editor)->document();
                for (QTextBlock b = document->begin(); b.isValid(); b = b.next()) {
                    document->documentLayout()->blockBoundingRect(b);
                    drawn += b.layout()->lineCount();
                }
                int start = -1, end = -1, lines = 0;
                QString line = t->textAtOffset(0, QAccessible::LineBoundary, &start, &end);
                QCOMPARE(start, 0);
                while (true) {
                    ++lines;
                    QVERIFY2(line.size() < 200, qPrintable(QStringLiteral("a line of %1").arg(line.size())));
                    QCOMPARE(line, text.mid(start, end - start));
                    QVERIFY(!line.contains(u'\n'));
                    // The line at any offset within it is the same line.
                    int s2 = -1, e2 = -1;
                    QCOMPARE(t->textAtOffset((start + end) / 2, QAccessible::LineBoundary, &s2, &e2), line);
                    QCOMPARE(s2, start);
                    int next = -1, nextEnd = -1;
                    const QString after = t->textAfterOffset(start, QAccessible::LineBoundary, &next, &nextEnd);
                    if (after.isEmpty())
                        break;
                    QVERIFY(next >= end && next <= end + 1);
                    // And the line before the next is this one.
                    int before = -1, beforeEnd = -1;
                    QCOMPARE(t->textBeforeOffset(next, QAccessible::LineBoundary, &before, &beforeEnd), line);
                    start = next;
                    end = nextEnd;
                    line = after;
                    QVERIFY(lines < 10000);
                }
                QCOMPARE(end, text.size());
                QCOMPARE(lines, drawn);
                if (text == shortText && editor == &plain) {
                    // As Qt's own plain editor reads them.
                    for (const int offset : {0, 10, 40, 70, 90, int(text.size()) - 3}) {
                        int s1 = -1, e1 = -1, s2 = -1, e2 = -1;
                        QCOMPARE(t->textAtOffset(offset, QAccessible::LineBoundary, &s1, &e1),
                                 yardstick->textInterface()->textAtOffset(offset, QAccessible::LineBoundary, &s2, &e2));
                        QCOMPARE(s1, s2);
                        QCOMPARE(e1, e2);
                    }
                }
            }
        }
    }

    // A passage's long paragraph is read with its spaces where its pieces
    // meet, as the editors' are.
    void longProseIsReadWithItsSpaces()
    {
        const QString text = longParagraph().left(9400);
        ProseView prose(14, Ink::prose);
        Prose::fill(prose.document(), Prose::attributed(text));
        prose.resize(400, 300);
        prose.show();
        QVERIFY(prose.document()->blockCount() > 1);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&prose);
        QVERIFY(a && a->textInterface());
        QCOMPARE(a->textInterface()->characterCount(), int(text.size()));
        QCOMPARE(a->textInterface()->text(0, int(text.size())), text);
        QCOMPARE(a->textInterface()->text(8190, 8200), text.mid(8190, 10));
    }

    // Runs without spaces held in blocks that end between two characters
    // (ideographs, a long token) are read with nothing added where a block
    // ends, in the composer's field as typed into, the plain editor and the
    // long text: every character and its offset as the reader's text has it.
    void runsWithoutSpacesAreReadExactly_data()
    {
        QTest::addColumn<QString>("text");
        QString ideographs;
        for (int i = 0; ideographs.size() < 7000; ++i)
            ideographs += QChar(0x4e00 + (i * 37) % 5000);
        QString token;
        for (int i = 0; token.size() < 3000; ++i)
            token += QChar(u'a' + i % 26);
        QTest::newRow("ideographs") << ideographs;
        QTest::newRow("a token") << token;
        // 16,215 characters: words, a run of Chinese, a token, a line break.
        QTest::newRow("mixed") << (longParagraph().left(6000) + ideographs + token + QStringLiteral("\n") +
                                   longParagraph().left(215));
    }
    void runsWithoutSpacesAreReadExactly()
    {
        QFETCH(QString, text);
        GrowingTextEdit growing({2, 6}, 1.2);
        growing.resize(400, 200);
        growing.show();
        growing.setFocus();
        // Typed in, as a reader's paste comes: the keeper breaks it as it goes in.
        QApplication::clipboard()->setText(text);
        QTest::keyClick(&growing, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(growing.text(), text);
        PlainTextEditor plain;
        plain.setText(text);
        LongText shown(text, QFont(), Ink::prose);
        for (QWidget* editor : std::initializer_list<QWidget*>{&growing, &plain, &shown}) {
            editor->resize(400, 200);
            editor->show();
            auto* rich = qobject_cast<QTextEdit*>(editor);
            const QTextDocument* document = rich ? rich->document() : qobject_cast<QPlainTextEdit*>(editor)->document();
            QVERIFY2(document->blockCount() > 2, "held in pieces");
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(editor);
            QVERIFY(a && a->textInterface());
            QCOMPARE(a->textInterface()->characterCount(), int(text.size()));
            QCOMPARE(a->text(QAccessible::Value), text);
            QCOMPARE(a->textInterface()->text(0, int(text.size())), text);
            QCOMPARE(a->textInterface()->text(1530, 1545), text.mid(1530, 15));
        }
    }

    // A row made later but laid out first is read first.
    void childrenFollowTheLayout()
    {
        QWidget column;
        auto* stack = new QVBoxLayout(&column);
        auto* foot = new QLabel(QStringLiteral("foot"), &column);
        stack->addWidget(foot);
        auto* second = new QLabel(QStringLiteral("second"), &column);
        stack->insertWidget(0, second);
        auto* first = new QLabel(QStringLiteral("first"), &column);
        stack->insertWidget(0, first);
        Kit::orderChildrenByLayout(stack);
        column.show();
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&column);
        QList<QObject*> read;
        for (int i = 0; i < a->childCount(); ++i)
            read << a->child(i)->object();
        QCOMPARE(read, (QList<QObject*>{first, second, foot}));
    }

    // A splitter's panes are read and walked by Tab leading to trailing, as
    // it shows them: Qt puts each pane it takes first among its children,
    // so unordered the page beside a sidebar would be read, and tabbed to,
    // before the sidebar. Tab follows the split also before the children
    // are put in order.
    void aSplittersPanesAreReadAndTabbedAsShown_data()
    {
        QTest::addColumn<bool>("ordered");
        QTest::newRow("children put in order") << true;
        QTest::newRow("children as Qt left them") << false;
    }

    void aSplittersPanesAreReadAndTabbedAsShown()
    {
        QFETCH(bool, ordered);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* split = new QSplitter(Qt::Horizontal, &window);
        column->addWidget(split);
        auto* sidebar = new QWidget(split);
        sidebar->setAccessibleName(QStringLiteral("Sidebar"));
        split->addWidget(sidebar);
        auto* page = new QWidget(split);
        page->setAccessibleName(QStringLiteral("Page"));
        split->addWidget(page);
        auto* inspector = new QWidget(split);
        inspector->setAccessibleName(QStringLiteral("Inspector"));
        split->addWidget(inspector);
        const auto button = [](const QString& name, QWidget* pane) {
            auto* made = new QPushButton(name, pane);
            (new QVBoxLayout(pane))->addWidget(made);
            made->setFocusPolicy(Qt::StrongFocus);
            return made;
        };
        QPushButton* first = button(QStringLiteral("Library"), sidebar);
        QPushButton* second = button(QStringLiteral("Passage"), page);
        QPushButton* third = button(QStringLiteral("Memory"), inspector);
        if (ordered)
            Kit::orderChildrenBySplit(split);
        Kit::orderTabsByLayout(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        if (ordered) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(split);
            QStringList read;
            for (int i = 0; i < a->childCount(); ++i)
                if (QAccessibleInterface* child = a->child(i); !child->text(QAccessible::Name).isEmpty())
                    read << child->text(QAccessible::Name);
            QCOMPARE(read, (QStringList{"Sidebar", "Page", "Inspector"}));
        }

        first->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(first->hasFocus());
        QTest::keyClick(first, Qt::Key_Tab);
        QVERIFY(second->hasFocus());
        QTest::keyClick(second, Qt::Key_Tab);
        QVERIFY(third->hasFocus());
        QTest::keyClick(third, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(second->hasFocus());
    }

    // A labelled field is read as it stands: its label (and, in the studio,
    // the hold and write button beside it) before what lies under it. Each
    // makes the box under its label first, and was read so: a screen reader
    // moving on from the label passed the field by. A studio field is
    // tabbed the same way.
    void aFieldIsReadLabelFirst_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("read");
        QTest::newRow("studio field") << 0
                                      << QStringList{QStringLiteral("Story idea"), QStringLiteral("Lock Story idea"),
                                                     QStringLiteral("Write Story idea"), QStringLiteral("entry")};
        QTest::newRow("token list") << 1
                                    << QStringList{QStringLiteral("Secrets"), QStringLiteral("Remove A debt"),
                                                   QStringLiteral("entry"), QStringLiteral("Add")};
    }

    void aFieldIsReadLabelFirst()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, read);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* before = new QPushButton(QStringLiteral("Before"), &window);
        before->setFocusPolicy(Qt::StrongFocus);
        column->addWidget(before);
        StudioField* studio = nullptr;
        QWidget* field = nullptr;
        QWidget* entry = nullptr;
        if (kind == 0) {
            studio = new StudioField({.rawValue = QStringLiteral("premise"), .label = QStringLiteral("Story idea"),
                                      .lineRange = LineRange{3, 6}, .face = Fonts::ui(14)},
                                     &window);
            field = studio;
            entry = studio->entry();
        } else {
            auto* tokens = new TokenEditor(QStringLiteral("Secrets"), QStringLiteral("Add a secret"), true,
                                           {QStringLiteral("A debt")}, &window);
            field = tokens;
            entry = tokens->entry();
        }
        column->addWidget(field);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QStringList heard;
        const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* a) {
            for (int i = 0; i < a->childCount(); ++i) {
                QAccessibleInterface* child = a->child(i);
                if (child->object() == entry) {
                    heard << QStringLiteral("entry");
                    continue;
                }
                if (const QString name = child->text(QAccessible::Name); !name.isEmpty() && !child->state().invisible)
                    heard << name;
                walk(child);
            }
        };
        walk(QAccessible::queryAccessibleInterface(field));
        QCOMPARE(heard, read);

        if (!studio)
            return;
        before->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(before->hasFocus());
        QTest::keyClick(before, Qt::Key_Tab);
        QVERIFY(studio->lockToggle()->hasFocus());
        QTest::keyClick(studio->lockToggle(), Qt::Key_Tab);
        QVERIFY(studio->sparkleButton()->hasFocus());
        QTest::keyClick(studio->sparkleButton(), Qt::Key_Tab);
        QVERIFY(studio->entry()->hasFocus());
    }

    // A focused button disabled in a pane (done with what it was for) leaves
    // the focus with the closest named box around it, and no focus is told
    // on the control after it on the way.
    void aDisabledButtonLeavesTheFocusSomewhereNamed()
    {
        QWidget window;
        auto* outer = new QVBoxLayout(&window);
        auto* content = new QWidget;
        content->setAccessibleName(QStringLiteral("Character sheets & dice"));
        auto* column = new QVBoxLayout(content);
        auto* row = new QWidget(content);
        auto* buttons = new QHBoxLayout(row);
        auto* save = new EmberButton(QStringLiteral("Save sheets"), {}, row);
        auto* remove = new EmberButton(QStringLiteral("Remove character"), {}, row);
        save->setFocusPolicy(Qt::StrongFocus);
        remove->setFocusPolicy(Qt::StrongFocus);
        buttons->addWidget(save);
        buttons->addWidget(remove);
        column->addWidget(row);
        auto* pane = new ScrollPane(content);
        outer->addWidget(pane);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        save->setFocus(Qt::TabFocusReason);
        FocusTrail trail;
        save->setEnabled(false);
        QCOMPARE(QApplication::focusWidget(), content);
        QCOMPARE(trail.widgets(), QList<QWidget*>{content});
        // Enabled again, it takes the focus back.
        save->setEnabled(true);
        QCOMPARE(QApplication::focusWidget(), save);
    }

    // What only holds or decorates is passed over: an empty box, a box
    // holding only a drawn mark, and a label with no words are not there for
    // a screen reader; a box is met again once something is put in it, a
    // label once it has words, and a label is read exactly as it shows.
    void emptyBoxesAndWordlessLabelsArePassedOver()
    {
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* box = new QWidget(&window);
        auto* row = new QHBoxLayout(box);
        column->addWidget(box);
        auto* decorated = new QWidget(&window);
        auto* mark = new QWidget(decorated);
        Kit::hideFromAccessibility(mark);
        column->addWidget(decorated);
        auto* label = new InkLabel(QStringLiteral("  "), QFont(), Ink::muted, &window);
        column->addWidget(label);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto passedOver = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w)->state().invisible; };
        QVERIFY(passedOver(box));
        QVERIFY(passedOver(decorated));
        QVERIFY(passedOver(label));

        auto* inside = new InkLabel(QStringLiteral("Tom & Jerry's lantern"), QFont(), Ink::muted, box);
        row->addWidget(inside);
        inside->show();
        QVERIFY(!passedOver(box));
        QCOMPARE(QAccessible::queryAccessibleInterface(inside)->text(QAccessible::Name),
                 QStringLiteral("Tom & Jerry's lantern"));
        QCOMPARE(QAccessible::queryAccessibleInterface(inside)->role(), QAccessible::StaticText);
        label->setText(QStringLiteral("Saved"));
        QVERIFY(!passedOver(label));
        // A box named for what it is stays, empty or not.
        decorated->setAccessibleName(QStringLiteral("Portrait"));
        QVERIFY(!passedOver(decorated));
    }
};

QTEST_MAIN(TestAssistiveReading)
#include "tst_assistivereading.moc"
