#include "rootview.h"

#include "flagsheet.h"
#include "ink.h"
#include "kit.h"
#include "powers/readerpowerspresentation.h"
#include "common/firstcontrol.h"
#include "reading/readerview.h"
#include "retire.h"
#include "sessionsheets.h"
#include "storystore.h"
#include "theme.h"
#include "welcome/openingstoryview.h"
#include "welcome/shelfwelcomeview.h"

#include <QAbstractEventDispatcher>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <array>
#include <functional>
#include <memory>
#include <utility>

namespace {

// A splitter whose handle is one hairline.
class HairlineSplitter final : public QSplitter {
public:
    using QSplitter::QSplitter;

protected:
    QSplitterHandle* createHandle() override
    {
        class Handle final : public QSplitterHandle {
        public:
            Handle(Qt::Orientation orientation, QSplitter* parent) : QSplitterHandle(orientation, parent)
            {
                setAttribute(Qt::WA_OpaquePaintEvent);
            }

        protected:
            void paintEvent(QPaintEvent*) override
            {
                QPainter p(this);
                p.fillRect(rect(), Ink::sunken.resolve());
                p.fillRect(rect(), Ink::hairline.resolve());
            }
        };
        return new Handle(orientation(), this);
    }
};

// The sidebar column, on the sunken colour.
class SunkenColumn final : public QWidget {
public:
    explicit SunkenColumn(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Ink::sunken.resolve());
    }
};

// The page colour alone, as the sign-in splash begins.
class PlainPage final : public QWidget {
public:
    explicit PlainPage(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Ink::page.resolve());
    }
};

// Calls `slot` of `receiver` once `window` has been exposed and that exposure
// painted, then goes.
class AfterFirstExposure final : public QObject {
public:
    AfterFirstExposure(QWindow* window, RootAlerts* receiver, void (RootAlerts::*slot)())
        : QObject(window), m_receiver(receiver), m_slot(slot)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            if (m_receiver)
                QMetaObject::invokeMethod(m_receiver, m_slot, Qt::QueuedConnection);
            deleteLater();
            watched->removeEventFilter(this);
        }
        return false;
    }

private:
    QPointer<RootAlerts> m_receiver;
    void (RootAlerts::*m_slot)();
};

} // namespace

RootView::Detail RootView::detailChoice(bool opening, bool storyOpen, bool loadingStory)
{
    if (opening)
        return Detail::opening;
    if (storyOpen)
        return Detail::reader;
    if (loadingStory)
        return Detail::opening;
    return Detail::welcome;
}

RootView::RootView(StoryStore& store, Args args, QWidget* parent)
    : QWidget(parent), m_store(store), m_screens(std::move(args.screens)),
      m_accountServices(std::move(args.account)), m_content(args.content), m_sparks(args.sparks)
{
    // Each of these fills every pixel it is given, so what lies under it (the
    // window's own background, the root's colour under a column or a page)
    // is not drawn first for nothing: each pixel of a frame is painted once.
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);

    connect(&store, &StoryStore::accessKeyKnownChanged, this, &RootView::followSignIn);
    connect(&store, &StoryStore::requiresSignInChanged, this, &RootView::followSignIn);
    connect(&store, &StoryStore::openingStoryIDChanged, this, &RootView::followDetail);
    connect(&store, &StoryStore::storyChanged, this, &RootView::followDetail);
    connect(&store, &StoryStore::busyChanged, this, &RootView::followDetail);
    connect(&store, &StoryStore::storyChanged, this, &RootView::followOpenStory);
    connect(&store, &StoryStore::signInStateChanged, this, &RootView::followProgress);
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));

    // A new selection opens its story; the store ignores one already open or opening.
    connect(&m_selection, &LibrarySelection::changed, this, [this] {
        if (const auto& id = m_selection.id())
            m_store.open(*id);
    });
    connect(&m_selection, &LibrarySelection::entered, this, &RootView::enterStory);
    // The selected row chosen again opens its story when it is not the open one.
    connect(&m_selection, &LibrarySelection::chosenAgain, this, [this] {
        if (const auto& id = m_selection.id())
            m_store.open(*id);
    });
    if (const auto& story = store.story())
        m_openStoryID = story->id;

    // Before the sheets: it closes them when the session ends.
    new SessionSheets(store, this);
    makeSheets();
    m_alerts = new RootAlerts(store, m_powers, std::move(args.alerts), this);
    followSignIn();
    followProgress();
}

RootView::~RootView()
{
    // The screens go before the selection and the power holder they were given.
    delete m_progress;
    delete m_stack;
}

QWidget* RootView::content() const
{
    return m_stack->currentWidget();
}

void RootView::paintEvent(QPaintEvent*)
{
    // The window background behind every column.
    QPainter p(this);
    p.fillRect(rect(), Ink::sunken.resolve());
}

