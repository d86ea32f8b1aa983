/*
 * Builds the pause screen and carries the reader's note between the input field, the store's
 * in-memory drafts and a copy on disk. Showing the page loads the note for the open story; typing
 * sends it back to the drafts and marks the copy for writing; saving sends it to the host as a
 * keepsake and then clears what was sent. The widgets are brought up to date in one place, which
 * runs on show, on typing, on story changes and around a save. The copy's writer reads the field
 * and the current story id at the moment it writes, so pending text must be flushed before either
 * is replaced.
 */
#include "powers/hearthpage.h"

#include "inklabel.h"
#include "drafting/draftstore.h"
#include "drafting/recoverycopy.h"
#include "emberbutton.h"
#include "fonts.h"
#include "inkfield.h"
#include "powers/powertask.h"
#include "prose.h"
#include "proseview.h"
#include "readercontracts.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "storystore.h"
#include "symbolmark.h"
#include "theme.h"
#include "wraprow.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

// Walks the paragraphs from the back, so trailing blank ones are passed over: "One.\n\nTwo.\n\n  "
// splits into "One.", "Two." and "  ", and gives "Two.". Text with nothing but whitespace gives an
// empty string, which refresh() takes as no ending to show.
QString HearthPage::ending(const QString& text)
{
    const QStringList paragraphs = text.split(QStringLiteral("\n\n"));
    for (auto it = paragraphs.crbegin(); it != paragraphs.crend(); ++it)
        if (!it->trimmed().isEmpty())
            return *it;
    return {};
}

QString HearthPage::ending(const std::optional<Domain::Story>& story)
{
    if (!story || story->turns.isEmpty())
        return {};
    // Only the last passage counts: if it has no selected version the result is empty, and no
    // earlier passage is tried.
    const auto variant = story->turns.last().selectedVariant();
    return variant ? ending(variant->quillmere) : QString();
}

