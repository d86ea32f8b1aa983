/*
 * Signs a reader in with an emailed code, in two steps that share one column: an address is sent
 * to the client, then the code typed in is redeemed for a session. The two requests are coroutines
 * that mark the view as working, wait for the client and then check that the view still exists.
 * The store's own sign-in runs beside them and reaches the view through its signals. Either kind
 * of work makes the view busy, and one method turns that state into which buttons answer. The
 * outcome leaves through the callbacks in the arguments.
 */
#include "signin/signinview.h"

#include "inklabel.h"
#include "common/hostcall.h"
#include "common/plainbutton.h"
#include "common/smallspinner.h"
#include "emberbutton.h"
#include "fonts.h"
#include "inkfield.h"
#include "notice.h"
#include "problemvoice.h"
#include "retire.h"
#include "spacing.h"
#include "storyclientapi.h"
#include "storystore.h"
#include "theme.h"
#include "tint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Each button has an idle title and a working one; setWorking swaps between them.
const QString kSend = QStringLiteral("Send code");
const QString kSending = QStringLiteral("Sending…");
const QString kRedeem = QStringLiteral("Sign in");
const QString kRedeeming = QStringLiteral("Signing in…");

void retitle(EmberButton* button, const QString& title)
{
    // The title and what assistive technologies read change together.
    button->setText(title);
    button->setAccessibleName(title);
    // The new title may be wider or narrower than the old one, so the layout has to ask for the
    // button's size again.
    button->updateGeometry();
}

// Gives the line edit inside a field, for its returnPressed signal and for focus. The cast gives
// null for any other kind of widget and the callers use the result unchecked, so the entry must be
// a QLineEdit.
QLineEdit* lineOf(InkField* field)
{
    return qobject_cast<QLineEdit*>(field->entry());
}

} // namespace

// Fixes the code's length at 6 in one place, so that the button's state, the sending on the last
// digit and the redeeming itself all judge the same digits.
QString SignInView::codeDigits(const QString& code)
{
    return SignIn::codeDigits(code, 6);
}

