// The story memory view, its editor with the recovery copies, and the story
// notes editor, used as a reader uses them against the stand-in host.

#include "caretblink.h"
#include "drafting/recoverycopy.h"
#include "drafting/draftstore.h"
#include "emberbutton.h"
#include "emptystate.h"
#include "laterrequest.h"
#include "faults.h"
#include "heardwords.h"
#include "inspector/memorydocumenteditor.h"
#include "inspector/storymemoryview.h"
#include "inspector/storynoteseditor.h"
#include "inspectortesting.h"
#include "inklabel.h"
#include "jsonsettings.h"
#include "tint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace inspectortesting;

namespace {

// Splits into four sections: 0 is the intro, 1 the first "Cast", 2 "Places" and 3 the second
// "Cast". Tests below use these ids and compare whole saved texts, so a change here has to be
// carried through to them. The repeated title shows whether sections are told apart by more than
// their name.
const QString memoryDoc =
    QStringLiteral("Intro line\n# Cast\nAna\nBen\n## Places\nDock\n# Cast\nCara\n");

// Searches the whole tree under root by object name. The result is null when no widget has that
// name or the one that has it is of another type.
template <class T = QWidget> T* child(QWidget* root, const QString& name)
{
    return root->findChild<T*>(name);
}

// A missing widget and a hidden one both count as not shown. Visibility is judged relative to
// root, so the answer does not depend on root itself being on screen.
bool shows(QWidget* root, const QString& name)
{
    QWidget* w = root->findChild<QWidget*>(name);
    return w && w->isVisibleTo(root);
}

// Gives the body of the latest matching request. With no such request, or a body that is not a
// JSON object, the result is an empty object, so the comparison in the test fails instead of the
// read.
QJsonObject lastBody(storyhost::StoryHost& host, const std::string& method,
                     const std::string& route)
{
    const auto requests = host.requests(method, route);
    if (requests.empty())
        return {};
    return QJsonDocument::fromJson(QByteArray::fromStdString(requests.back().body)).object();
}

// A memory view on an opened story, ready for editing. The view uses the store inside o, so it is
// declared after it and destroyed before it.
struct MemoryScreen {
    Opened o;
    std::unique_ptr<StoryMemoryView> view;

    explicit MemoryScreen(const QString& memory = memoryDoc) : o(memory)
    {
        view = std::make_unique<StoryMemoryView>(o.store(), *o.store().story());
        view->resize(360, 700);
        view->show();
        // The edit buttons appear once the memory has been read, so waiting here lets each test
        // click them straight away.
        QTRY_VERIFY(view->memory().has_value());
    }
    // Goes through the button as a reader would, so the editor starts from the memory the view
    // holds at that moment. Closing the editor ends its use: ask for a new one rather than keep
    // the pointer.
    MemoryDocumentEditor* openSection(int id)
    {
        QTest::mouseClick(
            child<EmberButton>(view.get(), QStringLiteral("memory.edit.section.%1").arg(id)),
            Qt::LeftButton);
        return view->editor();
    }
    MemoryDocumentEditor* openAll()
    {
        QTest::mouseClick(child<EmberButton>(view.get(), "memory.edit.all"), Qt::LeftButton);
        return view->editor();
    }
    DraftStore& drafts() { return o.store().draftStore(); }
    // Identity, story id and recovery key together name one recovery copy, which is why tests pass
    // these helpers side by side to read a copy or find its file.
    QString identity() { return o.store().draftIdentity(); }
    QString storyID() { return QString::fromStdString(o.id); }
};

// A second window on the same story: another copy of the application, with
// settings and recovery copies of its own, signed in to the same account on
// the same host.
struct OtherWindow {
    // Declared first so that it is destroyed last: the settings file and the drafts folder lie
    // inside, and the temporary folder is deleted with this member.
    QTemporaryDir sandbox;
    QSettings settings;
    MemorySecretStore secrets;
    std::unique_ptr<StoryStore> store;

    explicit OtherWindow(Opened& o)
        : settings(sandbox.filePath(QStringLiteral("defaults.json")), JsonSettings::format())
    {
        // The access key has to be in place before the store is probed, because this window has
        // its own secrets and gets nothing from the first one.
        secrets.set(QString::fromLatin1(storyhost::kTestAccessKey), Keychain::accessKeyAccount());
        // Production, endpoint and timing come from the first window, so both talk to one host and
        // share one clock. Settings, secrets and the drafts folder stay separate, so neither
        // window finds the other's recovery copies.
        const StoryStore::Environment first = o.h.environment();
        store = std::make_unique<StoryStore>(StoryStore::Environment{.defaults = settings,
                                                                     .secrets = secrets,
                                                                     .draftFolder = sandbox.filePath("drafts"),
                                                                     .production = first.production,
                                                                     .endpoint = first.endpoint,
                                                                     .timing = first.timing});
        // Each step is finished before the next begins, so callers can use store->story() as soon
        // as the constructor returns.
        finish(store->probe({.announced = true, .catchUp = true}));
        finish(store->open(QString::fromStdString(o.id)));
    }
};

// Cancel, and "Close" when it asks about unsaved text.
void closeAnyway(MemoryDocumentEditor* editor)
{
    QTest::mouseClick(editor->cancelButton(), Qt::LeftButton);
    // The question comes up only for unsaved text; without it the first click has already closed
    // the editor.
    if (QMessageBox* question = editor->closeQuestion())
        QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("memory.close.confirm")), Qt::LeftButton);
}

// Adds the text at the end in a single edit, with no key events. Tests about the pace of typing
// send real keys instead.
void type(QPlainTextEdit* field, const QString& text)
{
    field->moveCursor(QTextCursor::End);
    field->insertPlainText(text);
}

} // namespace

// The memory tests follow one round trip: the view reads the memory, an editor opens on a snapshot
// of it, edits are kept in a recovery copy, Save sends a PATCH with the snapshot's revision, and
// closing makes the view read again. The notes tests do the same for the notes sheet, whose save
// carries no revision and reads the notes first. Most tests act through clicks and then check the
// widgets, the requests the host received and the copies in the draft store. Time for the recovery
// copies is moved on by hand through the test clock.
class TestStoryMemory : public QObject
{
    Q_OBJECT

private slots:
    void readingThenSections()
    {
        Opened o(memoryDoc);
        StoryMemoryView view(o.store(), *o.store().story());
        QVERIFY(shows(&view, "memory.reading") || !view.isVisible());
        view.show();
        // Nothing has waited since the view was made, so the read cannot have been answered yet.
        // Editing must not be offered in this state, as there is no text to start from.
        QVERIFY(shows(&view, "memory.reading"));
        QVERIFY(!shows(&view, "memory.edit.all"));
        QTRY_VERIFY(view.memory().has_value());
        QVERIFY(shows(&view, "memory.edit.all"));
        const QList<MemorySection> all = MemorySection::sections(memoryDoc);
        // The text before the first heading is a section of its own, which makes four out of three
        // headings.
        QCOMPARE(all.size(), 4);
        for (const MemorySection& s : all) {
            auto* edit =
                child<EmberButton>(&view, QStringLiteral("memory.edit.section.%1").arg(s.id));
            QVERIFY(edit);
            QCOMPARE(edit->accessibleName(), QStringLiteral("Edit ") + s.title);
        }
        QCOMPARE(view.findChildren<QWidget*>("memory.section.rule").size(), all.size());
    }

