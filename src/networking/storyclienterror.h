#pragma once

// The one error of host operations, with the user text and the recovery
// suggestion that the reader sees. Host operations throw it; they also throw
// RequestCancelled when their own cancel token stopped them, which callers
// ignore (it is never shown).

#include <QString>

#include <exception>
#include <optional>

class StoryClientError : public std::exception {
public:
    enum class Kind { unreachable, host, unreadable, interrupted };

    // The transfer failed below HTTP (no connection, timeout, host not found…);
    // `reason` is the network layer's own description and enters no user text.
    static StoryClientError unreachable(QString reason);
    // An unreachable failure where the connection was made and then lost.
    static StoryClientError connectionLost(QString reason);
    // The host answered with a status outside 200 to 299.
    static StoryClientError host(int status, QString code, QString message);
    // A reply arrived but cannot be read as what was expected.
    static StoryClientError unreadable(QString detail);
    // A streamed reply broke off before it finished.
    static StoryClientError interrupted();
    // An upload whose connection closed before the host answered it: the
    // host was reached, so it is not told as a host that does not answer.
    static StoryClientError uploadCutOff(QString reason);

    Kind kind() const { return m_kind; }
    const QString& reason() const { return m_reason; }
    int status() const { return m_status; }
    const QString& code() const { return m_code; }
    const QString& message() const { return m_message; }
    const QString& detail() const { return m_detail; }

    bool isHost() const { return m_kind == Kind::host; }
    // The connection was made and then lost before an answer (an unreachable failure).
    bool isConnectionLost() const { return m_connectionLost; }
    // That failure, as met by an upload.
    StoryClientError asUpload() const;
    bool isHostCode(const QString& code) const { return m_kind == Kind::host && m_code == code; }
    // The host no longer takes the access key (401 or 403): the reader must sign in again.
    bool refusesAccess() const { return m_kind == Kind::host && (m_status == 401 || m_status == 403); }
    // Whether the change asked for may have been made although this failure
    // came back: no answer came, it broke off or could not be read, or the
    // host (or a gateway before it) failed on its side with a 5xx, which does
    // not say that nothing was done. Only another status is a refusal that
    // says the host made nothing.
    bool leavesChangeOpen() const { return m_kind != Kind::host || m_status >= 500; }

    // The user text.
    QString errorDescription() const;
    // The advice under it, when there is one.
    std::optional<QString> recoverySuggestion() const;

    // The user text; never a header or a body.
    const char* what() const noexcept override;

    friend bool operator==(const StoryClientError& a, const StoryClientError& b);

private:
    StoryClientError() = default;
    Kind m_kind = Kind::unreachable;
    QString m_reason;
    int m_status = 0;
    QString m_code;
    QString m_message;
    QString m_detail;
    bool m_connectionLost = false;
    bool m_upload = false;
    mutable QByteArray m_what;
};

// Whether a failure is the host refusing the access key; false for anything else.
bool refusesAccess(const std::exception_ptr& error);
// Whether a change may have been made despite `error`: true for any failure
// but a host refusal (see StoryClientError::leavesChangeOpen).
bool leavesChangeOpen(const std::exception_ptr& error);
// The host client's failure held by `error`; none for any other failure.
std::optional<StoryClientError> clientErrorOf(const std::exception_ptr& error);

// The operation was stopped by its own cancel token. Not a failure to report.
class RequestCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "The request was cancelled."; }
};

// A transfer failure of the network layer, before it is turned into
// StoryClientError::unreachable. Only six codes are worth a second try.
class UrlLoadingError : public std::exception {
public:
    enum class Code {
        timedOut,
        networkConnectionLost,
        cannotConnectToHost,
        cannotFindHost,
        dnsLookupFailed,
        notConnectedToInternet,
        secureConnectionFailed,
        badServerResponse,
        redirectRefused,
        insecureAddress,
        // The reply grew past its cap.
        dataLengthExceedsMaximum,
        // The reply's body is not whole: shorter or longer than its declared
        // length, or compressed and cut before the coding's end.
        cannotDecodeContentData,
        unknown,
    };

    UrlLoadingError(Code code, QString description);
    Code code;
    QString description;
    const char* what() const noexcept override;

private:
    mutable QByteArray m_what;
};