// The store is kept by reference and must outlive the view. The client is shared, so a request
// under way can hold it after the view has gone.
SignInView::SignInView(StoryStore& store, std::shared_ptr<StoryClientApi> client, Args args, QWidget* parent)
    : QWidget(parent), m_store(store), m_client(std::move(client)), m_args(std::move(args))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(0);

    // Header.
    auto* header = new QVBoxLayout;
    header->setSpacing(Spacing::item);
    QFont wordmarkFont = Fonts::prose(27, Fonts::Weight::semibold);
    wordmarkFont.setItalic(true);
    header->addWidget(new InkLabel(QStringLiteral("Quillmere"), wordmarkFont, Ink::prose, this));
    m_headline = wrapped(new InkLabel(QString(), Fonts::ui(TypeScale::lead, Fonts::Weight::medium),
                                      Ink::prose, this));
    header->addWidget(m_headline);
    m_instruction = wrapped(new InkLabel(QString(), Fonts::ui(TypeScale::body), Ink::muted, this));
    header->addWidget(m_instruction);
    column->addLayout(header);
    column->addSpacing(22);

    // How the reader came to be here, or how their sign-in will be kept.
    m_sessionNote = new QWidget(this);
    auto* noteLayout = new QVBoxLayout(m_sessionNote);
    // The 18 points below the note are its own margin, not spacing in the column, so the gap
    // disappears together with the note when it is hidden. The problem line and the store's row
    // carry their 14 points above in the same way.
    noteLayout->setContentsMargins(0, 0, 0, 18);
    noteLayout->setSpacing(0);
    column->addWidget(m_sessionNote);

    // Address step.
    m_addressBlock = new QWidget(this);
    auto* addressLayout = new QVBoxLayout(m_addressBlock);
    addressLayout->setContentsMargins(0, 0, 0, 0);
    addressLayout->setSpacing(Spacing::group);
    m_email = new InkField(QStringLiteral("Email"), QStringLiteral("you@example.com"), std::nullopt,
                           QStringLiteral("signin.email"), m_addressBlock);
    addressLayout->addWidget(m_email);
    m_send = EmberButton::primary(kSend, m_addressBlock);
    m_send->setObjectName(QStringLiteral("signin.send"));
    addressLayout->addWidget(m_send, 0, Qt::AlignLeft);
    column->addWidget(m_addressBlock);

    // Code step.
    m_codeBlock = new QWidget(this);
    auto* codeLayout = new QVBoxLayout(m_codeBlock);
    codeLayout->setContentsMargins(0, 0, 0, 0);
    codeLayout->setSpacing(Spacing::inset);
    m_code = new InkField(QStringLiteral("Code"), QStringLiteral("123456"), std::nullopt,
                          QStringLiteral("signin.code"), m_codeBlock);
    codeLayout->addWidget(m_code);
    m_redeem = EmberButton::primary(kRedeem, m_codeBlock);
    m_redeem->setObjectName(QStringLiteral("signin.redeemCode"));
    codeLayout->addWidget(m_redeem, 0, Qt::AlignLeft);
    codeLayout->addWidget(new Notice({.kind = Notice::Kind::info,
                                      .message = QStringLiteral("Nothing arrived?"),
                                      .detail = QStringLiteral("Check your spam folder, or send a new code."),
                                      .actionTitle = QStringLiteral("Send again"),
                                      .action = [this] { sendCode(); }},
                                     m_codeBlock));
    column->addWidget(m_codeBlock);

    // Problem line.
    m_problemLine =
        wrapped(new InkLabel(QString(), Fonts::ui(TypeScale::body), Tint::danger, this));
    m_problemLine->setObjectName(QStringLiteral("signin.problem"));
    m_problemLine->setContentsMargins(0, 14, 0, 0);
    column->addWidget(m_problemLine);
    // setProblem looks this voice up by its label and uses it unchecked, so it must be made before
    // any problem is set. The store row's voice below has to exist before followStore runs for the
    // same reason.
    new ProblemVoice(m_problemLine, ProblemVoice::FirstShow::quiet);

    // The store's row: progress or trouble.
    m_storeRow = new QWidget(this);
    auto* storeLayout = new QVBoxLayout(m_storeRow);
    storeLayout->setContentsMargins(0, 14, 0, 0);
    storeLayout->setSpacing(0);
    column->addWidget(m_storeRow);
    // The row is made afresh with each change of the store's state: heard
    // when its trouble comes or its words change, not when it is remade.
    new ProblemVoice(m_storeRow, ProblemVoice::FirstShow::quiet,
                     [this] { return ProblemVoice::wordsOf(m_handoffNotice); });

    // Takes up the spare height, so the footer stays at the bottom whichever step is showing.
    column->addStretch(1);

    // Footer.
    auto* footer = new QHBoxLayout;
    footer->setSpacing(0);
    m_again = plainButton(QStringLiteral("Use a different address"), Ink::muted,
                          Fonts::ui(TypeScale::body), this);
    m_again->setObjectName(QStringLiteral("signin.again"));
    footer->addWidget(m_again);
    footer->addStretch(1);
    // Without leave to dismiss there is no Cancel button at all, which is why refresh tests the
    // pointer before using it.
    if (m_args.allowsDismiss) {
        m_cancel = plainButton(QStringLiteral("Cancel"), Ink::muted,
                               Fonts::ui(TypeScale::body, Fonts::Weight::medium), this);
        m_cancel->setObjectName(QStringLiteral("signin.cancel"));
        footer->addWidget(m_cancel);
        connect(m_cancel, &QPushButton::clicked, this, [this] {
            if (m_args.dismiss)
                m_args.dismiss();
        });
    }
    column->addLayout(footer);

    // The task that sendCode returns is dropped here: a QCoro task starts at once and runs on
    // without being held. The same goes for the other starts of both requests.
    connect(m_send, &QAbstractButton::clicked, this, [this] { sendCode(); });
    connect(m_redeem, &QAbstractButton::clicked, this, [this] { redeemCode(); });
    connect(lineOf(m_email), &QLineEdit::returnPressed, this, [this] { sendCode(); });
    connect(lineOf(m_code), &QLineEdit::returnPressed, this, [this] { redeemCode(); });
    connect(m_email, &InkField::textChanged, this, &SignInView::refresh);
    connect(m_code, &InkField::textChanged, this, &SignInView::codeEdited);
    connect(m_again, &QPushButton::clicked, this, &SignInView::useDifferentAddress);
    connect(&store, &StoryStore::signInStateChanged, this, &SignInView::followStore);
    connect(&store, &StoryStore::sessionNoticeChanged, this, &SignInView::followSessionNotice);
    // The page colour is resolved anew in paintEvent, so a repaint is enough to take on a changed
    // theme.
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));

    // These come last because they reach refresh, which reads both fields and the buttons, and
    // because signals sent before the connections were made would have been missed: the view reads
    // the store's present state once by itself.
    followStore();
    followSessionNotice();
    setStep(Step::address);
}

