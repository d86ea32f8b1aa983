/*
 * Drives the optional part of a story-creation screen with Qt Test, against a host whose answers
 * the tests script or hold back. The test bodies build a fresh Studio each, so what they share is
 * the theme set up at the start. A typical run scripts the generate route, clicks a button, waits
 * for the draft to change, and then compares widgets, draft, request body and saved copy. Raw
 * field names such as "protagonist.age" tie these together: they give the widget names, the fields
 * asked for, and the path in the saved JSON. Draft and saved copy are checked apart, because
 * typing changes the first and leaves the second alone until something saves.
 */
#include "studiotesting.h"

#include "disclosure.h"
#include "fonts.h"
#include "inkfield.h"
#include "inklabel.h"
#include "settingrow.h"
#include "smallcontrols.h"
#include "studio/characterdetailsblock.h"
#include "studio/moreoptions.h"
#include "studio/notesblock.h"
#include "studio/storyblock.h"
#include "studio/studiotokens.h"
#include "studio/voicesection.h"
#include "studio/worldsuggestions.h"
#include "theme.h"
#include "tokeneditor.h"

#include <QAccessible>
#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QTest>

using namespace studiotesting;
using HostAPI::DraftField;
using storyhost::Json;

namespace {

// Keeps the order of the request, so a comparison with a list checks order as well as content. A
// body without a "fields" array gives an empty list, which fails such a comparison instead of
// crashing.
QStringList fieldsOf(const QJsonObject& body)
{
    QStringList list;
    for (const QJsonValue& v : body.value("fields").toArray())
        list.append(v.toString());
    return list;
}

// Every field of More options the host can write, by raw value.
const QStringList textFields{"title", "world", "tone", "openingImage", "protagonist.age", "protagonist.role",
                             "protagonist.appearance", "protagonist.nature", "protagonist.history",
                             "protagonist.desire", "protagonist.fear"};
// These two hold tokens instead of text. They have a label, a lock and a write button like the
// others, but no widget under the bare name "create.<raw>", which is why addToken() has to search
// for them.
const QStringList listFields{"themes", "protagonist.secrets"};

// Clicks the headers of closed sections and skips open ones, so a second call clicks nothing.
void openAll(Studio& s)
{
    for (Disclosure* section : s.view->moreOptions()->sections())
        if (!section->isOpen())
            section->header()->click();
}

// Builds the name from the raw field name: "title" looks up "create.title.write". Callers use the
// result without a null check, so raw has to be one of the names in the two lists above.
SparkleButton* writeButton(Studio& s, const QString& raw)
{
    return s.find<SparkleButton>(QStringLiteral("create.") + raw + QStringLiteral(".write"));
}

// Types into a field's entry as a reader would (the section must be open).
void type(Studio& s, const QString& identifier, const QString& text)
{
    // A missing entry ends the whole run through qFatal. QVERIFY in a helper would just return
    // from the helper and let the test go on.
    QWidget* entry = s.find(identifier);
    if (!entry)
        qFatal("No entry %s", qPrintable(identifier));
    // Keys go in at the cursor, so typing into a filled entry extends its text: "grim" followed by
    // "mer" is expected to read "grimmer" in the tone test.
    QTest::keyClicks(entry, text);
}

// Finds the list by the name of its heading, "create.<raw>.label", then types into its entry line
// and ends with Return. The text is passed on unchanged, so blanks and odd case reach the editor
// and tokenEntries() can test how it treats them.
void addToken(Studio& s, const QString& raw, const QString& text)
{
    StudioTokens* tokens = nullptr;
    for (auto* candidate : s.view->findChildren<StudioTokens*>())
        if (candidate->heading()->objectName() == QStringLiteral("create.") + raw + QStringLiteral(".label"))
            tokens = candidate;
    if (!tokens)
        qFatal("No list %s", qPrintable(raw));
    QLineEdit* entry = tokens->editor()->entry();
    QTest::keyClicks(entry, text);
    QTest::keyClick(entry, Qt::Key_Return);
}

// Reads the saved copy, not the live draft. If the copy has no protagonist, the result is an empty
// object and lookups in it give empty strings.
QJsonObject protagonistCopy(Studio& s) { return s.copy().value("protagonist").toObject(); }

// The id doubles as the label, and tones and archetypes are the parts a test varies: tones feed
// the tone suggestions and archetypes the role suggestions.
Json themeJson(const std::string& id, Json tones, Json archetypes)
{
    return Json{{"id", id},         {"label", id},           {"blurb", ""},     {"settings", Json::array()},
                {"archetypes", archetypes}, {"sparks", Json::array()}, {"tones", tones}, {"imageStyle", ""}};
}

} // namespace

