/*
 * Reads the reader's memory from the host, edits its three texts and its switch, and looks for a
 * change made elsewhere before it saves the texts. m_saved is the host's record as last known,
 * m_memory the one with the reader's typing, and a difference between them counts as unsaved. The
 * first showing starts load(), which fills both through adopt(); switchTo() and save() send them
 * back, and m_busy lets one request run at a time. Each request ends in refresh(), which brings
 * the widgets into line. Unsaved texts are also kept in the draft store through m_copy, and
 * restoreCopy() brings them back at a later opening.
 */
#include "account/playermemoryview.h"
#include "common/changedelsewhere.h"
#include "common/hostcall.h"

#include "common/plainmessagebox.h"
#include "common/smallspinner.h"
#include "drafting/draftstore.h"
#include "drafting/recoverycopy.h"
#include "storyclientapi.h"
#include "storyclienterror.h"
#include "storystore.h"
#include "emberbutton.h"
#include "fonts.h"
#include "inklabel.h"
#include "pastedtext.h"
#include "problemvoice.h"
#include "scrollpane.h"
#include "settingrow.h"
#include "smallcontrols.h"
#include "sheetbar.h"
#include "spacing.h"
#include "surfacefill.h"
#include "tint.h"
#include "toggleswitch.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace {

const QString kLoadFailed = QStringLiteral("Could not load player memory. Try again.");
const QString kLimits = QStringLiteral(
    "Keep preferences and learned memory under 6,000 characters each, and personal context under 12,000.");
const QString kSaveFailed =
    QStringLiteral("Could not save. Your draft is still here. If memory changed elsewhere, reload before saving.");

// The three texts decide whether two memories are the same: the switch and
// the revision are the host's.
bool sameTexts(const HostAPI::PlayerMemoryRecord& a, const HostAPI::PlayerMemoryRecord& b)
{
    return a.preferences == b.preferences && a.about == b.about && a.learned == b.learned;
}

// A memory shown beside the reader's draft: its texts, the empty ones left out.
QString spelledOut(const HostAPI::PlayerMemoryRecord& record)
{
    // Joined by a blank line: with preferences "A", no personal context and learned "B", the
    // result is "A", an empty line, "B". Three empty texts give an empty string.
    QStringList parts;
    for (const QString& part : {record.preferences, record.about, record.learned})
        if (!part.isEmpty())
            parts << part;
    return parts.join(QStringLiteral("\n\n"));
}

InkLabel* text(const QString& words, AdaptiveColor color, qreal size, QWidget* parent)
{
    return wrapped(new InkLabel(words, Fonts::ui(size), color, parent));
}

} // namespace

