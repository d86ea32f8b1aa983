/*
 * Draws the account sheet from AccountBackend's state and turns presses into calls on that
 * backend. Each `changed` signal replaces the whole body, so what has to survive a rebuild is kept
 * in the view: the note and links last scrolled to and the troubles already announced. Sign-in and
 * player memory are dialogs outside the body, which a rebuild leaves alone. An accepted sign-in
 * code travels from the dialog through the backend to the store, and the store's key change then
 * brings both a refresh and a new player-memory editor.
 */
#include "account/accountview.h"

#include "account/accountsummary.h"
#include "account/plancard.h"
#include "account/playermemoryview.h"
#include "retire.h"
#include "sheets/sheet.h"
#include "common/smallspinner.h"
#include "emberbutton.h"
#include "fonts.h"
#include "inklabel.h"
#include "announcer.h"
#include "notice.h"
#include "problemvoice.h"
#include "scrollpane.h"
#include "signin/signinview.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "storystore.h"
#include "theme.h"
#include "welcome/servicestatusline.h"
#include "tint.h"
#include "sheetbar.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The widget must not have a layout yet: Qt does not let a second one take the place of the first.
// The returned layout belongs to the widget.
QVBoxLayout* stack(QWidget* widget, int spacing)
{
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

SheetFrame playerMemoryFrame()
{
    return sheetFrame(QSize(620, 560), QSize(380, 320), std::nullopt);
}

} // namespace

QString AccountView::availabilityText(const AppUpdate::Release& release)
{
    // Version "1.4" with build 120 reads "Quillmere 1.4, build 120, is available."; a release
    // without a build number is shown as build 0.
    return QStringLiteral("Quillmere ") + release.version + QStringLiteral(", build ")
           + QString::number(release.build.value_or(0)) + QStringLiteral(", is available.");
}

// The backend is built from m_args.services, because `args` has been moved from by then. Members
// are initialised in the order of their declaration, so m_args has to stay declared before
// m_backend.
AccountView::AccountView(StoryStore& store, Args args, QWidget* parent)
    : QWidget(parent), m_store(store), m_args(std::move(args)),
      m_backend(new AccountBackend(store, m_args.services, this))
{
    setWindowTitle(QStringLiteral("Account"));
    auto* outer = stack(this, 0);

    // The sheet's bar: its one title and "Done", which closes it at any time.
    m_bar = new SheetBar({.title = QStringLiteral("Account"), .leading = QStringLiteral("Done")}, this);
    m_bar->titleLabel()->setObjectName(QStringLiteral("account.title"));
    connect(m_bar->leadingButton(), &QAbstractButton::clicked, this, [this] {
        if (m_args.dismiss)
            m_args.dismiss();
    });
    outer->addWidget(m_bar);

    auto* content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(18, 18, 18, 18);
    m_column->setSpacing(0);
    // This stretch stays the last item: rebuild inserts the body at index 0, above it, and so a
    // short body keeps to the top instead of spreading over the pane.
    m_column->addStretch(1);
    m_scroll = new ScrollPane(content, *m_args.services.timing.clock, this);
    // Not a stop of its own: Tab goes from "Done" to the account's controls,
    // and the keys that scroll reach it from them.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // Neither the viewport nor the content fills its background, so the surface drawn in
    // paintEvent shows through behind the rows.
    m_scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    outer->addWidget(m_scroll, 1);

    connect(m_backend, &AccountBackend::changed, this, &AccountView::rebuild);
    connect(m_backend, &AccountBackend::signInRequested, this, &AccountView::presentSignIn);
    // A new key gives a fresh player-memory editor.
    connect(&m_store, &StoryStore::accessKeyChanged, this, &AccountView::renewPlayerMemory);
    // A repaint is enough for the sheet's surface, since paintEvent resolves the colour anew each
    // time.
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    // Has to exist before the first rebuild, which ends in tellNewTroubles and may already speak
    // if the parent window is on screen.
    m_troubleVoice = std::make_unique<StatusAnnouncer>(this);

    // The first body shows the backend's starting state, which is loading. With `refreshes` off
    // nothing here ends that state: the loading row stays until another call, such as the
    // backend's show(), does. The refresh comes last because it emits `changed` before its first
    // wait and so rebuilds at once.
    rebuild();
    if (m_args.refreshes)
        m_backend->openingRefresh();
}