HearthPage::HearthPage(PowersContext context, QWidget* parent)
    : AuthorPage(parent), m_context(std::move(context))
{
    auto* top = new QWidget;
    auto* topColumn = new QVBoxLayout(top);
    topColumn->setContentsMargins(0, 14, 0, 14);
    topColumn->setSpacing(Spacing::block);
    // The pause symbol, large and light, in the accent colour.
    topColumn->addWidget(new SymbolMark(QStringLiteral("pause"), 34, Ink::ember), 0, Qt::AlignHCenter);
    topColumn->addWidget(
        new InkLabel(QStringLiteral("Pause"), Fonts::prose(30), Ink::prose, nullptr), 0,
        Qt::AlignHCenter);
    topColumn->addWidget(new InkLabel(QStringLiteral("Your progress is saved."),
                                      Fonts::ui(TypeScale::body), Ink::muted, nullptr),
                         0, Qt::AlignHCenter);
    add(top);

    // The ending and the rules around it share one parent, so refresh() can hide them together
    // when there is no ending.
    m_endingBlock = new QWidget;
    auto* endingColumn = new QVBoxLayout(m_endingBlock);
    endingColumn->setContentsMargins(0, 0, 0, 0);
    endingColumn->setSpacing(22);
    endingColumn->addWidget(new Rule(0));
    m_ending = new ProseView(19, Ink::prose);
    m_ending->setObjectName(QStringLiteral("hearth.ending"));
    endingColumn->addWidget(m_ending);
    endingColumn->addWidget(new Rule(0));
    add(m_endingBlock);

    auto* actions = new WrapRow(10, 8);
    auto* back = EmberButton::primary(QStringLiteral("Continue reading"));
    back->setObjectName(QStringLiteral("hearth.return"));
    m_keepEnding = EmberButton::quiet(QStringLiteral("Save excerpt"));
    m_keepEnding->setObjectName(QStringLiteral("hearth.keepEnding"));
    actions->addWidget(back);
    actions->addWidget(m_keepEnding);
    add(actions);

    m_note = new InkField(QStringLiteral("Private note"), QStringLiteral("Add a note for yourself"),
                          LineRange{3, 6}, QStringLiteral("hearth.note"));
    add(m_note);
    m_saveNote = EmberButton::quiet(QStringLiteral("Save note"));
    m_saveNote->setObjectName(QStringLiteral("hearth.saveNote"));
    add(m_saveNote);
    column()->setAlignment(m_saveNote, Qt::AlignLeft);
    auto* savedItems = EmberButton::quiet(QStringLiteral("Saved items"));
    auto* savedPoints = EmberButton::quiet(QStringLiteral("Saved points"));
    for (EmberButton* link : {savedItems, savedPoints}) {
        add(link);
        column()->setAlignment(link, Qt::AlignLeft);
    }
    m_trouble = new TroubleLine(QStringLiteral("hearth.error"));
    add(m_trouble);
    column()->addStretch(1);

    // The context's callbacks may be unset, so each is tested before it is called.
    connect(back, &QAbstractButton::clicked, this, [this] {
        if (m_context.leave)
            m_context.leave();
    });
    connect(m_keepEnding, &QAbstractButton::clicked, this, [this] {
        const auto& story = m_context.openStory();
        const std::optional<Domain::Turn> latest =
            story && !story->turns.isEmpty() ? std::optional(story->turns.last()) : std::nullopt;
        // Each click makes a draft with a fresh id, so an editor still open from an earlier click
        // is closed and replaced, not reused. m_editor goes in by reference and is set to the new
        // one.
        m_editor = presentKeepsakeEditor(*m_context.store,
                                         NativeKeepDraft::from(latest, ending(story),
                                                               QStringLiteral("scene"),
                                                               QStringLiteral("Saved excerpt")),
                                         this, m_editor);
    });
    connect(m_note, &InkField::textChanged, this, &HearthPage::noteEdited);
    connect(m_saveNote, &QAbstractButton::clicked, this, [this] { saveNote(); });
    connect(savedItems, &QAbstractButton::clicked, this, [this] {
        if (m_context.push)
            m_context.push(ReaderPowerScreen::keepsakes);
    });
    connect(savedPoints, &QAbstractButton::clicked, this, [this] {
        if (m_context.push)
            m_context.push(ReaderPowerScreen::places);
    });
    if (StoryStore* store = m_context.store)
        connect(store, &StoryStore::storyChanged, this, &HearthPage::refresh);
    // The note is the story's own, kept on disk as the reader types; a still
    // picture of a story keeps none.
    if (StoryStore* store = m_context.store; store && !m_context.story) {
        // Without a store, or with a still picture, m_copy stays null, which is why its other uses
        // test it first.
        m_copy = new RecoveryCopy(
            store->clock(),
            [this](RecoveryCopy::Told told) {
                // Until the page has been shown there is no story to file the note under, so
                // nothing is written.
                if (m_storyID.isEmpty())
                    return true;
                StoryStore& keeper = *m_context.store;
                return keeper.draftStore().keep(keeper.draftIdentity(), m_storyID, DraftEditor::hearthNote,
                                                NoteDraft{m_note->text()}, std::move(told));
            },
            this);
        // Typing not yet written goes to the identity that typed it.
        connect(store, &StoryStore::sessionEnding, m_copy, &RecoveryCopy::flush);
    }
    refresh();
}

QAbstractButton* HearthPage::saveNoteButton() const
{
    return m_saveNote;
}

QAbstractButton* HearthPage::keepEndingButton() const
{
    return m_keepEnding;
}

HearthPage::~HearthPage()
{
    // Child objects are deleted after this body has run, so the copy and the field its writer
    // reads still exist here.
    if (m_copy)
        m_copy->flush();
}

void HearthPage::showEvent(QShowEvent* event)
{
    AuthorPage::showEvent(event);
    const auto& story = m_context.openStory();
    if (!story)
        return;
    QString note = m_context.store->readerCarryDrafts().value(story->id);
    if (m_copy) {
        // This has to come before m_storyID and the field change: the writer reads both when it
        // runs, and would otherwise file the pending text under the new story or lose it.
        if (m_storyID != story->id)
            m_copy->flush();
        m_storyID = story->id;
        // Nothing held in this run (a relaunch, a session ended since): the
        // copy on disk has it.
        StoryStore& store = *m_context.store;
        if (note.isEmpty()) {
            if (const auto copy = store.draftStore().read<NoteDraft>(store.draftIdentity(), m_storyID,
                                                                     DraftEditor::hearthNote))
                note = copy->text;
        }
    }
    // Setting the text raises textChanged; the flag stops noteEdited() from treating the loaded
    // note as typing and storing it again.
    m_loading = true;
    m_note->setText(note);
    m_loading = false;
    refresh();
}

