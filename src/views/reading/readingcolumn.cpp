#include "readingcolumn.h"

#include "clickguard.h"
#include "columnlayout.h"

#include "passageactions.h"

#include "fonts.h"
#include "kit.h"
#include "motionpreference.h"
#include "passageview.h"
#include "proseview.h"
#include "readerfoot.h"
#include "readingplace.h"
#include "storyhead.h"

#include <algorithm>
#include <utility>
#include "drafting/draftstore.h"
#include "retire.h"
#include "scrollpane.h"
#include "signalwait.h"
#include "storystore.h"
#include "theme.h"
#include "widthhintbox.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QEvent>
#include <QVariantAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The quiet full-width buttons that widen the window.
QPushButton* pagingButton(const QString& identifier, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(identifier);
    button->setFlat(true);
    button->setFont(Fonts::ui(TypeScale::body));
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto restyle = [button] {
        QPalette p = button->palette();
        p.setColor(QPalette::ButtonText, Ink::muted.resolve());
        p.setColor(QPalette::Button, Qt::transparent);
        button->setPalette(p);
    };
    QObject::connect(&Theme::instance(), &Theme::changed, button, restyle);
    restyle();
    return button;
}

} // namespace

ReadingColumn::ReadingColumn(StoryStore& store, Domain::Story story, QWidget* parent, Build build)
    : QWidget(parent), m_store(store), m_story(std::move(story))
{
    m_actions = new PassageActions(this);
    setObjectName(QStringLiteral("reader.column"));
    setAccessibleName(QStringLiteral("Reading column"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The column's containers hint their widths only (see WidthHintBox): the
    // pane takes the content's height at the hint's width, no more of it than
    // fills its own hint, and the rows are laid out at the widths they take.
    auto* content = new WidthHintBox;
    m_content = content;
    m_content->setAutoFillBackground(false);
    m_pane = new ScrollPane(m_content, Clock::system(), this);
    m_pane->setFrameShape(QFrame::NoFrame);
    m_pane->setAccessibleName(QStringLiteral("Passages"));
    // The passages are read and scrolled from the keyboard here.
    m_pane->setFocusPolicy(Qt::StrongFocus);
    m_pane->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_pane);
    // The bar lies in the margin the column keeps at its side, over nothing
    // but the page: its thumb, moving a little with each line a passage
    // being written gains, draws itself alone.
    m_pane->bar()->setPaintsPage(true);

    // At most 680 wide, centred, 20 at each side.
    auto* centring = new QHBoxLayout(m_content);
    centring->setContentsMargins(20, 0, 20, 0);
    auto* column = new WidthHintBox(m_content);
    column->setMaximumWidth(680);
    centring->addStretch(0);
    centring->addWidget(column, 1);
    centring->addStretch(0);
    auto* whole = new QVBoxLayout(column);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->setSpacing(0);
    // The story head stands above the passages, whatever the window shows.
    m_head = new StoryHead(m_story, column);
    m_head->setContentsMargins(0, 24, 0, 0);
    whole->addWidget(m_head);
    auto* inner = new WidthHintBox(column);
    // The foot grows as a passage is written: the rows above it never make
    // room for it by shrinking (see ColumnLayout).
    m_stack = new ColumnLayout(inner);
    m_stack->setContentsMargins(0, 24, 0, 0);
    m_stack->setSpacing(30);
    whole->addWidget(inner);

    m_earlier = pagingButton(QStringLiteral("reader.earlier"), inner);
    m_later = pagingButton(QStringLiteral("reader.later"), inner);
    m_later->setText(QStringLiteral("Later passages"));
    m_foot = new ReaderFoot(store, inner);
    m_foot->setActions(m_actions);
    m_stack->addWidget(m_earlier);
    m_stack->addWidget(m_later);
    m_stack->addWidget(m_foot);
    // The column's containers draw nothing of their own: growing taller (a
    // passage being written) they leave what they already show alone, and
    // only their rows that move or change are drawn again.
    for (QWidget* container : std::initializer_list<QWidget*>{m_content, column, inner})
        container->setAttribute(Qt::WA_StaticContents);
    m_bottom = new QWidget(column);
    m_bottom->setObjectName(ReaderIDs::bottomAnchor);
    m_bottom->setFixedHeight(ReaderIDs::bottomBand);
    // Room under the last passage, scrolled to; nothing to read.
    Kit::hideFromAccessibility(m_bottom);
    whole->addWidget(m_bottom);
    whole->addStretch(1);

    content->setHeightFloor([this](int width, int enough) { return heightFloor(width, enough); });

    connect(m_earlier, &QAbstractButton::clicked, this, &ReadingColumn::earlierClicked);
    connect(m_later, &QAbstractButton::clicked, this, [this] {
        m_window.showLater();
        reconcile();
        scheduleScroll();
    });

    QScrollBar* bar = m_pane->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &ReadingColumn::takeReading);
    connect(bar, &QScrollBar::rangeChanged, this, &ReadingColumn::takeReading);
    // Rows can settle after a scroll (a height-for-width row measures itself once laid
    // out, a held foot's room reaches the range later): when that moves the target or
    // frees the range that stopped the scroll, it goes on to the target, unless the
    // reader has moved the page meanwhile.
    connect(bar, &QScrollBar::rangeChanged, this, [this] {
        if (!m_settling || m_settling->serial != m_performed)
            return;
        // A target retired meanwhile (unparented, deleted later) has no place here any more.
        if (!holds(m_settling->target)) {
            m_settling.reset();
            return;
        }
        const bool animating = m_animation && m_animation->state() == QAbstractAnimation::Running;
        if (!animating && m_pane->verticalScrollBar()->value() != m_settling->value) {
            m_settling.reset(); // moved since, by the reader
            return;
        }
        const bool moved = m_settling->target->mapTo(m_content, QPoint(0, 0)).y() != m_settling->top;
        if (moved || m_settling->fellShort) {
            m_performed = m_settling->serial - 1;
            m_settling.reset();
            scheduleScroll();
        }
    });
    connect(bar, &QAbstractSlider::actionTriggered, this, [this] {
        m_settling.reset();
        // The reader moves the page: where it is, is theirs again.
        if (m_towardFoot)
            QTimer::singleShot(0, this, &ReadingColumn::arrived);
    });
    m_pane->viewport()->installEventFilter(this);

    connect(&store, &StoryStore::storyChanged, this, &ReadingColumn::storyChanged);
    connect(&store, &StoryStore::pendingEraseChanged, this, &ReadingColumn::storyChanged);
    connect(&store, &StoryStore::generationChanged, this, &ReadingColumn::generationChanged);
    for (auto signal : {&StoryStore::nextTurnPageBeforeChanged, &StoryStore::isLoadingEarlierTurnsChanged,
                        &StoryStore::lastFailureChanged, &StoryStore::lastFailedOriginChanged,
                        &StoryStore::hostNoticeChanged, &StoryStore::protocolNoticeChanged})
        connect(&store, signal, this, &ReadingColumn::refresh);

    m_footInViewWatch.update(true);
    if (build == Build::whole)
        buildRows();
}