PlayerMemoryView::PlayerMemoryView(StoryStore& store, std::shared_ptr<StoryClientApi> client, QWidget* parent)
    : QWidget(parent), m_store(store), m_client(std::move(client)),
      m_session(store.draftIdentity(), HostAPI::PlayerMemoryRecord{}, sameTexts)
{
    setObjectName(QStringLiteral("playerMemory"));
    // The callback looks at the state when it runs, not when the typing happened. It keeps the
    // whole of m_memory, revision included, because restoreCopy() compares that revision with the
    // host's to tell whether the memory was saved elsewhere in the meantime.
    m_copy = new RecoveryCopy(
        m_store.clock(),
        [this](RecoveryCopy::Told told) {
            // Only unsaved texts are kept: the saved memory is the host's.
            // Before the first read there is nothing of the reader's here,
            // and a copy of an earlier opening stays for the next.
            if (!m_loaded)
                return true;
            DraftStore& drafts = m_store.draftStore();
            if (!isDirty()) {
                // Typing that ends where it began leaves nothing unsaved, so the copy made on the
                // way goes too; otherwise the next opening would offer outdated texts.
                drafts.remove(m_store.draftIdentity(), QString(), DraftEditor::playerMemory);
                return true;
            }
            return drafts.keep(m_store.draftIdentity(), QString(), DraftEditor::playerMemory, m_memory,
                               std::move(told));
        },
        this);
    // Typing not yet kept goes to the identity that typed it, before the
    // session ends and the sheet closes.
    connect(&m_store, &StoryStore::sessionEnding, m_copy, &RecoveryCopy::flush);
    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->setSpacing(0);

    auto* bar = new SheetBar({.title = QStringLiteral("Player memory"), .leading = QStringLiteral("Done"),
                              .primary = QStringLiteral("Save")},
                             this);
    m_done = bar->leadingButton();
    m_done->setObjectName(QStringLiteral("playerMemory.done"));
    m_saveToolbar = bar->primaryButton();
    m_saveToolbar->setObjectName(QStringLiteral("playerMemory.saveToolbar"));
    whole->addWidget(bar);

    auto* page = new SurfaceFill;
    auto* pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(18, 16, 18, 18);
    // Everything that must be locked during a request lives in this one widget, so refresh() can
    // disable it as a whole. The bar's two buttons are outside it and are set one by one.
    m_content = new QWidget(page);
    pageColumn->addWidget(m_content);
    pageColumn->addStretch(1);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::group);
    column->addWidget(text(QStringLiteral("Optional preferences shared across your stories. Story instructions take "
                                          "precedence."),
                           Ink::muted, 13, m_content));

    m_progress = new QWidget(m_content);
    auto* progressRow = new QHBoxLayout(m_progress);
    progressRow->setContentsMargins(0, 0, 0, 0);
    progressRow->addWidget(new SmallSpinner(Ink::muted, m_progress));
    m_progressLabel = new InkLabel(QString(), Fonts::ui(TypeScale::note), Ink::muted, m_progress);
    m_progressLabel->setObjectName(QStringLiteral("playerMemory.progress"));
    progressRow->addWidget(m_progressLabel, 1);
    column->addWidget(m_progress);
    m_unsaved =
        text(QStringLiteral("Unsaved preferences"), Ink::proseDim, TypeScale::note, m_content);
    m_unsaved->setObjectName(QStringLiteral("playerMemory.unsaved"));
    column->addWidget(m_unsaved);
    m_status = text(QString(), Tint::success, TypeScale::note, m_content);
    m_status->setObjectName(QStringLiteral("playerMemory.status"));
    column->addWidget(m_status);

    m_problemBlock = new QWidget(m_content);
    auto* problemColumn = new QVBoxLayout(m_problemBlock);
    problemColumn->setContentsMargins(0, 0, 0, 0);
    m_problemLabel = text(QString(), Ink::muted, TypeScale::note, m_problemBlock);
    m_problemLabel->setObjectName(QStringLiteral("playerMemory.problem"));
    problemColumn->addWidget(m_problemLabel);
    // Has to be attached before the first refresh(), which looks it up from the label and uses it
    // without a check.
    new ProblemVoice(m_problemLabel, ProblemVoice::FirstShow::quiet);
    auto* reload = EmberButton::quiet(QStringLiteral("Reload saved memory"), m_problemBlock);
    reload->setObjectName(QStringLiteral("playerMemory.reload"));
    problemColumn->addWidget(reload, 0, Qt::AlignLeft);
    column->addWidget(m_problemBlock);
    m_theirs = new ChangedElsewhere(
        {.identifier = QStringLiteral("playerMemory.theirs"),
         .line = QStringLiteral("Your memory was changed elsewhere since you opened it. It now reads:"),
         .textName = QStringLiteral("The memory now"),
         .take = QStringLiteral("Use this memory"),
         .keep = QStringLiteral("or save yours over it.")},
        m_content);
    column->addWidget(m_theirs);
    // Taking the host's version needs no request, as m_saved already holds it. Signals are left on
    // here, unlike in adopt(): each setText() runs the editor's textChanged handler, and that is
    // what carries the text into m_memory and tells m_copy of the change.
    connect(m_theirs, &ChangedElsewhere::taken, this, [this] {
        for (auto [edit, text] : {std::pair{m_preferences, &m_saved.preferences}, std::pair{m_about, &m_saved.about},
                                  std::pair{m_learned, &m_saved.learned}})
            edit->setText(*text);
        m_theirs->setOther(std::nullopt);
        refresh();
    });

    m_loadedBlock = new QWidget(m_content);
    auto* loaded = new QVBoxLayout(m_loadedBlock);
    loaded->setContentsMargins(0, 0, 0, 0);
    loaded->setSpacing(Spacing::group);
    m_switch = new ToggleSwitch(false);
    m_switch->setObjectName(QStringLiteral("playerMemory.enabled"));
    m_switch->setAccessibleName(QStringLiteral("Remember my preferences across stories"));
    loaded->addWidget(new SettingRow(QStringLiteral("Remember my preferences across stories"), m_switch, m_loadedBlock));
    loaded->addWidget(text(QStringLiteral("This switch saves immediately. Switching off stops future use and learning. "
                                          "Save your text changes below; Clear removes the saved profile."),
                           Ink::muted, 11.5, m_loadedBlock));
    // Makes one labelled editor and ties it to one text of the record through a pointer to member,
    // so the same handler serves all three. The outer lambda may capture by reference because it
    // is used only in this constructor; the handler outlives it and so copies the editor and the
    // field.
    auto editor = [&](const QString& title, const QString& identifier, QString HostAPI::PlayerMemoryRecord::*field) {
        auto* block = new QWidget(m_loadedBlock);
        auto* stack = new QVBoxLayout(block);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(Spacing::item);
        // Labelled as every field of the app is, with the kit's section label.
        auto* label = new SectionLabel(title, Ink::muted, block);
        label->setObjectName(QStringLiteral("playerMemory.") + identifier + QStringLiteral(".label"));
        stack->addWidget(label);
        auto* edit = new PlainTextEditor(block);
        edit->setObjectName(QStringLiteral("playerMemory.") + identifier);
        edit->setAccessibleName(title);
        edit->setFixedHeight(120);
        // Tab moves on to the next control, so the keyboard can leave the field; no tab characters
        // can be typed into the memory with it.
        edit->setTabChangesFocus(true);
        outlineField(edit);
        stack->addWidget(edit);
        connect(edit, &QPlainTextEdit::textChanged, this, [this, edit, field] {
            const QString typed = edit->text();
            // A signal that leaves the text as m_memory has it is no edit: the success line stays
            // and no copy is asked for.
            if (typed == m_memory.*field)
                return;
            m_memory.*field = typed;
            // A success line goes as soon as the reader types; a problem stays.
            m_message.clear();
            m_copy->changed();
            refresh();
        });
        loaded->addWidget(block);
        return edit;
    };
    m_preferences = editor(QStringLiteral("My preferences"), QStringLiteral("preferences"),
                           &HostAPI::PlayerMemoryRecord::preferences);
    m_about = editor(QStringLiteral("Personal context (optional)"), QStringLiteral("about"),
                     &HostAPI::PlayerMemoryRecord::about);
    m_learned = editor(QStringLiteral("Learned preferences"), QStringLiteral("learned"),
                       &HostAPI::PlayerMemoryRecord::learned);
    loaded->addWidget(text(QStringLiteral("Only share personal context you want used to guide fiction. It is not "
                                          "added to story exports."),
                           Ink::muted, 11.5, m_loadedBlock));
    auto* buttons = new QHBoxLayout;
    auto* saveMemory = EmberButton::primary(QStringLiteral("Save memory"), m_loadedBlock);
    saveMemory->setObjectName(QStringLiteral("playerMemory.save"));
    auto* clearMemory = new EmberButton(QStringLiteral("Clear memory"), {.tint = Tint::danger, .filled = false},
                                        m_loadedBlock);
    clearMemory->setObjectName(QStringLiteral("playerMemory.clear"));
    buttons->addWidget(saveMemory);
    buttons->addWidget(clearMemory);
    buttons->addStretch(1);
    loaded->addLayout(buttons);
    column->addWidget(m_loadedBlock);
    whole->addWidget(new ScrollPane(page, Clock::system(), this), 1);

    connect(m_done, &QAbstractButton::clicked, this, &PlayerMemoryView::done);
    // The bar's Save and the one below the editors do the same thing, but refresh() ties only this
    // one to there being unsaved text.
    connect(m_saveToolbar, &QAbstractButton::clicked, this, [this] { save(false); });
    connect(saveMemory, &QAbstractButton::clicked, this, [this] { save(false); });
    connect(clearMemory, &QAbstractButton::clicked, this, &PlayerMemoryView::confirmClear);
    connect(reload, &QAbstractButton::clicked, this, &PlayerMemoryView::reload);
    // The switch shows the saved flag; the answer brings a new one.
    connect(m_switch, &ToggleSwitch::toggleRequested, this, [this](bool wanted) { switchTo(wanted); });
    if (parent) {
        // The window is looked up once, here, so the parent must already be inside the window that
        // will show the editor. Without a parent there is no guard, and closeSheet() has nothing
        // to close.
        m_guarded = parent->window();
        m_guarded->installEventFilter(this);
    }
    // Gives every block its first state, with the editors hidden until a record is there. The read
    // itself waits for showEvent().
    refresh();
}