void RootView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_available = event->size();
    placeProgress();
}

void RootView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // The update check waits for the window's first paint: nothing the
    // reader sees waits for it.
    QWindow* handle = window()->windowHandle();
    if (handle && !handle->isExposed())
        new AfterFirstExposure(handle, m_alerts, &RootAlerts::startUpdateCheck);
    else
        QMetaObject::invokeMethod(m_alerts, &RootAlerts::startUpdateCheck, Qt::QueuedConnection);
}

bool RootView::focusNextPrevChild(bool next)
{
    // Rows, notices and bars are made as they come, each at the end of the
    // window's chain: the chain is brought in line with the layout as Tab uses it.
    Kit::orderTabsByLayout(this);
    return QWidget::focusNextPrevChild(next);
}

void RootView::followSignIn()
{
    // Until the keyring has answered for the saved key, neither the sign-in
    // screen nor the library: the page colour alone, as the splash begins.
    if (!m_store.accessKeyKnown()) {
        if (!m_waiting) {
            m_waiting = new PlainPage(m_stack);
            m_waiting->setObjectName(QStringLiteral("root.startingUp"));
            m_stack->addWidget(m_waiting);
        }
        m_stack->setCurrentWidget(m_waiting);
        return;
    }
    // Gone once the splash or the library has taken its place.
    const auto dropWaiting = qScopeGuard([this] {
        if (!m_waiting)
            return;
        m_stack->removeWidget(m_waiting);
        discard(std::exchange(m_waiting, nullptr));
    });
    if (m_store.requiresSignIn()) {
        if (m_splash && m_stack->currentWidget() == m_splash)
            return;
        // The split view goes with its sidebar and reading screen.
        if (m_split) {
            m_stack->removeWidget(m_split);
            discard(std::exchange(m_split, nullptr));
            m_sidebar = nullptr;
            m_detail = nullptr;
            m_detailHost = nullptr;
            m_detailKind.reset();
            m_readerStoryID.clear();
        }
        m_splash = m_screens.splash({.store = &m_store, .parent = m_stack});
        m_splash->setObjectName(QStringLiteral("signin.splash"));
        m_stack->addWidget(m_splash);
        m_stack->setCurrentWidget(m_splash);
        showAppTitle();
        return;
    }
    if (m_split && m_stack->currentWidget() == m_split)
        return;
    // The keyboard in the sign-in screen (or nowhere) goes to the library
    // that takes its place: with the screen gone, Qt would leave it with the
    // window itself, where typing reaches nothing.
    QWidget* had = window()->focusWidget();
    const bool keyboardHere = !had || (m_splash && m_splash->isAncestorOf(had)) || had == window();
    const bool fromSplash = m_splash != nullptr;
    if (m_splash) {
        m_stack->removeWidget(m_splash);
        discard(std::exchange(m_splash, nullptr));
    }
    buildSplitView();
    if (fromSplash && keyboardHere)
        FirstControl::focus(m_sidebar);
}

