#pragma once

// The outcome of the current sign-in: nothing under way, signing in, signed
// in with the account, or failed with the trouble to show.

#include "signin.h"
#include "trouble.h"

#include <variant>

namespace Store {

class SignInState {
public:
    enum class State { idle, signingIn, signedIn, failed };

    SignInState() = default;
    static SignInState idle() { return {}; }
    static SignInState signingIn() { return SignInState(SigningIn{}); }
    static SignInState signedIn(SignIn::Account account) { return SignInState(std::move(account)); }
    static SignInState failed(Trouble why) { return SignInState(std::move(why)); }

    State state() const { return State(m_value.index()); }
    bool isSigningIn() const { return state() == State::signingIn; }
    // The account while signed in.
    const SignIn::Account* account() const { return std::get_if<SignIn::Account>(&m_value); }
    // The trouble while failed.
    const Trouble* trouble() const { return std::get_if<Trouble>(&m_value); }

    friend bool operator==(const SignInState&, const SignInState&) = default;

private:
    struct Idle {
        friend bool operator==(const Idle&, const Idle&) = default;
    };
    struct SigningIn {
        friend bool operator==(const SigningIn&, const SigningIn&) = default;
    };
    template <class T>
    explicit SignInState(T value) : m_value(std::move(value))
    {
    }
    // In the order of State.
    std::variant<Idle, SigningIn, SignIn::Account, Trouble> m_value;
};

} // namespace Store
