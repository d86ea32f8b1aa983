#include "busyscope.h"
#include "storyfields.h"

// The host's image providers and workflows; they belong to the host and the
// session, not to a story.

QCoro::Task<> StoryStore::loadImageCapabilities()
{
    const QPointer<StoryStore> self(this);
    const HostEndpoint startEndpoint = m_f->endpoint;
    const quint64 session = m_f->sessionEpoch;
    BusyScope busy(*this, Busy::capabilities);
    const auto api = client();
    HostAPI::ImageCapabilitiesResponse capabilities;
    std::exception_ptr failure;
    try {
        capabilities = co_await api->imageCapabilities(lifetime());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive(self) || !(m_f->endpoint == startEndpoint) || m_f->sessionEpoch != session)
        co_return;
    if (failure) {
        report(failure);
        co_return;
    }
    assign(m_f->imageCapabilities, std::move(capabilities), &StoryStore::imageCapabilitiesChanged);
}
