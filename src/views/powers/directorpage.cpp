/*
 * Builds the page that steers the next passage and carries out what the reader picks on it. Every
 * change of story, generation or connection runs through refresh(), which works out afresh which
 * rows can be pressed and which notes show. A press goes to direct(), which either forks a new
 * path from an earlier passage or hands the move to the store. The direction and the story focus
 * each have a RecoveryCopy that reads its field when it writes, so the field, the marks beside it
 * and the stored draft must be changed together. The coroutines outlive waits in which the page
 * may be destroyed, so they work from local copies and check a QPointer before touching the page
 * again.
 */
#include "powers/directorpage.h"

#include "common/changedelsewhere.h"
#include "common/hostcall.h"
#include "inklabel.h"
#include "disclosure.h"
#include "drafting/directiondraft.h"
#include "drafting/draftstore.h"
#include "drafting/recoverycopy.h"
#include "emberbutton.h"
#include "fonts.h"
#include "inkfield.h"
#include "kit.h"
#include "powers/powertask.h"
#include "prose.h"
#include "settingscontracts.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "story/pendingaction.h"
#include "storyclient.h"
#include "storystore.h"
#include "symbols.h"
#include "theme.h"
#include "tint.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Holds bare pointers to string literals, so an entry costs nothing to copy and stays valid for
// the whole run. The title and detail are read as UTF-8, the symbol name as Latin-1.
struct IntentText {
    Domain::DirectorIntent intent;
    const char* title;
    const char* detail;
    const char* symbol;
};

// The order here is the order of the rows on the page. Each intent is also the key of its row in
// m_rows, so an intent listed twice would show two rows while refresh() reached just the later
// one.
constexpr IntentText intents[] = {
    {Domain::DirectorIntent::stay, "Stay here", "Add detail without moving to a new scene.",
     "pause"},
    {Domain::DirectorIntent::delegate, "Let them decide",
     "Let the other characters take the initiative.", "person.2"},
    {Domain::DirectorIntent::retone, "Rewrite this passage",
     "Try a different treatment. The original version is kept.", "arrow.triangle.branch"},
    {Domain::DirectorIntent::quieter, "Lower the intensity",
     "Continue with less tension or action.", "leaf"},
    {Domain::DirectorIntent::rest, "Pause here", "Write a stopping point for this scene.", "moon"},
};

// One intent: its symbol, a serif title over a muted detail, and an arrow, on
// a raised rounded card that answers presses anywhere on it.
class IntentRow final : public QAbstractButton
{
public:
    // The words are child labels in a layout, while the card, symbol and arrow are painted by
    // paintEvent(). The two agree through the margins set here, so a change to one needs the same
    // change in the other.
    IntentRow(const IntentText& text, QWidget* parent)
        : QAbstractButton(parent), m_symbol(QString::fromLatin1(text.symbol))
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* row = new QHBoxLayout(this);
        // Leaves room for what is painted. On the left 16 + 22 + 14 = 52: the inset, the symbol's
        // width and a gap. On the right 16 + 12 + 8 = 36: the inset, the arrow's width and a gap.
        row->setContentsMargins(16 + 22 + 14, 16, 16 + 12 + 8, 16);
        auto* column = new QVBoxLayout;
        column->setSpacing(Spacing::snug);
        m_title = new InkLabel(QString::fromUtf8(text.title), Fonts::prose(TypeScale::title),
                               Ink::prose, this);
        m_detail = new InkLabel(QString::fromUtf8(text.detail), Fonts::ui(TypeScale::note),
                                Ink::muted, this);
        m_detail->setWordWrap(true);
        // The labels cover much of the card. Without this they would be the widgets under the
        // pointer, and not the button itself.
        for (QLabel* label : {m_title, m_detail})
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(m_title);
        column->addWidget(m_detail);
        row->addLayout(column, 1);
        // The button's own text is not painted, as paintEvent() leaves it out; the title label
        // shows the words.
        setText(QString::fromUtf8(text.title));
        setAccessibleName(QString::fromUtf8(text.title));
        setAccessibleDescription(QString::fromUtf8(text.detail));
        setMinimumHeight(78);
    }

    // 78 is the floor here, in heightForWidth() and in the minimum height, so the three must
    // change together.
    QSize sizeHint() const override { return layout()->sizeHint().expandedTo(QSize(0, 78)); }
    bool hasHeightForWidth() const override { return true; }
    // The detail wraps, so a narrow row needs more height. A layout that asks for 60 still gets
    // 78, and one that asks for 96 gets 96.
    int heightForWidth(int width) const override
    {
        return std::max(78, layout()->heightForWidth(width));
    }

