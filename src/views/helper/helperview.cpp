/*
 * Shows the helper conversation of the open story, with a card that asks before a passage is
 * removed and a composer below. The conversation's state lives in the store's StoryHelper: its
 * signals lead to syncConversation, which brings the views, opening, card and composer into line,
 * so most handlers only change the helper. The view itself keeps what the helper doesn't, such as
 * an approval under way, problem texts and the last scroll goal. Its coroutines hold the view and
 * the store through QPointers, since either may be gone after a wait, and a removal that ends
 * after the view has gone still updates the helper.
 */
#include "helper/helperview.h"

#include "changenotreread.h"
#include "clockpause.h"
#include "common/hostcall.h"
#include "common/plainmessagebox.h"
#include "emberbutton.h"
#include "fonts.h"
#include "helper/helperexchangeview.h"
#include "helper/storyhelper.h"
#include "inklabel.h"
#include "motionpreference.h"
#include "problemvoice.h"
#include "scrollpane.h"
#include "spacing.h"
#include "storystore.h"
#include "theme.h"
#include "tint.h"
#include "sheetbar.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QCoreApplication>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The approved removal, run by the store against its open story: never for
// another story, and never for a passage the reader was shown under another number.
QCoro::Task<Domain::Story> eraseProposed(StoryClientApi& client, Domain::Story open,
                                         HelperEraseProposal proposal, CancelToken cancel)
{
    // The open story is handed in when the change runs, not when the reader approved, so it is
    // compared with the proposal here.
    if (open.id != proposal.storyID)
        throw RequestCancelled();
    // Guards the number the card named: if the reader agreed to remove passage 7 and that turn now
    // stands at 6, the removal stops. A turn missing from the list doesn't stop it here.
    for (const Domain::Turn& turn : std::as_const(open.turns)) {
        if (turn.id == proposal.turnID && turn.sequence != proposal.sequence)
            throw Store::DescribedError(HelperView::removalFailed);
    }
    // The revision sent is the proposal's, not the open story's, so the request names the state
    // the reader was asked about.
    co_return co_await client.erase(proposal.storyID, proposal.revision, proposal.turnID, std::move(cancel));
}

} // namespace