// The flush has to happen in this body: its callback reads m_memory and m_saved, and m_copy, a
// child object, is deleted only by the base class, when those members are already gone.
PlayerMemoryView::~PlayerMemoryView()
{
    // Closing the editor stops its read; buttons' requests run to their end.
    m_appearing.cancel();
    // What was typed last is kept, or the copy goes when nothing is unsaved.
    m_copy->flush();
}

// Counts characters as a reader sees them, not UTF-16 units: an "e" followed by a combining accent
// is two units but counts as one. The finder starts at 0, so for "ab" it stops at 1 and at 2 and
// then returns -1, which gives 2.
qsizetype PlayerMemoryView::characterCount(const QString& text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// The bounds are inclusive: 6,000 characters of preferences pass and 6,001 do not. Each text is
// measured by itself, so a short one leaves no extra room for another.
bool PlayerMemoryView::withinLimits(const HostAPI::PlayerMemoryRecord& record)
{
    return characterCount(record.preferences) <= 6000 && characterCount(record.learned) <= 6000
           && characterCount(record.about) <= 12000;
}

// False until a record has been read, so closing during a failed or unstarted load asks nothing.
// The comparison is the record's own ==, not sameTexts(), which is the rule given to m_session.
bool PlayerMemoryView::isDirty() const
{
    return m_loaded && !(m_memory == m_saved);
}

// Runs at every showing, but reads only while no record is there; after a failed read, showing the
// editor again therefore makes another attempt. The returned task is dropped, since a QCoro task
// starts at once and runs on without its handle.
void PlayerMemoryView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_loaded && !m_busy)
        load();
}

