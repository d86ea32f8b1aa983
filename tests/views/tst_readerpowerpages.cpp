// The reader-power pages that keep things: the saved-item draft and editor,
// the pause page, the saved items page and the saved points page, driven as
// a reader uses them against the stand-in host.

#include "toggleswitch.h"
#include "emberbutton.h"
#include "emptystate.h"
#include "laterrequest.h"
#include "inkfield.h"
#include "powers/hearthpage.h"
#include "powers/keepdraft.h"
#include "powers/keepsakeeditor.h"
#include "powers/keepsakespage.h"
#include "powers/savedplacespage.h"
#include "proseview.h"
#include "readingtesting.h"
#include "scrolltesting.h"
#include "windowtesting.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>

// Declared before any use: a later declaration is refused once a use has made the type.
Q_DECLARE_METATYPE(std::optional<Domain::Turn>)

using namespace readingtesting;
using storyhost::Json;
using testsupport::Pending;

namespace {

void type(InkField* field, const QString& text)
{
    if (auto* line = qobject_cast<QLineEdit*>(field->entry()))
        line->setText(text);
    else if (auto* multi = qobject_cast<QTextEdit*>(field->entry()))
        multi->setPlainText(text);
}

// Returns a reference into the given story, so assigning to a key of the result changes the seeded
// story itself. A missing or non-object "reader" is first replaced by an empty object.
Json& readerOf(Json& story)
{
    if (!story.contains("reader") || !story["reader"].is_object())
        story["reader"] = Json::object();
    return story["reader"];
}

// The title and text are made from the id, "k2" giving "Title k2" and "Text of k2", so a test can
// tell from a request body which item it was built from.
Json keepsake(const std::string& id, const std::string& kind, bool pinned,
              const std::string& note = "")
{
    return Json{{"id", id},
                {"kind", kind},
                {"title", "Title " + id},
                {"text", "Text of " + id},
                {"note", note},
                {"pinned", pinned},
                {"turnId", "turn_1"},
                {"variantId", "variant_1_1"},
                {"createdAt", storyhost::hostTimestamp(1)},
                {"updatedAt", storyhost::hostTimestamp(2)}};
}

// Story "s1" open on a ready connection, with one page of the sheet in a window.
struct Page {
    // Declared before the window, so it is destroyed after it. The pages in the window hold a
    // pointer to this store.
    testsupport::StoreHarness h;
    std::unique_ptr<QWidget> window;
    int leaves = 0;
    // Paths a page asked to open are only collected here, never opened, so a test can check that a
    // path was asked for, or that none was.
    QList<ReaderPathChoice> chosen;

    // The shape callback edits the story before the store has read it, so pages see its changes as
    // the host's own data. With openStory false the connection is ready but no story is open.
    explicit Page(std::function<void(Json&)> shape = {}, bool openStory = true)
    {
        {
            // The lock covers only the seeding and is given up before the probe, which needs the
            // host to answer.
            auto guard = h.host().lock();
            Json& story = storyhost::seedStory(h.host().state(), "s1", 3);
            if (shape)
                shape(story);
        }
        finish(h.store().probe({.announced = true, .catchUp = true}));
        if (openStory)
            finish(h.store().open(QStringLiteral("s1")));
        // Probing and opening made requests of their own; with the log cleared, counts in the
        // tests start at zero.
        h.host().clearRequests();
        window = std::make_unique<QWidget>();
        window->resize(700, 900);
        // Giving the layout the window as its parent installs it there, and the window owns it.
        // show() relies on finding it.
        new QVBoxLayout(window.get());
    }
    // The callbacks capture this Page, so a context must not be used after it. Without a turn id
    // the page has to pick the passage itself.
    PowersContext context(std::optional<QString> turnID = std::nullopt)
    {
        return PowersContext{.store = &h.store(),
                             .turnID = std::move(turnID),
                             .leave = [this] { ++leaves; },
                             .openPath = [this](ReaderPathChoice choice) { chosen << choice; }};
    }
    // Adding the page to the layout makes the window its parent and owner. A test may still delete
    // the page early, as Qt then takes it out of the window.
    template <class T> T* show(T* page)
    {
        window->layout()->addWidget(page);
        window->show();
        settle();
        return page;
    }
    StoryStore& store() { return h.store(); }
    storyhost::StoryHost& host() { return h.host(); }
    void settle() { testsupport::settleWindow(); }
    // Looks for a button unless another type is named, so a plain find(name)->click() works. Some
    // tests rely on an empty result to show that a widget is gone.
    template <class T = QAbstractButton> T* find(const QString& name) { return testsupport::findIn<T>(window.get(), name); }
};

// The selected id is set as given, even if it matches none of the versions; one test row needs
// just that.
Domain::Turn turnWith(QList<std::pair<QString, QString>> variants, QString selected)
{
    Domain::Turn turn;
    turn.id = QStringLiteral("t1");
    for (const auto& [id, text] : variants) {
        Domain::QuillmereVariant v;
        v.id = id;
        v.quillmere = text;
        turn.variants << v;
    }
    turn.selectedVariantID = selected;
    return turn;
}

} // namespace

