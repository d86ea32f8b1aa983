#include "inspector/storynoteseditor.h"

#include "common/changedelsewhere.h"
#include "common/hostcall.h"
#include "disclosure.h"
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
#include "storystore.h"
#include "theme.h"
#include "tint.h"
#include "sheetbar.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

StoryNotesEditorView::StoryNotesEditorView(StoryStore& store, QString storyID, QString current,
                                           QWidget* parent)
    : Sheet({.identifier = QStringLiteral("notes.editor"), .title = QStringLiteral("Story notes")},
            parent),
      m_store(store), m_storyID(std::move(storyID)),
      m_session(m_storyID, std::optional<QString>(std::move(current)), HostCopy::sameTrimmed)
{
    auto* outer = new QVBoxLayout(body());
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* bar = new SheetBar({.title = QStringLiteral("Story notes"), .leading = QStringLiteral("Done"),
                              .primary = QStringLiteral("Save")},
                             this);
    outer->addWidget(bar);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(20, 16, 20, 18);
    column->setSpacing(Spacing::row);
    outer->addLayout(column, 1);
    m_field = new PlainTextEditor(this);
    m_field->setTabChangesFocus(true);
    m_field->setObjectName(QStringLiteral("notes.field"));
    m_field->setAccessibleName(QStringLiteral("Story notes"));
    m_field->setFont(Fonts::prose(TypeScale::emphasis));
    m_field->setMinimumHeight(180);
    m_field->setFrameShape(QFrame::NoFrame);
    outlineField(m_field);
    column->addWidget(m_field, 1);
    // The sheet opens with the keyboard in the notes, where the reader starts
    // typing, not on "Done".
    m_field->setFocus(Qt::OtherFocusReason);
    auto* footer =
        new InkLabel(QStringLiteral("The writer reads these notes before every passage."),
                     Fonts::ui(TypeScale::note), Ink::muted, this);
    footer->setWordWrap(true);
    column->addWidget(footer);
    m_recoveredLine =
        new InkLabel(QStringLiteral("Recovered your unsaved edits. They are not saved yet."),
                     Fonts::ui(TypeScale::note), Tint::success, this);
    m_recoveredLine->setObjectName(QStringLiteral("notes.save.recovered"));
    m_recoveredLine->setWordWrap(true);
    column->addWidget(m_recoveredLine);
    // The notes as they stand now, when someone changed them since this sheet opened.
    m_theirsBlock = new ChangedElsewhere(
        {.identifier = QStringLiteral("notes.theirs"),
         .line = QStringLiteral("These notes were changed elsewhere since you opened them. They now read:"),
         .textName = QStringLiteral("The notes now"),
         .take = QStringLiteral("Use these notes")},
        this);
    m_useTheirs = m_theirsBlock->takeButton();
    m_useTheirs->setObjectName(QStringLiteral("notes.useTheirs"));
    column->addWidget(m_theirsBlock);
    connect(m_theirsBlock, &ChangedElsewhere::taken, this,
            [this] { m_field->setPlainText(*m_theirsBlock->other()); });
    m_problemLine = new InkLabel(QString(), Fonts::ui(TypeScale::note), Tint::danger, this);
    m_problemLine->setObjectName(QStringLiteral("notes.save.error"));
    m_problemLine->setWordWrap(true);
    column->addWidget(m_problemLine);
    // The host's own words of a failed save, folded under the reader's.
    m_problemDetail = new InkLabel(QString(), Fonts::ui(TypeScale::note), Ink::muted);
    m_problemDetail->setObjectName(QStringLiteral("notes.save.error.detail"));
    m_problemDetail->setWordWrap(true);
    m_problemDetailBox = new Disclosure(QStringLiteral("Details"), std::nullopt, false, m_problemDetail, this);
    column->addWidget(m_problemDetailBox);
    m_done = bar->leadingButton();
    connect(m_done, &QAbstractButton::clicked, this, [this] { done(QDialog::Rejected); });
    m_save = bar->primaryButton();
    m_save->setObjectName(QStringLiteral("notes.save"));
    connect(m_save, &QAbstractButton::clicked, this, [this] {
        if (canSave())
            save(QPointer<StoryNotesEditorView>(this));
    });

    m_copy = new RecoveryCopy(
        m_store.clock(),
        [this](RecoveryCopy::Told told) {
            // A copy that cannot be written is not worth a word here: editing goes on.
            return m_store.draftStore().keep(m_store.draftIdentity(), m_storyID, DraftEditor::notes,
                                             NotesDraft{.text = notes(), .opened = this->current()}, std::move(told));
        },
        this);
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        if (m_loaded)
            m_copy->changed();
        refresh();
    });
    connect(&m_store, &StoryStore::busyChanged, this, &StoryNotesEditorView::refresh);
    connect(&m_store, &StoryStore::storyChanged, this, &StoryNotesEditorView::follow);
    connect(this, &QDialog::finished, this, [this] {
        if (!m_savedOK)
            m_copy->flush();
    });
    refresh();
}

// A sheet taken down without closing (its window went) keeps what was typed last.
StoryNotesEditorView::~StoryNotesEditorView()
{
    m_copy->flush();
}

QString StoryNotesEditorView::notes() const
{
    return m_field->text();
}

bool StoryNotesEditorView::canSave(bool loaded, const QString& notes, const QString& current,
                                   bool settingsBusy)
{
    return loaded && notes.trimmed() != current.trimmed() && !settingsBusy;
}

