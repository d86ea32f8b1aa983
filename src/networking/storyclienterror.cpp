/*
 * Builds the failures that host operations throw and turns each into the sentence and the advice
 * the reader sees. The named constructors fill in the fields that belong to their kind and leave
 * the rest at their defaults. The two text methods then choose by kind first and, for a host
 * failure, by status. The free functions at the end unwrap a stored exception, so a caller can
 * question it without catching it.
 */
#include "storyclienterror.h"

StoryClientError StoryClientError::unreachable(QString reason)
{
    StoryClientError e;
    e.m_kind = Kind::unreachable;
    e.m_reason = std::move(reason);
    return e;
}

StoryClientError StoryClientError::connectionLost(QString reason)
{
    // The kind stays unreachable and just a flag is added, so code that looks at the kind alone
    // treats a lost connection like any other failed transfer. uploadCutOff adds its own flag on
    // top in the same way.
    StoryClientError e = unreachable(std::move(reason));
    e.m_connectionLost = true;
    return e;
}

StoryClientError StoryClientError::uploadCutOff(QString reason)
{
    StoryClientError e = connectionLost(std::move(reason));
    e.m_upload = true;
    return e;
}

StoryClientError StoryClientError::asUpload() const
{
    // An unreachable failure without the connection-lost flag, or a host failure such as a 500,
    // comes back as an equal copy. Applying this twice gives the same result as once.
    return m_connectionLost ? uploadCutOff(m_reason) : *this;
}

StoryClientError StoryClientError::host(int status, QString code, QString message)
{
    StoryClientError e;
    e.m_kind = Kind::host;
    e.m_status = status;
    e.m_code = std::move(code);
    e.m_message = std::move(message);
    return e;
}

StoryClientError StoryClientError::unreadable(QString detail)
{
    StoryClientError e;
    e.m_kind = Kind::unreadable;
    e.m_detail = std::move(detail);
    return e;
}

StoryClientError StoryClientError::interrupted()
{
    StoryClientError e;
    e.m_kind = Kind::interrupted;
    return e;
}

QString StoryClientError::errorDescription() const
{
    switch (m_kind) {
    case Kind::unreachable:
        if (m_upload)
            return QStringLiteral("The connection closed before the upload finished.");
        return QStringLiteral("Quillmere is not answering right now.");
    case Kind::host:
        // These come before the 5xx test because 504 and 524 lie in that range too. A 503 without
        // a code reads as unavailable, while a 503 with a code goes on to the host's message, or
        // to the general sentence if that is empty.
        if (m_status == 408 || m_status == 504 || m_status == 524)
            return QStringLiteral("Quillmere took too long to answer.");
        if (m_status == 401 || m_status == 403)
            return QStringLiteral("Your sign-in has expired.");
        if (m_status >= 500 && m_status <= 599 && m_code.isEmpty())
            return QStringLiteral("Quillmere is temporarily unavailable.");
        if (!m_message.isEmpty())
            return m_message;
        return QStringLiteral("Quillmere could not do that.");
    case Kind::unreadable:
        return QStringLiteral("Quillmere sent something this version can't read.");
    case Kind::interrupted:
        return QStringLiteral("This passage didn't finish.");
    }
    return {};
}

std::optional<QString> StoryClientError::recoverySuggestion() const
{
    switch (m_kind) {
    case Kind::unreachable:
        return QStringLiteral("Try again in a moment.");
    case Kind::host:
        if (m_status == 401 || m_status == 403)
            return QStringLiteral("Sign in again to return to your library.");
        if (m_status == 404)
            return QStringLiteral("That story may have been removed.");
        if (m_status == 408 || m_status == 429 || (m_status >= 500 && m_status <= 599))
            return QStringLiteral("Wait a moment, then try again.");
        return std::nullopt;
    case Kind::unreadable:
        if (m_detail.isEmpty())
            return std::nullopt;
        // The detail is shown to the reader as it stands, so whatever is passed to unreadable must
        // be fit for display.
        return m_detail;
    case Kind::interrupted:
        return QStringLiteral("Your story is as you left it.");
    }
    return std::nullopt;
}

const char* StoryClientError::what() const noexcept
{
    // The bytes are kept in a member because the returned pointer refers to them. It holds until
    // what() is called again on this object or the object is destroyed.
    m_what = errorDescription().toUtf8();
    return m_what.constData();
}

bool operator==(const StoryClientError& a, const StoryClientError& b)
{
    // m_what is left out: it is just the text kept by what(), and a call to that must not make
    // equal failures differ.
    return a.m_kind == b.m_kind && a.m_reason == b.m_reason && a.m_status == b.m_status && a.m_code == b.m_code &&
           a.m_message == b.m_message && a.m_detail == b.m_detail && a.m_connectionLost == b.m_connectionLost &&
           a.m_upload == b.m_upload;
}

UrlLoadingError::UrlLoadingError(Code code, QString description) : code(code), description(std::move(description)) {}

const char* UrlLoadingError::what() const noexcept
{
    m_what = description.toUtf8();
    return m_what.constData();
}

bool refusesAccess(const std::exception_ptr& error)
{
    const std::optional<StoryClientError> failure = clientErrorOf(error);
    return failure && failure->refusesAccess();
}

bool leavesChangeOpen(const std::exception_ptr& error)
{
    const std::optional<StoryClientError> failure = clientErrorOf(error);
    // Anything that is not a StoryClientError counts as open, a cancellation included, since it
    // gives no proof that the host refused.
    return !failure || failure->leavesChangeOpen();
}

std::optional<StoryClientError> clientErrorOf(const std::exception_ptr& error)
{
    // Rethrowing a null exception_ptr is undefined behaviour, so null is answered before the try.
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const StoryClientError& failure) {
        // Returned as a copy, so the result does not depend on how long the exception lives.
        return failure;
    } catch (...) {
    }
    return std::nullopt;
}