void RootView::buildSplitView()
{
    m_split = new HairlineSplitter(Qt::Horizontal, m_stack);
    m_split->setHandleWidth(1);
    m_split->setChildrenCollapsible(false);
    auto* column = new SunkenColumn(m_split);
    column->setMinimumWidth(260);
    column->setMaximumWidth(380);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    m_sidebar = m_screens.sidebar({.store = &m_store, .selection = &m_selection, .parent = column});
    columnLayout->addWidget(m_sidebar);
    m_split->addWidget(column);
    m_detailHost = new QWidget(m_split);
    auto* detailLayout = new QVBoxLayout(m_detailHost);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    m_split->addWidget(m_detailHost);
    // Read as shown: the library's column, then the screen beside it.
    Kit::orderChildrenBySplit(m_split);
    m_split->setStretchFactor(0, 0);
    m_split->setStretchFactor(1, 1);
    m_stack->addWidget(m_split);
    // The detail goes in before the split is shown: a widget shown in a
    // window the pointer is in makes Qt ask the window system where the
    // pointer is (a round trip), and inside a hidden split it asks nothing.
    followDetail();
    m_stack->setCurrentWidget(m_split);
    m_split->setSizes({300, qMax(1, width() - 301)});
    // Laid out now, not in a later turn: the window's first paint, which may
    // come before that turn, would draw the library at its makeshift sizes
    // and the next paint draw it all again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

void RootView::followDetail()
{
    if (!m_split)
        return;
    const auto& story = m_store.story();
    const Detail kind = detailChoice(m_store.openingStoryID().has_value(), story.has_value(),
                                     m_store.isBusy(Store::Busy::story));
    // The reading screen is the open story's: another story gets a new one,
    // a new revision of the same story keeps it.
    const QString storyID = kind == Detail::reader ? story->id : QString();
    if (m_detail && m_detailKind == kind && m_readerStoryID == storyID)
        return;
    QWidget* next = nullptr;
    // A reading screen taking the opening view's place is made under it, and
    // may finish in steps there.
    auto* opening = qobject_cast<OpeningStoryView*>(m_detail);
    const bool covered = opening && kind == Detail::reader;
    RootScreens::ScreenSteps steps;
    switch (kind) {
    case Detail::opening:
        next = new OpeningStoryView(m_detailHost);
        break;
    case Detail::reader:
        next = m_screens.reader({.store = &m_store,
                                 .storyID = storyID,
                                 .powers = &m_powers,
                                 .parent = m_detailHost,
                                 .steps = covered ? &steps : nullptr});
        break;
    case Detail::welcome:
        next = new ShelfWelcomeView(m_store, m_detailHost);
        break;
    }
    if (m_detail) {
        m_detailHost->layout()->removeWidget(m_detail);
        if (covered) {
            coverUntilIdle(opening, next, std::move(steps));
        } else {
            discard(m_detail);
        }
    }
    // A reading screen under the opening view is shown in a turn of its own.
    if (!covered) {
        m_detailHost->layout()->addWidget(next);
        next->show();
    }
    m_detail = next;
    m_detailKind = kind;
    m_readerStoryID = storyID;
    if (kind == Detail::reader && m_enterStoryID == storyID) {
        m_enterStoryID.reset();
        if (auto* reader = qobject_cast<ReaderView*>(next))
            reader->enterWhenShown();
    } else if (kind != Detail::opening) {
        m_enterStoryID.reset();
    }
    // The reading screen names its story in the title; everything else is the app's.
    if (kind != Detail::reader)
        showAppTitle();
}

namespace {

// Calls `then` in a pass of the event loop after this one, beside what was
// already waiting; never, if `owner` goes first. A zero timer started in this
// pass could fire in it too (Qt fires every timer due when it serves timers,
// and a reply served before them starts one due at once), so it is started
// as the next pass begins.
void afterWaiting(QObject* owner, std::function<void()> then)
{
    auto* idle = new QTimer(owner);
    idle->setSingleShot(true);
    QObject::connect(idle, &QTimer::timeout, owner, [idle, then = std::move(then)] {
        idle->deleteLater();
        then();
    });
    // A pass begins as the loop is about to wait, or as it is run once without waiting.
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(owner->thread());
    auto begins = std::make_shared<std::array<QMetaObject::Connection, 2>>();
    const auto start = [idle, begins] {
        for (const QMetaObject::Connection& begin : *begins)
            QObject::disconnect(begin);
        idle->start(0);
    };
    (*begins)[0] = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, idle, start);
    (*begins)[1] = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, idle, start);
}

} // namespace

void RootView::coverUntilIdle(QWidget* opening, QWidget* screen, RootScreens::ScreenSteps steps)
{
    // Building a reading screen, showing it (which lays out its passages and
    // controls at the size it is given) and drawing it filled one turn of the
    // event loop each time, before any input or timer waiting was served in
    // between. The opening view, which paints every pixel it covers, stays
    // over the new screen while it is built in this turn; a zero timer, which
    // fires once what was already waiting has been served, runs each of the
    // screen's own steps, shows it and lets the opening view go, each in a
    // later turn. Only the opening view is drawn meanwhile, and each of these
    // turns is a part of the one they were.
    opening->setAttribute(Qt::WA_OpaquePaintEvent);
    // The new screen goes under it while it is still hidden: raising the
    // opening view instead would have it drawn again, whole, for nothing.
    screen->stackUnder(opening);
    afterWaiting(opening, [this, opening, shown = QPointer<QWidget>(screen),
                           steps = std::make_shared<RootScreens::ScreenSteps>(std::move(steps))] {
        finishCovered(opening, shown, steps);
    });
}

void RootView::finishCovered(QWidget* opening, QPointer<QWidget> screen,
                             std::shared_ptr<RootScreens::ScreenSteps> steps)
{
    const auto again = [this, opening, screen, steps] {
        afterWaiting(opening, [this, opening, screen, steps] { finishCovered(opening, screen, steps); });
    };
    // Another screen took its place meanwhile: nothing of it to finish or show.
    const bool current = screen && screen == m_detail;
    if (current && screen->isHidden()) {
        if (steps->whileHidden && steps->whileHidden()) {
            again();
            return;
        }
        m_detailHost->layout()->addWidget(screen);
        screen->show();
        again();
        return;
    }
    if (current && steps->onceShown && steps->onceShown()) {
        again();
        return;
    }
    // Every step has had a turn of its own: the screen is ready.
    discard(opening);
}

void RootView::showAppTitle()
{
    window()->setWindowTitle(QStringLiteral("Quillmere"));
}

