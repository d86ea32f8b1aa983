#pragma once

// The one problem record every screen shows: what happened, what the reader
// can do, whether the plan stands in the way, and whether it is the quiet kind
// (the app is already dealing with it, or it passes by itself).
//
// Built from any error by `fromError`: a user-facing error gives its own text
// and suggestion; anything else a short generic sentence. The sign-in screen's
// variant is `signIn`.

#include "keychain.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>

namespace Store {

struct Trouble {
    QString message;
    std::optional<QString> suggestion;
    bool needsPlan = false;
    bool calm = false;

    // The message immediately followed by the suggestion: troubles with the
    // same texts are the same item for a view that shows one at a time.
    QString id() const { return message + suggestion.value_or(QString()); }

    static Trouble fromError(const std::exception_ptr& error);
    // A failed sign-in: the sign-in text of the error, and the advice to ask
    // for a fresh link when the link was spent.
    static Trouble signIn(const std::exception_ptr& error);
    // The host no longer accepts the key: the reader is signed out.
    static Trouble sessionEnded();
    // Why no key could be read or kept, for a keyring that did not answer;
    // none when it answered.
    static std::optional<Trouble> ofKeyring(SecretStore::Reach reach);
    // A key was adopted that the keyring could not keep.
    static Trouble keyNotKept();

    friend bool operator==(const Trouble&, const Trouble&) = default;
};

// An error of the store's own that describes itself to the reader, as the
// host client's errors do.
class DescribedError : public std::exception {
public:
    explicit DescribedError(QString description, std::optional<QString> suggestion = std::nullopt);
    const QString& errorDescription() const { return m_description; }
    const std::optional<QString>& recoverySuggestion() const { return m_suggestion; }
    const char* what() const noexcept override;

private:
    QString m_description;
    std::optional<QString> m_suggestion;
    QByteArray m_what;
};

} // namespace Store