void ReadingColumn::buildRows()
{
    if (std::exchange(m_rowsBuilt, true))
        return;
    m_generatingWatch.update(m_store.isGenerating());
    m_writingWatch.update(isWriting());
    m_eraseGoneWatch.update(!m_store.pendingErase());
    storyChanged();
    openAtSavedPlace();
}

// The latest three with the start pinned, then the saved place or the end.
// Runs through without yielding, so no reading interleaves; nothing is noted
// or saved until it is done.
void ReadingColumn::openAtSavedPlace()
{
    m_atFoot = true;
    m_holdsFoot = false;
    m_anchorLoaded = false;
    m_window.openAtLatest();
    const std::optional<ReadingPlace> saved =
        m_store.draftStore().read<ReadingPlace>(m_store.draftIdentity(), m_story.id, DraftEditor::readingAnchor);
    m_readingAnchor = ReadingPlace::opening(saved, m_window.visibleIDs());
    if (m_readingAnchor) {
        m_window.showPassage(*m_readingAnchor, false);
        reconcile();
        scheduleScroll();
    } else {
        reconcile();
        issue(ReaderIDs::bottomAnchor, ScrollRequest::Anchor::bottom, false);
    }
    measureLaterOutOfView();
    m_anchorLoaded = true;
    persistReadingPlace();
}