    // The empty state is for a memory with no characters at all. Three spaces are a stored text:
    // they give one section with id 0, which can be edited like others.
    void emptyIsNotSpaces()
    {
        MemoryScreen empty{QString()};
        QVERIFY(shows(empty.view.get(), "memory.empty"));
        QCOMPARE(empty.view->findChild<EmptyState*>("memory.empty")->accessibleName(),
                 QStringLiteral("No memory saved. Add details or write another passage."));
        QVERIFY(shows(empty.view.get(), "memory.edit.all"));
        // With nothing saved, editing the whole memory is still possible and starts from an empty
        // field.
        MemoryDocumentEditor* editor = empty.openAll();
        QVERIFY(editor);
        QCOMPARE(editor->draft(), QString());

        MemoryScreen spaces{QStringLiteral("   ")};
        QVERIFY(!shows(spaces.view.get(), "memory.empty"));
        QVERIFY(shows(spaces.view.get(), "memory.edit.section.0"));
    }

    // A failed reload shows its trouble beside the memory read before, and that older text can
    // still be edited.
    void aFailedReadKeepsTheMemory()
    {
        MemoryScreen s;
        // The scripted error is used up by the next read. The one made after the editor is
        // cancelled gets the host's normal answer, which clears the trouble.
        s.o.h.host().script("GET", memoryRoute,
                            storyhost::Response::error(500, "broken", "The host tripped."));
        s.view->reload();
        QTRY_VERIFY(s.view->trouble().has_value());
        QVERIFY(shows(s.view.get(), "memory.retry"));
        QVERIFY(s.view->memory().has_value());
        QVERIFY(shows(s.view.get(), "memory.edit.all"));
        MemoryDocumentEditor* editor = s.openAll();
        QVERIFY(editor);
        QCOMPARE(editor->draft(), memoryDoc);
        QTest::mouseClick(editor->cancelButton(), Qt::LeftButton);
        // "Try again" reads again.
        QTRY_VERIFY(s.view->memory().has_value() && !s.view->trouble());
    }

