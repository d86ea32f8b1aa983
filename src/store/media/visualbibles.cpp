#include "changebatch.h"
#include "storecall.h"
#include "storyfields.h"

// The open story's visual bibles: each character's approved look, loaded
// and changed on request and kept under the id the caller asked for.

std::optional<Domain::VisualBible> StoryStore::visualBible(const QString& characterID) const
{
    const auto found = m_f->media.visualBibles.constFind(characterID);
    if (found == m_f->media.visualBibles.cend())
        return std::nullopt;
    return *found;
}

QCoro::Task<> StoryStore::loadVisualBible(QString characterID)
{
    return exchangeVisualBible(std::move(characterID), std::nullopt);
}

QCoro::Task<> StoryStore::updateVisualBible(QString characterID, HostAPI::UpdateVisualBibleRequest request)
{
    return exchangeVisualBible(std::move(characterID), std::move(request));
}

QCoro::Task<> StoryStore::exchangeVisualBible(QString characterID,
                                              std::optional<HostAPI::UpdateVisualBibleRequest> change)
{
    // An approval for a shot kind without an approval field is such an empty change.
    if (!m_f->openStory.story || characterID.isEmpty() || (change && change->isEmpty()))
        co_return;
    StoreCall call(*this, {.busy = Busy::visualBible});
    auto bible = co_await call.run([&](StoryClientApi& api, CancelToken cancel) {
        if (change)
            return api.updateVisualBible(m_f->openStory.story->id, characterID, std::move(*change), std::move(cancel));
        return api.visualBible(m_f->openStory.story->id, characterID, std::move(cancel));
    });
    // After a failed change the stored bible stays as it was.
    if (!bible)
        co_return;
    ChangeBatch batch(*this);
    m_f->media.visualBibles.insert(characterID, std::move(*bible));
    notify(&Store::MediaState::visualBiblesChanged);
    setLastFailure(std::nullopt);
}