void ReadingColumn::noteTopPassage()
{
    if (!m_anchorLoaded || m_atFoot)
        return;
    // A scroll not yet performed (the opening's among them) would note the
    // page as it stood before it.
    if (const auto& request = m_window.scrollRequest(); request && request->serial > m_performed)
        return;
    const std::optional<QString> top = m_tops.top(m_window.visibleIDs());
    if (!top || top == m_readingAnchor)
        return;
    setReadingAnchor(top);
}

void ReadingColumn::setReadingAnchor(std::optional<QString> anchor)
{
    if (anchor == m_readingAnchor)
        return;
    m_readingAnchor = std::move(anchor);
    persistReadingPlace();
}

void ReadingColumn::persistReadingPlace()
{
    if (!m_anchorLoaded)
        return;
    const ReadingPlace place{.turnID = m_readingAnchor.value_or(QString()),
                             .latestTurnID = m_story.turns.isEmpty() ? std::nullopt
                                                                      : std::optional(m_story.turns.last().id)};
    // A copy that cannot be written is no matter: the next change tries again.
    // Written off the main thread: the place changes as a passage settles and
    // as the page scrolls, and a synced write held the window up each time.
    m_store.draftStore().saveInBackground(m_store.draftIdentity(), m_story.id, DraftEditor::readingAnchor, place);
}

ReadingColumn::~ReadingColumn()
{
    if (m_animation)
        m_animation->stop();
}

bool ReadingColumn::isWriting() const
{
    return m_store.generation() && !m_store.generation()->prose.revealed.isEmpty();
}

void ReadingColumn::setIllustrationHeight(qreal height)
{
    if (height == m_illustrationHeight)
        return;
    // Every scene image of the rows and the foot follows.
    m_illustrationHeight = height;
    reconcile();
}

QList<PassageView*> ReadingColumn::rows() const
{
    QList<PassageView*> list;
    for (const QString& id : m_order)
        list.append(m_rows.value(id));
    return list;
}

PassageWindow::Writing ReadingColumn::writing() const
{
    const auto& generation = m_store.generation();
    return {.generating = generation.has_value(),
            .retry = generation && generation->origin.isRetry(),
            .lastStoryTurnID = m_story.turns.isEmpty() ? std::nullopt : std::optional(m_story.turns.last().id)};
}

void ReadingColumn::storyChanged()
{
    const auto& held = m_store.story();
    if (held && held->id == m_story.id)
        m_story = *held;
    m_head->setStory(m_story);
    // Until its rows are made the column keeps its story and follows nothing else.
    if (!m_rowsBuilt)
        return;
    m_visible = m_story.turns;
    if (const auto& erase = m_store.pendingErase()) {
        m_visible.removeIf([&](const Domain::Turn& turn) { return turn.id == erase->turnID; });
    }
    QStringList ids;
    ids.reserve(m_visible.size());
    for (const Domain::Turn& turn : std::as_const(m_visible))
        ids.append(turn.id);
    m_window.setVisibleIDs(std::move(ids));
    reconcile();
    if (m_lastTurnWatch.update(m_story.turns.isEmpty() ? std::nullopt : std::optional(m_story.turns.last().id)))
        persistReadingPlace();
    // An erase carried out or undone while at the foot keeps the reader there.
    if (m_eraseGoneWatch.update(!m_store.pendingErase()) && !m_store.pendingErase() && m_atFoot)
        issue(ReaderIDs::bottomAnchor, ScrollRequest::Anchor::bottom, false);
}

void ReadingColumn::generationChanged()
{
    if (!m_rowsBuilt)
        return;
    const bool generating = m_store.isGenerating();
    const bool writing = isWriting();
    const bool startedOrEnded = m_generatingWatch.update(generating);
    const bool textBegan = m_writingWatch.update(writing);
    if (!startedOrEnded && !textBegan) {
        // A delta: only the passage being written changes.
        m_foot->updateLive(m_story);
        return;
    }
    if (startedOrEnded && generating) {
        m_holdsFoot = false;
        m_window.drawTheEnd(true);
        issue(ReaderIDs::bottomAnchor, ScrollRequest::Anchor::bottom, true);
    }
    if (textBegan && writing) {
        m_holdsFoot = true;
        // On the way back to the end the passage's start asked for, the
        // reader is at the foot as much as there: left to run, that scroll
        // would follow the end of the column down as the text grows.
        if (m_atFoot || returningToTheEnd())
            issue(ReaderIDs::footID, ScrollRequest::Anchor::top, true);
    }
    reconcile();
}