protected:
    void changeEvent(QEvent* event) override
    {
        // Passed on in both directions: a child disabled by its own setEnabled(false) stays
        // disabled when its parent is enabled again, so it needs the matching setEnabled(true).
        if (event->type() == QEvent::EnabledChange) {
            const bool on = isEnabled();
            m_title->setEnabled(on);
            m_detail->setEnabled(on);
        }
        QAbstractButton::changeEvent(event);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool on = isEnabled();
        // Pressed is tested first, then disabled. The opacity covers what this painter draws, not
        // the labels, which paint themselves.
        p.setOpacity(isDown() ? 0.78 : on ? 1.0 : 0.5);
        Kit::fillRounded(p, QRectF(rect()), 12, Ink::raised.resolve());
        if (hasFocus())
            Kit::strokeRounded(p, QRectF(rect()), 12, Theme::paletteFor(this).base.resolve());
        // The box begins at 16 and ends at 38, which leaves 14 before the text starts at 52.
        const QRectF symbolBox(16, 16 + 2, 22, 22);
        Symbols::paint(&p, symbolBox, m_symbol, Ink::ember.resolve());
        const QRectF arrow(width() - 16 - 12, 16 + 4, 12, 12);
        Symbols::paint(&p, arrow, QStringLiteral("arrow.up.right"), Ink::muted.resolve());
    }

private:
    QString m_symbol;
    QLabel* m_title;
    QLabel* m_detail;
};

} // namespace

// Depends on nothing but its arguments. While a passage is being generated it refuses every
// intent; on a ready story without a passage it refuses retone alone, since there is nothing to
// rewrite.
bool DirectorPage::rowEnabled(Domain::DirectorIntent intent, const RowState& state)
{
    if (state.busy || state.generating || !state.ready || state.passageGone)
        return false;
    return intent != Domain::DirectorIntent::retone || state.hasTurn;
}

// With no story, or one in another game mode, the link reads as an optional extra.
QString DirectorPage::tabletopTitle(const std::optional<Domain::Story>& story)
{
    return story && story->settings.gameMode == QLatin1String("tabletop")
               ? QStringLiteral("Character sheets & dice")
               : QStringLiteral("Tabletop · optional");
}

