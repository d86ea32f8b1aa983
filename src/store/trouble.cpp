#include "trouble.h"

#include "signin.h"
#include "storyclienterror.h"

namespace Store {

namespace {

// What an error that does not describe itself shows. It never repeats the
// error's own words, which may hold anything.
QString genericDescription()
{
    return QStringLiteral("Something went wrong. Your story is as you left it.");
}

} // namespace

DescribedError::DescribedError(QString description, std::optional<QString> suggestion)
    : m_description(std::move(description)), m_suggestion(std::move(suggestion)), m_what(m_description.toUtf8())
{
}

const char* DescribedError::what() const noexcept
{
    return m_what.constData();
}

Trouble Trouble::fromError(const std::exception_ptr& error)
{
    Trouble trouble;
    try {
        if (error)
            std::rethrow_exception(error);
        trouble.message = genericDescription();
    } catch (const StoryClientError& e) {
        trouble.message = e.errorDescription();
        trouble.suggestion = e.recoverySuggestion();
        trouble.needsPlan = e.isHost() && e.status() == 402 && e.code() == QLatin1String("plan");
        trouble.calm = e.kind() == StoryClientError::Kind::unreachable ||
                       e.kind() == StoryClientError::Kind::interrupted ||
                       e.isHostCode(QStringLiteral("generation_in_progress"));
    } catch (const SignIn::Failure& e) {
        trouble.message = e.errorDescription();
    } catch (const DescribedError& e) {
        trouble.message = e.errorDescription();
        trouble.suggestion = e.recoverySuggestion();
    } catch (const RequestCancelled& e) {
        trouble.message = QString::fromUtf8(e.what());
    } catch (...) {
        trouble.message = genericDescription();
    }
    return trouble;
}

Trouble Trouble::signIn(const std::exception_ptr& error)
{
    bool spent = false;
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const SignIn::Failure& e) {
        spent = e.kind() == SignIn::Failure::Kind::linkSpent;
    } catch (...) {
    }
    return Trouble{SignIn::message(error),
                   spent ? QStringLiteral("Ask for a fresh link, then try again.")
                         : QStringLiteral("Try again in a moment."),
                   false, false};
}

} // namespace Store
