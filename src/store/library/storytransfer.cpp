#include "storecall.h"
#include "storyfields.h"

// Story packages: the store only moves the bytes, never looks inside. Neither
// direction checks the open story afterwards: an export returns its bytes and
// an import refreshes the library even when the reader switched stories.

QCoro::Task<std::optional<QByteArray>> StoryStore::storyTransfer(QString storyID)
{
    const QPointer<StoryStore> self(this);
    StoreCall call(*this, {.scope = StoreCall::Scope::store, .busy = Busy::transferring});
    // The package shows the story as the reader sees it: an erase waiting in
    // its undo window goes first, and only when that story is the one exported.
    if (m_f->openStory.story && m_f->openStory.story->id == storyID && m_f->openStory.pendingErase) {
        const bool erased = co_await flushPendingErase();
        // A failed erase has shown its own trouble; nothing is fetched.
        if (!alive(self) || !erased)
            co_return std::nullopt;
    }
    auto package = co_await call.run([&](StoryClientApi& api, CancelToken cancel) {
        return api.storyTransfer(std::move(storyID), std::move(cancel));
    });
    if (package)
        setLastFailure(std::nullopt);
    co_return package;
}

QCoro::Task<std::optional<QString>> StoryStore::importStoryTransfer(QByteArray package)
{
    StoreCall call(*this, {.scope = StoreCall::Scope::store, .busy = Busy::transferring});
    const auto imported = co_await call.run([&](StoryClientApi& api, CancelToken cancel) {
        return api.importStoryTransfer(std::move(package), std::move(cancel));
    });
    if (!imported)
        co_return std::nullopt;
    setLastFailure(std::nullopt);
    // The library lists the new story; a failed refresh is its own trouble
    // and the story was made all the same.
    co_await refreshLibrary();
    co_return imported->id;
}
