#include "inspector/storynoteseditor.h"

#include "drafting/recoverycopy.h"
#include "drafting/draftstore.h"
#include "emberbutton.h"
#include "fonts.h"
#include "inklabel.h"
#include "pastedtext.h"
#include "smallcontrols.h"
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
      m_store(store), m_storyID(std::move(storyID)), m_current(std::move(current))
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
    column->setSpacing(10);
    outer->addLayout(column, 1);
    m_field = new PlainTextEditor(this);
    m_field->setTabChangesFocus(true);
    m_field->setObjectName(QStringLiteral("notes.field"));
    m_field->setFont(Fonts::prose(14));
    m_field->setMinimumHeight(180);
    m_field->setFrameShape(QFrame::NoFrame);
    outlineField(m_field);
    column->addWidget(m_field, 1);
    auto* footer =
        new InkLabel(QStringLiteral("The writer reads these notes before every passage."),
                     Fonts::ui(12), Ink::muted, this);
    footer->setWordWrap(true);
    column->addWidget(footer);
    m_recoveredLine =
        new InkLabel(QStringLiteral("Recovered your unsaved edits. They are not saved yet."),
                     Fonts::ui(12.5), Tint::success, this);
    m_recoveredLine->setObjectName(QStringLiteral("notes.save.recovered"));
    m_recoveredLine->setWordWrap(true);
    column->addWidget(m_recoveredLine);
    // The notes as they stand now, when someone changed them since this sheet opened.
    m_theirsBlock = new QWidget(this);
    m_theirsBlock->setObjectName(QStringLiteral("notes.theirs"));
    auto* theirsColumn = new QVBoxLayout(m_theirsBlock);
    theirsColumn->setContentsMargins(0, 0, 0, 0);
    theirsColumn->setSpacing(6);
    auto* theirsLine = new InkLabel(
        QStringLiteral("These notes were changed elsewhere since you opened them. They now read:"),
        Fonts::ui(12.5), Tint::danger, m_theirsBlock);
    theirsLine->setWordWrap(true);
    theirsColumn->addWidget(theirsLine);
    m_theirs = new QPlainTextEdit(m_theirsBlock);
    m_theirs->setObjectName(QStringLiteral("notes.theirs.text"));
    m_theirs->setReadOnly(true);
    m_theirs->setTabChangesFocus(true);
    m_theirs->setFont(Fonts::prose(13));
    m_theirs->setFrameShape(QFrame::NoFrame);
    m_theirs->setMaximumHeight(140);
    m_theirs->setAccessibleName(QStringLiteral("The notes now"));
    outlineField(m_theirs);
    theirsColumn->addWidget(m_theirs);
    auto* theirsChoices = new QHBoxLayout;
    m_useTheirs = EmberButton::quiet(QStringLiteral("Use these notes"), m_theirsBlock);
    m_useTheirs->setObjectName(QStringLiteral("notes.useTheirs"));
    theirsChoices->addWidget(m_useTheirs);
    theirsChoices->addWidget(new InkLabel(QStringLiteral("or save yours over them."), Fonts::ui(12), Ink::muted,
                                          m_theirsBlock));
    theirsChoices->addStretch(1);
    theirsColumn->addLayout(theirsChoices);
    m_theirsBlock->hide();
    column->addWidget(m_theirsBlock);
    connect(m_useTheirs, &QAbstractButton::clicked, this, [this] { m_field->setPlainText(m_theirs->toPlainText()); });
    m_problemLine = new InkLabel(QString(), Fonts::ui(12.5), Tint::danger, this);
    m_problemLine->setObjectName(QStringLiteral("notes.save.error"));
    m_problemLine->setWordWrap(true);
    column->addWidget(m_problemLine);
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
        [this] {
            // A copy that cannot be written is not worth a word here: editing goes on.
            return m_store.draftStore().save(m_store.draftIdentity(), m_storyID, DraftEditor::notes,
                                             NotesDraft{.text = notes()});
        },
        this);
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        if (m_loaded)
            m_copy->changed();
        refresh();
    });
    connect(&m_store, &StoryStore::busyChanged, this, &StoryNotesEditorView::refresh);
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
    return !m_checking && canSave(m_loaded, notes(), m_current, m_store.isBusy(StoryStore::Busy::settings));
}

std::optional<QString> StoryNotesEditorView::theirs() const
{
    if (m_theirsBlock->isHidden())
        return std::nullopt;
    return m_theirs->toPlainText();
}

void StoryNotesEditorView::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    firstLoad();
}

void StoryNotesEditorView::firstLoad()
{
    if (m_loaded)
        return;
    const std::optional<NotesDraft> copy = m_store.draftStore().read<NotesDraft>(
        m_store.draftIdentity(), m_storyID, DraftEditor::notes);
    QString text = m_current;
    if (copy && copy->text != m_current) {
        text = copy->text;
        m_recovered = true;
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

void StoryNotesEditorView::refresh()
{
    const bool busy = m_checking || m_store.isBusy(StoryStore::Busy::settings);
    m_save->setText(busy ? QStringLiteral("Saving") : QStringLiteral("Save"));
    m_save->setEnabled(canSave());
    m_recoveredLine->setVisible(m_recovered);
    m_problemLine->setVisible(!m_saveProblem.isEmpty());
    m_problemLine->setText(m_saveProblem);
}

QCoro::Task<> StoryNotesEditorView::save(QPointer<StoryNotesEditorView> self)
{
    StoryStore* store = &self->m_store;
    const QString storyID = self->m_storyID;
    const QString identity = store->draftIdentity();
    self->m_saveProblem.clear();
    self->m_checking = true;
    self->refresh();
    // The notes the story holds now: another window may have changed them
    // since this sheet opened, and its text is never saved over unseen.
    std::optional<QString> now;
    try {
        const StoryClient client(store->endpoint(), store->accessKey());
        const HostAPI::TurnPageResponse page = co_await client.storyPage(storyID);
        if (page.story)
            now = page.story->seed.direction;
    } catch (...) {
    }
    if (!self)
        co_return;
    self->m_checking = false;
    if (!now) {
        self->m_saveProblem = QStringLiteral("Your notes could not be saved. Your edits are still here.");
        self->refresh();
        co_return;
    }
    if (now->trimmed() != self->m_current.trimmed() && now->trimmed() != self->notes().trimmed()) {
        // Seen now: a second Save saves over them, as the reader chooses.
        self->m_current = *now;
        self->m_theirs->setPlainText(*now);
        self->m_theirsBlock->show();
        self->refresh();
        co_return;
    }
    HostAPI::UpdateSettingsRequest request;
    request.storyNotes = self->notes().trimmed();
    const bool saved = co_await store->apply(std::move(request));
    if (saved) {
        // No copy written after this one goes: a pending one would bring the notes back.
        if (self)
            self->m_copy->drop();
        store->draftStore().remove(identity, storyID, DraftEditor::notes);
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