void SignInView::followSessionNotice()
{
    const std::optional<Store::Trouble>& notice = m_store.sessionNotice();
    // The old notice goes even when a new one follows, since the words may differ. Its pointer is
    // cleared so that it stays null when the store has no notice now.
    if (m_sessionNotice) {
        discard(m_sessionNotice);
        m_sessionNotice = nullptr;
    }
    if (notice) {
        auto* shown = new Notice({.kind = Notice::Kind::info, .message = notice->message, .detail = notice->suggestion},
                                 m_sessionNote);
        shown->setObjectName(QStringLiteral("signin.sessionNotice"));
        // The reader was brought here by it (signed out on another screen):
        // heard when it shows, even on a screen built with it, in the words
        // it shows.
        QString words = notice->message;
        // Joined with a space: "Signed out." and "Sign in again." are read as "Signed out. Sign in
        // again." The voice captures its own copy, so it does not depend on the store's notice
        // staying as it is.
        if (notice->suggestion)
            words += QLatin1Char(' ') + *notice->suggestion;
        new ProblemVoice(shown, ProblemVoice::FirstShow::told, [words] { return words; });
        m_sessionNote->layout()->addWidget(shown);
        m_sessionNotice = shown;
    }
    m_sessionNote->setVisible(notice.has_value());
    // A notice that comes or goes changes the height the rows need, so whatever holds the view
    // must ask for its size hints again.
    updateGeometry();
}

QSize SignInView::minimumSizeHint() const
{
    // 360 x 380 at the least, and never less than the rows need at the
    // narrowest width, where they wrap most: a host can then be made as small
    // as this in both directions at once. A problem line or a notice that
    // appears makes it taller.
    const int rows =
        qMax(layout()->totalMinimumSize().height(), layout()->totalMinimumHeightForWidth(kMinimumWidth));
    // Rows that need 420 in height give 420, while rows that need only 300 give kMinimumHeight.
    return {kMinimumWidth, qMax(kMinimumHeight, rows)};
}

QSize SignInView::sizeHint() const
{
    // The ideal height is a floor as well: when the rows wrapped at the ideal width need more than
    // kIdealHeight, the hint grows to fit them.
    return {kIdealWidth, qMax(kIdealHeight, heightForWidth(kIdealWidth))};
}

bool SignInView::hasHeightForWidth() const
{
    return true;
}

int SignInView::heightForWidth(int width) const
{
    // Wrapped text makes the height depend on the width, yet the layout's plain minimum still
    // counts, so the larger of the two is used.
    const int rows = qMax(layout()->totalMinimumSize().height(), layout()->totalHeightForWidth(width));
    return qMax(kMinimumHeight, rows);
}

void SignInView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Ink::page.resolve());
}

void SignInView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Whenever the screen shows (the first launch, after a notice that the
    // reader was signed out), what the reader types goes into its field, not
    // nowhere: the window may have taken the keyboard before the screen was
    // there to hold it.
    if (QWidget* focused = window()->focusWidget(); !focused || !isAncestorOf(focused) || !focused->isVisible())
        focusStep();
    // Shown while the store is already signed in: nothing left to do here.
    if (m_store.signInState().state() == Store::SignInState::State::signedIn && !m_dismissedForSignIn) {
        // Set before the callback runs, so that a store change during it finds the flag already up
        // and followStore does not dismiss a second time.
        m_dismissedForSignIn = true;
        if (m_args.dismiss)
            m_args.dismiss();
    }
}

bool SignInView::isBusy() const
{
    // Two kinds of work count: this view's own request to the client, and the sign-in the store is
    // carrying out.
    return m_working || m_store.signInState().isSigningIn();
}

void SignInView::setWorking(bool working)
{
    m_working = working;
    // Both buttons change although only one step is showing, so neither is left with a stale title
    // when the step changes during a request.
    retitle(m_send, working ? kSending : kSend);
    retitle(m_redeem, working ? kRedeeming : kRedeem);
    refresh();
}