void ReadingColumn::refresh()
{
    reconcile();
}

void ReadingColumn::reconcile()
{
    if (!m_rowsBuilt)
        return;
    const PassageWindow::Writing now = writing();
    const PassageWindow::Range above = m_window.passagesAboveTheFoot(now);
    const bool generating = now.generating;
    const QString lastID = m_story.turns.isEmpty() ? QString() : m_story.turns.last().id;
    QList<QString> order;
    order.reserve(above.count);
    QHash<QString, PassageView*> kept;
    for (int i = above.first; i < above.first + above.count; ++i) {
        const Domain::Turn& turn = m_visible[i];
        PassageView::Args args{.turn = turn,
                               .isLatest = !lastID.isEmpty() && turn.id == lastID && !generating,
                               .illustrationHeight = m_illustrationHeight,
                               .story = &m_story,
                               .store = &m_store,
                               .actions = m_actions};
        PassageView* row = m_rows.take(turn.id);
        if (!row) // the foot passage moving up, when a newer one takes the foot, keeps its drawn text
            row = m_foot->takeFootPassage(turn.id);
        if (row)
            row->setPassage(std::move(args));
        else
            row = new PassageView(std::move(args), m_foot->parentWidget());
        kept.insert(turn.id, row);
        order.append(turn.id);
    }
    // Rows whose passages left the window go, and with them their entries.
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        m_tops.remove(it.key());
        retire(it.value());
    }
    m_rows = std::move(kept);
    if (order != m_order) {
        for (const QString& id : std::as_const(m_order))
            if (PassageView* row = m_rows.value(id))
                m_stack->removeWidget(row);
        // Rows stand after the earlier control, in window order.
        for (int i = 0; i < order.size(); ++i)
            m_stack->insertWidget(1 + i, m_rows.value(order[i]));
        m_order = std::move(order);
        // Read in the order they stand, rows made later included.
        Kit::orderChildrenByLayout(m_stack);
    }
    // A row in a column not yet shown is shown with it, at the width the
    // column is given: shown now, it would lay its text out at the 100 pixels
    // a new widget has, only to lay it out again a moment later.
    for (PassageView* row : std::as_const(m_rows))
        if (row->isHidden())
            row->show();

    const std::optional<int> footAt = m_window.footPosition(now);
    ReaderFoot::State state{.story = &m_story,
                            .footTurn = footAt ? std::optional(m_visible[*footAt]) : std::nullopt,
                            .begins = m_visible.isEmpty() && !m_store.nextTurnPageBefore(),
                            .illustrationHeight = m_illustrationHeight};
    const QString footTurnBefore = m_foot->footPassage() ? m_foot->footPassage()->turnID() : QString();
    m_foot->update(state);
    const QString footTurnAfter = m_foot->footPassage() ? m_foot->footPassage()->turnID() : QString();
    if (footTurnBefore != footTurnAfter && !footTurnBefore.isEmpty() && !m_rows.contains(footTurnBefore))
        m_tops.remove(footTurnBefore);
    // No pointer to a retired row outlives this update.
    if (m_settling && !holds(m_settling->target))
        m_settling.reset();
    refreshControls();
    applyFootRoom();
    followFootInView();
}

void ReadingColumn::followFootInView()
{
    if (m_footInViewWatch.update(footInView()))
        emit footInViewChanged(footInView());
}

void ReadingColumn::refreshControls()
{
    const PassageWindow::Range drawn = m_window.drawn();
    const bool loading = m_store.isLoadingEarlierTurns();
    const bool earlier = (!drawn.isEmpty() && drawn.first > 0) || m_store.nextTurnPageBefore().has_value();
    // The first passage reached, the control goes; a focus it held would pass
    // to the next control in the chain, a passage's own (out of view, and
    // maybe "Edit by hand"), where the reader's next Space would land. The
    // column keeps it instead.
    if (!earlier && m_earlier->hasFocus())
        setFocus(Qt::OtherFocusReason);
    m_earlier->setVisible(earlier);
    m_earlier->setText(loading ? QStringLiteral("Loading earlier passages\u2026") : QStringLiteral("Earlier passages"));
    // Busy, not disabled, while the page comes: it keeps the focus and lets
    // the reader's next Space do nothing.
    ClickGuard::setBusy(m_earlier, loading);
    m_later->setVisible(!m_window.drawsLatest());
}