bool PlayerMemoryView::eventFilter(QObject* watched, QEvent* event)
{
    // Escape, the close button and File › Quit never drop unsaved text: while
    // it saves the sheet stays; with unsaved text they ask the discard
    // question, as Done does.
    // Asked of every event the sheet gets: whether the text is unsaved is
    // only asked for the two that close it.
    const bool closing = event->type() == QEvent::Close ||
                         (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape);
    if (watched == m_guarded && closing && (m_busy || isDirty())) {
        // A close event starts out accepted, so swallowing it is not enough: unless it is ignored,
        // the window would still close.
        if (event->type() == QEvent::Close)
            event->ignore();
        // During a request the event is just swallowed. There is nothing to ask yet, since the
        // answer may settle whether the text is saved.
        if (!m_busy)
            confirmDiscard(false);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Makes the host's record the new starting point everywhere at once: the working texts, the saved
// ones, the session's and the editors. Whatever was typed is replaced, so callers must be done
// with the draft. It does not call refresh(); that is left to the caller.
void PlayerMemoryView::adopt(const HostAPI::PlayerMemoryRecord& record)
{
    m_memory = record;
    m_saved = record;
    m_session.saved(record);
    for (auto [edit, text] : {std::pair{m_preferences, &record.preferences}, std::pair{m_about, &record.about},
                              std::pair{m_learned, &record.learned}}) {
        // These texts come from the host and are no typing: with the signals on, a difference seen
        // by the handler would clear the message and ask for a new copy.
        const QSignalBlocker quiet(edit);
        edit->setText(*text);
    }
}

// Puts the texts kept at an earlier opening back as unsaved work. It must follow adopt(), which
// has set the flag, the revision and m_saved from the host's record; only the three texts are
// replaced here. A missing copy, or one with the same texts as the host's, changes nothing.
void PlayerMemoryView::restoreCopy(const HostAPI::PlayerMemoryRecord& record)
{
    const std::optional<HostAPI::PlayerMemoryRecord> copy =
        m_store.draftStore().read<HostAPI::PlayerMemoryRecord>(m_store.draftIdentity(), QString(),
                                                               DraftEditor::playerMemory);
    if (!copy || sameTexts(*copy, record))
        return;
    // The texts are the reader's; the flag and the revision are the host's.
    for (auto [edit, text] : {std::pair{m_preferences, &copy->preferences}, std::pair{m_about, &copy->about},
                              std::pair{m_learned, &copy->learned}}) {
        const QSignalBlocker quiet(edit);
        edit->setText(*text);
    }
    m_memory.preferences = copy->preferences;
    m_memory.about = copy->about;
    m_memory.learned = copy->learned;
    // With a copy made at revision 4 and a record now at 5, the reader sees the host's texts next
    // to the draft. At equal revisions the draft simply comes back as unsaved.
    if (copy->revision != record.revision) {
        // Saved elsewhere since the copy was made: never saved over unseen.
        m_theirs->setOther(spelledOut(record));
    }
}

void PlayerMemoryView::forgetCopy()
{
    // No copy written after this one goes: a pending one would bring the texts back.
    m_copy->drop();
    m_store.draftStore().remove(m_store.draftIdentity(), QString(), DraftEditor::playerMemory);
}

// Shows a given record without asking the host. As it also counts as loaded, showEvent() makes no
// read afterwards, and no kept copy is brought in.
void PlayerMemoryView::showRecord(const HostAPI::PlayerMemoryRecord& record)
{
    adopt(record);
    m_loaded = true;
    refresh();
}

QCoro::Task<> PlayerMemoryView::load()
{
    if (m_busy)
        co_return;
    // The editor can be closed during the wait. The coroutine's frame outlives it, so after
    // co_await members are reached only through this pointer, once it has been tested; the client
    // is held by a shared pointer for the same reason.
    QPointer<PlayerMemoryView> self(this);
    m_problem.reset();
    m_message.clear();
    setBusy(true);
    const std::shared_ptr<StoryClientApi> client = m_client;
    const CancelToken cancel = m_appearing;
    // Named, so no temporary of the call lives across the wait.
    QCoro::Task<std::optional<HostAPI::PlayerMemoryRecord>> recordCall =
        runHostCall(HostCall::Ticket::of(self), client->playerMemory(cancel),
                    {.store = &m_store, .tell = [self](const std::exception_ptr&) { self->m_problem = kLoadFailed; }});
    const std::optional<HostAPI::PlayerMemoryRecord> record = co_await std::move(recordCall);
    if (!self)
        co_return;
    // Closing the editor cancels its read; that shows nothing.
    if (record && !cancel.isCancelled()) {
        // Only the first read may bring back a kept copy. A later one follows a discard, or a
        // moment with nothing unsaved, and should show the host's texts as they are.
        const bool first = !self->m_loaded;
        self->adopt(*record);
        self->m_loaded = true;
        if (first)
            self->restoreCopy(*record);
    }
    self->setBusy(false);
}

// Saves the flag alone and leaves the reader's draft out of it. Asking for the state already saved
// returns at once, without a request.
QCoro::Task<> PlayerMemoryView::switchTo(bool enabled)
{
    if (!m_loaded || m_busy || enabled == m_saved.enabled)
        co_return;
    QPointer<PlayerMemoryView> self(this);
    m_problem.reset();
    m_message.clear();
    setBusy(true);
    // Built from m_saved, not m_memory: unsaved texts must not reach the host because a switch was
    // flipped.
    HostAPI::PlayerMemoryRecord body = m_saved;
    body.enabled = enabled;
    const std::shared_ptr<StoryClientApi> client = m_client;
    // Named, so no temporary of the call lives across the wait.
    QCoro::Task<std::optional<HostAPI::PlayerMemoryRecord>> answerCall = runHostCall(
        HostCall::Ticket::of(self), client->savePlayerMemory(body, false, CancelToken()), {.store = &m_store, .tell = [self](const std::exception_ptr&) {
            self->m_problem = QStringLiteral("Could not change the switch. Preference memory is still ")
                              + (self->m_saved.enabled ? QStringLiteral("on") : QStringLiteral("off"))
                              + QStringLiteral(". Reload and try again.");
        }});
    const std::optional<HostAPI::PlayerMemoryRecord> answer = co_await std::move(answerCall);
    if (!self)
        co_return;
    if (answer) {
        self->m_saved = *answer;
        // The draft takes over only the flag and the revision. Its texts and the editors stay as
        // typed, and still count as unsaved if they differ from m_saved.
        self->m_memory.enabled = answer->enabled;
        self->m_memory.revision = answer->revision;
        self->m_message = enabled ? QStringLiteral("Preference memory is on.") : QStringLiteral("Preference memory is off.");
        // An unsaved draft goes with the revision it will now be saved over.
        self->m_copy->changed();
    }
    // On failure m_saved is unchanged, so the refresh in here sets the switch back to where the
    // host has it.
    self->setBusy(false);
}

// Sends the draft, or with clear asks the host to remove the memory. A plain save goes in up to
// three steps: read what the host holds, send the draft, and read again if no answer came.
// Clearing skips the limits and both reads, because it is meant to replace whatever is there. When
// nothing was saved, the draft stays in the editors.
QCoro::Task<> PlayerMemoryView::save(bool clear)
{
    if (m_busy)
        co_return;
    if (!clear && !withinLimits(m_memory)) {
        m_problem = kLimits;
        // Nothing has been sent and setBusy() has not run, so the problem has to be drawn here.
        refresh();
        co_return;
    }
    QPointer<PlayerMemoryView> self(this);
    m_problem.reset();
    m_message.clear();
    setBusy(true);
    // A copy of its own, so that the later reads are compared with exactly the texts that were
    // sent.
    HostAPI::PlayerMemoryRecord draft = m_memory;
    const std::shared_ptr<StoryClientApi> client = m_client;
    StoryStore* store = &m_store;
    // The memory as the host holds it now; none when it could not be read.
    // A refused key signs the reader out, and nothing more is sent with it.
    bool refused = false;
    // Used before and after sending. It clears refused first, so the flag tells about the latest
    // read only; the references are good across the waits because what they name lives in this
    // coroutine's frame.
    const auto read = [&]() {
        refused = false;
        return runHostCall(HostCall::Ticket(), client->playerMemory(CancelToken()),
                           {.store = store, .tell = [&refused](const std::exception_ptr& error) {
                                refused = refusesAccess(error);
                            }});
    };
    if (!clear) {
        // Another window may have saved the memory since this one read it,
        // and that is never saved over unseen.
        // Named, so no temporary of the call lives across the wait.
        QCoro::Task<std::optional<HostAPI::PlayerMemoryRecord>> nowCall = read();
        const std::optional<HostAPI::PlayerMemoryRecord> now = co_await std::move(nowCall);
        if (!self)
            co_return;
        if (refused) {
            self->m_problem = kSaveFailed;
            self->setBusy(false);
            co_return;
        }
        // A read that failed without a refusal does not stop the save: the draft then goes out
        // with the revision it already has.
        if (now) {
            const HostCopy::Now found = self->m_session.beforeSave(*now, draft);
            if (found == HostCopy::Now::changedElsewhere) {
                // Seen now: a second Save saves the draft over it.
                self->m_session.seen(*now);
                // The host's version becomes m_saved, which "Use this memory" copies from, and the
                // draft gets its revision. The editors are left alone, and this Save ends without
                // sending anything.
                self->m_saved = *now;
                self->m_memory.revision = now->revision;
                self->m_theirs->setOther(spelledOut(*now));
                self->setBusy(false);
                co_return;
            }
            if (found == HostCopy::Now::readersOwn) {
                // A save whose answer was lost: the host holds the draft already.
                self->savedAs(*now, QStringLiteral("Saved."));
                self->setBusy(false);
                co_return;
            }
            // The revision may have moved with no change to the texts, which sameTexts() does not
            // count as a difference. If it went from 7 to 8, the draft is sent with 8.
            draft.revision = now->revision;
        }
    }
    // Named, so no temporary of the call lives across the wait.
    QCoro::Task<std::optional<HostAPI::PlayerMemoryRecord>> answerCall =
        runHostCall(HostCall::Ticket::of(self), client->savePlayerMemory(draft, clear, CancelToken()),
                    {.store = store, .tell = [self, &refused](const std::exception_ptr& error) {
                         self->m_problem = kSaveFailed;
                         refused = refusesAccess(error);
                     }});
    std::optional<HostAPI::PlayerMemoryRecord> answer = co_await std::move(answerCall);
    if (!self)
        co_return;
    if (!answer && !clear && !refused) {
        // The answer failed or never came: the host may hold the draft all
        // the same, and then it is saved, not sent again.
        QCoro::Task<std::optional<HostAPI::PlayerMemoryRecord>> afterCall = read();
        const std::optional<HostAPI::PlayerMemoryRecord> after = co_await std::move(afterCall);
        if (!self)
            co_return;
        // The problem set by the failed call is taken back, since the draft did arrive. The record
        // just read then stands in for the lost answer and goes through savedAs() like any other.
        if (self->m_session.tookSent(after, draft)) {
            answer = after;
            self->m_problem.reset();
        }
    }
    if (answer)
        self->savedAs(*answer, clear ? QStringLiteral("Memory cleared and switched off.") : QStringLiteral("Saved."));
    self->setBusy(false);
}

// Ends every successful save. It takes the host's record, not the draft, so the revision for the
// next save is the host's. The kept copy and the notice about another version go as well, as both
// are settled. The caller's setBusy(false) then draws the result.
void PlayerMemoryView::savedAs(const HostAPI::PlayerMemoryRecord& record, const QString& message)
{
    adopt(record);
    forgetCopy();
    m_theirs->setOther(std::nullopt);
    m_message = message;
}

void PlayerMemoryView::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

// Derives what is visible, enabled and written from the state, and changes none of that state, so
// it can be called after any change and as often as needed. Code that sets a message, a problem or
// a record must see to it that this runs afterwards.
void PlayerMemoryView::refresh()
{
    const bool dirty = isDirty();
    m_content->setEnabled(!m_busy);
    m_progress->setVisible(m_busy);
    m_progressLabel->setText(m_loaded ? QStringLiteral("Saving\u2026") : QStringLiteral("Loading memory\u2026"));
    m_unsaved->setVisible(dirty);
    m_status->setText(m_message);
    m_status->setVisible(!m_message.isEmpty());
    m_problemLabel->setText(m_problem.value_or(QString()));
    m_problemBlock->setVisible(m_problem.has_value());
    ProblemVoice::of(m_problemLabel)->follow();
    m_loadedBlock->setVisible(m_loaded);
    // Always the host's flag, not the reader's wish: the switch moves only once switchTo() has its
    // answer.
    m_switch->setOn(m_saved.enabled);
    m_done->setEnabled(!m_busy);
    m_saveToolbar->setEnabled(!m_busy && dirty);
}

void PlayerMemoryView::closeSheet()
{
    // A dialog is ended through done(), which does not bring the close event to eventFilter(). A
    // confirmed discard can thus close it although the typed texts are still in m_memory.
    if (auto* dialog = qobject_cast<QDialog*>(m_guarded.data()))
        dialog->done(QDialog::Accepted);
    else if (m_guarded)
        m_guarded->close();
}

void PlayerMemoryView::done()
{
    if (m_busy)
        return;
    if (isDirty())
        confirmDiscard(false);
    else
        closeSheet();
}

// With unsaved text the question comes first, and its "Discard changes" button starts the read;
// otherwise the read starts at once. This is also the way to try again after a failed first load.
void PlayerMemoryView::reload()
{
    if (m_busy)
        return;
    if (isDirty())
        confirmDiscard(true);
    else
        load();
}

// Asks before typed text is lost; reload chooses what follows a yes, reading again or closing.
// Only one question is up at a time, so pressing Escape repeatedly does not stack boxes.
void PlayerMemoryView::confirmDiscard(bool reload)
{
    if (m_confirmation)
        return;
    QMessageBox* box = plainMessageBox(QMessageBox::Warning, QStringLiteral("Discard unsaved preferences?"), QString(),
                                       this);
    box->setObjectName(QStringLiteral("playerMemory.discardBox"));
    QPushButton* discard = box->addButton(QStringLiteral("Discard changes"), QMessageBox::DestructiveRole);
    discard->setObjectName(QStringLiteral("playerMemory.discard"));
    QPushButton* keep = box->addButton(QStringLiteral("Keep editing"), QMessageBox::RejectRole);
    keep->setObjectName(QStringLiteral("playerMemory.keepEditing"));
    box->setEscapeButton(keep);
    // Enter and Escape both land on keeping the text, so losing it takes a deliberate press of the
    // other button.
    box->setDefaultButton(keep);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(discard, &QAbstractButton::clicked, this, [this, reload] {
        // The kept copy goes first; left in the store, it would bring the discarded texts back at
        // the next opening.
        forgetCopy();
        if (reload)
            load();
        else
            closeSheet();
    });
    m_confirmation = box;
    // open() returns at once, and the answer arrives through the button's signal; the box deletes
    // itself when it closes.
    box->open();
}

// Clearing removes the host's texts and the reader's unsaved ones together, so it is asked about
// even when nothing is unsaved. It shares m_confirmation with the discard question, so the two
// never show at once.
void PlayerMemoryView::confirmClear()
{
    if (m_confirmation || m_busy)
        return;
    QMessageBox* box = plainMessageBox(QMessageBox::Warning,
                                       QStringLiteral("Remove all saved player memory and switch it off?"), QString(),
                                       this);
    box->setObjectName(QStringLiteral("playerMemory.clearBox"));
    QPushButton* remove = box->addButton(QStringLiteral("Remove saved memory"), QMessageBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("playerMemory.clearConfirm"));
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("playerMemory.clearCancel"));
    box->setEscapeButton(cancel);
    box->setDefaultButton(cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Cancel needs no handler: closing the box leaves everything as it was.
    connect(remove, &QAbstractButton::clicked, this, [this] { save(true); });
    m_confirmation = box;
    box->open();
}
