#include "busyscope.h"
#include "changebatch.h"
#include "storyfields.h"

// The reader's library: the stories of the session's key, in the host's order.

QCoro::Task<> StoryStore::refreshLibrary()
{
    const QPointer<StoryStore> self(this);
    const HostEndpoint startEndpoint = m_f->endpoint;
    const quint64 session = m_f->sessionEpoch;
    BusyScope busy(*this, Busy::library);
    const auto api = client();
    QList<HostAPI::StorySummary> stories;
    std::exception_ptr failure;
    try {
        stories = co_await api->stories(lifetime());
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
