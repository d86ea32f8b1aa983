#include "busyscope.h"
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
        co_return;
    }
    assign(m_f->library, std::move(stories), &StoryStore::libraryChanged);
    // A failed move that can still be sent keeps its trouble in view.
    if (!m_f->lastFailedOrigin)
        setLastFailure(std::nullopt);
}
