#include "busyscope.h"
#include "signalwait.h"
#include "storyfields.h"

// The world themes the host offers for new stories, loaded once per session.
// One request at a time: a caller that finds one under way waits for its
// answer (every studio opened meanwhile shares it) rather than asking again.

QCoro::Task<> StoryStore::loadWorldThemes()
{
    const QPointer<StoryStore> self(this);
    if (!m_f->worldThemes.isEmpty())
        co_return;
    const HostEndpoint startEndpoint = m_f->endpoint;
    const quint64 session = m_f->sessionEpoch;
    const auto isThisSessions = [this, session, startEndpoint] {
        const auto& request = m_f->worldThemesRequest;
        return request && request->session == session && request->endpoint == startEndpoint;
    };
    if (isThisSessions()) {
        // The wait is renewed until the request under way has ended (its end
        // releases the busy mark); it ends with the request's own time limits.
        while (alive(self) && isThisSessions())
            co_await waitForSignal(this, &StoryStore::busyChanged, 60'000, clock());
        co_return;
    }
    m_f->worldThemesRequest = Fields::WorldThemesRequest{.session = session, .endpoint = startEndpoint};
    const auto api = client();
    BusyScope busy(*this, Busy::worlds);
    QList<HostAPI::WorldTheme> themes;
    std::exception_ptr failure;
    try {
        themes = co_await api->worldThemes(lifetime());
    } catch (const StoryClientError& e) {
        // A host without world themes is no trouble.
        if (!e.isHost() || e.status() != 404)
            failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive(self))
        co_return;
    // Before the busy mark goes, which wakes the callers waiting for this answer.
    if (isThisSessions())
        m_f->worldThemesRequest.reset();
    if (!(m_f->endpoint == startEndpoint) || m_f->sessionEpoch != session)
        co_return;
    if (failure) {
        report(failure);
        co_return;
    }
    assign(m_f->worldThemes, std::move(themes), &StoryStore::worldThemesChanged);
}