void HearthPage::hideEvent(QHideEvent* event)
{
    if (m_copy)
        m_copy->flush();
    AuthorPage::hideEvent(event);
}

void HearthPage::noteEdited(const QString& text)
{
    // Runs ahead of the guards so that the save button follows the field even when the text was
    // set by the page itself.
    refresh();
    if (m_loading || m_context.story)
        return;
    const auto& story = m_context.store->story();
    if (!story)
        return;
    QMap<QString, QString> drafts = m_context.store->readerCarryDrafts();
    // An emptied note leaves no entry, and showEvent() then turns to the copy on disk. That is why
    // the copy is marked as changed below for a cleared note too.
    if (text.isEmpty())
        drafts.remove(story->id);
    else
        drafts.insert(story->id, text);
    m_context.store->setReaderCarryDrafts(std::move(drafts));
    if (m_copy && m_storyID == story->id)
        m_copy->changed();
}

void HearthPage::refresh()
{
    const QString text = ending(m_context.openStory());
    m_endingBlock->setVisible(!text.isEmpty());
    m_keepEnding->setVisible(!text.isEmpty());
    // This method runs on every edit of the note, so the document is filled again only when the
    // ending differs from the one shown.
    if (text != m_shownEnding) {
        m_shownEnding = text;
        Prose::fill(m_ending->document(), Prose::attributed(text));
        m_ending->updateGeometry();
    }
    m_saveNote->setText(m_busy ? QStringLiteral("Saving…") : QStringLiteral("Save note"));
    m_saveNote->setEnabled(!m_busy && !m_note->text().trimmed().isEmpty());
}

QCoro::Task<> HearthPage::saveNote()
{
    // Repeats the button's own condition, since this method is public and can be called without
    // the button.
    if (m_busy || m_note->text().trimmed().isEmpty())
        co_return;
    // The page may be destroyed while the host is answering. The store pointer and the sent text
    // are therefore held apart from it, and the page is reached through self after the wait.
    QPointer<HearthPage> self(this);
    StoryStore* store = m_context.store;
    const QString sent = m_note->text();
    const auto busy = [this](bool busy) {
        m_busy = busy;
        refresh();
    };
    // Filled in by the change below with the story it was really applied to, so the clean-up does
    // not depend on which story is open after the wait.
    std::optional<QString> storyID;
    // Named, so no temporary of the call lives across the wait.
    QCoro::Task<bool> running = runPowerTask({.page = this, .busy = busy, .line = m_trouble}, [&]() -> QCoro::Task<> {
        StoryStore::ReaderChange change =
            [sent, &storyID](StoryClientApi& client, Domain::Story story,
                             CancelToken cancel) -> QCoro::Task<Domain::Story> {
            storyID = story.id;
            // The revision is taken from the story handed to the change, not from one read at the
            // click. The nullopt in the call stands where the editor passes a saved item's id, so
            // this makes a new item.
            HostAPI::KeepsakeRequest request{.revision = story.revision,
                                             .kind = QStringLiteral("note"),
                                             .title = QStringLiteral("Private note"),
                                             .text = sent,
                                             .note = QString(),
                                             .pinned = false};
            co_return co_await client.keep(story.id, std::move(request), std::nullopt, std::move(cancel));
        };
        // Named, so no temporary of the call lives across the wait.
        QCoro::Task<> changing = store->changeReader(change);
        // An exception here skips the clearing below, so after a failed save the typed note is
        // still in the field.
        co_await std::move(changing);
        // Only the note that went out is cleared: one edited meanwhile stays.
        if (storyID && store->readerCarryDrafts().value(*storyID) == sent) {
            QMap<QString, QString> drafts = store->readerCarryDrafts();
            drafts.remove(*storyID);
            store->setReaderCarryDrafts(std::move(drafts));
            // Its copy goes with it, and a change of it not yet written with it.
            if (self && self->m_copy && self->m_storyID == *storyID)
                self->m_copy->drop();
            store->draftStore().remove(store->draftIdentity(), *storyID, DraftEditor::hearthNote);
        }
        // The field is compared separately from the draft: if "Tea" was sent and it now reads "Tea
        // at four", it keeps the longer text.
        if (self && self->m_note->text() == sent) {
            self->m_loading = true;
            self->m_note->setText(QString());
            self->m_loading = false;
        }
    });
    // The task's lambda refers to locals of this coroutine, so the frame has to stay until the
    // task has ended.
    co_await std::move(running);
}
