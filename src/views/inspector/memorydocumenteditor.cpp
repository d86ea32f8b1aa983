/*
 * Builds the memory editing sheet and runs its exchanges with the host: the save, the refresh the
 * reader asks for and the quiet follow of newer revisions. They all turn on m_edit, the base the
 * draft is compared with, spliced into and saved against; rebased() moves it to a newer memory.
 * The text enters the field on the first show, not in the constructor, and m_loaded holds back
 * copying and saving until then. The host calls are static coroutines that set flags, have
 * refresh() bring the widgets in line, and hold the editor by QPointer because it can be destroyed
 * while they wait.
 */
#include "inspector/memorydocumenteditor.h"

#include "common/hostcall.h"
#include "common/plainmessagebox.h"
#include "drafting/recoverycopy.h"
#include "drafting/draftstore.h"
#include "emberbutton.h"
#include "fonts.h"
#include "inklabel.h"
#include "pastedtext.h"
#include "problemvoice.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "storyclient.h"
#include "storyclienterror.h"
#include "storystore.h"
#include "theme.h"
#include "tint.h"
#include "sheetbar.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString recoveredNotice =
    QStringLiteral("Recovered your unsaved edits. They are not saved yet.");
const QString olderCopyNotice = QStringLiteral(
    "Recovered your unsaved edits. The memory has changed since; it now reads as shown below.");
const QString refreshedNotice =
    QStringLiteral("Your text is kept. The memory now reads as shown below: take what you need, then save.");

} // namespace

