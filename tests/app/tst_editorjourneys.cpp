// Editors and sheets over the reading screen in the whole application: a
// saved item left unsaved when the session ends, the Images sheet whose
// requests get answers this version cannot read, and editors of the same
// story open in two copies of the app on one host.

#include "apptesting.h"
#include "cast/casteditorview.h"
#include "common/changedelsewhere.h"
#include "drafting/draftstore.h"
#include "drafting/recoverycopy.h"
#include "editorsheets.h"
#include "inspector/memorydocumenteditor.h"
#include "inspector/storyinspectorview.h"
#include "inspector/storymemoryview.h"
#include "proseview.h"
#include "reading/passageeditorview.h"
#include "disclosure.h"
#include "emberbutton.h"
#include "faults.h"
#include "glyphbutton.h"
#include "helper/helperview.h"
#include "helper/storyhelper.h"
#include "heardwords.h"
#include "hoststate.h"
#include "inkfield.h"
#include "inklabel.h"
#include "mainwindow.h"
#include "notice.h"
#include "demo.h"
#include "media/imagestudioview.h"
#include "media/narrator.h"
#include "pendingtask.h"
#include "powers/keepsakeeditor.h"
#include "quillmereapp.h"
#include "reading/composerview.h"
#include "reading/readerview.h"
#include "reading/speakbutton.h"
#include "root/readerpowersholder.h"
#include "rootview.h"
#include "stories.h"
#include "storyhost.h"
#include "storystore.h"
#include "testsupport.h"
#include "tint.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QDialog>
#include <QLabel>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <string>
#include <vector>

using storyhost::Response;
using testsupport::finish;
using editorsheets::castField;
using editorsheets::editLatestPassage;
using editorsheets::editNotes;
using editorsheets::editProtagonist;
using editorsheets::editWholeMemory;
using editorsheets::memoryColumn;
using editorsheets::openEditor;
using editorsheets::openInspector;
using editorsheets::OpenEditor;
using editorsheets::retype;

namespace {

struct EditorApp : apptesting::RunningApp {
    EditorApp()
        : RunningApp([](storyhost::Json& story, storyhost::HostState& state) {
              story["settings"]["visualsEnabled"] = true;
              state.comfyReady = true;
          })
    {
    }
    static QDialog* shownSheet(const QString& name)
    {
        for (QWidget* top : QApplication::allWidgets()) {
            auto* sheet = qobject_cast<QDialog*>(top);
            if (sheet && sheet->isVisible() && sheet->objectName() == name)
                return sheet;
        }
        return nullptr;
    }
    // The saved-item editor of a new item, from the reader-power sheet.
    NativeKeepsakeEditor* newSavedItem()
    {
        root()->powers().setTarget(ReaderPowersTarget{.screen = ReaderPowerScreen::keepsakes});
        QDialog* powers = nullptr;
        [&] { QTRY_VERIFY((powers = shownSheet(QStringLiteral("sheet.powers"))) != nullptr); }();
        if (!powers)
            return nullptr;
        auto* newItem = powers->findChild<QAbstractButton*>(QStringLiteral("keepsakes.new"));
        if (!newItem)
            return nullptr;
        QTest::mouseClick(newItem, Qt::LeftButton);
        NativeKeepsakeEditor* editor = nullptr;
        [&] {
            QTRY_VERIFY((editor = powers->window()->findChild<NativeKeepsakeEditor*>()) != nullptr && editor->isVisible());
        }();
        return editor;
    }
    ImageStudioView* openImages(ReaderView* reader)
    {
        const QString raw = ReaderView::rawValue(ReaderSurface::images);
        for (const QString& id : reader->toolbarIdentifiers())
            if (id.endsWith(raw))
                QTest::mouseClick(reader->toolbarButton(id), Qt::LeftButton);
        QDialog* sheet = nullptr;
        [&] { QTRY_VERIFY((sheet = shownSheet(QStringLiteral("sheet.images"))) != nullptr); }();
        return sheet ? sheet->findChild<ImageStudioView*>() : nullptr;
    }
};

std::string hostProtagonistRole(apptesting::RunningApp& a)
{
    auto guard = a.host->lock();
    return storyhost::findStory(a.host->state(), "s1")->at("seed").at("protagonist").value("role", std::string());
}

std::string hostLatestPassage(apptesting::RunningApp& a)
{
    auto guard = a.host->lock();
    const storyhost::Json& turn = storyhost::findStory(a.host->state(), "s1")->at("turns").back();
    return turn.at("variants").back().value("quillmere", std::string());
}

// The saved-item editor of kept item "k1", from the reader-power sheet of
// one copy of the app.
NativeKeepsakeEditor* editSavedItem(RootView* root)
{
    root->powers().setTarget(ReaderPowersTarget{.screen = ReaderPowerScreen::keepsakes});
    QAbstractButton* edit = nullptr;
    [&] {
        QTRY_VERIFY((edit = root->window()->findChild<QAbstractButton*>(QStringLiteral("keepsake.edit.k1"))) != nullptr
                    && edit->isVisible());
    }();
    if (!edit)
        return nullptr;
    QTest::mouseClick(edit, Qt::LeftButton);
    NativeKeepsakeEditor* editor = nullptr;
    [&] {
        QTRY_VERIFY((editor = root->window()->findChild<NativeKeepsakeEditor*>()) != nullptr && editor->isVisible());
    }();
    return editor;
}

// The cast editor of a new companion, from the inspector's cast pane.
CastEditorView* addCompanion(ReaderView* reader)
{
    StoryInspectorView* inspector = openInspector(reader);
    if (!inspector)
        return nullptr;
    inspector->setPane(Inspector::Pane::cast);
    QAbstractButton* add = nullptr;
    [&] {
        QTRY_VERIFY((add = inspector->findChild<QAbstractButton*>(QStringLiteral("cast.add"))) != nullptr
                    && add->isVisible());
    }();
    if (!add)
        return nullptr;
    QTest::mouseClick(add, Qt::LeftButton);
    CastEditorView* editor = nullptr;
    [&] {
        QTRY_VERIFY(inspector->castSheet() && (editor = inspector->castSheet()->findChild<CastEditorView*>()) != nullptr
                    && editor->isLoaded());
    }();
    return editor;
}

std::vector<std::string> hostCompanionNames(apptesting::RunningApp& a)
{
    auto guard = a.host->lock();
    std::vector<std::string> names;
    for (const storyhost::Json& companion : storyhost::findStory(a.host->state(), "s1")->at("seed").at("companions"))
        names.push_back(companion.value("name", std::string()));
    return names;
}

QString shownNotes(StoryInspectorView* inspector)
{
    auto* text = inspector->findChild<ProseView*>(QStringLiteral("notes.text"));
    return text ? text->toPlainText() : QString();
}

std::string hostMemory(apptesting::RunningApp& a)
{
    auto guard = a.host->lock();
    const auto found = a.host->state().memories.find("s1");
    return found == a.host->state().memories.end() ? std::string() : found->second;
}

// A job the host describes without the time it was made: unreadable.
const std::string kUnreadableJob = R"({"id":"job_1","storyId":"s1","turnId":"t1","status":"queued","attempt":1})";

} // namespace