class TestReaderPowerPages : public QObject
{
    Q_OBJECT

private slots:
    void draftFromAPassage_data()
    {
        // The optional columns keep "not given" apart from "given but empty". Each row below must
        // stream its values in the order of these columns.
        QTest::addColumn<std::optional<Domain::Turn>>("turn");
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<QString>("expectedText");
        QTest::addColumn<std::optional<QString>>("turnID");
        QTest::addColumn<std::optional<QString>>("variantID");
        const auto two = turnWith({{"a", "First."}, {"b", "Second."}}, "a");
        QTest::newRow("selected version's text")
            << std::optional(two) << std::optional<QString>() << "First."
            << std::optional<QString>("t1") << std::optional<QString>("a");
        // An optional holding "" is a given text, so it wins over the selected version's "First.".
        // Only an unset optional falls back to the passage.
        QTest::newRow("a given empty text is kept")
            << std::optional(two) << std::optional<QString>("") << ""
            << std::optional<QString>("t1") << std::optional<QString>("a");
        QTest::newRow("no turn: no ids")
            << std::optional<Domain::Turn>() << std::optional<QString>() << ""
            << std::optional<QString>() << std::optional<QString>();
        const auto unknown = turnWith({{"a", "First."}, {"b", "Second."}}, "zz");
        // "zz" names neither version, so the text comes from the last one, "Second.", while the
        // draft still carries "zz" as its variant id.
        QTest::newRow("unknown selection: the last version, the id verbatim")
            << std::optional(unknown) << std::optional<QString>() << "Second."
            << std::optional<QString>("t1") << std::optional<QString>("zz");
    }
    void draftFromAPassage()
    {
        QFETCH(std::optional<Domain::Turn>, turn);
        QFETCH(std::optional<QString>, text);
        QFETCH(QString, expectedText);
        QFETCH(std::optional<QString>, turnID);
        QFETCH(std::optional<QString>, variantID);
        const NativeKeepDraft draft =
            NativeKeepDraft::from(turn, text, QStringLiteral("quote"), QStringLiteral("T"));
        QCOMPARE(draft.text, expectedText);
        QCOMPARE(draft.turnID, turnID);
        QCOMPARE(draft.variantID, variantID);
        // With no saved id the draft counts as a new item. Its own id is something else, made
        // afresh for each draft.
        QVERIFY(!draft.savedID);
        // 36 characters is the length of a UUID written with hyphens and without braces.
        QCOMPARE(draft.id.size(), 36);
        QVERIFY(draft.note.isEmpty() && !draft.pinned);
        QVERIFY(
            NativeKeepDraft::from(turn, text, QStringLiteral("quote"), QStringLiteral("T")).id !=
            draft.id);
    }

    void kindLabels()
    {
        QStringList labels;
        for (const QString& kind : NativeKeepDraft::kinds())
            labels << NativeKeepDraft::kindLabel(kind);
        // The order is checked as well as the words, since the labels are gathered in the order
        // kinds() gives.
        QCOMPARE(labels, (QStringList{"Excerpt", "Letter", "Object", "Promise", "Scene", "Note"}));
    }

    void editorSavesNewAndEditedItems()
    {
        Page p([](Json& story) {
            // "diary" is not among the kinds the editor offers, so this item shows what happens to
            // a kind the page doesn't know.
            readerOf(story)["keepsakes"] = Json::array({keepsake("k1", "diary", false)});
        });
        // A new item: POST, fields untrimmed, absent ids left out.
        auto* editor = new NativeKeepsakeEditor(
            p.store(), NativeKeepDraft{.id = NativeKeepDraft::newID(), .kind = "note"},
            p.window.get());
        editor->show();
        QVERIFY(!editor->saveButton()->isEnabled());
        type(editor->titleField(), QStringLiteral("  Name "));
        type(editor->textField(), QStringLiteral(" text\n"));
        QVERIFY(editor->saveButton()->isEnabled());
        // The spy is attached before the press so that it can't miss the signal. The editor
        // finishes only after the host has taken the save, hence the wait.
        QSignalSpy closed(editor, &QDialog::finished);
        editor->saveButton()->click();
        QTRY_COMPARE(closed.count(), 1);
        const Json post = p.host().requests("POST", "/v1/stories/:id/keepsakes").front().json();
        QVERIFY(post["title"] == "  Name ");
        QVERIFY(post["text"] == " text\n");
        QVERIFY(post["kind"] == "note");
        // The keys must be absent altogether; a null value would still count as contained.
        QVERIFY(!post.contains("turnId") && !post.contains("variantId"));

        // An item of an unknown kind: PATCH to its id, the kind unchanged.
        const Domain::Keepsake item = p.store().story()->reader->keepsakes.front();
        auto* edit = new NativeKeepsakeEditor(p.store(), NativeKeepDraft::of(item), p.window.get());
        edit->show();
        // No entry of the picker stands for "diary", so none is selected. The draft must keep its
        // own kind, because reading it back from the picker would lose it.
        QCOMPARE(edit->kindPicker()->currentIndex(), -1);
        edit->pinBox()->setChecked(true);
        edit->saveButton()->click();
        QTRY_COMPARE(p.host().count("PATCH", "/v1/stories/:id/keepsakes/:keepsakeId"), 1);
        const auto patch =
            p.host().requests("PATCH", "/v1/stories/:id/keepsakes/:keepsakeId").front();
        QVERIFY(patch.params.at("keepsakeId") == "k1");
        QVERIFY(patch.json()["kind"] == "diary");
        QVERIFY(patch.json()["pinned"] == true);
        // The passage the item came from is sent back with the edit, though the editor was used
        // only to change the pin.
        QVERIFY(patch.json()["turnId"] == "turn_1");
    }

