// The tabletop page: the character sheet editor, the page's working copy of
// the sheets with its unsaved drafts, saving and the mode switch, and the dice
// with their rows and "Write the result", driven as a reader uses them
// against the stand-in host.

#include "emptystate.h"
#include "emberbutton.h"
#include "fieldbox.h"
#include "glyphbutton.h"
#include "inkfield.h"
#include "laterrequest.h"
#include "powers/charactersheeteditor.h"
#include "powers/directorpage.h"
#include "powers/readerpowerspresentation.h"
#include "powers/readerpowersview.h"
#include "powers/tabletoppage.h"
#include "powers/tabletoprules.h"
#include "readingtesting.h"
#include "scrollpane.h"
#include "root/readerpowersholder.h"
#include "storyclienterror.h"
#include "windowtesting.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTextEdit>

#include <functional>

using namespace readingtesting;
using storyhost::Json;
// Request bodies as the host read them, compared without regard to key order.
using Body = nlohmann::json;

namespace {

// Replaces the field's text as a reader does, key by key.
void retype(QLineEdit* field, const QString& text)
{
    // With the old text selected, the first key typed replaces it. An empty text would send no
    // keys at all and leave the old one standing, so that case presses Backspace on the selection
    // instead.
    field->selectAll();
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        QTest::keyClicks(field, text);
}

// Gives the story's reader object for writing in place, making one with empty lists when it is
// missing or not an object. An existing one is kept, so a shape can call this several times and
// add to the same sheets and rolls.
Json& readerOf(Json& story)
{
    // The is_object() test matters as well as contains(): a story may carry the key with a null
    // value, and that must be replaced before anything is indexed below it.
    if (!story.contains("reader") || !story["reader"].is_object())
        story["reader"] = Json{{"keepsakes", Json::array()}, {"rolls", Json::array()}};
    return story["reader"];
}

// Many tests below count on these numbers: "Strength (+2)" and "Luck (-1)" in the attribute
// picker, and 2 as the modifier that a retyped field must return to before the page is clean
// again.
Json sheetJson(const std::string& id, const std::string& name)
{
    return Json{{"id", id},
                {"name", name},
                {"description", ""},
                {"attributes", Json::array({Json{{"name", "Strength"}, {"modifier", 2}},
                                            Json{{"name", "Luck"}, {"modifier", -1}}})},
                {"resources", Json::array({Json{{"name", "Vitality"}, {"current", 7}, {"maximum", 10}}})},
                {"inventory", Json::array()}};
}

// Builds a roll as the host would store it, with the total worked out from its parts: dice {4, 6}
// and modifier 2 give 12. The expression is fixed at "2d6" whatever the dice are, so a test that
// shows the expression has to overwrite it.
Json rollJson(const std::string& id, const std::string& label, std::vector<int64_t> dice, int64_t modifier,
              std::optional<int64_t> target = {}, std::optional<bool> success = {})
{
    int64_t total = modifier;
    for (int64_t die : dice)
        total += die;
    Json roll{{"id", id},          {"expression", "2d6"},  {"label", label}, {"dice", dice},
              {"modifier", modifier}, {"total", total}, {"sequence", 1}, {"createdAt", storyhost::hostTimestamp(1)}};
    // A missing target or success stays out of the object rather than being written as null or
    // false, which lets a test have a roll with a target but no recorded outcome.
    if (target)
        roll["target"] = *target;
    if (success)
        roll["success"] = *success;
    return roll;
}

// Story "s1" in tabletop mode with two saved sheets, open on a ready connection.
void tabletopStory(Json& story)
{
    // The mode has to be this exact spelling; modeIsComparedExactly shows that other capitals or
    // padding leave the page inactive.
    story["settings"]["gameMode"] = "tabletop";
    readerOf(story)["game"] = Json{{"sheets", Json::array({sheetJson("A", "Ada"), sheetJson("B", "Bram")})}};
}

// A tabletop page in a plain window against its own host and store. The harness is declared first
// and so destroyed last: the window takes the page down with it while the store the page points to
// still exists.
struct TablePage {
    testsupport::StoreHarness h;
    std::unique_ptr<QWidget> window;
    int leaves = 0;
    TabletopPage* page = nullptr;

    // The shape edits the stored story before the store reads it. With openStory false the store
    // has no story at all, and with probe false the connection is never made ready; both are
    // states the page has to cope with.
    explicit TablePage(std::function<void(Json&)> shape = tabletopStory, bool openStory = true, bool probe = true)
    {
        {
            // The lock is held for this block alone, so it is released before the store's first
            // request reaches the host.
            auto guard = h.host().lock();
            Json& story = storyhost::seedStory(h.host().state(), "s1", 3);
            if (shape)
                shape(story);
        }
        if (probe)
            finish(h.store().probe({.announced = true, .catchUp = true}));
        if (openStory)
            finish(h.store().open(QStringLiteral("s1")));
        // Forgets the requests made while setting up, so that a test's counts and lastBody() see
        // just what the page itself sent.
        h.host().clearRequests();
        window = std::make_unique<QWidget>();
        window->resize(700, 1400);
        // A layout built with a widget as its parent installs itself there, which is why show()
        // can reach it through window->layout().
        new QVBoxLayout(window.get());
        show();
    }
    ~TablePage() { settle(); }
    // A fresh page, as the router builds one each time the page is opened.
    void show()
    {
        // The old page is deleted at once, not later, so two pages with the same object names are
        // never in the window together. The store outlives it, and an unsaved draft can reach the
        // new page only through the store.
        if (page) {
            page->hide();
            delete page;
        }
        page = new TabletopPage(PowersContext{.store = &h.store(), .leave = [this] { ++leaves; }});
        window->layout()->addWidget(page);
        window->show();
        page->show();
        settle();
    }
    StoryStore& store() { return h.store(); }
    storyhost::StoryHost& host() { return h.host(); }
    void settle() { testsupport::settleWindow(); }
    template <class T = QAbstractButton> T* find(const QString& name) { return testsupport::findIn<T>(window.get(), name); }
    QLineEdit* line(const QString& name) { return find<QLineEdit>(name); }
    // QVERIFY2 returns from this helper alone: a missing button is recorded as a failure, but the
    // calling test goes on to its next line. Clicking a disabled button does nothing, as for a
    // reader.
    void click(const QString& name)
    {
        auto* button = find(name);
        QVERIFY2(button, qPrintable(name));
        button->click();
    }
    // Changes the stored story on the host and has the store re-read it.
    void changeOnHost(const std::function<void(Json&)>& change)
    {
        {
            auto guard = host().lock();
            Json& story = host().state().stories["s1"];
            change(story);
            // A real change raises the revision by one, as a roll does in rollRequests. Doing the
            // same here keeps the stored story consistent with the revision the store sends back
            // with its next save.
            story["revision"] = story["revision"].get<int64_t>() + 1;
        }
        // The lock is already released here, so the host can answer the re-read. Settling
        // afterwards lets the page take in the new story before the test looks at it.
        finish(store().refreshStory());
        settle();
    }
    // Gives the newest matching request. Without one the result is a null value, which dumps as
    // "null" and so fails a comparison with a real body instead of reading past the end of an
    // empty list.
    Body lastBody(const std::string& method, const std::string& pattern)
    {
        const auto requests = host().requests(method, pattern);
        return requests.empty() ? Body() : requests.back().json();
    }
};

// Sorted keys, so two bodies compare as text.
QString dumped(const Body& body)
{
    // The dump keeps JSON types apart, so the number 2 and the string "2" do not compare equal,
    // and a failing QCOMPARE prints both bodies.
    return QString::fromStdString(body.dump());
}

// The sheet over a window, as the reading screen presents it, on story "s1"
// in tabletop mode with one roll "r1" labelled "Climb".
struct TabletopSheet : testsupport::OpenedStory {
    // The presentation is given pointers to the holder, the window and the store. Members go in
    // reverse order and the base class last, so the window is destroyed while the holder and the
    // store are still there.
    ReaderPowersHolder holder;
    std::unique_ptr<QWidget> window;
    ReaderPowersPresentation* presentation = nullptr;

    TabletopSheet()
        : OpenedStory({.turns = 3, .shape = [](storyhost::HostState&, Json& story) {
                           tabletopStory(story);
                           Json roll = rollJson("r1", "Climb", {4}, 0);
                           // rollJson() writes "2d6", which would not fit a single die of 4, so
                           // the expression is replaced before the roll is stored.
                           roll["expression"] = "d20";
                           readerOf(story)["rolls"].push_back(roll);
                       }})
    {
        window = std::make_unique<QWidget>();
        window->resize(900, 900);
        presentation = new ReaderPowersPresentation({.store = &h.store(), .holder = &holder, .host = window.get()});
        window->show();
    }
    ~TabletopSheet()
    {
        // Writing a result starts a passage, and a test may end as soon as that request is
        // counted. Waiting here lets the passage finish before the window and the store are taken
        // apart.
        QTRY_VERIFY(!h.store().isGenerating());
        settle();
    }
    // The dialog is not opened directly: setting a target on the holder makes the presentation
    // show it, which may take a turn of the event loop, hence the wait.
    void open(ReaderPowerScreen screen)
    {
        holder.setTarget(ReaderPowersTarget{.screen = screen});
        QTRY_VERIFY(presentation->dialog());
        settle();
    }
    QDialog* dialog() { return presentation->dialog(); }
    ReaderPowersView* view() { return dialog() ? dialog()->findChild<ReaderPowersView*>() : nullptr; }
    // Call this only while the dialog is open, since view() is null otherwise. It is null itself
    // when some other page is on top, which lets a test check that the tabletop page is the one
    // showing.
    TabletopPage* page() { return qobject_cast<TabletopPage*>(view()->topPage()); }
    template <class T = QAbstractButton> T* find(const QString& name) { return testsupport::findIn<T>(dialog(), name); }
    void settle() { testsupport::settleWindow(); }
};

// One press or release of the left button at `at` in `window`, with the
// event time the window system would stamp on it.
void pointer(QWindow* window, QPoint at, QEvent::Type type, int timestamp)
{
    // Qt's mouse events carry the buttons still held after the event, so a release reports none
    // although the left button is the one that changed.
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    // Going in at the window system's level lets the caller choose the timestamp. The double-click
    // tests need that: the gap between clicks is then a number in the test and not the time the
    // machine happens to take.
    qt_handleMouseEvent(window, at, window->mapToGlobal(at), held, Qt::LeftButton, type, Qt::NoModifier,
                        timestamp);
    QCoreApplication::processEvents();
    // Later simulated clicks come after this one.
    QTest::lastMouseTimestamp = std::max(QTest::lastMouseTimestamp, timestamp + 1000);
}

void clickAt(QWindow* window, QPoint at, int timestamp)
{
    // The release comes 10 ms after its press, so the timestamp given here is that of the press,
    // and gaps between clicks are measured from press to press.
    pointer(window, at, QEvent::MouseButtonPress, timestamp);
    pointer(window, at, QEvent::MouseButtonRelease, timestamp + 10);
}

} // namespace

