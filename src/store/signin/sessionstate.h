#pragma once

// What the store knows of the reader's session: the host it talks to, the
// access key and whether the keyring has answered for it, the sign-in under
// way and its retry, the account the key opens (and whether its sheet is
// shown), and the connection watch. The store's session files (signin/) are
// the ones that change it; the façade reads it.

#include "connection.h"
#include "hostendpoint.h"
#include "signin/billingreturn.h"
#include "signin/signinretry.h"
#include "signin/signinstate.h"
#include "taskhandle.h"
#include "trouble.h"

#include <QObject>
#include <QString>

#include <optional>
#include <utility>

namespace Store {

class SessionState final : public QObject {
    Q_OBJECT
public:
    explicit SessionState(HostEndpoint endpoint) : endpoint(std::move(endpoint)) {}

    // ---- Observed ----
    // The host in use, set once at start.
    HostEndpoint endpoint;
    bool requiresSignIn = false;
    bool accessKeyKnown = false;
    // The start-up stopped waiting for the keyring, which has not answered yet.
    bool keyringGaveUp = false;
    // The keyring said it is locked: the read of the saved key waits on the
    // reader at its unlock prompt, and the start-up waits with it.
    bool keyringLocked = false;
    // A write of the key is on its way to the keyring, and the value to write
    // once it has answered (only the newest asked for: it is what the item
    // must end with).
    bool keyringWriting = false;
    std::optional<QString> keyringWanted;
    // A sign-out is on its way to the host: the local sign-in ends with it.
    bool signingOut = false;
    QString accessKey;
    std::optional<SignIn::Account> signedInAccount;
    std::optional<Trouble> sessionNotice;
    Connection connection;
    SignInState signInState;
    bool signInSwitchPending = false;
    std::optional<BillingReturnEvent> billingReturn;
    // The account sheet is shown.
    bool showsAccount = false;

    // ---- Plain ----
    // Moves with every change of session, so host-wide reads of an old key
    // never land in a new session.
    quint64 epoch = 0;
    quint64 probeEpoch = 0;

    // The connection watch.
    std::optional<TaskHandle> linkWatch;
    bool watchesLink = false;
    int missedBeats = 0;
    std::optional<qint64> missStartedAt;  // the clock's elapsed milliseconds

    // Sign-in. Tokens stay here: never logged, shown or stored elsewhere.
    std::optional<SignInRetry> signInRetry;
    std::optional<QString> redeemedToken;
    // The last link redeemed was spent or no link: a retry would send it again for nothing.
    bool signInLinkRefused = false;
    std::optional<QString> switchToken;

signals:
    void sessionEnding();
    void requiresSignInChanged();
    void accessKeyKnownChanged();
    void accessKeyChanged();
    void signedInAccountChanged();
    void sessionNoticeChanged();
    void connectionChanged();
    void signInStateChanged();
    void signInSwitchPendingChanged();
    void billingReturnChanged();
    void showsAccountChanged();
};

} // namespace Store
