#include "changebatch.h"
#include "storecall.h"
#include "storyfields.h"

// Changing the open story's settings and cast. Both adopt the story the host
// returns, so every screen refreshes from the store, and tell the caller
// whether the change was taken over. Neither sends a waiting erase first.

QCoro::Task<bool> StoryStore::apply(HostAPI::UpdateSettingsRequest request)
{
    if (!m_f->openStory.story || request.isEmpty())
        co_return false;
    const QString storyID = m_f->openStory.story->id;
    // Either value of the automatic-portraits setting may start or stop drawing.
    const bool touchesPortraits = request.autoPortraits.has_value();
    StoreCall call(*this, {.busy = Busy::settings});
    auto answer = co_await call.run([&](StoryClientApi& api, CancelToken cancel) {
        return api.updateSettings(storyID, std::move(request), std::move(cancel));
    });
    if (!answer)
        co_return false;
    {
        ChangeBatch batch(*this);
        adoptTailStory(std::move(*answer));
        setLastFailure(std::nullopt);
    }
    if (touchesPortraits)
        co_await refreshPortraits();
    co_return true;
}

QCoro::Task<bool> StoryStore::updateCast(HostAPI::UpdateCastRequest request)
{
    if (!m_f->openStory.story)
        co_return false;
    const QString storyID = m_f->openStory.story->id;
    StoreCall call(*this, {.busy = Busy::cast});
    auto answer = co_await call.run([&](StoryClientApi& api, CancelToken cancel) {
        return api.updateCast(storyID, std::move(request), std::move(cancel));
    });
    if (!answer)
        co_return false;
    {
        ChangeBatch batch(*this);
        adoptTailStory(std::move(*answer));
        setLastFailure(std::nullopt);
    }
    // A new, changed or removed member may change the portraits.
    co_await refreshPortraits();
    co_return true;
}