class TestEditorJourneys : public QObject
{
    Q_OBJECT

private slots:
    // The host refuses the key while a new saved item is half written: the
    // sheets close, and signed in again the same reader finds it unsaved.
    void anEndedSessionKeepsTheOpenSavedItemForTheSameReader()
    {
        EditorApp a;
        a.openStory();
        NativeKeepsakeEditor* editor = a.newSavedItem();
        QVERIFY(editor);
        QTest::keyClicks(editor->titleField()->entry(), QStringLiteral("A brass key"));
        QVERIFY(editor->isChanged());

        a.host->script("GET", "/v1/stories", Response::error(401, "unauthorized", "Sign in again."));
        finish(a.store().refreshLibrary());
        QVERIFY(a.store().requiresSignIn());
        QTRY_VERIFY(!EditorApp::shownSheet(QStringLiteral("sheet.powers")));

        finish(a.store().use(QString::fromLatin1(storyhost::kTestAccessKey)));
        QTRY_VERIFY(a.store().connection().isReady());
        a.openStory();
        editor = a.newSavedItem();
        QVERIFY(editor);
        QVERIFY(editor->wasRecovered());
        QCOMPARE(editor->draft().title, QStringLiteral("A brass key"));
        QCOMPARE(editor->titleField()->text(), QStringLiteral("A brass key"));
        QVERIFY(editor->findChild<QWidget*>(QStringLiteral("keepsake.recovered"))->isVisible());
        QVERIFY(a.laterRequestAnswered());
        QCOMPARE(a.host->count("POST", "/v1/stories/:id/keepsakes"), 0);
    }