// "More options" with the character details, the story block, the notes and
// the studio's token lists.
class TestMoreOptions : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test, so the widgets below are built under one
    // fixed theme and palette.
    void initTestCase()
    {
        Theme::instance().setPreferredDark(true);
        Theme::instance().setPalette(AccentPalette::ember());
    }

    // ---- The block ----

    void fiveClosedSectionsUnderTheHeading()
    {
        Studio s;
        s.open();
        MoreOptions* more = s.view->moreOptions();
        QCOMPARE(more->heading()->text(), QStringLiteral("More options"));
        // Size and families are compared with the font from Fonts::prose, while the weight is
        // compared with Qt's own DemiBold, so a changed meaning of semibold in Fonts would show up
        // here.
        const QFont serif = Fonts::prose(17, Fonts::Weight::semibold);
        QCOMPARE(more->heading()->font().pointSizeF(), serif.pointSizeF());
        QCOMPARE(more->heading()->font().families(), serif.families());
        QCOMPARE(more->heading()->font().weight(), QFont::DemiBold);
        // The role is what lets assistive technology list this label as a heading instead of plain
        // text.
        QAccessibleInterface* heading = QAccessible::queryAccessibleInterface(more->heading());
        QVERIFY(heading);
        QCOMPARE(heading->role(), QAccessible::Heading);
        QCOMPARE(more->line()->text(), QStringLiteral("All optional. Anything left blank gets filled in."));

        // The order matters: entry i is compared with section i, and other tests reach the
        // character section as 0 and the story section as 1.
        const QList<std::pair<QString, QString>> expected{
            {"Your character", "age, looks, history, voice"},
            {"The story", "title, setting, place, tone, opening"},
            {"Companions", "people who travel with you"},
            {"Notes for the writer", "style, limits, what to emphasize"},
            {"Style", "control, rules, intensity, length"}};
        // Has to come first, because a failed QCOMPARE leaves the test before the loop can index
        // past the end of sections().
        QCOMPARE(more->sections().size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            Disclosure* section = more->sections().at(i);
            QCOMPARE(section->objectName(), QStringLiteral("create.more.") + expected[i].first);
            // Both sides are optionals, so a section without a summary fails here instead of
            // passing for one with empty text.
            QCOMPARE(section->summary(), std::optional(expected[i].second));
            QVERIFY(!section->isOpen());
            QVERIFY(section->isSummaryShown());
            QVERIFY(!section->content()->isVisible());
        }
        // Lookup by name and lookup by position must lead to the same object, not just to two with
        // equal names.
        QCOMPARE(s.find<Disclosure>(QStringLiteral("create.more.Notes for the writer")), more->sections().at(3));
        // The blocks are the sections' contents, in order.
        QVERIFY(more->sections().at(0)->isAncestorOf(more->characterDetails()));
        QVERIFY(more->sections().at(1)->isAncestorOf(more->storyBlock()));
        QVERIFY(more->sections().at(3)->isAncestorOf(more->notes()));
        // Opening is the reader's: one click opens one section.
        more->sections().at(1)->header()->click();
        QVERIFY(more->sections().at(1)->isOpen());
        QVERIFY(!more->sections().at(0)->isOpen());
        QVERIFY(more->storyBlock()->isVisible());
    }

    // One answer carries plain text, a list and nested protagonist values, and they must reach
    // their widgets while the sections stay closed.
    void wholeFillWritesIntoClosedSections()
    {
        Studio s;
        s.open();
        // The answer is scripted before the click, since the click is what sends the request.
        s.host().script("POST", generateRoute,
                        fillAnswer(Json{{"title", "The Salt Road"},
                                        {"tone", "wistful"},
                                        {"themes", Json::array({"Home", "Debt"})},
                                        {"openingImage", "Fog on the quay."},
                                        {"protagonist", Json{{"age", "forty"},
                                                             {"history", "Left at sixteen."},
                                                             {"secrets", Json::array({"Owes the harbourmaster"})}}}}));
        s.click(QStringLiteral("studio.writeDraft"));
        // The wait is on the title alone. The checks after it read at once, so they rely on the
        // rest of the fill having landed together with the title.
        QTRY_COMPARE(s.draft().title(), QStringLiteral("The Salt Road"));
        StoryBlock* story = s.view->moreOptions()->storyBlock();
        CharacterDetailsBlock* character = s.view->moreOptions()->characterDetails();
        QCOMPARE(story->field(DraftField::title)->text(), QStringLiteral("The Salt Road"));
        QCOMPARE(story->field(DraftField::tone)->text(), QStringLiteral("wistful"));
        QCOMPARE(story->field(DraftField::openingImage)->text(), QStringLiteral("Fog on the quay."));
        QCOMPARE(story->themes()->editor()->tokens(), (QStringList{"Home", "Debt"}));
        QCOMPARE(character->field(DraftField::protagonistAge)->text(), QStringLiteral("forty"));
        QCOMPARE(character->field(DraftField::protagonistHistory)->text(), QStringLiteral("Left at sixteen."));
        QCOMPARE(character->secrets()->editor()->tokens(), QStringList{"Owes the harbourmaster"});
        for (Disclosure* section : s.view->moreOptions()->sections())
            QVERIFY(!section->isOpen());
    }

    void aSectionFirstOpenedAfterAFillShowsItAndTabsIntoIt()
    {
        // No name lookup before the reader opens the section: its block is
        // made by that opening, from what the fill left in the draft.
        Studio s;
        s.open();
        // Widgets get keyboard focus just in the active window, so without this the hasFocus()
        // checks below could not succeed.
        QApplication::setActiveWindow(s.view.get());
        s.host().script("POST", generateRoute,
                        fillAnswer(Json{{"title", "The Salt Road"}, {"protagonist", Json{{"age", "forty"}}}}));
        // Uses findChild directly in place of s.click(), to keep to the rule above that nothing is
        // looked up by name through the Studio before the section is opened.
        s.view->findChild<QAbstractButton*>(QStringLiteral("studio.writeDraft"))->click();
        QTRY_COMPARE(s.draft().title(), QStringLiteral("The Salt Road"));
        // Read from the draft and not from the character block, because that block is not supposed
        // to be needed yet.
        QCOMPARE(s.draft().protagonist()->age(), QStringLiteral("forty"));

        Disclosure* story = s.view->moreOptions()->sections().at(1);
        QAbstractButton* header = story->header();
        header->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(header->hasFocus());
        // A focused button is clicked by Space, so this opens the section the way a keyboard user
        // would.
        QTest::keyClick(header, Qt::Key_Space);
        QTRY_VERIFY(story->isOpen());
        StoryBlock* block = s.view->moreOptions()->storyBlock();
        QVERIFY(block->isVisible());
        QCOMPARE(block->field(DraftField::title)->text(), QStringLiteral("The Salt Road"));
        QVERIFY(!s.view->moreOptions()->sections().at(0)->isOpen());

        // Tab goes from the header into the section it opened, and back.
        QTest::keyClick(header, Qt::Key_Tab);
        QTRY_VERIFY(block->isAncestorOf(QApplication::focusWidget()));
        // The step back starts from whichever widget in the block took the focus, so the test does
        // not depend on which one comes first.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QTRY_VERIFY(header->hasFocus());

        // A section opened later shows the fill too.
        s.view->moreOptions()->sections().at(0)->header()->click();
        QCOMPARE(s.view->moreOptions()->characterDetails()->field(DraftField::protagonistAge)->text(),
                 QStringLiteral("forty"));
        QVERIFY(s.view->moreOptions()->characterDetails()->isVisible());
    }

    // ---- Story block ----

    void titleWriteAsksForTheTitleAloneAndOnlyItShowsBusy()
    {
        // Checks a fill of one field from request to saved copy, with the answer held back so that
        // the busy state in between can be seen.
        Studio s;
        s.open();
        // Keeps the request waiting at the host until release(). Without it the answer could
        // arrive before the busy checks run.
        auto held = s.host().hold("POST", generateRoute);
        // The answer also offers a tone that was not asked for. The draft's tone must still be
        // empty afterwards, which shows that a field fill takes in the requested field and drops
        // the rest.
        s.host().script("POST", generateRoute, fillAnswer(Json{{"title", "Host title"}, {"tone", "No"}}));
        s.click(QStringLiteral("create.title.write"));
        QTRY_COMPARE(held->arrived(), 1);
        QCOMPARE(fieldsOf(bodyOf(s.host().requests("POST", generateRoute).front())), QStringList{"title"});
        QTRY_VERIFY(writeButton(s, "title")->isBusy());
        QVERIFY(!writeButton(s, "title")->isEnabled());
        // Goes through both lists so that a busy mark spreading to any other field is caught.
        // QVERIFY2 prints the raw name, as the line number alone would not tell which field
        // failed.
        for (const QString& raw : textFields + listFields) {
            if (raw == "title")
                continue;
            QVERIFY2(!writeButton(s, raw)->isBusy(), qPrintable(raw));
            QVERIFY2(writeButton(s, raw)->isEnabled(), qPrintable(raw));
        }
        held->release();
        QTRY_COMPARE(s.draft().title(), QStringLiteral("Host title"));
        QCOMPARE(s.draft().tone(), QString());
        QVERIFY(!writeButton(s, "title")->isBusy());
        QVERIFY(writeButton(s, "title")->isEnabled());
        // The fill saves by itself: the stored copy has the new title although nothing was clicked
        // after the write button.
        QCOMPARE(s.copy().value("title").toString(), QStringLiteral("Host title"));
    }

    // A whole fill must leave the write buttons of the single fields idle and enabled, so the
    // reader can still start one of them meanwhile.
    void wholeFillMarksNoField()
    {
        Studio s;
        s.open();
        // The 2 makes room for both requests of this test, the whole fill and the themes fill that
        // starts while the first is still waiting.
        auto held = s.host().hold("POST", generateRoute, 2);
        s.click(QStringLiteral("studio.writeDraft"));
        QTRY_COMPARE(held->arrived(), 1);
        for (const QString& raw : textFields + listFields) {
            QVERIFY2(!writeButton(s, raw)->isBusy(), qPrintable(raw));
            QVERIFY2(writeButton(s, raw)->isEnabled(), qPrintable(raw));
        }
        // A field fill started now runs beside it.
        s.click(QStringLiteral("create.themes.write"));
        QTRY_COMPARE(held->arrived(), 2);
        QVERIFY(writeButton(s, "themes")->isBusy());
        QVERIFY(!writeButton(s, "title")->isBusy());
        // Lets both requests go on. No answer is scripted because the test looks at busy marks and
        // not at the text that comes back.
        held->release();
        QTRY_VERIFY(!writeButton(s, "themes")->isBusy());
    }

    void aFailedFillLeavesTheFieldAndClearsItsBusyMark()
    {
        Studio s;
        // The copy is saved before open(), so the screen starts with a title of the reader's that
        // a failed fill could damage.
        StoryDraftRecovery copy = recoveryWith(QStringLiteral("A premise"));
        copy.title = QStringLiteral("Mine");
        s.saveCopy(copy);
        s.open();
        auto held = s.host().hold("POST", generateRoute);
        s.host().script("POST", generateRoute, storyhost::Response::error(500, "broken", "The writer is out."));
        s.click(QStringLiteral("create.title.write"));
        QTRY_COMPARE(held->arrived(), 1);
        QTRY_VERIFY(writeButton(s, "title")->isBusy());
        held->release();
        // The failure message appearing is the sign that the error answer has been handled, so the
        // checks after it need no waiting of their own.
        QTRY_VERIFY(s.find(QStringLiteral("create.failure")));
        QVERIFY(!writeButton(s, "title")->isBusy());
        QVERIFY(writeButton(s, "title")->isEnabled());
        // Draft and field are checked apart, since either could have been cleared without the
        // other.
        QCOMPARE(s.draft().title(), QStringLiteral("Mine"));
        QCOMPARE(s.view->moreOptions()->storyBlock()->field(DraftField::title)->text(), QStringLiteral("Mine"));
    }

    // A hold is kept in two places: the request names the tone in "lockedFields", and the draft
    // refuses a tone that comes back anyway.
    void heldToneKeepsTheReadersToneAndStaysEditable()
    {
        Studio s;
        s.open();
        openAll(s);
        type(s, QStringLiteral("create.tone"), QStringLiteral("grim"));
        s.click(QStringLiteral("create.tone.lock"));
        QVERIFY(s.find<LockToggle>(QStringLiteral("create.tone.lock"))->isLocked());
        // Holding a field also turns off its own write button, so the reader cannot ask for text
        // that would be refused.
        QVERIFY(!writeButton(s, "tone")->isEnabled());
        // The host answers with "bright" despite the hold. The title in the same answer gives the
        // test something to wait for, as the tone is expected not to change.
        s.host().script("POST", generateRoute, fillAnswer(Json{{"title", "Filled"}, {"tone", "bright"}}));
        s.click(QStringLiteral("studio.writeDraft"));
        QTRY_COMPARE(s.draft().title(), QStringLiteral("Filled"));
        QCOMPARE(s.draft().tone(), QStringLiteral("grim"));
        const QJsonObject body = bodyOf(s.host().requests("POST", generateRoute).front());
        QVERIFY(body.value("lockedFields").toVariant().toStringList().contains("tone"));
        // Held only against the host: the reader still types.
        type(s, QStringLiteral("create.tone"), QStringLiteral("mer"));
        QCOMPARE(s.draft().tone(), QStringLiteral("grimmer"));
        QCOMPARE(s.view->moreOptions()->storyBlock()->field(DraftField::tone)->text(), QStringLiteral("grimmer"));
        // The second click lifts the hold: the write button works again and the saved list of
        // locked fields is empty.
        s.click(QStringLiteral("create.tone.lock"));
        QVERIFY(writeButton(s, "tone")->isEnabled());
        QCOMPARE(s.copy().value("locked").toArray().size(), 0);
    }

    void suggestionsFollowTheWorldTheme()
    {
        Studio s(false);
        {
            // The inner block limits the lock to this assignment, so it is gone by the time the
            // probe below turns to the host.
            auto guard = s.host().lock();
            // "sea" has suggestions of both kinds and "plain" has none, so switching between them
            // shows that old suggestions are cleared as well as replaced.
            s.host().state().worldThemes = Json::array(
                {themeJson("sea", Json::array({"Wistful", "Grim"}), Json::array({"Smuggler", "Keeper"})),
                 themeJson("plain", Json::array(), Json::array())});
        }
        // Runs after the themes are in place, so the store knows them when the screen opens.
        finish(s.store().probe({.announced = true, .catchUp = true}));
        s.open();
        StoryBlock* story = s.view->moreOptions()->storyBlock();
        CharacterDetailsBlock* character = s.view->moreOptions()->characterDetails();
        // Nothing has been chosen yet, and the draft stands on "sea", the first theme in the
        // host's list.
        QCOMPARE(s.draft().worldTheme(), QStringLiteral("sea"));
        QCOMPARE(story->toneSuggestions()->options(), (QStringList{"Wistful", "Grim"}));
        QCOMPARE(character->roleSuggestions()->options(), (QStringList{"Smuggler", "Keeper"}));
        s.draft().choose(s.store().worldTheme(QStringLiteral("plain")).value());
        QCOMPARE(story->toneSuggestions()->options(), QStringList());
        QCOMPARE(character->roleSuggestions()->options(), QStringList());
        // setWorldTheme() takes a bare id, unlike choose(), which takes a theme from the store. An
        // id the store does not know must give an empty list of suggestions.
        s.draft().setWorldTheme(QStringLiteral("unknown"));
        QCOMPARE(story->toneSuggestions()->options(), QStringList());
        s.draft().choose(s.store().worldTheme(QStringLiteral("sea")).value());
        QCOMPARE(story->toneSuggestions()->options(), (QStringList{"Wistful", "Grim"}));
        QCOMPARE(character->roleSuggestions()->options(), (QStringList{"Smuggler", "Keeper"}));
    }

    // lower and upper are the fewest and the most lines a text box shows at once. Rows with 0 are
    // one-line entries, for which the type of the widget is the whole check.
    void lineRanges_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<int>("lower");  // 0: a single line
        QTest::addColumn<int>("upper");
        QTest::newRow("title") << "create.title" << 0 << 0;
        QTest::newRow("place") << "create.world" << 0 << 0;
        QTest::newRow("tone") << "create.tone" << 0 << 0;
        QTest::newRow("opening image") << "create.openingImage" << 1 << 3;
        QTest::newRow("age") << "create.protagonist.age" << 0 << 0;
        QTest::newRow("role") << "create.protagonist.role" << 0 << 0;
        QTest::newRow("appearance") << "create.protagonist.appearance" << 2 << 5;
        QTest::newRow("nature") << "create.protagonist.nature" << 2 << 5;
        QTest::newRow("history") << "create.protagonist.history" << 2 << 5;
        QTest::newRow("wants") << "create.protagonist.desire" << 0 << 0;
        QTest::newRow("fears") << "create.protagonist.fear" << 0 << 0;
        QTest::newRow("direction") << "studio.direction" << 2 << 4;
        QTest::newRow("focus") << "studio.current" << 2 << 4;
    }

    void lineRanges()
    {
        QFETCH(QString, identifier);
        QFETCH(int, lower);
        QFETCH(int, upper);
        Studio s;
        s.open();
        openAll(s);
        QWidget* entry = s.find(identifier);
        QVERIFY(entry);
        // One-line entries stop here, as visibleLines() belongs to GrowingTextEdit.
        if (lower == 0) {
            QVERIFY(qobject_cast<QLineEdit*>(entry));
            return;
        }
        auto* edit = qobject_cast<GrowingTextEdit*>(entry);
        QVERIFY(edit);
        QCOMPARE(edit->visibleLines(), lower);
        edit->setPlainText(QStringLiteral("one\ntwo"));
        // Two lines of text must show as two unless the minimum is higher. For the opening image,
        // 1 to 3, that is max(1, 2) = 2; for the history, 2 to 5, the box stays at 2.
        QCOMPARE(edit->visibleLines(), qMax(lower, 2));
        // Nine lines are more than the largest upper value in the table, 5, so the box must stop
        // growing at its limit in each multi-line row.
        edit->setPlainText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9"));
        QCOMPARE(edit->visibleLines(), upper);
        // Clearing the text must shrink the box back, so its height follows the text in both
        // directions.
        edit->setPlainText(QString());
        QCOMPARE(edit->visibleLines(), lower);
    }

    // ---- Notes ----

    void directionTextOfAFill_data()
    {
        // Each part is trimmed, and a part of nothing but spaces counts as empty. The focus gets
        // the prefix "Story focus: ", and a line break joins the two when both have text: " Keep
        // it short." and " trust, rivalry " are sent as "Keep it short.", a break, then "Story
        // focus: trust, rivalry".
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("sent");
        QTest::newRow("both empty") << "" << "" << "";
        QTest::newRow("both spaces") << "   " << "  " << "";
        QTest::newRow("focus only") << "" << "trust" << "Story focus: trust";
        QTest::newRow("direction only") << "  Keep it short. " << "" << "Keep it short.";
        QTest::newRow("direction, blank focus") << "Keep it short." << "   " << "Keep it short.";
        QTest::newRow("both") << " Keep it short." << " trust, rivalry "
                              << "Keep it short.\nStory focus: trust, rivalry";
    }

    void directionTextOfAFill()
    {
        QFETCH(QString, direction);
        QFETCH(QString, focus);
        QFETCH(QString, sent);
        Studio s;
        s.open();
        openAll(s);
        // For an empty text no key is sent, so the field stays untouched in those rows.
        type(s, QStringLiteral("studio.direction"), direction);
        type(s, QStringLiteral("studio.current"), focus);
        // Kept as typed; typing saves nothing.
        QCOMPARE(s.draft().direction(), direction);
        QCOMPARE(s.draft().current(), focus);
        QCOMPARE(s.copy().value("direction").toString(), QString());
        s.click(QStringLiteral("studio.writeDraft"));
        // Waiting for the count makes sure there is a first request before its body is read.
        QTRY_COMPARE(s.count("POST", generateRoute), 1);
        QCOMPARE(bodyOf(s.host().requests("POST", generateRoute).front()).value("direction").toString(), sent);
    }

    // Covers the way from saved copy and draft to the widgets; directionTextOfAFill() covers the
    // way from typing to the draft.
    void notesFollowTheDraft()
    {
        Studio s;
        StoryDraftRecovery copy = recoveryWith(QStringLiteral("A premise"));
        copy.direction = QStringLiteral("No magic.");
        copy.current = QStringLiteral("family");
        s.saveCopy(copy);
        s.open();
        NotesBlock* notes = s.view->moreOptions()->notes();
        QCOMPARE(notes->directionField()->text(), QStringLiteral("No magic."));
        QCOMPARE(notes->currentField()->text(), QStringLiteral("family"));
        QCOMPARE(notes->directionField()->heading()->accessibleName(), QStringLiteral("Direction"));
        QCOMPARE(notes->currentField()->heading()->accessibleName(), QStringLiteral("Themes to emphasize"));
        // Changes the draft without touching the widget, so the field must be listening to the
        // draft.
        s.draft().setCurrent(QStringLiteral("trust"));
        QCOMPARE(notes->currentField()->text(), QStringLiteral("trust"));
    }

    // ---- Token lists and character details ----

    void identifiersPerField()
    {
        Studio s;
        s.open();
        for (const QString& raw : textFields + listFields) {
            const QString base = QStringLiteral("create.") + raw;
            auto* label = s.find<SectionLabel>(base + QStringLiteral(".label"));
            QVERIFY2(label, qPrintable(raw));
            const QString name = label->accessibleName();
            QVERIFY2(s.find<LockToggle>(base + QStringLiteral(".lock")), qPrintable(raw));
            // The button's spoken name is built from the label's, so a renamed heading has to
            // carry over to its write button.
            QCOMPARE(writeButton(s, raw)->accessibleName(), QStringLiteral("Write ") + name);
            // Compares two yes-or-no answers, which checks both directions: text fields must have
            // an entry under the bare name and token lists must not.
            QCOMPARE(s.find(base) != nullptr, textFields.contains(raw));
        }
        // The headings as the reader reads them.
        QCOMPARE(s.find<SectionLabel>(QStringLiteral("create.protagonist.desire.label"))->accessibleName(),
                 QStringLiteral("Wants"));
        QCOMPARE(s.find<SectionLabel>(QStringLiteral("create.protagonist.fear.label"))->accessibleName(),
                 QStringLiteral("Fears"));
        QCOMPARE(s.find<SectionLabel>(QStringLiteral("create.themes.label"))->accessibleName(),
                 QStringLiteral("Themes"));
        QCOMPARE(s.find<SectionLabel>(QStringLiteral("create.protagonist.secrets.label"))->accessibleName(),
                 QStringLiteral("Secrets"));
        // The order of findChildren() follows the widget tree, so the names are sorted before
        // comparing and moving a list elsewhere does not break the test.
        const QList<StudioTokens*> lists = s.view->findChildren<StudioTokens*>();
        QStringList entries;
        for (StudioTokens* tokens : lists)
            entries.append(tokens->editor()->entry()->accessibleName());
        entries.sort();
        QCOMPARE(entries, (QStringList{"Add to Secrets", "Add to Themes"}));
        // Every empty field shows its prompt but the appearance, which has none.
        const QList<StudioField*> fields = s.view->moreOptions()->findChildren<StudioField*>();
        QCOMPARE(fields.size(), textFields.size());
        for (StudioField* field : fields) {
            // Drops the 7 characters of "create.", so "create.title" becomes "title".
            const QString raw = field->entry()->objectName().mid(7);
            QVERIFY2(textFields.contains(raw), qPrintable(raw));
            QCOMPARE(field->isPromptShown(), raw != "protagonist.appearance");
        }
        // Wants and fears are a pair.
        FieldPair* pair = s.view->moreOptions()->characterDetails()->wantsAndFears();
        QVERIFY(pair->isAncestorOf(s.find(QStringLiteral("create.protagonist.desire"))));
        QVERIFY(pair->isAncestorOf(s.find(QStringLiteral("create.protagonist.fear"))));
    }

    void tokenEntries_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QStringList>("after");
        // Both lists start with "Grief". Blank input adds nothing, and "  gRIEF " is trimmed and
        // matched without regard to case, so it counts as a duplicate and the first spelling
        // stays.
        QTest::newRow("theme blank") << "themes" << "   " << QStringList{"Grief"};
        QTest::newRow("theme case variant") << "themes" << "  gRIEF " << QStringList{"Grief"};
        QTest::newRow("theme new") << "themes" << " Hope " << QStringList{"Grief", "Hope"};
        QTest::newRow("secret blank") << "protagonist.secrets" << " " << QStringList{"Grief"};
        QTest::newRow("secret case variant") << "protagonist.secrets" << "grief" << QStringList{"Grief"};
        QTest::newRow("secret new") << "protagonist.secrets" << "Stole the boat"
                                    << QStringList{"Grief", "Stole the boat"};
    }

    void tokenEntries()
    {
        QFETCH(QString, raw);
        QFETCH(QString, entry);
        QFETCH(QStringList, after);
        Studio s;
        StoryDraftRecovery copy = recoveryWith(QStringLiteral("A premise"));
        copy.themes = {QStringLiteral("Grief")};
        copy.protagonist.secrets = {QStringLiteral("Grief")};
        s.saveCopy(copy);
        s.open();
        openAll(s);
        // list() reads the live draft and stored() the saved copy. The test needs both, because
        // they differ between adding a token and clicking the lock.
        auto list = [&] {
            return raw == "themes" ? QStringList(s.draft().themes()) : QStringList(s.draft().protagonist()->secrets());
        };
        auto stored = [&] {
            const QJsonArray array = raw == "themes" ? s.copy().value("themes").toArray()
                                                      : protagonistCopy(s).value("secrets").toArray();
            return QJsonValue(array).toVariant().toStringList();
        };
        addToken(s, raw, entry);
        QCOMPARE(list(), after);
        QCOMPARE(stored(), QStringList{"Grief"});  // adding saves nothing by itself
        // A held list is still the reader's to edit; holding saves the new list.
        s.click(QStringLiteral("create.") + raw + QStringLiteral(".lock"));
        QVERIFY(!writeButton(s, raw)->isEnabled());
        // The click on the lock has written the whole list, including the token added before it.
        QCOMPARE(stored(), after);
        addToken(s, raw, QStringLiteral("Late entry"));
        // Looks at the draft: a hold keeps the host out, while the reader's own additions still
        // get in.
        QCOMPARE(list(), after + QStringList{"Late entry"});
    }

    void heldAgeSurvivesAWholeFill()
    {
        Studio s;
        s.open();
        openAll(s);
        type(s, QStringLiteral("create.protagonist.age"), QStringLiteral("forty"));
        s.click(QStringLiteral("create.protagonist.age.lock"));
        QVERIFY(!writeButton(s, "protagonist.age")->isEnabled());
        QVERIFY(writeButton(s, "protagonist.role")->isEnabled());
        // The answer has four protagonist values, and the held age must be the one that is turned
        // down while its neighbours in the same object are taken.
        s.host().script("POST", generateRoute,
                        fillAnswer(Json{{"protagonist", Json{{"age", "ninety"},
                                                             {"role", "Keeper"},
                                                             {"desire", "To leave"},
                                                             {"fear", "Deep water"}}}}));
        s.click(QStringLiteral("studio.writeDraft"));
        // Waits on the role because the age is expected to stay as it is and so could never signal
        // that the fill has arrived.
        QTRY_COMPARE(s.draft().protagonist()->role(), QStringLiteral("Keeper"));
        CharacterDetailsBlock* character = s.view->moreOptions()->characterDetails();
        QCOMPARE(s.draft().protagonist()->age(), QStringLiteral("forty"));
        QCOMPARE(character->field(DraftField::protagonistAge)->text(), QStringLiteral("forty"));
        QCOMPARE(character->field(DraftField::protagonistRole)->text(), QStringLiteral("Keeper"));
        QCOMPARE(character->field(DraftField::protagonistDesire)->text(), QStringLiteral("To leave"));
        QCOMPARE(character->field(DraftField::protagonistFear)->text(), QStringLiteral("Deep water"));
        // The hold outlasts the fill: a finished fill must not turn the button back on.
        QVERIFY(!writeButton(s, "protagonist.age")->isEnabled());
    }

    void historyFillShowsOnlyTheHistoryBusy()
    {
        Studio s;
        s.open();
        auto held = s.host().hold("POST", generateRoute);
        s.host().script("POST", generateRoute, fillAnswer(Json{{"protagonist", Json{{"history", "Came back."}}}}));
        s.click(QStringLiteral("create.protagonist.history.write"));
        QTRY_COMPARE(held->arrived(), 1);
        // The request names the nested field with a dot, as "protagonist.history", while the
        // answer nests it in a "protagonist" object.
        QCOMPARE(fieldsOf(bodyOf(s.host().requests("POST", generateRoute).front())),
                 QStringList{"protagonist.history"});
        QTRY_VERIFY(writeButton(s, "protagonist.history")->isBusy());
        QVERIFY(!writeButton(s, "protagonist.nature")->isBusy());
        QVERIFY(writeButton(s, "protagonist.nature")->isEnabled());
        held->release();
        QTRY_COMPARE(s.view->moreOptions()->characterDetails()->field(DraftField::protagonistHistory)->text(),
                     QStringLiteral("Came back."));
        QVERIFY(!writeButton(s, "protagonist.history")->isBusy());
    }

    // Most rows type into one field and click the hold of another, which shows that a hold saves
    // the whole draft and not just the field it belongs to.
    void togglingAHoldSavesTheTypedText_data()
    {
        QTest::addColumn<QString>("typedInto");
        QTest::addColumn<QString>("lock");
        QTest::newRow("age, then its own hold") << "protagonist.age" << "protagonist.age";
        QTest::newRow("history, then the title's hold") << "protagonist.history" << "title";
        QTest::newRow("wants, then the secrets' hold") << "protagonist.desire" << "protagonist.secrets";
        QTest::newRow("place, then the themes' hold") << "world" << "themes";
        QTest::newRow("opening image, then the fears' hold") << "openingImage" << "protagonist.fear";
    }

    void togglingAHoldSavesTheTypedText()
    {
        QFETCH(QString, typedInto);
        QFETCH(QString, lock);
        Studio s;
        s.open();
        openAll(s);
        // Dotted names are stored inside the "protagonist" object and the others at the top level.
        // mid(12) drops the 12 characters of "protagonist.", so "protagonist.age" is read as
        // "age".
        auto stored = [&] {
            if (!typedInto.startsWith("protagonist."))
                return s.copy().value(typedInto).toString();
            return protagonistCopy(s).value(typedInto.mid(12)).toString();
        };
        type(s, QStringLiteral("create.") + typedInto, QStringLiteral("typed"));
        // Typing alone must not have saved anything; otherwise the check after the click would
        // prove nothing about the hold.
        QCOMPARE(stored(), QString());
        s.click(QStringLiteral("create.") + lock + QStringLiteral(".lock"));
        QCOMPARE(stored(), QStringLiteral("typed"));
        s.click(QStringLiteral("create.") + lock + QStringLiteral(".lock"));
        QCOMPARE(s.copy().value("locked").toArray().size(), 0);
    }

    void detailsFollowAReplacedProtagonist()
    {
        Studio s;
        s.open();
        openAll(s);
        CharacterDetailsBlock* character = s.view->moreOptions()->characterDetails();
        // Keeps the old character reachable after it is replaced, so the test can change it later
        // and see that the fields ignore it.
        const StoryDraft::Character before = s.draft().protagonist();
        auto next = std::make_shared<CharacterDraft>();
        next->setAge(QStringLiteral("twelve"));
        next->setSecrets({QStringLiteral("Can see ghosts")});
        s.draft().setProtagonist(next);
        QCOMPARE(character->field(DraftField::protagonistAge)->text(), QStringLiteral("twelve"));
        QCOMPARE(character->secrets()->editor()->tokens(), QStringList{"Can see ghosts"});
        // Typing must land in the new character. The check on the old one shows that the entry no
        // longer writes to it.
        type(s, QStringLiteral("create.protagonist.nature"), QStringLiteral("curious"));
        QCOMPARE(next->nature(), QStringLiteral("curious"));
        QCOMPARE(before->nature(), QString());
        // The old character no longer reaches the fields; the new one does.
        before->setAge(QStringLiteral("old"));
        QCOMPARE(character->field(DraftField::protagonistAge)->text(), QStringLiteral("twelve"));
        next->setAge(QStringLiteral("thirteen"));
        QCOMPARE(character->field(DraftField::protagonistAge)->text(), QStringLiteral("thirteen"));
        // An empty list has to clear the tokens shown, not leave the last ones standing.
        next->setSecrets({});
        QCOMPARE(character->secrets()->editor()->tokens(), QStringList());
    }

    // Builds MoreOptions by hand with its own draft, so that the voice callback can be replaced by
    // one that records what it is given.
    void voiceActionPicksTheCurrentProtagonist()
    {
        Studio s(false);
        BundledLibrary voices;
        StoryDraft draft(voices);
        QList<StoryDraft::Character> picked;
        // The context holds pointers to the draft and the library, and the lambda refers to
        // picked. They are declared before the MoreOptions objects, so they are destroyed after
        // them.
        StudioContext context{.store = &s.store(),
                              .draft = &draft,
                              .sparks = s.sparks.get(),
                              .write = [](QList<DraftField>) {},
                              .content = &voices,
                              .pickVoice = [&picked](StoryDraft::Character c) { picked.append(c); }};
        MoreOptions more(context);
        CharacterDetailsBlock* character = more.characterDetails();
        VoiceSection* first = character->voiceSection();
        QVERIFY(first);
        QVERIFY(character->isAncestorOf(first));
        character->pickVoice();
        QCOMPARE(picked.size(), 1);
        // Compares the pointers, so it has to be the very same character and not one with equal
        // values.
        QVERIFY(picked.front() == draft.protagonist());

        auto next = std::make_shared<CharacterDraft>();
        draft.setProtagonist(next);
        // The same section now shows and edits the new protagonist.
        QCOMPARE(character->voiceSection(), first);
        // The section is kept and turned to the new character, so a pointer to it stays good when
        // the protagonist changes.
        QVERIFY(first->character() == next);
        character->pickVoice();
        QCOMPARE(picked.size(), 2);
        QVERIFY(picked.back() == next);

        // Without the voice library there is no voice section at all.
        context.content = nullptr;
        // Built after content is set to null. The character block must still exist then, with
        // voiceSection() returning null, so callers have to check that pointer.
        MoreOptions bare(context);
        QVERIFY(!bare.characterDetails()->voiceSection());
    }
};

// Supplies main(), which creates the application and runs the private slots as tests. The include
// after it is needed because a Q_OBJECT class defined in a .cpp file gets its moc code from there.
QTEST_MAIN(TestMoreOptions)
#include "tst_moreoptions.moc"