HelperView::HelperView(StoryStore& store, Domain::Story story, QWidget* parent)
    : QWidget(parent), m_store(store), m_story(std::move(story))
{
    setObjectName(QStringLiteral("helper"));
    setAutoFillBackground(false);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    buildBar(page);

    // The conversation.
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("helper.conversation"));
    m_list = new QVBoxLayout(m_content);
    m_list->setContentsMargins(18, 18, 18, 18);
    m_list->setSpacing(26);

    m_card = new QWidget(m_content);
    m_card->setObjectName(QStringLiteral("helper.removal"));
    auto* card = new QVBoxLayout(m_card);
    card->setContentsMargins(0, 0, 0, 0);
    card->setSpacing(Spacing::group);
    m_cardQuestion = new InkLabel(QString(), Fonts::ui(TypeScale::lead, Fonts::Weight::medium),
                                  Ink::prose, m_card);
    m_cardQuestion->setWordWrap(true);
    card->addWidget(m_cardQuestion);
    auto* reassurance = new InkLabel(QStringLiteral("A copy is kept in Saved points."),
                                     Fonts::ui(TypeScale::body), Ink::muted, m_card);
    card->addWidget(reassurance);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(Spacing::row);
    m_confirmRemoval = new EmberButton(QStringLiteral("Remove passage"),
                                       {.tint = Tint::danger, .filled = false}, m_card);
    m_confirmRemoval->setObjectName(QStringLiteral("helper.confirmRemoval"));
    m_keepPassage = EmberButton::quiet(QStringLiteral("Keep passage"), m_card);
    buttons->addWidget(m_confirmRemoval);
    buttons->addWidget(m_keepPassage);
    buttons->addStretch(1);
    card->addLayout(buttons);
    m_cardProblem = new InkLabel(QString(), Fonts::ui(TypeScale::body), Ink::prose, m_card);
    m_cardProblem->setObjectName(QStringLiteral("helper.removalProblem"));
    m_cardProblem->setWordWrap(true);
    card->addWidget(m_cardProblem);
    // Card, marker and stretch stay at the end of the list because exchange views are inserted by
    // index ahead of them.
    m_list->addWidget(m_card);

    m_bottom = new QWidget(m_content);
    m_bottom->setObjectName(bottomAnchor);
    // An invisible line whose lower edge marks the end of the conversation for scrollToBottom. The
    // stretch comes after it, so in a short conversation the marker still follows the content
    // directly.
    m_bottom->setFixedHeight(1);
    m_list->addWidget(m_bottom);
    m_list->addStretch(1);

    m_pane = new ScrollPane(m_content, m_store.clock(), this);
    m_pane->setObjectName(QStringLiteral("helper.pane"));
    // The conversation holds only text: the pane is the stop a keyboard
    // reader scrolls it from.
    m_pane->setAccessibleName(QStringLiteral("Conversation"));
    m_pane->setFocusPolicy(Qt::StrongFocus);
    m_content->setAutoFillBackground(false);
    page->addWidget(m_pane, 1);
    // One animation serves every scroll, so a new one replaces the one running and two never pull
    // at the bar together.
    m_scroll = new QPropertyAnimation(m_pane->verticalScrollBar(), "value", this);
    m_scroll->setEasingCurve(QEasingCurve::OutCubic);

    m_composer = buildComposer();
    page->addWidget(m_composer);

    StoryHelper& helper = m_store.helper();
    // Taken before the first sync, so what the helper already holds counts as seen. Opened on four
    // exchanges, the view doesn't scroll for them here, before it has a layout; a fifth later
    // does. Scrolling to a held conversation is left to showEvent.
    m_exchangeCount = helper.exchanges().size();
    m_bottomWanted =
        helper.removal() || (!helper.exchanges().isEmpty() && helper.exchanges().last().repair);
    m_wasLoading = helper.isLoading();

    connect(m_confirmRemoval, &QAbstractButton::clicked, this, [this] {
        // The proposal may have been withdrawn, and the dereference below needs one.
        if (m_approving || !m_store.helper().removal())
            return;
        // Disabled before anything waits: a second click sends nothing.
        setApproving(true);
        // The proposal is copied into the coroutine, so it stays valid if the helper drops its own
        // during the wait.
        approveRemoval(this, &m_store, *m_store.helper().removal());
    });
    connect(m_keepPassage, &QAbstractButton::clicked, this,
            [this] { m_store.helper().setRemoval(std::nullopt); });
    connect(&helper, &StoryHelper::exchangesChanged, this, &HelperView::syncConversation);
    connect(&helper, &StoryHelper::removalChanged, this, &HelperView::syncConversation);
    connect(&helper, &StoryHelper::isLoadingChanged, this, [this] {
        const bool loading = m_store.helper().isLoading();
        // Only the change from loading to loaded counts, as the signal may also announce a load
        // that begins. The sync just before may have started the short scroll to the last
        // exchange's top; the jump to the bottom stops it and takes its place.
        const bool ended = m_wasLoading && !loading;
        m_wasLoading = loading;
        syncConversation();
        if (ended && !m_store.helper().exchanges().isEmpty())
            scrollToBottom(false);
    });
    connect(&m_store, &StoryStore::storyChanged, this, [this] {
        const std::optional<QString> id = m_store.story()
                                              ? std::optional<QString>(m_store.story()->id)
                                              : std::optional<QString>();
        // The story also changes without becoming another one, so only a different id loads again.
        // Before the first showing nothing is loaded, since showEvent does that.
        if (m_shown && id != m_loadedFor)
            loadConversation();
    });
    connect(&m_store, &StoryStore::connectionChanged, this, &HelperView::syncComposer);
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    syncConversation();
}

HelperView::~HelperView()
{
    // Ends a pending scrollToBottomSoon. Its QPointer alone isn't enough, because it can still be
    // set while this destructor runs.
    m_scrollWaits.cancel();
}

void HelperView::buildBar(QVBoxLayout* page)
{
    auto* bar = new SheetBar({.title = QStringLiteral("Helper"), .leading = QStringLiteral("Done")}, this);
    connect(bar->leadingButton(), &QAbstractButton::clicked, this, &HelperView::doneRequested);
    m_startOverButton = EmberButton::quiet(QStringLiteral("Start over"));
    m_startOverButton->setObjectName(QStringLiteral("helper.startOver"));
    connect(m_startOverButton, &QAbstractButton::clicked, this, &HelperView::confirmStartOver);
    bar->addTrailing(m_startOverButton);
    page->addWidget(bar);
}