// The context must bring a store or a still story, because refresh() asks the store for its
// connection when there is no still story. All the widgets are made before the first refresh(),
// which touches most of them.
DirectorPage::DirectorPage(PowersContext context, QWidget* parent)
    : AuthorPage(parent), m_context(std::move(context))
{
    add(new AuthorHeading(QStringLiteral("Direct the next passage"),
                          QStringLiteral("Choose an action or describe what should happen.")));
    m_direction = new InkField(QStringLiteral("Your direction"),
                               QStringLiteral("Describe the change you want"), LineRange{2, 5},
                               QStringLiteral("author.direction"));
    add(m_direction);
    m_earlierNote = new InkLabel(
        QStringLiteral("A direction from this passage starts another path. This one stays intact."),
        Fonts::ui(TypeScale::note), Ink::muted, nullptr);
    m_earlierNote->setWordWrap(true);
    add(m_earlierNote);
    m_goneWarning =
        new InkLabel(QStringLiteral("This passage is no longer on the current path. Check "
                                    "Saved points for an earlier version."),
                     Fonts::ui(TypeScale::body), Tint::danger, nullptr);
    m_goneWarning->setWordWrap(true);
    add(m_goneWarning);

    auto* rows = new QVBoxLayout;
    rows->setSpacing(Spacing::row);
    for (const IntentText& text : intents) {
        auto* row = new IntentRow(text, nullptr);
        row->setObjectName(QStringLiteral("author.direct.") + wire::rawValue(text.intent));
        // Copied out for the lambda, which runs long after this turn of the loop. The task that
        // direct() returns is let go on a click: a QCoro task starts at once and runs on without
        // its handle.
        const Domain::DirectorIntent intent = text.intent;
        connect(row, &QAbstractButton::clicked, this, [this, intent] { direct(intent); });
        m_rows.insert(intent, row);
        rows->addWidget(row);
    }
    add(rows);
    m_trouble = new TroubleLine(QStringLiteral("author.error"));
    add(m_trouble);
    add(new Rule(0));

    auto* links = new QVBoxLayout;
    links->setSpacing(Spacing::group);
    // Makes one link and returns it. With a screen the link pushes that page; without one it is
    // left unconnected for the caller to wire up.
    auto addLink = [&](const QString& title, const QString& symbol, const QString& id,
                       std::optional<ReaderPowerScreen> screen) {
        EmberButton* link = EmberButton::quiet(title, nullptr, id);
        link->setLeadingSymbol(symbol);
        link->setContentAlignment(Qt::AlignLeft);
        link->setMinimumHeight(44);
        link->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        if (screen) {
            // The lambda keeps the value, as the screen argument is gone once addLink returns.
            const ReaderPowerScreen target = *screen;
            connect(link, &QAbstractButton::clicked, this, [this, target] {
                if (m_context.push)
                    m_context.push(target);
            });
        }
        links->addWidget(link);
        return link;
    };
    addLink(QStringLiteral("Create another path"), QStringLiteral("arrow.triangle.branch"),
            QStringLiteral("author.open.fork"), ReaderPowerScreen::fork);
    m_pathsLink = addLink(QStringLiteral("Paths"), QStringLiteral("arrow.triangle.branch"),
                          QStringLiteral("author.open.paths"), std::nullopt);
    // The map of paths is reached through openPath with just the story's id, not by pushing a
    // page. The story is looked up at the click, so the link follows whichever one is open then.
    connect(m_pathsLink, &QAbstractButton::clicked, this, [this] {
        const auto& story = m_context.openStory();
        if (story && m_context.openPath)
            m_context.openPath(ReaderPathChoice{.storyID = story->id});
    });
    addLink(QStringLiteral("Saved items"), QStringLiteral("bookmark"),
            QStringLiteral("author.open.keepsakes"), ReaderPowerScreen::keepsakes);
    addLink(QStringLiteral("Saved points"), QStringLiteral("clock.arrow.circlepath"),
            QStringLiteral("author.open.places"), ReaderPowerScreen::places);
    addLink(QStringLiteral("Pause"), QStringLiteral("pause"), QStringLiteral("author.open.hearth"),
            ReaderPowerScreen::hearth);
    // A first title for no story; refresh() sets the one that fits the open story.
    m_tabletopLink = addLink(tabletopTitle(std::nullopt), QStringLiteral("dice"),
                             QStringLiteral("author.open.tabletop"), ReaderPowerScreen::tabletop);
    add(links);

    auto* focusBody = new QWidget;
    auto* focusColumn = new QVBoxLayout(focusBody);
    focusColumn->setContentsMargins(0, 12, 0, 0);
    focusColumn->setSpacing(Spacing::group);
    m_current = new InkField(QStringLiteral("Themes to emphasize"),
                             QStringLiteral("For example: trust, rivalry, family"), LineRange{2, 4},
                             QStringLiteral("author.current"));
    focusColumn->addWidget(m_current);
    auto* saveFocusButton = EmberButton::quiet(QStringLiteral("Save focus"));
    saveFocusButton->setObjectName(QStringLiteral("author.current.save"));
    saveFocusButton->setAccessibleName(QStringLiteral("Save focus"));
    connect(saveFocusButton, &QAbstractButton::clicked, this, [this] { saveFocus(); });
    focusColumn->addWidget(saveFocusButton, 0, Qt::AlignLeft);
    m_focusTrouble = new TroubleLine(QStringLiteral("author.current.error"));
    focusColumn->addWidget(m_focusTrouble);
    m_focusTheirs = new ChangedElsewhere({.identifier = QStringLiteral("author.current.theirs"),
                                          .line = QStringLiteral("The story focus was changed elsewhere since you "
                                                                 "opened it. It now reads:"),
                                          .textName = QStringLiteral("The story focus now"),
                                          .take = QStringLiteral("Use this focus"),
                                          .keep = QStringLiteral("or save yours over it.")});
    focusColumn->addWidget(m_focusTheirs);
    // The other text goes into the field before the notice is cleared, since the notice is what
    // holds it.
    connect(m_focusTheirs, &ChangedElsewhere::taken, this, [this] {
        if (const std::optional<QString> other = m_focusTheirs->other())
            m_current->setText(*other);
        m_focusTheirs->setOther(std::nullopt);
    });
    m_focus = new Disclosure(QStringLiteral("Story focus"), std::nullopt, false, focusBody);
    m_focus->setObjectName(QStringLiteral("author.focus"));
    add(m_focus);
    column()->addStretch(1);

    if (StoryStore* store = m_context.store) {
        connect(store, &StoryStore::storyChanged, this, &DirectorPage::refresh);
        connect(store, &StoryStore::generationChanged, this, &DirectorPage::refresh);
        connect(store, &StoryStore::connectionChanged, this, &DirectorPage::refresh);
    }
    refresh();

    // The direction is the story's own, kept as the reader types; a still
    // picture of a story keeps none.
    if (StoryStore* store = m_context.store; store && !m_context.story) {
        // The writer looks up the identity, the story and the field's text when it is called, not
        // when it is made. With no story held it answers true and leaves the draft store alone.
        m_copy = new RecoveryCopy(
            store->clock(),
            [this](RecoveryCopy::Told told) {
                if (m_storyID.isEmpty())
                    return true;
                StoryStore& keeper = *m_context.store;
                return keeper.draftStore().keep(keeper.draftIdentity(), m_storyID, DraftEditor::direction,
                                                fieldDirection(), std::move(told));
            },
            this);
        // Connected before loadDirection() runs, which is why that method must mark its own
        // filling of the field with m_loading.
        connect(m_direction, &InkField::textChanged, this, &DirectorPage::directionEdited);
        connect(store, &StoryStore::directionHandedBack, this, &DirectorPage::takeHandedBackDirection);
        connect(store, &StoryStore::storyChanged, this, &DirectorPage::dropWrittenDirection);
        // Typing not yet written goes to the identity that typed it.
        connect(store, &StoryStore::sessionEnding, m_copy, &RecoveryCopy::flush);
        loadDirection();
    }
}

