/*
 * Reads a story's memory from the host and draws it as sections, each with its own Edit beside one
 * for the whole text. Two fields decide what is on screen, the last memory received and the last
 * failure; whatever changes them calls redraw(), which remakes the body from them. Reading waits
 * for the first show and then follows the story's id and revision. An edit works on a snapshot of
 * the memory, and the editor hands a saved result back through adopt().
 */
#include "inspector/storymemoryview.h"

#include "drafting/draftstore.h"
#include "emberbutton.h"
#include "emptystate.h"
#include "fonts.h"
#include "inklabel.h"
#include "inspector/memorydocumenteditor.h"
#include "problemvoice.h"
#include "prose.h"
#include "proseview.h"
#include "retire.h"
#include "sheets/sheetframe.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "storyclient.h"
#include "storyclienterror.h"
#include "storystore.h"
#include "tint.h"
#include "wraplabel.h"

#include <QHBoxLayout>
#include <QHash>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

// Names one state of one story: id "abc" at revision 7 gives "abc:7". A change of either part
// calls for a new read.
QString readKey(const Domain::Story& story)
{
    return story.id + QLatin1Char(':') + QString::number(story.revision);
}

} // namespace

StoryMemoryView::StoryMemoryView(StoryStore& store, Domain::Story story, QWidget* parent)
    : QWidget(parent), m_store(store), m_story(std::move(story))
{
    setObjectName(QStringLiteral("memory.document"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::item);
    auto* header = new QHBoxLayout;
    header->addWidget(new SectionLabel(QStringLiteral("Story memory"), Tint::heading, this));
    header->addStretch(1);
    m_editAll = EmberButton::quiet(QStringLiteral("Edit all"), this);
    m_editAll->setObjectName(QStringLiteral("memory.edit.all"));
    connect(m_editAll, &QAbstractButton::clicked, this, [this] {
        if (m_memory)
            edit(wholeEdit());
    });
    header->addWidget(m_editAll);
    column->addLayout(header);
    auto* line = new InkLabel(
        QStringLiteral("Information used when writing the next passage. You can edit it."),
        Fonts::ui(TypeScale::note), Ink::muted, this);
    line->setWordWrap(true);
    column->addWidget(line);
    m_body = new QWidget(this);
    m_bodyColumn = new QVBoxLayout(m_body);
    m_bodyColumn->setContentsMargins(0, 0, 0, 0);
    m_bodyColumn->setSpacing(Spacing::row);
    column->addWidget(m_body);
    // The body is made afresh on each redraw: a failed read is heard when it
    // comes, not each time the body is remade around it.
    new ProblemVoice(m_body, ProblemVoice::FirstShow::quiet, [this] { return m_trouble.value_or(QString()); });
    // Notes the key without reading, so a setStory() with the same story and revision before the
    // first show has nothing to do.
    m_readKey = readKey(m_story);
    // Comes last because redraw() needs the Edit all button, the body and its column, and the
    // ProblemVoice it looks up on the body.
    redraw();
}

StoryMemoryView::~StoryMemoryView() = default;

// Only the first show reads. Switching to another pane and back shows the widget again, and
// m_started keeps that from starting another read.
void StoryMemoryView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_started) {
        m_started = true;
        startRead(true);
    }
}

// The story is always taken over, but a read starts only for a new key. Before the first show just
// the key is noted, and that show then reads for the latest story. The sections of the last
// revision stay on screen until the answer comes.
void StoryMemoryView::setStory(const Domain::Story& story)
{
    m_story = story;
    const QString key = readKey(story);
    if (key == m_readKey)
        return;
    m_readKey = key;
    if (m_started)
        startRead(true);
}

// Reads again whatever the key, for "Try again" and after an editor closed without saving. Setting
// m_started keeps a later first show from reading once more.
void StoryMemoryView::reload()
{
    m_started = true;
    startRead(false);
}

void StoryMemoryView::startRead(bool keyed)
{
    read(keyed ? m_read.restart() : m_read.restartUncancelled());
}