// A slot ending in _data supplies the rows for the slot of the same name, which QTest runs once
// per row. Fixtures are built inside the slots, so what can carry over is process-wide: the
// default locale, reset in cleanup(), and QTest's mouse timestamp, which pointer() moves forward.
class TestTabletop : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test and each data row. Without it a German default locale set by one row
    // would change how numbers are read and shown in the tests that follow.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // ---- The character sheet editor -------------------------------------------

    void editorRowsArePositions()
    {
        Domain::CharacterSheet sheet;
        sheet.id = QStringLiteral("S");
        for (const char* name : {"Body", "Wits", "Resolve"})
            sheet.attributes.append({.name = QString::fromLatin1(name), .modifier = 1});
        CharacterSheetEditor editor(sheet);
        QSignalSpy changed(&editor, &CharacterSheetEditor::sheetChanged);

        // Row names carry the row's index, not an identity. With "Wits" taken out of Body, Wits,
        // Resolve, "Resolve" moves up to index 1 and no field is left with index 2.
        editor.findChild<GlyphButton*>(QStringLiteral("sheet.attribute.remove.1"))->click();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(editor.sheet().attributes.size(), 2);
        QCOMPARE(editor.findChild<QLineEdit*>(QStringLiteral("sheet.attribute.name.1"))->text(),
                 QStringLiteral("Resolve"));
        QVERIFY(!editor.findChild<QLineEdit*>(QStringLiteral("sheet.attribute.name.2")));
        // A remove whose row is gone leaves the list as it is.
        editor.removeAttribute(2);
        // Two attributes remain, so 2 is one past the end and -1 is before the start. Neither
        // touches the list nor sends sheetChanged, and the count stays at the 1 from the real
        // removal.
        editor.removeAttribute(-1);
        QCOMPARE(editor.sheet().attributes.size(), 2);
        QCOMPARE(changed.count(), 1);

        // A new item starts at quantity 1, while a new resource and a new attribute start at 0.
        // The added attribute gets index 2, since two rows were left after the removal.
        editor.findChild<QAbstractButton*>(QStringLiteral("sheet.item.add"))->click();
        editor.findChild<QAbstractButton*>(QStringLiteral("sheet.resource.add"))->click();
        editor.findChild<QAbstractButton*>(QStringLiteral("sheet.attribute.add"))->click();
        QCOMPARE(editor.findChild<QLineEdit*>(QStringLiteral("sheet.item.quantity.0"))->text(), QStringLiteral("1"));
        QCOMPARE(editor.findChild<QLineEdit*>(QStringLiteral("sheet.item.name.0"))->text(), QString());
        QCOMPARE(editor.findChild<QLineEdit*>(QStringLiteral("sheet.item.note.0"))->text(), QString());
        QCOMPARE(editor.findChild<QLineEdit*>(QStringLiteral("sheet.resource.current.0"))->text(), QStringLiteral("0"));
        QCOMPARE(editor.findChild<QLineEdit*>(QStringLiteral("sheet.resource.maximum.0"))->text(), QStringLiteral("0"));
        QCOMPARE(editor.findChild<QLineEdit*>(QStringLiteral("sheet.attribute.modifier.2"))->text(),
                 QStringLiteral("0"));
        // The signal carries the whole sheet, so the last one, sent for the attribute, must also
        // hold the item and the resource added before it, and the id the editor was given. The
        // const reference keeps the returned temporary alive.
        const Domain::CharacterSheet& now = changed.last().first().value<Domain::CharacterSheet>();
        QCOMPARE(now.inventory.size(), 1);
        QCOMPARE(now.inventory[0].quantity, 1);
        QCOMPARE(now.resources.size(), 1);
        QCOMPARE(now.resources[0].current, 0);
        QCOMPARE(now.attributes.last().modifier, 0);
        QCOMPARE(now.id, QStringLiteral("S"));

        // A current above the maximum is kept as typed; names and notes as typed too.
        retype(editor.findChild<QLineEdit*>(QStringLiteral("sheet.resource.current.0")), QStringLiteral("12"));
        retype(editor.findChild<QLineEdit*>(QStringLiteral("sheet.resource.maximum.0")), QStringLiteral("10"));
        // Neither the surrounding spaces nor the markup may be changed on the way into the sheet:
        // a note is the reader's own text.
        retype(editor.findChild<QLineEdit*>(QStringLiteral("sheet.item.note.0")), QStringLiteral(" <b>rope</b> "));
        QCOMPARE(editor.sheet().resources[0].current, 12);
        QCOMPARE(editor.sheet().resources[0].maximum, 10);
        QCOMPARE(editor.sheet().inventory[0].note, QStringLiteral(" <b>rope</b> "));
    }

    void numericFields_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<QString>("shown");
        // The same inputs run under two locales that swap the roles of comma and point: "1,234" is
        // a thousand in the first and "1.234" in the second.
        for (const char* locale : {"en_US", "de_DE"}) {
            const bool german = QByteArray(locale) == "de_DE";
            // Names the row after its locale, such as "de_DE grouped", and already fills the first
            // column, so each line below supplies the remaining three.
            const auto row = [&](const char* name) -> QTestData& {
                return QTest::addRow("%s %s", locale, name) << QString::fromLatin1(locale);
            };
            row("plain") << QStringLiteral("12") << qint64(12) << QStringLiteral("12");
            row("negative") << QStringLiteral("-3") << qint64(-3) << QStringLiteral("-3");
            row("grouped") << (german ? QStringLiteral("1.234") : QStringLiteral("1,234")) << qint64(1234)
                           << (german ? QStringLiteral("1.234") : QStringLiteral("1,234"));
            row("ungrouped large") << QStringLiteral("12345") << qint64(12345)
                                   << (german ? QStringLiteral("12.345") : QStringLiteral("12,345"));
            row("spaces") << QStringLiteral("  42 ") << qint64(42) << QStringLiteral("42");
            // Here and in the rows below, 5 is the modifier the sheet starts with: text that is
            // not a whole number stores nothing, and the field goes back to showing 5.
            row("letters") << QStringLiteral("abc") << qint64(5) << QStringLiteral("5");
            row("lone sign") << QStringLiteral("-") << qint64(5) << QStringLiteral("5");
            row("empty") << QString() << qint64(5) << QStringLiteral("5");
            // Each locale gets its own decimal separator, so this is a properly written fraction
            // that is refused for not being whole, rather than a misplaced grouping mark.
            row("decimal") << (german ? QStringLiteral("2,5") : QStringLiteral("2.5")) << qint64(5)
                           << QStringLiteral("5");
            // Twenty digits do not fit a qint64, whose largest value has nineteen.
            row("overflow") << QStringLiteral("99999999999999999999") << qint64(5) << QStringLiteral("5");
        }
    }

    void numericFields()
    {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(qint64, stored);
        QFETCH(QString, shown);
        // The default locale has to be in place before the editor is built and formats its first
        // numbers.
        QLocale::setDefault(QLocale(locale));
        Domain::CharacterSheet sheet;
        sheet.attributes.append({.name = QStringLiteral("Wits"), .modifier = 5});
        CharacterSheetEditor editor(sheet);
        QSignalSpy changed(&editor, &CharacterSheetEditor::sheetChanged);
        auto* field = editor.findChild<QLineEdit*>(QStringLiteral("sheet.attribute.modifier.0"));
        // In one edit, as a paste does.
        field->selectAll();
        // Key by key, "2.5" would pass through a valid "2" and "abc" would send several changes. A
        // single insert tests the finished text on its own.
        field->insert(typed);
        // Stored at once, while still typing.
        QCOMPARE(editor.sheet().attributes[0].modifier, stored);
        // The signal goes out only when the stored number changed, so the refused rows, which
        // leave 5 in place, must send none.
        QCOMPARE(changed.isEmpty(), stored == 5);
        // Return ends the edit and rewrites the text from the stored number. That is where "12345"
        // gains its grouping mark, "  42 " loses its spaces and refused text gives way to 5.
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(field->text(), shown);
    }

    void anOverflowingModifierStoresNothing()
    {
        TablePage p;
        // Another edit, so the sheets can be saved at all.
        retype(p.line(QStringLiteral("sheet.name")), QStringLiteral("Ada Vell"));
        QLineEdit* modifier = p.line(QStringLiteral("sheet.attribute.modifier.0"));
        QCOMPARE(modifier->text(), QStringLiteral("2"));
        modifier->setFocus();
        modifier->selectAll();
        // Typed key by key, this passes through valid numbers: eighteen nines still fit a qint64,
        // nineteen do not. Each valid prefix is stored as it is typed, so on overflow the editor
        // must return to the 2 from before the edit, not keep the last prefix.
        QTest::keyClicks(modifier, QString(20, QLatin1Char('9')));
        // Nothing of it is kept: not even the longest prefix that still read as a number.
        QCOMPARE(p.page->game().sheets[0].attributes[0].modifier, qint64(2));
        QCOMPARE(p.page->editor()->sheet().attributes[0].modifier, qint64(2));
        QCOMPARE(modifier->text(), QString(20, QLatin1Char('9')));
        QCOMPARE(CharacterSheetEditor::fieldProblem(modifier), QStringLiteral("This number is too large."));
        QCOMPARE(modifier->accessibleDescription(), QStringLiteral("This number is too large."));
        // Corrected by the reader: valid again, and stored.
        QTest::keyClick(modifier, Qt::Key_Backspace);
        // Two Backspaces take twenty nines down to eighteen, the longest run of nines that fits,
        // so the problem clears and this large number is stored.
        QTest::keyClick(modifier, Qt::Key_Backspace);
        QCOMPARE(CharacterSheetEditor::fieldProblem(modifier), QString());
        QCOMPARE(p.page->game().sheets[0].attributes[0].modifier, qint64(999999999999999999));
        // Too large again, then saved: what goes to the host is the number from before.
        QTest::keyClicks(modifier, QStringLiteral("99"));
        // The text is at twenty nines again and the stored modifier has gone back to 2. The
        // invalid field does not block the save; the body checked below carries the new name
        // together with the old modifier.
        QVERIFY(!CharacterSheetEditor::fieldProblem(modifier).isEmpty());
        p.click(QStringLiteral("game.save"));
        QTRY_VERIFY(!p.page->isBusy());
        const Body sheet = p.lastBody("PATCH", "/v1/stories/:id/game")["game"]["sheets"][0];
        QCOMPARE(dumped(sheet["name"]), dumped(Body("Ada Vell")));
        QCOMPARE(dumped(sheet["attributes"][0]["modifier"]), dumped(Body(2)));
    }

    void numberFieldProblems_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("problem");
        // A lone sign and an empty field are steps on the way to a number, so no problem is shown
        // for them, although they store nothing either.
        QTest::newRow("a number") << QStringLiteral("-12") << QString();
        QTest::newRow("a sign being begun") << QStringLiteral("-") << QString();
        QTest::newRow("nothing yet") << QString() << QString();
        QTest::newRow("letters") << QStringLiteral("12a") << QStringLiteral("Enter a whole number.");
        QTest::newRow("a decimal") << QStringLiteral("2.5") << QStringLiteral("Enter a whole number.");
        // One past the largest qint64, 9223372036854775807. The next row is one past the smallest,
        // and it gets the same message, as "too large" speaks of size and not of sign.
        QTest::newRow("too large") << QStringLiteral("9223372036854775808") << QStringLiteral("This number is too large.");
        QTest::newRow("too small") << QStringLiteral("-9223372036854775809")
                                   << QStringLiteral("This number is too large.");
    }

    void numberFieldProblems()
    {
        QFETCH(QString, typed);
        QFETCH(QString, problem);
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        Domain::CharacterSheet sheet;
        sheet.resources.append({.name = QStringLiteral("Vitality"), .current = 7, .maximum = 10});
        CharacterSheetEditor editor(sheet);
        auto* field = editor.findChild<QLineEdit*>(QStringLiteral("sheet.resource.current.0"));
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        // Typing key by key matters here: "12a" passes through 1 and 12, both valid and stored,
        // before the letter makes the text invalid.
        QTest::keyClicks(field, typed);
        QCOMPARE(CharacterSheetEditor::fieldProblem(field), problem);
        QCOMPARE(field->toolTip(), problem);
        // Only "-12" is kept. For "12a" the value has gone 7, 1, 12 and back to 7, since invalid
        // text restores the number from before the edit began.
        QCOMPARE(editor.sheet().resources[0].current, typed == QLatin1String("-12") ? qint64(-12) : qint64(7));
        // Leaving the field shows the stored number, valid.
        QTest::keyClick(field, Qt::Key_Return);
        // Ending the edit clears the problem together with the bad text, so a message cannot stay
        // on a field that shows a valid number.
        QCOMPARE(CharacterSheetEditor::fieldProblem(field), QString());
        QCOMPARE(field->text(), typed == QLatin1String("-12") ? QStringLiteral("-12") : QStringLiteral("7"));
    }

    void numbersFollowTheLocale()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        Domain::CharacterSheet sheet;
        sheet.inventory.append({.name = QStringLiteral("Coins"), .quantity = 1234, .note = QString()});
        CharacterSheetEditor editor(sheet);
        // Looks the field up afresh for each check, so the test does not depend on whether the
        // editor keeps its widgets or makes new ones.
        auto field = [&] { return editor.findChild<QLineEdit*>(QStringLiteral("sheet.item.quantity.0")); };
        QCOMPARE(field()->text(), QStringLiteral("1,234"));
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        // QLocale::setDefault() tells no widget about the change, so the event a system locale
        // change would bring is sent by hand. The number itself stays 1234; just its grouping mark
        // differs.
        QEvent change(QEvent::LocaleChange);
        QCoreApplication::sendEvent(&editor, &change);
        QCOMPARE(field()->text(), QStringLiteral("1.234"));
        // A change from outside shows at once in the same editor.
        sheet.inventory[0].quantity = -7;
        editor.setSheet(sheet);
        QCOMPARE(field()->text(), QStringLiteral("-7"));
    }

    // ---- Plain rules --------------------------------------------------------

    void targets_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<std::optional<qint64>>("target");
        // Accepted rows may still have no target: nullopt with accepted true means the reader left
        // the field blank, which is a valid roll without a target. Refused rows carry nullopt as a
        // filler that is not compared.
        const auto yes = [](const char* name, const QString& typed, std::optional<qint64> value) {
            QTest::newRow(name) << typed << true << value;
        };
        const auto no = [](const char* name, const QString& typed) {
            QTest::newRow(name) << typed << false << std::optional<qint64>();
        };
        yes("spaces around", QStringLiteral("  12 \n"), 12);
        yes("plus", QStringLiteral("+7"), 7);
        yes("minus", QStringLiteral("-3"), -3);
        yes("empty", QString(), std::nullopt);
        yes("all spaces", QStringLiteral("   "), std::nullopt);
        // Both ends of the qint64 range are accepted, and the rows one past each end are refused
        // further down, so the limit is fixed from both sides.
        yes("largest", QStringLiteral("9223372036854775807"), std::numeric_limits<qint64>::max());
        yes("smallest", QStringLiteral("-9223372036854775808"), std::numeric_limits<qint64>::min());
        yes("leading zeros", QStringLiteral("007"), 7);
        no("decimal point", QStringLiteral("12.5"));
        // Stricter than the sheet's number fields, which accept "1,234" in an English locale: a
        // target takes a sign and plain digits, with no grouping in any locale.
        no("grouping", QStringLiteral("1,000"));
        no("word", QStringLiteral("ten"));
        no("lone plus", QStringLiteral("+"));
        no("lone minus", QStringLiteral("-"));
        no("two signs", QStringLiteral("+-1"));
        no("inner space", QStringLiteral("1 2"));
        no("sign apart", QStringLiteral("- 3"));
        no("twenty digits", QStringLiteral("12345678901234567890"));
        no("one past the largest", QStringLiteral("9223372036854775808"));
        no("one past the smallest", QStringLiteral("-9223372036854775809"));
        // These characters count as digits in Unicode, so a test such as QChar::isDigit() would
        // let them through. The target takes ASCII digits alone.
        no("arabic-indic digits", QStringLiteral("\u0661\u0662"));
        no("fullwidth digits", QStringLiteral("\uFF11\uFF12"));
    }

    void targets()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(std::optional<qint64>, target);
        // Both ways out check the accepted flag: a bad text that parses fails at the QVERIFY after
        // the call, and a good text that throws fails in the handler. No row can pass by taking
        // the wrong way.
        try {
            const std::optional<qint64> read = Tabletop::parseTarget(typed);
            QVERIFY(accepted);
            QCOMPARE(read, target);
        } catch (const StoryClientError& error) {
            QVERIFY(!accepted);
            // The refusal is made on the client but shaped like a host error, with status, code
            // and message, so the page can show it on the same line as a real one.
            QCOMPARE(error, StoryClientError::host(400, QStringLiteral("invalid_target"),
                                                   QStringLiteral("The target needs a whole number.")));
        }
    }

    void rollWords_data()
    {
        QTest::addColumn<QList<qint64>>("dice");
        QTest::addColumn<qint64>("modifier");
        QTest::addColumn<QString>("line");
        QTest::newRow("two dice and a bonus") << QList<qint64>{4, 6} << qint64(2) << QStringLiteral("4 + 6 + 2");
        // The penalty is drawn with the true minus sign, U+2212, and a space on each side, and its
        // number is then written without a sign: 17 and -1 read as 17 minus 1.
        QTest::newRow("a penalty") << QList<qint64>{17} << qint64(-1) << QStringLiteral("17 \u2212 1");
        QTest::newRow("no modifier") << QList<qint64>{3, 5} << qint64(0) << QStringLiteral("3 + 5");
        QTest::newRow("nothing") << QList<qint64>{} << qint64(0) << QString();
        // The leading space stays when there are no dice, because the modifier is appended with
        // its separator whatever comes before it.
        QTest::newRow("modifier alone") << QList<qint64>{} << qint64(3) << QStringLiteral(" + 3");
        // Negating this value as a qint64 would overflow, as the largest positive one ends in 807
        // and not 808. The line has to find the size of the number in some other way.
        QTest::newRow("lowest modifier") << QList<qint64>{1} << std::numeric_limits<qint64>::min()
                                         << QStringLiteral("1 \u2212 9223372036854775808");
    }

    void rollWords()
    {
        QFETCH(QList<qint64>, dice);
        QFETCH(qint64, modifier);
        QFETCH(QString, line);
        Domain::GameRoll roll;
        roll.dice = dice;
        roll.modifier = modifier;
        QCOMPARE(Tabletop::diceLine(roll), line);
    }

    void modifierEntriesAndOutcomes()
    {
        QCOMPARE(Tabletop::modifierEntry({.name = QStringLiteral("Strength"), .modifier = 2}),
                 QStringLiteral("Strength (+2)"));
        // Zero counts as not negative and gets a plus, so each entry in the picker shows a sign.
        // The minus here is the plain hyphen, unlike the one in diceLine().
        QCOMPARE(Tabletop::modifierEntry({.name = QStringLiteral("Luck"), .modifier = 0}), QStringLiteral("Luck (+0)"));
        QCOMPARE(Tabletop::modifierEntry({.name = QStringLiteral("Wits"), .modifier = -1}), QStringLiteral("Wits (-1)"));
        Domain::GameRoll roll;
        roll.expression = QStringLiteral("d20");
        QCOMPARE(Tabletop::rollTitle(roll), QStringLiteral("d20"));
        // Without a target there is nothing to meet, so the outcome is an empty string and the row
        // leaves the line out.
        QCOMPARE(Tabletop::outcomeLine(roll), QString());
        roll.target = 12;
        // The target is set but the success is not, and that reads the same as a failure: the line
        // says "Met" only when the roll itself records a success.
        QCOMPARE(Tabletop::outcomeLine(roll), QStringLiteral("Below 12"));
        roll.success = false;
        QCOMPARE(Tabletop::outcomeLine(roll), QStringLiteral("Below 12"));
        roll.success = true;
        QCOMPARE(Tabletop::outcomeLine(roll), QStringLiteral("Met 12"));
        roll.label = QStringLiteral("Climb");
        // The title was the expression "d20" while the label was empty; once there is a label, it
        // takes that place.
        QCOMPARE(Tabletop::rollTitle(roll), QStringLiteral("Climb"));
    }

    void newSheets()
    {
        Domain::Story story;
        story.seed.protagonist.name = QStringLiteral("  Ada ");
        Domain::GameState game;
        const Domain::CharacterSheet first = Tabletop::newSheet(game, story);
        // The protagonist's name is copied as it stands, spaces included, and is not trimmed for
        // the sheet.
        QCOMPARE(first.name, QStringLiteral("  Ada "));
        static const QRegularExpression uuid(
            QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
        // The id is a UUID in upper case without braces, while QUuid::toString() gives lower case
        // with braces by default, so both have to be changed on the way.
        QVERIFY2(uuid.match(first.id).hasMatch(), qPrintable(first.id));
        QCOMPARE(first.description, QString());
        QCOMPARE(first.attributes.size(), 3);
        QStringList attributeNames;
        for (const auto& a : first.attributes) {
            attributeNames << a.name;
            QCOMPARE(a.modifier, 0);
        }
        QCOMPARE(attributeNames, (QStringList{"Body", "Wits", "Resolve"}));
        QCOMPARE(first.resources.size(), 1);
        QCOMPARE(first.resources[0].name, QStringLiteral("Vitality"));
        QCOMPARE(first.resources[0].current, 10);
        QCOMPARE(first.resources[0].maximum, 10);
        QVERIFY(first.inventory.isEmpty());
        // An empty protagonist name stays empty, so the reader sees a blank field to fill. "Your
        // character" is used when there is no story to take a name from.
        story.seed.protagonist.name.clear();
        QCOMPARE(Tabletop::newSheet(game, story).name, QString());
        QCOMPARE(Tabletop::newSheet(game, std::nullopt).name, QStringLiteral("Your character"));
        // The protagonist's name is meant for the first sheet. Once the game holds one, a further
        // sheet is "New character", even if the story has a name to offer.
        game.sheets.append(first);
        const Domain::CharacterSheet second = Tabletop::newSheet(game, story);
        QCOMPARE(second.name, QStringLiteral("New character"));
        QVERIFY(second.id != first.id);
    }

    // ---- The page -------------------------------------------------------------

    void modeTurnsOnAndOff()
    {
        // The empty shape replaces the default one, so the story keeps the settings it was seeded
        // with and tabletop mode is off.
        TablePage p([](Json&) {});
        QVERIFY(!p.page->isActive());
        QVERIFY(p.find(QStringLiteral("game.enable"))->isVisible());
        QVERIFY(!p.find(QStringLiteral("game.disable"))->isVisible());
        p.click(QStringLiteral("game.enable"));
        QTRY_VERIFY(!p.page->isBusy());
        QCOMPARE(dumped(p.lastBody("PATCH", "/v1/stories/:id/settings")), dumped((Body{{"gameMode", "tabletop"}})));
        QVERIFY(p.page->isActive());
        QVERIFY(p.find(QStringLiteral("game.disable"))->isVisible());
        QVERIFY(!p.find(QStringLiteral("game.enable"))->isVisible());
        p.click(QStringLiteral("game.disable"));
        QTRY_VERIFY(!p.page->isBusy());
        // Turning the mode off sends an empty string rather than leaving the key out or sending
        // null. The patch names this one setting and no other.
        QCOMPARE(dumped(p.lastBody("PATCH", "/v1/stories/:id/settings")), dumped((Body{{"gameMode", ""}})));
        QVERIFY(!p.page->isActive());
        QCOMPARE(p.host().count("PATCH", "/v1/stories/:id/settings"), 2);
        QVERIFY(p.page->troubleLine()->trouble().isEmpty());
    }

    void modeIsComparedExactly_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("capitalised") << QStringLiteral("Tabletop");
        QTest::newRow("padded") << QStringLiteral(" tabletop ");
        QTest::newRow("empty") << QString();
    }

    void modeIsComparedExactly()
    {
        QFETCH(QString, mode);
        // Any other spelling counts as the mode being off, and the page offers to turn it on
        // instead of showing its sheets.
        TablePage p([mode](Json& story) { story["settings"]["gameMode"] = mode.toStdString(); });
        QVERIFY(!p.page->isActive());
        QVERIFY(p.find(QStringLiteral("game.enable"))->isVisible());
    }

    void noStoryRefusesTheMode()
    {
        // With no story open the refusal comes before any request is made. Its words are the same
        // ones used while a passage is being written.
        TablePage p([](Json&) {}, false);
        p.click(QStringLiteral("game.enable"));
        QTRY_VERIFY(!p.page->isBusy());
        QCOMPARE(p.page->troubleLine()->trouble(), QStringLiteral("Let this passage finish first."));
        QCOMPARE(p.host().count("PATCH", "/v1/stories/:id/settings"), 0);
        QCOMPARE(p.page->troubleLine()->label()->objectName(), QStringLiteral("game.error"));
    }

    // Every one-line field of the page, the sheet's rows and the dice alike,
    // stands in the kit's one box: one height (a picker's), one edge.
    void oneFieldBoxOnThePage()
    {
        TablePage p;
        QVERIFY(p.line(QStringLiteral("sheet.name")));
        QVERIFY(p.line(QStringLiteral("sheet.attribute.name.0")));
        int lines = 0;
        for (QLineEdit* line : p.page->findChildren<QLineEdit*>()) {
            // Hidden fields are skipped, as they have not been laid out and their height would say
            // nothing.
            if (!line->isVisible())
                continue;
            auto* box = qobject_cast<FieldBox*>(line->parentWidget());
            QVERIFY2(box, qPrintable(line->objectName()));
            QCOMPARE(box->height(), FieldBox::singleLineHeight);
            QCOMPARE(box->outline(), Ink::hairlineLit);
            ++lines;
        }
        // Guards against the loop passing by finding nothing: if the fields were renamed or
        // hidden, no comparison above would run and the test would still look fine.
        QVERIFY(lines >= 4);
        for (QComboBox* picker : p.page->findChildren<QComboBox*>())
            if (picker->isVisible())
                QCOMPARE(picker->height(), FieldBox::singleLineHeight);
    }

    void addingCharacters()
    {
        TablePage p([](Json& story) { story["settings"]["gameMode"] = "tabletop"; });
        // With no sheets there is nothing to pick or save, so both controls are hidden. isHidden()
        // asks about the widget's own state, while isVisible() also depends on its parents.
        QVERIFY(!p.find<QComboBox>(QStringLiteral("game.character"))->isVisible());
        QVERIFY(p.find(QStringLiteral("game.save"))->isHidden());
        p.click(QStringLiteral("game.addCharacter"));
        QCOMPARE(p.page->game().sheets.size(), 1);
        QCOMPARE(p.page->game().sheets[0].name, QStringLiteral("Ada"));
        // The added sheet becomes the selected one, and the editor below shows it at once.
        QCOMPARE(p.page->selectedID(), p.page->game().sheets[0].id);
        QCOMPARE(p.line(QStringLiteral("sheet.name"))->text(), QStringLiteral("Ada"));
        QCOMPARE(p.line(QStringLiteral("sheet.resource.current.0"))->text(), QStringLiteral("10"));
        p.click(QStringLiteral("game.addCharacter"));
        QCOMPARE(p.page->game().sheets[1].name, QStringLiteral("New character"));
        auto* picker = p.find<QComboBox>(QStringLiteral("game.character"));
        QVERIFY(picker->isVisible());
        QCOMPARE(picker->currentIndex(), 1);
        QCOMPARE(p.line(QStringLiteral("sheet.name"))->text(), QStringLiteral("New character"));
        // Another sheet builds another editor: nothing typed before carries over.
        retype(p.line(QStringLiteral("sheet.attribute.name.0")), QStringLiteral("Grit"));
        // Going back to the first sheet must show "Body" from its own data, while "Grit" stays
        // behind in the second sheet. This is where an editor reused with its old texts would show
        // up.
        picker->setCurrentIndex(0);
        QCOMPARE(p.line(QStringLiteral("sheet.name"))->text(), QStringLiteral("Ada"));
        QCOMPARE(p.line(QStringLiteral("sheet.attribute.name.0"))->text(), QStringLiteral("Body"));
        QCOMPARE(p.page->game().sheets[1].attributes[0].name, QStringLiteral("Grit"));
    }

    void dirtyFollowsTheWholeState()
    {
        TablePage p;
        QVERIFY(!p.page->isDirty());
        QVERIFY(!p.find(QStringLiteral("game.save"))->isEnabled());
        QVERIFY(p.find(QStringLiteral("game.reload"))->isHidden());
        p.click(QStringLiteral("game.addCharacter"));
        QVERIFY(p.page->isDirty());
        QVERIFY(p.store().readerGameDrafts().contains(QStringLiteral("s1")));
        // Unsaved sheets make Save available and hold Roll back, since the host works out a roll's
        // modifier from the sheets it has stored.
        QVERIFY(p.find(QStringLiteral("game.save"))->isEnabled());
        QVERIFY(!p.find(QStringLiteral("game.roll"))->isEnabled());
        // Taking the added sheet out again makes the page clean without a save: dirty is a
        // comparison of the whole working state with the saved one, not a flag set by the first
        // edit. The draft in the store goes with it.
        p.click(QStringLiteral("game.removeCharacter"));
        QVERIFY(!p.page->isDirty());
        QVERIFY(!p.store().readerGameDrafts().contains(QStringLiteral("s1")));
        QVERIFY(!p.find(QStringLiteral("game.save"))->isEnabled());
        QVERIFY(p.find(QStringLiteral("game.reload"))->isHidden());
        QCOMPARE(p.page->selectedID(), QStringLiteral("A"));

        // Typing a number stores it as it is typed, and typing it back is clean again.
        retype(p.line(QStringLiteral("sheet.attribute.modifier.0")), QStringLiteral("3"));
        QVERIFY(p.page->isDirty());
        QVERIFY(p.find(QStringLiteral("game.save"))->isEnabled());
        // 2 is the saved modifier, so the states are equal again. The field passes through empty
        // text on the way only if the keys are sent that way; what counts is the value at the end.
        retype(p.line(QStringLiteral("sheet.attribute.modifier.0")), QStringLiteral("2"));
        QVERIFY(!p.page->isDirty());
        QVERIFY(!p.store().readerGameDrafts().contains(QStringLiteral("s1")));

        // Removing every sheet: the empty text, and a save that sends an empty list.
        p.click(QStringLiteral("game.removeCharacter"));
        p.click(QStringLiteral("game.removeCharacter"));
        QVERIFY(p.page->game().sheets.isEmpty());
        QVERIFY(!p.page->editor());
        // The kit's empty state says so, as every empty place does.
        auto* empty = p.page->findChild<EmptyState*>(QStringLiteral("tabletop.empty"));
        QVERIFY(empty && empty->isVisible());
        QCOMPARE(empty->title(), QStringLiteral("Give a character a sheet to start with."));
        // Save stays visible without any sheets as long as the removal itself is unsaved;
        // otherwise the reader could not store an empty list. After the save it has nothing left
        // to do and is hidden.
        auto* save = p.find(QStringLiteral("game.save"));
        QVERIFY(save->isVisible());
        QCOMPARE(save->text(), QStringLiteral("Save sheets"));
        save->click();
        QTRY_VERIFY(!p.page->isBusy());
        QCOMPARE(dumped(p.lastBody("PATCH", "/v1/stories/:id/game")["game"]), dumped((Body{{"sheets", Body::array()}})));
        QVERIFY(!p.page->isDirty());
        QVERIFY(p.find(QStringLiteral("game.save"))->isHidden());
    }

    void draftsSurviveLeaving()
    {
        TablePage p;
        p.click(QStringLiteral("game.addCharacter"));
        retype(p.line(QStringLiteral("sheet.name")), QStringLiteral("Cole"));
        const Domain::GameState unsaved = p.page->game();
        QCOMPARE(p.store().readerGameDrafts().value(QStringLiteral("s1")), unsaved);
        // Replaces the page as a visit elsewhere would. The sheets come back from the store's
        // draft, but the selection was the page's own, so the new page starts on "A" and not on
        // the sheet that was being named.
        p.show();
        QCOMPARE(p.page->game(), unsaved);
        QCOMPARE(p.page->selectedID(), QStringLiteral("A"));
        QVERIFY(p.page->isDirty());
        // Reload: the saved sheets, the selection kept while it exists, no draft.
        p.find<QComboBox>(QStringLiteral("game.character"))->setCurrentIndex(1);
        QCOMPARE(p.page->selectedID(), QStringLiteral("B"));
        // Reload throws the working copy away for the saved sheets. "B" is in both, so it stays
        // selected, and with no draft left the page is clean and the button hides itself.
        p.click(QStringLiteral("game.reload"));
        QCOMPARE(p.page->game().sheets.size(), 2);
        QCOMPARE(p.page->selectedID(), QStringLiteral("B"));
        QVERIFY(!p.page->isDirty());
        QVERIFY(!p.store().readerGameDrafts().contains(QStringLiteral("s1")));
        QVERIFY(p.find(QStringLiteral("game.reload"))->isHidden());
        // A selection that is gone after a reload falls to the first sheet.
        p.click(QStringLiteral("game.addCharacter"));
        // The added sheet was selected and exists in no saved state, so the selection falls to
        // "A", not back to "B", which was selected before it.
        p.click(QStringLiteral("game.reload"));
        QCOMPARE(p.page->selectedID(), QStringLiteral("A"));
    }

    void turningOffKeepsTheDraftTurningOnDropsIt()
    {
        TablePage p;
        p.click(QStringLiteral("game.addCharacter"));
        // Turning the mode off keeps the three working sheets and their draft. Turning it on again
        // starts from the story as the host has it, which brings back the two saved ones.
        p.click(QStringLiteral("game.disable"));
        QTRY_VERIFY(!p.page->isBusy());
        QVERIFY(!p.page->isActive());
        QVERIFY(p.store().readerGameDrafts().contains(QStringLiteral("s1")));
        QCOMPARE(p.page->game().sheets.size(), 3);
        p.click(QStringLiteral("game.enable"));
        QTRY_VERIFY(!p.page->isBusy());
        QVERIFY(p.page->isActive());
        QVERIFY(!p.store().readerGameDrafts().contains(QStringLiteral("s1")));
        QCOMPARE(p.page->game().sheets.size(), 2);
    }

    void followingTheSavedState()
    {
        TablePage p;
        // A clean page has nothing to lose, so it takes the host's new name both in its working
        // copy and in the open field, and stays clean.
        p.changeOnHost([](Json& story) { readerOf(story)["game"]["sheets"][0]["name"] = "Ada the Bold"; });
        QCOMPARE(p.page->game().sheets[0].name, QStringLiteral("Ada the Bold"));
        QCOMPARE(p.line(QStringLiteral("sheet.name"))->text(), QStringLiteral("Ada the Bold"));
        QVERIFY(!p.page->isDirty());

        retype(p.line(QStringLiteral("sheet.attribute.name.1")), QStringLiteral("Fortune"));
        QVERIFY(p.page->isDirty());
        // The reader edited the first sheet and the host changed the second, yet "Bram" stays: the
        // draft covers the whole state and is not merged sheet by sheet. The page keeps its copy
        // until it is saved or reloaded.
        p.changeOnHost([](Json& story) { readerOf(story)["game"]["sheets"][1]["name"] = "Bram the Tall"; });
        QCOMPARE(p.page->game().sheets[0].attributes[1].name, QStringLiteral("Fortune"));
        QCOMPARE(p.page->game().sheets[1].name, QStringLiteral("Bram"));
        QVERIFY(p.page->isDirty());
        QCOMPARE(p.store().readerGameDrafts().value(QStringLiteral("s1")), p.page->game());
    }

    void aSelectionThatWentShowsTheFirstSheet()
    {
        TablePage p;
        p.find<QComboBox>(QStringLiteral("game.character"))->setCurrentIndex(1);
        QCOMPARE(p.line(QStringLiteral("sheet.name"))->text(), QStringLiteral("Bram"));
        // Removes "Bram" on the host while that sheet is selected. The selected id is left at "B",
        // so the picker has no matching entry and shows index -1, while sheetIndex() falls back to
        // 0 and the editor shows "Ada".
        p.changeOnHost([](Json& story) { readerOf(story)["game"]["sheets"].erase(1); });
        QCOMPARE(p.page->game().sheets.size(), 1);
        QCOMPARE(p.page->selectedID(), QStringLiteral("B"));
        QCOMPARE(p.find<QComboBox>(QStringLiteral("game.character"))->currentIndex(), -1);
        QCOMPARE(p.line(QStringLiteral("sheet.name"))->text(), QStringLiteral("Ada"));
        QCOMPARE(p.page->sheetIndex(), std::optional<int>(0));
    }

    void savingSendsTheWorkingState()
    {
        TablePage p;
        retype(p.line(QStringLiteral("sheet.name")), QStringLiteral(" Ada <i>Vell</i> "));
        // Holds the host's answer until release(), which keeps the save in flight long enough to
        // check the busy state without racing it.
        auto held = p.host().hold("PATCH", "/v1/stories/:id/game");
        auto* save = p.find(QStringLiteral("game.save"));
        save->click();
        // A second save while the first is in flight is dropped, not queued: the count is still 1
        // after the answer has arrived.
        p.page->save();
        QTRY_COMPARE(p.host().count("PATCH", "/v1/stories/:id/game"), 1);
        QVERIFY(p.page->isBusy());
        QCOMPARE(save->text(), QStringLiteral("Saving…"));
        // Busy, not disabled: it keeps the focus, drawn as unavailable, and ignores presses.
        auto* busySave = qobject_cast<EmberButton*>(save);
        QVERIFY(busySave && busySave->isBusy());
        QCOMPARE(busySave->look().fillOpacity, 0.16);
        // One busy state covers the whole page, so Roll is marked busy too while a save runs,
        // although nobody pressed it.
        QVERIFY(p.find<EmberButton>(QStringLiteral("game.roll"))->isBusy());
        QCOMPARE(p.find(QStringLiteral("game.roll"))->text(), QStringLiteral("Rolling…"));
        held->release();
        QTRY_VERIFY(!p.page->isBusy());
        QCOMPARE(p.host().count("PATCH", "/v1/stories/:id/game"), 1);
        const Body body = p.lastBody("PATCH", "/v1/stories/:id/game");
        // The save carries the revision the store last read, so the host can refuse it if the
        // story has moved on since.
        QCOMPARE(dumped(body["revision"]), dumped(Body(4)));
        QCOMPARE(body["game"]["sheets"].size(), 2u);
        QCOMPARE(dumped(body["game"]["sheets"][0]["name"]), dumped(Body(" Ada <i>Vell</i> ")));
        // The story had no last roll, and the key is left out of the body rather than sent as
        // null.
        QVERIFY(!body["game"].contains("lastRoll"));
        QVERIFY(!p.page->isDirty());
        // The page is clean because the store's story now holds the same sheets, spaces and markup
        // included, and not merely because the button was pressed.
        QCOMPARE(p.store().story()->reader->game->sheets[0].name, QStringLiteral(" Ada <i>Vell</i> "));
        QVERIFY(!p.store().readerGameDrafts().contains(QStringLiteral("s1")));
        QVERIFY(p.page->troubleLine()->trouble().isEmpty());
    }

    void aSavedLastRollGoesBack()
    {
        TablePage p([](Json& story) {
            tabletopStory(story);
            // A save replaces the whole game object, so a last roll the page does not show must
            // still travel with it; otherwise saving a sheet would wipe it on the host.
            readerOf(story)["game"]["lastRoll"] = rollJson("roll_1", "Climb", {3}, 0);
        });
        p.click(QStringLiteral("game.removeCharacter"));
        p.click(QStringLiteral("game.save"));
        QTRY_VERIFY(!p.page->isBusy());
        const Body game = p.lastBody("PATCH", "/v1/stories/:id/game")["game"];
        QCOMPARE(dumped(game["lastRoll"]["id"]), dumped(Body("roll_1")));
        QCOMPARE(game["sheets"].size(), 1u);
    }

    void aFailedSaveKeepsTheSheets()
    {
        TablePage p;
        p.click(QStringLiteral("game.addCharacter"));
        // Scripts a refusal for the save, as when another device changed the story first. The
        // sheets, the draft and the Save button must all stay as they were, so the reader can try
        // again.
        p.host().script("PATCH", "/v1/stories/:id/game",
                        storyhost::Response::error(409, "stale_revision", "The story changed elsewhere."));
        p.click(QStringLiteral("game.save"));
        QTRY_VERIFY(!p.page->isBusy());
        QVERIFY(!p.page->troubleLine()->trouble().isEmpty());
        QVERIFY(p.page->isDirty());
        QCOMPARE(p.page->game().sheets.size(), 3);
        QVERIFY(p.store().readerGameDrafts().contains(QStringLiteral("s1")));
        QVERIFY(p.find(QStringLiteral("game.save"))->isEnabled());
        // Adding and editing leave the problem line alone.
        p.click(QStringLiteral("game.addCharacter"));
        // The trouble from the failed save is still true after a further edit, so it stays until
        // another action replaces it.
        QVERIFY(!p.page->troubleLine()->trouble().isEmpty());
    }

    void editsWhileSavingSurvive()
    {
        TablePage p;
        p.click(QStringLiteral("game.addCharacter"));
        auto held = p.host().hold("PATCH", "/v1/stories/:id/game");
        p.click(QStringLiteral("game.save"));
        QTRY_COMPARE(p.host().count("PATCH", "/v1/stories/:id/game"), 1);
        // Typed after the request has left, into the third sheet, which is selected because it was
        // just added. The answer therefore holds three sheets but not this name.
        retype(p.line(QStringLiteral("sheet.name")), QStringLiteral("Typed meanwhile"));
        held->release();
        QTRY_VERIFY(!p.page->isBusy());
        QCOMPARE(p.store().story()->reader->game->sheets.size(), 3);
        QCOMPARE(p.page->game().sheets[2].name, QStringLiteral("Typed meanwhile"));
        QCOMPARE(p.line(QStringLiteral("sheet.name"))->text(), QStringLiteral("Typed meanwhile"));
        // The answer must not be copied over the working state. The page compares the two, finds
        // the name different and stays dirty, with the newer text kept as the draft.
        QVERIFY(p.page->isDirty());
        QCOMPARE(p.store().readerGameDrafts().value(QStringLiteral("s1")), p.page->game());
    }

    void editsWhileRollingSurvive()
    {
        TablePage p;
        auto held = p.host().hold("POST", "/v1/stories/:id/rolls");
        p.click(QStringLiteral("game.roll"));
        QTRY_COMPARE(p.host().count("POST", "/v1/stories/:id/rolls"), 1);
        // A roll's answer brings a whole new story, sheets included. Those sheets still have the
        // old name, and they may not replace what was typed while the roll was out.
        retype(p.line(QStringLiteral("sheet.name")), QStringLiteral("Ada Vell"));
        held->release();
        QTRY_VERIFY(!p.page->isBusy());
        QCOMPARE(p.store().story()->reader->rolls.size(), 1);
        QCOMPARE(p.page->game().sheets[0].name, QStringLiteral("Ada Vell"));
        QVERIFY(p.page->isDirty());
        QVERIFY(p.store().readerGameDrafts().contains(QStringLiteral("s1")));
    }

    void aRollWithoutEditsEndsClean()
    {
        TablePage p;
        p.click(QStringLiteral("game.roll"));
        QTRY_VERIFY(!p.page->isBusy());
        QCOMPARE(p.store().story()->reader->rolls.size(), 1);
        // The host's answer changes the story, but with no edits the page must follow it and end
        // clean, without leaving a draft behind that would hold back the next roll.
        QVERIFY(!p.page->isDirty());
        QVERIFY(p.find<QWidget>(QStringLiteral("game.result.roll_1")));
    }

    void aRefusedTargetSendsNothing_data()
    {
        QTest::addColumn<QString>("typed");
        for (const char* typed : {"12.5", "1,000", "ten", "+", "12345678901234567890", "1 2", "\u0661\u0662"})
            QTest::newRow(typed) << QString::fromUtf8(typed);
    }

    void aRefusedTargetSendsNothing()
    {
        QFETCH(QString, typed);
        TablePage p;
        // Leaves an erase waiting that can still be undone. A refused target has to be caught
        // before the store does anything, or the failed roll would settle that erase for the
        // reader.
        p.store().beginErase();
        QVERIFY(p.store().pendingErase());
        auto* target = p.line(QStringLiteral("game.target"));
        target->setText(typed);
        p.click(QStringLiteral("game.roll"));
        QTRY_VERIFY(!p.page->isBusy());
        QCOMPARE(p.page->troubleLine()->trouble(), QStringLiteral("The target needs a whole number."));
        QCOMPARE(p.host().count("POST", "/v1/stories/:id/rolls"), 0);
        QVERIFY(p.store().pendingErase());
        QCOMPARE(p.host().count("POST", "/v1/stories/:id/erase"), 0);
        // Takes the erase back so that it is not still waiting when the fixture is torn down.
        p.store().undoErase();
    }

    void rollRequests_data()
    {
        QTest::addColumn<QString>("attribute");      // chosen in the picker on the first sheet
        QTest::addColumn<QString>("then");           // "", "select B", "remove all"
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("expected");    // the body without its revision
        // Dice and purpose go out as typed, trailing spaces included, while keys without a choice
        // or a number are left out of the body.
        QTest::newRow("dice only") << QString() << QString() << QString()
                                   << QByteArray(R"({"expression": "2d6 + 1 ", "label": " to climb "})");
        // The target is the one text that is read on the client: " 12 " becomes the number 12.
        QTest::newRow("a modifier") << QStringLiteral("Luck") << QString() << QStringLiteral(" 12 ")
                                    << QByteArray(R"({"expression": "2d6 + 1 ", "label": " to climb ",
                                                      "sheetId": "A", "attribute": "Luck", "target": 12})");
        // The attribute is remembered by name, not by its place in the list. It goes out with
        // sheet "B" even though that sheet has no "Strength".
        QTest::newRow("kept across sheets") << QStringLiteral("Strength") << QStringLiteral("select B")
                                            << QStringLiteral("-3")
                                            << QByteArray(R"({"expression": "2d6 + 1 ", "label": " to climb ",
                                                              "sheetId": "B", "attribute": "Strength", "target": -3})");
        // With no sheet left there is no sheetId to send, but the chosen attribute name still goes
        // out.
        QTest::newRow("every sheet gone") << QStringLiteral("Luck") << QStringLiteral("remove all") << QString()
                                          << QByteArray(R"({"expression": "2d6 + 1 ", "label": " to climb ",
                                                            "attribute": "Luck"})");
    }

    void rollRequests()
    {
        QFETCH(QString, attribute);
        QFETCH(QString, then);
        QFETCH(QString, target);
        QFETCH(QByteArray, expected);
        TablePage p([](Json& story) {
            tabletopStory(story);
            // The second sheet names its attributes otherwise.
            readerOf(story)["game"]["sheets"][1]["attributes"] = Json::array({Json{{"name", "Grit"}, {"modifier", 1}}});
        });
        auto* picker = p.find<QComboBox>(QStringLiteral("game.attribute"));
        // Three entries: "Dice only" and the two attributes of the selected sheet.
        QCOMPARE(picker->count(), 3);
        QCOMPARE(picker->itemText(0), QStringLiteral("Dice only"));
        QCOMPARE(picker->itemText(1), QStringLiteral("Strength (+2)"));
        QCOMPARE(picker->itemText(2), QStringLiteral("Luck (-1)"));
        if (!attribute.isEmpty())
            picker->setCurrentIndex(picker->findData(attribute));
        if (then == QLatin1String("select B")) {
            p.find<QComboBox>(QStringLiteral("game.character"))->setCurrentIndex(1);
            // "B" has the single attribute "Grit", so the picker holds that and "Dice only". The
            // remembered name matches neither and the index is -1, while attribute() below still
            // returns it.
            QCOMPARE(picker->count(), 2);
            QCOMPARE(picker->currentIndex(), -1);
        } else if (then == QLatin1String("remove all")) {
            p.click(QStringLiteral("game.removeCharacter"));
            p.click(QStringLiteral("game.removeCharacter"));
            QCOMPARE(picker->count(), 1);
            // Saved, so the roll is not held back by unsaved sheets.
            p.click(QStringLiteral("game.save"));
            QTRY_VERIFY(!p.page->isBusy());
        }
        QCOMPARE(p.page->attribute(), attribute);
        p.line(QStringLiteral("game.dice"))->setText(QStringLiteral("2d6 + 1 "));
        p.line(QStringLiteral("game.purpose"))->setText(QStringLiteral(" to climb "));
        p.line(QStringLiteral("game.target"))->setText(target);
        QVERIFY(p.find(QStringLiteral("game.roll"))->isEnabled());
        p.click(QStringLiteral("game.roll"));
        QTRY_VERIFY(!p.page->isBusy());
        QCOMPARE(p.page->troubleLine()->trouble(), QString());
        Body body = p.lastBody("POST", "/v1/stories/:id/rolls");
        // The roll raised the story's revision by one, so the body must hold one less than the
        // store has now. The key is then removed, because the expected bodies leave it out.
        QCOMPARE(dumped(body["revision"]), dumped(Body(p.store().story()->revision - 1)));
        body.erase("revision");
        QCOMPARE(dumped(body), dumped(Body::parse(expected.toStdString())));
        // The dice stay in their field after a roll, so the same roll can be made again without
        // retyping.
        QCOMPARE(p.line(QStringLiteral("game.dice"))->text(), QStringLiteral("2d6 + 1 "));
    }

    void rollRows()
    {
        TablePage p([](Json& story) {
            tabletopStory(story);
            Json& rolls = readerOf(story)["rolls"];
            rolls.push_back(rollJson("r1", "", {4, 6}, 2, 12));
            rolls.push_back(rollJson("r2", "Climb <b>the</b> wall", {17}, -1, 10, true));
            rolls.push_back(rollJson("r3", "Sneak", {3, 5}, 0));
            // A turn that names "r1" marks the roll as already written into the story, so its row
            // must have no button for writing it.
            story["turns"][2]["action"]["rollId"] = "r1";
        });
        QList<QWidget*> results;
        for (QWidget* w : p.window->findChildren<QWidget*>())
            if (w->objectName().startsWith(QLatin1String("game.result.")))
                results << w;
        // findChildren() follows the object tree, which need not match the screen, so the rows are
        // sorted by their position. The newest roll, the last in the list, comes out on top.
        std::sort(results.begin(), results.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
        QStringList order;
        for (QWidget* w : results)
            order << w->objectName();
        QCOMPARE(order, (QStringList{"game.result.r3", "game.result.r2", "game.result.r1"}));
        const auto texts = [&](const QString& id) -> QStringList {
            QStringList out;
            // A label that is not set to plain text is reported by a marker instead of its words.
            // The comparison then fails for a row that would render the reader's "<b>" as markup.
            for (QLabel* label : p.find<QWidget>(QStringLiteral("game.result.") + id)->findChildren<QLabel*>())
                out << (label->textFormat() == Qt::PlainText ? label->text() : QStringLiteral("(not plain)"));
            return out;
        };
        // The texts are the total, the title, the dice and the outcome. "r1" has no label, so its
        // expression is the title. Its total of 12 equals the target, yet it reads "Below 12",
        // because the outcome follows the recorded success, which it lacks.
        QCOMPARE(texts(QStringLiteral("r1")), (QStringList{"12", "2d6", "4 + 6 + 2", "Below 12"}));
        QCOMPARE(texts(QStringLiteral("r2")),
                 (QStringList{"16", "Climb <b>the</b> wall", "17 \u2212 1", "Met 10"}));
        // Without a target there is no fourth text.
        QCOMPARE(texts(QStringLiteral("r3")), (QStringList{"8", "Sneak", "3 + 5"}));
        QVERIFY(!p.find(QStringLiteral("game.narrate.r1")));
        QVERIFY(p.find(QStringLiteral("game.narrate.r2"))->isEnabled());
        QVERIFY(p.find(QStringLiteral("game.narrate.r3"))->isEnabled());
        QCOMPARE(p.page->usedRolls(), (QSet<QString>{"r1"}));

        // Unsaved sheets hold the roll back, with its note, even for dice only;
        // the results can still be written.
        retype(p.line(QStringLiteral("sheet.name")), QStringLiteral("Ada!"));
        QVERIFY(!p.find(QStringLiteral("game.roll"))->isEnabled());
        QCOMPARE(p.page->attribute(), QString());
        QLabel* note = nullptr;
        // The note is found by its words, as the test has no object name for it.
        for (QLabel* label : p.window->findChildren<QLabel*>())
            if (label->text() == QLatin1String("Save the sheet before using its modifiers."))
                note = label;
        QVERIFY(note && note->isVisible());
        QVERIFY(p.find(QStringLiteral("game.narrate.r2"))->isEnabled());
    }

    void writingIsHeldWhileAPassageIsWritten()
    {
        TablePage p([](Json& story) {
            tabletopStory(story);
            readerOf(story)["rolls"].push_back(rollJson("r1", "Climb", {4}, 0));
        });
        // Holds the passage's answer so that the store keeps generating for as long as the checks
        // below need it.
        auto held = p.host().hold("POST", turnsRoute);
        p.store().send(Domain::ActionMode::act, QStringLiteral("Wait"));
        QTRY_VERIFY(p.store().isGenerating());
        QVERIFY(!p.find(QStringLiteral("game.narrate.r1"))->isEnabled());
        // The page's own busy flag does not hold the button.
        p.click(QStringLiteral("game.roll"));
        QTRY_VERIFY(!p.page->isBusy());
        QCOMPARE(p.page->troubleLine()->trouble(), QStringLiteral("Let this passage finish first."));
        p.click(QStringLiteral("game.addCharacter"));
        p.click(QStringLiteral("game.save"));
        QTRY_VERIFY(!p.page->isBusy());
        QCOMPARE(p.page->troubleLine()->trouble(), QStringLiteral("Let this passage finish first."));
        // The save was refused on the client, so no request went out. The added sheet remains an
        // unsaved draft and Save can be pressed again later.
        QCOMPARE(p.host().count("PATCH", "/v1/stories/:id/game"), 0);
        QVERIFY(p.page->isDirty());
        QVERIFY(p.find(QStringLiteral("game.save"))->isEnabled());
        held->release();
        QTRY_VERIFY(!p.store().isGenerating());
        // The button comes back by itself once the passage is done, with no action on the page.
        QTRY_VERIFY(p.find(QStringLiteral("game.narrate.r1"))->isEnabled());
    }

    void notReadyHoldsTheWritingNotTheRoll()
    {
        TablePage p(tabletopStory, true, false);
        QVERIFY(!p.store().connection().isReady());
        // The story can be read without the probe, so a row can appear on a connection that is not
        // ready. Writing its result needs a ready one, while Roll stays enabled.
        p.changeOnHost([](Json& story) { readerOf(story)["rolls"].push_back(rollJson("r1", "Climb", {4}, 0)); });
        QVERIFY(p.find(QStringLiteral("game.narrate.r1")));
        QVERIFY(!p.find(QStringLiteral("game.narrate.r1"))->isEnabled());
        QVERIFY(p.find(QStringLiteral("game.roll"))->isEnabled());
    }

    // ---- In the sheet -----------------------------------------------------------

    void theDirectionPageLeadsHere()
    {
        TabletopSheet s;
        s.open(ReaderPowerScreen::shape);
        s.find(QStringLiteral("author.open.tabletop"))->click();
        s.settle();
        // The tabletop page is pushed on top of the page that was opened, so there are two levels
        // and a way back.
        QCOMPARE(s.view()->depth(), 2);
        QVERIFY(s.page());
        QCOMPARE(s.view()->titleLabel()->text(), QStringLiteral("Character sheets & dice"));
        QVERIFY(s.find(QStringLiteral("game.disable"))->isVisible());
    }

    void writingTheResultSendsOneMoveAndCloses()
    {
        TabletopSheet s;
        s.open(ReaderPowerScreen::tabletop);
        QVERIFY(s.page());
        // A roll's answer held: the page is busy, the result can still be written.
        auto held = s.h.host().hold("POST", "/v1/stories/:id/rolls");
        s.find(QStringLiteral("game.roll"))->click();
        QTRY_COMPARE(s.h.host().count("POST", "/v1/stories/:id/rolls"), 1);
        QVERIFY(s.page()->isBusy());
        auto* write = s.find(QStringLiteral("game.narrate.r1"));
        QVERIFY(write->isEnabled());
        write->click();
        // The dialog closes while the roll's answer is still held, so writing a result does not
        // wait for the page's own request.
        QTRY_VERIFY(!s.dialog());
        held->release();
        QTRY_COMPARE(s.h.host().count("POST", turnsRoute), 1);
        const Body move = s.h.host().requests("POST", turnsRoute).back().json();
        // The result goes out as a "continue" move with the roll's label as its text. The rollId
        // ties the turn to the roll, which is what later takes the button off its row.
        QCOMPARE(QString::fromStdString(move["mode"].get<std::string>()), QStringLiteral("continue"));
        QCOMPARE(QString::fromStdString(move["text"].get<std::string>()), QStringLiteral("Climb"));
        QCOMPARE(QString::fromStdString(move["rollId"].get<std::string>()), QStringLiteral("r1"));
    }

    // Tab goes down the page as it is drawn: the sheet, its actions, the
    // dice, Roll, each row's "Write the result", then "Turn off Tabletop".
    // A roll's result is told on a status element that assistive technology
    // reaches from the page, as a screen reader walks the window: the page
    // scrolls, and a scrolling pane shows it only its viewport and bars.
    void theRollsStatusIsWhereAssistiveTechnologyLooks()
    {
        TablePage p;
        auto* status = p.page->findChild<QWidget*>(QStringLiteral("announcer.status"));
        QVERIFY(status);
        // Walks down from an element through its children as assistive technology would, returning
        // true on reaching the status. The depth limit of 6 bounds the walk and also means that
        // the status may not be buried deeper than that.
        const std::function<bool(QAccessibleInterface*, int)> holds = [&](QAccessibleInterface* at, int depth) {
            if (at->object() == status)
                return true;
            for (int i = 0; depth < 6 && i < at->childCount(); ++i)
                if (QAccessibleInterface* child = at->child(i); child && holds(child, depth + 1))
                    return true;
            return false;
        };
        // The search starts at the window, so finding the status proves that the whole chain of
        // parents leads to it. Asking for its interface directly would succeed even if no parent
        // listed it.
        QVERIFY(holds(QAccessible::queryAccessibleInterface(p.window.get()), 0));
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(status);
        QCOMPARE(read->role(), QAccessible::StatusBar);
        QVERIFY(!read->state().invisible);
    }

    void tabFollowsThePage()
    {
        TablePage p([](Json& story) {
            tabletopStory(story);
            readerOf(story)["rolls"].push_back(rollJson("r1", "Climb", {4}, 0));
        });
        p.window->activateWindow();
        // Tab moves the focus only within the active window, so the test cannot start before the
        // window system has activated it.
        QVERIFY(QTest::qWaitForWindowActive(p.window.get()));
        // The editor and the rows are made again, after everything else.
        p.click(QStringLiteral("sheet.attribute.add"));
        p.settle();
        QVERIFY(p.find(QStringLiteral("game.narrate.r1")));
        p.find<QComboBox>(QStringLiteral("game.character"))->setFocus(Qt::TabFocusReason);
        QStringList order;
        // The limit ends the test if the focus runs in a circle that misses "game.disable"; the
        // check for that name below then fails with the order found.
        for (int i = 0; i < 80; ++i) {
            QWidget* now = QApplication::focusWidget();
            QVERIFY(now);
            order << now->objectName();
            if (now->objectName() == QLatin1String("game.disable"))
                break;
            QTest::keyClick(now, Qt::Key_Tab);
        }
        // These must appear in this order, but other controls may stand between them. Roll is
        // missing because the added attribute is unsaved: Roll is then disabled, and Tab skips
        // disabled widgets. Save and Reload are reachable for the same reason.
        const QStringList expected{"game.character",   "game.addCharacter", "sheet.name",
                                   "sheet.attribute.modifier.0", "sheet.attribute.modifier.2",
                                   "sheet.item.add",   "game.save",         "game.reload",
                                   "game.removeCharacter", "game.dice",     "game.target",
                                   "game.attribute",   "game.purpose",      "game.narrate.r1",
                                   "game.disable"};
        qsizetype at = -1;
        for (const QString& name : expected) {
            // A missing name gives -1, which can never be greater than the last position, so
            // absence and wrong order fail in the same check.
            const qsizetype found = order.indexOf(name);
            QVERIFY2(found > at, qPrintable(name + QStringLiteral(" in ") + order.join(QLatin1Char(' '))));
            at = found;
        }
        QCOMPARE(p.find<QLineEdit>(QStringLiteral("sheet.attribute.modifier.0"))->accessibleName(),
                 QStringLiteral("Strength modifier"));
    }

    // Each attribute row's controls are named by the row's attribute, as its
    // name reads while the reader types it, or by its place while it has none.
    void attributeRowsAreNamedByTheirAttribute()
    {
        Domain::CharacterSheet sheet;
        sheet.id = QStringLiteral("S");
        sheet.attributes.append({.name = QStringLiteral("Wits"), .modifier = 1});
        sheet.attributes.append({.name = QString(), .modifier = 0});
        CharacterSheetEditor editor(sheet);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // Finds the row's controls anew on each call, since a removal makes the rows again. Object
        // names count from 0, while the spoken names count from 1: row 0 is "Attribute 1".
        const auto names = [&](int i) {
            const QString n = QString::number(i);
            return QStringList{
                editor.findChild<QLineEdit*>(QStringLiteral("sheet.attribute.name.") + n)->accessibleName(),
                editor.findChild<QLineEdit*>(QStringLiteral("sheet.attribute.modifier.") + n)->accessibleName(),
                editor.findChild<GlyphButton*>(QStringLiteral("sheet.attribute.remove.") + n)->accessibleName()};
        };
        // The name field keeps its place as its spoken name, since its own text is read out as its
        // value. The modifier and the remove button take the attribute's name instead, as
        // otherwise all rows would sound alike.
        QCOMPARE(names(0), (QStringList{"Attribute 1 name", "Wits modifier", "Remove attribute Wits"}));
        QCOMPARE(names(1), (QStringList{"Attribute 2 name", "Attribute 2 modifier", "Remove attribute 2"}));
        QCOMPARE(editor.findChild<GlyphButton*>(QStringLiteral("sheet.attribute.remove.1"))->toolTip(),
                 QStringLiteral("Remove attribute"));

        auto* unnamed = editor.findChild<QLineEdit*>(QStringLiteral("sheet.attribute.name.1"));
        unnamed->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(unnamed, QStringLiteral("Grit"));
        QTRY_COMPARE(names(1), (QStringList{"Attribute 2 name", "Grit modifier", "Remove attribute Grit"}));
        // Removing the first, the rows are made again for their new places.
        editor.findChild<GlyphButton*>(QStringLiteral("sheet.attribute.remove.0"))->click();
        // The row typed as "Grit" moves from index 1 to 0. Its place changes from "Attribute 2" to
        // "Attribute 1", while the names taken from the attribute stay the same.
        QTRY_COMPARE(names(0), (QStringList{"Attribute 1 name", "Grit modifier", "Remove attribute Grit"}));
    }

    void aDoubleClickOnRollWritesNothing()
    {
        TabletopSheet s;
        s.open(ReaderPowerScreen::tabletop);
        QWindow* window = s.dialog()->window()->windowHandle();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto* roll = s.find(QStringLiteral("game.roll"));
        // The reader scrolls the page until Roll is in sight and points at it.
        revealInScroll(roll);
        s.settle();
        auto* page = s.page();
        const int scrolled = page->verticalScrollBar()->value();
        const QPoint at = roll->mapTo(s.dialog()->window(), roll->rect().center());
        // Makes sure that the point really lies on Roll; a click that landed elsewhere would also
        // send nothing and let the later checks pass for the wrong reason.
        QCOMPARE(s.dialog()->window()->childAt(at), roll);

        // Two clicks 80 ms apart, the roll answered in between.
        const int start = QTest::lastMouseTimestamp + 10000;
        // The start time is ten seconds past the last simulated click, far enough that this press
        // is not taken as the second half of an earlier one.
        clickAt(window, at, start);
        // The story began with "r1", so two rolls mean that the first click has been answered.
        QTRY_COMPARE(s.h.store().story()->reader->rolls.size(), 2);
        QTRY_VERIFY(!s.page()->isBusy());
        s.settle();
        // Nothing moved under the pointer: the new row came below.
        QCOMPARE(page->verticalScrollBar()->value(), scrolled);
        QCOMPARE(s.dialog()->window()->childAt(at), roll);
        // The second press comes 80 ms after the first by its timestamp, however long the test
        // really waited in between, so it counts as part of a double click.
        clickAt(window, at, start + 80);
        // A request that was wrongly sent would take a moment to arrive. Waiting until a later one
        // has been answered gives it that time, so the counts below are not read too early.
        QVERIFY(testsupport::laterRequestAnswered(s.h.store()));

        QCOMPARE(s.h.host().count("POST", "/v1/stories/:id/rolls"), 1);
        QCOMPARE(s.h.host().count("POST", turnsRoute), 0);
        QVERIFY(s.dialog() && s.dialog()->isVisible());
        // A click after the double-click interval rolls again.
        clickAt(window, at, start + 80 + QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
        // Two in all: the first click and this late one. The press at 80 ms added nothing, and the
        // guard against it has worn off.
        QTRY_COMPARE(s.h.host().count("POST", "/v1/stories/:id/rolls"), 2);
        QTRY_VERIFY(!s.page()->isBusy());
    }

    void aWriteButtonIgnoresTheClickThatEchoesItsRoll()
    {
        TabletopSheet s;
        s.open(ReaderPowerScreen::tabletop);
        QWindow* window = s.dialog()->window()->windowHandle();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto* roll = s.find(QStringLiteral("game.roll"));
        revealInScroll(roll);
        s.settle();
        const int start = QTest::lastMouseTimestamp + 10000;
        clickAt(window, roll->mapTo(s.dialog()->window(), roll->rect().center()), start);
        QTRY_COMPARE(s.h.store().story()->reader->rolls.size(), 2);
        QTRY_VERIFY(!s.page()->isBusy());
        s.settle();
        // The new row's button, wherever it is, takes no click within the
        // double-click interval of the Roll press that made it appear...
        const QString newest = s.h.store().story()->reader->rolls.last().id;
        auto* write = s.find(QStringLiteral("game.narrate.") + newest);
        QVERIFY(write);
        revealInScroll(write);
        s.settle();
        const QPoint there = write->mapTo(s.dialog()->window(), write->rect().center());
        // The page was scrolled, so the target has moved under a new point. The check confirms
        // that the click below meets the new button and is turned away by it, not by some other
        // widget.
        QCOMPARE(s.dialog()->window()->childAt(there), write);
        // 120 ms after the Roll press, inside the double-click interval. It is aimed at a
        // different button than the first click, so the guard cannot rest on the pointer having
        // stayed in one place.
        clickAt(window, there, start + 120);
        QVERIFY(testsupport::laterRequestAnswered(s.h.store()));
        QCOMPARE(s.h.host().count("POST", turnsRoute), 0);
        QVERIFY(s.dialog() && s.dialog()->isVisible());
        // ...but a later click writes the result.
        clickAt(window, there, start + 120 + QGuiApplication::styleHints()->mouseDoubleClickInterval());
        // The same button and the same point, just later: the guard ends with the interval, the
        // result is sent as one move and the dialog closes.
        QTRY_VERIFY(!s.dialog());
        QTRY_COMPARE(s.h.host().count("POST", turnsRoute), 1);
    }

    void escapeWaitsForASave()
    {
        TabletopSheet s;
        s.open(ReaderPowerScreen::tabletop);
        s.find(QStringLiteral("game.addCharacter"))->click();
        auto held = s.h.host().hold("PATCH", "/v1/stories/:id/game");
        s.find(QStringLiteral("game.save"))->click();
        QTRY_COMPARE(s.h.host().count("PATCH", "/v1/stories/:id/game"), 1);
        // Escape and the window's close are both refused while the save is in flight, as either
        // could be pressed without thinking of the unfinished work. Each is followed by a wait, so
        // that a delayed closing would be noticed.
        QTest::keyClick(s.dialog(), Qt::Key_Escape);
        QVERIFY(testsupport::laterRequestAnswered(s.h.store()));
        QVERIFY(s.dialog() && s.dialog()->isVisible());
        s.dialog()->close();
        QVERIFY(testsupport::laterRequestAnswered(s.h.store()));
        QVERIFY(s.dialog() && s.dialog()->isVisible());
        // Done is a deliberate choice and closes the dialog even now, with the save's answer still
        // held.
        s.view()->doneButton()->click();
        QTRY_VERIFY(!s.dialog());
        held->release();
        // The save belongs to the store and not to the page, so it completes after the dialog has
        // gone: "A", "B" and the added sheet are all in the story.
        QTRY_VERIFY(s.h.store().story()->reader->game->sheets.size() == 3);
        // Without a task in flight Escape closes as ever.
        s.open(ReaderPowerScreen::tabletop);
        QTest::keyClick(s.dialog(), Qt::Key_Escape);
        QTRY_VERIFY(!s.dialog());
    }
};

QTEST_MAIN(TestTabletop)
#include "tst_tabletop.moc"