QList<HelperExchangeView*> HelperView::exchangeViews() const
{
    QList<HelperExchangeView*> views;
    // Follows the helper's list and not m_views, which is keyed by id, so the result is in
    // conversation order.
    for (const HelperExchange& exchange : m_store.helper().exchanges()) {
        if (HelperExchangeView* view = m_views.value(exchange.id))
            views.append(view);
    }
    return views;
}

void HelperView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A widget can be shown more than once; the conversation is loaded and scrolled only the first
    // time.
    if (!m_shown) {
        m_shown = true;
        loadConversation();
        // Reopened on a conversation already held: the latest exchange, and a
        // pending proposal below it, are what the reader came back to.
        if (!m_store.helper().isLoading() && !m_store.helper().exchanges().isEmpty()) {
            scrollToBottom(false);
            // Once more after the sheet's first layout passes, unless something newer scrolls.
            const std::optional<ScrollGoal> opening = m_lastScroll;
            // An unchanged goal and an idle animation are taken to mean that nothing else
            // scrolled. If the opening jump went to 400 and a new exchange has since set 650, the
            // second jump is left out.
            QTimer::singleShot(0, this, [this, opening] {
                if (m_lastScroll && opening && m_lastScroll->value == opening->value &&
                    m_scroll->state() != QAbstractAnimation::Running)
                    scrollToBottom(false);
            });
        }
    }
}

void HelperView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Ink::surface.resolve());
}

void HelperView::loadConversation()
{
    // Recorded before the fetch, so a storyChanged for the same story meanwhile doesn't start a
    // second one. Without a story it becomes empty and nothing is fetched.
    m_loadedFor = m_store.story() ? std::optional<QString>(m_store.story()->id) : std::nullopt;
    // Not tied to the sheet: the helper's epoch and loaded story decide
    // whether a late answer still applies, and a fetch broken off here would
    // leave the story marked loaded with nothing shown.
    if (m_loadedFor)
        m_store.loadHelperConversation();
}

void HelperView::syncConversation()
{
    const StoryHelper& helper = m_store.helper();
    const QList<HelperExchange>& exchanges = helper.exchanges();

    // One view per exchange id, in the conversation's order, updated in place.
    QSet<QUuid> ids;
    for (const HelperExchange& exchange : exchanges)
        ids.insert(exchange.id);
    // Stale views go first: left in the layout, they would shift the places that the next loop
    // takes from each exchange's index.
    for (auto it = m_views.begin(); it != m_views.end();) {
        if (!ids.contains(it.key())) {
            delete it.value();
            it = m_views.erase(it);
        } else {
            ++it;
        }
    }
    for (qsizetype i = 0; i < exchanges.size(); ++i) {
        HelperExchangeView*& view = m_views[exchanges[i].id];
        if (!view) {
            view = new HelperExchangeView(exchanges[i], m_content);
            // Index i is right even while the opening is still in the list: it is pushed down and
            // deleted further on.
            m_list->insertWidget(int(i), view);
            // Shown now, not on the layout's next turn: a hidden view has no
            // place yet, and the scroll to the new exchange measures it below.
            view->show();
        } else {
            // Only a view that is out of place is moved, so an ordinary update leaves the layout
            // alone.
            if (m_list->indexOf(view) != int(i)) {
                m_list->removeWidget(view);
                m_list->insertWidget(int(i), view);
            }
            view->setExchange(exchanges[i]);
        }
    }

    // While loading, neither the opening nor an exchange is shown, so the opening doesn't flash up
    // before a conversation that is about to arrive.
    const bool showOpening = exchanges.isEmpty() && !helper.isLoading();
    if (showOpening && !m_opening) {
        m_opening = new HelperOpening(m_content);
        m_list->insertWidget(0, m_opening);
    } else if (!showOpening && m_opening) {
        delete m_opening;
        m_opening = nullptr;
    }
    m_startOverButton->setVisible(!exchanges.isEmpty() && !helper.isRunning());
    syncCard();
    syncComposer();

    // Keeping what is new in view.
    if (exchanges.size() != m_exchangeCount) {
        // The count is stored for an emptied conversation too, so the first question after
        // starting over goes from 0 to 1 and scrolls.
        m_exchangeCount = exchanges.size();
        if (!exchanges.isEmpty())
            scrollToExchangeTop(exchanges.last().id);
    }
    const bool bottomWanted = helper.removal() || (!exchanges.isEmpty() && exchanges.last().repair);
    // Only a change to wanted scrolls. A repair that stays on the last exchange doesn't drag the
    // reader down at each update, and a new exchange without one resets the flag for next time. If
    // a new exchange also started a scroll above, this later one replaces it.
    if (bottomWanted != m_bottomWanted) {
        m_bottomWanted = bottomWanted;
        if (bottomWanted)
            scrollToBottomSoon(this, m_scrollWaits);
    }
}