QCoro::Task<> StoryMemoryView::read(HostCall::Ticket ticket)
{
    // Held by the coroutine across the wait, so the client lives at least until the answer is in.
    const std::shared_ptr<StoryClientApi> client = sessionClient(m_store);
    // Named, so no temporary of the call lives across the wait.
    QCoro::Task<std::optional<HostAPI::StoryMemoryResponse>> answerCall = runHostCall(
        ticket, client->memory(m_story.id, ticket.cancel()), {.store = &m_store, .tell = [this](const std::exception_ptr& error) {
            m_trouble = clientErrorText(
                error, QStringLiteral("The memory could not be read. Your story is as you left it."));
            redraw();
            emit shownChanged();
        }});
    // Without an answer nothing is touched here: a reported failure has already been stored and
    // drawn by the `tell` callback above.
    std::optional<HostAPI::StoryMemoryResponse> answer = co_await std::move(answerCall);
    if (!answer)
        co_return;
    m_memory = std::move(answer);
    // redraw() looks at the trouble first, so an old failure left standing would hide the memory
    // that has just arrived.
    m_trouble.reset();
    redraw();
    emit shownChanged();
}

void StoryMemoryView::adopt(HostAPI::StoryMemoryResponse memory)
{
    // A memory the host answered counts as read for this story and revision.
    m_started = true;
    m_memory = std::move(memory);
    m_trouble.reset();
    redraw();
}

// Gives each section a recovery key, in order. Sections that share a title are told apart by a
// count from the second on: "Mara", "Harbor", "Mara" give the key of "Mara", the key of "Harbor",
// and the key of "Mara" followed by a line feed and 2. The number depends on position, so taking
// out the first "Mara" gives the other one the plain key.
QList<QString> StoryMemoryView::sectionKeys(const QList<MemorySection>& sections)
{
    QList<QString> keys;
    QHash<QString, int> seen;
    for (const MemorySection& section : sections) {
        const int count = ++seen[section.title];
        QString key = DraftEditor::memorySection(section.title);
        if (count > 1)
            key += QLatin1Char('\n') + QString::number(count);
        keys.append(key);
    }
    return keys;
}

MemoryEdit StoryMemoryView::wholeEdit() const
{
    MemoryEdit edit;
    edit.title = QStringLiteral("Story memory");
    edit.snapshot = m_memory.value_or(HostAPI::StoryMemoryResponse{});
    edit.text = edit.snapshot.memory;
    edit.recoveryKey = DraftEditor::memoryWhole;
    return edit;
}

// Text and range come from the same snapshot, because the range is line numbers in exactly that
// document and would point at other lines in a different one.
MemoryEdit StoryMemoryView::sectionEdit(const MemorySection& section) const
{
    MemoryEdit edit;
    edit.title = section.title;
    edit.snapshot = m_memory.value_or(HostAPI::StoryMemoryResponse{});
    edit.range = section.range;
    edit.text = sectionText(edit.snapshot.memory, section.range);
    // The section's number among equal titles is not stored in it, so all keys are worked out
    // again and the one with the same id is taken. Ids are unique, so at most one matches.
    const QList<MemorySection> sections = MemorySection::sections(edit.snapshot.memory);
    const QList<QString> keys = sectionKeys(sections);
    for (int i = 0; i < sections.size(); ++i)
        if (sections[i].id == section.id)
            edit.recoveryKey = keys[i];
    // If no section has that id, the key falls back to the title without a number.
    if (edit.recoveryKey.isEmpty())
        edit.recoveryKey = DraftEditor::memorySection(section.title);
    return edit;
}

// One editor at a time: while one is open, a second request is dropped and the first keeps its
// text. The save callback holds a QPointer, so an answer that comes after this view is gone is
// ignored.
void StoryMemoryView::edit(MemoryEdit edit)
{
    if (m_editor)
        return;
    auto* editor = new MemoryDocumentEditor(
        m_store, m_story.id, std::move(edit),
        [self = QPointer<StoryMemoryView>(this)](HostAPI::StoryMemoryResponse m) {
            if (self)
                self->adopt(std::move(m));
        },
        this);
    applySheetFrame(editor, sheetFrame(QSize(620, 560), QSize(380, 320), std::nullopt));
    m_editor = editor;
    connect(editor, &QDialog::finished, this, [this, editor](int result) {
        editor->deleteLater();
        editorClosed(result == QDialog::Accepted);
    });
    editor->open();
}

// Runs however the editor closes. Without a save the memory is dropped and read afresh, and the
// body says "Reading memory" in the meantime.
void StoryMemoryView::editorClosed(bool saved)
{
    m_editor = nullptr;
    // A save's answer is the memory as saved, and the story re-read after it
    // has its own revision read the memory again: no second read of the same.
    if (saved) {
        redraw();
        return;
    }
    m_memory.reset();
    m_trouble.reset();
    redraw();
    reload();
}