void ReadingColumn::applyFootRoom()
{
    const std::optional<qreal> room = PassageWindow::footRoom(m_holdsFoot, m_readingArea);
    m_foot->setMinimumHeight(room ? int(*room) : 0);
}

void ReadingColumn::earlierClicked()
{
    const std::optional<QString> first = m_window.firstDrawnID();
    if (!first)
        return;
    showEarlier(QPointer<ReadingColumn>(this), QPointer<StoryStore>(&m_store), *first, m_window.earlierNeedsFetch());
}

QCoro::Task<> ReadingColumn::showEarlier(QPointer<ReadingColumn> self, QPointer<StoryStore> store, QString first,
                                         bool fetch)
{
    if (fetch && store) {
        co_await store->loadEarlierTurns();
        if (!self)
            co_return;
    }
    if (!self)
        co_return;
    // Located again by the remembered id: the fetch may have moved every position.
    self->m_window.showEarlier(first);
    self->reconcile();
    self->scheduleScroll();
}

void ReadingColumn::navigateTo(const QString& turnID)
{
    navigate(QPointer<ReadingColumn>(this), QPointer<StoryStore>(&m_store), turnID, m_story.id, ++m_searchEpoch);
}

QCoro::Task<> ReadingColumn::navigate(QPointer<ReadingColumn> self, QPointer<StoryStore> store, QString turnID,
                                      QString storyID, quint64 epoch)
{
    // Still this navigation's to run: the column is there, no newer hit
    // superseded it, and the store still holds the column's story.
    const auto current = [&] {
        return self && store && self->m_searchEpoch == epoch && store->story() && store->story()->id == storyID;
    };
    const auto firstSequence = [&]() -> std::optional<qint64> {
        if (self->m_visible.isEmpty())
            return std::nullopt;
        return self->m_visible.first().sequence;
    };
    const auto loaded = [&] {
        return std::any_of(self->m_visible.cbegin(), self->m_visible.cend(),
                           [&](const Domain::Turn& turn) { return turn.id == turnID; });
    };
    if (!current())
        co_return;
    std::optional<qint64> first = firstSequence();
    while (!loaded() && store->nextTurnPageBefore()) {
        // A page already on its way is waited for: asking now would return at
        // once and look like a page that brought nothing.
        while (store->isLoadingEarlierTurns()) {
            co_await waitForSignal(store.data(), &StoryStore::isLoadingEarlierTurnsChanged, 250);
            if (!current())
                co_return;
            first = firstSequence();
        }
        if (loaded() || !store->nextTurnPageBefore())
            break;
        QCoro::Task<> loading = store->loadEarlierTurns();
        co_await loading;
        if (!current())
            co_return;
        const std::optional<qint64> now = firstSequence();
        if (now == first)
            break;
        first = now;
    }
    if (loaded()) {
        self->setReadingAnchor(turnID);
        self->m_window.showPassage(turnID, true);
        self->reconcile();
        self->scheduleScroll();
        emit self->searchNavigationFinished(true);
    } else {
        emit self->searchNavigationFinished(false);
    }
}

void ReadingColumn::jumpToLatest()
{
    m_window.drawTheEnd(false);
    reconcile();
    issue(ReaderIDs::bottomAnchor, ScrollRequest::Anchor::bottom, true);
}

void ReadingColumn::issue(const QString& target, ScrollRequest::Anchor anchor, bool animated)
{
    m_window.issue(target, anchor, animated);
    scheduleScroll();
}

void ReadingColumn::scheduleScroll()
{
    if (m_scrollQueued)
        return;
    m_scrollQueued = true;
    // After the update that issued the request, once the rows are laid out.
    QMetaObject::invokeMethod(this, &ReadingColumn::performScroll, Qt::QueuedConnection);
}