    void aSaveMetByARefusedKeySignsOutAndKeepsTheEdit_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::newRow("the passage editor") << QStringLiteral("passage");
        QTest::newRow("the notes") << QStringLiteral("notes");
        QTest::newRow("the cast editor") << QStringLiteral("cast");
    }
    // The host refuses the key as Save first reads what it holds: the reader
    // is signed out as any refused key signs them out, the sheet closes, and
    // signed in again the same reader finds the edit waiting, nothing sent.
    void aSaveMetByARefusedKeySignsOutAndKeepsTheEdit()
    {
        QFETCH(QString, editor);
        EditorApp a;
        const QString typed = QStringLiteral("Keep the ferry late.");
        OpenEditor open = openEditor(a.openStory(), editor);
        QVERIFY(open.sheet);
        QDialog* sheet = open.sheet;
        open.type(typed);
        QVERIFY(open.save->isEnabled());

        a.host->script("GET", "/v1/stories/:id/turns", Response::error(401, "unauthorized", "Sign in again."));
        QPointer<QDialog> closing(sheet);
        QTest::mouseClick(open.save, Qt::LeftButton);
        QTRY_VERIFY(a.store().requiresSignIn());
        QTRY_VERIFY(!closing || !closing->isVisible());

        a.host->clearScripts();
        finish(a.store().use(QString::fromLatin1(storyhost::kTestAccessKey)));
        QTRY_VERIFY(a.store().connection().isReady());
        open = openEditor(a.openStory(), editor);
        QVERIFY(open.sheet);
        QTRY_COMPARE(open.shown(), typed);
        QVERIFY(a.laterRequestAnswered());
        QCOMPARE(a.host->count("PATCH", "/v1/stories/:id/variants/:variantId"), 0);
        QCOMPARE(a.host->count("PATCH", "/v1/stories/:id/settings"), 0);
        QCOMPARE(a.host->count("PATCH", "/v1/stories/:id/cast"), 0);
    }

    void eachEditorsFailedSaveIsHeardOnceInItsWords_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::newRow("the passage editor") << QStringLiteral("passage");
        QTest::newRow("the notes") << QStringLiteral("notes");
        QTest::newRow("the memory editor") << QStringLiteral("memory");
        QTest::newRow("the cast editor") << QStringLiteral("cast");
        QTest::newRow("the saved-item editor") << QStringLiteral("saved item");
    }
    // A save the host does not take: the line the editor shows of it is
    // heard by a screen reader, in the words it shows, once; typing on and
    // a repaint tell it no more.
    void eachEditorsFailedSaveIsHeardOnceInItsWords()
    {
        QFETCH(QString, editor);
        EditorApp a;
        if (editor == QStringLiteral("saved item")) {
            auto guard = a.host->lock();
            (*storyhost::findStory(a.host->state(), "s1"))["reader"] = storyhost::Json{
                {"keepsakes",
                 storyhost::Json::array({storyhost::Json{{"id", "k1"},
                                                         {"kind", "object"},
                                                         {"title", "A brass key"},
                                                         {"text", "It hung by the door."},
                                                         {"note", ""},
                                                         {"pinned", false}}})},
                {"rolls", storyhost::Json::array()}};
        }
        ReaderView* reader = a.openStory();
        OpenEditor open;
        NativeKeepsakeEditor* item = nullptr;
        if (editor == QStringLiteral("saved item")) {
            item = editSavedItem(a.root());
            QVERIFY(item);
            open = {item, item->saveButton()};
        } else {
            open = openEditor(reader, editor);
            QVERIFY(open.sheet);
        }
        QDialog* sheet = open.sheet;
        QPlainTextEdit* field = open.field;
        QAbstractButton* save = open.save;
        QString line;
        if (editor == QStringLiteral("passage")) {
            line = QStringLiteral("passage.save.error");
            a.host->script("PATCH", "/v1/stories/:id/variants/:variantId", storyhost::faults::dropConnection());
        } else if (editor == QStringLiteral("notes")) {
            line = QStringLiteral("notes.save.error");
            a.host->script("PATCH", "/v1/stories/:id/settings", Response::error(400, "bad_request", "Not taken."));
        } else if (editor == QStringLiteral("memory")) {
            line = QStringLiteral("memory.error");
            a.host->script("PATCH", "/v1/stories/:id/memory", Response::error(400, "bad_request", "Not taken."));
        } else if (editor == QStringLiteral("saved item")) {
            line = QStringLiteral("keepsake.error");
            a.host->script("PATCH", "/v1/stories/:id/keepsakes/:keepsakeId",
                           Response::error(400, "bad_request", "Not taken."));
        } else {
            line = QStringLiteral("cast.error");
            a.host->script("PATCH", "/v1/stories/:id/cast", Response::error(400, "bad_request", "Not taken."));
        }
        if (item)
            item->titleField()->setText(QStringLiteral("A copper key"));
        else
            open.type(field ? QStringLiteral("Keep the ferry late.") : QStringLiteral("ferryman"));
        auto* problem = sheet->findChild<QLabel*>(line);
        QVERIFY(problem);
        QVERIFY(!problem->isVisible());

        testsupport::HeardWords heard;
        QTRY_VERIFY(save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_VERIFY(problem->isVisible() && !problem->text().isEmpty());
        const QString shown = problem->text();
        QVERIFY2(shown.contains(QStringLiteral("could not be saved")) || editor == QStringLiteral("memory")
                     || editor == QStringLiteral("saved item"),
                 qPrintable(shown));

        // Typing on and a repaint leave the line as it is: nothing more told.
        if (field)
            field->insertPlainText(QStringLiteral(" Later."));
        else if (item)
            item->titleField()->setText(QStringLiteral("A copper key, later"));
        else
            open.role->setText(QStringLiteral("ferrymen"));
        sheet->repaint();
        QVERIFY(a.laterRequestAnswered());
        QCOMPARE(problem->text(), shown);
        QCOMPARE(heard.texts, QStringList{shown});
    }

    void eachSheetsProblemIsHeardOnceInItsWords_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::newRow("the Images sheet") << QStringLiteral("images");
        QTest::newRow("the helper") << QStringLiteral("helper");
    }
    // A request made from a sheet that the host does not take: the line the
    // sheet shows of it is heard, in its words, once; not again from the
    // reading foot behind the sheet, nor for a repaint.
    void eachSheetsProblemIsHeardOnceInItsWords()
    {
        QFETCH(QString, sheet);
        EditorApp a;
        ReaderView* reader = a.openStory();
        QVERIFY(reader);
        testsupport::HeardWords heard;
        QWidget* window = nullptr;
        QWidget* line = nullptr;
        QString shown;
        if (sheet == QStringLiteral("images")) {
            ImageStudioView* images = a.openImages(reader);
            QVERIFY(images);
            QTRY_VERIFY(images->directButton()->isEnabled());
            a.host->script("POST", "/v1/stories/:id/visual-director",
                           Response::error(400, "bad_request", "Not taken."));
            QTest::mouseClick(images->directButton(), Qt::LeftButton);
            QTRY_VERIFY(images->problem()->isVisible());
            window = images->window();
            line = images->problem();
            shown = images->problemLine()->text();
        } else {
            const QString raw = ReaderView::rawValue(ReaderSurface::helper);
            for (const QString& id : reader->toolbarIdentifiers())
                if (id.endsWith(raw))
                    QTest::mouseClick(reader->toolbarButton(id), Qt::LeftButton);
            QDialog* helperSheet = nullptr;
            QTRY_VERIFY((helperSheet = EditorApp::shownSheet(QStringLiteral("sheet.helper"))) != nullptr);
            auto* helper = helperSheet->findChild<HelperView*>();
            QVERIFY(helper);
            QTRY_VERIFY(!a.store().helper().isLoading());
            a.host->script("POST", "/v1/assist", Response::error(400, "bad_request", "Not taken."));
            helper->field()->setFocus(Qt::OtherFocusReason);
            QTest::keyClicks(helper->field(), QStringLiteral("Why?"));
            QTest::keyClick(helper->field(), Qt::Key_Return);
            QTRY_VERIFY(!a.store().helper().isRunning() && helperSheet->findChild<QWidget*>(QStringLiteral("helper.error")));
            window = helperSheet;
            line = helperSheet->findChild<QWidget*>(QStringLiteral("helper.error"));
            QTRY_VERIFY(line->isVisible());
            shown = static_cast<Notice*>(line)->messageLabel()->text();
        }
        QVERIFY(!shown.isEmpty());
        window->repaint();
        QVERIFY(a.laterRequestAnswered());
        QVERIFY(line->isVisible());
        QCOMPARE(heard.texts, QStringList{shown});
    }

    // The queue's and the director's unreadable answers are told inside the
    // Images sheet in the reader's words, the detail folded under it; the
    // reader behind it shows no trouble, and a new request clears the stale
    // "Queued" line.
    void theImagesSheetTellsOfUnreadableAnswersItself()
    {
        EditorApp a;
        ReaderView* reader = a.openStory();
        a.host->script("GET", "/v1/stories/:id/image-jobs",
                       storyhost::faults::rawBody(200, R"({"jobs":[)" + kUnreadableJob + "]}"));
        ImageStudioView* images = a.openImages(reader);
        QVERIFY(images);
        QTRY_VERIFY(images->problem()->isVisible());
        QCOMPARE(images->problemLine()->text(), QStringLiteral("Quillmere sent something this version can't read."));
        QVERIFY(images->problemDetail()->text().contains(QStringLiteral("jobs[0]")));
        QCOMPARE(images->problemLine()->color(), Tint::danger);
        QVERIFY(!images->problemDetail()->isVisible()); // folded away
        QVERIFY(!a.store().lastFailure());

        // A director's answer that can be read: "Queued 1 shot."
        QTest::mouseClick(images->directButton(), Qt::LeftButton);
        QTRY_VERIFY(images->resultLine()->isVisible());
        QCOMPARE(images->resultLine()->text(), QStringLiteral("Queued 1 shot."));
        QVERIFY(!images->problem()->isVisible());
        // One that cannot: the old line goes, the problem shows here.
        a.host->script("POST", "/v1/stories/:id/visual-director",
                       storyhost::faults::rawBody(200, R"({"shots":[],"jobs":[)" + kUnreadableJob + "]}"));
        QTest::mouseClick(images->directButton(), Qt::LeftButton);
        QTRY_VERIFY(images->problem()->isVisible());
        QVERIFY(!images->resultLine()->isVisible());
        QVERIFY(!a.store().lastFailure());
        QCOMPARE(a.host->count("POST", "/v1/stories/:id/visual-director"), 2);
    }

    // The reader's character edited in two copies of the app: the later Save
    // reads the story first, saves nothing over the other window's change,
    // shows it beside the reader's edits and neither window shows trouble;
    // Cancel asks; the reader then keeps their own (a second Save) or takes
    // the other.
    void theCastEditorNeverSavesOverAnotherWindowsChangeUnseen_data()
    {
        QTest::addColumn<bool>("keepsOwn");
        QTest::newRow("keep my edits") << true;
        QTest::newRow("use the other version") << false;
    }
    void theCastEditorNeverSavesOverAnotherWindowsChangeUnseen()
    {
        QFETCH(bool, keepsOwn);
        EditorApp a;
        CastEditorView* mine = editProtagonist(a.openStory());
        apptesting::OtherProfile b(a);
        CastEditorView* theirs = editProtagonist(b.openStory());
        QVERIFY(mine && theirs);

        castField(theirs, QStringLiteral("role"))->setText(QStringLiteral("ferryman"));
        QSignalSpy theirsClosed(b.app->mainWindow()->findChild<ReaderView*>()->storyInspector()->castSheet(),
                                &QDialog::finished);
        QTest::mouseClick(theirs->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(theirsClosed.size(), 1);
        QCOMPARE(hostProtagonistRole(a), std::string("ferryman"));

        castField(mine, QStringLiteral("role"))->setText(QStringLiteral("cartographer"));
        QTest::mouseClick(mine->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(mine->changedElsewhere()->other().has_value());
        QVERIFY(mine->changedElsewhere()->other()->contains(QStringLiteral("Role: ferryman")));
        QVERIFY(mine->changedElsewhere()->isVisible());
        QCOMPARE(castField(mine, QStringLiteral("role"))->text(), QStringLiteral("cartographer"));
        QCOMPARE(a.host->count("PATCH", "/v1/stories/:id/cast"), 1);
        QVERIFY(!a.store().lastFailure());
        QVERIFY(!mine->findChild<QWidget*>(QStringLiteral("cast.error"))->isVisible());

        // Cancel asks while the edits are unsaved; keeping on changes nothing.
        QTest::mouseClick(mine->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(mine->closeQuestion() && mine->closeQuestion()->isVisible());
        QTest::mouseClick(mine->closeQuestion()->findChild<QPushButton*>(QStringLiteral("cast.close.keep")),
                          Qt::LeftButton);
        QTRY_VERIFY(!mine->closeQuestion());
        QVERIFY(mine->isVisible());

        if (!keepsOwn) {
            QTest::mouseClick(mine->changedElsewhere()->takeButton(), Qt::LeftButton);
            QCOMPARE(castField(mine, QStringLiteral("role"))->text(), QStringLiteral("ferryman"));
            QVERIFY(!mine->isChanged());
        }
        QSignalSpy mineClosed(a.root()->findChild<ReaderView*>()->storyInspector()->castSheet(), &QDialog::finished);
        QTest::mouseClick(mine->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(mineClosed.size(), 1);
        QCOMPARE(hostProtagonistRole(a), keepsOwn ? std::string("cartographer") : std::string("ferryman"));
        QVERIFY(!a.store().lastFailure());
    }

    void aNewCompanionIsNotAddedTwiceUnseen_data()
    {
        QTest::addColumn<bool>("keepsOwn");
        QTest::newRow("keep mine as another") << true;
        QTest::newRow("use the other one") << false;
    }
    // The same companion added in two copies of the app: the later Save
    // reads the cast first, adds nothing and shows the companion the other
    // window added beside the reader's; the reader takes it (nothing more is
    // sent) or keeps their own, which a second Save adds as another.
    void aNewCompanionIsNotAddedTwiceUnseen()
    {
        QFETCH(bool, keepsOwn);
        EditorApp a;
        CastEditorView* mine = addCompanion(a.openStory());
        apptesting::OtherProfile b(a);
        CastEditorView* theirs = addCompanion(b.openStory());
        QVERIFY(mine && theirs);
        const std::vector<std::string> before = hostCompanionNames(a);
        const char* route = "/v1/stories/:id/cast";

        castField(theirs, QStringLiteral("name"))->setText(QStringLiteral("Ash"));
        castField(theirs, QStringLiteral("role"))->setText(QStringLiteral("ferryman"));
        QSignalSpy theirsClosed(b.app->mainWindow()->findChild<ReaderView*>()->storyInspector()->castSheet(),
                                &QDialog::finished);
        QTest::mouseClick(theirs->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(theirsClosed.size(), 1);
        QCOMPARE(hostCompanionNames(a).size(), before.size() + 1);

        castField(mine, QStringLiteral("name"))->setText(QStringLiteral("Ash"));
        castField(mine, QStringLiteral("role"))->setText(QStringLiteral("cartographer"));
        const QPointer<CastEditorView> open(mine);
        QTest::mouseClick(mine->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(open && mine->changedElsewhere()->other().has_value());
        QVERIFY(mine->changedElsewhere()->other()->contains(QStringLiteral("Role: ferryman")));
        QCOMPARE(castField(mine, QStringLiteral("role"))->text(), QStringLiteral("cartographer"));
        QCOMPARE(a.host->count("PATCH", route), 1);
        QCOMPARE(hostCompanionNames(a).size(), before.size() + 1);

        if (!keepsOwn) {
            QTest::mouseClick(mine->changedElsewhere()->takeButton(), Qt::LeftButton);
            QCOMPARE(castField(mine, QStringLiteral("role"))->text(), QStringLiteral("ferryman"));
        }
        QSignalSpy mineClosed(a.root()->findChild<ReaderView*>()->storyInspector()->castSheet(), &QDialog::finished);
        QTest::mouseClick(mine->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(mineClosed.size(), 1);
        QCOMPARE(a.host->count("PATCH", route), keepsOwn ? 2 : 1);
        QCOMPARE(hostCompanionNames(a).size(), before.size() + (keepsOwn ? 2 : 1));
        QVERIFY(!a.store().lastFailure());
    }

    // The latest passage rewritten by hand in two copies of the app: the
    // later Save reads the version first and saves nothing over the other
    // window's text, which shows beside the reader's; a second Save, seen,
    // saves the reader's own.
    void thePassageEditorNeverSavesOverAnotherWindowsTextUnseen()
    {
        EditorApp a;
        PassageEditorView* mine = editLatestPassage(a.openStory());
        apptesting::OtherProfile b(a);
        PassageEditorView* theirs = editLatestPassage(b.openStory());
        QVERIFY(mine && theirs);
        const char* route = "/v1/stories/:id/variants/:variantId";

        retype(theirs->editor(), QStringLiteral("The road ends at the sea."));
        QSignalSpy theirsClosed(theirs, &QDialog::finished);
        QTest::mouseClick(theirs->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(theirsClosed.size(), 1);
        QCOMPARE(hostLatestPassage(a), std::string("The road ends at the sea."));

        retype(mine->editor(), QStringLiteral("The road ends in snow."));
        QSignalSpy mineClosed(mine, &QDialog::finished);
        QTest::mouseClick(mine->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(mine->changedElsewhere()->other().has_value());
        QCOMPARE(*mine->changedElsewhere()->other(), QStringLiteral("The road ends at the sea."));
        QCOMPARE(mine->text(), QStringLiteral("The road ends in snow."));
        QCOMPARE(a.host->count("PATCH", route), 1);
        QCOMPARE(mineClosed.size(), 0);
        QCOMPARE(hostLatestPassage(a), std::string("The road ends at the sea."));

        QTRY_VERIFY(mine->saveButton()->isEnabled());
        QTest::mouseClick(mine->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(mineClosed.size(), 1);
        QCOMPARE(a.host->count("PATCH", route), 2);
        QCOMPARE(hostLatestPassage(a), std::string("The road ends in snow."));
    }

    // A rewrite the host took whose answer was cut off: Save again reads the
    // version, finds the reader's own text and closes as saved, sending
    // nothing more.
    void aPassageSaveWhoseAnswerWasCutOffIsRecognisedAsSaved()
    {
        EditorApp a;
        PassageEditorView* sheet = editLatestPassage(a.openStory());
        QVERIFY(sheet);
        const char* route = "/v1/stories/:id/variants/:variantId";
        retype(sheet->editor(), QStringLiteral("The road ends in snow."));
        a.host->script("PATCH", route, storyhost::faults::dropConnection());
        QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
        const auto* problem = sheet->findChild<InkLabel*>(QStringLiteral("passage.save.error"));
        QVERIFY(problem);
        QTRY_COMPARE(problem->text(), QString::fromUtf8(PassageEditorView::saveFailure));
        QCOMPARE(a.host->count("PATCH", route), 1);
        {
            // What the host did before the answer was lost.
            auto guard = a.host->lock();
            storyhost::findStory(a.host->state(), "s1")->at("turns").back().at("variants").back()["quillmere"] =
                "The road ends in snow.";
        }
        QSignalSpy closed(sheet, &QDialog::finished);
        QTRY_VERIFY(sheet->saveButton()->isEnabled());
        QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(closed.size(), 1);
        QCOMPARE(a.host->count("PATCH", route), 1);
    }

    // A kept item edited in two copies of the app: the later save reads the
    // item first and sends nothing, showing the other window's text beside
    // the reader's; the next Save, seen, saves it.
    void aSavedItemRefreshedAfterARefusalShowsTheOtherWindowsText()
    {
        EditorApp a;
        {
            auto guard = a.host->lock();
            (*storyhost::findStory(a.host->state(), "s1"))["reader"] = storyhost::Json{
                {"keepsakes",
                 storyhost::Json::array({storyhost::Json{{"id", "k1"},
                                                         {"kind", "object"},
                                                         {"title", "A brass key"},
                                                         {"text", "It hung by the door."},
                                                         {"note", ""},
                                                         {"pinned", false}}})},
                {"rolls", storyhost::Json::array()}};
        }
        a.openStory();
        apptesting::OtherProfile b(a);
        b.openStory();
        NativeKeepsakeEditor* mine = editSavedItem(a.root());
        NativeKeepsakeEditor* theirs = editSavedItem(b.app->mainWindow()->findChild<RootView*>());
        QVERIFY(mine && theirs);
        const char* route = "/v1/stories/:id/keepsakes/:keepsakeId";

        theirs->titleField()->setText(QStringLiteral("A silver key"));
        QSignalSpy theirsClosed(theirs, &QDialog::finished);
        QTest::mouseClick(theirs->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(theirsClosed.size(), 1);

        mine->titleField()->setText(QStringLiteral("A copper key"));
        QTest::mouseClick(mine->saveButton(), Qt::LeftButton);
        // Save reads the item first: changed elsewhere, it is not saved over
        // but shown beside the reader's text.
        QTRY_VERIFY(mine->changedElsewhere()->other().has_value());
        QVERIFY(mine->changedElsewhere()->other()->contains(QStringLiteral("A silver key")));
        QCOMPARE(mine->titleField()->text(), QStringLiteral("A copper key"));
        QVERIFY(a.laterRequestAnswered());
        QCOMPARE(a.host->count("PATCH", route), 1);

        QSignalSpy mineClosed(mine, &QDialog::finished);
        QTest::mouseClick(mine->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(mineClosed.size(), 1);
        QCOMPARE(a.host->count("PATCH", route), 2);
        auto guard = a.host->lock();
        QCOMPARE(storyhost::findStory(a.host->state(), "s1")->at("reader").at("keepsakes").at(0).value("title", std::string()),
                 std::string("A copper key"));
    }

    // What the other window has open when this one saves the story memory.
    void openMemoryFollowsASaveMadeInAnotherWindow_data()
    {
        QTest::addColumn<QString>("open");
        QTest::newRow("the column") << QStringLiteral("column");
        QTest::newRow("an untouched editor") << QStringLiteral("untouched");
        QTest::newRow("an editor with typed text") << QStringLiteral("typed");
    }
    // The memory saved in one copy of the app reaches the other with its
    // next read of the story: the open column and an untouched editor show
    // it without being reopened; text typed there stays, and its Save is
    // refused as a change made elsewhere.
    void openMemoryFollowsASaveMadeInAnotherWindow()
    {
        QFETCH(QString, open);
        EditorApp a;
        StoryMemoryView* mine = memoryColumn(a.openStory());
        apptesting::OtherProfile b(a);
        StoryMemoryView* theirs = memoryColumn(b.openStory());
        QVERIFY(mine && theirs);
        const QString before = theirs->memory()->memory;
        const QString typed = QStringLiteral("# Mara\nShe keeps the map.");
        const QString saved = QStringLiteral("# The ferry\nIt leaves at dawn.");
        MemoryDocumentEditor* other = nullptr;
        if (open != QStringLiteral("column")) {
            other = editWholeMemory(theirs);
            QVERIFY(other);
            if (open == QStringLiteral("typed"))
                retype(other->field(), typed);
        }

        MemoryDocumentEditor* editor = editWholeMemory(mine);
        QVERIFY(editor);
        retype(editor->field(), saved);
        QSignalSpy closed(editor, &QDialog::finished);
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(closed.size(), 1);
        QCOMPARE(hostMemory(a), saved.toStdString());
        QCOMPARE(theirs->memory()->memory, before);

        finish(b.app->store().refreshStory());
        QTRY_COMPARE(theirs->memory()->memory, saved);
        if (open == QStringLiteral("untouched")) {
            QTRY_COMPARE(other->draft(), saved);
            QVERIFY(!other->saveButton()->isEnabled());
            QVERIFY(!other->hasConflict());
        } else if (open == QStringLiteral("typed")) {
            QCOMPARE(other->draft(), typed);
            QTest::mouseClick(other->saveButton(), Qt::LeftButton);
            QTRY_VERIFY(other->hasConflict());
            QCOMPARE(other->draft(), typed);
            QCOMPARE(hostMemory(a), saved.toStdString());
        }
    }

    void openNotesFollowASaveMadeInAnotherWindow_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::newRow("an untouched sheet") << false;
        QTest::newRow("a sheet with typed notes") << true;
    }
    // Story notes saved in one copy of the app: the other's notes block and
    // an untouched notes sheet show them after its next read of the story;
    // notes typed there stay, and Save shows the saved ones beside them.
    void openNotesFollowASaveMadeInAnotherWindow()
    {
        QFETCH(bool, typed);
        EditorApp a;
        StoryInspectorView* mine = openInspector(a.openStory());
        apptesting::OtherProfile b(a);
        StoryInspectorView* theirs = openInspector(b.openStory());
        QVERIFY(mine && theirs);
        StoryNotesEditorView* other = editNotes(theirs);
        QVERIFY(other);
        const QString ownNotes = QStringLiteral("Keep Mara hopeful.");
        if (typed)
            retype(other->field(), ownNotes);

        StoryNotesEditorView* sheet = editNotes(mine);
        QVERIFY(sheet);
        const QString saved = QStringLiteral("Keep the ferry late.");
        retype(sheet->field(), saved);
        QSignalSpy closed(sheet, &QDialog::finished);
        QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(closed.size(), 1);
        QVERIFY(shownNotes(theirs) != saved);

        finish(b.app->store().refreshStory());
        QTRY_COMPARE(shownNotes(theirs), saved);
        if (!typed) {
            QCOMPARE(other->notes(), saved);
            QVERIFY(!other->saveButton()->isEnabled());
            QVERIFY(!other->theirs());
            return;
        }
        QCOMPARE(other->notes(), ownNotes);
        const int patches = a.host->count("PATCH", "/v1/stories/:id/settings");
        QTRY_VERIFY(other->saveButton()->isEnabled());
        QTest::mouseClick(other->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(other->theirs(), std::optional<QString>(saved));
        QCOMPARE(other->notes(), ownNotes);
        QCOMPARE(a.host->count("PATCH", "/v1/stories/:id/settings"), patches);
    }

    // Typing in the cast editor reaches the disk after a pause, editor still
    // open, so a process killed outright loses nothing: the next launch
    // gives the edits back in the same editor.
    void theCastEditorKeepsARecoveryCopyAgainstAKill()
    {
        EditorApp a;
        CastEditorView* editor = editProtagonist(a.openStory());
        QVERIFY(editor);
        castField(editor, QStringLiteral("role"))->setText(QStringLiteral("cartographer"));
        a.clock.advance(RecoveryCopy::longestWaitMs);
        const auto copy = [&a] {
            return a.store().draftStore().read<CastEditorView::CastDraft>(
                a.store().draftIdentity(), QStringLiteral("s1"), DraftEditor::castMember(QStringLiteral("protagonist")));
        };
        QTRY_VERIFY(copy() && copy()->dossier.role == QStringLiteral("cartographer"));

        a.relaunch();
        QTRY_VERIFY(a.store().connection().isReady());
        editor = editProtagonist(a.openStory());
        QVERIFY(editor);
        QVERIFY(editor->wasRecovered());
        QCOMPARE(castField(editor, QStringLiteral("role"))->text(), QStringLiteral("cartographer"));
        QVERIFY(editor->findChild<QWidget*>(QStringLiteral("cast.recovered"))->isVisible());
        QVERIFY(!editor->changedElsewhere()->other());
    }

    void aKilledAppLosesNoTypingOlderThanTheLongestWait_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::newRow("the composer") << QStringLiteral("composer");
        QTest::newRow("the passage editor") << QStringLiteral("passage");
        QTest::newRow("the notes") << QStringLiteral("notes");
        QTest::newRow("the memory editor") << QStringLiteral("memory");
        QTest::newRow("the cast editor") << QStringLiteral("cast");
    }
    // The process is killed outright with text typed, the editor still
    // open, the longest wait for its copy past: nothing is written on the
    // way out, and the next launch still gives the text back where it was
    // typed, nothing saved meanwhile.
    void aKilledAppLosesNoTypingOlderThanTheLongestWait()
    {
        QFETCH(QString, editor);
        EditorApp a;
        ReaderView* reader = a.openStory();
        const QString typed = QStringLiteral("Keep the ferry late for Mara");
        if (editor == QStringLiteral("composer")) {
            QTextEdit* field = reader->composer()->field();
            QTest::mouseClick(field->viewport(), Qt::LeftButton);
            QTest::keyClicks(field, typed);
        } else {
            const OpenEditor open = openEditor(reader, editor);
            QVERIFY(open.sheet);
            open.type(typed);
        }
        a.clock.advance(RecoveryCopy::longestWaitMs);
        QTRY_VERIFY(a.keptOnDisk(typed.toUtf8()));

        a.killAndRelaunch();
        QTRY_VERIFY(a.store().connection().isReady());
        reader = a.openStory();
        if (editor == QStringLiteral("composer")) {
            QTRY_COMPARE(reader->composer()->text(), typed);
        } else {
            const OpenEditor open = openEditor(reader, editor);
            QVERIFY(open.sheet);
            QTRY_COMPARE(open.shown(), typed);
        }
        QVERIFY(a.laterRequestAnswered());
        QCOMPARE(a.host->count("POST", "/v1/stories/:id/turns"), 0);
        QCOMPARE(a.host->count("PATCH", "/v1/stories/:id/variants/:variantId"), 0);
        QCOMPARE(a.host->count("PATCH", "/v1/stories/:id/settings"), 0);
        QCOMPARE(a.host->count("PATCH", "/v1/stories/:id/memory"), 0);
        QCOMPARE(a.host->count("PATCH", "/v1/stories/:id/cast"), 0);
    }

    // "Read aloud" on a machine with no audio output: the button pressed says
    // why nothing is heard, and only that button.
    void readingAloudWithoutAnAudioDeviceSaysSoAtTheButton()
    {
        if (!QMediaDevices::audioOutputs().isEmpty())
            QSKIP("This machine has an audio output.");
        testsupport::RunningHost host;
        storyhost::seedDemo(*host);
        VirtualClock clock;
        QTemporaryDir sandbox;
        QuillmereApp app(apptesting::signedInServices(host, clock, sandbox));
        app.show();
        QTRY_VERIFY(app.store().connection().isReady());
        finish(app.store().open(QStringLiteral("demo-lantern")));
        QList<SpeakButton*> buttons;
        QTRY_VERIFY(!(buttons = app.mainWindow()->findChildren<SpeakButton*>()).isEmpty());
        SpeakButton* speak = buttons.last();
        QTRY_VERIFY(speak->isVisible());
        QTest::mouseClick(speak, Qt::LeftButton);
        const QString told = QStringLiteral("This device wouldn't play the audio.");
        QTRY_COMPARE(speak->told(), std::optional<QString>(told));
        QCOMPARE(speak->toolTip(), told);
        QCOMPARE(speak->accessibleDescription(), told);
        QCOMPARE(speak->accessibleName(), QStringLiteral("Read aloud"));
        for (SpeakButton* other : app.mainWindow()->findChildren<SpeakButton*>())
            if (other != speak)
                QVERIFY(!other->told());
        // Pressed again, it starts afresh.
        QTest::mouseClick(speak, Qt::LeftButton);
        QVERIFY(!speak->told() || app.store().narrator().trouble());
        QTRY_COMPARE(speak->told(), std::optional<QString>(told));
    }
};

QTEST_MAIN(TestEditorJourneys)
#include "tst_editorjourneys.moc"