// The base is initialised before the members, so edit.title is still whole when Sheet reads it;
// edit is then moved from, and the body has to use m_edit. The field stays empty and m_loaded
// false here, which keeps Save disabled until firstLoad() has run.
MemoryDocumentEditor::MemoryDocumentEditor(StoryStore& store, QString storyID, MemoryEdit edit,
                                           Saved saved, QWidget* parent)
    : Sheet({.identifier = QStringLiteral("memory.editor"), .title = edit.title}, parent),
      m_store(store), m_storyID(std::move(storyID)), m_edit(std::move(edit)),
      m_saved(std::move(saved))
{
    auto* outer = new QVBoxLayout(body());
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* sheetBar = new SheetBar({.title = m_edit.title, .leading = QStringLiteral("Cancel"),
                                   .primary = QStringLiteral("Save")},
                                  this);
    sheetBar->titleLabel()->setObjectName(QStringLiteral("memory.editor.title"));
    outer->addWidget(sheetBar);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(20, 16, 20, 18);
    column->setSpacing(Spacing::row);
    outer->addLayout(column, 1);
    auto* intro = new InkLabel(
        QStringLiteral("Changes apply from the next passage. Earlier passages don't change."),
        Fonts::ui(TypeScale::note), Ink::muted, this);
    intro->setWordWrap(true);
    column->addWidget(intro);
    m_field = new PlainTextEditor(this);
    m_field->setTabChangesFocus(true);
    m_field->setObjectName(QStringLiteral("memory.field"));
    // Read by what it holds, as the sheet is titled: the whole memory or one section.
    m_field->setAccessibleName(m_edit.title);
    m_field->setFont(Fonts::prose(TypeScale::emphasis));
    m_field->setFrameShape(QFrame::NoFrame);
    outlineField(m_field);
    column->addWidget(m_field, 1);
    // The sheet opens with the keyboard in the memory, where the reader
    // starts typing, not on "Cancel".
    m_field->setFocus(Qt::OtherFocusReason);
    m_recoveryError = new InkLabel(
        QStringLiteral(
            "This device could not keep a recovery copy. Keep this editor open until you save."),
        Fonts::ui(TypeScale::note), Tint::danger, this);
    m_recoveryError->setObjectName(QStringLiteral("memory.recovery.error"));
    m_recoveryError->setWordWrap(true);
    column->addWidget(m_recoveryError);
    new ProblemVoice(m_recoveryError, ProblemVoice::FirstShow::quiet);
    m_troubleLine = new InkLabel(QString(), Fonts::ui(TypeScale::note), Ink::muted, this);
    m_troubleLine->setObjectName(QStringLiteral("memory.error"));
    m_troubleLine->setWordWrap(true);
    column->addWidget(m_troubleLine);
    // The way out of a refused save that keeps the reader's text.
    m_refresh = EmberButton::quiet(QStringLiteral("Refresh memory, keep my draft"), this);
    m_refresh->setObjectName(QStringLiteral("memory.refresh"));
    connect(m_refresh, &QAbstractButton::clicked, this, [this] {
        if (!m_saving && !m_refreshing)
            refreshMemory(QPointer<MemoryDocumentEditor>(this));
    });
    column->addWidget(m_refresh, 0, Qt::AlignLeft);
    // What the memory holds now, beside the reader's text, to merge from.
    m_currentBlock = new QWidget(this);
    auto* currentColumn = new QVBoxLayout(m_currentBlock);
    currentColumn->setContentsMargins(0, 0, 0, 0);
    currentColumn->setSpacing(Spacing::tight);
    currentColumn->addWidget(new InkLabel(QStringLiteral("Now in the story"),
                                          Fonts::ui(TypeScale::note), Ink::muted, m_currentBlock));
    m_current = new QPlainTextEdit(m_currentBlock);
    m_current->setObjectName(QStringLiteral("memory.current"));
    m_current->setReadOnly(true);
    m_current->setTabChangesFocus(true);
    m_current->setFont(Fonts::prose(TypeScale::body));
    m_current->setFrameShape(QFrame::NoFrame);
    m_current->setMaximumHeight(150);
    m_current->setAccessibleName(QStringLiteral("Now in the story"));
    outlineField(m_current);
    currentColumn->addWidget(m_current);
    m_currentBlock->hide();
    column->addWidget(m_currentBlock);
    auto* clear = new EmberButton(m_edit.range ? QStringLiteral("Remove this section")
                                               : QStringLiteral("Clear memory"),
                                  {.tint = Tint::danger, .filled = false}, this);
    clear->setObjectName(QStringLiteral("memory.clear"));
    connect(clear, &QAbstractButton::clicked, this, &MemoryDocumentEditor::confirmClear);
    auto* bar = new QHBoxLayout;
    bar->addWidget(clear);
    bar->addStretch(1);
    m_cancel = sheetBar->leadingButton();
    m_cancel->setObjectName(QStringLiteral("memory.cancel"));
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        if (m_saving)
            return;
        // Judged by the text, not by whether anything was typed: a draft changed back to
        // m_edit.text closes without a question.
        if (m_loaded && draft() != m_edit.text) {
            askBeforeClosing();
            return;
        }
        done(QDialog::Rejected);
    });
    m_save = sheetBar->primaryButton();
    m_save->setObjectName(QStringLiteral("memory.save"));
    connect(m_save, &QAbstractButton::clicked, this, [this] {
        if (m_save->isEnabled() && !m_saving)
            save(QPointer<MemoryDocumentEditor>(this));
    });
    column->addLayout(bar);

    // The draft is put together when the callback runs, so its text and revision belong to the
    // same moment. Once rebased() has replaced m_edit, the next copy carries the new revision.
    m_copy = new RecoveryCopy(
        m_store.clock(),
        [this](RecoveryCopy::Told told) {
            return m_store.draftStore().keep(m_store.draftIdentity(), m_storyID, m_edit.recoveryKey,
                                             MemoryDraft{.text = draft(),
                                                         .revision = m_edit.snapshot.revision,
                                                         .title = m_edit.title},
                                             std::move(told));
        },
        this);
    connect(m_copy, &RecoveryCopy::written, this, [this](bool ok) {
        m_recoverableCopy = ok;
        m_recoveryError->setVisible(!ok);
    });
    // Before the first load the field is empty, and a copy written then could replace the recovery
    // text that firstLoad() has yet to read.
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        if (m_loaded)
            m_copy->changed();
        refresh();
    });
    // The revision the store already holds counts as seen, so follow() reacts only to a different
    // one. With no story or another one in the store, the starting value of 0 stays.
    if (m_store.story() && m_store.story()->id == m_storyID)
        m_storyRevision = m_store.story()->revision;
    connect(&m_store, &StoryStore::storyChanged, this, &MemoryDocumentEditor::follow);
    // Going off screen without a successful save keeps the text as it stands.
    connect(this, &QDialog::finished, this, [this] {
        // A closed editor follows the memory no more.
        m_followCall.cancel();
        m_following = false;
        // After a successful save the stored copy has been removed, and a flush here could bring
        // it back. On every other way out, a confirmed close without saving included, the latest
        // text is written.
        if (!m_savedOK)
            m_copy->flush();
    });
    refresh();
}

