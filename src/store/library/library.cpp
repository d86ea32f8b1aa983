#include "changebatch.h"
#include "earlyread.h"
#include "storecall.h"
#include "storyfields.h"

#include <utility>

// The reader's library: the stories of the session's key, in the host's order.

QCoro::Task<> StoryStore::refreshLibrary()
{
    co_await refreshLibraryWith(std::nullopt);
}

QCoro::Task<> StoryStore::refreshLibraryWith(
    std::optional<QCoro::Task<EarlyRead<QList<HostAPI::StorySummary>>>> early)
{
    const QPointer<StoryStore> self(this);
    // What this read will answer is newer than any change that asked for
    // one; a read sent before such a change is not.
    const bool askedAgain = std::exchange(m_f->library.readAgainAsked, false);
    StoreCall call(*this, {.scope = StoreCall::Scope::session, .busy = Busy::library});
    std::optional<EarlyRead<QList<HostAPI::StorySummary>>> sent;
    if (early) {
        sent = co_await std::move(*early);
        if (!alive(self))
            co_return;
    }
    const bool takesEarly = sent && sent->sent && !askedAgain && sent->key == m_f->session.accessKey &&
                            sent->endpoint && *sent->endpoint == m_f->session.endpoint &&
                            sent->sessionEpoch == m_f->session.epoch;
    std::optional<QList<HostAPI::StorySummary>> stories;
    if (takesEarly) {
        // Taken as the read's own answer would be: dropped when the session
        // moved on, its failure reported as the read's.
        Attempt<QList<HostAPI::StorySummary>>& answered = sent->attempt;
        if (call.isCurrent()) {
            call.take([&] {
                if (answered.failure)
                    std::rethrow_exception(answered.failure);
                stories = std::move(answered.answer);
            });
        }
    } else {
        stories = co_await call.run([](StoryClientApi& api, CancelToken cancel) {
            return api.stories(std::move(cancel));
        });
    }
    if (!stories) {
        // A library never read is not an empty one: the reader is told why it
        // is missing (unless the failure ended the session).
        if (call.failure() && call.isCurrent() && !m_f->library.loaded)
            assign(m_f->library.trouble, std::optional(Trouble::fromError(call.failure())),
                   &Store::LibraryState::libraryLoadChanged);
        co_return;
    }
    ChangeBatch batch(*this);
    assign(m_f->library.stories, std::move(*stories), &Store::LibraryState::libraryChanged);
    assign(m_f->library.loaded, true, &Store::LibraryState::libraryLoadChanged);
    assign(m_f->library.trouble, std::optional<Trouble>(), &Store::LibraryState::libraryLoadChanged);
    // A failed move that can still be sent keeps its trouble in view.
    if (!m_f->passage.lastFailedOrigin)
        setLastFailure(std::nullopt);
}

void StoryStore::readLibraryAgainSoon()
{
    if (std::exchange(m_f->library.readAgainAsked, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_f->library.readAgainAsked)
                refreshLibrary();
        },
        Qt::QueuedConnection);
}