// Flushes while the page is still whole: both writers read a field of the page, so the last write
// cannot be left until the children are being destroyed.
DirectorPage::~DirectorPage()
{
    if (m_copy)
        m_copy->flush();
    if (m_focusCopy)
        m_focusCopy->flush();
}

// Fills the field from the stored draft, both when the page is made and when the store hands a
// direction back. With no open story it leaves m_storyID as it was.
void DirectorPage::loadDirection()
{
    const auto& story = m_context.openStory();
    if (!story)
        return;
    // Set even when no draft is found, because the writer, forgetDirection() and
    // takeHandedBackDirection() all do nothing while it is empty.
    m_storyID = story->id;
    StoryStore& store = *m_context.store;
    const std::optional<DirectionDraft> copy =
        store.draftStore().read<DirectionDraft>(store.draftIdentity(), m_storyID, DraftEditor::direction);
    if (!copy)
        return;
    // A direction handed back that the host wrote after all is not offered again.
    if (Store::PendingAction::isHandedBackWrittenIn(*copy, *story)) {
        store.draftStore().remove(store.draftIdentity(), m_storyID, DraftEditor::direction);
        return;
    }
    // The marks come back together with the text, since fieldDirection() writes all four as one
    // draft.
    m_handedBackDirector = copy->director;
    m_handedBackAfter = copy->afterTurn;
    m_handedBackVersions = copy->versions;
    // Without this the new text would count as typing, and directionEdited() would wipe the marks
    // restored just above.
    m_loading = true;
    m_direction->setText(copy->text);
    m_loading = false;
}

