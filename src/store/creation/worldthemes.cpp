#include "signalwait.h"
#include "storecall.h"
#include "storyfields.h"

// The world themes the host offers for new stories, loaded once per session.
// One request at a time: a caller that finds one under way waits for its
// answer (every studio opened meanwhile shares it) rather than asking again.

namespace {

QCoro::Task<QList<HostAPI::WorldTheme>> themesOrNone(StoryClientApi& api, CancelToken cancel)
{
    try {
        co_return co_await api.worldThemes(std::move(cancel));
    } catch (const StoryClientError& e) {
        if (e.isHost() && e.status() == 404)
            co_return {};
        throw;
    }
}

} // namespace

QCoro::Task<> StoryStore::loadWorldThemes()
{
    const QPointer<StoryStore> self(this);
    if (!m_f->drafting.worldThemes.isEmpty())
        co_return;
    const HostEndpoint startEndpoint = m_f->session.endpoint;
    const quint64 session = m_f->session.epoch;
    const auto isThisSessions = [this, session, startEndpoint] {
        const auto& request = m_f->drafting.worldThemesRequest;
        return request && request->session == session && request->endpoint == startEndpoint;
    };
    if (isThisSessions()) {
        // The wait is renewed until the request under way has ended (its end
        // releases the busy mark); it ends with the request's own time limits.
        while (alive(self) && isThisSessions())
            co_await waitForSignal(this, &StoryStore::busyChanged, 60'000, clock());
        co_return;
    }
    m_f->drafting.worldThemesRequest = Store::DraftingState::WorldThemesRequest{.session = session, .endpoint = startEndpoint};
    // A host without world themes is no trouble: it offers none.
    StoreCall call(*this, {.scope = StoreCall::Scope::session, .busy = Busy::worlds, .reports = false});
    auto themes = co_await call.run([](StoryClientApi& api, CancelToken cancel) { return themesOrNone(api, cancel); });
    if (!alive(self))
        co_return;
    // Before the busy mark goes, which wakes the callers waiting for this answer.
    if (isThisSessions())
        m_f->drafting.worldThemesRequest.reset();
    if (!call.isCurrent())
        co_return;
    if (call.failure()) {
        report(call.failure());
        co_return;
    }
    assign(m_f->drafting.worldThemes, std::move(*themes), &Store::DraftingState::worldThemesChanged);
}