void RootView::enterStory(const QString& id)
{
    if (m_detailKind == Detail::reader && m_readerStoryID == id) {
        if (auto* reader = qobject_cast<ReaderView*>(m_detail))
            reader->enterWhenShown();
        return;
    }
    m_enterStoryID = id;
}

void RootView::followOpenStory()
{
    const auto& story = m_store.story();
    std::optional<QString> id = story ? std::optional(story->id) : std::nullopt;
    if (id == m_openStoryID)
        return;
    m_openStoryID = id;
    // A closed story leaves the selection as it was.
    if (id && id != m_selection.id())
        m_selection.set(id);
}

void RootView::followProgress()
{
    const bool signingIn = m_store.signInState().isSigningIn();
    if (signingIn == (m_progress != nullptr))
        return;
    if (!signingIn) {
        discard(std::exchange(m_progress, nullptr));
        return;
    }
    m_progress = m_screens.signInProgress({.store = &m_store, .parent = this});
    m_progress->show();
    m_progress->raise();
    placeProgress();
}

void RootView::placeProgress()
{
    if (!m_progress)
        return;
    const int height = qMax(m_progress->sizeHint().height(), 48);
    m_progress->setGeometry(24, this->height() - 24 - height, qMax(0, width() - 48), height);
}

void RootView::makeSheets()
{
    auto* studio = new FlagSheet(
        this, {.objectName = QStringLiteral("sheet.studio"),
               .title = QStringLiteral("New story"),
               .isShown = [this] { return m_store.isCreatingStory(); },
               .setShown = [this](bool shown) { m_store.setCreatingStory(shown); },
               .content = [this](QWidget* dialog) {
                   return m_screens.studio(
                       {.store = &m_store,
                        // A creation may end after the window went (the app quitting).
                        .onCreated =
                            [self = QPointer<RootView>(this)](QString id) {
                                if (self)
                                    self->m_selection.set(std::move(id));
                            },
                        .parent = dialog,
                        .content = m_content,
                        .sparks = m_sparks,
                        .plans = [this](QWidget* plans, std::function<void()> dismiss) {
                            return m_screens.account({.store = &m_store,
                                                      .services = &m_accountServices,
                                                      .dismiss = std::move(dismiss),
                                                      .parent = plans});
                        }});
               },
               .frame = [] { return std::optional(sheetFrame(QSize(720, 560), QSize(520, 320), std::nullopt)); }});
    connect(&m_store, &StoryStore::isCreatingStoryChanged, studio, &FlagSheet::follow);

    auto* account = new FlagSheet(
        this, {.objectName = QStringLiteral("sheet.account"),
               .title = QStringLiteral("Account"),
               .isShown = [this] { return m_store.showsAccount(); },
               .setShown = [this](bool shown) { m_store.setShowsAccount(shown); },
               .content =
                   [this](QWidget* dialog) {
                       return m_screens.account({.store = &m_store,
                                                 .services = &m_accountServices,
                                                 .dismiss = [this] { m_store.setShowsAccount(false); },
                                                 .parent = dialog});
                   },
               .frame =
                   [] {
                       return std::optional(
                           sheetFrame(QSize(620, 560), QSize(380, 320), std::nullopt));
                   },
               // Signed out, the account screen shows its plans and signing in.
               .keyless = true});
    connect(&m_store, &StoryStore::showsAccountChanged, account, &FlagSheet::follow);

    auto* paths = new FlagSheet(
        this, {.objectName = QStringLiteral("sheet.paths"),
               .title = QStringLiteral("Paths"),
               .isShown = [this] { return m_store.showsPaths(); },
               .setShown = [this](bool shown) { m_store.setShowsPaths(shown); },
               .content =
                   [this](QWidget* dialog) {
                       return m_screens.paths({.store = &m_store,
                                               .focusStoryID = m_store.pathsFocusID(),
                                               .openPath =
                                                   [this](QString id) {
                                                       m_pathToOpen = std::move(id);
                                                       m_store.setShowsPaths(false);
                                                   },
                                               .close = [this] { m_store.setShowsPaths(false); },
                                               .parent = dialog});
                   },
               .frame = [this] { return std::optional(sheetFrame(QSize(1100, 780), QSize(380, 320), m_available)); },
               // The chosen story opens only once the sheet has gone.
               .closed =
                   [this] {
                       if (auto id = std::exchange(m_pathToOpen, std::nullopt))
                           m_selection.set(std::move(id));
                   }});
    connect(&m_store, &StoryStore::showsPathsChanged, paths, &FlagSheet::follow);

    m_powersPresentation = new ReaderPowersPresentation(
        {.store = &m_store,
         .holder = &m_powers,
         .host = this,
         .content = m_screens.readerPowers,
         .available = [this] { return std::optional<QSize>(m_available); }});

    for (FlagSheet* sheet : {studio, account, paths})
        sheet->follow();
}
