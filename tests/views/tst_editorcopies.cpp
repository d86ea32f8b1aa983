// Every editor that keeps a recovery copy hands it to the background writer:
// a long text is encoded and written off the window's thread, and a failure
// the writer tells later shows as a failure at once does.

#include "announcer.h"
#include "cast/casteditorview.h"
#include "democast.h"
#include "demoinspector.h"
#include "drafting/draftstore.h"
#include "drafting/recoverycopy.h"
#include "heardwords.h"
#include "heldwriter.h"
#include "inklabel.h"
#include "inspector/memorydocumenteditor.h"
#include "inspector/storyinspectorview.h"
#include "inspector/storynoteseditor.h"
#include "openedstory.h"
#include "reading/composerview.h"
#include "reading/passageeditorview.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>

#include <memory>
#include <vector>

namespace {

// A text of about a megabyte, as a reader might paste.
QString longCopyText()
{
    QString text;
    for (int i = 0; text.size() < 1024 * 1024; ++i)
        text += QStringLiteral("word%1 ").arg(i);
    return text;
}

// Pastes `text` into `field` as the reader does.
void pasteInto(QWidget* field, const QString& text)
{
    auto* data = new QMimeData;
    data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data);
    QTest::keySequence(field, QKeySequence::Paste);
}

// Whether a copy on the disk, under `folder`, holds `text`.
bool aCopyHolds(const QString& folder, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    QDirIterator files(folder, {QStringLiteral("*.json")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(bytes))
            return true;
    }
    return false;
}

testsupport::OpenedStory::Options storyFor(const QString& editor)
{
    if (editor != QLatin1String("cast"))
        return {.turns = 3};
    return {.seed = [](storyhost::HostState& state) {
        storyhost::seedInspectorDemo(state);
        storyhost::seedCastDemo(state);
        // No portrait is waiting: its poll has nothing to do with the copy.
        state.pendingPortraits.clear();
        return std::string(storyhost::kInspectorDemoID);
    }};
}

// One editor open on the story, with the field the reader types into.
struct OpenEditor {
    std::vector<std::unique_ptr<QObject>> owned;
    QWidget* field = nullptr;
};

OpenEditor openEditor(const QString& editor, testsupport::OpenedStory& o, RecordingAnnouncer& announcer)
{
    OpenEditor open;
    StoryStore& store = o.store();
    const QString story = QString::fromStdString(o.id);
    if (editor == QLatin1String("composer")) {
        auto composer = std::make_unique<ComposerView>(store, announcer);
        open.field = composer->field();
        open.owned.push_back(std::move(composer));
    } else if (editor == QLatin1String("memory")) {
        auto memory = std::make_unique<MemoryDocumentEditor>(
            store, story,
            MemoryEdit{.title = QStringLiteral("Story memory"), .recoveryKey = DraftEditor::memoryWhole},
            [](HostAPI::StoryMemoryResponse) {});
        memory->show();
        open.field = memory->field();
        open.owned.push_back(std::move(memory));
    } else if (editor == QLatin1String("notes")) {
        auto notes = std::make_unique<StoryNotesEditorView>(store, story, QString());
        notes->show();
        open.field = notes->field();
        open.owned.push_back(std::move(notes));
    } else if (editor == QLatin1String("passage")) {
        const Domain::Turn& turn = store.story()->turns[2];
        auto passage = std::make_unique<PassageEditorView>(
            store, PassageEdit{.variantID = turn.selectedVariant()->id,
                               .sequence = turn.sequence,
                               .quillmere = turn.selectedVariant()->quillmere});
        passage->show();
        open.field = passage->editor();
        open.owned.push_back(std::move(passage));
    } else if (editor == QLatin1String("cast")) {
        auto inspector = std::make_unique<StoryInspectorView>(store, StoryInspectorView::Placement::column);
        inspector->setStory(*store.story());
        inspector->setPane(StoryInspectorView::Pane::cast);
        inspector->resize(380, 900);
        inspector->show();
        QTest::mouseClick(inspector->findChild<QAbstractButton*>(QStringLiteral("cast.companion.0.edit")),
                          Qt::LeftButton);
        QDialog* sheet = inspector->castSheet();
        auto* cast = sheet ? sheet->findChild<CastEditorView*>() : nullptr;
        if (cast && QTest::qWaitFor([cast] { return cast->isLoaded(); }))
            open.field = sheet->findChild<QTextEdit*>(QStringLiteral("cast.field.history"));
        open.owned.push_back(std::move(inspector));
    }
    return open;
}

} // namespace

