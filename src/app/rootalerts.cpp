/*
 * Turns sign-in signals from the store and the result of the update check into message boxes over
 * the host widget, and the reader's answers into store calls or a browser launch. Boxes are opened
 * without blocking, so every answer arrives later through a signal, and a QPointer member tells
 * whether a box is still there to be kept, replaced or closed. The current notice and release are
 * held beside their boxes and emptied when those finish. An update runs from the check to its box,
 * and a click on download leads to the browser or to a box that offers the link for copying.
 */
#include "rootalerts.h"

#include "common/eraseconfirmation.h"
#include "common/keylesssheet.h"
#include "common/plainmessagebox.h"
#include "root/readerpowersholder.h"
#include "storystore.h"

#include <QPushButton>

QString RootAlerts::SignInNotice::id() const
{
    if (!failure)
        return QStringLiteral("success");
    return QStringLiteral("failure-") + failure->message + failure->suggestion.value_or(QString());
}

QString RootAlerts::signInAlertText(const Store::Trouble& trouble)
{
    QStringList parts{trouble.message};
    if (trouble.suggestion)
        parts << *trouble.suggestion;
    return parts.join(QStringLiteral("\n\n"));
}

QString RootAlerts::signedInText(const QString& email)
{
    // An e-mail of spaces alone counts as unknown, so the text never names an empty account.
    if (email.trimmed().isEmpty())
        return QStringLiteral("Your stories are here.");
    return QStringLiteral("You are signed in as %1. Your stories are here.").arg(email);
}

QString RootAlerts::switchText(const QString& email)
{
    if (email.trimmed().isEmpty())
        return QStringLiteral("You are already signed in. This link may switch you to another account and its stories.");
    return QStringLiteral("You are signed in as %1. This link may switch you to another account and its stories.")
        .arg(email);
}

QString RootAlerts::updateText(const AppUpdate::Release& release)
{
    // A release without a build number reads as build 0: version 2.4 gives "Quillmere 2.4, build
    // 0, is available."
    return QStringLiteral("Quillmere %1, build %2, is available.").arg(release.version).arg(release.build.value_or(0));
}

RootAlerts::RootAlerts(StoryStore& store, ReaderPowersHolder& powers, Args args, QWidget* host)
    : QObject(host), m_store(store), m_powers(powers), m_args(std::move(args)), m_host(host),
      m_erase(new EraseConfirmation(store, host))
{
    connect(&store, &StoryStore::signInStateChanged, this, &RootAlerts::followSignInState);
    connect(&store, &StoryStore::signInSwitchPendingChanged, this, &RootAlerts::followSwitch);
    // A switch that was already pending before the connections were made sends no signal here, so
    // it is looked up once by hand.
    followSwitch();
}

void RootAlerts::followSignInState()
{
    using State = Store::SignInState::State;
    const auto& state = m_store.signInState();
    switch (state.state()) {
    case State::failed:
        // A failure without details still gets an empty Trouble: with `failure` unset, the notice
        // would read as a successful sign-in.
        setSignInNotice(SignInNotice{.failure = state.trouble() ? *state.trouble() : Store::Trouble{}});
        break;
    case State::signedIn:
        // Stored before the notice is set, because building the "Signed in" box reads it.
        m_signedInAs = state.account() ? state.account()->email : QString();
        setSignInNotice(SignInNotice{});
        break;
    case State::idle:
    case State::signingIn:
        // A reader-power sheet that is open closes; the notice stays as it is.
        m_powers.setTarget(std::nullopt);
        break;
    }
}