// Draws one of four states, tested in this order: a failure, no memory yet, an empty memory, the
// sections. The guard below runs on each of the returns, so every state gets its rows shown and
// the ProblemVoice brought up to date.
void StoryMemoryView::redraw()
{
    // Rows added to a body already on screen would only show on the next turn of the event loop.
    const auto showRows = qScopeGuard([this] {
        for (QWidget* row : m_body->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            row->show();
        ProblemVoice::of(m_body)->follow();
    });
    m_editAll->setVisible(m_memory.has_value());
    // Deleting the layout item does not delete its widget, so the two are disposed of separately.
    while (QLayoutItem* item = m_bodyColumn->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Out of the tree at once; deleted once the event that led here is done.
            discard(widget);
        }
        delete item;
    }
    // A failed read does not clear m_memory, so this has to come before the test for a missing
    // memory.
    if (m_trouble) {
        auto* text = new InkLabel(*m_trouble, Fonts::ui(TypeScale::note), Ink::muted, m_body);
        text->setObjectName(QStringLiteral("memory.trouble"));
        text->setWordWrap(true);
        m_bodyColumn->addWidget(text);
        auto* again = EmberButton::quiet(QStringLiteral("Try again"), m_body);
        again->setObjectName(QStringLiteral("memory.retry"));
        connect(again, &QAbstractButton::clicked, this, &StoryMemoryView::reload);
        m_bodyColumn->addWidget(again, 0, Qt::AlignLeft);
        return;
    }
    if (!m_memory) {
        auto* reading = new InkLabel(QStringLiteral("Reading memory"), Fonts::ui(TypeScale::note),
                                     Ink::muted, m_body);
        reading->setObjectName(QStringLiteral("memory.reading"));
        m_bodyColumn->addWidget(reading);
        return;
    }
    if (m_memory->memory.isEmpty()) {
        // One sentence of what is missing, one of what to do: read as the one text.
        auto* empty = new EmptyState({.title = QStringLiteral("No memory saved."),
                                      .detail = QStringLiteral("Add details or write another passage."),
                                      .identifier = QStringLiteral("memory.empty")},
                                     m_body);
        m_bodyColumn->addWidget(empty);
        return;
    }
    for (const MemorySection& section : MemorySection::sections(m_memory->memory)) {
        auto* block = new QWidget(m_body);
        // The id can skip numbers, so these names are unique but not always consecutive.
        block->setObjectName(QStringLiteral("memory.section.") + QString::number(section.id));
        auto* lines = new QVBoxLayout(block);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(Spacing::snug);
        auto* row = new QHBoxLayout;
        // However long the title, it wraps inside the column beside its Edit.
        auto* title = new WrapLabel(
            section.title, Fonts::ui(TypeScale::body, Fonts::Weight::semibold), Ink::prose, block);
        title->setObjectName(QStringLiteral("memory.section.title"));
        title->setAccessibleName(section.title);
        row->addWidget(title, 1);
        auto* edit = EmberButton::quiet(QStringLiteral("Edit"), block);
        edit->setObjectName(QStringLiteral("memory.edit.section.") + QString::number(section.id));
        edit->setAccessibleName(QStringLiteral("Edit ") + section.title);
        // The section is captured by value, since the list it comes from ends with this loop. Its
        // range still fits m_memory when clicked, because each change of m_memory is followed by a
        // redraw that replaces these buttons.
        connect(edit, &QAbstractButton::clicked, this, [this, section] {
            // The button's local name hides the method, hence `this->`.
            if (m_memory)
                this->edit(sectionEdit(section));
        });
        row->addWidget(edit, 0, Qt::AlignTop);
        lines->addLayout(row);
        auto* body = new ProseView(TypeScale::emphasis, Ink::prose, block);
        body->setObjectName(QStringLiteral("memory.section.body"));
        Prose::fill(body->document(), Prose::attributed(section.body));
        lines->addWidget(body);
        m_bodyColumn->addWidget(block);
        auto* rule = new Rule(0, m_body);
        rule->setObjectName(QStringLiteral("memory.section.rule"));
        m_bodyColumn->addWidget(rule);
    }
}

MemoryDocumentEditor* StoryMemoryView::editor() const
{
    return m_editor;
}