class TestEditorCopies : public QObject
{
    Q_OBJECT

private slots:
    // A pasted megabyte is written after the pause by the background
    // writer: while that writer is held, the copy is not on the disk (a
    // copy written on the window's thread would be); let go, it lands, and
    // a restart finds it.
    void aLongCopyIsWrittenOffTheWindowsThread_data()
    {
        QTest::addColumn<QString>("editor");
        for (const char* editor : {"composer", "memory", "notes", "passage", "cast"})
            QTest::newRow(editor) << QString::fromLatin1(editor);
    }
    void aLongCopyIsWrittenOffTheWindowsThread()
    {
        QFETCH(QString, editor);
        testsupport::OpenedStory o(storyFor(editor));
        const QString folder = o.store().draftStore().directory();
        const QString text = longCopyText();
        testsupport::HeldWriter held(o.store().draftStore());
        {
            RecordingAnnouncer announcer;
            OpenEditor open = openEditor(editor, o, announcer);
            QVERIFY(open.field);
            open.field->setFocus(Qt::OtherFocusReason);
            pasteInto(open.field, text);
            o.h.clock().advance(RecoveryCopy::longestWaitMs);
            QVERIFY(!aCopyHolds(folder, text));
        }
        held.letGo();
        o.h.restart();
        QVERIFY(aCopyHolds(folder, text));
    }

    // The memory editor says so when the writer fails the copy later, in the
    // words it uses for a failure at once, and a screen reader hears them
    // once; the text stays, and the copy is written when the reader's next
    // try finds the disk willing.
    void aFailureToldLaterShowsTheSameMessage()
    {
        testsupport::OpenedStory o;
        DraftStore& drafts = o.store().draftStore();
        const QString identity = o.store().draftIdentity();
        const QString story = QString::fromStdString(o.id);
        const QString storyFolder =
            QFileInfo(drafts.copyPath(identity, story, DraftEditor::memoryWhole)).absolutePath();
        const QString away = storyFolder + QStringLiteral(".away");
        const QString text = QStringLiteral("Lamps at noon");
        testsupport::HeldWriter held(drafts);
        auto editor = std::make_unique<MemoryDocumentEditor>(
            o.store(), story,
            MemoryEdit{.title = QStringLiteral("Story memory"), .recoveryKey = DraftEditor::memoryWhole},
            [](HostAPI::StoryMemoryResponse) {});
        editor->show();
        auto* message = editor->findChild<InkLabel*>(QStringLiteral("memory.recovery.error"));
        QVERIFY(message);
        QVERIFY(!message->isVisibleTo(editor.get()));
        pasteInto(editor->field(), text);
        o.h.clock().advance(RecoveryCopy::pauseMs);
        QVERIFY(editor->hasRecoverableCopy());

        // The story's folder becomes a link before the writer gets to it.
        QVERIFY(QDir(storyFolder).exists());
        QVERIFY(QDir().rename(storyFolder, away));
        QVERIFY(QFile::link(away, storyFolder));
        testsupport::HeardWords heard;
        held.letGo();
        QTRY_VERIFY(message->isVisibleTo(editor.get()));
        QCOMPARE(message->text(),
                 QStringLiteral("This device could not keep a recovery copy. Keep this editor open until you save."));
        QVERIFY(!editor->hasRecoverableCopy());
        QCOMPARE(editor->draft(), text);
        editor->repaint();
        // As one text, so that a failure shows what else was heard.
        QCOMPARE(heard.texts.join(QStringLiteral(" | ")), message->text());

        // Tried again at once (the focus leaves the window) and refused
        // again: the message stands throughout and is not told again.
        auto* copy = editor->findChild<RecoveryCopy*>();
        QVERIFY(copy);
        {
            testsupport::HeldWriter heldAgain(drafts);
            copy->flush();
            QVERIFY(!copy->isPending());
            QVERIFY(message->isVisibleTo(editor.get()));
        }
        QTRY_VERIFY(copy->isPending());
        QVERIFY(message->isVisibleTo(editor.get()));
        editor->repaint();
        QCOMPARE(heard.texts.join(QStringLiteral(" | ")), message->text());

        QVERIFY(QFile::remove(storyFolder));
        QVERIFY(QDir().rename(away, storyFolder));
        o.h.clock().advance(RecoveryCopy::longestWaitMs);
        // Once the writer has it on disk.
        QTRY_VERIFY(editor->hasRecoverableCopy());
        QVERIFY(!message->isVisibleTo(editor.get()));
        editor.reset();
        StoryStore& store = o.h.restart();
        QCOMPARE(store.draftStore().read<MemoryDocumentEditor::MemoryDraft>(identity, story, DraftEditor::memoryWhole)->text, text);
    }
};

QTEST_MAIN(TestEditorCopies)
#include "tst_editorcopies.moc"