void ReadingColumn::performScroll()
{
    m_scrollQueued = false;
    // A screen built in one turn and shown in a later one (see RootView) is
    // still hidden in a shown window: laid out now, its passages would be
    // measured at sizes it never takes. Its scroll is made once it is shown.
    if (!isVisible() && QWidget::window()->isVisible()) {
        m_scrollWhenShown = true;
        return;
    }
    // The passage the story opens at is laid out here, a turn after the
    // screen was built and before it is first drawn.
    if (const QPointer<ProseView> text = std::exchange(m_placeText, nullptr))
        text->measureNow();
    const std::optional<ScrollRequest>& request = m_window.scrollRequest();
    if (!request || request->serial <= m_performed)
        return;
    m_performed = request->serial;
    scrollTo(request);
    // Until the opening has been drawn, a text measured later that the scroll
    // brought into view is measured now, and the scroll made again with it.
    while (measureLaterRowsInView())
        scrollTo(request);
}

void ReadingColumn::measureLaterOutOfView()
{
    // The place a story opens at is the top of its passage, or the end of
    // the column: the passages above it are out of view. Laying each out
    // whole to know its height was most of the cost of showing a story of
    // long passages, in the turn the reader waits on; they are given an
    // estimated height now and laid out in the turns after the first
    // drawing, without moving what is in view (see ProseView).
    qsizetype place = m_order.size();
    if (m_readingAnchor) {
        const PassageView* latest = m_foot->footPassage();
        place = m_order.indexOf(*m_readingAnchor);
        if (place < 0 && latest && latest->turnID() == *m_readingAnchor)
            place = m_order.size();
    }
    for (qsizetype at = 0; at < place; ++at)
        if (PassageView* row = m_rows.value(m_order[at]); row && row->prose()) {
            row->prose()->measureLater();
            if (row->prose()->measuresLater())
                m_measuredLater.append(row->prose());
        }
    // The passage at the place is in view, and laid out exactly before it is
    // drawn, but by the opening scroll rather than in the turn the screen is
    // built in: building the screen and laying out a long passage whole took
    // one long turn between them.
    const PassageView* at = place >= 0 && place < m_order.size() ? m_rows.value(m_order[place])
                            : place == m_order.size()           ? m_foot->footPassage()
                                                                : nullptr;
    if (at && at->prose()) {
        at->prose()->measureLater();
        if (at->prose()->measuresLater())
            m_placeText = at->prose();
    }
    if (!m_measuredLater.isEmpty())
        m_content->installEventFilter(this);
}

bool ReadingColumn::measureLaterRowsInView()
{
    // A text above the place ends above the view, whatever its height: the
    // place is laid out exactly and its top or the end anchors the scroll.
    // One that does not (the passages below it fill less than the view) is
    // drawn, and so measured before it is.
    bool measured = false;
    const int viewport = m_pane->viewport()->height();
    for (const QPointer<ProseView>& text : std::as_const(m_measuredLater)) {
        if (!text || !text->measuresLater() || !holds(text))
            continue;
        const int top = text->mapTo(m_pane->viewport(), QPoint(0, 0)).y();
        if (top + text->height() > 0 && top < viewport) {
            text->measureNow();
            measured = true;
        }
    }
    return measured;
}