void RootAlerts::setSignInNotice(std::optional<SignInNotice> notice)
{
    // Worked out before `notice` is moved from. Two notices match when both are absent or both
    // have the same id.
    const bool same = notice.has_value() == m_notice.has_value() && (!notice || notice->id() == m_notice->id());
    m_notice = std::move(notice);
    // The same failure reported twice leaves the open box alone. A notice still held whose box is
    // gone falls through and gets a new one.
    if (same && (m_signInBox || !m_notice))
        return;
    if (m_signInBox) {
        // Replaced: the old box's closing must not clear the new notice.
        QMessageBox* old = m_signInBox;
        m_signInBox = nullptr;
        // Cuts the button connection as well as the finished one, so nothing the old box still
        // emits can retry or dismiss the sign-in.
        old->disconnect(this);
        old->close();
    }
    if (!m_notice)
        return;

    QMessageBox* box;
    if (m_notice->failure && m_store.signInLinkRefused()) {
        // A refused link offers no retry of itself: its message says what to
        // do (ask for a fresh link), once; the suggestion would say it again.
        box = plainMessageBox(QMessageBox::Warning, QStringLiteral("Couldn’t sign in"), m_notice->failure->message,
                              m_host);
        QPushButton* done = box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box->setDefaultButton(done);
        // The only button is also the escape button, so pressing Escape dismisses the feedback
        // just as a click does.
        box->setEscapeButton(done);
        connect(box, &QMessageBox::buttonClicked, this, [this] { m_store.dismissSignInFeedback(); });
    } else if (m_notice->failure) {
        box = plainMessageBox(QMessageBox::Warning, QStringLiteral("Couldn’t sign in"),
                              signInAlertText(*m_notice->failure), m_host);
        QPushButton* retry = box->addButton(QStringLiteral("Try again"), QMessageBox::AcceptRole);
        QPushButton* later = box->addButton(QStringLiteral("Not now"), QMessageBox::RejectRole);
        box->setDefaultButton(retry);
        box->setEscapeButton(later);
        connect(box, &QMessageBox::buttonClicked, this, [this, retry, later](QAbstractButton* clicked) {
            if (clicked == retry)
                m_store.retrySignIn();
            else if (clicked == later)
                m_store.dismissSignInFeedback();
        });
    } else {
        box = plainMessageBox(QMessageBox::Information, QStringLiteral("Signed in"), signedInText(m_signedInAs),
                              m_host);
        QPushButton* done = box->addButton(QStringLiteral("Continue"), QMessageBox::AcceptRole);
        box->setDefaultButton(done);
        connect(box, &QMessageBox::buttonClicked, this, [this, done](QAbstractButton* clicked) {
            if (clicked == done)
                m_store.dismissSignInFeedback();
        });
    }
    box->setWindowTitle(QStringLiteral("Sign in"));
    keepPlain(box);
    // Sign-in, the switch question and the update notice need no key.
    markKeyless(box);
    m_signInBox = box;
    // Emptying the notice lets the same failure appear again after the box has finished: the next
    // one is compared with no notice and so counts as new. The check on `box` keeps a replaced box
    // from clearing its successor.
    connect(box, &QMessageBox::finished, this, [this, box] {
        if (m_signInBox == box) {
            m_signInBox = nullptr;
            m_notice.reset();
        }
    });
    box->open();
}

void RootAlerts::followSwitch()
{
    // The question was settled elsewhere. Closing the box runs its finished handler, which sees
    // that nothing is pending and neither confirms nor declines.
    if (!m_store.signInSwitchPending()) {
        if (m_switchBox)
            m_switchBox->close();
        return;
    }
    if (m_switchBox)
        return;
    const auto& account = m_store.signedInAccount();
    auto* box = plainMessageBox(QMessageBox::Question, QStringLiteral("Use this sign-in link?"),
                                switchText(account ? account->email : QString()), m_host);
    box->setWindowTitle(QStringLiteral("Sign in"));
    QPushButton* use = box->addButton(QStringLiteral("Use link"), QMessageBox::AcceptRole);
    QPushButton* stay = box->addButton(QStringLiteral("Stay signed in"), QMessageBox::RejectRole);
    // Staying is the default, so Enter pressed without reading does not switch accounts.
    box->setDefaultButton(stay);
    box->setEscapeButton(stay);
    markKeyless(box);
    m_switchBox = box;
    // The answer is taken from finished, not from a button click, so closing the box by other
    // means answers too. The member is cleared first: if the store's answer signals a change,
    // followSwitch finds no box to close again.
    connect(box, &QMessageBox::finished, this, [this, box, use] {
        if (m_switchBox == box)
            m_switchBox = nullptr;
        if (!m_store.signInSwitchPending())
            return;
        // Only "Use link" redeems; any other way of closing keeps the reader signed in.
        if (box->clickedButton() == use)
            m_store.confirmSignInSwitch();
        else
            m_store.declineSignInSwitch();
    });
    box->open();
}

void RootAlerts::startUpdateCheck()
{
    if (m_checked || !m_args.checkForUpdate)
        return;
    // Set before the check starts, so a second call while the first is still waiting starts
    // nothing. The dropped task runs on by itself.
    m_checked = true;
    checkForUpdate();
}

QCoro::Task<> RootAlerts::checkForUpdate()
{
    // The window may go while the check is awaited. The pointer lives in the coroutine and is
    // tested before any member is touched again.
    QPointer<RootAlerts> self(this);
    const AppUpdate::State state = co_await m_args.checkForUpdate();
    if (!self)
        co_return;
    if (state.kind() == AppUpdate::State::Kind::available && state.release())
        setAvailableUpdate(state.release());
}