AccountView::~AccountView() = default;

void AccountView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Ink::surface.resolve());
}

// Runs inside each `changed` signal, so one operation that emits three times rebuilds three times.
// The order matters: the focused control's name is read before the old body goes, and the focus is
// given back only once the new body is in the layout and shown.
void AccountView::rebuild()
{
    // The control that had the keyboard is found again in the new rows (a
    // busy "Sign out" keeps it), rather than Qt handing it on to whatever
    // follows, where the reader's next key would land.
    QString focusedName;
    // Only focus inside the old body is remembered; on "Done" or in another window it is not
    // disturbed. The object name is the sole link between an old control and its successor, so a
    // control that should keep the keyboard needs the same, unique name in each rebuild, whatever
    // its text says. One without a name is not found again.
    if (QWidget* focused = QApplication::focusWidget(); m_body && focused && m_body->isAncestorOf(focused))
        focusedName = focused->objectName();
    // The old rows may be inside the click that changed the state: they go later.
    if (m_body) {
        // Leaves the layout right away, so that the old rows take no space beside the new ones
        // while they wait to be deleted.
        m_column->removeWidget(m_body);
        discard(m_body);
    }
    auto* body = new QWidget;
    auto* column = stack(body, 20);
    const AccountBackend& b = *m_backend;

    column->addWidget(header(body));
    auto* status = new ServiceStatusLine(m_store, body);
    status->setObjectName(QStringLiteral("account.connectionStatus"));
    column->addWidget(status);
    // The retry is the full refresh, since the problem may come from the account read or from a
    // billing page. It clears the problem before its first wait, so this notice is replaced during
    // its own press.
    if (const auto& problem = b.problem())
        column->addWidget(new Notice({.kind = Notice::Kind::trouble,
                                      .message = *problem,
                                      .actionTitle = QStringLiteral("Try again"),
                                      .action = [backend = m_backend] { backend->refresh(); }},
                                     body));
    if (const auto& note = b.billingNote()) {
        QWidget* shown = billingNote(*note, body);
        column->addWidget(shown);
        // A note that has just changed is brought into view (the reader may
        // be at the plans, far below, when the browser takes over).
        if (m_revealedNote != note)
            revealInScroll(shown);
    }
    // Stored even when there is no note. A rebuild with the same note then leaves the scroll
    // position alone, while a note that went and came back is revealed again: waitingForBrowser,
    // none, waitingForBrowser scrolls twice. The unopened and the refused link below follow the
    // same rule.
    m_revealedNote = b.billingNote();
    if (const auto& link = b.unopenedLink()) {
        // The action holds its own copy of the link, because the backend may reset or replace its
        // one while this notice still exists.
        auto* notice = new Notice({.kind = Notice::Kind::trouble,
                                   .message = LinkNotOpened::message(),
                                   .detail = LinkNotOpened::detail(*link),
                                   .actionTitle = LinkNotOpened::copyTitle(),
                                   .action = [link = *link] { LinkNotOpened::copy(link); }},
                                  body);
        notice->setObjectName(QStringLiteral("account.linkNotOpened"));
        column->addWidget(notice);
        // Told where the reader looks, whatever part of the sheet is in view (once per link).
        if (m_revealedLink != link)
            revealInScroll(notice);
    }
    m_revealedLink = b.unopenedLink();
    if (const auto& refused = b.refusedLink()) {
        auto* notice = new Notice({.kind = Notice::Kind::trouble,
                                   .message = LinkRefused::message(),
                                   .detail = LinkRefused::detail(*refused),
                                   .actionTitle = LinkNotOpened::copyTitle(),
                                   .action = [link = *refused] { LinkRefused::copy(link); }},
                                  body);
        notice->setObjectName(QStringLiteral("account.linkRefused"));
        column->addWidget(notice);
        if (m_revealedRefusal != refused)
            revealInScroll(notice);
    }
    m_revealedRefusal = b.refusedLink();

    // Loading comes before signed in or out: during a refresh the account's rows are gone even if
    // the backend already holds the account, and they return when the update check, the last part
    // of the refresh, has ended. A lone refreshAccount does not set this flag and leaves the rows
    // standing.
    if (b.isLoading()) {
        auto* row = new QWidget(body);
        row->setMinimumHeight(120);
        auto* line = new QHBoxLayout(row);
        line->setSpacing(Spacing::row);
        line->addStretch(1);
        line->addWidget(new SmallSpinner(Ink::muted, row), 0, Qt::AlignVCenter);
        line->addWidget(new InkLabel(QStringLiteral("Opening your account…"),
                                     Fonts::ui(TypeScale::body), Ink::muted, row),
                        0, Qt::AlignVCenter);
        line->addStretch(1);
        row->setAccessibleName(QStringLiteral("Opening your account."));
        column->addWidget(row);
    } else if (b.isSignedIn()) {
        addSignedInBody(column, body);
    } else {
        addSignedOutBody(column, body);
    }

    column->addWidget(new Rule(0, body));
    column->addWidget(updateSection(body));

    m_column->insertWidget(0, body);
    // Shown now, not on the layout's next turn: the new state is on screen at once.
    body->show();
    m_body = body;
    tellNewTroubles(body);
    // isVisibleTo asks about the control within the body only, so this also works before the
    // window itself is shown. A control that is missing or disabled in the new state gets no
    // focus: after signing out, for example, there is no "account.signOut" to find.
    if (!focusedName.isEmpty())
        if (auto* again = body->findChild<QWidget*>(focusedName); again && again->isVisibleTo(body) && again->isEnabled())
            again->setFocus(Qt::OtherFocusReason);
}