bool StoryNotesEditorView::canSave() const
{
    return !m_checking && canSave(m_loaded, notes(), current(), m_store.isBusy(StoryStore::Busy::settings));
}

std::optional<QString> StoryNotesEditorView::theirs() const
{
    return m_theirsBlock->other();
}

void StoryNotesEditorView::showEvent(QShowEvent* event)
{
    Sheet::showEvent(event);
    firstLoad();
}

void StoryNotesEditorView::firstLoad()
{
    if (m_loaded)
        return;
    const std::optional<NotesDraft> copy = m_store.draftStore().read<NotesDraft>(
        m_store.draftIdentity(), m_storyID, DraftEditor::notes);
    QString text = current();
    const HostCopy::Recovery recovery =
        copy ? HostCopy::recover(copy->text, copy->opened, current()) : HostCopy::Recovery{};
    if (recovery.takesCopy) {
        text = copy->text;
        m_recovered = true;
        if (recovery.changedSince)
            m_theirsBlock->setOther(current());
    }
    {
        const QSignalBlocker quiet(m_field);
        m_field->setText(text);
    }
    m_loaded = true;
    // The copy exists from the first showing on.
    m_copy->writeNow();
    refresh();
}

void StoryNotesEditorView::follow()
{
    const std::optional<Domain::Story>& story = m_store.story();
    if (!m_loaded || m_checking || !story || story->id != m_storyID)
        return;
    const QString now = story->seed.direction;
    // Notes the reader has not touched show what the story holds now; typed
    // ones stay, and Save compares them with the host's as ever.
    if (now.trimmed() == current().trimmed() || notes() != current() || m_theirsBlock->other())
        return;
    m_session.seen(now);
    {
        const QSignalBlocker quiet(m_field);
        m_field->setText(now);
    }
    m_copy->writeNow();
    refresh();
}

void StoryNotesEditorView::refresh()
{
    const bool busy = m_checking || m_store.isBusy(StoryStore::Busy::settings);
    m_save->setText(busy ? QStringLiteral("Saving") : QStringLiteral("Save"));
    m_save->setEnabled(canSave());
    m_recoveredLine->setVisible(m_recovered);
    ProblemVoice::show(m_problemLine, m_saveProblem);
    m_problemDetail->setText(m_saveDetail);
    m_problemDetailBox->setVisible(!m_saveProblem.isEmpty() && !m_saveDetail.isEmpty());
}

QCoro::Task<> StoryNotesEditorView::save(QPointer<StoryNotesEditorView> self)
{
    StoryStore* store = &self->m_store;
    const QString storyID = self->m_storyID;
    const QString identity = store->draftIdentity();
    self->m_saveProblem.clear();
    self->m_saveDetail.clear();
    self->m_checking = true;
    self->refresh();
    // The notes the story holds now: another window may have changed them
    // since this sheet opened, and its text is never saved over unseen.
    std::optional<QString> now;
    const std::shared_ptr<StoryClientApi> client = sessionClient(*store);
    // Named, so no temporary of the call lives across the wait. A refused
    // key signs the reader out, as the change itself would have.
    QCoro::Task<std::optional<HostAPI::TurnPageResponse>> pageCall =
        runHostCall(HostCall::Ticket(), client->storyPage(storyID, CancelToken()), {.store = store});
    const std::optional<HostAPI::TurnPageResponse> page = co_await std::move(pageCall);
    if (page && page->story)
        now = page->story->seed.direction;
    if (!self)
        co_return;
    self->m_checking = false;
    if (!now) {
        self->m_saveProblem = QStringLiteral("Your notes could not be saved. Your edits are still here.");
        self->refresh();
        co_return;
    }
    const HostCopy::Now found = self->m_session.beforeSave(*now, self->notes());
    if (found == HostCopy::Now::changedElsewhere) {
        // Seen now: a second Save saves over them, as the reader chooses.
        self->m_session.seen(*now);
        self->m_theirsBlock->setOther(*now);
        self->refresh();
        co_return;
    }
    // Notes the story holds already (a save whose answer was lost) are sent
    // again all the same: the change is the same, and its answer brings the
    // story up to date here.
    HostAPI::UpdateSettingsRequest request;
    const QString sent = self->notes().trimmed();
    request.storyNotes = sent;
    const std::optional<Store::Trouble> before = store->lastFailure();
    const bool saved = co_await store->apply(std::move(request));
    // Told here, once: the reader behind the sheet shows no banner of it.
    if (!saved && self && store->lastFailure() && (!before || before->id() != store->lastFailure()->id())) {
        self->m_saveDetail = store->lastFailure()->message;
        store->clearLastFailure();
    }
    if (saved) {
        // Only the notes that went out are saved: notes typed while they
        // were on their way stay, in the sheet while it is open and in the
        // copy, now made against the saved notes, to be saved in turn.
        if (self) {
            self->m_session.saved(sent);
            if (self->notes().trimmed() != sent) {
                self->m_copy->writeNow();
                self->refresh();
                co_return;
            }
            // No copy written after this one goes: a pending one would bring the notes back.
            self->m_copy->drop();
        }
        store->draftStore().settleSaved<NotesDraft>(identity, storyID, DraftEditor::notes, sent);
        if (self) {
            self->m_savedOK = true;
            self->done(QDialog::Accepted);
        }
        co_return;
    }
    if (!self)
        co_return;
    self->m_saveProblem =
        QStringLiteral("Your notes could not be saved. Your edits are still here.");
    self->refresh();
}