void ReadingColumn::scrollTo(const std::optional<ScrollRequest>& request)
{
    m_settling.reset();
    if (m_animation)
        m_animation->stop();
    // From the room made below on (which moves the end away) to where it ends.
    const bool towardFoot = request->target == ReaderIDs::bottomAnchor || request->target == ReaderIDs::footID;
    if (towardFoot)
        m_towardFoot = true;
    else if (std::exchange(m_towardFoot, false))
        arrived();
    // The end of the column is its own again.
    if (request->anchor == ScrollRequest::Anchor::bottom)
        setTailRoom(0);
    relayout();

    QWidget* target = nullptr;
    if (request->target == ReaderIDs::bottomAnchor)
        target = m_bottom;
    else if (request->target == ReaderIDs::footID)
        target = m_foot;
    else
        target = m_rows.value(request->target, nullptr);
    if (!target && m_foot->footPassage() && m_foot->footPassage()->turnID() == request->target)
        target = m_foot->footPassage();
    if (!holds(target)) {
        if (towardFoot)
            arrived();
        return;
    }
    QScrollBar* bar = m_pane->verticalScrollBar();
    int top = target->mapTo(m_content, QPoint(0, 0)).y();
    const int viewport = m_pane->viewport()->height();
    if (request->anchor == ScrollRequest::Anchor::top && target != m_bottom) {
        // Too little below the target to bring it to the top: the end gives room.
        const int end = m_bottom->mapTo(m_content, QPoint(0, m_bottom->height())).y();
        const int below = end - m_tailRoom - top;
        const int room = std::max(0, viewport - below);
        if (room != m_tailRoom) {
            setTailRoom(room);
            relayout();
            top = target->mapTo(m_content, QPoint(0, 0)).y();
        }
    }
    int value = request->anchor == ScrollRequest::Anchor::top ? top : top + target->height() - viewport;
    m_settling = Performed{.serial = request->serial, .target = target, .top = top, .value = 0, .fellShort = value > bar->maximum()};
    value = std::clamp(value, bar->minimum(), bar->maximum());
    m_settling->value = value;
    if (request->animated && !MotionPreference::reduceMotion()) {
        if (!m_animation) {
            m_animation = new QVariantAnimation(this);
            m_animation->setDuration(300);
            m_animation->setEasingCurve(QEasingCurve::OutCubic);
            connect(m_animation, &QAbstractAnimation::finished, this, &ReadingColumn::arrived);
            // Thirty steps a second, the last one always: a scroll this short
            // looks as smooth so, and each step draws every row in view again.
            connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& step) {
                QScrollBar* bar = m_pane->verticalScrollBar();
                const bool last = step == m_animation->endValue();
                if (step.toInt() == bar->value() ||
                    (!last && m_scrollStepped.isValid() && m_scrollStepped.elapsed() < scrollStepMs))
                    return;
                m_scrollStepped.start();
                bar->setValue(step.toInt());
            });
        }
        m_scrollStepped.invalidate();
        m_animation->setStartValue(bar->value());
        m_animation->setEndValue(value);
        m_animation->start();
    } else {
        bar->setValue(value);
        if (towardFoot)
            arrived();
    }
}

void ReadingColumn::relayout()
{
    // Lay the content out now, so the target's place is where it will be drawn.
    // Every level of the content measures its rows afresh (a level learns of
    // a change below it only through posted events), from the innermost out.
    for (QLayout* layout : {static_cast<QLayout*>(m_stack), m_stack->parentWidget()->parentWidget()->layout(),
                            m_content->layout()})
        layout->invalidate();
    m_content->layout()->activate();
    // The pane sizes its content and its scroll range from that layout now.
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(m_pane, &request);
}

int ReadingColumn::heightFloor(int width, int enough)
{
    // The passages' texts stand one below another in the content, each as wide
    // as the content less the margins of the boxes around it (and no wider
    // than any of them may be); their heights there add up to less than the
    // content's. Each is asked for what is still missing. A text that is not
    // laid out (hidden, or in a hidden box) has no width here: 0.
    const auto textWidth = [&](const QWidget* text) {
        QList<const QWidget*> boxes;
        for (const QWidget* box = text; box != m_content; box = box->parentWidget()) {
            if (!box || box->isHidden() || !box->parentWidget() || !box->parentWidget()->layout())
                return 0;
            boxes.prepend(box);
        }
        int inside = width;
        for (const QWidget* box : std::as_const(boxes)) {
            const QWidget* around = box->parentWidget();
            const QMargins margins = around->contentsMargins() + around->layout()->contentsMargins();
            inside = qBound(box->minimumWidth(), inside - margins.left() - margins.right(), box->maximumWidth());
        }
        return inside;
    };
    QList<ProseView*> texts;
    for (const QString& id : m_order)
        if (const PassageView* row = m_rows.value(id); row && row->prose())
            texts.append(row->prose());
    if (const PassageView* passage = m_foot->footPassage(); passage && passage->prose())
        texts.append(passage->prose());
    int floor = 0;
    for (const ProseView* text : std::as_const(texts)) {
        if (floor >= enough)
            break;
        if (const int at = textWidth(text); at > 0)
            floor += text->leastHeight(at, enough - floor);
    }
    // Their first measuring is then at the widths they are shown at: their
    // viewports are placed first, or that measuring would lay each whole text
    // out again at a new widget's width.
    if (floor >= enough)
        for (ProseView* text : std::as_const(texts))
            text->placeViewport();
    return floor;
}

void ReadingColumn::setTailRoom(int room)
{
    if (room == m_tailRoom)
        return;
    m_tailRoom = room;
    m_bottom->setFixedHeight(ReaderIDs::bottomBand + room);
}

void ReadingColumn::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (std::exchange(m_scrollWhenShown, false))
        scheduleScroll();
}

