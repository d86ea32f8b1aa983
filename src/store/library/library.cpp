#include "busyscope.h"
#include "changebatch.h"
#include "storyfields.h"

// The reader's library: the stories of the session's key, in the host's order.

QCoro::Task<> StoryStore::refreshLibrary()
{
    const auto api = client();
    co_await takeLibrary(api->stories(lifetime()), m_f->endpoint, m_f->sessionEpoch);
}

QCoro::Task<> StoryStore::takeLibrary(QCoro::Task<QList<HostAPI::StorySummary>> read, HostEndpoint startEndpoint,
                                      quint64 session)
{
    const QPointer<StoryStore> self(this);
    BusyScope busy(*this, Busy::library);
    QList<HostAPI::StorySummary> stories;
    std::exception_ptr failure;
    try {
        stories = co_await std::move(read);
    } catch (...) {
        failure = std::current_exception();
    }
    // An answer for another host or an ended session lands nowhere.
    if (!alive(self) || !(m_f->endpoint == startEndpoint) || m_f->sessionEpoch != session)
        co_return;
    if (failure) {
        report(failure);
        // A library never read is not an empty one: the reader is told why it
        // is missing (unless the failure ended the session).
        if (alive(self) && m_f->sessionEpoch == session && !m_f->libraryLoaded)
            assign(m_f->libraryTrouble, std::optional(Trouble::fromError(failure)), &StoryStore::libraryLoadChanged);
        co_return;
    }
    ChangeBatch batch(*this);
    assign(m_f->library, std::move(stories), &StoryStore::libraryChanged);
    assign(m_f->libraryLoaded, true, &StoryStore::libraryLoadChanged);
    assign(m_f->libraryTrouble, std::optional<Trouble>(), &StoryStore::libraryLoadChanged);
    // A failed move that can still be sent keeps its trouble in view.
    if (!m_f->lastFailedOrigin)
        setLastFailure(std::nullopt);
}