// Clearing the marks also takes the text out of reach of dropWrittenDirection(), which empties the
// field only while m_handedBackAfter is set.
void DirectorPage::directionEdited()
{
    if (m_loading)
        return;
    // Typed over, the direction is the reader's new one.
    m_handedBackDirector.reset();
    m_handedBackAfter.reset();
    m_handedBackVersions.reset();
    m_copy->changed();
}

void DirectorPage::takeHandedBackDirection(const QString& storyID)
{
    // The store gave up a direction of this story before it was known to be
    // written: an empty field shows it now, not only when the page opens
    // again. Words in the field stay; the copy keeps them.
    if (m_storyID.isEmpty() || storyID != m_storyID || !m_direction->text().trimmed().isEmpty())
        return;
    // The writer is dropped first: anything it still had to write belonged to the blank field, not
    // to the draft about to be read.
    m_copy->drop();
    loadDirection();
}

// Runs on every story change, and m_handedBackAfter tells whether there is anything to look for.
// An ordinary typed direction has no such mark and stays in the field, whatever the story now
// holds.
void DirectorPage::dropWrittenDirection()
{
    const auto& story = m_context.openStory();
    if (!m_handedBackAfter || !story || story->id != m_storyID)
        return;
    // Compares through fieldDirection(), so this test has to come before the marks are reset.
    if (!Store::PendingAction::isHandedBackWrittenIn(fieldDirection(), *story))
        return;
    m_handedBackDirector.reset();
    m_handedBackAfter.reset();
    m_handedBackVersions.reset();
    // Emptying the field is not an edit by the reader, so it must not start a new copy; the stored
    // draft is removed just after.
    m_loading = true;
    m_direction->setText(QString());
    m_loading = false;
    forgetDirection();
}

// Serves both kinds of draft: for words the reader typed, the three marks are empty and the text
// stands alone.
DirectionDraft DirectorPage::fieldDirection() const
{
    return DirectionDraft{.text = m_direction->text(),
                          .director = m_handedBackDirector,
                          .afterTurn = m_handedBackAfter,
                          .versions = m_handedBackVersions};
}

// Removes the stored draft and the marks but leaves the words in the field. A page on a still
// story has no copy, so nothing happens there.
void DirectorPage::forgetDirection()
{
    if (!m_copy || m_storyID.isEmpty())
        return;
    // The writer is dropped before the draft is removed, so that a waiting write does not put the
    // text back.
    m_copy->drop();
    m_handedBackDirector.reset();
    m_handedBackAfter.reset();
    m_handedBackVersions.reset();
    StoryStore& store = *m_context.store;
    store.draftStore().remove(store.draftIdentity(), m_storyID, DraftEditor::direction);
}

// With passages a, b and c, a target of b is earlier and a target of c is not. With no target, no
// story or no passages the answer is false, and direct() then takes the way of the latest passage.
bool DirectorPage::earlier() const
{
    const auto turn = m_context.targetTurn();
    const auto& story = m_context.openStory();
    return turn && story && !story->turns.isEmpty() && turn->id != story->turns.last().id;
}

// Works everything out from the context on each call and keeps no result, so it can be run at any
// time and in any order with the signals.
void DirectorPage::refresh()
{
    const auto& story = m_context.openStory();
    const auto turn = m_context.targetTurn();
    // A page opened for no particular passage has no turnID and so cannot lose it. With a turnID,
    // finding no turn means that passage has left the path.
    const bool gone = m_context.turnID && !turn;
    m_earlierNote->setVisible(earlier());
    m_goneWarning->setVisible(gone);
    // A still story counts as ready without a connection, and that test comes first so that the
    // store is not consulted for it.
    const RowState state{.busy = m_busy,
                         .generating = m_context.isGenerating(),
                         .ready = m_context.story || m_context.store->connection().isReady(),
                         .passageGone = gone,
                         .hasTurn = turn.has_value()};
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
        it.value()->setEnabled(rowEnabled(it.key(), state));
    m_pathsLink->setVisible(story.has_value());
    const QString tabletop = tabletopTitle(story);
    m_tabletopLink->setText(tabletop);
    m_tabletopLink->setAccessibleName(tabletop);
}