// Compares the trouble notices now in the body, at any depth, with those of the last rebuild, by
// their words and not by object, since each rebuild makes new objects. If A was told and A and B
// are shown, only B is spoken; if the next body has B alone, nothing is; if A then returns, A is
// spoken again.
void AccountView::tellNewTroubles(const QWidget* body)
{
    QStringList shown;
    QStringList fresh;
    for (const Notice* notice : body->findChildren<Notice*>()) {
        if (notice->kind() != Notice::Kind::trouble)
            continue;
        shown << ProblemVoice::wordsOf(notice);
        if (!m_toldTroubles.contains(shown.back()))
            fresh << shown.back();
    }
    // Notices standing as the sheet opens are read with it; one that stays
    // through a rebuild was told already; one that went and comes back is
    // news again.
    if (window()->isVisible() && !fresh.isEmpty())
        m_troubleVoice->announce(fresh.join(QLatin1Char(' ')));
    // Replaced on each call, even when nothing was spoken because the window was hidden; otherwise
    // troubles present at opening would be announced by the first rebuild after it.
    m_toldTroubles = shown;
}

// Although const, this also sets the bar's title. The bar lies outside the body and is not
// rebuilt, so it follows a sign-in or sign-out only because each rebuild calls this.
QWidget* AccountView::header(QWidget* parent) const
{
    const bool signedIn = m_backend->isSignedIn();
    auto* block = new QWidget(parent);
    auto* column = stack(block, 5);
    // The bar carries the title; the page opens with what it is for.
    m_bar->setTitle(signedIn ? QStringLiteral("Account") : QStringLiteral("Sign in"));
    column->addWidget(wrapped(new InkLabel(signedIn ? QStringLiteral("Your library, plan and updates.")
                                                    : QStringLiteral("Sign in or create an account with a code we email you."),
                                           Fonts::ui(TypeScale::body), Ink::muted, block)));
    return block;
}