void HelperView::syncCard()
{
    const StoryHelper& helper = m_store.helper();
    // A proposal can arrive while the helper is still running; the card waits for the end of the
    // run.
    const bool shown = helper.removal() && !helper.isRunning();
    if (shown) {
        m_cardQuestion->setText(
            QStringLiteral("Remove passage %1 from this path?").arg(helper.removal()->sequence));
    }
    ProblemVoice::show(m_cardProblem, m_removalProblem);
    // Disabling the card covers both buttons, so the passage can't be kept while its removal is
    // already under way.
    m_card->setEnabled(!m_approving);
    m_card->setVisible(shown);
}

void HelperView::setApproving(bool approving)
{
    m_approving = approving;
    syncCard();
    syncComposer();
}

// ---- Scrolling ----------------------------------------------------------------------

void HelperView::scrollTo(int value, int durationMs)
{
    // Stopped first, or the running animation would overwrite the value set below on its next
    // tick.
    m_scroll->stop();
    QScrollBar* bar = m_pane->verticalScrollBar();
    // Callers may pass values outside the range: a conversation ending at 300 in a viewport of 500
    // asks for -200 and gets the minimum.
    value = std::clamp(value, bar->minimum(), bar->maximum());
    // The clamped value is kept, which is what showEvent later compares.
    m_lastScroll = ScrollGoal{value, durationMs};
    if (durationMs <= 0) {
        bar->setValue(value);
        return;
    }
    m_scroll->setDuration(durationMs);
    // Starts from where the bar stands now, so a scroll that interrupts another carries on from
    // midway without a jump.
    m_scroll->setStartValue(bar->value());
    m_scroll->setEndValue(value);
    m_scroll->start();
}