// Shows one step's block and hides the other's. The code step's instruction is built from
// m_sentAddress here and not updated later, so the address must be stored before this is called.
void SignInView::setStep(Step step)
{
    m_step = step;
    const bool address = step == Step::address;
    m_headline->setText(address ? QStringLiteral("Sign in, or make an account.") : QStringLiteral("Check your email."));
    m_instruction->setText(address ? QStringLiteral("No password needed. We'll email you a code.")
                                   : QStringLiteral("Enter the 6-digit code we sent to ") + m_sentAddress +
                                         QStringLiteral("."));
    m_addressBlock->setVisible(address);
    m_codeBlock->setVisible(!address);
    m_again->setVisible(!address);
    refresh();
}

// Reads m_step, so a change of step calls setStep first; the other way round, the keyboard would
// go to the field about to be hidden.
void SignInView::focusStep()
{
    // The keyboard follows the step: a field that has just been hidden must
    // not keep taking what the reader types next.
    lineOf(m_step == Step::address ? m_email : m_code)->setFocus(Qt::OtherFocusReason);
}

void SignInView::setProblem(std::optional<QString> problem)
{
    m_problem = std::move(problem);
    m_problemLine->setText(m_problem.value_or(QString()));
    m_problemLine->setVisible(m_problem.has_value());
    // Called last, when the line already has its new words and is shown or hidden to match.
    ProblemVoice::of(m_problemLine)->follow();
}

// Sets what can be pressed from the present state alone, so it can be called at any time and in
// any order. It has to run after each change to the fields, the step, the working flag or the
// store's state.
void SignInView::refresh()
{
    const bool busy = isBusy();
    // Spaces and tabs at either end are dropped from a local copy before the test for emptiness,
    // so a field holding only two spaces leaves the send button disabled.
    QString typed = m_email->text();
    while (!typed.isEmpty() && (typed.front() == u' ' || typed.front() == u'\t'))
        typed.remove(0, 1);
    while (!typed.isEmpty() && (typed.back() == u' ' || typed.back() == u'\t'))
        typed.chop(1);
    m_send->setEnabled(!busy && !typed.isEmpty());
    m_redeem->setEnabled(!busy && SignIn::sixDigitCode(codeDigits(m_code->text())));
    m_again->setEnabled(!busy);
    if (m_cancel)
        m_cancel->setEnabled(!busy);
}

void SignInView::codeEdited(const QString& text)
{
    refresh();
    // The sixth digit sends the code without a press of the button. While a request or the store's
    // sign-in is under way an edit only refreshes, and clearing the field never gets past the
    // six-digit test.
    if (SignIn::sixDigitCode(codeDigits(text)) && !m_working && !m_store.signInState().isSigningIn())
        redeemCode();
}

void SignInView::useDifferentAddress()
{
    setProblem(std::nullopt);
    m_email->setText(QString());
    m_code->setText(QString());
    m_sentAddress.clear();
    // The step changes before the focus does, because focusStep picks its field by the step.
    setStep(Step::address);
    focusStep();
}