// Each BillingNote needs a case here: without one the result is null, and rebuild adds it to the
// column and scrolls to it unchecked. All the notices are of kind info, so tellNewTroubles passes
// over them.
QWidget* AccountView::billingNote(AccountBackend::BillingNote note, QWidget* parent)
{
    using Note = AccountBackend::BillingNote;
    Notice* notice = nullptr;
    switch (note) {
    case Note::subscribed:
        notice = new Notice({.kind = Notice::Kind::info,
                             .message = QStringLiteral("You're subscribed."),
                             .detail = QStringLiteral("Your plan is active. Go write.")},
                            parent);
        notice->setObjectName(QStringLiteral("account.subscribed"));
        break;
    // "Check again" acts as another successful return. While the backend's confirmation loop runs,
    // settle returns at once and changes nothing. That loop gives up after 15 reads with 14 pauses
    // of 2000 ms between them, so 28 seconds plus the reads; the note stays, and from then on a
    // press starts a new round.
    case Note::confirming:
        notice = new Notice({.kind = Notice::Kind::info,
                             .message = QStringLiteral("Payment received."),
                             .detail = QStringLiteral("Your plan will show here in a moment."),
                             .actionTitle = QStringLiteral("Check again"),
                             .action = [backend = m_backend] { backend->settle(AccountBilling::Return::success); }},
                            parent);
        notice->setObjectName(QStringLiteral("account.confirming"));
        break;
    case Note::cancelled:
        notice = new Notice({.kind = Notice::Kind::info, .message = QStringLiteral("No payment was taken.")}, parent);
        break;
    case Note::waitingForBrowser:
        notice = new Notice({.kind = Notice::Kind::info,
                             .message = QStringLiteral("Finish in your browser."),
                             .detail = QStringLiteral("Quillmere checks your plan when you come back.")},
                            parent);
        notice->setObjectName(QStringLiteral("account.waitingForBrowser"));
        break;
    }
    return notice;
}

// Signed in means only that the store holds a key; the account itself can be missing, for instance
// after a failed read. The button for player memory is added in both cases, as it works from the
// key and not from the account that was read.
void AccountView::addSignedInBody(QVBoxLayout* column, QWidget* parent)
{
    const AccountBackend& b = *m_backend;
    if (const auto& account = b.account()) {
        column->addWidget(new AccountSummary(*account, parent));
        // A cancelled account counts as needing a plan although it still names one: plan "pro"
        // with status "canceled" gets the plan list, not the portal button.
        if (AccountBackend::needsPlan(*account)) {
            column->addWidget(planList(QStringLiteral("Choose a plan"), parent));
        } else {
            auto* manage = EmberButton::primary(QStringLiteral("Manage plan and payment"), parent);
            manage->setObjectName(QStringLiteral("account.managePlan"));
            // workingPlan is set while any billing page is being fetched, a plan's checkout as
            // well as the portal, so only one can be asked for at a time from these controls.
            manage->setEnabled(!b.workingPlan());
            connect(manage, &QAbstractButton::clicked, m_backend, [backend = m_backend] { backend->openPortal(); });
            column->addWidget(manage, 0, Qt::AlignLeft);
        }
        // Busy from the press until the store has let the sign-in go, however
        // long the host takes to answer.
        const bool leaving = b.isSigningOut();
        auto* signOut = new EmberButton(leaving ? QStringLiteral("Signing out…") : QStringLiteral("Sign out"),
                                        {.tint = Tint::danger, .filled = false}, parent);
        signOut->setObjectName(QStringLiteral("account.signOut"));
        signOut->setBusy(leaving);
        connect(signOut, &QAbstractButton::clicked, m_backend, [backend = m_backend] { backend->signOut(); });
        column->addWidget(signOut, 0, Qt::AlignLeft);
    } else {
        // Reads the account alone, so the rest of the sheet stays up meanwhile, where a full
        // refresh would put the loading row in its place.
        column->addWidget(new Notice({.kind = Notice::Kind::trouble,
                                      .message = QStringLiteral("Quillmere could not read your account just now."),
                                      .actionTitle = QStringLiteral("Check again"),
                                      .action = [backend = m_backend] { backend->refreshAccount(); }},
                                     parent));
    }
    auto* memory = new EmberButton(QStringLiteral("Player memory"), {}, parent);
    memory->setLeadingSymbol(QStringLiteral("person.text.rectangle"));
    memory->setObjectName(QStringLiteral("account.playerMemory"));
    connect(memory, &QAbstractButton::clicked, this, &AccountView::presentPlayerMemory);
    column->addWidget(memory, 0, Qt::AlignLeft);
}

