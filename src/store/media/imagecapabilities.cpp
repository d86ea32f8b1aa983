#include "storecall.h"
#include "storyfields.h"

// The host's image providers and workflows; they belong to the host and the
// session, not to a story.

QCoro::Task<> StoryStore::loadImageCapabilities()
{
    StoreCall call(*this, {.scope = StoreCall::Scope::session, .busy = Busy::capabilities});
    auto capabilities = co_await call.run([](StoryClientApi& api, CancelToken cancel) {
        return api.imageCapabilities(std::move(cancel));
    });
    if (capabilities)
        assign(m_f->media.imageCapabilities, std::move(*capabilities), &Store::MediaState::imageCapabilitiesChanged);
}
