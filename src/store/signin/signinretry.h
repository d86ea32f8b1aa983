#pragma once

// What "try again" repeats after a failed sign-in: redeeming a token once more,
// or, once the host has redeemed it, only finishing the sign-in for its account.
// Kept inside the store; the token never leaves it.

#include "signin.h"

#include <variant>

namespace Store {

struct SignInRetry {
    struct Redeem {
        QString token;
    };
    struct Reconnect {
        SignIn::Account account;
    };
    std::variant<Redeem, Reconnect> what;
};

} // namespace Store