void AccountView::addSignedOutBody(QVBoxLayout* column, QWidget* parent)
{
    auto* invite = new Panel(16, Ink::raised, nullptr, parent);
    QVBoxLayout* rows = invite->contentLayout();
    rows->setSpacing(Spacing::group);
    rows->addWidget(new SectionLabel(QStringLiteral("Sign in or create an account"), Ink::muted, invite));
    rows->addWidget(
        wrapped(new InkLabel(QStringLiteral("No password needed. We'll email you a code."),
                             Fonts::ui(TypeScale::body), Ink::proseDim, invite)));
    auto* signIn = EmberButton::primary(QStringLiteral("Continue with email"), invite);
    signIn->setObjectName(QStringLiteral("account.signIn"));
    connect(signIn, &QAbstractButton::clicked, this, &AccountView::presentSignIn);
    rows->addWidget(signIn, 0, Qt::AlignLeft);
    column->addWidget(invite);
    // A failed load of the plans also gives an empty list, and then the heading is left out with
    // them. Choosing a plan here does not open a checkout yet: the backend remembers it and emits
    // signInRequested, which leads to presentSignIn.
    if (!m_backend->plans().isEmpty())
        column->addWidget(planList(QStringLiteral("Plans"), parent));
}

QWidget* AccountView::planList(const QString& heading, QWidget* parent)
{
    const AccountBackend& b = *m_backend;
    auto* block = new QWidget(parent);
    auto* column = stack(block, 12);
    column->addWidget(new SectionLabel(heading, Ink::muted, block));
    for (const AccountBilling::Plan& plan : b.plans()) {
        // With workingPlan "pro", the card "pro" is both opening and disabled and the others are
        // just disabled. While the portal is being fetched, workingPlan holds portalMarker instead
        // of a plan's id. The plan is captured by value, since a refresh replaces the backend's
        // list while the card may still be there.
        column->addWidget(new PlanCard(plan,
                                       {.opening = b.workingPlan() == plan.id,
                                        .disabled = b.workingPlan().has_value(),
                                        .choose = [backend = m_backend, plan] { backend->choose(plan); }},
                                       block));
    }
    return block;
}

QWidget* AccountView::updateSection(QWidget* parent)
{
    const AppUpdate::State& state = m_backend->updateState();
    auto* block = new QWidget(parent);
    auto* column = stack(block, 10);
    column->addWidget(new SectionLabel(QStringLiteral("Updates"), Ink::muted, block));
    switch (state.kind()) {
    case AppUpdate::State::Kind::checking: {
        auto* row = new QHBoxLayout;
        row->setSpacing(Spacing::row);
        row->addWidget(new SmallSpinner(Ink::muted, block), 0, Qt::AlignVCenter);
        row->addWidget(new InkLabel(QStringLiteral("Checking for a newer build…"), Fonts::ui(12.5), Ink::muted, block), 0,
                       Qt::AlignVCenter);
        row->addStretch(1);
        column->addLayout(row);
        break;
    }
    case AppUpdate::State::Kind::current: {
        column->addWidget(wrapped(new InkLabel(QStringLiteral("This is the latest build."),
                                               Fonts::ui(TypeScale::body), Ink::proseDim, block)));
        auto* again = EmberButton::quiet(QStringLiteral("Check again"), block);
        again->setObjectName(QStringLiteral("account.checkUpdate"));
        // recheckUpdate switches to `checking` and emits before it waits, so the press itself
        // swaps this button for the spinner and cannot be repeated meanwhile.
        connect(again, &QAbstractButton::clicked, m_backend, [backend = m_backend] { backend->recheckUpdate(); });
        column->addWidget(again, 0, Qt::AlignLeft);
        break;
    }
    case AppUpdate::State::Kind::available: {
        // The release is read only under this kind. It is copied because a later check replaces
        // the backend's state, while the click handler goes on using the release it was made with.
        const AppUpdate::Release release = *state.release();
        column->addWidget(wrapped(new InkLabel(availabilityText(release),
                                               Fonts::ui(TypeScale::body), Ink::proseDim, block)));
        auto* download = EmberButton::primary(QStringLiteral("Download update"), block);
        download->setObjectName(QStringLiteral("account.installUpdate"));
        connect(download, &QAbstractButton::clicked, m_backend,
                [backend = m_backend, release] { backend->downloadUpdate(release); });
        column->addWidget(download, 0, Qt::AlignLeft);
        break;
    }
    case AppUpdate::State::Kind::unavailable: {
        column->addWidget(wrapped(new InkLabel(QStringLiteral("Quillmere couldn’t check for an update just now."),
                                               Fonts::ui(TypeScale::body), Ink::muted, block)));
        auto* again = EmberButton::quiet(QStringLiteral("Try again"), block);
        connect(again, &QAbstractButton::clicked, m_backend, [backend = m_backend] { backend->recheckUpdate(); });
        column->addWidget(again, 0, Qt::AlignLeft);
        break;
    }
    }
    return block;
}