    void editorGuardsAChangedDraft()
    {
        Page p;
        auto* editor = new NativeKeepsakeEditor(
            p.store(), NativeKeepDraft{.id = NativeKeepDraft::newID(), .kind = "note"},
            p.window.get());
        editor->show();
        // Type then delete: unchanged, Cancel closes at once.
        type(editor->titleField(), QStringLiteral("x"));
        type(editor->titleField(), QString());
        // The draft is compared with what the editor started from. Typing "x" and deleting it
        // leads back to the same draft, so there is nothing to guard.
        QVERIFY(!editor->isChanged());
        // The pin alone is enough to make a changed draft, with no text typed.
        editor->pinBox()->setChecked(true);
        QVERIFY(editor->isChanged());
        // Qt calls reject() when Escape is pressed, so overriding only the Cancel button would
        // leave a way to lose the draft.
        editor->reject(); // Escape
        QVERIFY(editor->isVisible());
        editor->cancelButton()->click();
        QVERIFY(editor->confirmsDiscard());
        QVERIFY(editor->discardPanel()->isVisible());
        p.find(QStringLiteral("keepsake.keepEditing"))->click();
        QVERIFY(!editor->discardPanel()->isVisible());
        // Keep editing hides the panel and leaves the draft alone, so the pin set earlier is still
        // there.
        QVERIFY(editor->draft().pinned);
        editor->cancelButton()->click();
        // Attached only now, after the attempts that were held back, so the count of one belongs
        // to the discard. It is read without a wait because discarding needs nothing from the
        // host.
        QSignalSpy closed(editor, &QDialog::finished);
        p.find(QStringLiteral("keepsake.discard"))->click();
        QCOMPARE(closed.count(), 1);
        QCOMPARE(p.host().count("POST", "/v1/stories/:id/keepsakes"), 0);
    }