// Goes through refresh(), because ending a wait must not enable rows that another state still
// holds back, such as a passage being generated.
void DirectorPage::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

void DirectorPage::setTrouble(const QString& text)
{
    m_trouble->setTrouble(text);
}

// The focus is loaded at the first showing and not again. Coming back from another page keeps what
// was typed, and a second load would make a second writer for the same field.
void DirectorPage::showEvent(QShowEvent* event)
{
    AuthorPage::showEvent(event);
    if (m_initialized)
        return;
    loadFocus();
    m_initialized = true;
}

void DirectorPage::hideEvent(QHideEvent* event)
{
    // The sheet closed or another page went on top: what was typed is kept
    // now, so the page opened next finds it.
    if (m_copy)
        m_copy->flush();
    if (m_focusCopy)
        m_focusCopy->flush();
    AuthorPage::hideEvent(event);
}

// Sends the chosen move with the typed direction. A failure before the move is handed over leaves
// the words and their copy in place, so the reader can try again.
QCoro::Task<> DirectorPage::direct(Domain::DirectorIntent intent)
{
    if (m_busy)
        co_return;
    QPointer<DirectorPage> self(this);
    // The task keeps its own copy: the way out belongs to the presentation, not the page.
    const PowersContext context = m_context;
    // Taken before the first wait, so typing during a wait does not change what is sent.
    const QString text = m_direction->text();
    setBusy(true);
    setTrouble(QString());

    if (earlier()) {
        // The target is known to exist here, as earlier() was just true and nothing has been
        // awaited since.
        const QString turnID = context.targetTurn()->id;
        QString storyID;
        // The page stays busy until the path is handed on.
        // Named, so no temporary of the call lives across the wait.
        QCoro::Task<bool> running = runPowerTask({.page = this, .line = m_trouble}, [&]() -> QCoro::Task<> {
            QCoro::Task<QString> forking = context.store->forkReaderStory(std::nullopt, turnID);
            storyID = co_await std::move(forking);
        });
        const bool forked = co_await std::move(running);
        // The stored copy is still there, as it is forgotten only once the new path exists.
        if (!forked) {
            if (self)
                self->setBusy(false);
            co_return;
        }
        // The direction goes on with the new path: this story's copy goes.
        if (self)
            self->forgetDirection();
        // Uses the task's own context, so the new path opens even if the page is gone by now. The
        // call may itself take the page down, hence the fresh check after it.
        if (context.openPath)
            context.openPath(
                ReaderPathChoice{.storyID = storyID, .direction = intent, .text = text});
        if (self)
            self->setBusy(false);
        co_return;
    }

    co_await context.store->flushPendingErase();
    // Looked up after the wait, since the path may have lost this passage in the meantime.
    const auto turn = context.targetTurn();
    if (context.turnID && !turn) {
        if (self) {
            self->setTrouble(QStringLiteral("This passage is no longer on the current path."));
            self->setBusy(false);
        }
        co_return;
    }
    // The store would drop a move it cannot take now; keep the reader's text instead.
    StoryStore& store = *context.store;
    // A rewrite needs a passage to work on; the other moves need the store to accept them. Either
    // way a story must be open and nothing may be generating.
    const bool admitted =
        store.story() && !store.isGenerating() &&
        (intent == Domain::DirectorIntent::retone ? !store.story()->turns.isEmpty() : store.acceptsMove());
    if (!admitted) {
        if (self) {
            self->setTrouble(QStringLiteral("Let this passage finish first."));
            self->setBusy(false);
        }
        co_return;
    }
    // Sent, the direction leaves the page's copy: the store keeps a move
    // until the host has written it, and hands it back if it gives it up.
    if (self)
        self->forgetDirection();
    // A rewrite goes to the latest passage through its own call; the other four intents are sent
    // as a continuation that carries the intent.
    if (intent == Domain::DirectorIntent::retone)
        store.retryLatest(Domain::DirectorIntent::retone, text);
    else
        store.send(Domain::ActionMode::continue_, text, intent);
    if (context.leave)
        context.leave();
    if (self)
        self->setBusy(false);
}