// A sheet taken down without closing (its window went) keeps what was typed last.
MemoryDocumentEditor::~MemoryDocumentEditor()
{
    // This belongs in the destructor body: the callback reads m_field and m_edit, which still
    // exist here, while the members go right after it and the child widgets go with the base
    // classes.
    m_copy->flush();
}

QString MemoryDocumentEditor::draft() const
{
    return m_field->text();
}

QString MemoryDocumentEditor::document(const MemoryEdit& edit, const QString& draft)
{
    // A range counts lines of the snapshot, so the two must come from the same read. With the
    // lines "# A", "one", "# B", "two" and the range 2 to 4, a draft of "# B", "new" gives "# A",
    // "one", "# B", "new"; an empty draft gives "# A", "one", with no line feed left at the end.
    if (!edit.range)
        return draft;
    return spliceSection(edit.snapshot.memory, *edit.range, draft);
}

void MemoryDocumentEditor::showEvent(QShowEvent* event)
{
    Sheet::showEvent(event);
    // Runs at every show; the m_loaded check inside keeps a sheet that is hidden and shown again
    // from having its text replaced.
    firstLoad();
}

void MemoryDocumentEditor::firstLoad()
{
    if (!m_loaded) {
        const std::optional<MemoryDraft> copy = m_store.draftStore().read<MemoryDraft>(
            m_store.draftIdentity(), m_storyID, m_edit.recoveryKey);
        QString text = m_edit.text;
        bool older = false;
        // With a snapshot at revision 7, a copy of revision 7 is put back and counts as recovered
        // only if its text differs from the memory's. A copy of revision 5 with different text
        // comes back too, but as an older one, with the present text shown beside it. If its text
        // is the same, there is nothing to recover.
        if (copy && copy->revision == m_edit.snapshot.revision) {
            text = copy->text;
            m_recovered = copy->text != m_edit.text;
        } else if (copy && copy->text != m_edit.text) {
            // Written against an older memory (a refused save, then closed):
            // kept, with what the memory says now beside it, never overwritten.
            text = copy->text;
            m_recovered = older = true;
        }
        {
            // Filling the field is not typing, so textChanged is held back; the refresh() at the
            // end of this method does the update the signal would have brought.
            const QSignalBlocker quiet(m_field);
            m_field->setText(text);
        }
        m_loaded = true;
        // Stores the text under the snapshot's revision. An older copy restored above is thereby
        // tied to the present memory, and opening the same revision again takes the first branch.
        m_copy->writeNow();
        if (older) {
            m_trouble = olderCopyNotice;
            showCurrent(m_edit.text);
        } else if (m_recovered) {
            m_trouble = recoveredNotice;
        }
    }
    refresh();
}

bool MemoryDocumentEditor::holdsOpen() const
{
    // The comparison is with m_edit.text, which moves when the edit is rebased: a draft that
    // happens to match the newer memory no longer holds the sheet open.
    return m_saving || (m_loaded && draft() != m_edit.text);
}

void MemoryDocumentEditor::reject()
{
    // Escape arrives here through QDialog. Code that has already settled the matter, such as a
    // confirmed close or a finished save, calls done() instead, which does not pass this check.
    if (holdsOpen())
        return;
    QDialog::reject();
}