    void aFailedSaveKeepsTheDraft()
    {
        Page p;
        // The host refuses the first save as out of date. Its message is the one the editor is
        // expected to show.
        p.host().script("POST", "/v1/stories/:id/keepsakes",
                        storyhost::Response::error(409, "stale_revision", "The story moved on."));
        auto* editor = new NativeKeepsakeEditor(
            p.store(),
            NativeKeepDraft::from(std::nullopt, QStringLiteral("Words"), "scene", "Saved excerpt"),
            p.window.get());
        editor->show();
        editor->saveButton()->click();
        QTRY_COMPARE(editor->troubleLine()->trouble(), QStringLiteral("The story moved on."));
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->draft().text, QStringLiteral("Words"));
        // The refresh button is offered with the refusal. Pressing it clears the problem but
        // leaves the editor open, so the reader can save the same draft again.
        QVERIFY(editor->refreshButton()->isVisible());
        editor->refreshButton()->click();
        QTRY_VERIFY(editor->troubleLine()->trouble().isEmpty());
        QVERIFY(editor->isVisible());
    }

    void aFailedSaveShowsItsProblemInSight()
    {
        Page p;
        p.host().script("POST", "/v1/stories/:id/keepsakes",
                        storyhost::Response::error(409, "stale_revision", "The story moved on."));
        // A guarded pointer that becomes null once the editor is destroyed, handed to the
        // presenting function to keep track of the one on show.
        QPointer<NativeKeepsakeEditor> shown;
        NativeKeepsakeEditor* editor = presentKeepsakeEditor(
            p.store(),
            NativeKeepDraft::from(std::nullopt, QStringLiteral("Words\n").repeated(30), "scene", "Saved excerpt"),
            p.window.get(), shown);
        // Positions can be trusted only once the window is on the screen and its layout has
        // settled.
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        p.settle();
        // The sheet is taller inside than it is high: the problem line sits below the fold.
        QVERIFY(!testsupport::inSight(editor->refreshButton()->parentWidget()));
        editor->saveButton()->click();
        QTRY_COMPARE(editor->troubleLine()->trouble(), QStringLiteral("The story moved on."));
        // The message may be set a moment before the sheet has scrolled to it, so being in sight
        // is waited for separately.
        QTRY_VERIFY(testsupport::inSight(editor->troubleLine()));
        QVERIFY(testsupport::inSight(editor->refreshButton()));
        editor->refreshButton()->click();
        QTRY_VERIFY(editor->troubleLine()->trouble().isEmpty());
        // Ends the dialog through done(), not through reject(), which may hold back a changed
        // draft.
        editor->done(QDialog::Rejected);
    }

    void unnamedPointsShowUntitled_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shown");
        // Both an empty name and one of blanks are shown as "Untitled". A real name is shown as
        // typed, with its leading space.
        QTest::newRow("empty") << QString() << QStringLiteral("Untitled");
        QTest::newRow("blank") << QStringLiteral("   ") << QStringLiteral("Untitled");
        QTest::newRow("named") << QStringLiteral(" Before the bridge") << QStringLiteral(" Before the bridge");
    }

    void unnamedPointsShowUntitled()
    {
        QFETCH(QString, label);
        QFETCH(QString, shown);
        Page p;
        auto* page = p.show(new SavedPlacesPage(p.context()));
        QTRY_VERIFY(page->places());
        p.find<QLineEdit>(QStringLiteral("places.name"))->setText(label);
        page->saveButton()->click();
        // The page stays busy through the save and the reload after it, so once this passes the
        // list already holds the new point.
        QTRY_VERIFY(!page->isBusy());
        QCOMPARE(page->places()->savepoints.size(), 1);
        const Domain::Savepoint& point = page->places()->savepoints.front();
        // The fallback is only for show: the stored label remains what was typed, be it empty or
        // blank.
        QCOMPARE(point.label, label);
        auto* title = p.find<QLabel>(QStringLiteral("places.label.") + point.id);
        QVERIFY(title);
        QTRY_VERIFY(title->isVisible());
        QCOMPARE(title->text(), shown);
        // Screen readers get the same fallback as the eye, not an empty name.
        QCOMPARE(p.find<QWidget>(QStringLiteral("places.point.") + point.id)->accessibleName(), shown);
    }

    void ending_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("ending");
        // The rows fit one reading: the text is split at each pair of line feeds, and the last
        // piece that isn't blank is the ending.
        QTest::newRow("two paragraphs") << "One.\n\nTwo."
                                        << "Two.";
        // Four trailing line feeds add empty pieces after "Two.", and these are passed over.
        QTest::newRow("trailing blank lines") << "One.\n\nTwo.\n\n\n\n"
                                              << "Two.";
        QTest::newRow("a single line feed kept") << "One.\n\nTwo\nlines."
                                                 << "Two\nlines.";
        // The first two of the three feeds make the break. The third belongs to the next piece and
        // is kept, giving "\nTwo.".
        QTest::newRow("three line feeds") << "One.\n\n\nTwo."
                                          << "\nTwo.";
        QTest::newRow("no blank line") << "All one."
                                       << "All one.";
        // Every piece is blank, so there is no ending to give and the result is empty, not some of
        // the blanks.
        QTest::newRow("only blank paragraphs") << "  \n\n \n\n"
                                               << "";
    }
    void ending()
    {
        QFETCH(QString, text);
        QFETCH(QString, ending);
        QCOMPARE(HearthPage::ending(text), ending);
    }

    void pauseNoteIsKeptPerStory()
    {
        Page p;
        auto* page = p.show(new HearthPage(p.context()));
        QVERIFY(page->keepEndingButton()->isVisible());
        QVERIFY(!page->saveNoteButton()->isEnabled());
        // Blanks are kept as a draft, since they are what the reader typed, but aren't enough for
        // a note to be saved.
        type(page->noteField(), QStringLiteral("   "));
        QCOMPARE(p.store().readerCarryDrafts().value("s1"), QStringLiteral("   "));
        QVERIFY(!page->saveNoteButton()->isEnabled());
        type(page->noteField(), QStringLiteral("remember the bell"));
        // The way back is left to the context's callback, here a counter. The note was typed but
        // never saved, so only the draft in the store can bring it back.
        p.find(QStringLiteral("hearth.return"))->click();
        QCOMPARE(p.leaves, 1);
        // Takes the first page away entirely, so the text found in the next one must come from the
        // store's draft for "s1".
        delete page;

        auto* again = p.show(new HearthPage(p.context()));
        QCOMPARE(again->noteField()->text(), QStringLiteral("remember the bell"));
        type(again->noteField(), QString());
        // An emptied field removes the story's entry; an empty string left under "s1" would fail
        // this check.
        QVERIFY(!p.store().readerCarryDrafts().contains("s1"));
        type(again->noteField(), QStringLiteral(" a note \n"));
        again->saveNoteButton()->click();
        // The field is emptied by the successful save, so this also tells that the POST read below
        // has been answered.
        QTRY_VERIFY(again->noteField()->text().isEmpty());
        const Json body = p.host().requests("POST", "/v1/stories/:id/keepsakes").front().json();
        // The spaces and the line feed arrive as typed. Blanks matter only in deciding whether
        // there is anything to save.
        QVERIFY(body["text"] == " a note \n");
        QVERIFY(body["kind"] == "note");
        QVERIFY(body["title"] == "Private note");
        QVERIFY(body["note"] == "" && body["pinned"] == false);
        // A private note belongs to the story and to no passage in it, so no passage id is sent.
        QVERIFY(!body.contains("turnId"));
        QVERIFY(!p.store().readerCarryDrafts().contains("s1"));
    }

    void aNoteEditedWhileSavingStays()
    {
        Page p;
        // Holds the save so that the reader can go on typing while it is under way.
        auto held = p.host().hold("POST", "/v1/stories/:id/keepsakes");
        auto* page = p.show(new HearthPage(p.context()));
        type(page->noteField(), QStringLiteral("first"));
        page->saveNoteButton()->click();
        QTRY_COMPARE(held->arrived(), 1);
        QCOMPARE(page->saveNoteButton()->text(), QStringLiteral("Saving…"));
        type(page->noteField(), QStringLiteral("first, and more"));
        held->release();
        // The label goes back when the save is over, and only then is it decided whether the field
        // may be cleared.
        QTRY_COMPARE(page->saveNoteButton()->text(), QStringLiteral("Save note"));
        // The host saved "first", but the field has moved on. Clearing it now would lose ", and
        // more", so both the field and the draft keep the newer text.
        QCOMPARE(page->noteField()->text(), QStringLiteral("first, and more"));
        QCOMPARE(p.store().readerCarryDrafts().value("s1"), QStringLiteral("first, and more"));
    }

    void aNoteSavedAfterThePageWentIsRemoved()
    {
        Page p;
        auto held = p.host().hold("POST", "/v1/stories/:id/keepsakes");
        auto* page = p.show(new HearthPage(p.context()));
        type(page->noteField(), QStringLiteral("late"));
        page->saveNoteButton()->click();
        QTRY_COMPARE(held->arrived(), 1);
        // The page is deleted with its save still held, so no widget is left to tidy up when the
        // answer comes.
        delete page;
        held->release();
        // The draft has to be removed without the page. Left in the store, the saved note would
        // turn up again as unsaved text on the next visit.
        QTRY_VERIFY(!p.store().readerCarryDrafts().contains("s1"));
    }

    void pauseRefusesWhileNoStoryIsOpen()
    {
        // The empty braces pass no shape callback; false leaves the store connected with no story
        // open.
        Page p({}, false);
        auto* page = p.show(new HearthPage(p.context()));
        // With no story there is no ending to keep, so the button isn't shown.
        QVERIFY(!page->keepEndingButton()->isVisible());
        type(page->noteField(), QStringLiteral("note"));
        page->saveNoteButton()->click();
        // The note can be typed and the button pressed, but the save is refused with a message and
        // the text stays in the field.
        QTRY_COMPARE(page->troubleLine()->trouble(),
                     QStringLiteral("Let this passage finish first."));
        QCOMPARE(page->troubleLine()->label()->objectName(), QStringLiteral("hearth.error"));
        QCOMPARE(page->noteField()->text(), QStringLiteral("note"));
    }

    void saveExcerptOpensTheEditor()
    {
        Page p;
        auto* page = p.show(new HearthPage(p.context()));
        page->keepEndingButton()->click();
        QTRY_VERIFY(page->editor());
        QCOMPARE(page->editor()->draft().kind, QStringLiteral("scene"));
        QCOMPARE(page->editor()->draft().title, QStringLiteral("Saved excerpt"));
        // The context names no passage, so the page takes the last of the three seeded ones.
        QCOMPARE(page->editor()->draft().turnID, std::optional<QString>("turn_3"));
        QCOMPARE(page->editor()->kindPicker()->currentText(), QStringLiteral("Scene"));
        // The title and the text are filled in from the passage, so the reader can save without
        // typing anything.
        QVERIFY(page->editor()->saveButton()->isEnabled());
    }

    void exportText()
    {
        Domain::Story story;
        story.title = QStringLiteral("The Road");
        // Without a story there is only the general heading. A story whose title is empty is a
        // different case, checked last, and doesn't fall back to it.
        QCOMPARE(KeepsakesPage::exportText(std::nullopt), QStringLiteral("Saved items"));
        Domain::ReaderState reader;
        Domain::Keepsake one;
        one.title = QStringLiteral("A");
        one.text = QStringLiteral("alpha");
        reader.keepsakes << one;
        story.reader = reader;
        // The parts are set apart by blank lines, and a line with a dash stands between the
        // heading and the item.
        QCOMPARE(KeepsakesPage::exportText(story), QStringLiteral("The Road\n\n—\n\nA\n\nalpha"));
        story.reader->keepsakes[0].note = QStringLiteral("mine");
        // The note comes as one more part after the text. While it was empty it added nothing, not
        // even a blank line.
        QCOMPARE(KeepsakesPage::exportText(story),
                 QStringLiteral("The Road\n\n—\n\nA\n\nalpha\n\nmine"));
        story.title.clear();
        QCOMPARE(KeepsakesPage::exportText(story), QStringLiteral("\n\n—\n\nA\n\nalpha\n\nmine"));
    }

    void exportWritesAWholeFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("items.txt"));
        // The result is an error if there is one, so an empty result means success. The letters
        // outside ASCII would come back changed if the file weren't written as UTF-8.
        QVERIFY(!KeepsakesPage::writeExport(path, QStringLiteral("Straße — ✓")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), QStringLiteral("Straße — ✓"));
        // The folder "missing" doesn't exist and isn't created, so the write fails and an error
        // comes back.
        QVERIFY(KeepsakesPage::writeExport(dir.filePath(QStringLiteral("missing/items.txt")),
                                           QStringLiteral("x")));
    }

    // No saved items: the kit's empty state with the page's own words, gone once an item is held.
    void savedItemsEmptyState()
    {
        Page p;
        p.show(new KeepsakesPage(p.context()));
        auto* empty = p.find<EmptyState>(QStringLiteral("keepsakes.empty"));
        QVERIFY(empty->isVisible());
        QCOMPARE(empty->title(), QStringLiteral("Save an excerpt or add an item to get started."));
        Page held([](Json& story) { readerOf(story)["keepsakes"] = Json::array({keepsake("k1", "note", false)}); });
        held.show(new KeepsakesPage(held.context()));
        // The empty state is still found when an item is held; it is hidden and not removed, so
        // only its visibility is checked.
        QVERIFY(!held.find<EmptyState>(QStringLiteral("keepsakes.empty"))->isVisible());
    }

    void savedItemCards()
    {
        Page p([](Json& story) {
            readerOf(story)["keepsakes"] = Json::array(
                {keepsake("k1", "quote", true, "my note"), keepsake("k2", "note", false)});
        });
        auto* page = p.show(new KeepsakesPage(p.context()));
        QVERIFY(p.find(QStringLiteral("keepsakes.export"))->isVisible());
        // The label names what a press would do and not the present state: k1 is pinned and so
        // offers "Unpin".
        QCOMPARE(p.find<EmberButton>(QStringLiteral("keepsake.pin.k1"))->text(),
                 QStringLiteral("Unpin"));
        QCOMPARE(p.find<EmberButton>(QStringLiteral("keepsake.pin.k2"))->text(),
                 QStringLiteral("Pin for writing"));

        // Pin flips only the pin and echoes the rest.
        p.find(QStringLiteral("keepsake.pin.k2"))->click();
        QTRY_COMPARE(p.host().count("PATCH", "/v1/stories/:id/keepsakes/:keepsakeId"), 1);
        const auto pin =
            p.host().requests("PATCH", "/v1/stories/:id/keepsakes/:keepsakeId").front();
        QVERIFY(pin.params.at("keepsakeId") == "k2");
        const Json body = pin.json();
        QVERIFY(body["pinned"] == true && body["kind"] == "note" && body["title"] == "Title k2" &&
                body["text"] == "Text of k2" && body["note"] == "" && body["turnId"] == "turn_1" &&
                body["variantId"] == "variant_1_1");
        // The label changes only when the host's answer has reached the page, so it is waited for.
        QTRY_COMPARE(p.find<EmberButton>(QStringLiteral("keepsake.pin.k2"))->text(),
                     QStringLiteral("Unpin"));

        // Remove, pressed twice: one DELETE with the revision body.
        auto held = p.host().hold("DELETE", "/v1/stories/:id/keepsakes/:keepsakeId");
        p.find(QStringLiteral("keepsake.remove.k1"))->click();
        QTRY_COMPARE(held->arrived(), 1);
        // Called on the page itself, so the guard being tested is the one in remove() and not
        // merely a disabled button. The first item is still k1, as the host hasn't answered.
        page->remove(p.store().story()->reader->keepsakes.front());
        // Waits until a request made after the second removal has been answered. A second DELETE
        // would have arrived by then, so the count of one can be relied on.
        QVERIFY(testsupport::laterRequestAnswered(p.store()));
        QCOMPARE(held->arrived(), 1);
        held->release();
        QTRY_VERIFY(!p.find(QStringLiteral("keepsake.remove.k1")));
        QCOMPARE(p.host().count("DELETE", "/v1/stories/:id/keepsakes/:keepsakeId"), 1);
        const auto removal =
            p.host().requests("DELETE", "/v1/stories/:id/keepsakes/:keepsakeId").front();
        // The request carried the revision from before the removal. The removal then raised it by
        // one, hence the subtraction.
        QVERIFY(removal.json() == (Json{{"revision", p.store().story()->revision - 1}}));
        QVERIFY(removal.query.empty());
    }

    void savedItemsRefuseWhileWriting()
    {
        Page p([](Json& story) {
            readerOf(story)["keepsakes"] = Json::array({keepsake("k1", "quote", false)});
        });
        auto* page = p.show(new KeepsakesPage(p.context()));
        // This control keeps the passage's stream open until the test ends it, so the story stays
        // in the middle of writing.
        auto stream = std::make_shared<storyhost::faults::StreamControl>();
        p.host().script("POST", "/v1/stories/:id/turns", storyhost::faults::commanded(stream));
        p.store().send(Domain::ActionMode::act, QStringLiteral("Knock"));
        QTRY_VERIFY(p.store().isGenerating());
        p.find(QStringLiteral("keepsake.pin.k1"))->click();
        QTRY_COMPARE(page->troubleLine()->trouble(),
                     QStringLiteral("Let this passage finish first."));
        QCOMPARE(page->troubleLine()->label()->objectName(), QStringLiteral("keepsakes.error"));
        // The page refuses before asking, so the host never sees the change.
        QCOMPARE(p.host().count("PATCH", "/v1/stories/:id/keepsakes/:keepsakeId"), 0);
        stream->end();
        // Nothing may still be writing when the Page is torn down, so the generation is cancelled
        // and its end waited for.
        p.store().cancelGeneration(true);
        QTRY_VERIFY(!p.store().isGenerating());
    }

    void savedPoints()
    {
        Page p;
        auto* page = p.show(new SavedPlacesPage(p.context()));
        QTRY_VERIFY(page->places());
        QVERIFY(!page->loadingIndicator()->isVisible());
        QVERIFY(!page->undoButton()->isVisible());

        // An empty name goes as "" and the field clears; "Saving…" until the reload.
        auto reload = p.host().hold("GET", "/v1/stories/:id/savepoints");
        page->saveButton()->click();
        QTRY_COMPARE(p.host().count("POST", "/v1/stories/:id/savepoints"), 1);
        QVERIFY(p.host().requests("POST", "/v1/stories/:id/savepoints").front().json()["label"] ==
                "");
        QTRY_COMPARE(reload->arrived(), 1);
        QCOMPARE(page->saveButton()->text(), QStringLiteral("Saving…"));
        // A second action meanwhile does nothing.
        Pending<void> second(page->savePlace());
        QVERIFY(second.waitUntilDone());
        QCOMPARE(p.host().count("POST", "/v1/stories/:id/savepoints"), 1);
        reload->release();
        QTRY_VERIFY(!page->isBusy());
        QCOMPARE(page->places()->savepoints.size(), 1);
        // Copied, because each reload replaces the list it is taken from.
        const QString pointID = page->places()->savepoints.front().id;

        // Restore: confirmed, it sends the story's revision with no query, then reloads.
        const qint64 revision = p.store().story()->revision;
        p.find(QStringLiteral("places.restore.") + pointID)->click();
        QTRY_VERIFY(page->restoreBox());
        // Plain buttons: no stock icon (a red cross on Cancel).
        for (QAbstractButton* button : page->restoreBox()->buttons())
            QVERIFY(button->icon().isNull());
        p.find(QStringLiteral("places.restore.confirm"))->click();
        QTRY_COMPARE(p.host().count("POST", "/v1/stories/:id/savepoints/:savepointId/restore"), 1);
        const auto restore =
            p.host().requests("POST", "/v1/stories/:id/savepoints/:savepointId/restore").front();
        QVERIFY(restore.query.empty());
        QVERIFY(restore.json() == (Json{{"revision", revision}}));
        QTRY_VERIFY(page->undoButton()->isVisible());
        // Undo is shown by the reload, possibly while the page is still busy, and an action
        // pressed while busy does nothing. Waiting here makes sure the next press counts.
        QTRY_VERIFY(!page->isBusy());
        page->undoButton()->click();
        QTRY_COMPARE(p.host().count("POST", "/v1/stories/:id/undo"), 1);
        QTRY_VERIFY(!page->undoButton()->isVisible());
    }

    void createPathFromAPoint()
    {
        Page p;
        auto* page = p.show(new SavedPlacesPage(p.context()));
        QTRY_VERIFY(page->places());
        page->saveButton()->click();
        QTRY_COMPARE(page->places()->savepoints.size(), 1);
        // The point can be in the list while the page is still finishing. Creating a path before
        // that would be ignored.
        QTRY_VERIFY(!page->isBusy());
        const QString pointID = page->places()->savepoints.front().id;
        p.find(QStringLiteral("places.fork.") + pointID)->click();
        // The new path is handed to the context's openPath, which collects it here, so one entry
        // means it was asked for once.
        QTRY_COMPARE(p.chosen.size(), 1);
        const Json body = p.host().requests("POST", "/v1/stories/:id/fork").front().json();
        QVERIFY(body["savepointId"] == pointID.toStdString());
        QVERIFY(!body.contains("title") && !body.contains("turnId"));
        // The reader chose a point and no direction for the story to take, so none is passed on.
        QVERIFY(!p.chosen.front().direction);
        QTRY_VERIFY(!page->isBusy());
    }

    void standInHostKeepsSavedPoints()
    {
        Page p;
        // Talks to the host directly, without a page, because the other tests rely on the host
        // keeping points, restores and undos the way shown here.
        const StoryClient client(p.store().endpoint(), p.store().accessKey());
        const QString s1 = QStringLiteral("s1");
        auto restore = [&](const QString& point, qint64 revision) {
            return client.send<Domain::Story>(
                client.request("POST",
                               {QStringLiteral("stories"), s1, QStringLiteral("savepoints"), point,
                                QStringLiteral("restore")},
                               HostAPI::RevisionRequest{.revision = revision}));
        };
        // The point is saved while the story has three passages. That number comes back at each
        // restore and fork below.
        finish(p.store().saveReaderPlace(QStringLiteral("Three passages")));
        const QString point = finish(client.savepoints(s1)).savepoints.front().id;
        // Without a restore to undo, undo drops the latest passage as before.
        Domain::Story story = finish(client.undo(s1, 4));
        QCOMPARE(story.turns.size(), 2);
        QVERIFY(!finish(client.savepoints(s1)).undoID);

        story = finish(restore(point, story.revision));
        // The undo before left two passages, and restoring the point brings back the third. The
        // host now also has an undo id, which it lacked before.
        QCOMPARE(story.turns.size(), 3);
        QVERIFY(finish(client.savepoints(s1)).undoID);
        story = finish(client.undo(s1, story.revision));
        // The same call as the first undo, but with a restore to take back it returns the story to
        // its two passages as they were before the restore, and drops the undo id.
        QCOMPARE(story.turns.size(), 2);
        QVERIFY(!finish(client.savepoints(s1)).undoID);

        HostAPI::ForkRequest fork;
        fork.revision = story.revision;
        fork.savepointID = point;
        // The story itself has two passages here; the fork has three because it starts from the
        // point and not from the story as it stands.
        QCOMPARE(finish(client.fork(s1, fork)).turns.size(), 3);

        Pending<Domain::Story> unknown(restore(QStringLiteral("nope"), story.revision));
        QVERIFY(unknown.waitUntilDone());
        // An unknown point is refused as not found, for a restore and for a fork alike, so a page
        // can't be shown a success the host never had.
        QCOMPARE(unknown.error<StoryClientError>()->status(), 404);
        fork.savepointID = QStringLiteral("nope");
        Pending<Domain::Story> unknownFork(client.fork(s1, fork));
        QVERIFY(unknownFork.waitUntilDone());
        QCOMPARE(unknownFork.error<StoryClientError>()->status(), 404);
    }

    void undoFollowsTheUndoId_data()
    {
        QTest::addColumn<QString>("undo");
        QTest::addColumn<bool>("shown");
        // The values are JSON text: two quotation marks are an empty string, which still counts as
        // an undo id.
        QTest::newRow("empty text") << "\"\"" << true;
        QTest::newRow("an id") << "\"u1\"" << true;
        QTest::newRow("null") << "null" << false;
        // No text at all means the key is left out of the answer, which must hide the button just
        // as null does.
        QTest::newRow("missing") << "" << false;
    }
    void undoFollowsTheUndoId()
    {
        QFETCH(QString, undo);
        QFETCH(bool, shown);
        Page p;
        Json answer{{"savepoints", Json::array()}, {"revision", 4}};
        if (!undo.isEmpty())
            answer["undoId"] = Json::parse(undo.toStdString());
        // Scripted before the page is made, since the page loads its points by itself.
        p.host().script("GET", "/v1/stories/:id/savepoints",
                        storyhost::Response::json(200, answer));
        auto* page = p.show(new SavedPlacesPage(p.context()));
        QTRY_VERIFY(page->places());
        // Visibility follows whether an id is there, not what it says. Testing for an empty text
        // would wrongly hide the button in the first row.
        QCOMPARE(page->undoButton()->isVisible(), shown);
        QVERIFY(p.find<QWidget>(QStringLiteral("places.loading"))->isHidden());
        // No points: the kit's empty state, drawn as the saved items' beside it.
        auto* empty = p.find<EmptyState>(QStringLiteral("places.empty"));
        QVERIFY(empty->isVisible());
        QCOMPARE(empty->title(), QStringLiteral("Saved points and recoverable changes will appear here."));
    }

    void aPathFromAPointAfterAnotherStoryOpenedIsNotOpened()
    {
        Page p([&](Json&) {});
        {
            auto guard = p.host().lock();
            // The second story is added after the Page has opened "s1", so that there is another
            // one to move to.
            storyhost::seedStory(p.host().state(), "s2", 2, "The Other Road");
        }
        auto* page = p.show(new SavedPlacesPage(p.context()));
        QTRY_VERIFY(page->places());
        page->saveButton()->click();
        QTRY_COMPARE(page->places()->savepoints.size(), 1);
        QTRY_VERIFY(!page->isBusy());
        const QString pointID = page->places()->savepoints.front().id;
        // Holds the fork so that the reader can leave the story while the new path is being made.
        auto held = p.host().hold("POST", "/v1/stories/:id/fork");
        p.find(QStringLiteral("places.fork.") + pointID)->click();
        QTRY_COMPARE(held->arrived(), 1);
        finish(p.store().open(QStringLiteral("s2")));
        // Counted while the fork is still held, so that any reading of the points after the
        // release would raise the number.
        const int reads = p.host().count("GET", "/v1/stories/:id/savepoints");
        held->release();
        QTRY_VERIFY(!page->isBusy());
        // The host may well have made the path, so the message says neither that it failed nor
        // that it worked and asks the reader to look first.
        QCOMPARE(page->troubleLine()->trouble(),
                 QStringLiteral("This may already be saved in the story you left. Check it before "
                                "doing it again."));
        // Opening the path now would pull the reader out of the story they have moved to.
        QVERIFY(p.chosen.isEmpty());
        // A reload would have gone out before this later request was answered, so an unchanged
        // count shows there was none.
        QVERIFY(testsupport::laterRequestAnswered(p.store()));
        QCOMPARE(p.host().count("GET", "/v1/stories/:id/savepoints"), reads);
    }

    void aFailedFirstLoadKeepsTheIndicator()
    {
        Page p;
        p.host().script("GET", "/v1/stories/:id/savepoints",
                        storyhost::Response::error(500, "", ""), 2);
        auto* page = p.show(new SavedPlacesPage(p.context()));
        // The host's error has no words of its own, so the reader gets a general sentence in their
        // place.
        QTRY_COMPARE(page->troubleLine()->trouble(),
                     QStringLiteral("Quillmere is temporarily unavailable."));
        // With no list ever loaded the page can't say there are no points. The indicator stays
        // beside the problem, and places() stays empty.
        QVERIFY(page->loadingIndicator()->isVisible());
        QVERIFY(!page->places());
    }
};

// The moc output for the test class is included after it, as the class is defined here and not in
// a header.
QTEST_MAIN(TestReaderPowerPages)
#include "tst_readerpowerpages.moc"