// Fills the field with the host's focus first, then lets a recovery copy replace it if there is
// one worth taking.
void DirectorPage::loadFocus()
{
    const auto& story = m_context.openStory();
    const QString now = story ? story->seed.current : QString();
    m_current->setText(now);
    // A still picture of a story keeps no copy and saves nothing.
    StoryStore* store = m_context.store;
    if (!story || !store || m_context.story)
        return;
    m_focusStoryID = story->id;
    // Remembers the host's text as the field was opened with it, so a save can tell whether it has
    // changed since.
    m_focusSession.emplace(story->id, now, HostCopy::sameTrimmed);
    const std::optional<KeptText> copy =
        store->draftStore().read<KeptText>(store->draftIdentity(), m_focusStoryID, DraftEditor::storyFocus);
    // Weighs three texts: the one typed, the one the host held when typing began, and the one it
    // holds now. If the host's has changed since, it is shown beside the reader's and not lost.
    const HostCopy::Recovery recovery = copy ? HostCopy::recover(copy->text, copy->opened, now) : HostCopy::Recovery{};
    if (recovery.takesCopy) {
        m_current->setText(copy->text);
        if (recovery.changedSince)
            m_focusTheirs->setOther(now);
        // The focus typed is in the open section, in sight.
        m_focus->setStartsOpen(true);
    }
    // Kept as the reader types, after a pause, for a process killed outright.
    m_focusCopy = new RecoveryCopy(
        store->clock(),
        [this](RecoveryCopy::Told told) {
            StoryStore& keeper = *m_context.store;
            if (!m_focusSession || m_focusStoryID.isEmpty())
                return true;
            // The opened text is stored along with the typed one, because the next load needs both
            // to notice a change made in between.
            return keeper.draftStore().keep(keeper.draftIdentity(), m_focusStoryID, DraftEditor::storyFocus,
                                            KeptText{.text = m_current->text(), .opened = *m_focusSession->opened()},
                                            std::move(told));
        },
        this);
    // Connected after the field is filled, so neither setText above counts as typing and no
    // loading flag is needed here.
    connect(m_current, &InkField::textChanged, m_focusCopy, &RecoveryCopy::changed);
    connect(store, &StoryStore::sessionEnding, m_focusCopy, &RecoveryCopy::flush);
}

// Settles a save in every place that tracks it: the session, the notice, the writer and the stored
// draft. It is given the text that was sent, not the field's present one, since the reader may
// have typed on during the wait.
void DirectorPage::focusSaved(const QString& saved)
{
    if (m_focusSession)
        m_focusSession->seen(saved);
    m_focusTheirs->setOther(std::nullopt);
    if (m_focusCopy)
        m_focusCopy->drop();
    StoryStore* store = m_context.store;
    if (store && !m_focusStoryID.isEmpty())
        store->draftStore().settleSaved<KeptText>(store->draftIdentity(), m_focusStoryID, DraftEditor::storyFocus,
                                                  saved.trimmed());
}