bool ReadingColumn::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pane->viewport() && event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, &ReadingColumn::takeReading);
    // Drawn, the opening's texts above its place are laid out in the turns
    // that follow. (The content covers the pane's viewport, which is then
    // not drawn itself.)
    if (watched == m_content && event->type() == QEvent::Paint) {
        m_content->removeEventFilter(this);
        for (const QPointer<ProseView>& text : std::as_const(m_measuredLater))
            if (text)
                text->measureInBackground();
        m_measuredLater.clear();
    }
    return QWidget::eventFilter(watched, event);
}

void ReadingColumn::takeReading()
{
    const QScrollBar* bar = m_pane->verticalScrollBar();
    const PageObserver::Reading next =
        PageObserver::reading(m_pane->viewport()->height(), bar->value(), m_content->height());
    const PageObserver::Outcome outcome = PageObserver::observe(m_lastReading, next, m_measured, m_atFoot);
    m_lastReading = next;
    m_measured = outcome.measured;
    if (outcome.readingArea && *outcome.readingArea != m_readingArea) {
        m_readingArea = *outcome.readingArea;
        applyFootRoom();
    }
    if (outcome.keepFoot)
        keepFoot();
    // On the column's own way to the end or to the foot, the reader stays at
    // the foot: the page moving there under them (the end moving away as room
    // is made below a passage starting) is not their leaving it, and telling
    // so would show "Latest passage" and take it away again, drawing the
    // toolbar and all around it twice. Where the way ends is read then.
    const bool held = outcome.atFoot && !*outcome.atFoot && goingToTheFoot();
    if (outcome.atFoot && !held)
        setAtFoot(*outcome.atFoot);
    noteTops();
}

bool ReadingColumn::goingToTheFoot() const
{
    return m_towardFoot;
}

void ReadingColumn::arrived()
{
    m_towardFoot = false;
    const QScrollBar* bar = m_pane->verticalScrollBar();
    const PageObserver::Reading now =
        PageObserver::reading(m_pane->viewport()->height(), bar->value(), m_content->height());
    setAtFoot(now.atFoot);
}

bool ReadingColumn::returningToTheEnd() const
{
    const std::optional<ScrollRequest>& request = m_window.scrollRequest();
    if (!request || request->target != ReaderIDs::bottomAnchor)
        return false;
    return request->serial > m_performed || (m_settling && m_settling->serial == request->serial && m_animation &&
                                              m_animation->state() == QAbstractAnimation::Running);
}

void ReadingColumn::keepFoot()
{
    // A scroll to a passage that is still to be made, or still settling
    // untouched by the reader, wins: the area changing meanwhile (the search
    // bar closing as its hit is chosen) must not carry the view to the end.
    const std::optional<ScrollRequest>& request = m_window.scrollRequest();
    if (request && request->target != ReaderIDs::bottomAnchor && request->target != ReaderIDs::footID &&
        (request->serial > m_performed || (m_settling && m_settling->serial == request->serial)))
        return;
    // While text arrives, the held foot keeps the view.
    if (!isWriting())
        issue(ReaderIDs::bottomAnchor, ScrollRequest::Anchor::bottom, false);
}

void ReadingColumn::setAtFoot(bool atFoot)
{
    if (atFoot == m_atFoot)
        return;
    m_atFoot = atFoot;
    if (atFoot)
        setReadingAnchor(std::nullopt);
    else
        noteTopPassage();
    emit atFootChanged(atFoot);
    followFootInView();
}

bool ReadingColumn::holds(const QWidget* widget) const
{
    return widget && m_content->isAncestorOf(widget);
}

void ReadingColumn::noteTops()
{
    const int value = m_pane->verticalScrollBar()->value();
    bool changed = false;
    auto note = [&](PassageView* row) {
        if (!holds(row))
            return;
        const int bottom = row->mapTo(m_content, QPoint(0, row->height())).y();
        const bool reaches = bottom - value > 0;
        if (m_tops.entry(row->turnID()) != reaches) {
            m_tops.set(row->turnID(), reaches);
            changed = true;
        }
    };
    for (PassageView* row : std::as_const(m_rows))
        note(row);
    if (PassageView* row = m_foot->footPassage())
        note(row);
    if (changed)
        noteTopPassage();
}