// Reached both from the "Continue with email" button and from the backend, when a plan is chosen
// while signed out. A second request while the sheet is open is ignored.
void AccountView::presentSignIn()
{
    if (m_signIn)
        return;
    auto* dialog = new Sheet({.identifier = QStringLiteral("account.signInSheet"),
                              .title = QStringLiteral("Sign in"),
                              .keyless = true},
                             this);
    // Shared by the two callbacks below, which run after this function has returned: onSignedIn
    // sets it and the finished handler reads it.
    auto accepted = std::make_shared<bool>(false);
    QPointer<QDialog> guarded(dialog);
    auto* screen = new SignInView(
        m_store, m_store.clientFor(m_args.services.production, QString()),
        {.allowsDismiss = true,
         .onSignedIn =
             [backend = QPointer<AccountBackend>(m_backend), accepted](QString token, SignIn::Account) {
                 *accepted = true;
                 // Held through a QPointer, like the dialog below, so a callback that comes after
                 // its target has gone does nothing.
                 if (backend)
                     backend->adoptKey(std::move(token));
             },
         .dismiss =
             [guarded] {
                 // Closes with reject even after an accepted code. The dialog's result code is not
                 // used; `accepted` alone tells the two endings apart.
                 if (guarded)
                     guarded->reject();
             }},
        dialog);
    dialog->setContent(screen);
    // QDialog emits finished however it is closed. If no code was accepted, signInClosed drops a
    // plan chosen beforehand; if one was, the plan is kept, and the backend opens its checkout
    // once the store's new key has arrived and been refreshed.
    connect(dialog, &QDialog::finished, this, [this, dialog, accepted] {
        dialog->deleteLater();
        m_backend->signInClosed(*accepted);
    });
    m_signIn = dialog;
    // open() returns at once instead of waiting for an answer, so everything that follows the
    // sign-in has to happen in the callbacks.
    dialog->open();
}

void AccountView::presentPlayerMemory()
{
    if (m_playerMemory)
        return;
    auto* dialog = new Sheet({.identifier = QStringLiteral("account.playerMemorySheet"),
                              .title = QStringLiteral("Player memory"),
                              .frame = playerMemoryFrame()},
                             this);
    // Gives the sheet's body the QVBoxLayout that renewPlayerMemory expects to find there.
    stack(dialog->body(), 0);
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    // Set before renewPlayerMemory, which returns without doing anything while there is no dialog;
    // the other way round the sheet would open empty.
    m_playerMemory = dialog;
    renewPlayerMemory();
    dialog->open();
}

// Fills the sheet when it opens and again at each change of the store's key. A client is made with
// the key held at that moment, so an editor from before the change would go on working with the
// previous key. Without an open sheet there is nothing to do.
void AccountView::renewPlayerMemory()
{
    if (!m_playerMemory)
        return;
    // Neither cast is checked: m_playerMemory must hold a Sheet, and its body the layout made by
    // stack() in presentPlayerMemory.
    auto* layout = static_cast<QVBoxLayout*>(static_cast<Sheet*>(m_playerMemory.data())->body()->layout());
    // takeAt hands over the layout item but not the widget in it, so both are dealt with here. The
    // widget goes through deleteLater, which lets an event it is still handling come to its end.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* old = item->widget())
            old->deleteLater();
        delete item;
    }
    QPointer<QDialog> dialog = m_playerMemory;
    QWidget* editor = m_args.services.playerMemory
                          ? m_args.services.playerMemory(m_backend->publicClient(), dialog)
                          : new PlayerMemoryView(m_store, m_backend->publicClient(), dialog);
    // Adding the editor moves it from the dialog, its parent at creation, to the sheet's body,
    // which owns it from here on.
    layout->addWidget(editor);
}