    // A read that failed is heard once, in the words shown; the view drawn
    // again around it tells nothing more.
    void aFailedReadIsHeardOnceInItsWords()
    {
        MemoryScreen s;
        // Starts listening after the first read and before the failing one, so the list holds what
        // this failure causes and nothing earlier.
        testsupport::HeardWords heard;
        s.o.h.host().script("GET", memoryRoute,
                            storyhost::Response::error(500, "broken", "The host tripped."));
        s.view->reload();
        QTRY_VERIFY(s.view->trouble().has_value());
        auto* line = child<QLabel>(s.view.get(), "memory.trouble");
        QVERIFY(line);
        QTRY_VERIFY(line->isVisible());
        QCOMPARE(line->text(), *s.view->trouble());
        QCOMPARE(heard.texts, QStringList{line->text()});
        // An editor opened and cancelled draws the view again.
        MemoryDocumentEditor* editor = s.openAll();
        QVERIFY(editor);
        QTest::mouseClick(editor->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(s.view->memory().has_value() && !s.view->trouble());
        s.view->repaint();
        // By now the view has been rebuilt, has read successfully and has been repainted; none of
        // these may add a second announcement.
        QCOMPARE(heard.texts.size(), 1);
    }

    void aSectionEditHoldsItsHeadingAndClosingReadsAgain()
    {
        MemoryScreen s;
        MemoryDocumentEditor* editor = s.openSection(1);
        QVERIFY(editor);
        // The section includes its heading but not the line break before the next one. The
        // snapshot beside it is the whole memory, which a save needs to put the edited section
        // back in its place.
        QCOMPARE(editor->edit().text, QStringLiteral("# Cast\nAna\nBen"));
        QCOMPARE(editor->draft(), QStringLiteral("# Cast\nAna\nBen"));
        QCOMPARE(editor->edit().snapshot.memory, memoryDoc);
        s.o.h.host().clearRequests();
        // The host's text changes while the editor is open, so the new text can reach the view
        // only through the read that closing sets off.
        s.o.setHostMemory(QStringLiteral("# New\nthings"));
        QTest::mouseClick(editor->cancelButton(), Qt::LeftButton);
        // Closing drops the held memory at once and shows the reading state, so a section cannot
        // be opened on a text that may be out of date.
        QVERIFY(!s.view->memory());
        QVERIFY(shows(s.view.get(), "memory.reading"));
        QTRY_VERIFY(s.view->memory() &&
                    s.view->memory()->memory == QStringLiteral("# New\nthings"));
    }

    void aNewRevisionRereadsWhileTheEditorStays()
    {
        MemoryScreen s;
        MemoryDocumentEditor* editor = s.openSection(4 - 1); // the second "Cast"
        QVERIFY(editor);
        s.o.setHostMemory(QStringLiteral("# Later\nmore"));
        Domain::Story newer = *s.o.store().story();
        newer.revision += 1;
        // The higher revision is what tells the view to read again. Unlike closing an editor, this
        // keeps the old sections on screen until the answer arrives, so the reading state must not
        // show.
        s.view->setStory(newer);
        QVERIFY(!shows(s.view.get(), "memory.reading"));
        QVERIFY(shows(s.view.get(), "memory.edit.section.1"));
        QTRY_VERIFY(s.view->memory()->memory == QStringLiteral("# Later\nmore"));
        // The open editor has to be the very same object, not a new one on the newer text, or the
        // reader would lose what was typed.
        QCOMPARE(s.view->editor(), editor);
        QVERIFY(editor->isVisible());
    }

    void anOlderReadFinishingLastDoesNotWin()
    {
        MemoryScreen s;
        auto held = s.o.h.host().hold("GET", memoryRoute);
        s.view->reload();
        // The first read must have reached the host before the second is started; otherwise it
        // would not be certain which of them is the older.
        QTRY_COMPARE(held->arrived(), 1);
        s.o.setHostMemory(QStringLiteral("newest"));
        s.view->reload();
        QTRY_VERIFY(s.view->memory()->memory == QStringLiteral("newest"));
        // The host's text changes once more before the release, so a late answer that was accepted
        // would show up as a text other than "newest".
        s.o.setHostMemory(QStringLiteral("stale"));
        QSignalSpy shown(s.view.get(), &StoryMemoryView::shownChanged);
        held->release();
        // The older read has landed once a later request is answered: it must change nothing.
        QVERIFY(testsupport::laterRequestAnswered(s.o.store()));
        // The late answer may not even cause a redraw with the same content, so the signal count
        // is checked as well as the text.
        QCOMPARE(shown.size(), 0);
        QCOMPARE(s.view->memory()->memory, QStringLiteral("newest"));
    }

    void saveSendsTheSnapshotRevisionAndGoesInOrder()
    {
        MemoryScreen s;
        // Noted before anything is typed: Save has to send the revision the edit was made from,
        // which lets the host refuse it if the memory has changed since.
        const qint64 snapshot = s.view->memory()->revision;
        MemoryDocumentEditor* editor = s.openSection(1);
        QSignalSpy finished(editor, &QDialog::finished);
        type(editor->field(), QStringLiteral("\nDee"));
        QVERIFY(editor->saveButton()->isEnabled());
        const QString key = editor->edit().recoveryKey;
        // The copy is shown to exist first, so that its absence after the save means it was
        // removed.
        QVERIFY(s.drafts().read<MemoryDocumentEditor::MemoryDraft>(s.identity(), s.storyID(), key));
        // Forgets the reads made while opening, so that requests[0] below is the first request the
        // save itself makes.
        s.o.h.host().clearRequests();
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        // Checked right after the click, before any waiting: the saving state must begin at once
        // and not with the host's answer.
        QVERIFY(editor->isSaving());
        QCOMPARE(editor->saveButton()->text(), QStringLiteral("Saving\u2026"));
        QTRY_COMPARE(finished.size(), 1);
        const QJsonObject body = lastBody(s.o.h.host(), "PATCH", memoryRoute);
        // Exactly two keys may be sent. QJsonObject returns its keys sorted, so this order does
        // not depend on how the body was built.
        QCOMPARE(body.keys(), (QStringList{"memory", "revision"}));
        QCOMPARE(body.value("revision").toInteger(), snapshot);
        // The whole memory is sent, with the edited section put back between its neighbours. "Dee"
        // follows "Ben" in section 1, and the second "Cast" is untouched.
        QCOMPARE(
            body.value("memory").toString(),
            QStringLiteral("Intro line\n# Cast\nAna\nBen\nDee\n## Places\nDock\n# Cast\nCara\n"));
        // Copy gone, story re-read, then the memory read again.
        QVERIFY(!QFile::exists(s.drafts().copyPath(s.identity(), s.storyID(), key)));
        QVERIFY(
            !s.drafts().read<MemoryDocumentEditor::MemoryDraft>(s.identity(), s.storyID(), key));
        const auto requests = s.o.h.host().requests();
        QVERIFY(requests.size() >= 2);
        QCOMPARE(requests[0].method, std::string("PATCH"));
        QCOMPARE(requests[1].method, std::string("GET"));
        QTRY_VERIFY(s.view->memory() && s.view->memory()->memory.contains("Dee"));
    }

    // After a refusal the reader loses nothing: the editor stays open with the typed text, Save
    // can be pressed again, and the recovery copy is still there.
    void aRefusedSaveKeepsEverything()
    {
        MemoryScreen s;
        MemoryDocumentEditor* editor = s.openAll();
        type(editor->field(), QStringLiteral("more"));
        s.o.bumpHostRevision(); // the host moved on: the snapshot's revision is stale
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(!editor->isSaving());
        QVERIFY(editor->isVisible());
        QVERIFY(shows(editor, "memory.error"));
        QVERIFY(!editor->trouble()->isEmpty());
        QCOMPARE(editor->draft(), memoryDoc + QStringLiteral("more"));
        QVERIFY(editor->saveButton()->isEnabled());
        QVERIFY(s.drafts().read<MemoryDocumentEditor::MemoryDraft>(s.identity(), s.storyID(),
                                                                   DraftEditor::memoryWhole));
        // The request carried the revision of the snapshot, not a newer one picked up on the way;
        // a newer one would have let the save replace a text the reader had not seen.
        QCOMPARE(lastBody(s.o.h.host(), "PATCH", memoryRoute).value("revision").toInteger(),
                 s.view->memory()->revision);
    }

    // A copy is restored when it can be read in full and its text differs from the memory. In the
    // other rows the editor opens on the memory as it is, without a notice.
    void recovery_data()
    {
        QTest::addColumn<QByteArray>("copy"); // "%REV%" stands for the snapshot's revision
        QTest::addColumn<bool>("restored");
        QTest::addColumn<bool>("notice");
        const QByteArray other =
            R"({"text":"typed before","revision":%REV%,"title":"Story memory"})";
        QTest::newRow("same revision, other text") << other << true << true;
        QTest::newRow("same text")
            << QByteArray(R"({"text":"SAME","revision":%REV%,"title":"x"})") << false << false;
        // Left from a save refused when the memory had changed: kept, never overwritten.
        QTest::newRow("other revision")
            << QByteArray(R"({"text":"typed before","revision":999,"title":"Story memory"})")
            << true << true;
        // From here on the copy cannot be used. It has to be valid JSON with a text, a revision
        // and a title, and the revision has to be a number; the last row puts quotes around it.
        QTest::newRow("unreadable") << QByteArray("{not json") << false << false;
        QTest::newRow("missing key")
            << QByteArray(R"({"text":"typed before","revision":%REV%})") << false << false;
        QTest::newRow("wrong type")
            << QByteArray(R"({"text":"typed before","revision":"%REV%","title":"t"})") << false
            << false;
    }
    void recovery()
    {
        QFETCH(QByteArray, copy);
        QFETCH(bool, restored);
        QFETCH(bool, notice);
        MemoryScreen s;
        copy.replace("%REV%", QByteArray::number(s.view->memory()->revision));
        // Puts the memory into the copy as an escaped JSON string. The compact form is
        // {"t":"..."}, so dropping the first 6 characters and the last 2 leaves the escaped text
        // without its quotes. Raw line breaks would make the copy invalid JSON.
        copy.replace("SAME", QJsonDocument(QJsonObject{{"t", memoryDoc}})
                                 .toJson(QJsonDocument::Compact)
                                 .mid(6)
                                 .chopped(2));
        const QString path =
            s.drafts().copyPath(s.identity(), s.storyID(), DraftEditor::memoryWhole);
        // The copy is laid down before the editor opens, because the editor looks for one as it
        // starts. The story's folder may not exist yet, and the file is closed so that its content
        // is on disk by then.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(copy);
        file.close();
        MemoryDocumentEditor* editor = s.openAll();
        QCOMPARE(editor->draft(), restored ? QStringLiteral("typed before") : memoryDoc);
        QCOMPARE(shows(editor, "memory.error"), notice);
        // Save follows from the text: a restored draft differs from the memory and can be saved,
        // and an unchanged one cannot.
        QCOMPARE(editor->saveButton()->isEnabled(), restored);
        // Whatever was there, the copy now holds what the field shows.
        const auto now = s.drafts().read<MemoryDocumentEditor::MemoryDraft>(
            s.identity(), s.storyID(), DraftEditor::memoryWhole);
        QVERIFY(now);
        QCOMPARE(now->text, editor->draft());
        // The copy is written again with the current revision, so the row that began with 999 ends
        // with the revision of the snapshot now open.
        QCOMPARE(now->revision, s.view->memory()->revision);
    }

    void cancelKeepsTheCopyAndReopeningRestoresIt()
    {
        MemoryScreen s;
        MemoryDocumentEditor* editor = s.openSection(2);
        type(editor->field(), QStringLiteral("\nPier"));
        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(editor->isVisible()); // Escape is refused while dirty
        closeAnyway(editor);
        // Closing has dropped the memory, and the section buttons return with the next read, so
        // each reopening waits for it.
        QTRY_VERIFY(s.view->memory().has_value());
        MemoryDocumentEditor* again = s.openSection(2);
        // The text can come only from the recovery copy: no save was pressed, so the host still
        // has the section without "Pier".
        QCOMPARE(again->draft(), QStringLiteral("## Places\nDock\nPier"));
        QVERIFY(again->wasRecovered());
        QCOMPARE(*again->trouble(),
                 QStringLiteral("Recovered your unsaved edits. They are not saved yet."));
        // The other "Cast" sections never see it; nor does a same-titled section see another's
        // copy.
        closeAnyway(again);
        QTRY_VERIFY(s.view->memory().has_value());
        MemoryDocumentEditor* second = s.openSection(3);
        type(second->field(), QStringLiteral("\nDora"));
        closeAnyway(second);
        QTRY_VERIFY(s.view->memory().has_value());
        // Section 1 has the same heading as section 3, whose copy now holds "Dora". Finding its
        // own text unchanged shows that the recovery key does not rest on the title alone.
        MemoryDocumentEditor* first = s.openSection(1);
        QCOMPARE(first->draft(), QStringLiteral("# Cast\nAna\nBen"));
        QVERIFY(!first->wasRecovered());
        QVERIFY(!first->saveButton()->isEnabled());
    }

    // The same section edited in two windows: the later save is refused in
    // the error tint, and the reader's text survives either way out: the
    // refresh that keeps it beside what the memory says now, or closing
    // (asked first) and editing the section again.
    void theSameSectionEditedInTwoWindows_data()
    {
        QTest::addColumn<bool>("refreshes");
        QTest::newRow("refresh, keep my draft") << true;
        QTest::newRow("close and edit again") << false;
    }
    void theSameSectionEditedInTwoWindows()
    {
        QFETCH(bool, refreshes);
        MemoryScreen s;
        OtherWindow other(s.o);
        StoryMemoryView view(*other.store, *other.store->story());
        view.resize(360, 700);
        view.show();
        QTRY_VERIFY(view.memory().has_value());
        MemoryDocumentEditor* first = s.openSection(2);
        // Both editors are open before either saves, so they start from the same revision. That is
        // what turns the later save into a conflict.
        QTest::mouseClick(child<EmberButton>(&view, QStringLiteral("memory.edit.section.2")), Qt::LeftButton);
        MemoryDocumentEditor* second = view.editor();
        QVERIFY(first && second);
        type(first->field(), QStringLiteral("\nPier"));
        type(second->field(), QStringLiteral("\nHarbour"));
        QSignalSpy firstDone(first, &QDialog::finished);
        QTest::mouseClick(first->saveButton(), Qt::LeftButton);
        // The first save must be complete before the second starts, or it would be open which of
        // the two gets refused.
        QTRY_COMPARE(firstDone.size(), 1);

        QTest::mouseClick(second->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(!second->isSaving());
        QVERIFY(second->hasConflict());
        QVERIFY(second->troubleIsFailure());
        QCOMPARE(child<InkLabel>(second, "memory.error")->color(), Tint::danger);
        QVERIFY(shows(second, "memory.refresh"));
        QCOMPARE(second->draft(), QStringLiteral("## Places\nDock\nHarbour"));
        // Cancel asks while the text is unsaved; keeping on changes nothing.
        QTest::mouseClick(second->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(second->closeQuestion() && second->closeQuestion()->isVisible());
        // Choosing to keep editing removes the question and leaves the editor open, so the next
        // steps of both rows start from the same state.
        QTest::mouseClick(child<QPushButton>(second->closeQuestion(), "memory.close.keep"), Qt::LeftButton);
        QTRY_VERIFY(!second->closeQuestion());
        QVERIFY(second->isVisible());

        if (refreshes) {
            QTest::mouseClick(second->refreshButton(), Qt::LeftButton);
            // After a refresh, current() holds this section as the memory has it now, while the
            // field keeps the reader's text.
            QTRY_VERIFY(second->current().has_value());
        } else {
            QTest::mouseClick(second->cancelButton(), Qt::LeftButton);
            QTRY_VERIFY(second->closeQuestion() && second->closeQuestion()->isVisible());
            QSignalSpy closed(second, &QDialog::finished);
            QTest::mouseClick(child<QPushButton>(second->closeQuestion(), "memory.close.confirm"), Qt::LeftButton);
            QTRY_COMPARE(closed.size(), 1);
            // Waits for the editor to be gone and for a memory that contains "Pier". Opening the
            // section on the earlier text would start from the old revision, and the save would be
            // refused again.
            QTRY_VERIFY(!view.editor() && view.memory().has_value()
                        && view.memory()->memory.contains(QStringLiteral("Pier")));
            QTest::mouseClick(child<EmberButton>(&view, QStringLiteral("memory.edit.section.2")), Qt::LeftButton);
            second = view.editor();
            QVERIFY(second);
            QVERIFY(second->wasRecovered());
        }
        // The reader's text, and beside it the section as the other window saved it.
        QCOMPARE(second->draft(), QStringLiteral("## Places\nDock\nHarbour"));
        // Both ways end in the same state: the draft has "Harbour", the text beside it has "Pier",
        // and the message is no longer a failure, since nothing has been refused since.
        QCOMPARE(*second->current(), QStringLiteral("## Places\nDock\nPier"));
        QVERIFY(!second->troubleIsFailure());
        // Merged and saved over the memory as it is now.
        type(second->field(), QStringLiteral("\nPier"));
        QSignalSpy secondDone(second, &QDialog::finished);
        QTest::mouseClick(second->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(secondDone.size(), 1);
        // Three saves reached the host: the first window's, the refused one, and the merged one.
        // The refresh sends none.
        QCOMPARE(s.o.h.host().count("PATCH", memoryRoute), 3);
        auto guard = s.o.h.host().lock();
        QCOMPARE(QString::fromStdString(s.o.h.host().state().memories[s.o.id]),
                 QStringLiteral("Intro line\n# Cast\nAna\nBen\n## Places\nDock\nHarbour\nPier\n# Cast\nCara\n"));
    }

    // A save the host took whose answer was cut off: the editor reads the
    // memory again, finds the reader's text there and closes as saved, with
    // no refusal and no second save.
    void aSaveWhoseAnswerWasCutOffIsRecognisedAsSaved()
    {
        MemoryScreen s;
        storyhost::StoryHost& host = s.o.h.host();
        const std::string id = s.o.id;
        // Replaces the host's handler: it stores the memory as a real save would and then cuts the
        // connection. To the editor this looks like a failed request, although the text has
        // arrived.
        host.route("PATCH", memoryRoute, [&host, id](const storyhost::Request& request) {
            {
                // The lock covers just the change to the host's state and is released before the
                // connection is dropped.
                auto guard = host.lock();
                host.state().memories[id] = storyhost::Json::parse(request.body)["memory"].get<std::string>();
            }
            return storyhost::faults::dropConnection();
        });
        MemoryDocumentEditor* editor = s.openSection(2);
        QVERIFY(editor);
        type(editor->field(), QStringLiteral("\nPier"));
        QSignalSpy done(editor, &QDialog::finished);
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(done.size(), 1);
        // Accepted is the result of a completed save; closing by Cancel would also emit finished,
        // so counting the signal would not be enough.
        QCOMPARE(done.at(0).at(0).toInt(), int(QDialog::Accepted));
        QCOMPARE(host.count("PATCH", memoryRoute), 1);
        auto guard = host.lock();
        QVERIFY(QString::fromStdString(host.state().memories[id]).contains(QStringLiteral("Dock\nPier")));
    }

    void anUnwritableFolderWarnsUntilAWriteSucceeds()
    {
        MemoryScreen s;
        const QString path =
            s.drafts().copyPath(s.identity(), s.storyID(), DraftEditor::memoryWhole);
        const QString storyFolder = QFileInfo(path).absolutePath();
        // The story's folder is removed but its parent is kept, so that a plain file can take the
        // folder's name. No copy can then be written below it, on any platform and for any user.
        QDir(storyFolder).removeRecursively();
        QDir().mkpath(QFileInfo(storyFolder).absolutePath());
        {
            QFile blocker(storyFolder); // a file where the story's folder belongs
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        MemoryDocumentEditor* editor = s.openAll();
        QVERIFY(!editor->hasRecoverableCopy());
        QVERIFY(shows(editor, "memory.recovery.error"));
        // Removing the obstacle does not clear the warning by itself; the next edit causes the
        // write that does.
        QVERIFY(QFile::remove(storyFolder));
        type(editor->field(), QStringLiteral("x"));
        // Moves the test clock past the pause after typing, so the copy falls due without a real
        // wait.
        s.o.h.clock().advance(RecoveryCopy::pauseMs);
        // Once the writer has it on disk.
        QTRY_VERIFY(editor->hasRecoverableCopy());
        QVERIFY(!shows(editor, "memory.recovery.error"));
    }

    void escapeIsRefusedWhileSaving()
    {
        MemoryScreen s;
        MemoryDocumentEditor* editor = s.openAll();
        // Holding the request keeps the editor in its saving state for as long as the checks need.
        auto held = s.o.h.host().hold("PATCH", memoryRoute);
        type(editor->field(), QStringLiteral("x"));
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(held->arrived(), 1);
        QVERIFY(!editor->cancelButton()->isEnabled());
        // Escape in a dialog ends in reject(), and the window's close button in close(). Both are
        // called directly, since the disabled Cancel button blocks neither.
        editor->reject();
        editor->close();
        QVERIFY(editor->isVisible());
        held->release();
        // Once the answer is let through, the same editor closes by itself and the view lets go of
        // it.
        QTRY_VERIFY(!s.view->editor());
    }

    // Clearing asks first, then just empties the field; the memory changes when Save is pressed.
    // An empty section is removed together with its heading and line break, so "Ben" is followed
    // directly by the second "Cast".
    void clearingASectionDropsItsHeading()
    {
        MemoryScreen s;
        MemoryDocumentEditor* editor = s.openSection(2);
        QTest::mouseClick(child<EmberButton>(editor, "memory.clear"), Qt::LeftButton);
        QMessageBox* box = editor->confirmation();
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Remove this section?"));
        // Plain buttons: no stock icon (a red cross on Cancel).
        for (QAbstractButton* button : box->buttons())
            QVERIFY(button->icon().isNull());
        box->findChild<QPushButton*>("memory.clear.confirm")->click();
        QCOMPARE(editor->draft(), QString());
        QSignalSpy finished(editor, &QDialog::finished);
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(lastBody(s.o.h.host(), "PATCH", memoryRoute).value("memory").toString(),
                 QStringLiteral("Intro line\n# Cast\nAna\nBen\n# Cast\nCara\n"));
    }

    // Headings are free text, and a copy's file name must not let them act as a path: "a/b" could
    // name a subfolder, and "../../escape" could lead out of the story's folder.
    void awkwardTitlesStayInsideTheStoryFolder()
    {
        MemoryScreen s(QStringLiteral("# ../../escape\nx\n# a/b\ny"));
        // This text starts with a heading, so there is no intro section and the two headings have
        // the ids 0 and 1.
        for (int id : {0, 1}) {
            MemoryDocumentEditor* editor = s.openSection(id);
            type(editor->field(), QStringLiteral("!"));
            const QString path =
                s.drafts().copyPath(s.identity(), s.storyID(), editor->edit().recoveryKey);
            // The copy of the whole memory has a fixed key with no title in it, so its folder
            // serves as the measure for the others.
            const QString storyFolder =
                QFileInfo(s.drafts().copyPath(s.identity(), s.storyID(), DraftEditor::memoryWhole))
                    .absolutePath();
            QCOMPARE(QFileInfo(path).absolutePath(), storyFolder);
            QVERIFY(QFile::exists(path));
            QTest::mouseClick(editor->cancelButton(), Qt::LeftButton);
            QTRY_VERIFY(s.view->memory().has_value());
        }
    }

    // ---- Story notes ----

    void notesCanSave_data()
    {
        // Save is offered when the notes are loaded, no save is running, and the trimmed notes
        // differ from the current ones. Trimming makes " old \n" equal to "old", while two spaces
        // become an empty text, which is a change over "old" but none over an empty one.
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("can");
        QTest::newRow("not loaded") << false << "new"
                                    << "old" << false << false;
        QTest::newRow("changed") << true << "new"
                                 << "old" << false << true;
        QTest::newRow("only spaces differ") << true << " old \n"
                                            << "old" << false << false;
        QTest::newRow("clearing") << true << "  "
                                  << "old" << false << true;
        QTest::newRow("blank over none") << true << " \n"
                                         << "" << false << false;
        QTest::newRow("case counts") << true << "Old"
                                     << "old" << false << true;
        QTest::newRow("busy") << true << "new"
                              << "old" << true << false;
    }
    void notesCanSave()
    {
        QFETCH(bool, loaded);
        QFETCH(QString, notes);
        QFETCH(QString, current);
        QFETCH(bool, busy);
        QFETCH(bool, can);
        QCOMPARE(StoryNotesEditorView::canSave(loaded, notes, current, busy), can);
    }

    // In the notes and memory sheets, a blink of the caret in the outlined
    // field redraws the caret and nothing of the sheet around it.
    void aCaretBlinkInASheetRepaintsTheCaretAlone_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("text");
        // Two sheets, each empty and with text, give four rows.
        for (const char* sheet : {"notes", "memory"}) {
            QTest::addRow("%s, empty", sheet) << QString::fromLatin1(sheet) << QString();
            QTest::addRow("%s, written in", sheet) << QString::fromLatin1(sheet) << QStringLiteral("Lamps at noon");
        }
    }
    void aCaretBlinkInASheetRepaintsTheCaretAlone()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, text);
        Opened o;
        const QString id = QString::fromStdString(o.id);
        std::unique_ptr<QDialog> shown;
        QPlainTextEdit* field = nullptr;
        if (sheet == QLatin1String("notes")) {
            auto* notes = new StoryNotesEditorView(o.store(), id, text);
            field = notes->field();
            shown.reset(notes);
        } else {
            // The editor is built directly, without a view, so the edit is filled in by hand.
            // Nothing is saved in this test, so the callback has nothing to do.
            auto* memory = new MemoryDocumentEditor(
                o.store(), id,
                MemoryEdit{.title = QStringLiteral("Story memory"), .text = text,
                           .recoveryKey = QStringLiteral("memory:whole")},
                [](HostAPI::StoryMemoryResponse) {});
            field = memory->field();
            shown.reset(memory);
        }
        shown->show();
        shown->activateWindow();
        // A caret blinks in the focused field of an active window, so activation is waited for
        // before the focus is set.
        QVERIFY(QTest::qWaitForWindowActive(shown.get()));
        field->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(field->hasFocus());
        QHash<QWidget*, QRegion> painted;
        QVERIFY(testsupport::paintsOfABlink(shown.get(), field, painted));
        // The helper answers with an empty text when the caret alone was painted, and otherwise
        // with a reason, which the failure message shows along with all the widgets painted.
        const QString whyNot = testsupport::caretAloneOrWhyNot(field, painted);
        QVERIFY2(whyNot.isEmpty(), qPrintable(whyNot + QStringLiteral(" (all painted: ") +
                                              testsupport::PaintTally::namesOf(painted) + u')'));
    }

    // Typing at a given pace: the copy is never rewritten on a keystroke, and
    // never lags the notes by more than the longest wait.
    void notesCopyFollowsTypingAfterAPause_data()
    {
        QTest::addColumn<int>("keys");
        QTest::addColumn<int>("gapMs");
        QTest::newRow("a quick burst") << 10 << 60;
        // Sixteen keys at 250 ms make 4000 ms without a longer gap. The longest wait is at most
        // 1000 ms, so the copy has to be written while the typing is still going on, not just
        // after it.
        QTest::newRow("steady typing, never pausing") << 16 << 250;
        QTest::newRow("slow keys, each after a pause") << 4 << 900;
    }
    void notesCopyFollowsTypingAfterAPause()
    {
        QFETCH(int, keys);
        QFETCH(int, gapMs);
        Opened o;
        const QString id = QString::fromStdString(o.id);
        // Reads the copy from the draft store on each call, not from the editor. It relies on a
        // copy being there, which opening the sheet provides.
        auto copy = [&] {
            return o.store()
                .draftStore()
                .read<StoryNotesEditorView::NotesDraft>(o.store().draftIdentity(), id,
                                                        DraftEditor::notes)
                ->text;
        };
        StoryNotesEditorView editor(o.store(), id, QStringLiteral("Lamps"));
        editor.show();
        QCOMPARE(copy(), QStringLiteral("Lamps"));
        editor.field()->moveCursor(QTextCursor::End);
        // The notes as they stood at each moment, to tell how far the copy lags.
        QList<std::pair<qint64, QString>> history{{o.h.clock().elapsedMs(), editor.notes()}};
        for (int n = 0; n < keys; ++n) {
            const QString before = copy();
            QTest::keyClick(editor.field(), Qt::Key_A);
            QCOMPARE(copy(), before); // a keystroke writes nothing
            history.append({o.h.clock().elapsedMs(), editor.notes()});
            o.h.clock().advance(gapMs);
            const qint64 now = o.h.clock().elapsedMs();
            // The copy holds the notes as they stood no longer than the longest wait ago.
            auto kept = std::find_if(history.rbegin(), history.rend(),
                                     [&](const auto& moment) { return moment.second == copy(); });
            QVERIFY2(kept != history.rend(), qPrintable(copy()));
            const auto newer = kept.base(); // the first change the copy lacks
            const qint64 behind = newer == history.end() ? 0 : now - newer->first;
            QVERIFY2(behind <= RecoveryCopy::longestWaitMs,
                     qPrintable(QStringLiteral("%1 ms behind").arg(behind)));
        }
        // After one more pause with no keys the copy must have caught up completely.
        o.h.clock().advance(RecoveryCopy::pauseMs);
        QCOMPARE(copy(), QStringLiteral("Lamps") + QString(keys, QLatin1Char('a')));
        // The loop measures the lag against this constant, so a larger value would let a slower
        // copy pass; this line sets the limit.
        QVERIFY(RecoveryCopy::longestWaitMs <= 1000);
    }

    // What is typed just before the sheet closes or the window loses focus is
    // kept at once, without waiting for the pause.
    void notesCopyIsWrittenAtOnceOnClosingOrLeaving_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Done") << "done";
        QTest::newRow("focus goes to another window") << "focus";
        QTest::newRow("the sheet is taken down") << "gone";
    }
    void notesCopyIsWrittenAtOnceOnClosingOrLeaving()
    {
        QFETCH(QString, how);
        Opened o;
        const QString id = QString::fromStdString(o.id);
        auto editor = std::make_unique<StoryNotesEditorView>(o.store(), id, QString());
        editor->show();
        QVERIFY(QTest::qWaitForWindowActive(editor.get()));
        // The test clock is not moved after these keys, so a copy with the full text must come
        // from the closing, leaving or destroying below and not from the pause running out.
        QTest::keyClicks(editor->field(), QStringLiteral("Lamps"));
        QWidget other;
        if (how == QLatin1String("done")) {
            QTest::mouseClick(editor->doneButton(), Qt::LeftButton);
        } else if (how == QLatin1String("focus")) {
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
        } else {
            // Destroying the sheet without closing it first has to write the copy as well.
            editor.reset();
        }
        const auto copy = o.store().draftStore().read<StoryNotesEditorView::NotesDraft>(
            o.store().draftIdentity(), id, DraftEditor::notes);
        QVERIFY(copy);
        QCOMPARE(copy->text, QStringLiteral("Lamps"));
    }

    void notesSaveSendsOnlyTheTrimmedNotes()
    {
        Opened o;
        StoryNotesEditorView editor(o.store(), QString::fromStdString(o.id), QString());
        editor.show();
        QVERIFY(!editor.saveButton()->isEnabled());
        // Space around the notes is to be removed, while the asterisks and the inner text must
        // reach the host unchanged.
        type(editor.field(), QStringLiteral("  \n*Quiet* halls.\n\n  "));
        QVERIFY(editor.saveButton()->isEnabled());
        QSignalSpy finished(&editor, &QDialog::finished);
        QTest::mouseClick(editor.saveButton(), Qt::LeftButton);
        QTRY_COMPARE(finished.size(), 1);
        const QJsonObject body = lastBody(o.h.host(), "PATCH", settingsRoute);
        // The whole body is compared, so a revision or another setting sent along would fail the
        // test.
        QVERIFY2(body == (QJsonObject{{"storyNotes", "*Quiet* halls."}}),
                 QJsonDocument(body).toJson().constData());
        // The store's own story must have the new notes too, kept in the seed's direction; sheets
        // opened later in these tests are given that value.
        QCOMPARE(o.store().story()->seed.direction, QStringLiteral("*Quiet* halls."));
        QVERIFY(!o.store().draftStore().read<StoryNotesEditorView::NotesDraft>(
            o.store().draftIdentity(), QString::fromStdString(o.id), DraftEditor::notes));
    }

    // Notes typed while a save is on its way are no part of it: the save
    // goes out once, with the notes Save was pressed on, and the later words
    // stay, in the sheet while it is open and in the copy, now made against
    // the saved notes.
    void notesTypedWhileSavingStay_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("the sheet stays open") << "open";
        QTest::newRow("Done meanwhile") << "done";
        QTest::newRow("the sheet taken down meanwhile") << "gone";
    }
    // Holding the PATCH leaves a gap between pressing Save and the answer, in which more is typed.
    // Each row then ends that gap in a different state of the sheet: open, closed by Done, or
    // destroyed.
    void notesTypedWhileSavingStay()
    {
        QFETCH(QString, then);
        Opened o;
        const QString id = QString::fromStdString(o.id);
        const QString saved = QStringLiteral("Quiet halls.");
        const QString typed = saved + QStringLiteral(" Rain.");
        const auto copy = [&] {
            return o.store().draftStore().read<StoryNotesEditorView::NotesDraft>(o.store().draftIdentity(), id,
                                                                                 DraftEditor::notes);
        };
        auto editor = std::make_unique<StoryNotesEditorView>(o.store(), id, QString());
        editor->show();
        type(editor->field(), saved);
        // Set before the click, so the save cannot be answered before the later words are typed.
        auto held = o.h.host().hold("PATCH", settingsRoute);
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(held->arrived(), 1);
        editor->field()->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor->field(), QStringLiteral(" Rain."));
        QCOMPARE(editor->notes(), typed);
        if (then == QLatin1String("done"))
            QTest::mouseClick(editor->doneButton(), Qt::LeftButton);
        else if (then == QLatin1String("gone"))
            editor.reset();
        held->release();
        // The copy made against the saved notes is the barrier.
        QTRY_COMPARE(copy().value_or(StoryNotesEditorView::NotesDraft{}).opened, std::optional<QString>(saved));
        QCOMPARE(copy()->text, typed);
        QCOMPARE(o.store().story()->seed.direction, saved);
        QCOMPARE(o.h.host().count("PATCH", settingsRoute), 1);
        // The body holds the notes as they were when Save was pressed, without " Rain.".
        QVERIFY(lastBody(o.h.host(), "PATCH", settingsRoute) == (QJsonObject{{"storyNotes", saved}}));
        if (then == QLatin1String("open")) {
            QVERIFY(editor->isVisible());
            QCOMPARE(editor->notes(), typed);
            // Save is offered again because the later words differ from what has just been saved.
            QVERIFY(editor->saveButton()->isEnabled());
        }
        // Opened again on the saved notes, the later words come back, and
        // nothing reads as changed elsewhere.
        editor.reset();
        // The story's notes equal the text the copy was made from, so the sheet can tell that
        // nobody else changed them and restores the later words without offering another version.
        StoryNotesEditorView again(o.store(), id, saved);
        again.show();
        QCOMPARE(again.notes(), typed);
        QVERIFY(shows(&again, "notes.save.recovered"));
        QVERIFY(!again.theirs());
    }

    void notesClearedSendsTheEmptyText()
    {
        Opened o;
        {
            // The notes the story holds, as the sheet opens on them: Save
            // reads them first, and blank notes the story held already
            // would be no change to send.
            auto guard = o.h.host().lock();
            (*storyhost::findStory(o.h.host().state(), o.id))["seed"]["direction"] = "Old notes";
        }
        StoryNotesEditorView editor(o.store(), QString::fromStdString(o.id),
                                    QStringLiteral("Old notes"));
        editor.show();
        // Spaces alone are trimmed to an empty text. It must be sent as an empty string under its
        // key, since a missing key would not tell the host to clear anything.
        editor.field()->setPlainText(QStringLiteral("   "));
        QSignalSpy finished(&editor, &QDialog::finished);
        QTest::mouseClick(editor.saveButton(), Qt::LeftButton);
        QTRY_COMPARE(finished.size(), 1);
        QVERIFY(lastBody(o.h.host(), "PATCH", settingsRoute) == (QJsonObject{{"storyNotes", ""}}));
    }

    void notesCopyDifferingInTrailingSpaces()
    {
        Opened o;
        const QString id = QString::fromStdString(o.id);
        // The copy goes straight into the store before a sheet exists, just as an earlier sitting
        // would have left it.
        o.store().draftStore().save(
            o.store().draftIdentity(), id, DraftEditor::notes,
            StoryNotesEditorView::NotesDraft{.text = QStringLiteral("Keep it quiet.  ")});
        StoryNotesEditorView editor(o.store(), id, QStringLiteral("Keep it quiet."));
        editor.show();
        // Two rules meet here. The copy is compared exactly, so its two trailing spaces are
        // restored and announced; Save compares trimmed texts, so it has nothing to send.
        QCOMPARE(editor.notes(), QStringLiteral("Keep it quiet.  "));
        QVERIFY(shows(&editor, "notes.save.recovered"));
        QVERIFY(!editor.saveButton()->isEnabled());
    }

    // Notes saved in one window and then in another: the later save first
    // reads the notes again, shows the other window's and saves nothing;
    // once seen, Save saves the reader's own, with the body as ever.
    void notesChangedInAnotherWindowAreNotSavedOverUnseen()
    {
        Opened o;
        OtherWindow other(o);
        const QString id = QString::fromStdString(o.id);
        // Both sheets open on the same notes, before either window saves.
        StoryNotesEditorView mine(o.store(), id, o.store().story()->seed.direction);
        StoryNotesEditorView theirs(*other.store, id, other.store->story()->seed.direction);
        mine.show();
        theirs.show();
        type(theirs.field(), QStringLiteral("Rain on every page."));
        QSignalSpy theirsDone(&theirs, &QDialog::finished);
        QTest::mouseClick(theirs.saveButton(), Qt::LeftButton);
        // The other window's save has to be complete, so that the read made by the next save finds
        // its notes.
        QTRY_COMPARE(theirsDone.size(), 1);

        type(mine.field(), QStringLiteral("Keep it quiet."));
        QSignalSpy mineDone(&mine, &QDialog::finished);
        // This first press reads the notes, finds them changed and stops: the other text is shown,
        // the reader's stays in the field, and no PATCH goes out.
        QTest::mouseClick(mine.saveButton(), Qt::LeftButton);
        QTRY_VERIFY(mine.theirs().has_value());
        QCOMPARE(*mine.theirs(), QStringLiteral("Rain on every page."));
        QCOMPARE(mine.notes(), QStringLiteral("Keep it quiet."));
        QCOMPARE(mineDone.size(), 0);
        QVERIFY(mine.saveButton()->isEnabled());
        // Saved only now: the second change is the only other one the host got.
        QTest::mouseClick(mine.saveButton(), Qt::LeftButton);
        QTRY_COMPARE(mineDone.size(), 1);
        // One PATCH came from the other window and one from the second press here, which confirms
        // that the first press sent none.
        QCOMPARE(o.h.host().count("PATCH", settingsRoute), 2);
        QVERIFY(lastBody(o.h.host(), "PATCH", settingsRoute) == (QJsonObject{{"storyNotes", "Keep it quiet."}}));
    }

    void notesUseTheOtherWindowsWhenChosen()
    {
        Opened o;
        OtherWindow other(o);
        const QString id = QString::fromStdString(o.id);
        StoryNotesEditorView mine(o.store(), id, o.store().story()->seed.direction);
        mine.show();
        type(mine.field(), QStringLiteral("Keep it quiet."));
        {
            // The other window's sheet lives in this block alone, so its notes are saved and the
            // sheet is gone before the reader presses Save.
            StoryNotesEditorView theirs(*other.store, id, other.store->story()->seed.direction);
            theirs.show();
            type(theirs.field(), QStringLiteral("Rain on every page."));
            QSignalSpy done(&theirs, &QDialog::finished);
            QTest::mouseClick(theirs.saveButton(), Qt::LeftButton);
            QTRY_COMPARE(done.size(), 1);
        }
        QTest::mouseClick(mine.saveButton(), Qt::LeftButton);
        QTRY_VERIFY(mine.theirs().has_value());
        // Takes the other window's text into the field in place of the reader's own, with no
        // request to the host.
        QTest::mouseClick(mine.useTheirsButton(), Qt::LeftButton);
        QCOMPARE(mine.notes(), QStringLiteral("Rain on every page."));
        // The notes are the story's already: nothing left to save.
        QVERIFY(!mine.saveButton()->isEnabled());
        // The single PATCH is the other window's; neither pressing Save nor choosing its text
        // added one.
        QCOMPARE(o.h.host().count("PATCH", settingsRoute), 1);
    }

    void aFailedNotesSaveKeepsTheCopyAndDoneThenReopenRestores()
    {
        Opened o;
        const QString id = QString::fromStdString(o.id);
        {
            StoryNotesEditorView editor(o.store(), id, QString());
            editor.show();
            type(editor.field(), QStringLiteral("Lamps at noon."));
            // The error answers the save itself. The sheet stays open and names the problem, and
            // the typed notes remain both in the field and in the copy.
            o.h.host().script("PATCH", settingsRoute,
                              storyhost::Response::error(500, "broken", "No."));
            QTest::mouseClick(editor.saveButton(), Qt::LeftButton);
            QTRY_VERIFY(shows(&editor, "notes.save.error"));
            QCOMPARE(child<QLabel>(&editor, "notes.save.error")->text(),
                     QStringLiteral("Your notes could not be saved. Your edits are still here."));
            // Told once, here: the host's words under "Details", no banner behind.
            QVERIFY(!o.store().lastFailure());
            QVERIFY(!child<QLabel>(&editor, "notes.save.error.detail")->text().isEmpty());
            QCOMPARE(editor.notes(), QStringLiteral("Lamps at noon."));
            // Done closes the sheet although the notes are not saved; they are left to the
            // recovery copy.
            QTest::mouseClick(editor.doneButton(), Qt::LeftButton);
        }
        // The first sheet has been destroyed and this one is given empty notes, so the text it
        // shows can come only from the copy.
        StoryNotesEditorView again(o.store(), id, QString());
        again.show();
        QCOMPARE(again.notes(), QStringLiteral("Lamps at noon."));
        QVERIFY(again.wasRecovered());
    }
};

QTEST_MAIN(TestStoryMemory)
#include "tst_storymemory.moc"
