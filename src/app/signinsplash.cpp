#include "signinsplash.h"

#include "ink.h"
#include "signin/signinview.h"
#include "storystore.h"
#include "theme.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>

namespace {

// The hand-over runs to its end whatever happens to the splash meanwhile.
QCoro::Task<> handOver(QPointer<StoryStore> store, QString token, SignIn::Account account)
{
    if (!store)
        co_return;
    co_await store->acceptSignInSession(std::move(token), std::move(account));
}

} // namespace

SignInSplash::SignInSplash(StoryStore& store, QWidget* parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Sign in"));
    // It fills all it is asked to paint: nothing under it is drawn first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPointer<StoryStore> guarded(&store);
    m_screen = new SignInView(store, store.clientFor(store.endpoint(), QString()),
                              {.allowsDismiss = false,
                               .onSignedIn = [guarded](QString token,
                                                       SignIn::Account account) {
                                   handOver(guarded, std::move(token), std::move(account));
                               },
                               // Nothing to close: the root replaces the splash.
                               .dismiss = [] {}},
                              this);
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    // Rows that appear or go (a problem line, the store's notice) may change the height it needs.
    m_screen->installEventFilter(this);
}

bool SignInSplash::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_screen && event->type() == QEvent::LayoutRequest)
        place();
    return QWidget::eventFilter(watched, event);
}

void SignInSplash::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Ink::page.resolve());
}

void SignInSplash::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void SignInSplash::place()
{
    const int w = qMax(SignInView::kMinimumWidth, qMin(520, width()));
    // Never shorter than the screen's rows need at that width.
    const int h = qMax(m_screen->heightForWidth(w), qMin(620, height()));
    m_screen->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}