// Rebuilds the store's row from its current state: a spinner while it signs in, a notice when it
// has trouble, nothing otherwise. It then dismisses the view if the store has signed in.
void SignInView::followStore()
{
    const Store::SignInState& state = m_store.signInState();
    delete m_progressRow;
    m_progressRow = nullptr;
    delete m_handoffNotice;
    m_handoffNotice = nullptr;
    auto* layout = m_storeRow->layout();
    if (state.isSigningIn()) {
        m_progressRow = new QWidget(m_storeRow);
        m_progressRow->setObjectName(QStringLiteral("signin.progress"));
        auto* row = new QHBoxLayout(m_progressRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(Spacing::item);
        row->addWidget(new SmallSpinner(Ink::muted, m_progressRow));
        row->addWidget(new InkLabel(QStringLiteral("Signing in and loading your library…"),
                                    Fonts::ui(TypeScale::body, Fonts::Weight::medium), Ink::prose,
                                    m_progressRow));
        row->addStretch(1);
        layout->addWidget(m_progressRow);
    } else if (const Store::Trouble* trouble = state.trouble()) {
        // The notice's action holds a guarded pointer, so a press after the store has gone does
        // nothing.
        QPointer<StoryStore> store(&m_store);
        // A link the host refused has no retry of itself, and its message
        // already says what to do.
        const bool retries = !m_store.signInLinkRefused();
        m_handoffNotice = new Notice({.kind = Notice::Kind::trouble,
                                      .message = trouble->message,
                                      .detail = retries ? trouble->suggestion : std::nullopt,
                                      .actionTitle = retries ? std::optional(QStringLiteral("Try again")) : std::nullopt,
                                      .action = [store] {
                                          if (store)
                                              store->retrySignIn();
                                      }},
                                     m_storeRow);
        m_handoffNotice->setObjectName(QStringLiteral("signin.handoffProblem"));
        layout->addWidget(m_handoffNotice);
    }
    m_storeRow->setVisible(m_progressRow || m_handoffNotice);
    ProblemVoice::of(m_storeRow)->follow();
    refresh();
    // A hidden view is not dismissed here; showEvent does that when it next appears. The flag
    // keeps the two from both answering one sign-in, and leaving the signed-in state clears it so
    // that a later sign-in can dismiss again.
    if (state.state() == Store::SignInState::State::signedIn && isVisible() && !m_dismissedForSignIn) {
        m_dismissedForSignIn = true;
        if (m_args.dismiss)
            m_args.dismiss();
    } else if (state.state() != Store::SignInState::State::signedIn) {
        m_dismissedForSignIn = false;
    }
}

QCoro::Task<> SignInView::sendCode()
{
    // Tested and set before the first wait: a second start returns here.
    if (m_working || m_store.signInState().isSigningIn())
        co_return;
    setProblem(std::nullopt);
    setWorking(true);
    // The view may be destroyed during the wait, so after it nothing of the view is touched until
    // this pointer has been tested.
    QPointer<SignInView> self(this);
    const std::shared_ptr<StoryClientApi> client = m_client;
    // "Send again" in the code step sends to the address the code went to.
    const QString email = m_step == Step::code ? m_sentAddress : m_email->text();
    // Named, so no temporary of the call lives across the wait.
    QCoro::Task<std::optional<SignIn::Sent>> sentCall = runHostCall(
        HostCall::Ticket::of(self), client->requestSignInLink(email, CancelToken()),
        {.tell = [self](const std::exception_ptr& failure) { self->setProblem(SignIn::message(failure)); }});
    const std::optional<SignIn::Sent> sent = co_await std::move(sentCall);
    if (!self)
        co_return;
    if (sent) {
        // The address is the one read before the wait, not what the field holds now. It is stored
        // before setStep, which writes it into the instruction, and the code field is emptied
        // because an earlier code may still be in it after "Send again".
        m_sentAddress = email;
        m_code->setText(QString());
        setStep(Step::code);
        focusStep();
    }
    // Reached after a failure too: the step then stays as it was, with the problem line showing,
    // and the buttons answer again.
    setWorking(false);
}

QCoro::Task<> SignInView::redeemCode()
{
    if (m_working || m_store.signInState().isSigningIn())
        co_return;
    // Checked before anything changes, so pressing Return on an incomplete code leaves the problem
    // line and the buttons alone.
    const QString digits = codeDigits(m_code->text());
    if (!SignIn::sixDigitCode(digits))
        co_return;
    setProblem(std::nullopt);
    setWorking(true);
    QPointer<SignInView> self(this);
    const std::shared_ptr<StoryClientApi> client = m_client;
    // The code belongs to the address it was sent to, whatever the hidden field holds.
    const QString email = m_sentAddress;
    // Named, so no temporary of the call lives across the wait.
    QCoro::Task<std::optional<SignIn::Session>> sessionCall = runHostCall(
        HostCall::Ticket::of(self), client->redeemSignInCode(email, digits, CancelToken()),
        {.tell = [self](const std::exception_ptr& failure) {
            self->setWorking(false);
            self->m_code->setText(QString());
            self->setProblem(SignIn::message(failure));
        }});
    const std::optional<SignIn::Session> session = co_await std::move(sessionCall);
    if (!self || !session)
        co_return;
    setWorking(false);
    if (session->token && !session->token->isEmpty()) {
        // Both callbacks are copied out first, because onSignedIn may lead to this view being
        // destroyed, and m_args with it. From here on only locals are used, and the working state
        // has already been ended above.
        const auto onSignedIn = m_args.onSignedIn;
        const auto dismiss = m_args.dismiss;
        if (onSignedIn)
            onSignedIn(*session->token, session->account);
        if (dismiss)
            dismiss();
    }
}