void MemoryDocumentEditor::closeEvent(QCloseEvent* event)
{
    if (holdsOpen()) {
        // A close event counts as accepted unless told otherwise, so returning without this would
        // still let the window go.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Works out the state of the widgets from the flags and the draft, and changes no flag itself.
// Whoever changes a flag has to call this afterwards, or the buttons keep showing the old state.
void MemoryDocumentEditor::refresh()
{
    m_recoveryError->setVisible(!m_recoverableCopy);
    m_troubleLine->setColor(m_troubleIsFailure ? Tint::danger : Ink::muted);
    ProblemVoice::show(m_troubleLine, m_trouble.value_or(QString()));
    m_refresh->setVisible(m_conflict || m_refreshing);
    m_refresh->setEnabled(!m_saving && !m_refreshing);
    m_refresh->setText(m_refreshing ? QStringLiteral("Refreshing\u2026")
                                    : QStringLiteral("Refresh memory, keep my draft"));
    m_save->setText(m_saving ? QStringLiteral("Saving\u2026") : QStringLiteral("Save"));
    m_save->setEnabled(!m_saving && m_loaded && draft() != m_edit.text);
    m_cancel->setEnabled(!m_saving);
    // The document sent is taken when the save starts, and a success closes the sheet, so anything
    // typed during the wait would be in neither.
    m_field->setReadOnly(m_saving);
}

void MemoryDocumentEditor::confirmClear()
{
    // The box deletes itself once finished, which empties this QPointer and lets the question be
    // asked again.
    if (m_confirm)
        return;
    auto* box =
        plainMessageBox(QMessageBox::Warning,
                        m_edit.range ? QStringLiteral("Remove this section?")
                                     : QStringLiteral("Clear this memory?"),
                        QStringLiteral("Your passages won't change. Save to apply this."), this);
    box->setWindowTitle(m_edit.range ? QStringLiteral("Remove this section")
                                     : QStringLiteral("Clear memory"));
    QPushButton* remove = box->addButton(QStringLiteral("Remove"), QMessageBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("memory.clear.confirm"));
    // A plain Cancel: the style's stock one carries a red cross.
    QPushButton* keep = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Both Enter and Escape keep the text; removing it takes a deliberate choice.
    box->setDefaultButton(keep);
    box->setEscapeButton(keep);
    m_confirm = box;
    connect(box, &QMessageBox::buttonClicked, this, [this, remove](QAbstractButton* clicked) {
        // Only the field is emptied. Its textChanged signal schedules a copy and enables Save if
        // the memory had text; with a range, the save then drops the section's lines, heading
        // included.
        if (clicked == remove)
            m_field->setText(QString());
    });
    connect(box, &QMessageBox::finished, box, &QObject::deleteLater);
    box->open();
}

void MemoryDocumentEditor::askBeforeClosing()
{
    if (m_closeQuestion)
        return;
    // Closing goes through done() because the draft still differs from m_edit.text and reject()
    // would refuse. The finished handler then writes the recovery copy, so the text can come back
    // at the next opening.
    m_closeQuestion = askCloseWithoutSaving(this, QStringLiteral("memory.close"), QStringLiteral("Unsaved memory"), [this] {
        if (!m_saving)
            done(QDialog::Rejected);
    });
}

void MemoryDocumentEditor::setTrouble(std::optional<QString> text, bool failure)
{
    m_trouble = std::move(text);
    // Tests m_trouble because text has just been moved from. Without a message there is no failure
    // either, whatever the caller passed.
    m_troubleIsFailure = failure && m_trouble.has_value();
    refresh();
}

void MemoryDocumentEditor::showCurrent(const std::optional<QString>& text)
{
    // An empty string and no value differ: an empty memory shows an empty block, while no value
    // hides it.
    m_currentBlock->setVisible(text.has_value());
    m_current->setPlainText(text.value_or(QString()));
}

std::optional<QString> MemoryDocumentEditor::current() const
{
    // isHidden() tells whether the block itself was hidden. isVisible() would also be false while
    // the whole sheet is off screen.
    if (m_currentBlock->isHidden())
        return std::nullopt;
    return m_current->toPlainText();
}

bool MemoryDocumentEditor::isUntouched() const
{
    return m_loaded && !m_saving && !m_refreshing && !m_conflict && m_currentBlock->isHidden()
           && draft() == m_edit.text;
}

void MemoryDocumentEditor::follow()
{
    const std::optional<Domain::Story>& story = m_store.story();
    if (!story || story->id != m_storyID || story->revision == m_storyRevision)
        return;
    // Noted before the decision, so further signals for the same revision do nothing, even when
    // the reader's typing kept it from being read.
    m_storyRevision = story->revision;
    if (!m_following && isUntouched())
        followMemory(QPointer<MemoryDocumentEditor>(this));
}

QCoro::Task<> MemoryDocumentEditor::followMemory(QPointer<MemoryDocumentEditor> self)
{
    self->m_following = true;
    const std::shared_ptr<StoryClientApi> client = sessionClient(self->m_store);
    const HostCall::Ticket ticket = self->m_followCall.restart();
    // A failure is not worth a word (the text shown stays, and Save still
    // checks), but a refused key goes to the store, which signs the reader out.
    // Named, so no temporary of the call lives across the wait.
    QCoro::Task<std::optional<HostAPI::StoryMemoryResponse>> answerCall =
        runHostCall(ticket, client->memory(self->m_storyID, ticket.cancel()),
                    {.store = &self->m_store, .tell = [](const std::exception_ptr&) {}});
    std::optional<HostAPI::StoryMemoryResponse> answer = co_await std::move(answerCall);
    if (!self)
        co_return;
    // Cleared before the checks below, so that a failed read or one that brought nothing new does
    // not stop the next follow.
    self->m_following = false;
    // The reader may have started typing or saving meanwhile: then it stays theirs.
    if (!answer || !self->isUntouched() || answer->revision == self->m_edit.snapshot.revision)
        co_return;
    self->m_edit = rebased(self->m_edit, std::move(*answer));
    {
        // The signal would treat the host's text as typed by the reader. With it held back, the
        // copy and the widgets are brought up to date by hand below, and the draft equals
        // m_edit.text again, so the editor still counts as untouched.
        const QSignalBlocker quiet(self->m_field);
        self->m_field->setText(self->m_edit.text);
    }
    self->m_copy->writeNow();
    self->refresh();
}

MemoryEdit MemoryDocumentEditor::rebased(const MemoryEdit& edit, HostAPI::StoryMemoryResponse memory)
{
    MemoryEdit next = edit;
    next.snapshot = std::move(memory);
    if (!edit.range) {
        next.text = next.snapshot.memory;
        return next;
    }
    // Which of the sections of its title it was...
    int place = 0;
    // The old range only has meaning in the old snapshot, so the place is counted there. With
    // sections "Notes", "Cast", "Notes" and the last one being edited, one earlier "Notes" is
    // passed and place becomes 1.
    for (const MemorySection& section : MemorySection::sections(edit.snapshot.memory)) {
        if (section.range == *edit.range)
            break;
        if (section.title == edit.title)
            ++place;
    }
    // ...is the one it is now; gone, the text goes after everything else.
    std::optional<SectionLines> range;
    int seen = 0;
    for (const MemorySection& section : MemorySection::sections(next.snapshot.memory)) {
        // seen goes up only when the title matches. For place 1 the first "Notes" compares 0 and
        // is passed over, and the second compares 1 and is taken; if just one is left, range stays
        // empty.
        if (section.title == edit.title && seen++ == place) {
            range = section.range;
            break;
        }
    }
    if (!range) {
        // An empty range just past the last line: for a memory of three lines it is 3 to 3.
        // sectionText() gives an empty text for it, and spliceSection() puts the draft on a new
        // line after the third.
        const int lines = int(memoryLines(next.snapshot.memory).size());
        range = SectionLines{lines, lines};
    }
    next.range = range;
    next.text = sectionText(next.snapshot.memory, *range);
    return next;
}

QCoro::Task<> MemoryDocumentEditor::refreshMemory(QPointer<MemoryDocumentEditor> self)
{
    self->m_refreshing = true;
    self->refresh();
    const std::shared_ptr<StoryClientApi> client = sessionClient(self->m_store);
    const QString storyID = self->m_storyID;
    // Named, so no temporary of the call lives across the wait.
    QCoro::Task<std::optional<HostAPI::StoryMemoryResponse>> answerCall = runHostCall(
        HostCall::Ticket::of(self), client->memory(storyID, CancelToken()), {.store = &self->m_store, .tell = [self](const std::exception_ptr& error) {
            // m_conflict is left as it was, so after a conflict the refresh button stays in view
            // for another try.
            self->m_refreshing = false;
            self->setTrouble(
                clientErrorText(error, QStringLiteral("The memory could not be read. Your edits are still here.")),
                true);
        }});
    std::optional<HostAPI::StoryMemoryResponse> answer = co_await std::move(answerCall);
    if (!answer)
        co_return;
    self->m_refreshing = false;
    // Only the base changes; the field is not touched. From here the draft is compared with the
    // newer text, and the next save sends the newer revision.
    self->m_edit = rebased(self->m_edit, std::move(*answer));
    // Has to come before setTrouble(), whose refresh() hides the button by this flag.
    self->m_conflict = false;
    // The copy goes with the memory the text will now be saved over.
    self->m_copy->writeNow();
    self->showCurrent(self->m_edit.text);
    self->setTrouble(refreshedNotice, false);
}

QCoro::Task<> MemoryDocumentEditor::save(QPointer<MemoryDocumentEditor> self)
{
    self->m_saving = true;
    self->refresh();
    // Taken before the wait, so that what is sent, what the second read is compared with and which
    // copy is removed all belong to the same edit.
    const MemoryEdit edit = self->m_edit;
    const QString storyID = self->m_storyID;
    const QString document = MemoryDocumentEditor::document(edit, self->draft());
    StoryStore* store = &self->m_store;
    const std::shared_ptr<StoryClientApi> client = sessionClient(*store);
    const HostCall::Ticket ticket = HostCall::Ticket::of(self);
    // These live in the coroutine's frame, which lasts across the wait, so the handler below can
    // fill them by reference.
    QString failure;
    bool conflict = false;
    // Named, so no temporary of the call lives across the wait.
    QCoro::Task<std::optional<HostAPI::StoryMemoryResponse>> answerCall = runHostCall(
        ticket, client->updateMemory(storyID, document, edit.snapshot.revision, CancelToken()),
        {.store = store, .tell = [&failure, &conflict](const std::exception_ptr& error) {
            failure = clientErrorText(error, QStringLiteral("Your memory could not be saved. Your edits are still here."));
            // The memory changed since it was read: saving over it would lose what changed.
            conflict = hostStatus(error) == 409;
        }});
    std::optional<HostAPI::StoryMemoryResponse> answer = co_await std::move(answerCall);
    if (!self)
        co_return;
    if (!answer) {
        // The host may have taken the save and lost its answer (a refusal
        // then follows a second try, the change being the reader's own): the
        // memory read again tells, and holding the reader's text, it is saved.
        // Named, so no temporary of the call lives across the wait.
        QCoro::Task<std::optional<HostAPI::StoryMemoryResponse>> nowCall = runHostCall(ticket, client->memory(storyID, CancelToken()), {.store = store});
        std::optional<HostAPI::StoryMemoryResponse> now = co_await std::move(nowCall);
        if (!self)
            co_return;
        // Say the host took a save based on revision 7 and its answer was lost: a second try from
        // 7 is refused, but the memory read now equals the document and counts as saved. Any other
        // text, or a failed read, leaves the first failure standing.
        if (now && now->memory == document)
            answer = std::move(now);
    }
    if (!answer) {
        // Both flags are set before setTrouble() redraws from them. The conflict is assigned anew
        // each time, so a later failure of another kind takes the refresh button away.
        self->m_saving = false;
        self->m_conflict = conflict;
        self->setTrouble(failure, true);
        co_return;
    }
    // No copy written after this one goes: a pending one would bring the edit back.
    self->m_copy->drop();
    store->draftStore().remove(store->draftIdentity(), storyID, edit.recoveryKey);
    // Must be set before done(), whose finished signal would otherwise flush the copy.
    self->m_savedOK = true;
    if (self->m_saved)
        self->m_saved(*answer);
    // m_saving is still true during this wait, so Cancel, Escape and closing the window have no
    // effect, and a storyChanged signal finds isUntouched() false and starts no read.
    co_await store->refreshStory();
    if (!self)
        co_return;
    self->done(QDialog::Accepted);
    self->m_saving = false;
}