// Reads the host's focus, sends the new one only if that is still called for, and reads again if
// the sending failed. Without a session or a store the first reading is skipped.
QCoro::Task<> DirectorPage::saveFocus()
{
    const QString focus = m_current->text();
    m_focusTrouble->setTrouble(QString());
    QPointer<DirectorPage> self(this);
    StoryStore* store = m_context.store;
    if (m_focusSession && store) {
        // The focus as the host holds it now: another window may have
        // changed it since this page showed it, or taken this very text from
        // an answer that never came.
        const std::shared_ptr<StoryClientApi> client = sessionClient(*store);
        // Named, so no temporary of the call lives across the wait.
        QCoro::Task<std::optional<HostAPI::TurnPageResponse>> reading = runHostCall(
            HostCall::Ticket::of(this), client->storyPage(m_focusStoryID, CancelToken()),
            {.store = store, .tell = [self](const std::exception_ptr& error) {
                 if (self)
                     self->m_focusTrouble->setTrouble(QStringLiteral("Your story focus was not saved. ") +
                                                      userText(error));
             }});
        const std::optional<HostAPI::TurnPageResponse> page = co_await std::move(reading);
        // Without the host's answer nothing is sent, and the typed focus stays in the field.
        if (!self || !page)
            co_return;
        // An answer that carries no story gives nothing to compare, so it is treated as unchanged
        // and the save goes on.
        const std::optional<QString> now =
            page->story ? std::optional<QString>(page->story->seed.current) : std::nullopt;
        const HostCopy::Now found = now ? m_focusSession->beforeSave(now, focus) : HostCopy::Now::unchanged;
        // Say the field opened on "trust", the host now holds "rivalry" and the reader typed
        // "family". This Save shows "rivalry" and stops; the next one finds it already seen and
        // sends "family".
        if (found == HostCopy::Now::changedElsewhere) {
            // Seen now: a second Save saves over it, as the reader chooses.
            m_focusSession->seen(*now);
            m_focusTheirs->setOther(*now);
            co_return;
        }
        // The host already holds the typed text, so the store is brought up to date and no second
        // request is made.
        if (found == HostCopy::Now::readersOwn) {
            co_await store->refreshStory();
            if (self)
                self->focusSaved(focus);
            co_return;
        }
    }
    // Told beside the field, as not saved; the typed focus stays in it.
    const auto tell = [this](const QString& text) {
        m_focusTrouble->setTrouble(QStringLiteral("Your story focus was not saved. ") + text);
    };
    // Named, so no temporary of the call lives across the wait.
    QCoro::Task<bool> running = runPowerTask({.page = this, .tell = tell}, [&]() -> QCoro::Task<> {
        StoryStore::ReaderChange change =
            [focus](StoryClientApi& client, Domain::Story story, CancelToken cancel) -> QCoro::Task<Domain::Story> {
            // Fills in the focus and no other setting, so this request names no new value for the
            // rest.
            HostAPI::UpdateSettingsRequest request;
            request.current = focus;
            co_return co_await client.updateSettings(story.id, std::move(request), std::move(cancel));
        };
        // Named, so no temporary of the call lives across the wait.
        QCoro::Task<> changing = m_context.store->changeReader(change);
        co_await std::move(changing);
    });
    const bool saved = co_await std::move(running);
    // The page is checked first, since the session is one of its members. Without a session there
    // is nothing to settle or to compare with.
    if (!self || !m_focusSession || !store)
        co_return;
    if (saved) {
        focusSaved(focus);
        co_return;
    }
    // The answer failed or never came: the host may hold the focus all the
    // same, and then it is saved, not sent again.
    const std::shared_ptr<StoryClientApi> client = sessionClient(*store);
    // Named, so no temporary of the call lives across the wait.
    QCoro::Task<std::optional<HostAPI::TurnPageResponse>> rereading =
        runHostCall(HostCall::Ticket::of(this), client->storyPage(m_focusStoryID, CancelToken()), {.store = store});
    // No way of telling is given for this reading, so if it fails the earlier message that the
    // focus was not saved stays up.
    const std::optional<HostAPI::TurnPageResponse> after = co_await std::move(rereading);
    if (!self || !after || !after->story)
        co_return;
    // The change did arrive and just its answer was lost, so the message is taken back and the
    // save is settled as usual.
    if (m_focusSession->tookSent(after->story->seed.current, focus)) {
        co_await store->refreshStory();
        if (self) {
            self->m_focusTrouble->setTrouble(QString());
            self->focusSaved(focus);
        }
    }
}
