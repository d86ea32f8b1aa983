/*
 * Turns exceptions and sign-in or keyring states into the message, suggestion and flags of a
 * Trouble. An exception arrives as a pointer and is rethrown so that the catch clauses can sort it
 * by type; fromError and signIn each do this, because sign-in takes its wording from SignIn. The
 * other builders use fixed texts marked calm.
 */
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

// Members are initialised in the order they are declared, so m_what must stay after m_description.
// It reads the member because the parameter has already been moved from.
DescribedError::DescribedError(QString description, std::optional<QString> suggestion)
    : m_description(std::move(description)), m_suggestion(std::move(suggestion)), m_what(m_description.toUtf8())
{
}

const char* DescribedError::what() const noexcept
{
    // The pointer is good only as long as this object, which owns the bytes.
    return m_what.constData();
}

Trouble Trouble::fromError(const std::exception_ptr& error)
{
    Trouble trouble;
    try {
        // Rethrowing a null pointer is undefined, so null skips the throw and gets the generic
        // sentence.
        if (error)
            std::rethrow_exception(error);
        trouble.message = genericDescription();
    } catch (const StoryClientError& e) {
        trouble.message = e.errorDescription();
        trouble.suggestion = e.recoverySuggestion();
        // All three must hold: a 402 from the host with another code gives the same texts but
        // leaves needsPlan false.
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

Trouble Trouble::sessionEnded()
{
    return Trouble{QStringLiteral("Your sign-in has ended."),
                   QStringLiteral("Quillmere no longer accepts it. Sign in again to see your stories; they are still here."),
                   false, true};
}

std::optional<Trouble> Trouble::ofKeyring(SecretStore::Reach reach)
{
    if (reach == SecretStore::Reach::locked)
        return Trouble{QStringLiteral("Your keyring is locked, so you are signed out."),
                       QStringLiteral("Quillmere keeps your sign-in in it. Unlock your keyring and open Quillmere "
                                      "again, or sign in here."),
                       false, true};
    if (reach == SecretStore::Reach::unavailable)
        return keyNotKept();
    return std::nullopt;
}

Trouble Trouble::keyNotKept()
{
    return Trouble{QStringLiteral("Your sign-in will not be kept after you quit."),
                   QStringLiteral("This computer has no keyring Quillmere can keep it in, so you will sign in again "
                                  "next time."),
                   false, true};
}

Trouble Trouble::signIn(const std::exception_ptr& error)
{
    // Stays false for null and for errors other than SignIn::Failure, which then get the advice to
    // try again in a moment.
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