void RootAlerts::setAvailableUpdate(std::optional<AppUpdate::Release> release)
{
    m_update = std::move(release);
    if (!m_update) {
        if (m_updateBox)
            m_updateBox->close();
        return;
    }
    // With the alert already open only its text changes. If build 62 follows build 61, the
    // download button fetches 62, because its handler reads `m_update` at the click.
    if (m_updateBox)
        m_updateBox->setInformativeText(updateText(*m_update));
    else
        presentUpdate();
}

// Needs `m_update` to be set, which setAvailableUpdate has checked.
void RootAlerts::presentUpdate()
{
    auto* box = plainMessageBox(QMessageBox::Information, QStringLiteral("A Quillmere update is available"),
                                updateText(*m_update), m_host);
    box->setWindowTitle(QStringLiteral("Update"));
    QPushButton* download = box->addButton(QStringLiteral("Download update"), QMessageBox::AcceptRole);
    QPushButton* later = box->addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
    box->setDefaultButton(download);
    box->setEscapeButton(later);
    markKeyless(box);
    m_updateBox = box;
    // Handled at the click, which comes before finished: by then `m_update` has been emptied.
    connect(box, &QMessageBox::buttonClicked, this, [this, download](QAbstractButton* clicked) {
        if (clicked != download || !m_update)
            return;
        if (const auto link = m_update->resolvedDownloadURL(m_args.productSite))
            openDownload(*link);
        else if (m_update->url && !m_update->url->trimmed().isEmpty())
            presentLinkRefused(m_update->wholeDownloadAddress(m_args.productSite));
    });
    connect(box, &QMessageBox::finished, this, [this, box] {
        if (m_updateBox == box) {
            m_updateBox = nullptr;
            m_update.reset();
        }
    });
    box->open();
}

// Takes the link by value, since the caller's copy is gone once this coroutine suspends.
QCoro::Task<> RootAlerts::openDownload(QUrl link)
{
    QPointer<RootAlerts> self(this);
    bool opened = false;
    // The opener is copied into the coroutine so that it outlives this object during the wait.
    // With no opener set, `opened` stays false and the reader is offered the link instead.
    if (const LinkOpener open = m_args.openUrl) {
        QCoro::Task<bool> opening = open(link);
        opened = co_await std::move(opening);
    }
    if (self && !opened)
        self->presentLinkNotOpened(link);
}

void RootAlerts::presentLinkNotOpened(const QUrl& link)
{
    if (m_linkBox)
        m_linkBox->close();
    auto* box = plainMessageBox(QMessageBox::Warning, LinkNotOpened::message(), LinkNotOpened::detail(link), m_host);
    box->setObjectName(QStringLiteral("update.linkNotOpened"));
    box->setWindowTitle(QStringLiteral("Update"));
    QPushButton* copy = box->addButton(LinkNotOpened::copyTitle(), QMessageBox::AcceptRole);
    QPushButton* close = box->addButton(QStringLiteral("Close"), QMessageBox::RejectRole);
    box->setDefaultButton(copy);
    box->setEscapeButton(close);
    // Captures the link by value: open() returns at once, and the click comes after the caller's
    // link may be gone.
    connect(box, &QMessageBox::buttonClicked, this, [copy, link](QAbstractButton* clicked) {
        if (clicked == copy)
            LinkNotOpened::copy(link);
    });
    keepPlain(box);
    m_linkBox = box;
    box->open();
}

void RootAlerts::presentLinkRefused(const QString& link)
{
    if (m_refusedBox)
        m_refusedBox->close();
    auto* box = plainMessageBox(QMessageBox::Warning, LinkRefused::message(), LinkRefused::detail(link), m_host);
    box->setObjectName(QStringLiteral("update.linkRefused"));
    box->setWindowTitle(QStringLiteral("Update"));
    QPushButton* copy = box->addButton(LinkNotOpened::copyTitle(), QMessageBox::AcceptRole);
    QPushButton* close = box->addButton(QStringLiteral("Close"), QMessageBox::RejectRole);
    // Enter closes this box, whereas in the box for a link that was not opened it copies.
    box->setDefaultButton(close);
    box->setEscapeButton(close);
    connect(box, &QMessageBox::buttonClicked, this, [copy, link](QAbstractButton* clicked) {
        if (clicked == copy)
            LinkRefused::copy(link);
    });
    keepPlain(box);
    markKeyless(box);
    m_refusedBox = box;
    box->open();
}