void HelperView::settleLayout()
{
    // Wrapped text settles over more than one layout pass (a scroll bar that
    // appears narrows the column and rewraps it), and the pane's range follows
    // only once those passes ran: measure after them, not before.
    for (int pass = 0; pass < 4; ++pass) {
        m_content->layout()->activate();
        // Without a receiver this delivers waiting layout requests to all widgets, while other
        // kinds of events stay queued.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}

void HelperView::scrollToExchangeTop(const QUuid& id)
{
    HelperExchangeView* view = m_views.value(id);
    if (!view)
        return;
    // Must come before the position is measured; a new view has no settled place until then.
    settleLayout();
    // Animated whatever the motion setting: a short move to the new question.
    scrollTo(view->mapTo(m_content, QPoint(0, 0)).y(), 200);
}

void HelperView::scrollToBottom(bool animated)
{
    settleLayout();
    // With the marker's lower edge at 1200 and a viewport of 500 the bar goes to 700, which puts
    // the marker on the last visible line.
    const int markerBottom = m_bottom->mapTo(m_content, QPoint(0, m_bottom->height())).y();
    scrollTo(markerBottom - m_pane->viewport()->height(), animated ? 250 : 0);
}

QCoro::Task<> HelperView::scrollToBottomSoon(QPointer<HelperView> self, CancelToken cancel)
{
    if (!self)
        co_return;
    Clock& clock = self->m_store.clock();
    // Cut short, the sheet is going (and not yet gone): nothing to scroll.
    const bool whole = co_await pauseFor(clock, 80, std::move(cancel));
    // Both checks are needed: the first covers a wait cut short by the destructor, the second a
    // view that is gone although the wait ran its length.
    if (whole && self)
        self->scrollToBottom(!MotionPreference::reduceMotion());
}

// ---- Starting over and removing ------------------------------------------------------

QMessageBox* HelperView::startOverBox() const
{
    return m_startOverBox.data();
}

void HelperView::confirmStartOver()
{
    // A box still there is left as it is, so a second click doesn't stack another on top.
    if (m_startOverBox)
        return;
    QMessageBox* box =
        plainMessageBox(QMessageBox::NoIcon, QStringLiteral("Clear this conversation?"),
                        QStringLiteral("Your story won't change."), this);
    box->setObjectName(QStringLiteral("helper.startOverConfirmation"));
    QPushButton* clear = box->addButton(QStringLiteral("Clear it"), QMessageBox::DestructiveRole);
    clear->setObjectName(QStringLiteral("helper.clearIt"));
    QPushButton* keep = box->addButton(QStringLiteral("Keep it"), QMessageBox::RejectRole);
    keep->setObjectName(QStringLiteral("helper.keepIt"));
    // Return keeps the conversation, and so does Escape, which falls to the button with the reject
    // role.
    box->setDefaultButton(keep);
    // open() returns at once, so the answer arrives here; any button but the clearing one changes
    // nothing.
    connect(box, &QMessageBox::buttonClicked, this, [this, clear](QAbstractButton* clicked) {
        if (clicked == clear)
            startOver(this, &m_store);
    });
    m_startOverBox = box;
    box->open();
}

QCoro::Task<> HelperView::startOver(QPointer<HelperView> self, QPointer<StoryStore> store)
{
    if (self) {
        // The last attempt's problem is taken down before the new one starts.
        self->m_startOverProblem.clear();
        self->syncComposer();
    }
    if (!store)
        co_return;
    QCoro::Task<bool> clearing =
        runHostCall(HostCall::Ticket::of(self), store->startHelperOver(), {.tell = [self](const std::exception_ptr&) {
                        self->m_startOverProblem = clearFailed;
                        self->syncComposer();
                    }});
    // The result isn't needed: a failure has already been told through the callback, and nothing
    // here touches the views on success.
    co_await std::move(clearing);
}

QCoro::Task<> HelperView::approveRemoval(QPointer<HelperView> self, QPointer<StoryStore> store,
                                         HelperEraseProposal proposal)
{
    if (self) {
        // Cleared before setApproving, which redraws the card with whatever problem is set.
        self->m_removalProblem.clear();
        self->setApproving(true);
    }
    if (!store)
        co_return;
    // Captured by reference below; it lives in this coroutine's frame, which stays in place across
    // the wait.
    std::exception_ptr failure;
    // Named first: GCC mishandles a temporary function object inside a co_await.
    StoryStore::ReaderChange change = [proposal](StoryClientApi& client, Domain::Story open, CancelToken cancel) {
        // eraseProposed takes its proposal by value, so its own frame holds a copy and doesn't
        // lean on this lambda during the wait.
        return eraseProposed(client, std::move(open), proposal, std::move(cancel));
    };
    // A refused key has signed the reader out by now (the store's rule for
    // every change); the report below then finds nothing left to end.
    QCoro::Task<bool> changing = runHostCall(HostCall::Ticket(), store->changeReader(std::move(change)),
                                             {.tell = [&failure](const std::exception_ptr& error) { failure = error; }});
    bool erased = co_await std::move(changing);
    bool reread = true;
    if (failure && holds<ChangeNotReread>(failure)) {
        // The host removed the passage; only reading the story back failed.
        erased = true;
        reread = false;
        // Emptied so that the steps below treat the removal as done and report nothing.
        failure = nullptr;
    }
    // Comes before the view is checked: the helper must learn of the removal even when the sheet
    // has been closed meanwhile.
    if (erased && store)
        store->helper().removalCompleted();
    if (self) {
        // Set before setApproving(false), whose redraw of the card is what shows it. The card
        // gives the same sentence whatever the cause.
        if (!erased)
            self->m_removalProblem = removalFailed;
        self->setApproving(false);
        // The reason shows where the reader looks, above the composer.
        if (!erased)
            revealInScroll(self->m_cardProblem);
    }
    if (!store)
        co_return;
    // The branches can't both apply, since a failed reread has had its failure emptied. Then the
    // store still holds the story with the passage in it and reads it again; otherwise only a
    // refusal of access goes on to the store, and other failures stay on the card.
    if (!reread)
        co_await store->refreshStory();
    else if (failure && refusesAccess(failure))
        store->report(failure);
}
